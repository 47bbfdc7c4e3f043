// Picking on the projected wire records of an element's solid.
//
// The views still live with the display; the projection is the one call
// made upward (ecran_projeter).
#include "display/elem_pick.h"

#include <cmath>
#include <cstdio>

#include "view/ecran_proj.h"
#include "geometry/elem_slot.h"
#include "geometry/ent_curve.h"
#include "geometry/ent_surf.h"

namespace {

// The solid's placement gives world, then the view gives screen. The index is not checked here, so
// callers run valid_point first.
void screen_of(const ECRAN* view, const SOLID* s, int32_t point, float world[3], float screen[3]) {
  solid_point_to_world(s, s->points[point], world);
  ecran_projeter(view, world, screen);
}

float dist2d(const float a[3], int x, int y) {
  float dx = a[0] - (float)x, dy = a[1] - (float)y;
  return std::sqrt(dx * dx + dy * dy);
}

bool has_hit(const ELEM_PICK* hits, int n, int wire) {
  for (int i = 0; i < n; i++)
    if (hits[i].wire == wire) return true;
  return false;
}

bool valid_point(const SOLID* s, int32_t i) { return i >= 0 && i < s->point_count; }

}  // namespace

// Walks the wire records in order. An entity marker decides whether the records after it count and
// which marker index (cur) they report; the points and segments that follow are measured on
// screen. The walk ends once hits is full.
int solid_pick(const ECRAN* view, uint32_t kinds, int slot, int x, int y, ELEM_PICK* out, float out_point[3],
               ELEM_PICK hits[ELEM_PICK_HITS], int visible) {
  out->slot = slot;
  out->wire = -1;
  out->side = 0;
  ELEMENT* e = elem_slot(slot);
  if (!e) return 0;
  const SOLID* s = &e->solid;
  bool list = e->entities && e->entity_count > 0;
  bool surf_mask = (kinds & ELEM_PICK_SURFACES) != 0, edge_mask = (kinds & ELEM_PICK_EDGES) != 0;
  bool pickable = false, hit_flag = false, pick_flag = false;
  int vis = 1, cur = -1, prev_entity = -1, n = 0;
  // Starts above ELEM_PICK_REACH, so the first record in reach also becomes the pick; after that
  // only a strictly nearer one replaces it.
  float best = 7.0f, walked = 0, along = 0;
  float pw[3] = {0, 0, 0}, ps[3] = {0, 0, 0};
  for (int w = 0; w < s->wire_count && n < ELEM_PICK_HITS; w++) {
    const FILAIRE& r = s->wires[w];
    if (r.code == FIL_ENTITY) {
      int idx = r.index;
      bool known = list && idx >= 0 && idx < e->entity_count;
      // A marker whose index lies outside the entity list counts as visible, but can be picked
      // only when no kinds are asked for or the element has no list.
      vis = known ? e->entities[idx].visible : 1;
      if (kinds == 0 || !list) {
        pickable = true;
        cur = w;
      } else if (!known) {
        pickable = false;
      } else {
        uint32_t kind = e->entities[idx].kind;
        if (!(kind & ELEM_PICK_SURFACES)) {
          pickable = (kind & kinds) != 0;
          if (pickable) cur = w;
        } else if (surf_mask) {
          // All outlines of one face are one entity.
          pickable = true;
          // cur stays on the first marker of a row with the same index, which is where
          // elem_pick_highlight must start to reach every outline.
          if (idx != prev_entity) cur = w;
        } else if (edge_mask) {
          pickable = true;
          cur = w;
        } else {
          pickable = false;
        }
      }
      prev_entity = idx;
      continue;
    }
    // r.index is used as a point number only for codes up to FIL_LAST; a marker's index must not
    // reach screen_of.
    if (r.code > FIL_LAST || !pickable || vis != visible || !valid_point(s, r.index)) continue;
    float world[3], scr[3];
    screen_of(view, s, r.index, world, scr);
    if (r.code == FIL_POINT) {
      float d = dist2d(scr, x, y);
      if (d < ELEM_PICK_REACH) {
        if (!has_hit(hits, n, cur)) hits[n++] = {slot, cur, 0};
        if (d < best) {
          best = d;
          *out = {slot, cur, 0};
          for (int k = 0; k < 3; k++) out_point[k] = world[k];
        }
      }
      continue;
    }
    if (r.code == FIL_FIRST) {
      // walked is the screen length of the polyline so far, along the length at the click's foot.
      // Both restart with each polyline, as do the flags telling which picks still wait for a
      // side.
      walked = 0, along = 0;
      hit_flag = pick_flag = false;
    } else {
      float cp[2] = {scr[0] - ps[0], scr[1] - ps[1]};
      float L = std::sqrt(cp[0] * cp[0] + cp[1] * cp[1]);
      if (L > 0.001f) {
        float kp[2] = {(float)x - ps[0], (float)y - ps[1]};
        // t is the click's projection on the segment, kd its distance from the segment's start,
        // and the perpendicular follows by Pythagoras. Segment (0,0) to (10,0), click (4,3): t =
        // 4, kd = 5, d = sqrt(25 - 16) = 3, a hit. The test t <= kd and the fmax keep rounding
        // from giving a negative root.
        float t = (kp[0] * cp[0] + kp[1] * cp[1]) / L;
        float kd = std::sqrt(kp[0] * kp[0] + kp[1] * kp[1]);
        if (t >= 0 && t <= L && t <= kd) {
          float d = std::sqrt(std::fmax(kd * kd - t * t, 0.0f));
          if (d < ELEM_PICK_REACH) {
            if (!has_hit(hits, n, cur)) {
              hits[n++] = {slot, cur, surf_mask ? 2 : 0};
              if (!surf_mask) hit_flag = true;
              along = walked + t;
            }
            if (d < best) {
              best = d;
              *out = {slot, cur, surf_mask ? 2 : 0};
              if (!surf_mask) pick_flag = true;
              for (int k = 0; k < 3; k++) out_point[k] = pw[k] + (world[k] - pw[k]) * t / L;
            }
          }
        }
        walked += L;
      }
      if (r.code == FIL_LAST && walked > 0.001f && along >= 0) {
        // The side has to wait until the whole length is known. With 40 pixels walked and the
        // click 10 along, 0.25 gives side 1; at 30 along, 0.75 gives -1.
        int side = along / walked < 0.5f ? 1 : -1;
        if (hit_flag && n > 0) hits[n - 1].side = side;
        if (pick_flag) out->side = side;
      }
    }
    for (int k = 0; k < 3; k++) pw[k] = world[k], ps[k] = scr[k];
  }
  return n;
}

