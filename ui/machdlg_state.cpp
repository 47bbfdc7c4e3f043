// The machine state dialogs of the Machine menu: the initial state (modes,
// RTCP, origins, heads and tables, with option d its Save) and the
// collision test (switches, workpiece slots, then the replay).
#include <cstdio>
#include <cstring>
#include <string>

#include "base/main_settings.h"
#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/ui_hooks.h"
#include "geometry/elem_slot.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/machfile.h"
#include "kernel/post/post_state.h"
#include "kernel/record/trajet_rejeu.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"
#include "ui/machdlg.h"
#include "ui/machdlg_jog.h"
#include "ui/machdlg_util.h"
#include "view/ecran_view.h"

namespace {
// The machine the initial state dialog works on, for its callback.
CN* g_state_machine = nullptr;

// A choice entry of the initial state: label and choices (group 17), how
// the state's value is shown (value + offset) and, when stored, read back.
struct STATE_ROW {
  int id;
  int label;
  int choices;
  // Choices are 1-based, so this shifts the stored value onto them: move has offset 2, so -1 shows
  // choice 1, and choice 1 reads back as 1 - 2 = -1.
  int offset;
  // Null sends row_value to OPSKIP.on.
  int32_t ETAT_FIELDS::*field;
};

// Block skip is a nested field: row_value reaches it by hand.
int32_t ETAT_FIELDS::*const kOpskip = nullptr;

const STATE_ROW kRows[] = {
    {1009, 6, 7, 2, &ETAT_FIELDS::move},  {1010, 8, 9, 0, &ETAT_FIELDS::plane},
    {1011, 10, 11, 0, &ETAT_FIELDS::tlaxis}, {1012, 12, 13, 1, &ETAT_FIELDS::mode},
    {1013, 14, 15, 1, &ETAT_FIELDS::unit},  {1014, 16, 17, 1, kOpskip},
};

// Returns the place itself, so the same lookup serves both filling the form and read_back.
int32_t* row_value(ETAT* e, const STATE_ROW& r) {
  if (r.field) return &(e->*r.field);
  return &e->OPSKIP.on;
}

ETAT* state() { return machdlg_etat(g_state_machine); }

// Index of the k-th origin (0-based) of a slot; -1 for none.
int origin_of_slot(const ETAT* e, int slot, int k) {
  int n = 0;
  // The counter advances only on origins of the wanted slot. With slots 0, 1, 0, asking for slot 0
  // and k = 1 passes index 0, skips index 1 and returns 2. Any nonzero slot counts as the second
  // one.
  for (int i = 0; i < (int)e->origines.size(); i++)
    if ((e->origines[(size_t)i].slot != 0) == (slot != 0) && n++ == k) return i;
  return -1;
}

// A value beyond the list (English 17.56 has two choices for three display
// modes) shows no choice rather than another one.
void add_choice(int form, int label, const char* choices, int id, int shown) {
  int i = tk_add_item(form, msg_text(17, label), choices, 10, id, 0x680);
  // The count comes from the entry just added, so it follows the message text in use. Choice 0 is
  // what read_back later takes as "keep the value".
  int count = tk_choice_count(tk_item_at(form, i));
  tk_item_set_choice(form, i, shown >= 1 && shown <= count ? shown : 0);
}

// Joins the ids into a choice list: 3, 5 and 7 give "3|5|7".
std::string ids_text(const int* ids, int n) {
  std::string s;
  char buf[16];
  for (int i = 0; i < n; i++) {
    std::snprintf(buf, sizeof buf, "%s%d", i ? "|" : "", ids[i]);
    s += buf;
  }
  return s;
}

// Handles a pick in a choice popup: shows it in the form's entry, closes the popup and applies it
// to the state at once, without waiting for the form to close.
void state_choice(int holder, ITEM* item) {
  CN* m = g_state_machine;
  ETAT* e = state();
  WINDOW* h = tk_win(holder);
  // Read before the popup is destroyed, because the item belongs to it. The row is 0-based, the
  // entry's choice 1-based.
  int k = item->row, id = item->id;
  if (h && h->link_item) win_item_set_choice(h->link_item, k + 1);
  win_destroy(holder);
  switch (id) {
    case 1050:
      // The two flags are the bits of the row: row 2 gives rtcp 0 and rtcp1 1, which the form
      // shows as 0 + 1 + 2 * 1 = choice 3. The jog panel's entry tells only row 0 from the others.
      e->rtcp = k & 1;
      e->rtcp1 = (k >> 1) & 1;
      machdlg_jog_show_choice(1032, k == 0 ? 1 : 2);
      post_bloc_reset(e);
      machdlg_state_refresh(m);
      break;
    case 1048:
    case 1049: {
      int slot = id == 1048 ? 0 : 1;
      // Row 0 means no origin and stores -1. Row 2 is the slot's second origin, turned into its
      // index among the origins of both slots.
      int v = k == 0 ? -1 : origin_of_slot(e, slot, k - 1);
      (slot ? e->ofstno2 : e->ofstno1) = v;
      machdlg_jog_show_choice(slot ? 1031 : 1030, k + 1);
      post_bloc_reset(e);
      machdlg_state_refresh(m);
      break;
    }
    case 1051:
      if (k >= 0 && k < (int)e->tetes.size()) {
        e->head = k;
        // The state holds its own copy of the active head's tool, so a change of head has to copy
        // it again.
        e->loadtl = e->tetes[(size_t)k].loadtl;
      }
      machdlg_state_refresh(m);
      break;
    case 1052:
      if (k >= 0 && k < (int)e->tables.size()) e->table = k;
      machdlg_state_refresh(m);
      break;
    // Both display settings are kept 1-based, the same as the choice, and belong to the machine
    // rather than its state.
    case 1055: m->affichetete = k + 1; break;
    case 1056: m->affichetable = k + 1; break;
    default: break;
  }
}

// The item's row is the head's index, also when there is a single head (row 0).
void tool_number(ITEM* item) {
  CN* m = g_state_machine;
  ETAT* e = state();
  int head = item->row;
  if (head < 0 || head >= (int)e->tetes.size()) return;
  LOADTL& l = e->tetes[(size_t)head].loadtl;
  int n;
  // A text that is no number keeps the head's tool.
  if (machdlg_read_int(item, &n)) l.num = l.osetno = n;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d", l.num);
  win_item_set_text(item, buf);
  // Refreshes the active tool's copy, in case the edited head is the active one.
  if (e->head >= 0 && e->head < (int)e->tetes.size()) e->loadtl = e->tetes[(size_t)e->head].loadtl;
  machdlg_state_refresh(m);
}

// An entry that shows no choice (its value was beyond the list) keeps it.
void read_back(int form, ETAT* e) {
  for (const STATE_ROW& r : kRows) {
    ITEM* it = tk_item_by_id(form, r.id);
    if (it && it->choice >= 1) *row_value(e, r) = it->choice - r.offset;
  }
  ITEM* it = tk_item_by_id(form, 1036);
  if (it && it->choice >= 1) e->CUTTER.ON = it->choice - 1;
}
}  // namespace

