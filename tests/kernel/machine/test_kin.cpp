// Forward and inverse kinematics on the fixture machines: a head B/C with a
// pivot, an A/C tilting table, a B head with a C turntable, a lathe and a
// three-axis mill; part/machine transforms, polar and oblique axes,
// sub-steps and unwinding.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/main_settings.h"
#include "base/msg.h"
#include "base/simul.h"
#include "kernel/expr/expr_func.h"
#include "base/util2_vec.h"
#include "geometry/outil_lib.h"
#include "kernel/machine/kin.h"
#include "kernel/machine/kin_internal.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/mach_tree.h"
#include "kernel/machine/mach_def.h"
#include "kernel/record/trajet.h"
#include "kernel/record/trajet_internal.h"
#include "tests/support/tmpdir.h"
#include "ui/ui_message.h"

namespace {

const std::string kDir = std::string(KORVEL_FIXTURES) + "/machines/";

std::vector<std::string>& shown() {
  static std::vector<std::string> v;
  return v;
}

struct KinFixture : ::testing::Test {
  TestTmpDir dir;
  SIMUL env{};
  void SetUp() override {
    msg_language = 2;
    shown().clear();
    ui_message_set_status_bar([](const char* s) { shown().push_back(s ? s : ""); });
    mach_listing_base_set(MACH_LISTING_ERROR, (dir.path + "/erreur").c_str());
    std::snprintf(main_root_dir, sizeof main_root_dir, "%s", kDir.c_str());
    std::snprintf(env.GRAMMAR, sizeof env.GRAMMAR, "grammar");
    mach_cn_free_all();
    TRAJET t;
    trajet_init(&t);   // the last recorded axes back to 0
  }
  void TearDown() override {
    mach_cn_free_all();
    mach_listing_base_set(MACH_LISTING_ERROR, nullptr);
    ui_message_set_status_bar(nullptr);
    main_tolerance[2] = 10.0f;
    msg_language = 1;
  }
  CN* load(const char* data) {
    std::snprintf(env.DATA, sizeof env.DATA, "%s", data);
    std::snprintf(env.CONTROL, sizeof env.CONTROL, "control_en");
    mach_cn_free_all();
    CN* m = mach_cn_new(&env);
    mach_cn_cur = 0;
    shown().clear();   // no tool library beside the fixtures
    return m;
  }
  // The axes that put the tool tip at p along the axis a (from zero axes).
  std::vector<float> solve(const float p[3], const float a[3]) {
    float pos[6] = {p[0], p[1], p[2], a[0], a[1], a[2]};
    std::vector<float> axes(9, 0.0f);
    kin_pos_to_axes(pos, 6, axes.data());
    return axes;
  }
};

void expect_near_at(int line, const float* v, std::vector<float> want, float tol = 1e-3f) {
  for (size_t i = 0; i < want.size(); i++) EXPECT_NEAR(v[i], want[i], tol) << "value " << i << " line " << line;
}
#define expect_near(...) expect_near_at(__LINE__, __VA_ARGS__)

const float kDiag[3] = {0.70710678f, 0, 0.70710678f};
const float kZero[3] = {0, 0, 0};

TEST_F(KinFixture, HeadWithPivotAxisValues) {
  load("head5_en.def");
  // C above B, pivot 150 above the spindle nose.
  struct Case {
    float tip[3], axis[3];
    std::vector<float> axes;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 1}, {0, 0, 150, 0, 0, 0}},
      {{0, 0, 0}, {0.70710678f, 0, 0.70710678f}, {106.066f, 0, 106.066f, 0, 45, 0}},
      {{10, 20, -5}, {0, 0.70710678f, 0.70710678f}, {10 + 106.066f, 20, 101.066f, 0, 45, -90}},
      {{0, 0, 0}, {-1, 0, 0}, {-150, 0, 0, 0, -90, 0}},
  };
  for (const Case& c : cases) {
    std::vector<float> a = solve(c.tip, c.axis);
    SCOPED_TRACE(c.axis[0]);
    // The direction's sign picks the mirror pair: compare tip and axis too.
    float pts[9];
    kin_axes_to_pts(a.data(), pts);
    expect_near(pts, {c.tip[0], c.tip[1], c.tip[2], c.axis[0], c.axis[1], c.axis[2]});
  }
  std::vector<float> a = solve(kZero, kDiag);
  expect_near(a.data(), {106.066f, 0, 106.066f, 0, 45, 0});
  EXPECT_TRUE(shown().empty()) << (shown().empty() ? "" : shown()[0]);

  // The loaded tool (3) 100 long: its tip lies 250 from the pivot.
  CN* m = mach_cn_current();
  OUTIL tool;
  tool.number = 3;
  tool.type = 1;
  tool.l = 100;
  m->tools.tools.push_back(tool);
  a = solve(kZero, kDiag);
  expect_near(a.data(), {176.777f, 0, 176.777f, 0, 45, 0});
  float pts[9];
  kin_axes_to_pts(a.data(), pts);
  expect_near(pts, {0, 0, 0, kDiag[0], 0, kDiag[2]});
}

TEST_F(KinFixture, HeadSolutionChoice) {
  CN* m = load("head5_en.def");
  AXE* b = &m->axes[5];
  ASSERT_EQ(b->axis, 4);
  m->modeoptimum = 0;
  float abc[6] = {0, 0, 0, 0, 0, 0};
  // Along the reference axis: B 0, C keeps where it was (W degenerate).
  const float z[3] = {0, 0, 1};
  TRAJET t;
  trajet_init(&t);
  kin_inverse_5x(z, abc);
  expect_near(abc, {0, 0, 0});

  kin_inverse_5x(kDiag, abc);
  expect_near(abc, {0, 45, 0});
  b->sens = -1;
  float mirrored[6] = {0, 0, 0, 0, 0, 0};
  kin_inverse_5x(kDiag, mirrored);
  expect_near(mirrored, {0, -45, 180});
  b->sens = 0;

  // Last recorded C at 170: the mirror moves C by 10 instead of 170.
  trajet_recorder.last_axes[5] = 170;
  m->modeoptimum = 1;
  float opt[6] = {0, 0, 0, 0, 0, 0};
  kin_inverse_5x(kDiag, opt);
  expect_near(opt, {0, -45, 180});
  // Without the optimum the first E1 solution stays, unwound towards 170.
  m->modeoptimum = 0;
  float first[6] = {0, 0, 0, 0, 0, 0};
  kin_inverse_5x(kDiag, first);
  expect_near(first, {0, 45, 0});
  // The largest move of A, B, C decides in the other mode.
  m->modeoptimum = 2;
  float largest[6] = {0, 0, 0, 0, 0, 0};
  kin_inverse_5x(kDiag, largest);
  expect_near(largest, {0, -45, 180});
  EXPECT_TRUE(shown().empty()) << (shown().empty() ? "" : shown()[0]);
}

