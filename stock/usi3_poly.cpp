/*
 * Builds the envelope of a tool moved obliquely to a fixed axis, or between two positions with
 * their own axes, as a shared list of small polygons with a normal at each point. Both builders
 * empty the list, derive side and forward directions from the axis and the travel, choose a step
 * count from the largest radius, then emit caps, bands around the tool and quads joining its two
 * positions. A polygon is filled before the next one is requested, because growing the list can
 * move its entries. Point arrays stay with their entries from move to move and are only replaced
 * by larger ones.
 */
#include "stock/usi3_poly.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/util2_geom.h"
#include "base/util2_vec.h"
#include "geometry/outil_lib.h"
#include "stock/usi3_move.h"
#include "stock/usi_init.h"

USI3POLYLIST usi3mv_poly;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kEps = 5e-5f;

// Both new arrays are obtained before either old one is released, so a failure leaves the entry as
// it was. Old points are not copied: call this before filling an entry.
bool entry_room(USI3POLY* e, int n) {
  if (n <= e->capacity) return true;
  auto* p = static_cast<float(*)[3]>(std::malloc(sizeof(float[3]) * n));
  auto* q = static_cast<float(*)[3]>(std::malloc(sizeof(float[3]) * n));
  if (!p || !q) {
    std::free(p);
    std::free(q);
    return false;
  }
  std::free(e->points);
  std::free(e->normals);
  e->points = p;
  e->normals = q;
  e->capacity = n;
  return true;
}

// Grows the list to n entries of four points at least; stops at the first
// failure, keeping what was allocated.
void grow_list(int n) {
  USI3POLYLIST& L = usi3mv_poly;
  if (n <= L.allocated) return;
  void* p = std::realloc(L.entries, sizeof(USI3POLY) * n);
  // On failure realloc leaves the old block valid, so the list goes on with its present size.
  if (!p) return;
  L.entries = static_cast<USI3POLY*>(p);
  for (int i = L.allocated; i < n; i++) {
    USI3POLY& e = L.entries[i];
    // Zeroing comes first because entry_room reads the capacity and frees the old pointers, which
    // are still indeterminate in memory fresh from realloc.
    std::memset(&e, 0, sizeof e);
    if (!entry_room(&e, i < 4 ? L.point_capacity : 4)) return;
    // Raised only once the entry has its arrays, so entries below allocated can be used, and an
    // entry that failed is simply zeroed and tried again next time.
    L.allocated = i + 1;
  }
}

// f32 helpers, computed in double.
void dir_f(const float u[3], const float v[3], double a, float out[3]) {
  // Angle 0 gives u and a quarter turn gives v; the result is a unit vector only when u and v are
  // perpendicular unit vectors.
  double c = std::cos(a), s = std::sin(a);
  for (int k = 0; k < 3; k++) out[k] = static_cast<float>(c * u[k] + s * v[k]);
}
// Mind the order: a goes with v, the radial direction, and b with u, the axis. With a = 5, b = 2,
// v = (1,0,0) and u = (0,0,1) the result is c + (5,0,2).
void point_f(const float c[3], const float u[3], const float v[3], double a, double b, float out[3]) {
  for (int k = 0; k < 3; k++) out[k] = static_cast<float>(c[k] + a * v[k] + b * u[k]);
}
void mix_f(float a, float b, const float u[3], const float v[3], float out[3]) {
  for (int k = 0; k < 3; k++) out[k] = a * v[k] + b * u[k];
}

// View of the profile rows; it owns nothing, so the array must outlive it. Segment i joins rows i
// and i + 1, hence the segment tests need i + 1 < n.
struct Prof {
  const float* p;
  int n;
  float r(int i) const { return p[5 * i]; }
  float h(int i) const { return p[5 * i + 1]; }
  float nr(int i) const { return p[5 * i + 2]; }
  float nh(int i) const { return p[5 * i + 3]; }
  float flag(int i) const { return p[5 * i + 4]; }
  // Rows closer than 5e-5 count as one point; the builders skip such segments, so a repeated row
  // gives no zero-width polygon.
  bool longseg(int i) const { return std::hypot(r(i + 1) - r(i), h(i + 1) - h(i)) > kEps; }
  bool flat(int i) const { return std::fabs(h(i) - h(i + 1)) < kEps; }
  bool cyl(int i) const { return std::fabs(r(i) - r(i + 1)) < kEps; }
  // A segment takes its flag from its upper row, i + 1: 1 for cutting, 2 for not cutting.
  int kind(int i) const { return flag(i + 1) <= 0.5f ? 2 : 1; }
};

