// The exact sweep of tools of revolution other than mills, and of holders:
// drills, conic and keyseat tools plunging, slotting, cutting obliquely and
// going round a circle, each against the volume of the swept solid worked
// out from the tool's radius at each height, at the default tolerance, and
// closer to it than the faceted envelopes.
#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "stock/usi_log.h"
#include "stock/usi_move.h"
#include "stock/usi_remove.h"
#include "stock/usi_sweep.h"
#include "stock/usi_sweep_outline.h"
#include "base/util2_vec.h"
#include "tests/stock/usi_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180;

// The test tools: R 5; a drill of 118 degrees; a conic tool of 10 degrees
// with a corner of 1 whose shank goes on at the cone's top radius (a convex
// solid); a keyseat cutter (double cone) whose shank is wider than its
// waist; a drill with a holder of radius 10 from 20 up; a short drill; a
// neck flaring out through a fillet (type 7).
const double kR = 5, kDrillHalf = 59 * kDeg, kConeA = 10 * kDeg, kCorner = 1, kConeH = 15;

double drill_radius(double h) { return h < 0 || h > 60 ? 0 : std::min(h * std::tan(kDrillHalf), kR); }
// A short drill of 90 degrees, 12 long.
double stub_radius(double h) { return h < 0 || h > 12 ? 0 : std::min(h, kR); }

double cone_top() {
  double x0 = kR - kCorner * std::cos(kConeA);
  return std::tan(kConeA) * (kConeH - kCorner) + kCorner / std::cos(kConeA) + x0;
}

double conic_radius(double h) {
  if (h < 0 || h > 60) return 0;
  double x0 = kR - kCorner * std::cos(kConeA), hc = kCorner * (1 - std::sin(kConeA));
  if (h <= hc) return x0 + std::sqrt(std::max(0.0, kCorner * kCorner - (kCorner - h) * (kCorner - h)));
  if (h <= kConeH) return kR + (h - hc) * std::tan(kConeA);
  return cone_top();
}

// Keyseat: d 10, included angle 90 (waist 2.5 from the axis), h 5, shank
// diameter 8 up to 40.
double keyseat_radius(double h) {
  if (h < 0 || h > 40) return 0;
  if (h > 5) return 4;
  return kR - 2.5 + 2.5 * (1 - std::fabs(h - 2.5) / 2.5);
}

// Type 7: d 10, neck diameter 4 up to 2, a fillet of 1.5 (centre 3.5 out,
// 2 up) turning into a cone of 30 degrees up to the radius, 40 long. The
// fillet ends where its tangent is the cone's: (3.5 - 1.5 sin 30, 2 + 1.5
// cos 30).
const double kNeck = 2, kFillet = 1.5, kFilletR = 3.5, kFilletH = 2;
const double kFilletEndR = kFilletR - kFillet / 2, kFilletEndH = kFilletH + kFillet * std::sqrt(3.0) / 2;
const double kFlareTop = kFillet / std::cos(30 * kDeg) + (kR - kFilletR) * std::tan(30 * kDeg) + kFilletH;
double flare_radius(double h) {
  if (h < 0 || h > 40) return 0;
  if (h <= kFilletH) return kNeck;
  if (h <= kFilletEndH) return kFilletR - std::sqrt(kFillet * kFillet - (h - kFilletH) * (h - kFilletH));
  if (h <= kFlareTop) return kFilletEndR + (h - kFilletEndH) * (kR - kFilletEndR) / (kFlareTop - kFilletEndH);
  return kR;
}
// Its lowest height at distance rho from the axis.
double flare_lower(double rho) {
  if (rho <= kNeck) return 0;
  if (rho <= kFilletEndR) return kFilletH + std::sqrt(kFillet * kFillet - (kFilletR - rho) * (kFilletR - rho));
  return kFilletEndH + (rho - kFilletEndR) * (kFlareTop - kFilletEndH) / (kR - kFilletEndR);
}
// A plunge to D deep from above: every line within the radius from the
// tool's bottom at the end up to the top.
double plunge_volume(const std::function<double(double)>& lower, double D) {
  const int n = 200000;
  double v = 0;
  for (int i = 0; i < n; i++) {
    double rho = (i + 0.5) * kR / n;
    v += std::max(0.0, D - lower(rho)) * rho;
  }
  return 2 * kPi * v * kR / n;
}

