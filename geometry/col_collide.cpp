// Contact tests of two placed solids: both cell trees walked in the frame of
// the first solid, facet pairs of overlapping cells intersected.
#include <cmath>
#include <vector>

#include "base/msg.h"
#include "base/sys_exit.h"
#include "base/util2_geom.h"
#include "base/util2_vec.h"
#include "base/util_mem.h"
#include "geometry/col.h"
#include "geometry/colli_pair.h"

namespace {

// The second solid's points in the first one's frame, for one or two
// placements; grown to the largest solid tested, never shrunk.
float (*g_moved[2])[3] = {nullptr, nullptr};
int32_t g_moved_capacity = 0;

void moved_reserve(int32_t n) {
  if (n <= g_moved_capacity) return;
  for (auto& m : g_moved) {
    void* p = util_realloc(m, (size_t)n * sizeof(float[3]));
    if (!p) {
      msg_trace(msg_text(13, 16));
      sys_exit(1);
    }
    m = (float(*)[3])p;
  }
  g_moved_capacity = n;
}

void move(const float M[9], const float t[3], const float p[3], float out[3]) {
  out[0] = M[0] * p[0] + M[1] * p[1] + M[2] * p[2] + t[0];
  out[1] = M[3] * p[0] + M[4] * p[1] + M[5] * p[2] + t[1];
  out[2] = M[6] * p[0] + M[7] * p[1] + M[8] * p[2] + t[2];
}

// Strict overlap: boxes that only touch do not overlap.
bool overlap(const float amin[3], const float amax[3], const float bmin[3], const float bmax[3]) {
  for (int k = 0; k < 3; k++)
    if (!(bmax[k] > amin[k] && bmin[k] < amax[k])) return false;
  return true;
}

void record(int fa, const float* pa, int fb, const float* pb) {
  colli_pair_set(0, 0, -1, fa, pa);
  colli_pair_set(1, 0, -1, fb, pb);
}

void facet_points(const FACETTE& f, const float (*pts)[3], const float* out[4]) {
  for (int v = 0; v < 4; v++) out[v] = pts[f.points[v < f.count ? v : 0]];
}

int nverts(const FACETTE& f) { return f.count > 4 ? 4 : f.count; }

// Plane normal of a polygon: (P2 - P0) x (P3 - P1) or (P2 - P0) x (P1 - P0);
// false when its length is 1e-4 or less.
bool polygon_normal(int n, const float* const P[], double out[3]) {
  double d[3], e[3];
  for (int k = 0; k < 3; k++) {
    d[k] = (double)P[2][k] - P[0][k];
    e[k] = n == 4 ? (double)P[3][k] - P[1][k] : (double)P[1][k] - P[0][k];
  }
  util2_cross_d(d, e, out);
  double len = util2_vlen_d(out);
  if (len <= 1e-4) return false;
  for (int k = 0; k < 3; k++) out[k] /= len;
  return true;
}

void poly_box(int n, const float* const P[], float mn[3], float mx[3]) {
  for (int k = 0; k < 3; k++) mn[k] = mx[k] = P[0][k];
  for (int i = 1; i < n; i++) col_box_extend(P[i], mn, mx);
}

double diagonal(const float mn[3], const float mx[3]) {
  double d[3] = {(double)mx[0] - mn[0], (double)mx[1] - mn[1], (double)mx[2] - mn[2]};
  return util2_vlen_d(d);
}

// The walk of both trees shared by the fixed and the swept tests: cb's box
// comes from `box`, overlapping cell pairs go to `cells`.
template <class Box, class Cells>
int walk(SOLID* a, SOLID* b, Box box, Cells cells) {
  if (!a || !b || a->cell_count <= 0 || b->cell_count <= 0) return 0;
  b->traversal[0] = 0;
  b->traversal_count = 1;
  for (int32_t i = 0; i < b->traversal_count; i++) {
    const COL* cb = &b->cells[b->traversal[i]];
    float bmin[3], bmax[3];
    box(cb, bmin, bmax);
    a->traversal[0] = 0;
    a->traversal_count = 1;
    const COL* ca = &a->cells[0];
    if (!overlap(ca->min, ca->max, bmin, bmax)) continue;
    if (cells(ca, cb)) return 1;
    for (int32_t ch : cb->children)
      if (ch >= 0) b->traversal[b->traversal_count++] = ch;
    for (int32_t ch : ca->children)
      if (ch >= 0) a->traversal[a->traversal_count++] = ch;
    for (int32_t j = 1; j < a->traversal_count; j++) {
      ca = &a->cells[a->traversal[j]];
      if (!overlap(ca->min, ca->max, bmin, bmax)) continue;
      if (cells(ca, cb)) return 1;
      for (int32_t ch : ca->children)
        if (ch >= 0) a->traversal[a->traversal_count++] = ch;
    }
  }
  return 0;
}

// Frame of a: a point p of b is M p + t in a's own coordinates.
void relative_frame(const SOLID* a, const SOLID* b, float M[9], float t[3]) {
  float Ri[9], d[3];
  util2_minv(a->world_rotation, Ri);
  util2_mmul(Ri, b->world_rotation, M);
  util2_vsub(a->world_origin, b->world_origin, d);
  util2_mxv(Ri, d, t);
}

}  // namespace

