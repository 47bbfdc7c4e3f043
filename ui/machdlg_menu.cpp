// The Machine menu's commands and the collision window they open; the jog
// panel's events go to machdlg_jog.cpp.
#include <cstdlib>
#include <cstring>

#include "base/env_hooks.h"
#include "base/msg.h"
#include "base/simul.h"
#include "base/tfile.h"
#include "base/ui_hooks.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/machfile.h"
#include "kernel/record/trajet.h"
#include "kernel/record/ui_list.h"
#include "toolkit/tk_box.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"
#include "ui/machdlg.h"
#include "ui/machdlg_colliwin.h"
#include "ui/machdlg_jog.h"
#include "ui/machdlg_util.h"
#include "ui/ui_main.h"
#include "view/ecran_view.h"

namespace {
struct COLLIWIN {
  int window = -1;
  PlatWin hwnd = 0;
};
COLLIWIN g_colli;

void close_colliwin() {
  int w = machdlg_colliwin();
  g_colli = {};
  if (w >= 0) win_destroy(w);
}

[[maybe_unused]] const bool g_hooked = (env_hook_close_texts(close_colliwin), true);

// Listing lines that name their statement begin with byte 1, the code of
// the program and link, byte 2.
void jump_to_line(int list) {
  WINDOW* w = tk_win(list);
  if (!w || !w->tfile || w->current < 1 || w->current > w->tfile->line_count) return;
  const char* p = w->tfile->text + w->tfile->line_offsets[w->current - 1];
  if (*p != 1) return;
  char* end = nullptr;
  long long code = std::strtoll(p + 1, &end, 10);
  if (end == p + 1 || *end != 2 || code < 0) return;
  int prog = (int)(code / 134217728), link = (int)(code % 134217728);
  // A code naming no channel of this machine must not create one.
  if (!mach_prog_at(mach_cn_current(), prog)) return;
  mach_prog_select(prog);
  trajet_naviguer(prog, -1, 4, link);
  ui_show_block(prog, -1, link);
  ui_set_position(prog, link);
  ecran_redessiner(mach_cn_current(), nullptr, nullptr);
}

void open_colliwin(int prog) {
  CN* m = mach_cn_current();
  PROG* p = mach_prog_at(m, prog);
  if (!p || p->state == 0) return;
  close_colliwin();
  int w = tk_listwin_open(ui_win_main, p->colli_name, 100, 100, 20, 20, machdlg_colliwin_click, msg_text(17, 45));
  if (w < 0) return;
  g_colli.window = w;
  g_colli.hwnd = tk_win(w)->hwnd;
}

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

bool is_menu_command(int id) {
  static const int kIds[] = {1019, 1001, 1026, 1020, 1008, 1038, 1059, 1045, 1027, 1037, 1057, 1058, 1046, 1029};
  for (int k : kIds)
    if (k == id) return true;
  return false;
}
}  // namespace

int machdlg_colliwin() {
  WINDOW* w = tk_win(g_colli.window);
  if (!w || !w->used || w->hwnd != g_colli.hwnd) return -1;
  return g_colli.window;
}

void machdlg_colliwin_click(int window, ITEM* item, int x, int y) {
  if (item && item->id == 9 && tk_toplevel(window) == machdlg_colliwin()) g_colli = {};
  tk_event_default_cb(window, item, x, y);
  if (!item) jump_to_line(window);
}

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
