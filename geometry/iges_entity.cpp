// IGES entities read into entity bodies: points, lines, arcs, conics, copious
// data, planes, B-spline curves and surfaces, ruled and tabulated surfaces,
// surfaces of revolution, groups, properties and subfigure instances; the
// transformation matrices; the path of entries being read, which stops
// reference cycles.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/util2_geom.h"
#include "base/util2_vec.h"
#include "base/util_mem.h"
#include "geometry/elem_slot.h"
#include "geometry/ent_bspline.h"
#include "geometry/ent_check.h"
#include "geometry/ent_curve.h"
#include "geometry/ent_surf.h"
#include "geometry/iges_read.h"
#include "geometry/iges_trim.h"

namespace {

// Turns one directory entry into an allocated entity body. iges_read_entity puts the entry on the
// path, loads its parameters, calls the reader for its type and passes the result through
// ent_body_accept. The readers take values in file order from one shared text and cursor, and
// loading another entry, a matrix included, replaces that text. A reader here therefore takes what
// it needs of its own parameters before it follows a pointer, and applies its matrix last.
// Surfaces built on curves recurse through iges_read_entity_at.
constexpr double kPi = 3.14159265358979323846;
// Counts a file may give for one entity (control points, members).
constexpr long kCountMax = 4000000;

// Refuses an entry that is already on the path, or one nested deeper than IGES_NEST_MAX. A refusal
// leaves the path as it was, so only a return of 1 is matched by a pop. Groups 11 and 13 that name
// each other give 11, 13 and then 11 again, which stops there.
int path_push(int32_t seq) {
  IGES_STATE& s = iges_state;
  if (s.depth >= IGES_NEST_MAX) {
    iges_trace_own("geometry.iges_cycle", seq);
    return 0;
  }
  for (int i = 0; i < s.depth; i++)
    if (s.path[i] == seq) {
      iges_trace_own("geometry.iges_cycle", seq);
      return 0;
    }
  s.path[s.depth++] = seq;
  return 1;
}

void path_pop() {
  if (iges_state.depth > 0) iges_state.depth--;
}

// Values missing at the end of the text come out as 0.0, as iges_next_real gives them.
void reals(double* out, int n) {
  for (int i = 0; i < n; i++) out[i] = iges_next_real();
}

// A count from the file that the parameters left can hold at least per
// items each; -1 when it cannot.
long count_checked(long n, long per, const IGES_DE* de) {
  // A token takes at least one byte, its delimiter, so n items of per tokens need n * per bytes:
  // 10 points of 3 reals are refused when 25 bytes are left. The cap on n is tested first and
  // keeps the product small.
  if (n < 0 || n > kCountMax || (size_t)(n * per) > iges_params_left()) {
    iges_trace_own("geometry.iges_count", de->seq);
    return -1;
  }
  return n;
}

int32_t* pointers(long n) {
  // One slot at least, so an empty list still gives a block and null means only that memory ran
  // out.
  auto* p = (int32_t*)util_malloc((size_t)(n > 0 ? n : 1) * sizeof(int32_t));
  if (!p) return nullptr;
  for (long i = 0; i < n; i++) p[i] = iges_next_int();
  return p;
}

void* read_arc(const IGES_DE* de) {
  double v[7];
  reals(v, 7);
  auto* a = (ENT_ARC_BODY*)elem_ent_alloc(ENT_ARC, 1);
  if (!a) return nullptr;
  // The file gives the plane's height v[0], then centre, start and end as x, y pairs.
  double a0 = util2_atan2_d(v[4] - v[2], v[3] - v[1]);
  double a1 = util2_atan2_d(v[6] - v[2], v[5] - v[1]);
  while (a1 <= a0) a1 += 2 * kPi;
  a->centre[0] = v[1], a->centre[1] = v[2], a->centre[2] = v[0];
  // A runs from the centre to the start point and B is A turned a quarter turn, (x, y) giving (-y,
  // x). Angles therefore count from the start point, and start is 0.
  a->A[0] = v[3] - v[1], a->A[1] = v[4] - v[2], a->A[2] = 0;
  a->B[0] = v[2] - v[4], a->B[1] = v[3] - v[1], a->B[2] = 0;
  a->start = 0;
  // About the origin, a start at (0, 2) and an end at (2, 0) give a0 = pi/2 and a1 = 2 pi, a sweep
  // of 3 pi/2. Equal start and end points give a full circle, since the loop above adds a turn
  // when a1 equals a0.
  a->end = a1 - a0;
  iges_apply_matrix(de->matrix, ENT_ARC, a);
  return a;
}

void* read_conic(const IGES_DE* de) {
  // Form 1 is the ellipse; hyperbolas and parabolas have other forms and give no body.
  if (de->form != 1) {
    std::printf(" conique pas prise en compte\n");
    return nullptr;
  }
  double v[11];
  reals(v, 11);
  double A = v[0], C = v[2], F = v[5];
  // A degenerate ellipse gives nothing rather than infinite axes.
  if (A == 0 || C == 0 || !(-F / A > 0) || !(-F / C > 0)) {
    iges_trace_own("geometry.iges_degenerate", de->seq);
    return nullptr;
  }
  // The half axes of A x^2 + C y^2 + F = 0: A = 1, C = 4, F = -4 give a = 2 and b = 1.
  double a = std::sqrt(-F / A), b = std::sqrt(-F / C);
  auto* arc = (ENT_ARC_BODY*)elem_ent_alloc(ENT_ARC, 1);
  if (!arc) return nullptr;
  arc->centre[2] = v[6];
  arc->A[0] = a;
  arc->B[1] = b;
  // The end points are divided by the half axes first, so these are parameters of the ellipse and
  // not the angles seen from its centre. With a = 2 and b = 1, the point (1.414, 0.707) gives
  // pi/4, though it is seen at about 0.46.
  arc->start = util2_atan2_d(v[8] / b, v[7] / a);
  arc->end = util2_atan2_d(v[10] / b, v[9] / a);
  while (arc->end <= arc->start) arc->end += 2 * kPi;
  iges_apply_matrix(de->matrix, ENT_ARC, arc);
  return arc;
}

void* read_copious(const IGES_DE* de) {
  int32_t ip = iges_next_int();
  // Reals per point: x, y for interpretation 1, x, y, z for 2, and x, y, z with a vector for 3,
  // where the vector is read and dropped.
  long per = ip == 1 ? 2 : ip == 2 ? 3 : ip == 3 ? 6 : 0;
  if (per == 0) return nullptr;  // other interpretations are not read
  long n = count_checked(iges_next_int(), per, de);
  if (n < 1) return nullptr;
  auto* pl = (ENT_POLYLINE_BODY*)elem_ent_alloc(ENT_POLYLINE, 1);
  if (!pl) return nullptr;
  pl->points = (double*)util_malloc((size_t)n * 3 * sizeof(double));
  if (!pl->points) {
    elem_ent_free(ENT_POLYLINE, pl);
    return nullptr;
  }
  pl->count = (int32_t)n;
  // The z shared by the whole list stands before the first point, so it must be taken ahead of the
  // loop.
  double zt = ip == 1 ? iges_next_real() : 0.0;
  for (long i = 0; i < n; i++) {
    double* p = pl->points + 3 * i;
    p[0] = iges_next_real();
    p[1] = iges_next_real();
    p[2] = ip == 1 ? zt : iges_next_real();
    if (ip == 3) {
      double skip[3];
      reals(skip, 3);
    }
  }
  iges_apply_matrix(de->matrix, ENT_POLYLINE, pl);
  return pl;
}

void* read_plane(const IGES_DE* de) {
  double v[4];
  reals(v, 4);
  double s = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  // Written as !(s > 0) so that a NaN is refused along with a zero normal; s is a divisor below.
  if (!(s > 0) || !std::isfinite(s)) {
    iges_trace_own("geometry.iges_degenerate", de->seq);
    return nullptr;
  }
  auto* p = (ENT_PLANE_BODY*)elem_ent_alloc(ENT_PLANE, 1);
  if (!p) return nullptr;
  double r = std::sqrt(s);
  for (int k = 0; k < 3; k++) {
    // The plane is n.p = d, and its point nearest the origin is d * n / |n|^2. Coefficients (0, 0,
    // 2, 6) give s = 4, origin (0, 0, 3) and normal (0, 0, 1).
    p->origin[k] = v[3] * v[k] / s;
    p->normal[k] = v[k] / r;
  }
  util2_perp_d(p->normal, p->U);
  // V is normal x U, so it is perpendicular to both; swapping the operands would turn the frame
  // over.
  p->V[0] = p->normal[1] * p->U[2] - p->normal[2] * p->U[1];
  p->V[1] = p->normal[2] * p->U[0] - p->normal[0] * p->U[2];
  p->V[2] = p->normal[0] * p->U[1] - p->normal[1] * p->U[0];
  iges_apply_matrix(de->matrix, ENT_PLANE, p);
  return p;
}

void* read_line_point(const IGES_DE* de, int kind) {
  void* b = elem_ent_alloc(kind, 1);
  if (!b) return nullptr;
  // Fills the body as a plain run of doubles, so ENT_LINE_BODY must begin with start and then end,
  // and ENT_POINT_BODY with its three coordinates.
  reals((double*)b, kind == ENT_LINE ? 6 : 3);
  iges_apply_matrix(de->matrix, kind, b);
  return b;
}

void* read_ruled(const IGES_DE* de) {
  // All three are taken now, because reading the first curve replaces the parameter text.
  int32_t p1 = iges_next_int(), p2 = iges_next_int(), dir = iges_next_int();
  int k1 = 0, k2 = 0;
  void* c1 = iges_read_entity_at(p1, &k1);
  void* c2 = c1 ? iges_read_entity_at(p2, &k2) : nullptr;
  if (!c1 || !c2) {
    // Only c1 can be held here, as c2 is read only once c1 has succeeded.
    elem_ent_free(k1, c1);
    return nullptr;
  }
  auto* r = (ENT_RULED_BODY*)elem_ent_alloc(ENT_RULED, 1);
  if (!r) {
    elem_ent_free(k1, c1);
    elem_ent_free(k2, c2);
    return nullptr;
  }
  r->kind1 = k1, r->curve1 = c1, r->kind2 = k2, r->curve2 = c2;
  r->backwards = dir;
  r->a = 0.0, r->b = 1.0;
  // Each curve already had its own matrix applied when it was read; the surface's matrix comes on
  // top and moves both.
  iges_apply_matrix(de->matrix, ENT_RULED, r);
  return r;
}

void* read_surf_rev(const IGES_DE* de) {
  // Both pointers and both angles must be out of the text before the axis is read.
  int32_t pl = iges_next_int(), pc = iges_next_int();
  double sa = iges_next_real(), ta = iges_next_real();
  int ka = 0;
  void* axis = iges_read_entity_at(pl, &ka);
  if (!axis || ka != ENT_LINE) {
    elem_ent_free(ka, axis);
    return nullptr;
  }
  auto* line = (ENT_LINE_BODY*)axis;
  // The axis is copied out of the line body, which is freed before the curve is read; the later
  // failure paths then have no axis to release.
  double dir[3] = {line->end[0] - line->start[0], line->end[1] - line->start[1], line->end[2] - line->start[2]};
  double origin[3] = {line->start[0], line->start[1], line->start[2]};
  elem_ent_free(ka, axis);
  // A line too short to give a direction cannot serve as an axis.
  if (util2_normalize_d(dir, 1e-4) != 0) {
    iges_trace_own("geometry.iges_degenerate", de->seq);
    return nullptr;
  }
  int kc = 0;
  void* curve = iges_read_entity_at(pc, &kc);
  if (!curve) return nullptr;
  auto* s = (ENT_SURFREV_BODY*)elem_ent_alloc(ENT_SURFREV, 1);
  if (!s) {
    elem_ent_free(kc, curve);
    return nullptr;
  }
  s->curve_kind = kc, s->curve = curve;
  std::memcpy(s->axis_point, origin, sizeof origin);
  std::memcpy(s->axis, dir, sizeof dir);
  s->start = sa, s->end = ta;
  iges_apply_matrix(de->matrix, ENT_SURFREV, s);
  return s;
}

void* read_tab_cyl(const IGES_DE* de) {
  int32_t pd = iges_next_int();
  double l[3];
  reals(l, 3);
  int kc = 0;
  void* curve = iges_read_entity_at(pd, &kc);
  if (!curve) return nullptr;
  auto* t = (ENT_TABCYL_BODY*)elem_ent_alloc(ENT_TABCYL, 1);
  if (!t) {
    elem_ent_free(kc, curve);
    return nullptr;
  }
  double range[2] = {0, 0}, p[3] = {0, 0, 0};
  ent_curve_range(kc, curve, range);
  ent_curve_point(kc, curve, range[0], p);
  t->curve_kind = kc, t->curve = curve;
  // The file gives the end point of the generating line, which begins at the curve's first point,
  // so the direction is their difference. A curve starting at (1, 0, 0) with l = (1, 0, 5) gives
  // (0, 0, 5), and v from 0 to 1 covers it.
  for (int k = 0; k < 3; k++) t->direction[k] = l[k] - p[k];
  t->vmin = 0, t->vmax = 1;
  iges_apply_matrix(de->matrix, ENT_TABCYL, t);
  return t;
}

double* doubles(size_t n) { return (double*)util_malloc((n ? n : 1) * sizeof(double)); }

void* read_bspline_curve(const IGES_DE* de) {
  long k = iges_next_int(), m = iges_next_int();
  // Four flags stand between the degree and the knots; they are read only to move the cursor on.
  for (int i = 0; i < 4; i++) iges_next_int();
  // k is the index of the last control point and m the degree, which makes k + 1 points and k + m
  // + 2 knots: a cubic with k = 3 and m = 3 has 4 points and 8 knots. The first check bounds k
  // before the second adds up the knots and four reals per point.
  if (m < 0 || m >= ENT_BSPLINE_ORDER_MAX || count_checked(k + 1, 4, de) < 1 ||
      count_checked(k + m + 2 + 4 * (k + 1), 1, de) < 0)
    return nullptr;
  auto* b = (ENT_BSPLINE_BODY*)elem_ent_alloc(ENT_BSPLINE, 1);
  if (!b) return nullptr;
  size_t n = (size_t)k + 1, nk = (size_t)(k + m + 2);
  b->knots = doubles(nk);
  b->control = doubles(4 * n);
  if (!b->knots || !b->control) {
    elem_ent_free(ENT_BSPLINE, b);
    return nullptr;
  }
  b->degree = (int32_t)m, b->knot_count = (int32_t)nk, b->count = (int32_t)n;
  reals(b->knots, (int)nk);
  // The file lists all the weights and then all the points, while control holds x, y, z, weight
  // together, hence two passes over it.
  for (size_t i = 0; i < n; i++) b->control[4 * i + 3] = iges_next_real();
  for (size_t i = 0; i < n; i++) reals(b->control + 4 * i, 3);
  b->t0 = iges_next_real();
  b->t1 = iges_next_real();
  iges_apply_matrix(de->matrix, ENT_BSPLINE, b);
  return b;
}

void* read_bspline_surf(const IGES_DE* de) {
  long k1 = iges_next_int(), k2 = iges_next_int(), m1 = iges_next_int(), m2 = iges_next_int();
  // Five flags, passed over as for the curve.
  for (int i = 0; i < 5; i++) iges_next_int();
  // Each direction is bounded before the two are multiplied, and the product is then held to four
  // reals per control point. The tests stop at the first failure, so their order matters.
  if (m1 < 0 || m2 < 0 || m1 >= ENT_BSPLINE_ORDER_MAX || m2 >= ENT_BSPLINE_ORDER_MAX ||
      count_checked(k1 + 1, 1, de) < 1 || count_checked(k2 + 1, 1, de) < 1 ||
      count_checked((k1 + 1) * (k2 + 1), 4, de) < 1 || count_checked(k1 + m1 + k2 + m2 + 4, 1, de) < 0)
    return nullptr;
  auto* s = (ENT_BSURF_BODY*)elem_ent_alloc(ENT_BSURF, 1);
  if (!s) return nullptr;
  size_t nu = (size_t)k1 + 1, nv = (size_t)k2 + 1, nku = nu + (size_t)m1 + 1, nkv = nv + (size_t)m2 + 1;
  s->knots_u = doubles(nku);
  s->knots_v = doubles(nkv);
  s->control = doubles(4 * nu * nv);
  s->degree_u = (int32_t)m1, s->degree_v = (int32_t)m2;
  s->knot_count_u = (int32_t)nku, s->knot_count_v = (int32_t)nkv;
  s->nu = (int32_t)nu, s->nv = (int32_t)nv;
  if (!s->knots_u || !s->knots_v || !s->control || ent_bsurf_work(s) != 0) {
    elem_ent_free(ENT_BSURF, s);
    return nullptr;
  }
  reals(s->knots_u, (int)nku);
  reals(s->knots_v, (int)nkv);
  // Weights first and then points, as for the curve, kept in the file's order.
  for (size_t i = 0; i < nu * nv; i++) s->control[4 * i + 3] = iges_next_real();
  for (size_t i = 0; i < nu * nv; i++) reals(s->control + 4 * i, 3);
  s->umin = iges_next_real(), s->umax = iges_next_real();
  s->vmin = iges_next_real(), s->vmax = iges_next_real();
  iges_apply_matrix(de->matrix, ENT_BSURF, s);
  return s;
}

void* read_group(const IGES_DE* de) {
  long n = count_checked(iges_next_int(), 1, de);
  if (n < 0) return nullptr;
  auto* g = (ENT_GROUP_BODY*)elem_ent_alloc(ENT_GROUP, 1);
  if (!g) return nullptr;
  // Only directory numbers are stored. iges_build_entity reads the members later, when this
  // entry's parameter text is no longer needed.
  g->members = pointers(n);
  if (!g->members) {
    elem_ent_free(ENT_GROUP, g);
    return nullptr;
  }
  g->count = (int32_t)n;
  return g;
}

// Unfolds a solid into a group of surfaces: solid to shell (514), shell to faces (510), face to
// the surface under it. Each step loads other parameters over the last, so the face pointers are
// all collected before any face is opened. A shell that cannot be read still gives a group, not
// null.
void* read_solid() {
  int32_t shell = iges_next_int();
  auto* g = (ENT_GROUP_BODY*)elem_ent_alloc(ENT_GROUP, 1);
  if (!g) return nullptr;
  IGES_DE sde;
  if (!iges_de_at(shell, &sde)) return g;
  if (sde.type != 514) {
    char text[64];
    std::snprintf(text, sizeof text, " IGES ERROR 186 -> %d \n", sde.type);
    iges_trace(text);
    return g;
  }
  if (!iges_load_params_de(&sde)) return g;
  // Each face takes two values, its pointer and its orientation flag.
  long n = count_checked(iges_next_int(), 2, &sde);
  if (n < 0) return g;
  g->members = (int32_t*)util_malloc((size_t)(n ? n : 1) * sizeof(int32_t));
  if (!g->members) return g;
  for (long i = 0; i < n; i++) {
    g->members[i] = iges_next_int();
    iges_next_int();  // orientation
  }
  g->count = (int32_t)n;
  for (long i = 0; i < n; i++) {
    IGES_DE fde;
    if (!iges_de_at(g->members[i], &fde)) continue;
    if (fde.type != 510) {
      char text[64];
      std::snprintf(text, sizeof text, " IGES ERROR 186 -> %d \n", fde.type);
      iges_trace(text);
      continue;
    }
    // The first parameter of a face is the pointer to its surface, which replaces the face in the
    // group; the loops that follow are not read.
    if (iges_load_params_de(&fde)) g->members[i] = iges_next_int();
  }
  return g;
}

void* read_assoc(const IGES_DE* de) {
  // These four forms are the plain groups, a count followed by that many pointers, which is what
  // read_group expects.
  if (de->form != 1 && de->form != 7 && de->form != 14 && de->form != 15) return nullptr;
  return read_group(de);
}

void read_property(const IGES_DE* de) {
  // Steps over the count of property values to reach the first one.
  iges_next_int();
  if (de->form != 15) return;
  int32_t i;
  double d;
  char* name = iges_next_param(3, &i, &d);
  if (name) std::printf("Name %s", name);
  util_free(name);
}

void* read_subfig_inst() {
  // Counted before anything can fail, so a refused instance uses up a number too.
  int32_t number = ++iges_state.instances;
  int32_t def = iges_next_int();
  double xyz[3];
  // The position must be read before the definition's parameters replace those of the instance.
  reals(xyz, 3);
  IGES_DE dde;
  if (!iges_de_at(def, &dde)) return nullptr;
  if (dde.type != 308) {
    char text[64];
    std::snprintf(text, sizeof text, " IGES ERROR 408 -> %d \n", dde.type);
    iges_trace(text);
    return nullptr;
  }
  if (!iges_load_params_de(&dde)) return nullptr;
  iges_next_int();  // depth
  int32_t i;
  double d;
  char* name = iges_next_param(3, &i, &d);
  long n = count_checked(iges_next_int(), 1, &dde);
  if (n < 0) {
    util_free(name);
    return nullptr;
  }
  auto* b = (ENT_STL_BODY*)elem_ent_alloc(ENT_STL, 1);
  if (!b) {
    util_free(name);
    return nullptr;
  }
  b->name = name;
  // iges_build_entity passes this number to the members both as their layer and as their
  // identifier.
  b->number = number;
  b->x = xyz[0], b->y = xyz[1], b->z = xyz[2];
  b->members = pointers(n);
  if (!b->members) {
    elem_ent_free(ENT_STL, b);
    return nullptr;
  }
  b->count = (int32_t)n;
  return b;
}

// Positions take the whole matrix, directions only its 3 by 3 part: a translation moves a plane's
// origin but must leave its normal alone. A body built on other bodies is moved by recursing into
// them.
void apply_m(const double m[12], int kind, void* body) {
  if (!body) return;
  switch (kind) {
    case ENT_POINT: iges_xform_point(m, ((ENT_POINT_BODY*)body)->p); break;
    case ENT_LINE:
      iges_xform_point(m, ((ENT_LINE_BODY*)body)->start);
      iges_xform_point(m, ((ENT_LINE_BODY*)body)->end);
      break;
    case ENT_ARC: {
      auto* a = (ENT_ARC_BODY*)body;
      // Centre as a position, A and B as directions: the arc is a linear combination of them, so
      // start and end stay valid.
      iges_xform_point(m, a->centre);
      iges_xform_vector(m, a->A);
      iges_xform_vector(m, a->B);
      break;
    }
    case ENT_BSPLINE: {
      auto* b = (ENT_BSPLINE_BODY*)body;
      // Steps of four doubles, of which the first three are changed; the weight in the fourth
      // stays.
      for (int i = 0; i < b->count; i++) iges_xform_point(m, b->control + 4 * i);
      break;
    }
    case ENT_BSURF: {
      auto* s = (ENT_BSURF_BODY*)body;
      for (long i = 0; i < (long)s->nu * s->nv; i++) iges_xform_point(m, s->control + 4 * i);
      break;
    }
    case ENT_POLYLINE: {
      auto* p = (ENT_POLYLINE_BODY*)body;
      for (int i = 0; i < p->count; i++) iges_xform_point(m, p->points + 3 * i);
      break;
    }
    case ENT_TABCYL: {
      auto* t = (ENT_TABCYL_BODY*)body;
      iges_xform_vector(m, t->direction);
      apply_m(m, t->curve_kind, t->curve);
      break;
    }
    case ENT_SURFREV: {
      auto* s = (ENT_SURFREV_BODY*)body;
      iges_xform_point(m, s->axis_point);
      iges_xform_vector(m, s->axis);
      apply_m(m, s->curve_kind, s->curve);
      break;
    }
    case ENT_RULED: {
      auto* r = (ENT_RULED_BODY*)body;
      apply_m(m, r->kind1, r->curve1);
      apply_m(m, r->kind2, r->curve2);
      break;
    }
    case ENT_FACE: {
      auto* f = (ENT_FACE_BODY*)body;
      apply_m(m, f->surface_kind, f->surface);
      break;
    }
    case ENT_PLANE: {
      auto* p = (ENT_PLANE_BODY*)body;
      iges_xform_point(m, p->origin);
      iges_xform_vector(m, p->U);
      iges_xform_vector(m, p->V);
      iges_xform_vector(m, p->normal);
      break;
    }
    default: break;
  }
}

}  // namespace

