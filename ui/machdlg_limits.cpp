// The limits dialog: minimum and maximum travel and maximum feed per axis
// with an address code; Save rewrites only the limits section and keeps the
// dialog open, End stores and closes, Cancel closes.
#include <cstdio>
#include <string>

#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/ui_hooks.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/machfile.h"
#include "kernel/post/post_code.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"
#include "ui/machdlg.h"
#include "ui/machdlg_util.h"

namespace {
// Set while machdlg_limits runs, because the callback gets no machine; when it is null, events go
// to the toolkit's default handler.
CN* g_machine = nullptr;

const char* field_format(int id) { return id == 903 ? "%10.1f" : "%10.3f"; }

// The row is the axis (0 to 8) and the id picks the array: id 902 in row 2 is LIMIT0.max[2].
// Headings (row -1), axis labels and buttons give null, which read_back relies on to skip them.
float* field_value(CN* m, const ITEM& it) {
  int k = it.row;
  if (k < 0 || k > 8) return nullptr;
  if (it.id == 901) return &m->LIMIT0.min[k];
  if (it.id == 902) return &m->LIMIT0.max[k];
  if (it.id == 903) return &m->max_feed[k];
  return nullptr;
}

// Every field into its axis's limit or feed; a text that is no number keeps
// the value.
void read_back(int window, CN* m) {
  WINDOW* w = tk_win(window);
  for (int i = 0; w && i < w->nitems; i++) {
    float* v = field_value(m, w->items[i]);
    float x;
    if (v && machdlg_read_float(&w->items[i], &x)) *v = x;
  }
}

// The code for axis k is word 6503 + k, so axis 2 looks up 6505. Null leaves the axis out of the
// form, and since read_back walks the form's fields, that axis keeps its limits and feed.
CODE* limit_code(CN* m, int k) {
  if (m->axis_elem[k] < 0) return nullptr;
  CODE* c = post_code_by_word(m, 6503 + k);
  return c && c->state != 0 ? c : nullptr;
}
}  // namespace

void machdlg_limits(CN* m) {
  if (!m) return;
  g_machine = m;
  msg_status(msg_text(20, 3));
  int form = win_create_form(3, 0, 0, 1, 1);
  const int kHeads[4][2] = {{4, 4}, {5, 11}, {6, 11}, {7, 11}};
  for (const auto& h : kHeads) tk_item_row(form, tk_add_item(form, nullptr, msg_text(20, h[0]), h[1], 0, 0), -1);
  for (int k = 0; k < 9; k++) {
    CODE* c = limit_code(m, k);
    if (!c) continue;
    tk_item_row(form, tk_add_item(form, nullptr, c->letters, 4, 0, 0), k);
    const struct {
      int id;
      float v;
    } fields[3] = {{901, m->LIMIT0.min[k]}, {902, m->LIMIT0.max[k]}, {903, m->max_feed[k]}};
    for (const auto& f : fields) {
      char text[64];
      std::snprintf(text, sizeof text, field_format(f.id), f.v);
      // Row k ties the field to its axis for field_value.
      tk_item_row(form, tk_add_item(form, nullptr, text, 11, f.id, 0x480), k);
    }
  }
  tk_add_item(form, msg_text(20, 8), nullptr, 0, 904, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_add_item(form, msg_text(20, 9), nullptr, 0, 905, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_add_item(form, msg_text(20, 10), nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_layout_table(form, 2, machdlg_limits_cb);
  machdlg_open_at_popup(form, msg_text(20, 11));
  win_modal_loop(form);
  win_destroy(form);
  g_machine = nullptr;
  ecran_redessiner(mach_cn_current(), nullptr, nullptr);
}

// Leaving a field only rewrites its text; typed values reach the machine through read_back, on 904
// and 905.
void machdlg_limits_cb(int window, ITEM* item, int x, int y) {
  CN* m = g_machine;
  if (!item || !m) {
    tk_event_default_cb(window, item, x, y);
    return;
  }
  switch (item->id) {
    case 901:
    case 902:
    case 903: {
      float* v = field_value(m, *item);
      float shown = v ? *v : 0;
      // A text that is no number shows the value again.
      machdlg_read_float(item, &shown);
      // A typed 12.5 comes back as 12.500 in a limit field and as 12.5 in the feed field.
      machdlg_show_float(item, field_format(item->id), shown);
      return;
    }
    case 904:
      // The dialog stays open, so the button has to come up again.
      machdlg_release(item);
      read_back(window, m);
      machfile_save(m, MACHFILE_LIMITS);
      return;
    case 905:
      read_back(window, m);
      // Clearing the flag ends the modal loop; machdlg_limits then destroys the form itself.
      if (WINDOW* w = tk_win(window)) w->flags &= ~TK_WIN_OPEN;
      return;
    default: tk_event_default_cb(window, item, x, y);
  }
}
