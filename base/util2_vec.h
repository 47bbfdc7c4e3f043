// Vectors (3 components), 3 x 3 matrices (row by row, element (r, c) at
// 3r + c, acting on column vectors) and frames (12 floats: rotation row by
// row, then translation; p -> R p + t) in float and double. The float forms
// compute in double and store floats. Every output may be one of the inputs.
// Float tolerance 1e-4 (single precision); double 1e-11 to normalise, 1e-8
// for other tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

// Zero when the n floats at a have the bits of those at b (as memcmp tells,
// so -0 differs from 0 and a NaN equals itself), without a call: the memos
// of the kinematics and the recorder compare at every move.
template <std::size_t n>
inline uint32_t util2_bits_differ(const float* a, const float* b) {
  uint32_t d = 0;
  for (std::size_t i = 0; i < n; i++) {
    uint32_t x, y;
    std::memcpy(&x, a + i, sizeof x);
    std::memcpy(&y, b + i, sizeof y);
    d |= x ^ y;
  }
  return d;
}

void util2_vadd(const float a[3], const float b[3], float out[3]);      // a + b
void util2_vadd_d(const double a[3], const double b[3], double out[3]);
void util2_vsub(const float a[3], const float b[3], float out[3]);      // b - a
void util2_vsub_d(const double a[3], const double b[3], double out[3]);
void util2_vscale(const float v[3], float s, float out[3]);             // s v
void util2_vscale_d(const double v[3], double s, double out[3]);
void util2_vaxpy(const float a[3], const float b[3], float s, float out[3]);  // a + s b
void util2_vaxpy_d(const double a[3], const double b[3], double s, double out[3]);
void util2_vlerp(const float a[3], const float b[3], float t, float out[3]);  // a + t (b - a)
void util2_vlerp_d(const double a[3], const double b[3], double t, double out[3]);
void util2_vcopy(const float src[3], float dst[3]);
void util2_vcopy_d(const double src[3], double dst[3]);
void util2_vf2d(const float in[3], double out[3]);
void util2_vd2f(const double in[3], float out[3]);
// 1 when every component differs by at most 1e-4, else 0.
int util2_vequal(const float a[3], const float b[3]);
double util2_dot(const float a[3], const float b[3]);   // unrounded double sum
double util2_dot_d(const double a[3], const double b[3]);
void util2_cross(const float a[3], const float b[3], float out[3]);
void util2_cross_d(const double a[3], const double b[3], double out[3]);
float util2_vlen(const float v[3]);
double util2_vlen_d(const double v[3]);
float util2_dist(const float a[3], const float b[3]);
double util2_dist_d(const double a[3], const double b[3]);
float util2_dist2d(const float a[3], const float b[3]);     // z ignored
double util2_dist2d_d(const double a[3], const double b[3]);
// 1 and v unchanged when its length is at most tol; else v / |v| and 0.
int util2_normalize(float v[3], float tol);
int util2_normalize_d(double v[3], double tol);
void util2_vreject(const float u[3], const float v[3], float out[3]);   // v - (v.u) u
void util2_vreject_d(const double u[3], const double v[3], double out[3]);
// +X, +Y, +Z for 1, 2, 3; -X, -Y, -Z for -1, -2, -3; zero for any other k.
void util2_axis(int k, float out[3]);
void util2_axis_d(int k, double out[3]);
void util2_bbox_add(const float p[3], float min_io[3], float max_io[3]);
void util2_bbox_add_d(const double p[3], double min_io[3], double max_io[3]);
void util2_mxv(const float m[9], const float v[3], float out[3]);
void util2_mxv_d(const double m[9], const double v[3], double out[3]);
void util2_mmul(const float a[9], const float b[9], float out[9]);
void util2_mident(float m[9]);
void util2_mident_d(double m[9]);
void util2_mcopy(const float src[9], float dst[9]);
// Rotation about X (1), Y (2) or Z (3), right-handed; a negative axis turns
// the angle into its opposite; any other axis gives the identity.
void util2_rot_axis(int axis, float m[9], float angle);
// m = Rx(a0) Ry(a1) Rz(a2), angles in degrees: Z acts first, about fixed axes.
void util2_euler_deg(const float angles[3], float m[9]);
// Rotates v about a unit axis; v parallel to the axis (or very short) is unchanged.
void util2_rotate_vec(const float axis[3], float angle, float v[3]);
void util2_rotate_vec_d(const double axis[3], double angle, double v[3]);
// Rotates the first two columns of m, the third becomes their cross product.
void util2_rotate_frame(const float axis[3], float angle, float m[9]);
void util2_rotate_frame_d(const double axis[3], double angle, double m[9]);
float util_absdiff(float a, float b);
double util_absdiff_d(double a, double b);
// Standard tolerances: float 1e-8 for kind 2, else 1e-4; double 1e-11 for
// kind 0, 1e-8 for 1, 1e-16 for 2, 1e-8 otherwise.
float util2_tol(int kind);
double util2_tol_d(int kind);
