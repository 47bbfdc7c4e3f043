/*
 * Forwards requests from lower layers to a front end through one function pointer per request.
 * Each pointer starts null and is set by its matching hook function; the request function tests it
 * and calls it directly, so the callback has finished when the request returns. There is one slot
 * per request: a second registration replaces the first, and null switches the request off again.
 */
#include "base/ui_hooks.h"

namespace {
void (*g_dispatch)() = nullptr;
void (*g_status_line)(int, const char*) = nullptr;
void (*g_toolbar_refresh)() = nullptr;
void (*g_redraw)(CN*, const float*, const float*) = nullptr;
void (*g_refit)(int, int) = nullptr;
void (*g_cursor)(int, int) = nullptr;
void (*g_area_cursor)(int) = nullptr;
void (*g_beep)() = nullptr;
void (*g_list_changed)() = nullptr;
void (*g_panel_refresh)() = nullptr;
}  // namespace

void ui_flush_events() {
  // Callbacks for the dispatched events run inside the caller's own loop, before this returns.
  if (g_dispatch) g_dispatch();
}

void ui_set_event_dispatch(void (*dispatch)()) { g_dispatch = dispatch; }

void ui_status_line(int row, const char* text) {
  if (g_status_line) g_status_line(row, text);
}
void ui_hook_status_line(void (*draw)(int, const char*)) { g_status_line = draw; }

void ui_panel_refresh() {
  if (g_panel_refresh) g_panel_refresh();
}
void ui_hook_panel_refresh(void (*refresh)()) { g_panel_refresh = refresh; }

void ui_toolbar_refresh() {
  if (g_toolbar_refresh) g_toolbar_refresh();
}
void ui_hook_toolbar_refresh(void (*refresh)()) { g_toolbar_refresh = refresh; }

void ui_list_changed() {
  if (g_list_changed) g_list_changed();
}
void ui_hook_list_changed(void (*changed)()) { g_list_changed = changed; }

void ecran_redessiner(CN* m, const float* position, const float* axes) {
  // All three pointers go on unchanged, so the registered function must itself cope with null
  // position and axes.
  if (g_redraw) g_redraw(m, position, axes);
}
void ecran_hook_redessiner(void (*redraw)(CN*, const float*, const float*)) { g_redraw = redraw; }

void ui_recadrer(int dx, int dy) {
  if (g_refit) g_refit(dx, dy);
}
void ui_hook_recadrer(void (*refit)(int, int)) { g_refit = refit; }

void ui_window_cursor(int window, int cursor) {
  if (g_cursor) g_cursor(window, cursor);
}
void ui_hook_window_cursor(void (*set)(int, int)) { g_cursor = set; }

void ui_area_cursor(int kind) {
  if (g_area_cursor) g_area_cursor(kind);
}
void ui_hook_area_cursor(void (*set)(int)) { g_area_cursor = set; }

void ui_beep() {
  if (g_beep) g_beep();
}
void ui_hook_beep(void (*beep)()) { g_beep = beep; }
