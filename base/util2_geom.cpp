/*
 * Computes intersections, circles, arc subdivisions, polygon sections and small vector and matrix
 * results for float and double callers. The float versions mostly widen their input, compute in
 * double and round on output, often with coarser tolerances than the _d versions. lines_meet,
 * arc_segments, perp and section_d hold the shared work, while util2_circle3p and
 * util2_plane_plane build on the line functions. A status of 0 usually means success, but
 * util2_circle3p returns 1 for it and the section functions return a count. util2_sqrt_table_init
 * must run before util2_sqrt_fast.
 */
#include "base/util2_geom.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/util2_vec.h"

// Inputs are copied into locals before any output is written, so an output
// may be one of the inputs.

namespace {

// Widening keeps the float's rounding, so this lies just under the double 1e-4 that
// util2_arc_segments_d uses.
constexpr double kTolF = (double)1e-4f;  // the single-precision 0.0001

inline void load(const float* s, double* d, int n) {
  for (int i = 0; i < n; i++) d[i] = s[i];
}
inline void store(const double* s, float* d, int n) {
  for (int i = 0; i < n; i++) d[i] = (float)s[i];
}

// Closest points of two lines given by two points each.
int lines_meet(const double l1[6], const double l2[6], double out[6], double tol_len,
               double tol_b) {
  const double *p0 = l1, *q0 = l2, *q1 = l2 + 3;
  double d1[3], d2[3], n[3], e[3];
  // The formulas here and below rely on util2_vsub_d(a, b, r) giving b - a.
  util2_vsub_d(l1, l1 + 3, d1);
  util2_vsub_d(l2, l2 + 3, d2);
  if (util2_normalize_d(d1, tol_len) || util2_normalize_d(d2, tol_len)) return 1;
  util2_cross_d(d1, d2, n);
  if (util2_normalize_d(n, tol_len)) return 2;
  util2_cross_d(n, d1, e);
  double w0[3], w1[3];
  util2_vsub_d(p0, q0, w0);
  util2_vsub_d(p0, q1, w1);
  double a0 = util2_dot_d(d1, w0), b0 = util2_dot_d(e, w0);
  double a1 = util2_dot_d(d1, w1), b1 = util2_dot_d(e, w1);
  if (std::fabs(b1 - b0) < tol_b) return 2;
  double t = -b0 / (b1 - b0);
  double s = a0 + t * (a1 - a0);
  double r[6];
  for (int k = 0; k < 3; k++) {
    r[3 + k] = (1 - t) * q0[k] + t * q1[k];
    r[k] = p0[k] + s * d1[k];
  }
  for (int k = 0; k < 6; k++) out[k] = r[k];
  return 0;
}

// Divides the arc by the angle whose chord strays from it by tol, rounding down. Radius 10 and tol
// 0.1 give a step of 0.2831, so a full turn makes 22.2 steps and n is 22.
int arc_segments(double angle, double radius, double tol, int nmin, double small_radius) {
  int n = 0;
  if (!(radius > tol)) {
    // A point-like arc within the tolerance: two segments whatever the minimum.
    if (radius < small_radius) return 2;
  } else {
    double c = (radius - tol) / radius;
    if (c > 1.0) c = 1.0;  // a negative tolerance
    if (c < -1.0) c = -1.0;
    double step = 2.0 * std::acos(c);
    double q = std::fabs(angle) / step;
    // A zero tolerance gives a zero step and an infinite or NaN quotient, which must be caught
    // before the cast to int.
    if (!(step > 0.0) || !std::isfinite(q) || q >= (double)UTIL2_ARC_SEGMENTS_CAP)
      n = UTIL2_ARC_SEGMENTS_CAP;
    else
      n = (int)q;
  }
  return n > nmin ? n : nmin;
}

// Crosses v with the x axis, then with the y axis if v runs along x, since no direction is
// parallel to both. (1, 0, 0) fails the first try and gives (0, 0, 1); a near-zero v fails both.
int perp(const double v_in[3], double out[3], double tol) {
  double v[3] = {v_in[0], v_in[1], v_in[2]};
  const double ex[3] = {1, 0, 0}, ey[3] = {0, 1, 0};
  util2_cross_d(v, ex, out);
  if (util2_normalize_d(out, tol) == 0) return 0;
  util2_cross_d(v, ey, out);
  return util2_normalize_d(out, tol);
}

// The (A, B) coordinates of a polygon's points: on the stack for the small
// polygons of the stock engine's inner loops, on the heap beyond.
struct Coords {
  double small[2 * 8];
  std::vector<double> big;
  // These point into the object's own storage, so a copied Coords would still refer to the
  // original's buffer.
  double *a, *b;
  explicit Coords(int n) {
    if (n <= 8) {
      a = small;
    } else {
      big.resize(2 * (size_t)n);
      a = big.data();
    }
    b = a + n;
  }
};

struct Crossing {
  double t;
  double c;
};

}  // namespace

