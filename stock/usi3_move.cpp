/*
 * Builds the mesh swept by a turned profile over one move, in the global usi3mv: rings about the
 * axis for a move along it, profile sections set along the path for a straight or circular move
 * across it. Each builder empties the mesh, reserves room, adds points and the facets that index
 * them, and ends in usi3mv_clean, which snaps the points and settles the planes. A kind of 0 means
 * there is no envelope to use. The start direction outlives a move: a planar build leaves its end
 * direction there, and an axial build turns its rings to it.
 */
#include "stock/usi3_move.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/msg.h"
#include "base/util2_geom.h"
#include "base/util2_vec.h"
#include "stock/usi3_poly.h"
#include "stock/usi_init.h"
#include "base/msg_hooks.h"

USI3MOVE usi3mv;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Grows an array to at least n entries, keeping the old one on failure.
template <typename T>
bool grow(T** array, int32_t* capacity, long n) {
  if (n <= *capacity) return true;
  if (n > 50000000L) return false;
  // Grows by half, or to n when that is more: 100 entries asked for 101 become 150. The block may
  // move, so callers keep indexes and fetch pointers again.
  long want = *capacity + *capacity / 2;
  if (want < n) want = n;
  void* p = std::realloc(*array, static_cast<size_t>(want) * sizeof(T));
  if (!p) return false;
  *array = static_cast<T*>(p);
  *capacity = static_cast<int32_t>(want);
  return true;
}

// Reads x, y and z as an array of three, which rests on their being declared in a row. The pointer
// holds only until a point is added.
const double* P(int i) { return &usi3mv.points[i].x; }

double pdist(int i, int j) { return util2_dist_d(P(i), P(j)); }

int add_point(const double p[3], const float n[3]) {
  if (!grow(&usi3mv.points, &usi3mv.point_capacity, usi3mv.point_count + 1L)) return -1;
  USI3PNT& q = usi3mv.points[usi3mv.point_count];
  q.x = p[0];
  q.y = p[1];
  q.z = p[2];
  q.normal[0] = n[0];
  q.normal[1] = n[1];
  q.normal[2] = n[2];
  q.use_count = 0;
  return usi3mv.point_count++;
}

int kind_of(double flag) { return flag > 0.5 ? USI3_CUT : USI3_NONCUT; }

// A profile point is five doubles: radius, height along the axis, radial and axial parts of the
// normal, cutting flag.
const double* pt(const double* profile, int j) { return profile + 5 * j; }

// A shorter segment could collapse on the 0.001 grid, so it gets no facets. Its points are still
// added, which keeps the index arithmetic regular.
bool seg_long(const double* profile, int j) {
  const double* a = pt(profile, j);
  const double* b = pt(profile, j + 1);
  return std::hypot(b[0] - a[0], b[1] - a[1]) >= 0.001;
}

