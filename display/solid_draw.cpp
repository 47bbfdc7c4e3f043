/*
 * Turns a solid's wire records or facets into drawing calls. elem_draw, solid_draw and
 * solid_draw_colour end in one internal walk, which asks solid_display_mode for the appearance,
 * filters by entity visibility and hands each run or facet to the function for that mode; these
 * place the points in the world, project them and draw. Colour -1 travels through the walk as the
 * mark for each record's own colour. The selecting flag is shared state that puts wire before the
 * solid's own mode.
 */
#include "display/solid_draw.h"

#include "base/ecran_options.h"
#include "base/startdef_settings.h"
#include "base/ui_colours.h"
#include "display/draw_prim.h"
#include "geometry/elem_slot.h"
#include "geometry/solid.h"
#include "view/ecran_proj.h"

namespace {

int selecting = 0;

// Screen point of a point of the solid's own coordinates.
void screen_of(const ECRAN* view, const SOLID* s, const float p[3], float out[3]) {
  float w[3];
  solid_point_to_world(s, p, w);
  ecran_projeter(view, w, out);
}

bool point_ok(const SOLID* s, int32_t i) { return i >= 0 && i < s->point_count && s->points; }

// The facet's vertex count when every point (and, with normals, every
// normal) it names exists; else 0.
int corners(const SOLID* s, const FACETTE* f, bool normals) {
  if (!f || (f->count != 3 && f->count != 4)) return 0;
  for (int k = 0; k < f->count; k++) {
    // The check runs before any vertex is drawn, so a facet with one bad index is dropped whole
    // rather than drawn in part.
    if (f->points[k] >= static_cast<uint32_t>(s->point_count) || !s->points) return 0;
    if (normals && (f->normals[k] >= static_cast<uint32_t>(s->normal_count) || !s->normals))
      return 0;
  }
  return f->count;
}

int visibility(const ELEMENT* e, int32_t i) {
  if (!e || !e->entities || i < 0 || i >= e->entity_count) return 1;
  return e->entities[i].visible;
}

int record_colour(const FILAIRE& w, int colour) { return colour == -1 ? w.colour : colour; }

// The twelve edges of each cell box, placed with the solid.
void cell_boxes(const ECRAN* view, const SOLID* s) {
  for (int c = 0; c < s->cell_count && s->cells; c++) {
    const COL& cell = s->cells[c];
    float p[8][3];
    for (int k = 0; k < 8; k++) {
      // Bits 0, 1 and 2 of k choose max over min for x, y and z: corner 5 is max x, min y, max z.
      const float q[3] = {(k & 1) ? cell.max[0] : cell.min[0], (k & 2) ? cell.max[1] : cell.min[1],
                          (k & 4) ? cell.max[2] : cell.min[2]};
      screen_of(view, s, q, p[k]);
    }
    // An edge joins two corners that differ in one bit and is drawn from the one where the bit is
    // clear: corner 0 goes to 1, 2 and 4. Eight corners with three bits make 24 ends, so 12 lines
    // and none twice.
    for (int k = 0; k < 8; k++)
      for (int bit = 1; bit < 8; bit <<= 1)
        if (!(k & bit)) draw_line(p[k], p[k | bit], ui_colours.selection, 1.0f);
  }
}

// Wire walk and facets; colour -1: each record's own, with normals and
// cells as the appearance asks; else one colour for everything.
void draw(const SOLID* s, const ECRAN* view, const ELEMENT* e, int colour) {
  int normals, visible, cells;
  const int mode = solid_display_mode(s, &normals, &visible, &cells);
  if (mode < 0 || !view) return;
  const bool one_colour = colour != -1;
  if (mode == 0) {
    int current = 1;
    for (int i = 0; i < s->wire_count && s->wires; i++) {
      const FILAIRE& w = s->wires[i];
      if (w.code == FIL_ENTITY) {
        current = visibility(e, w.index);
        continue;
      }
      if (w.code == FIL_LOOP || w.code == FIL_EDGE) continue;
      // In one colour whatever is not hidden is drawn; otherwise the entity's flag must equal the
      // See option, so a value of 0 there draws the hidden ones alone.
      if (one_colour ? current == 0 : current != visible) continue;
      // The call returns the records used beyond the first, and the loop's i++ adds that first
      // one: a run of 4 from i = 10 returns 3, and the walk goes on at 14.
      i += solid_draw_wire_run(view, s, &w, colour);
    }
    return;
  }
  // Faces alone (shaded, hidden) go in one batch; the debug view's lines
  // are drawn as they come.
  if (mode != 3) draw_batch_begin();
  for (int i = 0; i < s->facet_count && s->facets; i++) {
    const FACETTE& f = s->facets[i];
    if (visibility(e, f.entity) != visible) continue;
    const uint32_t c = one_colour ? static_cast<uint32_t>(colour) : f.colour;
    if (mode == 1)
      solid_draw_facet_shaded(view, s, &f, c);
    else if (mode == 2)
      solid_draw_facet_flat(view, s, &f, c);
    else
      solid_draw_facet_edges(view, s, &f, c, one_colour ? 0 : normals);
  }
  if (mode != 3) draw_batch_end();
  if (mode == 3 && !one_colour && cells && visible == 1) cell_boxes(view, s);
}

}  // namespace

void solid_draw_set_selecting(int on) { selecting = on ? 1 : 0; }
int solid_draw_selecting() { return selecting; }

