// The exact sweep of mills: ball and bull-nose mills on full circles, on
// helices and on straight slots, a tilted flat mill on a straight cut and
// arcs off the view's depth, each against the volume of the swept solid
// worked out independently, at the default machining tolerance.
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "stock/usi_move.h"
#include "stock/usi_remove.h"
#include "stock/usi_sweep.h"
#include "stock/usi_sweep_geom.h"
#include "base/util2_vec.h"
#include "tests/stock/usi_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Radius at height h above the tip of a mill of radius R and corner r
// (0 below the tip and above the top).
double mill_radius(double R, double r, double top, double h) {
  if (h < 0 || h > top) return 0;
  if (h >= r) return R;
  double q = r - h;
  return R - r + std::sqrt(r * r - q * q);
}

// Lowest height at which the mill reaches distance delta from its axis.
double mill_reach(double R, double r, double delta) {
  if (delta <= R - r) return 0;
  double q = delta - (R - r);
  return r - std::sqrt(std::max(r * r - q * q, 0.0));
}

// The volume below z = 0 swept by a mill whose tip turns about the z axis at
// radius Rp from angle 0 to span, its depth z0 + k phi. In cylindrical
// coordinates (rho, theta, z) about that axis, the circle of radius rho at
// height z meets the tool at angle phi over the angles within beta(phi) of
// phi, cos beta = (rho^2 + Rp^2 - w^2) / (2 rho Rp), w the tool's radius at
// that height; over the angles phi that reach (one stretch, the radius
// growing with height) these arcs join into one, from the least phi - beta
// to the greatest phi + beta, at most the whole turn. The volume is the
// integral of rho times that measure over rho and z (midpoint rule; the
// measure is continuous, so the rule converges quickly).
double revolved_volume(double R, double r, double top, double Rp, double z0, double k,
                       double span) {
  const int nr = 300, nz = 300, nphi = 400;
  double zlo = z0 + std::min(0.0, k * span), zhi = 0;
  double V = 0;
  for (int i = 0; i < nr; i++) {
    double rho = Rp - R + (i + 0.5) * 2 * R / nr;
    double delta = std::fabs(rho - Rp), hc = mill_reach(R, r, delta);
    for (int j = 0; j < nz; j++) {
      double z = zlo + (j + 0.5) * (zhi - zlo) / nz;
      double lo = 1e300, hi = -1e300;
      for (int p = 0; p <= nphi; p++) {
        double phi = span * p / nphi, h = z - z0 - k * phi;
        // The stretch of angles that reach, met exactly at its ends.
        if (h < hc) {
          if (k == 0) continue;
          double at = (z - z0 - hc) / k;
          if (at < 0 || at > span) continue;
          phi = at;
          h = hc;
        }
        double w = mill_radius(R, r, top, h);
        double c = (rho * rho + Rp * Rp - w * w) / (2 * rho * Rp);
        if (c > 1 + 1e-9) continue;  // above the top, or off the reach
        c = std::min(c, 1.0);
        double beta = c <= -1 ? kPi : std::acos(c);
        lo = std::min(lo, phi - beta);
        hi = std::max(hi, phi + beta);
      }
      if (hi < lo) continue;
      V += rho * std::min(hi - lo, 2 * kPi);
    }
  }
  return V * (2 * R / nr) * ((zhi - zlo) / nz);
}

