// What the exact sweeps of the mills and of the other tools of revolution
// share: the moves' pieces in dexel space, what a pixel's line meets, the
// searches along a move, and the walk over the tiles that subtracts a
// move's pixels.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "stock/usi_remove.h"
#include "stock/usi_stock.h"
#include "stock/usi_sweep.h"

struct ECRAN;

namespace usi_sweep_geom {

constexpr double kPi = 3.14159265358979323846;
constexpr double kInf = 1e300;
constexpr int kPiecesCap = 1000;
constexpr int kArcSamples = 5;  // points of an arc piece whose reach is sure

// What a pixel's line meets: the interval from bottom up to top and the
// outward normal of the tool at the bottom (dexel axes).
struct Hit {
  double bottom = kInf, top = -kInf;
  // The top of the pixel's material: a bottom at or above it changes nothing.
  double limit = kInf;
  double n[3] = {0, 0, -1};
  void take_bottom(double z, double nx, double ny, double nz) {
    if (z < bottom) {
      bottom = z;
      n[0] = nx;
      n[1] = ny;
      n[2] = nz;
    }
  }
};

// Minimum of f over [a, b] by golden sections, f convex or unimodal there.
template <class F>
double golden_min(F f, double a, double b, int steps, double* at) {
  const double g = 0.6180339887498949;
  double x1 = b - g * (b - a), x2 = a + g * (b - a), f1 = f(x1), f2 = f(x2);
  for (int i = 0; i < steps; i++) {
    if (f1 <= f2) {
      b = x2;
      x2 = x1;
      f2 = f1;
      x1 = b - g * (b - a);
      f1 = f(x1);
    } else {
      a = x1;
      x1 = x2;
      f1 = f2;
      x2 = a + g * (b - a);
      f2 = f(x2);
    }
  }
  double fa = f(a), fb = f(b), best = f1, x = x1;
  if (f2 < best) best = f2, x = x2;
  if (fa < best) best = fa, x = a;
  if (fb < best) best = fb, x = b;
  *at = x;
  return best;
}

// Minimum of f over [a, b] from x0 inside, f(x0) = f0 finite, by Brent's
// parabolic steps (golden sections where a parabola does not fit); tol the
// spacing of the argument no longer worth telling apart. An arc's depth is
// smooth where it is least: a handful of steps reach what two dozen golden
// sections reach, each step a sine and a cosine. f may be kInf where the
// tool misses the pixel, away from x0 only. The least value, at *at.
template <class F>
double brent_min(F f, double a, double b, double x0, double f0, double tol, double* at) {
  const double cg = 0.3819660112501051;
  double x = x0, w = x0, v = x0, fx = f0, fw = f0, fv = f0, d = 0, e = 0;
  for (int it = 0; it < 100; it++) {
    const double xm = 0.5 * (a + b), tol2 = 2 * tol;
    if (std::fabs(x - xm) <= tol2 - 0.5 * (b - a)) break;
    bool parabola = false;
    if (std::fabs(e) > tol && fw < kInf && fv < kInf) {
      double r = (x - w) * (fx - fv), q = (x - v) * (fx - fw), p = (x - v) * q - (x - w) * r;
      q = 2 * (q - r);
      if (q > 0) p = -p;
      else q = -q;
      const double last = e;
      e = d;
      if (std::fabs(p) < std::fabs(0.5 * q * last) && p > q * (a - x) && p < q * (b - x)) {
        d = p / q;
        const double u = x + d;
        if (u - a < tol2 || b - u < tol2) d = xm >= x ? tol : -tol;
        parabola = true;
      }
    }
    if (!parabola) {
      e = x >= xm ? a - x : b - x;
      d = cg * e;
    }
    const double u = std::fabs(d) >= tol ? x + d : x + (d >= 0 ? tol : -tol);
    const double fu = f(u);
    if (fu <= fx) {
      if (u >= x) a = x;
      else b = x;
      v = w, fv = fw, w = x, fw = fx, x = u, fx = fu;
    } else {
      if (u < x) a = u;
      else b = u;
      if (fu <= fw || w == x) v = w, fv = fw, w = u, fw = fu;
      else if (fu <= fv || v == x || v == w) v = u, fv = fu;
    }
  }
  *at = x;
  return fx;
}

// ---- Axis along the view's depth ----------------------------------------

// A straight move from tip a to tip b (dexel space).
struct Line {
  double ax, ay, az, bx, by, bz, tx, ty, L;
};

// The move from a to b (dexel space), with its level length and direction.
inline Line line_between(const double a[3], const double b[3]) {
  Line g{a[0], a[1], a[2], b[0], b[1], b[2], 0, 0, 0};
  double dx = b[0] - a[0], dy = b[1] - a[1];
  g.L = std::sqrt(dx * dx + dy * dy);
  if (g.L >= 1e-6) g.tx = dx / g.L, g.ty = dy / g.L;
  return g;
}

// An arc piece: centre, radius, angle of the start, direction (+1 counter-
// clockwise in dexel axes), angle swept, tip depth at the start and its
// change per radian.
struct Arc {
  double cx, cy, Rp, th0, sigma, span, z0, k;
  // Unit vectors from the centre to the start and the end, and the ends.
  double sx, sy, ex, ey, ax, ay, bx, by;
  void ends() {
    sx = std::cos(th0);
    sy = std::sin(th0);
    ex = std::cos(th0 + sigma * span);
    ey = std::sin(th0 + sigma * span);
    ax = cx + Rp * sx;
    ay = cy + Rp * sy;
    bx = cx + Rp * ex;
    by = cy + Rp * ey;
  }
};

// An arc about the tool axis, seen along the view's depth, in n pieces of
// at most a quarter turn: its centre and radius in dexel space, the angle
// of its start, its turning sense there, and each piece's turn and depth.
struct ArcPieces {
  double c[3];
  double Rp, th0, sigma, piece, k_rad;
  int n;
  // Piece p, its ends set.
  Arc at(int p) const {
    Arc g{};
    g.cx = c[0];
    g.cy = c[1];
    g.Rp = Rp;
    g.th0 = th0 + sigma * piece * p;
    g.sigma = sigma;
    g.span = piece;
    g.z0 = z0 + k_rad * piece * p;
    g.k = k_rad;
    g.ends();
    return g;
  }
  // The box of piece g's trace, before the tool widens it.
  void box(const Arc& g, double* x0, double* y0, double* x1, double* y1) const {
    *x0 = kInf, *y0 = kInf, *x1 = -kInf, *y1 = -kInf;
    for (int i = 0; i <= 8; i++) {
      double ang = g.th0 + sigma * piece * i / 8;
      double x = c[0] + Rp * std::cos(ang), y = c[1] + Rp * std::sin(ang);
      *x0 = std::min(*x0, x), *x1 = std::max(*x1, x), *y0 = std::min(*y0, y), *y1 = std::max(*y1, y);
    }
  }
  double z0;
};

// The pieces of arc move mv from a to b (dexel space): as many as a quarter
// turn each asks and at least down_pieces, so that each goes down little
// enough for a pixel's stretches of one piece to give one interval.
ArcPieces arc_pieces(const ECRAN* v, const USI_SWEEP_MOVE* mv, const double a[3], const double b[3],
                     double down_pieces);

// What a row's pixels can take from a move: the stretches of x where the
// exact test may take a pixel (n of them), and within those the stretches
// where it surely does with the one interval `sure` (sure_n of them, in
// order; none where the intervals differ from pixel to pixel).
struct RowReach {
  int n = 0, sure_n = 0;
  double lo[2], hi[2];
  double sure_lo[kArcSamples], sure_hi[kArcSamples];
};

// The pixels of row py that an arc piece about (cx, cy) of radius Rp can
// cover with a tool of radius R: those within R of the circle, at most two
// stretches of x (the ring's hole between them), widened by a dexel so that
// rounding keeps every pixel the exact test takes.
void arc_row_reach(double cx, double cy, double Rp, double R, double py, RowReach* out);

// The angles [a, b] of the piece over which a tool of radius R covers the
// pixel, at most two stretches.
int arc_cover(double R, const Arc& g, double px, double py, double out[2][2]);

// ---- Axis off the view's depth ------------------------------------------

// A straight move (or one that turns its axis) sampled along its length:
// tips and unit axes in dexel space at both ends.
struct Tilt {
  double a[3], b[3], ua[3], ub[3];
  int turning;   // the axis changes over the move
  double Hcap;   // the tool's height that can reach the stock
  double Rext;   // its footprint's reach from the middle of its axis
  double t0, t1;  // the stretch of the move worked on
  int samples;    // over that stretch
  // An arc: the tip at t is o + cos(t phi) e1 + sin(t phi) e2 + t d, the
  // start turned about the arc's axis and what is left to the end (a
  // helix's rise) taken in proportion.
  int arc;
  double o[3], e1[3], e2[3], d[3], phi;
  // The tips and axes at the samples of the stretch, 6 doubles a sample,
  // when tilt_sample_piece has kept them: every pixel of the stretch reads
  // them, an arc's trigonometry done once.
  const double* kept = nullptr;
};

inline double dot3(const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; }

inline void tilt_at(const Tilt& g, double t, double c[3], double u[3]) {
  if (g.arc) {
    const double cs = std::cos(t * g.phi), sn = std::sin(t * g.phi);
    for (int i = 0; i < 3; i++) c[i] = g.o[i] + cs * g.e1[i] + sn * g.e2[i] + t * g.d[i];
  } else {
    for (int i = 0; i < 3; i++) c[i] = g.a[i] + t * (g.b[i] - g.a[i]);
  }
  if (!g.turning) {
    for (int i = 0; i < 3; i++) u[i] = g.ua[i];
    return;
  }
  double l = 0;
  for (int i = 0; i < 3; i++) {
    u[i] = g.ua[i] + t * (g.ub[i] - g.ua[i]);
    l += u[i] * u[i];
  }
  l = std::sqrt(l);
  for (int i = 0; i < 3; i++) u[i] /= l;
}

// A pixel's line seen from a straight move on a fixed axis u off the view's
// depth: the move D, the line's foot W0 from the start tip, their heights
// h0 and Du along u, and the parts across the axis of W0, of the depth
// direction and of D.
struct TiltLine {
  const double* u;
  double D[3], W0[3], h0, Du, uz, Wp[3], Ep[3], Dp[3];
};

inline TiltLine tilt_line(const Tilt& g, double px, double py) {
  TiltLine l;
  l.u = g.ua;
  const double* u = l.u;
  for (int i = 0; i < 3; i++) l.D[i] = g.b[i] - g.a[i];
  l.W0[0] = px - g.a[0];
  l.W0[1] = py - g.a[1];
  l.W0[2] = -g.a[2];
  l.h0 = dot3(l.W0, u);
  l.Du = dot3(l.D, u);
  l.uz = u[2];
  for (int i = 0; i < 3; i++) {
    l.Wp[i] = l.W0[i] - l.h0 * u[i];
    l.Ep[i] = (i == 2 ? 1.0 : 0.0) - l.uz * u[i];
    l.Dp[i] = l.D[i] - l.Du * u[i];
  }
  return l;
}

// The tips and axes of move mv from a to b in dexel space (a and b already
// projected), its arc if it has one; the least height its tip reaches in
// *zmin and the length it travels in *moved (across the depth for a
// straight move). same_fixed: the same axis at both ends is fixed, whatever
// the rounding of its two projections. False when an axis has no direction.
bool tilt_begin(const ECRAN* v, const USI_SWEEP_MOVE* mv, const double a[3], const double b[3], bool same_fixed,
                Tilt* g, double* zmin, double* moved);

// The pieces the move is worked in, a dexel of travel between samples and a
// few dozen samples a piece (an arc's a few hundred: the tool's reach spans
// many pieces otherwise), g->samples set. An arc's pieces go down at most
// drop each and turn at most a thirty-second of a turn: a pixel's line that
// passes by the hole of a ring cut off the view's depth meets the swept
// solid twice, at turns of the arc apart, with the island between; in
// pieces that short, the two meetings fall in pieces of their own, each
// one interval, except for slivers of the wall (0.1% of a steep deep ring
// in eighth turns, 0.003% in these).
int tilt_pieces(Tilt* g, double moved, double drop);

// How far an arc's trace bows out between the nine samples of a piece's box.
inline double tilt_piece_bow(const Tilt& g, int pieces) {
  if (!g.arc) return 0;
  const double rad = std::sqrt(dot3(g.e1, g.e1));
  return rad * (1 - std::cos(std::fabs(g.phi) / pieces / 16)) + 1e-9;
}

// The samples of the stretch [t0, t1] of g kept in out for tilt_pixel.
inline void tilt_sample_piece(Tilt* g, std::vector<double>* out) {
  out->resize(6 * static_cast<size_t>(g->samples + 1));
  const double dt = (g->t1 - g->t0) / g->samples;
  for (int s = 0; s <= g->samples; s++) tilt_at(*g, g->t0 + s * dt, out->data() + 6 * s, out->data() + 6 * s + 3);
  g->kept = out->data();
}

// The box of the middles of the tool's reach over the stretch [t0, t1] of
// g, from nine samples along it.
inline void tilt_piece_box(const Tilt& g, double* x0, double* y0, double* x1, double* y1) {
  *x0 = kInf, *y0 = kInf, *x1 = -kInf, *y1 = -kInf;
  for (int i = 0; i <= 8; i++) {
    double c[3], u[3];
    tilt_at(g, g.t0 + (g.t1 - g.t0) * i / 8.0, c, u);
    double mx = c[0] + 0.5 * g.Hcap * u[0], my = c[1] + 0.5 * g.Hcap * u[1];
    *x0 = std::min(*x0, mx), *x1 = std::max(*x1, mx), *y0 = std::min(*y0, my), *y1 = std::max(*y1, my);
  }
}

// The least bottom and greatest top over the samples of the move, refined
// between the neighbouring samples; a mill or a band of an outline, section()
// of either.
//
// Within a piece a pixel's line meets a convex tool over one stretch of
// samples, its bottom falling and then rising along it and its top rising
// and then falling: every kTiltStride-th sample is tried, and the best of
// those walked on to its neighbours while they are better, which lands on
// the sample the full scan would take. Where no tried sample meets the line
// (a meeting shorter than the stride, at the edge of the cut), and for a
// tool that is not convex, every sample is tried.
constexpr int kTiltStride = 4;

template <class Shape>
bool tilt_pixel(const Shape& m, const Tilt& g, double px, double py, Hit* hit) {
  int ns = g.samples;
  double c[3], u[3], lo, hi, n[3];
  double best_lo = kInf, best_hi = -kInf;
  int ilo = -1, ihi = -1;
  double R2 = g.Rext * g.Rext;
  const double t0 = g.t0, dt = (g.t1 - g.t0) / ns;
  // Sample s on the pixel's line, no normal: false out of reach or missed.
  auto sample = [&](int s, double* l, double* h) {
    double cc[3], uu[3];
    const double *cs = cc, *us = uu;
    if (g.kept) {
      cs = g.kept + 6 * s;
      us = cs + 3;
    } else {
      tilt_at(g, t0 + s * dt, cc, uu);
    }
    double mx = cs[0] + 0.5 * g.Hcap * us[0] - px, my = cs[1] + 0.5 * g.Hcap * us[1] - py;
    if (mx * mx + my * my > R2) return false;
    return section(m, g.Hcap, cs, us, px, py, l, h, nullptr);
  };
  auto take = [&](int s, double l, double h) {
    if (l < best_lo || (l == best_lo && s < ilo)) best_lo = l, ilo = s;
    if (h > best_hi || (h == best_hi && s < ihi)) best_hi = h, ihi = s;
  };
  auto scan = [&](int step) {
    for (int s = 0; s <= ns; s += step)
      if (sample(s, &lo, &hi)) take(s, lo, hi);
    if (step > 1 && ns % step && sample(ns, &lo, &hi)) take(ns, lo, hi);
  };
  // From the best sample on to the better neighbours, one way: the stretch
  // has one bottom (low) or one top.
  auto walk = [&](bool low) {
    const int& best = low ? ilo : ihi;
    const int from = best;
    for (int dir = -1; dir <= 1 && best == from; dir += 2)
      for (int s = from + dir; s >= 0 && s <= ns; s += dir) {
        const int was = best;
        if (!sample(s, &lo, &hi)) break;
        take(s, lo, hi);
        if (best == was) break;
      }
  };
  if (!Shape::kConvex || !usi_sweep_quick_samples || ns < 4 * kTiltStride) {
    scan(1);
  } else {
    scan(kTiltStride);
    if (ilo < 0) {
      scan(1);
    } else {
      walk(true);
      if (best_hi < hit->limit) walk(false);
    }
  }
  if (ilo < 0) return false;
  // Refined between the neighbouring samples; where the line misses the
  // tool the value is no candidate.
  auto refine = [&](int s, double sign, double* at) {
    double a = std::max(g.t0, t0 + (s - 1) * dt), b = std::min(g.t1, t0 + (s + 1) * dt);
    auto f = [&](double t) {
      double cc[3], uu[3], l, h;
      tilt_at(g, t, cc, uu);
      if (!section(m, g.Hcap, cc, uu, px, py, &l, &h, nullptr)) return kInf;
      return sign > 0 ? l : -h;
    };
    const double x0 = t0 + s * dt;
    // An arc by parabolic steps from the sample, to a hundred-thousandth of
    // the samples' spacing: the depth off by far less than a float's
    // rounding, in fewer steps than golden sections take, each a sine and a
    // cosine. The straight moves keep the 40 golden sections their stocks
    // were made with.
    if (g.arc) return brent_min(f, a, b, x0, sign > 0 ? best_lo : -best_hi, 1e-5 * dt, at);
    const double gr = 0.6180339887498949;
    double x1 = b - gr * (b - a), x2 = a + gr * (b - a), f1 = f(x1), f2 = f(x2);
    for (int i = 0; i < 40; i++) {
      if (f1 >= kInf && f2 >= kInf) {
        // The line meets the tool over one stretch, and the sample's end of
        // it: beyond a point that misses, on the far side from the sample,
        // nothing meets. A sample at the end of its piece keeps its side.
        if (x0 < x1) {
          b = x1;
        } else if (x0 > x2) {
          a = x2;
        } else {
          a = x1;
          b = x2;
        }
        x1 = b - gr * (b - a);
        x2 = a + gr * (b - a);
        f1 = f(x1);
        f2 = f(x2);
      } else if (f1 <= f2) {
        b = x2;
        x2 = x1;
        f2 = f1;
        x1 = b - gr * (b - a);
        f1 = f(x1);
      } else {
        a = x1;
        x1 = x2;
        f1 = f2;
        x2 = a + gr * (b - a);
        f2 = f(x2);
      }
    }
    *at = f1 <= f2 ? x1 : x2;
    return std::min(f1, f2);
  };
  double t;
  double v = refine(ilo, 1, &t);
  if (v < best_lo) {
    tilt_at(g, t, c, u);
    section(m, g.Hcap, c, u, px, py, &lo, &hi, n);
    best_lo = lo;
  } else {
    tilt_at(g, t0 + ilo * dt, c, u);
    section(m, g.Hcap, c, u, px, py, &lo, &hi, n);
  }
  hit->take_bottom(best_lo, n[0], n[1], n[2]);
  // A top at or above the pixel's material takes it all: a higher one
  // changes nothing.
  if (best_hi >= hit->limit) {
    hit->top = best_hi;
    return true;
  }
  v = refine(ihi, -1, &t);
  hit->top = std::max(best_hi, -v);
  return true;
}

// ---- A fixed axis off the view's depth, moved straight --------------------

// In the plane of (z, t), the pixel's depth z and the move's parameter t,
// the points where the line meets the tool at t form a convex region: a
// quadric Q(z, t) <= 0 (within the radius of the axis, or of the ball's
// centre) cut by strips lo <= cz z + ct t + c0 <= hi (0 <= t <= 1, the
// heights along the axis). Its lowest and highest z lie on its boundary:
// the quadric's own extremes, where the strips' lines meet the quadric, or
// where two lines meet.
struct Quadric {
  double zz, zt, tt, z, t, c;  // zz z^2 + 2 zt z t + tt t^2 + 2 z z + 2 t t + c
  double at(double Z, double T) const {
    return zz * Z * Z + 2 * zt * Z * T + tt * T * T + 2 * z * Z + 2 * t * T + c;
  }
};
struct Strip {
  double cz, ct, c0, lo, hi;
};

// Roots of a x^2 + 2 b x + c = 0.
inline int roots(double a, double b, double c, double out[2]) {
  if (std::fabs(a) < 1e-14) {
    if (std::fabs(b) < 1e-14) return 0;
    out[0] = -c / (2 * b);
    return 1;
  }
  double d = b * b - a * c;
  if (d < 0) return 0;
  double s = std::sqrt(d);
  out[0] = (-b - s) / a;
  out[1] = (-b + s) / a;
  return 2;
}

// The region's [*zlo, *zhi] and the t of its lowest point; false when empty.
bool region_extent(const Quadric& q, const Strip* st, int ns, double* zlo, double* zhi, double* tlo);

// ---- The removal ---------------------------------------------------------

struct Light {
  double l0, l1, l2, amb;
};

inline int32_t shade_of(const Light& l, const double n[3]) {
  double lit = l.amb + (1 - l.amb) * std::fabs(l.l0 * n[0] - l.l1 * n[1] + l.l2 * n[2]);
  int s = static_cast<int>(127.0 * lit);
  return s < 0 ? 0 : (s > 127 ? 127 : s);
}

// A point (model units) in dexel space.
void project(const ECRAN* v, const float p[3], double out[3]);

// A direction (model units) as a unit vector of dexel space.
bool project_dir(const ECRAN* v, const float p[3], const float d[3], double out[3]);

// The axis points along the view's depth.
bool axis_along_view(const ECRAN* v, const float axis[3]);

// The cosine of the axis with the view's depth; 0 for a null axis.
double axis_depth_cos(const ECRAN* v, const float axis[3]);
// An arc about the view's depth with the tool's axis along it at both ends:
// the one its own closed forms take.
bool arc_along_view(const ECRAN* v, const USI_SWEEP_MOVE* mv);

// Walks the tiles of the box [x0, x1] x [y0, y1] (dexels) whose material
// reaches above zlo, fills the spans with pix(px, py, &hit) and subtracts.
// reach(py, &r) gives the stretches of row py where pix can take a pixel,
// and those where it surely takes it with the interval of *sure.
template <class P, class Q>
int remove_pixels(BRUT3D* s, double x0, double y0, double x1, double y1, double zlo,
                  const Light& light, int32_t top_shade, int32_t bottom_mark, uint32_t ident,
                  uint8_t colour, float tol, double* S, P pix, Q reach, const Hit* sure) {
  auto tile_index = [](double v, int hi) {
    double t = std::floor(v / static_cast<double>(USI_BLOC_SIZE));
    return t < 0 ? 0 : (t > hi ? hi : static_cast<int>(t));
  };
  int c0 = tile_index(x0 - 1, s->columns - 1), c1 = tile_index(x1 + 1, s->columns - 1);
  int r0 = tile_index(y0 - 1, s->rows - 1), r1 = tile_index(y1 + 1, s->rows - 1);
  static USI_SPANS spans;
  int level = 0;
  // The sure pixels' interval as the exact test would give it.
  const float sure_bottom = sure ? static_cast<float>(sure->bottom) : 0;
  const float sure_top = sure ? static_cast<float>(sure->top) : 0;
  const int32_t sure_shade = sure ? shade_of(light, sure->n) | bottom_mark : 0;
  // A row whose pixels all took the sure interval is flat: the subtraction
  // takes that one interval rather than each pixel's words.
  spans.flat_top = sure_top;
  spans.flat_bottom = sure_bottom;
  spans.flat_top_shade = top_shade;
  spans.flat_bottom_shade = sure_shade;
  spans.ask_next = 1;
  // A row's reach, found once for the tiles along it.
  static std::vector<RowReach> reaches;
  static std::vector<uint8_t> reach_known;
  const int reach_y0 = r0 * USI_BLOC_SIZE;
  const size_t reach_n = static_cast<size_t>(r1 - r0 + 1) * USI_BLOC_SIZE;
  if (reaches.size() < reach_n) reaches.resize(reach_n);
  reach_known.assign(reach_n, 0);
  for (int r = r0; r <= r1; r++)
    for (int c = c0; c <= c1; c++) {
      BLOC* b = &s->tiles[r * s->columns + c];
      if (!b->active || !(b->zmax > zlo)) continue;
      usi_remove_stats.tiles_visited++;
      bool any = false;
      {
        USI_STAGE_TIMER timer(&usi_remove_stats.rasterise);
        int xa = std::max(0, static_cast<int>(std::floor(x0 - 1)) - b->x0);
        int xb = std::min(USI_BLOC_SIZE - 1, static_cast<int>(std::ceil(x1 + 1)) - b->x0);
        for (int y = 0; y < USI_BLOC_SIZE; y++) {
          BLOCROW& row = b->rows[y];
          spans.row_any[y] = 0;
          spans.row_flat[y] = 0;
          double py = b->y0 + y;
          if (!row.active || !(row.zmax > zlo) || py < y0 - 1 || py > y1 + 1 || xa > xb) continue;
          float z0 = 1e30f, z1 = -1e30f;
          int first = USI_BLOC_SIZE, last = -1;
          bool tested = false;  // a pixel took its own test's interval
          for (int x = 0; x < USI_BLOC_SIZE; x++) spans.used[y][x] = 0;
          const size_t at = static_cast<size_t>(b->y0 + y - reach_y0);
          if (!reach_known[at]) {
            reach(py, &reaches[at]);
            reach_known[at] = 1;
          }
          const RowReach& rr = reaches[at];
          // Columns of the row: within the box's, the bounds compared as
          // doubles before they become columns, so that far ones do not
          // overflow.
          auto column = [&](double v, int lo_col, int hi_col) {
            const double c = v - b->x0;
            return c <= lo_col ? lo_col : (c >= hi_col ? hi_col : static_cast<int>(c));
          };
          // The pixels of the sure stretches, [sa, sb] in turn.
          // (One spare pair that ends them.)
          int sure_a[kArcSamples + 1], sure_b[kArcSamples + 1];
          unsigned sure_n = 0;
          for (int k = 0; sure && k < rr.sure_n; k++) {
            sure_a[sure_n] = column(std::ceil(rr.sure_lo[k]), 0, USI_BLOC_SIZE);
            sure_b[sure_n] = column(std::floor(rr.sure_hi[k]), -1, USI_BLOC_SIZE - 1);
            if (sure_a[sure_n] <= sure_b[sure_n]) sure_n++;
          }
          sure_a[sure_n] = USI_BLOC_SIZE;
          sure_b[sure_n] = -1;
          unsigned k_sure = 0;
          int sa = sure_a[0], sb = sure_b[0];
          auto next_sure = [&] {
            if (k_sure < sure_n) k_sure++;
            sa = sure_a[k_sure];
            sb = sure_b[k_sure];
          };
          for (int k = 0; k < rr.n; k++) {
            const int xs = column(std::ceil(rr.lo[k]), xa, USI_BLOC_SIZE);
            const int xe = column(std::floor(rr.hi[k]), -1, xb);
            for (int x = xs; x <= xe; x++) {
              if (x >= sa && x <= sb) {
                // A sure stretch: only the stock's depth decides, and the
                // bounds take its one interval once for the whole run.
                const int end = std::min(xe, sb);
                int took = -1;
                for (; x <= end; x++) {
                  if (!usi_px_filled(row, x)) continue;
                  const float d = row.depth[x];
                  if (!(d > zlo) || !(sure_bottom < d)) continue;
                  spans.used[y][x] = 1;
                  spans.top[y][x] = sure_top;
                  spans.bottom[y][x] = sure_bottom;
                  spans.top_shade[y][x] = top_shade;
                  spans.bottom_shade[y][x] = sure_shade;
                  if (took < 0) first = std::min(first, x);
                  took = x;
                }
                if (took >= 0) {
                  z0 = std::min(z0, sure_bottom);
                  z1 = std::max(z1, sure_top);
                  last = took;
                }
                x--;  // the loop's step moves past the run
                continue;
              }
              if (!usi_px_filled(row, x)) continue;
              const float d = row.depth[x];
              if (!(d > zlo)) continue;
              while (x > sb && sa <= sb) next_sure();
              float bottom, top;
              int32_t shade;
              if (x >= sa && x <= sb) {
                bottom = sure_bottom;
                top = sure_top;
                shade = sure_shade;
              } else {
                Hit hit;
                hit.limit = d;
                if (!pix(static_cast<double>(b->x0 + x), py, &hit)) continue;
                bottom = static_cast<float>(hit.bottom);
                top = static_cast<float>(hit.top);
                shade = shade_of(light, hit.n) | bottom_mark;
                if (bottom < d) tested = true;
              }
              if (!(bottom < d)) continue;
              spans.used[y][x] = 1;
              spans.top[y][x] = top;
              spans.bottom[y][x] = bottom;
              spans.top_shade[y][x] = top_shade;
              spans.bottom_shade[y][x] = shade;
              z0 = std::min(z0, bottom);
              z1 = std::max(z1, top);
              first = std::min(first, x);
              last = x;
            }
          }
          if (last >= 0) {
            spans.row_any[y] = 1;
            spans.row_zmin[y] = z0;
            spans.row_zmax[y] = z1;
            spans.row_x0[y] = static_cast<uint8_t>(first);
            spans.row_x1[y] = static_cast<uint8_t>(last);
            spans.row_flat[y] = sure && !tested;
            any = true;
          }
        }
      }
      if (!any) continue;
      USI_STAGE_TIMER timer(&usi_remove_stats.subtract);
      int lv = usi_bloc_subtract_spans(s, b, &spans, ident, colour, tol, S);
      if (lv > level) level = lv;
    }
  return level;
}

// The removal of one move, set up before its pieces: the stock, the
// tolerance, the light, the move step's marks and the shade of the tool's
// top, the tool's colour and the move's ends in dexel space; and what the
// pieces add up to (the chips' volume, the level reached).
struct Removal {
  BRUT3D* s;
  float tol;
  Light light;
  int32_t top_shade, bottom_mark;
  uint32_t ident;
  uint8_t colour;
  double a[3], b[3];
  double S = 0.0;
  int level = 0;
  // remove_pixels over the box, unless all of its reach lies above the stock.
  template <class P, class Q>
  void run(double x0, double y0, double x1, double y1, double zlo, P pix, Q reach, const Hit* sure = nullptr) {
    if (!(zlo < s->zmax)) return;
    int l = remove_pixels(s, x0, y0, x1, y1, zlo, light, top_shade, bottom_mark, ident, colour, tol, &S, pix,
                          reach, sure);
    if (l > level) level = l;
  }
};

// The removal of move mv of tool k in the alert mode of its step (0 none,
// 1 all marked, 2 non-cutting surfaces marked), the tool's top and bottom
// cutting or not; s's view has a scale.
Removal removal_begin(BRUT3D* s, const USI_SWEEP_MOVE* mv, int top_noncut, int bottom_noncut, uint32_t ident,
                      int k, int mode);

// Every pixel of a row's columns: the moves other than arcs.
inline void whole_rows(double, RowReach* r) {
  r->lo[0] = -kInf;
  r->hi[0] = kInf;
  r->n = 1;
  r->sure_n = 0;
}

// A move off the view's depth removed stretch by stretch: the whole of it
// with closed(px, py, hit) when its intervals have a closed form, else its
// pieces with their samples kept, each pixel through sampled(px, py, hit).
template <class C, class S>
void tilt_remove(Removal& r, Tilt& g, int pieces, bool closed, double zlo, C closed_pixel, S sampled_pixel) {
  if (closed) pieces = 1;
  std::vector<double> kept;
  for (int p = 0; p < pieces; p++) {
    g.t0 = double(p) / pieces;
    g.t1 = double(p + 1) / pieces;
    double x0, y0, x1, y1;
    tilt_piece_box(g, &x0, &y0, &x1, &y1);
    if (!closed) tilt_sample_piece(&g, &kept);
    // Between the samples of the box the middle of a turning axis bows out
    // by less than a tenth of the tool's reach.
    double w = g.Rext + (g.turning ? 0.1 * g.Hcap : 0) + tilt_piece_bow(g, pieces);
    r.run(x0 - w, y0 - w, x1 + w, y1 + w, zlo,
          [&](double px, double py, Hit* h) { return closed ? closed_pixel(px, py, h) : sampled_pixel(px, py, h); },
          whole_rows);
  }
}

}  // namespace usi_sweep_geom
