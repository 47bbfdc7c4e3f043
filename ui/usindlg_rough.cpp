// The rough window (a stock, or a cell grid, built from an element, then a
// program machined into it) and the reprocessing window (the stock rebuilt
// and the checked programs machined again). Both hold the interaction mode
// 6 while open; their Annul button stays the last item, so a frame close
// ends the mode as the button does.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/msg.h"
#include "base/ui_hooks.h"
#include "base/ui_progress.h"
#include "geometry/elem_slot.h"
#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "stock/trajet_usiner.h"
#include "stock/usi3_grid.h"
#include "stock/usi_init.h"
#include "stock/usi_log.h"
#include "stock/usi_mat.h"
#include "stock/usi_rough.h"
#include "stock/usi_stock.h"
#include "stock/usi_stock_create.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"
#include "ui/ui_message.h"
#include "ui/usindlg.h"
#include "ui/usindlg_share.h"
#include "view/ecran_view.h"

namespace {

// Positions in a choice count from 1, so with these entries the chosen position is the scale
// itself: choice 3 is scale 3.
constexpr char kScales[] = "1|2|3|4|5|6|7|8";

// Adds an item and answers it (the array may move at the next add).
ITEM* add(int form, const char* label, const char* value, int width, int id, uint32_t flags) {
  int at = tk_add_item(form, label, value, width, id, flags);
  return tk_item_at(form, at);
}

// The label is an index into message group 18. Any nonzero value gives a ticked box, stored as
// exactly 1.
void check(int form, int id, int label, int value) {
  add(form, msg_text(18, label), nullptr, 0, id, TK_ITEM_CHECK)->choice = value ? 1 : 0;
}

// Does nothing when the form has no such item. The flag matters beyond the looks:
// usindlg_rough_run tests it on the scale and grid items to decide whether their values count.
void disable(int form, int id, int off) {
  ITEM* it = tk_item_by_id(form, id);
  if (!it) return;
  if (off)
    it->flags |= TK_ITEM_DISABLED;
  else
    it->flags &= ~uint32_t{TK_ITEM_DISABLED};
  win_item_enable(form, id, off);
}

int checked(int form, int id) { return usindlg_item_choice(form, id) != 0; }

// The slots of the used elements, in the order item 729 lists them.
int used_slots(int slots[ELEM_SLOT_COUNT]) { return elem_list_used(slots, nullptr); }

// The element chosen in item 729 (-1 when none is listed).
int chosen_slot(int form) {
  // The list is built again at each call rather than kept with the form, and the choice indexes it
  // from 1, clamped to its ends. With used slots 0, 3 and 5, choice 2 gives slot 3, and choice 0
  // gives slot 0.
  int slots[ELEM_SLOT_COUNT];
  int n = used_slots(slots);
  ITEM* it = tk_item_by_id(form, USI_ID_ELEMENT);
  // With no element in use the window holds a plain label under the same id, so the choice flag
  // has to be tested as well as the item's presence.
  if (!it || n == 0 || !(it->flags & TK_ITEM_CHOICE)) return -1;
  int k = it->choice < 1 ? 1 : it->choice > n ? n : it->choice;
  return slots[k - 1];
}

// A machined-stock element is read again from its file: no scale, no grid.
void follow_element(int form) {
  int slot = chosen_slot(form);
  if (slot < 0) return;
  // The result goes to both items, so picking another kind of element afterwards enables them
  // again.
  int stock = elem_slot(slot)->kind == ELEM_STOCK_FILE;
  disable(form, USI_ID_SCALE, stock);
  disable(form, USI_ID_ROUGH_3D, stock);
  win_redraw(form);
}

// The scale item shows that resolution.
void show_scale(int form, int resolution) {
  if (ITEM* it = tk_item_by_id(form, USI_ID_SCALE)) win_item_set_choice(it, resolution < 1 ? 1 : resolution);
}

void follow_view(int form) {
  // The first entry is the view the stock was built in. An item that is absent or has choice 0
  // counts as that entry too.
  int defined = usindlg_item_choice(form, USI_ID_VIEW) <= 1;
  BRUT3D* s = usi_stock_get(elem_set_current(-2));
  disable(form, USI_ID_SCALE, defined);
  disable(form, USI_ID_VIEW_SAVE, defined);
  // With the first entry the scale shows the resolution the stock already has; otherwise it shows
  // the last one the user set. If there is no built stock, the first entry leaves the shown number
  // as it is.
  if (defined && s && s->state != 0)
    show_scale(form, s->def_resolution);
  else if (!defined)
    show_scale(form, usi_rough_scale);
  win_redraw(form);
  // The picture follows the choice at once: the first entry shows the machining display, the other
  // shows mode 1, whose view is the one ecran_piece answers.
  if (defined)
    usindlg_machining_display();
  else
    ecran_mode(1);
  usindlg_redraw();
}

// The k-th channel (1-based) among those with files, -1 none.
int channel_of_choice(int k) {
  // The channels are listed again here in the order the window showed them. With programs 2 and 5
  // listed, choice 1 gives 2, and choice 3 is clamped to the last and gives 5.
  int progs[MACH_PROG_MAX];
  int n = trajet_liste_progs(progs, nullptr, 0);
  if (n == 0) return -1;
  if (k < 1) k = 1;
  if (k > n) k = n;
  return progs[k - 1];
}

// The entry of a choice's pop-up taken by its choice list: its window (the
// pop-up's owner) and its item.
int choice_owner(int holder, int id, ITEM** list) {
  // The form is found through the holder's parent, so this must run before the holder is
  // destroyed. Each failure returns -1 with the list pointer null.
  WINDOW* h = tk_win(holder);
  *list = nullptr;
  if (!h || !h->used) return -1;
  int form = h->parent;
  *list = tk_item_by_id(form, id);
  return *list ? form : -1;
}

}  // namespace

