/*
 * Turns a tool's dimensions, or its holder's table, into the closed half outline the sweep works
 * on. Both entry points feed a Path, whose pen moves from the axis at the tip upwards and records
 * lines and arcs; close_bands then closes the ends on the axis, checks the heights and cuts the
 * bands. The order matters, since each piece starts where the last one ended. A refused outline
 * leaves *out untouched.
 */
#include "stock/usi_sweep_outline.h"

#include <algorithm>
#include <cmath>

#include "geometry/outil_geo.h"
#include "geometry/outil_lib.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
// Lengths closer than this count as equal.
constexpr double kEps = 1e-9;

// The outline as it is drawn: points joined by straight pieces, and arcs.
struct Path {
  std::vector<USI_SWEEP_SEG> segs;
  double r = 0, h = 0;
  bool started = false;
  // The first call only sets the pen down. A step shorter than kEps adds no piece.
  void to(double r1, double h1) {
    if (started && (std::fabs(r1 - r) > kEps || std::fabs(h1 - h) > kEps)) {
      // A piece going on the last one's way lengthens it.
      USI_SWEEP_SEG* g = segs.empty() ? nullptr : &segs.back();
      double dr = r1 - r, dh = h1 - h;
      if (g && !(g->rad > 0) && std::fabs((g->r1 - g->r0) * dh - (g->h1 - g->h0) * dr) < 1e-12 &&
          (g->r1 - g->r0) * dr + (g->h1 - g->h0) * dh > 0) {
        g->r1 = r1;
        g->h1 = h1;
      } else {
        segs.push_back({r, h, r1, h1, 0, 0, 0, 0});
      }
    }
    r = r1;
    h = h1;
    started = true;
  }
  // From angle a0 sweeping s (radians), in quarters of the circle so that
  // each piece is monotone in radius and height.
  void arc(double cr, double ch, double rad, double a0, double s) {
    to(cr + rad * std::cos(a0), ch + rad * std::sin(a0));
    // Too small a radius leaves just the arc's start point, so a sharp corner needs no case of its
    // own.
    if (!(rad > 1e-4) || std::fabs(s) < 1e-12) return;
    const double q = kPi / 2, a1 = a0 + s, dir = s > 0 ? 1 : -1;
    double a = a0;
    while (dir * (a1 - a) > 1e-12) {
      // The next quarter's boundary past a, or the end.
      double k = dir > 0 ? std::floor(a / q + 1e-9) + 1 : std::ceil(a / q - 1e-9) - 1;
      double b = k * q;
      if (dir * (b - a1) > 0) b = a1;
      double r1 = cr + rad * std::cos(b), h1 = ch + rad * std::sin(b);
      // The solid lies left of the path, so a clockwise arc is hollow and is marked inward.
      if (std::fabs(r1 - r) > kEps || std::fabs(h1 - h) > kEps)
        segs.push_back({r, h, r1, h1, cr, ch, rad, s < 0 ? 1 : 0});
      r = r1;
      h = h1;
      a = b;
    }
  }
};

// Cut into bands at every radius that shrinks and then grows again; false
// when the heights go down somewhere.
bool close_bands(Path& p, USI_SWEEP_OUTLINE* out) {
  std::vector<USI_SWEEP_SEG>& s = p.segs;
  if (s.empty()) return false;
  // An end off the axis is closed by a flat disc.
  if (s.front().r0 > kEps) s.insert(s.begin(), {0, s.front().h0, s.front().r0, s.front().h0, 0, 0, 0, 0});
  if (s.back().r1 > kEps) s.push_back({s.back().r1, s.back().h1, 0, s.back().h1, 0, 0, 0, 0});
  // Comparing end points is enough because arcs come in monotone quarters. The finite test is
  // needed since NaN passes the comparisons.
  for (const USI_SWEEP_SEG& g : s)
    if (g.h1 < g.h0 - kEps || g.r0 < -kEps || g.r1 < -kEps || !std::isfinite(g.r0 + g.r1 + g.h0 + g.h1))
      return false;
  out->bands.clear();
  std::vector<USI_SWEEP_SEG> band;
  bool fell = false;
  for (const USI_SWEEP_SEG& g : s) {
    // Radii 0, 5, 3, 6, 0 are cut at 3: a disc closes the lower band there and another opens the
    // next.
    if (g.r1 > g.r0 + kEps && fell) {
      band.push_back({g.r0, g.h0, 0, g.h0, 0, 0, 0, 0});
      out->bands.push_back(band);
      band.clear();
      band.push_back({0, g.h0, g.r0, g.h0, 0, 0, 0, 0});
      fell = false;
    }
    if (g.r1 < g.r0 - kEps) fell = true;
    band.push_back(g);
  }
  out->bands.push_back(band);
  return true;
}

}  // namespace

