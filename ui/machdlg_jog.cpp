// The jog panel: one row per axis with an address code ("+", the value, the
// up-down arrows, the step), a frame of six rows per table, the origin and
// RTCP choices, Save and Cancel.
//
// A panel:  made --machdlg_jog_panel--> shown (xyzabc1, the tables' saved
//   positions and the block values taken)
//   shown --1006 Save--> destroyed, position kept
//   shown --1007 Cancel--> destroyed, axes and tables restored
//   shown --ui_close_texts--> destroyed, position kept (the machine goes)
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/env_hooks.h"
#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/ui_hooks.h"
#include "kernel/machine/colli.h"
#include "kernel/machine/kin.h"
#include "kernel/machine/mach.h"
#include "kernel/motion/outil_kernel.h"
#include "kernel/post/post_state.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"
#include "ui/machdlg.h"
#include "ui/machdlg_jog.h"
#include "ui/machdlg_util.h"

namespace {
// Lets the user move the machine live by steps, typed values and choices, working on its ETAT.
// Axis moves are made in part coordinates: the current axes are converted to part values, one is
// changed, and machdlg_axis_show converts them all back; table moves change the table's position
// directly. Both end with a collision run. The items of a row stand in a fixed order that the
// handlers use to find neighbours. Opening the panel stores the axes in xyzabc1 and the table
// positions in this record, and Cancel needs both to go back.
struct JOG {
  int window = -1;
  PlatWin hwnd = 0;  // the slot may be reused by another window once closed
  // One entry per table, in the order of the state's table list at the time the panel opened.
  std::vector<std::array<float, 6>> tables_saved;
};
JOG g_jog;

const char* const kTableNames[6] = {"X", "Y", "Z", "A", "B", "C"};

void close_panel() {
  // The window is checked before the record is cleared, so a slot since reused by another window
  // is not destroyed.
  int w = machdlg_jog_window();
  g_jog.window = -1;
  g_jog.hwnd = 0;
  if (w >= 0) win_destroy(w);
}

// Runs during static initialization, so the hook is in place without any explicit call; the comma
// expression only supplies a value for the constant.
[[maybe_unused]] const bool g_hooked = (env_hook_close_texts(close_panel), true);

// The k-th origin (0-based) of a slot, as an index of the origin list; -1
// for none.
int origin_of_slot(const ETAT* e, int slot, int k) {
  int n = 0;
  // The count advances only on origins of the wanted slot. With slots 0, 1, 0, asking for slot 0
  // and k = 1 passes index 0, skips index 1 and returns 2.
  for (int i = 0; i < (int)e->origines.size(); i++)
    if ((e->origines[(size_t)i].slot != 0) == (slot != 0) && n++ == k) return i;
  return -1;
}

void part_coordinates(CN* m, float p[9]) {
  ETAT* e = machdlg_etat(m);
  kin_mach_to_part(m, e, e->xyzabc, p);
}

// The value field of an axis row for the "+" (next item), the value itself
// and the up-down arrows (previous item).
ITEM* axis_value_item(int window, ITEM* item) {
  // A row is laid out as "+", value, "-", step, so the value is one item after the "+" and one
  // before the "-".
  int i = machdlg_item_index(window, item);
  if (i < 0) return nullptr;
  if (item->id == 1002 || item->id == 1039) return machdlg_item(window, i + 1);
  if (item->id == 1003 || item->id == 1040) return machdlg_item(window, i - 1);
  return item;
}

// Null for a word outside 0..8 or one that drives no element; the event handlers then do nothing.
AXE* axis_element(CN* m, int axis) {
  if (axis < 0 || axis > 8) return nullptr;
  int n = m->axis_elem[axis];
  return n >= 0 && n < (int)m->axes.size() ? &m->axes[(size_t)n] : nullptr;
}

void jog_axis(int window, ITEM* item, CN* m) {
  int axis = item->row;
  AXE* a = axis_element(m, axis);
  ITEM* value = axis_value_item(window, item);
  if (!a || !value) return;
  float p[9];
  part_coordinates(m, p);
  if (item->id == 1002) {
    // With a part value of 10 and a step of 0.5, "+" asks for 10.5 and "-" for 9.5.
    p[axis] += a->step;
    machdlg_release(item);
  } else if (item->id == 1003) {
    p[axis] -= a->step;
  } else {
    float v;
    // A text that is no number keeps the axis where it is.
    if (machdlg_read_float(value, &v)) p[axis] = v;
  }
  // Moves the machine as well as rewriting the field, so it has to come before the collision run,
  // which then tests the new position.
  machdlg_axis_show(m, p, value);
  colli_run(m);
}

void jog_step(ITEM* item, CN* m) {
  AXE* a = axis_element(m, item->row);
  if (!a) return;
  float v;
  if (machdlg_read_float(item, &v)) a->step = v;
  std::string text;
  // Rewritten even when the text was no number, which brings the step in use back into the field.
  if (machdlg_axis_text(m, item->row, a->step, text)) win_item_set_text(item, text.c_str());
}

void jog_table(int window, ITEM* item, CN* m) {
  ETAT* e = machdlg_etat(m);
  // The row packs table and component together: row 8 is table index 1, component 2, the table's
  // Z.
  int t = item->row / 6, j = item->row % 6;
  if (item->row < 0 || t >= (int)e->tables.size()) return;
  TABLE& tb = e->tables[(size_t)t];
  // A new step moves nothing, so this path returns before the collision run.
  if (item->id == 1042) {
    float v;
    if (machdlg_read_float(item, &v)) tb.steps[j] = v;
    machdlg_show_float(item, "%.2f", tb.steps[j]);
    return;
  }
  ITEM* value = axis_value_item(window, item);
  if (item->id == 1039) {
    tb.position[j] += tb.steps[j];
    machdlg_release(item);
  } else if (item->id == 1040) {
    tb.position[j] -= tb.steps[j];
  } else {
    float v;
    if (machdlg_read_float(value, &v)) tb.position[j] = v;
  }
  machdlg_show_float(value, "%.3f", tb.position[j]);
  colli_run(m);
}

// Choice k of a popup of the panel: the linked entry shows it and the block
// values follow.
void jog_choice(int holder, ITEM* item, CN* m) {
  ETAT* e = machdlg_etat(m);
  WINDOW* h = tk_win(holder);
  int k = item->row;
  ITEM* entry = h ? h->link_item : nullptr;
  if (entry) win_item_set_choice(entry, k + 1);
  if (item->id == 1033)
    e->bloc_ofstno1 = k == 0 ? -1 : origin_of_slot(e, 0, k - 1);
  else if (item->id == 1034)
    e->bloc_ofstno2 = k == 0 ? -1 : origin_of_slot(e, 1, k - 1);
  else {
    // Choice 0 switches the compensation values off; any other takes them from the state's own
    // rtcp and rtcp1.
    e->bloc_length = k;
    e->bloc_rtcp = k ? e->rtcp : 0;
    e->bloc_rtcp1 = k ? e->rtcp1 : 0;
  }
  // The picked item lives in this popup, so the popup goes only after the last use of the item.
  win_destroy(holder);
  machdlg_state_refresh(m);
}

void open_choices(int window, ITEM* item, CN* m, int popup_id) {
  // The RTCP list is fixed, but the origin lists are built again at each opening so that they show
  // the origins as they are now.
  if (item->id != 1032) {
    int n1, n2, c1, c2;
    std::string t1, t2;
    mach_origine_choices(machdlg_etat(m), &n1, &t1, &c1, &n2, &t2, &c2);
    const std::string& t = item->id == 1030 ? t1 : t2;
    int i = machdlg_item_index(window, item);
    // Reserved with room for the terminator, since the new list may be longer than the one the
    // field was made with.
    char* v = tk_item_value_reserve(window, i, (int)t.size() + 1);
    // Fetched again by index, so that nothing below depends on the pointer held before the
    // reserve.
    item = machdlg_item(window, i);
    if (v) std::memcpy(v, t.c_str(), t.size() + 1);
  }
  machdlg_choice_popup(window, item, popup_id, machdlg_panel_cb);
}

void save_or_cancel(int id, CN* m) {
  ETAT* e = machdlg_etat(m);
  // Copied out before the panel is closed, for use in the Cancel branch below.
  std::vector<std::array<float, 6>> saved = g_jog.tables_saved;
  close_panel();
  // Both buttons drop the block values chosen in the panel; Save keeps only the position.
  post_bloc_reset(e);
  if (id == 1006) {
    ecran_redessiner(m, nullptr, nullptr);
    mach_update_count(1);
    return;
  }
  std::memcpy(e->xyzabc, e->xyzabc1, sizeof e->xyzabc);
  // Bounded by both lists, so a table added since the opening has no saved position and is left
  // alone.
  for (size_t t = 0; t < e->tables.size() && t < saved.size(); t++)
    std::memcpy(e->tables[t].position, saved[t].data(), sizeof e->tables[t].position);
  // The points are derived from the axes and have to be computed again once these are restored.
  kin_axes_to_pts(e->xyzabc, e->pts);
  ecran_redessiner(m, nullptr, nullptr);
}
}  // namespace

