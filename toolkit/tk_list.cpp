// Text lists: creation, metrics, drawing of the lines, the caret and the
// selection, moving the current line and hit tests.
#include "toolkit/tk_list.h"

#include <algorithm>
#include <cstring>

#include "base/gr_color.h"
#include "base/tfile.h"
#include "base/tk_text_colours.h"
#include "toolkit/gr_draw.h"
#include "toolkit/gr_font.h"
#include "toolkit/platform/plat_draw.h"
#include "toolkit/platform/plat_font.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_list_internal.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"

namespace {

// Text of a list line in a ramp's colour (its darkest shade, as gr_text).
void draw_piece(int x, int y, const char* s, int n, int colour) {
  // Pieces are drawn only while a drawing is open; a negative colour falls back to tk_color_text4.
  if (!gr_dc || n <= 0) return;
  PlatFont f = gr_font_handle(0);
  COLORRAMP* r = tk_color_rec(colour < 0 ? tk_color_text4 : colour);
  if (!f || !r) return;
  plat_text(gr_dc, plat_surface_rect(gr_dc), f, x, y, s, (size_t)n, gr_palette_rgb(r->first));
}

void fill(int x, int y, int w, int h, uint32_t rgb) {
  if (gr_dc && w > 0 && h > 0) plat_fill_rect(gr_dc, plat_surface_rect(gr_dc), {x, y, w, h}, rgb);
}

void fill_colour(int x, int y, int w, int h, int colour) {
  if (COLORRAMP* r = tk_color_rec(colour)) fill(x, y, w, h, r->brush);
}

int aj_height() {
  int x, y, w, h;
  gr_text_extent(1, "Aj", &x, &y, &w, &h);
  return h;
}

}  // namespace

int tk_list_text_width(const char* s, int n) {
  if (!s || n <= 0) return 0;
  PlatFont f = gr_font_handle(0);
  // Without a font each character counts as 12 pixels, so carets and hit tests still get usable
  // widths.
  if (!f) return 12 * n;
  int w, h;
  plat_text_extent(f, s, (size_t)n, &w, &h);
  return w;
}

// The gate for the list functions: a window that is unused or lacks the list flag gives null, and
// callers then do nothing.
WINDOW* tk_list_win(int window) {
  WINDOW* w = tk_win(window);
  return w && w->used && (w->flags & TK_WIN_LIST) ? w : nullptr;
}

int tk_list_line_length(TFILE* t, int line) {
  const char* s = tfile_ligne(t, line, nullptr);
  return s ? (int)std::strlen(s) : 0;
}

int tk_list_new(int parent, int x, int y, int w, int h, const char* path, int flags) {
  int window = win_create_child(parent, x, y, w, h, 0);
  WINDOW* r = tk_win(window);
  if (!r) return -1;
  r->flags |= TK_WIN_LIST | TK_WIN_NATIVE | (uint32_t)flags;
  if (path) {
    r->tfile = new TFILE();
    tfile_init(r->tfile, TFILE_TEXT, nullptr);
    tfile_ouvrir(r->tfile, path);
  }
  // 0 means no current line: drawing compares a 0-based line with current - 1, and -1 matches
  // none.
  r->current = 0;
  r->first = 1;
  r->expose_cb = win_redraw;
  r->mouse_cb = tk_mouse_default_cb;
  r->event_cb = tk_event_default_cb;
  if (flags & TK_WIN_LIST_ARROWS) r->key_cb = tk_list_arrow_key_cb;
  return window;
}

// With a title, the title text is drawn at y 2, its rule at lh + 2, and the lines start at lh + 4.
// A null w gives the metrics of a list without a title.
int tk_list_metrics(WINDOW* w, int* left, int* top, int* y0) {
  int lh = aj_height() + 2;
  *left = 2;
  *top = w && (w->flags & TK_WIN_LIST_TITLE) ? lh + 4 : 2;
  *y0 = 0;
  return lh;
}

int tk_list_rows(int window) {
  WINDOW* w = tk_win(window);
  if (!w) return 0;
  int left, top, y0;
  int lh = tk_list_metrics(w, &left, &top, &y0);
  return lh > 0 ? w->h / lh : 0;
}

TFILE* tk_list_of(int window, int* holder) {
  WINDOW* w = tk_win(window);
  if (!w || !w->used) return nullptr;
  // The holder is set to the window itself before the search, so it is filled in even when no text
  // is found.
  if (holder) *holder = window;
  if (w->tfile) return w->tfile;
  for (int i = 0; i < tk_win_count(); i++) {
    WINDOW* c = tk_win(i);
    if (i != window && c->used && c->parent == window && c->tfile) {
      if (holder) *holder = i;
      return c->tfile;
    }
  }
  return nullptr;
}

