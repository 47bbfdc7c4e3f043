// The least form of the dialog layer that the Search dialog and the file
// selector need: items, the column layout, their controls, the popup
// position and the repaint.
#include "toolkit/tk_list_form.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "toolkit/gr_font.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_list.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"

namespace {

// The array grows ten items at a time. A value buffer has at least 100 bytes, however narrow its
// field.
enum { ITEM_STEP = 10, VALUE_MIN = 100 };

int text_w(int slot, const char* s) {
  int x, y, w, h;
  gr_text_extent(slot, s ? s : "", &x, &y, &w, &h);
  return w;
}

int text_h(int slot, const char* s) {
  int x, y, w, h;
  gr_text_extent(slot, s, &x, &y, &w, &h);
  return h;
}

// The block is zero-filled and at most room - 1 bytes are copied, so the text is always
// terminated. room must be at least 1; the result is null when the allocation fails.
char* copy_text(const char* s, size_t room) {
  char* p = static_cast<char*>(std::calloc(room, 1));
  if (p && s) std::memcpy(p, s, std::min(std::strlen(s), room - 1));
  return p;
}

void place(PlatWin ctl, int x, int y, int w, int h) { plat_win_move(ctl, {x, y, w, h}, true); }

}  // namespace

int tkl_add_item(int window, const char* label, const char* value, int width, int id, unsigned flags) {
  WINDOW* w = tk_win(window);
  if (!w || !w->used) return -1;
  // No capacity is stored: a count divisible by ten means the array is full, so it grows at 0, 10,
  // 20 and so on. This holds only while items are appended singly. Growing can move the array, so
  // an ITEM pointer taken earlier may no longer be valid.
  if (w->nitems % ITEM_STEP == 0) {
    auto* grown = static_cast<ITEM*>(std::realloc(w->items, sizeof(ITEM) * (size_t)(w->nitems + ITEM_STEP)));
    if (!grown) return -1;
    w->items = grown;
  }
  ITEM& it = w->items[w->nitems];
  it = ITEM{};
  it.row = w->nitems > 0 ? w->items[w->nitems - 1].row + 1 : 0;
  it.owner = window;
  it.w = 4;
  if (label || width > 0) {
    it.h = text_h(0, "Aj") + 4;
    it.text_y = 2;
  }
  if (label) {
    it.label_size = (int)std::strlen(label) + 1;
    it.label = copy_text(label, (size_t)it.label_size);
    it.text_x = 4;
    it.w = text_w(0, label) + 12;
  }
  it.visible = 1;
  it.id = id;
  it.flags = flags;
  it.choice = -1;
  it.popup = -1;
  if (width > 0) {
    it.width = width;
    int n = value ? (int)std::strlen(value) : 0;
    // The buffer holds the longer of field width and initial text plus the terminator: width 20
    // with a text of 150 characters gives 151 bytes, with a short text 100.
    it.value_size = std::max(std::max(width, n) + 1, (int)VALUE_MIN);
    it.value = copy_text(value, (size_t)it.value_size);
    // The field starts where the label part ends; from here on w spans both, and field_x is what
    // later splits them into two controls.
    it.field_x = it.w;
    it.w += width * text_w(0, "W") + 4;
  }
  return w->nitems++;
}

// Works in two passes: the first places the rows and measures the bottom buttons, the second
// spreads those buttons once the total width is known. Hidden items take no part in either.
void tkl_layout_column(int window, int min_width, int max_width) {
  WINDOW* w = tk_win(window);
  if (!w || !w->used) return;
  int y = 2, right = 0, row_h = 0;
  int buttons = 0, button_w = 0, button_h = 0, rows = 0;
  ITEM* prev = nullptr;
  for (int i = 0; i < w->nitems; i++) {
    ITEM& it = w->items[i];
    if (!it.visible) continue;
    if (it.flags & TK_ITEM_BUTTON_ROW) {
      buttons++;
      button_w += it.w;
      button_h = std::max(button_h, it.h);
      continue;
    }
    // The first item placed opens a row even if it is flagged as joined, since there is no
    // predecessor to join. With rows 20 high, y runs 4, 26, 48.
    if (!prev || !(it.flags & TK_ITEM_SAME_ROW)) {
      y += row_h + 2;
      it.y = y;
      it.x = 2;
      row_h = it.h;
    } else {
      it.x = prev->x + prev->w + 4;
      it.y = prev->y;
      row_h = std::max(row_h, it.h);
    }
    right = std::max(right, it.x + it.w);
    prev = &it;
    rows++;
  }
  int button_y = y + row_h + 2;
  int total = std::min(std::max(right, min_width), max_width) + 4;
  // rows counts items, not lines, so two items joined on one line are not centred.
  if (rows == 1 && w->nitems > 0) w->items[0].x = total / 2 - w->items[0].w / 2;
  // One gap more than there are buttons, which also keeps the divisor above zero. A total of 304
  // with two buttons of 60 gives a gap of 61 and places them at 61 and 182.
  int gap = (total - button_w) / (buttons + 1);
  int x = gap;
  for (int i = 0; i < w->nitems; i++) {
    ITEM& it = w->items[i];
    if (!it.visible) continue;
    if (it.flags & TK_ITEM_BUTTON_ROW) {
      it.y = button_y;
      it.x = x;
      x += it.w + gap;
    } else if (it.x + it.w > total) {
      it.w = total - it.x - 4;
    }
  }
  int height = button_y + button_h + 2 + ((w->flags & TK_WIN_OPEN) ? 0 : 4);
  win_move(window, w->x, w->y, total, height);
  w = tk_win(window);
  w->flags |= TK_WIN_DIALOG_KEYS;
  w->expose_cb = tkl_redraw;
  w->mouse_cb = tk_mouse_default_cb;
  w->event_cb = tk_event_default_cb;
  // The focus is chosen before the controls are made, because tkl_controls_create hands the
  // keyboard to the item it finds there.
  w->focus = tk_focus_next(w, 1);
  tkl_controls_create(window);
}

