// Built-in controls: what they share, and push buttons, check boxes, radios,
// group boxes, labels, progress bars and up-down arrows.
#include <algorithm>
#include <cstring>

#include "toolkit/platform/plat_draw.h"
#include "toolkit/platform/plat_font.h"
#include "toolkit/platform/plat_internal.h"
#include "toolkit/platform/plat_msg.h"

// The edit, combo and tool bar controls bring their own drawing and message handling, declared
// here for the switches in plat_ctl_draw and plat_ctl_default and for plat_ctl_destroyed.
void plat_edit_draw(PlatWindow* w);
intptr_t plat_edit_default(PlatWindow* w, const PlatMsg& m);
void plat_combo_draw(PlatWindow* w);
intptr_t plat_combo_default(PlatWindow* w, const PlatMsg& m);
void plat_toolbar_draw(PlatWindow* w);
intptr_t plat_toolbar_default(PlatWindow* w, const PlatMsg& m);
void plat_toolbar_destroyed(PlatWindow* w);

namespace {

const uint32_t face = 0xC0C0C0, black = 0x000000, grey_text = 0x808080, white = 0xFFFFFF;

void clear(PlatWindow* w, uint32_t rgb) {
  PlatRect all = plat_surface_rect(w->surface);
  plat_fill_rect(w->surface, all, all, rgb);
}

// Dots every second pixel along the four edges, counted from the top left corner, so an edge of 5
// pixels gets dots at 0, 2 and 4.
void focus_rect(PlatSurface* s, PlatRect r) {
  PlatRect all = plat_surface_rect(s);
  for (int x = r.x; x < r.x + r.w; x += 2) {
    plat_fill_rect(s, all, {x, r.y, 1, 1}, black);
    plat_fill_rect(s, all, {x, r.y + r.h - 1, 1, 1}, black);
  }
  for (int y = r.y; y < r.y + r.h; y += 2) {
    plat_fill_rect(s, all, {r.x, y, 1, 1}, black);
    plat_fill_rect(s, all, {r.x + r.w - 1, y, 1, 1}, black);
  }
}

// The focus is kept once, as a control id in the top-level window, so a control asks there instead
// of holding a flag of its own.
bool focused(const PlatWindow* w) {
  PlatWindow* t = plat_top_of(const_cast<PlatWindow*>(w));
  return t && t->focus == w->id;
}

void draw_button(PlatWindow* w) {
  PlatSurface* s = w->surface;
  PlatRect all = plat_surface_rect(s);
  clear(w, face);
  bool down = w->ctl.pressed;
  if (focused(w)) {
    // The black focus frame takes the outermost pixel and the bevel moves in by one, so the
    // control's size stays the same with and without focus.
    plat_fill_rect(s, all, {0, 0, s->w, 1}, black);
    plat_fill_rect(s, all, {0, 0, 1, s->h}, black);
    plat_fill_rect(s, all, {0, s->h - 1, s->w, 1}, black);
    plat_fill_rect(s, all, {s->w - 1, 0, 1, s->h}, black);
    plat_draw_bevel(s, all, {1, 1, s->w - 2, s->h - 2}, down);
  } else {
    plat_draw_bevel(s, all, all, down);
  }
  // A pressed button shifts its label by one pixel right and down. Only the box moves: the clip
  // stays 2 pixels inside the edge, so a long label cannot paint over the outer edge.
  int d = down ? 1 : 0;
  plat_label(s, {2, 2, s->w - 4, s->h - 4}, w->font, {d, d, s->w, s->h}, w->text.c_str(),
             w->enabled ? black : grey_text, true, true);
  // With 8 pixels or less in a direction nothing would be left inside the margin of 4, so the
  // dotted frame is skipped.
  if (focused(w) && s->w > 8 && s->h > 8) focus_rect(s, {4, 4, s->w - 8, s->h - 8});
}

void draw_check(PlatWindow* w, bool radio) {
  PlatSurface* s = w->surface;
  PlatRect all = plat_surface_rect(s);
  clear(w, face);
  int by = (s->h - 13) / 2;
  // A pressed or disabled box is filled with the face colour, which is the only sign of a press
  // that a check box or radio shows.
  uint32_t inside = w->ctl.pressed || !w->enabled ? face : white;
  if (!radio) {
    plat_draw_bevel(s, all, {0, by, 13, 13}, true);
    plat_fill_rect(s, all, {2, by + 2, 9, 9}, inside);
    if (w->ctl.check)
      for (int k = 0; k < 7; k++) {
        // The tick is seven columns, each 3 pixels tall. Their tops go 5, 6, 7 down and then 6, 5,
        // 4, 3 up again, so it stays inside the 9 x 9 field that starts at by + 2.
        int x = 3 + k, y = by + (k < 3 ? 5 + k : 9 - k);
        plat_fill_rect(s, all, {x, y, 1, 3}, w->enabled ? black : grey_text);
      }
  } else {
    // A disc of diameter 12 with a two-tone rim.
    for (int y = 0; y < 12; y++)
      for (int x = 0; x < 12; x++) {
        // The centre lies between pixels 5 and 6, so offsets are doubled to stay whole: x = 0
        // gives -11 and x = 11 gives 11. d is therefore four times the squared distance, and 121
        // is the square of 11.
        int dx = 2 * x - 11, dy = 2 * y - 11, d = dx * dx + dy * dy;
        if (d > 121) continue;
        uint32_t c = inside;
        // Above 81 is the outer rim ring, from there down to above 49 the inner one. dx + dy below
        // 0 selects the upper left half, which is dark to make the disc look sunken.
        if (d > 81) c = (dx + dy < 0) ? 0x808080 : white;
        else if (d > 49) c = (dx + dy < 0) ? black : 0xDFDFDF;
        // Both offsets are odd, so d can be 2, 10, 18 and so on; the limit of 13 keeps the 12
        // pixels nearest the centre as the dot.
        if (w->ctl.check && d <= 13) c = w->enabled ? black : grey_text;
        plat_fill_rect(s, all, {x, by + y, 1, 1}, c);
      }
  }
  PlatRect box{17, 0, s->w - 17, s->h};
  int th = plat_font_height(w->font);
  plat_label(s, all, w->font, {box.x, (s->h - th) / 2, box.w, th}, w->text.c_str(),
             w->enabled ? black : grey_text, false, true);
  if (focused(w)) {
    int tw = 0;
    plat_text_extent(w->font, w->text.c_str(), w->text.size(), &tw, nullptr);
    // The frame starts 2 pixels left of the label, which begins at 17, and its width is limited so
    // that its right edge stays on the surface.
    focus_rect(s, {15, (s->h - th) / 2 - 1, std::min(tw + 4, s->w - 15), th + 2});
  }
}

void draw_group(PlatWindow* w) {
  PlatSurface* s = w->surface;
  PlatRect all = plat_surface_rect(s);
  clear(w, face);
  // The top line of the frame runs through the middle of the caption: a font height of 13 puts it
  // at row 6.
  int th = plat_font_height(w->font), top = th / 2;
  PlatRect r{0, top, s->w, s->h - top};
  // The etched look comes from grey lines with white ones one pixel further right and down. The
  // right and bottom white lines come last and so own the corners they share.
  plat_fill_rect(s, all, {r.x, r.y, r.w - 1, 1}, 0x808080);
  plat_fill_rect(s, all, {r.x, r.y, 1, r.h - 1}, 0x808080);
  plat_fill_rect(s, all, {r.x + 1, r.y + 1, r.w - 2, 1}, white);
  plat_fill_rect(s, all, {r.x + 1, r.y + 1, 1, r.h - 2}, white);
  plat_fill_rect(s, all, {r.x, r.y + r.h - 2, r.w, 1}, 0x808080);
  plat_fill_rect(s, all, {r.x + r.w - 2, r.y, 1, r.h}, 0x808080);
  plat_fill_rect(s, all, {r.x, r.y + r.h - 1, r.w, 1}, white);
  plat_fill_rect(s, all, {r.x + r.w - 1, r.y, 1, r.h}, white);
  if (!w->text.empty()) {
    int tw = 0;
    plat_text_extent(w->font, w->text.c_str(), w->text.size(), &tw, nullptr);
    // Clears the piece of frame behind the caption; it has to come after the frame and before the
    // label.
    plat_fill_rect(s, all, {6, 0, tw + 4, th}, face);
    plat_label(s, all, w->font, {8, 0, tw, th}, w->text.c_str(), w->enabled ? black : grey_text, false, true);
  }
}

void draw_progress(PlatWindow* w) {
  PlatSurface* s = w->surface;
  PlatRect all = plat_surface_rect(s);
  clear(w, face);
  plat_draw_bevel(s, all, all, true);
  // The bevel and a gap take 3 pixels on each side. A width of 206 leaves 200, position 37 fills
  // 74 of them, and the last block, at 70, is cut to 4 pixels.
  int inner = s->w - 6;
  int fill = inner * std::clamp(w->ctl.pos, 0, 100) / 100;
  // Blocks of 8 pixels with a gap of 2, as far as the position goes.
  for (int x = 0; x < fill; x += 10) plat_fill_rect(s, all, {3 + x, 3, std::min(8, fill - x), s->h - 6}, 0x000080);
}

void arrow(PlatSurface* s, PlatRect r, bool up, uint32_t rgb) {
  int cx = r.x + r.w / 2, cy = r.y + r.h / 2;
  // Four rows of 1, 3, 5 and 7 pixels, from the tip to the base; for the down arrow the rows are
  // laid upwards from its tip.
  for (int k = 0; k < 4; k++) {
    int y = up ? cy - 2 + k : cy + 1 - k;
    plat_fill_rect(s, plat_surface_rect(s), {cx - k, y, 2 * k + 1, 1}, rgb);
  }
}

void draw_updown(PlatWindow* w) {
  PlatSurface* s = w->surface;
  PlatRect all = plat_surface_rect(s);
  clear(w, face);
  // With an odd height the lower arrow gets the extra row: 21 splits into 10 and 11. updown halves
  // the height the same way, so clicks agree with the picture.
  int half = s->h / 2;
  PlatRect up{0, 0, s->w, half}, dn{0, half, s->w, s->h - half};
  plat_draw_bevel(s, all, up, w->ctl.held == 1);
  plat_draw_bevel(s, all, dn, w->ctl.held == -1);
  uint32_t c = w->enabled ? black : grey_text;
  arrow(s, up, true, c);
  arrow(s, dn, false, c);
}

bool inside(const PlatWindow* w, const PlatMsg& m) {
  return m.x >= 0 && m.y >= 0 && m.x < w->surface->w && m.y < w->surface->h;
}

// tracking lasts from the press to the release, while pressed also follows whether the pointer is
// over the control. A click changes no check state here; it only notifies the parent.
intptr_t button_like(PlatWindow* w, const PlatMsg& m) {
  PlatWin id = w->id;
  switch (m.kind) {
    case PlatMsgKind::ButtonDown:
      if (m.a != 1) return 0;
      plat_win_focus(id);
      // The window is looked up again by id after the focus change, and the press is dropped if
      // the id no longer names one.
      if (!(w = plat_w(id))) return 0;
      w->ctl.tracking = w->ctl.pressed = true;
      plat_ctl_draw(w);
      return 0;
    case PlatMsgKind::MouseMove:
      // Redraws only when the pointer crosses the edge, not on each move.
      if (w->ctl.tracking && w->ctl.pressed != inside(w, m)) {
        w->ctl.pressed = inside(w, m);
        plat_ctl_draw(w);
      }
      return 0;
    case PlatMsgKind::ButtonUp:
      if (m.a != 1 || !w->ctl.tracking) return 0;
      w->ctl.tracking = w->ctl.pressed = false;
      plat_ctl_draw(w);
      // A release outside cancels the click. The notification is the last step, so w is not used
      // once the parent has been told.
      if (inside(w, m)) plat_ctl_notify(w, PlatNotify::Clicked);
      return 0;
    case PlatMsgKind::Char:
      if (m.a == ' ') plat_ctl_notify(w, PlatNotify::Clicked);
      return 0;
    case PlatMsgKind::SetFocus:
    case PlatMsgKind::KillFocus:
      // Losing the focus ends a press in progress, so a later button release finds tracking off
      // and sends no Clicked.
      if (m.kind == PlatMsgKind::KillFocus) w->ctl.tracking = w->ctl.pressed = false;
      plat_ctl_draw(w);
      plat_ctl_notify(w, m.kind == PlatMsgKind::SetFocus ? PlatNotify::SetFocus : PlatNotify::KillFocus);
      return 0;
    default:
      return 0;
  }
}

// held is 1 for the upper arrow, -1 for the lower and 0 for none. A press sends the parent one
// NotifyUpDown with that direction; the release only redraws.
intptr_t updown(PlatWindow* w, const PlatMsg& m) {
  if (m.kind == PlatMsgKind::ButtonDown && m.a == 1) {
    w->ctl.held = m.y < w->surface->h / 2 ? 1 : -1;
    plat_ctl_draw(w);
    PlatMsg n = plat_msg_make(w->parent, PlatMsgKind::NotifyUpDown, w->ctl_id, w->ctl.held);
    n.ctl = w->id;
    plat_send(n);
  } else if (m.kind == PlatMsgKind::ButtonUp && m.a == 1) {
    w->ctl.held = 0;
    plat_ctl_draw(w);
  }
  return 0;
}

}  // namespace

