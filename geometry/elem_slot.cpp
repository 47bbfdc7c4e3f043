/*
 * Keeps the table of element slots and the current slot, and gives the rest of the program
 * pointers into that table. elem_init writes the empty state without freeing anything; elem_free
 * releases what an element owns and then calls elem_init, so a filled slot must go through
 * elem_free before it is reused. Both also reset or free the stock and grid kept under the same
 * slot number. The name and list functions only read the table.
 */
#include "geometry/elem_slot.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/main_settings.h"
#include "base/util_mem.h"
#include "base/util_path.h"
#include "stock/usi3_grid.h"
#include "stock/usi_stock.h"

namespace {
// Static storage starts zeroed, so every kind reads ELEM_FREE (0) even before elem_init has run.
ELEMENT g_slots[ELEM_SLOT_COUNT];
int g_current = 0;
}  // namespace

ELEMENT* elem_slot(int i) {
  if (i < 0) i = g_current;
  if (i >= ELEM_SLOT_COUNT) return nullptr;
  return &g_slots[i];
}

int elem_set_current(int i) {
  if (i >= 0) {
    if (i < ELEM_SLOT_COUNT) g_current = i;
  } else if (i == -1) {
    g_current = ELEM_SLOT_COUNT - 1;
    // The last slot is left out of the search and serves as the fallback: with slots 0 to 8 taken,
    // g_current stays 9.
    for (int k = 0; k < ELEM_SLOT_COUNT - 1; k++)
      if (g_slots[k].kind == ELEM_FREE) {
        g_current = k;
        break;
      }
  }
  return g_current;
}

SOLID* elem_solid(int i) {
  ELEMENT* e = elem_slot(i);
  return e ? &e->solid : nullptr;
}

void elem_place(const float R[9], const float O[3], ELEMENT* e) { solid_place(R, O, &e->solid); }

void elem_init(ELEMENT* e) {
  if (!e) return;
  e->kind = ELEM_FREE;
  e->axis = 0;
  e->diameters[0] = 0.0f;
  e->diameters[1] = 100.0f;
  e->file_name[0] = '\0';
  for (int16_t& l : e->layers) l = 0;
  e->entities = nullptr;
  e->entity_count = 0;
  e->entity_capacity = 0;
  e->tolerance = main_tolerance[1];
  e->frame_count = 0;
  e->frame_selected = -1;
  e->frames = nullptr;
  for (int k = 0; k < 3; k++) e->position[k] = e->angles[k] = 0.0f;
  for (float& s : e->steps) s = 10.0f;
  e->collision = 1;
  solid_init(&e->solid);
  for (int32_t& p : e->progs) p = -1;
  e->table = 0;
  // Stock and grid are found by slot number, so an ELEMENT living outside g_slots has none and
  // must not reach this subtraction.
  if (e >= g_slots && e < g_slots + ELEM_SLOT_COUNT) {
    usi_stock_reset(usi_stock_get(int(e - g_slots)));
    usi3_grid_reset(usi3_grid_get(int(e - g_slots)));
  }
}

void elem_free(ELEMENT* e) {
  if (!e) return;
  // Bodies go first, as they are reachable only through the list freed next.
  for (int32_t i = 0; i < e->entity_count; i++)
    elem_ent_free(e->entities[i].kind, e->entities[i].body);
  util_free(e->entities);
  util_free(e->frames);
  solid_free(&e->solid);
  if (e >= g_slots && e < g_slots + ELEM_SLOT_COUNT) {
    usi_stock_free(usi_stock_get(int(e - g_slots)));
    usi3_grid_free(usi3_grid_get(int(e - g_slots)));
  }
  // Clears the freed pointers and counts, so a second elem_free finds an empty list.
  elem_init(e);
}

int elem_layer_shown(const ELEMENT* e, int layer) {
  if (layer < 0 || layer >= ELEM_LAYERS) return 1;
  return e->layers[layer] > 0 ? 1 : 0;
}

int elem_name(int slot, char* out) {
  // Indexed by kind, so the order must follow the ELEM_ enum.
  static const char* const tags[] = {"",      " (Bo)", " (I)", " (C)", " (Sa)",
                                     " (Sb)", " (T)",  " (R)", " (M)", " (Ba)"};
  ELEMENT* e = slot >= 0 ? elem_slot(slot) : nullptr;
  int kind = e ? e->kind : 0;
  if (out) {
    out[0] = '\0';
    if (kind >= 1 && kind <= 9) {
      const char* base = e->file_name + util_basename_pos(e->file_name);
      std::snprintf(out, ELEM_LABEL_SIZE, "%s%s", base, tags[kind]);
    }
  }
  return kind;
}

int elem_list_used(int* out_slots, char* out_names) {
  int n = 0;
  std::string names;
  for (int i = 0; i < ELEM_SLOT_COUNT - 1; i++) {
    if (g_slots[i].kind == ELEM_FREE) continue;
    if (out_slots) out_slots[n] = i;
    char name[ELEM_LABEL_SIZE];
    elem_name(i, name);
    if (n) names += '|';
    names += name;
    n++;
  }
  // The size + 1 copies the terminator, so with no slot used the caller gets an empty string.
  if (out_names) std::memcpy(out_names, names.c_str(), names.size() + 1);
  return n;
}

ENTITE* elem_wire_entity(int slot, int wire) {
  ELEMENT* e = elem_slot(slot);
  if (!e || !e->entities || wire < 0 || wire >= e->solid.wire_count) return nullptr;
  // The index counts as an entity number only when the record's code is FIL_ENTITY; it is still
  // checked against the list.
  const FILAIRE& w = e->solid.wires[wire];
  if (w.code != FIL_ENTITY || w.index < 0 || w.index >= e->entity_count) return nullptr;
  return &e->entities[w.index];
}