int util2_line_sphere(const float line[6], const float centre[3], float radius, float tol,
                      float out[6]) {
  double p0[3], p1[3], c[3], d[3];
  load(line, p0, 3);
  load(line + 3, p1, 3);
  load(centre, c, 3);
  util2_vsub_d(p0, p1, d);
  if (util2_normalize_d(d, kTolF)) return 1;
  double w[3];
  util2_vsub_d(p0, c, w);
  // f becomes the foot of the centre on the endless line. With radius 5 and the centre 3 away, the
  // crossings lie 4 to either side of it.
  double t = util2_dot_d(d, w);
  double f[3];
  util2_vaxpy_d(p0, d, t, f);
  double dist = util2_dist_d(c, f);
  double r = radius;
  if (dist > r + (double)tol) return 2;
  // A miss of at most tol counts as touching: h is 0 and both results are the foot.
  double h = dist < r ? std::sqrt(r * r - dist * dist) : 0.0;
  double res[6];
  util2_vaxpy_d(f, d, h, res);
  util2_vaxpy_d(f, d, -h, res + 3);
  store(res, out, 6);
  return 0;
}

// Here a line is a point and a direction, not two points as in util2_line_sphere. Neither vector
// is normalised, so the parallel test also depends on their lengths. From z = 5 along (0, 0, -1)
// to the plane z = 2, k is -1 and the step is -3 / -1 = 3.
int util2_line_plane(const float line[6], const float plane[6], float out[3]) {
  double p[3], d[3], q[3], n[3], r[3];
  load(line, p, 3);
  load(line + 3, d, 3);
  load(plane, q, 3);
  load(plane + 3, n, 3);
  double k = util2_dot_d(n, d);
  if (std::fabs(k) < kTolF) return 1;
  double w[3];
  util2_vsub_d(p, q, w);
  util2_vaxpy_d(p, d, util2_dot_d(n, w) / k, r);
  store(r, out, 3);
  return 0;
}

int util2_line_plane_d(const double point[3], const double direction[3],
                       const double plane_point[3], const double normal[3], double out[3]) {
  double k = util2_dot_d(normal, direction);
  if (std::fabs(k) < 1e-11) return 1;
  double w[3];
  util2_vsub_d(point, plane_point, w);
  util2_vaxpy_d(point, direction, util2_dot_d(normal, w) / k, out);
  return 0;
}

int util2_plane_plane(const float plane1[6], const float plane2[6], float line[6]) {
  float p1[6], p2[6];
  for (int k = 0; k < 6; k++) {
    p1[k] = plane1[k];
    p2[k] = plane2[k];
  }
  util2_cross(p1 + 3, p2 + 3, line + 3);
  if (util2_normalize(line + 3, 1e-4f)) return 1;
  // aux runs inside plane 1, square to the common line, so the point where it pierces plane 2
  // belongs to both planes.
  float aux[6] = {p1[0], p1[1], p1[2]};
  util2_cross(p1 + 3, line + 3, aux + 3);
  if (util2_line_plane(aux, p2, line)) return 2;
  return 0;
}

int util2_lines_meet(const float line1[6], const float line2[6], float out[6]) {
  double l1[6], l2[6], r[6];
  load(line1, l1, 6);
  load(line2, l2, 6);
  int st = lines_meet(l1, l2, r, kTolF, kTolF);
  if (st == 0) store(r, out, 6);
  return st;
}

int util2_lines_meet_d(const double line1[6], const double line2[6], double out[6]) {
  double l1[6], l2[6];
  for (int k = 0; k < 6; k++) {
    l1[k] = line1[k];
    l2[k] = line2[k];
  }
  return lines_meet(l1, l2, out, 1e-11, 1e-8);
}

