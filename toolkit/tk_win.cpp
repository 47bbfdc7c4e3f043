#include "toolkit/tk_win.h"

#include <cstdio>
#include <vector>

#include "base/sys_exit.h"
#include "toolkit/tk_main.h"

namespace {
std::vector<WINDOW> table;
int main_window = -1;
int screen_w = 0, screen_h = 0;

void clamp(int* w, int* h) {
  if (screen_w > 0 && *w > screen_w) *w = screen_w;
  if (screen_h > 0 && *h > screen_h) *h = screen_h;
}
}  // namespace

WINDOW* tk_win_reset(WINDOW* w) {
  w->used = 0;
  w->flags = 0;
  w->hwnd = 0;
  w->parent = -1;
  w->hmenu = 0;
  w->x = w->y = w->w = w->h = 0;
  return w;
}

int tk_win_alloc() {
  for (size_t i = 0; i < table.size(); i++)
    if (!table[i].used) {
      tk_win_reset(&table[i]);
      return static_cast<int>(i);
    }
  if (table.size() >= TK_WIN_MAX) {
    std::printf("\nERROR : too many WINDOW\n");
    dbg_print("ERROR : too many WINDOW");
    sys_exit(1);
  }
  size_t first = table.size();
  table.resize(first + TK_WIN_STEP);
  for (size_t i = first; i < table.size(); i++) tk_win_reset(&table[i]);
  return static_cast<int>(first);
}

WINDOW* tk_win(int window) {
  if (window < 0 || window >= static_cast<int>(table.size())) return nullptr;
  return &table[window];
}

int tk_win_count() { return static_cast<int>(table.size()); }

int tk_win_main() { return main_window; }

void tk_win_set_main(int window) { main_window = window; }

void win_set_screen_size(int w, int h) {
  screen_w = w > 0 ? w : 0;
  screen_h = h > 0 ? h : 0;
}

void win_screen_size(int* w, int* h) {
  *w = screen_w;
  *h = screen_h;
}

void win_clamp_screen(int* w, int* h) { clamp(w, h); }

void win_clamp_screen2(int* w, int* h) { clamp(w, h); }

void tk_win_clear_all() {
  table.clear();
  main_window = -1;
}
