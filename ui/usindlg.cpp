// The Machining menu's handler: the entries of the popup that the menu bar
// builds, the File, Checking and comparison sub-menus it opens itself, and
// the items of its windows, dispatched on the item id.
#include "ui/usindlg.h"

#include <cstdio>
#include <cstring>

#include "base/msg.h"
#include "base/ui_hooks.h"
#include "geometry/elem_slot.h"
#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "stock/trajet_usiner.h"
#include "stock/usi3_grid.h"
#include "stock/usi_compare.h"
#include "stock/usi_init.h"
#include "stock/usi_mat.h"
#include "stock/usi_stock.h"
#include "toolkit/file_browse.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_menu.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"
#include "ui/ui_message.h"
#include "ui/usindlg_share.h"
#include "view/ecran_view.h"

// Turns clicks on menu entries and window items into operations on the current stock. usindlg_cb
// switches on the item id, with the current slot read at entry; an id without a case goes to
// usindlg_rough_cb, then to the toolkit's default callback. Sub-menus are filled when their entry
// is clicked, and a program's number travels in its entry's row until the next click brings it
// back here. Cases that close the popup first copy what they need from its item. While
// usindlg_measure_win is not -1, no new measurement or comparison starts.
int usindlg_measure_win = -1;

namespace {

// The current slot's stock exists, or its cell grid stands for it.
bool current_rough() {
  int slot = elem_set_current(-2);
  BRUT3D* s = usi_stock_get(slot);
  // A slot whose stock is missing or in state 0 still passes when it has a cell grid.
  return (s && s->state != 0) || usi3_grid_exists(slot);
}

// A sub-menu under the entry: a holder hanging from the popup the entry is
// in, filled by fill, linked to the entry.
void sub_menu(int window, ITEM* item, void (*fill)(int holder)) {
  int holder = win_create_child(window, 0, 0, 1, 1, TK_WIN_POPUP);
  fill(holder);
  // The holder may have moved the item's array: find the entry again.
  WINDOW* w = tk_win(window);
  for (int i = 0; w && i < w->nitems; i++)
    if (&w->items[i] == item) win_popup_build(window, holder, &w->items[i], usindlg_cb);
}

void fill_channels(int holder) {
  int progs[MACH_PROG_MAX];
  int n = trajet_liste_progs(progs, nullptr, 0);
  CN* m = mach_cn_current();
  // Without a current machine, -1 is meant to match no program, so no entry is marked.
  int cur = m ? m->prog_cur : -1;
  for (int i = 0; i < n; i++) {
    char name[TRAJET_NOM_SIZE] = "";
    trajet_nom_prog(progs[i], name);
    int at = tk_add_item(holder, name, nullptr, 0, USI_ID_CHANNEL, 0);
    tk_item_row(holder, at, progs[i]);
    if (progs[i] == cur) tk_item_set_data(holder, at, 1);
  }
}

void fill_checking(int holder) {
  tk_add_item(holder, msg_text(18, 23), nullptr, 0, USI_ID_THICKNESS, 0);
  tk_add_item(holder, msg_text(18, 24), nullptr, 0, USI_ID_DIAMETER, 0);
  tk_add_item(holder, msg_text(18, 62), nullptr, 0, USI_ID_AXIS_DISTANCE, 0);
}

void save_material(int window) {
  usindlg_close_popup(window);
  int slot = elem_set_current(-2);
  BRUT3D* s = usi_stock_get(slot);
  if (!s || s->state == 0) {
    usindlg_refuse(18, 30);
    return;
  }
  ui_message(msg_text(18, 31));
  char path[256];
  usi_default_dir(path, sizeof path);
  // Writes only when the prompt returns 0 and leaves a path that is not empty; path starts out as
  // the default directory.
  if (file_prompt(path, sizeof path, 20, 20, msg_text(18, 29), "*.mat") == 0 && path[0])
    usi_mat_write(slot, path);
}

// The reference of the comparison from the entry's slot, then the window.
void compare_with(int window, ITEM* item) {
  // Read before the popup closes, since the item belongs to it.
  int model = item->row;
  usindlg_close_popup(window);
  if (usindlg_measure_win >= 0) return;
  BRUT3D* m = usi_stock_get(elem_set_current(-2));
  if (!m || m->state == 0) {
    usindlg_refuse(18, 5);
    return;
  }
  // Only a result of 0 opens the comparison window; the redraw below runs either way.
  if (usi_compare_run(usindlg_cn(), model) == 0) {
    ecran_vue_memo(0, 1);
    usindlg_solids(m);
  }
  usindlg_redraw();
}

// A threshold field of the comparison window read and shown again.
void threshold(ITEM* item, float* value) {
  float v = 0;
  // Text that does not start with a number leaves the value alone, and the field then shows the
  // old one again. Typing 0.12345 stores that value but displays 0.123.
  if (item->value && std::sscanf(item->value, "%f", &v) == 1) *value = v;
  char text[32];
  std::snprintf(text, sizeof text, "%7.3f", static_cast<double>(*value));
  win_item_set_text(item, text);
  usindlg_redraw();
}

}  // namespace

