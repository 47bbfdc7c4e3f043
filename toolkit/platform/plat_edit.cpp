// The single-line edit control: caret, selection, the platform clipboard and
// horizontal scrolling that keeps the caret in sight.
#include <algorithm>

#include "toolkit/platform/plat_draw.h"
#include "toolkit/platform/plat_font.h"
#include "toolkit/platform/plat_internal.h"
#include "toolkit/platform/plat_msg.h"

namespace {

const int pad = 2;

// Whole characters that fit between the pads: a width of 100 and an advance of 8 give 12. The
// advance is 0 for an unknown font, hence the lower limit before dividing.
int columns(const PlatWindow* w) {
  int adv = std::max(1, plat_font_advance(w->font));
  return std::max(1, (w->surface->w - 2 * pad) / adv);
}

void keep_caret_visible(PlatWindow* w) {
  PlatCtlState& c = w->ctl;
  int n = static_cast<int>(w->text.size());
  // Clamping comes first, so callers may step the caret past either end and leave the correction
  // to this function.
  c.caret = std::clamp(c.caret, 0, n);
  c.anchor = std::clamp(c.anchor, 0, n);
  int cols = columns(w);
  // Going left past the edge scrolls back a further third of the width to show some context: with
  // 12 columns, caret 9 and scroll 10 the new scroll is 5.
  if (c.caret < c.scroll) c.scroll = std::max(0, c.caret - cols / 3);
  // One column is kept for the caret itself: with 12 columns and the caret at 20 the scroll
  // becomes 9, which puts it in the last column.
  if (c.caret > c.scroll + cols - 1) c.scroll = c.caret - cols + 1;
  c.scroll = std::clamp(c.scroll, 0, std::max(0, n));
}

int pos_at(const PlatWindow* w, int x) {
  int adv = std::max(1, plat_font_advance(w->font));
  // Half an advance is added so that a click picks the nearest gap between characters: with an
  // advance of 8, x = 5 falls before the first visible one and x = 7 after it.
  int p = w->ctl.scroll + (x - pad + adv / 2) / adv;
  // Left of the pad the position is one before the first visible character, so dragging out on
  // that side scrolls back one character with each mouse message.
  if (x < pad) p = w->ctl.scroll - 1;
  return std::clamp(p, 0, static_cast<int>(w->text.size()));
}

bool has_sel(const PlatWindow* w) { return w->ctl.caret != w->ctl.anchor; }

// Without a selection this removes nothing and leaves the caret in place, so paste and typing call
// it without asking first.
void erase_sel(PlatWindow* w) {
  int a = std::min(w->ctl.caret, w->ctl.anchor), b = std::max(w->ctl.caret, w->ctl.anchor);
  w->text.erase(a, b - a);
  w->ctl.caret = w->ctl.anchor = a;
}

void changed(PlatWindow* w) {
  keep_caret_visible(w);
  plat_ctl_draw(w);
  // The parent is told last, when text, caret and picture agree. Callers do not use w after this
  // call.
  plat_ctl_notify(w, PlatNotify::Change);
}

void moved(PlatWindow* w, bool extend) {
  // The selection runs between anchor and caret in either order. Leaving the anchor behind extends
  // it; pulling it along drops it.
  if (!extend) w->ctl.anchor = w->ctl.caret;
  keep_caret_visible(w);
  plat_ctl_draw(w);
}

}  // namespace

void plat_edit_draw(PlatWindow* w) {
  PlatSurface* s = w->surface;
  PlatRect all = plat_surface_rect(s);
  plat_fill_rect(s, all, all, w->enabled ? 0xFFFFFF : 0xC0C0C0);
  PlatCtlState& c = w->ctl;
  PlatWindow* t = plat_top_of(w);
  bool focus = t && t->focus == w->id;
  int adv = plat_font_advance(w->font), th = plat_font_height(w->font);
  int y = (s->h - th) / 2;
  int a = std::min(c.caret, c.anchor), b = std::max(c.caret, c.anchor);
  int n = static_cast<int>(w->text.size());
  PlatRect inner{pad, 0, s->w - 2 * pad, s->h};
  for (int i = c.scroll; i < n; i++) {
    int x = pad + (i - c.scroll) * adv;
    if (x >= s->w) break;
    // The selection is kept but not shown while the control lacks the focus.
    bool sel = focus && i >= a && i < b;
    if (sel) plat_fill_rect(s, inner, {x, y, adv, th}, 0x000080);
    uint32_t rgb = sel ? 0xFFFFFF : (w->enabled ? 0x000000 : 0x808080);
    plat_text(s, inner, w->font, x, y, &w->text[i], 1, rgb);
  }
  if (focus) plat_fill_rect(s, all, {pad + (c.caret - c.scroll) * adv, y, 1, th}, 0x000000);
}

namespace {
// Inserts the first line of the text at the caret, in place of the selection.
void paste(PlatWindow* w, const std::string& text) {
  // With no line break find_first_of gives npos and the whole text is taken; "ab\r\ncd" gives
  // "ab".
  std::string line = text.substr(0, text.find_first_of("\r\n"));
  erase_sel(w);
  w->text.insert(w->ctl.caret, line);
  w->ctl.caret += static_cast<int>(line.size());
  w->ctl.anchor = w->ctl.caret;
  changed(w);
}

// A selection made is offered to other programs as the primary selection.
void offer_primary(PlatWindow* w) {
  // A click that selects nothing leaves the primary selection as it was.
  if (!has_sel(w)) return;
  int a = std::min(w->ctl.caret, w->ctl.anchor), b = std::max(w->ctl.caret, w->ctl.anchor);
  plat_state().be->selection_set(PlatSelection::Primary, w->text.substr(a, b - a));
}
}  // namespace

