/*
 * Evaluates surfaces at (u, v): ranges, points, tangents, normals and the sample counts a
 * tolerance asks for. Swept and ruled kinds are reduced to calls on their curves, while a B-spline
 * surface is first collapsed to an iso-parameter curve and then evaluated as a curve. That curve's
 * control points live in the surface's two work rows, so ent_bsurf_work must have run before, and
 * a later iso call can overwrite a curve still in use. Outputs are left unwritten for a kind or
 * body that cannot be evaluated, so callers preset them.
 */
#include "geometry/ent_surf.h"

#include <algorithm>
#include <cmath>

#include "base/util2_geom.h"
#include "base/util2_vec.h"
#include "base/util_mem.h"
#include "geometry/ent_bspline.h"

// The degree limit keeps the degree + 1 basis values inside the fixed Np arrays of the iso
// functions. Knots must number controls + degree + 1: a cubic with 4 controls needs 8.
int ent_bsurf_usable(const ENT_BSURF_BODY* s) {
  return s && s->knots_u && s->knots_v && s->control && s->work_a && s->work_b && s->degree_u >= 0 &&
         s->degree_u < ENT_BSPLINE_ORDER_MAX && s->degree_v >= 0 && s->degree_v < ENT_BSPLINE_ORDER_MAX &&
         s->nu >= s->degree_u + 1 && s->nv >= s->degree_v + 1 &&
         s->knot_count_u == s->nu + s->degree_u + 1 && s->knot_count_v == s->nv + s->degree_v + 1;
}

// Both rows get the larger of the two counts because row B serves as scratch for either direction.
// The old rows are freed first, so the pointers must be null or owned by the body. After a failure
// one row may be null, which ent_bsurf_usable then refuses.
int ent_bsurf_work(ENT_BSURF_BODY* s) {
  size_t n = (size_t)std::max(std::max(s->nu, s->nv), 1) * 4 * sizeof(double);
  util_free(s->work_a);
  util_free(s->work_b);
  s->work_a = (double*)util_malloc(n);
  s->work_b = (double*)util_malloc(n);
  return s->work_a && s->work_b ? 0 : 1;
}

namespace {

// Rational combination of p + 1 records spaced by stride, from first, with
// the basis row Np: the weighted mean point and its weight.
inline void combine_row(int p, const double* Np, const double* first, int stride, double out[4]) {
  double x = 0, y = 0, z = 0, W = 0;
  for (int j = 0; j <= p; j++) {
    const double* q = first + (size_t)j * stride;
    double nw = Np[j] * q[3];
    x += nw * q[0], y += nw * q[1], z += nw * q[2], W += nw;
  }
  if (W != 0) out[0] = x / W, out[1] = y / W, out[2] = z / W;
  else out[0] = out[1] = out[2] = 0;
  out[3] = W;
}

}  // namespace

// Fixes u and leaves a curve in v. The curve borrows the surface's knots and work row B, so it
// must not be freed, and it holds only until the next iso call that writes row B, which includes
// ent_bspline_iso_v.
void ent_bspline_iso_u(const ENT_BSURF_BODY* s, double u, ENT_BSPLINE_BODY* out, int partial, double v) {
  out->degree = s->degree_v;
  out->knot_count = s->knot_count_v;
  out->count = s->nv;
  out->t0 = s->vmin, out->t1 = s->vmax;
  out->knots = s->knots_v;
  out->control = s->work_b;
  // The header of out is already filled here, but row B has not been computed for this u.
  if (!ent_bsurf_usable(s)) return;
  double Np[ENT_BSPLINE_ORDER_MAX];
  int pu = s->degree_u, su = ent_bspline_basis0(pu, s->knot_count_u, s->knots_u, u, Np);
  int j0 = 0, j1 = s->nv - 1;
  // Only the degree_v + 1 records ending at the span of v are refreshed: degree 3 and span 5 give
  // j = 2 to 5. The others keep stale values, so a partial curve may be evaluated only within that
  // span.
  if (partial) {
    j1 = ent_bspline_span(s->degree_v, s->knot_count_v, s->knots_v, v);
    j0 = j1 - s->degree_v;
  }
  for (int j = j0; j <= j1; j++)
    combine_row(pu, Np, s->control + 4 * ((size_t)(su - pu) + (size_t)j * s->nu), 4, s->work_b + 4 * j);
}

