// The X11 backend over Xlib: one X window per top-level (popups without
// frame, override-redirect), finished pixels put as images, input turned
// into the core's raw input in screen coordinates.
#include "toolkit/platform/x11/plat_x11.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <sys/select.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "toolkit/platform/plat_backend.h"
#include "toolkit/platform/plat_draw.h"
#include "toolkit/platform/plat_win.h"

namespace {

struct Top {
  PlatWin id;
  Window xw;
  PlatRect r;
  bool mapped;
  bool popup;
};

Display* dpy = nullptr;
int scr = 0;
Window root = 0;
Visual* visual = nullptr;
int depth = 0;
GC gc = nullptr;
Atom wm_protocols, wm_delete, net_state, net_state_above;
Cursor cursors[7];
PlatCursor current = PlatCursor::Arrow;
std::vector<Top> tops;
int64_t last_check = 0;

int64_t mono_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

Top* find(PlatWin id) {
  for (Top& t : tops)
    if (t.id == id) return &t;
  return nullptr;
}

Top* find_x(Window xw) {
  for (Top& t : tops)
    if (t.xw == xw) return &t;
  return nullptr;
}

void handle(XEvent& ev) {
  Top* t = find_x(ev.xany.window);
  if (!t) return;
  PlatWin id = t->id;
  switch (ev.type) {
    case ButtonPress:
    case ButtonRelease:
      if (ev.xbutton.button < 1 || ev.xbutton.button > 3) return;  // wheel and extra buttons do nothing
      plat_input_pointer(t->r.x + ev.xbutton.x, t->r.y + ev.xbutton.y);
      plat_input_button(static_cast<int>(ev.xbutton.button), ev.type == ButtonPress);
      break;
    case MotionNotify: {
      XEvent next;
      while (XCheckTypedWindowEvent(dpy, t->xw, MotionNotify, &next)) ev = next;
      plat_input_pointer(t->r.x + ev.xmotion.x, t->r.y + ev.xmotion.y);
      break;
    }
    case KeyPress:
    case KeyRelease: {
      char buf[8];
      KeySym ks = 0;
      int n = XLookupString(&ev.xkey, buf, sizeof buf, &ks, nullptr);
      int vk = plat_x11_vk(ks);
      int ch = n == 1 ? static_cast<unsigned char>(buf[0]) : 0;
      if (ks == XK_Delete || ks == XK_KP_Delete || ch == 127) ch = 0;
      if (vk == 0 && ch == 0) return;
      plat_input_key(vk, ev.type == KeyPress, ev.type == KeyPress ? ch : 0);
      break;
    }
    case ClientMessage:
      if (static_cast<Atom>(ev.xclient.message_type) == wm_protocols &&
          static_cast<Atom>(ev.xclient.data.l[0]) == wm_delete)
        plat_input_close(id);
      break;
    case ConfigureNotify: {
      PlatRect r = t->r;
      if (ev.xconfigure.send_event) r.x = ev.xconfigure.x, r.y = ev.xconfigure.y;
      r.w = ev.xconfigure.width, r.h = ev.xconfigure.height;
      if (r.x != t->r.x || r.y != t->r.y || r.w != t->r.w || r.h != t->r.h) {
        t->r = r;
        plat_input_configure(id, r);
      }
      break;
    }
    case Expose:
      if (ev.xexpose.count == 0)
        if (const PlatSurface* f = plat_win_frame(id)) plat_x11_ops.present(id, f);
      break;
    default:
      break;
  }
}

void drain() {
  while (dpy && XPending(dpy)) {
    XEvent ev;
    XNextEvent(dpy, &ev);
    handle(ev);
  }
}

bool x_open(const PlatConfig&) {
  dpy = XOpenDisplay(nullptr);
  if (!dpy) return false;
  scr = DefaultScreen(dpy);
  root = RootWindow(dpy, scr);
  visual = DefaultVisual(dpy, scr);
  depth = DefaultDepth(dpy, scr);
  if ((depth != 24 && depth != 32) || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 ||
      visual->blue_mask != 0xFF) {
    std::fprintf(stderr, "x11: the display needs a 24-bit true-colour visual\n");
    XCloseDisplay(dpy);
    dpy = nullptr;
    return false;
  }
  gc = XCreateGC(dpy, root, 0, nullptr);
  Bool ok;
  XkbSetDetectableAutoRepeat(dpy, True, &ok);
  wm_protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
  wm_delete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  net_state = XInternAtom(dpy, "_NET_WM_STATE", False);
  net_state_above = XInternAtom(dpy, "_NET_WM_STATE_ABOVE", False);
  const unsigned shapes[7] = {XC_watch, XC_left_ptr, XC_xterm, XC_crosshair, XC_sb_h_double_arrow,
                              XC_sb_v_double_arrow, XC_fleur};
  for (int i = 0; i < 7; i++) cursors[i] = XCreateFontCursor(dpy, shapes[i]);
  last_check = 0;
  return true;
}

void x_close() {
  if (!dpy) return;
  for (Top& t : tops) XDestroyWindow(dpy, t.xw);
  tops.clear();
  for (Cursor c : cursors) XFreeCursor(dpy, c);
  XFreeGC(dpy, gc);
  XCloseDisplay(dpy);
  dpy = nullptr;
}

int64_t x_now() { return mono_ms(); }

void x_pump() {
  if (!dpy) return;
  if (XQLength(dpy) == 0) {
    // Asking the server costs a system call: at most every 2 ms, and the
    // clock is read only every 4th time.
    static unsigned calls = 0;
    if (++calls % 4) return;
    int64_t now = mono_ms();
    if (now - last_check < 2) return;
    last_check = now;
  }
  drain();
}

void x_wait(int timeout_ms) {
  if (!dpy) return;
  XFlush(dpy);
  if (XPending(dpy)) {
    drain();
    return;
  }
  int fd = ConnectionNumber(dpy);
  fd_set set;
  FD_ZERO(&set);
  FD_SET(fd, &set);
  timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  select(fd + 1, &set, nullptr, nullptr, timeout_ms < 0 ? nullptr : &tv);
  drain();
}

void x_screen(int* w, int* h) {
  *w = dpy ? DisplayWidth(dpy, scr) : 0;
  *h = dpy ? DisplayHeight(dpy, scr) : 0;
}

void restack() {
  std::vector<PlatWin> order(64);
  int n = plat_top_order(order.data(), static_cast<int>(order.size()));
  if (n > static_cast<int>(order.size())) {
    order.resize(n);
    plat_top_order(order.data(), n);
  }
  std::vector<Window> xs;  // top first
  for (int i = std::min<int>(n, static_cast<int>(order.size())) - 1; i >= 0; i--)
    if (Top* t = find(order[i]); t && t->mapped) xs.push_back(t->xw);
  if (!xs.empty()) XRestackWindows(dpy, xs.data(), static_cast<int>(xs.size()));
}

void x_create(PlatWin id) {
  PlatTopInfo info;
  if (!dpy || !plat_top_info(id, &info)) return;
  XSetWindowAttributes a{};
  a.override_redirect = info.popup;
  a.background_pixel = 0xC0C0C0;
  a.bit_gravity = NorthWestGravity;
  a.win_gravity = StaticGravity;
  a.cursor = cursors[static_cast<int>(current)];
  a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                 KeyReleaseMask | StructureNotifyMask;
  int w = std::max(info.outer.w, 1), h = std::max(info.outer.h, 1);
  Window xw = XCreateWindow(dpy, root, info.outer.x, info.outer.y, w, h, 0, depth, InputOutput, visual,
                            CWOverrideRedirect | CWBackPixel | CWBitGravity | CWWinGravity | CWEventMask | CWCursor, &a);
  XSetWMProtocols(dpy, xw, &wm_delete, 1);
  XStoreName(dpy, xw, info.title);
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = info.outer.x, hints.y = info.outer.y, hints.width = w, hints.height = h;
  XSetWMNormalHints(dpy, xw, &hints);
  if (info.always_on_top)
    XChangeProperty(dpy, xw, net_state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&net_state_above), 1);
  tops.push_back({id, xw, info.outer, false, info.popup});
}