int solid_display_mode(const SOLID* s, int* normals, int* visible_value, int* cells) {
  int n = ecran_opt_axe, v = ecran_opt_visible, c = ecran_opt_collision;
  int mode = -1;
  if (s && s->display_mode != -2) {
    // Picking wins over the solid's own mode, and a negative own mode other than -2 falls back to
    // the menu's option; a result outside 0 to 3 becomes wire.
    mode = selecting ? 0 : (s->display_mode >= 0 ? s->display_mode : ecran_opt_aspect);
    if (mode < 0 || mode > 3) mode = 0;
    if (mode == 0 && s->wire_count == 0 && s->facet_count > 0) {
      mode = 3;
      n = c = 0;
    }
  }
  if (normals) *normals = n;
  if (visible_value) *visible_value = v;
  if (cells) *cells = c;
  return mode;
}

void elem_draw(const ELEMENT* e, const ECRAN* view) {
  if (!e || e->kind == ELEM_FREE) return;
  solid_draw(&e->solid, view, e);
}

void solid_draw(const SOLID* s, const ECRAN* view, const ELEMENT* e) {
  if (s) draw(s, view, e, -1);
}

void solid_draw_colour(const SOLID* s, const ECRAN* view, const ELEMENT* e, uint32_t colour) {
  // Clearing the top bit keeps the colour from ever being -1, the mark for own colours: 0xFFFFFFFF
  // becomes 0x7FFFFFFF.
  if (s) draw(s, view, e, static_cast<int>(colour & 0x7FFFFFFF));
}

int solid_draw_wire_run(const ECRAN* view, const SOLID* s, const FILAIRE* first, int colour) {
  if (!view || !s || !s->wires || !first || first < s->wires || first >= s->wires + s->wire_count)
    return 0;
  const FILAIRE* end = s->wires + s->wire_count;
  float prev[3] = {0, 0, 0};
  bool started = false;
  for (const FILAIRE* w = first; w < end; w++) {
    const int used = static_cast<int>(w - first);
    // A marker closes an unfinished run and is left for the caller: met at offset 3 it returns 2,
    // and the caller's own step then lands on it.
    if (w->code > FIL_LAST) return used > 0 ? used - 1 : 0;
    float p[3];
    const bool ok = point_ok(s, w->index);
    if (ok) screen_of(view, s, s->points[w->index], p);
    if (w->code == FIL_POINT) {
      if (ok) draw_cross(p, record_colour(*w, colour));
      return used;
    }
    // A record naming no existing point is skipped and prev kept, so the next good point joins to
    // the last good one.
    if (ok) {
      if (w->code != FIL_FIRST && started) draw_line(prev, p, record_colour(*w, colour), 1.0f);
      for (int c = 0; c < 3; c++) prev[c] = p[c];
      started = true;
    }
    if (w->code == FIL_LAST) return used;
  }
  return static_cast<int>(end - first) - 1;
}

void solid_draw_facet_shaded(const ECRAN* view, const SOLID* s, const FACETTE* f, uint32_t colour) {
  const int n = corners(s, f, true);
  if (!n || !view) return;
  float v[4][4];
  for (int k = 0; k < n; k++) {
    screen_of(view, s, s->points[f->points[k]], v[k]);
    float nw[3];
    solid_dir_to_world(s, s->normals[f->normals[k]], nw);
    // The fourth component carries the light value at the vertex, taken from the normal turned
    // into the world.
    v[k][3] = ecran_eclairement(view, nw);
  }
  draw_polygon_shaded(n, v, static_cast<int>(colour));
}

void solid_draw_facet_flat(const ECRAN* view, const SOLID* s, const FACETTE* f, uint32_t colour) {
  const int n = corners(s, f, false);
  if (!n || !view) return;
  float v[4][4];
  for (int k = 0; k < n; k++) {
    screen_of(view, s, s->points[f->points[k]], v[k]);
    v[k][3] = 1.0f;
  }
  draw_polygon_hidden(n, v, static_cast<int>(colour));
}

void solid_draw_facet_edges(const ECRAN* view, const SOLID* s, const FACETTE* f, uint32_t colour,
                            int with_normals) {
  // Normals are not checked here, so one bad normal index does not cost the outline:
  // solid_draw_normal tests the index itself.
  const int n = corners(s, f, false);
  if (!n || !view) return;
  float p[4][3];
  for (int k = 0; k < n; k++) {
    float w[3];
    solid_point_to_world(s, s->points[f->points[k]], w);
    ecran_projeter(view, w, p[k]);
    if (with_normals) solid_draw_normal(view, s, w, p[k], static_cast<int>(f->normals[k]));
  }
  // prev starts at the last vertex, so the closing side comes first: for a triangle 2-0, 0-1, 1-2.
  for (int k = 0, prev = n - 1; k < n; prev = k++) draw_line(p[prev], p[k], static_cast<int>(colour), 1.0f);
}

void solid_draw_normal(const ECRAN* view, const SOLID* s, const float world[3],
                       const float screen[3], int normal) {
  if (!view || !s || !s->normals || normal < 0 || normal >= s->normal_count) return;
  float d[3], tip[3], t[3];
  solid_dir_to_world(s, s->normals[normal], d);
  // The length is added in the world before projecting, so it is measured in world units and not
  // in pixels.
  for (int c = 0; c < 3; c++) tip[c] = world[c] + startdef_axis_length * d[c];
  ecran_projeter(view, tip, t);
  draw_line(screen, t, ui_colours.axis, 1.0f);
}

void solid_draw_segment(const ECRAN* view, const SOLID* s, const float segment[6], uint32_t colour) {
  if (!view || !s || !segment) return;
  float a[3], b[3];
  screen_of(view, s, segment, a);
  screen_of(view, s, segment + 3, b);
  draw_line(a, b, static_cast<int>(colour), 1.0f);
}
