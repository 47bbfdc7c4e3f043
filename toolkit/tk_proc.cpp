/*
 * Turns platform messages into calls of the callbacks kept in the window records. win_proc finds
 * the slot of the platform window and switches on the message kind; commands and notifications
 * pass through the win_find_* searches, which give a window and item for its event_cb. A button
 * press latches the window's mouse_cb in the drag state, and moves and the release go to that
 * latched callback until the state is cleared. Keys go to win_event_form, the form of the running
 * event step, and from there to a child under the pointer. As a callback can destroy windows,
 * records are looked up again after such calls.
 */
#include "toolkit/tk_proc.h"

#include <algorithm>
#include <cstring>

#include "toolkit/platform/plat_ctl.h"
#include "toolkit/platform/plat_msg.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_list.h"
#include "toolkit/tk_main.h"
#include "toolkit/tk_win.h"

namespace {
// The running drag. A non-null drag_cb is what marks a drag as active; drag_window alone may be
// set for a window that has no mouse callback.
int drag_button = 0;
int drag_window = -1;
void (*drag_cb)(int, int, int, int, int) = nullptr;
int ctrl_down = 0, shift_down = 0;

// The platform window of a slot, 0 for a free one or a holder.
PlatWin hwnd_of(int window) {
  WINDOW* w = tk_win(window);
  return w && w->used ? w->hwnd : 0;
}

PlatPoint pointer_in(int window) { return plat_to_client(hwnd_of(window), plat_pointer_pos()); }

// Checks the slot afresh on each call, so a loop over items may go on calling it after an earlier
// callback has freed the window.
void call_event(int window, ITEM* item, int x, int y) {
  WINDOW* w = tk_win(window);
  if (w && w->used && w->event_cb) w->event_cb(window, item, x, y);
}

// Key-down codes handed to key_cb with is_char 0. Other keys arrive there through their Char
// message, so a typed letter is not reported twice.
bool reaches_callback(int code) {
  return code == 16 || (code >= 33 && code <= 40) || code == 45 || code == 46 || (code >= 112 && code <= 123);
}

// The callback gets phase 3 while the drag state still stands, so win_drag_window() answers with
// the window during the call. The clearing afterwards also drops a drag that the callback itself
// started.
void end_drag(int x, int y) {
  if (drag_cb) drag_cb(drag_window, drag_button, x, y, 3);
  win_drag_clear();
}

// A message with a control comes from a button, field or tool bar; one without comes from a menu
// and carries just an id. A negative window means the slot is free, and nothing is done.
void on_command(int window, const PlatMsg& m) {
  if (window < 0) return;
  if (m.ctl) {
    // Buttons report their clicks only, not the focus coming and going.
    PlatKind kind = plat_win_kind(m.ctl);
    bool button = kind == PlatKind::PushButton || kind == PlatKind::CheckBox || kind == PlatKind::Radio;
    if (button && plat_win_valid(m.ctl) && m.notify != PlatNotify::Clicked) return;
    int win = window, item = -1;
    WINDOW* w = tk_win(window);
    // The search does more than find: it copies the control's state into the item, and for a combo
    // box tied to a popup holder it moves win and item to the chosen entry. Its result is 0 for a
    // text field, which therefore raises no event here.
    if (w->event_cb && win_find_control(m.ctl, &win, &item) == 1) {
      call_event(win, &tk_win(win)->items[item], 0, 0);
      return;
    }
    int holder, tool;
    if (win_find_tool(m.a, &holder, &tool)) call_event(holder, &tk_win(holder)->items[tool], 0, 0);
    return;
  }
  WINDOW* w = tk_win(window);
  // A window with command_cb takes the raw id itself; the id is then not resolved to an item.
  if (w->command_cb) {
    w->command_cb(window, m.a);
    return;
  }
  // Menu ids encode their target: 107 is window 2, item 7.
  int win, item;
  if (win_find_command(m.a, &win, &item) && tk_win(win)->event_cb)
    call_event(win, &tk_win(win)->items[item], 0, 0);
}

// An up-down control stands for two items, its own for a positive step and the one two places
// earlier for a negative step. On item 5, a step of 1 raises the event of item 5 and a step of -1
// that of item 3; a step of 0, or a target below 0, raises none.
intptr_t on_updown(int window, const PlatMsg& m) {
  int win = window, item = -1;
  if (window < 0 || win_find_control(m.ctl, &win, &item) != 1) return 0;
  WINDOW* w = tk_win(win);
  if (!w->event_cb) return 0;
  int target = m.b > 0 ? item : item - 2;
  if (m.b != 0 && target >= 0) call_event(win, &w->items[target], 0, 0);
  return 0;
}
}  // namespace