// Loads the matrix entry over the current parameters, so the caller must have finished with its
// own. On 0, m is not filled.
int iges_read_matrix(int32_t ptr, double m[12]) {
  IGES_DE de;
  if (!iges_de_at(ptr, &de)) return 0;
  if (de.type != 124) {
    iges_trace_own("geometry.iges_matrix", ptr);
    return 0;
  }
  if (!iges_load_params_de(&de)) return 0;
  reals(m, 12);
  return 1;
}

void iges_xform_point(const double m[12], double p[3]) {
  // Copied first, because p is overwritten row by row. Each row of m is three factors and then its
  // translation.
  double x = p[0], y = p[1], z = p[2];
  for (int r = 0; r < 3; r++) p[r] = m[4 * r] * x + m[4 * r + 1] * y + m[4 * r + 2] * z + m[4 * r + 3];
}

void iges_xform_vector(const double m[12], double v[3]) {
  double x = v[0], y = v[1], z = v[2];
  for (int r = 0; r < 3; r++) v[r] = m[4 * r] * x + m[4 * r + 1] * y + m[4 * r + 2] * z;
}

void iges_apply_matrix(int32_t ptr, int kind, void* body) {
  // Groups and instances hold only entry numbers, so there is nothing to move in them;
  // iges_build_entity hands a matrix down to their members instead. A matrix that cannot be read
  // leaves the body where it is.
  if (ptr == 0 || kind == ENT_GROUP || kind == ENT_STL || !body) return;
  double m[12];
  if (!iges_read_matrix(ptr, m)) return;
  apply_m(m, kind, body);
}

