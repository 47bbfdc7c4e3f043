#include "stock/usi_sweep.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/util2_vec.h"
#include "view/ecran_light.h"
#include "view/ecran_proj.h"
#include "geometry/outil_lib.h"
#include "stock/usi3_move.h"
#include "stock/usi3_poly.h"
#include "stock/usi_init.h"
#include "stock/usi_remove.h"
#include "stock/usi_stock.h"
#include "stock/usi_sweep_outline.h"

int usi_sweep_enabled = 1;
int usi_sweep_sampled = 0;
int usi_sweep_quick_arcs = 1;
int usi_sweep_quick_lateral = 1;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kInf = 1e300;
constexpr int kPiecesCap = 1000;
constexpr int kArcSamples = 5;  // points of an arc piece whose reach is sure

// The mill in dexel units: radius, corner, top, radius of the flat bottom.
struct Mill {
  double R, r, H, flat;
};

// Height of the mill's bottom above its tip at distance rho from the axis
// (rho <= R), and its slope there.
inline double bottom_at(const Mill& m, double rho, double* q_out = nullptr, double* h_out = nullptr) {
  if (m.r <= 0 || rho <= m.flat) {
    if (q_out) *q_out = 0;
    return 0;
  }
  double q = std::min(rho - m.flat, m.r);
  double h = std::sqrt(std::max(m.r * m.r - q * q, 0.0));
  if (q_out) *q_out = q;
  if (h_out) *h_out = h;
  return m.r - h;
}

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

// The tool's bottom with its normal at distance rho from an axis at (cx, cy)
// and tip depth cz, for pixel (px, py).
inline void bottom_hit(const Mill& m, double px, double py, double cx, double cy, double cz,
                       Hit* hit) {
  double fx = px - cx, fy = py - cy, rho = std::sqrt(fx * fx + fy * fy), q = 0, h = 0;
  double b = cz + bottom_at(m, rho, &q, &h);
  if (q <= 0 || rho <= 0) {
    hit->take_bottom(b, 0, 0, -1);
  } else {
    hit->take_bottom(b, q * fx / (rho * m.r), q * fy / (rho * m.r), -h / m.r);
  }
}

// ---- Axis along the view's depth ----------------------------------------

// A straight move from tip a to tip b (dexel space).
struct Line {
  double ax, ay, az, bx, by, bz, tx, ty, L;
};

bool line_pixel(const Mill& m, const Line& g, double px, double py, Hit* hit) {
  double R2 = m.R * m.R;
  if (g.L < 1e-6) {
    double fx = px - g.bx, fy = py - g.by;
    if (fx * fx + fy * fy > R2) return false;
    bottom_hit(m, px, py, g.bx, g.by, std::min(g.az, g.bz), hit);
    hit->top = std::max(g.az, g.bz) + m.H;
    return true;
  }
  double qx = px - g.ax, qy = py - g.ay;
  double u = qx * g.tx + qy * g.ty, e = qy * g.tx - qx * g.ty;
  if (std::fabs(e) > m.R) return false;
  double w = std::sqrt(R2 - e * e);
  double t0 = std::max((u - w) / g.L, 0.0), t1 = std::min((u + w) / g.L, 1.0);
  if (t0 > t1) return false;
  double dz = g.bz - g.az;
  hit->top = g.az + std::max(t0 * dz, t1 * dz) + m.H;
  // Below the flat bottom the tip's depth alone counts: the ends of the
  // stretch where the flat part covers the pixel.
  double tb;
  if (m.r <= 0) {
    tb = dz >= 0 ? t0 : t1;
  } else {
    if (g.az + std::min(t0 * dz, t1 * dz) >= hit->limit) return false;
    // A convex function of t: the corner over the distance to the trace.
    auto f = [&](double t) {
      double s = u - t * g.L;
      return t * dz + bottom_at(m, std::sqrt(e * e + s * s));
    };
    golden_min(f, t0, t1, 48, &tb);
  }
  bottom_hit(m, px, py, g.ax + tb * (g.bx - g.ax), g.ay + tb * (g.by - g.ay), g.az + tb * dz, hit);
  return true;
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

// A level piece (less than a half turn): the point of the arc nearest the
// pixel is the one at the pixel's angle when that lies within the piece,
// else the nearer end.
bool level_arc_pixel(const Mill& m, const Arc& g, double px, double py, Hit* hit) {
  double vx = px - g.cx, vy = py - g.cy;
  bool inside = g.sigma * (g.sx * vy - g.sy * vx) >= 0 && g.sigma * (vx * g.ey - vy * g.ex) >= 0;
  double d = std::sqrt(vx * vx + vy * vy), qx, qy;
  if (inside && d > 1e-9) {
    if (std::fabs(d - g.Rp) > m.R) return false;
    qx = g.cx + g.Rp * vx / d;
    qy = g.cy + g.Rp * vy / d;
  } else {
    double da = (px - g.ax) * (px - g.ax) + (py - g.ay) * (py - g.ay);
    double db = (px - g.bx) * (px - g.bx) + (py - g.by) * (py - g.by);
    if (std::min(da, db) > m.R * m.R) return false;
    qx = da <= db ? g.ax : g.bx;
    qy = da <= db ? g.ay : g.by;
  }
  hit->top = g.z0 + m.H;
  // A flat bottom is level wherever it covers the pixel: no slope to find.
  if (m.r <= 0 && usi_sweep_quick_arcs) {
    hit->take_bottom(g.z0 + 0.0, 0, 0, -1);
    return true;
  }
  bottom_hit(m, px, py, qx, qy, g.z0, hit);
  return true;
}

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
void arc_row_reach(double cx, double cy, double Rp, double R, double py, RowReach* out) {
  double dy = std::fabs(py - cy), far = Rp + R + 1, in = Rp - R - 1;
  out->n = 0;
  out->sure_n = 0;
  if (dy > far) return;
  double w = std::sqrt(far * far - dy * dy);
  if (in <= 0 || dy >= in) {
    out->lo[0] = cx - w;
    out->hi[0] = cx + w;
    out->n = 1;
    return;
  }
  double h = std::sqrt(in * in - dy * dy);
  out->lo[0] = cx - w;
  out->hi[0] = cx - h;
  out->lo[1] = cx + h;
  out->hi[1] = cx + w;
  out->n = 2;
}

// The pixels of row py within R, less a thousandth of a dexel, of one of the
// points (sx[i], sy[i]) of an arc piece: within R of the piece, which the
// exact test takes whatever its rounding. Their stretches, joined where they
// overlap, in order.
void arc_row_sure(const double* sx, const double* sy, int count, double R, double py,
                  RowReach* out) {
  const double in = R - 1e-3;
  double lo[kArcSamples], hi[kArcSamples];
  int n = 0;
  for (int i = 0; i < count; i++) {
    double dy = py - sy[i];
    if (!(std::fabs(dy) < in)) continue;
    double w = std::sqrt(in * in - dy * dy);
    // In order of their starts (a handful: insertion).
    int k = n++;
    for (; k > 0 && lo[k - 1] > sx[i] - w; k--) {
      lo[k] = lo[k - 1];
      hi[k] = hi[k - 1];
    }
    lo[k] = sx[i] - w;
    hi[k] = sx[i] + w;
  }
  int m = 0;
  for (int k = 0; k < n; k++) {
    if (m > 0 && lo[k] <= out->sure_hi[m - 1]) {
      out->sure_hi[m - 1] = std::max(out->sure_hi[m - 1], hi[k]);
    } else {
      out->sure_lo[m] = lo[k];
      out->sure_hi[m] = hi[k];
      m++;
    }
  }
  out->sure_n = m;
}

// The angles [a, b] of the piece over which the tool covers the pixel, at
// most two stretches.
int arc_cover(const Mill& m, const Arc& g, double px, double py, double out[2][2]) {
  double fx = px - g.cx, fy = py - g.cy, d = std::sqrt(fx * fx + fy * fy);
  if (std::fabs(d - g.Rp) > m.R) return 0;
  if (d < 1e-9 || g.Rp < 1e-9) {
    out[0][0] = 0;
    out[0][1] = g.span;
    return 1;
  }
  double c0 = (d * d + g.Rp * g.Rp - m.R * m.R) / (2 * d * g.Rp);
  if (c0 > 1) return 0;
  if (c0 <= -1) {
    out[0][0] = 0;
    out[0][1] = g.span;
    return 1;
  }
  double beta = std::acos(c0);
  // psi(theta) = psi_s + sigma theta, the tool's angle from the pixel's.
  double psi_s = std::remainder(g.th0 - std::atan2(fy, fx), 2 * kPi);
  int n = 0;
  for (int k = -1; k <= 1 && n < 2; k++) {
    double lo = -beta + 2 * kPi * k - psi_s, hi = beta + 2 * kPi * k - psi_s;
    if (g.sigma < 0) {
      double t = -lo;
      lo = -hi;
      hi = t;
    }
    lo = std::max(lo, 0.0);
    hi = std::min(hi, g.span);
    if (lo <= hi) {
      out[n][0] = lo;
      out[n][1] = hi;
      n++;
    }
  }
  return n;
}

bool arc_pixel(const Mill& m, const Arc& g, double px, double py, Hit* hit) {
  if (g.k == 0) return level_arc_pixel(m, g, px, py, hit);
  double cover[2][2];
  int n = arc_cover(m, g, px, py, cover);
  if (!n) return false;
  double fx = px - g.cx, fy = py - g.cy;
  double phi = std::atan2(fy, fx);
  auto centre = [&](double th, double* x, double* y) {
    double a = g.th0 + g.sigma * th;
    *x = g.cx + g.Rp * std::cos(a);
    *y = g.cy + g.Rp * std::sin(a);
  };
  auto depth = [&](double th) {
    double x, y;
    centre(th, &x, &y);
    double dx = px - x, dy = py - y;
    double rho = std::min(std::sqrt(dx * dx + dy * dy), m.R);
    return g.k * th + bottom_at(m, rho);
  };
  for (int i = 0; i < n; i++) {
    double a = cover[i][0], b = cover[i][1];
    hit->top = std::max(hit->top, g.z0 + std::max(g.k * a, g.k * b) + m.H);
    double th;
    if (m.r <= 0) {
      th = g.k >= 0 ? a : b;
    } else if (std::fabs(g.k) < 1e-12) {
      // Level: the tool nearest the pixel, where the angles meet.
      double psi = std::remainder(g.th0 - phi, 2 * kPi);
      double at = -g.sigma * psi;
      double best = -1, bd = kInf;
      for (int k = -1; k <= 1; k++) {
        double c = std::min(std::max(at + g.sigma * 2 * kPi * k, a), b), x, y;
        centre(c, &x, &y);
        double dd = (px - x) * (px - x) + (py - y) * (py - y);
        if (dd < bd) bd = dd, best = c;
      }
      th = best;
    } else {
      // A helix: the lowest of a few samples, then refined around it; not
      // where even the tip stays above the material.
      if (g.z0 + std::min(g.k * a, g.k * b) >= hit->limit) continue;
      const int ns = 8;
      double h = (b - a) / ns, bv = kInf, bt = a;
      for (int s = 0; s <= ns; s++) {
        double t = a + s * h, v = depth(t);
        if (v < bv) bv = v, bt = t;
      }
      golden_min(depth, std::max(a, bt - h), std::min(b, bt + h), 26, &th);
    }
    double x, y;
    centre(th, &x, &y);
    bottom_hit(m, px, py, x, y, g.z0 + g.k * th, hit);
  }
  return true;
}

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
};