// The solid below depth D (from the tip) and the area of its axial section.
double volume_below(const std::function<double(double)>& r, double D) {
  const int n = 200000;
  double v = 0;
  for (int i = 0; i < n; i++) {
    double x = r((i + 0.5) * D / n);
    v += x * x;
  }
  return kPi * v * D / n;
}
double section_below(const std::function<double(double)>& r, double D) {
  const int n = 200000;
  double a = 0;
  for (int i = 0; i < n; i++) a += r((i + 0.5) * D / n);
  return 2 * a * D / n;
}

// The area of the shadow of a convex tool of revolution (axis z, tip at
// the origin, height H) cast along the unit direction (ux, 0, uz): across,
// the line at x meets the discs of radius r >= |x| at heights h in chords
// that fall on [h ux - uz w, h ux + uz w], w = sqrt(r^2 - x^2).
double shadow_area(const std::function<double(double)>& r, double H, double ux, double uz) {
  const int nx = 4000, nh = 6000;
  double area = 0;
  for (int i = 0; i < nx; i++) {
    double x = -kR * 2 + (i + 0.5) * 4 * kR / nx, lo = 1e300, hi = -1e300;
    for (int j = 0; j <= nh; j++) {
      double h = H * j / nh, w2 = r(h) * r(h) - x * x;
      if (w2 < 0) continue;
      double w = std::sqrt(w2);
      lo = std::min(lo, h * ux - uz * w);
      hi = std::max(hi, h * ux + uz * w);
    }
    if (hi > lo) area += hi - lo;
  }
  return area * 4 * kR / nx;
}

// The volume below z = 0 swept by a tool whose radius r(h) grows with the
// height h above its tip, the tip turning about the z axis at radius Rp
// from angle 0 to span at depth z0 + k phi. The circle of radius rho at
// height z meets the tool at angle phi over the angles within beta of phi,
// cos beta = (rho^2 + Rp^2 - w^2) / (2 rho Rp), w = r(z - z0 - k phi); over
// the stretch of phi that reaches (the tool's lowest height at distance
// |rho - Rp| or above) the arcs join into one from the least phi - beta to
// the greatest phi + beta: rho times that measure over rho and z.
double helix_volume(const std::function<double(double)>& r, const std::function<double(double)>& reach,
                    double R, double Rp, double z0, double k, double span) {
  const int nr = 300, nz = 300, nphi = 400;
  double zlo = z0 + std::min(0.0, k * span), zhi = 0, V = 0;
  for (int i = 0; i < nr; i++) {
    double rho = Rp - R + (i + 0.5) * 2 * R / nr, hc = reach(std::fabs(rho - Rp));
    for (int j = 0; j < nz; j++) {
      double z = zlo + (j + 0.5) * (zhi - zlo) / nz, lo = 1e300, hi = -1e300;
      for (int p = 0; p <= nphi; p++) {
        double phi = span * p / nphi, h = z - z0 - k * phi;
        if (h < hc) {
          if (k == 0) continue;
          double at = (z - z0 - hc) / k;
          if (at < 0 || at > span) continue;
          phi = at;
          h = hc;
        }
        double w = r(h), c = (rho * rho + Rp * Rp - w * w) / (2 * rho * Rp);
        if (c > 1 + 1e-9) continue;
        double beta = c <= -1 ? kPi : std::acos(std::min(c, 1.0));
        lo = std::min(lo, phi - beta);
        hi = std::max(hi, phi + beta);
      }
      if (hi > lo) V += rho * std::min(hi - lo, 2 * kPi);
    }
  }
  return V * (2 * R / nr) * ((zhi - zlo) / nz);
}