int usi_sweep_outline_tool(const OUTIL* t, USI_SWEEP_OUTLINE* out) {
  if (!t || !t->built || t->type < OUTIL_DRILL || t->type > OUTIL_TYPE3 || !outil_valide(t) ||
      t->table_n < 3 || static_cast<int>(t->table.size()) < 5 * t->table_n)
    return 0;
  const double R = t->d / 2.0, h = t->h, l = t->l, q2 = t->q / 2.0;
  Path p;
  switch (t->type) {
    case OUTIL_DRILL: {
      // A is the full point angle: 118 with R = 5 puts the cone's top at 5 / tan(59) = 3.0. Below
      // 2 the end is flat.
      double ha = t->A >= 2 ? t->A / 2.0 * kDeg : 90 * kDeg;
      p.to(0, 0);
      p.to(R, R / std::tan(ha));
      p.to(R, h);
      p.to(R, l);
      p.to(0, l);
      break;
    }
    case OUTIL_CONIC:
    case OUTIL_TYPE1: {
      // As the profile's cone: corner radius, angle, sweep, arc start, cone top.
      double rr = std::min(double(t->r), R), a = t->A * kDeg, s = 90 * kDeg - a;
      double x0 = a <= 0 ? R - rr : R - rr * std::cos(a), xt;
      if (x0 < 0) x0 = 0;
      if (t->A >= -80) {
        // The wall leaves the corner arc at a tangent; this is its radius at height h. With A = 0,
        // R = 5 and rr = 2, x0 = 3 and xt = 5.
        xt = std::tan(a) * (h - rr) + rr / std::cos(a) + x0;
      } else {
        // Near -90 degrees the cosine tends to 0, so a half circle and a vertical wall replace the
        // cone.
        s = kPi;
        xt = x0;
      }
      p.to(0, 0);
      p.arc(x0, rr, rr, -90 * kDeg, s);
      p.to(xt, h);
      if (t->type == OUTIL_CONIC) {
        p.to(q2, h);
        p.to(q2, l);
      } else {
        p.to(xt - 0.5, h);
        p.to(xt - 0.5, 2 * h);
        p.to(q2, 2 * h);
        p.to(q2, l);
      }
      p.to(0, l);
      break;
    }
    case OUTIL_3CUTS: {
      const double r = t->r, r1 = t->r1, r2 = t->r2, hr = t->hr;
      auto side = [&](double rx, double v) {
        // The angle at which a corner arc touches the side arc from within. For r = 20, r1 = 4 and
        // hr = 12 it is asin(8 / 16) = 30 degrees. 0 means the corner ends on a vertical wall.
        if (r > 1e-4 && r - rx > 1e-4 && r - rx > std::fabs(v)) return std::asin(v / (r - rx));
        return 0.0;
      };
      double b1 = side(r1, hr - r1), x1 = std::max(0.0, std::cos(b1) * (r - r1) - (r - R));
      double b2 = side(r2, (h - hr) - r2), x2 = std::max(0.0, std::cos(b2) * (r - r2) - (r - R));
      p.to(0, 0);
      p.arc(x1, r1, r1, -90 * kDeg, 90 * kDeg - b1);
      if (r > 1e-4) p.arc(R - r, hr, r, -b1, b1 + b2);
      p.arc(x2, h - r2, r2, b2, 90 * kDeg - b2);
      p.to(q2, h);
      p.to(q2, l);
      p.to(0, l);
      break;
    }
    case OUTIL_TYPE2: {
      double ha = t->A / 2.0 * kDeg;
      // R is reached at mid height: A = 90, R = 10 and h = 4 give 8 at both faces.
      double xb = ha <= 1e-4 || ha >= 90 * kDeg - 1e-4 ? R : R - (h / 2) / std::tan(ha);
      p.to(0, 0);
      p.to(xb, 0);
      p.to(R, h / 2);
      p.to(xb, h);
      p.to(q2, h);
      p.to(q2, l);
      p.to(0, l);
      break;
    }
    case OUTIL_TYPE3: {
      double a = t->A * kDeg, lim = (double(t->d) - t->q) / 2;
      // The fillet may not reach beyond R, so its radius is capped at the gap between neck and
      // cutter.
      double rr = t->r <= lim ? double(t->r) : lim, c = q2 + rr;
      double zt = rr / std::cos(a) + (R - c) * std::tan(a) + t->hr;
      p.to(0, 0);
      p.to(q2, 0);
      p.arc(c, t->hr, rr, kPi, a - 90 * kDeg);
      p.to(R, zt);
      if (zt < h) p.to(R, h);
      p.to(R, l);
      p.to(0, l);
      break;
    }
    default:
      return 0;
  }
  if (!close_bands(p, out)) return 0;
  // Rows hold five values, the last a cutting flag. The bottom is read from row 1, not row 0.
  const double* first = &t->table[5];
  const double* last = &t->table[5 * (t->table_n - 1)];
  out->top_noncut = last[4] < 0.5 ? 1 : 0;
  out->bottom_noncut = first[4] < 0.5 ? 1 : 0;
  return 1;
}

int usi_sweep_outline_holder(const OUTIL* t, USI_SWEEP_OUTLINE* out) {
  int n = t ? t->holder_profile_n : 0;
  if (n < 2 || static_cast<int>(t->holder_table.size()) < 5 * n) return 0;
  Path p;
  for (int i = 0; i < n; i++) {
    // Only radius and height, the row's first two values, are used.
    const double* q = &t->holder_table[5 * static_cast<size_t>(i)];
    p.to(q[0], q[1]);
  }
  if (!close_bands(p, out)) return 0;
  out->top_noncut = out->bottom_noncut = 1;
  return 1;
}
