// Tool profiles by tool type: point counts, key points and the double table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/main_settings.h"
#include "base/msg.h"
#include "geometry/outil_geo.h"
#include "geometry/outil_lib.h"
#include "stock/usi_init.h"

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

struct Dims {
  int type;
  float d, r, h, l, A, B, q;
};

class OutilProfil : public ::testing::Test {
 protected:
  OUTILIB lib;
  void SetUp() override {
    msg_language = 2;
    usi_tol = 0.1f;
    main_tolerance[0] = 0.05f;
    outil_lib_init(&lib);
  }
  void TearDown() override {
    outil_lib_vider(&lib);
    msg_language = 1;
  }
  OUTIL* make(const Dims& m) {
    int i = outil_ajouter(&lib);
    OUTIL* t = &lib.tools[(size_t)i];
    t->number = i + 1;
    t->type = m.type;
    t->d = m.d;
    t->r = m.r;
    t->h = m.h;
    t->l = m.l;
    t->A = m.A;
    t->B = m.B;
    t->q = m.q;
    std::snprintf(t->holder_name, sizeof t->holder_name, "%s", "");
    return outil_geometrie(&lib, i);
  }
  static const float* pt(const OUTIL* t, int i) { return &t->profile[(size_t)i * OUTIL_PT]; }
};

