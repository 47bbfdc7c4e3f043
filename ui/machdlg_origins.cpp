// The origins window: one column per origin (index, slot, name, one value
// per axis with an address code). In display mode it is modeless and a
// typed value moves the machine at once; in edit mode it is modal with Add,
// Supress and Save, and closing it builds the machine again from its files.
//
// An edit-mode window:  shown --909 Save--> section written, record
//   selected again (the release closes the window from inside its callback)
//   shown --End / frame / release--> gone --> record selected again
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/env_hooks.h"
#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/msg_own.h"
#include "base/simul.h"
#include "base/ui_hooks.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/machfile.h"
#include "kernel/post/post_state.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"
#include "ui/machdlg.h"
#include "ui/machdlg_util.h"

namespace {
struct ORIGINS_WIN {
  int window = -1;
  PlatWin hwnd = 0;
  int edit = 0;
  CN* machine = nullptr;
};
ORIGINS_WIN g_orig;

void close_window() {
  int w = machdlg_origins_window();
  g_orig.window = -1;
  g_orig.hwnd = 0;
  g_orig.machine = nullptr;
  if (w >= 0) win_destroy(w);
}

[[maybe_unused]] const bool g_hooked = (env_hook_close_texts(close_window), true);

// Axes shown, in the order of the rows.
int shown_axes(CN* m, int axes[9]) {
  int n = 0;
  std::string name;
  for (int k = 0; k < 9; k++)
    if (machdlg_axis_name(m, k, name)) axes[n++] = k;
  return n;
}

int first_of_column(int window, int k) {
  WINDOW* w = tk_win(window);
  for (int i = 0; w && i < w->nitems; i++)
    if (w->items[i].row == k && !(w->items[i].flags & TK_ITEM_BUTTON_ROW)) return i;
  return -1;
}

// The first blank-free word of the name field, at most 19 characters; an
// empty field keeps the name.
void read_name(const ITEM* it, ORIGINE& o) {
  if (!it) return;
  std::string text = machdlg_field_text(it);
  const char* p = text.c_str();
  while (*p && std::isspace(static_cast<unsigned char>(*p))) p++;
  size_t n = 0;
  while (p[n] && !std::isspace(static_cast<unsigned char>(p[n]))) n++;
  if (n == 0) return;
  if (n >= sizeof o.name) {
    char text[256];
    std::snprintf(text, sizeof text, msg_own("ui.origin_name_cut"), std::string(p, n).c_str());
    msg_status(text);
    n = sizeof o.name - 1;
  }
  std::memcpy(o.name, p, n);
  o.name[n] = '\0';
}

void rebuild(int window) {
  win_items_free(window);
  machdlg_origins_fill(window, g_orig.edit);
  machdlg_open_at_popup(window, msg_text(20, 12));
}
}  // namespace

int machdlg_origins_window() {
  WINDOW* w = tk_win(g_orig.window);
  if (!w || !w->used || w->hwnd != g_orig.hwnd) return -1;
  return g_orig.window;
}

void machdlg_origins(CN* m, int edit) {
  if (!m || machdlg_origins_window() >= 0) return;
  if (edit) {
    int jog = machdlg_jog_window();
    if (jog >= 0) win_destroy(jog);
  }
  m->prog_view = 0;
  msg_status(msg_text(20, 12));
  int form = win_create_form(edit ? WIN_FORM_ON_TOP | WIN_FORM_NOT_MAIN : WIN_FORM_ON_TOP, 0, 0, 1, 1);
  g_orig = {form, tk_win(form)->hwnd, edit, m};
  machdlg_origins_fill(form, edit);
  machdlg_open_at_popup(form, msg_text(20, 12));
  if (!edit) return;
  for (;;) {
    WINDOW* w = tk_win(form);
    if (machdlg_origins_window() != form || !(w->flags & TK_WIN_OPEN)) break;
    win_event_step(form, 0);
  }
  close_window();
  // Edits that were not saved go with the machine built again.
  env_simul_select(simul_current());
}

