#include "geometry/ent_surf.h"

#include <algorithm>
#include <cmath>

#include "base/util2_geom.h"
#include "base/util2_vec.h"

void ent_curve_range(int kind, const void* body, double out[2]) {
  switch (kind) {
    case ENT_LINE: out[0] = 0, out[1] = 1; break;
    case ENT_ARC: {
      auto* a = (const ENT_ARC_BODY*)body;
      out[0] = a->start, out[1] = a->end;
      break;
    }
    case ENT_BSPLINE: {
      auto* b = (const ENT_BSPLINE_BODY*)body;
      out[0] = b->t0, out[1] = b->t1;
      break;
    }
    case ENT_POLYLINE: {
      auto* p = (const ENT_POLYLINE_BODY*)body;
      out[0] = 0, out[1] = p->count > 0 ? p->count - 1 : 0;
      break;
    }
    default: break;
  }
}

void ent_curve_point(int kind, const void* body, double t, double out[3]) {
  switch (kind) {
    case ENT_POINT: util2_vcopy_d(((const ENT_POINT_BODY*)body)->p, out); break;
    case ENT_LINE: {
      auto* l = (const ENT_LINE_BODY*)body;
      util2_vlerp_d(l->start, l->end, t, out);
      break;
    }
    case ENT_ARC: {
      auto* a = (const ENT_ARC_BODY*)body;
      for (int k = 0; k < 3; k++) out[k] = a->centre[k] + std::cos(t) * a->A[k] + std::sin(t) * a->B[k];
      break;
    }
    case ENT_POLYLINE: {
      auto* p = (const ENT_POLYLINE_BODY*)body;
      if (p->count <= 0) break;
      if (p->count == 1) {
        util2_vcopy_d(p->points, out);
        break;
      }
      int i = (int)std::clamp(std::trunc(t), 0.0, (double)(p->count - 2));
      util2_vlerp_d(p->points + 3 * i, p->points + 3 * (i + 1), t - i, out);
      break;
    }
    default: break;
  }
}

int ent_curve_tangent(int kind, const void* body, double t, double point[3], double tangent[3]) {
  ent_curve_point(kind, body, t, point);
  switch (kind) {
    case ENT_LINE: {
      auto* l = (const ENT_LINE_BODY*)body;
      util2_vsub_d(l->start, l->end, tangent);
      break;
    }
    case ENT_ARC: {
      auto* a = (const ENT_ARC_BODY*)body;
      for (int k = 0; k < 3; k++) tangent[k] = std::cos(t) * a->B[k] - std::sin(t) * a->A[k];
      break;
    }
    case ENT_POLYLINE: {
      auto* p = (const ENT_POLYLINE_BODY*)body;
      if (p->count < 2) return 1;
      int i = (int)std::clamp(std::trunc(t), 0.0, (double)(p->count - 2));
      util2_vsub_d(p->points + 3 * i, p->points + 3 * (i + 1), tangent);
      break;
    }
    default: return 1;
  }
  return util2_normalize_d(tangent, 1e-4);
}

int ent_curve_npts(int kind, const void* body, double tol) {
  switch (kind) {
    case ENT_LINE: return 2;
    case ENT_ARC: {
      auto* a = (const ENT_ARC_BODY*)body;
      double r = std::min(util2_vlen_d(a->A), util2_vlen_d(a->B));
      return util2_arc_segments_d(a->end - a->start, r, tol, 4);
    }
    case ENT_POLYLINE: return ((const ENT_POLYLINE_BODY*)body)->count;
    default: return 0;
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
    case ENT_PLANE: u[0] = u[1] = v[0] = v[1] = 0; break;
    default: break;
  }
}