// Builds and shows the window only; no stock is touched. The values are read back by id in
// usindlg_rough_run, so an item's id and its choice flag are what the two functions agree on.
void usindlg_rough() {
  ui_message(msg_text(18, 39));
  int form = usindlg_form_new();
  tk_add_vspace(form, 10);
  int slots[ELEM_SLOT_COUNT];
  char names[static_cast<int>(ELEM_SLOT_COUNT) * static_cast<int>(ELEM_LABEL_SIZE)];
  int n = elem_list_used(slots, names);
  int current = elem_set_current(-2);
  int stock = elem_slot(current) && elem_slot(current)->kind == ELEM_STOCK_FILE;
  if (n > 0) {
    ITEM* it = add(form, msg_text(18, 52), names, 25, USI_ID_ELEMENT, TK_ITEM_CHOICE);
    // A choice counts from 1: if the current element is the second listed, k is 1 and the choice
    // becomes 2. When the current slot is not listed, the item keeps the choice it was added with.
    for (int k = 0; k < n; k++)
      if (slots[k] == current) it->choice = k + 1;
    check(form, USI_ID_ROUGH_3D, 54, usi_rough_3d);
  } else {
    add(form, msg_text(18, 52), nullptr, 0, USI_ID_ELEMENT, 0);
    check(form, USI_ID_ROUGH_3D, 54, usi_rough_3d);
    tk_item_at(form, -1)->flags |= TK_ITEM_DISABLED;
  }
  add(form, msg_text(18, 36), kScales, 12, USI_ID_SCALE, TK_ITEM_CHOICE)->choice =
      usi_rough_scale < 1 ? 1 : usi_rough_scale > 8 ? 8 : usi_rough_scale;
  // The same state follow_element gives after a change of element, set here for the element shown
  // at opening.
  if (n == 0 || stock) {
    tk_item_by_id(form, USI_ID_SCALE)->flags |= TK_ITEM_DISABLED;
    tk_item_by_id(form, USI_ID_ROUGH_3D)->flags |= TK_ITEM_DISABLED;
  }
  tk_add_vspace(form, 10);
  char channels[MACH_PROG_MAX * TRAJET_NOM_SIZE];
  int progs[MACH_PROG_MAX];
  int count = trajet_liste_progs(progs, channels, sizeof channels);
  // Without recorded programs a plain label takes the place of the choice. The run then finds no
  // choice flag, keeps channel -1 and only builds the stock.
  if (count > 0) {
    ITEM* it = add(form, msg_text(18, 61), channels, 25, USI_ID_ROUGH_CHANNEL, TK_ITEM_CHOICE);
    CN* m = usindlg_cn();
    for (int k = 0; k < count; k++)
      if (m && progs[k] == m->prog_cur) it->choice = k + 1;
  } else {
    add(form, msg_text(18, 61), nullptr, 0, USI_ID_ROUGH_CHANNEL, 0);
  }
  check(form, USI_ID_DISPLAY, 57, 1);
  check(form, USI_ID_CHIPVOL, 66, usi_chipvol_out);
  tk_add_vspace(form, 10);
  add(form, msg_text(18, 37), nullptr, 0, USI_ID_ROUGH_RUN, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  add(form, msg_text(18, 38), nullptr, 0, USI_ID_CANCEL, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  usindlg_form_show(form, 100, 1000, msg_text(18, 39));
  ui_mode(6);
}

// Reads the window, closes it, builds the stock in one of three ways and machines the chosen
// program into it. The slot must name an element, which the callback makes sure of through
// chosen_slot.
void usindlg_rough_run(int window, int slot) {
  ui_message(msg_text(18, 41));
  // Everything the window says is read before it goes: the run below keeps
  // the interface alive, and nothing may act on a half-run window.
  ITEM* scale = tk_item_by_id(window, USI_ID_SCALE);
  // A disabled item is passed over, so an element read from a stock file does not overwrite the
  // scale kept for the next rough. The grid setting below follows the same rule.
  if (scale && !(scale->flags & TK_ITEM_DISABLED)) usi_rough_scale = scale->choice < 1 ? 1 : scale->choice;
  ITEM* grid = tk_item_by_id(window, USI_ID_ROUGH_3D);
  if (grid && !(grid->flags & TK_ITEM_DISABLED)) usi_rough_3d = grid->choice != 0;
  usi_chipvol_out = checked(window, USI_ID_CHIPVOL);
  int display = checked(window, USI_ID_DISPLAY);
  int channel = -1;
  if (ITEM* it = tk_item_by_id(window, USI_ID_ROUGH_CHANNEL); it && (it->flags & TK_ITEM_CHOICE))
    channel = channel_of_choice(it->choice);
  // The item pointers taken above belong to this window and must not be used from here on; the
  // code below works from the copied values.
  win_destroy(window);
  ELEMENT* e = elem_slot(slot);
  CN* cn = usindlg_cn();
  int failed = 0, built_grid = 0;
  // The kind of the element is tested first, because usi_rough_3d may still be 1 from an earlier
  // rough while its box is disabled for a stock file.
  if (e->kind == ELEM_STOCK_FILE) {
    failed = usi_mat_read(slot) != 0;
  } else if (usi_rough_3d) {
    failed = usi3_grid_build(slot, ecran_piece(), nullptr, usi_rough_scale) != 0;
    built_grid = !failed;
  } else {
    failed = usi_stock_create(cn, slot, ecran_piece(), nullptr, usi_rough_scale, 1) != 0;
  }
  if (failed) {
    // Nothing to machine into: said by the engine, the mode back to idle.
    ui_mode(0);
    usindlg_redraw();
    return;
  }
  // Reached only once a stock or grid stands: a failed build has already returned, so it neither
  // saves a view nor opens a log.
  usi_stock_save_view(slot);
  usi_log_open(slot);
  // A grid leaves the display mode as it was; a stock built or read from its file switches to the
  // machining display.
  if (!built_grid) usindlg_machining_display();
  usindlg_redraw();
  // Mode 6 ends before the machining starts, so trajet_usiner is entered with the interface
  // already back in mode 0.
  ui_mode(0);
  if (channel >= 0) trajet_usiner(slot, channel, 1, display);
}

// Opens nothing when the element has no stock. State 1 also gets the view and scale choices; for
// other nonzero states those items are absent, and the run falls back on view 0 and the scale in
// force.
void usindlg_reprocess(int slot) {
  BRUT3D* s = usi_stock_get(slot);
  ELEMENT* e = elem_slot(slot);
  if (!s || !e || s->state == 0) return;
  ui_message(msg_text(18, 59));
  int form = usindlg_form_new();
  int built = s->state == 1;
  if (built) {
    std::string views = std::string(msg_text(18, 55)) + "|" + msg_text(18, 56);
    // The first view is chosen at opening, which is why the scale and the view-saving box start
    // disabled, as follow_view would leave them.
    add(form, msg_text(18, 60), views.c_str(), 12, USI_ID_VIEW, TK_ITEM_CHOICE)->choice = 1;
    ITEM* it = add(form, msg_text(18, 36), kScales, 12, USI_ID_SCALE, TK_ITEM_CHOICE | TK_ITEM_DISABLED);
    it->choice = s->def_resolution < 1 ? 1 : s->def_resolution > 8 ? 8 : s->def_resolution;
  }
  tk_add_vspace(form, 10);
  for (int i = 0; i < ELEM_PROGS; i++) {
    if (e->progs[i] < 0) continue;
    char name[TRAJET_NOM_SIZE] = "";
    trajet_nom_prog(e->progs[i], name);
    int at = tk_add_item(form, name, nullptr, 0, USI_ID_PATH, TK_ITEM_CHECK);
    tk_item_at(form, at)->choice = 1;
    // The boxes all share one id, so the row keeps each one's index in e->progs. With progs 4, -1,
    // 7 there are two boxes, with rows 0 and 2, and unticking the second clears entry 2, not entry
    // 1.
    tk_item_row(form, at, i);
  }
  tk_add_vspace(form, 10);
  if (built) {
    check(form, USI_ID_VIEW_SAVE, 58, 0);
    tk_item_at(form, -1)->flags |= TK_ITEM_DISABLED;
  }
  check(form, USI_ID_DISPLAY, 57, 1);
  check(form, USI_ID_CHIPVOL, 66, usi_chipvol_out);
  add(form, msg_text(18, 37), nullptr, 0, USI_ID_REPROCESS_RUN, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  add(form, msg_text(18, 38), nullptr, 0, USI_ID_CANCEL, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  usindlg_form_show(form, 100, 1000, msg_text(18, 59));
  ui_mode(6);
}

// The window is either one of the two forms or the holder of a choice's pop-up, depending on the
// item. An id not listed here returns 0.
int usindlg_rough_cb(int window, ITEM* item, int x, int y) {
  switch (item->id) {
    case USI_ID_ELEMENT:
      if (item->flags & TK_ITEM_CHOICE) {
        follow_element(window);
        tk_choice_popup(window, item, USI_ID_ELEMENT_ENTRY, usindlg_cb);
      }
      return 1;
    case USI_ID_VIEW:
      follow_view(window);
      tk_choice_popup(window, item, USI_ID_VIEW_ENTRY, usindlg_cb);
      return 1;
    case USI_ID_ELEMENT_ENTRY:
    case USI_ID_VIEW_ENTRY: {
      // An entry carries only the id shared by its whole pop-up, so its position is found by
      // comparing addresses in the holder's items. Position 0 becomes choice 1.
      int entry = -1;
      WINDOW* h = tk_win(window);
      for (int i = 0; h && i < h->nitems; i++)
        if (&h->items[i] == item) entry = i;
      ITEM* list = nullptr;
      int form = choice_owner(window, item->id == USI_ID_ELEMENT_ENTRY ? USI_ID_ELEMENT : USI_ID_VIEW, &list);
      if (form < 0 || entry < 0) return 1;
      win_item_set_choice(list, entry + 1);
      if (item->id == USI_ID_ELEMENT_ENTRY)
        follow_element(form);
      else
        follow_view(form);
      // The holder goes last, because the clicked item lives in it and its id is still read above.
      win_destroy(window);
      return 1;
    }
    case USI_ID_ROUGH_3D:
    case USI_ID_VIEW_SAVE:
    case USI_ID_PATH:
    case USI_ID_DISPLAY:
    case USI_ID_CHIPVOL:
      // The toolkit's default handling is enough for these boxes: their values are read only when
      // a run starts.
      tk_event_default_cb(window, item, x, y);
      return 1;
    case USI_ID_ROUGH_RUN: {
      int slot = chosen_slot(window);
      // With no element to build from, the button just ends the mode and closes the window.
      if (slot < 0) {
        ui_mode(0);
        win_destroy(window);
        return 1;
      }
      elem_set_current(slot);
      usindlg_rough_run(window, slot);
      return 1;
    }
    case USI_ID_CANCEL:
      ui_stop_state(0);
      ui_mode(0);
      win_destroy(window);
      return 1;
    case USI_ID_REPROCESS_RUN: {
      // Turns the choice into a view number from 0. An absent item answers 0, which becomes -1 and
      // is brought back to 0.
      int view = usindlg_item_choice(window, USI_ID_VIEW) - 1;
      if (view < 0) view = 0;
      int save = checked(window, USI_ID_VIEW_SAVE);
      int display = checked(window, USI_ID_DISPLAY);
      // Unlike in the rough window, a disabled scale counts here: with the first view it holds the
      // stock's own resolution, so the rebuild uses that one.
      if (ITEM* it = tk_item_by_id(window, USI_ID_SCALE)) usi_rough_scale = it->choice < 1 ? 1 : it->choice;
      // The box shows what the run will do: it sets the annotated copy as
      // the rough window's does.
      usi_chipvol_out = checked(window, USI_ID_CHIPVOL);
      // Programs without a box stay 0. The rows are checked against the array's size before they
      // index it.
      int selected[ELEM_PROGS] = {};
      WINDOW* w = tk_win(window);
      for (int i = 0; w && i < w->nitems; i++)
        if (w->items[i].id == USI_ID_PATH && w->items[i].row >= 0 && w->items[i].row < ELEM_PROGS)
          selected[w->items[i].row] = w->items[i].choice != 0;
      win_destroy(window);
      usi_rough_create(elem_set_current(-2), usi_rough_scale, view, save, selected, display);
      // Here mode 6 lasts until the rebuild has returned, whereas the rough run leaves it before
      // machining.
      ui_mode(0);
      return 1;
    }
    default:
      return 0;
  }
}
