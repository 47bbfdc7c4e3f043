// The drop-down list control: a field showing the chosen entry, a button, and
// a popup list while it is open. Notifications: SetFocus, DropDown, SelChange
// on a choice, CloseUp, KillFocus.
#include <algorithm>

#include "toolkit/platform/plat_draw.h"
#include "toolkit/platform/plat_font.h"
#include "toolkit/platform/plat_internal.h"
#include "toolkit/platform/plat_msg.h"

namespace {

// The combo whose list is open, 0 when none. It is kept as an id and looked up through plat_w at
// each use, so a combo destroyed meanwhile is noticed.
PlatWin open_combo = 0;

int row_h(const PlatWindow* w) { return plat_font_height(w->font) + 2; }

// Whole rows that fit between the one-pixel borders, at least 1 so that scrolling still works in a
// very low list: height 98 with rows of 16 gives 96 / 16 = 6.
int rows_shown(const PlatWindow* combo, const PlatWindow* list) {
  return std::max(1, (list->r.h - 2) / row_h(combo));
}

void draw_list(PlatWindow* combo) {
  PlatWindow* list = plat_w(combo->ctl.list);
  if (!list) return;
  PlatSurface* s = list->surface;
  PlatRect all = plat_surface_rect(s);
  plat_fill_rect(s, all, all, 0x000000);
  // The white area is one pixel smaller on each side, which leaves the black fill as the border.
  // Rows are clipped to it, so a last row that does not fit is cut off there.
  plat_fill_rect(s, all, {1, 1, s->w - 2, s->h - 2}, 0xFFFFFF);
  int rh = row_h(combo), n = static_cast<int>(combo->ctl.items.size());
  PlatRect inner{1, 1, s->w - 2, s->h - 2};
  for (int i = combo->ctl.list_first, y = 1; i < n && y < s->h - 1; i++, y += rh) {
    bool hot = i == combo->ctl.list_hot;
    if (hot) plat_fill_rect(s, inner, {1, y, s->w - 2, rh}, 0x000080);
    plat_text(s, inner, combo->font, 3, y + 1, combo->ctl.items[i].c_str(), combo->ctl.items[i].size(),
              hot ? 0xFFFFFF : 0x000000);
  }
  plat_dirty(list);
}

// Moves the highlight and scrolls only as far as needed to keep it in view: with 5 rows shown from
// entry 0, hot = 7 makes entry 3 the first. The index is clamped, so callers may step past either
// end; an empty list is left alone.
void set_hot(PlatWindow* combo, int hot) {
  PlatWindow* list = plat_w(combo->ctl.list);
  int n = static_cast<int>(combo->ctl.items.size());
  if (!list || n == 0) return;
  hot = std::clamp(hot, 0, n - 1);
  combo->ctl.list_hot = hot;
  int shown = rows_shown(combo, list);
  if (hot < combo->ctl.list_first) combo->ctl.list_first = hot;
  if (hot >= combo->ctl.list_first + shown) combo->ctl.list_first = hot - shown + 1;
  draw_list(combo);
}

void choose(PlatWindow* combo, int index) {
  PlatWin id = combo->id;
  bool change = index != combo->ctl.sel;
  combo->ctl.sel = index;
  plat_ctl_draw(combo);
  if (change) plat_ctl_notify(combo, PlatNotify::SelChange);
  // The SelChange handler may have destroyed the combo, so it is looked up again before closing.
  // Choosing the entry already selected closes the list without a SelChange.
  if (PlatWindow* c = plat_w(id)) plat_combo_close(c, false);
}

intptr_t list_proc(const PlatMsg& m, void* user) {
  // The user value carries the combo's id rather than a pointer, so a message arriving after the
  // combo is gone is dropped here.
  PlatWindow* combo = plat_w(static_cast<PlatWin>(reinterpret_cast<uintptr_t>(user)));
  PlatWindow* list = plat_w(m.win);
  if (!combo || !list) return 0;
  // The division rounds towards zero, so the border line y = 0 would count as the first row;
  // on_row therefore also requires y >= 1. With rows of 16 and list_first 2, y = 33 gives 2 + 32 /
  // 16 = row 4.
  int row = combo->ctl.list_first + (m.y - 1) / row_h(combo);
  bool on_row = m.x >= 0 && m.x < list->r.w && m.y >= 1 && m.y < list->r.h - 1 &&
                row < static_cast<int>(combo->ctl.items.size());
  switch (m.kind) {
    case PlatMsgKind::MouseMove:
      if (on_row && row != combo->ctl.list_hot) set_hot(combo, row);
      return 0;
    case PlatMsgKind::ButtonUp:
      if (m.a == 1 && on_row) choose(combo, row);
      return 0;
    case PlatMsgKind::Paint:
      list->invalid = false;
      draw_list(combo);
      return 0;
    default:
      return plat_default(m);
  }
}

void open(PlatWindow* w) {
  if (plat_w(w->ctl.list)) return;
  PlatWin id = w->id;
  // Sent before the entries are counted, so a handler can still fill the list and have the popup
  // sized for it. It may also destroy the combo, hence the new lookup.
  plat_ctl_notify(w, PlatNotify::DropDown);
  if (!(w = plat_w(id))) return;
  PlatRect sr = plat_win_rect_screen(id);
  int n = std::max(1, static_cast<int>(w->ctl.items.size()));
  // drop_h covers the field as well as the list. The list gets the rest, but at least one row and
  // no more than the entries need: drop_h 120, a field of 24 and rows of 16 leave 96, which 3
  // entries reduce to 50.
  int h = std::min(std::max(w->ctl.drop_h - sr.h, row_h(w) + 2), n * row_h(w) + 2);
  PlatWin list = plat_win_create(PlatKind::Popup, id, {sr.x, sr.y + sr.h, sr.w, h}, 0, 0, "");
  if (!list) return;
  plat_win_set_proc(list, list_proc, reinterpret_cast<void*>(static_cast<uintptr_t>(id)));
  w->ctl.list = list;
  w->ctl.list_first = 0;
  w->ctl.list_hot = -1;
  open_combo = id;
  plat_pointer_grab(true);
  // ctl.list must be set by now, since set_hot finds the popup through it. This also scrolls the
  // selected entry into view; with no entries the highlight stays at -1.
  set_hot(w, std::max(w->ctl.sel, 0));
  plat_win_show(list, true);
  plat_ctl_draw(w);
}

}  // namespace

