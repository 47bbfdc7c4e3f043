#include "toolkit/platform/plat_msg.h"

#include <algorithm>
#include <cstdio>

#include "toolkit/platform/plat_draw.h"
#include "toolkit/platform/plat_internal.h"

namespace {

PlatState& st = plat_state();

bool input_kind(PlatMsgKind k) {
  switch (k) {
    case PlatMsgKind::SetCursor:
    case PlatMsgKind::NcButtonDown:
    case PlatMsgKind::NcButtonUp:
    case PlatMsgKind::ButtonDown:
    case PlatMsgKind::ButtonUp:
    case PlatMsgKind::MouseMove:
    case PlatMsgKind::MouseLeave:
    case PlatMsgKind::KeyDown:
    case PlatMsgKind::KeyUp:
    case PlatMsgKind::Char:
    case PlatMsgKind::Close:
      return true;
    default:
      return false;
  }
}

void pointer_msg(PlatWin w, PlatMsgKind k, int button, PlatHit hit) {
  PlatPoint c = plat_to_client(w, st.pointer);
  PlatMsg m = plat_msg_make(w, k, button, static_cast<int>(hit));
  m.x = c.x, m.y = c.y;
  plat_queue_push(m);
}

// The first window of the tree that waits for a paint.
PlatWin invalid_in(PlatWin id) {
  PlatWindow* w = plat_w(id);
  if (!w || !w->shown || w->minimized) return 0;
  if (w->invalid) return id;
  for (PlatWin k : w->children)
    if (PlatWin f = invalid_in(k)) return f;
  return 0;
}

bool timer_due(PlatMsg* m) {
  int64_t now = plat_now_ms();
  for (PlatTimer& t : st.timers)
    if (t.due <= now) {
      t.due = now + t.ms;
      *m = plat_msg_make(t.win, PlatMsgKind::Timer, t.id);
      return true;
    }
  return false;
}

int timer_wait() {
  if (st.timers.empty()) return -1;
  int64_t now = plat_now_ms(), next = st.timers[0].due;
  for (const PlatTimer& t : st.timers) next = std::min(next, t.due);
  return static_cast<int>(std::clamp<int64_t>(next - now, 0, 1 << 30));
}

// A key from the backend reaches the control focused when it is taken, so
// the keys that follow a click go where the click put the focus.
bool route_key(PlatMsg* m) {
  PlatWin target = plat_focus();
  if (!target || !plat_win_enabled(target)) target = plat_active();
  if (!target) return false;
  m->win = target;
  if (m->kind != PlatMsgKind::KeyDown) return true;
  PlatWindow* form = plat_w(plat_active());
  if (!form || !form->menu || form->kind != PlatKind::TopLevel) return true;
  // Alt+letter opens the menu that underlines it, F10 the first one.
  int entry = -1;
  if (m->a == 121 && !st.alt && !st.ctrl && !st.shift) entry = 0;
  else if (st.alt && !st.ctrl && m->a >= 48 && m->a <= 90) entry = plat_menu_mnemonic(form, m->a);
  if (entry >= 0 && plat_menu_count(form->menu) > 0) {
    *m = plat_msg_make(form->id, PlatMsgKind::MenuKey, entry);
    return true;
  }
  if (st.alt && !st.ctrl) m->b = 0;  // Alt+letter types nothing
  return true;
}

bool take(PlatMsg* m) {
  while (!st.queue.empty()) {
    *m = st.queue.front();
    st.queue.pop_front();
    // Shift, Ctrl and Alt as they were when this key came.
    if (m->kind == PlatMsgKind::KeyDown || m->kind == PlatMsgKind::KeyUp) {
      bool down = m->kind == PlatMsgKind::KeyDown;
      if (m->a == 16) st.shift = down;
      if (m->a == 17) st.ctrl = down;
      if (m->a == 18) st.alt = down;
      if (m->win == 0 && !route_key(m)) continue;
    } else if (m->kind == PlatMsgKind::Char && m->win == 0) {
      if (!route_key(m)) continue;
    }
    return true;
  }
  if (st.quit) {
    *m = plat_msg_make(0, PlatMsgKind::Quit, st.quit_code);
    st.quit = false;
    return true;
  }
  if (!st.timers.empty() && timer_due(m)) return true;
  for (PlatWin t : st.tops)
    if (PlatWin w = invalid_in(t)) {
      plat_w(w)->invalid = false;
      *m = plat_msg_make(w, PlatMsgKind::Paint);
      return true;
    }
  return false;
}

}  // namespace