// Axial builder: rings of n points around the axis and the facets between.
struct Rings {
  int n;
  double c[3], u[3], e1[3], e2[3];
  void dir(double a, double out[3]) const { usi3mv_dir_d(e1, e2, a, out); }
  // Ring at (r, h); normal mode 0 the profile normal (nr, nh), 1 radial,
  // 2 along +u, 3 along -u.
  int ring(double r, double h, double nr, double nh, int mode) const {
    // A point carries one normal, so where two surfaces meet at a sharp edge the callers lay two
    // rings at the same place, one for each surface.
    int s = usi3mv.point_count;
    for (int i = 0; i < n; i++) {
      double d[3], p[3];
      dir(i * 2 * kPi / n, d);
      usi3mv_point_d(c, u, d, r, h, p);
      float nn[3];
      if (mode == 0) {
        double ab[2] = {nr, nh};
        usi3mv_mix_df(ab, u, d, nn);
      } else if (mode == 1) {
        util2_vd2f(d, nn);
      } else {
        double sg = mode == 2 ? 1.0 : -1.0;
        nn[0] = static_cast<float>(sg * u[0]);
        nn[1] = static_cast<float>(sg * u[1]);
        nn[2] = static_cast<float>(sg * u[2]);
      }
      add_point(p, nn);
    }
    return s;
  }
  // Joins two rings with one facet per step, the last closing on point 0. The normal is taken
  // midway between ring points, at 15 degrees for the first of 12 facets, and is radial when ab
  // has no length. With triangles set, ring s0 counts as collapsed on the axis.
  void band(int s0, int s1, const double ab[2], uint32_t kind, bool triangles) const {
    for (int i = 0; i < n; i++) {
      int i1 = (i + 1) % n;
      USI3FCT* f = usi3mv_fct_add(kind);
      if (!f) return;
      if (triangles) {
        f->vertices[0] = s1 + i;
        f->vertices[1] = s1 + i1;
        f->vertices[2] = s0 + i;
      } else {
        f->vertices[0] = s1 + i;
        f->vertices[1] = s1 + i1;
        f->vertices[2] = s0 + i1;
        f->vertices[3] = s0 + i;
      }
      double d[3];
      dir((2 * i + 1) * 2 * kPi / (2 * n), d);
      if (usi3mv_mix_unit_d(ab, u, d, f->normal)) {
        f->normal[0] = d[0];
        f->normal[1] = d[1];
        f->normal[2] = d[2];
      }
    }
  }
  // Fills the disc with strips across it and needs no centre point, but n must be even. A ring of
  // 12 gives triangle 0 1 11, four quadrilaterals from 1 2 10 11 to 4 5 7 8, and triangle 5 6 7.
  void cap(int s, uint32_t kind, double sign) const {
    auto tri = [&](int a, int b, int c2) {
      USI3FCT* f = usi3mv_fct_add(kind);
      if (!f) return;
      f->vertices[0] = a;
      f->vertices[1] = b;
      f->vertices[2] = c2;
      for (int k = 0; k < 3; k++) f->normal[k] = sign * u[k];
    };
    int h = n / 2;
    tri(s, s + 1, s + n - 1);
    for (int i = 1; i <= h - 2; i++) {
      USI3FCT* f = usi3mv_fct_add(kind);
      if (!f) return;
      f->vertices[0] = s + i;
      f->vertices[1] = s + i + 1;
      f->vertices[2] = s + n - i - 1;
      f->vertices[3] = s + n - i;
      for (int k = 0; k < 3; k++) f->normal[k] = sign * u[k];
    }
    tri(s + h - 1, s + h, s + h + 1);
  }
};

// Facet between profile points i, i + 1 of one section and j, j + 1 of
// another, with the given normal.
int fct_tri(const double normal[3], int i, int j, uint32_t kind) {
  USI3FCT* f = usi3mv_fct_add(kind);
  if (!f) return j;
  // Walks i, j, j + 1, i + 1 and leaves out corners that coincide, so three or four vertices
  // remain; where the profile touches the axis, i and j fall together. With fewer than three, the
  // slot is handed back, which works because it is the last one.
  int v[4], c = 0;
  v[c++] = i;
  if (pdist(i, j) > 0.001) v[c++] = j;
  if (pdist(j, j + 1) > 0.001) v[c++] = j + 1;
  if (pdist(j + 1, i + 1) > 0.001 && pdist(i + 1, i) > 0.001) v[c++] = i + 1;
  if (c < 3) {
    usi3mv.facet_count--;
    return j;
  }
  for (int k = 0; k < 4; k++) f->vertices[k] = k < c ? v[k] : -1;
  for (int k = 0; k < 3; k++) f->normal[k] = normal[k];
  return j;
}