void tk_list_draw_caret(int window, int x, int y, const char* text, int column) {
  (void)window;
  int cx = x + tk_list_text_width(text, column);
  // The caret is 2 pixels wide and centred on the boundary before the column.
  fill_colour(cx - 1, y, 2, aj_height(), tk_color_caret);
}

// line is 0-based, while the window's current is 1-based. Red overrides the colour runs for the
// whole line; with other colours the runs, when there are any, decide.
void tk_list_draw_line(WINDOW* w, int line, int x, int y) {
  if (!w || !w->tfile) return;
  int colour;
  const char* s = tfile_ligne(w->tfile, line, &colour);
  if (!s) return;
  int n = (int)std::strlen(s);
  bool is_current = line == w->current - 1;
  if (w->flags & TK_WIN_LIST_TEXT2)
    colour = tk_color_text2;
  else if (is_current)
    colour = gr_red;
  TCOLOR* runs = w->tfile->colours;
  if (colour == gr_red || !runs || runs->count <= 0) {
    draw_piece(x, y, s, n, colour);
  } else {
    int px = x;
    // Neighbouring characters of one colour are drawn as one piece: colours 3 3 3 7 7 give the
    // pieces 0 to 2 and 3 to 4, and the second starts after the measured width of the first.
    for (int i = 0; i < n;) {
      int c = tcolor_couleur(runs, (uint32_t)line, i);
      int j = i + 1;
      while (j < n && tcolor_couleur(runs, (uint32_t)line, j) == c) j++;
      draw_piece(px, y, s + i, j - i, c < 0 ? tk_color_text4 : c);
      px += tk_list_text_width(s + i, j - i);
      i = j;
    }
  }
  if (is_current && (w->flags & TK_WIN_LIST_CARET)) {
    // An edit or a move to a shorter line can leave the column past the end, so it is corrected
    // before the caret is placed.
    if (w->column > n) w->column = n;
    if (w->column < 0) w->column = 0;
    tk_list_draw_caret(-1, x, y, s, w->column);
  }
}

// The selection over its window's rows, inside a drawing of that window.
void tk_list_selection_in(WINDOW* w) {
  TFILE* t = w ? w->tfile : nullptr;
  if (!t || !tk_list_clamp_sel(t)) return;
  int left, top, y0;
  int lh = tk_list_metrics(w, &left, &top, &y0);
  int visible = lh > 0 ? (w->h - top) / lh : 0;
  const TK_SEL& s = tk_sel;
  if (s.end_line < w->first - 1 || s.start_line >= w->first + visible - 1) return;
  uint32_t menu = plat_syscolor(PlatSysColor::Menu);
  uint32_t back = tk_color_rec(tk_color_back) ? tk_color_rec(tk_color_back)->brush : 0xFFFFFF;
  tcolor_chercher_ligne(t, s.start_line);
  for (int line = s.start_line; line < t->line_count && line <= s.end_line; line++) {
    int y = top + (line - w->first + 1) * lh;
    if (y >= w->h) break;
    if (y < top) continue;
    const char* text = tfile_ligne(t, line, nullptr);
    int n = (int)std::strlen(text);
    // The order matters: the whole row is highlighted, the parts outside the selection are painted
    // back to the background, and the text goes on top.
    fill(2, y, w->w - 4, lh, menu);
    if (line == s.start_line && s.start_column <= n) {
      int x = left + tk_list_text_width(text, s.start_column);
      fill(2, y, x - 2, lh, back);
    }
    // The end column is inclusive, hence the + 1. When the last character is selected, the
    // highlight runs on to the right edge.
    if (line == s.end_line && s.end_column < n - 1) {
      int x = left + tk_list_text_width(text, s.end_column + 1);
      fill(x, y, w->w - 2 - x, lh, back);
    }
    tk_list_draw_line(w, line, left, y);
  }
}

void tk_list_draw(int window) {
  WINDOW* w = tk_list_win(window);
  if (!w || !w->tfile) return;
  TFILE* t = w->tfile;
  int n = t->line_count;
  int left, top, y0;
  int lh = tk_list_metrics(w, &left, &top, &y0);
  int visible = lh > 0 ? (w->h - top) / lh : 0;
  if (w->flags & TK_WIN_LIST_TITLE) {
    const char* title = tfile_titre(t);
    if (title[0]) draw_piece(left, 2, title, (int)std::strlen(title), tk_color_text);
    fill_colour(0, lh + 2, w->w, 1, tk_color_text);
  }
  // Keeps the last page full: 10 lines with 4 visible limit first to 7. A text shorter than the
  // view gives 0 or less here, which the next line raises to 1.
  if (w->first + visible - 1 > n) w->first = n - visible + 1;
  if (w->first < 1) w->first = 1;
  // The runs' cursor is sought at the first line shown rather than walked
  // from the top: the same answers at any depth of the text.
  tcolor_chercher_ligne(t, w->first - 1);
  for (int line = w->first - 1, y = top; line < n && y < w->h; line++, y += lh) tk_list_draw_line(w, line, left, y);
  win_scrollbar_set(window, visible, n, w->first);
  // Last, because the selection repaints rows that the loop above has already drawn.
  if (tk_sel.window == window) tk_list_selection_in(w);
}

