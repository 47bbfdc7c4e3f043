// Envelope meshes of axial and lateral moves: closed, of the hand volumes,
// and their step counts and failure cases.
#include "tests/stock/usi_fixture.h"
#include "base/util2_geom.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class EnvelopeMesh : public ::testing::Test {
 protected:
  OUTILIB lib;
  OUTIL* flat = nullptr;
  OUTIL* ball = nullptr;
  OUTIL* bull = nullptr;
  OUTIL* cone = nullptr;
  void SetUp() override {
    ui_message_set_status_bar([](const char*) {});
    usi_init();
    outil_lib_init(&lib);
    flat = usifx::add_tool(&lib, 1, 1, 10, 0, 30, 50);
    ball = usifx::add_tool(&lib, 2, 1, 10, 5, 30, 50);
    bull = usifx::add_tool(&lib, 3, 1, 10, 2, 30, 50);
    cone = usifx::add_tool(&lib, 4, 3, 10, 0, 30, 50);
    flat = &lib.tools[0];
    ball = &lib.tools[1];
    bull = &lib.tools[2];
    cone = &lib.tools[3];
  }
  void TearDown() override {
    outil_lib_vider(&lib);
    usi3mv_free();
    usi3mv_poly_free();
    ui_message_set_status_bar(nullptr);
  }
};

// Area of the inscribed polygon of n sides over the angle a of a circle.
double sector(double r, double a, int n) { return n * r * r * std::sin(a / n) / 2; }

TEST_F(EnvelopeMesh, EveryCaseIsClosed) {
  const float z[3] = {0, 0, 1}, tilted[3] = {0.6f, 0, 0.8f};
  const float up[3] = {0, 0, 1}, left[3] = {0, 1, 0}, right[3] = {0, -1, 0}, ahead[3] = {1, 0, 0},
              down[3] = {0.7f, 0, -0.7f};
  struct Case {
    const char* what;
    int tool;  // index in the library
    int axial; // 1 axial, 0 lateral
    float from[3], to[3];
    const float* axis;
    const float* next;
    float arc[8];  // radius 0: straight
  };
  const Case cases[] = {
      {"plunge flat", 0, 1, {0, 0, 10}, {0, 0, 0}, z, nullptr, {}},
      {"plunge ball", 1, 1, {0, 0, 10}, {0, 0, -3}, z, nullptr, {}},
      {"plunge bull", 2, 1, {0, 0, 10}, {0, 0, 0}, z, nullptr, {}},
      {"plunge tilted axis", 2, 1, {6, 0, 8}, {0, 0, 0}, tilted, nullptr, {}},
      {"retract cone", 3, 1, {0, 0, 0}, {0, 0, 10}, z, nullptr, {}},
      {"retract bull", 2, 1, {0, 0, 0}, {0, 0, 10}, z, nullptr, {}},
      {"lateral, no next", 0, 0, {0, 0, 0}, {40, 0, 0}, z, nullptr, {}},
      {"lateral, same direction", 1, 0, {0, 0, 0}, {40, 0, 0}, z, ahead, {}},
      {"lateral, turn left", 0, 0, {0, 0, 0}, {40, 0, 0}, z, left, {}},
      {"lateral, turn right", 2, 0, {0, 0, 0}, {40, 0, 0}, z, right, {}},
      {"lateral, half circle", 1, 0, {0, 0, 0}, {40, 0, 0}, z, up, {}},
      {"lateral, next oblique", 0, 0, {0, 0, 0}, {40, 0, 0}, z, down, {}},
      {"arc ccw", 0, 0, {20, 0, 0}, {0, 20, 0}, z, nullptr, {0, 0, 0, 0, 0, 1, 20, float(kPi / 2)}},
      {"arc cw", 2, 0, {0, 20, 0}, {20, 0, 0}, z, nullptr, {0, 0, 0, 0, 0, -1, 20, float(kPi / 2)}},
      {"arc ccw, turn", 0, 0, {20, 0, 0}, {0, 20, 0}, z, left, {0, 0, 0, 0, 0, 1, 20, float(kPi / 2)}},
      {"arc, half circle", 1, 0, {20, 0, 0}, {0, 20, 0}, z, up, {0, 0, 0, 0, 0, 1, 20, float(kPi / 2)}},
      {"arc inside the tool", 0, 0, {3, 0, 0}, {0, 3, 0}, z, up, {0, 0, 0, 0, 0, 1, 3, float(kPi / 2)}},
      {"arc inside, cw", 0, 0, {0, 3, 0}, {3, 0, 0}, z, up, {0, 0, 0, 0, 0, -1, 3, float(kPi / 2)}},
  };
  for (const Case& c : cases) {
    const OUTIL& t = lib.tools[static_cast<size_t>(c.tool)];
    usi3mv_reset();
    if (c.axial)
      usi3mv_build_axial(t.table_n, t.table.data(), c.to, c.axis, c.from);
    else
      usi3mv_build_planar(t.table_n, t.table.data(), c.to, c.axis, c.from,
                          c.arc[6] > 0 ? c.arc : nullptr, c.next);
    ASSERT_NE(usi3mv.kind, 0) << c.what;
    EXPECT_GT(usi3mv.facet_count, 0) << c.what;
    EXPECT_LT(usifx::open_edge_length(), 0.01) << c.what;
    EXPECT_GT(usifx::mesh_volume(), 0) << c.what;
  }
}

