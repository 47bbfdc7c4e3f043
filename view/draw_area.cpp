#include "view/draw_area.h"

#include "base/ui_hooks.h"

namespace {
int g_width = 0;
int g_height = 0;
int g_cursor = -1;
int g_window = -1;
int g_drag = 0;
// The geometry below the views sets the wait cursor through the base hook.
[[maybe_unused]] const bool g_cursor_hooked = (ui_hook_area_cursor(draw_cursor), true);
}  // namespace

int draw_width() { return g_width; }
int draw_height() { return g_height; }

void draw_cursor(int kind) {
  // The toolkit's cursors of each kind: arrow, wait, arrow, cross, size.
  static const int cursors[5] = {1, 2, 3, 5, 8};
  if (kind < 0 || kind > 4) return;
  g_cursor = kind;
  if (g_window >= 0) ui_window_cursor(g_window, cursors[kind]);
}

int draw_cursor_kind() { return g_cursor; }

void draw_set_area(int width, int height) {
  g_width = width > 0 ? width : 0;
  g_height = height > 0 ? height : 0;
}

void draw_set_window(int window) { g_window = window >= 0 ? window : -1; }
int draw_window() { return g_window; }

void draw_set_splitter_drag(int dragging) { g_drag = dragging ? 1 : 0; }
int draw_splitter_drag() { return g_drag; }
