/*
 * Evaluates rational B-spline curves and the basis functions behind them. A parameter is clamped
 * to the knot range, its knot span is found by binary search, and the degree + 1 basis values that
 * can be non-zero there are built up degree by degree. These weight the control points span - p to
 * span, and the weighted sum is divided by the summed weights. The curve functions check the body
 * with ent_bspline_usable first; the span and basis functions trust their caller for sorted knots
 * and a matching count.
 */
#include "geometry/ent_bspline.h"

#include <algorithm>

namespace {

// Repeated knots make 0/0 terms: they count as 0.
inline double ratio(double a, double d) { return d != 0 ? a / d : 0.0; }

double clamp_t(int m, const double knots[], double t) {
  if (t < knots[0]) return knots[0];
  if (t > knots[m - 1]) return knots[m - 1];
  return t;  // NaN stays, and gives the first span
}

}  // namespace

// Returns i from p to m - 2 - p, the last control point's index. With p = 2 and knots 0 0 0 1 2 2
// 2, last is 3: t = 0.5 gives span 2, t = 1 gives 3, and the end t = 2 also gives 3 instead of an
// empty span.
int ent_bspline_span(int p, int m, const double knots[], double t) {
  t = clamp_t(m, knots, t);
  int last = m - 2 - p;
  int i = p;
  // Binary search for the first i >= p with t < knots[i + 1], capped at last.
  if (last <= p) return p;
  if (!(t < knots[last])) return last;
  int lo = p, hi = last;  // answer in [lo, hi]
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (t < knots[mid + 1]) hi = mid;
    else lo = mid + 1;
  }
  i = lo;
  return i;
}

// Row k holds the functions of degree k in columns p - k to p, column j standing for function s -
// p + j; cells left of the triangle are never written. With p = 1, knots 0 0 1 1 and t = 0.25, row
// 1 is 0.75, 0.25 and its derivatives are -1, 1. Returns the span, or -1 when p does not fit the
// arrays.
int ent_bspline_basis(int p, int m, const double knots[], double t,
                      double N[ENT_BSPLINE_ORDER_MAX][ENT_BSPLINE_ORDER_MAX],
                      double dN[ENT_BSPLINE_ORDER_MAX][ENT_BSPLINE_ORDER_MAX]) {
  if (p < 0 || p >= ENT_BSPLINE_ORDER_MAX) return -1;
  int s = ent_bspline_span(p, m, knots, t);
  t = clamp_t(m, knots, t);
  N[0][p] = 1;
  dN[0][p] = 0;
  for (int k = 1; k <= p; k++) {
    for (int j = p - k; j <= p; j++) {
      int i = s - p + j;
      double v = 0, d = 0;
      // In the first column the left-hand function of the row above is zero on this span and its
      // cell is unset, so the term is skipped; the last column skips its right-hand term likewise.
      if (j != p - k) {
        double den = knots[i + k] - knots[i];
        v += ratio((t - knots[i]) * N[k - 1][j], den);
        d += ratio(k * N[k - 1][j], den);
      }
      if (j != p) {
        double den = knots[i + k + 1] - knots[i + 1];
        v += ratio((knots[i + k + 1] - t) * N[k - 1][j + 1], den);
        d -= ratio(k * N[k - 1][j + 1], den);
      }
      N[k][j] = v;
      dN[k][j] = d;
    }
  }
  return s;
}

int ent_bspline_basis0(int p, int m, const double knots[], double t, double Np[ENT_BSPLINE_ORDER_MAX]) {
  if (p < 0 || p >= ENT_BSPLINE_ORDER_MAX) return -1;
  int s = ent_bspline_span(p, m, knots, t);
  t = clamp_t(m, knots, t);
  // The same triangle kept in one row: row k overwrites row k - 1 from the
  // left, each entry reading its own old value and its right neighbour's.
  Np[p] = 1;
  for (int k = 1; k <= p; k++) {
    for (int j = p - k; j <= p; j++) {
      int i = s - p + j;
      double v = 0;
      if (j != p - k) v += ratio((t - knots[i]) * Np[j], knots[i + k] - knots[i]);
      if (j != p) v += ratio((knots[i + k + 1] - t) * Np[j + 1], knots[i + k + 1] - knots[i + 1]);
      Np[j] = v;
    }
  }
  return s;
}

