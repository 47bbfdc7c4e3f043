// The position dialog: a model moved on its table by steps or by typed
// values, at once, with Cancel putting it back; bound to the slot it was
// opened for.
#include <cstdio>
#include <cstring>

#include "base/msg.h"
#include "base/msg_hooks.h"
#include "geometry/model.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_win.h"
#include "ui/uielem_dlg.h"
#include "ui/uielem_form.h"
#include "ui/uielem_menu.h"

int uielem_pos_win = -1, uielem_pos_slot = -1;

namespace {

enum { ID_PLUS = 614, ID_MINUS = 615, ID_VALUE = 616, ID_STEP = 617, ID_SAVE = 618, ID_CANCEL = 619 };

// Position and angles of the element when the dialog opened.
struct POS_BACKUP {
  float position[3];
  float angles[3];
};
// One backup is enough because uielem_position refuses to open while a position dialog is in use.
// The steps are not part of it: a changed step stays after Cancel.
POS_BACKUP g_backup;

// Maps a dialog row to its number: rows 0 to 2 are the position, 3 to 5 the angles, so row 4 (B)
// is angles[1]. There is no range check here; callers pass 0 to 5.
float* value_of(ELEMENT* e, int k) { return k < 3 ? &e->position[k] : &e->angles[k - 3]; }

// The six axis rows share the same four ids, so an item is found by id and row together; null when
// the window or the item is not there.
ITEM* row_item(int window, int id, int row) {
  WINDOW* w = tk_win(window);
  for (int i = 0; w && i < w->nitems; i++)
    if (w->items[i].id == id && w->items[i].row == row) return &w->items[i];
  return nullptr;
}

// The dialog's element while it is open and its slot holds a model.
ELEMENT* bound() {
  WINDOW* w = tk_win(uielem_pos_win);
  ELEMENT* e = elem_slot(uielem_pos_slot);
  if (!w || !w->used || !e || e->kind == ELEM_FREE) return nullptr;
  return e;
}

}  // namespace

void uielem_position(ELEMENT* e) {
  if (!e || e->kind == ELEM_FREE) return;
  if (WINDOW* w = tk_win(uielem_pos_win); w && w->used) return;
  // The dialog is bound to a slot number, found by comparing addresses; an element that lies in no
  // slot opens nothing.
  int slot = -1;
  for (int s = 0; s < ELEM_SLOT_COUNT; s++)
    if (elem_slot(s) == e) slot = s;
  if (slot < 0) return;
  msg_status(msg_text(12, 5));
  // The backup is taken before the form exists, so it holds the values from before the first step
  // or typed number.
  std::memcpy(g_backup.position, e->position, sizeof g_backup.position);
  std::memcpy(g_backup.angles, e->angles, sizeof g_backup.angles);
  int form = uielem_form_new_beside();
  static const char* const kAxes[6] = {"X", "Y", "Z", "A", "B", "C"};
  for (int k = 0; k < 6; k++) {
    char value[32], step[32];
    std::snprintf(value, sizeof value, "%.3f", static_cast<double>(*value_of(e, k)));
    std::snprintf(step, sizeof step, "%.2f", static_cast<double>(e->steps[k]));
    int items[4] = {
        tk_add_item(form, "+", nullptr, 0, ID_PLUS, TK_ITEM_BUTTON),
        tk_add_item(form, kAxes[k], value, 8, ID_VALUE, TK_ITEM_EDIT | TK_ITEM_FOCUS | TK_ITEM_SAME_ROW),
        tk_add_item(form, "-", nullptr, 0, ID_MINUS, TK_ITEM_UPDOWN | TK_ITEM_SAME_ROW),
        tk_add_item(form, msg_text(12, 6), step, 6, ID_STEP, TK_ITEM_EDIT | TK_ITEM_FOCUS | TK_ITEM_SAME_ROW),
    };
    // The four items of an axis carry its number as their row, which is how uielem_position_event
    // knows the value to change.
    for (int i : items) tk_item_row(form, i, k);
  }
  tk_add_item(form, msg_text(12, 7), nullptr, 0, ID_SAVE, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_add_item(form, msg_text(12, 8), nullptr, 0, ID_CANCEL, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  uielem_form_show(form, msg_text(12, 9), uielem_menu);
  uielem_pos_win = form;
  uielem_pos_slot = slot;
}

// The backup is copied back while bound() still finds the element, so this has to run before the
// slot is freed; suppress keeps that order through uielem_close_on.
void uielem_position_close(int cancel) {
  ELEMENT* e = bound();
  if (e && cancel) {
    std::memcpy(e->position, g_backup.position, sizeof g_backup.position);
    std::memcpy(e->angles, g_backup.angles, sizeof g_backup.angles);
    model_placement(e, &e->solid);
  }
  // The handle is kept in a local because both globals return to -1 before the window is
  // destroyed; from then on uielem_close_on sees no open position dialog.
  int form = uielem_pos_win;
  uielem_pos_win = uielem_pos_slot = -1;
  win_destroy(form);
}

void uielem_position_event(int window, ITEM* item) {
  ELEMENT* e = bound();
  if (!item || window != uielem_pos_win || !e) return;
  const int id = item->id, k = item->row;
  // Save and Cancel are handled ahead of the row test, since they belong to no axis. Save has
  // nothing to write: the edits were made on the element itself.
  if (id == ID_SAVE || id == ID_CANCEL) {
    uielem_position_close(id == ID_CANCEL);
    uielem_redraw();
    return;
  }
  if (k < 0 || k > 5) return;
  float* v = value_of(e, k);
  switch (id) {
    case ID_PLUS:
    case ID_MINUS:
      *v += id == ID_PLUS ? e->steps[k] : -e->steps[k];
      // The value field of the same row follows the step: from 10 with a step of 0.5, plus shows "
      // 10.500".
      uielem_field_set(row_item(window, ID_VALUE, k), "%8.3f", *v);
      break;
    case ID_VALUE:
      // Text that holds no number leaves *v unchanged, and the line below then writes the old
      // value back into the field.
      uielem_field_float(item, v);
      uielem_field_set(item, "%.3f", *v);
      break;
    case ID_STEP:
      uielem_field_float(item, &e->steps[k]);
      uielem_field_set(item, "%.2f", e->steps[k]);
      // A new step moves nothing yet, so placement and redraw are skipped.
      return;
    default: return;
  }
  model_placement(e, &e->solid);
  uielem_redraw();
}
