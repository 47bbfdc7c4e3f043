/*
 * Turns an element's facetted solid into a dexel stock by scan-converting its facets in the
 * stock's own view. With a view, the old stock is freed, the window is set and tiles are then
 * allocated from its width and height; without one, the existing grid is emptied and keeps its
 * window. Visible facets with valid indices are projected to a position plus lighting and scanned,
 * and the tidy runs last.
 */
#include "stock/usi_stock_create.h"

#include <cmath>

#include "view/draw_area.h"
#include "view/ecran_proj.h"
#include "view/ecran_view.h"
#include "geometry/elem_slot.h"
#include "geometry/ent_body.h"
#include "geometry/solid.h"
#include "stock/usi3_grid.h"
#include "stock/usi_scan.h"
#include "stock/usi_stock.h"
#include "base/ui_hooks.h"
#include "base/usi_hooks.h"

int usi_rough_scale = 1;
int usi_rough_3d = 0;

namespace {

// A facet whose entity index is negative or outside the table counts as visible, so it still
// closes the solid.
bool facet_visible(const ELEMENT* e, const FACETTE& f) {
  if (f.entity < 0 || !e->entities || f.entity >= e->entity_count) return true;
  return e->entities[f.entity].visible != 0;
}

// The facet's vertices in dexel space with their lighting; false when it
// names a point or normal the solid does not hold.
bool project_facet(const SOLID* s, const FACETTE& f, const ECRAN* view, float out[4][4]) {
  // The count is checked first because out has room for four vertices.
  if (f.count < 3 || f.count > 4) return false;
  for (int k = 0; k < f.count; k++) {
    if (f.points[k] >= static_cast<uint32_t>(s->point_count) ||
        f.normals[k] >= static_cast<uint32_t>(s->normal_count))
      return false;
    float w[3], n[3];
    solid_point_to_world(s, s->points[f.points[k]], w);
    ecran_projeter(view, w, out[k]);
    solid_dir_to_world(s, s->normals[f.normals[k]], n);
    out[k][3] = ecran_eclairement(view, n);
  }
  return true;
}

}  // namespace

int usi_stock_setup_view(const SOLID* solid, BRUT3D* stock, const ECRAN* view, const int dims[2],
                         int resolution) {
  // Freeing also resets the view and resolution, so both are set after it.
  usi_stock_free(stock);
  stock->view = *view;
  if (resolution < 1) resolution = 1;
  if (resolution > 8) resolution = 8;
  stock->resolution = resolution;
  if (dims) {
    stock->width = dims[0];
    stock->height = dims[1];
  } else {
    float xmin = 100000.0f, ymin = 100000.0f, xmax = -100000.0f, ymax = -100000.0f;
    solid_extent(view->rot, solid, &xmin, &ymin, &xmax, &ymax);
    double sc = view->scale;
    double left = xmin * sc + view->off_x, right = xmax * sc + view->off_x;
    double top = view->off_y - ymax * sc, bottom = view->off_y - ymin * sc;
    if (left < 0) left = 0;
    if (top < 0) top = 0;
    if (right > draw_width()) right = draw_width() - 1;
    if (bottom > draw_height()) bottom = draw_height() - 1;
    // Shifts the window's left top corner to dexel (0, 0). With resolution 2, scale 3, off_x 100
    // and xmin -20, left is 40, the new scale 6 and off_x 120, and xmin lands on 6 * -20 + 120 =
    // 0.
    stock->view.scale = static_cast<float>(resolution * sc);
    stock->view.off_x = static_cast<float>(resolution * (view->off_x - left));
    stock->view.off_y = static_cast<float>(resolution * (view->off_y - top));
    double w = resolution * (right - left), h = resolution * (bottom - top);
    // A solid wholly outside the area gives a negative size, which becomes 0 and makes the
    // function return 1.
    stock->width = std::isfinite(w) && w > 0 ? static_cast<int>(w) : 0;
    stock->height = std::isfinite(h) && h > 0 ? static_cast<int>(h) : 0;
  }
  return stock->width > 0 && stock->height > 0 ? 0 : 1;
}

int usi_stock_create(CN*, int slot, const ECRAN* view, const int dims[2], int resolution,
                     int fill) {
  usi_measure_close();
  if (slot < 0) slot = elem_set_current(-2);
  ELEMENT* e = elem_slot(slot);
  if (!e) return 1;
  BRUT3D* stock = ui_mode(-1) == 4 ? &usi_stock_minus : usi_stock_get(slot);
  SOLID* solid = &e->solid;
  // Tested before anything is freed, so a solid without facets leaves the present stock intact.
  if (solid->facet_count <= 0) return 1;
  // The slot's own stock built from the model replaces its cell grid.
  if (stock != &usi_stock_minus) usi3_grid_free(usi3_grid_get(slot));
  if (view) {
    if (usi_stock_setup_view(solid, stock, view, dims, resolution)) return 1;
    if (usi_stock_alloc_blocs(stock, slot)) return 2;
  } else {
    // A stock read from a material file (state 2) is refused here too.
    if (stock->state != 1) return 1;
    stock->slot = slot;
    usi_stock_clear(stock);
  }
  if (!fill) return 0;

  draw_cursor(1);
  ui_flush_events();
  // Outside the machine display the table frame is the identity: the solid
  // stands at its own placement.
  solid_place(nullptr, nullptr, solid);
  float v[4][4];
  for (int i = 0; i < solid->facet_count; i++) {
    const FACETTE& f = solid->facets[i];
    if (!facet_visible(e, f) || !project_facet(solid, f, &stock->view, v)) continue;
    usi_scan_polygon(stock, 0, 0, stock->width, stock->height, f.count, v, usi_put_depth);
  }
  // Must wait for the last facet: the tidy empties lists of one record, which a pixel may hold
  // until its opposite side is scanned.
  usi_stock_tidy(stock);
  draw_cursor(2);
  return 0;
}