// With underline_amp a single & marks the next character and is not shown, and && shows one &:
// "&Open" gives "Open" with an underline at 0. A & at the end is dropped, and of several marks the
// last one counts.
void plat_label(PlatSurface* s, PlatRect clip, PlatFont f, PlatRect box, const char* text, uint32_t rgb,
                bool centred, bool underline_amp) {
  if (!s || !text) return;
  std::string shown;
  int underline = -1;
  for (const char* p = text; *p; p++) {
    if (underline_amp && *p == '&') {
      if (p[1] == '&') {
        shown += '&';
        p++;
      } else if (p[1]) {
        underline = static_cast<int>(shown.size());
      }
      continue;
    }
    shown += *p;
  }
  int tw = 0, th = 0;
  plat_text_extent(f, shown.c_str(), shown.size(), &tw, &th);
  int x = box.x, y = box.y;
  if (centred) x = box.x + (box.w - tw) / 2, y = box.y + (box.h - th) / 2;
  // Text is cut at the box as well as at the clip, so a centred label wider than its box loses
  // characters at both ends.
  PlatRect c = plat_rect_intersect(clip, box);
  plat_text(s, c, f, x, y, shown.c_str(), shown.size(), rgb);
  if (underline >= 0) {
    // The underline can be placed by counting characters because plat_text moves by the same fixed
    // advance for each one.
    int adv = plat_font_advance(f);
    plat_fill_rect(s, c, {x + underline * adv, y + th - 2, adv, 1}, rgb);
  }
}