void machdlg_origins_fill(int window, int edit) {
  CN* m = g_orig.machine;
  if (!m) return;
  ETAT* e = machdlg_etat(m);
  int axes[9];
  int n = shown_axes(m, axes);
  for (int h : {13, 14, 15}) tk_item_row(window, tk_add_item(window, nullptr, msg_text(20, h), 8, 0, 0), -1);
  for (int i = 0; i < n; i++) {
    std::string name;
    machdlg_axis_name(m, axes[i], name);
    tk_item_row(window, tk_add_item(window, nullptr, name.c_str(), 8, 0, 0), -1);
  }
  const uint32_t locked = edit ? 0u : uint32_t{TK_ITEM_DISABLED};
  for (int k = 0; k < (int)e->origines.size(); k++) {
    const ORIGINE& o = e->origines[(size_t)k];
    char text[64];
    std::snprintf(text, sizeof text, "%d ", k);
    tk_item_row(window, tk_add_item(window, nullptr, text, 11, 0, 0), k);
    int slot = tk_add_item(window, nullptr, msg_text(20, 16), 11, 0, 0x680 | locked);
    tk_item_row(window, slot, k);
    tk_item_set_choice(window, slot, o.slot + 1);
    tk_item_row(window, tk_add_item(window, nullptr, o.name, 11, 0, 0x480 | locked), k);
    for (int i = 0; i < n; i++) {
      std::snprintf(text, sizeof text, "%10.3f", o.offsets[axes[i]]);
      tk_item_row(window, tk_add_item(window, nullptr, text, 11, 906, 0x480), k);
    }
  }
  if (edit) {
    tk_add_item(window, msg_text(20, 17), nullptr, 0, 907, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
    tk_add_item(window, msg_text(20, 18), nullptr, 0, 908, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
    tk_add_item(window, msg_text(20, 19), nullptr, 0, 909, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
    tk_add_item(window, msg_text(20, 9), nullptr, 0, 1, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  } else {
    tk_add_item(window, msg_text(20, 9), nullptr, 0, 910, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  }
  tk_layout_table(window, 1, machdlg_origins_cb);
}

void machdlg_origins_read(int window, CN* m) {
  if (!m) return;
  ETAT* e = machdlg_etat(m);
  int axes[9];
  int n = shown_axes(m, axes);
  for (int k = 0; k < (int)e->origines.size(); k++) {
    int first = first_of_column(window, k);
    if (first < 0) continue;
    ORIGINE& o = e->origines[(size_t)k];
    if (ITEM* s = machdlg_item(window, first + 1)) o.slot = s->choice == 2 ? 1 : 0;
    read_name(machdlg_item(window, first + 2), o);
    float values[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < n; i++) {
      // A text that is no number keeps that value.
      values[axes[i]] = o.offsets[axes[i]];
      machdlg_read_float(machdlg_item(window, first + 3 + i), &values[axes[i]]);
    }
    std::memcpy(o.offsets, values, sizeof o.offsets);
  }
}

void machdlg_origins_cb(int window, ITEM* item, int x, int y) {
  CN* m = g_orig.machine;
  if (!item || !m || window != machdlg_origins_window()) {
    tk_event_default_cb(window, item, x, y);
    return;
  }
  ETAT* e = machdlg_etat(m);
  switch (item->id) {
    case 906: {
      float v = 0;
      if (machdlg_read_float(item, &v)) machdlg_show_float(item, "%10.3f", v);
      mach_update_count(1);
      machdlg_origins_read(window, m);
      machdlg_state_refresh(m);
      return;
    }
    case 907: {
      machdlg_release(item);
      machdlg_origins_read(window, m);
      char name[32];
      std::snprintf(name, sizeof name, "ORG%d", (int)e->origines.size() + 1);
      const float zero[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
      mach_origine_add(e, 0, 0, name, zero);
      rebuild(window);
      return;
    }
    case 908: {
      machdlg_release(item);
      if (e->origines.empty()) return;
      machdlg_origins_read(window, m);
      e->origines.pop_back();
      int count = (int)e->origines.size();
      if (e->ofstno1 >= count) e->ofstno1 = e->bloc_ofstno1 = -1;
      if (e->ofstno2 >= count) e->ofstno2 = e->bloc_ofstno2 = -1;
      post_etat_vars_rebind(m);
      rebuild(window);
      return;
    }
    case 909:
      machdlg_release(item);
      machdlg_origins_read(window, m);
      machfile_save(m, MACHFILE_ORIGINS);
      // The machine is built again: its release closes this window, which
      // is not touched after this.
      env_simul_select(simul_current());
      return;
    case 910: close_window(); return;
    default: tk_event_default_cb(window, item, x, y);
  }
}
