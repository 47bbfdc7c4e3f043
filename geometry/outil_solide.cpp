// Tool and holder solids and the holder outline.
#include <cmath>
#include <cstring>
#include <new>

#include "geometry/outil_kernel.h"
#include "geometry/outil_solide.h"

void outil_solide_liberer(SOLID** s) { *s = nullptr; }

SOLID* outil_solide(int number, float tip[3]) {
  OUTIL* t = outil_get(mach_outilib_current(), number);
  outil_pointe(t, tip);
  return nullptr;
}

SOLID* outil_porte_solide(int number) {
  OUTIL* t = outil_get(mach_outilib_current(), number);
  return t ? t->holder_solid : nullptr;
}

namespace {

// One outline point: x, y, nx, ny.
struct Pt {
  float x, y, nx, ny;
};

// Right-hand normal of the segment from b to a, set on both ends.
void seg_normal(Pt& a, Pt& b) {
  float dx = b.x - a.x, dy = b.y - a.y;
  float len = std::sqrt(dx * dx + dy * dy);
  if (!(len > 0.0001f)) return;
  a.nx = b.nx = (a.y - b.y) / len;
  a.ny = b.ny = (b.x - a.x) / len;
}

bool set_outline(OUTIL* t, const std::vector<Pt>& pts, const float shift[3]) {
  try {
    t->holder_profile.assign(pts.size() * OUTIL_PT, 0.0f);
    t->holder_table.assign(pts.size() * OUTIL_PT, 0.0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (size_t i = 0; i < pts.size(); i++) {
    double v[OUTIL_PT] = {(double)(pts[i].x + shift[0]), (double)(pts[i].y + shift[2]), pts[i].nx,
                          pts[i].ny, 0.0};
    for (int k = 0; k < OUTIL_PT; k++) {
      t->holder_profile[i * OUTIL_PT + k] = (float)v[k];
      t->holder_table[i * OUTIL_PT + k] = v[k];
    }
  }
  t->holder_profile_n = (int32_t)pts.size();
  return true;
}

}  // namespace

void outil_porte_profil(OUTIL* t, const OUTIL_PAIRS* pairs, float l) {
  int n = pairs->n < OUTIL_PAIRS_MAX ? pairs->n : OUTIL_PAIRS_MAX;
  if (n <= 0) return;
  t->holder_offset[0] = t->holder_offset[1] = t->holder_offset[2] = 0;
  float h0 = pairs->h[0];
  // Every corner carries two points with the normals of its two segments.
  std::vector<Pt> pts;
  pts.push_back({0, l, 0, 0});
  for (int i = 0; i < n; i++) {
    pts.push_back({pairs->d[i] / 2, l + pairs->h[i] - h0, 0, 0});
    seg_normal(pts.back(), pts[pts.size() - 2]);
    pts.push_back(pts.back());
    pts.back().nx = pts.back().ny = 0;
  }
  pts.push_back({0, pts.back().y, 0, 0});
  seg_normal(pts.back(), pts[pts.size() - 2]);
  const float zero[3] = {0, 0, 0};
  set_outline(t, pts, zero);
  t->holder_offset[2] = h0;
}

void outil_porte_charger(OUTIL* t, float tip[3]) {
  (void)tip;
  if (t->holder_profile_n > 0) return;
  t->holder_profile_n = 0;
  t->holder_profile.clear();
  t->holder_table.clear();
  outil_solide_liberer(&t->holder_solid);
  t->holder_offset[0] = t->holder_offset[1] = t->holder_offset[2] = 0;
}
