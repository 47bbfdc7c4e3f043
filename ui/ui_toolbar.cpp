// The display tool bar: a holder of the main window whose buttons switch
// display options (their state is the option), laid out above the graphic
// area, and the refresh of its buttons from the options.
#include "base/msg.h"
#include "base/ui_hooks.h"
#include "toolkit/platform/plat_ctl.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_menu.h"
#include "toolkit/tk_win.h"
#include "ui/ui_display.h"
#include "ui/ui_display_internal.h"
#include "ui/ui_main.h"

namespace {

enum { kToolbarControl = 327 };

struct UI_TOOL_ROW {
  int id;     // option and command, 0 a spacer
  int label;  // message 7.n (the tip)
  uint32_t flags;
};

const UI_TOOL_ROW kTools[] = {
    {0, 0, TK_ITEM_SPACER},
    {303, 66, TK_ITEM_SAME_ROW | TK_ITEM_BUTTON},
    {304, 67, TK_ITEM_SAME_ROW | TK_ITEM_BUTTON},
    {315, 68, TK_ITEM_SAME_ROW | TK_ITEM_BUTTON},
    {0, 0, TK_ITEM_SPACER},
    {306, 70, TK_ITEM_SAME_ROW},
    {319, 71, TK_ITEM_SAME_ROW},
    {0, 0, TK_ITEM_SPACER},
    {305, 72, TK_ITEM_SAME_ROW | TK_ITEM_BUTTON},
    {323, 135, TK_ITEM_SAME_ROW},
};

// A button's state from its option: Appearance and Tool are down when above
// 0; the tool path button has no state.
int button_state(int id) {
  switch (id) {
    case 303: case 304: case 315: return ui_option(id, -1) != 0;
    case 306: case 319: return ui_option(id, -1) > 0;
    case 305: return ui_option(305, -1) != 0;
    default: return 0;
  }
}

void relayout() {
  WINDOW* m = tk_win(ui_win_main);
  if (!m || !m->used) return;
  int w = m->w, h = m->h;
  if (m->hwnd) plat_win_client_size(m->hwnd, &w, &h);
  ui_resize_cb(ui_win_main, w, h);
}

void toolbar_refresh() {
  WINDOW* bar = tk_win(ui_win_toolbar);
  if (ui_win_toolbar < 0 || !bar || !bar->used) return;
  for (int i = 0; i < bar->nitems; i++) {
    ITEM& it = bar->items[i];
    if (it.flags & TK_ITEM_SPACER) continue;
    it.state = button_state(it.id);
    if (bar->hwnd) plat_toolbar_check(bar->hwnd, it.id, it.state != 0);
  }
  if (bar->hwnd) plat_win_invalidate(bar->hwnd);
}

[[maybe_unused]] const bool g_hooked = (ui_hook_toolbar_refresh(toolbar_refresh), true);

}  // namespace

void ui_toolbar(int show) {
  if (show && ui_win_toolbar < 0) {
    WINDOW* m = tk_win(ui_win_main);
    if (!m || !m->used || !m->hwnd) return;
    int bar = win_create_child(ui_win_main, 0, 0, 0, 0, TK_WIN_TOOLBAR);
    for (const UI_TOOL_ROW& r : kTools) {
      int i = tk_add_item(bar, r.label ? msg_text(7, r.label) : nullptr, nullptr, 0, r.id, r.flags);
      tk_item_at(bar, i)->state = r.id ? button_state(r.id) : 0;
    }
    win_toolbar_create(ui_win_main, bar, kToolbarControl);
    tk_win(bar)->event_cb = ui_display_menu;
    ui_win_toolbar = bar;
  } else if (!show && ui_win_toolbar >= 0) {
    win_destroy(ui_win_toolbar);
    ui_win_toolbar = -1;
  } else {
    return;
  }
  relayout();
}

int ui_toolbar_shown() { return ui_win_toolbar >= 0 ? 1 : 0; }

void ui_toolbar_origin(int id) {
  WINDOW* bar = tk_win(ui_win_toolbar);
  if (ui_win_toolbar < 0 || !bar || !bar->used || !bar->hwnd) return;
  PlatRect r = plat_toolbar_button_rect(bar->hwnd, id);
  win_popup_origin(ui_win_main, nullptr, r.x, r.y + r.h);
}
