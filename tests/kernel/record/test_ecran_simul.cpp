// The machine simulation step on a small machine of box solids (a bed, a
// ram on Z with one head): how a recorded move is cut into display steps,
// what is drawn, when events are dispatched, and where a collision stops it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/ecran_options.h"
#include "base/main_settings.h"
#include "base/msg.h"
#include "base/simul.h"
#include "base/ui_hooks.h"
#include "geometry/elem_facet.h"
#include "geometry/model.h"
#include "geometry/elem_slot.h"
#include "kernel/machine/colli.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/mach_def.h"
#include "kernel/record/ecran_simul.h"
#include "tests/support/stl_write.h"
#include "tests/support/tmpdir.h"
#include "ui/ui_message.h"
#include "view/ecran_view.h"

namespace {


// What the step asked of the display and the event loop.
struct Seen {
  std::vector<std::vector<float>> pos, axes;  // every redraw
  int events = 0;
};
Seen g_seen;

void fake_redraw(CN*, const float* p, const float* a) {
  g_seen.pos.push_back(p ? std::vector<float>(p, p + 9) : std::vector<float>{});
  g_seen.axes.push_back(a ? std::vector<float>(a, a + 9) : std::vector<float>{});
}
void fake_events() { g_seen.events++; }

struct SimulStep : ::testing::Test {
  TestTmpDir dir;
  SIMUL env{};
  CN* m = nullptr;
  float accum[9] = {};
  void SetUp() override {
    msg_language = 2;
    ui_message_set_status_bar([](const char*) {});
    std::snprintf(main_root_dir, sizeof main_root_dir, "%s/machines/", KORVEL_FIXTURES);
    for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_free(elem_slot(i));
    elem_solids_register();
    ecran_mode(0);
    ecran_pas_lineaire = 5.0f;
    ecran_pas_angulaire = 5.0f;
    ecran_opt_dynamique = 1;
    mach_listing_base_set(MACH_LISTING_COLLI, (dir.path + "/collision").c_str());
    test_write_file(dir / "bed.stl", test_stl_box(-100, -100, -50, 100, 100, -40));
    test_write_file(dir / "ram.stl", test_stl_box(-10, -10, 0, 10, 10, 10));
    test_write_file(dir / "head.stl", test_stl_box(50, -5, 20, 60, 5, 30));
    const std::string d = dir.path + "/";
    test_write_file(dir / "machine.def",
                    "bed = Z , 0 , 0 , 0 , " + d + "bed.stl , grey , 0 , 0 , 0 , 0 , 0 , 0\n"
                    "axis = ZCODE , Z , 0 , 0 , 0 , 0 , " + d + "ram.stl , cyan , 0 , 0 , 0 , 0 , 0 , 0\n"
                    "tool = 1 , X , Y , " + d + "head.stl , red , 0 , 0 , 0 , 0 , 0 , 0\n"
                    "link = bed , 0 , 0 , 0\n"
                    "collision = ZCODE , bed\n");
    std::snprintf(env.GRAMMAR, sizeof env.GRAMMAR, "grammar");
    std::snprintf(env.DATA, sizeof env.DATA, "%s", (dir / "machine.def").c_str());
    std::snprintf(env.CONTROL, sizeof env.CONTROL, "control_en");
    mach_cn_free_all();
    m = mach_cn_new(&env);
    mach_cn_cur = 0;
    colli_report_reset();
    g_seen = Seen{};
    ecran_hook_redessiner(fake_redraw);
    ui_set_event_dispatch(fake_events);
  }
  void TearDown() override {
    ecran_hook_redessiner(nullptr);
    ui_set_event_dispatch(nullptr);
    colli_report_reset();
    mach_cn_free_all();
    for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_free(elem_slot(i));
    mach_listing_base_set(MACH_LISTING_COLLI, nullptr);
    ui_message_set_status_bar(nullptr);
    ecran_opt_dynamique = 0;
    ecran_pas_lineaire = ecran_pas_angulaire = 5.0f;
    msg_language = 1;
  }
  void collisions(int on) { m->collision[0] = m->collision[1] = m->collision[2] = on; }
  // One step from `from` to `to`, each given as (x, y, z, a): the tool tip
  // follows the linear axes, the tool axis stays Z.
  int step(const float from[4], const float to[4], int redraw, int* stepped) {
    float fp[9] = {from[0], from[1], from[2], 0, 0, 1, 1, 0, 0}, tp[9] = {to[0], to[1], to[2], 0, 0, 1, 1, 0, 0};
    float fa[9] = {from[0], from[1], from[2], from[3], 0, 0, 0, 0, 0};
    float ta[9] = {to[0], to[1], to[2], to[3], 0, 0, 0, 0, 0};
    return ecran_simuler_pas(m, 7, tp, ta, fp, fa, accum, redraw, stepped);
  }
};

TEST_F(SimulStep, MovesAreCutIntoDisplayStepsAndDrawnAtEachStep) {
  struct Move {
    float from[4], to[4];
    int result, stepped;
    std::vector<float> drawn;  // the X (or A for a rotary move) of every redraw
    float accum0, accum3;      // accumulators after the call
  };
  struct Case {
    const char* what;
    std::vector<Move> moves;
    int axis;  // the value drawn: 0 the tip's X, 3 the A axis
  } cases[] = {
      {"two moves shorter than the step",
       {{{0, 0, 0, 0}, {3, 0, 0, 0}, 0, 0, {}, 3, 0}, {{3, 0, 0, 0}, {6, 0, 0, 0}, 0, 1, {6}, 0, 0}}, 0},
      {"a move of 12 at step 5", {{{0, 0, 0, 0}, {12, 0, 0, 0}, 0, 1, {6, 12}, 0, 0}}, 0},
      {"a backward move counts its length", {{{12, 0, 0, 0}, {0, 0, 0, 0}, 0, 1, {6, 0}, 0, 0}}, 0},
      {"a rotary move of 90 degrees, no linear axis moving",
       {{{0, 0, 0, 0}, {0, 0, 0, 90}, 0, 1, {5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90}, 0, 0}},
       3},
  };
  collisions(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (float& a : accum) a = 0;
    for (const Move& mv : c.moves) {
      g_seen = Seen{};
      int stepped = -1;
      EXPECT_EQ(step(mv.from, mv.to, 1, &stepped), mv.result);
      EXPECT_EQ(stepped, mv.stepped);
      std::vector<float> drawn;
      for (size_t k = 0; k < g_seen.axes.size(); k++)
        drawn.push_back(c.axis == 3 ? g_seen.axes[k][3] : g_seen.pos[k][0]);
      ASSERT_EQ(drawn.size(), mv.drawn.size());
      for (size_t k = 0; k < drawn.size(); k++) EXPECT_NEAR(drawn[k], mv.drawn[k], 1e-4) << k;
      // Each drawn step came after its events were dispatched.
      EXPECT_EQ(g_seen.events, static_cast<int>(mv.drawn.size()));
      EXPECT_FLOAT_EQ(accum[0], mv.accum0);
      EXPECT_FLOAT_EQ(accum[3], mv.accum3);
      // The tool axis of every drawn step comes from its axes.
      for (const auto& p : g_seen.pos) EXPECT_NEAR(p[5], 1.0f, 1e-5);
    }
  }
}

TEST_F(SimulStep, WithoutCollisionTestsAnUnsteppedMoveDoesNothingAtAll) {
  collisions(0);
  const float a[4] = {0, 0, 0, 0}, b[4] = {2, 0, 0, 0};
  int stepped = -1;
  EXPECT_EQ(step(a, b, 1, &stepped), ECRAN_PAS_FAIT);
  EXPECT_EQ(stepped, 0);
  EXPECT_TRUE(g_seen.pos.empty());
  EXPECT_EQ(g_seen.events, 0);
  // With the tests on, the target itself is tested, after the events.
  collisions(1);
  EXPECT_EQ(step(b, a, 1, &stepped), ECRAN_PAS_FAIT);
  EXPECT_EQ(stepped, 0);
  EXPECT_TRUE(g_seen.pos.empty());
  EXPECT_EQ(g_seen.events, 1);
  // Outside the machine view there are no tests either.
  ecran_mode(1);
  for (float& v : accum) v = 0;
  g_seen = Seen{};
  EXPECT_EQ(step(a, b, 1, &stepped), ECRAN_PAS_FAIT);
  EXPECT_EQ(g_seen.events, 0);
}

TEST_F(SimulStep, DynamicOffStopsAfterTheFirstDrawnStep) {
  collisions(0);
  ecran_opt_dynamique = 0;
  const float a[4] = {0, 0, 0, 0}, b[4] = {20, 0, 0, 0};
  int stepped = 0;
  EXPECT_EQ(step(a, b, 1, &stepped), ECRAN_PAS_ARRET);
  EXPECT_EQ(stepped, 1);
  ASSERT_EQ(g_seen.pos.size(), 1u);
  EXPECT_FLOAT_EQ(g_seen.pos[0][0], 5);
  // Without drawing the whole move is stepped.
  g_seen = Seen{};
  EXPECT_EQ(step(a, b, 0, &stepped), ECRAN_PAS_FAIT);
  EXPECT_TRUE(g_seen.pos.empty());
  EXPECT_EQ(g_seen.events, 4);
}

TEST_F(SimulStep, ACollisionStopsTheMoveAtTheFirstStepThatTouches) {
  collisions(1);
  // The ram (0 .. 10 above Z) enters the bed (-50 .. -40) below Z = -40:
  // steps of 5 from 0 touch at the ninth, Z = -45.
  const float a[4] = {0, 0, 0, 0}, b[4] = {0, 0, -60, 0};
  for (int redraw : {1, 0}) {
    SCOPED_TRACE(redraw);
    g_seen = Seen{};
    for (float& v : accum) v = 0;
    int stepped = 0;
    EXPECT_EQ(step(a, b, redraw, &stepped), ECRAN_PAS_COLLISION);
    EXPECT_EQ(stepped, 1);
    EXPECT_EQ(g_seen.events, 9);
    ASSERT_EQ(g_seen.axes.size(), redraw ? 9u : 0u);
    if (redraw) {
      EXPECT_NEAR(g_seen.axes[8][2], -45.0f, 1e-4);
    }
    EXPECT_EQ(colli_pair_side(0)->kind, COLLI_MACHINE);
  }
}

TEST_F(SimulStep, AStepThatIsNoPositiveNumberCutsNothing) {
  collisions(0);
  const float a[4] = {0, 0, 0, 0}, b[4] = {12, 0, 0, 90};
  for (float bad : {0.0f, -5.0f, NAN}) {
    SCOPED_TRACE(bad);
    ecran_pas_lineaire = ecran_pas_angulaire = bad;
    for (float& v : accum) v = 0;
    g_seen = Seen{};
    int stepped = -1;
    EXPECT_EQ(step(a, b, 1, &stepped), ECRAN_PAS_FAIT);
    EXPECT_EQ(stepped, 0);
    EXPECT_TRUE(g_seen.pos.empty());
  }
  // One measure without a step leaves the other's steps.
  ecran_pas_lineaire = 0;
  ecran_pas_angulaire = 45;
  for (float& v : accum) v = 0;
  g_seen = Seen{};
  int stepped = 0;
  EXPECT_EQ(step(a, b, 1, &stepped), ECRAN_PAS_FAIT);
  EXPECT_EQ(g_seen.pos.size(), 2u);
  // A position that is no number makes no step.
  ecran_pas_lineaire = 5;
  const float nan4[4] = {NAN, 0, 0, 0};
  for (float& v : accum) v = 0;
  g_seen = Seen{};
  EXPECT_EQ(step(a, nan4, 1, &stepped), ECRAN_PAS_FAIT);
  EXPECT_TRUE(g_seen.pos.empty());
}

}  // namespace