void tk_list_invalidate(int window) {
  if (WINDOW* w = tk_list_win(window)) plat_win_invalidate(w->hwnd);
}

// Opens its own drawing and paints the rows without the selection, which is how tk_list_select
// wipes an old highlight.
void tk_list_draw_lines(int window, int line, int count) {
  WINDOW* w = tk_list_win(window);
  if (!w || !w->tfile) return;
  int left, top, y0;
  int lh = tk_list_metrics(w, &left, &top, &y0);
  int y = top + (line - w->first + 1) * lh;
  if (y >= w->h) return;
  gr_begin(window);
  tcolor_chercher_ligne(w->tfile, line);
  for (int k = 0; k < count && y < w->h; k++, line++, y += lh) {
    if (y < top) continue;  // above the rows shown: the title stays
    // The old pixels must go first, since text is drawn over what is there.
    fill_colour(0, y, w->w, lh, tk_color_back);
    tk_list_draw_line(w, line, left, y);
  }
  gr_end(window);
}

void tk_list_draw_selection() {
  WINDOW* w = tk_list_win(tk_sel.window);
  if (!w || !w->tfile) return;
  gr_begin(tk_sel.window);
  tk_list_selection_in(w);
  gr_end(tk_sel.window);
}

void tk_list_goto(int window, int line) {
  WINDOW* w = tk_list_win(window);
  if (!w) return;
  w->current = line;
  int rows = tk_list_rows(window);
  // A line already in view leaves the scroll position alone; any other becomes the top row.
  if (line < w->first || line >= w->first + rows) w->first = line;
  tk_list_invalidate(window);
}

void tk_list_show_line(int window, int line, int context) {
  WINDOW* w = tk_list_win(window);
  if (!w) return;
  // Must come before the current line moves, as it redraws the rows of the old selection.
  if (tk_sel.window >= 0) tk_list_select(-1, -1, 0, -1, 0);
  if (!w->tfile) {
    w->current = 0;
    tk_list_invalidate(window);
    return;
  }
  int old = w->current;
  w->current = line;
  int rows = tk_list_rows(window);
  if (rows < 2 * context + 1) context = (rows - 1) / 2;
  int top = context > 0 ? std::max(line - context, 1) : line;
  bool shown = line >= w->first && line < w->first + rows;
  // Without scrolling only two rows change, the one losing the highlight and the one gaining it.
  // An old current of 0 becomes line -1, which lies above the rows shown and is skipped.
  if (w->first <= top && shown) {
    tk_list_draw_lines(window, old - 1, 1);
    tk_list_draw_lines(window, line - 1, 1);
    return;
  }
  w->first = top;
  tk_list_invalidate(window);
}

// Only adjusts first; the caller has to ask for the repaint.
void tk_list_keep_visible(int window) {
  WINDOW* w = tk_list_win(window);
  if (!w) return;
  int rows = tk_list_rows(window);
  if (w->current < w->first || w->current >= w->first + rows) w->first = w->current;
}

int tk_list_col_move(int window, int delta) {
  WINDOW* w = tk_list_win(window);
  if (!w) return 0;
  int n = w->tfile ? tk_list_line_length(w->tfile, w->current - 1) : 0;
  // The length itself is a valid column: the caret then stands after the last character.
  w->column = std::clamp(w->column + delta, 0, n);
  return w->column;
}

int tk_list_hit(int window, int x, int y, int* column) {
  WINDOW* w = tk_list_win(window);
  if (column) *column = -1;
  if (!w || !w->tfile) return -1;
  int n = w->tfile->line_count;
  int left, top, y0;
  int lh = tk_list_metrics(w, &left, &top, &y0);
  int line = w->first + (y - top) / lh - 1;
  line = std::clamp(line, 0, std::max(n - 1, 0));
  const char* s = tfile_ligne(w->tfile, line, nullptr);
  int len = s ? (int)std::strlen(s) : 0;
  int col = len;
  // Finds the first character whose right edge lies beyond x: with characters 8 wide and left 2, x
  // 20 falls on column 2. Past the end the column is the line's length.
  for (int i = 0; i < len; i++)
    if (left + tk_list_text_width(s, i + 1) > x) {
      col = i;
      break;
    }
  if (column) *column = col;
  return line;
}