// Intersects the perpendicular bisectors of p1p2 and p2p3; returns 0 when the points are collinear
// or coincide. The normal follows the order of the points: (1, 0, 0), (0, 1, 0), (-1, 0, 0) give
// centre 0, radius 1 and normal (0, 0, 1).
int util2_circle3p(const float p1[3], const float p2[3], const float p3[3], float centre[3],
                   float* radius, float normal[3]) {
  double a[3], b[3], c[3];
  load(p1, a, 3);
  load(p2, b, 3);
  load(p3, c, 3);
  double m1[3], m2[3], d1[3], d2[3], n[3];
  for (int k = 0; k < 3; k++) {
    m1[k] = (a[k] + b[k]) / 2;
    m2[k] = (b[k] + c[k]) / 2;
  }
  util2_vsub_d(a, b, d1);
  util2_vsub_d(b, c, d2);
  util2_cross_d(d1, d2, n);
  if (util2_normalize_d(n, kTolF)) return 0;
  double l1[6], l2[6], b1[3], b2[3], r[6];
  util2_cross_d(n, d1, b1);
  util2_cross_d(n, d2, b2);
  for (int k = 0; k < 3; k++) {
    l1[k] = m1[k];
    l1[3 + k] = m1[k] + b1[k];
    l2[k] = m2[k];
    l2[3 + k] = m2[k] + b2[k];
  }
  if (util2_lines_meet_d(l1, l2, r) != 0) return 0;
  double rad = util2_dist_d(a, r);
  store(r, centre, 3);
  *radius = (float)rad;
  store(n, normal, 3);
  return 1;
}

// Both centres should share one z, because the distance includes z while the sideways offset uses
// only x and y. The first result lies to the left of the direction from c1 to c2.
int util2_circles2d(const float c1[3], float r1, const float c2[3], float r2, float out[6]) {
  double a0[3], b0[3], d[3];
  load(c1, a0, 3);
  load(c2, b0, 3);
  util2_vsub_d(a0, b0, d);
  double dd = util2_vlen_d(d);
  if (dd < kTolF) return 1;
  for (double& x : d) x /= dd;
  double ra = r1, rb = r2;
  // a is the distance from c1 to the common chord and h half that chord: radii of 5 and centres 6
  // apart give a = 3 and h = 4.
  double a = (ra * ra - rb * rb + dd * dd) / (2 * dd);
  double h2 = ra * ra - a * a;
  // Negative when the circles are too far apart and also when one lies inside the other.
  if (h2 < 0) return 2;
  double h = std::sqrt(h2);
  double res[6] = {a0[0] + a * d[0] - h * d[1], a0[1] + a * d[1] + h * d[0], a0[2],
                   a0[0] + a * d[0] + h * d[1], a0[1] + a * d[1] - h * d[0], a0[2]};
  store(res, out, 6);
  return 0;
}

int util2_arc_segments(float angle, float radius, float tol, int nmin) {
  return arc_segments(angle, radius, tol, nmin, kTolF);
}
int util2_arc_segments_d(double angle, double radius, double tol, int nmin) {
  return arc_segments(angle, radius, tol, nmin, 1e-4);
}
int util2_arc_segments_max(float angle, float radius, float tol, int nmin, int nmax) {
  int n = util2_arc_segments(angle, radius, tol, nmin);
  // nmax wins when it is below nmin.
  return n < nmax ? n : nmax;
}
int util2_arc_segments_max_d(double angle, double radius, double tol, int nmin, int nmax) {
  int n = util2_arc_segments_d(angle, radius, tol, nmin);
  return n < nmax ? n : nmax;
}

// Rounds up where util2_arc_segments rounds down, so the 22.2 steps of a full turn at radius 10
// and tol 0.1 become 23. A radius within a positive tolerance gets nmin.
int util2_arc_chords(double angle, double radius, double tol, int nmin, int nmax) {
  int n = nmin;
  if (!(tol > 0) || radius > tol) {
    double step = 2.0 * std::acos(1.0 - tol / radius);
    double q = std::fabs(angle) / step;
    // A count that lands on a whole number within rounding stays that number.
    if (!(step > 0.0) || !std::isfinite(q) || q >= (double)nmax) n = nmax;
    else n = (int)std::ceil(q - 1e-9);
  }
  if (n < nmin) n = nmin;
  return n < nmax ? n : nmax;
}

