/*
 * Shared helpers for the machine dialogs: they look up the current machine and its state, turn
 * axes and values into text and back, and wrap common steps on forms and items. The readers and
 * lookups report a missing window, item or text through 0, -1, null or an empty string, so callers
 * can chain them without checking each step. The number readers return 1 on success by the
 * scanner's result, and callers put the old value in the target beforehand.
 */
#include "ui/machdlg_util.h"

#include <cstdio>
#include <cstring>

#include "base/util_num.h"
#include "kernel/machine/mach.h"
#include "kernel/post/post_def.h"
#include "kernel/post/post_format.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_win.h"

// More than a getter: each call also sets the machine's prog_view to 0.
CN* machdlg_machine() {
  CN* m = mach_cn_current();
  if (m) m->prog_view = 0;
  return m;
}

// Points into the machine, so it must not be used once the machine is gone.
ETAT* machdlg_etat(CN* m) { return m ? &m->etat : nullptr; }

int machdlg_axis_name(CN* m, int axis, std::string& out) {
  out.clear();
  if (!m || axis < 0 || axis > 8 || m->axis_elem[axis] < 0) return 0;
  CODE* c = post_axis_address(m, axis, 1, out);
  if (!c) {
    // Drops whatever the lookup left in out, so a 0 result comes with an empty name.
    out.clear();
    return 0;
  }
  return 1;
}

int machdlg_axis_text(CN* m, int axis, float value, std::string& out) {
  std::string name;
  out.clear();
  if (!machdlg_axis_name(m, axis, name)) return 0;
  // Looked up again because machdlg_axis_name hands back only the name, and the code's format
  // index is needed here. An index outside the format table falls back to three decimals: 1.5
  // gives "1.500".
  CODE* c = post_axis_address(m, axis, 1, name);
  const FORMAT* f = c && c->format >= 0 && c->format < (int)m->formats.size() ? &m->formats[(size_t)c->format] : nullptr;
  if (f) {
    post_format_value(f, value, out);
  } else {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", value);
    out = buf;
  }
  return 1;
}

int machdlg_read_float(const ITEM* item, float* value) {
  if (!item || !item->value) return 0;
  return util_scan_float(item->value, value);
}

int machdlg_read_int(const ITEM* item, int* value) {
  if (!item || !item->value) return 0;
  return util_scan_int(item->value, value);
}

void machdlg_show_float(ITEM* item, const char* fmt, float value) {
  if (!item) return;
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, value);
  win_item_set_text(item, buf);
}

void machdlg_open_at_popup(int form, const char* title) {
  WINDOW* w = tk_win(form);
  if (!w) return;
  // The position call gets copies of the size, so the form opens with its own width and height and
  // takes only x and y from it.
  int x = 0, y = 0, ww = w->w, hh = w->h;
  tk_popup_pos(&x, &y, &ww, &hh);
  win_set_title_geometry(form, title, x, y, w->w, w->h);
  win_show(form);
}

ITEM* machdlg_item(int window, int index) {
  WINDOW* w = tk_win(window);
  if (!w || !w->used || index < 0 || index >= w->nitems) return nullptr;
  return &w->items[index];
}

// Works by address, so an item that is not in this window's own array gives -1.
int machdlg_item_index(int window, const ITEM* item) {
  WINDOW* w = tk_win(window);
  if (!w || !w->used || !item || item < w->items || item >= w->items + w->nitems) return -1;
  return static_cast<int>(item - w->items);
}

// Raises a pressed button; the redraw is left out when its owner window no longer exists.
void machdlg_release(ITEM* item) {
  if (!item) return;
  item->state = 0;
  if (WINDOW* w = tk_win(item->owner)) win_item_update(w, item);
}

void machdlg_choice_popup(int window, ITEM* item, int id, void (*callback)(int, ITEM*, int, int)) {
  if (!item) return;
  int choice = item->choice;
  tk_choice_popup(window, item, id, callback);
  int holder = item->popup;
  WINDOW* h = tk_win(holder);
  if (!h || !h->used) return;
  h->event_cb = callback;
  if (choice >= 1 && choice <= h->nitems) callback(holder, &h->items[choice - 1], 0, 0);
}

std::string machdlg_field_text(const ITEM* item) {
  if (!item) return "";
  if (item->field_ctl) {
    // While the field has a live control, the text being typed is there and not yet in value. The
    // zero-filled buffer is then cut at the first null character.
    std::string buf(1024, '\0');
    plat_win_get_text(item->field_ctl, buf.data(), buf.size());
    buf.resize(std::strlen(buf.c_str()));
    return buf;
  }
  return item->value ? item->value : "";
}