int machdlg_jog_window() {
  WINDOW* w = tk_win(g_jog.window);
  // An index alone does not prove the panel is still there: the slot must be in use, hold the same
  // platform window and still have this panel's callback.
  if (!w || !w->used || w->hwnd != g_jog.hwnd || w->event_cb != machdlg_panel_cb) return -1;
  return g_jog.window;
}

void machdlg_jog_panel(CN* m) {
  if (!m || machdlg_jog_window() >= 0 || m->axes.size() < 2) return;
  ETAT* e = machdlg_etat(m);
  m->prog_view = 0;
  int form = win_create_form(WIN_FORM_ON_TOP, 0, 0, 1, 1);
  int n1, n2, c1, c2;
  std::string t1, t2;
  mach_origine_choices(e, &n1, &t1, &c1, &n2, &t2, &c2);
  int o1 = tk_add_item(form, msg_text(17, 46), t1.c_str(), 10, 1030, 0x600);
  // Hidden, not left out, so the item index stays valid for setting its choice further down.
  if (n1 == 0) tk_item_show(form, o1, 0);
  int o2 = tk_add_item(form, msg_text(17, 47), t2.c_str(), 10, 1031, 0x600);
  if (n2 == 0) tk_item_show(form, o2, 0);
  int rtcp = tk_add_item(form, msg_text(17, 48), msg_text(17, 17), 10, 1032, 0x600);

  // Taken before any move can be made, as this is the position Cancel returns to.
  std::memcpy(e->xyzabc1, e->xyzabc, sizeof e->xyzabc);
  post_bloc_reset(e);
  float p[9];
  part_coordinates(m, p);
  for (int k = 0; k < 9; k++) {
    std::string name, value, step;
    // The element is dereferenced just below without a test, so this name check must also rule out
    // axes that have none.
    if (!machdlg_axis_name(m, k, name)) continue;
    machdlg_axis_text(m, k, p[k], value);
    machdlg_axis_text(m, k, axis_element(m, k)->step, step);
    // Each axis adds exactly four items in this order; machdlg_state_refresh steps from value to
    // value by four, and axis_value_item looks one item to either side.
    tk_item_row(form, tk_add_item(form, "+", nullptr, 0, 1002, 0x10000), k);
    tk_item_row(form, tk_add_item(form, name.c_str(), value.c_str(), 8, 1004, 0x4480), k);
    tk_item_row(form, tk_add_item(form, "-", nullptr, 0, 1003, 0x84000), k);
    tk_item_row(form, tk_add_item(form, msg_text(17, 2), step.c_str(), 6, 1005, 0x4480), k);
  }
  g_jog.tables_saved.clear();
  for (size_t t = 0; t < e->tables.size(); t++) {
    TABLE& tb = e->tables[t];
    std::array<float, 6> copy;
    std::memcpy(copy.data(), tb.position, sizeof tb.position);
    g_jog.tables_saved.push_back(copy);
    char label[64];
    std::snprintf(label, sizeof label, "%s %d", msg_text(17, 51), tb.id);
    tk_add_frame(form, label, 24);
    for (int j = 0; j < 6; j++) {
      // The inverse of the split in jog_table: table index 1, component 2 gives row 8.
      int row = (int)t * 6 + j;
      char pos[32], st[32];
      std::snprintf(pos, sizeof pos, "%.3f", tb.position[j]);
      std::snprintf(st, sizeof st, "%.2f", tb.steps[j]);
      tk_item_row(form, tk_add_item(form, "+", nullptr, 0, 1039, 0x10000), row);
      tk_item_row(form, tk_add_item(form, kTableNames[j], pos, 8, 1041, 0x4480), row);
      tk_item_row(form, tk_add_item(form, "-", nullptr, 0, 1040, 0x84000), row);
      tk_item_row(form, tk_add_item(form, msg_text(17, 2), st, 6, 1042, 0x4480), row);
    }
  }
  tk_add_item(form, msg_text(17, 3), nullptr, 0, 1006, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_add_item(form, msg_text(17, 4), nullptr, 0, 1007, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  // A current origin of -1 selects choice 1, the "none" line, and 0 selects choice 2, matching
  // jog_choice, where row 0 stores -1.
  tk_item_set_choice(form, o1, c1 + 2);
  tk_item_set_choice(form, o2, c2 + 2);
  // Tested after post_bloc_reset, so the choice shown and the block values start from what the
  // reset left.
  if (e->bloc_rtcp || e->bloc_rtcp1) {
    tk_item_set_choice(form, rtcp, 2);
    e->bloc_length = 1;
    e->bloc_rtcp = e->rtcp;
    e->bloc_rtcp1 = e->rtcp1;
  } else {
    tk_item_set_choice(form, rtcp, 1);
    e->bloc_length = e->bloc_rtcp = e->bloc_rtcp1 = 0;
  }
  tk_layout_column(form, 200, 1000);
  tk_win(form)->event_cb = machdlg_panel_cb;
  g_jog.window = form;
  g_jog.hwnd = tk_win(form)->hwnd;
  machdlg_open_at_popup(form, "X Y Z A B C U V W");
  msg_status(msg_text(17, 1));
  ecran_redessiner(m, nullptr, nullptr);
}

void machdlg_axis_show(CN* m, const float part[9], ITEM* value) {
  if (!m || !value) return;
  std::string text;
  // Leaving here also skips the move, so an axis without a text never changes the machine.
  if (!machdlg_axis_text(m, value->row, part[value->row], text)) return;
  win_item_set_text(value, text.c_str());
  ETAT* e = machdlg_etat(m);
  // All nine part values are converted together, as a change in one of them may alter several
  // machine axes.
  kin_part_to_mach(m, e, part, e->xyzabc);
  kin_axes_to_pts(e->xyzabc, e->pts);
}

void machdlg_state_refresh(CN* m) {
  if (!m) return;
  ETAT* e = machdlg_etat(m);
  outil_vecteur_correcteur(&m->tools, e, &e->loadtl);
  float p[9];
  part_coordinates(m, p);
  int w = machdlg_jog_window();
  if (w >= 0) {
    int first = -1;
    for (int i = 0; i < tk_win(w)->nitems; i++)
      if (tk_win(w)->items[i].id == 1004) {
        first = i;
        break;
      }
    // Ends at the first item that is not an axis value, such as a table's frame or a button; with
    // no axis row, first is -1 and the loop does not run.
    for (int i = first; i >= 0; i += 4) {
      ITEM* it = machdlg_item(w, i);
      if (!it || it->id != 1004) break;
      machdlg_axis_show(m, p, it);
    }
  }
  ecran_redessiner(m, nullptr, nullptr);
}

// Returns 1 when the item belongs to the panel or its popups and 0 otherwise, so the caller can
// handle the rest. For ids 1033 to 1035 the window is the popup, not the panel.
int machdlg_jog_event(int window, ITEM* item) {
  CN* m = machdlg_machine();
  if (!m) return 0;
  switch (item->id) {
    case 1002: case 1003: case 1004: jog_axis(window, item, m); return 1;
    case 1005: jog_step(item, m); return 1;
    case 1039: case 1040: case 1041: case 1042: jog_table(window, item, m); return 1;
    case 1030: open_choices(window, item, m, 1033); return 1;
    case 1031: open_choices(window, item, m, 1034); return 1;
    case 1032: open_choices(window, item, m, 1035); return 1;
    case 1033: case 1034: case 1035: jog_choice(window, item, m); return 1;
    case 1006: case 1007: save_or_cancel(item->id, m); return 1;
    default: return 0;
  }
}

// Changes only what the entry displays, leaving the block values alone; with the panel closed or
// no such item, nothing happens.
void machdlg_jog_show_choice(int id, int choice) {
  int w = machdlg_jog_window();
  if (w < 0) return;
  if (ITEM* it = tk_item_by_id(w, id)) win_item_set_choice(it, choice);
}
