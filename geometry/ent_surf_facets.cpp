// A face trimmed by its loops: the loops as wires, a grid of cells over the
// parameter plane cut along the loop segments, the pieces inside the loops
// kept and mapped onto the surface.
#include <algorithm>
#include <cmath>

#include "geometry/ent_surf.h"
#include "geometry/ent_tess.h"

void ent_surf_facets(int entity, const ENT_FACE_BODY* face, SOLID* s, float tol) {
  int K = face->surface_kind;
  const void* B = face->surface;
  ent_cont_size(face->loop_count);
  int nu = 0, nv = 0;
  double ur[2] = {0, 0}, vr[2] = {0, 0};
  ent_surf_gridsize(K, B, &nu, &nv, tol);
  ent_surf_range(K, B, ur, vr);
  ent_trim_loops_uv(entity, face, s, tol);
  if (K == ENT_PLANE) {
    nu = nv = 2;
    if (ENT.uv.count == 0) return;
    ur[0] = ur[1] = ENT.uv.uv[0][0];
    vr[0] = vr[1] = ENT.uv.uv[0][1];
    for (int i = 1; i < ENT.uv.count; i++) {
      ur[0] = std::min(ur[0], ENT.uv.uv[i][0]), ur[1] = std::max(ur[1], ENT.uv.uv[i][0]);
      vr[0] = std::min(vr[0], ENT.uv.uv[i][1]), vr[1] = std::max(vr[1], ENT.uv.uv[i][1]);
    }
  }
  int k = (int)std::sqrt((double)ENT.uv.count);
  nu = std::max(nu, k);
  nv = std::max(nv, k);
  if (nu < 2 || nv < 2) return;  // a surface that cannot be sampled
  int base = ENT.uv.count;
  for (int j = 0; j < nv; j++)
    for (int i = 0; i < nu; i++) {
      double p[2] = {ur[0] + (ur[1] - ur[0]) * i / (nu - 1), vr[0] + (vr[1] - vr[0]) * j / (nv - 1)};
      ent_uv_add(p);
    }
  int first = s->facet_count;
  solid_reserve(s, (nu - 1) * (nv - 1), 0, 0);
  for (int j = 1; j < nv; j++)
    for (int i = 1; i < nu; i++) {
      FACETTE* f = solid_add_facet(s, 4, entity);
      int idx[4] = {(j - 1) * nu + i - 1, (j - 1) * nu + i, j * nu + i, j * nu + i - 1};
      for (int c = 0; c < 4; c++) f->points[c] = (uint32_t)(base + idx[c]), f->normals[c] = 0;
    }

  // Cutting; the pieces appended on the way are walked too.
  ent_seg_slices_build();
  ent_facet_cut_all(s, entity, first);

  // Classification: a dropped facet takes the last one's place.
  for (int f = first; f < s->facet_count;) {
    if (ent_facet_pos(s, &s->facets[f])) {
      f++;
      continue;
    }
    s->facets[f] = s->facets[s->facet_count - 1];
    s->facet_count--;
  }
  ent_seg_slices_clear();

  int P0 = s->point_count, N0 = s->normal_count;
  int count = ENT.uv.count - base;
  solid_reserve(s, 0, count, count);
  for (int i = base; i < ENT.uv.count; i++) {
    double p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
    ent_surf_normal(K, B, ENT.uv.uv[i][0], ENT.uv.uv[i][1], p, n);
    solid_add_point_d(s, p);
    solid_add_normal_d(s, n);
  }
  for (int f = first; f < s->facet_count; f++) {
    FACETTE& ft = s->facets[f];
    for (int c = 0; c < ft.count; c++) {
      int d = (int)ft.points[c] - base;
      ft.points[c] = (uint32_t)(P0 + d);
      ft.normals[c] = (uint32_t)(N0 + d);
    }
  }
}
