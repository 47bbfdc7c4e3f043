/*
 * Draws the wire records that follow a picked marker in the selection colour: each point is placed
 * in the world, projected and, within a polyline, joined to the one before. elem_pick_arrow then
 * decides whether an arrow goes on top.
 */
#include "display/elem_pick_draw.h"

#include <cstdio>

#include "base/ui_colours.h"
#include "display/draw_prim.h"
#include "display/elem_pick.h"
#include "geometry/elem_slot.h"
#include "geometry/ent_body.h"
#include "geometry/solid.h"
#include "view/ecran_proj.h"

void elem_pick_highlight(const ECRAN* view, int slot, int wire, int side) {
  ELEMENT* e = elem_slot(slot);
  if (!view || !e || wire < 0) return;
  const SOLID* s = &e->solid;
  const int colour = ui_colours.selection;
  int entity = -1;
  float prev[3] = {0, 0, 0};
  int w = wire;
  for (;;) {
    bool stopped = false;
    for (; w < s->wire_count && !stopped; w++) {
      const FILAIRE& r = s->wires[w];
      if (r.code == FIL_ENTITY) {
        entity = r.index;
        continue;
      }
      if (r.code > FIL_LAST || r.index < 0 || r.index >= s->point_count) continue;
      float world[3], p[3];
      solid_point_to_world(s, s->points[r.index], world);
      ecran_projeter(view, world, p);
      if (r.code == FIL_POINT) {
        draw_cross(p, colour);
        stopped = true;
      } else if (r.code != FIL_FIRST) {
        draw_line(prev, p, colour, 1.0f);
        stopped = r.code == FIL_LAST;
      }
      for (int k = 0; k < 3; k++) prev[k] = p[k];
    }
    // A face picked as a surface: every outline run of the same entity.
    if (side != 2 || !stopped || w >= s->wire_count) break;
    // w already stands one past the run's last record, so a marker here with the same entity
    // number opens another outline of the face.
    if (s->wires[w].code != FIL_ENTITY || s->wires[w].index != entity) break;
  }
  const ENTITE* ent = entity >= 0 && entity < e->entity_count && e->entities ? &e->entities[entity] : nullptr;
  std::printf("ent %d type %d\n", entity, ent ? static_cast<int>(ent->kind) : 0);
  float foot[3], dir[2], p[3];
  // Gives 0 for sides other than 1 and -1, so point and surface picks end without an arrow; foot
  // is a world point and still needs projecting.
  if (elem_pick_arrow(view, slot, wire, side, foot, dir)) {
    ecran_projeter(view, foot, p);
    draw_arrow(p, dir, colour);
  }
}
