// The program list's EDIT mode: entering and leaving it, saving the edited
// text (under its name or a new one) and processing the program again, and
// the return to the line the list showed.
//   positioning --ui_edit_mode(1)--> EDIT (list flags 0x10 | 0x8, editable keys)
//   EDIT --ui_edit_mode(-2)--> positioning, text loaded again from its file
//   EDIT --save written--> positioning, program processed again
//   EDIT --write failed / Save new cancelled--> EDIT
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/tfile.h"
#include "base/tk_dialog.h"
#include "kernel/machine/mach.h"
#include "kernel/record/tfile_colorer.h"
#include "kernel/record/trajet.h"
#include "kernel/record/ui_list.h"
#include "kernel/run/trait.h"
#include "toolkit/file_browse.h"
#include "toolkit/tk_box.h"
#include "toolkit/tk_list.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"
#include "ui/ui_main.h"
#include "ui/ui_proglist.h"
#include "view/ecran_view.h"

namespace {

enum { kPathSize = 1024 };

WINDOW* list_window() {
  WINDOW* w = tk_win(ui_win_list);
  return w && w->used && (w->flags & TK_WIN_LIST) ? w : nullptr;
}

}  // namespace

int ui_edit_mode(int request) {
  mach_prog_view_set(1);
  WINDOW* w = list_window();
  switch (request) {
    case 0:
      if (w && (w->flags & TK_WIN_LIST_TEXT2)) {
        msg_status(msg_text(7, 23));
        win_beep();
        return 1;
      }
      return 0;
    case 1:
      if (!w || !w->tfile) return 0;
      w->flags |= TK_WIN_LIST_TEXT2 | TK_WIN_LIST_CARET;
      w->flags &= ~uint32_t{TK_WIN_LIST_ARROWS};
      w->event_cb = tk_event_default_cb;
      w->key_cb = tk_list_key_cb;
      // Copy, paste and the block selection of an editable list.
      w->command_cb = tk_list_edit_cmd;
      if (w->current < 1) w->current = 1;
      w->column = 0;
      tk_list_invalidate(ui_win_list);
      return 1;
    case -2:
      if (w && w->tfile) {
        TFILE* t = w->tfile;
        tfile_clear(t);
        if (tfile_charger(t) == 0) tfile_colorer(t);
        if (w->current > t->line_count) w->current = t->line_count > 0 ? t->line_count : 1;
      }
      [[fallthrough]];
    case -1:
      if (w) ui_proglist_positioning(ui_win_list);
      return 0;
    default:
      return -1;
  }
}

void ui_edit_save(int new_name) {
  WINDOW* w = list_window();
  if (!w || !w->tfile) return;
  TFILE* t = w->tfile;
  const int line = w->current;
  if (new_name) {
    char path[kPathSize];
    std::snprintf(path, sizeof path, "%s", tfile_titre(t));
    if (file_prompt(path, sizeof path, 20, 20, msg_text(7, 108), nullptr) != 0) return;
    if (file_confirm_write(path)) return;
    // The prompt's loop may have released the texts.
    w = list_window();
    if (!w || w->tfile != t || !tfile_renommer(t, path)) return;
  } else if (t->title && t->title[0]) {
    if (!tfile_renommer(t, t->title)) return;
    tfile_set_titre(t, nullptr);
  }
  if (tfile_sauver(t) != 0) {
    tk_box_message(msg_fmt_str(7, 1, t->name ? t->name : ""));
    return;
  }
  ui_edit_mode(-1);
  int p = mach_prog_select(-2);
  if (p < 0) return;
  ui_reprocess(p, 1);
  ui_return_to_line(p, line);
}

void ui_reprocess(int program, int option) {
  // Processing again releases the text being edited: refused in EDIT mode
  // like every file command that processes files (File / Update too).
  if (ui_edit_mode(0)) return;
  TFILE** files = trajet_fichiers(program);
  if (!files || trajet_nombre_fichiers(program) < 1 || !files[0]) return;
  // Not fitted: the refit at the end of the run leaves the view as it is.
  if (ECRAN* v = ecran_courant()) v->defined = 0;
  // The run releases the texts, this name with them.
  const int kind = files[0]->kind;
  const std::string name = files[0]->name ? files[0]->name : "";
  trait_executer(program, kind, name.c_str(), option);
}

void ui_return_to_line(int program, int line) {
  if (line < 1) return;
  TFILE** files = trajet_fichiers(program);
  const TRAJET* t = mach_trajet_of_prog(program);
  if (!files || !t || t->links.empty() || trajet_nombre_fichiers(program) < 1 || !files[0]) return;
  TFILE* f = files[0];
  if (!f->text) {
    if (tfile_charger(f) != 0) {
      tfile_clear(f);
      return;
    }
    tfile_colorer(f);
  }
  if (line > f->line_count) return;
  int link = trajet_naviguer(program, 0, 3, (int)f->line_offsets[line - 1]);
  if (link >= 0) ui_goto(program, 0, link, 0);
}
