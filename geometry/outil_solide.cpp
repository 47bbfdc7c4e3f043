// Tool and holder solids: the profile revolved about the tool axis, the
// lathe insert extruded over its thickness, the holder from (diameter,
// height) pairs or from a model file.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "base/main_settings.h"
#include "base/util_mem.h"
#include "base/util_path.h"
#include "base/util2_geom.h"
#include "geometry/col.h"
#include "geometry/elem_facet.h"
#include "geometry/elem_slot.h"
#include "geometry/ent_profil.h"
#include "geometry/outil_colour.h"
#include "geometry/outil_geo.h"
#include "geometry/outil_solide.h"
#include "geometry/solid.h"
#include "base/ui_colours.h"
#include "base/usi_settings.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

uint32_t holder_colour() { return (uint32_t)ui_colours.tool; }
uint32_t flag_colour(float flag, uint32_t colour) { return flag > 0.5f ? colour : holder_colour(); }

SOLID* new_solid() {
  SOLID* s = (SOLID*)util_malloc(sizeof(SOLID));
  if (s) solid_init(s);
  return s;
}

void add_wire(SOLID* s, uint8_t code, int point, uint32_t colour) {
  FILAIRE* w = solid_add_wire(s, code);
  w->index = point;
  w->colour = (uint16_t)colour;
}

// Facet of up to four vertices; a vertex on the same point as the one
// before it is left out, so a corner on the axis gives a triangle, and a
// facet left with fewer than three vertices is not made.
void add_facet(SOLID* s, int n, const int* pts, const int* nrm, uint32_t colour) {
  int p[4], q[4], k = 0;
  for (int i = 0; i < n; i++) {
    if (k > 0 && pts[i] == p[k - 1]) continue;
    p[k] = pts[i];
    q[k++] = nrm[i];
  }
  if (k > 1 && p[k - 1] == p[0]) k--;
  if (k < 3) return;
  FACETTE* f = solid_add_facet(s, (uint8_t)k, -1);
  f->colour = (uint16_t)colour;
  for (int i = 0; i < k; i++) {
    f->points[i] = (uint32_t)p[i];
    f->normals[i] = (uint32_t)q[i];
  }
}

ELEMENT* temp_element() {
  // The element embeds its solid and tables: too big for the stack.
  ELEMENT* e = (ELEMENT*)util_malloc(sizeof(ELEMENT));
  if (!e) return nullptr;
  std::memset(e, 0, sizeof *e);
  elem_init(e);
  return e;
}

void free_element(ELEMENT* e) {
  if (!e) return;
  elem_free(e);
  util_free(e);
}

// Moves a finished solid: its points, its box and its cells.
void move_solid(SOLID* s, const float v[3]) {
  solid_translate(s, v);
  for (int k = 0; k < 3; k++) {
    s->bounds_min[k] += v[k];
    s->bounds_max[k] += v[k];
    for (int c = 0; c < s->cell_count; c++) {
      s->cells[c].min[k] += v[k];
      s->cells[c].max[k] += v[k];
    }
  }
}

void release_holder(OUTIL* t) {
  t->holder_profile_n = 0;
  std::vector<float>().swap(t->holder_profile);
  std::vector<double>().swap(t->holder_table);
  outil_solide_liberer(&t->holder_solid);
}

}  // namespace

namespace {
OUTILIB* (*g_current_library)() = nullptr;
OUTILIB* current_library() { return g_current_library ? g_current_library() : nullptr; }
}  // namespace

void outil_hook_library(OUTILIB* (*current)()) { g_current_library = current; }
float outil_tolerance_solide() {
  float t = main_tolerance[1];
  return usi_tol > 0 && usi_tol < t ? usi_tol : t;
}

void outil_solide_liberer(SOLID** s) {
  if (!*s) return;
  solid_free(*s);
  util_free(*s);
  *s = nullptr;
}

SOLID* outil_solide(int number, float tip[3]) {
  OUTILIB* lib = current_library();
  OUTIL* t = outil_get(lib, number);
  outil_pointe(t, tip);
  if (!t) return nullptr;
  if (t->solid) return t->solid;
  SOLID* s = new_solid();
  if (!s) return nullptr;
  uint32_t colour = outil_couleur(lib, outil_chercher(lib, number));
  s->colour = colour;
  if (t->type >= OUTIL_DISC) outilgeo_plaquette(t, colour, s);
  else if (t->profile_n > 0) outilgeo_revolution(t->profile_n, t->profile.data(), colour, s);
  t->solid = s;
  return s;
}

