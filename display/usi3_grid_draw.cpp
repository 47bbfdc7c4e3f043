/*
 * Draws a cell grid by finding the element's slot, fetching that slot's grid and passing on each
 * cell that holds material. For each facet, the cell drawing picks a pen, takes the points to
 * world space with the solid's transform, then projects them through the view. The world points
 * are kept beside the screen ones because the normals of mode 3 start from them.
 */
#include "display/usi3_grid_draw.h"

#include <cmath>

#include "display/draw_prim.h"
#include "view/ecran_proj.h"
#include "view/ecran_view.h"
#include "geometry/elem_slot.h"
#include "geometry/outil_colour.h"
#include "geometry/solid.h"
#include "kernel/machine/mach.h"
#include "stock/usi3_grid.h"
#include "base/ui_colours.h"

namespace {

// A line of length 10 from the world point along the direction.
void needle(const ECRAN* view, const float at[3], const float dir[3], int colour) {
  float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  // A zero or NaN direction draws nothing, which also keeps the division below from a zero length.
  if (!(len > 0)) return;
  float tip[3], a[3], b[3];
  for (int k = 0; k < 3; k++) tip[k] = at[k] + dir[k] * 10.0f / len;
  ecran_projeter(view, at, a);
  ecran_projeter(view, tip, b);
  draw_line(a, b, colour, 1.0f);
}

}  // namespace

int usi3_fct_pen(const USI3FCT* f) {
  // The alert flag is tested first, so it overrides the tool's colour.
  if (f->flag & USI3_FLAG_ALERT) return ui_colours.rapid;
  // Code 255 is no tool and takes the rough colour, as does a channel without a library. Otherwise
  // colour 12 with kind 0x10000005 means tool 2 of channel 2, the channel being kind shifted right
  // by 27.
  if (f->colour >= 10 && f->colour != 255) {
    const OUTILIB* lib = mach_outilib_of_prog(static_cast<int>(f->kind >> 27));
    if (lib) return static_cast<int>(outil_couleur(lib, f->colour - 10));
  }
  return ui_colours.rough;
}

void usi3_cell_draw(const SOLID* s, const USI3CELL* c, const ECRAN* view, int mode) {
  for (size_t i = 0; i < c->facet_count; i++) {
    const USI3FCT& f = c->facets[i];
    int n = f.vertices[3] < 0 ? 3 : 4;
    int pen = usi3_fct_pen(&f);
    float v[4][4], w[4][3];
    for (int k = 0; k < n; k++) {
      const USI3PNT& p = c->points[f.vertices[k]];
      const double q[3] = {p.x, p.y, p.z};
      usi3_pnt_to_world(s, q, w[k]);
      ecran_projeter(view, w[k], v[k]);
      float nw[3];
      solid_dir_to_world(s, p.normal, nw);
      // Alert facets skip the lighting and keep full intensity, so they stand out at any angle.
      v[k][3] = mode == 1 && !(f.flag & USI3_FLAG_ALERT) ? ecran_eclairement(view, nw) : 1.0f;
    }
    if (mode == 0 || mode == 3) {
      for (int k = 0, prev = n - 1; k < n; prev = k++) draw_line(v[prev], v[k], pen, 1.0f);
    } else if (mode == 1) {
      draw_polygon_shaded(n, v, pen);
    } else if (mode == 2) {
      draw_polygon_hidden(n, v, pen);
    }
    if (mode != 3) continue;
    if (ecran_flag_repere())
      for (int k = 0; k < n; k++) {
        float nw[3];
        solid_dir_to_world(s, c->points[f.vertices[k]].normal, nw);
        needle(view, w[k], nw, ui_colours.axis);
      }
    const double fc[3] = {f.centre[0], f.centre[1], f.centre[2]};
    float cw[3], nw[3];
    usi3_pnt_to_world(s, fc, cw);
    const float nf[3] = {static_cast<float>(f.normal[0]), static_cast<float>(f.normal[1]),
                         static_cast<float>(f.normal[2])};
    // Normals go through the direction transform, while the centre goes through the point
    // transform.
    solid_dir_to_world(s, nf, nw);
    needle(view, cw, nw, ui_colours.selection);
  }
}

void usi3_grid_draw(const ELEMENT* e, const ECRAN* view) {
  if (!e || !view) return;
  int slot = -1;
  // Grids are looked up by slot number, so the element is matched by address; slot stays -1 when
  // it is in none.
  for (int i = 0; i < ELEM_SLOT_COUNT && slot < 0; i++)
    if (elem_slot(i) == e) slot = i;
  const USI3GRID* g = usi3_grid_get(slot);
  // Mode -2 has to leave here, since the choice below turns any negative mode into shaded.
  if (!g || g->state == 0 || !g->cells || e->solid.display_mode == -2) return;
  // The view's selection state (wire while selecting) belongs to the mouse
  // handling, which does not exist yet: the solid's mode decides.
  int mode = e->solid.display_mode >= 0 ? e->solid.display_mode : 1;
  for (size_t i = 0; i < g->cell_count; i++)
    if (g->cells[i].material) usi3_cell_draw(&e->solid, &g->cells[i], view, mode);
}
