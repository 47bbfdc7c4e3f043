/*
 * Keeps the table of window records and runs the life of a window from creation to destruction,
 * together with the event loop. Creating a window takes a slot, makes a platform window unless it
 * is a holder, and installs win_proc on it; destroying one goes through its children, releases
 * what the record owns and resets the slot. win_event_step handles one message and notes its form
 * in win_event_form, which win_proc consults to route input. TK_WIN_OPEN ties the parts together:
 * clearing it ends the modal loop of a form.
 */
#include "toolkit/tk_win.h"

#include <cstdio>
#include <cstdlib>

#include "base/sys_exit.h"
#include "base/tfile.h"
#include "toolkit/platform/plat_ctl.h"
#include "toolkit/platform/plat_menu.h"
#include "toolkit/platform/plat_msg.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_list.h"
#include "toolkit/tk_main.h"
#include "toolkit/tk_proc.h"

PlatWin win_main_hwnd = 0;
int win_event_form = -1;
int win_mouse_buttons = 3;
void (*win_timer_cb)(int timer) = nullptr;

namespace {
// All 30 records from the start, so that a record never moves; the count
// still grows by 5 as windows are asked for.
WINDOW table[TK_WIN_MAX];
// Slots opened so far, not windows in use: free slots lie among them, so loops over the table test
// used.
int count = 0;
int main_index = -1;
int screen_w = 0, screen_h = 0;  // set by hand (tests, no platform)
int popup_window = -1, popup_x = 200, popup_y = 20;

// A screen dimension of 0 is unknown and sets no limit.
void clamp(int* w, int* h) {
  int sw, sh;
  win_screen_size(&sw, &sh);
  if (sw > 0 && *w > sw) *w = sw;
  if (sh > 0 && *h > sh) *h = sh;
}
}  // namespace

// Overwrites the record without releasing anything, so owned pointers must be freed beforehand.
// The cursor slot survives the reset.
WINDOW* tk_win_reset(WINDOW* w) {
  int cursor = w->cursor;
  *w = WINDOW{};
  w->parent = -1;
  w->first = 1;
  w->focus = -1;
  w->cursor = cursor;
  return w;
}

// The slot comes back still marked free. The caller must set used before anything else allocates,
// or the same slot is handed out twice.
int tk_win_alloc() {
  for (int i = 0; i < count; i++)
    if (!table[i].used) {
      tk_win_reset(&table[i]);
      return i;
    }
  if (count >= TK_WIN_MAX) {
    std::printf("\nERROR : too many WINDOW\n");
    dbg_print("ERROR : too many WINDOW");
    sys_exit(1);
  }
  int first = count;
  count += TK_WIN_STEP;
  for (int i = first; i < count; i++) tk_win_reset(&table[i]);
  return first;
}

WINDOW* tk_win(int window) {
  if (window < 0 || window >= count) return nullptr;
  return &table[window];
}

int tk_win_count() { return count; }

// The index is checked on each call, as the main slot may have been freed since it was set.
int tk_win_main() {
  if (main_index >= 0 && main_index < count && table[main_index].used) return main_index;
  return -1;
}

void tk_win_set_main(int window) {
  main_index = window;
  WINDOW* w = tk_win(window);
  win_main_hwnd = w ? w->hwnd : 0;
}

// A negative window asks for the first open form in the table.
int tk_toplevel(int window) {
  if (window < 0) {
    for (int i = 0; i < count; i++)
      if (table[i].used && (table[i].flags & TK_WIN_OPEN)) return i;
    return window;
  }
  // A parent chain never has more links than the table has slots.
  for (int guard = 0; guard <= count; guard++) {
    WINDOW* w = tk_win(window);
    if (!w || (w->flags & TK_WIN_OPEN) || w->parent < 0) return window;
    window = w->parent;
  }
  return window;
}

int tk_first_child(int window) {
  for (int i = 0; i < count; i++)
    if (i != window && table[i].used && table[i].parent == window) return i;
  return -1;
}

// Holders have no platform window, so a null handle would match one of them and is refused.
int tk_win_of(PlatWin hwnd) {
  if (!hwnd) return -1;
  for (int i = 0; i < count; i++)
    if (table[i].hwnd == hwnd) return i;
  return -1;
}

