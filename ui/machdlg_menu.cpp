// The Machine menu's commands; the jog panel's events go to
// machdlg_jog.cpp.
#include "base/env_hooks.h"
#include "base/msg.h"
#include "base/simul.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/machfile.h"
#include "toolkit/tk_box.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"
#include "ui/machdlg.h"
#include "ui/machdlg_jog.h"
#include "ui/machdlg_util.h"
#include "ui/ui_main.h"
#include "ui/ui_textwin.h"
#include "view/ecran_view.h"

namespace {
// The collision window of the listing windows, over program prog's report.
void open_colliwin(int prog) {
  // A program that is missing or has state 0 returns before the old window is destroyed, so a
  // report already shown stays.
  CN* m = mach_cn_current();
  PROG* p = mach_prog_at(m, prog);
  if (!p || p->state == 0) return;
  // Another program's report replaces the one shown.
  int old = ui_text_window(UI_TEXT_COLLISION);
  if (old >= 0) win_destroy(old);
  int w = tk_listwin_open(ui_win_main, p->colli_name, 100, 100, 20, 20, ui_textwin_click, msg_text(17, 45));
  ui_text_window_set(UI_TEXT_COLLISION, w);
}

// The popup goes first, since several commands run a modal dialog of their own. The first three
// commands do not need m, so they come before its null check; the rest do nothing without a
// machine.
void menu_command(int popup, int id, int row) {
  win_destroy(popup);
  CN* m = machdlg_machine();
  switch (id) {
    case 1019:
      ecran_mode(0);
      env_simul_select(row);
      return;
    case 1038: env_simul_select(simul_current()); return;
    case 1029: open_colliwin(row); return;
    default: break;
  }
  if (!m) return;
  switch (id) {
    case 1001: machdlg_jog_panel(m); break;
    // Same window as 1027: 0 opens it for display, 1 for editing.
    case 1026: machdlg_origins(m, 0); break;
    case 1020: machdlg_colltest(m->prog_cur); break;
    case 1008: machdlg_initial_state(m); break;
    case 1059: machdlg_folders(m); break;
    case 1045: machdlg_limits(m); break;
    case 1027: machdlg_origins(m, 1); break;
    case 1037: machdlg_collisions(m); break;
    case 1057: machdlg_geometry(m); break;
    case 1058: case 1046: machfile_save(m, MACHFILE_ALL); break;
    default: break;
  }
}

// This list has to match the cases of menu_command: an id missing here is offered to the jog panel
// and then to the toolkit, and its case is not reached from the panel.
bool is_menu_command(int id) {
  static const int kIds[] = {1019, 1001, 1026, 1020, 1008, 1038, 1059, 1045, 1027, 1037, 1057, 1058, 1046, 1029};
  for (int k : kIds)
    if (k == id) return true;
  return false;
}
}  // namespace

// Menu ids are tested first, then the jog panel may claim the event, and what is left gets the
// toolkit's default handling.
void machdlg_panel_cb(int window, ITEM* item, int x, int y) {
  if (!item) return;
  if (is_menu_command(item->id)) {
    // The popup's items go with it: what the entry says is read first.
    int id = item->id, row = item->row;
    menu_command(window, id, row);
    return;
  }
  if (machdlg_jog_event(window, item)) return;
  tk_event_default_cb(window, item, x, y);
}
