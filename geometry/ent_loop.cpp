// Loops of a trimmed face brought into the parameter plane: edge
// orientation, seam shifts on closed surfaces, edge sampling for the
// chordal tolerance on the surface, and the loop wires.
#include <algorithm>
#include <cmath>

#include "base/util2_vec.h"
#include "geometry/ent_bspline.h"
#include "geometry/ent_surf.h"
#include "geometry/ent_tess.h"

void ent_edge_point(const ENT_EDGE_BODY* edge, double t, double out[3]) {
  // The curve may leave out untouched, hence the zeros. The shifts are added here, so moving an
  // edge across a seam needs no change to its curve.
  out[0] = out[1] = out[2] = 0;
  ent_curve_point(edge->curve_kind, edge->curve, t, out);
  out[0] += edge->u_shift;
  out[1] += edge->v_shift;
}

namespace {

// The ends in the curve's own direction, whatever the sense; ent_loop_orient needs them so to
// decide the sense.
void natural_ends(const ENT_EDGE_BODY* edge, double S[3], double E[3]) {
  double r[2] = {0, 0};
  ent_curve_range(edge->curve_kind, edge->curve, r);
  ent_edge_point(edge, r[0], S);
  ent_edge_point(edge, r[1], E);
}

bool near2d(const double a[3], const double b[3], double tol) { return std::hypot(a[0] - b[0], a[1] - b[1]) < tol; }

}  // namespace

void ent_edge_ends(const ENT_EDGE_BODY* edge, double start[3], double end[3]) {
  natural_ends(edge, start, end);
  if (edge->sense == -1)
    for (int k = 0; k < 3; k++) std::swap(start[k], end[k]);
}

// Compares each edge with both ends of the one before it, the first with the last since the loop
// is closed. After (0,0) to (1,0), an edge stored as (1,1) to (1,0) touches with its end and gets
// -1. An edge that touches with neither end keeps 0, the mark ent_loop_seam_shift looks for.
void ent_loop_orient(ENT_LOOP_BODY* loop) {
  int n = loop->edge_count;
  if (n <= 0 || !loop->edges) return;
  loop->edges[0].sense = 0;
  double PS[3], PE[3];
  ent_edge_ends(&loop->edges[n - 1], PS, PE);
  for (int k = 0; k < n; k++) {
    ENT_EDGE_BODY& e = loop->edges[k];
    e.sense = 0;
    double S[3], E[3];
    natural_ends(&e, S, E);
    if (near2d(S, PE, 1e-8) || near2d(S, PS, 1e-8)) e.sense = 1;
    else if (near2d(E, PE, 1e-8) || near2d(E, PS, 1e-8)) e.sense = -1;
    util2_vcopy_d(S, PS);
    util2_vcopy_d(E, PE);
  }
}

// Returns 1 when it has looked through the undecided edges, even if it moved none; the caller then
// orients again.
int ent_loop_seam_shift(const ENT_FACE_BODY* face, ENT_LOOP_BODY* loop) {
  bool undecided = false;
  for (int k = 0; k < loop->edge_count; k++) undecided |= loop->edges[k].sense == 0;
  if (!undecided) return 0;
  int closed_v = 0, closed_u = 0;
  if (!ent_surf_degenerate(face->surface_kind, face->surface, &closed_v, &closed_u)) return 0;
  double ur[2] = {0, 0}, vr[2] = {0, 0};
  ent_surf_range(face->surface_kind, face->surface, ur, vr);
  const double tol = 0.001;
  for (int k = 0; k < loop->edge_count; k++) {
    ENT_EDGE_BODY& e = loop->edges[k];
    if (e.sense != 0) continue;
    double S[3], E[3];
    natural_ends(&e, S, E);
    // An edge of constant u on one side of the seam is moved by a whole range to the other. With u
    // from 0 to 6, an edge at u = 0 gets the shift 6 and one at u = 6 gets -6.
    if (closed_u && std::fabs(S[0] - E[0]) < tol) {
      if (std::fabs(S[0] - ur[0]) < tol) e.u_shift = ur[1] - ur[0];
      else if (std::fabs(S[0] - ur[1]) < tol) e.u_shift = ur[0] - ur[1];
    } else if (closed_v && std::fabs(S[1] - E[1]) < tol) {
      if (std::fabs(S[1] - vr[0]) < tol) e.v_shift = vr[1] - vr[0];
      else if (std::fabs(S[1] - vr[1]) < tol) e.v_shift = vr[0] - vr[1];
    }
  }
  return 1;
}

int ent_uvcurve_npts(int surface_kind, const void* surface, int curve_kind, const void* curve, double tol) {
  double range[2] = {0, 0};
  ent_curve_range(curve_kind, curve, range);
  double lo = std::min(range[0], range[1]), hi = std::max(range[0], range[1]);
  // Spans: the segments of a polyline, the equal spans of a degree-1
  // B-spline, else the whole curve.
  int spans = 1;
  double s0 = range[0], s1 = range[1];
  if (curve_kind == ENT_POLYLINE) {
    spans = std::max(((const ENT_POLYLINE_BODY*)curve)->count - 1, 1);
    s0 = 0, s1 = spans;
  } else if (curve_kind == ENT_BSPLINE) {
    auto* b = (const ENT_BSPLINE_BODY*)curve;
    if (!ent_bspline_usable(b)) return 2;
    s0 = b->knots[0], s1 = b->knots[b->knot_count - 1];
    if (b->degree == 1) spans = b->count - 1;
  }
  // The curve's x and y serve as the surface's u and v, and its third coordinate is ignored. The
  // edge's shifts play no part, as only the curve is passed in.
  auto at = [&](double t, double out[3]) {
    double c[3] = {0, 0, 0};
    ent_curve_point(curve_kind, curve, t, c);
    out[0] = out[1] = out[2] = 0;
    ent_surf_point(surface_kind, surface, c[0], c[1], out);
  };
  int best = 0;
  for (int i = 0; i < spans; i++) {
    // Each span is cut to the curve's range. Four spans over 0 to 4 with range 1.5 to 3 give 1.5
    // to 1.5 (skipped), 1.5 to 2, 2 to 3 and 3 to 3 (skipped).
    double ta = std::clamp(s0 + (s1 - s0) * i / spans, lo, hi);
    double tb = std::clamp(s0 + (s1 - s0) * (i + 1) / spans, lo, hi);
    if (!(ta < tb)) continue;
    best = std::max(best, ent_npts_search(at, ta, tb, 1, tol));
  }
  if (best < 2) return 2;  // no span to test: its two ends
  // The most demanding span sets the count for all, and neighbours share a point: with best = 2,
  // the least the search gives, 4 spans yield 4 * 1 + 1 = 5 points.
  return spans * (best - 1) + 1;
}