// No bounds check: the entry must have been requested with room for all the points the caller will
// set.
void set(USI3POLY* e, const float p[3], const float n[3]) {
  util2_vcopy(p, e->points[e->count]);
  util2_vcopy(n, e->normals[e->count]);
  e->count++;
}

// Band quad of segment i at base B between the directions d and d2.
void band_quad(const Prof& pr, int i, const float B[3], const float u[3], const float d[3],
               const float d2[3]) {
  USI3POLY* e = usi3mv_poly_add(4, pr.kind(i));
  if (!e) return;
  float p[3], n[3];
  point_f(B, u, d, pr.r(i), pr.h(i), p);
  mix_f(pr.nr(i), pr.nh(i), u, d, n);
  set(e, p, n);
  point_f(B, u, d, pr.r(i + 1), pr.h(i + 1), p);
  mix_f(pr.nr(i + 1), pr.nh(i + 1), u, d, n);
  set(e, p, n);
  // A row on the axis gives the same point for d and d2, so the second one is left out. A segment
  // starting at radius 0 thus becomes a triangle.
  if (pr.r(i + 1) > kEps) {
    point_f(B, u, d2, pr.r(i + 1), pr.h(i + 1), p);
    mix_f(pr.nr(i + 1), pr.nh(i + 1), u, d2, n);
    set(e, p, n);
  }
  if (pr.r(i) > kEps) {
    point_f(B, u, d2, pr.r(i), pr.h(i), p);
    mix_f(pr.nr(i), pr.nh(i), u, d2, n);
    set(e, p, n);
  }
  // With both rows on the axis only two points remain, and a two-point entry would read as a
  // sphere. The entry is still the last one, so lowering the count removes it.
  if (e->count < 3) usi3mv_poly.count--;
}

// Profile normal at a direction and axis, without its part along D.
bool side_normal(float nr, float nh, const float u[3], const float d[3], const float D[3],
                 float out[3]) {
  // A swept surface contains the travel direction, so its normal has no part along D. False means
  // that the profile normal was practically parallel to D and nothing usable is left.
  mix_f(nr, nh, u, d, out);
  util2_vreject(D, out, out);
  return util2_normalize(out, kEps) == 0;
}

void quad4(int kind, const float p[4][3], const float n[4][3]) {
  USI3POLY* e = usi3mv_poly_add(4, kind);
  if (!e) return;
  for (int k = 0; k < 4; k++) set(e, p[k], n[k]);
}

void sphere(const float centre[3], const float surface[3], const float n[3]) {
  // Two points, the centre and one point on the surface, instead of a polygon outline.
  USI3POLY* e = usi3mv_poly_add(2, 1);
  if (!e) return;
  set(e, centre, n);
  set(e, surface, n);
}

// The half tube of the ball between its centres at P and at T: directions
// cos(a) s + sin(a) w at each end, a from 0 to -pi.
void ball_tube(const float cp[3], const float sP[3], const float wP[3], const float ct[3],
               const float sT[3], const float wT[3], float rb, int nb) {
  // Negative angles pass through -w, the side away from the shank. The radial directions are
  // already unit length and serve directly as normals.
  for (int k = 0; k < nb; k++) {
    float eT0[3], eT1[3], eP0[3], eP1[3], p[4][3], n[4][3];
    dir_f(sT, wT, -kPi * k / nb, eT0);
    dir_f(sT, wT, -kPi * (k + 1) / nb, eT1);
    dir_f(sP, wP, -kPi * k / nb, eP0);
    dir_f(sP, wP, -kPi * (k + 1) / nb, eP1);
    util2_vaxpy(cp, eP0, rb, p[0]);
    util2_vaxpy(ct, eT0, rb, p[1]);
    util2_vaxpy(ct, eT1, rb, p[2]);
    util2_vaxpy(cp, eP1, rb, p[3]);
    util2_vcopy(eP0, n[0]);
    util2_vcopy(eT0, n[1]);
    util2_vcopy(eT1, n[2]);
    util2_vcopy(eP1, n[3]);
    quad4(1, p, n);
  }
}

