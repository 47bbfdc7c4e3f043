// The grid turned into the dexel stock of its element at the first removal.
#include <cstdint>

#include "view/draw_area.h"
#include "view/ecran_proj.h"
#include "view/ecran_view.h"
#include "geometry/elem_slot.h"
#include "geometry/solid.h"
#include "stock/usi3_grid.h"
#include "stock/usi_scan.h"
#include "stock/usi_stock.h"
#include "base/ui_hooks.h"

void usi3_pnt_to_world(const SOLID* s, const double p[3], float out[3]) {
  const float q[3] = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
  solid_point_to_world(s, q, out);
}

int usi3_grid_to_stock(CN* cn, ELEMENT* e) {
  int slot = -1;
  for (int i = 0; i < ELEM_SLOT_COUNT && slot < 0; i++)
    if (elem_slot(i) == e) slot = i;
  USI3GRID* g = usi3_grid_get(slot);
  BRUT3D* stock = usi_stock_get(slot);
  if (!g || !stock || g->state == 0 || !g->cells) return 1;
  if (usi_stock_alloc_blocs(stock, slot)) return 1;
  draw_cursor(1);
  ui_flush_events();
  // Outside the machine display the table frame is the identity, as for a
  // stock built straight from the model.
  SOLID* solid = &e->solid;
  solid_place(nullptr, nullptr, solid);
  float v[4][4];
  for (size_t ci = 0; ci < g->cell_count; ci++) {
    const USI3CELL& c = g->cells[ci];
    for (size_t fi = 0; fi < c.facet_count; fi++) {
      const USI3FCT& f = c.facets[fi];
      int n = f.vertices[3] < 0 ? 3 : 4;
      for (int k = 0; k < n; k++) {
        const USI3PNT& p = c.points[f.vertices[k]];
        const double q[3] = {p.x, p.y, p.z};
        float w[3], nw[3];
        usi3_pnt_to_world(solid, q, w);
        ecran_projeter(&stock->view, w, v[k]);
        solid_dir_to_world(solid, p.normal, nw);
        v[k][3] = ecran_eclairement(&stock->view, nw);
      }
      usi_scan_polygon(stock, 0, 0, stock->width, stock->height, n, v, usi_put_depth);
    }
  }
  usi_stock_tidy(stock);
  // The grid has become material: a later removal finds the stock built.
  g->state = USI3_GRID_BUILT;
  draw_cursor(2);
  ecran_mode(2);
  ecran_redessiner(cn, nullptr, nullptr);
  return 0;
}

int usi3_grid_first_removal(int slot, uint32_t ident) {
  USI3GRID* g = usi3_grid_get(slot);
  BRUT3D* stock = usi_stock_get(slot);
  if (!g || !stock || g->state == 0) return 0;
  g->ident = ident;
  if (stock->state != 0 && g->state != USI3_GRID_PENDING) return 0;
  return usi3_grid_to_stock(nullptr, elem_slot(slot)) == 0 ? 1 : 0;
}