// Joins a profile segment of one section to the same segment of another, the normal coming from
// the cross product and its side from sign. One pair of ends within 0.001 makes a triangle; two
// such pairs make nothing.
int fct_quad(int i, int j, uint32_t kind, int sign) {
  USI3FCT* f = usi3mv_fct_add(kind);
  if (!f) return j;
  bool keep_j1 = pdist(i + 1, j + 1) > 0.001;
  bool keep_j = pdist(j, i) > 0.001;
  int v[4] = {i, i + 1, -1, -1}, c = 2;
  if (keep_j1) v[c++] = j + 1;
  if (keep_j) v[c++] = j;
  if (c < 3) {
    usi3mv.facet_count--;
    return j;
  }
  double a[3], e[3], n[3];
  util2_vsub_d(P(i), P(i + 1), a);
  if (keep_j)
    util2_vsub_d(P(i), P(j), e);
  else
    util2_vsub_d(P(i + 1), P(j + 1), e);
  util2_cross_d(a, e, n);
  if (util2_normalize_d(n, 1e-11)) {
    usi3mv.facet_count--;
    return j;
  }
  if (sign < 0) util2_vscale_d(n, -1.0, n);
  for (int k = 0; k < 4; k++) f->vertices[k] = v[k];
  for (int k = 0; k < 3; k++) f->normal[k] = n[k];
  // Triangles fanning about a fixed point in one plane are joined in pairs. With the pivot at i, j
  // + 1 is appended to the previous triangle; with the pivot at i + 1, j goes in before its last
  // vertex. This relies on sections being walked in order, so that the previous facet is the
  // neighbour.
  if (c == 3 && usi3mv.facet_count >= 2) {
    USI3FCT& prev = usi3mv.facets[usi3mv.facet_count - 2];
    if (prev.vertices[3] == -1 && prev.vertices[0] >= 0 &&
        util2_dot_d(prev.normal, n) >= 1 - 1e-11) {
      if (!keep_j) {
        prev.vertices[3] = j + 1;
      } else {
        prev.vertices[3] = prev.vertices[2];
        prev.vertices[2] = j;
      }
      usi3mv.facet_count--;
    }
  }
  return j;
}

// Adds the whole profile in the half-plane of v, so section k starts at point k * nprof. Radii
// stop at the limit: on the inner side of a path of radius 3, a profile radius of 5 is held to 3,
// on the arc's own axis, instead of passing beyond it.
void section_add(const double c[3], const double u[3], const double v[3], int nprof,
                 const double* profile, double limit) {
  for (int j = 0; j < nprof; j++) {
    const double* q = pt(profile, j);
    double r = q[0] < limit ? q[0] : limit, p[3];
    usi3mv_point_d(c, u, v, r, q[1], p);
    double ab[2] = {q[2], q[3]};
    float n[3];
    usi3mv_mix_df(ab, u, v, n);
    add_point(p, n);
  }
}

// The profile heights at radius 0: the middle line of a flat end face, its points sharing that
// face's normal.
void section_add_axis(const double c[3], const double u[3], const double normal[3], int nprof,
                      const double* profile) {
  float n[3];
  util2_vd2f(normal, n);
  for (int j = 0; j < nprof; j++) {
    double p[3];
    util2_vaxpy_d(c, u, pt(profile, j)[1], p);
    add_point(p, n);
  }
}

bool finite3(const float* v) {
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

}  // namespace

void usi3mv_dir_d(const double u[3], const double v[3], double angle, double out[3]) {
  double c = std::cos(angle), s = std::sin(angle);
  for (int k = 0; k < 3; k++) out[k] = c * u[k] + s * v[k];
}

// The first length goes with v and the second with u, so callers pass radius, then height, with
// the axis as u.
void usi3mv_point_d(const double c[3], const double u[3], const double v[3], double a, double b,
                    double out[3]) {
  for (int k = 0; k < 3; k++) out[k] = c[k] + a * v[k] + b * u[k];
}

void usi3mv_mix_df(const double ab[2], const double u[3], const double v[3], float out[3]) {
  for (int k = 0; k < 3; k++) out[k] = static_cast<float>(ab[0] * v[k] + ab[1] * u[k]);
}

int usi3mv_mix_unit_d(const double ab[2], const double u[3], const double v[3], double out[3]) {
  for (int k = 0; k < 3; k++) out[k] = ab[0] * v[k] + ab[1] * u[k];
  return util2_normalize_d(out, 1e-11);
}

// Clears the pointers without freeing them, so it is meant for a first start or for arrays already
// released.
void usi3mv_init() {
  std::memset(&usi3mv, 0, sizeof usi3mv);
}

void usi3mv_free() {
  std::free(usi3mv.points);
  std::free(usi3mv.facets);
  usi3mv_init();
}

