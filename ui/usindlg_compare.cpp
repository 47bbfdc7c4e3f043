// The comparison of the machined stock with a model (the element pop-up and
// the comparison window), the closing of the measurement or comparison
// window, and the memory shown while a cell grid is built.
#include <cstdio>

#include "base/msg.h"
#include "base/ui_hooks.h"
#include "base/usi_hooks.h"
#include "display/ecran_mouse.h"
#include "geometry/elem_slot.h"
#include "stock/usi3_grid.h"
#include "stock/usi_compare.h"
#include "stock/usi_init.h"
#include "stock/usi_stock.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_menu.h"
#include "toolkit/tk_win.h"
#include "ui/ui_main.h"
#include "ui/ui_message.h"
#include "ui/usindlg.h"
#include "ui/usindlg_share.h"

namespace {

// A slot that holds a model the stock can be compared with.
bool model_slot(int slot) {
  ELEMENT* e = elem_slot(slot);
  return e && e->kind != ELEM_FREE && e->kind != ELEM_STOCK_FILE;
}

// Shown when it moved by a mebibyte since it was last shown, or fell to 0:
// a grid grows its cells' arrays millions of times.
size_t g_shown = 0;

void alloc_show_bytes(size_t bytes) {
  size_t moved = bytes > g_shown ? bytes - g_shown : g_shown - bytes;
  if (moved < (size_t{1} << 20) && bytes != 0) return;
  g_shown = bytes;
  char text[160];
  std::snprintf(text, sizeof text, "%s : %zu", msg_text(19, 1), bytes);
  WINDOW* bar = tk_win(ui_win_status);
  if (bar && bar->used) {
    if (ITEM* field = tk_item_at(ui_win_status, 0)) win_item_set_text(field, text);
    win_redraw(ui_win_status);
  } else {
    std::printf("%s\n", text);
  }
}

[[maybe_unused]] const bool g_hooked = (usi_hook_measure_close(usindlg_close), usi_hook_alloc_show(alloc_show_bytes), true);

}  // namespace

void usindlg_select_element(int window, ITEM* item) {
  bool any = false;
  for (int i = 0; i < ELEM_SLOT_COUNT - 1; i++) any = any || model_slot(i);
  if (!any) return;
  ui_message(msg_text(18, 40));
  int holder = win_create_child(window, 0, 0, 1, 1, TK_WIN_POPUP);
  int current = elem_set_current(-2);
  for (int i = 0; i < ELEM_SLOT_COUNT - 1; i++) {
    char name[ELEM_LABEL_SIZE] = "";
    elem_name(i, name);
    int at = tk_add_item(holder, name, nullptr, 0, USI_ID_COMPARE_SLOT, 0);
    tk_item_row(holder, at, i);
    tk_item_show(holder, at, model_slot(i));
    if (i == current) tk_item_set_data(holder, at, 1);
  }
  WINDOW* w = tk_win(window);
  for (int i = 0; w && i < w->nitems; i++)
    if (&w->items[i] == item) win_popup_build(window, holder, &w->items[i], usindlg_cb);
}

void usindlg_solids(BRUT3D*) {
  int form = usindlg_form_new();
  const int checks[3] = {46, 47, 48};
  for (int k = 0; k < 3; k++) {
    int at = tk_add_item(form, msg_text(18, checks[k]), nullptr, 0, USI_ID_SHOW_REF + k, TK_ITEM_CHECK);
    tk_item_at(form, at)->choice = usi_compare_flags[k] ? 1 : 0;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%7.3f", static_cast<double>(usi_cart_low));
  tk_add_item(form, msg_text(18, 49), text, 10, USI_ID_CART_LOW, TK_ITEM_EDIT | TK_ITEM_FOCUS);
  std::snprintf(text, sizeof text, "%7.3f", static_cast<double>(usi_cart_high));
  tk_add_item(form, msg_text(18, 50), text, 10, USI_ID_CART_HIGH, TK_ITEM_EDIT | TK_ITEM_FOCUS);
  tk_add_item(form, msg_text(18, 19), nullptr, 0, USI_ID_COMPARE_END, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  usindlg_form_show(form, 0, 700, msg_text(18, 51));
  usindlg_measure_win = form;
  usindlg_redraw();
}

void usindlg_close() {
  if (usindlg_measure_win < 0) return;
  int w = usindlg_measure_win;
  usindlg_measure_win = -1;
  // The comparison window gone, the comparison ends with it: mode 5 left
  // standing would keep the menus shut.
  if (tk_item_by_id(w, USI_ID_COMPARE_END)) usi_compare_end();
  usimes_forget();
  win_destroy(w);
}

void usindlg_alloc_show(const USI3GRID* grid) {
  if (grid) alloc_show_bytes(grid->bytes);
}
