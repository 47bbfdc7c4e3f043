// The rational B-spline kernel shared by curves and surfaces: knot span,
// basis values and derivatives, the rational combination of control
// records, and the curve's point, derivative and adaptive sample count.
// Control records are x, y, z, weight with the point itself (not weighted).
#pragma once
#include <cmath>

#include "geometry/ent_body.h"

// Largest order (degree + 1) the basis tables hold.
constexpr int ENT_BSPLINE_ORDER_MAX = 20;

// Span of t (clamped to the knot range) in [p, n - 1], n = m - p - 1.
int ent_bspline_span(int p, int m, const double knots[], double t);
// Basis values N[p][j] and derivatives dN[p][j] of the control records
// span - p + j, j = 0..p, in triangular tables; a division whose divisor is
// 0 (repeated knots) counts as 0. Returns the span, -1 when the degree is
// outside 0..19 (tables untouched).
int ent_bspline_basis(int p, int m, const double knots[], double t,
                      double N[ENT_BSPLINE_ORDER_MAX][ENT_BSPLINE_ORDER_MAX],
                      double dN[ENT_BSPLINE_ORDER_MAX][ENT_BSPLINE_ORDER_MAX]);
// Values only (row p of N), for callers that need no derivative.
int ent_bspline_basis0(int p, int m, const double knots[], double t, double Np[ENT_BSPLINE_ORDER_MAX]);
// out[0..2] = sum N_j w_j Q_j / W, out[3] = W = sum N_j w_j, over the
// records control[span - p + j]; W = 0 leaves out[0..2] at 0.
void ent_bspline_combine(int p, int span, const double N[ENT_BSPLINE_ORDER_MAX][ENT_BSPLINE_ORDER_MAX],
                         const double (*control)[4], double out[4]);

// 1 when the curve's counts, degree and arrays allow an evaluation.
int ent_bspline_usable(const ENT_BSPLINE_BODY* b);
// Rational point; 0 done, 1 unusable body or zero weight sum (out untouched).
int ent_bspline_point(const ENT_BSPLINE_BODY* b, double t, double out[3]);
// Point and rational first derivative; 0 done, 1 as above.
int ent_bspline_deriv(const ENT_BSPLINE_BODY* b, double t, double point[3], double deriv[3]);
// Sample count for the chordal tolerance: degree 1 its control count;
// else the adaptive search from m = max(p, trunc(0.1 n)). 0 when unusable.
int ent_bspline_npts(const ENT_BSPLINE_BODY* b, double tol);

// The adaptive search of the sample counts: m grows by trunc(0.1 m) + 1
// from m_start until two tests in a row pass or m exceeds 100; a test of m
// points fails when the point at a mid parameter lies farther than tol
// from the chord. Returns the last m tried minus 1. at(t, out) gives the
// points.
template <class At>
int ent_npts_search(At&& at, double t0, double t1, int m_start, double tol) {
  int m = m_start, state = 0;
  while (state != 2) {
    m = m + m / 10 + 1;
    if (m > 100) break;
    double P[3], Q[3], M[3];
    at(t0, P);
    bool pass = true;
    for (int i = 1; i < m && pass; i++) {
      at(t0 + (t1 - t0) * i / (m - 1), Q);
      at(t0 + (t1 - t0) * (2 * i - 1) / (2.0 * m - 2), M);
      double d[3] = {Q[0] - P[0], Q[1] - P[1], Q[2] - P[2]};
      double len = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
      if (len > 1e-8) {  // normalised with tolerance 1e-4 on the length
        double inv = 1.0 / std::sqrt(len);
        d[0] *= inv, d[1] *= inv, d[2] *= inv;
      }
      double e[3] = {M[0] - P[0], M[1] - P[1], M[2] - P[2]};
      double c0 = d[1] * e[2] - d[2] * e[1], c1 = d[2] * e[0] - d[0] * e[2], c2 = d[0] * e[1] - d[1] * e[0];
      if (c0 * c0 + c1 * c1 + c2 * c2 > tol * tol) pass = false;
      P[0] = Q[0], P[1] = Q[1], P[2] = Q[2];
    }
    state = pass ? state + 1 : 0;
  }
  return m - 1;
}
