// The machine collision test on a small machine of box solids (a bed, a
// ram on Z carrying two heads, a workpiece box), the collision report of a
// replay, and the replay to a link.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/main_settings.h"
#include "base/msg.h"
#include "base/fs.h"
#include "base/simul.h"
#include "view/ecran_view.h"
#include "geometry/elem_facet.h"
#include "geometry/elem_slot.h"
#include "geometry/model.h"
#include "geometry/outil_lib.h"
#include "kernel/machine/colli.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/mach_def.h"
#include "kernel/record/trajet.h"
#include "kernel/record/trajet_rejeu.h"
#include "tests/support/stl_write.h"
#include "tests/support/tmpdir.h"
#include "ui/ui_main.h"
#include "ui/ui_message.h"
#include "base/ui_progress.h"

namespace {

// The tests run colli_test on a machine built from a machine.def and four STL boxes written to a
// temporary directory, first at single Z positions, then along recorded trajectories. Status bar
// texts go into the list this function holds. The last contact is kept in shared state, read
// through colli_pair_text, colli_pair_side and colli_count, so it has to be read before the next
// test replaces it. Machines and element slots are global too, and the fixture empties them both
// before and after a test.
std::vector<std::string>& shown() {
  static std::vector<std::string> v;
  return v;
}


struct ColliTest : ::testing::Test {
  TestTmpDir dir;
  // mach_cn_new is given its address, so it is a member and lasts until TearDown has freed the
  // machines.
  SIMUL env{};
  CN* m = nullptr;
  void SetUp() override {
    // The texts compared in these tests are those of language 2; TearDown sets 1 again.
    msg_language = 2;
    shown().clear();
    ui_message_set_status_bar([](const char* s) { shown().push_back(s ? s : ""); });
    ui_progress_reset();
    std::snprintf(main_root_dir, sizeof main_root_dir, "%s/machines/", KORVEL_FIXTURES);
    for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_free(elem_slot(i));
    elem_solids_register();
    ecran_mode(0);
    ecran_pas_lineaire = 5.0f;
    ecran_pas_angulaire = 5.0f;
    ecran_opt_dynamique = 1;
    mach_listing_base_set(MACH_LISTING_COLLI, (dir.path + "/collision").c_str());
    // The top of the bed is at -40 and the undersides of the ram and heads are at 0. So at Z = -45
    // the ram is 5 deep in the bed, at -42 it is 2 deep, and at 17 it is clear. The second head,
    // at X 200, is outside the bed.
    test_write_file(dir / "bed.stl", test_stl_box(-100, -100, -50, 100, 100, -40));
    test_write_file(dir / "ram.stl", test_stl_box(-10, -10, 0, 10, 10, 10));
    test_write_file(dir / "head1.stl", test_stl_box(50, -5, 0, 60, 5, 10));
    test_write_file(dir / "head2.stl", test_stl_box(200, -5, 0, 210, 5, 10));
    std::string d = dir.path + "/";
    // The order of the bodies gives their index in m->axes: bed 0, ram 1, heads 2 and 3. The tests
    // compare these numbers, so a line moved here changes them. The collision line pairs the ram
    // with the bed and the workpiece, not the heads with the bed.
    test_write_file(dir / "machine.def",
                    "bed = Z , 0 , 0 , 0 , " + d + "bed.stl , grey , 0 , 0 , 0 , 0 , 0 , 0\n"
                    "axis = ZCODE , Z , 0 , 0 , 0 , 0 , " + d + "ram.stl , cyan , 0 , 0 , 0 , 0 , 0 , 0\n"
                    "tool = 1 , X , Y , " + d + "head1.stl , red , 0 , 0 , 0 , 0 , 0 , 0\n"
                    "tool = 2 , X , Y , " + d + "head2.stl , red , 0 , 0 , 0 , 0 , 0 , 0\n"
                    "link = bed , 0 , 0 , 0\n"
                    "workpiece = 1 , X , Y\n"
                    "collision = ZCODE , bed , workpiece\n");
    std::snprintf(env.GRAMMAR, sizeof env.GRAMMAR, "grammar");
    std::snprintf(env.DATA, sizeof env.DATA, "%s", (dir / "machine.def").c_str());
    std::snprintf(env.CONTROL, sizeof env.CONTROL, "control_en");
    mach_cn_free_all();
    m = mach_cn_new(&env);
    mach_cn_cur = 0;
    colli_report_reset();
  }
  void TearDown() override {
    colli_report_reset();
    mach_cn_free_all();
    for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_free(elem_slot(i));
    mach_listing_base_set(MACH_LISTING_COLLI, nullptr);
    ui_message_set_status_bar(nullptr);
    ecran_opt_dynamique = 0;
    msg_language = 1;
  }
  // The corners are the lowest x, y, z followed by the highest.
  void box_in_slot(int slot, const float corners[6]) {
    ELEMENT* e = elem_slot(slot);
    model_box(e, corners, "box");
    model_finish(e);
  }
  // The test at Z = z; the pair's text, "" when nothing touched.
  std::string test_at(float z) {
    float axes[9] = {0, 0, z, 0, 0, 0, 0, 0, 0};
    // An empty text also comes back when the test is disabled, so a case about the switches has to
    // ask colli_enabled as well. The 7 is the link number that a report line will carry.
    if (!colli_enabled(m) || !colli_test(m, 7, nullptr, axes)) return "";
    char text[COLLI_TEXT_SIZE];
    colli_pair_text(text);
    return text;
  }
};

TEST_F(ColliTest, TheMachineIsBuiltWithItsSolids) {
  ASSERT_EQ(m->axes.size(), 5u);
  for (int i : {0, 1, 2, 3}) EXPECT_NE(m->axes[i].solid, nullptr) << i;
  // The bed is a partner by its axis index, while the workpiece is kept as a flag of its own.
  EXPECT_EQ(m->axes[1].partners, std::vector<int32_t>{0});
  EXPECT_EQ(m->axes[1].colli_workpiece, 1);
}

TEST_F(ColliTest, OnlyTheFirstContactInTheOrderIsReported) {
  const float under_head2[6] = {190, -20, -80, 220, 20, -40};
  const float under_ram[6] = {-30, -30, -80, 30, 30, -42};
  box_in_slot(0, under_head2);
  box_in_slot(1, under_ram);
  // At Z = -45 the second head's element enters slot 0, the ram slot 1 and
  // the ram the bed; each switch and head display leaves the next one.
  struct Case { int sw[3]; int headdisplay; const char* text; int kind0, index0, kind1, index1; } cases[] = {
      {{0, 1, 1}, 1, "Collision element with tool axis ", COLLI_ELEMENT, 0, COLLI_TOOL_AXIS, 3},
      {{0, 1, 1}, 2, "Collision element with machine ", COLLI_ELEMENT, 1, COLLI_MACHINE, 1},
      {{0, 0, 1}, 1, "Collision machine with machine ", COLLI_MACHINE, 1, COLLI_MACHINE, 0},
      {{1, 0, 0}, 1, "", 0, 0, 0, 0},   // no tool in the library: nothing to touch
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Switch 0 is for the tool against the elements, 1 for the machine against the elements, 2 for
    // the machine against itself.
    for (int k = 0; k < 3; k++) m->collision[k] = c.sw[k];
    // With 2 the second head is left out of the test, which makes the ram in slot 1 the first
    // contact.
    m->affichetete = c.headdisplay;
    EXPECT_EQ(test_at(0), "");
    int before = colli_count();
    EXPECT_EQ(test_at(-45), c.text);
    // Without a contact there is no new count, message or pair to compare.
    if (!c.text[0]) continue;
    EXPECT_EQ(colli_count(), before + 1);
    EXPECT_EQ(shown().back(), c.text);
    EXPECT_EQ(colli_pair_side(0)->kind, c.kind0);
    EXPECT_EQ(colli_pair_side(0)->index, c.index0);
    EXPECT_EQ(colli_pair_side(1)->kind, c.kind1);
    EXPECT_EQ(colli_pair_side(1)->index, c.index1);
    EXPECT_GE(colli_pair_side(0)->facet, 0);
  }
}

TEST_F(ColliTest, TheLoadedToolHangsItsLengthBelowTheHead) {
  int i = outil_ajouter(&m->tools);
  ASSERT_GE(i, 0);
  OUTIL& tool = m->tools.tools[(size_t)i];
  tool.number = 1;
  tool.type = 1;
  tool.d = 10;
  tool.l = 30;
  tool.h = 20;
  // This is the tool's number, matched with tool.number, not its index in the library.
  m->etat.loadtl.num = 1;
  const float below_tool[6] = {-20, -20, -80, 20, 20, -60};
  box_in_slot(0, below_tool);
  m->collision[0] = 1;
  m->collision[1] = m->collision[2] = 0;
  // The tip is 30 below the head: at Z = -20 it is above the box, at -35
  // inside it.
  EXPECT_EQ(test_at(-20), "");
  EXPECT_EQ(test_at(-35), "Collision element with tool ");
  EXPECT_EQ(colli_pair_side(0)->index, 0);
  EXPECT_EQ(colli_pair_side(1)->kind, COLLI_TOOL);
  EXPECT_EQ(colli_pair_side(1)->index, 0);
  float tR[9], tO[3], R[9], tip[3];
  float axes[9] = {0, 0, -35, 0, 0, 0, 0, 0, 0};
  colli_place(m, nullptr, axes, tR, tO, R, tip);
  // -35 less the length 30 is -65, which is 5 below the top of the box at -60.
  EXPECT_FLOAT_EQ(tip[2], -65.0f);
  // The tool of the inactive head is not looked at.
  m->etat.loadtl.num = 0;
  m->etat.tetes[1].loadtl.num = 1;
  EXPECT_EQ(test_at(-35), "Collision element with tool ");
  // For a tool the index is that of the head carrying it; the library entry is the same in both
  // runs.
  EXPECT_EQ(colli_pair_side(1)->index, 1);
  m->affichetete = 2;
  EXPECT_EQ(test_at(-35), "");
}

TEST_F(ColliTest, NoTestWithTheSwitchesOffOrOutsideTheMachineView) {
  EXPECT_EQ(colli_enabled(m), 1);
  EXPECT_EQ(test_at(-45), "Collision machine with machine ");
  // This call has an effect of its own: it clears the pair left by the contact, so a caller must
  // read the pair before asking again.
  EXPECT_EQ(colli_enabled(m), 1);
  EXPECT_EQ(colli_pair_side(0)->kind, 0);   // the pair was cleared
  ecran_mode(1);
  EXPECT_EQ(colli_enabled(m), 0);
  ecran_mode(0);
  m->collision[1] = m->collision[2] = 0;
  m->collision[3] = 1;   // only written in the report
  EXPECT_EQ(colli_enabled(m), 0);
}

// A recorded program on channel 0: (link, move kind, z) rows; kind -1 a
// start position, 25 a restart marker.
struct Row { int link; int kind; float z; };
// Rows must come in rising link order. The loop writes each link up to the row's own, so a number
// passed over becomes an empty link, and rows with the same number share one.
void record(CN* m, const std::vector<Row>& rows) {
  mach_prog_select(0);
  PROG* p = m->progs[0].get();
  mach_prog_start(m, p, 0);
  TRAJET* t = &p->trajet;
  trajet_init(t);
  // The recording calls below are not told which trajectory to write to; they use the one
  // activated here, until it is deactivated.
  trajet_activer(t);
  putfile(2, "part.apt");
  int link = -1;
  for (const Row& r : rows) {
    while (link < r.link) putlien(0, ++link * 10);
    float pt[3] = {0, 0, r.z};
    if (r.kind == 25) trec_reprise(0);
    else trec_mouvement(r.kind, pt);
  }
  trajet_desactiver(t);
}

TEST_F(ColliTest, CollisionReplayWritesTheReport) {
  // Contacts in links 1 and 3, and twice in link 5: three report lines.
  record(m, {{0, -1, 0}, {1, 1, -45}, {2, 1, 17}, {3, 1, -42}, {4, 1, 17}, {5, 1, -45}, {5, 1, 17}, {5, 1, -45},
             {6, 0, 17}});
  mach_prog_new(m);   // channel 1, to see the channel in the codes
  PROG* p1 = m->progs[1].get();
  mach_prog_start(m, p1, 0);
  // record writes to channel 0, so the finished trajectory is moved to channel 1 by the swap.
  std::swap(m->progs[0]->trajet, p1->trajet);
  trajet_collisions(1);
  std::string report = test_read_file(fs_native_path(p1->colli_name));
  std::string want = "\n---> part.apt (A)\n\n"
                     "Workpiece  <-> Tool   : NO\nWorkpiece  <-> Machine : YES\nMachine    <-> Machine : YES\n"
                     "With movement : NO\n\n\n";
  // A line's code is the channel shifted left by 27 bits plus the link: link 3 on channel 1 gives
  // 134217728 + 3 = 134217731. The two contacts of link 5 give one line.
  for (int link : {1, 3, 5})
    want += "\x01" + std::to_string((1LL << 27) + link) + "\x02" + "Collision machine with machine \n";
  // The closing lines carry the negated channel, -1 here and 0 on channel 0. The literal is split
  // before End because E is a hex digit and would be read as part of the escape.
  want += "\x01-1\x02Number of Collisions : 3\n\x01-1\x02" "End of test\n";
  EXPECT_EQ(report, want);
  EXPECT_EQ(p1->report_written, 1);
  EXPECT_EQ(colli_count(), 0);
  EXPECT_EQ(ui_stop_state(-1), 0);
}

TEST_F(ColliTest, AnInterruptedCollisionReplayRecordsTheInterruption) {
  record(m, {{0, -1, 0}, {1, 1, -45}, {2, 1, 17}});
  // The request is made before the replay starts, so it ends ahead of the contact in link 1 and
  // counts 0. It has to be reset afterwards, or it would still stand for the next replay.
  ui_progress_interrupt_request();
  trajet_collisions(0);
  ui_progress_reset();
  std::string report = test_read_file(fs_native_path(m->progs[0]->colli_name));
  EXPECT_NE(report.find("\x01" "0\x02Number of Collisions : 0\n\x01" "0\x02Test Interruption\n"), std::string::npos)
      << report;
}

TEST_F(ColliTest, AReportForgottenWhileOpenKeepsItsLines) {
  record(m, {{0, -1, 0}});
  // The report is opened by hand here, so a single test at one position writes its line without a
  // replay.
  colli_report_open(0);
  ASSERT_EQ(colli_report_is_open(), 1);
  EXPECT_EQ(test_at(-45), "Collision machine with machine ");
  colli_report_reset();   // as when the channel is freed
  EXPECT_EQ(colli_report_is_open(), 0);
  EXPECT_EQ(colli_count(), 0);
  std::string report = test_read_file(fs_native_path(m->progs[0]->colli_name));
  EXPECT_NE(report.find("\x01" "7\x02" "Collision machine with machine \n"), std::string::npos) << report;
  colli_report_close(0, -1);   // nothing is open: nothing happens
  EXPECT_EQ(test_read_file(fs_native_path(m->progs[0]->colli_name)), report);
}

TEST_F(ColliTest, ReplayToALinkStopsAtTheCollision) {
  record(m, {{0, -1, 0}, {1, 1, 17}, {2, 1, -45}, {3, 1, 17}, {4, 1, 20}});
  TRAJET* t = &m->progs[0]->trajet;
  t->current_link = 0;
  // The target goes in as the link wanted and comes back as the link reached: 4 becomes 2, where
  // the ram meets the bed.
  int target = 4;
  trajet_simuler_jusqua(0, &target);
  EXPECT_EQ(target, 2);
  EXPECT_EQ(t->current_link, 2);
  // Without collision tests the replay reaches the target.
  m->collision[1] = m->collision[2] = 0;
  // The replay starts from the current link, so it is set back to 0 before the second run.
  t->current_link = 0;
  target = 4;
  trajet_simuler_jusqua(0, &target);
  EXPECT_EQ(target, 4);
  EXPECT_EQ(t->current_link, 4);
  EXPECT_EQ(ui_mode(-1), 0);
}

TEST_F(ColliTest, ARestartMarkerStartsTheReplayOverOnce) {
  m->collision[1] = m->collision[2] = 0;
  // Link 2 holds the marker alone, and its z is not used.
  record(m, {{0, -1, 0}, {1, 1, 17}, {2, 25, 0}, {3, 1, 20}});
  TRAJET* t = &m->progs[0]->trajet;
  t->current_link = 0;
  int target = 3;
  trajet_simuler_jusqua(0, &target);   // ends: the marker is honoured once
  EXPECT_EQ(target, 3);
  EXPECT_EQ(t->current_link, 3);
}

}  // namespace
