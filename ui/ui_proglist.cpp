// The program list in positioning mode: the pane that shows the recorded
// program's source, its clicks and keys (also the graphic area's keys), and
// the Search dialog's answer.
#include "ui/ui_proglist.h"

#include <cstring>

#include "base/ecran_options.h"
#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/simul.h"
#include "base/tfile.h"
#include "base/ui_hooks.h"
#include "display/ecran_mouse.h"
#include "display/ecran_pick.h"
#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "kernel/record/ui_list.h"
#include "toolkit/file_browse.h"
#include "toolkit/tk_box.h"
#include "toolkit/tk_list.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_keys.h"
#include "toolkit/tk_win.h"
#include "ui/ui_display.h"
#include "ui/ui_main.h"

namespace {

// The list pane takes the text and line the list module holds. The text
// belongs to the recorded program: the pane only borrows it. While EDIT is
// on, the edited text stays in the pane when another one is positioned.
void list_changed() {
  WINDOW* w = tk_win(ui_win_list);
  if (!w || !w->used || !(w->flags & TK_WIN_LIST)) return;
  TFILE* t = ui_list_file();
  bool edit = (w->flags & TK_WIN_LIST_TEXT2) != 0;
  if (!t) {
    // The texts were released: nothing is left to edit either.
    if (edit) ui_proglist_positioning(ui_win_list);
    w->tfile = nullptr;
    w->current = 1;
    w->first = 1;
    tk_list_invalidate(ui_win_list);
    return;
  }
  if (edit && w->tfile && w->tfile != t) return;
  TFILE* old = w->tfile;
  w->tfile = t;
  w->flags |= TK_WIN_LIST_SHARED;
  int line = ui_list_line();
  if (old == t)
    tk_list_show_line(ui_win_list, line, 3);
  else
    tk_list_goto(ui_win_list, line);
}

[[maybe_unused]] const bool g_hooked = (ui_hook_list_changed(list_changed), true);

// The current program, the program-view flag set; -1 (and a beep) when
// there is no program to move, or while a long operation runs: moving now
// would replay inside the replay or navigate a program being recorded.
int current_program() {
  if (ui_mode(-1) != 0) {
    win_beep();
    return -1;
  }
  mach_prog_view_set(1);
  int p = mach_prog_select(-2);
  const TRAJET* t = p >= 0 ? mach_trajet_of_prog(p) : nullptr;
  if (!t || t->links.empty()) {
    win_beep();
    return -1;
  }
  return p;
}

// The link of line (1-based) of the list's text in program p, -1 when none.
int link_of_line(int p, int line) {
  TFILE* t = ui_list_file();
  if (!t || line < 1 || line > t->line_count) return -1;
  return trajet_naviguer(p, -1, 3, (int)t->line_offsets[line - 1]);
}

void refuse_in_edit() {
  msg_status(msg_text(7, 23));
  win_beep();
}

bool edit_on() {
  WINDOW* w = tk_win(ui_win_list);
  return w && w->used && (w->flags & TK_WIN_LIST_TEXT2);
}

// Ctrl+C: NC tapes chosen in the selector, each processed in a channel.
void load_nc_tapes() {
  char dir[SIMUL_FIELD_SIZE];
  std::snprintf(dir, sizeof dir, "%s", simul_nctape_dir);
  const char* names = file_select(dir, sizeof dir, 20, 20, "Nctape", nullptr, 0);
  if (names) ui_load_file(4, dir, names);
}

}  // namespace

void ui_proglist_install(int list) {
  WINDOW* w = tk_win(list);
  if (!w || !w->used) return;
  w->event_cb = ui_list_click;
  w->key_cb = ui_list_key;
  list_changed();
}

void ui_proglist_positioning(int list) {
  WINDOW* w = tk_win(list);
  if (!w || !w->used) return;
  w->flags &= ~uint32_t{TK_WIN_LIST_TEXT2 | TK_WIN_LIST_CARET};
  w->flags |= TK_WIN_LIST_ARROWS;
  w->command_cb = nullptr;
  w->event_cb = ui_list_click;
  w->key_cb = ui_list_key;
  if (tk_sel.window == list) tk_list_select(-1, -1, 0, -1, 0);
  tk_list_invalidate(list);
}

void ui_list_click(int window, ITEM* item, int x, int y) {
  tk_event_default_cb(window, item, x, y);
  WINDOW* w = tk_win(window);
  if (item || !w || !w->used) return;
  int p = current_program();
  if (p < 0) return;
  if (!w->tfile || w->current < 1) return;
  int link = link_of_line(p, w->current);
  if (link < 0) return;
  // A recorded point being picked: the line's statement is the pick.
  if (ecran_souris_lire() == 4) {
    ecran_souris_appel(4, link);
    return;
  }
  ui_goto(p, -1, link, ui_option(315, -1));
}

void ui_list_key(int, int key, int is_char) {
  // Typed characters with the codes of the navigation keys ('!' to '.')
  // move nothing: typing in the graphic area never steps out of a level.
  if (is_char ? key != KEY_CTRL_C : key == KEY_CTRL_C) return;
  switch (key) {
    case KEY_CTRL_C: case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME:
    case VK_UP: case VK_DOWN: case VK_INSERT: case VK_DELETE:
      break;
    default:
      return;
  }
  if (key == KEY_CTRL_C) {
    // Loading needs no program of its own.
    if (ui_mode(-1) != 0) {
      win_beep();
      return;
    }
    mach_prog_view_set(1);
    if (!ui_edit_mode(0)) load_nc_tapes();
    return;
  }
  int p = current_program();
  if (p < 0) return;
  int level = -1, link = -1;
  switch (key) {
    case VK_PRIOR:
    case VK_NEXT: {
      int rows = tk_list_rows(ui_win_list);
      if (rows < 1) rows = 1;
      link = trajet_naviguer(p, -1, 0, key == VK_PRIOR ? -rows : rows);
      break;
    }
    case VK_HOME:
      link = trajet_naviguer(p, -1, 1, 0);
      break;
    case VK_END:
      link = trajet_naviguer(p, -1, 2, 0);
      break;
    case VK_UP:
    case VK_DOWN:
      link = trajet_naviguer(p, -1, 0, key == VK_UP ? -1 : 1);
      break;
    case VK_INSERT:
      if (edit_on()) {
        refuse_in_edit();
        return;
      }
      link = mach_trajet_of_prog(p)->current_link;
      level = trajet_entrer(p, &link);
      if (level < 0) link = -1;
      break;
    case VK_DELETE:
      // Undoing the last pick of a picking tool leaves the level alone.
      if (ecran_pick_annuler() == 1) return;
      if (edit_on()) {
        refuse_in_edit();
        return;
      }
      link = mach_trajet_of_prog(p)->current_link;
      level = trajet_sortir(p, &link);
      if (level < 0) link = -1;
      break;
  }
  if (link < 0 && key != VK_HOME && key != VK_END) {
    win_beep();
    return;
  }
  ui_goto(p, level, link, ui_option(315, -1));
}

void ui_search_cb(int window, int line) {
  WINDOW* w = tk_win(window);
  if (!w || !w->used) return;
  if (w->flags & TK_WIN_LIST_TEXT2) {
    tk_list_show_line(window, line, 3);
    return;
  }
  int p = current_program();
  if (p < 0 || !w->tfile || line < 1) return;
  int link = link_of_line(p, line);
  if (link < 0) return;
  ui_goto(p, -1, link, ui_option(315, -1));
}