TEST_F(EnvelopeMesh, VolumesMatchTheHandFormulas) {
  const float z[3] = {0, 0, 1}, up[3] = {0, 0, 1};
  const double R = 5, l = 50;
  // 12 sides around at the default tolerance, 6 over a half circle.
  const int n = 12, nh = 6;
  // Plunge of a flat mill by 10: the prism of the tool's cutting height
  // (30) raised by the depth of the move.
  const float top[3] = {0, 0, 10}, bottom[3] = {0, 0, 0};
  usi3mv_build_axial(flat->table_n, flat->table.data(), bottom, z, top);
  EXPECT_NEAR(usifx::mesh_volume(), sector(R, 2 * kPi, n) * (30 + 10), 1e-4 * 3000);
  // Lateral move of 40 with no next move: a box of the whole tool,
  // lengthened by the tolerance.
  const float a[3] = {0, 0, 0}, b[3] = {40, 0, 0};
  usi3mv_build_planar(flat->table_n, flat->table.data(), b, z, a, nullptr, nullptr);
  EXPECT_NEAR(usifx::mesh_volume(), (40 + usi_tol) * 2 * R * l, 0.01);
  // Followed by a move along the axis: a half circle in front.
  usi3mv_build_planar(flat->table_n, flat->table.data(), b, z, a, nullptr, up);
  EXPECT_NEAR(usifx::mesh_volume(), (40 * 2 * R + sector(R, kPi, nh)) * l, 1e-4 * 21875);
  // A quarter arc of radius 20, ending in a half circle: the ring sector of
  // the path's steps and the half circle at its end.
  const float arc[8] = {0, 0, 0, 0, 0, 1, 20, float(kPi / 2)};
  const float a2[3] = {20, 0, 0}, b2[3] = {0, 20, 0};
  usi3mv_build_planar(flat->table_n, flat->table.data(), b2, z, a2, arc, up);
  int m = util2_arc_segments(float(kPi / 2), 25.0f, usi_tol, 3);
  double ring = m * std::sin(kPi / 2 / m) / 2 * ((20 + R) * (20 + R) - (20 - R) * (20 - R));
  EXPECT_NEAR(usifx::mesh_volume(), (ring + sector(R, kPi, nh)) * l, 1e-4 * 17482);
}

TEST_F(EnvelopeMesh, StepCountsAndBadInput) {
  const float z[3] = {0, 0, 1}, top[3] = {0, 0, 10}, bottom[3] = {0, 0, 0};
  // Rings of 12 points around at the default tolerance.
  usi3mv_build_axial(flat->table_n, flat->table.data(), bottom, z, top);
  EXPECT_EQ(usi3mv.kind, 1);
  EXPECT_EQ(usi3mv.point_count % 12, 0);
  // A retract is kind -1 with a trailing cap.
  usi3mv_build_axial(cone->table_n, cone->table.data(), top, z, bottom);
  EXPECT_EQ(usi3mv.kind, -1);
  bool trailing = false;
  for (int i = 0; i < usi3mv.facet_count; i++) trailing |= usi3mv.facets[i].kind == USI3_TRAIL;
  EXPECT_TRUE(trailing);
  // A tiny tool gets 8 steps around.
  const double tiny[7 * 5] = {0, 0, 0, -1, 1, 5e-5, 0, 0, -1, 1, 5e-5, 0, 1, 0, 1, 5e-5, 1, 1, 0, 1,
                              5e-5, 2, 1, 0, 0, 5e-5, 2, 0, 1, 0, 0, 2, 0, 1, 0};
  usi3mv_build_axial(7, tiny, bottom, z, top);
  EXPECT_EQ(usi3mv.point_count % 8, 0);
  EXPECT_NE(usi3mv.point_count % 12, 0);
  // Not a number, an axis of no length, an arc centred on its start: no
  // envelope, and no hang.
  const float nan3[3] = {NAN, 0, 0}, zero[3] = {0, 0, 0};
  usi3mv_build_axial(flat->table_n, flat->table.data(), nan3, z, top);
  EXPECT_EQ(usi3mv.kind, 0);
  usi3mv_build_planar(flat->table_n, flat->table.data(), top, zero, bottom, nullptr, nullptr);
  EXPECT_EQ(usi3mv.kind, 0);
  const float centred[8] = {0, 0, 0, 0, 0, 1, 20, 1};
  const float b2[3] = {0, 20, 0};
  usi3mv_build_planar(flat->table_n, flat->table.data(), b2, z, zero, centred, nullptr);
  EXPECT_EQ(usi3mv.kind, 0);
  // A huge path radius with a tiny tolerance: the steps are capped.
  float keep = usi_tol;
  usi_tol = 1e-6f;
  const float huge[8] = {0, 0, 0, 0, 0, 1, 3e7f, 6.0f};
  const float ha[3] = {3e7f, 0, 0}, hb[3] = {float(3e7 * std::cos(6.0)), float(3e7 * std::sin(6.0)), 0};
  usi3mv_build_planar(flat->table_n, flat->table.data(), hb, z, ha, huge, nullptr);
  EXPECT_LE(usi3mv.point_count, flat->table_n * (2 * USI3_ARC_STEPS_CAP + 6 + 100));
  usi_tol = keep;
}

}  // namespace
