#include "ui/ui_menubar.h"

#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/ui_hooks.h"
#include "display/ecran_mouse.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_menu.h"
#include "toolkit/tk_win.h"
#include "ui/machdlg.h"
#include "ui/tooldlg.h"
#include "ui/ui_display.h"
#include "ui/ui_main.h"
#include "ui/uielem_menu.h"
#include "ui/usindlg.h"

namespace {
using Handler = void (*)(int, ITEM*, int, int);

struct TopEntry {
  int id;
  int label;  // message 7.n
  int help;   // message 7.n on the status line, 0 none
  bool busy_refused;
  Handler handler;
};

constexpr TopEntry kTop[] = {
    {UI_MENU_FILE, 37, 15, true, ui_file_menu},         {UI_MENU_CONFIG, 38, 0, false, ui_file_menu},
    {UI_MENU_VIEW, 39, 16, false, ui_view_menu},        {UI_MENU_DISPLAY, 40, 17, false, ui_display_menu},
    {UI_MENU_ZOOM, 41, 18, false, nullptr},             {UI_MENU_POSITION, 42, 19, true, ui_position_menu},
    {UI_MENU_MACHINE, 43, 30, true, machdlg_panel_cb},  {UI_MENU_TOOL, 44, 0, true, tooldlg_cb},
    {UI_MENU_ELEMENT, 45, 21, true, uielem_menu},       {UI_MENU_MACHINING, 47, 22, true, usindlg_cb},
};

const TopEntry* top_entry(int id) {
  for (const TopEntry& e : kTop)
    if (e.id == id) return &e;
  return nullptr;
}
}  // namespace

void ui_menubar_fill(int holder) {
  for (const TopEntry& e : kTop)
    tk_add_item(holder, msg_text(7, e.label), nullptr, 0, e.id, e.id == UI_MENU_ZOOM ? 0u : uint32_t{TK_ITEM_SUBMENU});
}

void ui_menubar(int window, ITEM* item, int, int) {
  WINDOW* w = tk_win(window);
  if (!w || !w->used || !item) return;
  const TopEntry* e = top_entry(item->id);
  // Id 1 is also the toolkit's closing id: the bar never falls through to
  // the default handling.
  if (!e) return;
  if (e->busy_refused && ui_mode(-1) != 0) return;
  if (e->help) msg_status(msg_text(7, e->help));
  if (e->id == UI_MENU_ZOOM) {
    win_menu_highlight(window, UI_MENU_ZOOM, 1);
    ecran_action(1, 0);
    return;
  }
  // The popup is made of the state now; item stays valid (holders never
  // move the bar's items).
  const int popup = ui_menu_build(e->id);
  if (popup < 0) return;
  win_popup_build(ui_win_main, popup, item, e->handler);
  // The Tool menu's window opens under its entry.
  if (e->id == UI_MENU_TOOL) win_popup_origin(ui_win_main, item, 0, 0);
}
