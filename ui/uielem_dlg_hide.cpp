// The hide/see dialog's bookkeeping: the dialogs open on a slot close
// before the slot is freed.
#include "base/ecran_options.h"
#include "geometry/elem_slot.h"
#include "toolkit/tk_win.h"
#include "ui/uielem_dlg.h"

int uielem_hide_win = -1, uielem_hide_slot = -1;

void uielem_close_on(int slot) {
  if (uielem_pos_win >= 0 && (slot < 0 || slot == uielem_pos_slot)) uielem_position_close(1);
  if (uielem_hide_win >= 0 && (slot < 0 || slot == uielem_hide_slot)) uielem_hide_close();
}

void uielem_hide_close() {
  ecran_opt_visible = 1;
  int form = uielem_hide_win;
  uielem_hide_win = uielem_hide_slot = -1;
  win_destroy(form);
}
