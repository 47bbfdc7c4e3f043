#include "display/usi_compare_draw.h"

#include <cmath>

#include "base/util2_vec.h"
#include "display/draw_prim.h"
#include "view/ecran_proj.h"
#include "view/ecran_view.h"
#include "geometry/elem_slot.h"
#include "geometry/outil_colour.h"
#include "geometry/solid.h"
#include "kernel/machine/mach.h"
#include "stock/usi_compare.h"
#include "stock/usi_init.h"
#include "stock/usi_stock.h"
#include "base/ui_colours.h"
#include "base/ui_hooks.h"

namespace {

// The visible record of a pixel's list and its partner (-1 when none).
void visible(const BRUT3D* s, int32_t head, bool first, int32_t* f, int32_t* partner) {
  *f = *partner = -1;
  if (head < 0 || head >= s->rec_count) return;
  int32_t a = head, b = s->recs[head].next;
  if (!first) {
    int32_t guard = s->rec_count;
    while (b >= 0 && b < s->rec_count && s->recs[b].next >= 0 && guard-- > 0) {
      a = b;
      b = s->recs[b].next;
    }
    *f = b >= 0 && b < s->rec_count ? b : a;
    *partner = b >= 0 && b < s->rec_count ? a : -1;
    return;
  }
  *f = a;
  *partner = b >= 0 && b < s->rec_count ? b : -1;
}

}  // namespace

int usi_rec_colour(uint32_t ident, uint8_t colour) {
  if (colour < 10 || colour == 255) return ui_colours.rough;
  const OUTILIB* lib = mach_outilib_of_prog(static_cast<int>(ident >> 27));
  return lib ? static_cast<int>(outil_couleur(lib, colour - 10)) : ui_colours.rough;
}

int usi_visible_first(const ECRAN* view) { return view->rot[8] >= 0 ? 1 : 0; }

void usi_stock_draw_shaded(BRUT3D* s, const ECRAN* view) {
  if (!s || !view || s->state == 0 || !s->tiles) return;
  const double sc = s->view.scale;
  const float low = static_cast<float>(usi_cart_low * sc), high = static_cast<float>(usi_cart_high * sc);
  const bool first = usi_visible_first(view) != 0;
  const float kx = view->scale * view->rot[0], ky = view->scale * view->rot[4], kz = view->rot[8];
  const int n = s->columns * s->rows;
  for (int k = 0; k < n; k++) {
    BLOC& b = s->tiles[k];
    b.modified = 0;
    if (!b.active) continue;
    for (int r = 0; r < USI_BLOC_SIZE; r++) {
      if (!b.rows[r].active) continue;
      int r2 = r == 0 ? 1 : r - 1;
      for (int c = 0; c < USI_BLOC_SIZE; c++) {
        int32_t f, p;
        visible(s, b.rows[r].heads[c], first, &f, &p);
        if (f < 0 || p < 0) continue;
        const RECORD& F = s->recs[f];
        int c2 = c == 0 ? 1 : c - 1;
        int32_t a, ap, bb, bp;
        visible(s, b.rows[r].active ? b.rows[r].heads[c2] : -1, first, &a, &ap);
        visible(s, b.rows[r2].active ? b.rows[r2].heads[c] : -1, first, &bb, &bp);
        float nz = 1.0f;
        if (a >= 0 && bb >= 0) {
          const float u[3] = {float(c2 - c), 0, s->recs[a].depth - F.depth};
          const float w[3] = {0, float(r2 - r), s->recs[bb].depth - F.depth};
          float nn[3];
          util2_cross(u, w, nn);
          if (util2_normalize(nn, 1e-4f) == 0) nz = nn[2];
        }
        float t = std::fabs((F.depth - s->recs[p].depth) * nz);
        if (t < low) continue;
        int pen;
        float shade;
        if (F.shade & USI_SHADE_ALERT) {
          pen = ui_colours.rapid;
          shade = 1.0f;
        } else {
          pen = t <= high ? usi_rec_colour(F.ident, F.colour) : ui_colours.rapid;
          shade = (F.shade & 127) / 127.0f;
        }
        float x = kx * (b.x0 + c) + view->off_x, y = view->off_y - ky * (b.y0 + r);
        draw_dexel_z(x, y, kz * F.depth, pen, shade, view->scale);
      }
    }
  }
}

void usi_element_draw(const BRUT3D* s, const ECRAN* view) {
  if (!s || !view || s->state == 0) return;
  const ELEMENT* e = elem_slot(s->slot);
  if (!e) return;
  const SOLID* solid = &e->solid;
  bool shown = true, have = false;
  float prev[3] = {0, 0, 0};
  for (int i = 0; i < solid->wire_count; i++) {
    const FILAIRE& w = solid->wires[i];
    if (w.code == FIL_ENTITY) {
      shown = w.index < 0 || !e->entities || w.index >= e->entity_count ||
              e->entities[w.index].visible != 0;
      continue;
    }
    if (!shown || w.code > FIL_LAST || w.index < 0 || w.index >= solid->point_count) continue;
    float world[3], dexel[3], screen[3];
    solid_point_to_world(solid, solid->points[w.index], world);
    ecran_projeter(&s->view, world, dexel);
    ecran_projeter(view, dexel, screen);
    if (w.code == FIL_POINT) {
      draw_cross(screen, w.colour);
      have = false;
      continue;
    }
    if (w.code != FIL_FIRST && have) draw_line(prev, screen, w.colour, 1.0f);
    for (int k = 0; k < 3; k++) prev[k] = screen[k];
    have = true;
  }
}

void usi_compare_draw(const ECRAN* view) {
  if (ui_mode(-1) != 5) return;
  if (usi_compare_display(1)) usi_stock_draw_shaded(&usi_stock_plus, view);
  if (usi_compare_display(2)) usi_stock_draw_shaded(&usi_stock_minus, view);
  if (usi_compare_display(0)) usi_element_draw(&usi_stock_minus, view);
}
