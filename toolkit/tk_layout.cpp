/*
 * Places items by pixel arithmetic on the sizes they already carry, so those sizes must be set
 * before a layout runs. The column and table layouts work in two steps: the ordinary items go
 * first and fix the width and the bottom, then the button row is spread over that width. Array
 * order matters throughout, since rows, frames and joined items are recognised while walking the
 * items once. A scrolling table gets only starting positions here; its repaint moves, hides and
 * shows the rows again from the window's first row.
 */
#include "toolkit/tk_layout.h"

#include <algorithm>

#include "base/tk_text_colours.h"
#include "toolkit/gr_draw.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/tk_list.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"

namespace {

const int S = TK_LAYOUT_SPACING;

// The 16 lets a layout be computed before the platform is up.
int scroll_w() { return plat_is_up() ? plat_metric(PlatMetric::VScrollW) : 16; }

// The lowest index wins; -1 when no visible item takes the focus.
int first_focusable(const WINDOW* w) {
  for (int i = 0; i < w->nitems; i++)
    if (w->items[i].visible && (w->items[i].flags & TK_ITEM_FOCUS)) return i;
  return -1;
}

bool is_button_row(const ITEM& it) { return it.flags & TK_ITEM_BUTTON_ROW; }

// With a field, field_x splits the item: at w 200 and field_x 80 the button control gets the left
// 80 pixels and the field the remaining 120. dy shifts the controls only and leaves the item's own
// y alone.
void place_control(ITEM& it, int dy = 0) {
  if (it.field_ctl) {
    if (it.button_ctl) plat_win_move(it.button_ctl, {it.x, it.y + dy, it.field_x, it.h}, true);
    plat_win_move(it.field_ctl, {it.x + it.field_x, it.y + dy, it.w - it.field_x, it.h}, true);
  } else {
    plat_win_move(it.button_ctl, {it.x, it.y + dy, it.w, it.h}, true);
  }
}

void show_controls(ITEM& it, bool on) {
  plat_win_show(it.button_ctl, on);
  plat_win_show(it.field_ctl, on);
}

// Needs the items stored row by row, header first, with as many items in each row as in the last
// one, because a cell is found as r * cols + c. The header is row 0 of that count and the data
// rows start at 1, like w->first.
void scroll_rows(int window) {
  WINDOW* w = tk_win(window);
  int rows, cols, rh;
  win_table_metrics(window, &rows, &cols, &rh);
  if (cols <= 0) return;
  int step = rh + S;
  // Two steps are kept back, one for the header and one for the bottom buttons. With h 400 and
  // step 22, (400 - 2 - 44) / 22 gives 16 rows.
  int visible = std::clamp((w->h - S - 2 * step) / step, 0, rows);
  // Stops scrolling when the last row reaches the bottom: 30 rows with 16 visible allow first to
  // be at most 15.
  if (rows - w->first < visible - 1) w->first = rows - visible + 1;
  if (w->first < 1) w->first = 1;
  for (int c = 0; c < cols && c < w->nitems; c++) win_item_update(w, &w->items[c]);
  for (int r = 1; r <= rows; r++)
    for (int c = 0; c < cols; c++) {
      int k = r * cols + c;
      if (k >= w->nitems) break;
      ITEM& it = w->items[k];
      if (r < w->first || r > w->first + visible - 1) {
        it.visible = 0;
        show_controls(it, false);
      } else {
        it.visible = 1;
        // The first visible row lands one step down, just below the header: with step 22 it gets y
        // 23.
        it.y = (r + 1 - w->first) * step + 1;
        place_control(it);
        show_controls(it, true);
      }
    }
  // What follows the data rows is the button row, pinned to the bottom edge while the rows move.
  for (int k = (rows + 1) * cols; k < w->nitems; k++)
    if (w->items[k].button_ctl) {
      w->items[k].y = w->h - step;
      place_control(w->items[k]);
    }
  win_scrollbar_set(window, visible, rows, w->first);
}

}  // namespace

