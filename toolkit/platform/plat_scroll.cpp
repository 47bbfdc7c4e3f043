// The vertical scroll bar a window may show at its client's right: arrows of
// its width at both ends, a thumb sized by the page, and the codes it sends:
// 0 line up, 1 line down, 2 page up, 3 page down, 5 thumb dragged, 4 thumb
// released.
#include <algorithm>

#include "toolkit/platform/plat_draw.h"
#include "toolkit/platform/plat_internal.h"
#include "toolkit/platform/plat_msg.h"

namespace {

// Held arrows and track repeat as usual: first after 400 ms, then every 50 ms.
const int repeat_timer = 0x7002, repeat_first_ms = 400, repeat_ms = 50;

// In the window's own coordinates, which count its edge and menu bar, not in client ones.
struct Parts {
  PlatRect up, down, track, thumb;
};

// Computed afresh on each call, so drawing, presses and drags agree. With a track of 200,
// positions 0 to 99 and a page of 10, the thumb is 200 * 10 / 100 = 20 high and has 180 to travel
// over a span of 90; position 45 puts it 90 below the track's top.
Parts parts(const PlatWindow* w) {
  PlatRect r = plat_vscroll_rect(w);
  // In a short window the arrows shrink to half the height each, so they never overlap.
  int a = std::min(static_cast<int>(PLAT_VSCROLL_W), r.h / 2);
  Parts p;
  p.up = {r.x, r.y, r.w, a};
  p.down = {r.x, r.y + r.h - a, r.w, a};
  p.track = {r.x, r.y + a, r.w, std::max(0, r.h - 2 * a)};
  int range = w->sb_max - w->sb_min + 1;
  int th = range > 0 ? static_cast<int>(static_cast<long>(p.track.h) * std::min(w->sb_page, range) / range) : p.track.h;
  // At least 8 pixels to grab, or the whole track if that is shorter; the inner min keeps the
  // lower bound from passing the upper.
  th = std::clamp(th, std::min(8, p.track.h), p.track.h);
  // The last position is sb_max - page + 1, where the final page fills the view; a page of 0
  // counts as 1.
  int span = range - std::max(w->sb_page, 1);
  int room = p.track.h - th;
  int ty = span > 0 ? static_cast<int>(static_cast<long>(room) * std::clamp(w->sb_pos - w->sb_min, 0, span) / span) : 0;
  p.thumb = {p.track.x, p.track.y + ty, p.track.w, th};
  return p;
}

// Runs the receiver at once, and it may destroy the window: callers must not use w afterwards
// without looking it up again.
void send(PlatWindow* w, int code, int pos) {
  plat_send(plat_msg_make(w->id, PlatMsgKind::VScroll, code, pos));
}

void arrow(PlatSurface* s, PlatRect clip, PlatRect r, bool up) {
  int cx = r.x + r.w / 2, cy = r.y + r.h / 2;
  // Four rows 1, 3, 5 and 7 wide, growing down from the tip for up and upwards from it for down.
  for (int k = 0; k < 4; k++) plat_fill_rect(s, clip, {cx - k, up ? cy - 2 + k : cy + 1 - k, 2 * k + 1, 1}, 0);
}

}  // namespace

PlatRect plat_vscroll_rect(const PlatWindow* w) {
  int e = (w->style & PLAT_SUNKEN_EDGE) && !plat_is_top(w->kind) ? PLAT_EDGE : 0;
  int top = plat_is_top(w->kind) && w->menu ? PLAT_MENUBAR_H : 0;
  return {w->r.w - e - PLAT_VSCROLL_W, e + top, PLAT_VSCROLL_W, std::max(0, w->r.h - 2 * e - top)};
}

void plat_vscroll_draw(const PlatWindow* w, PlatSurface* frame, PlatRect clip, int ox, int oy) {
  Parts p = parts(w);
  auto at = [&](PlatRect r) { return PlatRect{r.x + ox, r.y + oy, r.w, r.h}; };
  PlatState& st = plat_state();
  bool held = st.sb_win == w->id;
  for (int y = 0; y < p.track.h; y++)
    for (int x = 0; x < p.track.w; x++)
      plat_fill_rect(frame, clip, {ox + p.track.x + x, oy + p.track.y + y, 1, 1}, ((x + y) & 1) ? 0xFFFFFF : 0xC0C0C0);
  for (int k = 0; k < 2; k++) {
    PlatRect r = at(k ? p.down : p.up);
    plat_fill_rect(frame, clip, r, 0xC0C0C0);
    // Parts 0 and 1 are the arrows, the same numbers as k here.
    plat_draw_bevel(frame, clip, r, held && st.sb_part == k);
    arrow(frame, clip, r, k == 0);
  }
  PlatRect t = at(p.thumb);
  plat_fill_rect(frame, clip, t, 0xC0C0C0);
  plat_draw_bevel(frame, clip, t, false);
}

