// The handler of the Display popup, its Appearance and Tool sub-menus, the
// display tool bar and the display dialogs' items.
#include "base/msg.h"
#include "base/ui_hooks.h"
#include "geometry/elem_slot.h"
#include "geometry/solid.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/mach_axe.h"
#include "kernel/record/trajet.h"
#include "toolkit/platform/plat_ctl.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_menu.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"
#include "ui/ui_display.h"
#include "ui/ui_display_internal.h"
#include "ui/ui_main.h"

namespace {

struct UI_MENU_ROW {
  int id;
  int label;  // message 7.n
};
// Sub-menus in the order of their values.
const UI_MENU_ROW kAppearance[] = {{307, 95}, {308, 96}, {309, 97}, {310, 98}};
const UI_MENU_ROW kTool[] = {{317, 99}, {316, 100}, {318, 101}};

// A check-entry popup nested in the popup that holds the entry; the entry
// at the option's value ticked.
template <int N>
void sub_menu(int window, ITEM* item, const UI_MENU_ROW (&rows)[N], int value) {
  int holder = win_create_child(window, 0, 0, 1, 1, TK_WIN_POPUP);
  for (int k = 0; k < N; k++) {
    int i = tk_add_item(holder, msg_text(7, rows[k].label), nullptr, 0, rows[k].id, TK_ITEM_CHECK);
    tk_item_at(holder, i)->state = k == value ? 1 : 0;
  }
  win_popup_build(window, holder, item, ui_display_menu);
}

void toggle(int id) { ui_option(id, ui_option(id, -1) == 0 ? 1 : 0); }

// Choice k (0-based) of a display-mode entry: the entry shows it, and the
// solid it stands for is drawn in mode k - 2 (-2 never, -1 as the view,
// 0..3 the fixed appearances).
void display_mode_taken(int holder, ITEM* chosen, bool axis) {
  WINDOW* h = tk_win(holder);
  if (!h || !h->used || !h->items) return;
  int k = static_cast<int>(chosen - h->items);
  ITEM* entry = h->link_item;
  if (!entry) entry = tk_focus_item(h->parent);
  if (!entry || k < 0 || k >= h->nitems) return;
  win_item_set_choice(entry, k + 1);
  ui_display_mode_set(entry->state, k - 2, axis);
}

// The item of a check entry toggled (the dialog's own callback is this one).
void check_toggle(ITEM* item) {
  item->choice = !item->choice;
  plat_ctl_set_check(item->button_ctl, item->choice != 0);
}

}  // namespace

void ui_display_mode_set(int index, int mode, bool axis) {
  SOLID* s = nullptr;
  if (axis) {
    CN* m = mach_cn_current();
    if (m && index >= 0 && index < (int)m->axes.size()) s = colli_axe_solid(m, index);
  } else if (index >= 0 && index < ELEM_SLOT_COUNT) {
    s = elem_solid(index);
  }
  if (s) s->display_mode = mode;
}

void ui_display_menu(int window, ITEM* item, int x, int y) {
  WINDOW* w = tk_win(window);
  if (!item || !w || !w->used) return;
  const bool from_toolbar = (w->flags & TK_WIN_TOOLBAR) != 0;
  const int id = item->id;
  switch (id) {
    case 301: case 302: case 303: case 304: case 314: case 315:
    case 320: case 321: case 327: case 328:
      toggle(id);
      break;
    case 306:
      if (!from_toolbar) {
        sub_menu(window, item, kAppearance, ui_option(306, -1));
        return;
      }
      ui_option(306, ui_option(306, -1) == 0 ? 1 : 0);
      break;
    case 307: case 308: case 309: case 310:
      ui_option(306, id - 307);
      break;
    case 319:
      if (!from_toolbar) {
        sub_menu(window, item, kTool, ui_option(319, -1));
        return;
      }
      ui_option(319, ui_option(319, -1) != 0 ? 0 : 2);
      break;
    case 317: ui_option(319, 0); break;
    case 316: ui_option(319, 1); break;
    case 318: ui_option(319, 2); break;
    case 305:
    case 312:
    case 323: {
      if (from_toolbar) ui_toolbar_origin(id);
      // The dialog is modal: the popup goes first.
      if (!from_toolbar) ui_display_popup_close(window);
      if (id == 305) {
        ui_element_display_dialog();
      } else if (id == 312) {
        ui_axis_display_dialog(mach_cn_current());
      } else {
        int selection[50];
        for (int i = 0; i < 50; i++) selection[i] = trajet_affiche(i, -1);
        int answer = 0;
        ui_path_list_dialog(1, selection, &answer);
      }
      if (from_toolbar) ui_toolbar_refresh();
      ecran_redessiner(mach_cn_current(), nullptr, nullptr);
      return;
    }
    case 329:
      if (!from_toolbar) ui_display_popup_close(window);
      ui_distance_tool();
      return;
    case 113:
      check_toggle(item);
      trajet_affiche(item->state, item->choice);
      ecran_redessiner(mach_cn_current(), nullptr, nullptr);
      return;
    case 114:
      check_toggle(item);
      return;
    case 635:
    case 1043:
      // The choice list linked to its popup; the choice already taken in
      // the list counts as the popup's.
      tk_choice_popup(window, item, id == 635 ? 634 : 1044, ui_display_menu);
      if (item->choice > 0) ui_display_mode_set(item->state, item->choice - 3, id == 1043);
      ecran_redessiner(mach_cn_current(), nullptr, nullptr);
      return;
    case 634:
    case 1044:
      display_mode_taken(window, item, id == 1044);
      ecran_redessiner(mach_cn_current(), nullptr, nullptr);
      return;
    case 330:
    case 331:
      ui_distance_item(window, id);
      return;
    default:
      // A closing button counts as pressed also when the frame's close sent
      // it: closing the path list by its frame is its Cancel.
      if (id == 1 && (item->flags & TK_ITEM_BUTTON)) item->state = 1;
      tk_event_default_cb(window, item, x, y);
      return;
  }
  if (from_toolbar)
    ui_toolbar_refresh();
  else
    ui_display_popup_close(window);
  ecran_redessiner(mach_cn_current(), nullptr, nullptr);
}

void ui_display_popup_close(int window) {
  WINDOW* w = tk_win(window);
  if (!w || !w->used || !(w->flags & TK_WIN_POPUP)) return;
  int parent = w->parent;
  win_destroy(window);
  // A sub-menu goes with the popup it hangs from.
  WINDOW* p = tk_win(parent);
  if (p && p->used && (p->flags & TK_WIN_POPUP)) win_destroy(parent);
}