inline void tilt_at(const Tilt& g, double t, double c[3], double u[3]) {
  for (int i = 0; i < 3; i++) c[i] = g.a[i] + t * (g.b[i] - g.a[i]);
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

// The tool with tip c and axis u on the line of pixel (px, py): [*lo, *hi]
// and the normal at *lo; false when the line misses it.
bool section(const Mill& m, double H, const double c[3], const double u[3], double px, double py,
             double* lo, double* hi, double n[3]) {
  double wx = px - c[0], wy = py - c[1];
  double h0 = wx * u[0] + wy * u[1], uz = u[2];
  double best_lo = kInf, best_hi = -kInf;
  // The side of the cylinder above the corner: within R of the axis.
  double hb = m.r;
  {
    double A = 1 - uz * uz, B = -2 * h0 * uz, C = wx * wx + wy * wy - h0 * h0 - m.R * m.R;
    double z0 = -kInf, z1 = kInf;
    bool ok = true;
    if (A < 1e-12) {
      ok = C <= 0;
    } else {
      double disc = B * B - 4 * A * C;
      if (disc < 0) {
        ok = false;
      } else {
        double sq = std::sqrt(disc);
        z0 = (-B - sq) / (2 * A);
        z1 = (-B + sq) / (2 * A);
      }
    }
    if (ok) {
      double zl = (hb - h0) / uz, zh = (H - h0) / uz;
      double l = std::max(z0, zl), h = std::min(z1, zh);
      if (l <= h) {
        best_lo = l;
        best_hi = h;
        if (zl >= z0) {
          n[0] = -u[0], n[1] = -u[1], n[2] = -u[2];
        } else {
          double hh = h0 + l * uz;
          double rx = wx - hh * u[0], ry = wy - hh * u[1], rz = l - hh * u[2];
          double rl = std::sqrt(rx * rx + ry * ry + rz * rz);
          if (rl > 0) n[0] = rx / rl, n[1] = ry / rl, n[2] = rz / rl;
        }
      }
    }
  }
  if (m.r > 0 && m.flat <= 0) {
    // The ball.
    double dx = wx - m.R * u[0], dy = wy - m.R * u[1], q = m.R * m.R - dx * dx - dy * dy;
    if (q >= 0) {
      double sq = std::sqrt(q), zc = m.R * uz;
      if (zc - sq < best_lo) {
        best_lo = zc - sq;
        n[0] = dx / m.R, n[1] = dy / m.R, n[2] = -sq / m.R;
      }
      best_hi = std::max(best_hi, zc + sq);
    }
  } else if (m.r > 0) {
    // The corner: within r of the flat disk at height r; a convex distance
    // along the line, inside the sphere of radius R about the disk's centre.
    double dx = wx - m.r * u[0], dy = wy - m.r * u[1], q = m.R * m.R - dx * dx - dy * dy;
    if (q >= 0) {
      double sq = std::sqrt(q), zc = m.r * uz;
      // g(z) = distance^2 - r^2, convex along the line, and its slope;
      // Newton's steps from either end of the sphere's chord, where g >= 0,
      // climb down to the roots without passing them.
      const double r2 = m.r * m.r, dhx = -uz * u[0], dhy = -uz * u[1], dhz = 1 - uz * u[2];
      auto g = [&](double z, double* slope) {
        double h = h0 + z * uz;
        double rx = wx - h * u[0], ry = wy - h * u[1], rz = z - h * u[2];
        double rho = std::sqrt(rx * rx + ry * ry + rz * rz), hr = h - m.r;
        double o = rho > m.flat ? rho - m.flat : 0;
        double drho = rho > 1e-12 ? (rx * dhx + ry * dhy + rz * dhz) / rho : 0;
        *slope = 2 * o * drho + 2 * hr * uz;
        return o * o + hr * hr - r2;
      };
      auto root = [&](double z, double dir, double* out) {
        for (int i = 0; i < 60; i++) {
          double d, v = g(z, &d);
          if (v <= 0) break;
          if (!(d * dir < 0)) return false;  // past the least distance: no root
          double step = -v / d;
          z += step;
          if (std::fabs(step) < 1e-7) break;
        }
        *out = z;
        return true;
      };
      double l, h;
      if (root(zc - sq, 1, &l) && root(zc + sq, -1, &h) && l <= h) {
        if (l < best_lo) {
          best_lo = l;
          // The normal off the nearest point of the disk.
          double hh = h0 + l * uz;
          double rx = wx - hh * u[0], ry = wy - hh * u[1], rz = l - hh * u[2];
          double rho = std::sqrt(rx * rx + ry * ry + rz * rz);
          double o = rho > m.flat ? (rho - m.flat) / rho : 0;
          double nx = rx * o + (hh - m.r) * u[0], ny = ry * o + (hh - m.r) * u[1],
                 nz = rz * o + (hh - m.r) * u[2];
          double nl = std::sqrt(nx * nx + ny * ny + nz * nz);
          if (nl > 0) n[0] = nx / nl, n[1] = ny / nl, n[2] = nz / nl;
        }
        best_hi = std::max(best_hi, h);
      }
    }
  }
  if (!(best_lo <= best_hi)) return false;
  *lo = c[2] + best_lo;
  *hi = c[2] + best_hi;
  return true;
}

// (A mill or a band of an outline: section() of either.)
template <class Shape>
bool tilt_pixel(const Shape& m, const Tilt& g, double px, double py, Hit* hit) {
  int ns = g.samples;
  double c[3], u[3], lo, hi, n[3];
  double best_lo = kInf, best_hi = -kInf;
  int ilo = -1, ihi = -1;
  double R2 = g.Rext * g.Rext;
  const double t0 = g.t0, dt = (g.t1 - g.t0) / ns;
  for (int s = 0; s <= ns; s++) {
    double t = t0 + s * dt;
    tilt_at(g, t, c, u);
    double mx = c[0] + 0.5 * g.Hcap * u[0] - px, my = c[1] + 0.5 * g.Hcap * u[1] - py;
    if (mx * mx + my * my > R2) continue;
    if (!section(m, g.Hcap, c, u, px, py, &lo, &hi, n)) continue;
    if (lo < best_lo) best_lo = lo, ilo = s;
    if (hi > best_hi) best_hi = hi, ihi = s;
  }
  if (ilo < 0) return false;
  // Refined between the neighbouring samples; where the line misses the
  // tool the value is no candidate.
  auto refine = [&](int s, double sign, double* at) {
    double a = std::max(g.t0, t0 + (s - 1) * dt), b = std::min(g.t1, t0 + (s + 1) * dt);
    auto f = [&](double t) {
      double cc[3], uu[3], l, h, nn[3];
      tilt_at(g, t, cc, uu);
      if (!section(m, g.Hcap, cc, uu, px, py, &l, &h, nn)) return kInf;
      return sign > 0 ? l : -h;
    };
    const double gr = 0.6180339887498949;
    double x1 = b - gr * (b - a), x2 = a + gr * (b - a), f1 = f(x1), f2 = f(x2);
    for (int i = 0; i < 40; i++) {
      if (f1 >= kInf && f2 >= kInf) {
        a = x1;
        b = x2;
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
bool region_extent(const Quadric& q, const Strip* st, int ns, double* zlo, double* zhi, double* tlo) {
  double lo = kInf, hi = -kInf, at_lo = 0;
  const double qeps = 1e-9 * (1 + std::fabs(q.c));
  auto feasible_t = [&](double Z, double* T) {
    // The t where every strip holds at Z (the middle of that stretch).
    double a = -kInf, b = kInf;
    for (int i = 0; i < ns; i++) {
      const Strip& s = st[i];
      double v = s.cz * Z + s.c0;
      if (std::fabs(s.ct) < 1e-14) {
        if (v < s.lo - 1e-9 || v > s.hi + 1e-9) return false;
        continue;
      }
      double p = (s.lo - v) / s.ct, r = (s.hi - v) / s.ct;
      if (p > r) std::swap(p, r);
      a = std::max(a, p);
      b = std::min(b, r);
    }
    if (a > b + 1e-12) return false;
    *T = a > -kInf ? (b < kInf ? 0.5 * (a + b) : a) : (b < kInf ? b : 0);
    return true;
  };
  auto take = [&](double Z, double T) {
    if (q.at(Z, T) > qeps) return;
    for (int i = 0; i < ns; i++) {
      double v = st[i].cz * Z + st[i].ct * T + st[i].c0;
      if (v < st[i].lo - 1e-9 || v > st[i].hi + 1e-9) return;
    }
    if (Z < lo) lo = Z, at_lo = T;
    if (Z > hi) hi = Z;
  };
  double r[2];
  // The quadric's extremes in z: dQ/dt = 0.
  if (q.tt > 1e-12) {
    double a = q.zz - q.zt * q.zt / q.tt, b = q.z - q.zt * q.t / q.tt, c = q.c - q.t * q.t / q.tt;
    int n = roots(a, b, c, r);
    for (int i = 0; i < n; i++) take(r[i], -(q.zt * r[i] + q.t) / q.tt);
  } else {
    int n = roots(q.zz, q.z, q.c, r);
    for (int i = 0; i < n; i++) {
      double T;
      if (feasible_t(r[i], &T)) take(r[i], T);
    }
  }
  // The strips' lines on the quadric, and their corners.
  for (int i = 0; i < ns; i++)
    for (double v : {st[i].lo, st[i].hi}) {
      const Strip& s = st[i];
      if (std::fabs(s.cz) < 1e-14) {
        // t fixed.
        double T = (v - s.c0) / s.ct;
        int n = roots(q.zz, q.zt * T + q.z, q.tt * T * T + 2 * q.t * T + q.c, r);
        for (int k = 0; k < n; k++) take(r[k], T);
      } else {
        // z = e0 + e1 t.
        double e0 = (v - s.c0) / s.cz, e1 = -s.ct / s.cz;
        double a = q.zz * e1 * e1 + 2 * q.zt * e1 + q.tt;
        double b = q.zz * e0 * e1 + q.zt * e0 + q.z * e1 + q.t;
        double c = q.zz * e0 * e0 + 2 * q.z * e0 + q.c;
        int n = roots(a, b, c, r);
        for (int k = 0; k < n; k++) take(e0 + e1 * r[k], r[k]);
      }
      for (int j = i + 1; j < ns; j++)
        for (double w : {st[j].lo, st[j].hi}) {
          const Strip& o = st[j];
          double det = s.cz * o.ct - s.ct * o.cz;
          if (std::fabs(det) < 1e-14) continue;
          double Z = ((v - s.c0) * o.ct - s.ct * (w - o.c0)) / det;
          double T = (s.cz * (w - o.c0) - (v - s.c0) * o.cz) / det;
          take(Z, T);
        }
    }
  if (!(lo <= hi)) return false;
  *zlo = lo;
  *zhi = hi;
  *tlo = at_lo;
  return true;
}

// A flat or ball end mill on a fixed axis u moved straight from tip a by
// D: the union of its ball's sweep and its cylinder's.
bool straight_tilt_pixel(const Mill& m, const Tilt& g, double px, double py, Hit* hit) {
  const double* u = g.ua;
  double D[3] = {g.b[0] - g.a[0], g.b[1] - g.a[1], g.b[2] - g.a[2]};
  double W0[3] = {px - g.a[0], py - g.a[1], -g.a[2]};
  auto dot = [](const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
  double h0 = dot(W0, u), Du = dot(D, u), uz = u[2];
  // The parts across the axis.
  double Wp[3], Ep[3], Dp[3];
  for (int i = 0; i < 3; i++) {
    Wp[i] = W0[i] - h0 * u[i];
    Ep[i] = (i == 2 ? 1.0 : 0.0) - uz * u[i];
    Dp[i] = D[i] - Du * u[i];
  }
  double best_lo = kInf, best_hi = -kInf, n[3] = {0, 0, -1};
  bool any = false;
  const Strip move{0, 1, 0, 0, 1};
  {
    // The cylinder above the ball (from the tip for the flat end).
    Quadric q{dot(Ep, Ep), -dot(Ep, Dp), dot(Dp, Dp), dot(Wp, Ep), -dot(Wp, Dp), dot(Wp, Wp) - m.R * m.R};
    Strip st[2] = {move, {uz, -Du, h0, m.r, g.Hcap}};
    double lo, hi, t;
    if (region_extent(q, st, 2, &lo, &hi, &t)) {
      any = true;
      best_lo = lo;
      best_hi = hi;
      double h = h0 + lo * uz - t * Du;
      if (h <= m.r + 1e-6 * (1 + m.r)) {
        n[0] = -u[0], n[1] = -u[1], n[2] = -u[2];
      } else {
        double rx = Wp[0] + lo * Ep[0] - t * Dp[0], ry = Wp[1] + lo * Ep[1] - t * Dp[1],
               rz = Wp[2] + lo * Ep[2] - t * Dp[2];
        double rl = std::sqrt(rx * rx + ry * ry + rz * rz);
        if (rl > 0) n[0] = rx / rl, n[1] = ry / rl, n[2] = rz / rl;
      }
    }
  }
  if (m.r > 0) {
    // The ball about R u above the tip.
    double V0[3] = {W0[0] - m.R * u[0], W0[1] - m.R * u[1], W0[2] - m.R * u[2]};
    double ez[3] = {0, 0, 1};
    Quadric q{1, -dot(ez, D), dot(D, D), V0[2], -dot(V0, D), dot(V0, V0) - m.R * m.R};
    double lo, hi, t;
    if (region_extent(q, &move, 1, &lo, &hi, &t)) {
      any = true;
      if (lo < best_lo) {
        best_lo = lo;
        for (int i = 0; i < 3; i++) n[i] = (V0[i] + (i == 2 ? lo : 0) - t * D[i]) / m.R;
      }
      best_hi = std::max(best_hi, hi);
    }
  }
  if (!any) return false;
  hit->take_bottom(best_lo, n[0], n[1], n[2]);
  hit->top = std::max(hit->top, best_hi);
  return true;
}

// ---- The removal ---------------------------------------------------------

struct Light {
  double l0, l1, l2, amb;
};

inline int32_t shade_of(const Light& l, const double n[3]) {
  double lit = l.amb + (1 - l.amb) * std::fabs(l.l0 * n[0] - l.l1 * n[1] + l.l2 * n[2]);
  int s = static_cast<int>(127.0 * lit);
  return s < 0 ? 0 : (s > 127 ? 127 : s);
}

void project(const ECRAN* v, const float p[3], double out[3]) {
  double a[3] = {p[0], p[1], p[2]};
  ecran_projeter_d(v, a, out);
}

// A direction (model units) as a unit vector of dexel space.
bool project_dir(const ECRAN* v, const float p[3], const float d[3], double out[3]) {
  double a[3], b[3];
  float q[3] = {p[0] + d[0], p[1] + d[1], p[2] + d[2]};
  project(v, p, a);
  project(v, q, b);
  double l = 0;
  for (int i = 0; i < 3; i++) {
    out[i] = b[i] - a[i];
    l += out[i] * out[i];
  }
  l = std::sqrt(l);
  if (!(l > 0)) return false;
  for (int i = 0; i < 3; i++) out[i] /= l;
  return true;
}

bool axis_along_view(const ECRAN* v, const float axis[3]) {
  const float* r = v->rot;
  double len = std::sqrt(double(axis[0]) * axis[0] + double(axis[1]) * axis[1] +
                         double(axis[2]) * axis[2]);
  if (!(len > 0)) return false;
  double c = (r[6] * axis[0] + r[7] * axis[1] + r[8] * axis[2]) / len;
  return c > 1 - 1e-7;
}

double axis_depth_cos(const ECRAN* v, const float axis[3]) {
  const float* r = v->rot;
  double len = std::sqrt(double(axis[0]) * axis[0] + double(axis[1]) * axis[1] +
                         double(axis[2]) * axis[2]);
  if (!(len > 0)) return 0;
  return (r[6] * axis[0] + r[7] * axis[1] + r[8] * axis[2]) / len;
}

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


// ---- Tools of revolution of any outline ---------------------------------

// A band of an outline in dexel units: its pieces, greatest radius, least
// and greatest heights, and the least height at the greatest radius.
struct Band {
  std::vector<USI_SWEEP_SEG> segs;
  double R, hmin, hmax, hR;
};

inline bool seg_wall(const USI_SWEEP_SEG& g) { return std::fabs(g.r1 - g.r0) < 1e-12; }

// The piece's height at radius rho within its range (not a wall).
inline double seg_h(const USI_SWEEP_SEG& g, double rho) {
  if (g.rad > 0) {
    double q = rho - g.cr, v = std::sqrt(std::max(g.rad * g.rad - q * q, 0.0));
    return g.h0 + g.h1 >= 2 * g.ch ? g.ch + v : g.ch - v;
  }
  return g.h0 + (rho - g.r0) * (g.h1 - g.h0) / (g.r1 - g.r0);
}

// The outward normal of the piece at (rho, h) in the plane of the axis.
inline void seg_normal(const USI_SWEEP_SEG& g, double rho, double h, double* nr, double* nh) {
  double a, b;
  if (g.rad > 0) {
    a = (rho - g.cr) / g.rad;
    b = (h - g.ch) / g.rad;
    if (g.inward) a = -a, b = -b;
  } else {
    // The outline turns counter-clockwise about the solid.
    a = g.h1 - g.h0;
    b = g.r0 - g.r1;
  }
  double l = std::sqrt(a * a + b * b);
  *nr = l > 0 ? a / l : 0;
  *nh = l > 0 ? b / l : -1;
}

// The band on a line at distance rho from its axis: [*lo, *hi] and the
// normal at *lo; false beyond its radius.
bool band_at(const Band& bd, double rho, double* lo, double* hi, double* nr, double* nh) {
  double l = kInf, h = -kInf;
  const USI_SWEEP_SEG* at = nullptr;
  double at_h = 0;
  for (const USI_SWEEP_SEG& g : bd.segs) {
    double rlo = std::min(g.r0, g.r1), rhi = std::max(g.r0, g.r1);
    if (rho < rlo - 1e-9 || rho > rhi + 1e-9) continue;
    double z0, z1;
    if (seg_wall(g)) {
      z0 = std::min(g.h0, g.h1);
      z1 = std::max(g.h0, g.h1);
    } else {
      z0 = z1 = seg_h(g, std::min(std::max(rho, rlo), rhi));
    }
    if (z0 < l) l = z0, at = &g, at_h = z0;
    h = std::max(h, z1);
  }
  if (!at) return false;
  *lo = l;
  *hi = h;
  seg_normal(*at, rho, at_h, nr, nh);
  return true;
}

// The normal in dexel space at the bottom of a tool whose axis passes (cx,
// cy), for pixel (px, py).
inline void band_hit(double nr, double nh, double px, double py, double cx, double cy, double z,
                     Hit* hit) {
  double fx = px - cx, fy = py - cy, rho = std::sqrt(fx * fx + fy * fy);
  if (rho > 1e-9)
    hit->take_bottom(z, nr * fx / rho, nr * fy / rho, nh);
  else
    hit->take_bottom(z, 0, 0, nh < 0 ? -1 : 1);
}

// A straight move along the view's depth axis: on the plane through the
// pixel's line and the move, at offset e from the trace, the tool at s
// along the move from the pixel puts its piece at height h(sqrt(e^2 + s^2)),
// seen on the line at C - m s + h. Each piece's least and greatest values
// lie at its ends, where the line passes its end circles, at the move's
// ends, or where the slope is m: in closed form for the cones, by a search
// on the arcs (convex or concave where the arc faces out).
bool band_line_pixel(const Band& bd, const Line& g, double px, double py, Hit* hit) {
  const double R = bd.R;
  double nr, nh;
  if (g.L < 1e-6) {
    double fx = px - g.bx, fy = py - g.by, rho = std::sqrt(fx * fx + fy * fy), lo, hi;
    if (rho > R || !band_at(bd, rho, &lo, &hi, &nr, &nh)) return false;
    band_hit(nr, nh, px, py, g.bx, g.by, std::min(g.az, g.bz) + lo, hit);
    hit->top = std::max(hit->top, std::max(g.az, g.bz) + hi);
    return true;
  }
  double qx = px - g.ax, qy = py - g.ay;
  double u = qx * g.tx + qy * g.ty, e = qy * g.tx - qx * g.ty, ae = std::fabs(e), e2 = e * e;
  if (ae > R) return false;
  double S = std::sqrt(R * R - e2), sa = std::max(u - g.L, -S), sb = std::min(u, S);
  if (sa > sb) return false;
  const double m = (g.bz - g.az) / g.L, C = g.az + m * u;
  if (m == 0 && usi_sweep_quick_lateral) {
    // Level: the band where it passes nearest the pixel gives both ends.
    double s0 = std::min(std::max(0.0, sa), sb), rho = std::sqrt(e2 + s0 * s0), lo, hi;
    if (!band_at(bd, std::min(rho, R), &lo, &hi, &nr, &nh)) return false;
    double t = (u - s0) / g.L;
    band_hit(nr, nh, px, py, g.ax + t * (g.bx - g.ax), g.ay + t * (g.by - g.ay), C + lo, hit);
    hit->top = std::max(hit->top, C + hi);
    return true;
  }
  if (C - m * (m >= 0 ? sb : sa) + bd.hmin >= hit->limit) {
    // Above the material throughout: only the top matters, and not here.
    return false;
  }
  double lo = kInf, hi = -kInf, lo_s = 0, lo_rho = 0, lo_h = 0;
  const USI_SWEEP_SEG* lo_seg = nullptr;
  auto take = [&](double s, double h, const USI_SWEEP_SEG& sg, double rho) {
    double z = C - m * s + h;
    if (z < lo) lo = z, lo_s = s, lo_seg = &sg, lo_rho = rho, lo_h = h;
    if (z > hi) hi = z;
  };
  for (const USI_SWEEP_SEG& sg : bd.segs) {
    double rlo = std::min(sg.r0, sg.r1), rhi = std::max(sg.r0, sg.r1);
    if (rhi < ae) continue;
    // Its end circles.
    for (int end = 0; end < 2; end++) {
      double r = end ? sg.r1 : sg.r0, h = end ? sg.h1 : sg.h0;
      if (r < ae) continue;
      double w = std::sqrt(r * r - e2);
      if (w >= sa && w <= sb) take(w, h, sg, r);
      if (-w >= sa && -w <= sb) take(-w, h, sg, r);
    }
    if (seg_wall(sg)) continue;
    auto at = [&](double s, double* rho) {
      *rho = std::min(std::max(std::sqrt(e2 + s * s), rlo), rhi);
      return seg_h(sg, *rho);
    };
    // The stretches of s within the piece's radii, on either side of the
    // nearest point.
    double slo = rlo > ae ? std::sqrt(rlo * rlo - e2) : 0, shi = std::sqrt(rhi * rhi - e2);
    const double ends[2][2] = {{std::max(sa, -shi), std::min(sb, -slo)},
                               {std::max(sa, slo), std::min(sb, shi)}};
    for (const auto& st : ends) {
      double p = st[0], q = st[1], rho, h;
      if (p > q) continue;
      h = at(p, &rho);
      take(p, h, sg, rho);
      h = at(q, &rho);
      take(q, h, sg, rho);
      if (m == 0 || sg.rad > 0) continue;
      // A cone: k sqrt(e^2 + s^2) - m s is extreme where s / rho = m / k.
      double k = (sg.h1 - sg.h0) / (sg.r1 - sg.r0);
      if (k == 0) continue;
      double c = m / k;
      if (std::fabs(c) >= 1) continue;
      double rs = ae / std::sqrt(1 - c * c), s = c * rs;
      if (s >= p && s <= q && rs >= rlo && rs <= rhi) take(s, seg_h(sg, rs), sg, rs);
    }
    if (m == 0 || !(sg.rad > 0)) continue;
    // An arc: monotone in its radius, the line's height is convex along the
    // move for a lower quarter facing out, concave for an upper one; any
    // other is sampled first.
    const bool out_side = sg.r0 + sg.r1 > 2 * sg.cr, lower = sg.h0 + sg.h1 < 2 * sg.ch;
    const int shape = out_side ? (lower ? 1 : -1) : 0;
    for (const auto& st : ends) {
      double p = st[0], q = st[1];
      if (!(p < q)) continue;
      for (int sign : {1, -1}) {
        if (shape == -sign) continue;
        auto f = [&](double s) {
          double rho;
          return sign * (C - m * s + at(s, &rho));
        };
        double a = p, b = q;
        if (shape == 0) {
          const int ns = 8;
          double hs = (q - p) / ns, bv = kInf, bs = p;
          for (int i = 0; i <= ns; i++) {
            double s = p + i * hs, v = f(s);
            if (v < bv) bv = v, bs = s;
          }
          a = std::max(p, bs - hs);
          b = std::min(q, bs + hs);
        }
        double s, rho;
        golden_min(f, a, b, 40, &s);
        double h = at(s, &rho);
        take(s, h, sg, rho);
      }
    }
  }
  if (!lo_seg) return false;
  seg_normal(*lo_seg, lo_rho, lo_h, &nr, &nh);
  double t = (u - lo_s) / g.L;
  band_hit(nr, nh, px, py, g.ax + t * (g.bx - g.ax), g.ay + t * (g.by - g.ay), lo, hit);
  hit->top = std::max(hit->top, hi);
  return true;
}

// The band with tip c and unit axis u on the line of pixel (px, py), as
// section() gives a mill's: on the line at depth c[2] + Z the height along
// the axis is h0 + uz Z and the squared distance from it A Z^2 + B Z + C;
// each piece's crossings of the line in closed form for cones and discs, by
// bisection for arcs. H is the mill's cap, unused: a band is whole.
bool section(const Band& bd, double, const double c[3], const double u[3], double px, double py,
             double* lo, double* hi, double n[3]) {
  const double wx = px - c[0], wy = py - c[1], uz = u[2];
  const double h0 = wx * u[0] + wy * u[1];
  const double A = 1 - uz * uz, B = -2 * h0 * uz, C = wx * wx + wy * wy - h0 * h0;
  double best_lo = kInf, best_hi = -kInf, lo_rho = 0, lo_h = 0;
  const USI_SWEEP_SEG* lo_seg = nullptr;
  auto take = [&](double Z, const USI_SWEEP_SEG& g) {
    double rho = std::sqrt(std::max(A * Z * Z + B * Z + C, 0.0));
    // Not where the arc's circle goes on beyond its quarter.
    if (g.rad > 0 && (rho < std::min(g.r0, g.r1) - 1e-6 || rho > std::max(g.r0, g.r1) + 1e-6)) return;
    if (Z < best_lo) best_lo = Z, lo_seg = &g, lo_rho = rho, lo_h = h0 + uz * Z;
    if (Z > best_hi) best_hi = Z;
  };
  for (const USI_SWEEP_SEG& g : bd.segs) {
    const double hlo = std::min(g.h0, g.h1), hhi = std::max(g.h0, g.h1);
    const double za = (hlo - h0) / uz, zb = (hhi - h0) / uz;
    const double rlo = std::min(g.r0, g.r1), rhi = std::max(g.r0, g.r1);
    if (hhi - hlo < 1e-12) {
      // A disc: one depth, within its radii.
      double r2 = A * za * za + B * za + C;
      if (r2 >= rlo * rlo - 1e-9 && r2 <= rhi * rhi + 1e-9) take(za, g);
      continue;
    }
    if (g.rad > 0) {
      auto f = [&](double Z) {
        double rho = std::sqrt(std::max(A * Z * Z + B * Z + C, 0.0)), h = h0 + uz * Z;
        return (rho - g.cr) * (rho - g.cr) + (h - g.ch) * (h - g.ch) - g.rad * g.rad;
      };
      const int ns = 8;
      double z0 = za, f0 = f(z0);
      for (int i = 1; i <= ns; i++) {
        double z1 = za + (zb - za) * i / ns, f1 = f(z1);
        if (f0 == 0) take(z0, g);
        if ((f0 < 0) != (f1 < 0) && f0 != 0) {
          double a = z0, b = z1, fa = f0;
          for (int k = 0; k < 50; k++) {
            double mz = 0.5 * (a + b), fm = f(mz);
            if ((fm < 0) == (fa < 0)) a = mz, fa = fm;
            else b = mz;
          }
          take(0.5 * (a + b), g);
        }
        z0 = z1;
        f0 = f1;
      }
      if (f0 == 0) take(z0, g);
      continue;
    }
    // A cone or cylinder: rho = al + be Z on the line, squared.
    const double q = (g.r1 - g.r0) / (g.h1 - g.h0), al = g.r0 + (h0 - g.h0) * q, be = uz * q;
    double r[2];
    int k = roots(A - be * be, 0.5 * (B - 2 * al * be), C - al * al, r);
    for (int i = 0; i < k; i++)
      if (r[i] >= za - 1e-9 && r[i] <= zb + 1e-9 && al + be * r[i] >= -1e-9) take(r[i], g);
  }
  if (!lo_seg) return false;
  double nr, nh;
  seg_normal(*lo_seg, lo_rho, lo_h, &nr, &nh);
  double wz = best_lo, ex = wx - lo_h * u[0], ey = wy - lo_h * u[1], ez = wz - lo_h * u[2];
  double el = std::sqrt(ex * ex + ey * ey + ez * ez);
  for (int i = 0; i < 3; i++) n[i] = nh * u[i];
  if (el > 1e-9) n[0] += nr * ex / el, n[1] += nr * ey / el, n[2] += nr * ez / el;
  *lo = c[2] + best_lo;
  *hi = c[2] + best_hi;
  return true;
}

// A band of straight pieces on a fixed axis u off the view's depth, moved
// straight from tip a by D: the union of its frusta's sweeps, each frustum
// the quadric rho <= c0 + cz z + ct t within its heights, as the mills'
// cylinder is (its discs lie on the frusta's faces).
bool band_straight_tilt_pixel(const Band& bd, const Tilt& g, double px, double py, Hit* hit) {
  const double* u = g.ua;
  double D[3] = {g.b[0] - g.a[0], g.b[1] - g.a[1], g.b[2] - g.a[2]};
  double W0[3] = {px - g.a[0], py - g.a[1], -g.a[2]};
  auto dot = [](const double* x, const double* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
  double h0 = dot(W0, u), Du = dot(D, u), uz = u[2];
  double Wp[3], Ep[3], Dp[3];
  for (int i = 0; i < 3; i++) {
    Wp[i] = W0[i] - h0 * u[i];
    Ep[i] = (i == 2 ? 1.0 : 0.0) - uz * u[i];
    Dp[i] = D[i] - Du * u[i];
  }
  const double EE = dot(Ep, Ep), ED = dot(Ep, Dp), DD = dot(Dp, Dp), WE = dot(Wp, Ep),
               WD = dot(Wp, Dp), WW = dot(Wp, Wp);
  const Strip move{0, 1, 0, 0, 1};
  double best_lo = kInf, best_hi = -kInf, lo_t = 0;
  const USI_SWEEP_SEG* lo_seg = nullptr;
  for (const USI_SWEEP_SEG& sg : bd.segs) {
    if (std::fabs(sg.h1 - sg.h0) < 1e-12) continue;
    const double q = (sg.r1 - sg.r0) / (sg.h1 - sg.h0);
    const double c0 = sg.r0 + (h0 - sg.h0) * q, cz = q * uz, ct = -q * Du;
    Quadric Q{EE - cz * cz, -ED - cz * ct, DD - ct * ct, WE - c0 * cz, -WD - c0 * ct, WW - c0 * c0};
    Strip st[2] = {move, {uz, -Du, h0, std::min(sg.h0, sg.h1), std::max(sg.h0, sg.h1)}};
    double lo, hi, t;
    if (!region_extent(Q, st, 2, &lo, &hi, &t)) continue;
    if (lo < best_lo) best_lo = lo, lo_t = t, lo_seg = &sg;
    best_hi = std::max(best_hi, hi);
  }
  if (!lo_seg) return false;
  // The normal: the frustum's bottom face, or its side.
  double n[3], h = h0 + best_lo * uz - lo_t * Du;
  if (h <= std::min(lo_seg->h0, lo_seg->h1) + 1e-6 * (1 + std::fabs(h))) {
    for (int i = 0; i < 3; i++) n[i] = -u[i];
  } else {
    double rv[3], rl = 0, nr, nh;
    for (int i = 0; i < 3; i++) {
      rv[i] = Wp[i] + best_lo * Ep[i] - lo_t * Dp[i];
      rl += rv[i] * rv[i];
    }
    rl = std::sqrt(rl);
    seg_normal(*lo_seg, rl, h, &nr, &nh);
    for (int i = 0; i < 3; i++) n[i] = nh * u[i] + (rl > 1e-9 ? nr * rv[i] / rl : 0);
  }
  hit->take_bottom(best_lo, n[0], n[1], n[2]);
  hit->top = std::max(hit->top, best_hi);
  return true;
}

// The band below height H along its axis, closed by a disc there; false
// when none of it lies below.
bool band_below(const Band& bd, double H, Band* out) {
  if (!(bd.hmin < H)) return false;
  *out = bd;
  if (bd.hmax <= H) return true;
  out->segs.clear();
  out->hmax = H;
  for (USI_SWEEP_SEG g : bd.segs) {
    if (g.h1 <= H) {
      out->segs.push_back(g);
      continue;
    }
    if (g.h0 < H) {
      double r;
      if (g.rad > 0) {
        double q = std::sqrt(std::max(g.rad * g.rad - (H - g.ch) * (H - g.ch), 0.0));
        r = g.r0 + g.r1 >= 2 * g.cr ? g.cr + q : g.cr - q;
      } else {
        r = g.r0 + (H - g.h0) * (g.r1 - g.r0) / (g.h1 - g.h0);
      }
      g.r1 = r;
      g.h1 = H;
      out->segs.push_back(g);
    }
    double r = out->segs.empty() ? 0 : out->segs.back().r1;
    out->segs.push_back({r, H, 0, H, 0, 0, 0, 0});
    break;
  }
  return true;
}

// An arc piece about the tool axis: level, the band nearest the pixel
// gives both ends; down a helix, the least bottom and greatest top over the
// angles that cover the pixel, sampled and then refined.
bool band_arc_pixel(const Band& bd, const Arc& g, double px, double py, Hit* hit) {
  const Mill reach{bd.R, 0, bd.hmax, bd.R};
  double nr, nh, lo, hi;
  auto centre = [&](double th, double* x, double* y) {
    double a = g.th0 + g.sigma * th;
    *x = g.cx + g.Rp * std::cos(a);
    *y = g.cy + g.Rp * std::sin(a);
  };
  auto rho_at = [&](double th) {
    double x, y;
    centre(th, &x, &y);
    return std::min(std::sqrt((px - x) * (px - x) + (py - y) * (py - y)), bd.R);
  };
  if (g.k == 0) {
    double vx = px - g.cx, vy = py - g.cy;
    bool inside = g.sigma * (g.sx * vy - g.sy * vx) >= 0 && g.sigma * (vx * g.ey - vy * g.ex) >= 0;
    double d = std::sqrt(vx * vx + vy * vy), qx, qy;
    if (inside && d > 1e-9) {
      qx = g.cx + g.Rp * vx / d;
      qy = g.cy + g.Rp * vy / d;
    } else {
      double da = (px - g.ax) * (px - g.ax) + (py - g.ay) * (py - g.ay);
      double db = (px - g.bx) * (px - g.bx) + (py - g.by) * (py - g.by);
      qx = da <= db ? g.ax : g.bx;
      qy = da <= db ? g.ay : g.by;
    }
    double rho = std::sqrt((px - qx) * (px - qx) + (py - qy) * (py - qy));
    if (rho > bd.R || !band_at(bd, rho, &lo, &hi, &nr, &nh)) return false;
    band_hit(nr, nh, px, py, qx, qy, g.z0 + lo, hit);
    hit->top = std::max(hit->top, g.z0 + hi);
    return true;
  }
  double cover[2][2];
  int n = arc_cover(reach, g, px, py, cover);
  if (!n) return false;
  auto bottom = [&](double th) {
    double l, h, a, b;
    band_at(bd, rho_at(th), &l, &h, &a, &b);
    return g.k * th + l;
  };
  auto top = [&](double th) {
    double l, h, a, b;
    band_at(bd, rho_at(th), &l, &h, &a, &b);
    return -(g.k * th + h);
  };
  auto search = [&](auto f, double a, double b) {
    const int ns = 8;
    double hs = (b - a) / ns, bv = kInf, bt = a;
    for (int s = 0; s <= ns; s++) {
      double t = a + s * hs, v = f(t);
      if (v < bv) bv = v, bt = t;
    }
    double th;
    golden_min(f, std::max(a, bt - hs), std::min(b, bt + hs), 26, &th);
    return f(th) <= bv ? th : bt;
  };
  bool any = false;
  for (int i = 0; i < n; i++) {
    double a = cover[i][0], b = cover[i][1];
    double tt = search(top, a, b);
    hit->top = std::max(hit->top, g.z0 - top(tt));
    if (g.z0 + std::min(g.k * a, g.k * b) + bd.hmin >= hit->limit) continue;
    double th = search(bottom, a, b), x, y;
    centre(th, &x, &y);
    if (!band_at(bd, rho_at(th), &lo, &hi, &nr, &nh)) continue;
    band_hit(nr, nh, px, py, x, y, g.z0 + g.k * th + lo, hit);
    any = true;
  }
  return any;
}

}  // namespace

int usi_sweep_tool(const OUTIL* T, USI_SWEEP_TOOL* out) {
  if (!T || T->type != OUTIL_MILL || !T->built || T->table_n < 4 ||
      static_cast<int>(T->table.size()) < 5 * T->table_n)
    return 0;
  float R = T->d / 2, r = T->r;
  if (!(R > 0) || !std::isfinite(R) || !(r >= 0) || r > R + 1e-4f) return 0;
  if (r > R) r = R;
  const double* last = &T->table[5 * (T->table_n - 1)];
  const double* first = &T->table[5];
  double top = last[1];
  if (!(top > std::max(2.0 * r, 1e-3 * R)) || last[0] > 1e-9 || !std::isfinite(top)) return 0;
  for (int i = 0; i < T->table_n; i++) {
    const double* p = &T->table[5 * i];
    if (p[0] > R + 1e-6 || p[1] > top + 1e-9 || p[1] < -1e-9) return 0;
  }
  *out = {R, r, static_cast<float>(top), last[4] < 0.5 ? 1 : 0, first[4] < 0.5 ? 1 : 0};
  return 1;
}

int usi_sweep_fits(const BRUT3D* s, const USI_SWEEP_MOVE* mv) {
  if (!s) return 0;
  const ECRAN* v = &s->view;
  if (mv->centre) {
    if (!axis_along_view(v, mv->axis_from) || !axis_along_view(v, mv->axis_to)) return 0;
    double c = std::fabs(axis_depth_cos(v, mv->arc_axis));
    return c > 1 - 1e-6 && std::isfinite(mv->angle) ? 1 : 0;
  }
  // Axes that lean far from the depth would meet a pixel's line twice.
  return axis_depth_cos(v, mv->axis_from) > 0.2 && axis_depth_cos(v, mv->axis_to) > 0.2 ? 1 : 0;
}

int usi_sweep_remove(BRUT3D* s, const USI_SWEEP_TOOL* tool, const USI_SWEEP_MOVE* mv,
                     uint32_t ident, int k, int mode, double* volume) {
  if (!s || s->state == 0 || !s->tiles) return 0;
  if (!usi_sweep_fits(s, mv)) return -1;
  double sc = s->view.scale;
  if (!(sc > 0)) return 0;
  s->ident = ident;
  const ECRAN* v = &s->view;
  float tol = static_cast<float>(usi_tol * sc / 50.0);
  Mill m{tool->R * sc, tool->r * sc, tool->top * sc, (tool->R - tool->r) * sc};
  if (m.flat < 0) m.flat = 0;
  float lv[4];
  ecran_lumiere_get(lv);
  Light light{lv[0], lv[1], lv[2], lv[3]};
  auto lit = [&](const float n[3]) {
    int x = static_cast<int>(127.0f * ecran_eclairement(v, n));
    return static_cast<int32_t>(x < 0 ? 0 : (x > 127 ? 127 : x));
  };
  bool mark_top = mode == 1 || (mode == 2 && (mv->cls == 3 || mv->cls == 5 || tool->top_noncut));
  int32_t top_mark = mark_top ? USI_SHADE_ALERT : 0;
  int32_t bottom_mark = (mode == 1 || (mode == 2 && tool->bottom_noncut)) ? USI_SHADE_ALERT : 0;
  int32_t top_shade = lit(mv->axis_to) | top_mark;
  uint8_t colour = usi_tool_colour(k);
  double a[3], b[3];
  {
    USI_STAGE_TIMER timer(&usi_remove_stats.project);
    project(v, mv->from, a);
    project(v, mv->to, b);
  }
  double S = 0.0;
  int level = 0;
  // Every pixel of a row's columns: the moves other than arcs.
  auto whole_rows = [](double, RowReach* r) {
    r->lo[0] = -kInf;
    r->hi[0] = kInf;
    r->n = 1;
    r->sure_n = 0;
  };
  auto run = [&](double x0, double y0, double x1, double y1, double zlo, auto pix,
                 auto reach, const Hit* sure = nullptr) {
    if (!(zlo < s->zmax)) return;
    int l = remove_pixels(s, x0, y0, x1, y1, zlo, light, top_shade, bottom_mark, ident, colour,
                          tol, &S, pix, reach, sure);
    if (l > level) level = l;
  };
  if (mv->centre) {
    // An arc about the tool axis, in pieces of at most a quarter turn, each
    // going down less than half the tool above its corner, so that every
    // pixel's stretches of one piece give one interval.
    double c[3], dz = b[2] - a[2];
    project(v, mv->centre, c);
    double rx = a[0] - c[0], ry = a[1] - c[1], Rp = std::sqrt(rx * rx + ry * ry);
    double th0 = std::atan2(ry, rx), span = std::fabs(double(mv->angle));
    // The turning sense in dexel axes, from a point a little way round.
    float e[3] = {mv->from[0] - mv->centre[0], mv->from[1] - mv->centre[1],
                  mv->from[2] - mv->centre[2]};
    float step = static_cast<float>(std::min(span, kPi / 2) / 2) * (mv->angle < 0 ? -1.0f : 1.0f);
    util2_rotate_vec(mv->arc_axis, step, e);
    float mid[3] = {mv->centre[0] + e[0], mv->centre[1] + e[1], mv->centre[2] + e[2]};
    double q[3];
    project(v, mid, q);
    double sigma = rx * (q[1] - c[1]) - ry * (q[0] - c[0]) >= 0 ? 1.0 : -1.0;
    double n1 = std::ceil(span / (kPi / 2)), n2 = std::ceil(std::fabs(dz) / (0.5 * (m.H - m.r)));
    int n = static_cast<int>(std::min(double(kPiecesCap), std::max({1.0, n1, n2})));
    double piece = span / n, k_rad = span > 0 ? dz / span : 0;
    // Depths within a thousandth of a dexel count as level.
    if (std::fabs(dz) < 1e-3) k_rad = 0;
    for (int p = 0; p < n; p++) {
      Arc g{};
      g.cx = c[0];
      g.cy = c[1];
      g.Rp = Rp;
      g.th0 = th0 + sigma * piece * p;
      g.sigma = sigma;
      g.span = piece;
      g.z0 = a[2] + k_rad * piece * p;
      g.k = k_rad;
      g.ends();
      // The box of the piece's trace, widened by the tool.
      double x0 = kInf, y0 = kInf, x1 = -kInf, y1 = -kInf;
      for (int i = 0; i <= 8; i++) {
        double ang = g.th0 + sigma * piece * i / 8;
        double x = c[0] + Rp * std::cos(ang), y = c[1] + Rp * std::sin(ang);
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
      double w = m.R + Rp * (1 - std::cos(piece / 16)) + 1;
      double zlo = std::min(g.z0, g.z0 + g.k * piece);
      // A flat mill going level covers what lies within its radius of the
      // piece with one interval: the pixels surely within take it without
      // their test.
      const bool flat_level = usi_sweep_quick_arcs && m.r <= 0 && g.k == 0;
      double sx[kArcSamples], sy[kArcSamples];
      Hit sure;
      if (flat_level) {
        for (int i = 0; i < kArcSamples; i++) {
          double ang = g.th0 + sigma * piece * i / (kArcSamples - 1);
          sx[i] = c[0] + Rp * std::cos(ang);
          sy[i] = c[1] + Rp * std::sin(ang);
        }
        sure.top = g.z0 + m.H;
        sure.take_bottom(g.z0 + 0.0, 0, 0, -1);
      }
      run(x0 - w, y0 - w, x1 + w, y1 + w, zlo,
          [&](double px, double py, Hit* h) { return arc_pixel(m, g, px, py, h); },
          [&](double py, RowReach* r) {
            if (!usi_sweep_quick_arcs) return whole_rows(py, r);
            arc_row_reach(g.cx, g.cy, g.Rp, m.R, py, r);
            if (flat_level && r->n) arc_row_sure(sx, sy, kArcSamples, m.R, py, r);
          },
          flat_level ? &sure : nullptr);
    }
  } else if (axis_along_view(v, mv->axis_from) && axis_along_view(v, mv->axis_to)) {
    Line g{a[0], a[1], a[2], b[0], b[1], b[2], 0, 0, 0};
    double dx = b[0] - a[0], dy = b[1] - a[1];
    g.L = std::sqrt(dx * dx + dy * dy);
    if (g.L >= 1e-6) g.tx = dx / g.L, g.ty = dy / g.L;
    run(std::min(a[0], b[0]) - m.R, std::min(a[1], b[1]) - m.R, std::max(a[0], b[0]) + m.R,
        std::max(a[1], b[1]) + m.R, std::min(a[2], b[2]),
        [&](double px, double py, Hit* h) { return line_pixel(m, g, px, py, h); }, whole_rows);
  } else {
    Tilt g{};
    for (int i = 0; i < 3; i++) g.a[i] = a[i], g.b[i] = b[i];
    if (!project_dir(v, mv->from, mv->axis_from, g.ua) || !project_dir(v, mv->to, mv->axis_to, g.ub))
      return 0;
    double du = 0;
    for (int i = 0; i < 3; i++) du += (g.ub[i] - g.ua[i]) * (g.ub[i] - g.ua[i]);
    g.turning = du > 1e-14 ? 1 : 0;
    // Only the part of the tool below the stock's top can cut: its top is
    // held where the whole of it lies above.
    double uz = std::min(g.ua[2], g.ub[2]), side = m.R * std::sqrt(std::max(0.0, 1 - uz * uz));
    double need = (s->zmax - std::min(a[2], b[2]) + side) / uz + 1;
    g.Hcap = std::min(m.H, std::max(need, 2 * m.r + 1));
    double lean = std::sqrt(std::max(0.0, 1 - uz * uz));
    g.Rext = m.R + 0.5 * g.Hcap * lean + 1;
    double moved = std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1])) +
                   g.Hcap * std::sqrt(du);
    // Sampled a dexel of travel apart, in stretches of a few dozen samples
    // so that each pixel looks only at the stretches that pass near it.
    const int per = 48;
    double total = std::min(1e6, std::max(2.0, std::ceil(moved)));
    int pieces = static_cast<int>(std::min(double(kPiecesCap), std::ceil(total / per)));
    g.samples = static_cast<int>(std::ceil(total / pieces));
    double zlo = std::min(a[2], b[2]) - side - m.R;
    // A flat or ball end on a fixed axis has its intervals in closed form.
    bool closed = !g.turning && (m.r <= 0 || m.flat <= 0) && !usi_sweep_sampled;
    if (closed) pieces = 1;
    for (int p = 0; p < pieces; p++) {
      g.t0 = double(p) / pieces;
      g.t1 = double(p + 1) / pieces;
      double x0 = kInf, y0 = kInf, x1 = -kInf, y1 = -kInf;
      for (int i = 0; i <= 8; i++) {
        double c[3], u[3];
        tilt_at(g, g.t0 + (g.t1 - g.t0) * i / 8.0, c, u);
        double mx = c[0] + 0.5 * g.Hcap * u[0], my = c[1] + 0.5 * g.Hcap * u[1];
        x0 = std::min(x0, mx), x1 = std::max(x1, mx), y0 = std::min(y0, my), y1 = std::max(y1, my);
      }
      // Between the samples of the box the middle of a turning axis bows out
      // by less than a tenth of the tool's reach.
      double w = g.Rext + (g.turning ? 0.1 * g.Hcap : 0);
      run(x0 - w, y0 - w, x1 + w, y1 + w, zlo,
          [&](double px, double py, Hit* h) {
            return closed ? straight_tilt_pixel(m, g, px, py, h) : tilt_pixel(m, g, px, py, h);
          },
          whole_rows);
    }
  }
  return usi_remove_close(s, level, S, volume);
}

void usi_sweep_keep_start_dir(const USI_SWEEP_MOVE* mv) {
  double u[3] = {mv->axis_to[0], mv->axis_to[1], mv->axis_to[2]}, d[3];
  if (util2_normalize_d(u, 1e-11)) return;
  if (mv->centre) {
    // The tangent at the end, as the arc's envelope leaves it.
    double W[3] = {mv->arc_axis[0], mv->arc_axis[1], mv->arc_axis[2]}, rB[3], t[3];
    if (util2_normalize_d(W, 1e-11)) return;
    for (int i = 0; i < 3; i++) rB[i] = double(mv->centre[i]) - mv->to[i];
    util2_vreject_d(u, rB, rB);
    if (util2_normalize_d(rB, 1e-4)) return;
    util2_cross_d(W, rB, t);
    for (int i = 0; i < 3; i++) usi3mv.start_dir[i] = t[i];
    return;
  }
  for (int i = 0; i < 3; i++) d[i] = static_cast<double>(mv->to[i]) - mv->from[i];
  if (mv->cls == 2) {
    util2_vreject_d(u, d, d);
    if (util2_normalize_d(d, 1e-11)) return;
    for (int i = 0; i < 3; i++) usi3mv.start_dir[i] = d[i];
    return;
  }
  float D[3] = {mv->to[0] - mv->from[0], mv->to[1] - mv->from[1], mv->to[2] - mv->from[2]};
  if (util2_normalize(D, 1e-4f)) return;
  for (int i = 0; i < 3; i++) {
    usi3mv_poly.start_dir[i] = D[i];
    usi3mv.start_dir[i] = D[i];
  }
}

int usi_sweep_remove_outline(BRUT3D* s, const USI_SWEEP_OUTLINE* tool, const USI_SWEEP_MOVE* mv,
                             uint32_t ident, int k, int mode, double* volume) {
  if (!s || s->state == 0 || !s->tiles) return 0;
  const ECRAN* v = &s->view;
  if (!usi_sweep_fits(s, mv)) return -1;
  double sc = s->view.scale;
  if (!(sc > 0)) return 0;
  s->ident = ident;
  float tol = static_cast<float>(usi_tol * sc / 50.0);
  float lv[4];
  ecran_lumiere_get(lv);
  Light light{lv[0], lv[1], lv[2], lv[3]};
  auto lit = [&](const float n[3]) {
    int x = static_cast<int>(127.0f * ecran_eclairement(v, n));
    return static_cast<int32_t>(x < 0 ? 0 : (x > 127 ? 127 : x));
  };
  bool mark_top = mode == 1 || (mode == 2 && (mv->cls == 3 || mv->cls == 5 || tool->top_noncut));
  int32_t top_mark = mark_top ? USI_SHADE_ALERT : 0;
  int32_t bottom_mark = (mode == 1 || (mode == 2 && tool->bottom_noncut)) ? USI_SHADE_ALERT : 0;
  int32_t top_shade = lit(mv->axis_to) | top_mark;
  uint8_t colour = usi_tool_colour(k);
  double a[3], b[3];
  {
    USI_STAGE_TIMER timer(&usi_remove_stats.project);
    project(v, mv->from, a);
    project(v, mv->to, b);
  }
  double S = 0.0;
  int level = 0;
  auto whole_rows = [](double, RowReach* r) {
    r->lo[0] = -kInf;
    r->hi[0] = kInf;
    r->n = 1;
    r->sure_n = 0;
  };
  auto run = [&](double x0, double y0, double x1, double y1, double zlo, auto pix, auto reach) {
    if (!(zlo < s->zmax)) return;
    int l = remove_pixels(s, x0, y0, x1, y1, zlo, light, top_shade, bottom_mark, ident, colour,
                          tol, &S, pix, reach, nullptr);
    if (l > level) level = l;
  };
  for (const std::vector<USI_SWEEP_SEG>& segs : tool->bands) {
    Band bd{segs, 0, kInf, -kInf, kInf};
    for (USI_SWEEP_SEG& g : bd.segs) {
      for (double* x : {&g.r0, &g.h0, &g.r1, &g.h1, &g.cr, &g.ch, &g.rad}) *x *= sc;
      bd.R = std::max({bd.R, g.r0, g.r1});
      bd.hmin = std::min({bd.hmin, g.h0, g.h1});
      bd.hmax = std::max({bd.hmax, g.h0, g.h1});
    }
    if (!(bd.R > 0)) continue;
    for (const USI_SWEEP_SEG& g : bd.segs) {
      if (g.r0 >= bd.R - 1e-9) bd.hR = std::min(bd.hR, g.h0);
      if (g.r1 >= bd.R - 1e-9) bd.hR = std::min(bd.hR, g.h1);
    }
    if (mv->centre) {
      // In pieces of at most a quarter turn, each going down less than half
      // the band above its widest, so that a pixel's stretches of one piece
      // give one interval.
      double c[3], dz = b[2] - a[2];
      project(v, mv->centre, c);
      double rx = a[0] - c[0], ry = a[1] - c[1], Rp = std::sqrt(rx * rx + ry * ry);
      double th0 = std::atan2(ry, rx), span = std::fabs(double(mv->angle));
      float e[3] = {mv->from[0] - mv->centre[0], mv->from[1] - mv->centre[1],
                    mv->from[2] - mv->centre[2]};
      float step = static_cast<float>(std::min(span, kPi / 2) / 2) * (mv->angle < 0 ? -1.0f : 1.0f);
      util2_rotate_vec(mv->arc_axis, step, e);
      float mid[3] = {mv->centre[0] + e[0], mv->centre[1] + e[1], mv->centre[2] + e[2]};
      double q[3];
      project(v, mid, q);
      double sigma = rx * (q[1] - c[1]) - ry * (q[0] - c[0]) >= 0 ? 1.0 : -1.0;
      double drop = 0.5 * std::max(bd.hmax - bd.hR, 0.25 * (bd.hmax - bd.hmin));
      double n1 = std::ceil(span / (kPi / 2)), n2 = drop > 0 ? std::ceil(std::fabs(dz) / drop) : 1;
      int n = static_cast<int>(std::min(double(kPiecesCap), std::max({1.0, n1, n2})));
      double piece = span / n, k_rad = span > 0 ? dz / span : 0;
      if (std::fabs(dz) < 1e-3) k_rad = 0;
      for (int p = 0; p < n; p++) {
        Arc g{};
        g.cx = c[0];
        g.cy = c[1];
        g.Rp = Rp;
        g.th0 = th0 + sigma * piece * p;
        g.sigma = sigma;
        g.span = piece;
        g.z0 = a[2] + k_rad * piece * p;
        g.k = k_rad;
        g.ends();
        double x0 = kInf, y0 = kInf, x1 = -kInf, y1 = -kInf;
        for (int i = 0; i <= 8; i++) {
          double ang = g.th0 + sigma * piece * i / 8;
          double x = c[0] + Rp * std::cos(ang), y = c[1] + Rp * std::sin(ang);
          x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
        double w = bd.R + Rp * (1 - std::cos(piece / 16)) + 1;
        double zlo = std::min(g.z0, g.z0 + g.k * piece) + bd.hmin;
        run(x0 - w, y0 - w, x1 + w, y1 + w, zlo,
            [&](double px, double py, Hit* h) { return band_arc_pixel(bd, g, px, py, h); },
            [&](double py, RowReach* r) { arc_row_reach(g.cx, g.cy, g.Rp, bd.R, py, r); });
      }
    } else if (axis_along_view(v, mv->axis_from) && axis_along_view(v, mv->axis_to)) {
      Line g{a[0], a[1], a[2], b[0], b[1], b[2], 0, 0, 0};
      double dx = b[0] - a[0], dy = b[1] - a[1];
      g.L = std::sqrt(dx * dx + dy * dy);
      if (g.L >= 1e-6) g.tx = dx / g.L, g.ty = dy / g.L;
      run(std::min(a[0], b[0]) - bd.R, std::min(a[1], b[1]) - bd.R, std::max(a[0], b[0]) + bd.R,
          std::max(a[1], b[1]) + bd.R, std::min(a[2], b[2]) + bd.hmin,
          [&](double px, double py, Hit* h) { return band_line_pixel(bd, g, px, py, h); },
          whole_rows);
    } else {
      // Sampled along the move as the mills on turning axes are, the whole
      // band at every sample.
      Tilt g{};
      for (int i = 0; i < 3; i++) g.a[i] = a[i], g.b[i] = b[i];
      if (!project_dir(v, mv->from, mv->axis_from, g.ua) || !project_dir(v, mv->to, mv->axis_to, g.ub))
        return 0;
      // The same axis at both ends is fixed, whatever the rounding of its
      // two projections.
      bool same = true;
      for (int i = 0; i < 3; i++) same = same && mv->axis_from[i] == mv->axis_to[i];
      if (same)
        for (int i = 0; i < 3; i++) g.ub[i] = g.ua[i];
      double du = 0;
      for (int i = 0; i < 3; i++) du += (g.ub[i] - g.ua[i]) * (g.ub[i] - g.ua[i]);
      g.turning = du > 1e-14 ? 1 : 0;
      // Only the part of the band below the stock's top can cut.
      double uz = std::min(g.ua[2], g.ub[2]), lean = std::sqrt(std::max(0.0, 1 - uz * uz));
      double need = (s->zmax - std::min(a[2], b[2]) + bd.R * lean) / uz + 1;
      Band cut;
      if (!band_below(bd, need, &cut)) continue;
      g.Hcap = cut.hmax;
      g.Rext = bd.R + 0.5 * g.Hcap * lean + 1;
      double moved = std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1])) +
                     g.Hcap * std::sqrt(du);
      const int per = 48;
      double total = std::min(1e6, std::max(2.0, std::ceil(moved)));
      int pieces = static_cast<int>(std::min(double(kPiecesCap), std::ceil(total / per)));
      g.samples = static_cast<int>(std::ceil(total / pieces));
      double zlo = std::min(a[2], b[2]) - bd.R * lean - 1;
      // Straight pieces on a fixed axis have their intervals in closed form.
      bool closed = !g.turning && !usi_sweep_sampled;
      for (const USI_SWEEP_SEG& sg : cut.segs) closed = closed && !(sg.rad > 0);
      if (closed) pieces = 1;
      for (int p = 0; p < pieces; p++) {
        g.t0 = double(p) / pieces;
        g.t1 = double(p + 1) / pieces;
        double x0 = kInf, y0 = kInf, x1 = -kInf, y1 = -kInf;
        for (int i = 0; i <= 8; i++) {
          double c[3], u[3];
          tilt_at(g, g.t0 + (g.t1 - g.t0) * i / 8.0, c, u);
          double mx = c[0] + 0.5 * g.Hcap * u[0], my = c[1] + 0.5 * g.Hcap * u[1];
          x0 = std::min(x0, mx), x1 = std::max(x1, mx), y0 = std::min(y0, my), y1 = std::max(y1, my);
        }
        double w = g.Rext + (g.turning ? 0.1 * g.Hcap : 0);
        run(x0 - w, y0 - w, x1 + w, y1 + w, zlo,
            [&](double px, double py, Hit* h) {
              return closed ? band_straight_tilt_pixel(cut, g, px, py, h) : tilt_pixel(cut, g, px, py, h);
            },
            whole_rows);
      }
    }
  }
  return usi_remove_close(s, level, S, volume);
}