// The tolerance of an angle stored as a float: 1e-6 degree, or the float's
// own resolution where that is coarser.
double angle_tol(double deg) {
  float f = (float)std::fabs(deg);
  return std::max(1e-6, (double)(std::nextafter(f, 1e30f) - f));
}

TEST_F(KinFixture, RotaryValuesAgreeWithAHandComputationOnTiltedAndAlignedHeads) {
  // B of head5 turns about Y, that of the nutating head about (0, 1, 1)/sqrt 2;
  // C turns both about Z. With the target A made a unit vector, B comes from
  // A.z by the head's own closed form and C turns the tool axis of that B
  // onto A.
  struct Machine {
    const char* file;
    double b_dir[3];
    double (*b_of)(const double A[3]);
  } machines[] = {
      {"head5_en.def", {0, 1, 0}, [](const double A[3]) { return std::atan2(std::hypot(A[0], A[1]), A[2]); }},
      {"nutate_en.def", {0, std::sqrt(0.5), std::sqrt(0.5)},
       [](const double A[3]) { return 2 * std::asin(std::sqrt(1 - A[2])); }},
  };
  // Targets near the reference axis (where an arc cosine loses most) and far.
  const double b_deg[] = {0.5, 1, 3, 17, 45, 89};
  const double c_deg[] = {0, 30, -120};
  for (const Machine& mc : machines) {
    CN* m = load(mc.file);
    m->modeoptimum = 0;
    AXE* b = mach_axis_axe(m, 4);
    ASSERT_NE(b, nullptr);
    const double kDeg = 3.141592653589793 / 180;
    for (double bd : b_deg)
      for (double cd : c_deg)
        for (int sens : {1, -1}) {
          if (std::string(mc.file) == "head5_en.def" && bd > 80) continue;
          SCOPED_TRACE(std::string(mc.file) + " B " + std::to_string(bd) + " C " + std::to_string(cd) + " sens " +
                       std::to_string(sens));
          b->sens = sens;
          // The target: Z turned by B about the B axis, then by C about Z.
          double t[3] = {0, 0, 1};
          util2_rotate_vec_d(mc.b_dir, bd * kDeg, t);
          const double z[3] = {0, 0, 1};
          util2_rotate_vec_d(z, cd * kDeg, t);
          float target[3] = {(float)t[0], (float)t[1], (float)t[2]};
          float abc[6] = {0, 0, 0, 0, 0, 0};
          TRAJET tr;
          trajet_init(&tr);
          shown().clear();
          kin_inverse_5x(target, abc);
          double A[3] = {target[0], target[1], target[2]};
          double len = std::sqrt(A[0] * A[0] + A[1] * A[1] + A[2] * A[2]);
          for (double& v : A) v /= len;
          // The hand computation, from the float target the program gets.
          double hb = sens * mc.b_of(A);
          double tool[3] = {0, 0, 1};
          util2_rotate_vec_d(mc.b_dir, hb, tool);
          double hc = std::atan2(A[1], A[0]) - std::atan2(tool[1], tool[0]);
          hc = std::remainder(hc, 2 * 3.141592653589793);
          // Along Z itself C is left where it was.
          if (bd < 1e-9) hc = 0;
          EXPECT_NEAR(abc[1], hb / kDeg, angle_tol(hb / kDeg));
          // C of 180 and -180 are one angle.
          EXPECT_NEAR(std::remainder(abc[2] - hc / kDeg, 360.0), 0.0, angle_tol(hc / kDeg));
          EXPECT_TRUE(shown().empty()) << shown()[0];
        }
    b->sens = 1;
  }
}

TEST_F(KinFixture, UnreachableAxisIsReported) {
  CN* m = load("head5_en.def");
  // B tilted 45 degrees towards Z: the tool sweeps a cone of 90 degrees.
  AXE* b = &m->axes[5];
  b->direction[0] = 0;
  b->direction[1] = 0.70710678f;
  b->direction[2] = 0.70710678f;
  const float down[3] = {0, 0, -1};
  float abc[6] = {0, 0, 0, 0, 0, 0};
  kin_inverse_5x(down, abc);
  ASSERT_EQ(shown().size(), 1u);
  EXPECT_EQ(shown()[0], " WARNING impossible position : 0.000 0.000 -1.000");
  EXPECT_TRUE(std::isfinite(abc[1]) && std::isfinite(abc[2]));
}

TEST_F(KinFixture, TiltingTableAxisValues) {
  load("table5_en.def");
  const float tip[3] = {10, 0, 0}, axis[3] = {0.5f, 0, 0.8660254f};
  std::vector<float> a = solve(tip, axis);
  expect_near(a.data(), {0, -8.660f, 5.000f, 30, 0, 90});
  // Closed form of an A/C table: A = acos k, C = atan2(i, -j).
  const float axis2[3] = {0.3f, -0.4f, 0.8660254f};
  a = solve(kZero, axis2);
  EXPECT_NEAR(a[3], 30.0f, 1e-3f);
  EXPECT_NEAR(a[5], std::atan2(0.3, 0.4) * 180 / 3.141592653589793, 1e-3);
}

TEST_F(KinFixture, RoundTripsOnEveryMachineKind) {
  std::mt19937 rng(14);
  std::uniform_real_distribution<float> u(-1, 1), tilt(0.05f, 1.4f), turn(-3.1f, 3.1f);
  for (const char* f : {"head5_en.def", "table5_en.def", "headtable_en.def"}) {
    SCOPED_TRACE(f);
    load(f);
    for (int i = 0; i < 200; i++) {
      float t = tilt(rng), c = turn(rng);
      float axis[3] = {std::sin(t) * std::cos(c), std::sin(t) * std::sin(c), std::cos(t)};
      float tip[3] = {100 * u(rng), 100 * u(rng), 50 * u(rng)};
      std::vector<float> a = solve(tip, axis);
      float pts[9];
      kin_axes_to_pts(a.data(), pts);
      expect_near(pts, {tip[0], tip[1], tip[2], axis[0], axis[1], axis[2]});
    }
  }
  EXPECT_TRUE(shown().empty()) << (shown().empty() ? "" : shown()[0]);
}

TEST_F(KinFixture, PartAndMachineValuesAreInverse) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1, 1);
  for (const char* f : {"mill3_en.def", "head5_en.def", "table5_en.def", "headtable_en.def"}) {
    SCOPED_TRACE(f);
    CN* m = load(f);
    ETAT* s = &m->etat;
    s->bloc_rtcp = 1;
    s->loadtl.length[2] = 80;
    s->ZROT = 30;
    s->ISO_DATUM[9] = 5;
    s->TRANS[1] = -3;
    for (int i = 0; i < 50; i++) {
      float v[9] = {200 * u(rng), 200 * u(rng), 200 * u(rng), 40 * u(rng), 40 * u(rng), 180 * u(rng), 0, 0, 0};
      float p[9], back[9];
      kin_mach_to_part(m, s, v, p);
      kin_part_to_mach(m, s, p, back);
      for (int k = 0; k < 6; k++) EXPECT_NEAR(back[k], v[k], 2e-3f) << k;
    }
  }
}