class Sweep : public ::testing::Test {
 public:
  OUTILIB lib;
  BRUT3D* stock = nullptr;
  void SetUp() override {
    ui_message_set_status_bar([](const char*) {});
    draw_set_area(1200, 1000);
    usi_init();
    ASSERT_FLOAT_EQ(usi_tol, 0.1f);  // the default tolerance, also the profiles'
    usi_alert_holder = 0;
    outil_lib_init(&lib);
    usifx::add_tool(&lib, 1, 1, 10, 5, 30, 60);   // ball end mill
    usifx::add_tool(&lib, 2, 1, 10, 2, 30, 60);   // bull-nose mill
    usifx::add_tool(&lib, 3, 1, 10, 0, 30, 60);   // flat end mill
    ASSERT_EQ(usi_toolbloc_init(), 0);
  }
  void TearDown() override {
    usi_sweep_enabled = 1;
    usi_sweep_sampled = 0;
    usi_sweep_quick_samples = 1;
    outil_lib_vider(&lib);
    usi_stock_free(usi_stock_get(1));
    elem_free(elem_slot(1));
    usi_exit();
    draw_set_area(0, 0);
    ui_message_set_status_bar(nullptr);
  }
  void box(float x0, float y0, float x1, float y1, float scale) {
    const float c[6] = {x0, y0, -20, x1, y1, 0};
    stock = usifx::box_stock(1, c, scale);
    ASSERT_NE(stock, nullptr);
  }
  float pos[9] = {0, 0, 50, 0, 0, 1, 1, 0, 0};
  double chips = 0;
  int go(int tool, const float to[3], const float axis[3], int motion = 1, float* arc = nullptr) {
    const float t[9] = {to[0], to[1], to[2], axis[0], axis[1], axis[2], pos[6], pos[7], pos[8]};
    USI_MOVE mv = usifx::move_to(1, &lib, tool, motion, t, 9);
    float travel = 0;
    int refresh = 0;
    int r = usi_move_do(&mv, pos, arc, nullptr, 0, &travel, &refresh);
    if (r) {
      for (int i = 0; i < 9; i++) pos[i] = t[i];
      chips += usi_move_volume;
    }
    return r;
  }
  void at(float x, float y, float z, const float axis[3]) {
    const float p[6] = {x, y, z, axis[0], axis[1], axis[2]};
    for (int i = 0; i < 6; i++) pos[i] = p[i];
  }
};

const float kUp[3] = {0, 0, 1};

struct Case {
  const char* what;
  std::function<double()> expected;
  std::function<void(Sweep*)> run;
};

