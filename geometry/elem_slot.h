// The ten element slots: the workpieces, fixtures and stocks that stand on
// the machine, one model per slot, with a current slot.
#pragma once
#include <cstdint>

#include "geometry/ent_body.h"
#include "geometry/solid.h"

enum { ELEM_SLOT_COUNT = 10, ELEM_NAME_SIZE = 256, ELEM_LAYERS = 257, ELEM_PROGS = 50 };
// Room for the name of a slot with its kind tag.
enum { ELEM_LABEL_SIZE = ELEM_NAME_SIZE + 8 };

// Kinds of element.
enum : int32_t {
  ELEM_FREE = 0, ELEM_BOX = 1, ELEM_IGES = 2, ELEM_CADDS = 3, ELEM_STL_ASCII = 4,
  ELEM_STL_BINARY = 5, ELEM_TUBE = 6, ELEM_REVOLUTION = 7, ELEM_STOCK_FILE = 8, ELEM_BAR = 9,
};

// A placement frame of a model.
struct CPL {
  float R[9];
  float O[3];
};

struct ELEMENT {
  int32_t kind;
  int32_t axis;                   // tube or bar: 1 X, 2 Y, 3 Z
  float diameters[2];             // inner and outer diameter of a tube
  char file_name[ELEM_NAME_SIZE]; // model file, or the name of a box or tube
  int16_t layers[ELEM_LAYERS];    // 0 no entity, 1 shown, -1 hidden
  ENTITE* entities;
  int32_t entity_count;
  int32_t entity_capacity;
  float tolerance;                // facetting tolerance (the model tolerance)
  int32_t frame_count;
  int32_t frame_selected;         // -1 none
  CPL* frames;
  float position[3];              // offset on the table
  float angles[3];                // rotations about X, Y, Z in degrees
  float steps[6];                 // jog steps of the position dialog
  int32_t collision;              // 1: takes part in collision tests
  SOLID solid;                    // the facetted model
  int32_t progs[ELEM_PROGS];      // machined programs, -1 free
  int32_t table;                  // machine table that carries the element
  int32_t last_link;              // link of the last move cut in the stock; the machining
                                  // replay sets -1 at its start
};

// Passes done through; a move that machined (done non-zero) makes its link,
// the low 27 bits of its identification, the element's last machined link.
inline int elem_machined(ELEMENT* e, uint32_t ident, int done) {
  if (done && e) e->last_link = static_cast<int32_t>(ident & 0x7FFFFFFu);
  return done;
}

// The stock engine registers how a slot's stock is emptied (elem_init) and
// freed (elem_free); with none registered a slot has no stock to touch.
void elem_hook_stock(void (*reset)(int slot), void (*release)(int slot));

// The slot i (0 to 9); a negative i gives the current slot; null above 9.
ELEMENT* elem_slot(int i);
// i from 0 to 9 makes slot i current; -1 the first free slot among 0..8 (9
// when none); other values change nothing. Returns the current slot.
int elem_set_current(int i);
// The solid of slot i (the current slot when i < 0); null above 9.
SOLID* elem_solid(int i);
void elem_place(const float R[9], const float O[3], ELEMENT* e);
// Empties a slot: kind 0, no entities or frames, placement 0, steps 10.0,
// collision flag 1, facetting tolerance = the model tolerance, an empty
// solid, the 50 machined programs free, table 0. Frees nothing.
void elem_init(ELEMENT* e);
// Frees the entity bodies and list, the frames and the solid, then
// elem_init.
void elem_free(ELEMENT* e);
// The entity list trimmed to its count.
void elem_trim(ELEMENT* e);
// Appends an entity (body null, visible); a layer below 257 becomes shown.
// Null when the list cannot grow.
ENTITE* elem_add_entity(ELEMENT* e, uint32_t layer, uint16_t id, uint16_t kind);
// A cleared body of the kind (an array of count records for loops and
// edges; new edges run forward); null on allocation failure.
void* elem_ent_alloc(int kind, int count);
// Frees a body and what it owns; loops and edges are records of an array and
// free only what they own.
void elem_ent_free(int kind, void* body);
// A face over the whole parameter rectangle of a surface, outlined by one
// loop of four lines in parameter space.
void elem_add_face4(ELEMENT* e, int layer, uint16_t id, uint32_t surface_kind, void* surface);
// The slot's kind; out (ELEM_LABEL_SIZE bytes, when given) its file's base
// name and kind tag, empty for a free slot.
int elem_name(int slot, char* out);
// Slots 0..8 in use: their indexes (9 entries) and their names joined by
// "|" (9 ELEM_LABEL_SIZE bytes).
int elem_list_used(int* out_slots, char* out_names);
// The entity named by wire record `wire` when it is an entity marker.
ENTITE* elem_wire_entity(int slot, int wire);
// 1 when the layer's entities are facetted and drawn: flag 1, or a layer
// beyond the flag table.
int elem_layer_shown(const ELEMENT* e, int layer);
