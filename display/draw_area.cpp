/*
 * Keeps the drawing area's size and cursor kind: negative sizes become 0, and a kind outside 0 to
 * 4 changes nothing.
 */
#include "display/draw_area.h"

namespace {
int g_width = 0;
int g_height = 0;
int g_cursor = -1;
}  // namespace

int draw_width() { return g_width; }
int draw_height() { return g_height; }

void draw_cursor(int kind) {
  if (kind >= 0 && kind <= 4) g_cursor = kind;
}

int draw_cursor_kind() { return g_cursor; }

void draw_set_area(int width, int height) {
  g_width = width > 0 ? width : 0;
  g_height = height > 0 ? height : 0;
}
