// Placeholder until the Tool menu and the tool definition window lands: its owner removes this file.
#include "base/ui_hooks.h"
#include "toolkit/tk_win.h"
#include "ui/tooldlg.h"

void tooldlg_cb(int window, ITEM* item, int, int) {
  if (!item) return;
  win_destroy(window);
  ui_beep();
}
