/*
 * Evaluates curve bodies by a switch on their kind, which must match the body since the pointer is
 * cast on its word. ent_wire_curve shows how the parts combine: it asks for a sample count, then
 * the parameter range, then points at evenly spaced parameters, and records each in the solid. The
 * computing is done in double, and the float versions only convert around it. A kind without a
 * case leaves the outputs as they were, so a caller that reads them sets them beforehand.
 */
#include "geometry/ent_curve.h"

#include <algorithm>
#include <cmath>

#include "base/util2_geom.h"
#include "base/util2_vec.h"
#include "geometry/ent_bspline.h"

namespace {

// Segment of a polyline of n >= 2 points that holds t: clamp(trunc t, 0, n - 2).
int segment(int n, double t) {
  // The limits are tested on the double, because converting a value outside int's range is
  // undefined. With n = 5, t = 2.7 gives 2 and the end t = 4 gives 3, so point i + 1 exists.
  double i = std::trunc(t);
  if (!(i >= 0)) return 0;  // NaN too
  return i > n - 2 ? n - 2 : (int)i;
}

}  // namespace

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
      // The parameter counts points: 5 points run from 0 to 4, and an empty polyline gets 0 to 0.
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
      double c = std::cos(t), s = std::sin(t);
      for (int k = 0; k < 3; k++) out[k] = a->centre[k] + c * a->A[k] + s * a->B[k];
      break;
    }
    case ENT_BSPLINE: ent_bspline_point((const ENT_BSPLINE_BODY*)body, t, out); break;
    case ENT_POLYLINE: {
      auto* p = (const ENT_POLYLINE_BODY*)body;
      if (p->count <= 0 || !p->points) break;
      if (p->count == 1) {
        util2_vcopy_d(p->points, out);
        break;
      }
      int i = segment(p->count, t);
      // For t = 2.25 this is a quarter of the way from point 2 to point 3. Outside the range i
      // stays at an end segment and the fraction leaves 0..1.
      util2_vlerp_d(p->points + 3 * i, p->points + 3 * (i + 1), t - i, out);
      break;
    }
    default: break;
  }
}

int ent_curve_tangent(int kind, const void* body, double t, double point[3], double tangent[3]) {
  switch (kind) {
    case ENT_LINE: {
      auto* l = (const ENT_LINE_BODY*)body;
      ent_curve_point(kind, body, t, point);
      util2_vsub_d(l->start, l->end, tangent);
      break;
    }
    case ENT_ARC: {
      auto* a = (const ENT_ARC_BODY*)body;
      ent_curve_point(kind, body, t, point);
      double c = std::cos(t), s = std::sin(t);
      // Derivative of centre + cos t A + sin t B; at t = 0 it is B.
      for (int k = 0; k < 3; k++) tangent[k] = c * a->B[k] - s * a->A[k];
      break;
    }
    case ENT_BSPLINE:
      if (ent_bspline_deriv((const ENT_BSPLINE_BODY*)body, t, point, tangent)) return 1;
      break;
    case ENT_POLYLINE: {
      auto* p = (const ENT_POLYLINE_BODY*)body;
      ent_curve_point(kind, body, t, point);
      if (p->count < 2 || !p->points) return 1;
      // At an inner point the later segment gives the tangent: t = 2 takes points 2 and 3.
      int i = segment(p->count, t);
      util2_vsub_d(p->points + 3 * i, p->points + 3 * (i + 1), tangent);
      break;
    }
    default:
      if (kind == ENT_POINT) ent_curve_point(kind, body, t, point);
      return 1;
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
    case ENT_BSPLINE: return ent_bspline_npts((const ENT_BSPLINE_BODY*)body, tol);
    case ENT_POLYLINE: return ((const ENT_POLYLINE_BODY*)body)->count;
    default: return 0;
  }
}

void ent_curve_point_f(int kind, const void* body, float t, float out[3]) {
  double o[3];
  // out is loaded first so that a kind without a case gets its own values back unchanged.
  util2_vf2d(out, o);
  ent_curve_point(kind, body, t, o);
  util2_vd2f(o, out);
}

void ent_curve_range_f(int kind, const void* body, float out[2]) {
  double o[2] = {out[0], out[1]};
  ent_curve_range(kind, body, o);
  out[0] = (float)o[0], out[1] = (float)o[1];
}

int ent_curve_npts_f(int kind, const void* body, float tol) { return ent_curve_npts(kind, body, tol); }

int ent_wire_point(int entity, const ENT_POINT_BODY* p, SOLID* s) {
  solid_add_wire(s, FIL_ENTITY)->index = entity;
  int i = solid_add_point_d(s, p->p);
  solid_add_wire(s, FIL_POINT)->index = i;
  return s->wire_count - 1;
}

int ent_wire_line(int entity, const ENT_LINE_BODY* l, SOLID* s) {
  solid_add_wire(s, FIL_ENTITY)->index = entity;
  int a = solid_add_point_d(s, l->start);
  solid_add_wire(s, FIL_FIRST)->index = a;
  int b = solid_add_point_d(s, l->end);
  solid_add_wire(s, FIL_LAST)->index = b;
  return s->wire_count - 1;
}

int ent_wire_curve(int entity, int kind, const void* body, SOLID* s, float tol) {
  int c = ent_curve_npts(kind, body, tol);
  // Leaves before anything is written; with one sample k would be 0 and the division below would
  // fail.
  if (c < 2) return -1;
  double range[2] = {0, 0};
  ent_curve_range(kind, body, range);
  solid_add_wire(s, FIL_ENTITY)->index = entity;
  int k = c - 1;
  for (int i = 0; i <= k; i++) {
    double p[3] = {0, 0, 0};
    // A polyline of 5 points has c = 5, k = 4 and range 0 to 4, so the samples fall on its own
    // points.
    ent_curve_point(kind, body, range[0] + (range[1] - range[0]) * i / k, p);
    int pi = solid_add_point_d(s, p);
    solid_add_wire(s, i == 0 ? FIL_FIRST : i == k ? FIL_LAST : FIL_NEXT)->index = pi;
  }
  return s->wire_count - 1;
}
