/*
 * Keeps the platform layer's windows: creates, destroys, places, stacks and focuses them and
 * builds their pixels into frames. Windows live in numbered slots reached by handle through
 * plat_w; top-levels stand bottom first in state.tops, children in their parent's list. Changes
 * record a damaged rectangle on the top-level, which plat_win_frame or plat_present later composes
 * from the window surfaces. plat_init must succeed before a window can be made. Sending a message
 * runs handlers that may destroy the window, so code that goes on using it looks it up again by
 * handle.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/msg_own.h"
#include "toolkit/platform/plat_draw.h"
#include "toolkit/platform/plat_font.h"
#include "toolkit/platform/plat_internal.h"
#include "toolkit/platform/plat_msg.h"

PlatState plat_g;

namespace {
PlatState& state = plat_g;

// Deletes the slot's window and steps the generation, so handles made with the old one stop
// matching. The step runs from 1 to 65535 and skips 0: 1 % 65535 + 1 gives 2, and 65535 % 65535 +
// 1 gives 1 again.
void release_slot(uint32_t idx) {
  state.wins[idx].reset();
  state.gens[idx] = static_cast<uint16_t>(state.gens[idx] % 0xFFFF + 1);
  state.free_slots.push_back(idx);
}

// Clears what the shared state still holds for a window: grab, activation, stacking entry, timers
// and focus. If no form is active afterwards, the topmost shown TopLevel becomes active; popups
// are passed over. plat_win_show calls this with 0, which no window has as its handle, just to
// make that choice.
void forget(PlatWin id) {
  if (state.grab == id) state.grab = 0;
  if (state.active == id) state.active = 0;
  if (state.sb_win == id) state.sb_win = 0;
  state.tops.erase(std::remove(state.tops.begin(), state.tops.end(), id), state.tops.end());
  state.timers.erase(std::remove_if(state.timers.begin(), state.timers.end(),
                                    [&](const PlatTimer& t) { return t.win == id; }),
                     state.timers.end());
  for (auto& w : state.wins)
    if (w && w->focus == id) w->focus = 0;
  if (state.active == 0)
    for (auto it = state.tops.rbegin(); it != state.tops.rend(); ++it) {
      PlatWindow* t = plat_w(*it);
      if (t && t->shown && t->kind == PlatKind::TopLevel) {
        state.active = *it;
        break;
      }
    }
}

// px, py is the frame position of the parent's client area. The clip shrinks on the way down, so a
// child cannot paint outside the client areas that hold it. The window's own surface goes first
// and its children follow in list order, so later siblings cover earlier ones.
void compose_child(PlatWindow* c, PlatSurface* frame, PlatRect clip, int px, int py) {
  if (!c->shown) return;
  int ox = px + c->r.x, oy = py + c->r.y;
  PlatRect outer = plat_rect_intersect(clip, {ox, oy, c->r.w, c->r.h});
  if (outer.w <= 0 || outer.h <= 0) return;
  if (c->style & PLAT_SUNKEN_EDGE) plat_draw_bevel(frame, outer, {ox, oy, c->r.w, c->r.h}, true);
  if (c->sb_visible) plat_vscroll_draw(c, frame, outer, ox, oy);
  PlatRect cr = plat_client_rect(c);
  PlatRect cclip = plat_rect_intersect(outer, {ox + cr.x, oy + cr.y, cr.w, cr.h});
  if (PlatSurface* s = plat_surface_of(c)) plat_blit(frame, cclip, ox + cr.x, oy + cr.y, s, plat_surface_rect(s));
  for (PlatWin k : c->children)
    if (PlatWindow* kw = plat_w(k)) compose_child(kw, frame, cclip, ox + cr.x, oy + cr.y);
}

void compose(PlatWindow* t) {
  if (!t->frame) t->frame = plat_surface_new(t->r.w, t->r.h);
  // Compare before resizing: afterwards the sizes are equal and the need for a whole redraw would
  // be missed.
  if (t->frame->w != t->r.w || t->frame->h != t->r.h) t->full = true;
  plat_surface_resize(t->frame, t->r.w, t->r.h);
  PlatRect all = plat_surface_rect(t->frame);
  PlatRect clip = t->full ? all : plat_rect_intersect(all, t->damage);
  PlatRect strip{0, 0, t->r.w, PLAT_MENUBAR_H};
  if (t->menu) {
    PlatRect s = plat_rect_intersect(clip, strip);
    if (s.w > 0 && s.h > 0) {
      // The bar is drawn whole: what it covers is shown again.
      plat_menu_bar_draw(t, t->frame);
      // Widen the clip to take in the whole bar. For a form 300 wide with damage {50, 10, 20,
      // 100}, the corners become 0, 0 and 300, max(110, PLAT_MENUBAR_H). Client pixels caught by
      // the wider clip are then blitted again below.
      int x0 = std::min(clip.x, 0), y0 = std::min(clip.y, 0);
      int x1 = std::max(clip.x + clip.w, t->r.w), y1 = std::max(clip.y + clip.h, static_cast<int>(PLAT_MENUBAR_H));
      clip = plat_rect_intersect(all, {x0, y0, x1 - x0, y1 - y0});
    }
  }
  // Store the widened rectangle, since plat_present hands t->damage to the backend after this
  // returns.
  t->damage = clip;
  PlatRect cr = plat_client_rect(t);
  PlatRect cclip = plat_rect_intersect(clip, cr);
  if (cclip.w > 0 && cclip.h > 0)
    if (PlatSurface* s = plat_surface_of(t)) plat_blit(t->frame, cclip, cr.x, cr.y, s, plat_surface_rect(s));
  if (cclip.w > 0 && cclip.h > 0)
    for (PlatWin k : t->children)
      if (PlatWindow* kw = plat_w(k)) compose_child(kw, t->frame, cclip, cr.x, cr.y);
  // A top-level's own scroll bar (a long table form) is part of its frame.
  if (t->sb_visible) plat_vscroll_draw(t, t->frame, clip, 0, 0);
  t->dirty = false;
  t->full = false;
}

// Kinds whose surface is made on first use by plat_surface_of; resize_surface makes the others at
// once.
bool lazy_surface(PlatKind k) { return k == PlatKind::TopLevel || k == PlatKind::Child; }

void resize_surface(PlatWindow* w) {
  PlatRect cr = plat_client_rect(w);
  if (!w->surface) {
    // One not made yet is all button face: made later at the new size, it
    // is the same.
    if (!lazy_surface(w->kind)) plat_surface_of(w);
  } else if (cr.w != w->surface->w || cr.h != w->surface->h) {
    int ow = w->surface->w, oh = w->surface->h;
    plat_surface_resize(w->surface, cr.w, cr.h);
    uint32_t face = plat_syscolor(PlatSysColor::ButtonFace);
    PlatRect all = plat_surface_rect(w->surface);
    // Paint just the strips gained by growing. From 100x50 to 120x60 the first fill covers x 100
    // to 119 and the second y 50 to 59; the excess width and height are clipped by all. When the
    // window shrinks, both rectangles lie outside and nothing is filled.
    plat_fill_rect(w->surface, all, {ow, 0, cr.w, cr.h}, face);
    plat_fill_rect(w->surface, all, {0, oh, cr.w, cr.h}, face);
  }
}

// Finds the deepest window under the point. It first claims the point for w, then tries the menu
// bar, the scroll bar and the border in that order, and descends only from the client area. A
// child that is hit overwrites both results.
void hit_in(PlatWindow* w, PlatPoint local, PlatWin* found, PlatHit* hit) {
  // local: in w's outer coordinates
  PlatRect cr = plat_client_rect(w);
  *found = w->id;
  if (w->menu && plat_is_top(w->kind) && local.y < cr.y) {
    *hit = PlatHit::Menu;
    return;
  }
  if (w->sb_visible && plat_rect_contains(plat_vscroll_rect(w), local.x, local.y)) {
    *hit = PlatHit::ScrollBar;
    return;
  }
  if (!plat_rect_contains(cr, local.x, local.y)) {
    *hit = PlatHit::Border;
    return;
  }
  *hit = PlatHit::Client;
  PlatPoint in{local.x - cr.x, local.y - cr.y};
  // Children are drawn first to last, so the search runs backwards to meet the uppermost one
  // first. A hidden or disabled child is skipped, and the point falls to a sibling beneath it or
  // to w itself.
  for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
    PlatWindow* c = plat_w(*it);
    if (!c || !c->shown || !c->enabled || !plat_rect_contains(c->r, in.x, in.y)) continue;
    hit_in(c, {in.x - c->r.x, in.y - c->r.y}, found, hit);
    return;
  }
}
}  // namespace


// Walks up to the enclosing TopLevel or Popup, w itself included. Gives null for null input or
// when the parent chain breaks.
PlatWindow* plat_top_of(PlatWindow* w) {
  while (w && !plat_is_top(w->kind)) w = plat_w(w->parent);
  return w;
}

bool plat_is_control(PlatKind k) { return k != PlatKind::TopLevel && k != PlatKind::Popup && k != PlatKind::Child; }
bool plat_is_top(PlatKind k) { return k == PlatKind::TopLevel || k == PlatKind::Popup; }

// Makes the surface on first use, at the current client size and filled with button face. This is
// why resize_surface may leave a missing surface alone.
PlatSurface* plat_surface_of(PlatWindow* w) {
  if (!w->surface) {
    PlatRect cr = plat_client_rect(w);
    w->surface = plat_surface_new(cr.w, cr.h);
    plat_fill_rect(w->surface, plat_surface_rect(w->surface), plat_surface_rect(w->surface),
                   plat_syscolor(PlatSysColor::ButtonFace));
  }
  return w->surface;
}

// The client area in the window's own outer coordinates. A menu bar counts only on top-levels and
// a sunken edge only on the other kinds; a visible scroll bar then takes its width from the right.
// Tiny windows end at size 0, not below.
PlatRect plat_client_rect(const PlatWindow* w) {
  PlatRect r{0, 0, w->r.w, w->r.h};
  if (plat_is_top(w->kind)) {
    if (w->menu) r.y = PLAT_MENUBAR_H, r.h -= PLAT_MENUBAR_H;
  } else if (w->style & PLAT_SUNKEN_EDGE) {
    r = {PLAT_EDGE, PLAT_EDGE, r.w - 2 * PLAT_EDGE, r.h - 2 * PLAT_EDGE};
  }
  if (w->sb_visible) r.w -= PLAT_VSCROLL_W;
  r.w = std::max(r.w, 0);
  r.h = std::max(r.h, 0);
  return r;
}

// Adds up client offsets through the parents. A top-level's rectangle is already in screen
// coordinates, which ends the recursion.
PlatPoint plat_client_origin_screen(const PlatWindow* w) {
  PlatRect cr = plat_client_rect(w);
  PlatPoint p{w->r.x + cr.x, w->r.y + cr.y};
  if (!plat_is_top(w->kind))
    if (PlatWindow* parent = plat_w(w->parent)) {
      PlatPoint o = plat_client_origin_screen(parent);
      p.x += o.x, p.y += o.y;
    }
  return p;
}

void plat_dirty(PlatWindow* w) {
  if (w) plat_dirty_rect(w, {0, 0, w->r.w, w->r.h});
}

// r is in w's outer coordinates and is moved up level by level. A window cut off from its
// top-level is ignored, as is an empty rectangle. Damage is one bounding box, not a list, so two
// distant small changes also redraw what lies between them.
void plat_dirty_rect(PlatWindow* w, PlatRect r) {
  // Into the top-level's frame coordinates.
  PlatWindow* c = w;
  while (c && !plat_is_top(c->kind)) {
    PlatWindow* p = plat_w(c->parent);
    if (!p) return;
    PlatRect pcr = plat_client_rect(p);
    r.x += c->r.x + pcr.x, r.y += c->r.y + pcr.y;
    c = p;
  }
  if (!c || r.w <= 0 || r.h <= 0) return;
  if (!c->dirty) {
    c->damage = r;
  } else if (!c->full) {
    // Union by corners: {10, 10, 20, 20} and {50, 40, 10, 10} give corners 10, 10 and 60, 50,
    // stored as {10, 10, 50, 40}.
    int x0 = std::min(r.x, c->damage.x), y0 = std::min(r.y, c->damage.y);
    int x1 = std::max(r.x + r.w, c->damage.x + c->damage.w), y1 = std::max(r.y + r.h, c->damage.y + c->damage.h);
    c->damage = {x0, y0, x1 - x0, y1 - y0};
  }
  c->dirty = true;
}

// Grabs nest by counting, and the backend hears only of changes between none and some. On, on,
// off, off calls it at the first and the last step; a surplus off leaves the count at 0. The
// backend may lack grab_pointer.
void plat_pointer_grab(bool on) {
  int before = state.pointer_grabs;
  state.pointer_grabs = std::max(0, state.pointer_grabs + (on ? 1 : -1));
  if (state.up && state.be->grab_pointer && (before == 0) != (state.pointer_grabs == 0))
    state.be->grab_pointer(state.pointer_grabs > 0);
}

namespace {
const PlatBackendOps* g_x11_ops = nullptr;
}  // namespace

// Must run before plat_init asks for the X11 backend; while the pointer is null that request
// fails.
void plat_backend_x11_set(const PlatBackendOps* ops) { g_x11_ops = ops; }

// Starts the layer, shutting down a running one first. The shared state is filled in only after
// the backend has opened and, for X11, the font is there, so a failed start leaves the layer down.
bool plat_init(const PlatConfig& cfg) {
  if (state.up) plat_shutdown();
  const PlatBackendOps* be = cfg.backend == PlatBackend::X11 ? g_x11_ops : &plat_headless_ops;
  if (!be) {
    std::fprintf(stderr, "%s\n", msg_own("plat.no_x11"));
    return false;
  }
  if (!be->open(cfg)) return false;
  if (cfg.backend == PlatBackend::X11 && !plat_font_ready()) {
    // Without the font every text would be invisible.
    std::fprintf(stderr, "%s\n", msg_own("plat.no_font"));
    // The backend is already open here, and state.up is still false, so plat_shutdown would not
    // close it.
    be->close();
    return false;
  }
  state.cfg = cfg;
  state.be = be;
  state.up = true;
  state.quit = false;
  state.quit_code = 0;
  state.cursor = PlatCursor::Arrow;
  state.pointer = {0, 0};
  return true;
}

void plat_shutdown() {
  if (!state.up) return;
  // Walk a copy, because destroying a window erases it from state.tops. An owned window may be
  // gone by its turn; destroying its stale handle then does nothing.
  std::vector<PlatWin> tops = state.tops;
  for (PlatWin t : tops) plat_win_destroy(t);
  plat_menu_shutdown();
  state.be->close();
  // Windows destroyed inside a running handler still hold their slots; free them before the slot
  // tables move to the new state.
  for (uint32_t idx : state.to_release) release_slot(idx);
  // Slots and generations stay, so handles from before stay stale.
  PlatState next;
  next.wins.swap(state.wins);
  next.gens.swap(state.gens);
  next.free_slots.swap(state.free_slots);
  for (auto& w : next.wins) w.reset();
  state = std::move(next);
}

bool plat_is_up() { return state.up; }
PlatBackend plat_backend() { return state.cfg.backend; }

int plat_metric(PlatMetric m) {
  int w = 0, h = 0;
  if (state.up) state.be->screen_size(&w, &h);
  switch (m) {
    case PlatMetric::ScreenW: return w;
    case PlatMetric::ScreenH: return h;
    case PlatMetric::VScrollW: return PLAT_VSCROLL_W;
    case PlatMetric::MenuBarH: return PLAT_MENUBAR_H;
    case PlatMetric::CaptionH: return 0;
    case PlatMetric::MouseButtons: return 3;
  }
  return 0;
}

void plat_beep() {
  if (state.up) state.be->beep();
}

int64_t plat_now_ms() { return state.up ? state.be->now_ms() : 0; }

// Returns 0 when the layer is down, when a kind that is not a top-level has no live parent, or
// when the slots run out. For a top-level, parent is just the owner: r is in screen coordinates
// and the window joins state.tops.
PlatWin plat_win_create(PlatKind kind, PlatWin parent, PlatRect r, uint32_t style, int ctl_id, const char* text) {
  if (!state.up) return 0;
  PlatWindow* pw = plat_w(parent);
  if (!plat_is_top(kind) && !pw) return 0;
  uint32_t idx;
  if (!state.free_slots.empty()) {
    idx = state.free_slots.back();
    state.free_slots.pop_back();
  } else {
    // idx + 1 has to fit the low 16 bits of the handle, so the highest index is 0xFFFE.
    if (state.wins.size() >= 0xFFFF) return 0;
    idx = static_cast<uint32_t>(state.wins.size());
    state.wins.emplace_back();
    state.gens.push_back(1);
  }
  state.wins[idx] = std::make_unique<PlatWindow>();
  PlatWindow* w = state.wins[idx].get();
  // Slot 0 in generation 1 gives 0x00010001. Neither half can be 0, so 0 is free to mean no
  // window.
  w->id = (uint32_t(state.gens[idx]) << 16) | (idx + 1);
  w->kind = kind;
  w->parent = plat_is_top(kind) ? 0 : parent;
  // The owner is kept for top-levels too: destroying it takes them along, and raising it raises
  // its owned forms.
  w->owner = parent;
  w->r = {r.x, r.y, std::max(r.w, 0), std::max(r.h, 0)};
  w->style = style;
  w->enabled = !(style & PLAT_DISABLED);
  w->ctl_id = ctl_id;
  w->text = text ? text : "";
  w->font = plat_font_default();
  resize_surface(w);
  if (plat_is_top(kind)) {
    state.tops.push_back(w->id);
    state.be->top_create(w->id);
  } else {
    pw->children.push_back(w->id);
  }
  if (plat_is_control(kind)) plat_ctl_init(w);
  PlatWin id = w->id;
  if (style & PLAT_VISIBLE) plat_win_show(id, true);
  return id;
}

// Tears down in a fixed order: mark dead, tell the backend and the menus, send Destroy, then take
// children and owned windows, and free the pixels last. The handler is called directly because the
// handle no longer resolves once dead is set. Its own Destroy handler can therefore still find the
// children alive.
void plat_win_destroy(PlatWin id) {
  PlatWindow* w = plat_w(id);
  if (!w) return;
  w->dead = true;  // no call reaches it any more, nor its second destroy
  bool was_shown = w->shown;
  w->shown = false;
  if (was_shown) plat_dirty(w);
  if (plat_is_top(w->kind)) state.be->top_destroy(id);
  plat_menu_window_gone(id);
  if (plat_is_control(w->kind)) plat_ctl_destroyed(w);
  // The window's own Destroy, then its children's.
  if (w->proc) {
    PlatMsg m = plat_msg_make(id, PlatMsgKind::Destroy);
    // While depth is above 0, windows destroyed by the handler keep their slots until
    // plat_release_pending.
    state.depth++;
    w->proc(m, w->user);
    state.depth--;
  }
  std::vector<PlatWin> kids = w->children;
  for (PlatWin k : kids) plat_win_destroy(k);
  // Popups owned by the window go with it.
  std::vector<PlatWin> tops = state.tops;
  for (PlatWin t : tops)
    if (PlatWindow* tw = plat_w(t); tw && tw->owner == id) plat_win_destroy(t);
  if (PlatWindow* p = plat_w(w->parent)) p->children.erase(std::remove(p->children.begin(), p->children.end(), id), p->children.end());
  forget(id);
  plat_surface_free(w->surface);
  plat_surface_free(w->frame);
  w->surface = w->frame = nullptr;
  uint32_t idx = (id & 0xFFFF) - 1;
  // Inside a handler, callers further up the stack may still hold a pointer to this window, so the
  // object is kept and its slot queued for plat_release_pending.
  if (state.depth > 0)
    state.to_release.push_back(idx);
  else
    release_slot(idx);
}

// To be called once handlers have returned; while one is still running it leaves the queue as it
// is.
void plat_release_pending() {
  if (state.depth > 0 || state.to_release.empty()) return;
  std::vector<uint32_t> r;
  r.swap(state.to_release);
  for (uint32_t idx : r) release_slot(idx);
}

bool plat_win_valid(PlatWin w) { return plat_w(w) != nullptr; }

PlatKind plat_win_kind(PlatWin w) {
  PlatWindow* p = plat_w(w);
  return p ? p->kind : PlatKind::Child;
}

PlatWin plat_win_parent(PlatWin w) {
  PlatWindow* p = plat_w(w);
  return p ? p->parent : 0;
}

int plat_win_ctl_id(PlatWin w) {
  PlatWindow* p = plat_w(w);
  return p ? p->ctl_id : 0;
}

void plat_win_set_proc(PlatWin w, PlatProc proc, void* user) {
  if (PlatWindow* p = plat_w(w)) p->proc = proc, p->user = user;
}

void plat_ctl_set_filter(PlatWin w, PlatFilter filter, void* user) {
  if (PlatWindow* p = plat_w(w)) p->filter = filter, p->filter_user = user;
}

bool plat_ctl_has_filter(PlatWin w) {
  PlatWindow* p = plat_w(w);
  return p && p->filter;
}

// Places the window in its parent's client coordinates, or on the screen for a top-level. Negative
// sizes are stored as 0. Size is sent only when the size differs, after the surface has the new
// size, so a handler can draw at once.
void plat_win_move(PlatWin id, PlatRect r, bool repaint) {
  PlatWindow* w = plat_w(id);
  if (!w) return;
  bool resized = r.w != w->r.w || r.h != w->r.h;
  w->r = {r.x, r.y, std::max(r.w, 0), std::max(r.h, 0)};
  resize_surface(w);
  plat_dirty(w);
  // The parent is marked whole, which also covers the place the window has left.
  if (PlatWindow* p = plat_w(w->parent)) plat_dirty(p);
  if (plat_is_top(w->kind)) state.be->top_update(id);
  if (plat_is_control(w->kind)) plat_ctl_draw(w);
  if (resized) {
    PlatRect cr = plat_client_rect(w);
    plat_send(plat_msg_make(id, PlatMsgKind::Size, cr.w, cr.h));
  }
  // The Size handler may have destroyed the window, so look it up again before touching it.
  if ((w = plat_w(id)) && (repaint || resized)) w->invalid = true;
}

PlatRect plat_win_rect(PlatWin w) {
  PlatWindow* p = plat_w(w);
  return p ? p->r : PlatRect{0, 0, 0, 0};
}

PlatRect plat_win_rect_screen(PlatWin id) {
  PlatWindow* w = plat_w(id);
  if (!w) return {0, 0, 0, 0};
  if (plat_is_top(w->kind)) return w->r;
  PlatWindow* p = plat_w(w->parent);
  PlatPoint o = p ? plat_client_origin_screen(p) : PlatPoint{0, 0};
  return {o.x + w->r.x, o.y + w->r.y, w->r.w, w->r.h};
}

void plat_win_client_size(PlatWin id, int* cw, int* ch) {
  PlatWindow* w = plat_w(id);
  PlatRect cr = w ? plat_client_rect(w) : PlatRect{0, 0, 0, 0};
  if (cw) *cw = cr.w;
  if (ch) *ch = cr.h;
}

// The frame has no borders of its own, so the width stays as it is and just the menu bar adds
// height.
void plat_adjust_outer(int*, int* h, bool has_menu) {
  if (has_menu && h) *h += PLAT_MENUBAR_H;
}

// Does nothing if the state is already as asked. A shown top-level is raised, but only a TopLevel
// becomes active, so opening a menu or list leaves the form active. Paint is not sent here; the
// invalid flag makes plat_win_update send it.
void plat_win_show(PlatWin id, bool show) {
  PlatWindow* w = plat_w(id);
  if (!w || w->shown == show) return;
  w->shown = show;
  w->minimized = false;
  plat_dirty(w);
  if (PlatWindow* p = plat_w(w->parent)) plat_dirty(p);
  if (plat_is_top(w->kind)) {
    if (show) {
      plat_win_raise(id);
      if (w->kind == PlatKind::TopLevel) state.active = id;
    } else if (state.active == id) {
      state.active = 0;
      // No window has handle 0, so this only picks the next active form. The hidden one is out of
      // the choice because shown is already false.
      forget(0);
    }
    state.be->top_update(id);
  }
  if (show) w->invalid = true;
  if (!show && state.grab == id) state.grab = 0;
}

// True when the window and its parents up to the top-level are shown and none is minimized. Being
// covered by other windows does not count.
bool plat_win_visible(PlatWin id) {
  for (PlatWindow* w = plat_w(id); w; w = plat_w(w->parent)) {
    if (!w->shown || w->minimized) return false;
    if (plat_is_top(w->kind)) return true;
  }
  return false;
}

namespace {
// Sends Paint to invalid windows, parent before children. A hidden window stops the descent and
// keeps its flag for when it is shown.
void update_tree(PlatWin id) {
  PlatWindow* w = plat_w(id);
  if (!w || !w->shown) return;
  if (w->invalid) {
    // Clear the flag before sending, so that an invalidate made by the Paint handler lasts until
    // the next update.
    w->invalid = false;
    plat_send(plat_msg_make(id, PlatMsgKind::Paint));
  }
  if (!(w = plat_w(id))) return;
  // Copied, since a child's handler may add or destroy siblings during the walk.
  std::vector<PlatWin> kids = w->children;
  for (PlatWin k : kids) update_tree(k);
}
}  // namespace

void plat_win_update(PlatWin id) { update_tree(id); }

void plat_win_invalidate(PlatWin id) {
  if (PlatWindow* w = plat_w(id)) w->invalid = true;
}

void plat_win_set_text(PlatWin id, const char* text) {
  PlatWindow* w = plat_w(id);
  if (!w) return;
  w->text = text ? text : "";
  if (plat_is_top(w->kind)) state.be->top_update(id);
  if (w->kind == PlatKind::Edit) {
    // The old caret may lie past the end of the new text, so caret and anchor both move to the
    // end.
    w->ctl.caret = w->ctl.anchor = static_cast<int>(w->text.size());
    w->ctl.scroll = 0;
  }
  if (plat_is_control(w->kind)) plat_ctl_draw(w);
}

// Copies at most cap - 1 bytes and ends them with a zero: "Cancel" with cap 4 gives "Can" and
// returns 3. A stale handle gives an empty string; a null buf or a cap of 0 writes nothing.
size_t plat_win_get_text(PlatWin id, char* buf, size_t cap) {
  PlatWindow* w = plat_w(id);
  if (!buf || cap == 0) return 0;
  size_t n = w ? std::min(w->text.size(), cap - 1) : 0;
  if (n) std::memcpy(buf, w->text.data(), n);
  buf[n] = 0;
  return n;
}

void plat_win_enable(PlatWin id, bool enable) {
  PlatWindow* w = plat_w(id);
  if (!w || w->enabled == enable) return;
  w->enabled = enable;
  if (!enable && plat_focus() == id) {
    // The focus is simply dropped: no KillFocus is sent from here and no other control takes it.
    if (PlatWindow* t = plat_top_of(w)) t->focus = 0;
  }
  if (plat_is_control(w->kind)) plat_ctl_draw(w);
  plat_dirty(w);
}

bool plat_win_enabled(PlatWin id) {
  PlatWindow* w = plat_w(id);
  return w && w->enabled;
}

// Focus is stored per top-level, so a form gets its own back when it is active again. Focusing
// inside a TopLevel also makes it active, even if the focus does not change; focusing inside a
// Popup leaves the active form as it was.
void plat_win_focus(PlatWin id) {
  PlatWindow* w = plat_w(id);
  if (!w) return;
  PlatWindow* t = plat_top_of(w);
  if (!t) return;
  PlatWin old = t->focus;
  if (t->kind == PlatKind::TopLevel) state.active = t->id;
  if (old == id) return;
  // Set before the messages, so a handler asking for the focus gets the new one.
  t->focus = id;
  if (plat_w(old)) plat_send(plat_msg_make(old, PlatMsgKind::KillFocus));
  // The KillFocus handler may have destroyed the new window, hence the second check.
  if (plat_w(id)) plat_send(plat_msg_make(id, PlatMsgKind::SetFocus));
}

PlatWin plat_focus() {
  PlatWindow* t = plat_w(state.active);
  return t && plat_w(t->focus) ? t->focus : 0;
}

PlatWin plat_active() { return plat_w(state.active) ? state.active : 0; }

// Moves the window to the top of its group. In state.tops ordinary forms come first, then
// always-on-top forms, then popups: raising A in [A, B, T, P], with T on top and P a popup, gives
// [B, A, T, P]. A child goes to the end of its parent's list.
void plat_win_raise(PlatWin id) {
  PlatWindow* w = plat_w(id);
  if (!w) return;
  std::vector<PlatWin>& list = plat_is_top(w->kind) ? state.tops : plat_w(w->parent)->children;
  list.erase(std::remove(list.begin(), list.end(), id), list.end());
  // Always-on-top forms and popups stay above ordinary forms.
  auto above = [](PlatWin x) {
    PlatWindow* p = plat_w(x);
    return p && (p->kind == PlatKind::Popup || (p->style & PLAT_ALWAYS_ON_TOP));
  };
  auto pos = list.end();
  if (plat_is_top(w->kind) && !above(id))
    pos = std::find_if(list.begin(), list.end(), above);
  else if (w->kind == PlatKind::TopLevel)
    pos = std::find_if(list.begin(), list.end(), [](PlatWin x) {
      PlatWindow* p = plat_w(x);
      return p && p->kind == PlatKind::Popup;
    });
  list.insert(pos, id);
  plat_dirty(w);
  if (plat_is_top(w->kind)) state.be->top_update(id);
  // Owned forms stay above their owner, in their own order.
  if (w->kind == PlatKind::TopLevel) {
    // Collected first, because the raises below reorder state.tops. Raising in the order found
    // keeps their relative order, and the recursion carries along forms owned by these.
    std::vector<PlatWin> owned;
    for (PlatWin t : state.tops)
      if (PlatWindow* o = plat_w(t); o && o != w && o->kind == PlatKind::TopLevel && o->owner == id) owned.push_back(t);
    for (PlatWin t : owned) plat_win_raise(t);
  }
}

void plat_win_minimize(PlatWin id) {
  PlatWindow* w = plat_w(id);
  if (!w || !plat_is_top(w->kind)) return;
  w->minimized = true;
  state.be->top_update(id);
}

void plat_win_set_font(PlatWin id, PlatFont f) {
  PlatWindow* w = plat_w(id);
  // A font of height 0 is refused and the old one stays.
  if (!w || !plat_font_height(f)) return;
  w->font = f;
}

PlatFont plat_win_font(PlatWin id) {
  PlatWindow* w = plat_w(id);
  return w ? w->font : 0;
}

// Returns the full count even beyond cap: with 5 windows and cap 3 it fills three entries and
// returns 5, so a null out can be used to count. Parent 0 lists the top-levels, bottom first.
int plat_win_children(PlatWin parent, PlatWin* out, int cap) {
  const std::vector<PlatWin>* list = &state.tops;
  if (parent) {
    PlatWindow* p = plat_w(parent);
    if (!p) return 0;
    list = &p->children;
  }
  int n = 0;
  for (PlatWin c : *list) {
    if (!plat_w(c)) continue;
    if (n < cap && out) out[n] = c;
    n++;
  }
  return n;
}

PlatPoint plat_to_client(PlatWin id, PlatPoint s) {
  PlatWindow* w = plat_w(id);
  if (!w) return s;
  PlatPoint o = plat_client_origin_screen(w);
  return {s.x - o.x, s.y - o.y};
}

PlatPoint plat_to_screen(PlatWin id, PlatPoint c) {
  PlatWindow* w = plat_w(id);
  if (!w) return c;
  PlatPoint o = plat_client_origin_screen(w);
  return {c.x + o.x, c.y + o.y};
}

PlatPoint plat_pointer_pos() { return state.pointer; }

// The topmost shown window containing the point decides the result. If it is disabled the answer
// is 0 and Nowhere, so a disabled form still blocks those beneath it, unlike a disabled child.
PlatWin plat_hit_test(PlatPoint s, PlatHit* hit) {
  PlatHit h = PlatHit::Nowhere;
  PlatWin found = 0;
  for (auto it = state.tops.rbegin(); it != state.tops.rend(); ++it) {
    PlatWindow* t = plat_w(*it);
    if (!t || !t->shown || t->minimized || !plat_rect_contains(t->r, s.x, s.y)) continue;
    if (t->enabled) hit_in(t, {s.x - t->r.x, s.y - t->r.y}, &found, &h);
    break;
  }
  if (hit) *hit = h;
  return found;
}

// Marks the window dirty in advance, as the caller is expected to draw. Drawing done after a later
// compose needs plat_surface_touched to become visible.
PlatSurface* plat_win_surface(PlatWin id) {
  PlatWindow* w = plat_w(id);
  if (!w) return nullptr;
  plat_dirty(w);
  return plat_surface_of(w);
}

void plat_surface_touched(PlatWin id) {
  if (PlatWindow* w = plat_w(id)) plat_dirty(w);
}

// r is in client coordinates; it is cut to the client area and moved into outer coordinates for
// plat_dirty_rect, which drops an empty result.
void plat_surface_touched_rect(PlatWin id, PlatRect r) {
  PlatWindow* w = plat_w(id);
  if (!w) return;
  PlatRect cr = plat_client_rect(w);
  r = plat_rect_intersect(r, {0, 0, cr.w, cr.h});
  plat_dirty_rect(w, {r.x + cr.x, r.y + cr.y, r.w, r.h});
}

// Accepts a child as well and gives the frame of its top-level, composing first when something
// changed. The frame belongs to the window and is freed with it.
const PlatSurface* plat_win_frame(PlatWin id) {
  PlatWindow* t = plat_top_of(plat_w(id));
  if (!t) return nullptr;
  if (t->dirty || !t->frame) compose(t);
  return t->frame;
}

void plat_screen_compose(PlatSurface* out) {
  if (!out) return;
  PlatRect all = plat_surface_rect(out);
  plat_fill_rect(out, all, all, plat_syscolor(PlatSysColor::Desktop));
  // Bottom to top, so higher windows paint over lower ones.
  for (PlatWin t : state.tops) {
    PlatWindow* w = plat_w(t);
    if (!w || !w->shown || w->minimized) continue;
    const PlatSurface* f = plat_win_frame(t);
    plat_blit(out, all, w->r.x, w->r.y, f, plat_surface_rect(f));
  }
}

void plat_present() {
  // Without a screen (headless) frames are composed when asked for.
  if (!state.up || !state.be->present) return;
  // Leave early when nothing changed, before copying the list.
  bool any = false;
  for (PlatWin t : state.tops)
    if (PlatWindow* w = plat_w(t); w && w->dirty) any = true;
  if (!any) return;
  std::vector<PlatWin> tops = state.tops;
  for (PlatWin t : tops) {
    PlatWindow* w = plat_w(t);
    if (!w || !w->dirty) continue;
    compose(w);
    // A hidden window is composed too, which clears its dirty flag, but is not sent to the
    // backend.
    if (w->shown && w->damage.w > 0 && w->damage.h > 0) state.be->present(t, w->frame, &w->damage, 1);
  }
}

void plat_cursor_set(PlatCursor c) {
  state.cursor = c;
  if (state.up) state.be->set_cursor(c);
}

PlatCursor plat_cursor() { return state.cursor; }

// A second call with the same window and id restarts that timer instead of adding one. The
// interval is at least 1 ms: 0 set at time 1000 is due at 1001. Destroying the window removes its
// timers.
void plat_timer_set(PlatWin w, int id, int ms) {
  if (!plat_w(w)) return;
  ms = std::max(ms, 1);
  int64_t due = plat_now_ms() + ms;
  for (PlatTimer& t : state.timers)
    if (t.win == w && t.id == id) {
      t.ms = ms, t.due = due;
      return;
    }
  state.timers.push_back({w, id, ms, due});
}

void plat_timer_kill(PlatWin w, int id) {
  state.timers.erase(std::remove_if(state.timers.begin(), state.timers.end(),
                                    [&](const PlatTimer& t) { return t.win == w && t.id == id; }),
                     state.timers.end());
}

void plat_vscroll_set(PlatWin id, bool visible, int min, int max, int page, int pos) {
  PlatWindow* w = plat_w(id);
  if (!w) return;
  bool was = w->sb_visible;
  w->sb_visible = visible;
  w->sb_min = min;
  // Raise max to min first, since std::clamp needs ordered bounds: min 0, max -5, pos 3 gives max
  // 0 and pos 0.
  w->sb_max = std::max(min, max);
  w->sb_page = std::max(page, 0);
  w->sb_pos = std::clamp(pos, w->sb_min, w->sb_max);
  plat_dirty(w);
  if (was != visible) {
    // Showing or hiding the bar changes the client width. sb_visible must be set by now, as
    // plat_client_rect reads it to size the surface and the Size message.
    resize_surface(w);
    PlatRect cr = plat_client_rect(w);
    plat_send(plat_msg_make(id, PlatMsgKind::Size, cr.w, cr.h));
    if ((w = plat_w(id))) w->invalid = true;
  }
}

void plat_vscroll_get(PlatWin id, int* min, int* max, int* page, int* pos) {
  PlatWindow* w = plat_w(id);
  if (min) *min = w ? w->sb_min : 0;
  if (max) *max = w ? w->sb_max : 0;
  if (page) *page = w ? w->sb_page : 0;
  if (pos) *pos = w ? w->sb_pos : 0;
}

bool plat_vscroll_visible(PlatWin id) {
  PlatWindow* w = plat_w(id);
  return w && w->sb_visible;
}

// info must not be null. The title points into the window's own text, so use or copy it before the
// text changes or the window goes.
bool plat_top_info(PlatWin id, PlatTopInfo* info) {
  PlatWindow* w = plat_w(id);
  if (!w || !plat_is_top(w->kind)) return false;
  info->outer = w->r;
  info->visible = w->shown && !w->minimized;
  info->popup = w->kind == PlatKind::Popup;
  info->always_on_top = w->style & PLAT_ALWAYS_ON_TOP;
  info->title = w->text.c_str();
  // The owner may be a control; what is reported is the top-level holding it.
  PlatWindow* o = plat_top_of(plat_w(w->owner));
  info->owner = o && o != w ? o->id : 0;
  return true;
}

int plat_top_order(PlatWin* out, int cap) { return plat_win_children(0, out, cap); }

// Returns a pointer into the active window's text, with the same lifetime as the title from
// plat_top_info, or an empty string when no window is active.
const char* plat_active_title() {
  for (auto it = state.tops.rbegin(); it != state.tops.rend(); ++it) {
    PlatWindow* w = plat_w(*it);
    if (w && w->shown && w->kind == PlatKind::TopLevel && *it == state.active) return w->text.c_str();
  }
  PlatWindow* w = plat_w(state.active);
  return w ? w->text.c_str() : "";
}
