// Machines, channels and the state in force.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>

#include "base/fs.h"
#include "kernel/machine/mach.h"
#include "kernel/post/post_state.h"
#include "kernel/record/trajet.h"
#include "kernel/expr/var.h"
#include "base/util_path.h"
#include "tests/support/tmpdir.h"
#include "kernel/record/ui_list.h"

namespace {

// Fixture with one machine at index 0 and no channel; tests create channels through
// mach_prog_select or mach_prog_special. The listing bases point into the temporary directory
// before any channel exists, because channels take their listing names from them. Teardown frees
// the machines first, then restores the default bases with null.
struct MachFixture : ::testing::Test {
  TestTmpDir dir;
  CN* m = nullptr;
  void SetUp() override {
    mach_listing_base_set(MACH_LISTING_INFO, (dir.path + "/lst/info").c_str());
    mach_listing_base_set(MACH_LISTING_ERROR, (dir.path + "/lst/erreur").c_str());
    mach_listing_base_set(MACH_LISTING_COLLI, (dir.path + "/lst/collision").c_str());
    mach_cn_free_all();
    m = mach_cn_append(nullptr);
    mach_cn_vars_default(m);
  }
  void TearDown() override {
    mach_cn_free_all();
    for (int k = 0; k < 3; k++) mach_listing_base_set(k, nullptr);
  }
};

// A channel is in force only when the view flag is set, its state is not 0 and prog_cur names an
// existing channel. If one condition fails, as with index 5 when only channel 0 exists, the state,
// library and variables all come from the machine. State 2 counts as in use, just as 1 does.
TEST_F(MachFixture, StateInForceFollowsFlagAndChannelState) {
  mach_prog_select(0);
  PROG* p = m->progs[0].get();
  struct Case { int view; int state; int cur; bool channel; } cases[] = {
      {0, 0, 0, false}, {0, 1, 0, false}, {1, 0, 0, false}, {1, 1, 0, true},
      {1, 2, 0, true},  {1, 1, 5, false}, {1, 1, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.view << " " << c.state << " " << c.cur);
    m->prog_view = c.view;
    p->state = c.state;
    m->prog_cur = c.cur;
    EXPECT_EQ(mach_prog_state(m), c.channel ? c.state : 0);
    EXPECT_EQ(mach_etat_current(), c.channel ? &p->run : &m->etat);
    EXPECT_EQ(mach_outilib_current(), c.channel ? &p->tools : &m->tools);
    EXPECT_EQ(mach_vars_current(), c.channel ? &p->vars : &m->vars);
  }
}

// Releasing the machines closes the text windows first: the program list
// holds a source text of a channel's store, which goes with the channel.
TEST_F(MachFixture, FreeAllClosesTheTextWindows) {
  std::string src = dir / "part.apt";
  test_write_file(src, "GOTO/1,2,3\n");
  mach_prog_select(0);
  m->progs[0]->state = 1;
  m->prog_view = 1;
  // Activated first, so that the text and the link put below land in this channel's store.
  trajet_activer(&m->progs[0]->trajet);
  ASSERT_EQ(putfile(2, src.c_str()), 0);
  ASSERT_EQ(putlien(0, 0), 0);
  ui_show_block(0, 0, 0);
  // The window must really hold the file here, or the null after the release would prove nothing.
  ASSERT_NE(ui_list_file(), nullptr);
  mach_cn_free_all();
  EXPECT_EQ(ui_list_file(), nullptr);
}

// Channel 0 is in use and channel 1 is free. For a free channel the state and library accessors
// fall back to the machine's, while the checked channel and the trajet give null. An index outside
// the channels gives null and never the machine's state.
TEST_F(MachFixture, ChannelAccessors) {
  mach_prog_select(1);
  PROG* p0 = m->progs[0].get();
  p0->state = 1;
  EXPECT_EQ(mach_etat_of_prog(0), &p0->run);
  EXPECT_EQ(mach_etat_of_prog(1), &m->etat);     // free channel: the machine's
  EXPECT_EQ(mach_etat_of_prog(2), nullptr);
  EXPECT_EQ(mach_etat_of_prog(-1), nullptr);
  EXPECT_EQ(mach_outilib_of_prog(1), &m->tools);
  EXPECT_EQ(mach_outilib_of_prog(0), &p0->tools);
  EXPECT_EQ(mach_prog_checked(0), p0);
  EXPECT_EQ(mach_prog_checked(1), nullptr);
  EXPECT_EQ(mach_trajet_of_prog(0), &p0->trajet);
  EXPECT_EQ(mach_trajet_of_prog(1), nullptr);
  EXPECT_EQ(mach_prog_current(), nullptr);        // channel 1 is current and free
  m->prog_cur = 0;
  EXPECT_EQ(mach_prog_current(), p0);
  EXPECT_EQ(mach_trajet_current(), &p0->trajet);
  // From here m and p0 point to freed objects, so only the accessors are called. They must answer
  // null, and the selection -1, when there is no machine.
  mach_cn_free_all();
  EXPECT_EQ(mach_cn_current(), nullptr);
  EXPECT_EQ(mach_etat_current(), nullptr);
  EXPECT_EQ(mach_prog_checked(0), nullptr);
  EXPECT_EQ(mach_prog_select(0), -1);
  EXPECT_EQ(mach_vars_current(), nullptr);
}

// Selecting an index creates the missing channels below it too: from two channels, index 5 gives
// six, and those added are free.
TEST_F(MachFixture, SelectCreatesChannelsUpToTheIndex) {
  mach_prog_select(1);
  ASSERT_EQ(m->progs.size(), 2u);
  EXPECT_EQ(mach_prog_select(5), 5);
  ASSERT_EQ(m->progs.size(), 6u);
  for (int i = 2; i <= 5; i++) {
    EXPECT_EQ(m->progs[i]->state, 0);
    // The suffix is the machine's index from 0, then the channel's number from 1: channel 2 of
    // machine 0 ends in .0.3.
    std::string suffix = ".0." + std::to_string(i + 1);
    for (const char* name : {m->progs[i]->info_name, m->progs[i]->error_name, m->progs[i]->colli_name}) {
      std::string s = name;
      EXPECT_EQ(s.substr(s.size() - suffix.size()), suffix) << s;
    }
  }
  EXPECT_EQ(std::string(m->progs[2]->info_name), dir.path + "/lst/info.0.3");
  EXPECT_TRUE(fs_is_dir((dir.path + "/lst").c_str()));

  EXPECT_EQ(mach_prog_select(-7), 5);           // other negatives change nothing
  EXPECT_EQ(mach_prog_select(3), 3);
}

// Index -1 asks for the first free channel. With channel 0 in use it returns 1; once both are in
// use it appends channel 2.
TEST_F(MachFixture, SelectFirstFreeOrNew) {
  mach_prog_select(1);
  m->progs[0]->state = 1;
  EXPECT_EQ(mach_prog_select(-1), 1);
  m->progs[1]->state = 1;
  EXPECT_EQ(mach_prog_select(-1), 2);
  EXPECT_EQ(m->progs.size(), 3u);
}

// An index past the limit is brought down to the last channel. With every channel in use, -1 also
// stays on the last one and nothing is added, and a special channel can no longer be had, even
// with creation allowed.
TEST_F(MachFixture, ChannelCountIsBounded) {
  EXPECT_EQ(mach_prog_select(MACH_PROG_MAX - 1), MACH_PROG_MAX - 1);
  EXPECT_EQ(mach_prog_select(1000000), MACH_PROG_MAX - 1);
  for (auto& p : m->progs) p->state = 1;
  EXPECT_EQ(mach_prog_select(-1), MACH_PROG_MAX - 1);
  EXPECT_EQ((int)m->progs.size(), MACH_PROG_MAX);
  EXPECT_EQ(mach_prog_special(1), nullptr);
}

// The special channel is the one in state 2. Argument 1 allows one to be created; 0 only finds the
// existing one or takes a free channel.
TEST_F(MachFixture, SpecialChannel) {
  EXPECT_EQ(mach_prog_special(0), nullptr);     // no channel, no creation
  PROG* s = mach_prog_special(1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->state, 2);
  EXPECT_EQ(mach_prog_special(0), s);
  EXPECT_EQ(m->prog_cur, -1);                   // the current index is not changed
  // Channel 0 has state 2 and so is not free, which makes this selection create channel 1.
  mach_prog_select(-1);                         // the special one is not free
  EXPECT_EQ(m->prog_cur, 1);
  s->state = 0;
  m->progs[1]->state = 1;
  EXPECT_EQ(mach_prog_special(0), s);           // first free channel becomes special
}

// The argument is added to the counter and the total returned, so 0 just reads it. While the
// current channel is free, the call returns 0 and leaves the counter alone.
TEST_F(MachFixture, UpdateCounterNeedsAChannelInUse) {
  mach_prog_select(0);
  EXPECT_EQ(mach_update_count(1), 0);
  EXPECT_EQ(m->update_count, 0);
  m->progs[0]->state = 1;
  EXPECT_EQ(mach_update_count(1), 1);
  EXPECT_EQ(mach_update_count(0), 1);
  mach_prog_view_set(3);
  EXPECT_EQ(m->prog_view, 3);
}

// Older channels keep their tables when a channel is added: values of macro
// variables survive and the indexes recorded by replays still name them.
TEST_F(MachFixture, NewChannelKeepsOlderTables) {
  mach_prog_select(0);
  PROG* p0 = m->progs[0].get();
  VARIABLE* v = var_new_value(&p0->vars, "PIECE", nullptr, nullptr, 1);
  ASSERT_NE(v, nullptr);
  // Elements are numbered from 1 in the variable calls: element 1 of ETAT.xyzabc is xyzabc[0], and
  // element 3 is xyzabc[2].
  var_set_value(v, 1, 7.5f, 0);
  int index = var_find_in(&p0->vars, "PIECE", nullptr, nullptr);
  int xyz = var_find_in(&p0->vars, "ETAT.xyzabc", nullptr, nullptr);
  int count = p0->vars.count;
  p0->run.xyzabc[2] = 12.0f;

  // The list grows from one channel to eight. The older channel must keep its address, since its
  // kernel variables read and write its running state directly.
  mach_prog_select(7);
  EXPECT_EQ(m->progs[0].get(), p0);
  EXPECT_EQ(p0->vars.count, count);
  EXPECT_EQ(var_find_in(&p0->vars, "PIECE", nullptr, nullptr), index);
  EXPECT_FLOAT_EQ(var_get_value(&p0->vars, var_entry_in(&p0->vars, index), 1), 7.5f);
  EXPECT_EQ(var_find_in(&p0->vars, "ETAT.xyzabc", nullptr, nullptr), xyz);
  VARIABLE* ax = var_entry_in(&p0->vars, xyz);
  EXPECT_FLOAT_EQ(var_get_value(&p0->vars, ax, 3), 12.0f);
  // A write through the table must reach the state itself, not a copy of it.
  var_set_value(ax, 1, -4.0f, 0);
  EXPECT_FLOAT_EQ(p0->run.xyzabc[0], -4.0f);
  // The new channel's table has the same kernel variables at the same indexes.
  PROG* p7 = m->progs[7].get();
  EXPECT_EQ(var_find_in(&p7->vars, "ETAT.xyzabc", nullptr, nullptr), xyz);
  EXPECT_EQ(var_find_in(&p7->vars, "PIECE", nullptr, nullptr), -1);
  // The same index in the new table leads to the new channel's own state; p0 must still hold -4
  // afterwards.
  var_set_value(var_entry_in(&p7->vars, xyz), 1, 3.0f, 0);
  EXPECT_FLOAT_EQ(p7->run.xyzabc[0], 3.0f);
  EXPECT_FLOAT_EQ(p0->run.xyzabc[0], -4.0f);
}

TEST_F(MachFixture, NewChannelDeclaresMachineNames) {
  int builtin = m->vars.builtin_count;
  var_add(&m->vars, VAR_UNTYPED, "COMPTEUR", nullptr);
  // The base is moved past COMPTEUR so that the name belongs to the part of the table that lasts.
  // A channel created afterwards then declares it too, right after the builtins and at the
  // machine's index.
  m->vars.reset_base = m->vars.count;
  mach_prog_select(0);
  PROG* p = m->progs[0].get();
  int i = var_find_in(&p->vars, "COMPTEUR", nullptr, nullptr);
  EXPECT_EQ(i, builtin);
  EXPECT_EQ(i, var_find_in(&m->vars, "COMPTEUR", nullptr, nullptr));
  EXPECT_EQ(p->vars.reset_base, p->vars.count);
}

// The copy carries the plain values, but the destination keeps its HOLDER and its own arrays. The
// sizes differ on purpose, 2, 1, 1 against 1, 0, 3 for origines, tetes and tables, so an array
// copied by mistake would change a size.
TEST_F(MachFixture, EtatCopyKeepsHolderAndArrays) {
  mach_etat_alloc(&m->etat, 2, 1, 1);
  for (int k = 0; k < 9; k++) m->etat.TRANS[k] = 1.0f + k;
  m->etat.FEDRAT.upm = 250.0f;
  std::strcpy(m->etat.HOLDER.ref, "H63");
  m->etat.HOLDER.n = 2;
  m->etat.origines[1].offsets[4] = 9.0f;
  ETAT d;
  mach_etat_alloc(&d, 1, 0, 3);
  d.HOLDER.n = 5;
  // The address is kept to show that the array was not even reallocated.
  ORIGINE* before = d.origines.data();
  mach_etat_copy(&m->etat, &d);
  for (int k = 0; k < 9; k++) EXPECT_FLOAT_EQ(d.TRANS[k], 1.0f + k);
  EXPECT_FLOAT_EQ(d.FEDRAT.upm, 250.0f);
  EXPECT_EQ(d.HOLDER.n, 5);
  EXPECT_STREQ(d.HOLDER.ref, "Non defini");
  EXPECT_EQ(d.origines.size(), 1u);
  EXPECT_EQ(d.tetes.size(), 0u);
  EXPECT_EQ(d.tables.size(), 3u);
  EXPECT_EQ(d.origines.data(), before);
}

TEST_F(MachFixture, EtatDefaults) {
  ETAT e;
  // Set away from the default to show that the allocation resets the fields as well as sizing the
  // arrays.
  e.move = 3;
  mach_etat_alloc(&e, 1, 2, 0);
  EXPECT_EQ(e.move, -1);
  EXPECT_EQ(e.tlaxis, 3);
  EXPECT_EQ(e.ofstno1, -1);
  EXPECT_EQ(e.bloc_trans, 1);
  EXPECT_EQ(e.FEDRAT.mode, 2);
  EXPECT_FLOAT_EQ(e.INTOL, 0.05f);
  EXPECT_FLOAT_EQ(e.CUTTER.d, 20.0f);
  EXPECT_FLOAT_EQ(e.CUTTER.l, 150.0f);
  EXPECT_FLOAT_EQ(e.POLAIRE.dist, 0.1f);
  EXPECT_FLOAT_EQ(e.pts[5], 1.0f);
  EXPECT_FLOAT_EQ(e.pts[6], 1.0f);
  EXPECT_STREQ(e.origines[0].name, "???");
  EXPECT_EQ(e.tetes.size(), 2u);
  // The remaining checks concern the machine prepared by SetUp, not the state allocated above.
  EXPECT_FLOAT_EQ(m->compensation[1], 119.999f);
  EXPECT_EQ(m->gcode[99], -1);
  EXPECT_EQ(m->mcode[0], -1);
  EXPECT_EQ(m->collision[1], 1);
  EXPECT_FLOAT_EQ(m->LIMIT0.min[8], -10000.0f);
}

// Starting a channel loads the working copies from the active head and table, then fills the start
// and running states from them. Head 1 is active here, so its tool 4 and spindle value 1200 must
// appear. The limits open at the starting position, hence a maximum of 5 on the first axis and a
// minimum of -2 on the fifth.
TEST_F(MachFixture, StartReloadsWorkingCopiesAndLimits) {
  mach_etat_alloc(&m->etat, 0, 2, 1);
  m->etat.head = 1;
  m->etat.tetes[1].loadtl.num = 4;
  m->etat.tetes[1].mspindl.val = 1200.0f;
  m->etat.tables[0].position[5] = 30.0f;
  m->etat.tables[0].tspindl.on = 1;
  m->etat.xyzabc[0] = 5.0f;
  m->etat.xyzabc[4] = -2.0f;
  m->etat.CUTCOM.val = 3.0f;
  mach_prog_select(0);
  PROG* p = m->progs[0].get();
  mach_prog_start(m, p, 0);
  EXPECT_EQ(p->state, 1);
  EXPECT_EQ(m->etat.loadtl.num, 4);
  EXPECT_FLOAT_EQ(m->etat.mspindl.val, 1200.0f);
  EXPECT_EQ(m->etat.tspindl.on, 1);
  EXPECT_FLOAT_EQ(m->table_xyzabc[5], 30.0f);
  EXPECT_EQ(p->start.loadtl.num, 4);
  EXPECT_EQ(p->run.loadtl.num, 4);
  EXPECT_FLOAT_EQ(p->LIMIT1.max[0], 5.0f);
  EXPECT_FLOAT_EQ(p->LIMIT1.min[4], -2.0f);
  // No tool in any library: length vector and radius are zero.
  EXPECT_FLOAT_EQ(p->run.CUTCOM.val, 0.0f);

  // keep: the start state stays, the running state returns to it.
  p->run.xyzabc[0] = 99.0f;
  m->etat.xyzabc[0] = 50.0f;
  // The last argument asks to keep the start state: the running value 99 goes back to the recorded
  // 5, and the machine's new 50 is not taken.
  mach_prog_start(m, p, 1);
  EXPECT_FLOAT_EQ(p->run.xyzabc[0], 5.0f);
  EXPECT_FLOAT_EQ(p->start.xyzabc[0], 5.0f);
}

// The start goes through every head, not just the active one, and the channel's library receives
// the tools in head order, 3 then 5. Head 0's values must still stand in the running state after
// head 1 has been treated.
TEST_F(MachFixture, StartChangesTheToolOfEveryHead) {
  // The machine knows tools 3 (d 12, rcor 1.5, l 80) and 5.
  for (int n : {3, 5}) {
    int i = outil_ajouter(&m->tools);
    ASSERT_GE(i, 0);
    m->tools.tools[(size_t)i].number = n;
  }
  m->tools.tools[0].d = 12.0f;
  m->tools.tools[0].rcor = 1.5f;
  m->tools.tools[0].l = 80.0f;
  mach_etat_alloc(&m->etat, 0, 2, 0);
  m->etat.tetes[0].loadtl.num = 3;
  m->etat.tetes[0].loadtl.osetno = 3;
  m->etat.tetes[1].loadtl.num = 5;
  mach_prog_select(0);
  PROG* p = m->progs[0].get();
  mach_prog_start(m, p, 0);
  // One change per head: both tools copied into the channel's library.
  ASSERT_EQ(outil_lib_count(&p->tools), 2);
  EXPECT_EQ(p->tools.tools[0].number, 3);
  EXPECT_FLOAT_EQ(p->tools.tools[0].d, 12.0f);
  EXPECT_EQ(p->tools.tools[1].number, 5);
  // The running state's tool is head 0's: its length and radius value.
  EXPECT_FLOAT_EQ(p->run.loadtl.length[2], 80.0f);
  EXPECT_FLOAT_EQ(p->run.CUTCOM.val, 1.5f);
}

TEST_F(MachFixture, FreeDeletesListingsAndKeepsBuiltins) {
  mach_prog_select(0);
  PROG* p = m->progs[0].get();
  p->state = 1;
  p->report_written = 1;
  ASSERT_TRUE(test_write_file(p->error_name, "x\n"));
  ASSERT_TRUE(test_write_file(p->info_name, "x\n"));
  // This is the count the table must return to: TMP1, added above it, goes when the channel is
  // freed, while the kernel variables below it stay.
  int base = p->vars.reset_base;
  var_new_value(&p->vars, "TMP1", nullptr, nullptr, 1);
  p->trajet.records.resize(3);
  mach_prog_free(p, 0);
  EXPECT_EQ(p->state, 0);
  EXPECT_EQ(p->report_written, 0);
  EXPECT_FALSE(fs_exists(p->error_name));
  EXPECT_FALSE(fs_exists(p->info_name));
  EXPECT_EQ(p->vars.count, base);
  EXPECT_TRUE(p->trajet.records.empty());
  EXPECT_EQ(p->trajet.current_link, -1);
  EXPECT_GE(var_find_in(&p->vars, "ETAT.move", nullptr, nullptr), 0);
}

// A plain test without the fixture, because it needs the default bases that the fixture replaces.
// It therefore clears the machines and bases itself at both ends.
TEST(MachListing, DriveLetterBaseGoesBelowTemporaryDirectory) {
  mach_cn_free_all();
  for (int k = 0; k < 3; k++) mach_listing_base_set(k, nullptr);
  EXPECT_STREQ(mach_listing_base(MACH_LISTING_ERROR), "C:\\temp\\erreur");
  CN* m = mach_cn_append(nullptr);
  mach_cn_vars_default(m);
  mach_prog_select(0);
  // An empty TMPDIR counts as unset and gives /tmp.
  std::string tmp = getenv("TMPDIR") && *getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp";
  // The names keep their short form; C:\temp is the user's report directory.
  EXPECT_STREQ(m->progs[0]->error_name, "C:\\temp\\erreur.0.1");
  EXPECT_STREQ(m->progs[0]->colli_name, "C:\\temp\\collision.0.1");
  // The native directory ends with the effective user id. The short name C:\temp\erreur.0.1 must
  // resolve to erreur.0.1 inside it, although the channel goes on showing the short form.
  std::string dir = tmp + "/korvel-" + std::to_string(geteuid());
  EXPECT_EQ(fs_native_path(m->progs[0]->error_name), dir + "/erreur.0.1");
  EXPECT_TRUE(fs_is_dir("C:\\temp"));
  EXPECT_TRUE(fs_is_dir(dir.c_str()));
  // Creating the directories of a drive letter name must go through the same translation, and not
  // leave a directory called C: in the working directory.
  util_mkdirs(m->progs[0]->error_name);
  EXPECT_FALSE(fs_exists("C:"));
  EXPECT_EQ(mach_listing_base_set(0, std::string(201, 'a').c_str()), 0);
  mach_cn_free_all();
}

// The elements form a chain by parent index, with -1 for the root: frame, then x1, then x2. Both
// x1 and x2 carry axis 0, so the two lookups can be told apart by which one they return.
TEST_F(MachFixture, LatheDefaultsAndAxisElements) {
  float o[3] = {0, 0, 0};
  int frame = mach_axe_add(m, -1, o);
  m->axes[frame].flags = AXE_FRAME;
  int x1 = mach_axe_add(m, frame, o);
  int x2 = mach_axe_add(m, x1, o);
  m->axes[x1].axis = 0;
  m->axes[x2].axis = 0;
  // The type is set before mach_cn_finish, which derives the lathe's tool axis, plane and
  // conversion from it. The first axis gets a factor of 0.5, so a value of 30 there becomes 15.
  m->type = 2;
  mach_cn_finish(m);
  EXPECT_EQ(m->etat.tlaxis, 2);
  EXPECT_EQ(m->etat.plane, 2);
  EXPECT_FLOAT_EQ(m->etat.convert[0], 0.5f);
  EXPECT_FLOAT_EQ(m->etat.convert[1], 1.0f);
  EXPECT_EQ(mach_axis_axe(m, 0), &m->axes[x2]);     // the later one
  EXPECT_EQ(mach_axe_by_axis(m, 0), &m->axes[x1]);  // the first one
  EXPECT_EQ(mach_axis_axe(m, 1), nullptr);
}

}  // namespace
