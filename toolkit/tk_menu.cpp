/*
 * Turns the item arrays of holder windows into platform menus and tool bars. A menu command is the
 * holder's index times 50 plus the item's index, so a command leads back to its item. The menu bar
 * gives each sub-menu item an empty platform menu, which win_popup_build later fills from a
 * holder; the bar must therefore exist first. Enabling and highlighting look an item up by id and
 * change both its record and the platform's entry. Choice lists use a holder too, but are linked
 * to it instead of becoming a platform menu.
 */
#include "toolkit/tk_menu.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/msg.h"
#include "base/msg_own.h"
#include "toolkit/platform/plat_ctl.h"
#include "toolkit/platform/plat_menu.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/tk_win.h"

namespace {

// An index of 50 or more decodes to another window's item: such an entry
// would run someone else's command, so it is not appended.
bool decodable(int holder, int index) {
  // Holder 3 with index 50 would give command 200, which is also holder 4 with index 0.
  if (index < TK_MENU_IDS) return true;
  char line[200];
  std::snprintf(line, sizeof line, msg_own("toolkit.menu_full"), holder, index);
  msg_trace(line);
  return false;
}

}  // namespace

void win_menubar_create(int window, void (*callback)(int, ITEM*, int, int)) {
  WINDOW* w = tk_win(window);
  if (!w || !w->used) return;
  w->flags = TK_WIN_MENUBAR;
  w->event_cb = callback;
  w->hmenu = plat_menu_create(true);
  for (int i = 0; i < w->nitems; i++) {
    ITEM& it = w->items[i];
    // Indexes only rise, so after the first one refused no later one could pass.
    if (!decodable(window, i)) break;
    if (it.flags & TK_ITEM_SUBMENU) {
      it.hmenu = plat_menu_create(false);
      plat_menu_append(w->hmenu, PlatMenuKind::Sub, 0, it.label, it.hmenu, 0);
    } else {
      plat_menu_append(w->hmenu, PlatMenuKind::String, window * TK_MENU_IDS + i, it.label, 0, 0);
    }
  }
  WINDOW* form = tk_win(w->parent);
  if (form && form->used) plat_win_set_menu(form->hwnd, w->hmenu);
}

int win_popup_build(int window, int holder, ITEM* item, void (*callback)(int, ITEM*, int, int)) {
  WINDOW* h = tk_win(holder);
  if (!h || !h->used || !item) return 0;
  // A choice list gets no platform entries: item and holder are just made to point at each other,
  // and the holder's flags and callback stay as they were.
  if (item->flags & TK_ITEM_CHOICE) {
    item->popup = holder;
    h->link_item = item;
    return 0;
  }
  h->flags = TK_WIN_POPUP;
  h->event_cb = callback;
  h->hmenu = item->hmenu;
  // The menu still has the entries of its last opening. Removing from the end keeps the remaining
  // positions valid.
  for (int k = plat_menu_count(h->hmenu) - 1; k >= 0; k--) plat_menu_remove(h->hmenu, k);
  int dropped = 0;
  for (int i = 0; i < h->nitems; i++) {
    ITEM& it = h->items[i];
    if (!it.visible) continue;
    // Separators carry no command, so the limit of 50 does not apply to them. The command uses the
    // item's own index: in holder 4, item 3 stays 203 even if item 2 is hidden.
    if (!(it.flags & TK_ITEM_SEPARATOR) && !decodable(holder, i)) {
      dropped++;
      continue;
    }
    uint32_t state = it.state ? uint32_t{PLAT_MENU_CHECK} : 0u;
    if (it.flags & TK_ITEM_SEPARATOR) {
      plat_menu_append(h->hmenu, PlatMenuKind::Separator, 0, nullptr, 0, 0);
    } else if (it.flags & TK_ITEM_SUBMENU) {
      it.hmenu = plat_menu_create(false);
      plat_menu_append(h->hmenu, PlatMenuKind::Sub, 0, it.label, it.hmenu, state);
    } else {
      plat_menu_append(h->hmenu, PlatMenuKind::String, holder * TK_MENU_IDS + i, it.label, 0, state);
    }
  }
  WINDOW* owner = tk_win(item->owner);
  if (owner && owner->used && (owner->flags & TK_WIN_MENUBAR)) win_popup_origin(owner->parent, item, 0, 0);
  (void)window;
  return dropped;
}