int util2_minv(const float m_in[9], float out[9]) {
  double m[9];
  load(m_in, m, 9);
  double c00 = m[4] * m[8] - m[5] * m[7];
  double c10 = -(m[1] * m[8] - m[2] * m[7]);
  double c20 = m[1] * m[5] - m[2] * m[4];
  double det = m[0] * c00 + m[3] * c10 + m[6] * c20;
  // The negated comparison refuses a NaN determinant too. The limit is absolute: 0.01 along the
  // diagonal gives 1e-6 and counts as singular.
  if (!(std::fabs(det) >= kTolF)) return 1;
  double c01 = -(m[3] * m[8] - m[5] * m[6]);
  double c11 = m[0] * m[8] - m[2] * m[6];
  double c21 = -(m[0] * m[5] - m[2] * m[3]);
  double c02 = m[3] * m[7] - m[4] * m[6];
  double c12 = -(m[0] * m[7] - m[1] * m[6]);
  double c22 = m[0] * m[4] - m[1] * m[3];
  // The inverse is the transposed cofactor matrix over the determinant: row r
  // holds the cofactors of column r.
  double r[9] = {c00, c10, c20, c01, c11, c21, c02, c12, c22};
  for (int k = 0; k < 9; k++) out[k] = (float)(r[k] / det);
  return 0;
}

int util2_perp(const float v[3], float out[3]) {
  double vd[3], o[3];
  load(v, vd, 3);
  int st = perp(vd, o, kTolF);
  store(o, out, 3);
  return st;
}

int util2_perp_d(const double v[3], double out[3]) { return perp(v, out, 1e-11); }

double util2_atan2(float y, float x) {
  // So close to the origin the angle would only follow rounding noise.
  if (std::fabs(x) <= 1e-4f && std::fabs(y) <= 1e-4f) return 0.0;
  return std::atan2((double)y, (double)x);
}

double util2_atan2_d(double y, double x) {
  if (std::fabs(x) <= 1e-8 && std::fabs(y) <= 1e-8) return 0.0;
  return std::atan2(y, x);
}

double util2_acos(float c) { return util2_acos_d(c); }

double util2_acos_d(double c) {
  // Rounding can push a cosine to 1.0000001, for which acos would return NaN.
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  return std::acos(c);
}

float util2_sqrt_tab[1000];

void util2_sqrt_table_init() {
  for (int i = 0; i < 1000; i++) util2_sqrt_tab[i] = (float)std::sqrt(i / 999.0);
}

// The index is cut down, not rounded, so results lean low: 0.25 picks entry 249, about 0.4992.
float util2_sqrt_fast(float x) {
  if (x > 1.0f) x = 1.0f;
  if (!(x >= 0.0f)) x = 0.0f;  // negative or NaN: the first entry
  return util2_sqrt_tab[(int)(x * 999.0f)];
}

// Exact halves go towards zero, unlike std::round: 2.5 gives 2, -2.5 gives -2, 2.6 gives 3.
// Clamping comes before the cast because an out-of-range conversion is undefined.
int util2_round(float x) {
  if (std::isnan(x)) return 0;
  double v = x;
  double n = std::trunc(v);
  double f = v - n;
  if (f > 0.5) n += 1;
  else if (f < -0.5) n -= 1;
  if (n >= (double)INT_MAX) return INT_MAX;
  if (n <= (double)INT_MIN) return INT_MIN;
  return (int)n;
}