// Fixes v and leaves a curve in u in work row A. Row B is overwritten on the way, which ends the
// life of a curve made by ent_bspline_iso_u; the reverse does not hold, as that function leaves
// row A alone.
void ent_bspline_iso_v(const ENT_BSURF_BODY* s, double v, ENT_BSPLINE_BODY* out, int partial, double u) {
  out->degree = s->degree_u;
  out->knot_count = s->knot_count_u;
  out->count = s->nu;
  out->t0 = s->umin, out->t1 = s->umax;
  out->knots = s->knots_u;
  out->control = s->work_a;
  if (!ent_bsurf_usable(s)) return;
  double Np[ENT_BSPLINE_ORDER_MAX];
  int pv = s->degree_v, sv = ent_bspline_basis0(pv, s->knot_count_v, s->knots_v, v, Np);
  int i0 = 0, i1 = s->nu - 1;
  if (partial) {
    i1 = ent_bspline_span(s->degree_u, s->knot_count_u, s->knots_u, u);
    i0 = i1 - s->degree_u;
  }
  // Each column's records that the v basis reaches go to work row B first.
  for (int i = i0; i <= i1; i++) {
    // Control records run fastest in u, so neighbours in v lie nu records apart; gathering them
    // lets combine_row read a packed row.
    for (int j = 0; j <= pv; j++) {
      const double* q = s->control + 4 * ((size_t)i + (size_t)(sv - pv + j) * s->nu);
      std::copy(q, q + 4, s->work_b + 4 * j);
    }
    combine_row(pv, Np, s->work_b, 4, s->work_a + 4 * i);
  }
}

void ent_surf_range(int kind, const void* body, double u[2], double v[2]) {
  switch (kind) {
    case ENT_BSURF: {
      auto* b = (const ENT_BSURF_BODY*)body;
      u[0] = b->umin, u[1] = b->umax, v[0] = b->vmin, v[1] = b->vmax;
      break;
    }
    case ENT_TABCYL: {
      auto* t = (const ENT_TABCYL_BODY*)body;
      ent_curve_range(t->curve_kind, t->curve, u);
      v[0] = t->vmin, v[1] = t->vmax;
      break;
    }
    case ENT_SURFREV: {
      auto* r = (const ENT_SURFREV_BODY*)body;
      ent_curve_range(r->curve_kind, r->curve, u);
      v[0] = r->start, v[1] = r->end;
      break;
    }
    case ENT_RULED: u[0] = 0, u[1] = 1, v[0] = 0, v[1] = 1; break;
    // A plane has no bounds of its own; ent_surf_facets takes them from the trimming loops
    // instead.
    case ENT_PLANE: u[0] = u[1] = v[0] = v[1] = 0; break;
    case ENT_FACE: {
      auto* f = (const ENT_FACE_BODY*)body;
      // A face whose surface is again a face is refused, which keeps the recursion one level deep.
      if (f->surface_kind != ENT_FACE) ent_surf_range(f->surface_kind, f->surface, u, v);
      break;
    }
    default: break;
  }
}

namespace {

// Parameter of a ruled surface's curve at u, curve 2 backwards with the flag.
double ruled_t(int kind, const void* curve, double u, bool backwards) {
  double r[2] = {0, 0};
  ent_curve_range(kind, curve, r);
  return backwards ? r[1] + (r[0] - r[1]) * u : r[0] + (r[1] - r[0]) * u;
}

void zero3(double v[3]) { v[0] = v[1] = v[2] = 0; }

// The curve at fixed u supplies dv and the one at fixed v supplies the point and du. The first is
// used up before the second is built, since the second overwrites its row.
void bsurf_deriv(const ENT_BSURF_BODY* s, double u, double v, double p[3], double du[3], double dv[3]) {
  ENT_BSPLINE_BODY c;
  double q[3];
  ent_bspline_iso_u(s, u, &c, 1, v);
  ent_bspline_deriv(&c, v, q, dv);
  // Where an edge collapses to a point, dv vanishes and no normal would come out. The tangent is
  // then taken from an iso curve 1e-4 to one side, then to the other; at an end of the range one
  // of the two lies inside. The returned point stays that of the unshifted u.
  for (double shift : {1e-4, -1e-4}) {
    if (util2_vlen_d(dv) >= 1e-4) break;
    double q2[3];
    ent_bspline_iso_u(s, u + shift, &c, 1, v);
    ent_bspline_deriv(&c, v, q2, dv);
  }
  ent_bspline_iso_v(s, v, &c, 1, u);
  ent_bspline_deriv(&c, u, p, du);
  for (double shift : {1e-4, -1e-4}) {
    if (util2_vlen_d(du) >= 1e-4) break;
    double q2[3];
    ent_bspline_iso_v(s, v + shift, &c, 1, u);
    ent_bspline_deriv(&c, u, q2, du);
  }
}

}  // namespace

