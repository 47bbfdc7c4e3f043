// Placeholder until the Element menu lands: its owner removes this file.
#include "base/ui_hooks.h"
#include "toolkit/tk_win.h"
#include "ui/uielem_menu.h"

void uielem_menu(int window, ITEM* item, int, int) {
  if (!item) return;
  win_destroy(window);
  ui_beep();
}
