// The hide/see dialog: entities picked in the graphic area are hidden (or
// shown again) at OK, or every entity of the slot at All; and the closing
// of the element dialogs open on a slot that is about to be freed.
#include <algorithm>
#include <cstdio>

#include "base/ecran_options.h"
#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/util_num.h"
#include "display/ecran_mouse.h"
#include "display/ecran_pick.h"
#include "geometry/elem_slot.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_win.h"
#include "ui/uielem_dlg.h"
#include "ui/uielem_form.h"
#include "ui/uielem_menu.h"

int uielem_hide_win = -1, uielem_hide_slot = -1;

namespace {

enum { ID_OK = 625, ID_END = 626, ID_COUNT = 627, ID_ALL = 628, ELEM_PICK_ALL = 65535 };

int g_see = 0;

void pick_made(int, int, int, const float*) { uielem_pick_count(); }

void show_count() {
  if (ITEM* f = tk_item_by_id(uielem_hide_win, ID_COUNT)) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", ecran_pick_nb_elem(-1));
    win_item_set_text(f, text);
  }
}

// The dialog goes with the graphic area's pick mode and its overlays.
void close_tracked() {
  ecran_opt_visible = 1;
  int form = uielem_hide_win;
  uielem_hide_win = uielem_hide_slot = -1;
  ecran_souris_mode(0, nullptr, 0);
  ecran_pick_raz();
  win_destroy(form);
}

}  // namespace

void uielem_hide_see(int slot, int see) {
  ELEMENT* e = elem_slot(slot);
  if (!e || e->kind == ELEM_FREE) return;
  if (WINDOW* w = tk_win(uielem_hide_win); w && w->used) return;
  g_see = see ? 1 : 0;
  // See picks among the hidden entities, Hide among the shown ones.
  ecran_opt_visible = g_see ? 0 : 1;
  ecran_souris_mode(3, pick_made, ELEM_PICK_ALL);
  msg_status(msg_text(12, 17));
  int form = uielem_form_new_beside();
  char count[32];
  std::snprintf(count, sizeof count, "%d", ecran_pick_nb_elem(-1));
  tk_add_item(form, msg_text(12, 19), count, 5, ID_COUNT, TK_ITEM_EDIT | TK_ITEM_FOCUS);
  tk_add_item(form, msg_text(12, 11), nullptr, 0, ID_ALL, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_add_item(form, msg_text(12, 13), nullptr, 0, ID_OK, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_add_item(form, msg_text(12, 18), nullptr, 0, ID_END, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  uielem_form_show(form, msg_text(12, g_see ? 21 : 20), uielem_menu);
  uielem_hide_win = form;
  uielem_hide_slot = slot;
}

void uielem_pick_count() {
  show_count();
  uielem_redraw();
}

void uielem_hide_close() { close_tracked(); }

void uielem_hide_event(int window, ITEM* item) {
  WINDOW* w = tk_win(uielem_hide_win);
  if (!item || window != uielem_hide_win || !w || !w->used) return;
  switch (item->id) {
    case ID_OK: {
      int n = ecran_pick_nb_elem(-1);
      for (int i = 0; i < n; i++) {
        const ELEM_PICK* p = ecran_pick_elem(i);
        if (!p || p->slot < 0) continue;  // removed with its slot
        if (ENTITE* ent = elem_wire_entity(p->slot, p->wire)) ent->visible = static_cast<uint8_t>(g_see);
      }
      close_tracked();
      break;
    }
    case ID_END: close_tracked(); break;
    case ID_COUNT: {
      int n = 0;
      // A count below zero would leave the list shorter than empty.
      if (util_scan_int(uielem_field_text(item), &n) && n < ecran_pick_nb_elem(-1))
        ecran_pick_nb_elem(std::max(n, 0));
      show_count();
      break;
    }
    case ID_ALL: {
      // The slot the dialog was opened for, whichever is current now.
      if (ELEMENT* e = elem_slot(uielem_hide_slot))
        for (int i = 0; i < e->entity_count; i++) e->entities[i].visible = static_cast<uint8_t>(g_see);
      close_tracked();
      break;
    }
    default: return;
  }
  uielem_redraw();
}

void uielem_close_on(int slot) {
  if (uielem_pos_win >= 0 && (slot < 0 || slot == uielem_pos_slot)) uielem_position_close(1);
  if (uielem_hide_win >= 0 && (slot < 0 || slot == uielem_hide_slot)) uielem_hide_close();
}
