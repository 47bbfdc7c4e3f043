// The distance tool: a modeless window that measures from a reference point
// picked in the graphic area to each later picked point. The picked-point
// list holds the reference (entry 0), the last point (1) and the measure
// segment from the reference (2), which the picking overlay draws.
#include <cmath>
#include <cstdio>

#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/ui_hooks.h"
#include "display/ecran_mouse.h"
#include "display/ecran_pick.h"
#include "kernel/machine/mach.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"
#include "ui/ui_display.h"
#include "ui/ui_display_internal.h"
#include "ui/ui_main.h"

namespace {

enum { kReset = 330, kCancel = 331, kFields = 4 };

int g_window = -1;  // the distance window, -1 while closed

bool open() {
  WINDOW* w = tk_win(g_window);
  if (g_window >= 0 && w && w->used) return true;
  g_window = -1;
  return false;
}

void set_entry(int i, const float point[3], const float offset[3]) {
  ECRAN_PICK_POINT* e = ecran_pick_point_i(i);
  if (!e) return;
  for (int k = 0; k < 3; k++) {
    e->point[k] = point[k];
    e->offset[k] = offset ? offset[k] : 0.0f;
  }
  e->link = -1;
  e->kind = 0;
}

// The four value fields, in their order (distance, DX, DY, DZ).
void show_values(const float* values) {
  WINDOW* w = tk_win(g_window);
  int k = 0;
  for (int i = 0; w && i < w->nitems && k < kFields; i++) {
    ITEM* it = &w->items[i];
    if (!it->value) continue;
    char text[32] = "";
    if (values) std::snprintf(text, sizeof text, "%7.3f", values[k]);
    win_item_set_text(it, text);
    k++;
  }
}

// Mouse mode back to none, picks forgotten, the window gone.
void close_tracked(int* window) {
  ecran_souris_mode(0, nullptr, 0);
  ecran_pick_raz();
  win_destroy(*window);
  *window = -1;
}

void redraw() {
  if (open()) win_redraw(g_window);
  ecran_redessiner(mach_cn_current(), nullptr, nullptr);
}

}  // namespace

void ui_distance_pick_cb(int, int, int, const float* point) {
  if (!point || !open()) return;
  if (ecran_pick_nb_points(-1) == 0) set_entry(0, point, nullptr);
  ecran_pick_nb_points(3);
  const ECRAN_PICK_POINT* ref = ecran_pick_point_i(0);
  const float from[3] = {ref->point[0], ref->point[1], ref->point[2]};
  const float d[3] = {point[0] - from[0], point[1] - from[1], point[2] - from[2]};
  set_entry(1, point, nullptr);
  set_entry(2, from, d);
  const float values[kFields] = {std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), std::fabs(d[0]),
                                 std::fabs(d[1]), std::fabs(d[2])};
  show_values(values);
  redraw();
}

void ui_distance_tool() {
  if (open()) return;
  ecran_souris_mode(2, ui_distance_pick_cb, 0);
  // Points another tool left would be taken for the reference.
  ecran_pick_nb_points(0);
  msg_status(msg_text(7, 170));
  int form = win_create_form(WIN_FORM_ON_TOP | WIN_FORM_NOT_MAIN, 0, 0, 1, 1);
  tk_add_item(form, msg_text(7, 171), "", 20, 0, 0);
  for (const char* label : {"DX :", "DY :", "DZ :"}) tk_add_item(form, label, "", 20, 0, 0);
  tk_add_item(form, msg_text(7, 173), nullptr, 0, kReset, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_add_item(form, msg_text(7, 36), nullptr, 0, kCancel, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_layout_column(form, 200, 1000);
  WINDOW* f = tk_win(form);
  f->mouse_cb = tk_mouse_default_cb;
  f->event_cb = ui_display_menu;
  f->parent = ui_win_main;
  int x, y, w = f->w, h = f->h;
  tk_popup_pos(&x, &y, &w, &h);
  win_set_title_geometry(form, msg_text(7, 172), x, y, w, h);
  win_show(form);
  g_window = form;
}

int ui_distance_window() { return open() ? g_window : -1; }

void ui_distance_item(int window, int id) {
  if (window != g_window || !open()) return;
  if (id == kReset) {
    if (ITEM* reset = tk_item_by_id(window, kReset)) reset->state = 0;
    ecran_pick_nb_points(0);
    show_values(nullptr);
    redraw();
    return;
  }
  close_tracked(&g_window);
  ecran_redessiner(mach_cn_current(), nullptr, nullptr);
}
