// The exact sweep of the mills (flat, ball and bull-nose) and the entry
// points; the other tools of revolution are in usi_sweep_band.cpp, what both
// share in usi_sweep_geom.h.
#include "stock/usi_sweep.h"

#include <algorithm>
#include <cmath>

#include "base/util2_vec.h"
#include "view/ecran_light.h"
#include "view/ecran_proj.h"
#include "geometry/outil_lib.h"
#include "stock/usi3_move.h"
#include "stock/usi3_poly.h"
#include "stock/usi_init.h"
#include "stock/usi_remove.h"
#include "stock/usi_stock.h"
#include "stock/usi_sweep_geom.h"

int usi_sweep_enabled = 1;
int usi_sweep_sampled = 0;
int usi_sweep_quick_arcs = 1;
int usi_sweep_quick_samples = 1;
int usi_sweep_quick_lateral = 1;

using namespace usi_sweep_geom;

namespace {

// The mill in dexel units: radius, corner, top, radius of the flat bottom.
struct Mill {
  double R, r, H, flat;
  // A cylinder over a flat, ball or corner bottom is convex: a pixel's line
  // meets it along a piece of a move over one stretch, one bottom in it.
  static constexpr bool kConvex = true;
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

bool arc_pixel(const Mill& m, const Arc& g, double px, double py, Hit* hit) {
  if (g.k == 0) return level_arc_pixel(m, g, px, py, hit);
  double cover[2][2];
  int n = arc_cover(m.R, g, px, py, cover);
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
      brent_min(depth, std::max(a, bt - h), std::min(b, bt + h), bt, bv, 1e-6 * h, &th);
    }
    double x, y;
    centre(th, &x, &y);
    bottom_hit(m, px, py, x, y, g.z0 + g.k * th, hit);
  }
  return true;
}

// ---- Axis off the view's depth ------------------------------------------

// The tool with tip c and axis u on the line of pixel (px, py): [*lo, *hi]
// and, when n is given, the normal at *lo; false when the line misses it.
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
        if (n && zl >= z0) {
          n[0] = -u[0], n[1] = -u[1], n[2] = -u[2];
        } else if (n) {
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
        if (n) n[0] = dx / m.R, n[1] = dy / m.R, n[2] = -sq / m.R;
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
          if (n) {
            double hh = h0 + l * uz;
            double rx = wx - hh * u[0], ry = wy - hh * u[1], rz = l - hh * u[2];
            double rho = std::sqrt(rx * rx + ry * ry + rz * rz);
            double o = rho > m.flat ? (rho - m.flat) / rho : 0;
            double nx = rx * o + (hh - m.r) * u[0], ny = ry * o + (hh - m.r) * u[1],
                   nz = rz * o + (hh - m.r) * u[2];
            double nl = std::sqrt(nx * nx + ny * ny + nz * nz);
            if (nl > 0) n[0] = nx / nl, n[1] = ny / nl, n[2] = nz / nl;
          }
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

// ---- A fixed axis off the view's depth, moved straight --------------------

// A flat or ball end mill on a fixed axis u moved straight from tip a by
// D: the union of its ball's sweep and its cylinder's.
bool straight_tilt_pixel(const Mill& m, const Tilt& g, double px, double py, Hit* hit) {
  const TiltLine L = tilt_line(g, px, py);
  const double *u = L.u, *D = L.D, *W0 = L.W0, *Wp = L.Wp, *Ep = L.Ep, *Dp = L.Dp;
  const double h0 = L.h0, Du = L.Du, uz = L.uz;
  auto dot = [](const double* x, const double* y) { return dot3(x, y); };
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
  if (mv->centre && !std::isfinite(mv->angle)) return 0;
  if (mv->centre && arc_along_view(v, mv)) return 1;
  // Axes that lean far from the depth would meet a pixel's line twice.
  return axis_depth_cos(v, mv->axis_from) > 0.2 && axis_depth_cos(v, mv->axis_to) > 0.2 ? 1 : 0;
}

int usi_sweep_remove(BRUT3D* s, const USI_SWEEP_TOOL* tool, const USI_SWEEP_MOVE* mv,
                     uint32_t ident, int k, int mode, double* volume) {
  if (!s || s->state == 0 || !s->tiles) return 0;
  if (!usi_sweep_fits(s, mv)) return -1;
  double sc = s->view.scale;
  if (!(sc > 0)) return 0;
  const ECRAN* v = &s->view;
  Mill m{tool->R * sc, tool->r * sc, tool->top * sc, (tool->R - tool->r) * sc};
  if (m.flat < 0) m.flat = 0;
  Removal r = removal_begin(s, mv, tool->top_noncut, tool->bottom_noncut, ident, k, mode);
  const double* a = r.a;
  const double* b = r.b;
  auto run = [&r](auto&&... args) { r.run(args...); };
  if (mv->centre && arc_along_view(v, mv)) {
    // An arc about the tool axis, in pieces of at most a quarter turn, each
    // going down less than half the tool above its corner, so that every
    // pixel's stretches of one piece give one interval.
    const ArcPieces ap = arc_pieces(v, mv, a, b, std::ceil(std::fabs(b[2] - a[2]) / (0.5 * (m.H - m.r))));
    const double *c = ap.c, Rp = ap.Rp, sigma = ap.sigma, piece = ap.piece;
    for (int p = 0; p < ap.n; p++) {
      Arc g = ap.at(p);
      // The box of the piece's trace, widened by the tool.
      double x0, y0, x1, y1;
      ap.box(g, &x0, &y0, &x1, &y1);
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
  } else if (!mv->centre && axis_along_view(v, mv->axis_from) && axis_along_view(v, mv->axis_to)) {
    const Line g = line_between(a, b);
    run(std::min(a[0], b[0]) - m.R, std::min(a[1], b[1]) - m.R, std::max(a[0], b[0]) + m.R,
        std::max(a[1], b[1]) + m.R, std::min(a[2], b[2]),
        [&](double px, double py, Hit* h) { return line_pixel(m, g, px, py, h); }, whole_rows);
  } else {
    Tilt g;
    double zmin, moved;
    if (!tilt_begin(v, mv, a, b, false, &g, &zmin, &moved)) return 0;
    // Only the part of the tool below the stock's top can cut: its top is
    // held where the whole of it lies above.
    double uz = std::min(g.ua[2], g.ub[2]), side = m.R * std::sqrt(std::max(0.0, 1 - uz * uz));
    double need = (s->zmax - zmin + side) / uz + 1;
    g.Hcap = std::min(m.H, std::max(need, 2 * m.r + 1));
    double lean = std::sqrt(std::max(0.0, 1 - uz * uz));
    g.Rext = m.R + 0.5 * g.Hcap * lean + 1;
    // Sampled a dexel of travel apart, in stretches of a few dozen samples
    // so that each pixel looks only at the stretches that pass near it.
    int pieces = tilt_pieces(&g, moved, 0.5 * std::max(g.Hcap - m.r, 1.0));
    double zlo = zmin - side - m.R;
    // A flat or ball end on a fixed axis moved straight has its intervals in
    // closed form.
    bool closed = !g.turning && !g.arc && (m.r <= 0 || m.flat <= 0) && !usi_sweep_sampled;
    tilt_remove(
        r, g, pieces, closed, zlo, [&](double px, double py, Hit* h) { return straight_tilt_pixel(m, g, px, py, h); },
        [&](double px, double py, Hit* h) { return tilt_pixel(m, g, px, py, h); });
  }
  return usi_remove_close(s, r.level, r.S, volume);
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
