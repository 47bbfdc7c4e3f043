// Hand-made entity bodies for the curve, surface and tessellation tests:
// B-spline curves and surfaces from knot and control lists, rational
// circles, and the sphere, torus and cylinder as rational B-spline surfaces.
#pragma once
#include <cmath>
#include <cstring>
#include <vector>

#include "base/util_mem.h"
#include "geometry/elem_slot.h"
#include "geometry/ent_surf.h"

namespace ent_make {

inline double* copy(const std::vector<double>& v) {
  auto* p = (double*)util_malloc(v.size() * sizeof(double) + sizeof(double));
  if (!v.empty()) std::memcpy(p, v.data(), v.size() * sizeof(double));
  return p;
}

// control: x, y, z, weight per point.
inline ENT_BSPLINE_BODY* bspline(int degree, const std::vector<double>& knots, const std::vector<double>& control) {
  auto* b = (ENT_BSPLINE_BODY*)elem_ent_alloc(ENT_BSPLINE, 1);
  b->degree = degree;
  b->knot_count = (int)knots.size();
  b->count = (int)control.size() / 4;
  b->t0 = knots.empty() ? 0 : knots.front();
  b->t1 = knots.empty() ? 0 : knots.back();
  b->knots = copy(knots);
  b->control = copy(control);
  return b;
}

inline ENT_BSURF_BODY* bsurf(int pu, int pv, const std::vector<double>& ku, const std::vector<double>& kv,
                             const std::vector<double>& control) {
  auto* s = (ENT_BSURF_BODY*)elem_ent_alloc(ENT_BSURF, 1);
  s->degree_u = pu, s->degree_v = pv;
  s->knot_count_u = (int)ku.size(), s->knot_count_v = (int)kv.size();
  s->nu = (int)ku.size() - pu - 1, s->nv = (int)kv.size() - pv - 1;
  s->umin = ku.front(), s->umax = ku.back(), s->vmin = kv.front(), s->vmax = kv.back();
  s->knots_u = copy(ku);
  s->knots_v = copy(kv);
  s->control = copy(control);
  ent_bsurf_work(s);
  return s;
}

// The unit circle as 9 rational quadratic records (x, y, weight) over 0..1.
inline const std::vector<double>& circle_knots() {
  static const std::vector<double> k = {0, 0, 0, .25, .25, .5, .5, .75, .75, 1, 1, 1};
  return k;
}
inline void circle_pole(int j, double out[3]) {
  static const double xy[9][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};
  out[0] = xy[j][0], out[1] = xy[j][1], out[2] = j % 2 ? std::sqrt(0.5) : 1.0;
}

// A profile (r, z, weight records) turned a full turn about Z, as a
// rational surface: u along the profile, v around the axis.
inline ENT_BSURF_BODY* turned(int pu, const std::vector<double>& ku, const std::vector<double>& profile) {
  int nu = (int)profile.size() / 3;
  std::vector<double> c;
  for (int j = 0; j < 9; j++) {
    double q[3];
    circle_pole(j, q);
    for (int i = 0; i < nu; i++) {
      double r = profile[3 * i], z = profile[3 * i + 1], w = profile[3 * i + 2];
      c.insert(c.end(), {r * q[0], r * q[1], z, w * q[2]});
    }
  }
  return bsurf(pu, 2, ku, circle_knots(), c);
}

inline ENT_BSURF_BODY* sphere(double R) {
  double h = std::sqrt(0.5);
  return turned(2, {0, 0, 0, .5, .5, 1, 1, 1}, {0, -R, 1, R, -R, h, R, 0, 1, R, R, h, 0, R, 1});
}
inline ENT_BSURF_BODY* torus(double R, double r) {
  std::vector<double> prof;
  for (int j = 0; j < 9; j++) {
    double q[3];
    circle_pole(j, q);
    prof.insert(prof.end(), {R + r * q[0], r * q[1], q[2]});
  }
  return turned(2, circle_knots(), prof);
}
inline ENT_BSURF_BODY* cylinder(double r, double h) { return turned(1, {0, 0, 1, 1}, {r, 0, 1, r, h, 1}); }

// A bicubic patch of n x n poles over size x size, gently waved in z.
inline ENT_BSURF_BODY* bicubic(int n, double size) {
  std::vector<double> k = {0, 0, 0, 0};
  for (int i = 1; i <= n - 4; i++) k.push_back((double)i / (n - 3));
  k.insert(k.end(), {1, 1, 1, 1});
  std::vector<double> c;
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++) {
      double x = size * i / (n - 1), y = size * j / (n - 1);
      c.insert(c.end(), {x, y, 0.1 * size * std::sin(3.0 * i / n) * std::cos(2.0 * j / n), 1.0 + 0.1 * ((i + j) % 3)});
    }
  return bsurf(3, 3, k, k, c);
}

inline ENT_LINE_BODY* line(double x0, double y0, double x1, double y1) {
  auto* l = (ENT_LINE_BODY*)elem_ent_alloc(ENT_LINE, 1);
  l->start[0] = x0, l->start[1] = y0, l->end[0] = x1, l->end[1] = y1;
  return l;
}

// A loop of straight edges through the (u, v) corners, closed.
inline void line_loop(ENT_LOOP_BODY* loop, const std::vector<double>& uv) {
  int n = (int)uv.size() / 2;
  loop->edge_count = n;
  if (n == 0) return;  // the caller fills it
  loop->edges = (ENT_EDGE_BODY*)elem_ent_alloc(ENT_EDGE, n);
  for (int k = 0; k < n; k++) {
    int m = (k + 1) % n;
    loop->edges[k].curve_kind = ENT_LINE;
    loop->edges[k].curve = line(uv[2 * k], uv[2 * k + 1], uv[2 * m], uv[2 * m + 1]);
  }
}

// A trimmed face (trim kind 512) over the surface with one loop per list.
inline ENT_FACE_BODY* face(int kind, void* surface, const std::vector<std::vector<double>>& loops) {
  auto* f = (ENT_FACE_BODY*)elem_ent_alloc(ENT_FACE, 1);
  f->surface_kind = kind;
  f->trim_kind = ENT_FACE;
  f->surface = surface;
  f->loop_count = (int)loops.size();
  f->loops = (ENT_LOOP_BODY*)elem_ent_alloc(ENT_LOOP, (int)loops.size());
  for (size_t l = 0; l < loops.size(); l++) line_loop(&f->loops[l], loops[l]);
  return f;
}

// Area of the solid's facets (quadrangles as two triangles).
inline double area(const SOLID& s, int first = 0) {
  double a = 0;
  for (int f = first; f < s.facet_count; f++) {
    const FACETTE& ft = s.facets[f];
    const float* p0 = s.points[ft.points[0]];
    for (int k = 1; k + 1 < ft.count; k++) {
      const float* p1 = s.points[ft.points[k]];
      const float* p2 = s.points[ft.points[k + 1]];
      double e1[3] = {(double)p1[0] - p0[0], (double)p1[1] - p0[1], (double)p1[2] - p0[2]};
      double e2[3] = {(double)p2[0] - p0[0], (double)p2[1] - p0[1], (double)p2[2] - p0[2]};
      double c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
      a += 0.5 * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    }
  }
  return a;
}

}  // namespace ent_make