// Control points are stored unweighted, so each is multiplied by its weight here. A zero weight
// sum gives the origin with out[3] = 0, which a caller can test.
void ent_bspline_combine(int p, int span, const double N[ENT_BSPLINE_ORDER_MAX][ENT_BSPLINE_ORDER_MAX],
                         const double (*control)[4], double out[4]) {
  double x = 0, y = 0, z = 0, W = 0;
  for (int j = 0; j <= p; j++) {
    const double* q = control[span - p + j];
    double nw = N[p][j] * q[3];
    x += nw * q[0], y += nw * q[1], z += nw * q[2], W += nw;
  }
  if (W != 0) out[0] = x / W, out[1] = y / W, out[2] = z / W;
  else out[0] = out[1] = out[2] = 0;
  out[3] = W;
}

// The knot count rule keeps the span at or below count - 1, and count >= degree + 1 keeps span -
// degree at or above 0, so the evaluators stay inside both arrays.
int ent_bspline_usable(const ENT_BSPLINE_BODY* b) {
  return b && b->knots && b->control && b->degree >= 0 && b->degree < ENT_BSPLINE_ORDER_MAX &&
         b->count >= b->degree + 1 && b->knot_count == b->count + b->degree + 1;
}

int ent_bspline_point(const ENT_BSPLINE_BODY* b, double t, double out[3]) {
  if (!ent_bspline_usable(b)) return 1;
  double Np[ENT_BSPLINE_ORDER_MAX];
  int p = b->degree;
  int s = ent_bspline_basis0(p, b->knot_count, b->knots, t, Np);
  auto* Q = (const double(*)[4])b->control;
  double x = 0, y = 0, z = 0, W = 0;
  for (int j = 0; j <= p; j++) {
    const double* q = Q[s - p + j];
    double nw = Np[j] * q[3];
    x += nw * q[0], y += nw * q[1], z += nw * q[2], W += nw;
  }
  // out is left untouched on failure.
  if (W == 0) return 1;
  out[0] = x / W, out[1] = y / W, out[2] = z / W;
  return 0;
}

int ent_bspline_deriv(const ENT_BSPLINE_BODY* b, double t, double point[3], double deriv[3]) {
  if (!ent_bspline_usable(b)) return 1;
  double N[ENT_BSPLINE_ORDER_MAX][ENT_BSPLINE_ORDER_MAX], dN[ENT_BSPLINE_ORDER_MAX][ENT_BSPLINE_ORDER_MAX];
  int p = b->degree;
  int s = ent_bspline_basis(p, b->knot_count, b->knots, t, N, dN);
  auto* Q = (const double(*)[4])b->control;
  double A[3] = {0, 0, 0}, dA[3] = {0, 0, 0}, W = 0, dW = 0;
  for (int j = 0; j <= p; j++) {
    const double* q = Q[s - p + j];
    double nw = N[p][j] * q[3], dnw = dN[p][j] * q[3];
    for (int k = 0; k < 3; k++) A[k] += nw * q[k], dA[k] += dnw * q[k];
    W += nw, dW += dnw;
  }
  if (W == 0) return 1;
  for (int k = 0; k < 3; k++) {
    point[k] = A[k] / W;
    // Quotient rule for A / W: the derivative is (A' - W' P) / W, with P the point just computed.
    deriv[k] = (dA[k] - dW * point[k]) / W;
  }
  return 0;
}

int ent_bspline_npts(const ENT_BSPLINE_BODY* b, double tol) {
  if (!ent_bspline_usable(b)) return 0;
  // A curve of degree 1 is straight between its control points, so tol plays no part.
  if (b->degree == 1) return b->count;
  auto at = [b](double t, double out[3]) {
    // ent_bspline_point writes nothing when the weights sum to zero, so the point is preset to the
    // origin.
    out[0] = out[1] = out[2] = 0;
    ent_bspline_point(b, t, out);
  };
  return ent_npts_search(at, b->t0, b->t1, std::max(b->degree, b->count / 10), tol);
}