void ent_surf_point(int kind, const void* body, double u, double v, double out[3]) {
  switch (kind) {
    case ENT_BSURF: {
      auto* s = (const ENT_BSURF_BODY*)body;
      if (!ent_bsurf_usable(s)) break;
      ENT_BSPLINE_BODY c;
      ent_bspline_iso_u(s, u, &c, 1, v);
      ent_bspline_point(&c, v, out);
      break;
    }
    case ENT_TABCYL: {
      auto* t = (const ENT_TABCYL_BODY*)body;
      double c[3] = {0, 0, 0};
      ent_curve_point(t->curve_kind, t->curve, u, c);
      util2_vaxpy_d(c, t->direction, v, out);
      break;
    }
    case ENT_SURFREV: {
      auto* r = (const ENT_SURFREV_BODY*)body;
      double c[3] = {0, 0, 0}, rel[3];
      ent_curve_point(r->curve_kind, r->curve, u, c);
      // util2_vsub_d yields the second argument minus the first, so rel runs from the axis point
      // to the curve point. It is turned by the angle v and added back.
      util2_vsub_d(r->axis_point, c, rel);
      util2_rotate_vec_d(r->axis, v, rel);
      util2_vadd_d(r->axis_point, rel, out);
      break;
    }
    case ENT_RULED: {
      auto* r = (const ENT_RULED_BODY*)body;
      double p1[3] = {0, 0, 0}, p2[3] = {0, 0, 0};
      ent_curve_point(r->kind1, r->curve1, ruled_t(r->kind1, r->curve1, u, false), p1);
      ent_curve_point(r->kind2, r->curve2, ruled_t(r->kind2, r->curve2, u, r->backwards != 0), p2);
      util2_vlerp_d(p1, p2, v, out);
      break;
    }
    case ENT_PLANE: {
      auto* pl = (const ENT_PLANE_BODY*)body;
      for (int k = 0; k < 3; k++) out[k] = pl->origin[k] + u * pl->U[k] + v * pl->V[k];
      break;
    }
    default: break;
  }
}

void ent_surf_deriv(int kind, const void* body, double u, double v, double p[3], double du[3],
                    double dv[3]) {
  switch (kind) {
    case ENT_BSURF: {
      auto* s = (const ENT_BSURF_BODY*)body;
      if (!ent_bsurf_usable(s)) break;
      bsurf_deriv(s, u, v, p, du, dv);
      break;
    }
    case ENT_TABCYL: {
      auto* t = (const ENT_TABCYL_BODY*)body;
      double c[3] = {0, 0, 0};
      zero3(du);
      ent_curve_tangent(t->curve_kind, t->curve, u, c, du);
      util2_vaxpy_d(c, t->direction, v, p);
      util2_vcopy_d(t->direction, dv);
      break;
    }
    case ENT_SURFREV: {
      auto* r = (const ENT_SURFREV_BODY*)body;
      double c[3] = {0, 0, 0}, tan[3] = {0, 0, 0}, rel[3];
      ent_curve_tangent(r->curve_kind, r->curve, u, c, tan);
      util2_vsub_d(r->axis_point, c, rel);
      util2_rotate_vec_d(r->axis, v, rel);
      // The tangent is a direction, so it is turned without the axis point being added.
      util2_rotate_vec_d(r->axis, v, tan);
      util2_vcopy_d(tan, du);
      util2_cross_d(r->axis, rel, dv);
      // On the axis the sweep has no speed and dv vanishes. A vector perpendicular to both tangent
      // and axis takes its place, so that the cross product with du still gives a direction.
      if (util2_vlen_d(dv) < 1e-4) util2_cross_d(tan, r->axis, dv);
      util2_vadd_d(r->axis_point, rel, p);
      break;
    }
    case ENT_RULED: {
      auto* r = (const ENT_RULED_BODY*)body;
      double p1[3] = {0, 0, 0}, t1[3] = {0, 0, 0}, p2[3] = {0, 0, 0}, t2[3] = {0, 0, 0};
      ent_curve_tangent(r->kind1, r->curve1, ruled_t(r->kind1, r->curve1, u, false), p1, t1);
      ent_curve_tangent(r->kind2, r->curve2, ruled_t(r->kind2, r->curve2, u, r->backwards != 0), p2, t2);
      // Curve 2 is walked against its own parameter here, so its tangent changes sign to follow u.
      if (r->backwards) util2_vscale_d(t2, -1.0, t2);
      util2_vlerp_d(p1, p2, v, p);
      util2_vlerp_d(t1, t2, v, du);
      util2_vsub_d(p2, p1, dv);  // P1 - P2
      break;
    }
    default: break;
  }
}