bool finite3(const float* v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

bool is_ball(const OUTIL* t) { return t && t->type == 1 && std::fabs(t->r - t->d / 2) < kEps; }
bool is_flat_mill(const OUTIL* t) { return t && t->type == 1 && t->r < kEps; }

}  // namespace

// Clears the pointers without freeing them, so on a list in use it must come after the release
// done in usi3mv_poly_free.
void usi3mv_poly_init() {
  std::memset(&usi3mv_poly, 0, sizeof usi3mv_poly);
  usi3mv_poly.point_capacity = 100;
  grow_list(100);
}

void usi3mv_poly_free() {
  for (int i = 0; i < usi3mv_poly.allocated; i++) {
    std::free(usi3mv_poly.entries[i].points);
    std::free(usi3mv_poly.entries[i].normals);
  }
  std::free(usi3mv_poly.entries);
  // The list is set up again at once, so it can be used straight after this call.
  usi3mv_poly_init();
}

void usi3mv_poly_reset() {
  usi3mv_poly.kind = 0;
  usi3mv_poly.count = 0;
  // Carries the direction over from the mesh when that holds an envelope; otherwise the list keeps
  // its own.
  if (usi3mv.kind != 0)
    for (int k = 0; k < 3; k++) usi3mv_poly.start_dir[k] = static_cast<float>(usi3mv.start_dir[k]);
}

void usi3mv_poly_reserve(int kind, int na, int nb, int npoly) {
  USI3POLYLIST& L = usi3mv_poly;
  L.kind = kind;
  // Only the first four entries get the large capacity. point_capacity rises only if all of them
  // could grow; later entries grow on demand in usi3mv_poly_add.
  int most = na > nb ? na : nb;
  if (most > L.point_capacity) {
    bool ok = true;
    for (int i = 0; i < 4 && i < L.allocated; i++) ok = ok && entry_room(&L.entries[i], most);
    if (ok) L.point_capacity = most;
  }
  if (npoly >= L.allocated) grow_list(npoly);
}

// Returns an entry with count 0 and room for n points, or null with the list unchanged in count.
// The pointer holds only until the next call, which may reallocate. Growth is by half plus 16, so
// 100 entries become 166.
USI3POLY* usi3mv_poly_add(int n, int kind) {
  USI3POLYLIST& L = usi3mv_poly;
  if (L.count >= L.allocated) grow_list(L.allocated + L.allocated / 2 + 16);
  if (L.count >= L.allocated) return nullptr;
  USI3POLY* e = &L.entries[L.count];
  if (!entry_room(e, n)) return nullptr;
  e->count = 0;
  e->kind = static_cast<uint8_t>(kind);
  L.count++;
  return e;
}

void usi3mv_poly_halfcircle(USI3POLY* e, const float c[3], const float axis[3], const float u[3],
                            const float v[3], float r, float h, int n, int sign, int kind) {
  if (!e) return;
  // Signs 1 and -1 span half a turn and need both ends, n + 1 points. Sign 2 steps by 2 pi / n, a
  // full circle whose last point would repeat the first, so n points do.
  int count = (sign == 1 || sign == -1) ? n + 1 : n;
  if (count > e->capacity) return;
  e->kind = static_cast<uint8_t>(kind);
  e->count = 0;
  float na[3] = {-axis[0], -axis[1], -axis[2]};
  for (int k = 0; k < count; k++) {
    float d[3], p[3];
    dir_f(u, v, sign * kPi * k / n, d);
    point_f(c, axis, d, r, h, p);
    set(e, p, na);
  }
}