// Empties the mesh but keeps its memory for the next move.
void usi3mv_reset() {
  usi3mv.kind = 0;
  usi3mv.point_count = 0;
  usi3mv.facet_count = 0;
  if (usi3mv_poly.kind != 0)
    for (int k = 0; k < 3; k++) usi3mv.start_dir[k] = usi3mv_poly.start_dir[k];
}

int usi3mv_alloc(int kind, int nA, int nB) {
  usi3mv.point_count = 0;
  usi3mv.facet_count = 0;
  usi3mv.kind = 0;
  // Reserves two facets per profile segment and section: 8 sections of 10 points take 80 points
  // and 144 facets. The kind is set last, so a failure leaves it at 0.
  long np = static_cast<long>(nA) * nB;
  long nf = static_cast<long>(nA) * 2 * (nB > 1 ? nB - 1 : 1);
  if (nA <= 0 || nB <= 0 || !grow(&usi3mv.points, &usi3mv.point_capacity, np) ||
      !grow(&usi3mv.facets, &usi3mv.facet_capacity, nf)) {
    msg_status(msg_text(19, 2));
    return 1;
  }
  usi3mv.kind = kind;
  return 0;
}

// The pointer returned holds until the next facet is added. A first vertex of -2 marks a facet
// never filled in, which usi3mv_clean deletes; -1 in the fourth place already stands for a
// triangle.
USI3FCT* usi3mv_fct_add(uint32_t kind) {
  if (!grow(&usi3mv.facets, &usi3mv.facet_capacity, usi3mv.facet_count + 1L)) return nullptr;
  USI3FCT* f = &usi3mv.facets[usi3mv.facet_count++];
  std::memset(f, 0, sizeof *f);
  f->kind = kind;
  f->vertices[0] = f->vertices[1] = f->vertices[2] = -2;
  f->vertices[3] = -1;
  return f;
}

