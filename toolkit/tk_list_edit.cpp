// Text lists: the block selection, the clipboard, the edit menu and the
// keys of read-only and editable lists.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/tfile.h"
#include "toolkit/platform/plat_ctl.h"
#include "toolkit/platform/plat_menu.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/tk_box.h"
#include "toolkit/tk_list.h"
#include "toolkit/tk_list_internal.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_keys.h"
#include "toolkit/tk_win.h"

TK_SEL tk_sel;
// Allocated with malloc and owned here; tk_list_copy frees it when it installs a new block.
char* tk_clip = nullptr;
int tk_clip_len = 0;

namespace {

// Lines decide first, columns only on the same line: anchor (5, 2) and point (3, 7) give start (3,
// 7) and end (5, 2).
void order_sel() {
  TK_SEL& s = tk_sel;
  bool point_first = s.point_line < s.anchor_line ||
                     (s.point_line == s.anchor_line && s.point_column <= s.anchor_column);
  if (point_first) {
    s.start_line = s.point_line, s.start_column = s.point_column;
    s.end_line = s.anchor_line, s.end_column = s.anchor_column;
  } else {
    s.start_line = s.anchor_line, s.start_column = s.anchor_column;
    s.end_line = s.point_line, s.end_column = s.point_column;
  }
}

// The negative lines leave anchor and point untouched; only the shown window is reset.
void clear_sel() { tk_list_select(-1, -1, 0, -1, 0); }

// The current line within the text, an empty line first in an empty text:
// an editable list always has a line to type into. False without a text.
bool edit_line(WINDOW* w) {
  TFILE* t = w->tfile;
  if (!t) return false;
  // The line must exist before the clamp below, whose range 1 to line_count would otherwise be
  // inverted.
  if (t->line_count == 0 && tfile_ajouter_ligne(t, "", 0) < 0) return false;
  w->current = std::clamp(w->current, 1, t->line_count);
  w->column = std::clamp(w->column, 0, tk_list_line_length(t, w->current - 1));
  return true;
}

// The caret stays where the text was inserted. The length is passed along because the clipboard
// separates its lines with NULs, so it cannot be read as one C string.
void paste(int window, WINDOW* w) {
  if (!edit_line(w)) return;
  tfile_inserer_texte(w->tfile, w->current - 1, w->column, tk_clip, tk_clip_len);
  w->focus = 1;
  tk_list_invalidate(window);
}

}  // namespace

bool tk_list_clamp_sel(TFILE* t) {
  if (!t || t->line_count <= 0) return false;
  TK_SEL& s = tk_sel;
  int last = t->line_count - 1;
  s.start_line = std::clamp(s.start_line, 0, last);
  s.end_line = std::clamp(s.end_line, s.start_line, last);
  s.start_column = std::clamp(s.start_column, 0, tk_list_line_length(t, s.start_line));
  s.end_column = std::clamp(s.end_column, 0, tk_list_line_length(t, s.end_line));
  // When both ends are on one line, clamping must not leave the end before the start.
  if (s.start_line == s.end_line && s.end_column < s.start_column) s.end_column = s.start_column;
  return true;
}

void tk_list_select(int window, int a_line, int a_column, int p_line, int p_column) {
  TK_SEL& s = tk_sel;
  // The old highlight is removed while start and end still describe it; order_sel overwrites them
  // below.
  if (s.window >= 0) {
    int old = s.window;
    s.window = -1;
    WINDOW* w = tk_list_win(old);
    if (w && tk_list_clamp_sel(w->tfile)) tk_list_draw_lines(old, s.start_line, s.end_line - s.start_line + 1);
  }
  // An anchor line sets the point as well, so without a point line one character is selected. A
  // negative anchor line with a valid point extends the selection from the anchor already held.
  if (a_line >= 0) {
    s.anchor_line = s.point_line = a_line;
    s.anchor_column = s.point_column = a_column;
  }
  if (p_line >= 0) s.point_line = p_line, s.point_column = p_column;
  if (window >= 0 && tk_list_win(window)) {
    order_sel();
    s.window = window;
    tk_list_draw_selection();
  }
}