void plat_ctl_init(PlatWindow* w) {
  if (w->kind == PlatKind::ComboList) w->ctl.drop_h = 120;
  plat_ctl_draw(w);
}

// Draws the whole control anew from its state, so callers change the state first and then call
// this. Without pixels nothing is drawn or marked dirty.
void plat_ctl_draw(PlatWindow* w) {
  if (!w->surface || !w->surface->px) return;
  switch (w->kind) {
    case PlatKind::PushButton: draw_button(w); break;
    case PlatKind::CheckBox: draw_check(w, false); break;
    case PlatKind::Radio: draw_check(w, true); break;
    case PlatKind::GroupBox: draw_group(w); break;
    case PlatKind::Static: {
      clear(w, face);
      PlatRect all = plat_surface_rect(w->surface);
      plat_label(w->surface, all, w->font, all, w->text.c_str(), w->enabled ? black : grey_text, false, true);
      break;
    }
    case PlatKind::Edit: plat_edit_draw(w); break;
    case PlatKind::ComboList: plat_combo_draw(w); break;
    case PlatKind::Progress: draw_progress(w); break;
    case PlatKind::UpDown: draw_updown(w); break;
    case PlatKind::ToolBar: plat_toolbar_draw(w); break;
    default: break;
  }
  plat_dirty(w);
}