void usi3mv_build_axial(int nprof, const double* profile, const float target[3],
                        const float axis[3], const float prev[3]) {
  usi3mv.kind = 0;
  usi3mv.point_count = usi3mv.facet_count = 0;
  if (nprof < 4 || !profile || !finite3(target) || !finite3(axis) || !finite3(prev)) return;
  double rmax = 0.0;
  int imax = 0;
  // Only points from 3 to the last but one compete, and the strict comparison keeps the first of
  // equal radii.
  for (int j = 3; j <= nprof - 2; j++)
    if (pt(profile, j)[0] > rmax) {
      rmax = pt(profile, j)[0];
      imax = j;
    }
  Rings g;
  g.n = 4 * util2_arc_segments_max_d(kPi / 2, rmax, usi_tol, 3, 25);
  // The downward branch lays the most rings, imax + 4, and imax is at most nprof - 2, so nprof + 2
  // rings are enough.
  if (usi3mv_alloc(1, g.n, nprof + 2)) return;
  util2_vf2d(target, g.c);
  util2_vf2d(axis, g.u);
  if (util2_normalize_d(g.u, 1e-11)) {
    usi3mv.kind = 0;
    return;
  }
  util2_vcopy_d(g.u, usi3mv.axis);
  // Works in place on the direction left by earlier moves, flattened across the axis. When it is
  // parallel to the axis, nothing is left of it and some perpendicular serves instead.
  double* e1 = usi3mv.start_dir;
  util2_vreject_d(g.u, e1, e1);
  if (util2_normalize_d(e1, 1e-11)) util2_perp_d(g.u, e1);
  util2_vcopy_d(e1, g.e1);
  util2_cross_d(g.u, g.e1, g.e2);
  double D[3], pv[3];
  util2_vf2d(prev, pv);
  util2_vsub_d(pv, g.c, D);
  double d = util2_dot_d(g.u, D);
  // Heights count from the target, so the start position is reached by taking off the travel d. A
  // move of -20 with the widest point at height 15 gives hp = 35.
  double hp = pt(profile, imax)[1] - d;
  const double cyl[2] = {1.0, 0.0};
  // Moving down the axis, the profile leads up to its widest point, a cylinder follows up to hp,
  // and a disc closes the top.
  if (d < 0) {
    usi3mv.kind = 1;
    const double* q0 = pt(profile, 0);
    int s0 = g.ring(q0[0], q0[1], q0[2], q0[3], 0);
    for (int j = 0; j < imax; j++) {
      const double* a = pt(profile, j);
      const double* b = pt(profile, j + 1);
      int s1 = g.ring(b[0], b[1], b[2], b[3], 0);
      if (seg_long(profile, j)) {
        // A first segment at constant height is a flat tip and becomes one disc; otherwise the
        // first band is made of triangles, point 0 being taken as on the axis.
        if (std::fabs(a[1] - b[1]) < 1e-11 && j == 0) {
          g.cap(s1, kind_of(a[4]), -1.0);
        } else {
          double ab[2] = {b[1] - a[1], a[0] - b[0]};
          g.band(s0, s1, ab, kind_of(b[4]), j == 0);
        }
      }
      s0 = s1;
    }
    const double* m = pt(profile, imax);
    int sa = g.ring(m[0], m[1], 0, 0, 1);
    int sb = g.ring(m[0], hp, 0, 0, 1);
    g.band(sa, sb, cyl, kind_of(m[4]), false);
    int st = g.ring(rmax, hp, 0, 0, 2);
    g.cap(st, USI3_NONCUT, 1.0);
  } else {
    // Moving up, or not at all, the order is reversed: a trailing disc at hp, the cylinder, then
    // the profile above its widest point. Without travel the cylinder has no height and
    // usi3mv_clean deletes its facets.
    usi3mv.kind = -1;
    const double* m = pt(profile, imax);
    int sb = g.ring(rmax, hp, 0, 0, 3);
    g.cap(sb, USI3_TRAIL, -1.0);
    int s0 = g.ring(rmax, hp, 0, 0, 1);
    int s1 = g.ring(m[0], m[1], 0, 0, 1);
    g.band(s0, s1, cyl, kind_of(m[4]), false);
    s0 = s1;
    // The last segment ends at point nprof - 3, where the closing disc lies; the two points after
    // it are not meshed.
    for (int j = imax; j <= nprof - 4; j++) {
      const double* a = pt(profile, j);
      const double* b = pt(profile, j + 1);
      s1 = g.ring(b[0], b[1], b[2], b[3], 0);
      if (seg_long(profile, j)) {
        double ab[2] = {b[1] - a[1], a[0] - b[0]};
        g.band(s0, s1, ab, kind_of(b[4]), false);
      }
      s0 = s1;
    }
    const double* t = pt(profile, nprof - 3);
    int st = g.ring(t[0], t[1], 0, 0, 2);
    g.cap(st, USI3_NONCUT, 1.0);
  }
  usi3mv_clean();
}

// Tells on which side the end needs a rounded fan to meet the next move. With u = z, t = x and
// next = y, the turn is 90 degrees to the left, the open corner lies on the right, and the result
// is -1. It is 1 for the other side and 0 for no fan.
int usi3mv_end_turn(const double u[3], const double t[3], const float* next, double rmax,
                    double* angle, int* nt) {
  *angle = 0;
  *nt = 0;
  if (!next) return 0;
  double n[3];
  util2_vf2d(next, n);
  // A next direction that is null in length or not square to the axis gives no usable corner, so a
  // whole half-turn is laid, result 2.
  if (util2_normalize_d(n, 1e-11) || std::fabs(util2_dot_d(u, n)) > 5e-5) {
    *angle = kPi;
    *nt = 2 * util2_arc_segments_max_d(kPi / 2, rmax, usi_tol, 1, 25);
    return 2;
  }
  util2_vreject_d(u, n, n);
  double w[3];
  util2_cross_d(t, n, w);
  *angle = util2_atan2_d(util2_vlen_d(w), util2_dot_d(n, t));
  if (static_cast<float>(*angle) < 5e-5f) {
    *angle = 0;
    return 0;
  }
  *nt = util2_arc_segments_max_d(*angle, rmax, usi_tol, 1, 50);
  return util2_dot_d(u, w) > 0 ? -1 : 1;
}