namespace {

// Point of the ruled surface's second curve at u, with its direction flag.
void ruled_curve2(const ENT_RULED_BODY* r, double u, double p[3], double t[3]) {
  double range[2] = {0, 0};
  ent_curve_range(r->kind2, r->curve2, range);
  double s = r->backwards ? range[1] + (range[0] - range[1]) * u : range[0] + (range[1] - range[0]) * u;
  ent_curve_tangent(r->kind2, r->curve2, s, p, t);
  if (r->backwards) util2_vscale_d(t, -1.0, t);
}

void ruled_curve1(const ENT_RULED_BODY* r, double u, double p[3], double t[3]) {
  double range[2] = {0, 0};
  ent_curve_range(r->kind1, r->curve1, range);
  ent_curve_tangent(r->kind1, r->curve1, range[0] + (range[1] - range[0]) * u, p, t);
}

// Point and the two derivatives of a surface.
void surf_deriv(int kind, const void* body, double u, double v, double p[3], double du[3],
                double dv[3]) {
  for (int k = 0; k < 3; k++) p[k] = du[k] = dv[k] = 0;
  switch (kind) {
    case ENT_TABCYL: {
      auto* t = (const ENT_TABCYL_BODY*)body;
      double c[3];
      ent_curve_tangent(t->curve_kind, t->curve, u, c, du);
      util2_vaxpy_d(c, t->direction, v, p);
      util2_vcopy_d(t->direction, dv);
      break;
    }
    case ENT_SURFREV: {
      auto* r = (const ENT_SURFREV_BODY*)body;
      double c[3], tan[3], rel[3];
      ent_curve_tangent(r->curve_kind, r->curve, u, c, tan);
      util2_vsub_d(r->axis_point, c, rel);
      util2_rotate_vec_d(r->axis, v, rel);
      util2_rotate_vec_d(r->axis, v, tan);
      util2_vadd_d(r->axis_point, rel, p);
      util2_vcopy_d(tan, du);
      util2_cross_d(r->axis, rel, dv);
      if (util2_vlen_d(dv) < 1e-4) util2_cross_d(tan, r->axis, dv);
      break;
    }
    case ENT_RULED: {
      auto* r = (const ENT_RULED_BODY*)body;
      double p1[3], t1[3], p2[3], t2[3];
      ruled_curve1(r, u, p1, t1);
      ruled_curve2(r, u, p2, t2);
      util2_vlerp_d(p1, p2, v, p);
      util2_vlerp_d(t1, t2, v, du);
      util2_vsub_d(p2, p1, dv);
      break;
    }
    case ENT_PLANE: {
      auto* pl = (const ENT_PLANE_BODY*)body;
      for (int k = 0; k < 3; k++) p[k] = pl->origin[k] + u * pl->U[k] + v * pl->V[k];
      util2_vcopy_d(pl->U, du);
      util2_vcopy_d(pl->V, dv);
      break;
    }
    default: break;
  }
}

}  // namespace

void ent_surf_point(int kind, const void* body, double u, double v, double out[3]) {
  double du[3], dv[3];
  surf_deriv(kind, body, u, v, out, du, dv);
}

int ent_surf_normal(int kind, const void* body, double u, double v, double point[3],
                    double normal[3]) {
  double du[3], dv[3];
  surf_deriv(kind, body, u, v, point, du, dv);
  if (kind == ENT_PLANE) {
    util2_vcopy_d(((const ENT_PLANE_BODY*)body)->normal, normal);
    return 0;
  }
  util2_cross_d(du, dv, normal);
  return util2_normalize_d(normal, 1e-4);
}

void ent_surf_gridsize(int kind, const void* body, int* nu, int* nv, double tol) {
  *nu = *nv = 2;
  switch (kind) {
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
      double range[2] = {0, 0}, rmax = 0;
      ent_curve_range(r->curve_kind, r->curve, range);
      for (int i = 0; i < *nu; i++) {
        double c[3], rel[3], along[3];
        double t = *nu > 1 ? range[0] + (range[1] - range[0]) * i / (*nu - 1) : range[0];
        ent_curve_point(r->curve_kind, r->curve, t, c);
        util2_vsub_d(r->axis_point, c, rel);
        util2_vreject_d(r->axis, rel, along);
        rmax = std::max(rmax, util2_vlen_d(along));
      }
      *nv = util2_arc_segments_d(r->end - r->start, rmax, tol, 5);
      break;
    }
    case ENT_PLANE: *nu = *nv = 0; break;
    default: *nu = *nv = 0; break;  // not meshed here
  }
}