// A plane uses its stored normal, as ent_surf_deriv has no case for it. Faces and other kinds
// return 1 with point and normal untouched; a B-spline body that is not usable leaves both
// tangents zero, so its normal is zero too.
int ent_surf_normal(int kind, const void* body, double u, double v, double point[3], double normal[3]) {
  if (kind == ENT_PLANE) {
    ent_surf_point(kind, body, u, v, point);
    util2_vcopy_d(((const ENT_PLANE_BODY*)body)->normal, normal);
    return util2_normalize_d(normal, 1e-4);
  }
  if (kind != ENT_BSURF && kind != ENT_TABCYL && kind != ENT_SURFREV && kind != ENT_RULED) return 1;
  double du[3] = {0, 0, 0}, dv[3] = {0, 0, 0};
  ent_surf_deriv(kind, body, u, v, point, du, dv);
  util2_cross_d(du, dv, normal);
  return util2_normalize_d(normal, 1e-4);
}

// The output is read in first, so that a value the evaluation leaves untouched comes back
// unchanged. The caller must therefore initialise it.
void ent_surf_point_f(int kind, const void* body, float u, float v, float out[3]) {
  double o[3];
  util2_vf2d(out, o);
  ent_surf_point(kind, body, u, v, o);
  util2_vd2f(o, out);
}

int ent_surf_normal_f(int kind, const void* body, float u, float v, float point[3], float normal[3]) {
  double p[3], n[3];
  util2_vf2d(point, p);
  util2_vf2d(normal, n);
  int r = ent_surf_normal(kind, body, u, v, p, n);
  util2_vd2f(p, point);
  util2_vd2f(n, normal);
  return r;
}

namespace {

// Largest sample count of k full iso curves spread over [a, b], by iso.
template <class Iso>
int iso_count(int controls, double a, double b, double tol, Iso&& iso) {
  int k = controls <= 8 ? controls : 8 + (int)std::sqrt((double)(controls - 8));
  int best = 0;
  for (int i = 0; i < k; i++) {
    ENT_BSPLINE_BODY c;
    iso(k > 1 ? a + (b - a) * i / (k - 1) : a, &c);
    best = std::max(best, ent_bspline_npts(&c, tol));
  }
  return best;
}

}  // namespace

void ent_surf_gridsize(int kind, const void* body, int* nu, int* nv, double tol) {
  // The count of 2 set below stays for the straight direction of tabulated cylinders and ruled
  // surfaces, where the two ends suffice. A count of 0 tells the caller there is nothing to
  // sample.
  if (kind != ENT_BSURF && kind != ENT_TABCYL && kind != ENT_RULED && kind != ENT_SURFREV && kind != ENT_PLANE)
    return;
  *nu = *nv = 2;
  switch (kind) {
    case ENT_BSURF: {
      // The counts cross over: curves at fixed u run in v and decide nv, curves at fixed v decide
      // nu.
      auto* s = (const ENT_BSURF_BODY*)body;
      if (!ent_bsurf_usable(s)) {
        *nu = *nv = 0;
        break;
      }
      *nv = iso_count(s->nu, s->umin, s->umax, tol,
                      [s](double u, ENT_BSPLINE_BODY* c) { ent_bspline_iso_u(s, u, c, 0, 0); });
      *nu = iso_count(s->nv, s->vmin, s->vmax, tol,
                      [s](double v, ENT_BSPLINE_BODY* c) { ent_bspline_iso_v(s, v, c, 0, 0); });
      break;
    }
    case ENT_TABCYL: {
      auto* t = (const ENT_TABCYL_BODY*)body;
      *nu = ent_curve_npts(t->curve_kind, t->curve, tol);
      break;
    }
    case ENT_RULED: {
      auto* r = (const ENT_RULED_BODY*)body;
      *nu = std::max(ent_curve_npts(r->kind1, r->curve1, tol), ent_curve_npts(r->kind2, r->curve2, tol));
      break;
    }
    case ENT_SURFREV: {
      auto* r = (const ENT_SURFREV_BODY*)body;
      *nu = ent_curve_npts(r->curve_kind, r->curve, tol);
      // The widest circle needs the most segments, so nv follows from the largest distance between
      // the sampled curve and the axis. That distance is the length of rel x axis, which presumes
      // a unit axis: rel = (3, 0, 7) about z gives 3.
      double range[2] = {0, 0}, rmax = 0;
      ent_curve_range(r->curve_kind, r->curve, range);
      for (int i = 0; i < *nu; i++) {
        double c[3] = {0, 0, 0}, rel[3], off[3];
        double t = *nu > 1 ? range[0] + (range[1] - range[0]) * i / (*nu - 1) : range[0];
        ent_curve_point(r->curve_kind, r->curve, t, c);
        util2_vsub_d(r->axis_point, c, rel);
        util2_cross_d(rel, r->axis, off);
        rmax = std::max(rmax, util2_vlen_d(off));
      }
      *nv = util2_arc_segments_d(r->end - r->start, rmax, tol, 5);
      break;
    }
    case ENT_PLANE: *nu = *nv = 0; break;
    default: break;
  }
}
