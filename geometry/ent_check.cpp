/*
 * Walks an entity body according to its kind and gives the key of the first fault it meets.
 * Surfaces built on curves pass those curves, and a face its surface and edge curves, back through
 * ent_body_fault, so the checks nest. The order inside a case matters: counts come before
 * pointers, and pointers before the arrays they lead to, because the array checks read as many
 * values as the counts say. ent_body_accept turns a fault into a status message and frees the
 * body.
 */
#include "geometry/ent_check.h"

#include <cmath>
#include <cstdio>

#include "base/msg_hooks.h"
#include "base/msg_own.h"
#include "geometry/elem_slot.h"
#include "geometry/ent_bspline.h"

namespace {

bool finite(const double* v, long n) {
  for (long i = 0; i < n; i++)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// Knots non-decreasing and the range knots[p] .. knots[n] not empty.
const char* knots_fault(const double* k, int m, int p, int n) {
  // A NaN compares false with everything and would slip through the order test below, so
  // finiteness comes first.
  if (!finite(k, m)) return "geometry.body_number";
  for (int i = 1; i < m; i++)
    if (k[i] < k[i - 1]) return "geometry.body_knots";
  // Both indexes lie inside the array because m = n + p + 1 was checked before. With p = 3 and n =
  // 4 the knots 0 0 0 0 1 1 1 1 give k[3] = 0 < k[4] = 1 and pass; repeated knots are no fault as
  // such.
  if (!(k[p] < k[n])) return "geometry.body_knots";
  return nullptr;
}

// Control records x, y, z, weight: finite, weights above 0.
const char* control_fault(const double* c, long n) {
  if (!finite(c, 4 * n)) return "geometry.body_number";
  for (long i = 0; i < n; i++)
    if (!(c[4 * i + 3] > 0)) return "geometry.body_weights";
  return nullptr;
}

// Must run before knots_fault, which relies on these relations for its indexes. Degree 19 is the
// highest accepted, and degree 3 with 4 control records needs exactly 8 knots.
const char* degree_counts_fault(int p, int n, int m) {
  if (p >= ENT_BSPLINE_ORDER_MAX) return "geometry.bspline_degree";
  if (p < 0 || n < p + 1 || m != n + p + 1) return "geometry.body_counts";
  return nullptr;
}

bool is_curve(int kind) {
  return kind == ENT_LINE || kind == ENT_ARC || kind == ENT_BSPLINE || kind == ENT_POLYLINE;
}
bool is_surface(int kind) {
  return kind == ENT_BSURF || kind == ENT_TABCYL || kind == ENT_SURFREV || kind == ENT_RULED ||
         kind == ENT_PLANE;
}

// A point is a sound body by itself but not a curve, so it is refused here. No accepted curve kind
// holds another body, so the nesting ends with this call.
const char* curve_fault(int kind, const void* body) {
  if (!is_curve(kind)) return "geometry.body_kind";
  return ent_body_fault(kind, body);
}

}  // namespace

const char* ent_body_fault(int kind, const void* body) {
  if (!body) return "geometry.body_missing";
  switch (kind) {
    case ENT_POINT: return finite(((const ENT_POINT_BODY*)body)->p, 3) ? nullptr : "geometry.body_number";
    case ENT_LINE: {
      auto* l = (const ENT_LINE_BODY*)body;
      return finite(l->start, 3) && finite(l->end, 3) ? nullptr : "geometry.body_number";
    }
    case ENT_ARC: {
      auto* a = (const ENT_ARC_BODY*)body;
      bool ok = finite(a->centre, 3) && finite(a->A, 3) && finite(a->B, 3) && std::isfinite(a->start) &&
                std::isfinite(a->end);
      return ok ? nullptr : "geometry.body_number";
    }
    case ENT_BSPLINE: {
      auto* b = (const ENT_BSPLINE_BODY*)body;
      if (const char* f = degree_counts_fault(b->degree, b->count, b->knot_count)) return f;
      if (!b->knots || !b->control) return "geometry.body_missing";
      if (const char* f = knots_fault(b->knots, b->knot_count, b->degree, b->count)) return f;
      if (const char* f = control_fault(b->control, b->count)) return f;
      return std::isfinite(b->t0) && std::isfinite(b->t1) ? nullptr : "geometry.body_number";
    }
    case ENT_POLYLINE: {
      auto* p = (const ENT_POLYLINE_BODY*)body;
      if (p->count < 2) return "geometry.body_polyline";
      if (!p->points) return "geometry.body_missing";
      return finite(p->points, 3L * p->count) ? nullptr : "geometry.body_number";
    }
    case ENT_BSURF: {
      auto* s = (const ENT_BSURF_BODY*)body;
      if (const char* f = degree_counts_fault(s->degree_u, s->nu, s->knot_count_u)) return f;
      if (const char* f = degree_counts_fault(s->degree_v, s->nv, s->knot_count_v)) return f;
      if (!s->knots_u || !s->knots_v || !s->control || !s->work_a || !s->work_b) return "geometry.body_missing";
      if (const char* f = knots_fault(s->knots_u, s->knot_count_u, s->degree_u, s->nu)) return f;
      if (const char* f = knots_fault(s->knots_v, s->knot_count_v, s->degree_v, s->nv)) return f;
      if (const char* f = control_fault(s->control, (long)s->nu * s->nv)) return f;
      double r[4] = {s->umin, s->umax, s->vmin, s->vmax};
      return finite(r, 4) ? nullptr : "geometry.body_number";
    }
    case ENT_TABCYL: {
      auto* t = (const ENT_TABCYL_BODY*)body;
      if (const char* f = curve_fault(t->curve_kind, t->curve)) return f;
      return finite(t->direction, 3) && std::isfinite(t->vmin) && std::isfinite(t->vmax) ? nullptr
                                                                                           : "geometry.body_number";
    }
    case ENT_SURFREV: {
      auto* r = (const ENT_SURFREV_BODY*)body;
      if (const char* f = curve_fault(r->curve_kind, r->curve)) return f;
      if (!finite(r->axis_point, 3) || !finite(r->axis, 3) || !std::isfinite(r->start) || !std::isfinite(r->end))
        return "geometry.body_number";
      // A finite axis may still be too short to give a direction: (0, 0, 0.00005) is refused under
      // the same key as a NaN.
      double len = std::sqrt(r->axis[0] * r->axis[0] + r->axis[1] * r->axis[1] + r->axis[2] * r->axis[2]);
      return len > 1e-4 ? nullptr : "geometry.body_number";
    }
    case ENT_RULED: {
      auto* r = (const ENT_RULED_BODY*)body;
      if (const char* f = curve_fault(r->kind1, r->curve1)) return f;
      return curve_fault(r->kind2, r->curve2);
    }
    case ENT_PLANE: {
      auto* p = (const ENT_PLANE_BODY*)body;
      return finite(p->origin, 3) && finite(p->U, 3) && finite(p->V, 3) && finite(p->normal, 3)
                 ? nullptr
                 : "geometry.body_number";
    }
    case ENT_FACE: {
      auto* f = (const ENT_FACE_BODY*)body;
      // A surface kind is required, so a face cannot hold another face and the descent stays at
      // face, surface, curve.
      if (!is_surface(f->surface_kind)) return "geometry.body_kind";
      if (const char* e = ent_body_fault(f->surface_kind, f->surface)) return e;
      if (f->loop_count < 0 || (f->loop_count > 0 && !f->loops)) return "geometry.body_counts";
      for (int l = 0; l < f->loop_count; l++) {
        const ENT_LOOP_BODY& loop = f->loops[l];
        if (loop.edge_count < 0 || (loop.edge_count > 0 && !loop.edges)) return "geometry.body_counts";
        for (int k = 0; k < loop.edge_count; k++) {
          // The edge's sense is not tested, since ent_loop_orient sets it anew.
          const ENT_EDGE_BODY& e = loop.edges[k];
          if (const char* c = curve_fault(e.curve_kind, e.curve)) return c;
          if (!std::isfinite(e.u_shift) || !std::isfinite(e.v_shift)) return "geometry.body_number";
        }
      }
      return nullptr;
    }
    case ENT_GROUP: {
      auto* g = (const ENT_GROUP_BODY*)body;
      // The members are not followed; an empty group passes even with a null array.
      return g->count < 0 || (g->count > 0 && !g->members) ? "geometry.body_counts" : nullptr;
    }
    case ENT_STL: {
      auto* g = (const ENT_STL_BODY*)body;
      return g->count < 0 || (g->count > 0 && !g->members) ? "geometry.body_counts" : nullptr;
    }
    case ENT_PROFILE: return nullptr;
    default: return "geometry.body_kind";
  }
}

// Takes over a faulty body: after a 0 the caller must not touch or free it. The message text
// serves as the format and has to take two ints, first the id and then the kind; longer text is
// cut to 299 characters.
int ent_body_accept(int kind, void* body, int id) {
  const char* fault = ent_body_fault(kind, body);
  if (!fault) return 1;
  char text[300];
  std::snprintf(text, sizeof text, msg_own(fault), id, kind);
  msg_status(text);
  elem_ent_free(kind, body);
  return 0;
}