const float (*col_moved_points(int which))[3] { return g_moved[which == 1 ? 1 : 0]; }

void col_transform(int which, const SOLID* b, const COL* c, const float M[9], const float t[3],
                   float out_min[3], float out_max[3]) {
  moved_reserve(b->point_count);
  float(*moved)[3] = g_moved[which == 1 ? 1 : 0];
  for (int k = 0; k < 3; k++) {
    out_min[k] = INFINITY;
    out_max[k] = -INFINITY;
  }
  for (int32_t i = 0; i < c->count; i++) {
    const FACETTE& f = b->facets[c->facets[i]];
    for (int v = 0; v < nverts(f); v++) {
      uint32_t pi = f.points[v];
      move(M, t, b->points[pi], moved[pi]);
      col_box_extend(moved[pi], out_min, out_max);
    }
  }
  for (int32_t ch : c->children) {
    if (ch < 0) continue;
    const COL& cc = b->cells[ch];
    for (int corner = 0; corner < 8; corner++) {
      float p[3] = {corner & 1 ? cc.max[0] : cc.min[0], corner & 2 ? cc.max[1] : cc.min[1],
                    corner & 4 ? cc.max[2] : cc.min[2]};
      float q[3];
      move(M, t, p, q);
      col_box_extend(q, out_min, out_max);
    }
  }
}

int col_facet_pair(int na, const float* const A[], int nb, const float* const B[], float out[6]) {
  if (na < 3 || nb < 3) return 0;
  float amin[3], amax[3], bmin[3], bmax[3];
  poly_box(na, A, amin, amax);
  poly_box(nb, B, bmin, bmax);
  for (int k = 0; k < 3; k++)
    if (amax[k] < bmin[k] || amin[k] > bmax[k]) return 0;
  double w[3];
  for (int k = 0; k < 3; k++) w[k] = (double)A[0][k] - B[0][k];
  double nA[3], nB[3];
  if (!polygon_normal(na, A, nA)) return 0;
  if (std::fabs(util2_dot_d(nA, w)) > diagonal(bmin, bmax)) return 0;
  if (!polygon_normal(nb, B, nB)) return 0;
  if (std::fabs(util2_dot_d(nB, w)) > diagonal(amin, amax)) return 0;
  double L[3];
  util2_cross_d(nA, nB, L);
  double len = util2_vlen_d(L);
  if (len < 0.001) return 0;  // parallel or coplanar
  for (double& v : L) v /= len;
  double nbl[3], nal[3], P[3];
  util2_cross_d(nB, L, nbl);
  util2_cross_d(nA, L, nal);
  double s = util2_dot_d(w, nA) / len;
  for (int k = 0; k < 3; k++) P[k] = B[0][k] + s * nbl[k];
  float Pf[3], Lf[3], nblf[3], nalf[3], ib[2], ia[2];
  util2_vd2f(P, Pf);
  util2_vd2f(L, Lf);
  util2_vd2f(nbl, nblf);
  util2_vd2f(nal, nalf);
  if (util2_poly_section(Pf, Lf, nblf, nb, B, ib) == 0) return 0;
  if (util2_poly_section(Pf, Lf, nalf, na, A, ia) == 0) return 0;
  if (ib[0] > ia[1] || ib[1] < ia[0]) return 0;
  double lo = ia[0] > ib[0] ? ia[0] : ib[0];
  double hi = ia[1] < ib[1] ? ia[1] : ib[1];
  for (int k = 0; k < 3; k++) {
    out[k] = (float)(Pf[k] + lo * Lf[k]);
    out[3 + k] = (float)(Pf[k] + hi * Lf[k]);
  }
  return 1;
}