bool plat_vscroll_press(PlatWindow* w, PlatPoint screen) {
  PlatPoint o = plat_client_origin_screen(w);
  PlatRect cr = plat_client_rect(w);
  // From screen to client, then by the client's offset to the window coordinates that parts()
  // uses.
  PlatPoint local{screen.x - o.x + cr.x, screen.y - o.y + cr.y};
  Parts p = parts(w);
  PlatState& st = plat_state();
  int part = -1;
  if (plat_rect_contains(p.up, local.x, local.y)) part = 0;
  else if (plat_rect_contains(p.down, local.x, local.y)) part = 1;
  else if (plat_rect_contains(p.thumb, local.x, local.y)) part = 5;
  else if (plat_rect_contains(p.track, local.x, local.y)) part = local.y < p.thumb.y ? 2 : 3;
  if (part < 0) return false;
  // Bit 1 << 1 is button 1. The press waited in the queue, so the button may be up again by now,
  // and a hold begun here would miss its release.
  if (!(st.buttons & 2)) {  // released already: one step, no hold
    if (part != 5) send(w, part, w->sb_pos);
    return true;
  }
  st.sb_win = w->id;
  st.sb_part = part;
  // Where the thumb was gripped, so that it does not jump to the pointer when the drag starts.
  st.sb_grip = local.y - p.thumb.y;
  plat_dirty(w);
  if (part != 5) {
    PlatWin id = w->id;
    send(w, part, w->sb_pos);
    plat_timer_set(id, repeat_timer, repeat_first_ms);
  }
  return true;
}

bool plat_vscroll_timer(PlatWindow* w, int id) {
  if (id != repeat_timer) return false;
  PlatState& st = plat_state();
  // The hold ended or belongs to another window, for instance when the release came while the
  // first step was still being handled: the timer stops itself.
  if (st.sb_win != w->id || st.sb_part < 0 || st.sb_part > 3) {
    plat_timer_kill(w->id, repeat_timer);
    return true;
  }
  PlatWin win = w->id;
  if (st.sb_part >= 2) {
    // The track repeats only while the thumb has not reached the pointer.
    PlatPoint o = plat_client_origin_screen(w);
    PlatRect cr = plat_client_rect(w);
    Parts p = parts(w);
    int ly = st.pointer.y - o.y + cr.y;
    bool beyond = st.sb_part == 2 ? ly < p.thumb.y : ly >= p.thumb.y + p.thumb.h;
    if (beyond) send(w, st.sb_part, w->sb_pos);
  } else {
    send(w, st.sb_part, w->sb_pos);
  }
  // Set again even when the thumb has reached the pointer, so paging goes on if the pointer moves
  // further. The id was saved because the send may have ended w.
  plat_timer_set(win, repeat_timer, repeat_ms);
  return true;
}

// True keeps the move from the window below: while a part is held, the bar takes them all.
bool plat_vscroll_input_move(PlatPoint screen) {
  PlatState& st = plat_state();
  PlatWindow* w = plat_w(st.sb_win);
  if (!w) return false;
  if (st.sb_part != 5) return true;
  PlatPoint o = plat_client_origin_screen(w);
  PlatRect cr = plat_client_rect(w);
  int ly = screen.y - o.y + cr.y;
  Parts p = parts(w);
  int room = p.track.h - p.thumb.h;
  int span = w->sb_max - w->sb_min + 1 - std::max(w->sb_page, 1);
  int pos = w->sb_min;
  // The reverse of the thumb placing in parts(): with 180 to travel and a span of 90, a thumb top
  // at 90 gives 90 * 90 / 180 = 45.
  if (room > 0 && span > 0) pos += static_cast<int>(static_cast<long>(std::clamp(ly - st.sb_grip - p.track.y, 0, room)) * span / room);
  // Only reports the position; sb_pos and so the thumb stay put until the receiver changes them.
  send(w, 5, pos);
  return true;
}

void plat_vscroll_input_release() {
  PlatState& st = plat_state();
  PlatWindow* w = plat_w(st.sb_win);
  int part = st.sb_part;
  // The hold is cleared even if the window is gone, and before the last send, so the receiver no
  // longer sees the bar as held.
  st.sb_win = 0;
  st.sb_part = -1;
  if (!w) return;
  plat_timer_kill(w->id, repeat_timer);
  plat_dirty(w);
  if (part == 5) send(w, 4, w->sb_pos);
}
