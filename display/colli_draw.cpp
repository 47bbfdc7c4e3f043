/*
 * Draws the two sides of the recorded collision over the scene. colli_draw_pair takes the sides
 * one after the other, has side_solid turn a side's kind and index into a solid, then draws that
 * solid, its hit facet and the contact segment. A side that resolves to no solid is skipped
 * without stopping the other.
 */
#include "display/colli_draw.h"

#include "base/ui_colours.h"
#include "display/solid_draw.h"
#include "geometry/colli_pair.h"
#include "geometry/elem_slot.h"
#include "geometry/solid.h"
#include "kernel/machine/colli.h"
#include "kernel/machine/mach.h"
#include "view/ecran_view.h"

namespace {

// The solid of one side (and the element whose entities it shows), null
// when the side names nothing that exists.
SOLID* side_solid(CN* cn, const COLLI_SIDE& c, const ELEMENT** e) {
  *e = nullptr;
  switch (c.kind) {
    case COLLI_MACHINE:
    case COLLI_TOOL_AXIS:
    case COLLI_TABLE:
      return cn ? colli_axe_solid(cn, c.index) : nullptr;
    case COLLI_ELEMENT: {
      // Only the upper bound is tested here, as the caller has already skipped negative indexes.
      ELEMENT* el = c.index < ELEM_SLOT_COUNT ? elem_slot(c.index) : nullptr;
      if (!el || el->kind == ELEM_FREE) return nullptr;
      *e = el;
      return &el->solid;
    }
    case COLLI_TOOL:
    case COLLI_HOLDER: {
      const ETAT* st = cn ? mach_etat_of_cn(cn) : nullptr;
      if (!st || c.index >= static_cast<int>(st->tetes.size())) return nullptr;
      SOLID* holder = nullptr;
      SOLID* tool = colli_head_solids(cn, c.index, &holder);
      return c.kind == COLLI_TOOL ? tool : holder;
    }
    default:
      return nullptr;
  }
}

}  // namespace

void colli_draw_pair(CN* cn, ECRAN* view) {
  if (!view) return;
  const COLLI_SIDE* sides[2] = {colli_pair_side(0), colli_pair_side(1)};
  const uint32_t colour = static_cast<uint32_t>(ui_colours.rapid);
  for (int k = 0; k < 2; k++) {
    const COLLI_SIDE& c = *sides[k];
    if (c.kind < COLLI_MACHINE || c.kind > COLLI_TABLE || c.index < 0 || c.facet < 0) continue;
    const ELEMENT* e;
    SOLID* s = side_solid(cn, c, &e);
    if (!s) continue;
    // Each skip comes before this first shift, so the subtraction of 2 below always matches two
    // additions.
    view->off_z += 1.0f;
    solid_draw_colour(s, view, e, colour);
    view->off_z += 1.0f;
    // The facet number may exceed the solid's present facet count; then only the outline is left
    // out.
    if (c.facet < s->facet_count) solid_draw_facet_edges(view, s, &s->facets[c.facet], colour, 0);
    if (k == 0) {
      const float segment[6] = {sides[0]->point[0], sides[0]->point[1], sides[0]->point[2],
                                sides[1]->point[0], sides[1]->point[1], sides[1]->point[2]};
      solid_draw_segment(view, s, segment, colour);
    }
    view->off_z -= 2.0f;
  }
}