int win_create_form(int flags, int x, int y, int w, int h) {
  uint32_t style = 0;
  if (flags & WIN_FORM_ON_TOP) style |= PLAT_ALWAYS_ON_TOP;
  if (flags & WIN_FORM_CLIP) style |= PLAT_CLIP_CHILDREN;
  // The slot first: a 31st window ends the program before anything is made.
  int index = tk_win_alloc();
  PlatWin owner = (flags & WIN_FORM_OWNED) ? win_main_hwnd : 0;
  PlatWin hwnd = plat_win_create(PlatKind::TopLevel, owner, {x, y, w, h}, style, 0, "TAMRIX");
  // The procedure is installed after creation, so messages sent while the window is being made do
  // not reach win_proc.
  plat_win_set_proc(hwnd, win_proc, nullptr);
  WINDOW* r = &table[index];
  r->used = 1;
  r->flags = TK_WIN_OPEN | TK_WIN_NATIVE | ((flags & WIN_FORM_CLIP) ? 0u : uint32_t{TK_WIN_DIALOG_KEYS});
  r->hwnd = hwnd;
  r->parent = -1;
  r->x = x, r->y = y, r->w = w, r->h = h;
  r->cursor = 1;
  // The first form not marked WIN_FORM_NOT_MAIN becomes the main window when there is none. Popups
  // then start below its caption and menu bar by default.
  if (!(flags & WIN_FORM_NOT_MAIN) && tk_win_main() < 0) {
    tk_win_set_main(index);
    win_popup_origin(index, nullptr, 0, plat_metric(PlatMetric::MenuBarH) + plat_metric(PlatMetric::CaptionH));
  }
  return index;
}

// Holders are mere records that carry items for a menu bar, tool bar or popup: they get no
// platform window, and their parent is not checked.
int win_create_child(int parent, int x, int y, int w, int h, int flags) {
  bool holder = flags & (TK_WIN_MENUBAR | TK_WIN_TOOLBAR | TK_WIN_POPUP);
  // A drawing child lives inside its parent's window: without one, nothing is made.
  if (!holder) {
    WINDOW* p = tk_win(parent);
    if (!p || !p->used || !plat_win_valid(p->hwnd)) return -1;
  }
  int index = tk_win_alloc();
  WINDOW* r = &table[index];
  r->used = 1;
  r->parent = parent;
  if (holder) {
    if (flags & TK_WIN_MENUBAR)
      r->flags = TK_WIN_MENUBAR;
    else if (flags & TK_WIN_TOOLBAR)
      r->flags = TK_WIN_TOOLBAR;
    else {
      // One popup holder at a time.
      for (int i = 0; i < count; i++)
        if (i != index && i != parent && table[i].used && (table[i].flags & TK_WIN_POPUP)) win_destroy(i);
      r = &table[index];
      r->flags = TK_WIN_POPUP;
    }
    return index;
  }
  bool edge = !(flags & TK_WIN_NO_EDGE);
  PlatWin hwnd = plat_win_create(PlatKind::Child, tk_win(parent)->hwnd, {x, y, w, h},
                                 PLAT_VISIBLE | (edge ? uint32_t{PLAT_SUNKEN_EDGE} : 0u), 0, "");
  plat_win_set_proc(hwnd, win_proc, nullptr);
  r->flags = edge ? uint32_t{TK_WIN_NATIVE} : (TK_WIN_NATIVE | TK_WIN_NO_EDGE | TK_WIN_DIALOG_KEYS);
  r->hwnd = hwnd;
  r->x = x, r->y = y, r->w = w, r->h = h;
  r->cursor = 1;
  return index;
}

void win_show(int window) {
  WINDOW* w = tk_win(window);
  if (!w || !w->used || !w->hwnd) return;
  PlatWin hwnd = w->hwnd;
  plat_win_show(hwnd, true);
  plat_win_update(hwnd);
}

// w and h are the client size. A holder has no platform window, so its geometry is just zeroed.
void win_move(int window, int x, int y, int w, int h) {
  WINDOW* r = tk_win(window);
  if (!r || !r->used) return;
  if (!r->hwnd) {
    r->x = r->y = r->w = r->h = 0;
    return;
  }
  r->x = x, r->y = y;
  win_clamp_screen2(&w, &h);
  r->w = w, r->h = h;
  PlatWin hwnd = r->hwnd;
  // The record already has the client size; for a form the local copies now grow to the outer
  // size, with room for a menu bar if there is one.
  if (r->flags & TK_WIN_OPEN) plat_adjust_outer(&w, &h, plat_win_get_menu(hwnd) != 0);
  plat_win_move(hwnd, {x, y, w, h}, true);
  plat_win_update(hwnd);
}