intptr_t plat_edit_default(PlatWindow* w, const PlatMsg& m) {
  PlatCtlState& c = w->ctl;
  PlatState& st = plat_state();
  // Calls out of this control can end with the window gone, so the id is kept to look it up again.
  // After such a lookup the code goes through w->ctl, because c still refers to the window found
  // at first.
  PlatWin id = w->id;
  switch (m.kind) {
    case PlatMsgKind::SetFocus:
    case PlatMsgKind::KillFocus:
      c.selecting = false;
      plat_ctl_draw(w);
      plat_ctl_notify(w, m.kind == PlatMsgKind::SetFocus ? PlatNotify::SetFocus : PlatNotify::KillFocus);
      return 0;
    case PlatMsgKind::ButtonDown:
      if (m.a == 2) {
        // The middle button pastes the other programs' selection.
        std::string text;
        if (!st.be->selection_get(PlatSelection::Primary, &text)) return 0;
        if (!(w = plat_w(id))) return 0;
        plat_win_focus(id);
        if (!(w = plat_w(id))) return 0;
        // The middle button places the caret at the pointer and drops any selection, so the paste
        // inserts there and replaces nothing.
        w->ctl.caret = w->ctl.anchor = pos_at(w, m.x);
        paste(w, text);
        return 0;
      }
      if (m.a != 1) return 0;
      plat_win_focus(id);
      if (!(w = plat_w(id))) return 0;
      w->ctl.caret = pos_at(w, m.x);
      w->ctl.selecting = true;
      // With shift the old anchor stays, so the click extends the selection to the pointer.
      moved(w, st.shift);
      return 0;
    case PlatMsgKind::MouseMove:
      if (c.selecting) {
        c.caret = pos_at(w, m.x);
        moved(w, true);
      }
      return 0;
    case PlatMsgKind::ButtonUp:
      // The selection is offered once, when the drag ends, and not on each move.
      if (c.selecting) offer_primary(w);
      c.selecting = false;
      return 0;
    case PlatMsgKind::KeyDown: {
      int n = static_cast<int>(w->text.size());
      switch (m.a) {
        // Without shift, a left or right key first collapses a selection to its end on that side
        // and moves no further. Stepping past either end of the text is corrected in moved.
        case 37: c.caret = (!st.shift && has_sel(w)) ? std::min(c.caret, c.anchor) : c.caret - 1; break;
        case 39: c.caret = (!st.shift && has_sel(w)) ? std::max(c.caret, c.anchor) : c.caret + 1; break;
        case 36: c.caret = 0; break;
        case 35: c.caret = n; break;
        case 46:
          // Removes the selection or, without one, the character after the caret. At the end of
          // the text it returns early, so no Change is sent.
          if (has_sel(w))
            erase_sel(w);
          else if (c.caret < n)
            w->text.erase(c.caret, 1);
          else
            return 0;
          changed(w);
          return 0;
        default: return 0;
      }
      moved(w, st.shift);
      return 0;
    }
    case PlatMsgKind::Char: {
      // The text holds one byte per character, so only the low byte of the code is used.
      int ch = m.a & 0xFF;
      int a = std::min(c.caret, c.anchor), b = std::max(c.caret, c.anchor);
      if (ch == 1) {  // Ctrl+A
        c.anchor = 0;
        c.caret = static_cast<int>(w->text.size());
        moved(w, true);
        offer_primary(w);
      } else if (ch == 3 || ch == 24) {  // Ctrl+C, Ctrl+X
        if (!has_sel(w)) return 0;
        // The copy kept here is what Ctrl+V falls back on when the backend has no clipboard text
        // to give.
        st.clipboard = w->text.substr(a, b - a);
        st.be->selection_set(PlatSelection::Clipboard, st.clipboard);
        if (ch == 24) {
          erase_sel(w);
          changed(w);
        }
      } else if (ch == 22) {  // Ctrl+V
        std::string text;
        if (!st.be->selection_get(PlatSelection::Clipboard, &text)) text = st.clipboard;
        if (!(w = plat_w(id))) return 0;
        paste(w, text);
      } else if (ch == 8) {
        if (has_sel(w))
          erase_sel(w);
        else if (c.caret > 0)
          w->text.erase(--c.caret, 1), c.anchor = c.caret;
        else
          return 0;
        changed(w);
      } else if (ch >= 32 && ch != 127) {
        // A typed character replaces the selection. Erasing first also puts the caret where the
        // character goes.
        erase_sel(w);
        w->text.insert(w->text.begin() + c.caret, static_cast<char>(ch));
        c.anchor = ++c.caret;
        changed(w);
      }
      return 0;
    }
    default:
      return 0;
  }
}

void plat_edit_get_sel(PlatWin id, int* from, int* to) {
  PlatWindow* w = plat_w(id);
  // The smaller position is returned first, whichever way the selection was made, and 0, 0 for an
  // unknown id.
  int a = w ? std::min(w->ctl.caret, w->ctl.anchor) : 0, b = w ? std::max(w->ctl.caret, w->ctl.anchor) : 0;
  if (from) *from = a;
  if (to) *to = b;
}

void plat_edit_set_sel(PlatWin id, int from, int to) {
  PlatWindow* w = plat_w(id);
  if (!w || w->kind != PlatKind::Edit) return;
  w->ctl.anchor = from;
  // A negative end means the end of the text, so 0, -1 selects everything. Positions out of range
  // are clamped in keep_caret_visible, and no notification is sent.
  w->ctl.caret = to < 0 ? static_cast<int>(w->text.size()) : to;
  keep_caret_visible(w);
  plat_ctl_draw(w);
}
