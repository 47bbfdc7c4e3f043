// Faces trimmed by loops: the loops as wires and, for a plane, the inside of
// its outer loop cut into triangles.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/util2_vec.h"
#include "geometry/ent_surf.h"

namespace {

struct UV {
  double u, v;
};

double cross(const UV& o, const UV& a, const UV& b) {
  return (a.u - o.u) * (b.v - o.v) - (a.v - o.v) * (b.u - o.u);
}

bool inside(const UV& p, const UV& a, const UV& b, const UV& c) {
  return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

// Ear clipping of a simple polygon given counter-clockwise; triangles as
// index triples.
std::vector<int> triangulate(const std::vector<UV>& poly) {
  std::vector<int> idx(poly.size()), out;
  for (size_t i = 0; i < poly.size(); i++) idx[i] = (int)i;
  size_t guard = 0;
  while (idx.size() > 3 && guard < 4 * poly.size() * poly.size() + 16) {
    guard++;
    bool clipped = false;
    for (size_t i = 0; i < idx.size(); i++) {
      int a = idx[(i + idx.size() - 1) % idx.size()], b = idx[i], c = idx[(i + 1) % idx.size()];
      if (cross(poly[a], poly[b], poly[c]) <= 1e-12) continue;
      bool ear = true;
      for (int k : idx) {
        if (k == a || k == b || k == c) continue;
        if (inside(poly[k], poly[a], poly[b], poly[c])) {
          ear = false;
          break;
        }
      }
      if (!ear) continue;
      out.insert(out.end(), {a, b, c});
      idx.erase(idx.begin() + (long)i);
      clipped = true;
      break;
    }
    if (!clipped) break;  // not a simple polygon: what is cut so far stays
  }
  if (idx.size() == 3 && cross(poly[idx[0]], poly[idx[1]], poly[idx[2]]) > 1e-12)
    out.insert(out.end(), {idx[0], idx[1], idx[2]});
  return out;
}

}  // namespace

void ent_surf_facets(int entity, const ENT_FACE_BODY* face, SOLID* s, float tol) {
  std::vector<UV> outer;
  for (int l = 0; l < face->loop_count; l++) {
    const ENT_LOOP_BODY& loop = face->loops[l];
    for (int k = 0; k < loop.edge_count; k++) {
      const ENT_EDGE_BODY& edge = loop.edges[k];
      int c = ent_curve_npts(edge.curve_kind, edge.curve, tol);
      if (c < 2) continue;
      double range[2] = {0, 0};
      ent_curve_range(edge.curve_kind, edge.curve, range);
      if (edge.sense == -1) std::swap(range[0], range[1]);
      solid_add_wire(s, FIL_ENTITY)->index = entity;
      solid_add_wire(s, FIL_LOOP)->index = l;
      solid_add_wire(s, FIL_EDGE)->index = k;
      for (int i = 0; i < c; i++) {
        double t = range[0] + (range[1] - range[0]) * i / (c - 1), p[3], q[3];
        ent_curve_point(edge.curve_kind, edge.curve, t, p);
        UV uv{p[0] + edge.u_shift, p[1] + edge.v_shift};
        ent_surf_point(face->surface_kind, face->surface, uv.u, uv.v, q);
        int pi = solid_add_point_d(s, q);
        solid_add_wire(s, i == 0 ? FIL_FIRST : i == c - 1 ? FIL_LAST : FIL_NEXT)->index = pi;
        if (l == 0) outer.push_back(uv);
      }
    }
  }
  if (face->surface_kind != ENT_PLANE) return;
  // Consecutive copies (shared edge ends, the closing point) are one corner.
  std::vector<UV> poly;
  for (const UV& p : outer)
    if (poly.empty() || std::hypot(p.u - poly.back().u, p.v - poly.back().v) >= 1e-8) poly.push_back(p);
  while (poly.size() > 1 && std::hypot(poly[0].u - poly.back().u, poly[0].v - poly.back().v) < 1e-8)
    poly.pop_back();
  if (poly.size() < 3) return;
  double area = 0;
  for (size_t i = 0; i < poly.size(); i++) {
    const UV &a = poly[i], &b = poly[(i + 1) % poly.size()];
    area += a.u * b.v - b.u * a.v;
  }
  if (area < 0) std::reverse(poly.begin(), poly.end());
  std::vector<int> tris = triangulate(poly);
  int P0 = s->point_count;
  for (const UV& p : poly) {
    double q[3];
    ent_surf_point(ENT_PLANE, face->surface, p.u, p.v, q);
    solid_add_point_d(s, q);
  }
  const double* n = ((const ENT_PLANE_BODY*)face->surface)->normal;
  int ni = solid_add_normal_d(s, n);
  // The plane's normal decides the facing: U x V along it keeps the order.
  double uxv[3];
  auto* pl = (const ENT_PLANE_BODY*)face->surface;
  util2_cross_d(pl->U, pl->V, uxv);
  bool flip = util2_dot_d(uxv, n) < 0;
  for (size_t t = 0; t + 2 < tris.size(); t += 3) {
    FACETTE* f = solid_add_facet(s, 3, entity);
    for (int v = 0; v < 3; v++) {
      int k = tris[t + (flip ? 2 - v : v)];
      f->points[v] = (uint32_t)(P0 + k);
      f->normals[v] = (uint32_t)ni;
    }
  }
}