void usi3mv_build_oblique(const OUTIL* tool, int nprof, const float* profile, const float T[3],
                          const float axis[3], const float P[3]) {
  // Emptied before the checks, so an early return leaves no polygons of the previous move behind.
  usi3mv_poly.kind = 0;
  usi3mv_poly.count = 0;
  if (nprof < 2 || !profile || !finite3(T) || !finite3(P) || !finite3(axis)) return;
  Prof pr{profile, nprof};
  float u[3] = {axis[0], axis[1], axis[2]};
  if (util2_normalize(u, 1e-4f)) return;
  float D[3];
  util2_vsub(P, T, D);
  if (util2_normalize(D, kEps)) return;
  util2_vcopy(D, usi3mv_poly.start_dir);
  float s[3], f[3], w[3];
  // s is square to both the axis and D, and f is the part of D square to the axis. For u = (0,0,1)
  // and D = (0.8,0,0.6), s is (0,1,0), f is (1,0,0) and w is (-0.6,0,0.8). When D runs along the
  // axis, s is just some perpendicular.
  util2_cross(u, D, s);
  if (util2_normalize(s, kEps)) util2_perp(u, s);
  util2_cross(s, u, f);
  util2_cross(D, s, w);
  // 1 when D has a positive part along the axis, else -1; it decides which end and which half of
  // the tool get polygons below.
  int sgn = util2_dot(u, D) > 0 ? 1 : -1;
  auto d = [&](double a, float out[3]) { dir_f(s, f, a, out); };
  float rmax = 0, hmax = 0;
  int imax = 0;
  // Finds the first row with the largest radius; the strict comparison keeps the lowest of equal
  // rows.
  for (int i = 0; i <= nprof - 2; i++)
    if (pr.r(i) > rmax) {
      rmax = pr.r(i);
      imax = i;
      hmax = pr.h(i);
    }
  int nq = util2_arc_segments_max(static_cast<float>(kPi / 2), rmax, usi_tol, 3, 25);
  // Twice the quarter-turn count, so step nq of a half circle falls exactly on f.
  int nh = 2 * nq;
  usi3mv_poly_reserve(3, 2 * nh, 2 * nprof - 1, 4 * nh * (nprof - 1));
  usi3mv_poly.count = 0;
  bool ball = is_ball(tool);
  bool flat = false;
  int first = 0, nb = 0;
  float rb = tool ? tool->r : 0;
  if (ball) {
    // The ball's arc ends at this row, and the sphere and tube below replace its bands. A
    // profile_n of 13 gives row 8 and 14 tube steps. A row outside the profile ends the build with
    // an empty list.
    imax = tool->profile_n - 5;
    if (imax < 1 || imax > nprof - 1) return;
    nb = 2 * imax - 2;
    if (nb < 2) nb = 2;
    first = imax;
  } else if (is_flat_mill(tool)) {
    imax = 1;
    hmax = 0;
    first = 1;
    flat = true;
  } else if (imax == 1 && pr.flat(0)) {
    flat = true;
    first = 1;
  }
  // Start cap.
  if (ball) {
    float cp[3];
    util2_vaxpy(P, u, rb, cp);
    usi3mv_poly_halfcircle(usi3mv_poly_add(nb + 1, 1), cp, D, s, w, rb, 0, nb, -1, 1);
  } else {
    float v[3];
    if (flat)
      util2_vscale(f, static_cast<float>(sgn), v);
    else
      util2_vscale(f, -1.0f, v);
    usi3mv_poly_halfcircle(usi3mv_poly_add(nh + 1, 1), P, u, s, v, rmax, hmax, nh, 1, 1);
  }
  // Outline at P.
  if (USI3POLY* e = usi3mv_poly_add(2 * nprof + 2, 1)) {
    float ms[3] = {-s[0], -s[1], -s[2]};
    // Up the s side, then down the -s side, for one closed contour. Of two coinciding rows the
    // climb drops the lower and the descent the upper, so each side keeps one point. The top row
    // is set only on the way down.
    for (int i = imax; i <= nprof - 2; i++)
      if (pr.longseg(i)) {
        float p[3];
        point_f(P, u, s, pr.r(i), pr.h(i), p);
        set(e, p, s);
      }
    for (int i = nprof - 1; i >= imax; i--)
      if (i >= 1 && pr.longseg(i - 1)) {
        float p[3];
        point_f(P, u, ms, pr.r(i), pr.h(i), p);
        set(e, p, ms);
      }
    if (e->count < 3) usi3mv_poly.count--;
  }
  // Bottom.
  if (ball) {
    float c[3];
    util2_vaxpy(T, u, rb, c);
    sphere(c, T, u);
  } else if (pr.flat(0)) {
    // The disc takes the place of segment 0, so the bands start at segment 1.
    first = 1;
    const float* at = sgn < 0 ? T : (!flat ? P : nullptr);
    if (at)
      usi3mv_poly_halfcircle(usi3mv_poly_add(2 * nh, pr.kind(0)), at, u, s, f, pr.r(1), pr.h(1),
                             2 * nh, 2, pr.kind(0));
  } else {
    first = 0;
  }
  // Top.
  int last = nprof - 1;
  // A flat top is drawn as a half disc at T plus a rectangle back to P; lowering last keeps that
  // segment out of the later loops.
  if (pr.flat(nprof - 2)) {
    int t = nprof - 2;
    usi3mv_poly_halfcircle(usi3mv_poly_add(nh + 1, 2), T, u, s, f, pr.r(t), pr.h(t), nh, 1, 2);
    float p[4][3], n[4][3], ms[3] = {-s[0], -s[1], -s[2]};
    point_f(P, u, s, pr.r(t), pr.h(t), p[0]);
    point_f(T, u, s, pr.r(t), pr.h(t), p[1]);
    point_f(T, u, ms, pr.r(t), pr.h(t), p[2]);
    point_f(P, u, ms, pr.r(t), pr.h(t), p[3]);
    for (auto& nn : n) util2_vcopy(w, nn);
    quad4(2, p, n);
    last = nprof - 2;
  }
  // Covers segments i0 to i1 of the tool standing at B with m steps over span, measured from s
  // towards f. An empty range, such as first to imax - 1 for a ball, adds nothing.
  auto bands = [&](const float B[3], int i0, int i1, int m, double span) {
    for (int i = i0; i <= i1; i++) {
      if (!pr.longseg(i)) continue;
      for (int k = 0; k < m; k++) {
        float a[3], b[3];
        d(span * k / m, a);
        d(span * (k + 1) / m, b);
        band_quad(pr, i, B, u, a, b);
      }
    }
  };
  // Below the widest row one end gets a full ring and the other a half: with sgn 1, P is full and
  // T has its f side; with -1, T is full and P has the side away from f. From the widest row up
  // only the f side at T is banded.
  if (sgn > 0)
    bands(T, first, imax - 1, nh, kPi);
  else
    bands(T, first, imax - 1, 2 * nh, 2 * kPi);
  bands(T, imax, last - 1, nh, kPi);
  if (sgn > 0)
    bands(P, first, imax - 1, 2 * nh, 2 * kPi);
  else
    bands(P, first, imax - 1, nh, -kPi);
  if (ball) {
    float cp[3], ct[3];
    util2_vaxpy(P, u, rb, cp);
    util2_vaxpy(T, u, rb, ct);
    ball_tube(cp, s, w, ct, s, w, rb, nb);
  }
  // Ribbons.
  for (int i = first; i <= last - 1; i++) {
    if (!pr.longseg(i) || pr.flat(i)) continue;
    // The sides of a cylinder are tangent to the sweep only at s and -s, so two ribbons do; other
    // segments get nh + 1 directions.
    int c = pr.cyl(i) ? 1 : nh;
    for (int k = 0; k <= c; k++) {
      float dd[3], p[4][3], n[4][3];
      d(sgn * kPi * k / c, dd);
      // Each end is moved 5e-5 inward in height, so ribbons of neighbouring segments do not share
      // an edge when heights rise along the profile.
      point_f(P, u, dd, pr.r(i), pr.h(i) + kEps, p[0]);
      point_f(T, u, dd, pr.r(i), pr.h(i) + kEps, p[1]);
      point_f(T, u, dd, pr.r(i + 1), pr.h(i + 1) - kEps, p[2]);
      point_f(P, u, dd, pr.r(i + 1), pr.h(i + 1) - kEps, p[3]);
      if (!side_normal(pr.nr(i), pr.nh(i), u, dd, D, n[0]) ||
          !side_normal(pr.nr(i + 1), pr.nh(i + 1), u, dd, D, n[2]))
        continue;
      util2_vcopy(n[0], n[1]);
      util2_vcopy(n[2], n[3]);
      quad4(pr.kind(i), p, n);
    }
  }
  // Floors.
  if (!ball)
    for (int i = first; i <= last - 1; i++) {
      if (!pr.longseg(i)) continue;
      // With a tool, the first non-cutting segment ends the whole loop, not just its own turn;
      // that is why kind 1 can be fixed below.
      if (tool && pr.flag(i + 1) < 0.5f) break;
      // A row on the axis traces a line, not a surface.
      if (pr.r(i) < kEps) continue;
      for (int k = 0; k < nh; k++) {
        float a[3], b[3], na[3], nb2[3], p[4][3], n[4][3];
        d(sgn * kPi * k / nh, a);
        d(sgn * kPi * (k + 1) / nh, b);
        bool oka = side_normal(pr.nr(i), pr.nh(i), u, a, D, na);
        bool okb = side_normal(pr.nr(i), pr.nh(i), u, b, D, nb2);
        if (!oka && !okb) continue;
        // If the normal vanishes at one direction, the neighbour's is used; the quad is dropped
        // only when both vanish.
        if (!oka) util2_vcopy(nb2, na);
        if (!okb) util2_vcopy(na, nb2);
        point_f(P, u, a, pr.r(i), pr.h(i), p[0]);
        point_f(T, u, a, pr.r(i), pr.h(i), p[1]);
        point_f(T, u, b, pr.r(i), pr.h(i), p[2]);
        point_f(P, u, b, pr.r(i), pr.h(i), p[3]);
        util2_vcopy(na, n[0]);
        util2_vcopy(na, n[1]);
        util2_vcopy(nb2, n[2]);
        util2_vcopy(nb2, n[3]);
        quad4(1, p, n);
      }
    }
}

