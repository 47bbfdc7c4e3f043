// Tool profiles by tool type: the half outline from the tip to the top for
// the tools of revolution, the insert contour for the lathe types. One
// construction serves both precisions; the double table differs only where
// it must stay one closed outline without a return to the axis.
#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "base/main_settings.h"
#include "base/msg_own.h"
#include "base/util2_geom.h"
#include "geometry/outil_geo.h"
#include "geometry/outil_solide.h"
#include "base/usi_settings.h"
#include "base/msg_hooks.h"

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

// Chords of one arc of a tool outline at most: a radius far beyond any tool
// (refused by outil_dimensions anyway) never makes a huge outline.
constexpr int kArcChordsMax = 1000;

// Points of an arc (its chords and one more) so that every chord stays
// within the tolerance of the radius drawn; at least min_points.
int arc_points(double angle, double radius, double tol, int min_points) {
  if (!(radius >= 0.0001)) return 2;  // no arc: its two end points only
  return util2_arc_chords(angle, radius, tol, min_points - 1, kArcChordsMax) + 1;
}

// Appends points while there is room and counts them all.
template <class T>
struct Writer {
  T* out;
  int cap;
  int n = 0;
  void put(T x, T z, T nx, T nz, T flag) {
    if (out && n < cap) {
      T* p = out + (size_t)n * OUTIL_PT;
      p[0] = x;
      p[1] = z;
      p[2] = nx;
      p[3] = nz;
      p[4] = flag;
    }
    n++;
  }
  T* at(int i) { return out && i < cap && i < n ? out + (size_t)i * OUTIL_PT : nullptr; }
  void arc(T cx, T cy, T rho, T a0, T s, int count) {
    T sign = a0 > (T)(90.0 * kDeg) ? (T)-1 : (T)1;
    for (int i = 0; i < count; i++) {
      T t = count > 1 ? a0 + (T)i * s / (T)(count - 1) : a0;
      T c = std::cos(t), sn = std::sin(t);
      put(cx + rho * c, cy + rho * sn, sign * c, sign * sn, 1);
    }
  }
  // The top of a tool without a separate shank: its side up to l and the
  // flat top back to the axis, not cutting.
  void top(T R, T l) {
    put(R, l, 1, 0, 0);
    put(R, l, 0, 1, 0);
    put(0, l, 0, 1, 0);
  }
  // The shank; the table leaves out its first two points.
  void rect(T x, T z0, T z1, bool table) {
    if (!table) {
      put(0, z0, 0, -1, 0);
      put(x, z0, 0, -1, 0);
    }
    put(x, z0, 1, 0, 0);
    put(x, z1, 1, 0, 0);
    put(x, z1, 0, 1, 0);
    put(0, z1, 0, 1, 0);
  }
};

template <class T>
T deg(T a) {
  return a * (T)kDeg;
}

// Corner radius, angle, sweep, arc start and cone top of types 3 and 4.
template <class T>
void cone(OUTIL* t, T* rr, T* a, T* s, T* x0, T* xt) {
  T R = (T)t->d / 2;
  *rr = (T)t->r < R ? (T)t->r : R;
  *a = deg((T)t->A);
  *s = deg((T)90) - *a;
  *x0 = *a <= 0 ? R - *rr : R - *rr * std::cos(*a);
  if (*x0 < 0) *x0 = 0;
  if (t->A >= -80) {
    *xt = std::tan(*a) * ((T)t->h - *rr) + *rr / std::cos(*a) + *x0;
  } else {
    *s = deg((T)180);
    *a = deg((T)-90);
    t->h = (float)(2 * *rr);
    *xt = *x0;
  }
}