// Only the first item with this id is changed; an unknown id does nothing.
void win_menu_enable(int holder, int id, int disable) {
  WINDOW* h = tk_win(holder);
  if (!h || !h->used) return;
  for (int i = 0; i < h->nitems; i++) {
    ITEM& it = h->items[i];
    if (it.id != id) continue;
    if (disable)
      it.flags |= TK_ITEM_DISABLED;
    else
      it.flags &= ~uint32_t{TK_ITEM_DISABLED};
    plat_menu_grey(h->hmenu, i, disable != 0);
    if (WINDOW* form = tk_win(h->parent)) plat_menu_bar_redraw(form->hwnd);
    return;
  }
}

void win_menu_highlight(int holder, int id, int on) {
  WINDOW* h = tk_win(holder);
  if (!h || !h->used) return;
  for (int i = 0; i < h->nitems; i++) {
    if (h->items[i].id != id) continue;
    // Any nonzero on is stored as 1. The state is kept even when the holder has no used form to
    // show it on.
    h->items[i].state = on != 0;
    WINDOW* form = tk_win(h->parent);
    if (!form || !form->used) return;
    plat_menu_hilite(form->hwnd, i, on != 0);
    plat_menu_bar_redraw(form->hwnd);
    return;
  }
}

void win_toolbar_create(int form, int holder, int control_id) {
  WINDOW* f = tk_win(form);
  WINDOW* h = tk_win(holder);
  if (!f || !f->used || !h || !h->used) return;
  int nimg = 0;
  const PlatImage16* imgs = plat_toolbar_builtin_images(&nimg);
  // The holder owns this array; the one from an earlier call is freed before a new one is made,
  // with at least one element even for no items.
  delete[] h->tb_buttons;
  h->tb_buttons = new PlatToolButton[h->nitems > 0 ? h->nitems : 1]{};
  h->tb_count = h->nitems;
  int images = 0;
  for (int i = 0; i < h->nitems; i++) {
    ITEM& it = h->items[i];
    PlatToolButton& b = h->tb_buttons[i];
    it.flags |= TK_ITEM_TOOL;
    it.row = i;
    b.enabled = true;
    if (it.flags & TK_ITEM_SPACER) {
      b.separator = true;
      b.image = -1;
      continue;
    }
    // Spacers use up no image: button, spacer, button get 0, -1, 1. Past the last built-in image a
    // button shows the first two characters of its label.
    b.image = images++;
    b.cmd = it.id;
    b.pressed = it.state != 0;
    if (b.image >= nimg && it.label) std::snprintf(b.face, sizeof b.face, "%.2s", it.label);
  }
  int cw = 0, ch = 0;
  plat_win_client_size(f->hwnd, &cw, &ch);
  PlatWin bar = plat_win_create(PlatKind::ToolBar, f->hwnd, {0, 0, cw, TK_TOOLBAR_H}, PLAT_VISIBLE, control_id, "");
  plat_toolbar_set(bar, imgs, nimg, h->tb_buttons, h->tb_count);
  h->hwnd = bar;
  // All items share the one bar as their control, so none of them has a window of its own.
  for (int i = 0; i < h->nitems; i++) h->items[i].button_ctl = bar;
}

int tk_choice_popup(int window, ITEM* item, int id, void (*callback)(int, ITEM*, int, int)) {
  if (!item) return 0;
  int n = tk_choice_count(item);
  // Creating the holder destroys any other one, unlinking its choice list.
  int holder = win_create_child(window, 0, 0, 0, 0, TK_WIN_POPUP);
  std::string text(item->value ? std::strlen(item->value) + 1 : 1, '\0');
  for (int k = 1; k <= n; k++) {
    // Choices are numbered from 1. Each text has to fit in the length of the item's whole value
    // plus the terminator, which is all the room the buffer has.
    tk_choice_text(item, k, text.data());
    tk_add_item(holder, text.c_str(), nullptr, 0, id, TK_ITEM_FOCUS);
  }
  win_popup_build(window, holder, item, callback);
  // choice counts from 1 and the holder's items from 0, so choice 3 puts the focus on item 2. With
  // 0 or -1 nothing is chosen and the focus is left alone.
  if (item->choice > 0) tk_win(holder)->focus = item->choice - 1;
  return n;
}