void plat_combo_close(PlatWindow* w, bool) {
  PlatWin list = w->ctl.list;
  if (!list) return;
  PlatWin id = w->id;
  // Cleared before the popup is destroyed and CloseUp is sent, so a nested call finds no list and
  // returns, and CloseUp is not sent twice.
  w->ctl.list = 0;
  if (open_combo == id) open_combo = 0;
  plat_pointer_grab(false);
  plat_win_destroy(list);
  if (!(w = plat_w(id))) return;
  plat_ctl_draw(w);
  plat_ctl_notify(w, PlatNotify::CloseUp);
}

// A press anywhere but in the open list closes it; a press on the combo
// itself is then spent closing it.
PlatWin plat_combo_open() { return plat_w(open_combo) ? open_combo : 0; }

bool plat_combo_wheel(PlatWin hit, int notches) {
  PlatWindow* c = plat_w(open_combo);
  if (!c || (hit != c->ctl.list && hit != open_combo)) return false;
  PlatWindow* list = plat_w(c->ctl.list);
  if (!list) return false;
  int n = static_cast<int>(c->ctl.items.size());
  int last = std::max(0, n - rows_shown(c, list));
  // Three rows a notch, up towards the first entry, stopping where the last rows fill the list:
  // with 10 entries, 5 shown and first = 4, one notch down gives 7, clamped to 5. The highlight
  // does not move and may scroll out of view.
  c->ctl.list_first = std::clamp(c->ctl.list_first - 3 * notches, 0, last);
  draw_list(c);
  return true;
}

