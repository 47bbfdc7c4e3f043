#include "stock/usi_sweep_geom.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/usi_settings.h"
#include "base/util2_vec.h"
#include "view/ecran_light.h"
#include "view/ecran_proj.h"
#include "stock/usi_stock.h"

namespace usi_sweep_geom {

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

// The angles [a, b] of the piece over which a tool of radius R covers the
// pixel, at most two stretches.
int arc_cover(double R, const Arc& g, double px, double py, double out[2][2]) {
  double fx = px - g.cx, fy = py - g.cy, d = std::sqrt(fx * fx + fy * fy);
  if (std::fabs(d - g.Rp) > R) return 0;
  if (d < 1e-9 || g.Rp < 1e-9) {
    out[0][0] = 0;
    out[0][1] = g.span;
    return 1;
  }
  double c0 = (d * d + g.Rp * g.Rp - R * R) / (2 * d * g.Rp);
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

// The point of arc mv a little way round from its start (half its turn, at
// most an eighth of a turn), in dexel space: the way it turns there.
static void arc_point_round(const ECRAN* v, const USI_SWEEP_MOVE* mv, double q[3]) {
  const double span = std::fabs(double(mv->angle));
  float e[3] = {mv->from[0] - mv->centre[0], mv->from[1] - mv->centre[1], mv->from[2] - mv->centre[2]};
  float step = static_cast<float>(std::min(span, kPi / 2) / 2) * (mv->angle < 0 ? -1.0f : 1.0f);
  util2_rotate_vec(mv->arc_axis, step, e);
  float mid[3] = {mv->centre[0] + e[0], mv->centre[1] + e[1], mv->centre[2] + e[2]};
  project(v, mid, q);
}

bool arc_along_view(const ECRAN* v, const USI_SWEEP_MOVE* mv) {
  return axis_along_view(v, mv->axis_from) && axis_along_view(v, mv->axis_to) &&
         std::fabs(axis_depth_cos(v, mv->arc_axis)) > 1 - 1e-6;
}

ArcPieces arc_pieces(const ECRAN* v, const USI_SWEEP_MOVE* mv, const double a[3], const double b[3],
                     double down_pieces) {
  ArcPieces ap{};
  double dz = b[2] - a[2];
  project(v, mv->centre, ap.c);
  const double* c = ap.c;
  double rx = a[0] - c[0], ry = a[1] - c[1];
  ap.Rp = std::sqrt(rx * rx + ry * ry);
  ap.th0 = std::atan2(ry, rx);
  double span = std::fabs(double(mv->angle));
  // The turning sense in dexel axes, from a point a little way round.
  double q[3];
  arc_point_round(v, mv, q);
  ap.sigma = rx * (q[1] - c[1]) - ry * (q[0] - c[0]) >= 0 ? 1.0 : -1.0;
  double n1 = std::ceil(span / (kPi / 2));
  ap.n = static_cast<int>(std::min(double(kPiecesCap), std::max({1.0, n1, down_pieces})));
  ap.piece = span / ap.n;
  ap.k_rad = span > 0 ? dz / span : 0;
  // Depths within a thousandth of a dexel count as level.
  if (std::fabs(dz) < 1e-3) ap.k_rad = 0;
  ap.z0 = a[2];
  return ap;
}

bool tilt_begin(const ECRAN* v, const USI_SWEEP_MOVE* mv, const double a[3], const double b[3], bool same_fixed,
                Tilt* g, double* zmin, double* moved) {
  *g = Tilt{};
  for (int i = 0; i < 3; i++) g->a[i] = a[i], g->b[i] = b[i];
  if (!project_dir(v, mv->from, mv->axis_from, g->ua) || !project_dir(v, mv->to, mv->axis_to, g->ub)) return false;
  if (same_fixed) {
    bool same = true;
    for (int i = 0; i < 3; i++) same = same && mv->axis_from[i] == mv->axis_to[i];
    if (same)
      for (int i = 0; i < 3; i++) g->ub[i] = g->ua[i];
  }
  double du = 0;
  for (int i = 0; i < 3; i++) du += (g->ub[i] - g->ua[i]) * (g->ub[i] - g->ua[i]);
  g->turning = du > 1e-14 ? 1 : 0;
  if (!mv->centre) {
    *zmin = std::min(a[2], b[2]);
    *moved = std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]));
    return true;
  }
  // The arc's frame in dexel space: the centre at the start's height along
  // the axis, the start's radius and a quarter turn on from it, the way the
  // arc turns there found from a point a little way round.
  double W[3];
  if (!project_dir(v, mv->centre, mv->arc_axis, W)) return false;
  project(v, mv->centre, g->o);
  double r[3];
  for (int i = 0; i < 3; i++) r[i] = a[i] - g->o[i];
  const double along = dot3(r, W);
  for (int i = 0; i < 3; i++) {
    g->e1[i] = r[i] - along * W[i];
    g->o[i] += along * W[i];
  }
  double n[3];
  util2_cross_d(W, g->e1, n);
  const double span = std::fabs(double(mv->angle));
  double q[3];
  arc_point_round(v, mv, q);
  for (int i = 0; i < 3; i++) q[i] -= g->o[i];
  const double sigma = dot3(q, n) >= 0 ? 1.0 : -1.0;
  for (int i = 0; i < 3; i++) g->e2[i] = sigma * n[i];
  g->arc = 1;
  g->phi = span;
  const double cs = std::cos(span), sn = std::sin(span);
  for (int i = 0; i < 3; i++) g->d[i] = b[i] - (g->o[i] + cs * g->e1[i] + sn * g->e2[i]);
  const double rad = std::sqrt(dot3(g->e1, g->e1)), rad_z = std::hypot(g->e1[2], g->e2[2]);
  *zmin = g->o[2] + std::min(0.0, g->d[2]) - rad_z;
  *moved = span * rad + std::sqrt(dot3(g->d, g->d));
  return true;
}