intptr_t plat_ctl_default(PlatWindow* w, const PlatMsg& m) {
  if (m.kind == PlatMsgKind::Paint) {
    w->invalid = false;
    plat_ctl_draw(w);
    return 0;
  }
  if (m.kind == PlatMsgKind::SetCursor) {
    plat_cursor_set(w->kind == PlatKind::Edit ? PlatCursor::IBeam : PlatCursor::Arrow);
    return 1;
  }
  // Paint and SetCursor are answered above, so a disabled control still draws itself. KillFocus
  // passes too, because a control disabled in mid-press must still drop its pressed state.
  if (!w->enabled && m.kind != PlatMsgKind::KillFocus) return 0;
  switch (w->kind) {
    case PlatKind::PushButton:
    case PlatKind::CheckBox:
    case PlatKind::Radio: return button_like(w, m);
    case PlatKind::Edit: return plat_edit_default(w, m);
    case PlatKind::ComboList: return plat_combo_default(w, m);
    case PlatKind::UpDown: return updown(w, m);
    case PlatKind::ToolBar: return plat_toolbar_default(w, m);
    default: return 0;
  }
}

void plat_ctl_notify(PlatWindow* w, PlatNotify n) {
  PlatMsg m = plat_msg_make(w->parent, PlatMsgKind::Command, w->ctl_id);
  m.ctl = w->id;
  m.notify = n;
  plat_send(m);
}