// A tool of axis (sin a, 0, cos a), its tip at depth D, moved along y
// parallel to the top: each line along y at (x, z) below the top keeps one
// height h along the axis and one distance d from it in the x-z plane, and
// meets the tool in a chord of 2 sqrt(r(h)^2 - d^2). The part below the top
// is the integral of the chords over (x, z), its shadow along y their
// support; the slot of length L is the one plus L times the other.
double leaning_slot(const std::function<double(double)>& r, double lean, double D, double L) {
  const int n = 4000;
  const double ux = std::sin(lean), uz = std::cos(lean), span = 16, x0 = -8;
  double vol = 0, area = 0, cell = (span / n) * D / n;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      double x = x0 + (i + 0.5) * span / n, z = -D + (j + 0.5) * D / n;
      double wx = x, wz = z + D, h = wx * ux + wz * uz, dx = wx - h * ux, dz = wz - h * uz;
      double w2 = r(h) * r(h) - dx * dx - dz * dz;
      if (h < 0 || w2 <= 0) continue;
      vol += 2 * std::sqrt(w2);
      area += 1;
    }
  return (vol + L * area) * cell;
}

const float kUp[3] = {0, 0, 1};

// The drill turning its axis about its tip, from upright to leaning by
// `turn` towards x, the tip D deep. A point at (x, z) from the tip in the
// plane of the turn, at s from the tip and at angle psi from the upright,
// lies at height s cos(psi - a) on the axis leaning by a: highest at a =
// psi within the turn, where the drill is widest and the point nearest its
// axis. The line along y there meets the sweep in a chord of 2 sqrt(r^2 +
// h^2 - s^2).
double turning_drill(double turn, double D) {
  const int n = 2000;
  const double x0 = -8, span = 16;
  double vol = 0;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < n; j++) {
      double x = x0 + (i + 0.5) * span / n, z = (j + 0.5) * D / n;
      double s2 = x * x + z * z, psi = std::atan2(x, z);
      double h = std::sqrt(s2) * std::cos(psi - std::min(std::max(psi, 0.0), turn));
      double r = drill_radius(h), w2 = r * r + h * h - s2;
      if (h >= 0 && w2 > 0) vol += 2 * std::sqrt(w2);
    }
  return vol * (span / n) * (D / n);
}

