// The tool path list: which programs' paths are shown (mode 1), which
// programs to clear (2) or to process again (3), one check entry each.
#include "base/msg.h"
#include "base/msg_hooks.h"
#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_win.h"
#include "ui/ui_display.h"
#include "ui/ui_display_internal.h"

namespace {

// Bound of the selection array: program numbers 0 to 49 have a place in it.
enum { kSelection = 50 };

}  // namespace

// Sizes, titles and shows the form, then blocks in the modal loop. The form may be gone on return,
// so the caller looks its number up again before reading items.
void ui_display_modal(int form, int title, int status) {
  tk_layout_column(form, 200, 700);
  WINDOW* f = tk_win(form);
  f->event_cb = ui_display_menu;
  int x, y, w = f->w, h = f->h;
  tk_popup_pos(&x, &y, &w, &h);
  win_set_title_geometry(form, msg_text(7, title), x, y, w, h);
  msg_status(msg_text(7, status));
  win_show(form);
  win_modal_loop(form);
}

int ui_path_list_dialog(int mode, int selection[50], int* answer) {
  if (answer) *answer = 0;
  int indexes[MACH_PROG_MAX];
  int n = trajet_liste_progs(indexes, nullptr, 0);
  // The selection holds 50 programs: one past them has no place in it.
  int programs[MACH_PROG_MAX];
  int count = 0;
  for (int i = 0; i < n && i < MACH_PROG_MAX; i++)
    if (indexes[i] >= 0 && indexes[i] < kSelection) programs[count++] = indexes[i];
  // With nothing to list no window opens; 1 also means cancelled, and selection is unchanged in
  // both cases.
  if (count == 0) return 1;

  int form = win_create_form(WIN_FORM_ON_TOP | WIN_FORM_NOT_MAIN, 0, 0, 1, 1);
  for (int k = 0; k < count; k++) {
    char name[TRAJET_NOM_SIZE];
    trajet_nom_prog(programs[k], name);
    int i = tk_add_item(form, name, nullptr, 0, mode == 1 ? 113 : 114, TK_ITEM_CHECK | TK_ITEM_FOCUS);
    ITEM* it = tk_item_at(form, i);
    // state carries the program number and choice the check mark; the loop that reads the form
    // back depends on this pair.
    it->state = programs[k];
    it->choice = selection[programs[k]] != 0;
    // When clearing or processing again, a lone program starts checked whatever selection says.
    if (mode != 1 && count == 1) it->choice = 1;
  }
  int question = -1;
  if (mode == 3) {
    question = tk_add_item(form, msg_text(7, 167), msg_text(7, 168), 0, 0,
                           TK_ITEM_FOCUS | TK_ITEM_CHOICE | TK_ITEM_EDIT);
    tk_item_at(form, question)->choice = 1;
  }
  int cancel = -1;
  if (mode == 1) {
    tk_add_item(form, msg_text(7, 35), nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  } else {
    tk_add_item(form, msg_text(7, 151), nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
    // Both buttons have id 1, so this one is told apart by its kept index and its state.
    cancel = tk_add_item(form, msg_text(7, 36), nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  }
  ui_display_modal(form, 149, 150);

  WINDOW* f = tk_win(form);
  if (!f || !f->used) return 1;
  if (cancel >= 0 && tk_item_at(form, cancel)->state) {
    win_destroy(form);
    return 1;
  }
  // The choice starts at 1, which answers 0; choice 2 answers 1.
  if (question >= 0 && answer) *answer = tk_item_at(form, question)->choice == 2 ? 1 : 0;
  // Only listed programs are written back: with 0 and 3 listed, selection[5] keeps its value.
  for (int i = 0; i < f->nitems; i++) {
    const ITEM& it = f->items[i];
    if ((it.id == 113 || it.id == 114) && it.state >= 0 && it.state < kSelection)
      selection[it.state] = it.choice != 0;
  }
  win_destroy(form);
  return 0;
}