void plat_ctl_destroyed(PlatWindow* w) {
  if (w->kind == PlatKind::ComboList) plat_combo_close(w, false);
  if (w->kind == PlatKind::ToolBar) plat_toolbar_destroyed(w);
}

// Sets just this one control and notifies nobody; for a radio the caller has to clear the others
// of its group.
void plat_ctl_set_check(PlatWin id, bool on) {
  PlatWindow* w = plat_w(id);
  if (!w || (w->kind != PlatKind::CheckBox && w->kind != PlatKind::Radio)) return;
  w->ctl.check = on;
  plat_ctl_draw(w);
}

bool plat_ctl_get_check(PlatWin id) {
  PlatWindow* w = plat_w(id);
  return w && w->ctl.check;
}

void plat_progress_set(PlatWin id, int pos) {
  PlatWindow* w = plat_w(id);
  if (!w || w->kind != PlatKind::Progress) return;
  w->ctl.pos = std::clamp(pos, 0, 100);
  plat_ctl_draw(w);
}

int plat_progress_get(PlatWin id) {
  PlatWindow* w = plat_w(id);
  return w ? w->ctl.pos : 0;
}

// The text is kept in the platform state even when the backend is not up, so plat_clipboard_get
// can still return it. A null text empties the clipboard.
void plat_clipboard_set(const char* text) {
  PlatState& st = plat_state();
  st.clipboard = text ? text : "";
  if (st.up) st.be->selection_set(PlatSelection::Clipboard, st.clipboard);
}

// Takes over the backend's text when it has one and otherwise falls back to the last text kept.
// The pointer is into the stored string and holds only until that string next changes.
const char* plat_clipboard_get() {
  PlatState& st = plat_state();
  std::string text;
  if (st.up && st.be->selection_get(PlatSelection::Clipboard, &text)) st.clipboard = text;
  return st.clipboard.c_str();
}