// Slots 1 and 6 both show the arrow, as does a slot outside the table.
PlatCursor win_cursor_of_slot(int slot) {
  static const PlatCursor cursors[8] = {PlatCursor::Wait,   PlatCursor::Arrow,  PlatCursor::IBeam,
                                        PlatCursor::Cross,  PlatCursor::SizeWE, PlatCursor::SizeNS,
                                        PlatCursor::Arrow,  PlatCursor::SizeAll};
  return slot >= 0 && slot < 8 ? cursors[slot] : PlatCursor::Arrow;
}

intptr_t win_proc(const PlatMsg& m, void*) {
  int window = tk_win_of(m.win);
  WINDOW* w = tk_win(window);
  switch (m.kind) {
    case PlatMsgKind::Destroy:
      if (m.win == win_main_hwnd && win_main_hwnd) {
        if (!win_is_ready()) return 0;  // the shutdown itself destroys it
        // The program ends with code 0 once the platform has finished
        // destroying the window: ending it in the middle would leave the
        // platform half way through.
        plat_post_quit(0);
        tk_quit_request();
        return 0;
      }
      // win_destroy clears the flags before it destroys the platform window, so its own Destroy
      // message fails this test. A form that still counts as open was closed from outside and
      // takes the close request.
      if (w && (w->flags & TK_WIN_OPEN)) win_close_request(window);
      return 0;
    case PlatMsgKind::SetCursor: {
      if (!w) return 0;
      // During a drag the cursor is that of the dragged window, whichever window the pointer is
      // over.
      if (drag_cb) {
        WINDOW* d = tk_win(drag_window);
        plat_cursor_set(win_cursor_of_slot(d ? d->cursor : 1));
        return 1;
      }
      PlatHit hit = static_cast<PlatHit>(m.a);
      if (hit == PlatHit::Border) {
        int form = tk_toplevel(window);
        // The size cursors belong to the form whose event step is running. Elsewhere, or away from
        // a draggable edge, the platform picks the cursor.
        if (form == win_event_form) {
          PlatPoint p = pointer_in(form);
          if (win_border_cursor(form, window, p.x, p.y)) return 1;
        }
        return plat_default(m);
      }
      if (hit == PlatHit::Client) {
        plat_cursor_set(win_cursor_of_slot(w->cursor));
        return 1;
      }
      return plat_default(m);
    }
    case PlatMsgKind::NcButtonDown: {
      // The default handling comes first, and the slot may have been freed by the time it returns,
      // hence the new lookup.
      intptr_t r = plat_default(m);
      w = tk_win(window);
      if (m.a == 1 && static_cast<PlatHit>(m.b) == PlatHit::Border && w && w->used) {
        int form = tk_toplevel(window);
        if (form == win_event_form) {
          // The point of the press, in the form's client coordinates.
          PlatPoint p = plat_to_client(hwnd_of(form), plat_to_screen(m.win, {m.x, m.y}));
          // A press on a child's border is reported to the form, as button 1. The drag is latched
          // on the form too, so the moves that follow use the same client coordinates as the
          // press.
          win_drag_start(form, 1);
          WINDOW* f = tk_win(form);
          if (f->mouse_cb) f->mouse_cb(form, 1, p.x, p.y, 1);
        }
      }
      return r;
    }
    case PlatMsgKind::ButtonDown: {
      if (!w || !w->used) return 0;
      int top = tk_toplevel(window);
      WINDOW* t = tk_win(top);
      // Presses count in the running form, or under a top window whose parent is that form. While
      // a modal loop runs on one form, clicks in unrelated forms are dropped here.
      if (top != win_event_form && !(t && t->parent == win_event_form && win_event_form >= 0)) return 0;
      int button = m.a == 3 ? win_mouse_buttons : m.a;
      // The drag is set before the callback runs, so the callback can cancel it with
      // win_drag_clear, and destroying the window there drops it through tk_drag_forget.
      win_drag_start(window, button);
      if (w->mouse_cb) w->mouse_cb(window, button, m.x, m.y, 1);
      return 0;
    }
    case PlatMsgKind::MouseMove:
      if (drag_cb) {
        // The position is taken from the pointer and converted for the drag window, as the message
        // may belong to another window.
        PlatPoint p = pointer_in(drag_window);
        drag_cb(drag_window, drag_button, p.x, p.y, 2);
      }
      return 0;
    case PlatMsgKind::ButtonUp:
    case PlatMsgKind::NcButtonUp: {
      dbg_print("button release");
      // With no drag running, end_drag calls nothing and merely clears the state.
      PlatPoint p = pointer_in(drag_window);
      end_drag(p.x, p.y);
      return 0;
    }
    case PlatMsgKind::Size:
      // A size message updates the record of an open form; children keep the size given at
      // creation or by win_move.
      if (w && w->used && (w->flags & TK_WIN_OPEN)) {
        w->w = m.a, w->h = m.b;
        if (w->resize_cb) w->resize_cb(window, m.a, m.b);
      }
      return 0;
    case PlatMsgKind::Paint:
      plat_default(m);
      w = tk_win(window);
      if (w && w->used && w->expose_cb) w->expose_cb(window);
      return 0;
    case PlatMsgKind::KeyDown:
      // The receiving window is ignored: win_key starts from the running form and picks the target
      // itself.
      win_key(win_event_form, 0, m.a);
      return 0;
    case PlatMsgKind::Char:
      win_key(win_event_form, 1, m.a);
      return 0;
    case PlatMsgKind::KeyUp:
      win_key_up(win_event_form, m.a);
      return 0;
    case PlatMsgKind::Timer:
      if (win_timer_cb) win_timer_cb(m.a);
      return 0;
    case PlatMsgKind::VScroll:
      // Redrawing is the window's own repaint.
      if (w && w->used && win_vscroll(window, m.a, m.b) && w->expose_cb) w->expose_cb(window);
      return 0;
    case PlatMsgKind::InitMenuPopup: {
      dbg_print("initmenupopup");
      int win, item;
      if (win_find_submenu(m.menu, &win, &item) && tk_win(win)->event_cb)
        call_event(win, &tk_win(win)->items[item], 0, 0);
      return 0;
    }
    case PlatMsgKind::MenuSelect:
      return 0;
    case PlatMsgKind::Command:
      on_command(w && w->used ? window : -1, m);
      return 0;
    case PlatMsgKind::NotifyUpDown:
      return on_updown(w && w->used ? window : -1, m);
    case PlatMsgKind::NotifyToolTip: {
      // The answer is the item's own label pointer, not a copy. Tools are matched by item id over
      // every tool-bar holder, and 0 means that no labelled tool has the id.
      for (int i = 0; i < tk_win_count(); i++) {
        WINDOW* h = tk_win(i);
        if (!h->used || !(h->flags & TK_WIN_TOOLBAR)) continue;
        for (int k = 0; k < h->nitems; k++)
          if (h->items[k].id == m.a && h->items[k].label) return reinterpret_cast<intptr_t>(h->items[k].label);
      }
      return 0;
    }
    default:
      return plat_default(m);
  }
}

