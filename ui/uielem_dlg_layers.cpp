// The modal choices of the Element menu: the layers of a model, the list
// of slots to act on, and the frame popup.
#include <cstdio>
#include <cstring>

#include "base/msg.h"
#include "base/msg_hooks.h"
#include "geometry/elem_slot.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_win.h"
#include "ui/uielem_dlg.h"
#include "ui/uielem_form.h"
#include "ui/uielem_menu.h"

namespace {

enum { ID_LAYER = 609, ID_ALL = 610, ID_NONE = 611, ID_LIST_TOGGLE = 635, LAYERS_PER_ROW = 8 };

}  // namespace

// Shows a modal grid with one tick box for each layer whose mark is not 0, then turns the boxes
// back into marks: 1 for ticked, -1 for unticked. A mark of 0 gets no box and stays 0. The caller
// acts on the result: load_model frees a new element on 1, while modify rebuilds the model on 0.
int uielem_layers(ELEMENT* e) {
  if (!e) return 1;
  msg_status(msg_text(12, 3));
  int form = uielem_form_new();
  for (int layer = 0; layer < ELEM_LAYERS; layer++) {
    if (e->layers[layer] == 0) continue;
    char label[16];
    std::snprintf(label, sizeof label, " %d ", layer);
    // From two digits on the label loses its leading blank and keeps three
    // characters.
    if (layer >= 9) {
      // Moving strlen bytes from label + 1 carries the terminator along: " 12 " becomes "12 ", and
      // " 100 " becomes "100 ", which the cut at index 3 turns into "100".
      std::memmove(label, label + 1, std::strlen(label));
      label[3] = '\0';
    }
    int i = tk_add_item(form, label, nullptr, 0, ID_LAYER, TK_ITEM_CHECK);
    // The row holds the layer number, because skipped layers make the item index differ from it;
    // the loop after the run finds its layer through the row.
    tk_item_row(form, i, layer);
    tk_item_at(form, i)->choice = e->layers[layer] == 1 ? 1 : 0;
  }
  uint32_t bottom = TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON;
  tk_add_item(form, msg_text(12, 11), nullptr, 0, ID_ALL, bottom);
  tk_add_item(form, msg_text(12, 12), nullptr, 0, ID_NONE, bottom);
  // The index of OK is kept since uielem_form_run reports the closing button by index, not by id.
  int ok = tk_add_item(form, msg_text(12, 10), nullptr, 0, 1, bottom);
  tk_add_item(form, msg_text(12, 8), nullptr, 0, 9, bottom);
  tk_grid_open(tk_win_main(), form, msg_text(12, 14), LAYERS_PER_ROW);
  // This form does not pass through uielem_form_show, so the callback is set by hand. Through it
  // All and None set the boxes and leave the form open, while ids 1 and 9 end the run.
  if (WINDOW* w = tk_win(form)) w->event_cb = uielem_menu;
  int button = uielem_form_run(form);
  WINDOW* w = tk_win(form);
  for (int i = 0; w && w->used && i < w->nitems; i++) {
    const ITEM& it = w->items[i];
    if (it.id == ID_LAYER && it.row >= 0 && it.row < ELEM_LAYERS && e->layers[it.row] != 0)
      e->layers[it.row] = it.choice ? 1 : -1;
  }
  win_destroy(form);
  // Only OK confirms: Cancel and the frame's close both cancel.
  return button == ok ? 0 : 1;
}

// ticked is read as well as written: it gives the boxes their first state, except that a single
// used slot is ticked from the start. On cancel the array is left untouched.
int uielem_list(int ticked[10]) {
  int slots[ELEM_SLOT_COUNT];
  int n = elem_list_used(slots, nullptr);
  if (n <= 0) return 1;
  msg_status(msg_text(12, 28));
  int form = uielem_form_new();
  for (int k = 0; k < n; k++) {
    char name[ELEM_LABEL_SIZE];
    elem_name(slots[k], name);
    int i = tk_add_item(form, name, nullptr, 0, ID_LIST_TOGGLE, TK_ITEM_CHECK);
    tk_item_row(form, i, slots[k]);
    tk_item_at(form, i)->choice = n == 1 || ticked[slots[k]] ? 1 : 0;
  }
  int execute = tk_add_item(form, msg_text(12, 29), nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_add_item(form, msg_text(12, 8), nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  uielem_form_show(form, msg_text(12, 27), uielem_menu);
  int button = uielem_form_run(form);
  WINDOW* w = tk_win(form);
  // Both buttons carry id 1, so the index tells them apart. The test on w also covers the loop
  // below, which reads w without checking it again.
  int confirmed = button == execute && w && w->used;
  for (int i = 0; confirmed && i < w->nitems; i++) {
    const ITEM& it = w->items[i];
    if (it.id == ID_LIST_TOGGLE && it.row >= 0 && it.row < ELEM_SLOT_COUNT) ticked[it.row] = it.choice ? 1 : 0;
  }
  win_destroy(form);
  return confirmed ? 0 : 1;
}

// The id given to the entries decides what frame_chosen does later: 612 runs model_finish, 613
// runs model_placement. The label counts from 1 and the row from 0, so the entry "3" selects frame
// 2.
void uielem_space(ELEMENT* e, int mode) {
  if (!e || e->frame_count <= 0) return;
  msg_status(msg_text(12, 4));
  int holder = uielem_popup_new(tk_win_main());
  for (int f = 0; f < e->frame_count; f++) {
    // Frames carry no name of their own: they are known by their number.
    char label[16];
    std::snprintf(label, sizeof label, "%d", f + 1);
    int i = tk_add_item(holder, label, nullptr, 0, mode == 0 ? 613 : 612, 0);
    tk_item_row(holder, i, f);
    tk_item_set_data(holder, i, f == e->frame_selected ? 1 : 0);
  }
  uielem_popup_open(tk_win_main(), nullptr, holder, uielem_menu);
}