// y stays at the top of the current row; the height of that row is added only when the next one
// starts, so a joined item can still make it taller.
void tk_layout_column(int window, int min_w, int max_w) {
  WINDOW* w = tk_win(window);
  if (!w || !w->used) return;
  int y = S, right = 0, row_h = 0;
  int buttons = 0, buttons_w = 0, tallest = 0, counted = 0;
  int prev = -1, frame = -1, frame_end = -1;
  for (int i = 0; i < w->nitems; i++) {
    ITEM& it = w->items[i];
    if (!it.visible) continue;
    if (it.flags & TK_ITEM_CHOICE) it.w += scroll_w() + 4;
    // The -4 cancels the gap of 4 before a joined item, which therefore starts at this item's own
    // x.
    if (it.flags & TK_ITEM_NO_WIDTH) it.w = -4;
    if (is_button_row(it)) {
      buttons++;
      buttons_w += it.w;
      tallest = std::max(tallest, it.h);
      continue;
    }
    if (it.flags & TK_ITEM_FRAME) {
      y += row_h + S;
      it.y = y;
      frame = i;
      // For a frame, row holds how many following items it encloses: a frame at index 3 with row 2
      // covers 4 and 5.
      frame_end = i + it.row;
      // The frame's measured height serves as the row above its first member, then h restarts at 2
      // and grows with the members. With a frame height of 16 and one member 20 high, h becomes 2
      // + 18 + 22 = 42, and the next row starts exactly 42 below the frame's top.
      row_h = it.h;
      it.h = 2, it.x = 2, it.w = 0;
      continue;
    }
    int before = row_h;
    bool in_frame = frame >= 0 && i <= frame_end;
    bool starts = prev < 0 || !(it.flags & TK_ITEM_SAME_ROW);
    if (starts) {
      y += row_h + S;
      it.y = y;
      it.x = in_frame ? 4 : 2;
      row_h = it.h;
    } else {
      const ITEM& p = w->items[prev];
      // An up-down item drops the gap and sits flush against its neighbour.
      it.x = p.x + p.w + 4 - ((it.flags & TK_ITEM_UPDOWN) ? 4 : 0);
      it.y = p.y;
      row_h = std::max(row_h, it.h);
    }
    if (in_frame) {
      ITEM& f = w->items[frame];
      if (starts) f.h += before + S;
      f.w = std::max(f.w, it.x + it.w - f.x);
      right = std::max(right, f.x + f.w);
      // Hidden members at the end must not keep the frame open, so the last visible one closes it.
      bool last = true;
      for (int k = i + 1; k <= frame_end && k < w->nitems; k++)
        if (w->items[k].visible) last = false;
      if (last) {
        f.h += row_h + S;
        y += 2;
        f.w += 2;
        frame = -1;
      }
    } else {
      right = std::max(right, it.x + it.w);
    }
    prev = i;
    counted++;
  }
  int button_y = y + row_h + S;
  int total = std::min(std::max(right, min_w), max_w) + 4;
  if (counted == 1 && w->nitems > 0) w->items[0].x = total / 2 - w->items[0].w / 2;
  // Two buttons of 60 in a total of 204 leave gaps of 28, so they start at 28 and 116.
  int gap = (total - buttons_w) / (buttons + 1);
  int x = gap;
  for (int i = 0; i < w->nitems; i++) {
    ITEM& it = w->items[i];
    if (!it.visible) continue;
    if (is_button_row(it)) {
      it.y = button_y;
      it.x = x;
      x += it.w + gap;
    } else if (it.x + it.w > total) {
      it.w = total - it.x - 4;
    }
  }
  int h = button_y + tallest + 2 + ((w->flags & TK_WIN_OPEN) ? 0 : 4);
  win_move(window, w->x, w->y, total, h);
  w = tk_win(window);
  w->flags |= TK_WIN_DIALOG_KEYS;
  w->expose_cb = win_redraw;
  w->mouse_cb = tk_mouse_default_cb;
  w->event_cb = tk_event_default_cb;
  w->focus = first_focusable(w);
  win_controls_create(window);
}

