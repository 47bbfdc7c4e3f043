// The ten element slots: the workpieces, fixtures and stocks that stand on
// the machine, one model per slot, with a current slot.
#pragma once
#include <cstdint>

enum { ELEM_SLOT_COUNT = 10, ELEM_NAME_SIZE = 256, ELEM_LAYERS = 257, ELEM_PROGS = 50 };

// Kinds of element.
enum : int32_t {
  ELEM_FREE = 0, ELEM_BOX = 1, ELEM_IGES = 2, ELEM_CADDS = 3, ELEM_STL_ASCII = 4,
  ELEM_STL_BINARY = 5, ELEM_TUBE = 6, ELEM_REVOLUTION = 7, ELEM_STOCK_FILE = 8, ELEM_BAR = 9,
};

struct ENTITE;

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
  float* frames;                  // 12 floats per frame
  float position[3];              // offset on the table
  float angles[3];                // rotations about X, Y, Z in degrees
  float steps[6];                 // jog steps of the position dialog
  int32_t collision;              // 1: takes part in collision tests
  int32_t progs[ELEM_PROGS];      // machined programs, -1 free
  int32_t table;                  // machine table that carries the element
};

// The slot i (0 to 9); a negative i gives the current slot; null above 9.
ELEMENT* elem_slot(int i);
// i >= 0 makes slot i current; -1 the first free slot among 0..8 (9 when
// none); other negative values change nothing. Returns the current slot.
int elem_set_current(int i);
// Empties a slot: kind 0, no entities or frames, placement 0, steps 10.0,
// collision flag 1, facetting tolerance = the model tolerance, the 50
// machined programs free, table 0.
void elem_init(ELEMENT* e);
// Frees what the slot holds, then empties it as elem_init does.
void elem_free(ELEMENT* e);