// A position past the right or bottom edge is pulled back by the window's size: on a screen 1000
// wide, x 1200 with width 300 becomes 700. A window larger than the screen would end up negative
// and is put at 0.
void win_set_title_geometry(int window, const char* title, int x, int y, int w, int h) {
  int sw, sh;
  win_screen_size(&sw, &sh);
  if (sw > 0 && x > sw) x = sw - w;
  if (sh > 0 && y > sh) y = sh - h;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  win_set_text(window, title);
  win_move(window, x, y, w, h);
}

void win_set_screen_size(int w, int h) {
  screen_w = w > 0 ? w : 0;
  screen_h = h > 0 ? h : 0;
}

// The hand-set width decides for both values: while it is 0 and the platform is up, width and
// height both come from the platform.
void win_screen_size(int* w, int* h) {
  *w = screen_w, *h = screen_h;
  if (screen_w <= 0 && plat_is_up()) {
    *w = plat_metric(PlatMetric::ScreenW);
    *h = plat_metric(PlatMetric::ScreenH);
  }
}

void win_clamp_screen(int* w, int* h) { clamp(w, h); }
void win_clamp_screen2(int* w, int* h) { clamp(w, h); }

void win_set_text(int window, const char* text) {
  if (WINDOW* w = tk_win(window)) plat_win_set_text(w->hwnd, text);
}

void win_screen_pos(int window, int* x, int* y) {
  WINDOW* w = tk_win(window);
  PlatRect r = w ? plat_win_rect_screen(w->hwnd) : PlatRect{0, 0, 0, 0};
  *x = r.x, *y = r.y;
}

void win_minimize(int window) {
  if (WINDOW* w = tk_win(window)) plat_win_minimize(w->hwnd);
}

void win_focus(int window) {
  if (WINDOW* w = tk_win(window)) plat_win_focus(w->hwnd);
}

// Works depth first and looks at the slot again after the children, since their callbacks may have
// destroyed it already.
void win_destroy(int window) {
  WINDOW* w = tk_win(window);
  if (!w || !w->used) return;
  for (int i = 0; i < count; i++)
    if (i != window && table[i].used && table[i].parent == window) win_destroy(i);
  w = &table[window];
  if (!w->used) return;  // a child's destruction took it along
  const bool shared = (w->flags & TK_WIN_LIST_SHARED) != 0;
  // Must come before plat_win_destroy: win_proc would otherwise see an open form in the Destroy
  // message and start a close request. The shared bit is saved above because this wipes it.
  w->flags = 0;
  PlatWin hwnd = w->hwnd;
  // win_main_hwnd keeps its value here, which lets win_proc recognise the main window's Destroy
  // message and ask for the program to end.
  if (window == main_index) main_index = -1;
  plat_win_destroy(hwnd);
  w = &table[window];
  if (w->link_item) w->link_item->popup = -1;
  tk_drag_forget(window);
  tk_list_forget(window);
  win_items_free(window);
  if (w->tfile && !shared) {
    tfile_free(w->tfile);
    delete w->tfile;
  }
  delete[] w->tb_buttons;
  // The reset loses the owned pointers, so it follows every release above.
  tk_win_reset(w);
  if (win_event_form == window) win_event_form = -1;
  tk_quit_if_requested();
}

// Closing the frame acts like pressing a button of the form: the last item with id 1 or 9, else
// the last item. With ids 5, 1, 7 it is the middle one. Destroying the form is then up to the
// callback; without a callback or items it happens here.
void win_close_request(int window) {
  WINDOW* w = tk_win(window);
  if (!w || !w->used) return;
  w->flags = 0;
  int last = -1;
  for (int i = 0; i < w->nitems; i++)
    if (w->items[i].id == 1 || w->items[i].id == 9) last = i;
  if (last < 0 && w->nitems > 0) last = w->nitems - 1;
  if (w->event_cb && last >= 0) {
    w->event_cb(window, &w->items[last], 0, 0);
    return;
  }
  win_destroy(window);
}