void tk_list_select_key(int window, int key) {
  WINDOW* w = tk_list_win(window);
  if (!w || !w->tfile) return;
  TK_SEL& s = tk_sel;
  // Without a selection the movement starts from the caret, otherwise from the last point.
  if (s.window < 0) s.point_line = w->current - 1, s.point_column = w->column;
  int line = s.point_line, column = s.point_column;
  int n = w->tfile->line_count;
  switch (key) {
    case VK_LEFT: column = std::max(column - 1, 0); break;
    case VK_UP: line = std::max(line - 1, 0); break;
    case VK_RIGHT: column = std::min(column + 1, tk_list_line_length(w->tfile, line)); break;
    case VK_DOWN: line = std::min(line + 1, std::max(n - 1, 0)); break;
    default: return;
  }
  // The anchor is always the caret, which stays put while the point moves. With the caret at
  // column 2, Shift and Right select columns 2 to 3.
  tk_list_select(window, w->current - 1, w->column, line, column);
}

// Expects tk_sel itself, since the clamp corrects only that record. With nothing to copy, or when
// memory runs out, the old clipboard and its length remain.
int tk_list_copy(TK_SEL* sel) {
  if (!sel || sel->window < 0) return tk_clip_len;
  WINDOW* w = tk_list_win(sel->window);
  if (!w || !tk_list_clamp_sel(w->tfile)) return tk_clip_len;
  TFILE* t = w->tfile;
  std::string clip;
  for (int line = sel->start_line; line <= sel->end_line; line++) {
    const char* s = tfile_ligne(t, line, nullptr);
    int n = (int)std::strlen(s);
    int from = line == sel->start_line ? sel->start_column : 0;
    // The end column is inclusive, so one is added, up to the line's length. Copying "abc" from
    // column 1 to column 0 of the next line "de" gives "bc", a NUL and "d", 4 bytes in all.
    int to = line == sel->end_line ? std::min(sel->end_column + 1, n) : n;
    if (line > sel->start_line) clip.push_back('\0');
    if (to > from) clip.append(s + from, (size_t)(to - from));
  }
  // The extra byte holds a closing NUL that tk_clip_len does not count.
  char* copy = static_cast<char*>(std::malloc(clip.size() + 1));
  if (!copy) return tk_clip_len;  // the old clipboard stays
  std::memcpy(copy, clip.data(), clip.size());
  copy[clip.size()] = '\0';
  std::free(tk_clip);
  tk_clip = copy;
  tk_clip_len = (int)clip.size();
  // Other programs see the lines joined by line feeds.
  std::string shown(clip);
  std::replace(shown.begin(), shown.end(), '\0', '\n');
  plat_clipboard_set(shown.c_str());
  return tk_clip_len;
}

void tk_list_edit_cmd(int window, int command) {
  WINDOW* w = tk_list_win(window);
  if (!w) return;
  switch (command) {
    case TK_LIST_COPY:
      tk_list_copy(&tk_sel);
      clear_sel();
      return;
    case TK_LIST_PASTE:
      if (tk_clip && tk_clip_len > 0) paste(window, w);
      return;
    case TK_LIST_DELETE: {
      if (tk_sel.window != window) return;
      w->focus = 1;
      // The selection stops being shown before the text changes, while its start and end fields
      // stay valid for the deletion below.
      tk_sel.window = -1;
      if (!tk_list_clamp_sel(w->tfile)) return;
      int r = tfile_effacer_zone(w->tfile, tk_sel.start_line, tk_sel.start_column, tk_sel.end_line,
                                 tk_sel.end_column);
      // A result of 0 is handled as a change within one line, so one row is redrawn; anything else
      // repaints the list.
      if (r == 0)
        tk_list_draw_lines(window, tk_sel.start_line, 1);
      else
        tk_list_invalidate(window);
      return;
    }
    default:
      return;
  }
}