// Every built outline fills exactly the arrays sized for it.
void expect_sized(const OUTIL* t) {
  EXPECT_EQ(t->profile.size(), (size_t)t->profile_n * OUTIL_PT);
  EXPECT_EQ(t->table.size(), (size_t)t->table_n * OUTIL_PT);
  for (float v : t->profile) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(OutilProfil, PointCountsByType) {
  struct Case {
    Dims m;
    int points, table;
  } cases[] = {
      {{1, 10, 2, 30, 100, 0, 0, 10}, 4 + 5, 4 + 5},      // corner arc of 4 points
      {{1, 10, 5, 30, 100, 0, 0, 10}, 4 + 4, 4 + 4},      // ball: no separate tip point
      {{1, 10, 0, 30, 100, 0, 0, 10}, 2 + 5, 2 + 5},      // radius 0: an arc of 2 points
      {{2, 10, 0, 30, 100, 118, 0, 10}, 7, 7},
      {{3, 20, 2, 30, 100, 10, 0, 12}, 4 + 10, 4 + 8},    // the table's shank has 4 points
      {{4, 20, 2, 30, 100, 10, 20, 12}, 4 + 12, 4 + 10},
      {{6, 20, 0, 30, 100, 60, 0, 12}, 14, 12},
      {{7, 20, 3, 30, 100, 20, 0, 8}, 6 + 9, 6 + 9},     // arc of segments(180, 3) = 6
      {{51, 12, 0, 0, 0, 0, 0, 0}, 24 + 2, 24 + 2},        // 4 x 6 circle points at 0.05
      {{52, 12, 0.8f, 0, 0, 80, 0, 0}, 4 * 5 + 3, 4 * 5 + 3},
      {{9, 12, 0, 0, 0, 0, 0, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.m.type << " r " << c.m.r);
    OUTIL* t = make(c.m);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->built, 1);
    EXPECT_EQ(t->profile_n, c.points);
    EXPECT_EQ(t->table_n, c.table);
    expect_sized(t);
  }
}

TEST_F(OutilProfil, KeyPoints) {
  // Ball end mill: the arc starts on the axis at the tip.
  OUTIL* ball = make({1, 10, 5, 30, 100, 0, 0, 10});
  EXPECT_NEAR(pt(ball, 0)[0], 0, 1e-5);
  EXPECT_NEAR(pt(ball, 0)[1], 0, 1e-5);
  EXPECT_FLOAT_EQ(pt(ball, 0)[4], 1.0f);
  EXPECT_FLOAT_EQ(pt(ball, ball->profile_n - 1)[1], 100.0f);
  // Radius 0: both arc points at (R, 0), normals down then out.
  OUTIL* flat = make({1, 10, 0, 30, 100, 0, 0, 10});
  EXPECT_FLOAT_EQ(pt(flat, 1)[0], 5.0f);
  EXPECT_NEAR(pt(flat, 1)[2], 0.0f, 1e-6);
  EXPECT_NEAR(pt(flat, 1)[3], -1.0f, 1e-6);
  EXPECT_FLOAT_EQ(pt(flat, 2)[0], 5.0f);
  EXPECT_NEAR(pt(flat, 2)[1], 0.0f, 1e-6);
  EXPECT_NEAR(pt(flat, 2)[2], 1.0f, 1e-6);
  EXPECT_FLOAT_EQ(pt(flat, 4)[4], 0.0f);   // the shank is not cutting
  // Drill 118: the cone meets the diameter at R / tan 59; below 2 degrees flat.
  OUTIL* drill = make({2, 10, 0, 30, 100, 118, 0, 10});
  EXPECT_NEAR(pt(drill, 1)[1], 5.0 / std::tan(59 * kDeg), 1e-4);
  OUTIL* flat_drill = make({2, 10, 0, 30, 100, 1, 0, 10});
  EXPECT_NEAR(pt(flat_drill, 1)[1], 0.0f, 1e-4);
  // Conic with A = -90: a ball on a neck, h becomes 2 rr for good.
  OUTIL* neck = make({3, 10, 2, 30, 100, -90, 0, 4});
  EXPECT_FLOAT_EQ(neck->h, 4.0f);
  // Double cone with A 180: a cylindrical flank.
  OUTIL* cyl = make({6, 20, 0, 30, 100, 180, 0, 12});
  EXPECT_FLOAT_EQ(pt(cyl, 1)[0], 10.0f);
  // Concave radius: with h below zt there is no point at (R, h).
  OUTIL* conc = make({7, 20, 3, 4, 100, 20, 0, 8});   // zt = 4.29
  for (int i = 0; i < conc->profile_n; i++)
    EXPECT_FALSE(pt(conc, i)[0] == 10.0f && pt(conc, i)[1] == 4.0f) << i;
  // Disc: the circle, then its centre and the insert position as references.
  OUTIL* disc = make({51, 12, 0, 0, 0, 0, 0, 0});
  disc->pos_x = 30;
  EXPECT_FLOAT_EQ(pt(disc, 0)[0], 6.0f);
  EXPECT_FLOAT_EQ(pt(disc, 24)[4], -1.0f);
  EXPECT_FLOAT_EQ(pt(disc, 25)[1], 100.0f);
  // Rhombic insert A 90: a square inner outline of side w = d - 2 r.
  for (float a : {90.0f, 89.0f}) {
    OUTIL* sq = make({52, 12, 1, 0, 0, a, 0, 0});
    int n = sq->profile_n;
    EXPECT_NEAR(pt(sq, n - 1)[0], 5.0f, 1e-4);   // centre of the inner square
    EXPECT_NEAR(pt(sq, n - 1)[1], 105.0f, 1e-4); // shifted by pos_y 100
    EXPECT_NEAR(pt(sq, n - 3)[0], 0.0f, 1e-5);   // closing point (0, -r)
    EXPECT_NEAR(pt(sq, n - 3)[1], -1.0f, 1e-5);
  }
}

TEST_F(OutilProfil, TableClosesTheOutlineBeforeTheShank) {
  OUTIL* t = make({3, 20, 2, 30, 100, 10, 0, 12});
  const double* p = &t->table[(size_t)(t->table_n - 5) * OUTIL_PT];
  EXPECT_DOUBLE_EQ(p[0], 6.0);    // (q/2, h) instead of (0, h)
  EXPECT_DOUBLE_EQ(p[1], 30.0);
  OUTIL* t4 = make({4, 20, 2, 30, 100, 10, 20, 12});
  EXPECT_FLOAT_EQ(pt(t4, 1)[4], 0.0f);   // the profile's second point is not cutting
  EXPECT_DOUBLE_EQ(t4->table[(size_t)1 * OUTIL_PT + 4], 1.0);
}

// Sweeps follow the file's angles: wide angles stay inside the arrays, and
// an angle whose cosine is 0 gives no geometry and a message.
TEST_F(OutilProfil, WideAnglesAndInvalidTools) {
  OUTIL* t7 = make({7, 20, 3, 30, 100, 300, 0, 8});
  ASSERT_NE(t7, nullptr);
  expect_sized(t7);
  OUTIL* t52 = make({52, 12, 3, 0, 0, 400, 0, 0});
  ASSERT_NE(t52, nullptr);
  expect_sized(t52);
  EXPECT_GT(t52->profile_n, 4 * 6 + 3);   // more than a 180-degree sizing gives
  for (int type : {3, 4, 7}) {
    SCOPED_TRACE(type);
    testing::internal::CaptureStdout();
    OUTIL* bad = make({type, 20, 2, 30, 100, 90, 0, 8});
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(outil_valide(bad), 0);
    EXPECT_EQ(bad->profile_n, 0);
    EXPECT_EQ(bad->table_n, 0);
    EXPECT_NE(out.find("ERROR tool without geometry"), std::string::npos) << out;
  }
  EXPECT_EQ(outil_valide(make({3, 20, 2, 30, 100, -90, 0, 8})), 1);
}

}  // namespace
