#include "toolkit/tk_item.h"

#include <cstdlib>

#include "toolkit/platform/plat_win.h"
#include "toolkit/tk_win.h"

void win_items_free(int window) {
  WINDOW* w = tk_win(window);
  if (!w || !w->items) {
    if (w) w->nitems = 0;
    return;
  }
  // Stale handles are harmless: a control that went with its window is skipped.
  for (int i = 0; i < w->nitems; i++) {
    ITEM& it = w->items[i];
    plat_win_destroy(it.button_ctl);
    plat_win_destroy(it.field_ctl);
    std::free(it.label);
    std::free(it.value);
  }
  std::free(w->items);
  w->items = nullptr;
  w->nitems = 0;
}

ITEM* tk_item_by_id(int window, int id) {
  WINDOW* w = tk_win(window);
  if (!w || !w->used) return nullptr;
  for (int i = 0; i < w->nitems; i++)
    if (w->items[i].id == id) return &w->items[i];
  return nullptr;
}
