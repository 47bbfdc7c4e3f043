/*
 * Computes small vector and matrix operations in double and narrows results to the caller's type
 * when they are stored. Templates in the unnamed namespace hold most of the arithmetic; the util2_
 * functions apply them to float or double and supply the rotation tolerances. Data runs from the
 * argument arrays through widened copies or scalars to put. Rotation is layered on the rest:
 * rotate_frame turns two columns with rotate_vec, which relies on cross, normalize and dot.
 * Nothing is kept between calls.
 */
#include "base/util2_vec.h"

#include <cmath>

// Every routine reads all its inputs into locals before writing, so an output
// may be any of the inputs.

namespace {

// Widening keeps the float's own value, slightly below the double 0.0001, so tests made in double
// use the same limit as the float that util2_tol returns.
constexpr double kTolF = (double)1e-4f;  // the single-precision 0.0001

// Widened copy of three components: arithmetic on it is in double, and later writes to the source
// array cannot disturb it.
template <typename T>
struct V3 {
  double x, y, z;
  explicit V3(const T v[3]) : x(v[0]), y(v[1]), z(v[2]) {}
  V3(double a, double b, double c) : x(a), y(b), z(c) {}
};

// The values arrive by value, so expressions using out's old components are finished before the
// first write; normalize depends on this when it divides v in place.
template <typename T>
inline void put(T out[3], double x, double y, double z) {
  out[0] = (T)x;
  out[1] = (T)y;
  out[2] = (T)z;
}

template <typename T>
void vadd(const T a[3], const T b[3], T out[3]) {
  V3<T> p(a), q(b);
  put(out, p.x + q.x, p.y + q.y, p.z + q.z);
}
template <typename T>
void vsub(const T a[3], const T b[3], T out[3]) {
  V3<T> p(a), q(b);
  put(out, q.x - p.x, q.y - p.y, q.z - p.z);
}
template <typename T>
void vscale(const T v[3], double s, T out[3]) {
  V3<T> p(v);
  put(out, s * p.x, s * p.y, s * p.z);
}
template <typename T>
void vaxpy(const T a[3], const T b[3], double s, T out[3]) {
  V3<T> p(a), q(b);
  put(out, p.x + s * q.x, p.y + s * q.y, p.z + s * q.z);
}
// t is not clamped, so values outside 0 to 1 extrapolate: from 2 to 6, t = 1.5 gives 8.
template <typename T>
void vlerp(const T a[3], const T b[3], double t, T out[3]) {
  V3<T> p(a), q(b);
  put(out, p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), p.z + t * (q.z - p.z));
}
template <typename T>
double dot(const T a[3], const T b[3]) {
  // Casting one factor makes each product double; the product of two floats is exact there, so
  // only the additions can round.
  return (double)a[0] * b[0] + (double)a[1] * b[1] + (double)a[2] * b[2];
}
template <typename T>
void cross(const T a[3], const T b[3], T out[3]) {
  V3<T> p(a), q(b);
  put(out, p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x);
}
template <typename T>
double dist(const T a[3], const T b[3]) {
  double dx = (double)b[0] - a[0], dy = (double)b[1] - a[1], dz = (double)b[2] - a[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}
template <typename T>
double dist2d(const T a[3], const T b[3]) {
  double dx = (double)b[0] - a[0], dy = (double)b[1] - a[1];
  return std::sqrt(dx * dx + dy * dy);
}
template <typename T>
int normalize(T v[3], double tol) {
  double len = std::sqrt(dot(v, v));
  // Written as a negated test so that a NaN length also returns 1 and leaves v alone.
  if (!(len > tol)) return 1;
  put(v, v[0] / len, v[1] / len, v[2] / len);
  return 0;
}
// u must have unit length, since the projection is not divided by u.u. With u = (1, 0, 0) and v =
// (3, 4, 0), d is 3 and the result (0, 4, 0).
template <typename T>
void vreject(const T u[3], const T v[3], T out[3]) {
  V3<T> p(u), q(v);
  double d = q.x * p.x + q.y * p.y + q.z * p.z;
  put(out, q.x - d * p.x, q.y - d * p.y, q.z - d * p.z);
}
template <typename T>
void axis(int k, T out[3]) {
  put(out, 0.0, 0.0, 0.0);
  if (k >= 1 && k <= 3) out[k - 1] = (T)1;
  else if (k <= -1 && k >= -3) out[-k - 1] = (T)-1;
}
// The caller must initialise both bounds. The two tests are independent, so the first point put
// into an inverted box (minimum high, maximum low) sets both ends. A NaN component fails both
// tests and changes nothing.
template <typename T>
void bbox_add(const T p[3], T mn[3], T mx[3]) {
  T q[3] = {p[0], p[1], p[2]};
  for (int i = 0; i < 3; i++) {
    if (q[i] < mn[i]) mn[i] = q[i];
    if (q[i] > mx[i]) mx[i] = q[i];
  }
}
template <typename T>
void mxv(const T m[9], const T v[3], T out[3]) {
  V3<T> p(v);
  double r[3];
  for (int i = 0; i < 3; i++) r[i] = m[3 * i] * p.x + m[3 * i + 1] * p.y + m[3 * i + 2] * p.z;
  put(out, r[0], r[1], r[2]);
}
template <typename T>
void mident(T m[9]) {
  for (int i = 0; i < 9; i++) m[i] = (i % 4 == 0) ? (T)1 : (T)0;
}
// In double whatever T is; only the result is stored in T.
template <typename T>
void rotate_vec(const T axis_in[3], double angle, T v[3], double tol) {
  double ax[3] = {axis_in[0], axis_in[1], axis_in[2]};
  double p[3] = {v[0], v[1], v[2]};
  double w[3], u[3];
  cross(ax, p, w);
  // Before scaling, w is as long as v's distance from the axis, so tol is a limit on that
  // distance. Within it there is no usable direction for w, and v is left as it was.
  if (normalize(w, tol)) return;
  cross(w, ax, u);
  double a = dot(p, u), b = dot(p, ax);
  double c = std::cos(angle) * a, s = std::sin(angle) * a;
  put(v, c * u[0] + s * w[0] + b * ax[0], c * u[1] + s * w[1] + b * ax[1],
      c * u[2] + s * w[2] + b * ax[2]);
}
// The old third column is never read. Rebuilding it by cross product keeps the frame right-handed
// and perpendicular to the first two columns, but a left-handed input does not stay left-handed.
template <typename T>
void rotate_frame(const T ax[3], double angle, T m[9], double tol) {
  T c0[3] = {m[0], m[3], m[6]};
  T c1[3] = {m[1], m[4], m[7]};
  rotate_vec(ax, angle, c0, tol);
  rotate_vec(ax, angle, c1, tol);
  T c2[3];
  cross(c0, c1, c2);
  for (int r = 0; r < 3; r++) {
    m[3 * r] = c0[r];
    m[3 * r + 1] = c1[r];
    m[3 * r + 2] = c2[r];
  }
}

}  // namespace