// Builds the form from the state, runs it modally, then stores the plain entries. g_state_machine
// has to be set before the loop and cleared after it, since the callback works through it.
void machdlg_initial_state(CN* m) {
  if (!m) return;
  g_state_machine = m;
  m->prog_view = 0;
  ETAT* e = machdlg_etat(m);
  int form = win_create_form(WIN_FORM_ON_TOP, 0, 0, 1, 1);
  for (const STATE_ROW& r : kRows) add_choice(form, r.label, msg_text(17, r.choices), r.id, *row_value(e, r) + r.offset);
  add_choice(form, 18, msg_text(17, 49), 1015, e->rtcp + 1 + 2 * e->rtcp1);
  add_choice(form, 34, msg_text(17, 17), 1036, e->CUTTER.ON + 1);
  int n1, n2, c1, c2;
  std::string t1, t2;
  mach_origine_choices(e, &n1, &t1, &c1, &n2, &t2, &c2);
  // The first choice is no origin, hence the + 2: c1 = 0 shows choice 2, which state_choice sees
  // as row 1 and looks up as the slot's origin 0.
  add_choice(form, 19, t1.c_str(), 1016, c1 + 2);
  if (n1 == 0) tk_item_show(form, -1, 0);
  add_choice(form, 37, t2.c_str(), 1028, c2 + 2);
  if (n2 == 0) tk_item_show(form, -1, 0);

  int heads = (int)e->tetes.size();
  char buf[64];
  // A single head needs no choice, just its tool number; without heads nothing is added.
  if (heads == 1) {
    std::snprintf(buf, sizeof buf, "%d", e->tetes[0].loadtl.num);
    tk_item_row(form, tk_add_item(form, msg_text(17, 20), buf, 10, 1018, 0x480), 0);
  } else if (heads >= 2) {
    int ids[64];
    int n = heads < 64 ? heads : 64;
    // The list shows ids, but the state stores the position: with ids 10 and 20, the second choice
    // makes head 1 active. Heads past the 64th are not listed.
    for (int i = 0; i < n; i++) ids[i] = e->tetes[(size_t)i].id;
    add_choice(form, 21, ids_text(ids, n).c_str(), 1017, e->head + 1);
    for (int i = 0; i < n; i++) {
      char label[96];
      std::snprintf(label, sizeof label, msg_text(17, 22), e->tetes[(size_t)i].id);
      std::snprintf(buf, sizeof buf, "%d", e->tetes[(size_t)i].loadtl.num);
      tk_item_row(form, tk_add_item(form, label, buf, 10, 1018, 0x480), i);
    }
    add_choice(form, 54, msg_text(17, 56), 1053, m->affichetete);
  }
  int tables = (int)e->tables.size();
  if (tables >= 2) {
    int ids[64];
    int n = tables < 64 ? tables : 64;
    for (int i = 0; i < n; i++) ids[i] = e->tables[(size_t)i].id;
    add_choice(form, 53, ids_text(ids, n).c_str(), 1047, e->table + 1);
    add_choice(form, 55, msg_text(17, 56), 1054, m->affichetable);
  }
  // Both buttons have id 1, so the index tells them apart later. It stays -1 without the debug
  // option, and machdlg_item then returns null.
  int save = -1;
  if (opt_debug) save = tk_add_item(form, msg_text(17, 3), nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_add_item(form, msg_text(17, 52), nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_layout_column(form, 0, 350);
  tk_win(form)->event_cb = machdlg_initial_state_cb;
  machdlg_open_at_popup(form, msg_text(17, 23));
  msg_status(msg_text(17, 5));
  win_modal_loop(form);
  WINDOW* w = tk_win(form);
  // Events handled in the loop may have removed the form or made another machine current. The
  // state pointer e lies inside m, so it is used only after this check.
  if (w && w->used && mach_cn_current() == m) {
    read_back(form, e);
    mach_update_count(1);
    ITEM* s = machdlg_item(form, save);
    // Comes after read_back so that the file gets the values just chosen.
    if (opt_debug && s && s->state) machfile_save(m, MACHFILE_ORIGINS_STATE);
  }
  win_destroy(form);
  g_state_machine = nullptr;
}

// Serves the form and its popups alike. A form entry listed in kPopups opens a popup whose items
// carry the paired id, and a pick there returns here and goes to state_choice.
void machdlg_initial_state_cb(int window, ITEM* item, int x, int y) {
  if (!item || !g_state_machine) {
    tk_event_default_cb(window, item, x, y);
    return;
  }
  static const int kPopups[][2] = {{1015, 1050}, {1016, 1048}, {1028, 1049}, {1017, 1051},
                                   {1047, 1052}, {1053, 1055}, {1054, 1056}};
  for (const auto& p : kPopups)
    if (item->id == p[0]) {
      machdlg_choice_popup(window, item, p[1], machdlg_initial_state_cb);
      return;
    }
  // 1053 and 1054 are form entries whose ids fall among the popup ids.
  if (item->id >= 1048 && item->id <= 1056 && item->id != 1053 && item->id != 1054) {
    state_choice(window, item);
  } else if (item->id == 1018) {
    tool_number(item);
  } else {
    tk_event_default_cb(window, item, x, y);
    return;
  }
  // Reached only after a pick or a tool number; default handling and opening a popup return
  // earlier.
  ecran_redessiner(g_state_machine, nullptr, nullptr);
}

// Asks for the collision switches and the workpieces to include, stores them whichever button
// closed the form, and replays the program if the test button did.
void machdlg_colltest(int prog) {
  CN* m = machdlg_machine();
  if (!m) return;
  int form = win_create_form(WIN_FORM_ON_TOP, 0, 0, 1, 1);
  // The order matters: id 1021 + i stands for m->collision[i], and reading back uses id - 1021.
  const int kSwitches[3][2] = {{26, 1021}, {27, 1022}, {28, 1023}};
  for (int i = 0; i < 3; i++) {
    int it = tk_add_item(form, msg_text(17, kSwitches[i][0]), nullptr, 0, kSwitches[i][1], 0x1400);
    tk_item_set_choice(form, it, m->collision[i] ? 1 : 0);
  }
  int slots = 0;
  // Counted first because the frame is created with its number of entries.
  for (int s = 0; s < ELEM_SLOT_COUNT; s++)
    if (elem_slot(s)->kind != ELEM_FREE) slots++;
  if (slots) {
    tk_add_frame(form, msg_text(17, 30), slots);
    for (int s = 0; s < ELEM_SLOT_COUNT; s++) {
      ELEMENT* el = elem_slot(s);
      if (el->kind == ELEM_FREE) continue;
      int it = tk_add_item(form, el->file_name, nullptr, 0, 1024, 0x1400);
      // Free slots are skipped, so an entry's position is not its slot number; with slots 0 and 3
      // in use, the second entry is slot 3. The number stored here is read back from the item's
      // state.
      tk_item_set_data(form, it, s);
      tk_item_set_choice(form, it, el->collision ? 1 : 0);
    }
  }
  int test = tk_add_item(form, msg_text(17, 39), nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_add_item(form, msg_text(17, 33), nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_layout_column(form, 0, 700);
  machdlg_open_at_popup(form, msg_text(17, 29));
  msg_status(msg_text(17, 25));
  win_modal_loop(form);
  WINDOW* w = tk_win(form);
  bool run = false;
  if (w && w->used && mach_cn_current() == m) {
    for (int i = 0; i < w->nitems; i++) {
      ITEM& it = w->items[i];
      if (it.id >= 1021 && it.id <= 1023) m->collision[it.id - 1021] = it.choice ? 1 : 0;
      if (it.id == 1024 && it.state >= 0 && it.state < ELEM_SLOT_COUNT) elem_slot(it.state)->collision = it.choice ? 1 : 0;
    }
    PROG* p = mach_prog_at(m, prog);
    // The replay needs the test button pressed, a program that is loaded and at least one recorded
    // trajectory file.
    run = w->items[test].state && p && p->state != 0 && !p->trajet.files.empty();
  }
  win_destroy(form);
  if (!run) return;
  // The replay starts in display mode 0; the view is switched and redrawn first when another mode
  // is on.
  if (ecran_mode(-1) != 0) {
    ecran_mode(0);
    ecran_redessiner(m, nullptr, nullptr);
  }
  trajet_collisions(prog);
}
