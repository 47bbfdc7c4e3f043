/*
 * Runs a modal form built from one table: a row gives the label, the global it edits and how a
 * typed value is checked. Items are added in row order, so on OK the fields are read back by
 * walking the table again. Fields are stored one by one, so a refused value leaves its own setting
 * alone and the rest still go in.
 */
#include "ui/paramdlg.h"

#include <cmath>
#include <cstdio>

#include "base/ecran_options.h"
#include "base/main_settings.h"
#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/msg_own.h"
#include "base/ui_hooks.h"
#include "base/usi_settings.h"
#include "kernel/machine/mach.h"
#include "stock/usi_init.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"
#include "ui/machdlg_util.h"

namespace {
// How a field's value is taken on OK.
enum Rule { kAsTyped, kTolerance };

struct PARAM_ROW {
  int label;        // message 7.n
  float* value;
  Rule rule;
  bool positive;    // 0 or less is refused: a step or tolerance of 0 never ends
};

const PARAM_ROW kParams[] = {
    {31, &ecran_pas_lineaire, kAsTyped, true},  {32, &ecran_pas_angulaire, kAsTyped, true},
    {33, &main_tolerance[1], kTolerance, true}, {34, &main_tolerance[0], kTolerance, true},
    {127, &main_tolerance[2], kTolerance, false}, {114, &usi_tol, kTolerance, true},
    {115, &usi_refresh_dist, kAsTyped, false},
};

void store(const PARAM_ROW& r, const ITEM* field) {
  float v;
  if (!machdlg_read_float(field, &v)) {
    msg_status(msg_own("ui.param_not_a_number"));
    ui_beep();
    return;
  }
  // Written as !(v > 0) so that a NaN is refused along with zero and negative values.
  if (r.positive && !(v > 0)) {
    char text[256];
    std::snprintf(text, sizeof text, msg_own("ui.param_not_positive"), msg_text(7, r.label), v);
    msg_status(text);
    ui_beep();
    return;
  }
  if (r.rule == kTolerance) {
    // Retyping 0.050 over 0.05 raises no machine update; 0.051 differs by 0.001, so it is stored
    // and counted.
    if (std::fabs(v - *r.value) > 0.0001f) {
      *r.value = v;
      mach_update_count(1);
    }
    return;
  }
  *r.value = v;
}
}  // namespace

void machdlg_params() {
  int form = win_create_form(WIN_FORM_ON_TOP, 0, 0, 1, 1);
  int first = -1;
  for (const PARAM_ROW& r : kParams) {
    char text[32];
    std::snprintf(text, sizeof text, "%7.3f", *r.value);
    int i = tk_add_item(form, msg_text(7, r.label), text, 15, 0, 0x480);
    // Rows are added one after another, so row k is item first + k when OK reads them.
    if (first < 0) first = i;
  }
  int ok = tk_add_item(form, msg_text(7, 35), nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_add_item(form, msg_text(7, 36), nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_layout_column(form, 200, 10000);
  tk_win(form)->mouse_cb = tk_mouse_default_cb;
  tk_win(form)->event_cb = machdlg_numfield_cb;
  machdlg_open_at_popup(form, msg_text(15, 3));
  msg_status(msg_text(15, 4));
  win_modal_loop(form);
  WINDOW* w = tk_win(form);
  // The form is looked up again because the modal loop may have closed it; without OK's state
  // nothing is stored.
  if (w && w->used && w->items[ok].state) {
    int i = first;
    for (const PARAM_ROW& r : kParams) store(r, &w->items[i++]);
  }
  if (CN* m = mach_cn_current()) {
    m->etat.INTOL = main_tolerance[0];
    for (auto& p : m->progs) p->run.INTOL = main_tolerance[0];
  }
  win_destroy(form);
}

void machdlg_numfield_cb(int window, ITEM* item, int x, int y) {
  tk_event_default_cb(window, item, x, y);
  WINDOW* w = tk_win(window);
  // The default handling may have closed the window or removed the item, so both are checked
  // before the field is read.
  if (!w || !w->used || !item || machdlg_item_index(window, item) < 0) return;
  float v;
  if ((item->flags & TK_ITEM_EDIT) && machdlg_read_float(item, &v)) machdlg_show_float(item, "%7.3f", v);
}
