// The popups of the ten top-level entries, from the state at the click:
// fixed rows from tables, rows drawn from records (environment records,
// program channels, stored views, element slots) after them.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "base/main_settings.h"
#include "base/msg.h"
#include "base/msg_own.h"
#include "base/simul.h"
#include "base/startdef_settings.h"
#include "base/ui_hooks.h"
#include "geometry/elem_slot.h"
#include "kernel/input/clfile_type.h"
#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "stock/usi_stock.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_menu.h"
#include "toolkit/tk_win.h"
#include "ui/ui_display.h"
#include "ui/ui_main.h"
#include "ui/ui_menu.h"
#include "ui/ui_menubar.h"
#include "view/ecran_view.h"

namespace {

// A fixed row: label is message 7.label (0: text), shown 0 hides it.
struct UI_MENU_ROW {
  // A negative id makes add_rows put a separator there instead of an entry; add itself doesn't
  // test for it.
  int id;
  int label;
  // Read only when label is 0, for captions that are the same in every language, such as "XYZABC"
  // or "*2".
  const char* text;
  uint32_t flags;
};

constexpr uint32_t kCheck = UI_MENU_CHECK;
constexpr uint32_t kSub = TK_ITEM_SUBMENU;

// Returns the new item's index in the holder, which callers need to set its tick or hide it
// afterwards.
int add(int holder, const UI_MENU_ROW& r) {
  return tk_add_item(holder, r.label ? msg_text(7, r.label) : r.text, nullptr, 0, r.id, r.flags);
}

// Separators in a table matter beyond looks: each one restarts the row count that the handlers
// read, so a table placed before a list of records or slots ends with one.
void add_rows(int holder, const UI_MENU_ROW* rows, size_t n) {
  for (size_t i = 0; i < n; i++) {
    if (rows[i].id < 0)
      tk_add_separator(holder);
    else
      add(holder, rows[i]);
  }
}

// The entry is added even when shown is 0 and only then hidden. It so keeps its place, and the
// entries after it keep the row number their handler decodes. The state is stored for plain
// entries too, where callers pass 0.
int add_entry(int holder, int id, const char* label, uint32_t flags, int state, int shown) {
  int i = tk_add_item(holder, label, nullptr, 0, id, flags);
  tk_item_set_data(holder, i, state);
  tk_item_show(holder, i, shown);
  return i;
}

// Channels of the current machine, as many as a popup can decode.
int channel_count() {
  // No current machine counts as zero channels, so the popups then simply list no program.
  CN* m = mach_cn_current();
  int n = m ? static_cast<int>(m->progs.size()) : 0;
  return n < MACH_PROG_MAX ? n : MACH_PROG_MAX;
}

// One check entry per channel after a separator shown only when an entry is:
// shown(i) says whether program i has its entry, the current one ticked.
template <class Shown>
void add_programs(int holder, int id, Shown shown, bool separator = true) {
  // The separator makes program 0 land on row 0, whatever fixed entries come before. It is added
  // first and judged last, because only the loop can tell whether a visible entry follows it.
  int sep = separator ? tk_add_separator(holder) : -1;
  // The argument -2 asks for the current program without choosing another one.
  const int current = mach_prog_select(-2);
  int any = 0;
  for (int i = 0; i < channel_count(); i++) {
    char name[TRAJET_NOM_SIZE] = "";
    // The name test runs first, so shown is called only for channels that have a name. A channel
    // that fails either test still gets its hidden entry: with programs 0 and 2 listed, program 2
    // stays on row 2.
    const int on = trajet_nom_prog(i, name) != 0 && shown(i);
    add_entry(holder, id, name, kCheck, i == current, on);
    any |= on;
  }
  if (sep >= 0) tk_item_show(holder, sep, any);
}

// The same test that add_programs makes itself, so this filter lets every named channel through.
bool holds_files(int i) { return trajet_nom_prog(i, nullptr) != 0; }

// EDIT mode is read from the list window's own flag, so without a list window the entry is
// unticked.
bool edit_on() {
  WINDOW* list = tk_win(ui_win_list);
  return list && list->used && (list->flags & TK_WIN_LIST_TEXT2);
}

void build_file(int h) {
  // The record may be null; the APT and CLFILE entries are then hidden, while Nctape stays
  // available.
  const SIMUL* rec = simul_get(-1);
  add_entry(h, UI_CMD_SUPRESS, msg_text(7, 51), 0, 0, 1);
  add_entry(h, UI_CMD_APT, msg_text(7, 52), 0, 0, rec && rec->APT[0]);
  add_entry(h, UI_CMD_CLFILE, msg_text(7, 53), 0, 0, rec && rec->CLFILE[0] && clfile_type() == CLFILE_CTRLDATA);
  add_entry(h, UI_CMD_NCTAPE, msg_text(7, 54), 0, 0, 1);
  tk_add_separator(h);
  add_entry(h, UI_CMD_UPDATE, msg_text(7, 55), kCheck, mach_update_count(0) > 0, 1);
  add_entry(h, UI_CMD_EDIT, msg_text(7, 56), kCheck, edit_on(), 1);
  const UI_MENU_ROW rows[] = {{UI_CMD_SAVE, 57, nullptr, 0}, {UI_CMD_SAVE_NEW, 58, nullptr, 0},
                              {UI_CMD_SEARCH, 147, nullptr, 0}, {-1, 0, nullptr, 0},
                              {UI_CMD_QUIT, 59, nullptr, 0}};
  add_rows(h, rows, std::size(rows));
  // These come last, after their own separator, because ui_file_menu takes the row of a
  // UI_CMD_PROG entry directly as the channel to select.
  add_programs(h, UI_CMD_PROG, holds_files);
}

void build_config(int h) {
  // An argument of -1 reads the mode without changing it. Outside idle mode (0), load and save are
  // hidden and only the parameter entry remains.
  const int idle = ui_mode(-1) == 0;
  add_entry(h, UI_CMD_CNF_LOAD, msg_text(7, 92), 0, 0, idle);
  add_entry(h, UI_CMD_CNF_SAVE, msg_text(7, 57), 0, 0, idle);
  add_entry(h, UI_CMD_PARAMETER, msg_text(7, 93), 0, 0, 1);
}

void build_view(int h) {
  // The mode is 0 for machine, 1 for model and 2 for machining, the same values that ui_view_menu
  // passes to set it.
  const int mode = ecran_mode(-1);
  const int current = ecran_vue_courante();
  if (mode == 2) {
    // The two machining views must be the first entries of the popup: ui_view_menu hands their
    // row, 0 or 1, to ecran_vue_memo as the view number.
    add_entry(h, UI_CMD_VIEW, msg_text(7, 111), kCheck, current == 0, 1);
    add_entry(h, UI_CMD_VIEW, msg_text(7, 112), kCheck, current == 1, 1);
    const UI_MENU_ROW zooms[] = {{UI_CMD_ZOOM2, 0, "*2", 0}, {UI_CMD_ZOOM3, 0, "*3", 0},
                                 {UI_CMD_ZOOM_HALF, 0, "/2", 0}, {UI_CMD_ZOOM_THIRD, 0, "/3", 0}};
    add_rows(h, zooms, std::size(zooms));
  } else {
    const char* model[3] = {"XY", "YZ", "ZX"};
    const char* aux[5] = {"ISO", "AUX1", "AUX2", "AUX3", "AUX4"};
    // Position equals stored view number, so undefined views are hidden rather than skipped. AUX1
    // is position 4 (aux[4 - 3]), which matches the Save sub-menu, where row 0 plus 4 is also view
    // 4.
    for (int pos = 0; pos < 8; pos++) {
      const char* label = pos >= 3 ? aux[pos - 3] : mode == 1 ? model[pos] : msg_text(7, 119 + pos);
      // Views 0 and 1 are offered unconditionally; views 2 to 7 appear only once they are defined.
      add_entry(h, UI_CMD_VIEW, label, kCheck, pos == current, pos < 2 || ecran_vue_definie(pos));
    }
  }
  tk_add_separator(h);
  add_entry(h, UI_CMD_MODE_MODEL, msg_text(7, 60), kCheck, mode == 1, 1);
  add_entry(h, UI_CMD_MODE_MACHINE, msg_text(7, 61), kCheck, mode == 0, 1);
  add_entry(h, UI_CMD_MODE_MACHINING, msg_text(7, 110), kCheck, mode == 2, 1);
  const UI_MENU_ROW rows[] = {{-1, 0, nullptr, 0},
                              {UI_CMD_VIEW_SAVE, 57, nullptr, kSub},
                              {UI_CMD_ROTATION, 62, nullptr, 0},
                              {UI_CMD_TRANSLATION, 63, nullptr, 0}};
  add_rows(h, rows, std::size(rows));
}

void build_display(int h) {
  const UI_MENU_ROW rows[] = {
      {301, 64, nullptr, kCheck},  {302, 65, nullptr, kCheck},  {328, 166, nullptr, kCheck},
      {303, 66, nullptr, kCheck},  {304, 67, nullptr, kCheck},  {315, 68, nullptr, kCheck},
      {314, 69, nullptr, kCheck},  {306, 70, nullptr, kSub},    {319, 71, nullptr, kSub},
      {305, 72, nullptr, 0},       {323, 135, nullptr, 0},      {312, 74, nullptr, 0},
      {329, 169, nullptr, 0},      {321, 123, nullptr, kCheck}, {320, 109, nullptr, kCheck},
      {327, 146, nullptr, kCheck},
  };
  for (const UI_MENU_ROW& r : rows) {
    // Check entries take their tick from ui_option under the same id, with -1 to read the option
    // rather than set it. Giving an entry the check flag therefore requires an id that ui_option
    // knows.
    int i = add(h, r);
    if (r.flags & kCheck) tk_item_set_data(h, i, ui_option(r.id, -1));
  }
}

void build_position(int h) {
  // Labels 75 to 80 and ids 401 to 406 run in step. ui_position_menu subtracts UI_CMD_NEXT to
  // index its key table, so the order here must match that table: k = 2 is id 403, the Home key.
  for (int k = 0; k < 6; k++) tk_add_item(h, msg_text(7, 75 + k), nullptr, 0, UI_CMD_NEXT + k, 0);
}

// Rows of the Machine popup other than the records: 1 separator, 5 entries,
// 1 separator, 7 entries, 1 separator.
constexpr int kMachineFixed = 15;

void build_machine(int h) {
  const int records = simul_count();
  // Entries past the holder's 50 would run another window's commands: the
  // records listed leave room for the fixed entries and every channel.
  const int room = TK_MENU_IDS - kMachineFixed - channel_count();
  // With the holder's 50 entries and three channels, room is 50 - 15 - 3 = 32, so 40 records would
  // show the first 32 and leave a line in the trace.
  const int listed = records < room ? records : room;
  if (listed < records) {
    char line[200];
    std::snprintf(line, sizeof line, msg_own("ui.menu_records_cut"), listed, records);
    msg_trace(line);
  }
  // The records open the popup with no separator before them, so the row of an entry is its record
  // index.
  for (int i = 0; i < listed; i++) add_entry(h, 1019, simul_get(i)->name, kCheck, i == simul_current(), 1);
  int sep = tk_add_separator(h);
  tk_item_show(h, sep, listed > 0);
  const UI_MENU_ROW rows[] = {{1001, 0, "XYZABC", 0}, {1026, 122, nullptr, 0}, {1020, 109, nullptr, 0},
                              {1008, 81, nullptr, 0},   {1038, 144, nullptr, 0}, {-1, 0, nullptr, 0},
                              {1059, 163, nullptr, 0}};
  add_rows(h, rows, std::size(rows));
  const UI_MENU_ROW debug[] = {{1045, 156, nullptr, 0}, {1027, 157, nullptr, 0}, {1037, 159, nullptr, 0},
                               {1057, 161, nullptr, 0}, {1058, 162, nullptr, 0}, {1046, 158, nullptr, 0}};
  // The debug entries are added whether shown or not, so kMachineFixed counts them in both cases:
  // 1059 and these six make the seven entries of its second group. A row added to either table
  // must be added to that constant too.
  for (const UI_MENU_ROW& r : debug) tk_item_show(h, add(h, r), opt_debug != 0);
  // Only programs whose report has been written are listed; a channel without a valid program is
  // left out.
  add_programs(h, 1029, [](int i) {
    PROG* p = mach_prog_checked(i);
    return p && p->report_written != 0;
  });
}

void build_tool(int h) {
  const UI_MENU_ROW rows[] = {{501, 82, nullptr, 0}, {515, 83, nullptr, kSub}, {518, 84, nullptr, kSub}};
  add_rows(h, rows, std::size(rows));
  add_programs(h, 527, holds_files);
}

void build_element(int h) {
  const UI_MENU_ROW rows[] = {{601, 89, nullptr, 0},  {602, 85, nullptr, kSub}, {622, 137, nullptr, 0},
                              {637, 165, nullptr, 0}, {603, 0, "Iges", 0},      {620, 138, nullptr, 0},
                              {621, 139, nullptr, 0}, {634, 143, nullptr, 0},   {636, 164, nullptr, 0}};
  add_rows(h, rows, std::size(rows));
  // Hidden, not omitted, when the start-up definition leaves Cadds off; entry 607 below follows
  // the same setting.
  tk_item_show(h, add(h, {604, 0, "Cadds", 0}), startdef_cadds != 0);
  tk_add_separator(h);
  add(h, {606, 86, nullptr, 0});
  tk_item_show(h, add(h, {607, 87, nullptr, 0}), startdef_cadds != 0);
  const UI_MENU_ROW more[] = {{608, 88, nullptr, 0}, {624, 140, nullptr, 0}, {623, 141, nullptr, 0},
                              {632, 142, nullptr, kSub}, {-1, 0, nullptr, 0}};
  add_rows(h, more, std::size(more));
  const int current = elem_set_current(-2);
  // All nine slots get an entry and the unused ones are hidden. With the separator that ends the
  // table above, the row is the slot number.
  for (int slot = 0; slot < 9; slot++) {
    char name[ELEM_NAME_SIZE] = "";
    const int used = elem_name(slot, name) != 0;
    add_entry(h, 605, name, kCheck, slot == current, used);
  }
}

void build_machining(int h) {
  const UI_MENU_ROW rows[] = {{701, 89, nullptr, 0},  {702, 113, nullptr, 0}, {706, 117, nullptr, kSub},
                              {705, 90, nullptr, 0},  {717, 124, nullptr, kSub}, {712, 126, nullptr, 0},
                              {719, 148, nullptr, kSub}, {718, 57, nullptr, 0}, {-1, 0, nullptr, 0}};
  add_rows(h, rows, std::size(rows));
  const int current = elem_set_current(-2);
  for (int slot = 0; slot < 9; slot++) {
    char name[ELEM_NAME_SIZE] = "";
    // The call both fills the label and tells whether the slot has a stock, so a slot without one
    // stays as a hidden entry and the rows still match the slots.
    const int stock = usi_screen_has_stock(slot, name) != 0;
    add_entry(h, 704, name, kCheck, slot == current, stock);
  }
}

}  // namespace