void util2_vadd(const float a[3], const float b[3], float out[3]) { vadd(a, b, out); }
void util2_vadd_d(const double a[3], const double b[3], double out[3]) { vadd(a, b, out); }
void util2_vsub(const float a[3], const float b[3], float out[3]) { vsub(a, b, out); }
void util2_vsub_d(const double a[3], const double b[3], double out[3]) { vsub(a, b, out); }
void util2_vscale(const float v[3], float s, float out[3]) { vscale(v, s, out); }
void util2_vscale_d(const double v[3], double s, double out[3]) { vscale(v, s, out); }
void util2_vaxpy(const float a[3], const float b[3], float s, float out[3]) { vaxpy(a, b, s, out); }
void util2_vaxpy_d(const double a[3], const double b[3], double s, double out[3]) {
  vaxpy(a, b, s, out);
}
void util2_vlerp(const float a[3], const float b[3], float t, float out[3]) { vlerp(a, b, t, out); }
void util2_vlerp_d(const double a[3], const double b[3], double t, double out[3]) {
  vlerp(a, b, t, out);
}
void util2_vcopy(const float src[3], float dst[3]) { put(dst, src[0], src[1], src[2]); }
void util2_vcopy_d(const double src[3], double dst[3]) { put(dst, src[0], src[1], src[2]); }
void util2_vf2d(const float in[3], double out[3]) {
  double x = in[0], y = in[1], z = in[2];
  put(out, x, y, z);
}
void util2_vd2f(const double in[3], float out[3]) {
  double x = in[0], y = in[1], z = in[2];
  put(out, x, y, z);
}

int util2_vequal(const float a[3], const float b[3]) {
  // The negated comparison makes a NaN component count as unequal; so do two equal infinities,
  // whose difference is NaN.
  for (int i = 0; i < 3; i++)
    if (!(std::fabs((double)a[i] - b[i]) <= kTolF)) return 0;
  return 1;
}