class SweepRevol : public ::testing::Test {
 public:
  OUTILIB lib;
  BRUT3D* stock = nullptr;
  void SetUp() override {
    ui_message_set_status_bar([](const char*) {});
    draw_set_area(1200, 1000);
    usi_init();
    ASSERT_FLOAT_EQ(usi_tol, 0.1f);
    usi_alert_holder = 1;
    usi_alert_noncut = 0;  // the holder's are the alerts counted
    outil_lib_init(&lib);
    tool(1, OUTIL_DRILL, [](OUTIL* t) { t->A = 118, t->h = 30, t->l = 60; });
    tool(2, OUTIL_CONIC, [](OUTIL* t) {
      t->r = float(kCorner), t->A = 10, t->h = float(kConeH), t->l = 60, t->q = float(2 * cone_top());
    });
    tool(3, OUTIL_TYPE2, [](OUTIL* t) { t->A = 90, t->h = 5, t->l = 40, t->q = 8; });
    tool(4, OUTIL_DRILL, [](OUTIL* t) {
      t->A = 118, t->h = 15, t->l = 20;
      t->holder_pairs.n = 2;
      t->holder_pairs.d[0] = t->holder_pairs.d[1] = 20;
      t->holder_pairs.h[0] = 0;
      t->holder_pairs.h[1] = 10;
    });
    tool(5, OUTIL_DRILL, [](OUTIL* t) { t->A = 90, t->h = 8, t->l = 12; });
    tool(6, OUTIL_TYPE3, [](OUTIL* t) {
      t->q = float(2 * kNeck), t->r = float(kFillet), t->A = 30, t->hr = float(kFilletH), t->h = 12, t->l = 40;
    });
    ASSERT_EQ(usi_toolbloc_init(), 0);
  }
  void TearDown() override {
    usi_sweep_enabled = 1;
    usi_sweep_sampled = 0;
    usi_alert_holder = 0;
    usi_alert_noncut = 1;
    outil_lib_vider(&lib);
    usi_stock_free(usi_stock_get(1));
    elem_free(elem_slot(1));
    usi_exit();
    draw_set_area(0, 0);
    ui_message_set_status_bar(nullptr);
  }
  void tool(int number, int type, const std::function<void(OUTIL*)>& set) {
    int i = outil_ajouter(&lib);
    OUTIL* t = &lib.tools[static_cast<size_t>(i)];
    t->number = number;
    t->type = type;
    t->d = float(2 * kR);
    t->holder_name[0] = 0;
    set(t);
    ASSERT_NE(outil_geometrie(&lib, i), nullptr);
  }
  void box(float z0, float z1, float scale = 10) {
    const float c[6] = {20, 20, z0, 80, 80, z1};
    stock = usifx::box_stock(1, c, scale);
    ASSERT_NE(stock, nullptr);
  }
  float pos[9] = {0, 0, 50, 0, 0, 1, 1, 0, 0};
  double chips = 0;
  void at(float x, float y, float z, const float* axis = kUp) {
    pos[0] = x, pos[1] = y, pos[2] = z;
    for (int i = 0; i < 3; i++) pos[3 + i] = axis[i];
  }
  void go(int tool, float x, float y, float z, float* arc = nullptr, const float* axis = kUp) {
    const float t[9] = {x, y, z, axis[0], axis[1], axis[2], 1, 0, 0};
    USI_MOVE mv = usifx::move_to(1, &lib, tool, arc ? 2 : 1, t, 9);
    float travel = 0;
    int refresh = 0;
    ASSERT_EQ(usi_move_do(&mv, pos, arc, nullptr, 0, &travel, &refresh), 1);
    for (int i = 0; i < 9; i++) pos[i] = t[i];
    chips += usi_move_volume;
  }
};

struct Case {
  const char* what;
  float z0, z1;  // the box's depth
  std::function<double()> expected;
  std::function<void(SweepRevol*)> run;
  int alerts;  // holder contacts expected
};