// False leaves the message to the control; true means it is handled and *result holds the answer.
// The filter starts from the control alone, so win_is_control searches all windows for it.
bool win_ctrl_proc(const PlatMsg& m, void*, intptr_t* result) {
  int window, index;
  if (!win_is_control(m.win, &window, &index)) return false;
  WINDOW* w = tk_win(window);
  switch (m.kind) {
    case PlatMsgKind::SetFocus:
      w->focus = index;
      return false;
    case PlatMsgKind::KeyDown: {
      if (m.a == 13) {
        call_event(window, &w->items[index], 0, 0);
        return false;
      }
      if (m.a == 9) {
        // Tab moves the focus forward and wraps round. When no item can take the focus, the key
        // goes on to the accelerator search below.
        int next = tk_focus_next(w, 1);
        if (next >= 0) {
          w->focus = next;
          ITEM& it = w->items[next];
          plat_win_focus(it.field_ctl ? it.field_ctl : it.button_ctl);
          return false;
        }
      }
      if (w->event_cb)
        for (int i = 0; i < w->nitems; i++) {
          // The window is looked up on every turn because a callback may have closed it or
          // shortened its item list. The loop does not stop at a match, so several items sharing a
          // key each get their event.
          w = tk_win(window);
          if (!w->used || i >= w->nitems) break;
          // Key 0 is no accelerator: keys without a virtual key (punctuation)
          // reach no item.
          if (m.a != 0 && w->items[i].visible && w->items[i].key == m.a) call_event(window, &w->items[i], 0, 0);
        }
      return false;
    }
    case PlatMsgKind::Char:
      // Enter and Tab were dealt with on key down; their characters are swallowed so that the
      // control does not process them as text.
      if (m.a == 13 || m.a == 9) {
        *result = 0;
        return true;
      }
      return false;
    default:
      return false;
  }
}

