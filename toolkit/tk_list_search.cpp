// Text lists: the Search dialog, the search with wrap-around, and the
// shared state of the lists going back to nothing.
#include <cstdlib>
#include <cstring>

#include "base/tfile.h"
#include "toolkit/file_browse.h"
#include "toolkit/dlg_texts.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/tk_box.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_list.h"
#include "toolkit/tk_list_internal.h"
#include "toolkit/tk_win.h"

char tk_search_text[TK_SEARCH_TEXT_SIZE] = "";
int tk_search_win = -1;
// The list that tk_search_run searches, set when the dialog opens; -1 when there is none.
int tk_search_list = -1;
// When set, it receives the line found in place of tk_list_show_line.
void (*tk_search_hook)(int list, int line) = nullptr;

namespace {

// Bounded copy into the search text: a longer field value is cut at the
// room of tk_search_text, never written past it.
void set_search_text(const char* s) {
  size_t n = s ? strnlen(s, TK_SEARCH_TEXT_SIZE - 1) : 0;
  // memmove, because s may be tk_search_text itself or overlap it.
  if (n) std::memmove(tk_search_text, s, n);
  tk_search_text[n] = '\0';
}

// Position of text in the line from column from on, -1 when absent.
int find_in(const char* line, int from, const char* text, size_t n) {
  // Compares bytes, so case matters. A start column past the end of the line, or too little text
  // left after it, answers -1 before any pointer is formed.
  size_t len = std::strlen(line);
  if (from < 0) from = 0;
  if ((size_t)from > len || len - (size_t)from < n) return -1;
  const void* at = memmem(line + from, len - (size_t)from, text, n);
  return at ? (int)(static_cast<const char*>(at) - line) : -1;
}

bool search_open() {
  WINDOW* w = tk_win(tk_search_win);
  return tk_search_win >= 0 && w && w->used;
}

}  // namespace

// Line numbers count from 1 here, while tfile_ligne is asked with line - 1.
void tk_list_search(int list, const char* text) {
  WINDOW* w = tk_list_win(list);
  if (!w || !w->tfile || !text || !text[0]) return;
  TFILE* t = w->tfile;
  int n = t->line_count;
  size_t len = std::strlen(text);
  if (w->current < 1) w->current = 1;
  int found_line = -1, found_col = -1;
  for (int line = w->current; line <= n && found_line < 0; line++) {
    // On the current line the search starts one past the last hit, so repeating it moves on: after
    // a hit at column 4 it resumes at 5.
    int from = line == w->current ? w->column + 1 : 0;
    int at = find_in(tfile_ligne(t, line - 1, nullptr), from, text, len);
    if (at >= 0) found_line = line, found_col = at;
  }
  // The wrap takes in the current line again, now from column 0. With 10 lines and current 7 the
  // order is 7 to 10, then 1 to 7, so a lone match is found again.
  for (int line = 1; line <= w->current && line <= n && found_line < 0; line++) {
    int at = find_in(tfile_ligne(t, line - 1, nullptr), 0, text, len);
    if (at >= 0) found_line = line, found_col = at;
  }
  if (found_line < 0) {
    tk_beep();
    return;
  }
  // Stored before the hook runs, since the hook is given only the line.
  w->column = found_col;
  if (tk_search_hook)
    tk_search_hook(list, found_line);
  else
    tk_list_show_line(list, found_line, 3);
}

void tk_search_open(int owner, int list, void (*hook)(int list, int line)) {
  if (search_open()) return;
  WINDOW* l = tk_list_win(list);
  if (!l || !l->tfile) return;
  tk_search_list = list;
  tk_search_hook = hook;
  // The form starts at 1 x 1; the layout gives it its real size, which must be known before the
  // popup position is worked out.
  int form = win_create_form(WIN_FORM_ON_TOP | WIN_FORM_NOT_MAIN, 0, 0, 1, 1);
  // Return in the field searches as OK does.
  tk_add_item(form, "", tk_search_text, 20, 13, TK_ITEM_EDIT | TK_ITEM_FOCUS);
  tk_add_item(form, dlg_libelle(1), nullptr, 0, 13, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_add_item(form, dlg_libelle(2), nullptr, 0, 9, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_layout_column(form, 300, 10000);
  WINDOW* f = tk_win(form);
  int x, y, w = f->w, h = f->h;
  tk_popup_pos(&x, &y, &w, &h);
  win_set_title_geometry(form, dlg_libelle(12), x, y, w, h);
  win_show(form);
  tk_win(form)->parent = owner;
  tk_search_win = form;
}

void tk_search_run(int dialog) {
  WINDOW* d = tk_win(dialog);
  if (!d || !d->used) return;
  for (int i = 0; i < d->nitems; i++)
    if (d->items[i].id == 13) d->items[i].state = 0;
  // Relies on tk_search_open adding the edit field first, as item 0.
  if (d->nitems > 0 && d->items[0].value) set_search_text(d->items[0].value);
  tk_list_search(tk_search_list, tk_search_text);
  // Looked up again because the search may have run a hook, after which the dialog need not exist.
  d = tk_win(dialog);
  if (d && d->used && d->expose_cb) d->expose_cb(dialog);
}

void tk_search_close(int dialog) {
  if (dialog == tk_search_win && search_open()) {
    if (WINDOW* l = tk_list_win(tk_search_list)) {
      l->current = -1;
      tk_list_invalidate(tk_search_list);
    }
    // Cleared before win_destroy, so the dialog no longer counts as open while it is being
    // destroyed.
    tk_search_win = -1;
  }
  win_destroy(dialog);
}

// Drops each shared reference to this window, so that its number is not used after the window is
// gone.
void tk_list_forget(int window) {
  if (tk_sel.window == window) tk_sel.window = -1;
  if (tk_search_list == window) tk_search_list = -1;
  if (tk_search_win == window) tk_search_win = -1;
  file_list_forget(window);
}

// Clears the shared state only; an open dialog has to be destroyed by the caller.
void tk_list_reset() {
  tk_sel = TK_SEL{};
  std::free(tk_clip);
  tk_clip = nullptr;
  tk_clip_len = 0;
  tk_search_text[0] = '\0';
  tk_search_win = tk_search_list = -1;
  tk_search_hook = nullptr;
}