void usindlg_cb(int window, ITEM* item, int x, int y) {
  if (!item) return;
  int slot = elem_set_current(-2);
  switch (item->id) {
    case USI_ID_SUPPRESS:
      usi_stock_free(usi_stock_get(slot));
      ecran_mode(1);
      usindlg_redraw();
      usindlg_close_popup(window);
      return;
    case USI_ID_ROUGH:
      usindlg_close_popup(window);
      if (ecran_mode(-1) == 0) {
        usindlg_refuse(18, 4);
        return;
      }
      usindlg_rough();
      return;
    case USI_ID_SLOT: {
      int row = item->row;
      usindlg_close_popup(window);
      // The slot changes before the display call, which takes no slot and so depends on the
      // current one.
      elem_set_current(row);
      usindlg_machining_display();
      usindlg_redraw();
      return;
    }
    case USI_ID_ALL:
      // Tested before the popup closes, so a refusal leaves the menu open.
      if (usi_path_count(slot) <= 0) {
        usindlg_refuse(18, 6);
        return;
      }
      usindlg_close_popup(window);
      usindlg_reprocess(slot);
      return;
    case USI_ID_FILE:
      if (!current_rough()) {
        usindlg_refuse(18, 5);
        return;
      }
      // With no programs there would be nothing to list, so no empty sub-menu opens.
      if (trajet_liste_progs(nullptr, nullptr, 0) == 0) return;
      ui_message(msg_text(18, 43));
      // The popup stays open here because the sub-menu hangs from it.
      sub_menu(window, item, fill_channels);
      return;
    case USI_ID_CHANNEL: {
      int channel = item->row;
      usindlg_close_popup(window);
      trajet_usiner(slot, channel, 1, 1);
      return;
    }
    case USI_ID_THICKNESS:
    case USI_ID_DIAMETER:
    case USI_ID_AXIS_DISTANCE: {
      int id = item->id;
      usindlg_close_popup(window);
      if (slot < 0) return;
      if (id == USI_ID_THICKNESS) usindlg_thickness();
      else if (id == USI_ID_DIAMETER) usindlg_diameter();
      else usindlg_axis_distance();
      return;
    }
    case USI_ID_MEASURE_END:
      usindlg_close();
      return;
    case USI_ID_AXIS_RESET:
      usimes_axis_reset(window);
      return;
    case USI_ID_ALERTS:
      usindlg_close_popup(window);
      usindlg_alerts();
      return;
    case USI_ID_CHECKING:
      if (slot >= 0) sub_menu(window, item, fill_checking);
      return;
    case USI_ID_SAVE:
      save_material(window);
      return;
    case USI_ID_COMPARISON:
      usindlg_select_element(window, item);
      return;
    case USI_ID_COMPARE_SLOT:
      compare_with(window, item);
      return;
    case USI_ID_SHOW_REF:
    case USI_ID_SHOW_PLUS:
    case USI_ID_SHOW_MINUS:
      tk_event_default_cb(window, item, x, y);
      // Read after the default callback, which handles the click on the check box. The three ids
      // must stay consecutive and in the order of the flags: 722 - 721 gives index 1.
      usi_compare_flags[item->id - USI_ID_SHOW_REF] = item->choice != 0;
      usindlg_redraw();
      return;
    case USI_ID_CART_LOW:
      threshold(item, &usi_cart_low);
      return;
    case USI_ID_CART_HIGH:
      threshold(item, &usi_cart_high);
      return;
    case USI_ID_COMPARE_END:
      // Frees both comparison stocks and returns to idle.
      usi_compare_end();
      // A handle left set after the window is gone would block later measurements and comparisons.
      if (usindlg_measure_win == window) usindlg_measure_win = -1;
      win_destroy(window);
      usindlg_redraw();
      return;
    default:
      break;
  }
  // A nonzero return means the id was handled there, and the default callback is skipped.
  if (usindlg_rough_cb(window, item, x, y)) return;
  tk_event_default_cb(window, item, x, y);
}