bool plat_combo_outside_press(PlatWin hit) {
  PlatWindow* c = plat_w(open_combo);
  if (!c) return false;
  if (hit == c->ctl.list) return false;
  plat_combo_close(c, false);
  return hit == open_combo;
}

void plat_combo_draw(PlatWindow* w) {
  PlatSurface* s = w->surface;
  PlatRect all = plat_surface_rect(s);
  plat_fill_rect(s, all, all, w->enabled ? 0xFFFFFF : 0xC0C0C0);
  int bw = std::min(static_cast<int>(PLAT_VSCROLL_W), s->w);
  PlatRect btn{s->w - bw, 0, bw, s->h};
  plat_fill_rect(s, all, btn, 0xC0C0C0);
  plat_draw_bevel(s, all, btn, w->ctl.list != 0);
  int cx = btn.x + bw / 2, cy = s->h / 2;
  // Four lines of 7, 5, 3 and 1 pixels, each one pixel lower and further in, form the arrow
  // pointing down.
  for (int k = 0; k < 4; k++)
    plat_fill_rect(s, all, {cx - 3 + k, cy - 1 + k, 7 - 2 * k, 1}, w->enabled ? 0x000000 : 0x808080);
  PlatWindow* t = plat_top_of(w);
  // While the list is open the highlight belongs to its rows, so the field is drawn without focus.
  bool focus = t && t->focus == w->id && !w->ctl.list;
  int th = plat_font_height(w->font);
  PlatRect field{1, 1, btn.x - 2, s->h - 2};
  if (focus) plat_fill_rect(s, all, field, 0x000080);
  if (w->ctl.sel >= 0 && w->ctl.sel < static_cast<int>(w->ctl.items.size())) {
    const std::string& txt = w->ctl.items[w->ctl.sel];
    plat_text(s, field, w->font, 3, (s->h - th) / 2, txt.c_str(), txt.size(),
              focus ? 0xFFFFFF : (w->enabled ? 0x000000 : 0x808080));
  }
  if (PlatWindow* l = plat_w(w->ctl.list)) {
    (void)l;
    draw_list(w);
  }
}

