// The controls of items: made by the first layout, moved by the later ones,
// kept in step with the records by the setters.
#include <algorithm>
#include <cstring>

#include "toolkit/gr_font.h"
#include "toolkit/platform/plat_ctl.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"

namespace {

PlatWin make(PlatKind kind, PlatWin parent, PlatRect r, const ITEM& it, int ctl_id, const char* text) {
  // An item that takes no width (0x10000) still gets a control, an empty one.
  r.w = std::max(r.w, 0), r.h = std::max(r.h, 0);
  uint32_t style = PLAT_VISIBLE;
  if (it.flags & TK_ITEM_DISABLED) style |= PLAT_DISABLED;
  if (kind == PlatKind::Edit || kind == PlatKind::ComboList) style |= PLAT_SUNKEN_EDGE;
  PlatWin c = plat_win_create(kind, parent, r, style, ctl_id, text ? text : "");
  // Slot 0 is also the font tk_add_item measures labels with; another one here would no longer
  // match the computed widths.
  plat_win_set_font(c, gr_font_handle(0));
  return c;
}

// One row for the field and one for each choice, each 2 higher than the item: three choices at
// height 20 give 4 * 22 = 88.
int drop_height(const ITEM& it) { return (tk_choice_count(&it) + 1) * (it.h + 2); }

void fill_combo(const ITEM& it) {
  plat_combo_clear(it.field_ctl);
  int n = tk_choice_count(&it);
  // tk_choice_text takes no buffer size. No single choice is longer than the whole value, so the
  // test of the value's length keeps its copy inside this array.
  char text[512];
  for (int k = 1; k <= n; k++) {
    // A choice longer than the room is shown cut; the record keeps it whole.
    if (it.value && std::strlen(it.value) < sizeof text)
      tk_choice_text(&it, k, text);
    else
      text[0] = '\0';
    plat_combo_add(it.field_ctl, text);
  }
  // The record counts choices from 1 and the combo from 0, so choice 1 selects row 0.
  plat_combo_set_sel(it.field_ctl, it.choice - 1);
}

// The first matching flag decides the kind, so the order of the tests matters: a button row item
// is a push button whatever else it carries, and TK_ITEM_BUTTON counts only for an item without a
// value. A field goes into field_ctl with its label in button_ctl; the other kinds use button_ctl
// alone.
void create_item(PlatWin parent, ITEM& it, int dx, int dy) {
  PlatRect r{it.x + dx, it.y + dy, it.w, it.h};
  const char* label = it.label;
  uint32_t f = it.flags;
  if (f & TK_ITEM_BUTTON_ROW) {
    it.button_ctl = make(PlatKind::PushButton, parent, r, it, it.id, label);
  } else if (f & TK_ITEM_PROGRESS) {
    it.button_ctl = make(PlatKind::Progress, parent, r, it, 0, nullptr);
    // For a progress item, choice is the position. Only the control gets the clamped number.
    plat_progress_set(it.button_ctl, std::clamp(it.choice, 0, 100));
  } else if (f & TK_ITEM_CHECK) {
    it.button_ctl = make(PlatKind::CheckBox, parent, r, it, it.id, label);
    plat_ctl_set_check(it.button_ctl, it.choice != 0);
  } else if (f & TK_ITEM_RADIO) {
    it.button_ctl = make(PlatKind::Radio, parent, r, it, it.id, label);
    // A radio button keeps its mark in state, while a check box keeps it in choice; the setters
    // below follow the same split.
    plat_ctl_set_check(it.button_ctl, it.state != 0);
  } else if (f & TK_ITEM_UPDOWN) {
    it.button_ctl = make(PlatKind::UpDown, parent, r, it, it.id, nullptr);
  } else if (f & TK_ITEM_FRAME) {
    it.button_ctl = make(PlatKind::GroupBox, parent, r, it, 0, label);
  } else if (it.value) {
    // field_x divides the item: with w 160 and field_x 60 the label gets 60 and the field the
    // remaining 100. Without a label button_ctl stays null, which move_item allows for.
    if (label) it.button_ctl = make(PlatKind::Static, parent, {r.x, r.y, it.field_x, r.h}, it, 0, label);
    PlatRect fr{r.x + it.field_x, r.y, it.w - it.field_x, r.h};
    if (f & TK_ITEM_CHOICE) {
      // The platform's combo keeps its field height; the drop height holds
      // the field and the list together.
      it.field_ctl = make(PlatKind::ComboList, parent, fr, it, it.id, nullptr);
      plat_combo_set_drop_height(it.field_ctl, drop_height(it));
      fill_combo(it);
    } else if (f & TK_ITEM_EDIT) {
      it.field_ctl = make(PlatKind::Edit, parent, fr, it, it.id, it.value);
    } else {
      it.field_ctl = make(PlatKind::Static, parent, fr, it, it.id, it.value);
    }
    if (f & (TK_ITEM_CHOICE | TK_ITEM_EDIT)) {
      plat_ctl_set_filter(it.field_ctl, win_ctrl_proc, nullptr);
      it.old_proc = 1;
    }
  } else if (f & TK_ITEM_BUTTON) {
    it.button_ctl = make(PlatKind::PushButton, parent, r, it, it.id, label);
  } else {
    it.button_ctl = make(PlatKind::Static, parent, r, it, 0, label);
  }
  // make creates every control visible, so an item hidden before its first layout is hidden here.
  if (!it.visible) {
    plat_win_show(it.button_ctl, false);
    plat_win_show(it.field_ctl, false);
  }
}

void move_item(ITEM& it, int dx, int dy) {
  int x = it.x + dx, y = it.y + dy;
  if (it.field_ctl) {
    if (it.button_ctl) plat_win_move(it.button_ctl, {x, y, it.field_x, it.h}, true);
    plat_win_move(it.field_ctl, {x + it.field_x, y, it.w - it.field_x, it.h}, true);
    // The drop height depends on the item's height, which a new layout may have changed.
    if (it.flags & TK_ITEM_CHOICE) plat_combo_set_drop_height(it.field_ctl, drop_height(it));
  } else {
    // The caller has found at least one control, so without a field this one exists.
    plat_win_move(it.button_ctl, {x, y, it.w, it.h}, true);
  }
}

}  // namespace

