// State variables and the standard G, M and F words.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "geometry/outil_colour.h"
#include "kernel/machine/mach.h"
#include "kernel/post/post_state.h"
#include "kernel/record/trajet.h"
#include "kernel/expr/var.h"
#include "tests/support/tmpdir.h"

namespace {

// Runs the state variables and the G, M and F words against one machine with two axes and one
// program, then checks the live fields and the records the words leave. SetUp builds the machine
// m, its program p and p's running state e, and opens a link for records. The tests then write
// through a variable or call a post_apply function, which finds its target through global state
// and m->prog_view rather than an argument. Records collect in p->trajet, so the checks count from
// the size noted just before a call. TearDown frees the machine and clears the global listing
// paths.
struct StateFixture : ::testing::Test {
  TestTmpDir dir;
  CN* m = nullptr;
  PROG* p = nullptr;
  ETAT* e = nullptr;
  void SetUp() override {
    mach_listing_base_set(MACH_LISTING_INFO, (dir.path + "/info").c_str());
    mach_listing_base_set(MACH_LISTING_ERROR, (dir.path + "/erreur").c_str());
    mach_listing_base_set(MACH_LISTING_COLLI, (dir.path + "/collision").c_str());
    // Machines live in a global list, so any left by an earlier test are freed before this one is
    // added.
    mach_cn_free_all();
    m = mach_cn_append(nullptr);
    float o[3] = {0, 0, 0};
    // Two axes are needed: the alias test writes AXE2.sens and expects the value in m->axes[1].
    mach_axe_add(m, -1, o);
    mach_axe_add(m, 0, o);
    mach_etat_alloc(&m->etat, 2, 1, 1);
    mach_cn_vars_default(m);
    mach_prog_select(0);
    p = m->progs[0].get();
    mach_prog_start(m, p, 0);
    // While this is set, the words act on the program's state e; with 0 they act on m->etat, as a
    // later test checks.
    m->prog_view = 1;
    e = &p->run;
    // A word leaves a record when recording is on and current_link names a link. With current_link
    // at -1 the record is dropped, so the link is pushed and selected here.
    p->trajet.recording = 1;
    p->trajet.links.push_back(TLIEN{});
    p->trajet.current_link = 0;
  }
  void TearDown() override {
    mach_cn_free_all();
    // The listing paths outlast the fixture, so they are cleared to keep a later test from using
    // this test's directory.
    for (int k = 0; k < 3; k++) mach_listing_base_set(k, nullptr);
  }
  // Gives the position of a name in the program's table, which is the number a variable record
  // holds in values[0].
  int index(const char* name) { return var_find_in(&p->vars, name, nullptr, nullptr); }
  VARIABLE* var(VARTABLE* t, const char* name) { return var_lookup(t, name, nullptr, nullptr); }
};

// Records name a variable by its position, so the order is part of the contract: ETAT.plane is
// entry 4, and a name inserted before it would shift the number in its records.
TEST_F(StateFixture, RegistrationOrder) {
  std::vector<std::string> names = {
      "ETAT.move", "ETAT.pts", "ETAT.pqr", "ETAT.tlaxis", "ETAT.plane", "ETAT.mode", "ETAT.xyzabc",
      "ETAT.xyzabc1", "ETAT.convert", "ETAT.cycle", "ETAT.time", "ETAT.time_bloc", "ETAT.unit",
      "OPSKIP.on", "ETAT.rtcp", "ETAT.rtcp1", "INTOL", "ETAT.head", "ETAT.table", "APT_DATUM",
      "ISO_DATUM", "ETAT.ofstno1", "ETAT.ofstno2", "ETAT.bloc_ofstno1", "ETAT.bloc_ofstno2",
      "ETAT.bloc_trans", "ETAT.bloc_length", "ETAT.bloc_rtcp", "ETAT.bloc_rtcp1", "TRANS", "ZROT",
      "FEDRAT.mode", "FEDRAT.upm", "FEDRAT.upr", "FEDRAT.inv", "FEDRAT.color", "COOLNT.on",
      "COOLNT.mode", "POLAIRE.mode", "POLAIRE.axe", "POLAIRE.dist", "POLAIRE.org", "CUTCOM.on",
      "CUTCOM.mode", "CUTCOM.osetno", "CUTCOM.val", "LOADTL.num", "LOADTL.osetno", "LOADTL.length",
      "TSPINDL.on", "TSPINDL.sens", "TSPINDL.val", "TSPINDL.max", "TSPINDL.mode", "TSPINDL.range",
      "TSPINDL.axe", "MSPINDL.on", "MSPINDL.sens", "MSPINDL.val", "MSPINDL.max", "MSPINDL.mode",
      "MSPINDL.range", "MSPINDL.axe", "CUTTER.on", "CUTTER.color", "CUTTER.type", "CUTTER.colmax",
      "CUTTER.d", "CUTTER.r", "CUTTER.e", "CUTTER.f", "CUTTER.A", "CUTTER.B", "CUTTER.h", "CUTTER.l",
      "CUTTER.q", "CUTTER.r1", "CUTTER.r2", "CUTTER.hr", "CUTTER.xcor", "CUTTER.ycor", "CUTTER.lcor",
      "CUTTER.rcor", "CUTTER.ref", "HOLDER.n", "HOLDER.d", "HOLDER.h", "HOLDER.ref", "LIMIT0.max",
      "LIMIT0.min", "LIMIT1.max", "LIMIT1.min", "ORIGIN0.org", "ORIGIN1.org", "TABLE.xyzabc",
      "AXE1.sens", "AXE2.sens", "APT.eof", "FILE.eof", "FICHIER.nom", "FICHIER.format"};
  for (VARTABLE* t : {&m->vars, &p->vars}) {
    // A wrong count must stop the test here, because the loop below indexes entries by the
    // expected size.
    ASSERT_EQ(t->count, (int)names.size());
    for (size_t i = 0; i < names.size(); i++) EXPECT_EQ(std::string(t->entries[i].name), names[i]) << i;
    // Right after setup the tables hold built-in variables alone, so both counts agree.
    EXPECT_EQ(t->builtin_count, t->count);
  }
  struct { const char* name; uint32_t kind; int count; } kinds[] = {
      {"ETAT.pts", VAR_VALUE, 9}, {"APT_DATUM", VAR_VALUE, 12}, {"LOADTL.length", VAR_VALUE, 3},
      {"HOLDER.d", VAR_VALUE, 6}, {"TABLE.xyzabc", VAR_VALUE, 6}, {"ORIGIN1.org", VAR_VALUE, 9},
      {"ETAT.move", VAR_VALUE, 1}};
  for (auto& k : kinds) {
    VARIABLE* v = var(&p->vars, k.name);
    ASSERT_NE(v, nullptr) << k.name;
    EXPECT_EQ(v->kind, k.kind);
    EXPECT_EQ(static_cast<VARVALUE*>(v->value)->count, k.count) << k.name;
  }
  EXPECT_EQ(var(&p->vars, "CUTTER.ref")->kind, VAR_STRING);
}

TEST_F(StateFixture, VariablesAliasTheLiveFields) {
  // The fields reached through the program's table have different owners: LIMIT0, TABLE and AXE2
  // lead to the machine m, LIMIT1 to the program p, and the other cases to the running state e.
  // The lambdas read the field when called, after the write.
  struct Case { const char* name; int element; float written; std::function<float()> field; } cases[] = {
      {"FEDRAT.upm", 1, 350.0f, [&] { return e->FEDRAT.upm; }},
      {"ETAT.xyzabc", 4, 45.0f, [&] { return e->xyzabc[3]; }},
      {"ETAT.move", 1, 2.7f, [&] { return (float)e->move; }},          // integers truncate
      {"CUTCOM.osetno", 1, -3.9f, [&] { return (float)e->CUTCOM.osetno; }},
      {"MSPINDL.val", 1, 1500.0f, [&] { return e->mspindl.val; }},
      {"TSPINDL.axe", 1, 4.0f, [&] { return (float)e->tspindl.axe; }},
      {"LOADTL.length", 3, 120.0f, [&] { return e->loadtl.length[2]; }},
      {"CUTTER.rcor", 1, 0.5f, [&] { return e->CUTTER.rcor; }},
      {"HOLDER.h", 6, 33.0f, [&] { return e->HOLDER.h[5]; }},
      {"ISO_DATUM", 12, -8.0f, [&] { return e->ISO_DATUM[11]; }},
      {"LIMIT1.max", 2, 60.0f, [&] { return p->LIMIT1.max[1]; }},
      {"LIMIT0.min", 9, -5.0f, [&] { return m->LIMIT0.min[8]; }},
      {"TABLE.xyzabc", 6, 90.0f, [&] { return m->table_xyzabc[5]; }},
      {"ORIGIN1.org", 9, 2.5f, [&] { return e->origines[1].offsets[8]; }},
      {"AXE2.sens", 1, 1.0f, [&] { return (float)m->axes[1].sens; }},
      {"POLAIRE.dist", 1, 0.25f, [&] { return e->POLAIRE.dist; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VARIABLE* v = var(&p->vars, c.name);
    ASSERT_NE(v, nullptr);
    var_set_value(v, c.element, c.written, 0);
    // A variable with an int_alias is backed by an integer, so the fraction is cut toward zero:
    // 2.7 is stored as 2, and -3.9 as -3, not -4.
    bool integer = static_cast<VARVALUE*>(v->value)->int_alias != nullptr;
    EXPECT_FLOAT_EQ(c.field(), integer ? (float)(int)c.written : c.written);
  }
  // And back: a field changed by the kernel reads through the variable.
  e->ZROT = 12.5f;
  EXPECT_FLOAT_EQ(var_get_value(&p->vars, var(&p->vars, "ZROT"), 1), 12.5f);
  e->FEDRAT.mode = 3;
  EXPECT_FLOAT_EQ(var_get_value(&p->vars, var(&p->vars, "FEDRAT.mode"), 1), 3.0f);
  std::snprintf(e->CUTTER.ref, sizeof e->CUTTER.ref, "FR20");
  // CUTTER.ref is a string variable, so it is read with var_string_at rather than var_get_value.
  EXPECT_STREQ(var_string_at(var(&p->vars, "CUTTER.ref"), 1), "FR20");
  // The machine's table aliases the machine's state, not the channel's.
  var_set_value(var(&m->vars, "FEDRAT.upm"), 1, 99.0f, 0);
  EXPECT_FLOAT_EQ(m->etat.FEDRAT.upm, 99.0f);
  // The 350 was written by the first case above; if both tables shared the field it would now read
  // 99.
  EXPECT_FLOAT_EQ(e->FEDRAT.upm, 350.0f);
}

// Several names can stand for one field. In the machine's table LIMIT1 reads m->LIMIT0, unlike the
// program's table, where it reads p->LIMIT1; FILE.eof and APT.eof both reach the global
// post_eof_flag.
TEST_F(StateFixture, SharedAliases) {
  m->LIMIT0.max[0] = 1234.0f;
  EXPECT_FLOAT_EQ(var_get_value(&m->vars, var(&m->vars, "LIMIT1.max"), 1), 1234.0f);
  var_set_value(var(&m->vars, "FILE.eof"), 1, 1.0f, 0);
  EXPECT_FLOAT_EQ(var_get_value(&m->vars, var(&m->vars, "APT.eof"), 1), 1.0f);
  EXPECT_EQ(post_eof_flag, 1);
  // The flag is global and would stay set for later tests.
  post_eof_flag = 0;
  // The colour list is global too, so it is emptied first. Adding colour 3 then makes
  // CUTTER.colmax read 1, not 3.
  outil_couleur_vider();
  outil_couleur_ajouter(3);
  EXPECT_FLOAT_EQ(var_get_value(&p->vars, var(&p->vars, "CUTTER.colmax"), 1), 1.0f);
  outil_couleur_vider();
}

using Records = std::vector<std::pair<const char*, float>>;

// G0 and G3 change the move without a record, while the other effective words record what they
// set. G98, G99, G4 and a negative number change none of the checked fields and record nothing.
TEST_F(StateFixture, GCodes) {
  struct Case { int g; std::function<bool()> changed; Records recorded; } cases[] = {
      {0, [&] { return e->move == 0; }, {}},
      {3, [&] { return e->move == 3; }, {}},
      {17, [&] { return e->plane == 1; }, {{"ETAT.plane", 1.0f}}},
      {19, [&] { return e->plane == 3; }, {{"ETAT.plane", 3.0f}}},
      {40, [&] { return e->CUTCOM.on == 0 && e->pqr[0] == 0 && e->pqr[2] == 0 && e->CUTCOM.mode == 2; },
       {{"CUTCOM.on", 0.0f}, {"CUTCOM.mode", 2.0f}}},
      {41, [&] { return e->CUTCOM.on == 2 && e->CUTCOM.mode == 1; }, {{"CUTCOM.on", 2.0f}, {"CUTCOM.mode", 1.0f}}},
      {42, [&] { return e->CUTCOM.on == 2 && e->CUTCOM.mode == 2; }, {{"CUTCOM.on", 2.0f}, {"CUTCOM.mode", 2.0f}}},
      {80, [&] { return e->cycle == 0; }, {{"ETAT.cycle", 0.0f}}},
      {91, [&] { return e->mode == 1; }, {{"ETAT.mode", 1.0f}}},
      {90, [&] { return e->mode == 0; }, {{"ETAT.mode", 0.0f}}},
      {93, [&] { return e->FEDRAT.mode == 1; }, {{"FEDRAT.mode", 1.0f}}},
      {95, [&] { return e->FEDRAT.mode == 3; }, {{"FEDRAT.mode", 3.0f}}},
      {96, [&] { return e->mspindl.mode == 1; }, {{"MSPINDL.mode", 1.0f}}},
      {97, [&] { return e->mspindl.mode == 2; }, {{"MSPINDL.mode", 2.0f}}},
      {98, [&] { return true; }, {}},
      {99, [&] { return true; }, {}},
      {4, [&] { return true; }, {}},
      {-17, [&] { return e->plane == 2; }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.g);
    // The cases start from the same values, mostly unlike the expected results, so a change shows.
    // G91 sets mode to the 1 it already has, so there the record is the proof that it acted.
    e->move = -1;
    e->plane = 2;
    e->pqr[0] = e->pqr[2] = 1.5f;
    e->CUTCOM.on = 1;
    e->CUTCOM.mode = 2;
    e->cycle = 81;
    e->mode = 1;
    ETAT before = *e;
    size_t first = p->trajet.records.size();
    post_apply_gcode(c.g);
    EXPECT_TRUE(c.changed());
    // Picks out G98, G99 and G4. G0 and G3 also record nothing but do change the move, and -17 has
    // its own check that the plane stays 2.
    if (c.recorded.empty() && c.g >= 4) {
      EXPECT_EQ(e->move, before.move);
      EXPECT_EQ(e->plane, before.plane);
      EXPECT_EQ(e->mode, before.mode);
    }
    ASSERT_EQ(p->trajet.records.size() - first, c.recorded.size());
    for (size_t i = 0; i < c.recorded.size(); i++) {
      const TREC& r = p->trajet.records[first + i];
      EXPECT_EQ(r.code, TREC_VARIABLE);
      // values[0] is the variable's position, values[1] is 0 for these words, and values[2] is the
      // new value: G17 gives 4, 0, 1.
      EXPECT_FLOAT_EQ(r.values[0], (float)index(c.recorded[i].first)) << c.recorded[i].first;
      EXPECT_FLOAT_EQ(r.values[1], 0.0f);
      EXPECT_FLOAT_EQ(r.values[2], c.recorded[i].second);
    }
  }
  // All 15 records of the table belong to link 0, starting at record 0. A table that outgrew
  // TREC_LINK_MAX would spill into a second link and break this check.
  EXPECT_EQ(p->trajet.links[0].record_count, (int)p->trajet.records.size());
  EXPECT_EQ(p->trajet.links[0].first_record, 0);
}

TEST_F(StateFixture, MCodes) {
  struct Case { int m; int on, sens, coolant, cmode; Records recorded; } cases[] = {
      {3, 1, 0, 5, 5, {{"MSPINDL.on", 1.0f}, {"MSPINDL.sens", 0.0f}}},
      {4, 1, 1, 5, 5, {{"MSPINDL.on", 1.0f}, {"MSPINDL.sens", 1.0f}}},
      {5, 0, 7, 5, 5, {{"MSPINDL.on", 0.0f}}},
      {7, 7, 7, 1, 0, {{"COOLNT.on", 1.0f}, {"COOLNT.mode", 0.0f}}},
      {8, 7, 7, 1, 1, {{"COOLNT.on", 1.0f}, {"COOLNT.mode", 1.0f}}},
      {9, 7, 7, 0, 5, {{"COOLNT.on", 0.0f}}},
      {19, 2, 7, 5, 5, {}},
      {6, 7, 7, 5, 5, {}},
      {2, 7, 7, 5, 5, {}},
      {30, 7, 7, 5, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m);
    // 7 and 5 mark fields a word must leave alone: M5 clears on but keeps sens at 7, and M9 clears
    // the coolant but keeps its mode at 5. M19 sets on to 2 without a record.
    e->mspindl.on = e->mspindl.sens = 7;
    e->COOLNT.on = e->COOLNT.mode = 5;
    size_t first = p->trajet.records.size();
    post_apply_mcode(c.m);
    EXPECT_EQ(e->mspindl.on, c.on);
    EXPECT_EQ(e->mspindl.sens, c.sens);
    EXPECT_EQ(e->COOLNT.on, c.coolant);
    EXPECT_EQ(e->COOLNT.mode, c.cmode);
    ASSERT_EQ(p->trajet.records.size() - first, c.recorded.size());
    for (size_t i = 0; i < c.recorded.size(); i++) {
      EXPECT_FLOAT_EQ(p->trajet.records[first + i].values[0], (float)index(c.recorded[i].first));
      EXPECT_FLOAT_EQ(p->trajet.records[first + i].values[2], c.recorded[i].second);
    }
  }
  EXPECT_EQ(m->etat.mspindl.on, 0);   // the machine's own state is untouched
}

// A feed value carries no unit of its own; the feed mode set by the last G93, G94 or G95 decides
// which field takes it.
TEST_F(StateFixture, FeedGoesByFeedMode) {
  struct Case { int g; float f; const char* name; std::function<float()> field; } cases[] = {
      {94, 250.0f, "FEDRAT.upm", [&] { return e->FEDRAT.upm; }},
      {95, 0.2f, "FEDRAT.upr", [&] { return e->FEDRAT.upr; }},
      {93, 12.0f, "FEDRAT.inv", [&] { return e->FEDRAT.inv; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    post_apply_gcode(c.g);
    // Counted after the G word, which may record its own mode change, so that just the feed's
    // record is measured.
    size_t first = p->trajet.records.size();
    post_apply_feed(c.f);
    EXPECT_FLOAT_EQ(c.field(), c.f);
    ASSERT_EQ(p->trajet.records.size(), first + 1);
    EXPECT_FLOAT_EQ(p->trajet.records[first].values[0], (float)index(c.name));
    EXPECT_FLOAT_EQ(p->trajet.records[first].values[2], c.f);
  }
}

// With the program-view flag cleared the words change the machine's state;
// nothing is recorded while the channel's store is not recording.
TEST_F(StateFixture, MachineStateWhenNoChannelIsInForce) {
  m->prog_view = 0;
  post_apply_gcode(18);
  post_apply_feed(75.0f);
  EXPECT_EQ(m->etat.plane, 2);
  EXPECT_FLOAT_EQ(m->etat.FEDRAT.upm, 75.0f);
  // The program's plane keeps its starting value, which shows that G18 went to the machine's state
  // alone.
  EXPECT_EQ(e->plane, 1);
  p->trajet.records.clear();
  // The link's count is reset along with the store, since it must match the records the link owns.
  p->trajet.links.edit(0)->record_count = 0;
  m->prog_view = 1;
  p->trajet.recording = 0;
  post_apply_gcode(18);
  EXPECT_EQ(e->plane, 2);
  EXPECT_TRUE(p->trajet.records.empty());
}

// The bloc_ fields take the modal offset and rtcp values again, while bloc_trans and bloc_length
// go back to 1. They all start from another value, so a field that was skipped would show.
TEST_F(StateFixture, BlockReset) {
  e->ofstno1 = 2; e->ofstno2 = 1; e->rtcp = 1; e->rtcp1 = 0;
  e->bloc_ofstno1 = -1; e->bloc_ofstno2 = 0; e->bloc_trans = 0; e->bloc_length = 0;
  e->bloc_rtcp = 0; e->bloc_rtcp1 = 1;
  post_bloc_reset(e);
  EXPECT_EQ(e->bloc_ofstno1, 2);
  EXPECT_EQ(e->bloc_ofstno2, 1);
  EXPECT_EQ(e->bloc_rtcp, 1);
  EXPECT_EQ(e->bloc_rtcp1, 0);
  EXPECT_EQ(e->bloc_trans, 1);
  EXPECT_EQ(e->bloc_length, 1);
}

TEST_F(StateFixture, FullLinkContinuesOnANewLink) {
  TLIEN& l0 = *p->trajet.links.edit(0);
  // Values unlike the defaults, so the second link can be seen to have copied them.
  l0.source_offset = 321;
  l0.level = 2;
  l0.file = 0;
  for (int i = 0; i < TREC_LINK_MAX; i++) trec_variable(5, 0, (float)i);
  // Filling the link exactly does not open another; the next record does.
  ASSERT_EQ(p->trajet.links.size(), 1u);
  EXPECT_EQ(p->trajet.links[0].record_count, TREC_LINK_MAX);
  trec_variable(5, 0, -1.0f);
  ASSERT_EQ(p->trajet.links.size(), 2u);
  EXPECT_EQ(trajet_lien_suivant(&p->trajet, 0), 1);
  EXPECT_EQ(p->trajet.current_link, 1);
  EXPECT_EQ(p->trajet.links[1].record_count, 1);
  // The links share one record store. Link 0 owns records 0 to TREC_LINK_MAX - 1, so the new link
  // begins at TREC_LINK_MAX.
  EXPECT_EQ(p->trajet.links[1].first_record, TREC_LINK_MAX);
  EXPECT_EQ(p->trajet.links[1].source_offset, 321u);
  EXPECT_EQ(p->trajet.links[1].level, 2);
  EXPECT_FLOAT_EQ(p->trajet.records.back().values[2], -1.0f);
  p->trajet.current_link = -1;
  trec_variable(5, 0, 1.0f);
  // With no current link the last call adds nothing, so the total stays at the full link plus one.
  EXPECT_EQ(p->trajet.records.size(), (size_t)TREC_LINK_MAX + 1);
}

}  // namespace
