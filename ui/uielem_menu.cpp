// The Element menu: loading models into the slots, boxes, tubes and bars,
// the current slot, modifying, placing, colouring, hiding and suppressing
// models; also the events of the element dialogs.
#include "ui/uielem_menu.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/gr_color.h"
#include "base/msg.h"
#include "base/msg_hooks.h"
#include "display/ecran_pick.h"
#include "geometry/model.h"
#include "stock/usi_mat.h"
#include "toolkit/file_browse.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_menu.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"
#include "ui/paramdlg.h"
#include "ui/uielem_dlg.h"
#include "ui/uielem_form.h"
#include "view/ecran_view.h"

namespace {

// The ids of the position dialog (614 to 619) and of the hide/see dialog (625 to 628) are left
// out: uielem_menu passes them on by range. Values that also appear in the dialog files must stay
// equal there. The three box ids must stay consecutive, because command computes the mode from
// them.
enum {
  ID_SUPPRESS = 601, ID_BOX = 602, ID_IGES = 603, ID_CADDS = 604, ID_SLOT = 605, ID_MODIFY = 606,
  ID_SPACE = 607, ID_POSITION = 608, ID_LAYER = 609, ID_LAYERS_ALL = 610, ID_LAYERS_NONE = 611,
  ID_FRAME_FACET = 612, ID_FRAME_PLACE = 613, ID_STL_ASCII = 620, ID_STL_BINARY = 621, ID_TUBE = 622,
  ID_SEE = 623, ID_HIDE = 624, ID_BOX_DIM = 629, ID_BOX_PATH = 630, ID_BOX_MODEL = 631, ID_COLOUR = 632,
  ID_COLOUR_ITEM = 633, ID_REV = 634, ID_LIST_TOGGLE = 635, ID_MACHINING = 636, ID_BAR = 637,
  ID_SECTION = 638,
};

// The current slot when it holds a model, else null.
ELEMENT* current_model(int* slot) {
  *slot = elem_set_current(-2);
  // The value -2 asks for the current slot. *slot is set even when the result is null, so callers
  // test the element and not the slot.
  ELEMENT* e = *slot >= 0 ? elem_slot(*slot) : nullptr;
  return e && e->kind != ELEM_FREE ? e : nullptr;
}

// The file prompt of a load command in dir; 1 when a file was chosen.
int prompt(const char* dir, const char* kind, const char* filter, char* path, size_t size) {
  // The buffer goes in holding the directory to start from and comes back holding the chosen file.
  std::snprintf(path, size, "%s", dir);
  return file_prompt(path, size, 0, 0, kind, filter) == 0 ? 1 : 0;
}

void load_model(int id) {
  char dir[256];
  model_dir_path(dir);
  char path[ELEM_NAME_SIZE];
  static const struct {
    int id;
    const char* kind;
    const char* filter;
  } kLoads[] = {{ID_IGES, "Iges", nullptr}, {ID_STL_ASCII, "Stl", nullptr}, {ID_STL_BINARY, "Stl", nullptr},
                {ID_REV, "Rev", "*.rev"},   {ID_CADDS, "Cadds", nullptr}};
  for (const auto& l : kLoads) {
    if (l.id != id) continue;
    if (!prompt(dir, l.kind, l.filter, path, sizeof path)) return;
    // The slot is asked for after the prompt, so cancelling the prompt leaves the slots alone.
    int slot = elem_set_current(-1);
    switch (id) {
      case ID_IGES: {
        model_open_iges(slot, path);
        // A new model shows the layers chosen; cancelled, it is not kept.
        ELEMENT* e = elem_slot(slot);
        // When the open did not turn the slot into an IGES element there are no layers to choose,
        // and nothing is finished or freed.
        if (e->kind != ELEM_IGES) return;
        if (uielem_layers(e) != 0) {
          elem_free(e);
          ecran_recadrer(0, 0);
        } else {
          model_finish(e);
        }
        return;
      }
      case ID_STL_ASCII:
      case ID_STL_BINARY: model_open_stl(slot, path, id == ID_STL_BINARY ? 1 : 0); return;
      case ID_REV: model_open_rev(slot, path); return;
      // The loop has already matched id against the table, so what is left for the default is
      // ID_CADDS.
      default: model_open_cadds(slot, path); return;
    }
  }
}

void load_machining() {
  char dir[256];
  usi_default_dir(dir, sizeof dir);
  char path[ELEM_NAME_SIZE];
  if (!prompt(dir, "Mat", "*.mat", path, sizeof path)) return;
  model_open_usiname(elem_set_current(-1), path);
  // Switches to the display mode choose_slot uses for a slot of kind ELEM_STOCK_FILE.
  ecran_mode(2);
}

// Starts with nothing ticked, so the list opens empty unless a single slot is used. For each
// ticked slot the order matters: its dialogs close, the picks go if it is the current slot, and
// the element is freed last.
void suppress() {
  int ticked[ELEM_SLOT_COUNT] = {0};
  if (uielem_list(ticked) != 0) return;
  for (int s = 0; s < ELEM_SLOT_COUNT - 1; s++) {
    if (!ticked[s]) continue;
    // The dialogs open on the slot would work on a freed element.
    uielem_close_on(s);
    if (s == elem_set_current(-2)) ecran_pick_oter(s);
    elem_free(elem_slot(s));
  }
  ecran_recadrer(0, 0);
}

// The display mode follows the slot: a stock file switches to mode 2, and another kind leaves mode
// 2 for mode 1. If a different mode is on, it stays. The last slot cannot be chosen.
void choose_slot(int slot) {
  if (slot < 0 || slot >= ELEM_SLOT_COUNT - 1) return;
  elem_set_current(slot);
  if (elem_slot(slot)->kind == ELEM_STOCK_FILE)
    ecran_mode(2);
  else if (ecran_mode(-1) == 2)
    ecran_mode(1);
}

// Reopens the dialog that fits the kind, with modify set so that the placement is kept. A box
// comes back with its dimensions, even if it was built from margins. Kinds without a case here are
// left alone.
void modify() {
  int slot;
  ELEMENT* e = current_model(&slot);
  if (!e) return;
  switch (e->kind) {
    case ELEM_BOX: uielem_box(slot, 1, 1); return;
    case ELEM_TUBE: uielem_tube(slot, 1); return;
    case ELEM_BAR: uielem_bar(slot, 1); return;
    case ELEM_IGES:
    case ELEM_CADDS:
    case ELEM_STL_ASCII:
    case ELEM_STL_BINARY:
      if (uielem_layers(e) == 0) model_finish(e);
      return;
    default: return;
  }
}

void box_popup(int window, ITEM* item) {
  int holder = uielem_popup_new(window);
  tk_add_item(holder, msg_text(12, 22), nullptr, 0, ID_BOX_DIM, 0);
  tk_add_item(holder, msg_text(12, 23), nullptr, 0, ID_BOX_PATH, 0);
  tk_add_item(holder, msg_text(12, 24), nullptr, 0, ID_BOX_MODEL, 0);
  uielem_popup_open(window, item, holder, uielem_menu);
}

void colour_popup(int window, ITEM* item) {
  int slot;
  ELEMENT* e = current_model(&slot);
  int holder = uielem_popup_new(window);
  // Stops at TK_MENU_IDS entries, the limit uielem_popup_open also applies. Without a current
  // model the colours are still listed, but none is marked.
  for (int c = 0; c < gr_nramps() && c < TK_MENU_IDS; c++) {
    const COLORRAMP* r = tk_color_rec(c);
    int i = tk_add_item(holder, r ? r->name : "", nullptr, 0, ID_COLOUR_ITEM, 0);
    tk_item_row(holder, i, c);
    tk_item_set_data(holder, i, e && e->solid.colour == static_cast<uint32_t>(c) ? 1 : 0);
  }
  uielem_popup_open(window, item, holder, uielem_menu);
}

// Touches the layer boxes alone, so the buttons of the same form keep their state. The new ticks
// reach the element when uielem_layers reads the form.
void set_all_toggles(int window, int on) {
  WINDOW* w = tk_win(window);
  for (int i = 0; w && i < w->nitems; i++) {
    ITEM& it = w->items[i];
    if (it.id == ID_LAYER) win_item_set_choice(&it, on);
  }
}

void frame_chosen(int id, int row) {
  int slot;
  ELEMENT* e = current_model(&slot);
  // The current model is looked up again at the time of the choice, so the row is checked against
  // its own frame count and not that of the element the popup was built from.
  if (!e || row < 0 || row >= e->frame_count) return;
  e->frame_selected = row;
  if (id == ID_FRAME_FACET)
    model_finish(e);
  else
    model_placement(e, &e->solid);
}

// Commands of the popups: the popup is closed first; the scene is drawn
// again afterwards.
void command(int id, int row) {
  int slot;
  ELEMENT* e = nullptr;
  switch (id) {
    case ID_SUPPRESS: suppress(); break;
    case ID_BOX_DIM:
    case ID_BOX_PATH:
    // The mode comes from the distance between the ids: 629 gives 1, 630 gives 2, 631 gives 3. The
    // last argument 0 marks a new shape, which does not take over the old placement.
    case ID_BOX_MODEL: uielem_box(elem_set_current(-1), id - ID_BOX_DIM + 1, 0); break;
    case ID_TUBE: uielem_tube(elem_set_current(-1), 0); break;
    case ID_BAR: uielem_bar(elem_set_current(-1), 0); break;
    case ID_IGES:
    case ID_STL_ASCII:
    case ID_STL_BINARY:
    case ID_REV:
    case ID_CADDS: load_model(id); break;
    case ID_MACHINING: load_machining(); break;
    case ID_SLOT: choose_slot(row); break;
    case ID_MODIFY: modify(); break;
    case ID_SPACE:
      if ((e = current_model(&slot))) uielem_space(e, 0);
      // Returns without a redraw, as nothing has changed yet; the frame chosen in the popup comes
      // back as a command of its own.
      return;
    case ID_POSITION:
      if ((e = current_model(&slot))) uielem_position(e);
      break;
    case ID_HIDE:
    case ID_SEE:
      // With a hide/see dialog already open the command does nothing, so that dialog keeps its
      // slot and its direction.
      if ((e = current_model(&slot)) && uielem_hide_win < 0) uielem_hide_see(slot, id == ID_SEE ? 1 : 0);
      break;
    case ID_COLOUR_ITEM:
      if ((e = current_model(&slot))) solid_set_colour(&e->solid, static_cast<uint32_t>(row));
      break;
    case ID_FRAME_FACET:
    case ID_FRAME_PLACE: frame_chosen(id, row); break;
    default: return;
  }
  uielem_redraw();
}

}  // namespace

