/*
 * Runs the main window's status bar and paints the machine status panel. Building the bar hooks it
 * to the message sink, so each message also recomputes the three counters. A click on Info or
 * Error refreshes the bar and then opens the matching listing. The panel is painted on expose:
 * g_panel names the target window while the STATUS macro runs, and the lines it prints are split
 * into coloured runs.
 */
#include "ui/ui_statusbar.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/ui_colours.h"
#include "base/ui_hooks.h"
#include "base/ui_progress.h"
#include "geometry/elem_slot.h"
#include "kernel/machine/colli.h"
#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "kernel/run/trait_control.h"
#include "stock/usi_log.h"
#include "stock/usi_stock.h"
#include "toolkit/gr_draw.h"
#include "toolkit/gr_font.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_win.h"
#include "ui/ui_main.h"
#include "ui/ui_textwin.h"
#include "view/draw_area.h"

namespace {
int g_bar = -1;
int g_panel = -1;   // the panel being drawn, while its macro runs

// Item ids on the bar. ui_progress_win.cpp repeats 4, 6 and 2 to show and hide those items, so
// both lists must change together.
enum { kMessage = 0, kStop = 4, kInfo = 3, kCollision = 6, kError = 2 };

// Label, number and two trailing spaces: "Info " with 3 gives "Info 3  ". A label too long for the
// buffer is cut short.
std::string format_count(const char* label, long n) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%s%ld  ", label, n);
  return buf;
}

// The current element's alert log when it holds a stock or a cell grid,
// else null: the error counter and window are then the program's.
USILOG* stock_log() {
  int slot = elem_set_current(-2);
  return slot >= 0 && usi_screen_has_stock(slot, nullptr) ? usi_log_get(slot) : nullptr;
}

long error_count() {
  if (USILOG* log = stock_log()) return log->count;
  return trajet_erreurs(0);
}

// Does nothing if that kind is already open. Errors come from the element's stock log if there is
// one, otherwise from the current program's file; with neither, no window opens.
void open_listing(int kind) {
  if (ui_text_window(kind) >= 0) return;
  const char* path = nullptr;
  USILOG* log = kind == UI_TEXT_ERROR ? stock_log() : nullptr;
  PROG* prog = mach_prog_current();
  if (log)
    path = log->name;
  else if (prog)
    path = kind == UI_TEXT_ERROR ? prog->error_name : prog->info_name;
  if (!path) return;
  if (kind == UI_TEXT_ERROR)
    ui_text_window_open(kind, path, 100, 100, msg_text(7, 133));
  else
    ui_text_window_open(kind, path, 200, 100, msg_text(7, 94));
}
// The machine moved to another statement: the panel's next paint runs the
// STATUS macro on the new state.
void panel_refresh() {
  WINDOW* w = ui_win_panel >= 0 ? tk_win(ui_win_panel) : nullptr;
  if (w && w->used && w->hwnd) plat_win_invalidate(w->hwnd);
}
[[maybe_unused]] const bool g_hooked = (ui_hook_panel_refresh(panel_refresh), true);

}  // namespace

void ui_statusbar_build(int window) {
  g_bar = window;
  char label[160];
  tk_add_item(window, nullptr, "", 128, kMessage, 0);
  int stop = tk_add_item(window, "STOP", nullptr, 0, kStop, 0x13);
  // STOP and the collision count start hidden; the callback in ui_progress_win.cpp shows them when
  // a loop or a collision replay starts.
  tk_item_show(window, stop, 0);
  std::snprintf(label, sizeof label, "%s     ", msg_text(7, 48));
  tk_add_item(window, label, nullptr, 0, kInfo, TK_ITEM_BUTTON);
  int colli = tk_add_item(window, msg_text(7, 134), "", 3, kCollision, 0);
  tk_item_show(window, colli, 0);
  std::snprintf(label, sizeof label, "%s     ", msg_text(7, 49));
  tk_add_item(window, label, nullptr, 0, kError, TK_ITEM_BUTTON | TK_ITEM_BAR);
  tk_bar_finish(window, ui_statusbar_cb);
  msg_hook_status(ui_statusbar_message);
  ui_hook_status_line(ui_panel_line);
}

