// Geometric constructions and numeric routines on the vectors, matrices and
// tolerances of base/util2_vec.h. Lines of six values are two points or a
// point and a direction, as each routine says; planes are a point and a
// normal. Every output may be one of the inputs.
#pragma once

// 0 done (out: F + h d, then F - h d); 1 the two points coincide; 2 the line
// passes farther than radius + tol from the centre (out unchanged).
int util2_line_sphere(const float line[6], const float centre[3], float radius, float tol,
                      float out[6]);
// Line = point and direction. 0 done; 1 parallel (|n . d| < 1e-4), out unchanged.
int util2_line_plane(const float line[6], const float plane[6], float out[3]);
int util2_line_plane_d(const double point[3], const double direction[3],
                       const double plane_point[3], const double normal[3], double out[3]);
// line: point and unit direction. 0 done; 1 parallel planes; 2 no point.
int util2_plane_plane(const float plane1[6], const float plane2[6], float line[6]);
// Ends of the common perpendicular (out[0..2] on line 1, out[3..5] on line 2).
// 0 done; 1 a line of zero length; 2 parallel lines (out unchanged).
int util2_lines_meet(const float line1[6], const float line2[6], float out[6]);
int util2_lines_meet_d(const double line1[6], const double line2[6], double out[6]);
// 1 done; 0 collinear points or failed construction (outputs unchanged).
int util2_circle3p(const float p1[3], const float p2[3], const float p3[3], float centre[3],
                   float* radius, float normal[3]);
// 0 done (the point left of c1 -> c2 first); 1 centres coincide; 2 no meeting.
int util2_circles2d(const float c1[3], float r1, const float c2[3], float r2, float out[6]);

// Counts of this size or more are returned as this cap (also when the step
// angle is 0 or the count is not finite: huge radius with a tiny or negative
// tolerance); the caller's minimum still applies.
constexpr int UTIL2_ARC_SEGMENTS_CAP = 100000;
// Segments of an arc so that each chord deviates from it by tol, truncated:
// 2 at once for a radius below 1e-4; 0 for radius <= tol; at least nmin.
int util2_arc_segments(float angle, float radius, float tol, int nmin);
int util2_arc_segments_d(double angle, double radius, double tol, int nmin);
int util2_arc_segments_max(float angle, float radius, float tol, int nmin, int nmax);
int util2_arc_segments_max_d(double angle, double radius, double tol, int nmin, int nmax);
// Chords of an arc so that none strays from it by more than tol (rounded up,
// unlike util2_arc_segments), at least nmin and at most nmax: nmin for a
// radius within the tolerance (or not a number), nmax for a tolerance of 0
// or less, a non-finite angle or a count past nmax.
int util2_arc_chords(double angle, double radius, double tol, int nmin, int nmax);

// 0 done; 1 |determinant| < 1e-4 (out unchanged).
int util2_minv(const float m[9], float out[9]);
// Unit vector perpendicular to v: 0 done; 1 v too short.
int util2_perp(const float v[3], float out[3]);
int util2_perp_d(const double v[3], double out[3]);
// atan2, 0 when both |x| and |y| are at most 1e-4 (double: 1e-8).
double util2_atan2(float y, float x);
double util2_atan2_d(double y, double x);
// acos of c clamped to [-1, 1]; NaN stays NaN.
double util2_acos(float c);
double util2_acos_d(double c);

// Entry i: square root of i / 999. Filled once at start by util2_sqrt_table_init.
extern float util2_sqrt_tab[1000];
void util2_sqrt_table_init();
// Square root from the table: x above 1 taken as 1, below 0 or NaN as 0.
float util2_sqrt_fast(float x);
// Nearest integer, an exact half toward zero (2.5 -> 2); saturates to the int range, NaN gives 0.
int util2_round(float x);

// Facet normal, kind 3 triangle p1 p2 p3, kind 4 quadrangle (p4 moved onto the
// plane; p4 is not used for a triangle and may be null). n faces the side of
// ref. 0 done; 1 no normal.
int util2_norm(int kind, const double p1[3], const double p2[3], const double p3[3],
               double p4[3], const float ref[3], double n[3]);
// Section of a polygon (any number of points) by the plane B = 0 of the
// (u, v) coordinates about origin: out[0] lowest and out[1] highest crossing
// value of A. Result: the number of crossings counted.
int util2_poly_section(const float origin[3], const float u[3], const float v[3], int n,
                       const float* const* points, float out[2]);
// 0, 1 or 2 crossings; ends at the second distinct crossing.
int util2_poly_section_d(const double origin[3], const double u[3], const double v[3], int n,
                         const double* const* points, double out[2]);
// As util2_poly_section_d, with marks of the crossed edges' points, crossing
// points and interpolated normals.
int util2_poly_section3_d(const double origin[3], const double u[3], const double v[3], int n,
                          const double* const* points, const float* const* normals, int* marks,
                          double out[2], double cross_points[2][3], float cross_normals[2][3]);
// Orthonormal columns from m's first two columns: 0 done; 1 degenerate.
int util2_frame_from_mat(const float m[9], double frame[9]);
// alpha of c = alpha a + beta b (beta >= 0); 0 when degenerate.
double util2_coef_d(const double a[3], const double b[3], const double c[3]);