void tkl_controls_create(int window) {
  WINDOW* w = tk_win(window);
  if (!w || !w->used || !w->hwnd) return;
  PlatFont font = gr_font_handle(0);
  for (int i = 0; i < w->nitems; i++) {
    ITEM& it = w->items[i];
    if (it.flags & TK_ITEM_SPACER) continue;
    int y = it.y + ((it.flags & TK_ITEM_BUTTON_ROW) ? 2 : 0);
    // An item that already has a control is only moved, so a repeated layout makes no duplicates.
    if (it.button_ctl || it.field_ctl) {
      if (it.value) {
        place(it.button_ctl, it.x, y, it.field_x, it.h);
        place(it.field_ctl, it.x + it.field_x, y, it.w - it.field_x, it.h);
      } else {
        place(it.button_ctl, it.x, y, it.w, it.h);
      }
      continue;
    }
    uint32_t style = PLAT_VISIBLE | ((it.flags & TK_ITEM_DISABLED) ? uint32_t{PLAT_DISABLED} : 0u);
    if (it.flags & (TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON)) {
      it.button_ctl = plat_win_create(PlatKind::PushButton, w->hwnd, {it.x, y, it.w, it.h}, style, it.id,
                                      it.label ? it.label : "");
    } else if (it.value) {
      // An empty label gets no control of its own, yet the field still starts at field_x.
      if (it.label && it.label[0])
        it.button_ctl = plat_win_create(PlatKind::Static, w->hwnd, {it.x, y, it.field_x, it.h}, style, 0, it.label);
      PlatKind kind = (it.flags & TK_ITEM_EDIT) ? PlatKind::Edit : PlatKind::Static;
      it.field_ctl = plat_win_create(kind, w->hwnd, {it.x + it.field_x, y, it.w - it.field_x, it.h},
                                     style | PLAT_SUNKEN_EDGE, it.id, it.value);
      if (kind == PlatKind::Edit) {
        plat_ctl_set_filter(it.field_ctl, win_ctrl_proc, nullptr);
        it.old_proc = 1;
      }
    } else {
      it.button_ctl = plat_win_create(PlatKind::Static, w->hwnd, {it.x, y, it.w, it.h}, style, 0,
                                      it.label ? it.label : "");
    }
    if (font) {
      plat_win_set_font(it.button_ctl, font);
      plat_win_set_font(it.field_ctl, font);
    }
    // Hidden items get their controls too, so showing one later needs no creation.
    if (!it.visible) {
      plat_win_show(it.button_ctl, false);
      plat_win_show(it.field_ctl, false);
    }
  }
  if (w->focus >= 0 && w->focus < w->nitems && (w->items[w->focus].flags & TK_ITEM_FOCUS)) {
    ITEM& f = w->items[w->focus];
    plat_win_focus(f.field_ctl ? f.field_ctl : f.button_ctl);
  }
}

void tkl_popup_pos(int* x, int* y, int w, int h) {
  (void)h;
  int ref, px, py;
  win_popup_get(&ref, &px, &py);
  WINDOW* r = tk_win(ref);
  if (r && r->used) {
    // Shifts the window left until its right edge fits the reference window: px 200, w 304 and a
    // reference width of 400 give 96. Only then is the position turned into screen coordinates;
    // without a used reference window it stays as it was.
    if (px + w > r->w) px = r->w - w;
    int sx, sy;
    win_screen_pos(ref, &sx, &sy);
    px += sx, py += sy;
  }
  *x = px, *y = py;
}

void tkl_item_show_value(ITEM* item) {
  if (item && item->field_ctl && item->value) plat_win_set_text(item->field_ctl, item->value);
}

void tkl_redraw(int window) {
  WINDOW* w = tk_win(window);
  if (!w || !w->used || !w->hwnd) return;
  if (w->flags & TK_WIN_LIST) {
    tk_list_redraw(window);
    return;
  }
  // A form of controls paints itself; its lists are children that repaint
  // on their own exposure.
}
