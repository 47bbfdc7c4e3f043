// The Position popup's handler: each entry is a key of the program list.
#include "toolkit/tk_item.h"
#include "toolkit/tk_win.h"
#include "ui/ui_main.h"
#include "ui/ui_menu.h"
#include "ui/ui_proglist.h"

namespace {
// Next, Last, Start, End, Call, Back: Down, Up, Home, End, Insert, Delete.
constexpr int kKeys[] = {40, 38, 36, 35, 45, 46};
}  // namespace

void ui_position_menu(int window, ITEM* item, int, int) {
  if (!item) return;
  const int k = item->id - UI_CMD_NEXT;
  win_destroy(window);
  if (k >= 0 && k <= UI_CMD_BACK - UI_CMD_NEXT) ui_list_key(ui_win_main, kKeys[k], 0);
}