// Sorts events by item id. Items of the dialogs are dealt with first and leave their window in
// place; what remains runs as a command if the window is a popup, and goes to the default callback
// otherwise.
void uielem_menu(int window, ITEM* item, int x, int y) {
  WINDOW* w = tk_win(window);
  if (!item || !w || !w->used) {
    tk_event_default_cb(window, item, x, y);
    return;
  }
  // A slot entry's row is its slot, a colour entry's its colour.
  const int id = item->id, row = item->row;
  switch (id) {
    case ID_BOX: box_popup(window, item); return;
    case ID_COLOUR: colour_popup(window, item); return;
    case ID_LIST_TOGGLE:
    case ID_LAYER: tk_event_default_cb(window, item, x, y); return;
    case ID_LAYERS_ALL:
    case ID_LAYERS_NONE: set_all_toggles(window, id == ID_LAYERS_ALL); return;
    case 1:
    // The form is marked as no longer open but not destroyed: the caller of uielem_form_run still
    // has to read its fields.
    case 9: w->flags &= ~uint32_t{TK_WIN_OPEN}; return;
    case ID_SECTION: uielem_bar_pick(window, item); return;
    case 0: machdlg_numfield_cb(window, item, x, y); return;
    default: break;
  }
  if (id >= 614 && id <= 619) {
    uielem_position_event(window, item);
    return;
  }
  if (id >= 625 && id <= 628) {
    uielem_hide_event(window, item);
    return;
  }
  if (!(w->flags & TK_WIN_POPUP)) {
    tk_event_default_cb(window, item, x, y);
    return;
  }
  // The item goes with its popup: its id and row are kept above.
  uielem_popup_close(window);
  command(id, row);
}