PlatMsg plat_msg_make(PlatWin w, PlatMsgKind k, int a, int b) {
  PlatMsg m;
  m.win = w, m.kind = k, m.a = a, m.b = b;
  return m;
}

void plat_queue_push(const PlatMsg& m) {
  // Moves to one window come as one: only the last position counts.
  if (m.kind == PlatMsgKind::MouseMove && !st.queue.empty() && st.queue.back().kind == PlatMsgKind::MouseMove &&
      st.queue.back().win == m.win) {
    st.queue.back() = m;
    return;
  }
  st.queue.push_back(m);
}

void plat_input_pointer(int sx, int sy) {
  if (!st.up) return;
  // Backends report the position with every press: that is no move.
  if (st.pointer_known && st.pointer.x == sx && st.pointer.y == sy) return;
  st.pointer_known = true;
  st.pointer = {sx, sy};
  if (plat_menu_input_pointer(st.pointer)) return;
  if (plat_vscroll_input_move(st.pointer)) return;
  if (PlatWindow* g = plat_w(st.grab)) {
    pointer_msg(g->id, PlatMsgKind::MouseMove, 0, st.grab_nc ? PlatHit::Border : PlatHit::Client);
    return;
  }
  PlatHit hit;
  PlatWin w = plat_hit_test(st.pointer, &hit);
  // A control the pointer left hears of it (its tip closes).
  if (st.hover != w && plat_w(st.hover)) plat_queue_push(plat_msg_make(st.hover, PlatMsgKind::MouseLeave));
  st.hover = hit == PlatHit::Client && plat_is_control(plat_win_kind(w)) ? w : 0;
  if (!w) return;
  plat_queue_push(plat_msg_make(w, PlatMsgKind::SetCursor, static_cast<int>(hit)));
  if (hit == PlatHit::Client) pointer_msg(w, PlatMsgKind::MouseMove, 0, hit);
}

void plat_input_leave() {
  if (!st.up || st.grab || st.pointer_grabs) return;
  if (plat_w(st.hover)) plat_queue_push(plat_msg_make(st.hover, PlatMsgKind::MouseLeave));
  st.hover = 0;
}

void plat_input_wheel(int notches) {
  if (!st.up || notches == 0 || plat_menu_tracking()) return;
  PlatHit hit;
  PlatWin w = plat_hit_test(st.pointer, &hit);
  if (plat_combo_wheel(w, notches)) return;
  // The nearest window with a scroll bar, from the one under the pointer up;
  // three lines a notch.
  for (PlatWindow* p = plat_w(w); p; p = plat_w(p->parent)) {
    if (!p->sb_visible) continue;
    for (int i = 0; i < 3 * (notches < 0 ? -notches : notches); i++)
      plat_queue_push(plat_msg_make(p->id, PlatMsgKind::VScroll, notches > 0 ? 0 : 1, p->sb_pos));
    return;
  }
}

void plat_input_button(int button, bool down) {
  if (!st.up || button < 1 || button > 3) return;
  int bit = 1 << button;
  bool was_down = st.buttons & bit;
  st.buttons = down ? (st.buttons | bit) : (st.buttons & ~bit);
  if (plat_menu_input_button(button, down)) {
    if (!st.buttons) st.grab = 0;
    return;
  }
  if (down) {
    if (plat_w(st.grab)) return;  // a second button while one is held
    PlatHit hit;
    PlatWin w = plat_hit_test(st.pointer, &hit);
    if (plat_combo_outside_press(w)) return;
    if (!(w = plat_hit_test(st.pointer, &hit))) return;
    PlatWindow* t = plat_top_of(plat_w(w));
    if (t && t->kind == PlatKind::TopLevel) {
      if (t->id != st.tops.back()) plat_win_raise(t->id);
      st.active = t->id;
    }
    plat_queue_push(plat_msg_make(w, PlatMsgKind::SetCursor, static_cast<int>(hit)));
    bool nc = hit != PlatHit::Client;
    pointer_msg(w, nc ? PlatMsgKind::NcButtonDown : PlatMsgKind::ButtonDown, button, hit);
    st.grab = w;
    st.grab_nc = nc;
    return;
  }
  if (!was_down) return;
  if (st.sb_win) {
    plat_vscroll_input_release();
    if (!st.buttons) st.grab = 0;
    return;
  }
  PlatWin target = st.grab;
  PlatHit hit = st.grab_nc ? PlatHit::Border : PlatHit::Client;
  if (!plat_w(target)) target = plat_hit_test(st.pointer, &hit);
  if (target) pointer_msg(target, hit == PlatHit::Client ? PlatMsgKind::ButtonUp : PlatMsgKind::NcButtonUp, button, hit);
  if (!st.buttons) st.grab = 0;
}

