// Polygon envelopes: the swept volume of a convex tool on a straight line
// (general builder without tilt, oblique builder after a plunge), a tilted
// move between its two ends, and the list's growth past its reservation.
#include "stock/usi_move.h"
#include "stock/usi_remove.h"
#include "tests/stock/usi_fixture.h"
#include "base/util2_geom.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class PolyEnvelope : public ::testing::Test {
 protected:
  OUTILIB lib;
  BRUT3D* stock = nullptr;
  float keep = 0;
  void SetUp() override {
    ui_message_set_status_bar([](const char*) {});
    draw_set_area(1200, 1000);
    usi_init();
    keep = usi_tol;
    usi_tol = 0.002f;
    outil_lib_init(&lib);
    usifx::add_tool(&lib, 1, 1, 10, 0, 30, 40);  // flat end mill R5, 40 long
    usifx::add_tool(&lib, 4, 4, 10, 0, 30, 40);
    usi_toolbloc_init();
    const float c[6] = {0, 0, -60, 60, 30, 0};
    stock = usifx::box_stock(1, c, 5);
  }
  void TearDown() override {
    outil_lib_vider(&lib);
    usi_stock_free(stock);
    elem_free(elem_slot(1));
    usi_exit();
    usi_tol = keep;
    draw_set_area(0, 0);
    ui_message_set_status_bar(nullptr);
  }
  double remove() {
    double v = 0;
    usi_remove_envelope(stock, 5, 0, 0, &v);
    return v;
  }
};

TEST_F(PolyEnvelope, GeneralSweepOfAConvexToolIsItsMinkowskiVolume) {
  const OUTIL& t = lib.tools[0];
  // A move of (30, 0, 10) inside the stock.
  const float axis[3] = {0, 0, 1}, P[3] = {10, 15, -55}, T2[3] = {40, 15, -45};
  usi3mv_reset();
  usi3mv_poly_reset();
  usi3mv_build_general(&t, t.profile_n, t.profile.data(), T2, axis, P, axis);
  EXPECT_EQ(usi3mv_poly.kind, 5);
  double R = 5, H = 40, d = std::sqrt(1000.0), c = 10 / d, s = 30 / d;
  double expected = kPi * R * R * H + d * (kPi * R * R * c + 2 * R * H * s);
  EXPECT_NEAR(remove(), expected, 0.005 * expected);
}

TEST_F(PolyEnvelope, ObliqueRampAfterAPlunge) {
  // Plunge to 10 below the top, then ramp down 10 more over 30: the floor
  // falls along the move and stays flat beyond it.
  float prev[9] = {15, 15, 10, 0, 0, 1, 1, 0, 0}, travel = 0;
  int refresh = 0;
  USI_MOVE mv{1, &lib, 1, 1, 1, {15, 15, -10, 0, 0, 1, 1, 0, 0}, 5};
  double before = usi_stock_volume(stock);
  usi_move_do(&mv, prev, nullptr, nullptr, 0, &travel, &refresh);
  float p2[9] = {15, 15, -10, 0, 0, 1, 1, 0, 0};
  mv.target[0] = 45;
  mv.target[2] = -20;
  usi_move_do(&mv, p2, nullptr, nullptr, 0, &travel, &refresh);
  EXPECT_EQ(usi_move_class, 3);
  double R = 5, L = 30, expected = R * L * (10 + 20) + kPi * R * R * 20;
  double removed = before - usi_stock_volume(stock);
  EXPECT_NEAR(removed, expected, 0.005 * expected);
}

TEST_F(PolyEnvelope, TiltedMoveLiesBetweenItsEnds) {
  const OUTIL& t = lib.tools[0];
  const float aP[3] = {0, 0, 1}, aT[3] = {float(std::sin(0.17)), 0, float(std::cos(0.17))};
  const float P[3] = {20, 15, -50}, T[3] = {35, 15, -50};
  usi3mv_reset();
  usi3mv_poly_reset();
  usi3mv_build_general(&t, t.profile_n, t.profile.data(), T, aT, P, aP);
  double v = remove();
  double R = 5, H = 40, tool = kPi * R * R * H;
  // More than the tool at one end, less than the box around both ends.
  EXPECT_GT(v, tool + 15 * 2 * R * H * 0.9);
  EXPECT_LT(v, (15 + 2 * R + H * std::sin(0.17)) * 2 * R * (H + R));
}

TEST_F(PolyEnvelope, GrowsPastItsReservationAndKeepsTheToolsFlags) {
  // A profile of many short steps: more polygons than reserved.
  std::vector<float> prof;
  for (int i = 0; i < 60; i++) {
    float r = 5.0f * std::sin(kPi / 2 * i / 59.0), h = 5.0f - 5.0f * std::cos(kPi / 2 * i / 59.0);
    prof.insert(prof.end(), {r, h, 0, -1, 1});
  }
  prof.insert(prof.end(), {5, 30, 1, 0, 1, 0, 30, 0, 1, 0});
  const float axis[3] = {0, 0, 1}, P[3] = {20, 15, -30}, T[3] = {40, 15, -40};
  usi3mv_reset();
  usi3mv_poly_reset();
  usi3mv_build_oblique(nullptr, 62, prof.data(), T, axis, P);
  int nh = 2 * util2_arc_segments_max(float(kPi / 2), 5.0f, usi_tol, 3, 25);
  EXPECT_GT(usi3mv_poly.count, 4 * nh * 61);
  EXPECT_LE(usi3mv_poly.count, usi3mv_poly.allocated);
  // The type 4 tool's bottom counts as cutting for a sweep within its
  // angle, and its own profile is left as it was.
  OUTIL& t4 = lib.tools[1];
  std::vector<float> before = t4.profile;
  const float across[3] = {40, 15, -31};
  usi3mv_build_general(&t4, t4.profile_n, t4.profile.data(), across, axis, P, axis);
  EXPECT_EQ(t4.profile, before);
}

}  // namespace