int ent_uvcurve_npts_f(int surface_kind, const void* surface, int curve_kind, const void* curve, float tol) {
  return ent_uvcurve_npts(surface_kind, surface, curve_kind, curve, tol);
}

// Raises the number of intervals from 3 until neighbouring points on the surface are at most chord
// apart. It counts intervals, not points as ent_uvcurve_npts does. After 100 failed trials it
// returns 103, which was not itself tested.
int ent_uvcurve_chord_count(int surface_kind, const void* surface, int curve_kind, const void* curve,
                            double chord) {
  double range[2] = {0, 0};
  ent_curve_range(curve_kind, curve, range);
  int n = 3;
  for (int trial = 0; trial < 100; trial++) {
    bool pass = true;
    double prev[3] = {0, 0, 0};
    for (int i = 0; i <= n && pass; i++) {
      double c[3] = {0, 0, 0}, q[3] = {0, 0, 0};
      ent_curve_point(curve_kind, curve, range[0] + (range[1] - range[0]) * i / n, c);
      ent_surf_point(surface_kind, surface, c[0], c[1], q);
      if (i > 0 && util2_dist_d(prev, q) > chord) pass = false;
      util2_vcopy_d(q, prev);
    }
    if (pass) break;
    n++;
  }
  return n;
}

int ent_edge_sample(int entity, const ENT_FACE_BODY* face, int loop, int edge_number, SOLID* s, double tol,
                    const ENT_EDGE_BODY* edge) {
  double r[2] = {0, 0};
  ent_curve_range(edge->curve_kind, edge->curve, r);
  double ta = r[0], tb = r[1];
  if (edge->sense == -1) std::swap(ta, tb);
  int c = std::max(ent_uvcurve_npts(face->surface_kind, face->surface, edge->curve_kind, edge->curve, tol), 2);
  if (s) {
    solid_add_wire(s, FIL_ENTITY)->index = entity;
    solid_add_wire(s, FIL_LOOP)->index = loop;
    solid_add_wire(s, FIL_EDGE)->index = edge_number;
  }
  int last = -1;
  for (int i = 0; i < c; i++) {
    // The end is taken as tb itself, since rounding could miss it and the loop's closing test
    // allows only 1e-8.
    double t = i == c - 1 ? tb : ta + (tb - ta) * i / (c - 1);
    double uv[3], S[3] = {0, 0, 0};
    ent_edge_point(edge, t, uv);
    if (s) {
      if (i == c - 1) {
        double n[3];
        ent_surf_normal(face->surface_kind, face->surface, uv[0], uv[1], S, n);
      } else {
        ent_surf_point(face->surface_kind, face->surface, uv[0], uv[1], S);
      }
      int pi = solid_add_point_d(s, S);
      solid_add_wire(s, i == 0 ? FIL_FIRST : i == c - 1 ? FIL_LAST : FIL_NEXT)->index = pi;
    }
    // With s null only this list is filled. A joint between two edges is stored twice;
    // ent_facet_split skips the segment of no length that results.
    last = ent_uv_add(uv);
  }
  return last;
}

void ent_trim_loops_uv(int entity, const ENT_FACE_BODY* face, SOLID* s, double tol) {
  if (ENT.cont.cap < face->loop_count) ent_cont_size(face->loop_count);  // callers size it first
  for (int l = 0; l < face->loop_count; l++) {
    ENT.cont.count = l + 1;
    ENT_LOOP_RANGE& range = ENT.cont.loops[l];
    range.first = range.end = ENT.uv.count;
    ENT_LOOP_BODY* loop = &face->loops[l];
    ent_loop_orient(loop);
    // A shifted edge may now touch its neighbours, so the senses are worked out again before the
    // sampling uses them.
    if (ent_loop_seam_shift(face, loop)) ent_loop_orient(loop);
    for (int k = 0; k < loop->edge_count; k++) ent_edge_sample(entity, face, l, k, s, tol, &loop->edges[k]);
    // The loop closes on its first point: the copy at the end goes.
    int first = ENT.cont.loops[l].first;
    if (ENT.uv.count - 1 > first) {
      const double* a = ENT.uv.uv[ENT.uv.count - 1];
      const double* b = ENT.uv.uv[first];
      // The walks over a loop join its first point to its last by themselves. Four straight edges
      // of two samples each, stored at 10 to 17, have 17 repeating 10; it goes, and end becomes
      // 17, one past the last point.
      if (std::hypot(a[0] - b[0], a[1] - b[1]) < 1e-8) ENT.uv.count--;
    }
    ENT.cont.loops[l].end = ENT.uv.count;
  }
}