void tk_layout_table_items(int window, int mode, void (*callback)(int, ITEM*, int, int)) {
  WINDOW* w = tk_win(window);
  if (!w || !w->used) return;
  // Row number -1 is a valid header row, so the search for a change starts from -2.
  int right = S, prev_row = -2, bottom = S;
  int buttons = 0, buttons_w = 0, widest = 0, tallest = 0;
  for (int i = 0; i < w->nitems; i++) {
    const ITEM& it = w->items[i];
    if (it.visible && is_button_row(it)) {
      buttons++;
      buttons_w += it.w;
      widest = std::max(widest, it.w);
      tallest = std::max(tallest, it.h);
    }
  }
  if (mode == 1 || mode == -1) {
    int col_x = S, y = S;
    for (int i = 0; i < w->nitems; i++) {
      ITEM& it = w->items[i];
      if (!it.visible || is_button_row(it)) continue;
      if (it.row != prev_row) {
        prev_row = it.row;
        col_x = right;
        y = S;
        // Widening changes the items in place. Mode -1 skips it, so a second layout of the same
        // columns does not add the arrow's width again.
        if (mode == 1) {
          // One choice list makes the whole column wider by its arrow.
          bool choice = false;
          int end = i;
          for (; end < w->nitems; end++) {
            const ITEM& c = w->items[end];
            if (!c.visible || is_button_row(c)) continue;
            if (c.row != it.row) break;
            if (c.flags & TK_ITEM_CHOICE) choice = true;
          }
          if (choice)
            for (int k = i; k < end; k++)
              if (w->items[k].visible && !is_button_row(w->items[k])) w->items[k].w += scroll_w() + 4;
        }
      }
      it.x = col_x;
      it.y = y;
      y += it.h + S;
      // The column is as wide as its widest item.
      right = std::max(right, col_x + it.w + S);
      bottom = std::max(bottom, y);
    }
  } else {
    int x = S, row_y = S, row_h = 0;
    for (int i = 0; i < w->nitems; i++) {
      ITEM& it = w->items[i];
      if (!it.visible || is_button_row(it)) continue;
      if (it.row != prev_row) {
        prev_row = it.row;
        x = S;
        row_y = bottom;
        row_h = 0;
      }
      it.x = x;
      it.y = row_y;
      x += it.w + S;
      right = std::max(right, x);
      row_h = std::max(row_h, it.h);
      bottom = row_y + row_h + S;
    }
  }
  int slots = buttons + 1;
  // Making every slot as wide as the widest button keeps the gap positive. Buttons of 60 and 40
  // need at least 3 * 62 = 186, which gives a gap of 28.
  int total = std::max(right, slots * (widest + S));
  int gap = (total - buttons_w) / slots;
  int x = gap;
  for (int i = 0; i < w->nitems; i++) {
    ITEM& it = w->items[i];
    if (!it.visible || !is_button_row(it)) continue;
    it.x = x;
    it.y = bottom;
    x += it.w + gap;
  }
  w->w = total + 4;
  w->h = bottom + tallest + 2;
  w->flags |= TK_WIN_NATIVE;
  w->expose_cb = win_redraw;
  w->mouse_cb = tk_mouse_default_cb;
  w->event_cb = callback;
  w->focus = first_focusable(w);
  // The scroll bar's width is added after the buttons are spread, and first must be 1 before the
  // repaint works out the visible rows.
  if (mode == 2) {
    w->flags |= TK_WIN_TABLE;
    w->w += scroll_w();
    w->h = std::min(w->h, int{TK_TABLE_MAX_H});
    w->first = 1;
  }
  win_clamp_screen(&w->w, &w->h);
  win_controls_create(window);
}

void tk_layout_table(int window, int mode, void (*callback)(int, ITEM*, int, int)) {
  tk_layout_table_items(window, mode, callback);
  WINDOW* w = tk_win(window);
  if (w && w->used) win_move(window, w->x, w->y, w->w, w->h);
}

void tk_table_hide_row(int window, int mode, int row) {
  WINDOW* w = tk_win(window);
  if (!w || !w->used) return;
  for (int i = 0; i < w->nitems; i++) {
    ITEM& it = w->items[i];
    if (it.row == row && !is_button_row(it)) win_item_show(&it, 0);
  }
  // The negated mode turns 1 into -1, which keeps widths that were already widened, and passing
  // event_cb back preserves the window's callback.
  tk_layout_table(window, -mode, w->event_cb);
}

int tk_row_has_items(int window, int row) {
  WINDOW* w = tk_win(window);
  if (!w) return 0;
  for (int i = 0; i < w->nitems; i++)
    if (w->items[i].visible && w->items[i].row == row && !is_button_row(w->items[i])) return 1;
  return 0;
}

