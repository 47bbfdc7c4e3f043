/*
 * Builds the toolkit's standard boxes by declaring items on a new form, laying them out and only
 * then giving the frame its title and size. The open functions return a shown form; the modal
 * wrappers beep, run the loop, read the answer and destroy the form. Until win_is_ready answers
 * true, a message goes to standard output and the confirmations return 0, which means go on. The
 * list window skips the column layout: tk_listwin_fit computes its geometry both at opening and on
 * each resize. tk_box_install hands the message and write confirmation functions to the base
 * dialog layer.
 */
#include "toolkit/tk_box.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/fs.h"
#include "base/tk_dialog.h"
#include "toolkit/dlg_texts.h"
#include "toolkit/gr_font.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_list.h"
#include "toolkit/tk_main.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"

namespace {

enum { BOX_X = 300, BOX_Y = 250, BOX_MIN_W = 300, BOX_MAX_W = 10000 };

// Takes the place and size from the window record, so the layout must have run before; the forms
// are created only 1 x 1.
void show_laid_out(int form, const char* title) {
  WINDOW* w = tk_win(form);
  win_set_title_geometry(form, title, w->x, w->y, w->w, w->h);
  win_show(form);
}

// Runs the box until OK, Close or the frame shut it; 1 when the second
// button was pressed.
int run_two_buttons(const char* text) {
  int form = tk_box_confirm_open(text);
  tk_beep();
  win_modal_loop(form);
  WINDOW* w = tk_win(form);
  // Item 0 is the text, 1 the first button and 2 the second. The record is looked up after the
  // loop and tested, since the window may have gone meanwhile; that case counts as not refused.
  // The state must be read before win_destroy.
  int refused = w && w->used && w->nitems > 2 && w->items[2].state ? 1 : 0;
  win_destroy(form);
  return refused;
}

}  // namespace

int tk_box_message_open(const char* text) {
  int form = win_create_form(WIN_FORM_ON_TOP | WIN_FORM_NOT_MAIN, BOX_X, BOX_Y, 1, 1);
  tk_add_item(form, text ? text : "", nullptr, 0, 0, 0);
  tk_add_item(form, dlg_libelle(1), nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_layout_column(form, BOX_MIN_W, BOX_MAX_W);
  show_laid_out(form, dlg_libelle(11));
  return form;
}

int tk_box_confirm_open(const char* text) {
  int form = win_create_form(WIN_FORM_ON_TOP | WIN_FORM_NOT_MAIN, BOX_X, BOX_Y, 1, 1);
  tk_add_item(form, text ? text : "", nullptr, 0, 0, 0);
  tk_add_item(form, dlg_libelle(1), nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  // Both buttons carry id 1, so the id cannot tell which was pressed. run_two_buttons goes by
  // position, and this button must stay the third item.
  tk_add_item(form, dlg_libelle(2), nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_layout_column(form, BOX_MIN_W, BOX_MAX_W);
  show_laid_out(form, dlg_libelle(3));
  return form;
}

void tk_box_message(const char* text) {
  if (!win_is_ready()) {
    // Flushed at once, so the text is out even if the program ends abnormally soon after.
    std::printf("%s\n", text ? text : "");
    std::fflush(stdout);
    return;
  }
  int form = tk_box_message_open(text);
  tk_beep();
  win_modal_loop(form);
  win_destroy(form);
}

int tk_confirm(const char* text) {
  if (!win_is_ready()) return 0;
  return run_two_buttons(text ? text : "");
}

int tk_box_confirm_write(const char* path) {
  if (!win_is_ready() || !path) return 0;
  // Formatted to its length: a path from the user may be longer than any
  // fixed buffer.
  std::string text = std::string(dlg_libelle(fs_exists(path) ? 5 : 6)) + " " + path;
  return run_two_buttons(text.c_str());
}

int tk_progress_open(int x, int y, const char* title) {
  if (!title) title = "";
  int ex, ey, cw, h;
  gr_text_extent(1, "Aj", &ex, &ey, &cw, &h);
  // "Aj" is two characters, so half its extent serves as an average character width. With cw 14
  // and a title of 30 characters the width is (30 + 4) * 7 = 238; short titles count as 20.
  int c = cw / 2;
  int n = std::max(static_cast<int>(std::strlen(title)), 20);
  int width = (n + 4) * c;
  int form = win_create_form(WIN_FORM_NOT_MAIN, x, y, width, h);
  // The bar must be the first item, because win_progress_set writes to item 0.
  tk_add_item(form, nullptr, nullptr, 20, 0, TK_ITEM_PROGRESS);
  tk_add_item(form, dlg_libelle(9), nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_layout_column(form, width, BOX_MAX_W);
  WINDOW* w = tk_win(form);
  win_set_title_geometry(form, title, x, y, w->w, w->h);
  win_show(form);
  while (win_event_step(form, 1)) {
  }
  return form;
}

void tk_listwin_fit(int window, int w, int h, int* x, int* y, int* lw, int* lh) {
  ITEM* b = tk_item_at(window, 0);
  int bh = b ? b->h : 0;
  *x = 1, *y = 1;
  *lw = w - 2, *lh = h - 3 - bh;
  if (b) b->x = 1, b->y = h - 1 - bh, b->w = w - 2;
  // Must follow the change of the record, from which the control takes its place.
  win_controls_create(window);
}

int tk_listwin_open(int owner, const char* path, int x, int y, int lines, int columns,
                    void (*callback)(int, ITEM*, int, int), const char* title) {
  int ex, ey, cw, h;
  gr_text_extent(1, "Aj", &ex, &ey, &cw, &h);
  // The height covers the button as well, so the list itself shows somewhat less than the lines
  // asked for. With cw 14 and h 15, 20 lines of 80 columns give 560 x 320.
  int width = columns * (cw / 2), height = lines * (h + 1);
  // Never the main window: closing it would end the program.
  int form = win_create_form(WIN_FORM_ON_TOP | WIN_FORM_NOT_MAIN, x, y, width, height);
  if (!callback) callback = tk_event_default_cb;
  WINDOW* w = tk_win(form);
  w->parent = owner;
  w->resize_cb = tk_listwin_resize_cb;
  w->expose_cb = win_redraw;
  w->mouse_cb = tk_mouse_default_cb;
  w->event_cb = callback;
  // Added before tk_listwin_fit, which looks for the button at item 0 and takes its height from
  // there.
  tk_add_item(form, dlg_libelle(10), nullptr, 0, 9, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  int lx, ly, lw, lh;
  tk_listwin_fit(form, width, height, &lx, &ly, &lw, &lh);
  int list = tk_list_new(form, lx, ly, lw, lh, path, TK_WIN_LIST_ARROWS);
  if (WINDOW* l = tk_win(list)) l->event_cb = callback;
  win_set_title_geometry(form, title ? title : "", x, y, width, height);
  win_show(form);
  win_show(list);
  return form;
}

void tk_listwin_resize_cb(int window, int w, int h) {
  int x, y, lw, lh;
  tk_listwin_fit(window, w, h, &x, &y, &lw, &lh);
  int list = tk_first_child(window);
  // A resize may arrive while the window has no list; then only the button is refitted.
  if (list >= 0) win_move(list, x, y, lw, lh);
}

void tk_box_install() {
  tk_dialog_set_message_box(tk_box_message);
  tk_dialog_set_confirm_box(tk_box_confirm_write);
}

void tk_beep() { plat_beep(); }
void win_beep() { plat_beep(); }