void tk_list_edit_menu(int window, int, int x, int y) {
  WINDOW* w = tk_list_win(window);
  if (!w) return;
  PlatMenu m = plat_menu_create(false);
  uint32_t no_sel = tk_sel.window < 0 ? uint32_t{PLAT_MENU_GREY} : 0u;
  uint32_t no_clip = tk_clip && tk_clip_len > 0 ? 0u : uint32_t{PLAT_MENU_GREY};
  plat_menu_append(m, PlatMenuKind::String, TK_LIST_COPY, "&Copy", 0, no_sel);
  plat_menu_append(m, PlatMenuKind::String, TK_LIST_PASTE, "&Paste", 0, no_clip);
  plat_menu_append(m, PlatMenuKind::String, TK_LIST_DELETE, "&Delete", 0, no_sel);
  // The point is relative to the list and the menu needs screen coordinates.
  plat_menu_track(m, plat_to_screen(w->hwnd, {x, y}), w->hwnd);
  plat_menu_destroy(m);
}

void tk_list_set_mode(int window, int flags, void (*key_cb)(int window, int code, int is_char)) {
  WINDOW* w = tk_list_win(window);
  if (!w) return;
  // Only the four mode bits are replaced; the others, such as the one that marks a list, survive.
  w->flags &= ~(uint32_t)(TK_WIN_LIST_TITLE | TK_WIN_LIST_TEXT2 | TK_WIN_LIST_CARET | TK_WIN_LIST_EDIT);
  w->flags |= (uint32_t)flags & (TK_WIN_LIST_TITLE | TK_WIN_LIST_TEXT2 | TK_WIN_LIST_CARET | TK_WIN_LIST_EDIT);
  w->command_cb = (flags & TK_WIN_LIST_EDIT) ? tk_list_edit_cmd : nullptr;
  w->column = 0;
  w->current = (flags & TK_WIN_LIST_TEXT2) ? 1 : 0;
  w->first = 1;
  w->key_cb = key_cb;
  // The old content is released but w->tfile stays attached to the window. A selection in it would
  // no longer match any text, so it is dropped next.
  if (w->tfile) tfile_free(w->tfile);
  if (tk_sel.window == window) tk_sel.window = -1;
}

// Moves the current line without scrolling or redrawing; showing the change is left to the event
// callback, which is called even at the first or last line.
void tk_list_arrow_key_cb(int window, int key, int is_char) {
  WINDOW* w = tk_list_win(window);
  if (!w || !w->tfile || is_char) return;
  if (key != VK_UP && key != VK_DOWN) return;
  if (key == VK_UP)
    w->current = std::max(w->current - 1, 1);
  else
    w->current = std::min(w->current + 1, w->tfile->line_count);
  if (w->event_cb) w->event_cb(window, nullptr, 0, 0);
}

