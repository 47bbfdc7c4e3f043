// Placeholder until the Machine menu, jog panel and machine state dialogs lands: its owner removes this file.
#include "base/ui_hooks.h"
#include "toolkit/tk_win.h"
#include "ui/machdlg.h"

void machdlg_panel_cb(int window, ITEM* item, int, int) {
  if (!item) return;
  win_destroy(window);
  ui_beep();
}
