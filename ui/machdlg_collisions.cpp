// The collision pairs dialog: for the bed and each axis element, whether it
// collides with the workpiece, the tool, the bed and the other axes. Save
// rewrites only the collisions section; Cancel keeps the pairs as they were.
#include <cstdio>
#include <string>
#include <vector>

#include "base/msg.h"
#include "base/msg_hooks.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/machfile.h"
#include "kernel/post/post_def.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"
#include "ui/machdlg.h"
#include "ui/machdlg_util.h"

namespace {
// Builds a form of check boxes from the elements' partner lists and reads the same form back into
// them. Each item's state carries its meaning: a label names the element, and the boxes after it,
// up to the next label, belong to that element, so reading depends on the order in which the rows
// were added. The callback receives only a window and an item, so the machine is kept here while
// the modal loop runs. Save and End both go through the one reading routine; only Save continues
// to the definition file.
CN* g_machine = nullptr;

// What a check box stands for, in its state (0..8 an axis word).
enum { kWorkpiece = 100, kTool = 101, kBed = 102 };
// A row's label holds its element in its state, from this base.
enum { kLabelBase = 1000 };

// Axis words that drive an element and have a name, in order.
int listed_axes(CN* m, int axes[9], std::string names[9]) {
  int n = 0;
  for (int k = 0; k < 9; k++) {
    if (m->axis_elem[k] < 0) continue;
    std::string name;
    // An axis without an address has no text for a box, so it gets neither a row nor a column.
    if (!post_axis_address(m, k, 1, name)) continue;
    names[n] = name;
    axes[n++] = k;
  }
  return n;
}

// Partners are stored as element indexes while a box stands for an axis word, so each partner is
// looked up and its axis field compared. Indexes outside the element list are skipped.
bool partner_on_axis(CN* m, const AXE& a, int axis) {
  for (int p : a.partners)
    if (p >= 0 && p < (int)m->axes.size() && m->axes[(size_t)p].axis == axis) return true;
  return false;
}

bool has_partner(const AXE& a, int n) {
  for (int p : a.partners)
    if (p == n) return true;
  return false;
}

void check(int form, const char* label, int meaning, bool ticked) {
  int i = tk_add_item(form, label, nullptr, 0, 913, 0x5000);
  tk_item_set_data(form, i, meaning);
  tk_item_set_choice(form, i, ticked ? 1 : 0);
}

void element_row(int form, CN* m, int element, const char* name, const int* axes, const std::string* names, int n,
                 const std::string& bed_name) {
  const AXE& a = m->axes[(size_t)element];
  char label[160];
  std::snprintf(label, sizeof label, "%s %s", msg_text(20, 21), name);
  int l = tk_add_item(form, label, nullptr, 0, 0, 0);
  // Element 3 is stored as 1003, well above the box meanings 0..8 and 100..102, so a label's state
  // cannot be taken for a box's.
  tk_item_set_data(form, l, kLabelBase + element);
  check(form, msg_text(20, 24), kWorkpiece, a.colli_workpiece != 0);
  check(form, msg_text(20, 25), kTool, a.colli_tool != 0);
  // Element 0 is the bed, which gets no box against itself; the test below does the same for an
  // axis element.
  if (element != 0) check(form, bed_name.c_str(), kBed, has_partner(a, 0));
  for (int j = 0; j < n; j++) {
    if (m->axis_elem[axes[j]] == element) continue;
    check(form, names[j].c_str(), axes[j], partner_on_axis(m, a, axes[j]));
  }
}
}  // namespace

void machdlg_collisions(CN* m) {
  if (!m || m->axes.empty()) return;
  g_machine = m;
  msg_status(msg_text(20, 20));
  int form = win_create_form(WIN_FORM_ON_TOP, 0, 0, 1, 1);
  int axes[9];
  std::string names[9], bed;
  int n = listed_axes(m, axes, names);
  post_axis_address(m, -1, 1, bed);
  element_row(form, m, 0, bed.c_str(), axes, names, n, bed);
  // The full axis list is passed for every row, and the row itself leaves out the axis that drives
  // its element.
  for (int i = 0; i < n; i++) element_row(form, m, m->axis_elem[axes[i]], names[i].c_str(), axes, names, n, bed);
  tk_add_item(form, msg_text(20, 8), nullptr, 0, 911, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_add_item(form, msg_text(20, 9), nullptr, 0, 912, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_add_item(form, msg_text(20, 10), nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_layout_column(form, 100, 1000);
  tk_win(form)->event_cb = machdlg_collisions_cb;
  machdlg_open_at_popup(form, msg_text(20, 22));
  win_modal_loop(form);
  win_destroy(form);
  g_machine = nullptr;
}

void machdlg_collisions_cb(int window, ITEM* item, int x, int y) {
  CN* m = g_machine;
  if (!item || !m) {
    tk_event_default_cb(window, item, x, y);
    return;
  }
  switch (item->id) {
    case 913:
      // The default handling toggles a check box and its control.
      tk_event_default_cb(window, item, x, y);
      win_item_update(tk_win(window), item);
      return;
    case 911:
      machdlg_release(item);
      machdlg_collisions_read(window, m);
      // The form stays open after Save, so the pairs can be changed and saved again.
      machfile_save(m, MACHFILE_COLLISIONS);
      return;
    case 912:
      // End puts the pairs into the machine in memory without writing the file.
      machdlg_collisions_read(window, m);
      win_destroy(window);
      return;
    default: tk_event_default_cb(window, item, x, y);
  }
}

void machdlg_collisions_read(int window, CN* m) {
  WINDOW* w = tk_win(window);
  if (!w || !w->used || !m) return;
  // Stays null until the first label is met, so no box can be stored without its element.
  AXE* a = nullptr;
  for (int i = 0; i < w->nitems; i++) {
    const ITEM& it = w->items[i];
    if (it.id == 0 && it.state >= kLabelBase && it.state - kLabelBase < (int)m->axes.size()) {
      a = &m->axes[(size_t)(it.state - kLabelBase)];
      // Emptying the element first makes the ticked boxes its whole new set, so unticked ones need
      // no removal. An element without a row keeps its partners.
      a->partners.clear();
      a->colli_workpiece = a->colli_tool = 0;
      continue;
    }
    if (!a || it.id != 913 || !it.choice) continue;
    // After label 1003, a ticked box with state 2 adds to element 3 each element whose axis field
    // is 2; the three special meanings go in as -2, -1 and element 0.
    if (it.state == kWorkpiece)
      mach_collision_add(a, -2);
    else if (it.state == kTool)
      mach_collision_add(a, -1);
    else if (it.state == kBed)
      mach_collision_add(a, 0);
    else
      for (int e = 0; e < (int)m->axes.size(); e++)
        if (m->axes[(size_t)e].axis == it.state)
          mach_collision_add(a, e);
  }
}