void* iges_read_entity(const IGES_DE* de, int* kind) {
  *kind = 0;
  // Every way out after this pops the entry again. A missed pop would make later references to it
  // look like a cycle.
  if (!path_push(de->seq)) return nullptr;
  if (iges_state.trace) {
    char text[32];
    std::snprintf(text, sizeof text, "type %d", de->type);
    iges_trace(text);
  }
  void* body = nullptr;
  int k = 0;
  // Matrices, fonts, colours and drawings are not shapes, so they are passed over without the
  // "Unknown type" line.
  bool silent = de->type == 124 || de->type == 304 || de->type == 310 || de->type == 314 || de->type == 404;
  static const int known[] = {100, 102, 104, 106, 108, 110, 116, 118, 120, 122, 126, 128, 143, 144, 186, 402, 406, 408};
  bool is_known = false;
  for (int t : known) is_known = is_known || t == de->type;
  if (!is_known) {
    if (!silent) {
      char text[32];
      std::snprintf(text, sizeof text, "Unknown type %d", de->type);
      iges_trace(text);
    }
    path_pop();
    return nullptr;
  }
  // This also consumes the type number, so the readers start at their first own parameter.
  if (!iges_load_params_de(de)) {
    path_pop();
    return nullptr;
  }
  switch (de->type) {
    case 100: body = read_arc(de), k = ENT_ARC; break;
    case 102: body = read_group(de), k = ENT_GROUP; break;
    case 104: body = read_conic(de), k = ENT_ARC; break;
    case 106: body = read_copious(de), k = ENT_POLYLINE; break;
    case 108: body = read_plane(de), k = ENT_PLANE; break;
    case 110: body = read_line_point(de, ENT_LINE), k = ENT_LINE; break;
    case 116: body = read_line_point(de, ENT_POINT), k = ENT_POINT; break;
    case 118: body = read_ruled(de), k = ENT_RULED; break;
    case 120: body = read_surf_rev(de), k = ENT_SURFREV; break;
    case 122: body = read_tab_cyl(de), k = ENT_TABCYL; break;
    case 126: body = read_bspline_curve(de), k = ENT_BSPLINE; break;
    case 128: body = read_bspline_surf(de), k = ENT_BSURF; break;
    case 143: body = iges_read_bounded_surf(de), k = ENT_FACE; break;
    case 144: body = iges_read_trimmed_surf(de), k = ENT_FACE; break;
    case 186: body = read_solid(), k = ENT_GROUP; break;
    case 402: body = read_assoc(de), k = ENT_GROUP; break;
    // body stays null here: a property may print a name but gives no entity.
    case 406: read_property(de); break;
    case 408: body = read_subfig_inst(), k = ENT_STL; break;
    default: break;
  }
  path_pop();
  // k can be set although the reader failed; *kind then stays 0 for the caller.
  if (!body) return nullptr;
  // Every body read from the file passes the one validator before use.
  if (!ent_body_accept(k, body, de->seq)) return nullptr;
  *kind = k;
  return body;
}

void* iges_read_entity_at(int32_t seq, int* kind) {
  *kind = 0;
  IGES_DE de;
  if (!iges_de_at(seq, &de)) return nullptr;
  return iges_read_entity(&de, kind);
}

// For the walk over an owner's members, which starts after iges_read_entity has already taken the
// owner off the path. A 1 must be matched by iges_path_leave.
int iges_path_enter(int32_t seq) { return path_push(seq); }
void iges_path_leave() { path_pop(); }