// Picks the target from the pointer position, then tries the items' accelerator keys, then key_cb.
// The Ctrl and Shift state is updated before the form is checked, so it stays right even without a
// valid form.
void win_key(int form, int kind, int code) {
  if (kind == 0 && code == 17) ctrl_down = 1;
  if (kind == 0 && code == 16) {
    shift_down = 1;
    tk_list_select(-1, -1, 0, -1, 0);
  }
  WINDOW* f = tk_win(form);
  if (!f || !f->used) return;
  int target = form;
  PlatPoint p = pointer_in(form);
  // The first used child in table order whose rectangle holds the pointer gets the key, edges
  // included; without one the form keeps it.
  for (int i = 0; i < tk_win_count(); i++) {
    WINDOW* c = tk_win(i);
    if (c->used && c->parent == form && p.x >= c->x && p.x <= c->x + c->w && p.y >= c->y && p.y <= c->y + c->h) {
      target = i;
      break;
    }
  }
  WINDOW* t = tk_win(target);
  // Code 0 is left out because it would match the items that have no key. The first matching item
  // uses up the key, even when the window has no event_cb, and key_cb is then not called.
  if (kind == 0 && code != 0)
    for (int i = 0; i < t->nitems; i++)
      if (t->items[i].key == code) {
        if (t->event_cb) t->event_cb(target, &t->items[i], p.x, p.y);
        return;
      }
  t = tk_win(target);
  if (!t->used || !t->key_cb) return;
  if (kind == 1)
    t->key_cb(target, code, 1);
  else if (reaches_callback(code))
    t->key_cb(target, code, 0);
}

void win_key_up(int, int code) {
  if (code == 17) ctrl_down = 0;
  if (code == 16) shift_down = 0;
}

int win_get_ctrl() { return ctrl_down; }
int win_get_shift() { return shift_down; }

// Copies the callback at the press, so a later change of the window's mouse_cb does not affect a
// drag in progress.
void win_drag_start(int window, int button) {
  WINDOW* w = tk_win(window);
  drag_window = window;
  drag_button = button;
  drag_cb = w ? w->mouse_cb : nullptr;
}

void win_drag_end(int) { win_drag_clear(); }

void win_drag_clear() {
  drag_window = -1;
  drag_button = 0;
  drag_cb = nullptr;
}

// win_destroy calls this so that a latched callback is not run for a slot that has been freed or
// reused.
void tk_drag_forget(int window) {
  if (drag_window == window) win_drag_clear();
}

int win_drag_window() { return drag_cb ? drag_window : -1; }

void win_set_cursor(int window, int kind) {
  // Translates the caller's kind into a slot: kind 4 gives slot 2, the I-beam. Kinds start at 1,
  // so entry 0 is a filler.
  static const int slots[9] = {-1, 6, 0, 1, 2, 3, 4, 5, 7};
  WINDOW* w = tk_win(window);
  if (!w || kind < 1 || kind > 8) return;
  w->cursor = slots[kind];
  plat_cursor_set(win_cursor_of_slot(w->cursor));
}

// The sensitive strip is 10 pixels wide. For a window at x 100 with width 200, it is x below 110
// on the left and above 290 on the right. The top and bottom tests come last and win in a corner.
int win_border_cursor(int form, int window, int x, int y) {
  WINDOW* w = tk_win(window);
  WINDOW* f = tk_win(form);
  if (!w || !f) return 0;
  int c = 0;
  if ((w->flags & TK_WIN_DRAG_LEFT) && x < w->x + 10) c = 4;
  if ((w->flags & TK_WIN_DRAG_RIGHT) && x > w->x + w->w - 10) c = 4;
  if ((w->flags & TK_WIN_DRAG_TOP) && y < w->y + 10) c = 5;
  if ((w->flags & TK_WIN_DRAG_BOTTOM) && y > w->y + w->h - 10) c = 5;
  if (c) {
    // Stored in the form, since a border drag is latched on the form and SetCursor then shows that
    // form's cursor.
    f->cursor = c;
    plat_cursor_set(win_cursor_of_slot(c));
  }
  return c;
}