void usi3mv_build_planar(int nprof, const double* profile, const float to[3], const float axis[3],
                         const float from[3], const float* arc, const float* next) {
  usi3mv.kind = 0;
  usi3mv.point_count = usi3mv.facet_count = 0;
  if (nprof < 2 || !profile || !finite3(to) || !finite3(axis) || !finite3(from)) return;
  if (arc && !(finite3(arc) && finite3(arc + 3) && std::isfinite(arc[6]) && std::isfinite(arc[7])))
    return;
  double rmax = 0.0;
  for (int j = 0; j <= nprof - 2; j++)
    if (pt(profile, j)[0] > rmax) rmax = pt(profile, j)[0];
  double A[3], B[3], u[3];
  util2_vf2d(from, A);
  util2_vf2d(to, B);
  util2_vf2d(axis, u);
  if (util2_normalize_d(u, 1e-11)) return;
  int m = 1;
  // For a straight move this limit of twice the widest radius holds back none of the points rmax
  // was taken from.
  double sign = 1.0, R = 2 * rmax, da = 0.0;
  double C[3] = {0, 0, 0}, W[3] = {0, 0, 1};
  double tA[3], tB[3], sA[3], sB[3];
  if (!arc) {
    double e1[3];
    util2_vsub_d(A, B, e1);
    util2_vreject_d(u, e1, e1);
    // A move with no travel across the axis has no side direction and leaves kind at 0.
    if (util2_normalize_d(e1, 1e-11)) return;
    util2_vcopy_d(e1, tA);
    util2_vcopy_d(e1, tB);
    util2_cross_d(u, e1, sA);
    util2_vcopy_d(sA, sB);
  } else {
    // The step count is worked out for the outer edge, path radius plus profile radius, where the
    // chords stray furthest from the arc.
    m = util2_arc_segments(std::fabs(arc[7]), arc[6] + static_cast<float>(rmax), usi_tol, 3);
    if (m > USI3_ARC_STEPS_CAP) m = USI3_ARC_STEPS_CAP;
    if (m < 3) m = 3;
    util2_vf2d(arc, C);
    util2_vf2d(arc + 3, W);
    if (util2_normalize_d(W, 1e-11)) return;
    R = arc[6];
    da = arc[7] / m;
    sign = util2_dot_d(u, W) > 0 ? 1.0 : -1.0;
    double rA[3], rB[3];
    util2_vsub_d(C, A, rA);
    util2_vreject_d(u, rA, rA);
    util2_vsub_d(C, B, rB);
    util2_vreject_d(u, rB, rB);
    if (util2_normalize_d(rA, 1e-4) || util2_normalize_d(rB, 1e-4)) return;
    // Tangent from axis and radius, then the left side from u and the tangent. With W = u = z and
    // the radius along x, the tangent is y and the left side is -x, towards the centre.
    util2_cross_d(W, rA, tA);
    util2_cross_d(u, tA, sA);
    util2_cross_d(W, rB, tB);
    util2_cross_d(u, tB, sB);
  }
  // Stored before room is reserved, so it is updated even when the reservation fails.
  util2_vcopy_d(tB, usi3mv.start_dir);
  double angle;
  int nt;
  int turn = usi3mv_end_turn(u, tB, next, rmax, &angle, &nt);
  // With no fan to close the end, the last section is carried usi_tol further along the travel.
  if (turn == 0) util2_vaxpy_d(B, tB, usi_tol, B);
  if (usi3mv_alloc(2, nt + 6 + 2 * m, nprof)) return;
  util2_vcopy_d(u, usi3mv.axis);
  // Only the side facing the arc's centre is limited to the path radius: left when W runs along u,
  // right otherwise.
  double left = sign > 0 ? R : 2 * rmax, right = sign > 0 ? 2 * rmax : R;
  double v[3], c[3], n[3];
  util2_vscale_d(tA, -1.0, n);
  section_add_axis(A, u, n, nprof, profile);  // 0
  section_add(A, u, sA, nprof, profile, left);  // 1
  for (int k = 1; k <= m - 1; k++) {
    util2_vcopy_d(sA, v);
    util2_rotate_vec_d(W, k * da, v);
    // v points to the centre when sign is 1 and away from it when -1, so -sign * R leads from C to
    // the path. The height along u comes from C, which must therefore lie level with the path.
    util2_vaxpy_d(C, v, -sign * R, c);
    section_add(c, u, v, nprof, profile, left);
  }
  section_add(B, u, sB, nprof, profile, left);  // m + 1
  section_add_axis(B, u, tB, nprof, profile);   // m + 2
  util2_vscale_d(sB, -1.0, v);
  section_add(B, u, v, nprof, profile, right);  // m + 3
  // The right side runs back from B to A, so the section numbers go once round the outline.
  for (int k = 1; k <= m - 1; k++) {
    util2_vscale_d(sB, -1.0, v);
    util2_rotate_vec_d(W, -k * da, v);
    util2_vaxpy_d(C, v, sign * R, c);
    section_add(c, u, v, nprof, profile, right);
  }
  util2_vscale_d(sA, -1.0, v);
  section_add(A, u, v, nprof, profile, right);  // 2m + 3
  double w0[3];
  // The fan starts at the side next to the open corner; for a half-turn it starts at the left and
  // ends at the right.
  if (turn == -1)
    util2_vscale_d(sB, -1.0, w0);
  else
    util2_vcopy_d(sB, w0);
  for (int k = 0; k < nt; k++) {
    usi3mv_dir_d(w0, tB, (k + 1) * angle / nt, v);
    section_add(B, u, v, nprof, profile, 2 * rmax);
  }
  // Sections m + 1 and m + 3 may have been held to the path radius, so the fan gets two more at B
  // with the full radius, numbered after its own.
  if (turn != 0 && arc) {
    section_add(B, u, sB, nprof, profile, 2 * rmax);
    util2_vscale_d(sB, -1.0, v);
    section_add(B, u, v, nprof, profile, 2 * rmax);
  }
  // Adding a point can fail without notice, and one missing point would shift every index used
  // below, so the total is checked before facets are made.
  if (usi3mv.point_count != nprof * (2 * m + 4 + nt + (turn != 0 && arc ? 2 : 0))) {
    usi3mv.kind = 0;
    usi3mv.point_count = usi3mv.facet_count = 0;
    return;
  }
  double mtA[3], mtB[3];
  util2_vscale_d(tA, -1.0, mtA);
  util2_vscale_d(tB, -1.0, mtB);
  for (int j = 0; j <= nprof - 2; j++) {
    if (!seg_long(profile, j)) continue;
    uint32_t K = kind_of(pt(profile, j + 1)[4]);
    auto S = [&](int k) { return k * nprof + j; };
    fct_tri(mtA, S(0), S(1), USI3_TRAIL);
    for (int k = 1; k <= m; k++) fct_quad(S(k), S(k + 1), K, 1);
    // T0 and TL are the first and last fan sections. A straight move without a turn has sections 0
    // to 5 only, so T0 = 6 is then past the end.
    const int T0 = 2 * m + 4, TL = 2 * m + 3 + nt;
    if (turn == 0) {
      fct_tri(tB, S(m + 2), S(m + 1), K);
      fct_tri(tB, S(m + 2), S(m + 3), K);
    } else if (turn == 1) {
      int x = arc ? T0 + nt : m + 1;
      int prev = x;
      for (int k = T0; k <= TL; k++) {
        fct_quad(S(prev), S(k), K, 1);
        prev = k;
      }
      // The last fan direction crossed with the axis is the heading of the next move, so this half
      // of the end face looks that way while the other half faces tB.
      double w[3], wu[3];
      usi3mv_dir_d(sB, tB, angle, w);
      util2_cross_d(w, u, wu);
      fct_tri(wu, S(m + 2), S(TL), K);
      fct_tri(tB, S(m + 2), S(m + 3), K);
      // On an arc tighter than the profile, the held side and the full fan leave a step between
      // them; this strip closes it, facing backwards.
      if (arc && R < rmax && sign > 0) fct_tri(mtB, S(m + 1), S(T0 + nt), K);
    } else if (turn == -1) {
      // The mirror case: the fan runs from the right side the other way round, hence sign -1 to
      // keep its normals outward.
      int x = arc ? T0 + nt + 1 : m + 3;
      int prev = x;
      for (int k = T0; k <= TL; k++) {
        fct_quad(S(prev), S(k), K, -1);
        prev = k;
      }
      double w[3], mw[3], uw[3];
      util2_vscale_d(sB, -1.0, mw);
      usi3mv_dir_d(mw, tB, angle, w);
      util2_cross_d(u, w, uw);
      fct_tri(uw, S(m + 2), S(TL), K);
      fct_tri(tB, S(m + 2), S(m + 1), K);
      if (arc && R < rmax && sign < 0) fct_tri(mtB, S(m + 3), S(T0 + nt + 1), K);
    } else {
      // When nothing was held back, the fan joins the side sections directly. Otherwise it has to
      // pass through the full-radius section on the inner side, with a strip to the held one.
      if (!arc || rmax <= R) {
        int prev = m + 1;
        for (int k = T0; k <= TL - 1; k++) {
          fct_quad(S(prev), S(k), K, 1);
          prev = k;
        }
        fct_quad(S(prev), S(m + 3), K, 1);
      } else {
        int prev = m + 1;
        if (sign > 0) {
          fct_tri(mtB, S(m + 1), S(T0 + nt), K);
          prev = T0 + nt;
        }
        for (int k = T0; k <= TL - 1; k++) {
          fct_quad(S(prev), S(k), K, 1);
          prev = k;
        }
        if (sign > 0) {
          fct_quad(S(prev), S(m + 3), K, 1);
        } else {
          fct_quad(S(prev), S(T0 + nt + 1), K, 1);
          fct_tri(mtB, S(T0 + nt + 1), S(m + 3), K);
        }
      }
    }
    for (int k = m + 3; k <= 2 * m + 2; k++) fct_quad(S(k), S(k + 1), K, 1);
    fct_tri(mtA, S(0), S(2 * m + 3), USI3_TRAIL);
  }
  usi3mv_clean();
}

