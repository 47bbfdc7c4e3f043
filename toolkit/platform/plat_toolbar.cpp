// The tool bar: a strip of 23 x 22 buttons with 16 x 16 images and 8-pixel
// separators; a button looks pressed only when the program checks it. A tip
// shows the text the parent gives for the button after the pointer rests.
#include <algorithm>
#include <cstring>

#include "toolkit/platform/plat_draw.h"
#include "toolkit/platform/plat_font.h"
#include "toolkit/platform/plat_internal.h"
#include "toolkit/platform/plat_msg.h"

namespace {

// The timer id must differ from the scroll bar's 0x7002, since plat_dispatch offers each timer to
// the scroll bar first.
const int bw = 23, bh = 22, sep = 8, x0 = 4, y0 = 2, tip_timer = 0x7001, tip_ms = 600;

// Adds up the widths before entry i, which must exist: for button, separator, button the left
// edges are 4, 27 and 35.
PlatRect button_rect(const PlatWindow* w, size_t i) {
  int x = x0;
  for (size_t k = 0; k < i; k++) x += w->ctl.buttons[k].separator ? sep : bw;
  return {x, y0, w->ctl.buttons[i].separator ? sep : bw, bh};
}

// Index of the button at the point, in the bar's coordinates; separators and bare strip give -1.
int button_at(const PlatWindow* w, int x, int y) {
  for (size_t i = 0; i < w->ctl.buttons.size(); i++)
    if (!w->ctl.buttons[i].separator && plat_rect_contains(button_rect(w, i), x, y)) return static_cast<int>(i);
  return -1;
}

// One tip window serves all tool bars, while its text and command are kept in the bar that showed
// it.
PlatWin tip_window = 0;

void hide_tip(PlatWindow* w) {
  plat_win_destroy(tip_window);
  tip_window = 0;
  w->ctl.tip.clear();
  w->ctl.tip_cmd = 0;
}

// Asks the parent for the text with a message sent at once, whose result is a pointer to the
// string. The pointer must stay good until this returns, as it is still used after the copy; null
// or an empty text shows no tip.
void show_tip(PlatWindow* w) {
  if (w->ctl.hot < 0) return;
  PlatWin id = w->id;
  int cmd = w->ctl.buttons[w->ctl.hot].cmd;
  PlatMsg q = plat_msg_make(w->parent, PlatMsgKind::NotifyToolTip, cmd);
  q.ctl = id;
  const char* text = reinterpret_cast<const char*>(plat_send(q));
  // The parent's procedure may have destroyed the bar, so it is looked up again by id.
  if (!(w = plat_w(id)) || !text || !*text) return;
  w->ctl.tip = text;
  w->ctl.tip_cmd = cmd;
  PlatFont f = plat_font_default();
  int tw = 0, th = 0;
  plat_text_extent(f, text, std::strlen(text), &tw, &th);
  PlatPoint p = plat_state().pointer;
  // 20 pixels below the pointer, with 4 pixels beside the text and 2 above and below: a text of 60
  // x 13 gets a 68 x 17 window.
  PlatWin tip = plat_win_create(PlatKind::Popup, id, {p.x, p.y + 20, tw + 8, th + 4}, 0, 0, text);
  if (PlatWindow* t = plat_w(tip)) {
    PlatRect all = plat_surface_rect(t->surface);
    // Black all over, then a fill one pixel smaller on each side, leaves a thin frame.
    plat_fill_rect(t->surface, all, all, 0x000000);
    plat_fill_rect(t->surface, all, {1, 1, all.w - 2, all.h - 2}, 0xFFFFE1);
    plat_text(t->surface, all, f, 4, 2, text, std::strlen(text), 0x000000);
    plat_win_show(tip, true);
    // The tip is drawn already; a Paint that reached plat_default could erase it to the button
    // face.
    t->invalid = false;
  }
  tip_window = tip;
}

void draw_image(PlatSurface* s, PlatRect clip, const PlatImage16& img, int x, int y, bool grey) {
  for (int j = 0; j < 16; j++)
    for (int i = 0; i < 16; i++) {
      uint32_t p = img.px[j * 16 + i];
      if (p == 0xFF00FF) continue;  // transparent
      if (grey) {
        // Brightness from 0 to 255. When greyed, light pixels vanish and the rest turn mid grey:
        // yellow 0xFFFF00 gives 226 and is left out, its dark edge 0x808000 gives 113 and stays.
        int l = ((p >> 16 & 0xFF) * 30 + (p >> 8 & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
        if (l > 192) continue;
        p = 0x808080;
      }
      plat_fill_rect(s, clip, {x + i, y + j, 1, 1}, p);
    }
}

}  // namespace

void plat_toolbar_draw(PlatWindow* w) {
  PlatSurface* s = w->surface;
  PlatRect all = plat_surface_rect(s);
  plat_fill_rect(s, all, all, 0xC0C0C0);
  plat_fill_rect(s, all, {0, 0, s->w, 1}, 0xFFFFFF);
  plat_fill_rect(s, all, {0, s->h - 1, s->w, 1}, 0x808080);
  for (size_t i = 0; i < w->ctl.buttons.size(); i++) {
    const PlatToolButton& b = w->ctl.buttons[i];
    PlatRect r = button_rect(w, i);
    if (b.separator) {
      // A dark line with a light one beside it looks like a groove, in the middle of the 8 pixels.
      plat_fill_rect(s, all, {r.x + 3, r.y + 1, 1, r.h - 2}, 0x808080);
      plat_fill_rect(s, all, {r.x + 4, r.y + 1, 1, r.h - 2}, 0xFFFFFF);
      continue;
    }
    // Sunk while checked, and also while the mouse holds it; a checked one gets the lighter fill.
    bool down = b.pressed || (w->ctl.tracking && w->ctl.hot == static_cast<int>(i));
    if (down) {
      plat_fill_rect(s, all, {r.x + 1, r.y + 1, r.w - 2, r.h - 2}, b.pressed ? 0xE0E0E0 : 0xC0C0C0);
      plat_draw_bevel(s, all, r, true);
    } else if (w->ctl.hot == static_cast<int>(i) && b.enabled) {
      plat_draw_bevel(s, all, r, false);
    }
    // The picture or text moves one pixel right and down with a sunk button.
    int d = down ? 1 : 0;
    if (b.image >= 0 && b.image < static_cast<int>(w->ctl.images.size())) {
      draw_image(s, all, w->ctl.images[b.image], r.x + 3 + d, r.y + 3 + d, !b.enabled);
    } else if (b.face[0]) {
      // More buttons than images: the button shows its text, never a blank.
      size_t n = strnlen(b.face, sizeof b.face);
      PlatFont f = plat_font_get("Courier", 10, 700);
      int tw = 0, th = 0;
      plat_text_extent(f, b.face, n, &tw, &th);
      plat_text(s, {r.x + 1, r.y + 1, r.w - 2, r.h - 2}, f, r.x + (r.w - tw) / 2 + d, r.y + (r.h - th) / 2 + d, b.face, n,
                b.enabled ? 0x000000 : 0x808080);
    }
  }
}

// Hovering sets hot and starts the timer, which opens the tip. A press sets tracking, and a
// release over the same button posts its Command to the parent.
intptr_t plat_toolbar_default(PlatWindow* w, const PlatMsg& m) {
  PlatWin id = w->id;
  switch (m.kind) {
    case PlatMsgKind::MouseMove: {
      int hot = button_at(w, m.x, m.y);
      // While a button is held, hot stays on it, so that ButtonUp can compare it with the button
      // under the pointer.
      if (hot != w->ctl.hot && !w->ctl.tracking) {
        w->ctl.hot = hot;
        hide_tip(w);
        // Started anew for each button, so the tip waits until the pointer has stayed on one for
        // 600 ms.
        if (hot >= 0) plat_timer_set(id, tip_timer, tip_ms);
        plat_ctl_draw(w);
      }
      return 0;
    }
    case PlatMsgKind::MouseLeave:
      if (w->ctl.tracking) return 0;
      plat_timer_kill(id, tip_timer);
      hide_tip(w);
      if (w->ctl.hot >= 0) {
        w->ctl.hot = -1;
        plat_ctl_draw(w);
      }
      return 0;
    case PlatMsgKind::Timer:
      if (m.a != tip_timer) return 0;
      // Platform timers repeat until killed, and this one should fire once.
      plat_timer_kill(id, tip_timer);
      {
        PlatRect sr = plat_win_rect_screen(id);
        PlatPoint p = plat_state().pointer;
        // The pointer may be off the bar with hot still set; the highlight is dropped and no tip
        // opens.
        if (!plat_rect_contains(sr, p.x, p.y)) {
          w->ctl.hot = -1;
          plat_ctl_draw(w);
          return 0;
        }
      }
      if (!plat_w(tip_window)) show_tip(w);
      return 0;
    case PlatMsgKind::ButtonDown: {
      int b = button_at(w, m.x, m.y);
      hide_tip(w);
      // Other mouse buttons, separators and disabled buttons start nothing, though the press has
      // closed the tip.
      if (m.a != 1 || b < 0 || !w->ctl.buttons[b].enabled) return 0;
      w->ctl.hot = b;
      w->ctl.tracking = true;
      plat_ctl_draw(w);
      return 0;
    }
    case PlatMsgKind::ButtonUp: {
      if (m.a != 1 || !w->ctl.tracking) return 0;
      // Cleared before the redraw, or the button would still be drawn sunk.
      w->ctl.tracking = false;
      int b = button_at(w, m.x, m.y);
      // Releasing elsewhere cancels. The press made this window the grab, so the release arrives
      // even from outside the bar.
      bool chosen = b >= 0 && b == w->ctl.hot;
      plat_ctl_draw(w);
      if (chosen) {
        PlatMsg c = plat_msg_make(w->parent, PlatMsgKind::Command, w->ctl.buttons[b].cmd);
        c.ctl = id;
        c.notify = PlatNotify::Clicked;
        // Posted, not sent: the parent acts after this returns, and may then refill or destroy the
        // bar.
        plat_post(c);
      }
      return 0;
    }
    default:
      return 0;
  }
}

// Closes the tip only if this bar owns it; another bar's tip stays. The window must still be
// readable, as hide_tip clears its fields.
void plat_toolbar_destroyed(PlatWindow* w) {
  if (PlatWindow* t = plat_w(tip_window); t && t->owner == w->id) hide_tip(w);
}

void plat_toolbar_set(PlatWin id, const PlatImage16* imgs, int nimg, const PlatToolButton* b, int n) {
  PlatWindow* w = plat_w(id);
  if (!w || w->kind != PlatKind::ToolBar) return;
  // Images and buttons are copied, so the caller may free its arrays; a negative count is taken as
  // 0.
  w->ctl.images.assign(imgs, imgs + std::max(nimg, 0));
  w->ctl.buttons.assign(b, b + std::max(n, 0));
  // The old index could lie past the end of the new list.
  w->ctl.hot = -1;
  plat_ctl_draw(w);
}

void plat_toolbar_check(PlatWin id, int cmd, bool pressed) {
  PlatWindow* w = plat_w(id);
  if (!w || w->kind != PlatKind::ToolBar) return;
  // Sets each button with this command, and sends the parent nothing.
  for (PlatToolButton& b : w->ctl.buttons)
    if (!b.separator && b.cmd == cmd) b.pressed = pressed;
  plat_ctl_draw(w);
}

// The first button with the command decides; an unknown one counts as unchecked.
bool plat_toolbar_checked(PlatWin id, int cmd) {
  PlatWindow* w = plat_w(id);
  if (!w) return false;
  for (const PlatToolButton& b : w->ctl.buttons)
    if (!b.separator && b.cmd == cmd) return b.pressed;
  return false;
}

// In the bar's own coordinates, not the screen's.
PlatRect plat_toolbar_button_rect(PlatWin id, int cmd) {
  PlatWindow* w = plat_w(id);
  if (w)
    for (size_t i = 0; i < w->ctl.buttons.size(); i++)
      if (!w->ctl.buttons[i].separator && w->ctl.buttons[i].cmd == cmd) return button_rect(w, i);
  return {0, 0, 0, 0};
}

// The pointer is into the bar's own string, so copy it before the tip can change or the bar goes.
const char* plat_toolbar_tip(PlatWin id) {
  PlatWindow* w = plat_w(id);
  return w && plat_w(tip_window) ? w->ctl.tip.c_str() : "";
}

// Draws the pictures on the first call and returns the same static array each time, which the
// caller must not free.
const PlatImage16* plat_toolbar_builtin_images(int* n) {
  static PlatImage16 imgs[10];
  static bool made = false;
  if (!made) {
    made = true;
    // Simple drawn pictures: a page, a folder, a disk, a cube, axes, a tool,
    // a play mark, a stop square, a magnifier and a grid.
    const uint32_t T = 0xFF00FF;
    for (auto& im : imgs) std::fill(std::begin(im.px), std::end(im.px), T);
    auto px = [&](int k, int x, int y, uint32_t c) {
      // Without this check a pixel past the right edge would land in the next row.
      if (x >= 0 && y >= 0 && x < 16 && y < 16) imgs[k].px[y * 16 + x] = c;
    };
    auto box = [&](int k, int x, int y, int w, int h, uint32_t c) {
      for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++) px(k, i, j, c);
    };
    box(0, 3, 1, 10, 14, 0x000000), box(0, 4, 2, 8, 12, 0xFFFFFF);
    box(1, 1, 4, 14, 10, 0x808000), box(1, 2, 5, 12, 8, 0xFFFF00), box(1, 1, 3, 6, 2, 0x808000);
    box(2, 2, 2, 12, 12, 0x000080), box(2, 4, 2, 8, 5, 0xFFFFFF), box(2, 5, 9, 6, 5, 0xC0C0C0);
    box(3, 3, 5, 8, 8, 0x008000), box(3, 5, 3, 8, 2, 0x00C000), box(3, 11, 3, 2, 8, 0x004000);
    box(4, 2, 2, 1, 12, 0x0000FF), box(4, 2, 13, 12, 1, 0xFF0000), box(4, 2, 2, 3, 1, 0x0000FF);
    box(5, 7, 1, 3, 9, 0x808080), box(5, 6, 10, 5, 5, 0x404040);
    // Rows 1, 2, 3, 4, 5, 5, 4, 3, 2 and 1 wide make a triangle pointing right.
    for (int j = 0; j < 10; j++) box(6, 4, 3 + j, std::min(j, 9 - j) + 1, 1, 0x008000);
    box(7, 3, 3, 10, 10, 0xC00000);
    for (int j = 0; j < 16; j++)
      for (int i = 0; i < 16; i++) {
        int d = (i - 6) * (i - 6) + (j - 6) * (j - 6);
        // Squared distance from (6, 6): straight out from the centre, 4 and 5 pixels (16 and 25)
        // are drawn and 3 (9) is not, which leaves a ring.
        if (d >= 12 && d <= 25) px(8, i, j, 0x000000);
      }
    box(8, 10, 10, 2, 2, 0x000000), box(8, 12, 12, 2, 2, 0x000000);
    // Lines at 2, 6, 10 and 14, four each way.
    for (int k = 2; k < 15; k += 4) box(9, k, 1, 1, 14, 0x000080), box(9, 1, k, 14, 1, 0x000080);
  }
  if (n) *n = 10;
  return imgs;
}
