#include "geometry/elem_slot.h"

#include <cstdlib>

#include "base/main_settings.h"
#include "stock/usi_stock.h"

namespace {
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
    for (int k = 0; k < ELEM_SLOT_COUNT - 1; k++)
      if (g_slots[k].kind == ELEM_FREE) {
        g_current = k;
        break;
      }
  }
  return g_current;
}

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
  for (int32_t& p : e->progs) p = -1;
  e->table = 0;
  if (e >= g_slots && e < g_slots + ELEM_SLOT_COUNT) usi_stock_reset(usi_stock_get(int(e - g_slots)));
}

void elem_free(ELEMENT* e) {
  if (!e) return;
  // Entity bodies come only with the model readers; the list and the frames
  // are plain blocks.
  std::free(e->entities);
  std::free(e->frames);
  if (e >= g_slots && e < g_slots + ELEM_SLOT_COUNT) usi_stock_free(usi_stock_get(int(e - g_slots)));
  elem_init(e);
}