void plat_input_key(int vk, bool down, int ch) {
  if (!st.up) return;
  // Shift, Ctrl and Alt go through the queue even when an open menu takes
  // them, so that their state follows in order: Alt released while the menu
  // it opened was up would otherwise stay held for every key after it.
  bool modifier = vk == 16 || vk == 17 || vk == 18;
  if (plat_menu_input_key(vk, down) && !modifier) return;
  if (vk == 46 || ch == 127) ch = 0;  // Delete gives no character
  // The target is chosen when the key is taken from the queue.
  plat_queue_push(plat_msg_make(0, down ? PlatMsgKind::KeyDown : PlatMsgKind::KeyUp, vk, down ? ch : 0));
}

void plat_input_char(uint32_t code) {
  if (!st.up || plat_menu_tracking()) return;
  if (code == 0 || code == 127 || (code >= 128 && code < 160) || code > 255) {
    plat_beep();  // the program's texts hold Latin-1 only
    return;
  }
  plat_queue_push(plat_msg_make(0, PlatMsgKind::Char, static_cast<int>(code)));
}

void plat_input_close(PlatWin top) {
  if (plat_w(top)) plat_queue_push(plat_msg_make(top, PlatMsgKind::Close));
}

void plat_input_configure(PlatWin top, PlatRect outer) {
  PlatWindow* w = plat_w(top);
  if (!w || !plat_is_top(w->kind)) return;
  if (outer.w == w->r.w && outer.h == w->r.h) {
    w->r.x = outer.x, w->r.y = outer.y;
    return;
  }
  plat_win_move(top, outer, true);
}

bool plat_next_msg(PlatMsg* m, bool wait) {
  if (!st.up || !m) return false;
  plat_release_pending();
  for (;;) {
    st.be->pump();
    // Finished pictures are shown once the queue has run dry.
    if (st.queue.empty()) plat_present();
    if (take(m)) return true;
    if (!wait) return false;
    st.be->wait(timer_wait());
  }
}

void plat_translate(const PlatMsg& m) {
  if (m.kind == PlatMsgKind::KeyDown && m.b != 0) {
    PlatMsg c = plat_msg_make(m.win, PlatMsgKind::Char, m.b);
    st.queue.push_front(c);
  }
}

intptr_t plat_dispatch(const PlatMsg& m) {
  PlatWindow* w = plat_w(m.win);
  if (!w) return 0;
  st.depth++;
  intptr_t r = 0;
  bool handled = m.kind == PlatMsgKind::Timer && plat_vscroll_timer(w, m.a);
  if (!handled && w->filter) handled = w->filter(m, w->filter_user, &r);
  if (!handled && (w = plat_w(m.win))) {
    if (w->proc && !plat_is_control(w->kind))
      r = w->proc(m, w->user);
    else
      r = plat_default(m);
  }
  st.depth--;
  plat_release_pending();
  return r;
}

intptr_t plat_send(const PlatMsg& m) { return plat_dispatch(m); }

void plat_post(const PlatMsg& m) {
  if (st.up) st.queue.push_back(m);
}

void plat_post_quit(int code) {
  st.quit = true;
  st.quit_code = code;
}

int plat_quit_code() { return st.quit_code; }

int plat_queue_size() { return static_cast<int>(st.queue.size()); }

