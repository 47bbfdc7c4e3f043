// Shared pieces of the Machining menu's handler and windows.
#include "ui/usindlg_share.h"

#include "base/msg.h"
#include "base/ui_hooks.h"
#include "kernel/machine/mach.h"
#include "toolkit/tk_box.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"
#include "ui/ui_main.h"
#include "ui/ui_message.h"
#include "ui/usindlg.h"
#include "view/ecran_view.h"

void usindlg_refuse(int group, int index) {
  ui_message(msg_text(group, index));
  win_beep();
}

CN* usindlg_cn() { return mach_cn_current(); }

void usindlg_redraw() { ecran_redessiner(mach_cn_current(), nullptr, nullptr); }

void usindlg_close_popup(int window) {
  // A sub-menu's holder hangs from the popup it opened from.
  int top = -1;
  // Climbs from holder to parent and remembers the last popup met. The climb stops at the first
  // window that is not a popup, so the form underneath stays; when the starting window is no
  // popup, nothing is destroyed.
  for (int w = window; w >= 0;) {
    WINDOW* r = tk_win(w);
    if (!r || !r->used || !(r->flags & TK_WIN_POPUP)) break;
    top = w;
    w = r->parent;
  }
  if (top >= 0) win_destroy(top);
}

int usindlg_form_new() { return win_create_form(WIN_FORM_ON_TOP | WIN_FORM_NOT_MAIN, 0, 0, 1, 1); }

void usindlg_form_show(int form, int min_w, int max_w, const char* title) {
  // The form is created 1 by 1, so the layout comes before its size is read for the position.
  tk_layout_column(form, min_w, max_w);
  WINDOW* w = tk_win(form);
  if (!w) return;
  w->event_cb = usindlg_cb;
  w->mouse_cb = tk_mouse_default_cb;
  w->parent = ui_win_main;
  int x = 0, y = 0, width = w->w, height = w->h;
  tk_popup_pos(&x, &y, &width, &height);
  win_set_title_geometry(form, title, x, y, w->w, w->h);
  win_show(form);
}

int usindlg_item_choice(int window, int id) {
  ITEM* it = tk_item_by_id(window, id);
  return it ? it->choice : 0;
}

void usindlg_machining_display() {
  // The mode goes first: ecran_vue_memo acts on the mode in force, and entering mode 2 has just
  // rebuilt the stored view 0 that it copies.
  ecran_mode(2);
  ecran_vue_memo(0, 1);
}