template <class T>
int build(OUTIL* t, T* out, int cap, int n, int nb, int nt, bool table) {
  Writer<T> w{out, cap};
  if (!outil_valide(t)) return 0;
  const T R = (T)t->d / 2, h = t->h, l = t->l, q2 = (T)t->q / 2;
  const T tol = (T)usi_tol;
  switch (t->type) {
    case OUTIL_MILL: {
      T rr = (T)t->r < R ? (T)t->r : R;
      if (R - (T)t->r > (T)0.0001) w.put(0, 0, 0, -1, 1);
      w.arc(R - rr, rr, rr, deg((T)-90), deg((T)90), n);
      w.put(R, h, 1, 0, 1);
      w.top(R, l);
      break;
    }
    case OUTIL_DRILL: {
      T ha = t->A >= 2 ? deg((T)t->A / 2) : deg((T)90);
      T mx = std::cos(ha), mz = -std::sin(ha);
      T zc = R / std::tan(ha);
      w.put(0, 0, mx, mz, 1);
      w.put(R, zc, mx, mz, 1);
      w.put(R, zc, 1, 0, 1);
      w.put(R, h, 1, 0, 1);
      w.top(R, l);
      break;
    }
    case OUTIL_CONIC: {
      T rr, a, s, x0, xt;
      cone(t, &rr, &a, &s, &x0, &xt);
      T hh = t->h;
      if (x0 > (T)0.0001) w.put(0, 0, 0, -1, 1);
      w.arc(x0, rr, rr, deg((T)-90), s, n);
      w.put(xt, hh, std::cos(a), -std::sin(a), 1);
      w.put(xt, hh, 0, 1, 1);
      w.put(table ? q2 : 0, hh, 0, 1, 1);
      w.rect(q2, hh, l, table);
      break;
    }
    case OUTIL_TYPE1: {
      T rr, a, s, x0, xt;
      cone(t, &rr, &a, &s, &x0, &xt);
      T hh = t->h, H = 2 * hh;
      if (x0 > (T)0.0001) w.put(0, 0, 0, -1, 0);
      w.arc(x0, rr, rr, deg((T)-90), s, n);
      if (!table)
        if (T* p = w.at(1)) p[4] = 0;
      w.put(xt, table ? hh : hh - (T)0.005, std::cos(a), -std::sin(a), 1);
      w.put(xt - (T)0.5, hh, 1, 0, 1);
      w.put(xt - (T)0.5, H, 1, 0, 0);
      w.put(xt - (T)0.5, H, 0, 1, 0);
      w.put(table ? q2 : 0, H, 0, 1, 0);
      w.rect(q2, H, l, table);
      break;
    }
    case OUTIL_3CUTS: {
      const T r = t->r, r1 = t->r1, r2 = t->r2, hr = t->hr;
      auto side = [&](T rx, T v) {
        if (r > (T)0.0001 && r - rx > (T)0.0001 && r - rx > std::fabs(v)) return std::asin(v / (r - rx));
        return (T)0;
      };
      T b1 = side(r1, hr - r1);
      T x1 = std::cos(b1) * (r - r1) - (r - R);
      if (x1 < 0) x1 = 0;
      T b2 = side(r2, (h - hr) - r2);
      T x2 = std::cos(b2) * (r - r2) - (r - R);
      if (x2 < 0) x2 = 0;
      if (x1 > (T)0.0001) w.put(0, 0, 0, -1, 1);
      w.arc(x1, r1, r1, deg((T)-90), deg((T)90) - b1, nb);
      if (r > (T)0.0001) w.arc(R - r, hr, r, -b1, b1 + b2, arc_points(b1 + b2, r, tol, 5));
      w.arc(x2, h - r2, r2, b2, deg((T)90) - b2, nt);
      w.put(table ? q2 : 0, h, 0, 1, 1);
      w.rect(q2, h, l, table);
      break;
    }
    case OUTIL_TYPE2: {
      T ha = deg((T)t->A / 2);
      T xb = ha <= (T)0.0001 || ha >= deg((T)90) - (T)0.0001 ? R : R - (h / 2) / std::tan(ha);
      T sa = std::sin(ha), ca = std::cos(ha);
      w.put(0, 0, 0, -1, 1);
      w.put(xb, 0, 0, -1, 1);
      w.put(xb, 0, sa, -ca, 1);
      w.put(R, h / 2, sa, -ca, 1);
      w.put(R, h / 2, sa, ca, 1);
      w.put(xb, h, sa, ca, 1);
      w.put(xb, h, 0, 1, 1);
      w.put(table ? q2 : 0, h, 0, 1, 1);
      w.rect(q2, h, l, table);
      break;
    }
    case OUTIL_TYPE3: {
      T a = deg((T)t->A);
      T lim = ((T)t->d - (T)t->q) / 2;
      T rr = (T)t->r <= lim ? (T)t->r : lim;
      T c = q2 + rr;
      T zt = rr / std::cos(a) + (R - c) * std::tan(a) + (T)t->hr;
      w.put(0, 0, 0, -1, 1);
      w.put(q2, 0, 0, -1, 1);
      w.put(q2, 0, 1, 0, 1);
      w.arc(c, (T)t->hr, rr, deg((T)180), a - deg((T)90), n);
      w.put(R, zt, std::sin(a), -std::cos(a), 1);
      w.put(R, zt, 1, 0, 1);
      if (zt < h) w.put(R, h, 1, 0, 1);
      w.top(R, l);
      break;
    }
    case OUTIL_DISC:
      w.arc(0, 0, R, 0, deg((T)360), n);
      w.put(0, 0, 0, 0, -1);
      w.put(t->pos_x, t->pos_y, 0, 0, -1);
      break;
    case OUTIL_RHOMBIC: {
      const T r = t->r, A = t->A;
      T wd = (T)t->d - 2 * r, e = 0, f = wd;
      if (A > 1 && A < 89) {
        e = wd / std::tan(deg(A));
        f = wd / std::sin(deg(A));
      }
      // One count for the four corners, from the larger sweep: the insert
      // solid takes the contour as four equal runs.
      T big = std::fabs(A - 180) > std::fabs(A) ? std::fabs(A - 180) : std::fabs(A);
      const int per_corner = arc_points(deg(big), r, tol, 5);
      auto corner = [&](T cx, T cy, T a0, T s) { w.arc(cx, cy, r, deg(a0), deg(s), per_corner); };
      int first = w.n;
      corner(0, 0, -90, A - 180);
      corner(e, wd, A - 270, -A);
      corner(e + f, wd, -270, A - 180);
      corner(f, 0, A - 450, -A);
      w.put(0, -r, 0, -1, 1);
      w.put(0, 0, 0, 0, -1);
      w.put((e + f) / 2, wd / 2, 0, 0, -1);
      T b = deg((T)t->B), cb = std::cos(b), sb = std::sin(b);
      for (int i = first; i < w.n; i++) {
        T* p = w.at(i);
        if (!p) continue;
        T x = p[0], y = p[1], nx = p[2], ny = p[3];
        p[0] = x * cb - y * sb;
        p[1] = y * cb + x * sb;
        p[2] = nx * cb - ny * sb;
        p[3] = ny * cb + nx * sb;
      }
      if (T* p = w.at(w.n - 1)) {
        p[0] += t->pos_x;
        p[1] += t->pos_y;
      }
      break;
    }
    default:
      break;
  }
  return w.n;
}

}  // namespace