int win_event_step(int form, int peek) {
  // The main menu bar is greyed while another form runs and enabled again when the main form's
  // step resumes. Testing for a change of form avoids redrawing it on every message.
  if (form != win_event_form) win_menubar_enable(win_main_hwnd, form != tk_win_main());
  win_event_form = form;
  PlatMsg m;
  if (!plat_next_msg(&m, !peek)) return 0;
  if (m.kind == PlatMsgKind::Quit) return 0;
  WINDOW* f = tk_win(form);
  // A message used up by dialog navigation also gives 0, so 0 does not prove that the queue is
  // empty.
  if (f && (f->flags & TK_WIN_DIALOG_KEYS) && plat_dialog_nav(f->hwnd, m)) return 0;
  plat_translate(m);
  plat_dispatch(m);
  tk_quit_if_requested();
  return 1;
}

int win_event_pending() { return plat_queue_size() > 0 ? 1 : 0; }

void win_modal_loop(int form) {
  for (;;) {
    // Looked up on every turn, because handling a message may destroy the form; its slot then has
    // no open flag and the loop ends.
    WINDOW* w = tk_win(form);
    if (!w || !(w->flags & TK_WIN_OPEN)) return;
    win_event_step(form, 0);
  }
}

// The callback is shared by all windows: a later call replaces it, and a call that stops a timer
// stores its argument too.
void win_timer(int window, int period_ms, void (*callback)(int timer)) {
  WINDOW* w = tk_win(window);
  if (!w) return;
  if (period_ms > 0)
    plat_timer_set(w->hwnd, 1, period_ms);
  else
    plat_timer_kill(w->hwnd, 1);
  win_timer_cb = callback;
}

void win_stub() {}
void win_stub2(int) {}
int win_stub_true() { return 1; }

void win_menubar_enable(PlatWin hwnd, int disable) {
  PlatMenu bar = plat_win_get_menu(hwnd);
  if (!bar) return;
  int holder = -1;
  for (int i = 0; i < count && holder < 0; i++)
    if (table[i].used && (table[i].flags & TK_WIN_MENUBAR) && table[i].hmenu == bar) holder = i;
  int n = plat_menu_count(bar);
  for (int k = 0; k < n; k++) {
    // Entries without an item in the holder, or whose item is disabled, keep their state. A bar
    // that no holder owns is changed throughout.
    if (holder >= 0) {
      WINDOW* h = &table[holder];
      if (k >= h->nitems || (h->items[k].flags & TK_ITEM_DISABLED)) continue;
    }
    plat_menu_grey(bar, k, disable != 0);
  }
  plat_menu_bar_redraw(hwnd);
}

// The given point is stored first and stands whenever the item cannot be placed on a menu bar.
void win_popup_origin(int window, ITEM* item, int x, int y) {
  popup_window = window;
  popup_x = x, popup_y = y;
  WINDOW* ref = tk_win(window);
  if (!item || !ref) return;
  WINDOW* owner = tk_win(item->owner);
  if (!owner || !owner->hmenu || !owner->items) return;
  // The item's index in its owner's array doubles as the position of its entry on the bar.
  int pos = static_cast<int>(item - owner->items);
  if (pos < 0 || pos >= owner->nitems) return;
  PlatRect e = plat_menu_item_rect(ref->hwnd, pos);
  PlatRect outer = plat_win_rect_screen(ref->hwnd);
  if (e.w <= 0) return;
  // Converts screen coordinates to an offset from the outer corner: an entry at (300, 50), 20
  // high, in a window at (250, 10) gives (50, 60).
  popup_x = e.x - outer.x;
  popup_y = e.y + e.h - outer.y;
}

void win_popup_get(int* window, int* x, int* y) {
  *window = popup_window;
  *x = popup_x, *y = popup_y;
}

// Empties the records without destroying windows or freeing what they own; that is the work of
// win_destroy beforehand. Each record is zeroed before the reset because tk_win_reset would carry
// the old cursor over.
void tk_win_clear_all() {
  for (int i = 0; i < TK_WIN_MAX; i++) {
    table[i] = WINDOW{};
    tk_win_reset(&table[i]);
  }
  count = 0;
  main_index = -1;
  win_main_hwnd = 0;
  win_event_form = -1;
  popup_window = -1, popup_x = 200, popup_y = 20;
}