TEST_F(SweepRevol, RemovedVolumesAreThoseOfTheSweptSolid) {
  const double zc = kR / std::tan(kDrillHalf);
  const Case cases[] = {
      // Down its axis from above to 8 deep: what lies below the top of the
      // tool at the bottom and of the cylinder above it.
      {"drill plunge", -20, 0, [=] { return kPi * kR * kR * (8 - 2 * zc / 3); },
       [](SweepRevol* s) {
         s->at(50, 50, 10);
         s->go(1, 50, 50, -8);
       },
       0},
      // 40 across at 6 deep from within the material: the tool below the
      // top and its axial section swept along.
      {"drill slot", -20, 0, [] { return volume_below(drill_radius, 6) + 40 * section_below(drill_radius, 6); },
       [](SweepRevol* s) {
         s->at(30, 50, -6);
         s->go(1, 70, 50, -6);
       },
       0},
      // A full circle of radius 20 at 6 deep: the section revolved about the
      // circle's centre (Pappus).
      {"drill full circle", -20, 0, [] { return 2 * kPi * 20 * section_below(drill_radius, 6); },
       [](SweepRevol* s) {
         s->at(70, 50, -6);
         float arc[8] = {50, 50, -6, 0, 0, 1, 20, float(2 * kPi)};
         s->go(1, 70, 50, -6, arc);
       },
       0},
      // Three quarters of a helix of radius 15 from 1 deep to 4 deep.
      {"drill helix", -20, 0,
       [] {
         auto reach = [](double d) { return std::min(d, kR) / std::tan(kDrillHalf); };
         return helix_volume(drill_radius, reach, kR, 15, -1, -3 / (1.5 * kPi), 1.5 * kPi);
       },
       [](SweepRevol* s) {
         s->at(65, 50, -1);
         float arc[8] = {50, 50, -1, 0, 0, 1, 15, float(1.5 * kPi)};
         s->go(1, 50, 35, -4, arc);
       },
       0},
      // The holder 2 deep on a full circle of radius 15, in the three pieces
      // of the envelopes, each an alert: the section of drill and holder
      // below the top revolved.
      {"holder full circle", -40, 0,
       [] {
         auto r = [](double h) { return h > 20 ? 10.0 : std::min(h * std::tan(kDrillHalf), kR); };
         return 2 * kPi * 15 * section_below(r, 22);
       },
       [](SweepRevol* s) {
         s->at(65, 50, -22);
         float arc[8] = {50, 50, -22, 0, 0, 1, 15, float(2 * kPi)};
         s->go(4, 65, 50, -22, arc);
       },
       3},
      // The conic tool buried in a tall box, moved 40 across and 10 down:
      // its volume and its shadow along the move swept along.
      {"conic oblique", -40, 80,
       [] {
         double L = std::sqrt(40.0 * 40 + 10 * 10);
         return volume_below(conic_radius, 60) + L * shadow_area(conic_radius, 60, 40 / L, 10 / L);
       },
       [](SweepRevol* s) {
         s->at(30, 50, -10);
         s->go(2, 70, 50, -20);
       },
       0},
      // A short drill the same way, 30 across and 21 down: its cone's
      // lowest point on the lines near the trace lies between the move's ends.
      {"drill oblique", -40, 80,
       [] {
         double L = std::sqrt(30.0 * 30 + 21 * 21);
         return volume_below(stub_radius, 12) + L * shadow_area(stub_radius, 12, 30 / L, 21 / L);
       },
       [](SweepRevol* s) {
         s->at(35, 50, -5);
         s->go(5, 65, 50, -26);
       },
       0},
      // The drill leaning a quarter radian across the move, 5 deep: sampled
      // along the move.
      {"drill leaning slot", -20, 0, [] { return leaning_slot(drill_radius, 0.25, 5, 40); },
       [](SweepRevol* s) {
         const float u[3] = {std::sin(0.25f), 0, std::cos(0.25f)};
         s->at(50, 30, -5, u);
         s->go(1, 50, 70, -5, nullptr, u);
       },
       0},
      // Turning its axis by 0.3 about its tip 6 deep: sampled along the turn.
      {"drill turning about its tip", -20, 0, [] { return turning_drill(0.3, 6); },
       [](SweepRevol* s) {
         const float u[3] = {std::sin(0.3f), 0, std::cos(0.3f)};
         s->at(50, 50, -6);
         s->go(1, 50, 50, -6, nullptr, u);
       },
       0},
      // 12 deep, so that the dexels along the neck's step count for little.
      {"flared neck plunge", -20, 0, [] { return plunge_volume(flare_lower, 12); },
       [](SweepRevol* s) {
         s->at(50, 50, 10);
         s->go(6, 50, 50, -12);
       },
       0},
      {"flared neck slot", -20, 0, [] { return volume_below(flare_radius, 6) + 40 * section_below(flare_radius, 6); },
       [](SweepRevol* s) {
         s->at(30, 50, -6);
         s->go(6, 70, 50, -6);
       },
       0},
      {"keyseat slot", -20, 0, [] { return volume_below(keyseat_radius, 7) + 40 * section_below(keyseat_radius, 7); },
       [](SweepRevol* s) {
         s->at(30, 50, -7);
         s->go(3, 70, 50, -7);
       },
       0},
      // Buried, the waist under the wider shank leaves material on the
      // pixels' lines beside the trace: the band of the cone and that of the
      // shank are swept apart.
      {"keyseat slot buried", -40, 80,
       [] { return volume_below(keyseat_radius, 40) + 40 * section_below(keyseat_radius, 40); },
       [](SweepRevol* s) {
         s->at(30, 50, -10);
         s->go(3, 70, 50, -10);
       },
       0},
      // The drill 22 deep buries its holder 2 deep: the holder removes what
      // it meets too, and that is an alert.
      {"holder plunge", -40, 0,
       [=] { return kPi * kR * kR * (20 - 2 * zc / 3) + kPi * 100 * 2; },
       [](SweepRevol* s) {
         s->at(50, 50, 10);
         s->go(4, 50, 50, -22);
       },
       1},
  };
  USILOG* log = usi_log_get(1);
  ASSERT_NE(log, nullptr);
  for (const Case& c : cases) {
    double expected = c.expected();
    double err[2];
    for (int exact : {0, 1}) {
      usi_sweep_enabled = exact;
      box(c.z0, c.z1);
      double before = usi_stock_volume(stock);
      int alerts = log->count;
      chips = 0;
      c.run(this);
      double removed = before - usi_stock_volume(stock);
      err[exact] = std::fabs(removed - expected) / expected;
      EXPECT_NEAR(chips, removed, 1e-6 * before) << c.what;
      EXPECT_EQ(log->count - alerts, c.alerts) << c.what << (exact ? " exact" : " envelopes");
    }
    EXPECT_LT(err[1], 1e-3) << c.what << ": " << err[1] * 100 << "% off";
    EXPECT_LT(err[1], err[0]) << c.what << ": envelopes " << err[0] * 100 << "% off";
  }
}

}  // namespace