// Can be called after every layout: an item with neither handle gets its controls, and one with a
// handle is only moved. Nothing happens while the window has no native handle or no items.
void win_controls_create(int window) {
  WINDOW* w = tk_win(window);
  if (!w || !w->used || !w->hwnd || !w->items) return;
  PlatWin parent = w->hwnd;
  for (int i = 0; i < w->nitems; i++) {
    ITEM& it = tk_win(window)->items[i];
    if (it.flags & TK_ITEM_SPACER) continue;
    // Button row items are shifted by 2 in both directions, and in a window with TK_WIN_NO_EDGE so
    // is every other item. The records keep the unshifted place, so repeated calls do not add up.
    int d = ((w->flags & TK_WIN_NO_EDGE) || (it.flags & TK_ITEM_BUTTON_ROW)) ? 2 : 0;
    if (!it.button_ctl && !it.field_ctl)
      create_item(parent, it, d, d);
    else
      move_item(it, d, d);
  }
  // Runs on later layouts too, not just the first. The field is preferred, because button_ctl of
  // such an item is merely its label.
  if (w->focus >= 0 && w->focus < w->nitems && (w->items[w->focus].flags & TK_ITEM_FOCUS)) {
    ITEM& f = w->items[w->focus];
    plat_win_focus(f.field_ctl ? f.field_ctl : f.button_ctl);
  }
}

void win_item_set_text(ITEM* item, const char* text) {
  if (!item) return;
  if (!text) text = "";
  if (item->value && item->value_size > 0) {
    // One byte is kept for the end, so a buffer of 100 takes 99 characters. memmove allows text to
    // point into the item's own buffer.
    size_t n = std::min(std::strlen(text), static_cast<size_t>(item->value_size - 1));
    std::memmove(item->value, text, n);
    item->value[n] = '\0';
    if (item->flags & TK_ITEM_CHOICE) {
      // The value of a choice list is all its choices joined by '|', so new text means a new list;
      // the choice number is kept.
      if (item->field_ctl) fill_combo(*item);
    } else {
      plat_win_set_text(item->field_ctl, item->value);
    }
  } else if (item->label && item->label_size > 0) {
    // A label buffer has just the size of its first text: "Open" has 5 bytes, so "Cancel" is cut
    // to "Canc".
    size_t n = std::min(std::strlen(text), static_cast<size_t>(item->label_size - 1));
    std::memmove(item->label, text, n);
    item->label[n] = '\0';
    plat_win_set_text(item->button_ctl, item->label);
  }
}

void win_item_enable(int window, int id, int disable) {
  ITEM* it = tk_item_by_id(window, id);
  if (!it) return;
  // The flag is set even when no control exists yet, because make reads it when the control is
  // created.
  if (disable)
    it->flags |= TK_ITEM_DISABLED;
  else
    it->flags &= ~uint32_t{TK_ITEM_DISABLED};
  plat_win_enable(it->button_ctl, !disable);
  plat_win_enable(it->field_ctl, !disable);
}

void win_item_show(ITEM* item, int on) {
  if (!item) return;
  item->visible = on;
  plat_win_show(item->button_ctl, on != 0);
  plat_win_show(item->field_ctl, on != 0);
}

// Also the way to tick a check box, whose mark lives in choice. For kinds other than a choice list
// or check box only the record changes.
void win_item_set_choice(ITEM* item, int value) {
  if (!item) return;
  item->choice = value;
  if (item->flags & TK_ITEM_CHOICE)
    plat_combo_set_sel(item->field_ctl, value - 1);
  else if (item->flags & TK_ITEM_CHECK)
    plat_ctl_set_check(item->button_ctl, value != 0);
}

// For tool and radio items. A tool item passes its id along with the handle to name the button
// meant. A check box would change only its state here, not its mark.
void win_item_set_check(ITEM* item, int value) {
  if (!item) return;
  item->state = value;
  if (item->flags & TK_ITEM_TOOL)
    plat_toolbar_check(item->button_ctl, item->id, value != 0);
  else if (item->flags & TK_ITEM_RADIO)
    plat_ctl_set_check(item->button_ctl, value != 0);
}

void win_item_update(WINDOW*, ITEM* item) {
  if (!item || !item->visible) return;
  plat_win_invalidate(item->button_ctl);
  plat_win_invalidate(item->field_ctl);
  plat_win_update(item->button_ctl);
  plat_win_update(item->field_ctl);
}

void win_progress_set(int window, int position) {
  WINDOW* w = tk_win(window);
  if (!w || !w->items || w->nitems <= 0) return;
  // The record keeps the position as given and the control gets it limited: 130 is stored as 130
  // and shown as 100.
  w->items[0].choice = position;
  plat_progress_set(w->items[0].button_ctl, std::clamp(position, 0, 100));
}