// *window is input as well as output. The result 1 asks the caller to raise an event; 0 means not
// found, or a text field whose text has just been copied into the item.
int win_find_control(PlatWin control, int* window, int* item) {
  WINDOW* w = tk_win(*window);
  if (!control || !w || !w->used) return 0;
  for (int i = 0; i < w->nitems; i++) {
    ITEM& it = w->items[i];
    if (it.button_ctl == control) {
      *item = i;
      if (it.flags & TK_ITEM_CHECK)
        it.choice = plat_ctl_get_check(control) ? 1 : 0;
      else if (it.flags & TK_ITEM_RADIO)
        it.state = plat_ctl_get_check(control) ? 1 : 0;
      else
        it.state = 1;
      return 1;
    }
    if (it.field_ctl == control) {
      *item = i;
      if (!(it.flags & TK_ITEM_CHOICE)) {
        // At most width - 1 characters, and never more than the buffer holds.
        int room = std::min(it.width, it.value_size);
        if (it.value && room > 0) plat_win_get_text(control, it.value, static_cast<size_t>(room));
        return 0;
      }
      // The selection counts from 0 and choice from 1, which leaves 0 for no selection. Selection
      // 2 becomes choice 3 and, with a popup holder, leads to the holder's item 2.
      it.choice = plat_combo_get_sel(control) + 1;
      if (it.popup > 0 && it.choice > 0) {
        WINDOW* holder = tk_win(it.popup);
        if (holder && holder->used && it.choice - 1 < holder->nitems) {
          *window = it.popup;
          *item = it.choice - 1;
        }
      }
      return 1;
    }
  }
  return 0;
}

// A null control is refused first, as it would match items that lack a button or field control.
int win_is_control(PlatWin control, int* window, int* item) {
  if (!control) return 0;
  for (int k = 0; k < tk_win_count(); k++) {
    WINDOW* w = tk_win(k);
    if (!w->used) continue;
    for (int i = 0; i < w->nitems; i++)
      if (w->items[i].button_ctl == control || w->items[i].field_ctl == control) {
        *window = k, *item = i;
        return 1;
      }
  }
  return 0;
}

// Both outputs are written even when the result is 0. The sign test is needed because -1 / 50 is 0
// in C++, which would pass for window 0. The scheme reaches items 0 to 49 of a window.
int win_find_command(int id, int* window, int* item) {
  *window = id / 50;
  *item = id % 50;
  WINDOW* w = tk_win(*window);
  return id >= 0 && w && w->used && *item < w->nitems ? 1 : 0;
}

// Items without a submenu hold a null menu, so a null argument must not reach the comparison.
int win_find_submenu(PlatMenu menu, int* window, int* item) {
  if (!menu) return 0;
  for (int k = 0; k < tk_win_count(); k++) {
    WINDOW* w = tk_win(k);
    if (!w->used || !(w->flags & (TK_WIN_POPUP | TK_WIN_MENUBAR))) continue;
    for (int i = 0; i < w->nitems; i++)
      if (w->items[i].hmenu == menu) {
        *window = k, *item = i;
        return 1;
      }
  }
  return 0;
}

// Tool ids are the items' own ids, not the window * 50 + item scheme, so they need a search; the
// first match wins.
int win_find_tool(int id, int* window, int* item) {
  for (int k = 0; k < tk_win_count(); k++) {
    WINDOW* w = tk_win(k);
    if (!w->used || !(w->flags & TK_WIN_TOOLBAR)) continue;
    for (int i = 0; i < w->nitems; i++)
      if (w->items[i].id == id) {
        *window = k, *item = i;
        return 1;
      }
  }
  return 0;
}

// Finds the next visible, enabled, focusable item and wraps at the ends; -1 when there is none.
// With items 1 and 4 focusable, going forward from 4 gives 1 and going back from 1 gives 4. A lone
// focusable item is its own successor.
int tk_focus_next(WINDOW* w, int direction) {
  if (!w || !w->items) return -1;
  auto focusable = [&](int i) {
    const ITEM& it = w->items[i];
    return it.visible && (it.flags & TK_ITEM_FOCUS) && !(it.flags & TK_ITEM_DISABLED);
  };
  int n = w->nitems, first = -1, last = -1;
  for (int i = 0; i < n; i++)
    if (focusable(i)) {
      if (first < 0) first = i;
      last = i;
    }
  if (first < 0) return -1;
  if (w->focus < 0 || w->focus > n) return first;
  if (direction >= 0) {
    for (int i = w->focus + 1; i < n; i++)
      if (focusable(i)) return i;
    return first;
  }
  for (int i = std::min(w->focus, n) - 1; i >= 0; i--)
    if (focusable(i)) return i;
  return last;
}