TEST_F(Sweep, RemovedVolumesAreThoseOfTheSweptSolid) {
  const double R = 5, Rp = 20;
  // A full circle at depth D: the ring's section is the tool's silhouette
  // below the top, symmetric about the path, so the volume is 2 pi Rp A.
  // Ball, D = 3: A = R^2 acos((R - D)/R) - (R - D) sqrt(2 R D - D^2).
  auto ball_ring = [=] {
    double D = 3;
    return 2 * kPi * Rp * (R * R * std::acos((R - D) / R) - (R - D) * std::sqrt(2 * R * D - D * D));
  };
  // Bull-nose, corner r = 2, D = 3: A = 2 ((R - r) r + pi r^2 / 4 + R (D - r)).
  auto bull_ring = [=] {
    double D = 3, r = 2;
    return 2 * kPi * Rp * 2 * ((R - r) * r + kPi * r * r / 4 + R * (D - r));
  };
  // A full circle from (Rp, 0) about the origin at depth z.
  auto circle = [](int tool, float z) {
    return [=](Sweep* s) {
      s->at(70, 50, z, kUp);
      float arc[8] = {50, 50, z, 0, 0, 1, 20, float(2 * kPi)};
      const float to[3] = {70, 50, z};
      ASSERT_EQ(s->go(tool, to, kUp, 2, arc), 1);
    };
  };
  // Three quarters of a helix of radius 15 going down from -1 to -4.
  auto helix = [](int tool) {
    return [=](Sweep* s) {
      s->at(65, 50, -1, kUp);
      float arc[8] = {50, 50, -1, 0, 0, 1, 15, float(1.5 * kPi)};
      const float to[3] = {50, 35, -4};
      ASSERT_EQ(s->go(tool, to, kUp, 2, arc), 1);
    };
  };
  // A bull-nose slot of 40 at depth D = 3 from inside the material: the
  // tool's solid below the top, pi ((R - r)^2 r + (R - r) pi r^2 / 2 +
  // 2 r^3 / 3) + pi R^2 (D - r), and the silhouette's area times 40.
  auto bull_slot = [=] {
    double D = 3, r = 2, A = 2 * ((R - r) * r + kPi * r * r / 4 + R * (D - r));
    double tool = kPi * ((R - r) * (R - r) * r + (R - r) * kPi * r * r / 2 + 2 * r * r * r / 3) +
                  kPi * R * R * (D - r);
    return tool + 40 * A;
  };
  // A flat mill leaning by a in the x-z plane, its tip's centre at depth
  // D = 4, moved 40 along y. Sweeping a convex solid along a segment parallel
  // to the stock's top gives the solid's part below the top plus the segment
  // times the area of that part seen along the segment. The part below the
  // top is the cylinder cut by an oblique plane above its whole bottom
  // (R sin a <= D): pi R^2 times the axis' length below, D / cos a. Seen
  // along y it is a band 2R wide across the axis from the bottom edge up to
  // the top, whose sides run (D +- R sin a) / cos a: 2 R D / cos a.
  const double lean = 0.25;  // radians
  auto tilted = [=] {
    double D = 4, c = std::cos(lean);
    return kPi * R * R * D / c + 40 * 2 * R * D / c;
  };
  const float axis[3] = {float(std::sin(lean)), 0, float(std::cos(lean))};
  // A ball end mill turning its axis by 0.3 about its ball's centre, 2 above
  // the top: the tips and the axes run straight between the two ends, so
  // the ball's centre rises along the way by at most R (1 - cos 0.15) and
  // stays within the ends' balls below the top, and the shank stays above
  // (its lowest point is R sin 0.3 below the centre). It cuts the cap of
  // depth h = 3 once: pi h^2 (3R - h) / 3.
  auto turning = [] {
    const float C[3] = {50, 50, 2}, a0 = 0.0f, a1 = 0.3f;
    return std::function<void(Sweep*)>([=](Sweep* s) {
      const float u0[3] = {std::sin(a0), 0, std::cos(a0)}, u1[3] = {std::sin(a1), 0, std::cos(a1)};
      s->at(C[0] - 5 * u0[0], C[1], C[2] - 5 * u0[2], u0);
      const float to[3] = {C[0] - 5 * u1[0], C[1], C[2] - 5 * u1[2]};
      ASSERT_EQ(s->go(1, to, u1), 1);
      ASSERT_EQ(usi_move_class, 5);
    });
  };
  const Case cases[] = {
      {"ball on a full circle", ball_ring, circle(1, -3)},
      {"bull-nose on a full circle", bull_ring, circle(2, -3)},
      {"ball on a helix", [] { return revolved_volume(5, 5, 60, 15, -1, -3 / (1.5 * kPi), 1.5 * kPi); },
       helix(1)},
      {"bull-nose on a helix",
       [] { return revolved_volume(5, 2, 60, 15, -1, -3 / (1.5 * kPi), 1.5 * kPi); }, helix(2)},
      {"bull-nose slot", bull_slot,
       [](Sweep* s) {
         s->at(30, 50, -3, kUp);
         const float to[3] = {70, 50, -3};
         ASSERT_EQ(s->go(2, to, kUp), 1);
       }},
      // Leaning by a thousandth, the bottom tilts evenly about its centre
      // and the slot's volume changes only by the square of the lean.
      {"bull-nose slot leaning a thousandth", bull_slot,
       [](Sweep* s) {
         const float lean[3] = {0.001f, 0, 1};
         s->at(30, 50, -3, lean);
         const float to[3] = {70, 50, -3};
         ASSERT_EQ(s->go(2, to, lean), 1);
       }},
      {"tilted flat mill across", tilted,
       [axis](Sweep* s) {
         s->at(50, 30, -4, axis);
         const float to[3] = {50, 70, -4};
         ASSERT_EQ(s->go(3, to, axis), 1);
       }},
      {"ball turning its axis about its centre", [] { return kPi * 9 * (15 - 3) / 3.0; }, turning()},
  };
  for (const Case& c : cases) {
    double expected = c.expected();
    double err[2];
    for (int exact : {0, 1}) {
      usi_sweep_enabled = exact;
      box(20, 20, 80, 80, 10);
      double before = usi_stock_volume(stock);
      chips = 0;
      c.run(this);
      double removed = before - usi_stock_volume(stock);
      err[exact] = std::fabs(removed - expected) / expected;
      EXPECT_NEAR(chips, removed, 1e-6 * before) << c.what;
    }
    EXPECT_LT(err[1], 1e-3) << c.what << ": " << err[1] * 100 << "% off";
    // The faceted envelopes it replaces were further off.
    EXPECT_LT(err[1], err[0]) << c.what << ": envelopes " << err[0] * 100 << "% off";
  }
}