// A polygon's box disjoint from a box: no facet inside that box can touch it
// (the facet test rejects the same pairs by their boxes).
static bool box_apart(int n, const float* const P[], const float mn[3], const float mx[3]) {
  float pmin[3], pmax[3];
  poly_box(n, P, pmin, pmax);
  for (int k = 0; k < 3; k++)
    if (pmax[k] < mn[k] || pmin[k] > mx[k]) return true;
  return false;
}

int col_cells_test(const SOLID* a, const COL* ca, const SOLID* b, const COL* cb) {
  const float(*moved)[3] = g_moved[0];
  // Only facets of cb whose box meets ca's box can meet a facet of ca, and
  // only facets of ca whose box meets the box of those; the pairs left are
  // tested in the same order as all of them would be.
  static std::vector<int32_t> nb, na;
  nb.clear();
  float cmin[3] = {INFINITY, INFINITY, INFINITY}, cmax[3] = {-INFINITY, -INFINITY, -INFINITY};
  for (int32_t i = 0; i < cb->count; i++) {
    const FACETTE& fb = b->facets[cb->facets[i]];
    const float* B[4];
    facet_points(fb, moved, B);
    if (nverts(fb) < 3 || box_apart(nverts(fb), B, ca->min, ca->max)) continue;
    nb.push_back(cb->facets[i]);
    for (int v = 0; v < nverts(fb); v++) col_box_extend(B[v], cmin, cmax);
  }
  if (nb.empty()) return 0;
  na.clear();
  for (int32_t j = 0; j < ca->count; j++) {
    const FACETTE& fa = a->facets[ca->facets[j]];
    const float* A[4];
    facet_points(fa, a->points, A);
    if (nverts(fa) >= 3 && !box_apart(nverts(fa), A, cmin, cmax)) na.push_back(ca->facets[j]);
  }
  for (int32_t fbi : nb) {
    const FACETTE& fb = b->facets[fbi];
    const float* B[4];
    facet_points(fb, moved, B);
    float bmin[3], bmax[3];
    poly_box(nverts(fb), B, bmin, bmax);
    for (int32_t fai : na) {
      const FACETTE& fa = a->facets[fai];
      const float* A[4];
      facet_points(fa, a->points, A);
      if (box_apart(nverts(fa), A, bmin, bmax)) continue;
      float out[6];
      if (col_facet_pair(nverts(fa), A, nverts(fb), B, out)) {
        record(fai, out, fbi, out + 3);
        return 1;
      }
    }
  }
  return 0;
}

int col_collide(SOLID* a, SOLID* b) {
  if (!a || !b || a->cell_count <= 0 || b->cell_count <= 0) return 0;
  float M[9], t[3];
  relative_frame(a, b, M, t);
  return walk(
      a, b, [&](const COL* cb, float mn[3], float mx[3]) { col_transform(0, b, cb, M, t, mn, mx); },
      [&](const COL* ca, const COL* cb) { return col_cells_test(a, ca, b, cb); });
}

int col_cells_sweep_test(const SOLID* a, const COL* ca, const SOLID* b, const COL* cb) {
  const float(*m1)[3] = g_moved[0];
  const float(*m2)[3] = g_moved[1];
  for (int32_t i = 0; i < cb->count; i++) {
    int32_t fbi = cb->facets[i];
    const FACETTE& fb = b->facets[fbi];
    int n = nverts(fb);
    for (int k = 0; k < n; k++) {
      uint32_t p = fb.points[k], q = fb.points[(k + 1) % n];
      const float* Q[4] = {m1[p], m1[q], m2[q], m2[p]};
      for (int32_t j = 0; j < ca->count; j++) {
        int32_t fai = ca->facets[j];
        const FACETTE& fa = a->facets[fai];
        const float* A[4];
        facet_points(fa, a->points, A);
        float out[6];
        if (col_facet_pair(nverts(fa), A, 4, Q, out)) {
          record(fai, out, fbi, out + 3);
          return 1;
        }
      }
    }
  }
  return 0;
}

int col_sweep(SOLID* a, const float M1[9], const float t1[3], const float M2[9],
              const float t2[3], SOLID* b) {
  return walk(
      a, b,
      [&](const COL* cb, float mn[3], float mx[3]) {
        float mn2[3], mx2[3];
        col_transform(0, b, cb, M1, t1, mn, mx);
        col_transform(1, b, cb, M2, t2, mn2, mx2);
        col_box_extend(mn2, mn, mx);
        col_box_extend(mx2, mn, mx);
      },
      [&](const COL* ca, const COL* cb) { return col_cells_sweep_test(a, ca, b, cb); });
}