int solid_pick_point(const ECRAN* view, const SOLID* s, int x, int y, float out[3]) {
  // With best starting at the reach and a strict test, the first of two equally near points wins,
  // and out keeps its old content when nothing is in reach.
  float best = ELEM_PICK_REACH;
  int found = 0;
  auto consider = [&](int32_t p) {
    if (!valid_point(s, p)) return;
    float world[3], scr[3];
    screen_of(view, s, p, world, scr);
    float d = dist2d(scr, x, y);
    if (d < best) {
      best = d;
      found = 1;
      for (int k = 0; k < 3; k++) out[k] = world[k];
    }
  };
  if (s->wire_count > 0) {
    for (int w = 0; w < s->wire_count; w++)
      if (s->wires[w].code <= FIL_LAST) consider(s->wires[w].index);
  } else {
    for (int f = 0; f < s->facet_count; f++)
      for (int v = 0; v < s->facets[f].count && v < 4; v++) consider((int32_t)s->facets[f].points[v]);
  }
  return found;
}

void* elem_wire_curve(int slot, int wire, uint32_t* kind, void** face) {
  *kind = 0;
  if (face) *face = nullptr;
  ENTITE* ent = elem_wire_entity(slot, wire);
  if (!ent || !ent->body) return nullptr;
  *kind = ent->kind;
  if (ent->kind != ENT_FACE) return ent->body;
  auto* f = (ENT_FACE_BODY*)ent->body;
  if (face) *face = f;
  const SOLID& s = elem_slot(slot)->solid;
  // Loop and edge numbers come from the wires: checked against the face.
  if (wire + 2 < s.wire_count && s.wires[wire + 1].code == FIL_LOOP && s.wires[wire + 2].code == FIL_EDGE) {
    int l = s.wires[wire + 1].index, k = s.wires[wire + 2].index;
    if (f->loops && l >= 0 && l < f->loop_count && f->loops[l].edges && k >= 0 && k < f->loops[l].edge_count) {
      const ENT_EDGE_BODY& edge = f->loops[l].edges[k];
      *kind = (uint32_t)edge.curve_kind;
      return edge.curve;
    }
  }
  return ent->body;
}