// Flat and ball end mills on fixed tilted axes, moved straight (across,
// down and up): the closed form of their intervals and the sampling of the
// move give the same chips.
TEST_F(Sweep, ClosedFormOfTiltedMovesAgreesWithTheirSampling) {
  struct Move {
    int tool;
    float lean, to[3];
  };
  const Move moves[] = {
      {3, 0.3f, {60, 35, -2}}, {3, -0.2f, {40, 60, -5}}, {1, 0.35f, {65, 65, -3}},
      {1, -0.25f, {35, 40, -1}}, {3, 0.5f, {50, 50, -6}}, {1, 0.2f, {50, 50, 1}},
  };
  for (const Move& mv : moves) {
    double got[2];
    for (int sampled : {0, 1}) {
      usi_sweep_sampled = sampled;
      box(20, 20, 80, 80, 5);
      const float axis[3] = {std::sin(mv.lean), 0.1f, std::cos(mv.lean)};
      at(45, 45, -2, axis);
      chips = 0;
      ASSERT_EQ(go(mv.tool, mv.to, axis), 1);
      got[sampled] = chips;
    }
    usi_sweep_sampled = 0;
    EXPECT_GT(got[0], 10);
    EXPECT_NEAR(got[0], got[1], 2e-4 * got[1]) << "tool " << mv.tool << " lean " << mv.lean;
  }
}

// Arcs off the view's depth: a leaning ball on a level circle, whose shank
// stays above the top, cuts the ring of the upright ball; the others (3+2
// circles and helices about a leaning axis, an arc in an upright plane) are
// checked against the same path cut in straight moves of a degree or less,
// whose sweeps are exact, on the same grid (the bull-nose's, sampled, on a
// coarser one), all within 0.02%. The arc in the upright plane is no planar move for the
// envelopes either: they cut it in chords.
TEST_F(Sweep, ArcsOffTheViewsDepthAreThoseOfTheSweptSolid) {
  const double lean = 0.3;
  const float tilt[3] = {float(std::sin(lean)), 0, float(std::cos(lean))};
  static const float steep[3] = {float(std::sin(0.5)), 0, float(std::cos(0.5))};
  struct Path {
    const char* what;
    int tool;
    float centre[3], axis[3], start[3], angle, rise;  // rise: along the arc's axis
    const float* tool_axis;
    float scale = 5;
    int chords = 360;
    double envelopes = 1;  // how far off the envelopes may be
  };
  // The ball's centre 5 up its axis: on a circle of radius 20 about (50, 50)
  // at height 2 when the tip is 5 u below it.
  const float bc[3] = {float(50 - 5 * tilt[0]), 50, float(2 - 5 * tilt[2])};
  const Path paths[] = {
      {"leaning ball on a level circle", 1, {bc[0], bc[1], bc[2]}, {0, 0, 1}, {bc[0] + 20, 50, bc[2]},
       float(2 * kPi), 0, tilt},
      {"ball on a circle about its leaning axis", 1, {50, 50, -3}, {tilt[0], tilt[1], tilt[2]},
       {float(50 + 18 * tilt[2]), 50, float(-3 - 18 * tilt[0])}, float(2 * kPi), 0, tilt},
      {"flat mill on a small circle about its leaning axis", 3, {50, 50, -3}, {tilt[0], tilt[1], tilt[2]},
       {float(50 + 6 * tilt[2]), 50, float(-3 - 6 * tilt[0])}, float(2 * kPi), 0, tilt},
      {"bull-nose on a helix about its leaning axis", 2, {50, 50, -2}, {tilt[0], tilt[1], tilt[2]},
       {float(50 + 15 * tilt[2]), 50, float(-2 - 15 * tilt[0])}, float(1.5 * kPi), -3, tilt, 2.5f, 270},
      // Deep, on a small circle about a steep axis: the pixels' lines by the
      // ring's hole meet the swept solid twice, at turns of the arc far
      // apart, and the stretch between lies in the island.
      {"flat mill deep on a small circle about a steeper axis", 3, {50, 50, -8}, {steep[0], steep[1], steep[2]},
       {float(50 + 8 * steep[2]), 50, float(-8 - 8 * steep[0])}, float(2 * kPi), 0, steep},
      // Its envelopes, cut in chords, within the facets' tolerance.
      {"upright flat mill on an arc in an upright plane", 3, {50, 50, 12}, {0, 1, 0}, {30, 50, 12},
       float(-kPi), 0, kUp, 5, 360, 0.05},
  };
  auto point = [](const Path& p, double f, float out[3]) {
    float e[3] = {p.start[0] - p.centre[0], p.start[1] - p.centre[1], p.start[2] - p.centre[2]};
    util2_rotate_vec(p.axis, float(p.angle * f), e);
    for (int i = 0; i < 3; i++) out[i] = p.centre[i] + e[i] + float(f * p.rise) * p.axis[i];
  };
  for (const Path& p : paths) {
    double got[3] = {};  // envelopes, the exact arc, the straight moves
    // The first has its volume in closed form.
    for (int way = 0; way < (&p == &paths[0] ? 2 : 3); way++) {
      usi_sweep_enabled = way > 0;
      box(20, 20, 80, 80, p.scale);
      double before = usi_stock_volume(stock);
      chips = 0;
      at(p.start[0], p.start[1], p.start[2], p.tool_axis);
      if (way < 2) {
        float d[3] = {p.start[0] - p.centre[0], p.start[1] - p.centre[1], p.start[2] - p.centre[2]};
        float along = d[0] * p.axis[0] + d[1] * p.axis[1] + d[2] * p.axis[2];
        for (int i = 0; i < 3; i++) d[i] -= along * p.axis[i];
        float arc[8] = {p.centre[0] + along * p.axis[0], p.centre[1] + along * p.axis[1],
                        p.centre[2] + along * p.axis[2], p.axis[0], p.axis[1], p.axis[2],
                        std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), p.angle};
        float to[3];
        point(p, 1, to);
        ASSERT_EQ(go(p.tool, to, p.tool_axis, 2, arc), 1) << p.what;
      } else {
        const int n = p.chords;
        for (int k = 1; k <= n; k++) {
          float to[3];
          point(p, double(k) / n, to);
          ASSERT_EQ(go(p.tool, to, p.tool_axis), 1) << p.what;
        }
      }
      got[way] = before - usi_stock_volume(stock);
      EXPECT_NEAR(chips, got[way], 1e-6 * before) << p.what;
      EXPECT_EQ(usifx::odd_list(stock), "") << p.what;
    }
    usi_sweep_enabled = 1;
    double expected = got[2];
    if (&p == &paths[0]) {
      const double R = 5, D = 3;
      expected = 2 * kPi * 20 * (R * R * std::acos((R - D) / R) - (R - D) * std::sqrt(2 * R * D - D * D));
    }
    ASSERT_GT(expected, 100) << p.what;
    double err = std::fabs(got[1] - expected) / expected, env = std::fabs(got[0] - expected) / expected;
    EXPECT_LT(err, 2e-4) << p.what << ": " << err * 100 << "% off";
    EXPECT_LT(err, env) << p.what << ": envelopes " << env * 100 << "% off";
    EXPECT_LT(env, p.envelopes) << p.what << ": envelopes " << env * 100 << "% off";
  }
}

