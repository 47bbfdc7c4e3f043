/*
 * Forwards three display requests through function pointers that start null, so callers here need
 * no direct reference to the display. Registering a hook replaces the previous one, and
 * registering null makes the request do nothing again.
 */
#include "base/scene_hooks.h"

namespace {
void (*g_tool_at)(int, const float*) = nullptr;
void (*g_stock_point)(int, int, float, float) = nullptr;
void (*g_sprite_free)() = nullptr;
}  // namespace

void draw_tool_at(int tool, const float pos[9]) {
  if (g_tool_at) g_tool_at(tool, pos);
}
void draw_hook_tool_at(void (*show)(int, const float*)) { g_tool_at = show; }

void zb_stock_point(int i, int j, float z, float shade) {
  if (g_stock_point) g_stock_point(i, j, z, shade);
}
void zb_hook_stock_point(void (*paint)(int, int, float, float)) { g_stock_point = paint; }

void zb_sprite_free() {
  if (g_sprite_free) g_sprite_free();
}
void zb_hook_sprite_free(void (*release)()) { g_sprite_free = release; }