// Builds a facet's unit normal and turns it to the side of ref. p4 is read and written only when
// kind is 4. Returns 1 when no normal can be formed.
int util2_norm(int kind, const double p1_in[3], const double p2_in[3], const double p3_in[3],
               double p4[3], const float ref[3], double n[3]) {
  double p1[3], p2[3], p3[3], q4[3], e1[3], e2[3];
  for (int k = 0; k < 3; k++) {
    p1[k] = p1_in[k];
    p2[k] = p2_in[k];
    p3[k] = p3_in[k];
    q4[k] = kind == 4 ? p4[k] : 0.0;
  }
  util2_vsub_d(p1, p2, e1);
  util2_vsub_d(p1, p3, e2);
  util2_cross_d(e1, e2, n);
  if (util2_normalize_d(n, 1e-11)) {
    if (kind != 4) return 1;
    // With p2 or p3 on top of p1 one edge vanishes, so the edge to the fourth point takes its
    // place.
    if (util2_dot_d(e1, e1) < 1e-8) util2_vsub_d(p1, q4, e1);
    else if (util2_dot_d(e2, e2) < 1e-8) util2_vsub_d(p1, q4, e2);
    util2_cross_d(e1, e2, n);
    if (util2_normalize_d(n, 1e-11)) return 1;
  }
  double r[3] = {ref[0], ref[1], ref[2]};
  if (util2_dot_d(n, r) < 0)
    for (int k = 0; k < 3; k++) n[k] = -n[k];
  if (kind != 4) return 0;
  double w[3];
  util2_vsub_d(p1, q4, w);
  // d is the signed distance of p4 from the plane through p1; moving p4 by -d along n flattens the
  // facet. A shift above 1e-8 is reported, yet the result stays 0.
  double d = util2_dot_d(n, w);
  double moved[3];
  util2_vaxpy_d(q4, n, -d, moved);
  util2_vcopy_d(moved, p4);
  if (std::fabs(d) > 1e-8) fputs(" util2_norm : facette non plane \n", stdout);
  return 0;
}

// Cuts the polygon with the line through origin along u. A and B are coordinates along u and v, so
// an edge crosses where B is 0. A unit square with origin (0, 0.5), u = x and v = y gives 0 and 1.
// Without a crossing out is left alone.
int util2_poly_section(const float origin[3], const float u[3], const float v[3], int n,
                       const float* const* points, float out[2]) {
  if (n <= 0) return 0;
  double o[3], ud[3], vd[3];
  load(origin, o, 3);
  load(u, ud, 3);
  load(v, vd, 3);
  Coords ab(n);
  double *A = ab.a, *B = ab.b;
  for (int i = 0; i < n; i++) {
    double p[3], w[3];
    load(points[i], p, 3);
    util2_vsub_d(o, p, w);
    A[i] = util2_dot_d(ud, w);
    B[i] = util2_dot_d(vd, w);
  }
  int count = 0;
  double first = 0, lo = 0, hi = 0;
  for (int i = 0; i < n; i++) {
    int j = i == 0 ? n - 1 : i - 1;
    double db = B[j] - B[i];
    // An edge parallel to the line has no single crossing; if it lies on the line, its neighbours
    // supply its ends.
    if (std::fabs(db) < kTolF) continue;
    double t = -B[i] / db;
    if (!(t >= -kTolF && t <= 1.0 + kTolF)) continue;
    double c = A[i] + t * (A[j] - A[i]);
    if (count == 0) {
      first = lo = hi = c;
      count = 1;
    } else if (!(std::fabs(c - first) <= kTolF)) {
      count++;
      if (c < lo) lo = c;
      else hi = c;
    }
  }
  if (count > 0) {
    out[0] = (float)lo;
    out[1] = (float)hi;
  }
  return count;
}

namespace {

// The double sections: the crossings of the edges in order, up to the second
// distinct one. Returns the number found (0, 1 or 2) and their edge and t.
int section_d(const double o[3], const double u[3], const double v[3], int n,
              const double* const* points, Crossing cr[2], int edge[2]) {
  if (n <= 0) return 0;
  Coords ab(n);
  double *A = ab.a, *B = ab.b;
  for (int i = 0; i < n; i++) {
    double w[3];
    util2_vsub_d(o, points[i], w);
    A[i] = util2_dot_d(u, w);
    B[i] = util2_dot_d(v, w);
  }
  int count = 0;
  for (int i = 0; i < n; i++) {
    int j = i == 0 ? n - 1 : i - 1;
    double db = B[j] - B[i];
    if (std::fabs(db) < 1e-8) continue;
    double da = A[j] - A[i];
    double tt = std::sqrt(da * da + db * db) * 1e-8 / 3.0;
    double t = -B[i] / db;
    if (!(t >= -tt && t <= 1.0 + tt)) continue;
    double c = A[i] + t * da;
    if (count == 1 && std::fabs(c - cr[0].c) <= 1e-8) continue;
    cr[count] = {t, c};
    // i is the edge's end point and t runs from it back to the previous point; the last point
    // precedes the first.
    edge[count] = i;
    if (++count == 2) break;
  }
  return count;
}

}  // namespace