void ent_wire_point(int entity, const ENT_POINT_BODY* p, SOLID* s) {
  solid_add_wire(s, FIL_ENTITY)->index = entity;
  int i = solid_add_point_d(s, p->p);
  solid_add_wire(s, FIL_POINT)->index = i;
}

void ent_wire_line(int entity, const ENT_LINE_BODY* l, SOLID* s) {
  solid_add_wire(s, FIL_ENTITY)->index = entity;
  int a = solid_add_point_d(s, l->start);
  solid_add_wire(s, FIL_FIRST)->index = a;
  int b = solid_add_point_d(s, l->end);
  solid_add_wire(s, FIL_LAST)->index = b;
}

void ent_wire_curve(int entity, int kind, const void* body, SOLID* s, float tol) {
  int c = ent_curve_npts(kind, body, tol);
  if (c < 2) return;
  double range[2] = {0, 0};
  ent_curve_range(kind, body, range);
  solid_add_wire(s, FIL_ENTITY)->index = entity;
  int k = c - 1;
  for (int i = 0; i <= k; i++) {
    double p[3];
    ent_curve_point(kind, body, range[0] + (range[1] - range[0]) * i / k, p);
    int pi = solid_add_point_d(s, p);
    solid_add_wire(s, i == 0 ? FIL_FIRST : i == k ? FIL_LAST : FIL_NEXT)->index = pi;
  }
}

void ent_surf_wires(int entity, int kind, const void* body, SOLID* s, double tol) {
  int nu = 0, nv = 0;
  ent_surf_gridsize(kind, body, &nu, &nv, tol);
  if (nu < 2 || nv < 2) return;
  double u[2], v[2];
  ent_surf_range(kind, body, u, v);
  int P0 = s->point_count, N0 = s->normal_count;
  for (int j = 0; j < nv; j++)
    for (int i = 0; i < nu; i++) {
      double p[3], n[3];
      ent_surf_normal(kind, body, u[0] + (u[1] - u[0]) * i / (nu - 1), v[0] + (v[1] - v[0]) * j / (nv - 1),
                      p, n);
      solid_add_point_d(s, p);
      solid_add_normal_d(s, n);
    }
  auto node = [&](int i, int j) { return P0 + j * nu + i; };
  // Sides: 0 u = umin, 1 v = vmax, 2 u = umax, 3 v = vmin, in this order.
  auto side = [&](int number, int count, auto at) {
    solid_add_wire(s, FIL_ENTITY)->index = entity;
    solid_add_wire(s, FIL_LOOP)->index = 0;
    solid_add_wire(s, FIL_EDGE)->index = number;
    for (int k = 0; k < count; k++)
      solid_add_wire(s, k == 0 ? FIL_FIRST : k == count - 1 ? FIL_LAST : FIL_NEXT)->index = at(k);
  };
  side(0, nv, [&](int k) { return node(0, k); });
  side(3, nu, [&](int k) { return node(nu - 1 - k, 0); });
  side(2, nv, [&](int k) { return node(nu - 1, nv - 1 - k); });
  side(1, nu, [&](int k) { return node(k, nv - 1); });
  for (int j = 1; j < nv; j++)
    for (int i = 1; i < nu; i++) {
      FACETTE* f = solid_add_facet(s, 4, entity);
      int idx[4] = {node(i - 1, j - 1), node(i, j - 1), node(i, j), node(i - 1, j)};
      for (int k = 0; k < 4; k++) {
        f->points[k] = (uint32_t)idx[k];
        f->normals[k] = (uint32_t)(idx[k] - P0 + N0);
      }
    }
}