// Off the view's depth a mill's samples tried one in four and walked to the
// best take the samples every one tried would: the same stock to the bit,
// on a leaning ball's ring, a bull-nose's helix about its leaning axis and
// a flat mill's deep ring about a steep one (whose lines meet it twice).
TEST_F(Sweep, SamplesWalkedToTheBestGiveThePoolOfEverySample) {
  struct Ring {
    int tool;
    double lean;
    float radius, depth, rise;
  };
  const Ring rings[] = {{1, 0.3, 18, -3, 0}, {2, 0.3, 15, -2, -3}, {3, 0.5, 8, -8, 0}};
  for (const Ring& r : rings) {
    const float u[3] = {float(std::sin(r.lean)), 0, float(std::cos(r.lean))};
    const float start[3] = {50 + r.radius * u[2], 50, r.depth - r.radius * u[0]};
    const float angle = float(r.rise ? 1.5 * kPi : 2 * kPi);
    float end[3] = {start[0] - 50, 0, start[2] - r.depth};
    util2_rotate_vec(u, angle, end);
    for (int i = 0; i < 3; i++) end[i] += (i == 0 ? 50 : i == 1 ? 50 : r.depth) + r.rise * u[i];
    usifx::Pool pool[2];
    double removed[2];
    for (int quick = 0; quick < 2; quick++) {
      usi_sweep_quick_samples = quick;
      box(20, 20, 80, 80, 5);
      at(start[0], start[1], start[2], u);
      float arc[8] = {50, 50, r.depth, u[0], u[1], u[2], r.radius, angle};
      chips = 0;
      ASSERT_EQ(go(r.tool, end, u, 2, arc), 1) << r.tool;
      removed[quick] = chips;
      pool[quick] = usifx::pool_of(stock);
    }
    EXPECT_GT(removed[1], 100) << r.tool;
    EXPECT_EQ(removed[0], removed[1]) << r.tool;
    EXPECT_EQ(usifx::pool_difference(pool[0], pool[1]), "") << r.tool;
  }
}