namespace {

// Level moves across the axis through the band at the nearest point and
// through every piece's extremes: the same stock.
TEST_F(SweepRevol, QuickLateralMovesGiveTheGeneralPool) {
  struct Move {
    int tool;
    float z, from[2], to[2];
  };
  const Move moves[] = {
      {1, -6, {30, 50}, {70, 50}}, {1, -3, {31.3f, 27.1f}, {66.6f, 71.9f}},
      {3, -7, {70, 35}, {33, 64}}, {4, -22, {40, 40}, {60, 55}},
  };
  for (const Move& mv : moves) {
    usifx::Pool pools[2];
    for (int quick : {0, 1}) {
      usi_sweep_quick_lateral = quick;
      box(-40, 0, 5);
      at(mv.from[0], mv.from[1], mv.z);
      chips = 0;
      go(mv.tool, mv.to[0], mv.to[1], mv.z);
      EXPECT_GT(chips, 100) << "tool " << mv.tool;
      pools[quick] = usifx::pool_of(stock);
    }
    usi_sweep_quick_lateral = 1;
    EXPECT_EQ(usifx::pool_difference(pools[0], pools[1]), "") << "tool " << mv.tool;
  }
}

}  // namespace

namespace {

// Drills, the keyseat cutter's two bands and a holder on fixed tilted axes,
// moved straight (across, down, up): the closed form of their frusta and the
// sampling of the move give the same chips.
TEST_F(SweepRevol, ClosedFormOfTiltedMovesAgreesWithTheirSampling) {
  struct Move {
    int tool;
    float lean, z0, to[3];
  };
  const Move moves[] = {
      {1, 0.3f, -3, {60, 35, -2}}, {1, -0.2f, -3, {40, 60, -6}}, {3, 0.35f, -7, {65, 62, -7}},
      {5, -0.25f, -2, {35, 40, -1}}, {4, 0.2f, -18, {55, 52, -21}}, {1, 0.4f, -6, {50, 50, 1}},
  };
  for (const Move& mv : moves) {
    double got[2];
    for (int sampled : {0, 1}) {
      usi_sweep_sampled = sampled;
      box(-40, 0, 5);
      const float axis[3] = {std::sin(mv.lean), 0.1f, std::cos(mv.lean)};
      at(45, 45, mv.z0, axis);
      chips = 0;
      go(mv.tool, mv.to[0], mv.to[1], mv.to[2], nullptr, axis);
      got[sampled] = chips;
    }
    usi_sweep_sampled = 0;
    EXPECT_GT(got[0], 10);
    EXPECT_NEAR(got[0], got[1], 2e-4 * got[1]) << "tool " << mv.tool << " lean " << mv.lean;
  }
}

}  // namespace