int outil_dimensions(const OUTIL* t, const char** field, float* value) {
  struct Dim {
    const char* name;
    float v;
    bool signed_ok;   // a position or an angle may be negative
  };
  const Dim d{"d", t->d, false}, r{"r", t->r, false}, h{"h", t->h, false}, l{"l", t->l, false},
      A{"A", t->A, true}, B{"B", t->B, true}, q{"q", t->q, false}, r1{"r1", t->r1, false},
      r2{"r2", t->r2, false}, hr{"hr", t->hr, false}, px{"pos_x", t->pos_x, true},
      py{"pos_y", t->pos_y, true}, th{"thickness", t->thickness, false};
  // The dimensions each type draws.
  std::vector<Dim> used;
  switch (t->type) {
    case OUTIL_MILL: used = {d, r, h, l}; break;
    case OUTIL_DRILL: used = {d, A, h, l}; break;
    case OUTIL_CONIC:
    case OUTIL_TYPE1: used = {d, r, A, h, l, q}; break;
    case OUTIL_3CUTS: used = {d, r, r1, r2, hr, h, l, q}; break;
    case OUTIL_TYPE2: used = {d, A, h, l, q}; break;
    case OUTIL_TYPE3: used = {d, q, r, A, hr, h, l}; break;
    case OUTIL_DISC: used = {d, px, py, th}; break;
    case OUTIL_RHOMBIC: used = {d, r, A, B, px, py, th}; break;
    default: return 0;
  }
  for (const Dim& x : used) {
    bool ok = std::isfinite(x.v) && std::fabs(x.v) <= OUTIL_DIM_MAX && (x.signed_ok || x.v >= 0);
    if (!ok) {
      *field = x.name;
      *value = x.v;
      return 1;
    }
  }
  // A corner radius larger than the tool's radius (or the insert's half
  // width) draws no such tool.
  bool corner = t->type == OUTIL_MILL || t->type == OUTIL_CONIC || t->type == OUTIL_TYPE1 ||
                t->type == OUTIL_RHOMBIC;
  if (corner && t->r > t->d / 2 + 0.0001f) {
    *field = "r";
    *value = t->r;
    return 2;
  }
  return 0;
}