// The builder is chosen before anything is touched, so an id without a popup returns -1 with no
// window created and no state changed.
int ui_menu_build(int top_id) {
  void (*fill)(int) = nullptr;
  switch (top_id) {
    case UI_MENU_FILE: fill = build_file; break;
    case UI_MENU_CONFIG: fill = build_config; break;
    case UI_MENU_VIEW: fill = build_view; break;
    case UI_MENU_DISPLAY: fill = build_display; break;
    case UI_MENU_POSITION: fill = build_position; break;
    case UI_MENU_MACHINE: fill = build_machine; break;
    case UI_MENU_TOOL: fill = build_tool; break;
    case UI_MENU_ELEMENT: fill = build_element; break;
    case UI_MENU_MACHINING: fill = build_machining; break;
    default: return -1;
  }
  if (top_id == UI_MENU_MACHINE) {
    // The machine in its own state, not in a program's.
    mach_prog_view_set(0);
    // This happens when the popup is built, not when an entry is chosen, so the machine stays in
    // its own state even if the user picks nothing.
    ecran_redessiner(mach_cn_current(), nullptr, nullptr);
  }
  // The holder is only created and filled here; the caller receives its index and has to open it.
  const int holder = win_create_child(ui_win_main, 0, 0, 1, 1, TK_WIN_POPUP);
  if (holder < 0) return -1;
  fill(holder);
  return holder;
}