SOLID* outil_porte_solide(int number) {
  OUTIL* t = outil_get(current_library(), number);
  return t ? t->holder_solid : nullptr;
}

void outilgeo_revolution(int n, const float* P, uint32_t colour, SOLID* s) {
  if (n <= 0) return;
  float rmax = 0;
  for (int k = 0; k < n; k++) rmax = P[k * OUTIL_PT] > rmax ? P[k * OUTIL_PT] : rmax;
  // Sectors whose chords stay within the tolerance of the tool's own
  // outline as well as the model tolerance, at most 4000.
  int m = rmax < 0.0001f ? 8 : 4 * util2_arc_chords(kPi / 2, rmax, outil_tolerance_solide(), 3, 1000);
  auto angle = [m](int j) { return (float)(2.0 * kPi * j / m); };
  // Each profile point at each sector angle is looked up once: the lookups
  // give the same indexes whatever the order, so a memo changes nothing.
  std::vector<int> pmemo((size_t)n * (m + 1), -1), nmemo((size_t)n * (m + 1), -1);
  auto point = [&](int k, int j) {
    int& i = pmemo[(size_t)k * (m + 1) + j];
    if (i < 0) {
      const float* p = P + k * OUTIL_PT;
      float a = angle(j), v[3] = {p[0] * std::cos(a), p[0] * std::sin(a), p[1]};
      i = solid_find_add_point(s, v);
    }
    return i;
  };
  auto normal = [&](int k, int j) {
    int& i = nmemo[(size_t)k * (m + 1) + j];
    if (i < 0) {
      const float* p = P + k * OUTIL_PT;
      float a = angle(j), v[3] = {p[2] * std::cos(a), p[2] * std::sin(a), p[3]};
      i = solid_find_add_normal(s, v);
    }
    return i;
  };
  auto on_axis = [&](int k) { return P[k * OUTIL_PT] <= 0.0001f && P[k * OUTIL_PT + 2] <= 0.0001f; };
  auto flag = [&](int k) { return flag_colour(P[k * OUTIL_PT + 4], colour); };
  for (int j = 0; j < m; j++) {
    for (int k = 0; k + 1 < n; k++) {
      const float* p = P + k * OUTIL_PT;
      const float* q = p + OUTIL_PT;
      add_wire(s, k == 0 ? FIL_FIRST : FIL_NEXT, point(k, j), flag(k));
      if (std::hypot(q[0] - p[0], q[1] - p[1]) < 0.0001f) continue;
      int pts[4], nrm[4], c = 0;
      pts[c] = point(k, j);
      nrm[c++] = normal(k, j);
      if (!on_axis(k)) {
        pts[c] = point(k, j + 1);
        nrm[c++] = normal(k, j + 1);
      }
      pts[c] = point(k + 1, j + 1);
      nrm[c++] = normal(k + 1, j + 1);
      if (!on_axis(k + 1)) {
        pts[c] = point(k + 1, j);
        nrm[c++] = normal(k + 1, j);
      }
      add_facet(s, c, pts, nrm, flag(k + 1));
    }
    add_wire(s, FIL_LAST, point(n - 1, j), flag(n - 1));
  }
  for (int k = 1; k + 1 < n; k++) {
    if (P[k * OUTIL_PT] < 0.0001f) continue;
    add_wire(s, FIL_FIRST, point(k, 0), flag(k));
    for (int j = 1; j < m; j++) add_wire(s, FIL_NEXT, point(k, j), flag(k));
    add_wire(s, FIL_LAST, point(k, 0), flag(k));
  }
  solid_shrink(s);
  col_build(s);
}

