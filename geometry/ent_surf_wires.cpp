// A surface meshed over its whole parameter rectangle, with its four sides
// as wires.
#include "geometry/ent_surf.h"
#include "geometry/ent_tess.h"

// Samples the surface on a regular nu by nv grid and adds it to the solid as four boundary wires
// and (nu - 1) * (nv - 1) quad facets. Points and normals are appended first, in the same row
// order, so one grid position gives the indexes that the wires and facets after them use.
void ent_surf_wires(int entity, int kind, const void* body, SOLID* s, double tol) {
  int nu = 0, nv = 0;
  ent_surf_gridsize(kind, body, &nu, &nv, tol);
  // A cell needs two samples each way, and the sampling below divides by nu - 1 and nv - 1.
  if (nu < 2 || nv < 2) return;
  double u[2] = {0, 0}, v[2] = {0, 0};
  ent_surf_range(kind, body, u, v);
  int P0 = s->point_count, N0 = s->normal_count;
  solid_reserve(s, (nu - 1) * (nv - 1), nu * nv, nu * nv);
  for (int j = 0; j < nv; j++)
    for (int i = 0; i < nu; i++) {
      double p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
      ent_surf_normal(kind, body, u[0] + (u[1] - u[0]) * i / (nu - 1), v[0] + (v[1] - v[0]) * j / (nv - 1), p,
                      n);
      solid_add_point_d(s, p);
      solid_add_normal_d(s, n);
    }
  auto node = [&](int i, int j) { return P0 + j * nu + i; };
  // Sides: 0 u = umin, 1 v = vmax, 2 u = umax, 3 v = vmin, written 0, 3, 2, 1.
  auto side = [&](int number, int count, auto at) {
    solid_add_wire(s, FIL_ENTITY)->index = entity;
    solid_add_wire(s, FIL_LOOP)->index = 0;
    solid_add_wire(s, FIL_EDGE)->index = number;
    for (int k = 0; k < count; k++)
      solid_add_wire(s, k == 0 ? FIL_FIRST : k == count - 1 ? FIL_LAST : FIL_NEXT)->index = at(k);
  };
  side(0, nv, [&](int k) { return node(0, k); });
  // Each side ends where the one written before it starts, which closes the rectangle: side 3 ends
  // at node (0, 0), the start of side 0.
  side(3, nu, [&](int k) { return node(nu - 1 - k, 0); });
  side(2, nv, [&](int k) { return node(nu - 1, nv - 1 - k); });
  side(1, nu, [&](int k) { return node(k, nv - 1); });
  for (int j = 1; j < nv; j++)
    for (int i = 1; i < nu; i++) {
      FACETTE* f = solid_add_facet(s, 4, entity);
      int idx[4] = {node(i - 1, j - 1), node(i, j - 1), node(i, j), node(i - 1, j)};
      for (int k = 0; k < 4; k++) {
        f->points[k] = (uint32_t)idx[k];
        // Same grid position, counted from the normals' base: with P0 = 100 and N0 = 40, point 107
        // takes normal 47.
        f->normals[k] = (uint32_t)(idx[k] - P0 + N0);
      }
    }
}
