// The exact sweep of the tools of revolution of any outline and of the
// holders: each band of the outline on the pixels' lines, over straight
// moves and arcs, on axes along the view's depth and off it.
#include "stock/usi_sweep.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/util2_vec.h"
#include "view/ecran_light.h"
#include "view/ecran_proj.h"
#include "stock/usi_init.h"
#include "stock/usi_remove.h"
#include "stock/usi_stock.h"
#include "stock/usi_sweep_geom.h"
#include "stock/usi_sweep_outline.h"

using namespace usi_sweep_geom;

namespace {

// A band of an outline in dexel units: its pieces, greatest radius, least
// and greatest heights, and the least height at the greatest radius.
struct Band {
  std::vector<USI_SWEEP_SEG> segs;
  double R, hmin, hmax, hR;
  // A drill under its holder, a waist under a shank: a line can meet a
  // band's lower pieces and its upper ones at two bottoms of one piece.
  static constexpr bool kConvex = false;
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
// bisection for arcs; the normal only when n is given. H is the mill's cap,
// unused: a band is whole.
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
  *lo = c[2] + best_lo;
  *hi = c[2] + best_hi;
  if (!n) return true;
  double nr, nh;
  seg_normal(*lo_seg, lo_rho, lo_h, &nr, &nh);
  double wz = best_lo, ex = wx - lo_h * u[0], ey = wy - lo_h * u[1], ez = wz - lo_h * u[2];
  double el = std::sqrt(ex * ex + ey * ey + ez * ez);
  for (int i = 0; i < 3; i++) n[i] = nh * u[i];
  if (el > 1e-9) n[0] += nr * ex / el, n[1] += nr * ey / el, n[2] += nr * ez / el;
  return true;
}

// A band of straight pieces on a fixed axis u off the view's depth, moved
// straight from tip a by D: the union of its frusta's sweeps, each frustum
// the quadric rho <= c0 + cz z + ct t within its heights, as the mills'
// cylinder is (its discs lie on the frusta's faces).
bool band_straight_tilt_pixel(const Band& bd, const Tilt& g, double px, double py, Hit* hit) {
  const TiltLine L = tilt_line(g, px, py);
  const double *u = L.u, *Wp = L.Wp, *Ep = L.Ep, *Dp = L.Dp;
  const double h0 = L.h0, Du = L.Du, uz = L.uz;
  auto dot = [](const double* x, const double* y) { return dot3(x, y); };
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
  int n = arc_cover(bd.R, g, px, py, cover);
  if (!n) return false;
  // Where no piece of the band lies at the pixel's distance the tool is no
  // candidate there.
  auto bottom = [&](double th) {
    double l, h, a, b;
    if (!band_at(bd, rho_at(th), &l, &h, &a, &b)) return kInf;
    return g.k * th + l;
  };
  auto top = [&](double th) {
    double l, h, a, b;
    if (!band_at(bd, rho_at(th), &l, &h, &a, &b)) return kInf;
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

int usi_sweep_remove_outline(BRUT3D* s, const USI_SWEEP_OUTLINE* tool, const USI_SWEEP_MOVE* mv,
                             uint32_t ident, int k, int mode, double* volume) {
  if (!s || s->state == 0 || !s->tiles) return 0;
  const ECRAN* v = &s->view;
  if (!usi_sweep_fits(s, mv)) return -1;
  double sc = s->view.scale;
  if (!(sc > 0)) return 0;
  Removal r = removal_begin(s, mv, tool->top_noncut, tool->bottom_noncut, ident, k, mode);
  const double* a = r.a;
  const double* b = r.b;
  auto run = [&r](auto&&... args) { r.run(args...); };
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
    if (mv->centre && arc_along_view(v, mv)) {
      // In pieces of at most a quarter turn, each going down less than half
      // the band above its widest, so that a pixel's stretches of one piece
      // give one interval.
      double drop = 0.5 * std::max(bd.hmax - bd.hR, 0.25 * (bd.hmax - bd.hmin));
      const ArcPieces ap = arc_pieces(v, mv, a, b, drop > 0 ? std::ceil(std::fabs(b[2] - a[2]) / drop) : 1);
      const double Rp = ap.Rp, piece = ap.piece;
      for (int p = 0; p < ap.n; p++) {
        Arc g = ap.at(p);
        double x0, y0, x1, y1;
        ap.box(g, &x0, &y0, &x1, &y1);
        double w = bd.R + Rp * (1 - std::cos(piece / 16)) + 1;
        double zlo = std::min(g.z0, g.z0 + g.k * piece) + bd.hmin;
        run(x0 - w, y0 - w, x1 + w, y1 + w, zlo,
            [&](double px, double py, Hit* h) { return band_arc_pixel(bd, g, px, py, h); },
            [&](double py, RowReach* r) { arc_row_reach(g.cx, g.cy, g.Rp, bd.R, py, r); });
      }
    } else if (!mv->centre && axis_along_view(v, mv->axis_from) && axis_along_view(v, mv->axis_to)) {
      const Line g = line_between(a, b);
      run(std::min(a[0], b[0]) - bd.R, std::min(a[1], b[1]) - bd.R, std::max(a[0], b[0]) + bd.R,
          std::max(a[1], b[1]) + bd.R, std::min(a[2], b[2]) + bd.hmin,
          [&](double px, double py, Hit* h) { return band_line_pixel(bd, g, px, py, h); },
          whole_rows);
    } else {
      // Sampled along the move as the mills on turning axes are, the whole
      // band at every sample.
      Tilt g;
      double zmin, moved;
      if (!tilt_begin(v, mv, a, b, true, &g, &zmin, &moved)) return 0;
      // Only the part of the band below the stock's top can cut.
      double uz = std::min(g.ua[2], g.ub[2]), lean = std::sqrt(std::max(0.0, 1 - uz * uz));
      double need = (s->zmax - zmin + bd.R * lean) / uz + 1;
      Band cut;
      if (!band_below(bd, need, &cut)) continue;
      g.Hcap = cut.hmax;
      g.Rext = bd.R + 0.5 * g.Hcap * lean + 1;
      double drop = 0.5 * std::max(cut.hmax - cut.hR, 0.25 * (cut.hmax - cut.hmin));
      int pieces = tilt_pieces(&g, moved, drop);
      double zlo = zmin - bd.R * lean - 1;
      // Straight pieces on a fixed axis have their intervals in closed form.
      bool closed = !g.turning && !g.arc && !usi_sweep_sampled;
      for (const USI_SWEEP_SEG& sg : cut.segs) closed = closed && !(sg.rad > 0);
      tilt_remove(
          r, g, pieces, closed, zlo,
          [&](double px, double py, Hit* h) { return band_straight_tilt_pixel(cut, g, px, py, h); },
          [&](double px, double py, Hit* h) { return tilt_pixel(cut, g, px, py, h); });
    }
  }
  return usi_remove_close(s, r.level, r.S, volume);
}
