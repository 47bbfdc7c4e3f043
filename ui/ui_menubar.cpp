#include "ui/ui_menubar.h"

#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/ui_hooks.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_menu.h"
#include "toolkit/tk_win.h"
#include "ui/ui_main.h"

namespace {
struct TopEntry {
  int id;
  int label;  // message 7.n
  int help;   // message 7.n on the status line, 0 none
  bool busy_refused;
};

constexpr TopEntry kTop[] = {
    {UI_MENU_FILE, 37, 15, true},      {UI_MENU_CONFIG, 38, 0, false},  {UI_MENU_VIEW, 39, 16, false},
    {UI_MENU_DISPLAY, 40, 17, false},  {UI_MENU_ZOOM, 41, 18, false},   {UI_MENU_POSITION, 42, 19, true},
    {UI_MENU_MACHINE, 43, 30, true},   {UI_MENU_TOOL, 44, 0, true},     {UI_MENU_ELEMENT, 45, 21, true},
    {UI_MENU_MACHINING, 47, 22, true},
};

const TopEntry* top_entry(int id) {
  for (const TopEntry& e : kTop)
    if (e.id == id) return &e;
  return nullptr;
}

void file_popup(ITEM* item) {
  int popup = win_create_child(ui_win_main, 0, 0, 1, 1, TK_WIN_POPUP);
  tk_add_item(popup, msg_text(7, 59), nullptr, 0, UI_CMD_QUIT, 0);
  win_popup_build(ui_win_main, popup, item, ui_menubar);
}

void command(int popup, ITEM* item) {
  if (item->id == UI_CMD_QUIT) {
    // The main window destroyed ends the program with code 0 once the
    // toolkit is done with it; every file the kernel writes is closed on
    // that way out.
    win_destroy(popup);
    win_destroy(ui_win_main);
    return;
  }
  win_destroy(popup);
}
}  // namespace

void ui_menubar_fill(int holder) {
  for (const TopEntry& e : kTop)
    tk_add_item(holder, msg_text(7, e.label), nullptr, 0, e.id, e.id == UI_MENU_ZOOM ? 0u : uint32_t{TK_ITEM_SUBMENU});
}

void ui_menubar(int window, ITEM* item, int, int) {
  WINDOW* w = tk_win(window);
  if (!w || !item) return;
  if (!(w->flags & TK_WIN_MENUBAR)) {
    command(window, item);
    return;
  }
  const TopEntry* e = top_entry(item->id);
  if (!e) return;
  if (e->busy_refused && ui_mode(-1) != 0) return;
  if (e->help) msg_status(msg_text(7, e->help));
  if (e->id == UI_MENU_FILE) {
    file_popup(item);
    return;
  }
  // Menus whose dialogs are not part of the program yet.
  ui_beep();
}