TEST_F(KinFixture, TransformSettings) {
  CN* m = load("mill3_en.def");
  ETAT* s = &m->etat;
  s->bloc_ofstno1 = s->bloc_ofstno2 = -1;
  // Defaults: part values are machine values.
  float v[9] = {12, -7, 3, 0, 0, 0, 0, 0, 0}, p[9];
  kin_mach_to_part(m, s, v, p);
  expect_near(p, {12, -7, 3});
  // Two work offsets add up.
  s->bloc_ofstno1 = 0;
  s->bloc_ofstno2 = 1;
  kin_mach_to_part(m, s, v, p);
  expect_near(p, {12 - 110, -7 - 20, 3 - 25});
  s->bloc_ofstno1 = s->bloc_ofstno2 = -1;
  // ZROT 90: part (1, 0, 0) is machine (0, 1, 0).
  s->ZROT = 90;
  float one[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
  kin_part_to_mach(m, s, one, v);
  expect_near(v, {0, 1, 0});
  kin_mach_to_part(m, s, v, p);
  expect_near(p, {1, 0, 0});
  s->ZROT = 0;
  // A conversion factor of 0 leaves the value as it is.
  s->convert[1] = 0;
  float w[9] = {1, 2, 3, 0, 0, 0, 0, 0, 0};
  kin_mach_to_part(m, s, w, p);
  EXPECT_FLOAT_EQ(p[1], 2.0f);
}

TEST_F(KinFixture, LatheDiameterAndStartPosition) {
  CN* m = load("lathe_en.def");
  ETAT* s = &m->etat;
  float part[9] = {20, 0, 0, 0, 0, 0, 0, 0, 0}, v[9], back[9];
  kin_part_to_mach(m, s, part, v);
  EXPECT_NEAR(v[0], 10.0f, 1e-4f);
  kin_mach_to_part(m, s, v, back);
  EXPECT_NEAR(back[0], 20.0f, 1e-4f);
  // The start position: the tip of the start axes in the spindle's frame.
  expect_near(s->pts, {0, 0, 200, 0, -1, 0, 0, 0, -1});
  // Tip back to axes with three values.
  const float tip[3] = {40, 0, 120};
  std::vector<float> a(s->xyzabc, s->xyzabc + 9);
  kin_pos_to_axes(tip, 3, a.data());
  expect_near(a.data(), {150 + 40, 0, 200 - 80});
  float pts[9];
  kin_axes_to_pts(a.data(), pts);
  expect_near(pts, {40, 0, 120});
}

TEST_F(KinFixture, ObliqueAxes) {
  CN* m = load("mill3_en.def");
  AXE* y = mach_axis_axe(m, 1);
  ASSERT_NE(y, nullptr);
  y->direction[0] = std::sin(10 * 3.14159265f / 180);
  y->direction[1] = std::cos(10 * 3.14159265f / 180);
  float p[3] = {5, 20, -7}, a[3], back[3];
  kin_oblique_solve(m, p, a);
  EXPECT_GT(std::fabs(a[0] - 5), 1.0f);
  kin_oblique_sum(m, a, back);
  expect_near(back, {5, 20, -7});
  float q[3] = {5, 20, -7};
  kin_oblique_solve(m, q, q);
  kin_oblique_sum(m, q, q);
  expect_near(q, {5, 20, -7});
}

TEST_F(KinFixture, SumAndSolveOfUnitDirectionsGiveThePlainOnes) {
  // Along unit directions a point of finite coordinates is taken as it is
  // (with the memo on); negative zeros, infinite and undefined coordinates
  // are summed and solved. Each point must give the bits of the plain sum
  // and solve, one at a time and as a row, on the mill and with its Y tilted.
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float points[][3] = {
      {1.5f, -2, 3},   {0, 0, 0},     {-0.0f, 1, 2},  {1, -0.0f, 2},   {1, 2, -0.0f}, {-0.0f, -0.0f, -0.0f},
      {inf, 0, 1},     {1, nan, 2},   {1, 2, -inf},   {1e-45f, -1e-45f, 0}, {-7.25f, 1e30f, -1e-30f},
  };
  const size_t n = sizeof points / sizeof points[0];
  for (bool tilted : {false, true}) {
    CN* m = load("mill3_en.def");
    if (tilted) {
      AXE* y = mach_axis_axe(m, 1);
      ASSERT_NE(y, nullptr);
      y->direction[0] = std::sin(10 * 3.14159265f / 180);
      y->direction[1] = std::cos(10 * 3.14159265f / 180);
    }
    std::vector<uint32_t> got(3 * n), plain(3 * n), row(3 * n), plain_row(3 * n), sums(3 * n), plain_sums(3 * n);
    // A row of the first two points alone, whose coordinates are all plain
    // (a row taken whole as it is), solved into another array and in place.
    std::vector<uint32_t> plain2(6), plain2_kept(6), in_place(6), in_place_kept(6);
    for (int memo : {1, 0}) {
      kin_memo_set(memo);
      std::vector<float> one(3 * n), all(3 * n), sum(3 * n), two(6), same(&points[0][0], &points[0][0] + 6);
      for (size_t k = 0; k < n; k++) kin_oblique_solve(m, points[k], &one[3 * k]);
      for (size_t k = 0; k < n; k++) kin_oblique_sum(m, points[k], &sum[3 * k]);
      kin_oblique_solve_n(m, (int)n, &points[0][0], all.data());
      kin_oblique_solve_n(m, 2, &points[0][0], two.data());
      kin_oblique_solve_n(m, 2, same.data(), same.data());
      std::memcpy((memo ? got : plain).data(), one.data(), one.size() * sizeof(float));
      std::memcpy((memo ? row : plain_row).data(), all.data(), all.size() * sizeof(float));
      std::memcpy((memo ? sums : plain_sums).data(), sum.data(), sum.size() * sizeof(float));
      std::memcpy((memo ? plain2_kept : plain2).data(), two.data(), two.size() * sizeof(float));
      std::memcpy((memo ? in_place_kept : in_place).data(), same.data(), same.size() * sizeof(float));
    }
    kin_memo_set(1);
    SCOPED_TRACE(tilted ? "tilted Y" : "unit directions");
    EXPECT_EQ(got, plain);
    EXPECT_EQ(row, plain_row);
    EXPECT_EQ(got, row);
    EXPECT_EQ(sums, plain_sums);
    EXPECT_EQ(plain2_kept, plain2);
    EXPECT_EQ(in_place_kept, in_place);
    EXPECT_EQ(std::vector<uint32_t>(got.begin(), got.begin() + 6), plain2_kept);
  }
}

TEST_F(KinFixture, SumAndSolveAgreeWhateverAxisElementsTheMachineHas) {
  // A frame alone: the axis values are the point, both ways.
  mach_cn_free_all();
  CN* m = mach_cn_append(nullptr);
  mach_cn_cur = 0;
  const float o[3] = {0, 0, 0};
  mach_axe_add(m, -1, o);
  const float p[3] = {5, 20, -7};
  float s[3], v[3];
  kin_oblique_sum(m, p, s);
  expect_near(s, {5, 20, -7});
  kin_oblique_solve(m, p, v);
  expect_near(v, {5, 20, -7});
  // A lathe has no Y element: with its X tilted, the solve still undoes the sum.
  m = load("lathe_en.def");
  ASSERT_EQ(mach_axis_axe(m, 1), nullptr);
  AXE* x = mach_axis_axe(m, 0);
  ASSERT_NE(x, nullptr);
  x->direction[0] = std::cos(10 * 3.14159265f / 180);
  x->direction[1] = 0;
  x->direction[2] = std::sin(10 * 3.14159265f / 180);
  kin_oblique_solve(m, p, v);
  kin_oblique_sum(m, v, s);
  expect_near(s, {5, 20, -7});
  EXPECT_NEAR(v[1], 20.0f, 1e-4);
}

TEST_F(KinFixture, PolarStep) {
  CN* m = load("mill3_en.def");
  ETAT* s = &m->etat;
  s->POLAIRE.mode = 3;
  s->POLAIRE.axe = 6;
  s->POLAIRE.org = 0;
  s->xyzabc1[5] = 350;
  float v[9] = {0, 10, 4, 0, 0, 0, 0, 0, 0};
  kin_polar(0, s, v);
  EXPECT_NEAR(v[5], 450.0f, 1e-3f);   // 90, within half a turn of 350
  expect_near(v, {0, 10, 4});
  float pole[9] = {0, 0.05f, 4, 0, 0, 33, 0, 0, 0};
  kin_polar(0, s, pole);
  EXPECT_FLOAT_EQ(pole[5], 350.0f);
  kin_polar(1, s, v);
  EXPECT_FLOAT_EQ(v[5], 0.0f);
  // A start angle far out of range is reached in constant time.
  s->xyzabc1[5] = 1e9f;
  float far[9] = {0, 10, 4, 0, 0, 0, 0, 0, 0};
  kin_polar(0, s, far);
  EXPECT_LE(std::fabs(far[5] - 1e9f), 360.0f);
}

TEST_F(KinFixture, RotarySubSteps) {
  CN* m = load("head5_en.def");
  for (AXE& a : m->axes) a.step = 10;
  float d[9] = {0, 0, 0, 0, 0, 25, 0, 0, 0};
  EXPECT_EQ(kin_rotary_steps(d), 3);
  float none[9] = {};
  EXPECT_EQ(kin_rotary_steps(none), 1);
  // A zero element step or minimum rotation divides nothing by zero.
  for (AXE& a : m->axes) a.step = 0;
  EXPECT_EQ(kin_rotary_steps(d), 3);
  main_tolerance[2] = 0;
  EXPECT_EQ(kin_rotary_steps(d), 3);
  main_tolerance[2] = -1;
  float huge[9] = {0, 0, 0, 0, 0, 1e30f, 0, 0, 0};
  EXPECT_EQ(kin_rotary_steps(huge), KIN_ROTARY_STEPS_MAX);
  float nan[9] = {0, 0, 0, 0, 0, NAN, 0, 0, 0};
  EXPECT_EQ(kin_rotary_steps(nan), 1);
}

TEST_F(KinFixture, RotarySubStepsFollowTheTreeAndTheSteps) {
  // The rotary elements are those of the tree as it is after each change
  // (the tree stamp told), their steps read as they are now.
  CN* m = load("head5_en.def");
  AXE* c = nullptr;
  for (AXE& a : m->axes)
    if ((a.flags & AXE_ROTARY) && a.axis == 5) c = &a;
  ASSERT_NE(c, nullptr);
  for (AXE& a : m->axes) a.step = 10;
  float on_c[9] = {0, 0, 0, 0, 0, 25, 0, 0, 0}, on_b[9] = {0, 0, 0, 0, 25, 0, 0, 0, 0};
  EXPECT_EQ(kin_rotary_steps(on_c), 3);
  c->step = 5;
  EXPECT_EQ(kin_rotary_steps(on_c), 6);
  c->flags &= ~AXE_ROTARY;
  mach_tree_changed();
  EXPECT_EQ(kin_rotary_steps(on_c), 1);
  c->flags |= AXE_ROTARY;
  c->axis = 4;
  mach_tree_changed();
  EXPECT_EQ(kin_rotary_steps(on_c), 1);
  EXPECT_EQ(kin_rotary_steps(on_b), 6);
}

TEST_F(KinFixture, DatumOfUnitInverseGivesTheFullProduct) {
  // A datum whose inverse is the unit matrix leaves plain coordinates as
  // they are: every point, negative zeros, infinite and undefined ones
  // included, must give the bits of the full product (the memo off).
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float points[][3] = {{1.5f, -2, 3}, {0, 0, 0},   {-0.0f, 1, 2},   {1, -0.0f, -3}, {2, 1, -0.0f},
                             {inf, 0, 1},   {1, nan, 2}, {1e-45f, -1e-45f, 0}, {-7.25f, 1e30f, -1e-30f}};
  CN* m = load("mill3_en.def");
  ETAT* s = &m->etat;
  for (float t : {0.0f, -0.0f, 5.0f}) {
    s->ISO_DATUM[9] = t;
    for (const auto& q : points) {
      SCOPED_TRACE(std::to_string(t) + ": " + std::to_string(q[0]) + " " + std::to_string(q[1]) + " " +
                   std::to_string(q[2]));
      float v[9] = {q[0], q[1], q[2], 0, 0, 0, 0, 0, 0}, kept[9], full[9];
      kin_mach_to_part(m, s, v, kept);
      kin_memo_set(0);
      kin_mach_to_part(m, s, v, full);
      kin_memo_set(1);
      EXPECT_EQ(std::memcmp(kept, full, sizeof kept), 0);
    }
  }
}

TEST_F(KinFixture, Unwinding) {
  load("head5_en.def");   // C wraps at 360, B does not
  struct Case {
    int sense;
    float previous, value, want;
  } cases[] = {{1, 350, 10, 370}, {-1, 10, 350, -10}, {-1, 90, 90, -270}, {1, 90, 90, 90}, {1, -30, 10, 10}};
  for (const Case& c : cases) EXPECT_NEAR(kin_rotary_unwind(5, c.sense, c.previous, c.value), c.want, 1e-3f);
  EXPECT_FLOAT_EQ(kin_rotary_unwind(4, 1, 350, 10), 10.0f);
  // Huge words end at once, within one turn of the previous angle.
  auto t0 = std::chrono::steady_clock::now();
  float r = kin_rotary_unwind(5, 1, 0, 1e12f);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
  EXPECT_TRUE(r >= 0 && r <= 360);
  EXPECT_TRUE(std::isnan(kin_rotary_unwind(5, 1, 0, NAN)));
  // Incremental words are increments: C 90 plus C10 is 100.
  EXPECT_FLOAT_EQ(90 + kin_rotary_word(5, 1, 90, 10, 1), 100.0f);
  EXPECT_FLOAT_EQ(kin_rotary_word(5, 1, 350, 10, 0), 370.0f);
  EXPECT_FLOAT_EQ(kin_fold(1e12f, 0) , kin_fold(std::fmod(1e12f, 360.0f), 0));
  EXPECT_FLOAT_EQ(kin_fold(180, 1), 180.0f);
  EXPECT_FLOAT_EQ(kin_fold(-180, 0), -180.0f);
}

TEST_F(KinFixture, FramesAndAngles) {
  const float w[6] = {0, 0, 1, 1, 1, 0};
  float R[9];
  kin_frame_from_vec(w, R);
  expect_near(R, {0.7071f, -0.7071f, 0, 0.7071f, 0.7071f, 0, 0, 0, 1});
  const float along[6] = {0, 0, 1, 0, 0, 2};
  kin_frame_from_vec(along, R);
  EXPECT_NEAR(R[0] * R[0] + R[3] * R[3] + R[6] * R[6], 1.0f, 1e-5f);
  // R = Rz Ry Rx: X about Z by 90 after Y and X turns of 0.
  const float angles[6] = {0, 0, 0, 90, 0, 90};
  kin_rot_from_angles(angles, R);
  // X stays X under Rx, then goes to Y; Z goes to -Y under Rx, then to X.
  expect_near(R, {0, 0, 1, 1, 0, 0, 0, 1, 0});
}

TEST_F(KinFixture, TravelBoxAndReferenceAxis) {
  CN* m = load("head5_en.def");
  float ref[3];
  mach_tool_axis_ref(m, ref);
  expect_near(ref, {0, 0, 1});
  m->LIMIT0.min[0] = -100, m->LIMIT0.max[0] = 300;
  m->LIMIT0.min[1] = -50, m->LIMIT0.max[1] = 20;
  m->LIMIT0.min[2] = 0, m->LIMIT0.max[2] = 400;
  float b[6];
  kin_travel_box(m, &m->etat, b);
  expect_near(b, {-100, -50, 0, 300, 20, 400});
}

TEST_F(KinFixture, MacroFunctions) {
  CN* m = load("head5_en.def");
  float v[3], r[9];
  ASSERT_EQ(expr_vecfunc(&m->vars, "ABC(0.70710678, 0, 0.70710678)", v), EXPR_FN_ABC);
  expect_near(v, {0, 45, 0});
  m->etat.xyzabc[4] = 45;
  expr_vecfunc(&m->vars, "IJK(0, 45, 0)", v);
  expect_near(v, {0.7071f, 0, 0.7071f});
  expr_vecfunc(&m->vars, "PTS(106.066, 0, 106.066)", v);
  expect_near(v, {0, 0, 0}, 2e-3f);
  ASSERT_EQ(expr_matfunc(&m->vars, "PLAN(0, 0, 90)", r), EXPR_FN_PLAN);
  expect_near(r, {0, -1, 0, 1, 0, 0, 0, 0, 1});

  m = load("mill3_en.def");   // G55 (100, 0, -5) in force
  expr_vecfunc(&m->vars, "XYZL(0, 0, 0)", v);
  expect_near(v, {-100, 0, 5});
  expr_vecfunc(&m->vars, "XYZM(0, 0, 0)", v);
  expect_near(v, {100, 0, -5});
  expr_vecfunc(&m->vars, "ABCM(1, 2, 3)", v);
  expect_near(v, {1, 2, 3});
  expr_vecfunc(&m->vars, "ABCL(4, 5, 6)", v);
  expect_near(v, {4, 5, 6});
  EXPECT_TRUE(shown().empty()) << (shown().empty() ? "" : shown()[0]);
}


// What a chain evaluation leaves and gives: every element's frame and origin
// and the tool tip and axis of the axes, in both modes, and the tool axis and
// head direction answered from the memo, as raw bits.
std::vector<uint32_t> chain_state(CN* m, const float v[9]) {
  std::vector<float> r;
  for (int mode : {KIN_RELATIVE, KIN_WORLD}) {
    kin_chain_eval(m, mode, v);
    for (const AXE& a : m->axes) {
      r.insert(r.end(), a.world_matrix, a.world_matrix + 9);
      r.insert(r.end(), a.world_origin, a.world_origin + 3);
    }
  }
  float pts[9];
  kin_axes_to_pts(v, pts);
  r.insert(r.end(), pts, pts + 9);
  float axis[6];
  kin_axes_to_axis(v, axis);
  r.insert(r.end(), axis, axis + 6);
  std::vector<uint32_t> bits(r.size());
  std::memcpy(bits.data(), r.data(), r.size() * sizeof(float));
  return bits;
}

TEST_F(KinFixture, MemosGiveTheFreshEvaluation) {
  // Each step changes one thing the chain depends on; then the chain is
  // evaluated at the axes as they are and at the axes solved for a point,
  // with the memo and without it.
  struct Step {
    const char* what;
    void (*change)(CN* m, float v[9]);
  } steps[] = {
      {"nothing", [](CN*, float*) {}},
      {"a linear axis", [](CN*, float* v) { v[0] += 7.5f; }},
      {"a rotary axis", [](CN*, float* v) { v[4] += 12; v[5] -= 30; }},
      {"the same axes again", [](CN*, float*) {}},
      {"an element's direction",
       [](CN* m, float*) {
         for (AXE& a : m->axes)
           if (a.flags & (AXE_LINEAR | AXE_ROTARY)) {
             a.direction[0] += 0.25f;
             util2_normalize(a.direction, 1e-4f);
           }
         mach_tree_changed();
       }},
      {"an axis's scale and origin value",
       [](CN* m, float*) {
         for (AXE& a : m->axes)
           if (a.flags & (AXE_LINEAR | AXE_ROTARY)) {
             a.scale *= 0.5f;
             a.origin_value = 3;
           }
       }},
      {"a link's rotation and offset",
       [](CN* m, float*) {
         for (AXE& a : m->axes)
           if (!a.links.empty()) {
             util2_rot_axis(3, a.links[0].rotation, 0.3f);
             a.links[0].offset[1] += 4;
           }
         mach_tree_changed();
       }},
      {"the table's position", [](CN* m, float*) { m->table_xyzabc[0] = 15; m->table_xyzabc[5] = 20; }},
      {"the table's base",
       [](CN* m, float*) {
         for (TABLE& t : m->etat.tables) {
           t.base_offset[1] -= 6;
           util2_rot_axis(3, t.base_matrix, 0.15f);
         }
       }},
      {"a link's last word",
       [](CN* m, float*) {
         for (AXE& a : m->axes)
           if (!a.links.empty()) a.links.back().rotation[8] = -a.links.back().rotation[8];
         mach_tree_changed();
       }},
      {"a link to no element added",
       [](CN* m, float*) {
         LIEN l;
         l.child = -1;
         m->axes.back().links.push_back(l);
         mach_tree_changed();
       }},
      {"that link removed",
       [](CN* m, float*) {
         m->axes.back().links.pop_back();
         mach_tree_changed();
       }},
      // The links in a row are the same words; only where one element's end.
      {"a link handed on to the next element",
       [](CN* m, float*) {
         for (size_t i = 0; i + 1 < m->axes.size(); i++) {
           std::vector<LIEN>& from = m->axes[i].links;
           if (from.empty() || from.back().child <= (int32_t)i + 1) continue;
           std::vector<LIEN>& to = m->axes[i + 1].links;
           to.insert(to.begin(), from.back());
           from.pop_back();
           mach_tree_changed();
           break;
         }
       }},
      {"two children swapped",
       [](CN* m, float*) {
         for (AXE& a : m->axes)
           if (a.links.size() >= 2) {
             std::swap(a.links[0].child, a.links[1].child);
             mach_tree_changed();
             break;
           }
       }},
      {"the root's frame", [](CN* m, float*) { util2_rot_axis(1, m->axes[0].world_matrix, 0.2f); }},
      {"the tool's length", [](CN* m, float*) { m->etat.loadtl.length[2] = 55; }},
      {"a rotary that becomes linear",
       [](CN* m, float*) {
         for (AXE& a : m->axes)
           if (a.flags & AXE_ROTARY) {
             a.flags = (a.flags & ~AXE_ROTARY) | AXE_LINEAR;
             mach_tree_changed();
             break;
           }
       }},
      {"an axis no value drives",
       [](CN* m, float*) {
         for (AXE& a : m->axes)
           if (a.flags & (AXE_LINEAR | AXE_ROTARY)) a.axis = -1;
         mach_tree_changed();
       }},
  };
  for (const char* f : {"mill3_en.def", "head5_en.def", "table5_en.def", "headtable_en.def"}) {
    CN* m = load(f);
    float v[9] = {10, -20, 5, 15, 25, 35, 0, 0, 0};
    for (const Step& s : steps) {
      SCOPED_TRACE(std::string(f) + ": " + s.what);
      chain_state(m, v);
      s.change(m, v);
      std::vector<uint32_t> a = chain_state(m, v);
      kin_memo_set(0);
      std::vector<uint32_t> b = chain_state(m, v);
      kin_memo_set(1);
      EXPECT_EQ(a, b);
      const float pos[6] = {v[0], v[1], v[2], 0, 0.6f, 0.8f};
      float with[9], without[9];
      std::memcpy(with, v, sizeof with);
      std::memcpy(without, v, sizeof without);
      kin_pos_to_axes(pos, 6, with);
      a = chain_state(m, with);
      kin_memo_set(0);
      kin_pos_to_axes(pos, 6, without);
      b = chain_state(m, without);
      kin_memo_set(1);
      EXPECT_EQ(std::memcmp(with, without, sizeof with), 0);
      EXPECT_EQ(a, b);
    }
  }
}

// The elements' frames and origins as the last evaluation left them, as raw
// bits (nothing evaluated here).
std::vector<uint32_t> placed_frames(const CN* m) {
  std::vector<float> r;
  for (const AXE& a : m->axes) {
    r.insert(r.end(), a.world_matrix, a.world_matrix + 9);
    r.insert(r.end(), a.world_origin, a.world_origin + 3);
  }
  std::vector<uint32_t> bits(r.size());
  std::memcpy(bits.data(), r.data(), r.size() * sizeof(float));
  return bits;
}

TEST_F(KinFixture, AxesWithTheirToolAxisInOneEvaluationGiveTheTwoCalls) {
  // The move's axes and tool axis in one pass must equal kin_pos_to_axes then
  // kin_axes_to_axis, bit for bit, and leave the chain as those two leave it:
  // on each machine, from axes left by another evaluation, with the memo
  // and without, and with a rotary driven by X (its frames then differ
  // between the linear values at 0 and the solved ones). What the two calls
  // leave depends on what the memo holds already, so both start from the
  // memo the two calls leave.
  struct Case {
    const char* what;
    void (*change)(CN* m);
  } cases[] = {
      {"as defined", [](CN*) {}},
      {"a rotary driven by X",
       [](CN* m) {
         for (AXE& a : m->axes)
           if (a.flags & AXE_ROTARY) {
             a.axis = 0;
             mach_tree_changed();
             break;
           }
       }},
  };
  for (const char* f : {"mill3_en.def", "head5_en.def", "table5_en.def", "headtable_en.def"})
    for (const Case& c : cases)
      for (int memo : {1, 0})
        for (int n : {3, 6}) {
          SCOPED_TRACE(std::string(f) + ": " + c.what + (memo ? ", memo" : ", no memo") + ", n " +
                       std::to_string(n));
          CN* m = load(f);
          c.change(m);
          kin_memo_set(memo);
          const float pos[6] = {12.5f, -7.25f, 3, 0, 0.6f, 0.8f};
          const float start[9] = {10, -20, 5, 15, 25, 35, 0, 0, 0};
          float two[9], one[9], axis_two[6], axis_one[6];
          std::memcpy(two, start, sizeof two);
          std::memcpy(one, start, sizeof one);
          for (int round = 0; round < 2; round++) {
            std::memcpy(two, start, sizeof two);
            kin_chain_eval(m, KIN_WORLD, start);
            kin_pos_to_axes(pos, n, two);
            kin_axes_to_axis(two, axis_two);
          }
          std::vector<uint32_t> left_two = placed_frames(m);
          kin_chain_eval(m, KIN_WORLD, start);
          kin_pos_to_axes_axis(pos, n, one, axis_one);
          std::vector<uint32_t> left_one = placed_frames(m);
          kin_memo_set(1);
          EXPECT_EQ(std::memcmp(one, two, sizeof one), 0);
          EXPECT_EQ(std::memcmp(axis_one, axis_two, sizeof axis_one), 0);
          EXPECT_EQ(left_one, left_two);
        }
}

}  // namespace

