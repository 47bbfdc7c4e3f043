// The File and Config popups' handler: clearing, loading and processing
// part programs again, EDIT mode and its saves, Search, Quit, the program
// entries, and the configuration file's load and save.
#include <cstring>
#include <string>

#include "base/cnf_hooks.h"
#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/msg_own.h"
#include "base/simul.h"
#include "base/ui_hooks.h"
#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "kernel/record/ui_list.h"
#include "kernel/run/trait.h"
#include "toolkit/file_browse.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_list.h"
#include "toolkit/tk_win.h"
#include "ui/ui_display.h"
#include "ui/ui_main.h"
#include "ui/ui_menu.h"
#include "ui/ui_menubar.h"
#include "ui/paramdlg.h"
#include "ui/ui_proglist.h"

namespace {

int channels() {
  CN* m = mach_cn_current();
  return m ? static_cast<int>(m->progs.size()) : 0;
}

bool list_in_edit() {
  WINDOW* list = tk_win(ui_win_list);
  return list && list->used && (list->flags & TK_WIN_LIST_TEXT2);
}

int list_line() {
  WINDOW* list = tk_win(ui_win_list);
  return list && list->used ? list->current : ui_list_line();
}

// The selector's names (NUL-separated, ended by an empty name) copied out of
// its buffer, which the next selection reuses.
std::string names_copy(const char* names) {
  const char* p = names;
  while (*p) p += std::strlen(p) + 1;
  return std::string(names, static_cast<size_t>(p - names) + 1);
}

void load_from(int kind, char* dir, size_t size, const char* title) {
  const char* names = file_select(dir, size, 20, 50, title, nullptr, 0);
  if (!names) return;
  const std::string chosen = names_copy(names);
  ui_load_file(kind, dir, chosen.c_str());
}

// The link the list and the state go to when program p is chosen: its
// current link, or the first statement of its level when the current link
// lies before it (link 0 is a line of INIT, where a configuration's
// FICHIER= line may leave it), so that the list shows the program's own
// text and the panel the state at the line shown.
int chosen_link(int p) {
  const TRAJET* t = mach_trajet_of_prog(p);
  if (!t || t->links.empty()) return -1;
  const int level = t->current_level < 0 ? 0 : t->current_level;
  const int count = static_cast<int>(t->links.size());
  const int link = t->current_link < count ? t->current_link : count - 1;
  const int at = link >= 0 ? trajet_lien_niveau(p, level, link) : -1;
  if (at >= 0 && at < count && t->links[static_cast<size_t>(at)].level == level) return link;
  return trajet_naviguer(p, level, 1, 0);
}

void clear_programs() {
  int selection[50] = {};
  int answer = 0;
  if (ui_path_list_dialog(2, selection, &answer)) return;
  const int n = channels();
  for (int p = 0; p < 50 && p < n; p++)
    if (selection[p]) trait_executer(p, 0, nullptr, 0);
  for (int p = 0; p < channels(); p++)
    if (trajet_nom_prog(p, nullptr)) {
      mach_prog_select(p);
      ui_goto(p, -1, chosen_link(p), 0);
      return;
    }
}

void process_again() {
  const int current = mach_prog_select(-2);
  const int line = list_line();
  int selection[50] = {};
  int answer = 0;
  if (ui_path_list_dialog(3, selection, &answer)) return;
  const int n = channels();
  for (int p = 0; p < 50 && p < n; p++)
    if (selection[p]) ui_reprocess(p, answer == 1 ? 1 : 0);
  if (current >= 0 && current < channels()) {
    mach_prog_select(current);
    ui_return_to_line(current, line);
  }
}

void toggle_edit() {
  ui_edit_mode(list_in_edit() ? -2 : 1);
  WINDOW* list = tk_win(ui_win_list);
  if (list && list->used && list->expose_cb) list->expose_cb(ui_win_list);
}

void search() {
  WINDOW* list = tk_win(ui_win_list);
  if (!list || !list->used) {
    ui_beep();
    return;
  }
  win_popup_origin(ui_win_main, tk_item_by_id(ui_win_menubar, UI_MENU_FILE), 0, 0);
  tk_search_open(ui_win_main, ui_win_list, ui_search_cb);
}

void config_file(int save) {
  char path[256];
  cnf_hooked_path(path);
  if (file_prompt(path, sizeof path, 20, 50, "Config", "*.cnf") != 0) {
    // OK with no name saves nothing: the user is told so rather than left
    // to think it saved.
    if (save && file_select_ok_empty()) msg_status(msg_own("ui.cnf_no_name"));
    return;
  }
  if (save)
    cnf_hooked_save(path);
  else
    cnf_hooked_load(path);
}

}  // namespace

void ui_file_menu(int window, ITEM* item, int, int) {
  if (!item) return;
  const int id = item->id;
  const int row = item->row;
  win_destroy(window);
  switch (id) {
    case UI_CMD_SUPRESS:
      if (!ui_edit_mode(0)) clear_programs();
      break;
    case UI_CMD_APT:
      if (!ui_edit_mode(0)) load_from(2, simul_apt_dir, sizeof simul_apt_dir, "Aptsource");
      break;
    case UI_CMD_CLFILE:
      if (!ui_edit_mode(0)) load_from(1, simul_clfile_dir, sizeof simul_clfile_dir, "Clfile");
      break;
    case UI_CMD_NCTAPE:
      if (!ui_edit_mode(0)) load_from(4, simul_nctape_dir, sizeof simul_nctape_dir, "Nctape");
      break;
    case UI_CMD_UPDATE:
      // Processing again releases the text being edited: refused in EDIT
      // mode like every command that processes files.
      if (!ui_edit_mode(0)) process_again();
      break;
    case UI_CMD_EDIT: toggle_edit(); break;
    case UI_CMD_SAVE: ui_edit_save(0); break;
    case UI_CMD_SAVE_NEW: ui_edit_save(1); break;
    case UI_CMD_SEARCH: search(); break;
    case UI_CMD_QUIT:
      if (ui_edit_mode(0)) return;
      // The main window destroyed ends the program with code 0 once the
      // toolkit is done with it; every file the kernel writes is closed on
      // that way out.
      win_destroy(ui_win_main);
      return;
    case UI_CMD_PROG: {
      if (ui_edit_mode(0)) return;
      if (row < 0 || row >= channels()) return;
      ui_close_texts();
      mach_prog_select(row);
      char name[TRAJET_NOM_SIZE] = "";
      trajet_nom_prog(row, name);
      msg_status(name);
      ui_goto(row, -1, chosen_link(row), 0);
      return;
    }
    case UI_CMD_CNF_LOAD:
      // Loading processes the configuration's programs again, which releases
      // the text being edited: refused in EDIT mode.
      if (!ui_edit_mode(0)) config_file(0);
      break;
    case UI_CMD_CNF_SAVE: config_file(1); break;
    case UI_CMD_PARAMETER: machdlg_params(); break;
    default: break;
  }
  ecran_redessiner(mach_cn_current(), nullptr, nullptr);
}
