// Placeholder until the Machining menu and windows lands: its owner removes this file.
#include "base/ui_hooks.h"
#include "toolkit/tk_win.h"
#include "ui/usindlg.h"

void usindlg_cb(int window, ITEM* item, int, int) {
  if (!item) return;
  win_destroy(window);
  ui_beep();
}