double util2_dot(const float a[3], const float b[3]) { return dot(a, b); }
double util2_dot_d(const double a[3], const double b[3]) { return dot(a, b); }
void util2_cross(const float a[3], const float b[3], float out[3]) { cross(a, b, out); }
void util2_cross_d(const double a[3], const double b[3], double out[3]) { cross(a, b, out); }
float util2_vlen(const float v[3]) { return (float)std::sqrt(dot(v, v)); }
double util2_vlen_d(const double v[3]) { return std::sqrt(dot(v, v)); }
float util2_dist(const float a[3], const float b[3]) { return (float)dist(a, b); }
double util2_dist_d(const double a[3], const double b[3]) { return dist(a, b); }
float util2_dist2d(const float a[3], const float b[3]) { return (float)dist2d(a, b); }
double util2_dist2d_d(const double a[3], const double b[3]) { return dist2d(a, b); }
int util2_normalize(float v[3], float tol) { return normalize(v, tol); }
int util2_normalize_d(double v[3], double tol) { return normalize(v, tol); }
void util2_vreject(const float u[3], const float v[3], float out[3]) { vreject(u, v, out); }
void util2_vreject_d(const double u[3], const double v[3], double out[3]) { vreject(u, v, out); }
void util2_axis(int k, float out[3]) { axis(k, out); }
void util2_axis_d(int k, double out[3]) { axis(k, out); }
void util2_bbox_add(const float p[3], float min_io[3], float max_io[3]) {
  bbox_add(p, min_io, max_io);
}
void util2_bbox_add_d(const double p[3], double min_io[3], double max_io[3]) {
  bbox_add(p, min_io, max_io);
}
void util2_mxv(const float m[9], const float v[3], float out[3]) { mxv(m, v, out); }
void util2_mxv_d(const double m[9], const double v[3], double out[3]) { mxv(m, v, out); }

void util2_mmul(const float a[9], const float b[9], float out[9]) {
  // The whole product is gathered here first, because util2_euler_deg passes m as both factor and
  // result.
  double r[9];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      r[3 * i + j] = (double)a[3 * i] * b[j] + (double)a[3 * i + 1] * b[3 + j] +
                     (double)a[3 * i + 2] * b[6 + j];
  for (int k = 0; k < 9; k++) out[k] = (float)r[k];
}

void util2_mident(float m[9]) { mident(m); }
void util2_mident_d(double m[9]) { mident(m); }

void util2_mcopy(const float src[9], float dst[9]) {
  float t[9];
  for (int k = 0; k < 9; k++) t[k] = src[k];
  for (int k = 0; k < 9; k++) dst[k] = t[k];
}

void util2_rot_axis(int axis, float m[9], float angle) {
  double a = angle;
  // Done before the range check, so a rejected axis yields the identity; for a valid one it
  // supplies the row and column of the fixed coordinate.
  util2_mident(m);
  if (axis < -3 || axis == 0 || axis > 3) return;  // before negating: INT_MIN has no opposite
  if (axis < 0) {
    a = -a;
    axis = -axis;
  }
  float c = (float)std::cos(a), s = (float)std::sin(a);
  // The two coordinates turned, in order: about X (y, z), Y (z, x), Z (x, y).
  int i = axis % 3, j = (axis + 1) % 3;
  // The cyclic order gives Y its sign pattern without a special case: axis 2 has i = 2 and j = 0,
  // so -s goes to m[6] and +s to m[2].
  m[3 * i + i] = c;
  m[3 * i + j] = -s;
  m[3 * j + i] = s;
  m[3 * j + j] = c;
}

// Each new rotation multiplies from the left, and changing that order changes the result. With
// angles (90, 0, 90), the X unit vector goes to +Y by the Z turn and then to +Z by the X turn;
// turning about X first would leave it at +Y.
void util2_euler_deg(const float angles[3], float m[9]) {
  const double pi = 3.141592653589793;
  float ax = (float)(angles[0] * pi / 180.0);
  float ay = (float)(angles[1] * pi / 180.0);
  float az = (float)(angles[2] * pi / 180.0);
  float r[9];
  util2_rot_axis(3, m, az);
  util2_rot_axis(2, r, ay);
  util2_mmul(r, m, m);
  util2_rot_axis(1, r, ax);
  util2_mmul(r, m, m);
}

// The angle is in radians, unlike the degrees of util2_euler_deg.
void util2_rotate_vec(const float axis[3], float angle, float v[3]) {
  float ax[3] = {axis[0], axis[1], axis[2]};
  rotate_vec(ax, angle, v, kTolF);
}
void util2_rotate_vec_d(const double axis[3], double angle, double v[3]) {
  double ax[3] = {axis[0], axis[1], axis[2]};
  rotate_vec(ax, angle, v, 1e-11);
}
void util2_rotate_frame(const float axis[3], float angle, float m[9]) {
  float ax[3] = {axis[0], axis[1], axis[2]};
  rotate_frame(ax, angle, m, kTolF);
}
void util2_rotate_frame_d(const double axis[3], double angle, double m[9]) {
  double ax[3] = {axis[0], axis[1], axis[2]};
  rotate_frame(ax, angle, m, 1e-11);
}

float util_absdiff(float a, float b) { return (float)std::fabs((double)a - b); }
double util_absdiff_d(double a, double b) { return std::fabs(a - b); }

// In both precisions the value for kind 2 is the square of the default: 1e-4 gives 1e-8 here, 1e-8
// gives 1e-16 in util2_tol_d. Kind 0 differs from the default only in double.
float util2_tol(int kind) { return kind == 2 ? 1e-8f : 1e-4f; }
double util2_tol_d(int kind) {
  switch (kind) {
    case 0: return 1e-11;
    case 1: return 1e-8;
    case 2: return 1e-16;
    default: return 1e-8;
  }
}