void outilgeo_plaquette(const OUTIL* t, uint32_t colour, SOLID* s) {
  const float* P = t->profile.data();
  int m = 0;
  while (m < t->profile_n && P[m * OUTIL_PT + 4] >= 0) m++;
  if (m < 2) return;
  const float th = t->thickness;
  for (int i = 0; i < m; i++) {
    const float* p = P + i * OUTIL_PT;
    float top[3] = {p[0], p[1], 0}, bottom[3] = {p[0], p[1], -th}, n[3] = {p[2], p[3], 0};
    solid_add_point(s, top);
    solid_add_point(s, bottom);
    solid_add_normal(s, n);
  }
  const float up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
  solid_add_normal(s, up);
  solid_add_normal(s, down);
  const float o0[3] = {0, 0, 0}, o1[3] = {0, 0, -th};
  solid_add_point(s, o0);
  solid_add_point(s, o1);
  if (t->type == OUTIL_RHOMBIC) {
    float w = t->d - 2 * t->r, e = 0, f = w;
    if (t->A > 1 && t->A < 89) {
      e = w / (float)std::tan(t->A * kPi / 180);
      f = w / (float)std::sin(t->A * kPi / 180);
    }
    float b = (float)(t->B * kPi / 180), cb = std::cos(b), sb = std::sin(b);
    const float corners[3][2] = {{e, w}, {e + f, w}, {f, 0}};
    for (const auto& c : corners) {
      float top[3] = {c[0] * cb - c[1] * sb, c[1] * cb + c[0] * sb, 0};
      float bottom[3] = {top[0], top[1], -th};
      solid_add_point(s, top);
      solid_add_point(s, bottom);
    }
  }
  auto flag = [&](int i) { return flag_colour(P[i * OUTIL_PT + 4], colour); };
  // Facets wound outward whichever way the contour turns (the disc turns
  // counter-clockwise, the rhombic insert clockwise): the top face (z = 0)
  // seen from +Z counter-clockwise, the bottom face the other way, the sides
  // from the top edge down.
  double area = 0;
  for (int i = 0; i + 1 < m; i++) {
    const float* p = P + i * OUTIL_PT;
    const float* q = p + OUTIL_PT;
    area += (double)p[0] * q[1] - (double)q[0] * p[1];
  }
  const bool ccw = area > 0;
  auto face = [&](int n, int* pts, int* nrm, uint32_t c, bool flip) {
    if (flip) {
      std::reverse(pts, pts + n);
      std::reverse(nrm, nrm + n);
    }
    add_facet(s, n, pts, nrm, c);
  };
  for (int side = 0; side < 2; side++)
    for (int i = 0; i < m; i++)
      add_wire(s, i == 0 ? FIL_FIRST : i == m - 1 ? FIL_LAST : FIL_NEXT, 2 * i + side, flag(i));
  for (int i = 0; i < m; i++) {
    add_wire(s, FIL_FIRST, 2 * i, flag(i));
    add_wire(s, FIL_LAST, 2 * i + 1, flag(i));
  }
  for (int i = 0; i + 1 < m; i++) {
    int pts[4] = {2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1}, nrm[4] = {i, i + 1, i + 1, i};
    face(4, pts, nrm, flag(i), ccw);
  }
  for (int side = 0; side < 2; side++) {
    int nm = m + side;
    int nrm[4] = {nm, nm, nm, nm};
    const bool flip = (side == 0) != ccw;
    if (t->type == OUTIL_DISC) {
      for (int i = 0; i + 1 < m; i++) {
        int pts[3] = {2 * i + side, 2 * i + 2 + side, 2 * m + side};
        face(3, pts, nrm, flag(i), flip);
      }
      continue;
    }
    // Four equal runs of the contour, each fanned to its inner corner.
    auto corner = [&](int c) { return (c % 4 == 0 ? 2 * m : 2 * m + 2 * (c % 4)) + side; };
    int run = (m - 1) / 4, k = 0;
    for (int c = 0; c < 4; c++) {
      for (int i = 0; i + 1 < run; i++, k++) {
        int pts[3] = {2 * k + side, 2 * k + 2 + side, corner(c)};
        face(3, pts, nrm, flag(k), flip);
      }
      int pts[4] = {2 * k + side, 2 * k + 2 + side, corner(c + 1), corner(c)};
      face(4, pts, nrm, flag(k), flip);
      k++;
    }
    int inner[4] = {corner(0), corner(1), corner(2), corner(3)};
    face(4, inner, nrm, colour, flip);
  }
  // Cells as for the revolved tools, or an insert would never collide.
  solid_shrink(s);
  col_build(s);
}

