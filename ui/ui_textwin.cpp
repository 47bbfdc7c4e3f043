/*
 * Keeps one listing window per kind and turns a click on a listing line into a move to the
 * statement it names. g_windows holds the window numbers; a number whose window has died is reset
 * when its kind is next asked for. A click decodes the hidden code at the start of the line,
 * checks it against the present program, then selects, shows and replays to that statement.
 */
#include "ui/ui_textwin.h"

#include <cstdint>

#include "base/tfile.h"
#include "base/env_hooks.h"
#include "base/ui_hooks.h"
#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "kernel/record/ui_list.h"
#include "toolkit/tk_box.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"
#include "ui/ui_main.h"

namespace {
// Every slot needs its own -1: a kind added without one would start at 0, which alive() accepts as
// a window number.
int g_windows[UI_TEXT_KINDS] = {-1, -1, -1, -1, -1, -1};

bool alive(int window) {
  WINDOW* w = tk_win(window);
  return window >= 0 && w && w->used;
}

constexpr uint32_t kProgramUnit = 134217728;  // 2^27: channel x 2^27 + link

[[maybe_unused]] const bool g_hooked = (env_hook_close_texts(ui_text_windows_close_all), true);
}  // namespace

int ui_text_window(int kind) {
  if (kind < 0 || kind >= UI_TEXT_KINDS) return -1;
  if (!alive(g_windows[kind])) g_windows[kind] = -1;
  return g_windows[kind];
}

int ui_text_window_open(int kind, const char* path, int x, int y, const char* title) {
  if (kind < 0 || kind >= UI_TEXT_KINDS) return -1;
  // An open window is returned as it is; path, position and title are then ignored.
  if (ui_text_window(kind) >= 0) return g_windows[kind];
  g_windows[kind] = tk_listwin_open(ui_win_main, path, x, y, 20, 50, ui_textwin_click, title);
  return g_windows[kind];
}

void ui_text_window_set(int kind, int window) {
  if (kind >= 0 && kind < UI_TEXT_KINDS) g_windows[kind] = window;
}

void ui_text_windows_close_all() {
  for (int& w : g_windows) {
    if (alive(w)) win_destroy(w);
    w = -1;
  }
}

// The code is trusted only as far as it names a statement that exists now:
// the program may have been cleared or processed again since the listing
// was written, or the file edited by hand.
int ui_textwin_code(const char* line, int* program, int* link) {
  // Expects byte 1, decimal digits, then byte 2. For example 134217735 is 2^27 + 7: program 1,
  // link 7. The outputs are written only on success.
  if (!line || line[0] != 1) return 0;
  uint64_t v = 0;
  const char* p = line + 1;
  if (*p < '0' || *p > '9') return 0;
  for (; *p >= '0' && *p <= '9'; p++) {
    v = v * 10 + static_cast<uint64_t>(*p - '0');
    // Tested after each digit, so the 64-bit value cannot overflow and the program number stays at
    // 31 or below.
    if (v > UINT32_MAX) return 0;
  }
  if (*p != 2) return 0;
  const int prog = static_cast<int>(v / kProgramUnit);
  const int lk = static_cast<int>(v % kProgramUnit);
  PROG* pr = mach_prog_checked(prog);
  if (!pr || lk >= static_cast<int>(pr->trajet.links.size())) return 0;
  *program = prog;
  *link = lk;
  return 1;
}

// Id 9 clears the window's slot before the default handling runs. Other items just take the
// default; only clicks outside an item reach the line lookup.
void ui_textwin_click(int window, ITEM* item, int x, int y) {
  if (item && item->id == 9)
    for (int& w : g_windows)
      if (w == window) w = -1;
  if (item) {
    tk_event_default_cb(window, item, x, y);
    return;
  }
  WINDOW* w = tk_win(window);
  // current counts from 1, hence the - 1 when indexing line_offsets.
  if (!w || !w->used || !w->tfile || w->current < 1 || w->current > w->tfile->line_count) return;
  int prog = -1, link = -1;
  // The line's stored bytes: the visible text leaves its code out.
  const char* line = w->tfile->text + w->tfile->line_offsets[w->current - 1];
  if (!ui_textwin_code(line, &prog, &link)) return;
  // The program is selected before the moves within it, and the redraw comes last so that it shows
  // the replayed state.
  mach_prog_select(prog);
  trajet_naviguer(prog, -1, 4, link);
  ui_show_block(prog, -1, link);
  ui_set_position(prog, link);
  ecran_redessiner(mach_cn_current(), nullptr, nullptr);
}