// The focus is read from the top-level window's record, whichever child is passed in. The pointer
// refers into the item array and lasts no longer than that array.
ITEM* tk_focus_item(int window) {
  WINDOW* w = tk_win(tk_toplevel(window));
  if (!w || !w->used || w->focus < 0 || w->focus >= w->nitems) return nullptr;
  return &w->items[w->focus];
}

int win_vscroll(int window, int code, int position) {
  WINDOW* w = tk_win(window);
  if (!w) return 0;
  int min, max, page, pos;
  plat_vscroll_get(w->hwnd, &min, &max, &page, &pos);
  // A page moves by at least one line, even when fewer than three show.
  int step = std::max(page - 2, 1);
  switch (code) {
    case 0:
      if (w->first == 1) return 0;
      w->first--;
      break;
    case 1:
      // The limit is the last line itself, not the last full page, so scrolling can go on until
      // that line is at the top.
      if (w->first == max) return 0;
      w->first++;
      break;
    case 2:
      if (w->first == 1) return 0;
      w->first -= step;
      break;
    case 3:
      if (w->first == max) return 0;
      w->first += step;
      break;
    case 4:
      return 0;
    case 5:
      w->first = position;
      break;
    default:
      return 1;
  }
  // Page steps and positions may overshoot. The inner max keeps the upper bound at 1 or more, as
  // std::clamp requires bounds in order.
  w->first = std::clamp(w->first, 1, std::max(max, 1));
  return 1;
}

// The range is 1 to total with a page of visible lines; win_vscroll reads these back as its limit
// and step.
void win_scrollbar_set(int window, int visible, int total, int first) {
  WINDOW* w = tk_win(window);
  if (!w || !w->hwnd) return;
  if (visible < total)
    plat_vscroll_set(w->hwnd, true, 1, total, visible, first);
  else
    plat_vscroll_set(w->hwnd, false, 1, total, visible, first);
}

void tk_event_default_cb(int window, ITEM* item, int x, int y) {
  WINDOW* w = tk_win(window);
  if (!w || !w->used) return;
  if (!item) {
    // A click on a text list that selects by click.
    if ((w->flags & TK_WIN_LIST) && (w->flags & (TK_WIN_LIST_ARROWS | TK_WIN_LIST_CARET))) {
      int column;
      // The added 1 turns the hit into the 1-based current line, so a hit of -1 becomes 0, no
      // line.
      w->current = tk_list_hit(window, x, y, &column) + 1;
      w->column = column;
      if (w->expose_cb) w->expose_cb(window);
    }
    return;
  }
  if (item->flags & TK_ITEM_CHECK) {
    item->choice = !item->choice;
    plat_ctl_set_check(item->button_ctl, item->choice != 0);
    return;
  }
  if (item->flags & TK_ITEM_RADIO) {
    item->state = !item->state;
    plat_ctl_set_check(item->button_ctl, item->state != 0);
    return;
  }
  // Clearing the flags drops TK_WIN_OPEN, which ends win_modal_loop on this window. The slot and
  // its platform window remain until win_destroy.
  if (item->id == 1)
    w->flags = 0;
  else if (item->id == 9)
    tk_search_close(window);
  else if (item->id == 13)
    tk_search_run(window);
}

void tk_mouse_default_cb(int window, int button, int x, int y, int phase) {
  WINDOW* w = tk_win(window);
  if (!w || !w->used) return;
  int column;
  // A press passes its line and column to tk_list_select in the first pair, and a drag passes them
  // in the second. A left press also reaches event_cb with a null item, which tk_event_default_cb
  // takes as a click in the list.
  if (phase == 1) {
    if (w->command_cb) {
      if (button == 1) {
        int line = tk_list_hit(window, x, y, &column);
        tk_list_select(-1, line, column, -1, 0);
      } else {
        tk_list_edit_menu(window, button, x, y);
      }
    }
    w = tk_win(window);
    if (button == 1 && w->used && w->event_cb) w->event_cb(window, nullptr, x, y);
    return;
  }
  if (phase == 2 && button == 1 && w->command_cb) {
    int line = tk_list_hit(window, x, y, &column);
    tk_list_select(window, -1, 0, line, column);
  }
}

void tk_proc_reset() {
  win_drag_clear();
  ctrl_down = shift_down = 0;
}