void outil_profil_copier(OUTIL* t, const PROFIL* p, const float shift[3]) {
  int n = p->count;
  try {
    std::vector<float> f((size_t)n * OUTIL_PT);
    std::vector<double> d((size_t)n * OUTIL_PT);
    for (int i = 0; i < n; i++) {
      const PROFIL_POINT& q = p->points[i];
      double v[OUTIL_PT] = {(double)(q.x + shift[0]), (double)(q.y + shift[2]), q.nx, q.ny, 0.0};
      for (int k = 0; k < OUTIL_PT; k++) {
        f[(size_t)i * OUTIL_PT + k] = (float)v[k];
        d[(size_t)i * OUTIL_PT + k] = v[k];
      }
    }
    t->holder_profile.swap(f);
    t->holder_table.swap(d);
    t->holder_profile_n = n;
  } catch (const std::bad_alloc&) {
    // The count stays as it was.
  }
}

void outil_porte_profil(OUTIL* t, const OUTIL_PAIRS* pairs, float l) {
  int n = pairs->n < OUTIL_PAIRS_MAX ? pairs->n : OUTIL_PAIRS_MAX;
  if (n <= 0) return;
  if (pairs != &t->holder_pairs) t->holder_pairs = *pairs;
  t->holder_pairs.n = n;
  std::memcpy(t->holder_pairs_name, t->holder_name, sizeof t->holder_pairs_name);
  t->holder_offset[0] = t->holder_offset[1] = t->holder_offset[2] = 0;
  release_holder(t);
  ELEMENT* e = temp_element();
  if (!e) return;
  ENTITE* ent = elem_add_entity(e, 0, 0, ENT_PROFILE);
  PROFIL* p = ent ? (PROFIL*)elem_ent_alloc(ENT_PROFILE, 1) : nullptr;
  if (!p) {
    free_element(e);
    return;
  }
  ent->body = p;
  p->axis = 3;
  e->tolerance = outil_tolerance_solide();
  const uint16_t colour = (uint16_t)holder_colour();
  auto add = [&](float x, float y) {
    PROFIL_POINT* q = ent_profil_add(p, colour);
    if (!q) return false;
    q->x = x;
    q->y = y;
    return true;
  };
  // Every corner carries two points with the normals of its two segments.
  const float h0 = pairs->h[0];
  bool ok = add(0, l);
  for (int i = 0; ok && i < n; i++) {
    ok = add(pairs->d[i] / 2, l + pairs->h[i] - h0);
    if (ok) ent_profil_seg_normal(&p->points[p->count - 1], &p->points[p->count - 2]);
    ok = ok && add(pairs->d[i] / 2, l + pairs->h[i] - h0);
  }
  if (ok && add(0, p->points[p->count - 1].y))
    ent_profil_seg_normal(&p->points[p->count - 1], &p->points[p->count - 2]);
  t->holder_solid = new_solid();
  if (t->holder_solid) elem_facet(e, t->holder_solid, holder_colour());
  const float zero[3] = {0, 0, 0};
  outil_profil_copier(t, p, zero);
  free_element(e);
  t->holder_offset[2] = h0;
}

void outil_porte_charger(OUTIL* t, float tip[3]) {
  if (t->holder_profile_n > 0) return;
  // Pairs of a holder file or of a HOLDER definition: the name is theirs,
  // not a model file.
  if (t->holder_pairs.n > 0 && std::strcmp(t->holder_pairs_name, t->holder_name) == 0) {
    outil_porte_profil(t, &t->holder_pairs, t->l);
    return;
  }
  release_holder(t);
  t->holder_offset[0] = t->holder_offset[1] = t->holder_offset[2] = 0;
  if (!t->holder_name[0]) return;
  char path[512];
  if (util_path_is_explicit(t->holder_name)) {
    std::snprintf(path, sizeof path, "%s", t->holder_name);
  } else {
    char dir[256];
    outil_rep(dir, sizeof dir);
    std::snprintf(path, sizeof path, "%s%s", dir, t->holder_name);
  }
  t->holder_solid = new_solid();
  if (!t->holder_solid) return;
  ELEMENT* e = temp_element();
  if (!e) return;
  // A file that cannot be read leaves the holder solid empty.
  elem_load_file(path, t->holder_solid, holder_colour(), e);
  const PROFIL* p = nullptr;
  if (e->entity_count > 0 && e->entities[0].kind == ENT_PROFILE && e->entities[0].body &&
      ((const PROFIL*)e->entities[0].body)->count > 0)
    p = (const PROFIL*)e->entities[0].body;
  if (p) {
    t->holder_offset[2] = p->points[0].y;
    tip[2] -= t->holder_offset[2];
  }
  move_solid(t->holder_solid, tip);
  if (p) outil_profil_copier(t, p, tip);
  free_element(e);
}