int elem_pick_arrow(const ECRAN* view, int slot, int wire, int side, float foot[3], float dir[2]) {
  if (side != 1 && side != -1) return 0;
  uint32_t kind = 0;
  void* face = nullptr;
  void* curve = elem_wire_curve(slot, wire, &kind, &face);
  if (!curve || !(kind & (ENT_LINE | ENT_ARC | ENT_BSPLINE | ENT_POLYLINE))) return 0;
  const SOLID* s = &elem_slot(slot)->solid;
  float r[2] = {0, 0}, pts[3][3];
  ent_curve_range_f((int)kind, curve, r);
  // Middle, a little ahead and a little behind: for a curve range of 0 to 10 the parameters are 5,
  // 5.5 and 4.5.
  const float at[3] = {0.5f, 0.55f, 0.45f};
  for (int i = 0; i < 3; i++) {
    float p[3] = {0, 0, 0};
    ent_curve_point_f((int)kind, curve, r[0] + (r[1] - r[0]) * at[i], p);
    // An edge's curve gives surface parameters, not a point in space: they are copied to uv, and
    // the surface writes the real point over p.
    if (face) {
      auto* f = (const ENT_FACE_BODY*)face;
      float uv[2] = {p[0], p[1]};
      ent_surf_point_f(f->surface_kind, f->surface, uv[0], uv[1], p);
    }
    solid_point_to_world(s, p, pts[i]);
  }
  float tip[3], a[3], b[3];
  // The tip is the middle moved by the chord from behind to ahead, which approximates the tangent
  // where the curve bends.
  for (int k = 0; k < 3; k++) tip[k] = pts[0][k] + pts[1][k] - pts[2][k];
  ecran_projeter(view, pts[0], a);
  ecran_projeter(view, tip, b);
  float d[2] = {b[0] - a[0], b[1] - a[1]};
  float len = std::sqrt(d[0] * d[0] + d[1] * d[1]);
  // A curve seen end on projects foot and tip to one place and leaves no direction to normalise.
  if (len < 1e-4f) return 0;
  for (int k = 0; k < 3; k++) foot[k] = pts[0][k];
  dir[0] = side * d[0] / len;
  dir[1] = side * d[1] / len;
  return 1;
}

int solid_pick_facet(const ECRAN* view, int slot, int x, int y) {
  ELEMENT* e = elem_slot(slot);
  if (!e) return -1;
  const SOLID* s = &e->solid;
  float best = ELEM_PICK_REACH;
  int found = -1;
  for (int f = 0; f < s->facet_count; f++) {
    const FACETTE& fc = s->facets[f];
    int ent = fc.entity;
    // Facets of a hidden entity are passed over; a facet whose index has no entry in the list
    // stays pickable.
    if (ent >= 0 && e->entities && ent < e->entity_count && !e->entities[ent].visible) continue;
    for (int v = 0; v < fc.count && v < 4; v++) {
      if (!valid_point(s, (int32_t)fc.points[v])) continue;
      float world[3], scr[3];
      screen_of(view, s, (int32_t)fc.points[v], world, scr);
      float d = dist2d(scr, x, y);
      if (d < best) best = d, found = f;
    }
  }
  if (found >= 0) {
    const FACETTE& fc = s->facets[found];
    std::printf("facette =  %d n = %d ent %d\n", found, fc.count, fc.entity);
    for (int v = 0; v < fc.count && v < 4; v++) {
      const float* p = s->points[fc.points[v]];
      std::printf("    I = %d X = %f Y= %f Z= %f\n", (int)fc.points[v], p[0], p[1], p[2]);
    }
  }
  return found;
}