// Characters and virtual keys share one number range, so is_char must be tested first: 46 is a
// full stop as a character but VK_DELETE as a key.
void tk_list_key_cb(int window, int key, int is_char) {
  WINDOW* w = tk_list_win(window);
  if (!w || !w->tfile) return;
  TFILE* t = w->tfile;
  if (is_char) {
    switch (key) {
      case KEY_CTRL_C:
        tk_list_copy(&tk_sel);
        clear_sel();
        return;
      // Swallowed here so that they are not inserted as text below.
      case KEY_TAB:
      case KEY_ESCAPE:
        return;
      case KEY_CTRL_V:
        if (tk_clip && tk_clip_len > 0)
          paste(window, w);
        else
          tk_list_invalidate(window);
        return;
      default:
        break;
    }
    // Only now is a line needed: copying has to work without adding an empty line to the text.
    if (!edit_line(w)) return;
    int line = w->current - 1;
    if (key == KEY_BACKSPACE) {
      if (w->column == 0 && line == 0) {
        tk_list_invalidate(window);
        return;
      }
      w->focus = 1;
      if (w->column == 0) {
        // Backspace at the start of a line deletes the break before it. The previous line's length
        // must be read before the join, as it becomes the caret column: "abc" and "de" become
        // "abcde" with the caret at 3.
        w->current--;
        w->column = tk_list_line_length(t, line - 1);
        tfile_effacer_car(t, line - 1, w->column);
        tk_list_invalidate(window);
        return;
      }
      tfile_effacer_car(t, line, w->column - 1);
      w->column--;
      tk_list_draw_lines(window, line, 1);
      return;
    }
    w->focus = 1;
    if (key == KEY_RETURN) {
      int before = t->line_count;
      // The line count is compared as well, so an insertion that reports success without adding a
      // line also beeps and leaves the caret in place.
      if (tfile_inserer(t, line, w->column, nullptr, 0) < 0 || t->line_count == before) {
        tk_beep();
        return;
      }
      w->column = 0;
      w->current++;
      // Adjusts the scroll position only, so the repaint has to follow it.
      tk_list_keep_visible(window);
      tk_list_invalidate(window);
      return;
    }
    char c = (char)key;
    // The caret advances only when the character went in; the row is redrawn either way.
    if (tfile_inserer(t, line, w->column, &c, 1) == 0) tk_list_col_move(window, 1);
    tk_list_draw_lines(window, line, 1);
    return;
  }
  // With Shift held, arrows extend the selection and the caret does not move; other keys change
  // nothing.
  if (win_get_shift()) {
    tk_list_select_key(window, key);
    tk_list_invalidate(window);
    return;
  }
  int n = t->line_count;
  int rows = tk_list_rows(window);
  switch (key) {
    case VK_PRIOR:
      tk_list_show_line(window, std::max(w->current - rows, 1), 0);
      return;
    case VK_NEXT:
      tk_list_show_line(window, std::min(w->current + rows, n), 0);
      return;
    case VK_END:
      w->column = 0;
      tk_list_goto(window, n);
      return;
    case VK_HOME:
      w->column = 0;
      tk_list_goto(window, 1);
      return;
    case VK_LEFT:
    case VK_RIGHT:
      tk_list_col_move(window, key == VK_LEFT ? -1 : 1);
      tk_list_draw_lines(window, w->current - 1, 1);
      return;
    case VK_UP:
      if (w->current <= 1)
        tk_beep();
      else
        tk_list_show_line(window, w->current - 1, 0);
      return;
    case VK_DOWN:
      if (w->current >= n)
        tk_beep();
      else
        tk_list_show_line(window, w->current + 1, 0);
      return;
    case VK_DELETE: {
      // A selection in this list takes precedence over the character at the caret.
      if (tk_sel.window == window) {
        tk_list_edit_cmd(window, TK_LIST_DELETE);
        return;
      }
      if (!edit_line(w)) return;
      w->focus = 1;
      int r = tfile_effacer_car(t, w->current - 1, w->column);
      // A result of 1 is treated as a change beyond this row, so the whole list is repainted.
      if (r == 1)
        tk_list_invalidate(window);
      else
        tk_list_draw_lines(window, w->current - 1, 1);
      return;
    }
    default:
      tk_list_invalidate(window);
      return;
  }
}

// Copies the whole first line of the selection, not just the selected columns, cut to size - 1
// bytes: a size of 4 turns "abcdef" into "abc". The window is returned even when out stays empty.
int tk_sel_text(char* out, size_t size) {
  if (out && size > 0) out[0] = '\0';
  WINDOW* w = tk_list_win(tk_sel.window);
  if (!w || !tk_list_clamp_sel(w->tfile)) return tk_sel.window;
  const char* s = tfile_ligne(w->tfile, tk_sel.start_line, nullptr);
  if (out && size > 0 && s) {
    size_t n = std::min(std::strlen(s), size - 1);
    std::memcpy(out, s, n);
    out[n] = '\0';
  }
  return tk_sel.window;
}

// The pointer stays owned by the toolkit and is valid until the next successful copy frees it. It
// is null before the first one, and the length is needed because NULs separate the lines.
const char* tk_clip_get(int* length) {
  if (length) *length = tk_clip_len;
  return tk_clip;
}

TK_SEL* tk_sel_get() { return &tk_sel; }