intptr_t plat_combo_default(PlatWindow* w, const PlatMsg& m) {
  PlatWin id = w->id;
  PlatState& st = plat_state();
  switch (m.kind) {
    case PlatMsgKind::SetFocus:
      plat_ctl_draw(w);
      plat_ctl_notify(w, PlatNotify::SetFocus);
      return 0;
    case PlatMsgKind::KillFocus:
      // Closing first puts CloseUp before KillFocus; the handler of CloseUp may destroy the combo,
      // so w is looked up again.
      plat_combo_close(w, false);
      if (!(w = plat_w(id))) return 0;
      plat_ctl_draw(w);
      plat_ctl_notify(w, PlatNotify::KillFocus);
      return 0;
    case PlatMsgKind::ButtonDown:
      if (m.a != 1) return 0;
      plat_win_focus(id);
      if (!(w = plat_w(id))) return 0;
      if (w->ctl.list)
        plat_combo_close(w, false);
      else
        open(w);
      return 0;
    case PlatMsgKind::MouseMove:
    case PlatMsgKind::ButtonUp: {
      // Pressed on the combo and dragged into the list: the row under the
      // pointer is lit, and releasing there chooses it.
      PlatWindow* list = plat_w(w->ctl.list);
      if (!list || (m.kind == PlatMsgKind::ButtonUp && m.a != 1)) return 0;
      // The message is the combo's own, so the row is worked out from the pointer and the popup's
      // rectangle, both in screen coordinates, with the same formula as in list_proc.
      PlatPoint p = st.pointer;
      int ly = p.y - list->r.y;
      int row = w->ctl.list_first + (ly - 1) / row_h(w);
      bool on_row = plat_rect_contains(list->r, p.x, p.y) && ly >= 1 && ly < list->r.h - 1 &&
                    row < static_cast<int>(w->ctl.items.size());
      if (!on_row) return 0;
      if (m.kind == PlatMsgKind::MouseMove) {
        if (row != w->ctl.list_hot) set_hot(w, row);
      } else {
        choose(w, row);
      }
      return 0;
    }
    case PlatMsgKind::KeyDown: {
      int n = static_cast<int>(w->ctl.items.size());
      bool dropped = w->ctl.list != 0;
      // Tested first so that key 40 with st.alt set toggles the list instead of moving the
      // highlight. In an open list 38 and 40 move only the highlight, 13 chooses it and 27 closes
      // without choosing.
      if (m.a == 115 || (m.a == 40 && st.alt)) {
        if (dropped)
          plat_combo_close(w, false);
        else
          open(w);
      } else if (dropped && (m.a == 38 || m.a == 40)) {
        set_hot(w, w->ctl.list_hot + (m.a == 40 ? 1 : -1));
      } else if (dropped && m.a == 13) {
        if (w->ctl.list_hot >= 0) choose(w, w->ctl.list_hot);
      } else if (dropped && m.a == 27) {
        plat_combo_close(w, false);
      } else if (!dropped && (m.a == 38 || m.a == 40) && n > 0) {
        // With the list closed the keys change the selection directly. From no selection (-1) both
        // directions land on entry 0, and at either end nothing changes and no SelChange is sent.
        int sel = std::clamp(w->ctl.sel + (m.a == 40 ? 1 : -1), 0, n - 1);
        if (sel != w->ctl.sel) {
          w->ctl.sel = sel;
          plat_ctl_draw(w);
          plat_ctl_notify(w, PlatNotify::SelChange);
        }
      }
      return 0;
    }
    default:
      return 0;
  }
}

void plat_combo_add(PlatWin id, const char* text) {
  PlatWindow* w = plat_w(id);
  if (!w || w->kind != PlatKind::ComboList) return;
  w->ctl.items.emplace_back(text ? text : "");
  plat_ctl_draw(w);
}

// The selection is dropped with the entries, as its index would point at nothing. No SelChange is
// sent.
void plat_combo_clear(PlatWin id) {
  PlatWindow* w = plat_w(id);
  if (!w || w->kind != PlatKind::ComboList) return;
  w->ctl.items.clear();
  w->ctl.sel = -1;
  plat_ctl_draw(w);
}

int plat_combo_count(PlatWin id) {
  PlatWindow* w = plat_w(id);
  return w ? static_cast<int>(w->ctl.items.size()) : 0;
}

// An index outside the entries clears the selection. Unlike a choice by the user, this sends no
// SelChange.
void plat_combo_set_sel(PlatWin id, int index) {
  PlatWindow* w = plat_w(id);
  if (!w || w->kind != PlatKind::ComboList) return;
  w->ctl.sel = index >= 0 && index < static_cast<int>(w->ctl.items.size()) ? index : -1;
  plat_ctl_draw(w);
}

// -1 stands both for no selection and for an unknown window.
int plat_combo_get_sel(PlatWin id) {
  PlatWindow* w = plat_w(id);
  return w ? w->ctl.sel : -1;
}

// Takes effect the next time the list opens; an open one keeps its size. With 0 the list is one
// row high.
void plat_combo_set_drop_height(PlatWin id, int h) {
  if (PlatWindow* w = plat_w(id)) w->ctl.drop_h = std::max(h, 0);
}

// Looks the popup up as well, so an id left over from a destroyed popup does not count as open.
bool plat_combo_dropped(PlatWin id) {
  PlatWindow* w = plat_w(id);
  return w && plat_w(w->ctl.list);
}

PlatWin plat_combo_list(PlatWin id) {
  PlatWindow* w = plat_w(id);
  return w && plat_w(w->ctl.list) ? w->ctl.list : 0;
}