namespace {

// Plunges, arcs, helices, tilted and turning moves of the drill, the conic
// tool, the keyseat cutter and the holder in one run: the chips add up to
// what left the stock, and every list stays a run of entries and exits.
TEST_F(SweepRevol, ChipsOfAMixedProgramAddUpToTheStockRemoved) {
  box(-40, 0, 5);
  double before = usi_stock_volume(stock);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> uxy(30, 70), uz(-8, 1), ulean(-0.35f, 0.35f);
  const int tools[4] = {1, 2, 3, 4};
  at(50, 50, -2);
  int classes[6] = {};
  for (int k = 0; k < 36; k++) {
    int tool = tools[k % 4];
    float depth = tool == 4 ? -20.0f : 0.0f, lean = ulean(rng);
    const float axis[3] = {std::sin(lean), 0, std::cos(lean)};
    if (k % 3 == 0) {
      // An arc or a helix about a centre 8 away, upright.
      float cx = pos[0] - 8, cy = pos[1], z = k % 6 == 0 ? pos[2] - 1.5f : pos[2];
      float arc[8] = {cx, cy, pos[2], 0, 0, 1, 8, float(kPi * (0.5 + k % 3))};
      float e[3] = {8, 0, 0};
      util2_rotate_vec(arc + 3, arc[7], e);
      at(pos[0], pos[1], pos[2]);
      go(tool, cx + e[0], cy + e[1], z, arc);
    } else {
      // Upright, or leaning and turning from the last axis.
      const float* a = k % 3 == 1 ? kUp : axis;
      go(tool, uxy(rng), uxy(rng), uz(rng) + depth, nullptr, a);
    }
    if (usi_move_class >= 0) classes[usi_move_class]++;
  }
  EXPECT_GT(classes[2], 8);
  EXPECT_GT(classes[5], 5);
  double removed = before - usi_stock_volume(stock);
  EXPECT_GT(removed, 1000);
  EXPECT_NEAR(chips, removed, 1e-6 * before);
  EXPECT_EQ(usifx::odd_list(stock), "");
}

}  // namespace

namespace {

// Oblique moves of the conic tool (its corner's arc) and of the flared neck
// (its fillet, an arc facing in): the search on the arcs along the move, and
// the same moves on an axis leaning by a thousandth, sampled along the move
// (the volumes change by the square of the lean only; the sampling misses a
// few hundredths of a percent between its samples).
TEST_F(SweepRevol, ObliqueArcsAgreeWithTheSampledMove) {
  struct Move {
    int tool;
    float from[3], to[3];
  };
  const Move moves[] = {
      {2, {35, 45, -1}, {60, 55, -6}}, {6, {60, 60, -6}, {40, 45, -3}},
  };
  const float lean[3] = {0.001f, 0, 1};
  for (const Move& mv : moves) {
    double got[2];
    for (int leaning : {0, 1}) {
      box(-20, 0, 5);
      const float* axis = leaning ? lean : kUp;
      at(mv.from[0], mv.from[1], mv.from[2], axis);
      chips = 0;
      go(mv.tool, mv.to[0], mv.to[1], mv.to[2], nullptr, axis);
      EXPECT_EQ(usi_move_class, 3);
      got[leaning] = chips;
    }
    EXPECT_GT(got[0], 100);
    EXPECT_NEAR(got[0], got[1], 1e-3 * got[1]) << "tool " << mv.tool;
  }
}

}  // namespace
