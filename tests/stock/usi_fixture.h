// Shared set-up of the machining tests: tools, a box stock seen from the top,
// and measures of envelope meshes.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <map>
#include <string>
#include <cstring>
#include <vector>
#include <tuple>

#include "base/msg.h"
#include "view/draw_area.h"
#include "view/ecran_view.h"
#include "geometry/elem_slot.h"
#include "geometry/outil_geo.h"
#include "geometry/outil_lib.h"
#include "geometry/solid.h"
#include "stock/usi3_move.h"
#include "stock/usi3_poly.h"
#include "stock/usi_init.h"
#include "stock/usi_move.h"
#include "stock/usi_stock.h"
#include "stock/usi_stock_create.h"
#include "tests/support/box_solid.h"
#include "ui/ui_main.h"
#include "ui/ui_message.h"
#include "view/ui_view_preset.h"

namespace usifx {

// Adds a tool of the type and dimensions and builds its geometry.
inline OUTIL* add_tool(OUTILIB* lib, int number, int type, float d, float r, float h, float l) {
  int i = outil_ajouter(lib);
  OUTIL* t = &lib->tools[static_cast<size_t>(i)];
  t->number = number;
  t->type = type;
  t->d = d;
  t->r = r;
  t->h = h;
  t->l = l;
  t->holder_name[0] = 0;
  return outil_geometrie(lib, i);
}

// A move of the tool to the target (tip, axis, head X direction).
inline USI_MOVE move_to(int slot, OUTILIB* lib, int tool, int motion, const float target[9], uint32_t ident,
                        int spindle_on = 1) {
  USI_MOVE mv{};
  mv.slot = slot;
  mv.lib = lib;
  mv.tool = tool;
  mv.motion = motion;
  mv.spindle_on = spindle_on;
  for (int i = 0; i < 9; i++) mv.target[i] = target[i];
  mv.ident = ident;
  return mv;
}

// The top view at scale dexels per unit, the box's corner (x0, y1) half a
// dexel inside pixel (0, 0).
inline ECRAN top_view(float scale, float x0, float y1) {
  ECRAN v;
  ui_view_preset(&v, 1);
  v.scale = scale;
  v.off_x = -x0 * scale + 0.5f;
  v.off_y = y1 * scale + 0.5f;
  v.off_z = 0.0f;
  return v;
}

// Builds the box c as the stock of slot, seen from the top at scale.
inline BRUT3D* box_stock(int slot, const float c[6], float scale) {
  ELEMENT* e = elem_slot(slot);
  elem_free(e);
  e->kind = ELEM_BOX;
  test_box_solid(&e->solid, c);
  ECRAN v = top_view(scale, c[0], c[4]);
  int dims[2] = {static_cast<int>((c[3] - c[0]) * scale) + 2,
                 static_cast<int>((c[4] - c[1]) * scale) + 2};
  if (usi_stock_create(nullptr, slot, &v, dims, 1, 1)) return nullptr;
  return usi_stock_get(slot);
}

using Key = std::tuple<long, long, long>;
inline Key key(const USI3PNT& p) {
  return {std::lround(p.x * 1000), std::lround(p.y * 1000), std::lround(p.z * 1000)};
}

// Length of the edges of the mesh's live facets that no other facet meets:
// every undirected edge must be covered an even number of times, counted
// piece by piece along its line, so that an edge that meets two shorter ones
// lying on it (a T-junction) still pairs.
inline double open_edge_length() {
  std::map<std::pair<Key, Key>, int> edges;
  for (int i = 0; i < usi3mv.facet_count; i++) {
    const USI3FCT& f = usi3mv.facets[i];
    if (f.kind & USI3_DELETED) continue;
    int n = f.vertices[3] >= 0 ? 4 : 3;
    for (int k = 0; k < n; k++) {
      Key a = key(usi3mv.points[f.vertices[k]]), b = key(usi3mv.points[f.vertices[(k + 1) % n]]);
      if (a == b) continue;
      if (b < a) std::swap(a, b);
      edges[{a, b}]++;
    }
  }
  std::vector<std::pair<Key, Key>> odd;
  for (auto& e : edges)
    if (e.second % 2) odd.push_back(e.first);
  auto vec = [](const Key& a, const Key& b, double d[3]) {
    d[0] = double(std::get<0>(b) - std::get<0>(a));
    d[1] = double(std::get<1>(b) - std::get<1>(a));
    d[2] = double(std::get<2>(b) - std::get<2>(a));
  };
  double open = 0;
  std::vector<bool> done(odd.size(), false);
  for (size_t i = 0; i < odd.size(); i++) {
    if (done[i]) continue;
    double d[3];
    vec(odd[i].first, odd[i].second, d);
    double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (double& c : d) c /= len;
    // The odd edges on the same line, as intervals of its parameter.
    std::vector<std::pair<double, int>> ends;
    for (size_t j = i; j < odd.size(); j++) {
      double p[3], q[3];
      vec(odd[i].first, odd[j].first, p);
      vec(odd[i].first, odd[j].second, q);
      auto off = [&](const double v[3]) {
        double t = v[0] * d[0] + v[1] * d[1] + v[2] * d[2];
        double e0 = v[0] - t * d[0], e1 = v[1] - t * d[1], e2 = v[2] - t * d[2];
        return std::sqrt(e0 * e0 + e1 * e1 + e2 * e2);
      };
      if (off(p) > 2 || off(q) > 2) continue;
      done[j] = true;
      double a = p[0] * d[0] + p[1] * d[1] + p[2] * d[2], b = q[0] * d[0] + q[1] * d[1] + q[2] * d[2];
      ends.push_back({a < b ? a : b, 1});
      ends.push_back({a < b ? b : a, -1});
    }
    std::sort(ends.begin(), ends.end());
    int cover = 0;
    for (size_t k = 0; k + 1 < ends.size(); k++) {
      cover += ends[k].second;
      if (cover % 2) open += (ends[k + 1].first - ends[k].first) / 1000.0;
    }
  }
  return open;
}

// Volume enclosed by the mesh, each facet counted on the side its normal
// points to (divergence theorem).
inline double mesh_volume() {
  double v = 0;
  for (int i = 0; i < usi3mv.facet_count; i++) {
    const USI3FCT& f = usi3mv.facets[i];
    if (f.kind & USI3_DELETED) continue;
    int n = f.vertices[3] >= 0 ? 4 : 3;
    const USI3PNT& p0 = usi3mv.points[f.vertices[0]];
    for (int k = 1; k + 1 < n; k++) {
      const USI3PNT& p1 = usi3mv.points[f.vertices[k]];
      const USI3PNT& p2 = usi3mv.points[f.vertices[k + 1]];
      double a[3] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
      double b[3] = {p2.x - p0.x, p2.y - p0.y, p2.z - p0.z};
      double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
      double s = c[0] * f.normal[0] + c[1] * f.normal[1] + c[2] * f.normal[2] >= 0 ? 1 : -1;
      v += s * (p0.x * c[0] + p0.y * c[1] + p0.z * c[2]) / 6.0;
    }
  }
  return v;
}

inline bool same_bits(float p, float q) { return std::memcmp(&p, &q, sizeof p) == 0; }

// A stock as its results see it: every pixel's list, the tiles' and rows'
// activity and depth ranges, and the stock's range.
struct Pool {
  std::vector<std::vector<RECORD>> lists;  // tile by tile, row by row
  std::vector<BLOC> tiles;                 // their flags and ranges only
  float zmin, zmax;
};

inline Pool pool_of(const BRUT3D* s) {
  Pool p{{}, {}, s->zmin, s->zmax};
  const int n = s->tiles ? s->columns * s->rows : 0;
  for (int k = 0; k < n; k++) {
    const BLOC& b = s->tiles[k];
    p.tiles.push_back(b);
    for (int y = 0; y < USI_BLOC_SIZE; y++)
      for (int x = 0; x < USI_BLOC_SIZE; x++) {
        p.lists.emplace_back();
        usi_px_list(s, &b, y, x, p.lists.back());
      }
  }
  return p;
}

// What differs between two stocks: any record's fields, the tiles' and
// rows' flags and depth ranges; "" when nothing.
inline std::string pool_difference(const Pool& a, const Pool& b) {
  if (a.lists.size() != b.lists.size()) return "pixel counts";
  for (size_t i = 0; i < a.lists.size(); i++) {
    if (a.lists[i].size() != b.lists[i].size()) return "list length of pixel " + std::to_string(i);
    for (size_t j = 0; j < a.lists[i].size(); j++) {
      const RECORD &p = a.lists[i][j], &q = b.lists[i][j];
      if (!same_bits(p.depth, q.depth) || p.ident != q.ident || p.colour != q.colour ||
          p.shade != q.shade)
        return "pixel " + std::to_string(i) + " record " + std::to_string(j);
    }
  }
  if (!same_bits(a.zmin, b.zmin) || !same_bits(a.zmax, b.zmax)) return "stock range";
  if (a.tiles.size() != b.tiles.size()) return "tile counts";
  for (size_t k = 0; k < a.tiles.size(); k++) {
    const BLOC &p = a.tiles[k], &q = b.tiles[k];
    if (p.active != q.active || !same_bits(p.zmin, q.zmin) || !same_bits(p.zmax, q.zmax))
      return "tile " + std::to_string(k);
    for (int y = 0; y < USI_BLOC_SIZE; y++) {
      const BLOCROW &r = p.rows[y], &t = q.rows[y];
      if (r.active != t.active || !same_bits(r.zmin, t.zmin) || !same_bits(r.zmax, t.zmax))
        return "tile " + std::to_string(k) + " row " + std::to_string(y);
    }
  }
  return "";
}

// The first pixel whose list is not a run of entries and exits (an odd
// count of records), as "x,y"; "" when every list is.
inline std::string odd_list(const BRUT3D* s) {
  for (int y = 0; y < s->height; y++)
    for (int x = 0; x < s->width; x++) {
      int lx, ly;
      const BLOC* b = usi_tile_of(s, x, y, &lx, &ly);
      if (!b) return std::to_string(x) + "," + std::to_string(y) + " (no tile)";
      if (usi_px_length(s, b, ly, lx) % 2 != 0) return std::to_string(x) + "," + std::to_string(y);
    }
  return "";
}

}  // namespace usifx