// Arcs, helices, tilted and turning moves of the three mills in one run:
// the chips add up to what left the stock, and every list stays a run of
// entries and exits.
TEST_F(Sweep, ChipsOfAMixedProgramAddUpToTheStockRemoved) {
  box(20, 20, 80, 80, 5);
  double before = usi_stock_volume(stock);
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> uxy(30, 70), uz(-6, 1), ulean(-0.4f, 0.4f);
  at(50, 50, -2, kUp);
  int machined = 0, classes[6] = {};
  for (int k = 0; k < 60; k++) {
    int tool = 1 + k % 3;
    const float* up = kUp;
    float lean = ulean(rng), axis[3] = {std::sin(lean), 0, std::cos(lean)};
    if (k % 4 == 0) {
      // An arc or a helix about a centre 8 away, the axis upright.
      float cx = pos[0] - 8, cy = pos[1], z = k % 8 == 0 ? pos[2] - 1.5f : pos[2];
      float arc[8] = {cx, cy, pos[2], 0, 0, 1, 8, float(kPi * (0.5 + k % 3))};
      float e[3] = {8, 0, 0};
      util2_rotate_vec(arc + 3, arc[7], e);
      const float to[3] = {cx + e[0], cy + e[1], z};
      at(pos[0], pos[1], pos[2], up);
      machined += go(tool, to, up, 2, arc);
    } else {
      const float to[3] = {uxy(rng), uxy(rng), uz(rng)};
      machined += go(tool, to, k % 4 == 1 ? up : axis);
    }
    if (usi_move_class >= 0) classes[usi_move_class]++;
  }
  EXPECT_GT(machined, 50);
  EXPECT_GT(classes[2], 10);
  EXPECT_GT(classes[5], 10);
  double removed = before - usi_stock_volume(stock);
  EXPECT_GT(removed, 1000);
  EXPECT_NEAR(chips, removed, 1e-6 * before);
  EXPECT_EQ(usifx::odd_list(stock), "");
}

// A tool the pixel's line meets only while the move's y lies within
// `width`, its bottom falling 10 a unit of y: the least bottom is where the
// meeting ends.
namespace cliff {
struct Tool {
  static constexpr bool kConvex = true;
  double width;
};
bool section(const Tool& m, double, const double c[3], const double*, double, double, double* lo, double* hi,
             double n[3]) {
  if (c[1] < 0 || c[1] > m.width) return false;
  *lo = 5 - 10 * c[1];
  *hi = 6;
  if (n) n[0] = 0, n[1] = 0, n[2] = -1;
  return true;
}
}  // namespace cliff

// Only a piece's first sample meets the line, the meeting ending a third of
// the samples' spacing after it: the refinement keeps to that sample's side
// and finds the end, on a straight move and on an arc alike (it used to
// look between the two points it tried past the sample, both missing, and
// keep the sample's bottom, 0.3 too high).
TEST(TiltPixel, AMeetingJustAfterAPiecesFirstSampleIsRefinedToItsEnd) {
  using namespace usi_sweep_geom;
  const cliff::Tool tool{0.03};
  for (int arc : {0, 1}) {
    Tilt g{};
    g.b[1] = 1;
    g.ua[2] = g.ub[2] = 1;
    g.Hcap = 1;
    g.Rext = 100;
    g.t0 = 0;
    g.t1 = 1;
    g.samples = 10;
    // The arc's y is sin t: the meeting ends at asin(0.03).
    g.arc = arc;
    g.e1[0] = 1;
    g.e2[1] = 1;
    g.phi = 1;
    Hit hit;
    ASSERT_TRUE(tilt_pixel(tool, g, 0, 0, &hit)) << arc;
    EXPECT_NEAR(hit.bottom, 4.7, 1e-5) << (arc ? "arc" : "straight");
    EXPECT_DOUBLE_EQ(hit.top, 6) << arc;
  }
}

}  // namespace
