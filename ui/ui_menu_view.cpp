// The View popup's handler: stored views shown and saved, the display
// modes, the machining zooms, and the modeless Rotation and Translation
// dialogs whose buttons come back here.
#include "base/msg.h"
#include "base/ui_hooks.h"
#include "display/ecran_mouse.h"
#include "kernel/machine/mach.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_menu.h"
#include "toolkit/tk_win.h"
#include "ui/ui_main.h"
#include "ui/ui_menu.h"
#include "view/draw_area.h"
#include "view/ecran_view.h"

namespace {

// A dialog's index can remain here after its window has gone, so it is tested with open() before
// use.
int g_rotation = -1;
int g_translation = -1;

// One button of a dialog; its id is what ui_view_menu receives when it is pressed.
struct UI_DIALOG_ROW {
  uint32_t flags;
  const char* text;  // null: message 7.label
  int label;
  int id;
};

// The ids must keep the order +X, -X, +Y, -Y, +Z, -Z, since the handler derives axis and sign from
// them.
constexpr UI_DIALOG_ROW kRotation[] = {
    {0x41, "+X", 0, 209}, {0x41, "-X", 0, 210}, {0x41, "+Y", 0, 211}, {0x41, "-Y", 0, 212},
    {0x41, "+Z", 0, 213}, {0x41, "-Z", 0, 214}, {0x43, nullptr, 102, UI_CMD_CENTRE},
    {1, nullptr, 104, UI_CMD_END},
};
constexpr UI_DIALOG_ROW kTranslation[] = {
    {1, "+X", 0, 216}, {1, "-X", 0, 217}, {1, "+Y", 0, 218}, {1, "-Y", 0, 219}, {1, nullptr, 104, UI_CMD_END},
};

// The used flag is what tells a live window from an index left behind by a closed one.
bool open(int window) {
  WINDOW* w = tk_win(window);
  return window >= 0 && w && w->used;
}

template <size_t N>
int dialog(const UI_DIALOG_ROW (&rows)[N], int title, int per_row) {
  const int form = win_create_form(WIN_FORM_ON_TOP, 0, 0, 1, 1);
  for (const UI_DIALOG_ROW& r : rows)
    tk_add_item(form, r.text ? r.text : msg_text(7, r.label), nullptr, 0, r.id, r.flags);
  tk_grid_open(ui_win_main, form, msg_text(7, title), per_row);
  // Buttons come back to the same handler as the popup, which tells them apart by id alone; this
  // is why the ids of both must not overlap.
  tk_win(form)->event_cb = ui_view_menu;
  return form;
}

// The Save sub-menu: AUX1 to AUX4, stored views 4 to 7.
void save_submenu(int window, ITEM* item) {
  const int holder = win_create_child(window, 0, 0, 1, 1, TK_WIN_POPUP);
  const char* aux[] = {"AUX1", "AUX2", "AUX3", "AUX4"};
  // The four entries share one id, and the handler tells them apart by their row, 0 to 3.
  for (const char* a : aux) tk_add_item(holder, a, nullptr, 0, UI_CMD_VIEW_STORE, 0);
  win_popup_build(ui_win_main, holder, item, ui_view_menu);
}

// Zooms about the middle of the drawing area, as a menu command has no point of its own.
void zoom(float factor) { ecran_zoomer(factor, draw_width() / 2, draw_height() / 2); }

}  // namespace

int ui_view_rotation_dialog() { return open(g_rotation) ? g_rotation : -1; }
int ui_view_translation_dialog() { return open(g_translation) ? g_translation : -1; }

void ui_view_menu(int window, ITEM* item, int, int) {
  if (!item) return;
  // Both values are copied before any window is destroyed, so the dispatch below doesn't depend on
  // the item any more.
  const int id = item->id;
  const int row = item->row;
  // The dialogs' buttons act and the dialog stays.
  if (id >= UI_CMD_ROT_FIRST && id <= UI_CMD_ROT_LAST) {
    // Each pair of buttons is one axis, and the odd one is negative. For -Y, id 212 gives k = 3,
    // axis 3 / 2 + 1 = 2 and sign -1, so -2 is passed.
    const int k = id - UI_CMD_ROT_FIRST;  // +X -X +Y -Y +Z -Z
    ecran_rotation((k / 2 + 1) * (k % 2 ? -1 : 1), 10.0f);
    return;
  }
  if (id == UI_CMD_CENTRE) {
    ecran_action(2, 1);
    return;
  }
  if (id >= UI_CMD_PAN_FIRST && id <= UI_CMD_PAN_LAST) {
    const int k = id - UI_CMD_PAN_FIRST;
    ecran_translater((k / 2 + 1) * (k % 2 ? -1 : 1), 20);
    return;
  }
  if (id == UI_CMD_END) {
    // The index is forgotten along with the window, so the menu entry can open a new dialog later.
    if (window == g_rotation) g_rotation = -1;
    if (window == g_translation) g_translation = -1;
    win_destroy(window);
    return;
  }
  // The View popup has to stay open here, because the sub-menu is created as its child.
  if (id == UI_CMD_VIEW_SAVE) {
    save_submenu(window, item);
    return;
  }
  switch (id) {
    case UI_CMD_VIEW: ecran_vue_memo(row, 1); break;
    // Row 0 is AUX1, stored view 4, and row 3 is AUX4, view 7. The -1 stores the view, where 1
    // above shows it.
    case UI_CMD_VIEW_STORE: ecran_vue_memo(row + 4, -1); break;
    case UI_CMD_ROTATION:
      // Not opened in machining mode, and never a second time while one is open.
      if (ecran_mode(-1) != 2 && !open(g_rotation)) g_rotation = dialog(kRotation, 103, 8);
      break;
    case UI_CMD_TRANSLATION:
      if (!open(g_translation)) g_translation = dialog(kTranslation, 105, 5);
      break;
    case UI_CMD_MODE_MACHINE: ecran_mode(0); break;
    case UI_CMD_MODE_MODEL: ecran_mode(1); break;
    case UI_CMD_MODE_MACHINING: ecran_mode(2); break;
    case UI_CMD_ZOOM2: zoom(2.0f); break;
    case UI_CMD_ZOOM_HALF: zoom(0.5f); break;
    case UI_CMD_ZOOM3: zoom(3.0f); break;
    case UI_CMD_ZOOM_THIRD: zoom(0.333f); break;
    default: break;
  }
  // A command of the Save sub-menu takes its View popup along.
  WINDOW* w = tk_win(window);
  // The parent must be read before the window is destroyed. For the View popup itself it is the
  // main window, which the popup flag test below keeps from being closed.
  const int parent = w ? w->parent : -1;
  win_destroy(window);
  WINDOW* p = tk_win(parent);
  if (p && p->used && (p->flags & TK_WIN_POPUP)) win_destroy(parent);
  ecran_redessiner(mach_cn_current(), nullptr, nullptr);
}
