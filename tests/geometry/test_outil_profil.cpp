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
      {{1, 10, 5, 30, 100, 0, 0, 10}, 5 + 4, 5 + 4},      // ball: no separate tip point
      {{1, 10, 0, 30, 100, 0, 0, 10}, 2 + 5, 2 + 5},      // radius 0: an arc of 2 points
      {{2, 10, 0, 30, 100, 118, 0, 10}, 7, 7},
      {{3, 20, 2, 30, 100, 10, 0, 12}, 6 + 10, 6 + 8},    // the table's shank has 4 points
      {{4, 20, 2, 30, 100, 10, 20, 12}, 6 + 12, 6 + 10},  // 5 chords of a half turn at r 2
      {{6, 20, 0, 30, 100, 60, 0, 12}, 14, 12},
      {{7, 20, 3, 30, 100, 20, 0, 8}, 8 + 9, 8 + 9},     // 7 chords of a half turn at r 3
      {{51, 12, 0, 0, 0, 0, 0, 0}, 29 + 2, 29 + 2},        // 4 x 7 chords at 0.05, closed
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
  EXPECT_FLOAT_EQ(pt(disc, 29)[4], -1.0f);
  EXPECT_FLOAT_EQ(pt(disc, 30)[1], 100.0f);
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

// Every chord of every arc of an outline stays within the tolerance of the
// arc it stands for: its midpoint is within tol of the arc's circle.
TEST_F(OutilProfil, EveryChordWithinTheTolerance) {
  struct Case {
    Dims m;
    double cx, cz, rho;   // the arc's circle in the (x, z) plane
    double tol;
  } cases[] = {
      {{1, 10, 5, 30, 100, 0, 0, 10}, 0, 5, 5, 0.1},          // D10 ball
      {{1, 20, 2, 30, 100, 0, 0, 10}, 8, 2, 2, 0.1},          // D20 corner radius 2
      {{1, 40, 20, 60, 100, 0, 0, 10}, 0, 20, 20, 0.01},      // D40 ball at 0.01
      {{51, 12, 0, 0, 0, 0, 0, 0}, 0, 0, 6, 0.05},            // disc at 0.05
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.m.type << " d " << c.m.d << " r " << c.m.r);
    usi_tol = main_tolerance[0] = (float)c.tol;
    OUTIL* t = make(c.m);
    int on_arc = 0;
    for (int i = 0; i + 1 < t->profile_n; i++) {
      const float *a = pt(t, i), *b = pt(t, i + 1);
      auto off = [&](const float* p) { return std::fabs(std::hypot(p[0] - c.cx, p[1] - c.cz) - c.rho); };
      if (off(a) > 1e-4 || off(b) > 1e-4 || a[4] < 0 || b[4] < 0) continue;
      if (std::hypot(a[0] - b[0], a[1] - b[1]) < 1e-6) continue;
      on_arc++;
      float mid[2] = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2};
      EXPECT_LE(c.rho - std::hypot(mid[0] - c.cx, mid[1] - c.cz), c.tol + 1e-5) << i;
    }
    EXPECT_GE(on_arc, 3);
  }
}

// Sizes that draw no tool are refused with a message naming the tool; the
// counts stay bounded whatever the radius.
TEST_F(OutilProfil, AbsurdSizesRefusedAndCountsBounded) {
  const float inf = INFINITY, nan = std::nanf("");
  struct Case {
    Dims m;
    const char* said;
  } cases[] = {
      {{1, 1e38f, 0, 30, 100, 0, 0, 10}, "d = 1e+38"},
      {{1, inf, 0, 30, 100, 0, 0, 10}, "d = inf"},
      {{1, 10, nan, 30, 100, 0, 0, 10}, "r = nan"},
      {{1, -10, 0, 30, 100, 0, 0, 10}, "d = -10"},
      {{1, 10, 0, -30, 100, 0, 0, 10}, "h = -30"},
      {{2, 10, 0, 30, 100, inf, 0, 10}, "A = inf"},
      {{1, 10, 1e9f, 30, 100, 0, 0, 10}, "r = 1e+09"},
      {{1, 10, 60, 30, 100, 0, 0, 10}, "radius 60"},
      {{1, 10, 6, 30, 100, 0, 0, 10}, "radius 6"},
      {{52, 12, 7, 0, 0, 80, 0, 0}, "radius 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.m.type << " d " << c.m.d << " r " << c.m.r);
    testing::internal::CaptureStdout();
    OUTIL* t = make(c.m);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(outil_valide(t), 0);
    EXPECT_EQ(t->profile_n, 0);
    EXPECT_EQ(t->table_n, 0);
    EXPECT_NE(out.find("ERROR tool " + std::to_string(t->number) + " :"), std::string::npos) << out;
    EXPECT_NE(out.find(c.said), std::string::npos) << out;
  }
  // Sound tools far larger than any other stay bounded and finite.
  OUTIL* big = make({1, 100000, 50000, 1000, 2000, 0, 0, 10});
  EXPECT_EQ(outil_valide(big), 1);
  EXPECT_LE(big->profile_n, 1000 + 6);
  expect_sized(big);
  usi_tol = 1e-6f;
  OUTIL* fine = make({1, 10, 5, 30, 100, 0, 0, 10});
  EXPECT_LE(fine->profile_n, 1001 + 4);
}

}  // namespace