// Hidden items are counted on purpose: scroll_rows hides the rows out of view, and they must still
// count as rows of the table.
void win_table_metrics(int window, int* rows, int* cols, int* row_h) {
  *rows = *cols = *row_h = 0;
  WINDOW* w = tk_win(window);
  if (!w) return;
  int prev = -2;
  for (int i = 0; i < w->nitems; i++) {
    const ITEM& it = w->items[i];
    if (is_button_row(it)) continue;
    if (it.row != prev) {
      prev = it.row;
      if (it.row >= 0) ++*rows;
      *cols = 0;
    }
    ++*cols;
    *row_h = std::max(*row_h, it.h);
  }
}

void tk_grid_open(int owner, int window, const char* title, int per_row) {
  WINDOW* w = tk_win(window);
  if (!w || !w->used || per_row <= 0) return;
  int x = S, y = S, width = 0, height = 0, row_h = 0;
  for (int i = 0; i < w->nitems; i++) {
    ITEM& it = w->items[i];
    if (i % per_row == 0) {
      x = S;
      if (i > 0) y += row_h + S;
      row_h = 0;
    }
    it.x = x, it.y = y;
    x += it.w + S;
    row_h = std::max(row_h, it.h);
    width = std::max(width, x);
    height = it.y + it.h + S;
  }
  w->expose_cb = win_redraw;
  w->mouse_cb = tk_mouse_default_cb;
  w->parent = owner;
  win_controls_create(window);
  int px, py;
  // The position depends on the finished width, so it can only be asked for after the loop.
  tk_popup_pos(&px, &py, &width, &height);
  win_set_title_geometry(window, title, px, py, width, height);
  win_show(window);
}

// For a window 300 wide, items 1 and 2 of widths 50 and 40 land at x 250 and 209, and item 0 then
// takes the 209 pixels left of them. A hidden item keeps its place but does not shorten item 0.
void tk_bar_layout(int window) {
  WINDOW* w = tk_win(window);
  if (!w || !w->used || w->nitems <= 0) return;
  int right = w->w, leftmost = w->w;
  for (int i = 0; i < w->nitems; i++) {
    ITEM& it = w->items[i];
    it.y = w->h - it.h - 1;
    if (i == 0) {
      it.x = 0;
      it.w = w->w;
      continue;
    }
    if (i >= 2 && (it.flags & TK_ITEM_BAR)) {
      it.x = w->items[i - 1].x;
    } else {
      it.x = right - it.w;
      right -= it.w + 1;
    }
    if (it.visible) leftmost = std::min(leftmost, it.x);
  }
  w->items[0].w = leftmost;
  win_controls_create(window);
}

void tk_bar_finish(int window, void (*callback)(int, ITEM*, int, int)) {
  WINDOW* w = tk_win(window);
  if (!w || !w->used) return;
  // The shift is added here rather than in tk_bar_layout, so laying the bar out again does not
  // repeat it.
  for (int i = 0; i < w->nitems; i++) w->items[i].text_y++;
  tk_bar_layout(window);
  w->expose_cb = win_redraw;
  w->mouse_cb = tk_mouse_default_cb;
  w->event_cb = callback;
}

void win_redraw(int window) {
  WINDOW* w = tk_win(window);
  if (window < 0 || !w || !w->used || !w->hwnd) return;
  // Comes before the dialog check so that a table inside a dialog scrolls too.
  if (w->flags & TK_WIN_TABLE) scroll_rows(window);
  // Dialogs: the platform erases the form, the controls paint themselves.
  if (w->flags & TK_WIN_DIALOG_KEYS) return;
  gr_begin(window);
  if (w->flags & TK_WIN_NATIVE) gr_clear(window, tk_color_back);
  if ((w->flags & TK_WIN_LIST) && w->tfile) tk_list_draw(window);
  gr_end(window);
}

// w must hold the width on entry. In a reference window 300 wide, a popup of 100 asked for at x
// 250 is moved to 200 before the screen offset is added. Without a usable reference the popup
// point is returned unchanged.
void tk_popup_pos(int* x, int* y, int* w, int*) {
  int ref;
  win_popup_get(&ref, x, y);
  WINDOW* r = tk_win(ref);
  if (!r || !r->used) return;
  if (*x + *w > r->w) *x = r->w - *w;
  int sx, sy;
  win_screen_pos(ref, &sx, &sy);
  *x += sx, *y += sy;
}