int outil_valide(const OUTIL* t) {
  const char* field;
  float value;
  if (outil_dimensions(t, &field, &value) != 0) return 0;
  auto zero_cos = [](float a) { return std::fabs(std::cos((double)a * kDeg)) < 1e-6; };
  switch (t->type) {
    case OUTIL_CONIC:
    case OUTIL_TYPE1:
      return t->A < -80 || !zero_cos(t->A);
    case OUTIL_TYPE3:
      return !zero_cos(t->A);
    default:
      return 1;
  }
}

int outilgeo_arc_f(float cx, float cy, float rho, float a0, float s, int n, float* out) {
  Writer<float> w{out, n};
  w.arc(cx, cy, rho, a0, s, n);
  return n;
}

int outilgeo_arc_d(double cx, double cy, double rho, double a0, double s, int n, double* out) {
  Writer<double> w{out, n};
  w.arc(cx, cy, rho, a0, s, n);
  return n;
}

int outilgeo_rect_f(float x, float z0, float z1, float* out) {
  Writer<float> w{out, 6};
  w.rect(x, z0, z1, false);
  return 6;
}

int outilgeo_rect_d(double x, double z0, double z1, double* out) {
  Writer<double> w{out, 4};
  w.rect(x, z0, z1, true);
  return 4;
}

int outilgeo_profil(OUTIL* t, float* out, int capacity, int n, int nb, int nt) {
  return build<float>(t, out, capacity, n, nb, nt, false);
}

int outilgeo_facettes(OUTIL* t, double* out, int capacity, int n, int nb, int nt) {
  return build<double>(t, out, capacity, n, nb, nt, true);
}

void outilgeo_comptes(const OUTIL* t, int* n, int* nb, int* nt) {
  // Each count from the radius the outline draws.
  const double tol = usi_tol, R = t->d / 2.0, r = t->r;
  const double corner = r < R ? r : R;
  auto sweep = [](double degrees) { return std::fabs(degrees) * kDeg; };
  *n = *nb = *nt = 0;
  switch (t->type) {
    case OUTIL_MILL: *n = arc_points(sweep(90), corner, tol, 4); break;
    // Their arcs are sized for a half turn, whatever part of it the angle
    // draws.
    case OUTIL_CONIC:
    case OUTIL_TYPE1: *n = arc_points(sweep(180), corner, tol, 4); break;
    case OUTIL_TYPE3: {
      double lim = ((double)t->d - t->q) / 2;
      *n = arc_points(sweep(180), r <= lim ? r : lim, tol, 4);
      break;
    }
    case OUTIL_3CUTS:
      *n = arc_points(sweep(180), r, tol, 5);
      *nb = arc_points(sweep(90), t->r1, tol, 4);
      *nt = arc_points(sweep(90), t->r2, tol, 4);
      break;
    case OUTIL_DISC:
      // Four equal quarters, the last point closing the circle on the first.
      *n = 4 * util2_arc_chords(sweep(90), R, main_tolerance[0], 4, kArcChordsMax) + 1;
      break;
    case OUTIL_RHOMBIC: *n = arc_points(sweep(180), r, tol, 5); break;
    default: break;
  }
}