intptr_t plat_default(const PlatMsg& m) {
  PlatWindow* w = plat_w(m.win);
  if (!w) return 0;
  if (plat_is_control(w->kind)) return plat_ctl_default(w, m);
  switch (m.kind) {
    case PlatMsgKind::Paint:
      w->invalid = false;
      if (w->surface)
        plat_fill_rect(w->surface, plat_surface_rect(w->surface), plat_surface_rect(w->surface),
                       plat_syscolor(PlatSysColor::ButtonFace));
      plat_dirty(w);
      return 0;
    case PlatMsgKind::SetCursor:
      plat_cursor_set(PlatCursor::Arrow);
      return 1;
    case PlatMsgKind::Close:
      plat_win_destroy(m.win);
      return 0;
    case PlatMsgKind::MenuKey:
      if (plat_is_top(w->kind)) plat_menu_bar_key(w, m.a);
      return 0;
    case PlatMsgKind::NcButtonDown:
      if (m.a == 1 && m.b == static_cast<int>(PlatHit::Menu)) return plat_menu_bar_press(w, st.pointer);
      if (m.a == 1 && m.b == static_cast<int>(PlatHit::ScrollBar)) return plat_vscroll_press(w, st.pointer);
      return 0;
    default:
      return 0;
  }
}

namespace {
bool takes_focus(const PlatWindow* c) {
  switch (c->kind) {
    case PlatKind::PushButton:
    case PlatKind::CheckBox:
    case PlatKind::Radio:
    case PlatKind::Edit:
    case PlatKind::ComboList:
      return c->enabled && plat_win_visible(c->id);
    default:
      return false;
  }
}

// Every control of the form in creation order, depth first.
void controls_of(const PlatWindow* w, std::vector<PlatWin>* out) {
  for (PlatWin k : w->children)
    if (const PlatWindow* c = plat_w(k)) {
      if (takes_focus(c)) out->push_back(k);
      controls_of(c, out);
    }
}

void tab(PlatWindow* f, bool back) {
  std::vector<PlatWin> order;
  controls_of(f, &order);
  if (order.empty()) return;
  auto it = std::find(order.begin(), order.end(), f->focus);
  int n = static_cast<int>(order.size());
  int at = it == order.end() ? (back ? 0 : -1) : static_cast<int>(it - order.begin());
  plat_win_focus(order[((at + (back ? -1 : 1)) % n + n) % n]);
}
}  // namespace

bool plat_dialog_nav(PlatWin form, const PlatMsg& m) {
  if (m.kind != PlatMsgKind::KeyDown && m.kind != PlatMsgKind::Char) return false;
  int code = m.a;
  if (code != 13 && code != 27 && code != 9) return false;
  PlatWindow* f = plat_w(form);
  if (!f) return false;
  PlatWindow* target = plat_w(m.win);
  if (!target || (target->id != form && plat_top_of(target) != f)) return false;
  if (target->filter) return false;  // the control wants every key itself
  // An open list takes its own Return (choose) and Escape (close).
  if (target->kind == PlatKind::ComboList && plat_w(target->ctl.list)) return false;
  if (m.kind == PlatMsgKind::Char) return true;  // the key down acted already
  if (code == 9) {
    tab(f, st.shift);
    return true;
  }
  int want = code == 13 ? 1 : 2;
  // The first push button of that id, at any depth below the form.
  std::vector<PlatWin> todo(f->children.begin(), f->children.end());
  for (size_t i = 0; i < todo.size(); i++) {
    PlatWindow* c = plat_w(todo[i]);
    if (!c) continue;
    if (c->kind == PlatKind::PushButton && c->ctl_id == want && c->enabled) {
      plat_ctl_notify(c, PlatNotify::Clicked);
      return true;
    }
    todo.insert(todo.end(), c->children.begin(), c->children.end());
  }
  return true;
}

bool plat_modal_pump() {
  PlatMsg m;
  if (!st.up) return false;
  if (!plat_next_msg(&m, false)) {
    // Input may go straight to the loop's owner (menus): wait once only,
    // so that the caller looks at its state again.
    st.be->wait(timer_wait());
    return true;
  }
  if (m.kind == PlatMsgKind::Quit) {
    plat_post_quit(m.a);
    return false;
  }
  if (input_kind(m.kind) && plat_menu_tracking()) {
    // Keys typed before the menu opened go to it.
    if (m.kind == PlatMsgKind::KeyDown || m.kind == PlatMsgKind::KeyUp)
      plat_menu_input_key(m.a, m.kind == PlatMsgKind::KeyDown);
    return true;
  }
  plat_translate(m);
  plat_dispatch(m);
  return true;
}
