// Picking of an element's entities and vertices in screen space: the wire
// records of the element's solid projected through a view, points within 6
// pixels, segments within 6 pixels of their perpendicular; the nearest is
// the pick, and for a polyline the half of its length the click lies in.
// The highlight's geometry (the curve under a pick, the arrow along it) is
// here too; drawing it is the graphic area's.
#pragma once
#include <cstdint>

struct ECRAN;
struct SOLID;

// One pick: slot, wire index of the entity marker that opens the entity
// (-1 none), side 0 point or undecided, 2 surfaces asked for, 1 first half
// of a polyline, -1 second half.
struct ELEM_PICK {
  int32_t slot;
  int32_t wire;
  int32_t side;
};

enum { ELEM_PICK_HITS = 10 };
constexpr float ELEM_PICK_REACH = 6.0f;
// Kinds that count as surfaces, and the edge kind.
constexpr uint32_t ELEM_PICK_SURFACES = 32 | 64 | 128 | 256 | 512 | 8192;
constexpr uint32_t ELEM_PICK_EDGES = 2048;

// The entities of the slot's solid near (x, y) among kinds (0 all): the
// number of hits written (at most ELEM_PICK_HITS); out the nearest,
// out_point its world position. visible: the entities' visible flag that
// counts (the display option of shown or hidden entities).
int solid_pick(const ECRAN* view, uint32_t kinds, int slot, int x, int y, ELEM_PICK* out, float out_point[3],
               ELEM_PICK hits[ELEM_PICK_HITS], int visible);
// 1 when a wire point (or, without wires, a facet vertex) of the solid
// lies within 6 pixels: the nearest one's world position in out.
int solid_pick_point(const ECRAN* view, const SOLID* s, int x, int y, float out[3]);
// The curve under an entity marker: the entity's kind and body; for a face
// whose marker is followed by loop and edge markers, that edge's curve, the
// face in *face. Null with kind 0 when wire is no marker of the slot.
void* elem_wire_curve(int slot, int wire, uint32_t* kind, void** face);
// The arrow of a polyline pick: its world foot (the curve at the middle of
// its range) and unit screen direction, times side. 0 when there is none.
int elem_pick_arrow(const ECRAN* view, int slot, int wire, int side, float foot[3], float dir[2]);
// The facet whose vertex is nearest (x, y) within 6 pixels among facets of
// visible entities; -1 none.
int solid_pick_facet(const ECRAN* view, int slot, int x, int y);