void x_destroy(PlatWin id) {
  Top* t = find(id);
  if (!t) return;
  XDestroyWindow(dpy, t->xw);
  tops.erase(tops.begin() + (t - tops.data()));
  XFlush(dpy);
}

void x_update(PlatWin id) {
  Top* t = find(id);
  PlatTopInfo info;
  if (!t || !plat_top_info(id, &info)) return;
  if (info.outer.x != t->r.x || info.outer.y != t->r.y || info.outer.w != t->r.w || info.outer.h != t->r.h) {
    t->r = info.outer;
    XMoveResizeWindow(dpy, t->xw, info.outer.x, info.outer.y, std::max(info.outer.w, 1), std::max(info.outer.h, 1));
  }
  XStoreName(dpy, t->xw, info.title);
  if (info.visible != t->mapped) {
    t->mapped = info.visible;
    if (info.visible)
      XMapWindow(dpy, t->xw);
    else
      XUnmapWindow(dpy, t->xw);
  }
  restack();
  XFlush(dpy);
}

void x_present(PlatWin id, const PlatSurface* f) {
  Top* t = find(id);
  if (!t || !f || !f->px || f->w <= 0 || f->h <= 0) return;
  XImage* img = XCreateImage(dpy, visual, depth, ZPixmap, 0, reinterpret_cast<char*>(f->px), f->w, f->h, 32,
                             f->stride * 4);
  if (!img) return;
  img->byte_order = LSBFirst;
  XPutImage(dpy, t->xw, gc, img, 0, 0, 0, 0, f->w, f->h);
  img->data = nullptr;
  XDestroyImage(img);
  XFlush(dpy);
}