namespace {

// Machine states a block of a tape may find the chain in, for the values-only
// transforms against the full ones.
struct ChainState {
  const char* what;
  void (*change)(CN* m, ETAT* s);
};
const ChainState kChainStates[] = {
    {"as defined", [](CN*, ETAT*) {}},
    {"a tool length and two offsets, no RTCP",
     [](CN*, ETAT* s) {
       s->bloc_rtcp = s->bloc_rtcp1 = 0;
       s->loadtl.length[2] = 80;
       s->bloc_ofstno1 = 0;
       s->bloc_ofstno2 = 1;
     }},
    {"no RTCP, a tool length and two offsets",
     [](CN*, ETAT* s) {
       s->bloc_rtcp = s->bloc_rtcp1 = 0;
       s->bloc_length = 1;
       s->loadtl.length[2] = 80;
       s->bloc_ofstno1 = 0;
       s->bloc_ofstno2 = 1;
     }},
    {"no RTCP", [](CN*, ETAT* s) { s->bloc_rtcp = s->bloc_rtcp1 = 0; }},
    {"RTCP on the head alone",
     [](CN*, ETAT* s) {
       s->bloc_rtcp = 1;
       s->bloc_rtcp1 = 0;
       s->loadtl.length[2] = 80;
     }},
    // The tool vector follows the head's frame: the evaluation is needed.
    {"RTCP on the head with a tool length",
     [](CN*, ETAT* s) {
       s->bloc_rtcp = 1;
       s->bloc_rtcp1 = 0;
       s->bloc_length = 1;
       s->loadtl.length[2] = 80;
     }},
    {"RTCP on the table alone",
     [](CN*, ETAT* s) {
       s->bloc_rtcp = 0;
       s->bloc_rtcp1 = 1;
     }},
    {"a turned datum, TRANS and ZROT",
     [](CN*, ETAT* s) {
       util2_rot_axis(3, s->ISO_DATUM, 0.4f);
       s->ISO_DATUM[9] = 5;
       s->TRANS[1] = -3;
       s->ZROT = 30;
     }},
    // An element no link places keeps what the last evaluation left, and
    // a linear one adds its amount to it again at each evaluation.
    {"an element no link places",
     [](CN* m, ETAT*) {
       for (AXE& a : m->axes)
         for (size_t k = 0; k < a.links.size(); k++) {
           AXE& c = m->axes[(size_t)a.links[k].child];
           if ((c.flags & AXE_LINEAR) && c.axis >= 0) {
             a.links.erase(a.links.begin() + (long)k);
             mach_tree_changed();
             return;
           }
         }
     }},
};

// Part values of machine axes followed by machine axes of part values, as a
// block of a tape makes them: with kin_mach_to_part or with the values-only
// kin_mach_to_part_values, the part values, the machine axes and the frames
// the chain is left with are the same bits. The chain starts from another
// evaluation, so a skipped evaluation that mattered would show.
TEST_F(KinFixture, PartValuesBeforeAPlacementGiveTheFullTransform) {
  const float other[9] = {-40, 30, -12, 20, -35, 60, 0, 0, 0};
  for (const char* f : {"mill3_en.def", "head5_en.def", "table5_en.def", "headtable_en.def"})
    for (const ChainState& c : kChainStates) {
      SCOPED_TRACE(std::string(f) + ": " + c.what);
      float part[2][9], mach[2][9];
      std::vector<uint32_t> left[2];
      for (int values_only : {0, 1}) {
        CN* m = load(f);
        ETAT* s = &m->etat;
        c.change(m, s);
        float v[9] = {10, -20, 5, 15, 25, 35, 0, 0, 0};
        for (int block = 0; block < 3; block++) {
          kin_chain_eval(m, KIN_WORLD, other);
          if (values_only) kin_mach_to_part_values(m, s, v, part[1]);
          else kin_mach_to_part(m, s, v, part[0]);
          float* p = part[values_only];
          p[0] += 7.5f;
          p[1] -= 2.25f;
          kin_part_to_mach(m, s, p, v);
        }
        std::memcpy(mach[values_only], v, sizeof v);
        left[values_only] = placed_frames(m);
      }
      EXPECT_EQ(std::memcmp(part[0], part[1], sizeof part[0]), 0);
      EXPECT_EQ(std::memcmp(mach[0], mach[1], sizeof mach[0]), 0);
      EXPECT_EQ(left[0], left[1]);
    }
}

// Machine axes of part values followed by the tool tip at those axes, as a
// straight block and its move make them: with kin_part_to_mach, with the
// values-only kin_part_to_mach_values, and with it leaving the table links
// to the evaluation of the tip, the axes, the tip and the frames the chain
// is left with are the same bits. The chain starts from another evaluation,
// so a skipped evaluation that mattered would show; the table moves between
// the blocks, so links left as they were would show too.
TEST_F(KinFixture, MachineAxesBeforeAPlacementGiveTheFullTransform) {
  const float other[9] = {-40, 30, -12, 20, -35, 60, 0, 0, 0};
  for (const char* f : {"mill3_en.def", "head5_en.def", "table5_en.def", "headtable_en.def"})
    for (const ChainState& c : kChainStates)
      for (int moving_table : {0, 1}) {
        SCOPED_TRACE(std::string(f) + ": " + c.what + (moving_table ? ", the table moving" : ""));
        float mach[3][9], tip[3][9];
        std::vector<uint32_t> left[3];
        for (int kind : {0, 1, 2}) {
          CN* m = load(f);
          ETAT* s = &m->etat;
          c.change(m, s);
          float p[9] = {10, -20, 5, 15, 25, 35, 0, 0, 0};
          for (int block = 0; block < 3; block++) {
            if (moving_table) {
              m->table_xyzabc[0] = 4.0f * (float)block;
              m->table_xyzabc[5] = 15.0f * (float)block;
              for (TABLE& t : m->etat.tables) std::memcpy(t.position, m->table_xyzabc, sizeof t.position);
            }
            kin_chain_eval(m, KIN_WORLD, other);
            if (kind == 0) kin_part_to_mach(m, s, p, mach[0]);
            else kin_part_to_mach_values(m, s, p, mach[kind], -1, kind == 2);
            kin_axes_to_pts_of(m, mach[kind], tip[kind]);
            p[0] += 7.5f;
            p[1] -= 2.25f;
            p[4] += 10;
          }
          left[kind] = placed_frames(m);
        }
        for (int kind : {1, 2}) {
          SCOPED_TRACE(kind == 1 ? "values only" : "values only, links left to the tip");
          EXPECT_EQ(std::memcmp(mach[0], mach[kind], sizeof mach[0]), 0);
          EXPECT_EQ(std::memcmp(tip[0], tip[kind], sizeof tip[0]), 0);
          EXPECT_EQ(left[0], left[kind]);
        }
      }
}

// The linear axes of an arc's steps are solved in groups under one frame:
// each must be the float kin_linear_solve gives for that point, on every
// machine, with turned rotaries, with an oblique Y, with the memos and
// without.
TEST_F(KinFixture, LinearAxesOfAGroupAreThoseOfEachPoint) {
  std::vector<float> points;
  for (int k = 0; k < 40; k++)
    points.insert(points.end(), {12.5f + 0.37f * k, -20.125f + 1.5f * k, 3.0f - 0.01f * k});
  const int n = (int)points.size() / 3;
  for (const char* f : {"mill3_en.def", "head5_en.def", "table5_en.def", "headtable_en.def"})
    for (int oblique : {0, 1})
      for (int memo : {1, 0}) {
        SCOPED_TRACE(std::string(f) + (oblique ? " oblique Y" : "") + (memo ? "" : " no memo"));
        CN* m = load(f);
        if (oblique) {
          AXE* y = mach_axis_axe(m, 1);
          ASSERT_NE(y, nullptr);
          y->direction[0] = std::sin(10 * 3.14159265f / 180);
          y->direction[1] = std::cos(10 * 3.14159265f / 180);
        }
        kin_memo_set(memo);
        const float axes[9] = {0, 0, 0, 15, -25, 35, 0, 0, 0};
        KIN_LINEAR_FRAME frame;
        kin_linear_frame(axes, &frame);
        std::vector<float> group((size_t)n * 3);
        kin_linear_solve_n(&frame, n, points.data(), group.data());
        for (int k = 0; k < n; k++) {
          float one[9];
          std::memcpy(one, axes, sizeof one);
          kin_linear_solve(&frame, &points[(size_t)k * 3], one);
          EXPECT_EQ(std::memcmp(one, &group[(size_t)k * 3], 3 * sizeof(float)), 0) << "point " << k;
        }
        kin_memo_set(1);
      }
}

// The inverse of the datum is kept between calls: a datum changed between
// two calls must be the one that acts.
TEST_F(KinFixture, ChangedDatumActsAtOnce) {
  CN* m = load("mill3_en.def");
  ETAT* s = &m->etat;
  s->bloc_ofstno1 = s->bloc_ofstno2 = -1;
  float v[9] = {12, -7, 3, 0, 0, 0, 0, 0, 0}, p[9];
  kin_mach_to_part(m, s, v, p);
  expect_near(p, {12, -7, 3});
  // Datum turned 90 degrees about Z: machine (12, -7) is part (-7, -12).
  util2_rot_axis(3, s->ISO_DATUM, 1.5707963f);
  kin_mach_to_part(m, s, v, p);
  expect_near(p, {-7, -12, 3});
  util2_rot_axis(3, s->ISO_DATUM, 0);
  kin_mach_to_part(m, s, v, p);
  expect_near(p, {12, -7, 3});
}

// What repeated GOTOs give and leave, as raw bits: the chain evaluated in
// KIN_WORLD at the start axes (asking for the placement's name, so that its
// frames are kept too), then the axes and tool axis of a point solved from
// them, with the frames left each time. Enough rounds that the placements'
// frames and the linear frame are kept and then read back. With the memos
// on, the solve leaves the frames of the chain at the start's rotaries with
// the linear axes at 0 (the fixtures turn no element with X, Y or Z); plain,
// those frames are evaluated after it.
std::vector<uint32_t> kept_rounds(CN* m, const float start[9], const float pos[3], bool plain) {
  std::vector<uint32_t> r;
  for (int round = 0; round < 5; round++) {
    uint64_t placement = 0;
    kin_chain_eval_placed(m, KIN_WORLD, start, &placement);
    std::vector<uint32_t> world = placed_frames(m);
    r.insert(r.end(), world.begin(), world.end());
    float axes[9], axis[6];
    std::memcpy(axes, start, sizeof axes);
    kin_pos_to_axes_axis(pos, 3, axes, axis);
    if (plain) {
      float z[9];
      std::memcpy(z, start, sizeof z);
      z[0] = z[1] = z[2] = 0;
      kin_chain_eval(m, KIN_RELATIVE, z);
    }
    std::vector<uint32_t> left = placed_frames(m);
    r.insert(r.end(), left.begin(), left.end());
    uint32_t bits[15];
    std::memcpy(bits, axes, sizeof axes);
    std::memcpy(bits + 9, axis, sizeof axis);
    r.insert(r.end(), bits, bits + 15);
  }
  return r;
}

TEST_F(KinFixture, KeptPlacementAndLinearFrameGiveThePlainEvaluation) {
  // Each step changes one thing the frames or the solve depend on, written
  // into the records directly as code does; the rounds after it, with the
  // memos kept from the rounds before, must give what the plain evaluation
  // gives.
  struct Step {
    const char* what;
    void (*change)(CN* m, float start[9], float pos[3]);
  } steps[] = {
      {"nothing", [](CN*, float*, float*) {}},
      {"another point", [](CN*, float*, float* p) { p[0] += 4.5f; }},
      {"a rotary axis", [](CN*, float* v, float*) { v[4] += 12; v[5] -= 30; }},
      {"a U value", [](CN*, float* v, float*) { v[6] = 2.5f; }},
      {"an element moved",
       [](CN* m, float*, float*) {
         for (AXE& a : m->axes)
           if (!a.links.empty()) a.links.back().offset[0] += 4;
         mach_tree_changed();
       }},
      {"a linear axis's origin value",
       [](CN* m, float*, float*) {
         for (AXE& a : m->axes)
           if (a.flags & AXE_LINEAR) a.origin_value = 3;
       }},
      {"a linear axis's scale",
       [](CN* m, float*, float*) {
         for (AXE& a : m->axes)
           if (a.flags & AXE_LINEAR) a.scale = 0.5f;
       }},
      {"the table's position", [](CN* m, float*, float*) { m->table_xyzabc[1] = -15; }},
      {"the root's origin", [](CN* m, float*, float*) { m->axes[0].world_origin[2] = 35; }},
      {"a tool loaded", [](CN* m, float*, float*) { m->etat.loadtl.num = 7; }},
      {"the tool's gauges",
       [](CN*, float*, float*) {
         OUTIL* t = outil_get(mach_outilib_current(), 7);
         t->lcor = 12.5f;
         t->xcor = -1.25f;
       }},
      {"another tool", [](CN* m, float*, float*) { m->etat.loadtl.num = 8; }},
      {"the head on another element",
       [](CN* m, float*, float*) {
         TETE& h = m->etat.tetes[(size_t)m->etat.head];
         h.element = m->axes[(size_t)h.element].parent;
       }},
      {"RTCP on", [](CN* m, float*, float*) { m->etat.bloc_rtcp = m->etat.rtcp = 1; }},
      {"RTCP off", [](CN* m, float*, float*) { m->etat.bloc_rtcp = m->etat.rtcp = 0; }},
      {"a rotary that becomes linear",
       [](CN* m, float*, float*) {
         for (AXE& a : m->axes)
           if (a.flags & AXE_ROTARY) {
             a.flags = (a.flags & ~AXE_ROTARY) | AXE_LINEAR;
             mach_tree_changed();
             break;
           }
       }},
  };
  for (const char* f : {"mill3_en.def", "head5_en.def", "table5_en.def", "headtable_en.def"}) {
    CN* m = load(f);
    OUTILIB* lib = mach_outilib_current();
    ASSERT_NE(lib, nullptr);
    for (int number : {7, 8}) {
      int i = outil_ajouter(lib);
      ASSERT_GE(i, 0);
      lib->tools[(size_t)i].number = number;
      lib->tools[(size_t)i].lcor = number == 7 ? 40 : 65;
    }
    float start[9] = {10, -20, 5, 15, 25, 35, 0, 0, 0};
    float pos[3] = {12.5f, -7.25f, 3};
    kept_rounds(m, start, pos, false);
    for (const Step& s : steps) {
      SCOPED_TRACE(std::string(f) + ": " + s.what);
      s.change(m, start, pos);
      std::vector<uint32_t> kept = kept_rounds(m, start, pos, false);
      kin_memo_set(0);
      std::vector<uint32_t> plain = kept_rounds(m, start, pos, true);
      kin_memo_set(1);
      EXPECT_EQ(kept, plain);
    }
  }
}

}  // namespace
