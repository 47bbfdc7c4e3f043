/*
 * Builds, shows, runs and reads the forms of the element dialogs, and turns holder windows into
 * native popup menus. A caller creates a form, adds its items and shows it with a callback; a
 * modal one is then run, read and destroyed by the caller, in that order. Numbers travel as text:
 * a field is first brought up to date from its control, then scanned. For a popup, the holder
 * keeps the items while a menu built from them is tracked, and it outlives the menu so that the
 * chosen entry can still be matched to its item.
 */
#include "ui/uielem_form.h"

#include <cstdio>

#include "base/ui_hooks.h"
#include "base/util_num.h"
#include "kernel/machine/mach.h"
#include "toolkit/platform/plat_menu.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_menu.h"
#include "toolkit/tk_win.h"

enum { FORM_MIN_W = 200, FORM_MAX_W = 10000 };

// Not always on top: the file chooser of the bar's section comes above it.
int uielem_form_new() { return win_create_form(WIN_FORM_NOT_MAIN, 1, 1, 1, 1); }

// Owned by the main window: a click in the graphic area (the pick these
// dialogs wait for) raises the main window, and would bury them under it.
int uielem_form_new_beside() { return win_create_form(WIN_FORM_NOT_MAIN | WIN_FORM_OWNED, 1, 1, 1, 1); }

void uielem_form_show(int form, const char* title, void (*callback)(int, ITEM*, int, int)) {
  // The layout comes first, as the width and height read below are its result; items added after
  // this call would not be counted in them.
  tk_layout_column(form, FORM_MIN_W, FORM_MAX_W);
  WINDOW* w = tk_win(form);
  if (!w || !w->used) return;
  w->event_cb = callback;
  int x = 1, y = 1, wd = w->w, h = w->h;
  tk_popup_pos(&x, &y, &wd, &h);
  win_set_title_geometry(form, title, x, y, wd, h);
  win_show(form);
}

int uielem_form_run(int form) {
  WINDOW* w = tk_win(form);
  if (!w || !w->used) return -1;
  // The states are cleared before the loop, so that a button marked earlier is not taken for the
  // one that closed this run.
  for (int i = 0; i < w->nitems; i++)
    if (w->items[i].flags & TK_ITEM_BUTTON_ROW) w->items[i].state = 0;
  win_modal_loop(form);
  // The window is looked up again because events handled in the loop may have destroyed it; that
  // case gives -1, like a close by the frame.
  w = tk_win(form);
  if (!w || !w->used) return -1;
  for (int i = 0; i < w->nitems; i++)
    if ((w->items[i].flags & TK_ITEM_BUTTON_ROW) && w->items[i].state) return i;
  return -1;
}

// The text returned belongs to the item, in its value or its label, so it must be used or copied
// before the form is destroyed. An item without a value gives its label, a null item an empty
// text.
const char* uielem_field_text(ITEM* item) {
  if (!item) return "";
  if (item->value && item->value_size > 0) {
    // The control's text is copied into the value first. A choice is left out: its value is the
    // list of entries, such as "X|Y|Z", and must not be overwritten.
    if (item->field_ctl && !(item->flags & TK_ITEM_CHOICE))
      plat_win_get_text(item->field_ctl, item->value, static_cast<size_t>(item->value_size));
    return item->value;
  }
  return item->label ? item->label : "";
}

int uielem_field_float(ITEM* item, float* value) { return util_scan_float(uielem_field_text(item), value); }

void uielem_field_set(ITEM* item, const char* format, float value) {
  char text[64];
  std::snprintf(text, sizeof text, format, static_cast<double>(value));
  win_item_set_text(item, text);
}

void uielem_redraw() { ecran_redessiner(mach_cn_current(), nullptr, nullptr); }

// When window is no longer in use the holder hangs from the main window. The parent set here is
// the link uielem_popup_close climbs.
int uielem_popup_new(int window) {
  WINDOW* w = tk_win(window);
  int parent = w && w->used ? window : tk_win_main();
  return win_create_child(parent, 0, 0, 1, 1, TK_WIN_POPUP);
}

void uielem_popup_open(int window, ITEM* item, int holder, void (*callback)(int, ITEM*, int, int)) {
  WINDOW* h = tk_win(holder);
  if (!h || !h->used) return;
  if (item && (item->flags & TK_ITEM_SUBMENU) && item->hmenu) {
    win_popup_build(window, holder, item, callback);
    return;
  }
  h->flags = TK_WIN_POPUP;
  h->event_cb = callback;
  h->hmenu = plat_menu_create(false);
  // A menu id is holder * TK_MENU_IDS + i. Keeping i below TK_MENU_IDS stops the ids of one holder
  // from running into those of the next.
  for (int i = 0; i < h->nitems && i < TK_MENU_IDS; i++) {
    const ITEM& it = h->items[i];
    if (!it.visible) continue;
    if (it.flags & TK_ITEM_SEPARATOR)
      plat_menu_append(h->hmenu, PlatMenuKind::Separator, 0, nullptr, 0, 0);
    else
      plat_menu_append(h->hmenu, PlatMenuKind::String, holder * TK_MENU_IDS + i, it.label, 0,
                       it.state ? uint32_t{PLAT_MENU_CHECK} : 0u);
  }
  int ref = -1, x = 0, y = 0;
  win_popup_get(&ref, &x, &y);
  WINDOW* r = tk_win(ref);
  PlatWin owner = r && r->used && r->hwnd ? r->hwnd : win_main_hwnd;
  int form = tk_win_of(owner);
  if (!owner || form < 0) {
    // Without an owner window the menu cannot be tracked: it is destroyed and the handle cleared,
    // so the holder does not keep a dead one.
    plat_menu_destroy(h->hmenu);
    h->hmenu = 0;
    return;
  }
  int sx = 0, sy = 0;
  win_screen_pos(form, &sx, &sy);
  PlatMenu m = h->hmenu;
  // x and y are relative to the form: a form at 100,50 and a point at 20,30 open the menu at
  // 120,80. The handle is held in m because the holder may be gone when tracking returns.
  plat_menu_track(m, PlatPoint{sx + x, sy + y}, owner);
  // The chosen entry is posted as a command: the menu itself is done with.
  if (WINDOW* again = tk_win(holder); again && again->used && again->hmenu == m) again->hmenu = 0;
  plat_menu_destroy(m);
}

// Climbs from window through its parents as long as they are popups, then destroys the topmost
// one. Called on an ordinary form it finds none and destroys nothing.
void uielem_popup_close(int window) {
  int top = -1;
  for (int w = window; tk_win(w) && tk_win(w)->used && (tk_win(w)->flags & TK_WIN_POPUP); w = tk_win(w)->parent)
    top = w;
  if (top >= 0) win_destroy(top);
}