void ui_statusbar_forget() {
  // The hooks are cleared only if a bar was built, so a second call changes nothing.
  if (g_bar >= 0) {
    msg_hook_status(nullptr);
    ui_hook_status_line(nullptr);
  }
  g_bar = -1;
}

void ui_statusbar_message(const char* text) {
  WINDOW* w = tk_win(g_bar);
  if (!w || !w->used) return;
  win_item_set_text(tk_item_by_id(g_bar, kMessage), text ? text : "");
  win_item_set_text(tk_item_by_id(g_bar, kInfo), format_count(msg_text(7, 48), trajet_alertes(0)).c_str());
  char n[16];
  std::snprintf(n, sizeof n, "%d", colli_count());
  win_item_set_text(tk_item_by_id(g_bar, kCollision), n);
  win_item_set_text(tk_item_by_id(g_bar, kError), format_count(msg_text(7, 49), error_count()).c_str());
  win_redraw(g_bar);
}

void ui_statusbar_cb(int, ITEM* item, int, int) {
  if (!item) return;
  if (item->id == kStop) {
    ui_stop_state(0);
  } else if (item->id == kInfo || item->id == kError) {
    const int kind = item->id == kError ? UI_TEXT_ERROR : UI_TEXT_INFO;
    // The button is released before the refresh, so the redraw shows it up. The single space
    // blanks the message field while the counters are recomputed.
    item->state = 0;
    ui_statusbar_message(" ");
    open_listing(kind);
  }
}

// Only unaccented letters are class 0; digits, spaces, signs and accented bytes all fall into
// class 2.
int ui_panel_class(char c) {
  if (c == '=') return 1;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return 0;
  return 2;
}

void ui_panel_line(int row, const char* text) {
  // Outside a panel paint g_panel is -1, and lines printed then are dropped.
  if (g_panel < 0 || !text) return;
  int x0 = 0, y0 = 0, w = 0, h = 0;
  gr_text_extent(1, "Aj", &x0, &y0, &w, &h);
  // y is fixed here, before the loop overwrites h with each run's height. With h at 14, row 3
  // starts at 2 + 3 * 16 = 50.
  int x = 2, y = 2 + row * (h + 2);
  const int colours[3] = {-1, ui_text_colour[0], ui_text_colour[2]};
  for (const char* p = text; *p;) {
    int k = ui_panel_class(*p);
    // Takes the longest run of one class, at least one character, so the loop advances. "X=12.5"
    // is drawn as "X", "=" and "12.5", each placed after the measured width of the one before.
    const char* e = p;
    while (*e && ui_panel_class(*e) == k) e++;
    std::string run(p, e);
    gr_text(g_panel, x, y, run.c_str(), 0, colours[k]);
    int rw = 0;
    gr_text_extent(0, run.c_str(), &x0, &y0, &rw, &h);
    x += rw;
    p = e;
  }
}

void ui_panel_expose(int window) {
  WINDOW* w = tk_win(window);
  if (!w || !w->used) return;
  win_redraw(window);
  // The panel has already been cleared, so it stays blank during a drag, and likewise when the
  // next test finds no machine, no named program or one still being recorded.
  if (draw_splitter_drag()) return;
  int prog = mach_prog_select(-2);
  CN* cn = mach_cn_current();
  if (!cn || prog < 0 || !trajet_nom_prog(prog, nullptr) || trajet_actif(prog)) return;
  gr_begin(window);
  // Set only around the macro, so that its lines reach this window and later ones do not.
  g_panel = window;
  trait_status(cn);
  g_panel = -1;
  gr_end(window);
}
