// The display mode per element and per machine axis element: one choice
// entry per solid, No | Default | Wire | Shade | Hidden face | Debug, the
// entry at the solid's display mode + 3.
#include <string>
#include <vector>

#include "base/msg.h"
#include "base/msg_hooks.h"
#include "geometry/elem_slot.h"
#include "geometry/solid.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/mach_axe.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_win.h"
#include "ui/ui_display.h"
#include "ui/ui_display_internal.h"

namespace {

struct Entry {
  int index;  // element slot or axis element
  std::string label;
  int mode;   // the solid's display mode
};

// The order is fixed by the mode: an entry's choice is mode + 3, so message 152 stands for -2, 136
// for -1 and 95 to 98 for 0 to 3.
std::string choices() {
  std::string s;
  for (int m : {152, 136, 95, 96, 97, 98}) {
    if (!s.empty()) s += '|';
    s += msg_text(7, m);
  }
  return s;
}

// The id tells ui_display_menu, the dialog's event callback, what an entry's index means: an
// element slot for 635, an axis element for 1043.
void run_dialog(const std::vector<Entry>& entries, int id, int title) {
  if (entries.empty()) return;
  const std::string list = choices();
  int form = win_create_form(WIN_FORM_ON_TOP | WIN_FORM_NOT_MAIN, 0, 0, 1, 1);
  for (const Entry& e : entries) {
    int i = tk_add_item(form, e.label.c_str(), list.c_str(), 10, id, TK_ITEM_FOCUS | TK_ITEM_CHOICE | TK_ITEM_EDIT);
    ITEM* it = tk_item_at(form, i);
    // The handler hands this index back to ui_display_mode_set to find the solid.
    it->state = e.index;
    int shown = e.mode + 3;
    // Choices count from 1: mode -1 gives 2, and a mode of 5 would give 8, held to 6.
    it->choice = shown < 1 ? 1 : shown > 6 ? 6 : shown;
  }
  tk_add_vspace(form, 80);
  tk_add_item(form, msg_text(7, 35), nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  ui_display_modal(form, title, 154);
  win_destroy(form);
}

}  // namespace

void ui_element_display_dialog() {
  int slots[ELEM_SLOT_COUNT];
  int n = elem_list_used(slots, nullptr);
  std::vector<Entry> entries;
  for (int k = 0; k < n; k++) {
    char name[ELEM_LABEL_SIZE];
    elem_name(slots[k], name);
    SOLID* s = elem_solid(slots[k]);
    // A slot without a solid shows as Default; setting its mode later changes nothing.
    entries.push_back({slots[k], name, s ? s->display_mode : -1});
  }
  run_dialog(entries, 635, 153);
}

void ui_axis_display_dialog(CN* machine) {
  if (!machine) return;
  std::vector<Entry> entries;
  // Axes without a solid get no entry, so the axis number is kept, not the row's position.
  for (int n = 0; n < (int)machine->axes.size(); n++)
    if (SOLID* s = colli_axe_solid(machine, n)) entries.push_back({n, mach_axe_label(machine, n), s->display_mode});
  run_dialog(entries, 1043, 155);
}
