// Text lists: child windows that show a TFILE one line per row in a fixed
// font, with the colours of the line classes or of the text's colour runs,
// a current line, a caret, a block selection that is copied, pasted and
// deleted, the editing keys of an editable list and a Search dialog.
//
// Lines: `first` and `current` of the WINDOW are 1-based; the selection's
// lines are 0-based. A selection or a current line that an edit left beyond
// the text is clamped to the text before it is drawn, copied or deleted.
// The selection lives in one window at a time:
//   none (window -1) --tk_list_select(w >= 0)--> shown in w
//   shown --tk_list_select(-1) / Shift down / show_line / copy / destroy--> none
#pragma once
#include <cstddef>

struct TFILE;
struct WINDOW;

// The block selection of the whole toolkit.
struct TK_SEL {
  int window = -1;  // -1: none shown
  int point_line = 0, point_column = 0;
  int anchor_line = 0, anchor_column = 0;
  int start_line = 0, start_column = 0;  // the earlier of point and anchor
  int end_line = 0, end_column = 0;      // inclusive
};

extern TK_SEL tk_sel;
// The toolkit clipboard: the selected lines separated by NULs, and its
// length, the separators included (so it may hold NULs of its own).
extern char* tk_clip;
extern int tk_clip_len;

enum { TK_SEARCH_TEXT_SIZE = 256 };
extern char tk_search_text[TK_SEARCH_TEXT_SIZE];
extern int tk_search_win;   // the open Search dialog, -1 none
extern int tk_search_list;  // the list it searches
extern void (*tk_search_hook)(int list, int line);

// Commands of the edit menu.
enum { TK_LIST_COPY = 10, TK_LIST_PASTE = 11, TK_LIST_DELETE = 12 };

// A child list of the parent; with a path, its text is loaded from the file
// (an empty path: an empty text); without, it has no text.
int tk_list_new(int parent, int x, int y, int w, int h, const char* path, int flags);
// Line height (the height of "Aj" in font slot 1, plus 2); left and top of
// the text, y0 = 0.
int tk_list_metrics(WINDOW* w, int* left, int* top, int* y0);
int tk_list_rows(int window);
// The window's text; for a form without one, the text of its first child
// that has one (that child in holder). Null when none.
TFILE* tk_list_of(int window, int* holder);

// The text-list step of the window's repaint (win_redraw), inside a
// drawing in progress.
void tk_list_draw(int window);
// The whole list is to be drawn again: at the next paint, once.
void tk_list_invalidate(int window);
void tk_list_draw_line(WINDOW* w, int line, int x, int y);
void tk_list_draw_lines(int window, int line, int count);
void tk_list_draw_selection();
void tk_list_draw_caret(int window, int x, int y, const char* text, int column);

void tk_list_goto(int window, int line);
void tk_list_show_line(int window, int line, int context);
void tk_list_keep_visible(int window);
int tk_list_col_move(int window, int delta);
// The 0-based line and the column under a point; -1 and -1 when the window
// is not a text list with a text.
int tk_list_hit(int window, int x, int y, int* column);

void tk_list_select(int window, int a_line, int a_column, int p_line, int p_column);
void tk_list_select_key(int window, int key);
int tk_list_copy(TK_SEL* sel);
void tk_list_edit_cmd(int window, int command);
void tk_list_edit_menu(int window, int button, int x, int y);
void tk_list_set_mode(int window, int flags, void (*key_cb)(int window, int code, int is_char));
void tk_list_arrow_key_cb(int window, int key, int is_char);
void tk_list_key_cb(int window, int key, int is_char);

void tk_search_open(int owner, int list, void (*hook)(int list, int line));
void tk_list_search(int list, const char* text);
// The Search dialog's OK (id 13) and Close (id 9), as the default event
// callback runs them.
void tk_search_run(int dialog);
void tk_search_close(int dialog);

// The first line of the selection (copied into out, room for size bytes)
// and its window; the clipboard and its length; the selection record.
int tk_sel_text(char* out, size_t size);
const char* tk_clip_get(int* length);
TK_SEL* tk_sel_get();

// The window is going: the selection, the Search state and the clipboard
// owner forget it.
void tk_list_forget(int window);
// Selection, clipboard and Search state back to nothing (toolkit start).
void tk_list_reset();