int tilt_pieces(Tilt* g, double moved, double drop) {
  double du = 0;
  for (int i = 0; i < 3; i++) du += (g->ub[i] - g->ua[i]) * (g->ub[i] - g->ua[i]);
  moved += g->Hcap * std::sqrt(du);
  const int per = g->arc ? 192 : 48;
  double total = std::min(1e6, std::max(2.0, std::ceil(moved)));
  double pieces = std::ceil(total / per);
  if (g->arc) {
    const double fall = g->phi * std::hypot(g->e1[2], g->e2[2]) + std::fabs(g->d[2]);
    pieces = std::max({pieces, std::ceil(g->phi / (kPi / 16)), drop > 0 ? std::ceil(fall / drop) : 1.0});
  }
  const int n = static_cast<int>(std::min(double(kPiecesCap), pieces));
  g->samples = static_cast<int>(std::ceil(total / n));
  if (g->arc) g->samples = std::max(g->samples, 2);
  return n;
}

Removal removal_begin(BRUT3D* s, const USI_SWEEP_MOVE* mv, int top_noncut, int bottom_noncut, uint32_t ident,
                      int k, int mode) {
  s->ident = ident;
  const ECRAN* v = &s->view;
  float lv[4];
  ecran_lumiere_get(lv);
  const double sc = v->scale;
  Removal r{s, static_cast<float>(usi_tol * sc / 50.0), Light{lv[0], lv[1], lv[2], lv[3]}, 0, 0, ident,
            usi_tool_colour(k), {}, {}};
  int x = static_cast<int>(127.0f * ecran_eclairement(v, mv->axis_to));
  bool mark_top = mode == 1 || (mode == 2 && (mv->cls == 3 || mv->cls == 5 || top_noncut));
  r.top_shade = static_cast<int32_t>(x < 0 ? 0 : (x > 127 ? 127 : x)) | (mark_top ? USI_SHADE_ALERT : 0);
  r.bottom_mark = (mode == 1 || (mode == 2 && bottom_noncut)) ? USI_SHADE_ALERT : 0;
  USI_STAGE_TIMER timer(&usi_remove_stats.project);
  project(v, mv->from, r.a);
  project(v, mv->to, r.b);
  return r;
}

}  // namespace usi_sweep_geom