void usi3mv_clean() {
  // Snapping comes first because it can bend or flatten facets, and the planes must fit the final
  // coordinates.
  for (int i = 0; i < usi3mv.point_count; i++) usi_snap_point(&usi3mv.points[i].x);
  // The count is read again at each turn, so triangles split off below are visited too and get
  // their centre then.
  for (int i = 0; i < usi3mv.facet_count; i++) {
    USI3FCT* f = &usi3mv.facets[i];
    if (f->kind & USI3_DELETED) continue;
    if (f->vertices[0] < 0) {
      f->kind = USI3_DELETED;
      continue;
    }
    int r = usi_facet_plane(usi3mv.points, f);
    if (r == -1) {
      if (f->vertices[3] < 0) {
        f->kind = USI3_DELETED;
        continue;
      }
      // The first three vertices are in line or coincide, so the first is dropped and the other
      // three are tried as a triangle. Deleted facets stay in the array, which readers must allow
      // for.
      f->vertices[0] = f->vertices[1];
      f->vertices[1] = f->vertices[2];
      f->vertices[2] = f->vertices[3];
      f->vertices[3] = -1;
      if (usi_facet_plane(usi3mv.points, f) != 0) {
        f->kind = USI3_DELETED;
        continue;
      }
    } else if (r == 1) {
      // A bent quadrilateral 0 1 2 3 becomes triangles 0 1 2 and 0 2 3. Adding a facet may move
      // the array, hence the copy and the pointer fetched again.
      USI3FCT copy = *f;
      USI3FCT* g = usi3mv_fct_add(copy.kind);
      f = &usi3mv.facets[i];
      if (g) {
        *g = copy;
        g->vertices[1] = copy.vertices[2];
        g->vertices[2] = copy.vertices[3];
        g->vertices[3] = -1;
        if (usi_facet_plane(usi3mv.points, g) != 0) usi3mv.facet_count--;
      }
      f->vertices[3] = -1;
    }
    usi_facet_centre(usi3mv.points, f);
  }
}