void usi3mv_build_general(const OUTIL* tool, int nprof, const float* profile, const float T[3],
                          const float aT[3], const float P[3], const float aP[3]) {
  usi3mv_poly.kind = 0;
  usi3mv_poly.count = 0;
  if (nprof < 2 || !profile || !finite3(T) || !finite3(P) || !finite3(aT) || !finite3(aP)) return;
  float uT[3] = {aT[0], aT[1], aT[2]}, uP[3] = {aP[0], aP[1], aP[2]};
  if (util2_normalize(uT, 1e-4f) || util2_normalize(uP, 1e-4f)) return;
  float D[3];
  util2_vsub(P, T, D);
  // With both tips in one place the tool only turns, and the difference of the axes stands in for
  // the travel. If that vanishes too, nothing is swept and the list stays empty.
  if (util2_normalize(D, kEps)) {
    util2_vsub(uP, uT, D);
    if (util2_normalize(D, kEps)) return;
  }
  util2_vcopy(D, usi3mv_poly.start_dir);
  float sT[3], sP[3];
  util2_cross(uT, D, sT);
  util2_cross(uP, D, sP);
  // Angle 0 must mean matching sides at both ends, or quads joining equal angles would twist.
  // Where one axis is parallel to D, its side direction is therefore borrowed from the other end
  // and made square to its own axis.
  if (util2_normalize(sT, kEps) == 0) {
    if (util2_normalize(sP, 1e-4f)) {
      util2_vreject(uP, sT, sP);
      if (util2_normalize(sP, kEps)) util2_perp(uP, sP);
    }
  } else {
    if (util2_normalize(sP, 1e-4f)) util2_perp(uP, sP);
    util2_vreject(uT, sP, sT);
    if (util2_normalize(sT, kEps)) util2_perp(uT, sT);
  }
  float fT[3], vT[3], fP[3], vP[3];
  util2_cross(sT, uT, fT);
  // Equals uT again when sT is square to it, and completes the frame used for points at T.
  util2_cross(fT, sT, vT);
  util2_cross(sP, uP, fP);
  util2_cross(fP, sP, vP);
  // The type 4 bottom may count as cutting for this sweep: a copy of the
  // profile takes the change, the tool's own stays as it is.
  std::vector<float> local;
  const float* prof = profile;
  if (tool && tool->type == 4 && nprof >= 2) {
    local.assign(profile, profile + 5 * nprof);
    // Rows 0 and 1 both change: row 1 holds the flag of segment 0 and is also read for the end
    // discs. D · fT is the cosine of the angle between travel and the plane across the axis: 0.8
    // passes for B = 40 (0.766) but not for B = 30 (0.866).
    if (util2_dot(D, fT) > std::cos(tool->B * kPi / 180.0)) local[4] = local[9] = 1.0f;
    prof = local.data();
  }
  Prof pr{prof, nprof};
  float rmax = 0;
  for (int i = 0; i <= nprof - 2; i++)
    if (pr.r(i) > rmax) rmax = pr.r(i);
  int nq = util2_arc_segments_max(static_cast<float>(kPi / 2), rmax, usi_tol, 3, 25);
  int nh = 2 * nq;
  // Per segment, 2 nh bands at each end, up to 2 nh ribbons and 2 nh row quads make 8 nh: 192 for
  // nh = 6 and five rows. Caps and the ball tube come on top and are met by growth in
  // usi3mv_poly_add.
  usi3mv_poly_reserve(5, 2 * nh, 2 * nh, 8 * nh * (nprof - 1));
  usi3mv_poly.count = 0;
  bool ball = is_ball(tool), flat = false;
  int first = 0, nb = 0;
  float rb = tool ? tool->r : 0;
  if (ball) {
    first = tool->profile_n - 5;
    if (first < 1 || first > nprof - 1) return;
    nb = 2 * first - 2;
    if (nb < 2) nb = 2;
  } else if (is_flat_mill(tool) || (tool && tool->type == 4)) {
    flat = true;
    first = 1;
  } else if (pr.flat(0)) {
    flat = true;
    first = 1;
  }
  int t = nprof - 2;
  usi3mv_poly_halfcircle(usi3mv_poly_add(2 * nh, pr.kind(t)), T, vT, sT, fT, pr.r(t), pr.h(t),
                         2 * nh, 2, pr.kind(t));
  usi3mv_poly_halfcircle(usi3mv_poly_add(2 * nh, pr.kind(t)), P, vP, sP, fP, pr.r(t), pr.h(t),
                         2 * nh, 2, pr.kind(t));
  if (ball) {
    float c[3];
    util2_vaxpy(T, vT, rb, c);
    sphere(c, T, vT);
    util2_vaxpy(P, vP, rb, c);
    sphere(c, P, vP);
  } else if (flat) {
    int k = pr.flag(first) <= 0.5f ? 2 : 1;
    usi3mv_poly_halfcircle(usi3mv_poly_add(2 * nh, k), T, vT, sT, fT, pr.r(first), pr.h(first),
                           2 * nh, 2, k);
    usi3mv_poly_halfcircle(usi3mv_poly_add(2 * nh, k), P, vP, sP, fP, pr.r(first), pr.h(first),
                           2 * nh, 2, k);
  }
  // Both ends get full rings here, P first and then T; with two axes no half is left out as in the
  // oblique build.
  for (int side = 0; side < 2; side++) {
    const float* B = side ? T : P;
    const float* s = side ? sT : sP;
    const float* f = side ? fT : fP;
    const float* v = side ? vT : vP;
    for (int i = first; i <= nprof - 2; i++) {
      if (!pr.longseg(i)) continue;
      for (int k = 0; k < 2 * nh; k++) {
        float a[3], b[3];
        dir_f(s, f, kPi * k / nh, a);
        dir_f(s, f, kPi * (k + 1) / nh, b);
        band_quad(pr, i, B, v, a, b);
      }
    }
  }
  if (ball) {
    float cp[3], ct[3];
    util2_vaxpy(P, vP, rb, cp);
    util2_vaxpy(T, vT, rb, ct);
    ball_tube(cp, sP, vP, ct, sT, vT, rb, nb);
  }
  for (int i = first; i <= nprof - 2; i++) {
    if (!pr.longseg(i) || pr.flat(i)) continue;
    // The full turn is covered without repeating angle 0, so a cylinder's two steps are again s
    // and -s.
    int c = pr.cyl(i) ? 2 : 2 * nh;
    for (int k = 0; k < c; k++) {
      double a = 2 * kPi * k / c;
      float dT[3], dP[3], p[4][3], n[4][3];
      dir_f(sT, fT, a, dT);
      dir_f(sP, fP, a, dP);
      point_f(P, vP, dP, pr.r(i), pr.h(i) + kEps, p[0]);
      point_f(T, vT, dT, pr.r(i), pr.h(i) + kEps, p[1]);
      point_f(T, vT, dT, pr.r(i + 1), pr.h(i + 1) - kEps, p[2]);
      point_f(P, vP, dP, pr.r(i + 1), pr.h(i + 1) - kEps, p[3]);
      // Each corner uses the axis and direction of its own end, and one vanishing normal drops the
      // ribbon.
      if (!side_normal(pr.nr(i), pr.nh(i), vP, dP, D, n[0]) ||
          !side_normal(pr.nr(i), pr.nh(i), vT, dT, D, n[1]) ||
          !side_normal(pr.nr(i + 1), pr.nh(i + 1), vT, dT, D, n[2]) ||
          !side_normal(pr.nr(i + 1), pr.nh(i + 1), vP, dP, D, n[3]))
        continue;
      quad4(pr.kind(i), p, n);
    }
  }
  for (int i = first; i <= nprof - 2; i++) {
    if (!pr.longseg(i) || pr.r(i) < kEps) continue;
    // Without a tool these quads count as non-cutting; with one, only segment 1 can, when row 1 is
    // flagged so.
    int kind = !tool ? 2 : ((i == 1 && pr.flag(1) <= 0.5f) ? 2 : 1);
    for (int k = 0; k < 2 * nh; k++) {
      float a[2][3], b[2][3], n[4][3], p[4][3];
      dir_f(sP, fP, kPi * k / nh, a[0]);
      dir_f(sT, fT, kPi * k / nh, a[1]);
      dir_f(sT, fT, kPi * (k + 1) / nh, b[1]);
      dir_f(sP, fP, kPi * (k + 1) / nh, b[0]);
      bool ok[4] = {side_normal(pr.nr(i), pr.nh(i), vP, a[0], D, n[0]),
                    side_normal(pr.nr(i), pr.nh(i), vT, a[1], D, n[1]),
                    side_normal(pr.nr(i), pr.nh(i), vT, b[1], D, n[2]),
                    side_normal(pr.nr(i), pr.nh(i), vP, b[0], D, n[3])};
      // Corners 0 and 3 lie at P, 1 and 2 at T, so a missing normal is taken from the neighbour at
      // the same end. If both at one end are missing, the quad is dropped.
      const int other[4] = {3, 2, 1, 0};
      bool drop = false;
      for (int q = 0; q < 4; q++)
        if (!ok[q]) {
          if (!ok[other[q]]) drop = true;
          else util2_vcopy(n[other[q]], n[q]);
        }
      if (drop) continue;
      point_f(P, vP, a[0], pr.r(i), pr.h(i), p[0]);
      point_f(T, vT, a[1], pr.r(i), pr.h(i), p[1]);
      point_f(T, vT, b[1], pr.r(i), pr.h(i), p[2]);
      point_f(P, vP, b[0], pr.r(i), pr.h(i), p[3]);
      quad4(kind, p, n);
    }
  }
}