int util2_poly_section_d(const double origin[3], const double u[3], const double v[3], int n,
                         const double* const* points, double out[2]) {
  double o[3] = {origin[0], origin[1], origin[2]};
  double ud[3] = {u[0], u[1], u[2]}, vd[3] = {v[0], v[1], v[2]};
  Crossing cr[2];
  int edge[2];
  int count = section_d(o, ud, vd, n, points, cr, edge);
  if (count == 1) {
    // A single crossing gives an interval of zero length.
    out[0] = out[1] = cr[0].c;
  } else if (count == 2) {
    double a = cr[0].c, b = cr[1].c;
    out[0] = a < b ? a : b;
    out[1] = a < b ? b : a;
  }
  return count;
}

// The crossing arrays keep the order of the edges while out is sorted, so cross_points[0] may
// belong to out[1]. out is written only when there are two crossings.
int util2_poly_section3_d(const double origin[3], const double u[3], const double v[3], int n,
                          const double* const* points, const float* const* normals, int* marks,
                          double out[2], double cross_points[2][3], float cross_normals[2][3]) {
  double o[3] = {origin[0], origin[1], origin[2]};
  double ud[3] = {u[0], u[1], u[2]}, vd[3] = {v[0], v[1], v[2]};
  Crossing cr[2];
  int edge[2];
  int count = section_d(o, ud, vd, n, points, cr, edge);
  for (int i = 0; i < n; i++) marks[i] = 0;
  for (int k = 0; k < count; k++) {
    int i = edge[k], j = i == 0 ? n - 1 : i - 1;
    double t = cr[k].t;
    for (int c = 0; c < 3; c++) {
      cross_points[k][c] = points[i][c] + t * (points[j][c] - points[i][c]);
      // The blended normal is not brought to unit length: halfway between (1, 0, 0) and (0, 1, 0)
      // it is (0.5, 0.5, 0).
      cross_normals[k][c] =
          (float)(normals[i][c] + t * ((double)normals[j][c] - (double)normals[i][c]));
    }
    marks[i] = 1;
  }
  if (count == 2) {
    double a = cr[0].c, b = cr[1].c;
    out[0] = a < b ? a : b;
    out[1] = a < b ? b : a;
  }
  return count;
}

// Builds a right-handed orthonormal frame from the first two columns. The third is never read, so
// a mirroring matrix loses its mirror. Returns 1, with frame untouched, when the first column is
// near zero or the second is parallel to it.
int util2_frame_from_mat(const float m[9], double frame[9]) {
  double c0[3] = {m[0], m[3], m[6]};
  double c1[3] = {m[1], m[4], m[7]};
  double c2[3];
  if (util2_normalize_d(c0, kTolF)) return 1;
  util2_vreject_d(c0, c1, c1);
  if (util2_normalize_d(c1, kTolF)) return 1;
  util2_cross_d(c0, c1, c2);
  for (int r = 0; r < 3; r++) {
    frame[3 * r] = c0[r];
    frame[3 * r + 1] = c1[r];
    frame[3 * r + 2] = c2[r];
  }
  return 0;
}

// Finds x in c = x a + y b. y comes from lengths, |a x c| / |a x b|, and so is never negative: c
// must lie in the plane of a and b, on b's side of a. For a = (2, 0, 0), b = (1, 1, 0), c = (3, 1,
// 0), y is 2 / 2 = 1 and x is (6 - 2) / 4 = 1. A near-zero a, or b parallel to a, gives 0.
double util2_coef_d(const double a[3], const double b[3], const double c[3]) {
  double aa = util2_dot_d(a, a);
  if (aa < 1e-16) return 0.0;
  double axb[3], axc[3];
  util2_cross_d(a, b, axb);
  util2_cross_d(a, c, axc);
  double lb = util2_vlen_d(axb);
  if (lb < 1e-8) return 0.0;
  return (util2_dot_d(a, c) - util2_vlen_d(axc) * util2_dot_d(a, b) / lb) / aa;
}