static void report_invalid(const OUTIL* t) {
  char text[200];
  const char* field = "";
  float value = 0;
  switch (outil_dimensions(t, &field, &value)) {
    case 1:
      std::snprintf(text, sizeof text, msg_own("geometry.tool_size"), t->number, field, (double)value);
      break;
    case 2:
      std::snprintf(text, sizeof text, msg_own("geometry.tool_radius"), t->number, (double)value, (double)t->d);
      break;
    default:
      std::snprintf(text, sizeof text, msg_own("geometry.tool_invalid"), t->number, (double)t->A);
      break;
  }
  msg_status(text);
}

OUTIL* outil_geometrie(OUTILIB* lib, int index) {
  if (!lib || index < 0 || index >= (int)lib->tools.size()) return nullptr;
  OUTIL* t = &lib->tools[(size_t)index];
  if (t->built) return t;
  int n, nb, nt;
  outilgeo_comptes(t, &n, &nb, &nt);
  // Sized from the counts of the outline itself: the sweeps follow the
  // file's angles.
  int count = outilgeo_profil(t, nullptr, 0, n, nb, nt);
  int count_d = outilgeo_facettes(t, nullptr, 0, n, nb, nt);
  try {
    t->profile.assign((size_t)count * OUTIL_PT, 0.0f);
    t->table.assign((size_t)count_d * OUTIL_PT, 0.0);
  } catch (const std::bad_alloc&) {
    outil_liberer_geom(t);
    return nullptr;
  }
  t->profile_n = outilgeo_profil(t, t->profile.data(), count, n, nb, nt);
  t->table_n = outilgeo_facettes(t, t->table.data(), count_d, n, nb, nt);
  t->built = 1;
  if (!outil_valide(t)) report_invalid(t);
  float tip[3] = {0, 0, 0};
  if (t->type == OUTIL_RHOMBIC) outilgeo_pointe_plaquette(t, tip);
  outil_porte_charger(t, tip);
  return t;
}

namespace {
constexpr double kTipDeg = 3.14159265358979323846 / 180.0;
}

void outilgeo_pointe_plaquette(const OUTIL* t, float out[3]) {
  float w = t->d - 2 * t->r;
  float e = t->A > 1 && t->A < 189 ? w / (float)std::tan(t->A / 2 * kTipDeg) : 0.0f;
  float b = (float)(t->B * kTipDeg);
  out[0] = (e * std::cos(b) - w * std::sin(b)) / 2;
  out[1] = (e * std::sin(b) + w * std::cos(b)) / 2;
  out[2] = 0;
}

void outil_pointe(const OUTIL* t, float out[3]) {
  out[0] = out[1] = out[2] = 0;
  if (!t) return;
  if (t->type >= 1 && t->type <= 7) {
    out[2] = t->l;
  } else if (t->type == OUTIL_DISC) {
    out[0] = t->pos_x;
    out[1] = t->pos_y;
  } else if (t->type == OUTIL_RHOMBIC) {
    outilgeo_pointe_plaquette(t, out);
    out[0] += t->pos_x;
    out[1] += t->pos_y;
  }
  for (int k = 0; k < 3; k++) out[k] -= t->holder_offset[k];
}

void outil_jauge_de(OUTILIB* lib, int number, float out[3]) {
  // The lookup, the geometry and the tip in this one unit: a motion asks it
  // at every move.
  int i = outil_chercher(lib, number);
  OUTIL* t = i >= 0 && lib->tools[(size_t)i].built ? &lib->tools[(size_t)i] : outil_geometrie(lib, i);
  outil_pointe(t, out);
  if (!t) return;
  out[0] -= t->xcor;
  out[1] -= t->ycor;
  out[2] -= t->lcor;
}