void x_cursor(PlatCursor c) {
  if (!dpy || c == current) return;
  current = c;
  for (Top& t : tops) XDefineCursor(dpy, t.xw, cursors[static_cast<int>(c)]);
}

void x_beep() {
  if (dpy) XBell(dpy, 0);
}

}  // namespace

const PlatBackendOps plat_x11_ops = {x_open,   x_close,  x_now,     x_pump,     x_wait,   x_screen,
                                     x_create, x_destroy, x_update, x_present, x_cursor, x_beep};

bool plat_x11_grab(PlatWin id, PlatSurface* out) {
  Top* t = dpy ? find(id) : nullptr;
  if (!t || !out) return false;
  XSync(dpy, False);
  XImage* img = XGetImage(dpy, t->xw, 0, 0, t->r.w, t->r.h, AllPlanes, ZPixmap);
  if (!img) return false;
  plat_surface_resize(out, t->r.w, t->r.h);
  for (int y = 0; y < t->r.h; y++)
    for (int x = 0; x < t->r.w; x++) out->px[static_cast<size_t>(y) * out->stride + x] = XGetPixel(img, x, y) & 0xFFFFFF;
  XDestroyImage(img);
  return true;
}

int plat_x11_vk(unsigned long ks) {
  if (ks >= XK_a && ks <= XK_z) return static_cast<int>(ks - XK_a) + 65;
  if (ks >= XK_A && ks <= XK_Z) return static_cast<int>(ks - XK_A) + 65;
  if (ks >= XK_0 && ks <= XK_9) return static_cast<int>(ks - XK_0) + 48;
  if (ks >= XK_KP_0 && ks <= XK_KP_9) return static_cast<int>(ks - XK_KP_0) + 96;
  if (ks >= XK_F1 && ks <= XK_F24) return static_cast<int>(ks - XK_F1) + 112;
  switch (ks) {
    case XK_BackSpace: return 8;
    case XK_Tab: case XK_ISO_Left_Tab: return 9;
    case XK_Return: case XK_KP_Enter: return 13;
    case XK_Shift_L: case XK_Shift_R: return 16;
    case XK_Control_L: case XK_Control_R: return 17;
    case XK_Alt_L: case XK_Alt_R: return 18;
    case XK_Escape: return 27;
    case XK_space: return 32;
    case XK_Prior: case XK_KP_Prior: return 33;
    case XK_Next: case XK_KP_Next: return 34;
    case XK_End: case XK_KP_End: return 35;
    case XK_Home: case XK_KP_Home: return 36;
    case XK_Left: case XK_KP_Left: return 37;
    case XK_Up: case XK_KP_Up: return 38;
    case XK_Right: case XK_KP_Right: return 39;
    case XK_Down: case XK_KP_Down: return 40;
    case XK_Insert: case XK_KP_Insert: return 45;
    case XK_Delete: case XK_KP_Delete: return 46;
    default: return 0;
  }
}

void plat_x11_sync() {
  if (dpy) XSync(dpy, False);
}

unsigned long plat_x11_window(PlatWin id) {
  Top* t = dpy ? find(id) : nullptr;
  return t ? t->xw : 0;
}
