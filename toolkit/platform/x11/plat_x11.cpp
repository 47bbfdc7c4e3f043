// The X11 backend over Xlib: one X window per top-level (popups without
// frame, override-redirect), the changed rectangles of finished frames put
// through shared memory (plain images when the server has no MIT-SHM), input
// turned into the core's raw input in screen coordinates. It lives with a
// window manager: managed windows are raised through it, never restacked as
// siblings, and a protocol error is reported, never fatal.
#include "toolkit/platform/x11/plat_x11.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/select.h>
#include <sys/shm.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/msg_own.h"
#include "toolkit/platform/plat_backend.h"
#include "toolkit/platform/plat_draw.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/platform/x11/plat_x11_internal.h"

namespace {

// Turns the core's calls on top-levels into X requests, and X events back into calls on the core.
// x_create adds an entry to tops, x_update brings geometry, title, mapping and stacking in line
// with the core, and x_present sends pixels. In the other direction, x_pump and x_wait run drain,
// which gives each unfiltered event to handle. Both directions share tops, the display pointer and
// the grab flags, and x_open must have succeeded before windows can be made. A pointer from find
// or find_x goes stale as soon as tops grows or loses an entry.
struct Top {
  PlatWin id;
  Window xw;
  // Last geometry agreed with either side. x_update and the ConfigureNotify case both compare
  // against it, so a change is not echoed back and forth.
  PlatRect r;
  bool mapped;
  bool popup;
  Window parent;  // root, or the window manager's frame once it reparented us
  // Null for popups and when no input method could be opened; key_event then falls back to
  // XLookupString.
  XIC ic;
  // The title last sent, so that set_title can skip an unchanged one.
  std::string title;
  PlatWin owner;
  // The shared-memory image the frame's changed rectangles go through.
  XShmSegmentInfo* shm;  // apart: the image keeps its address while tops move
  XImage* shm_img;
  bool shm_busy;  // the server may still read it
  bool exposed;   // the server has shown it once
};

PlatX11 x11;
// An alias of the field in x11, so code reaching the display through plat_x11() sees the same
// pointer. Null means closed.
Display*& dpy = x11.dpy;
int scr = 0;
Visual* visual = nullptr;
int depth = 0;
GC gc = nullptr;
Atom wm_protocols, wm_delete, net_state, net_state_above, net_name, net_icon, net_active, net_type, net_type_dialog,
    net_type_popup;
// Indexed by the numeric value of PlatCursor; x_open fills it in that order.
Cursor cursors[7];
PlatCursor current = PlatCursor::Arrow;
std::vector<Top> tops;
std::vector<Window> stacked_managed, stacked_popups;  // the order last asked of the server
int64_t last_check = 0;
bool use_shm = false;
XIM im = nullptr;
// grab_wanted is what the core asked for, grabbed is what the server granted. While they differ,
// set_grab is tried again.
bool grab_wanted = false, grabbed = false;
int errors = 0;
int quiet = 0;        // errors expected (shared-memory probe): counted, not printed
bool quiet_hit = false;

// The monotonic clock does not jump when the wall clock is set. 2 s and 345678901 ns give 2345.
int64_t mono_ms() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Replaces Xlib's default handler, which ends the process. Errors arrive some time after the
// request that caused them, so code that sets quiet must call XSync before clearing it. Xlib
// ignores the value returned.
int on_error(Display* d, XErrorEvent* e) {
  if (quiet) {
    quiet_hit = true;
    return 0;
  }
  errors++;
  char text[160];
  XGetErrorText(d, e->error_code, text, sizeof text);
  std::fprintf(stderr, msg_own("plat.x_error"), text, static_cast<int>(e->request_code),
               static_cast<int>(e->minor_code));
  std::fputc('\n', stderr);
  return 0;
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

// The server is told to detach before our own mapping goes, and the segment record is deleted last
// because both steps read it. Works on an entry without an image; a caller with shm_busy set
// synchronises first.
void shm_free(Top& t) {
  if (t.shm_img) {
    XShmDetach(dpy, t.shm);
    XDestroyImage(t.shm_img);
    shmdt(t.shm->shmaddr);
    t.shm_img = nullptr;
  }
  delete t.shm;
  t.shm = nullptr;
}

// An image of the frame's size in a shared segment; false (and plain images
// from then on) when the server cannot attach it.
bool shm_ready(Top& t, int w, int h) {
  // A frame of unchanged size reuses its segment; a resize builds a new one.
  if (t.shm_img && t.shm_img->width == w && t.shm_img->height == h) return true;
  if (t.shm_busy) XSync(dpy, False), t.shm_busy = false;
  shm_free(t);
  // On the failure paths below shm_img stays null, so a later shm_free just deletes this record.
  t.shm = new XShmSegmentInfo{};
  XImage* img = XShmCreateImage(dpy, visual, depth, ZPixmap, nullptr, t.shm, w, h);
  if (!img) return use_shm = false;
  // Sized by the row length Xlib chose, padding included: 400 bytes per line and 50 rows need
  // 20000 bytes.
  t.shm->shmid = shmget(IPC_PRIVATE, static_cast<size_t>(img->bytes_per_line) * h, IPC_CREAT | 0600);
  if (t.shm->shmid < 0) {
    XDestroyImage(img);
    return use_shm = false;
  }
  t.shm->shmaddr = img->data = static_cast<char*>(shmat(t.shm->shmid, nullptr, 0));
  t.shm->readOnly = False;
  // XShmAttach can return true although the server then fails to attach; that failure comes as a
  // protocol error. The XSync forces it to arrive while quiet is set, and quiet_hit records it.
  quiet++;
  quiet_hit = false;
  Bool ok = img->data != reinterpret_cast<char*>(-1) && XShmAttach(dpy, t.shm);
  XSync(dpy, False);
  quiet--;
  // Must follow the sync, when the server has already tried to attach. Marking the segment now
  // also means it does not outlive both processes if one ends abruptly.
  shmctl(t.shm->shmid, IPC_RMID, nullptr);  // freed once both sides detach
  if (!ok || quiet_hit) {
    if (img->data != reinterpret_cast<char*>(-1)) shmdt(img->data);
    img->data = nullptr;
    XDestroyImage(img);
    // The assignment is also the return value: this call fails and later frames skip shared
    // memory.
    return use_shm = false;
  }
  t.shm_img = img;
  return true;
}

// Does nothing when no grab is wanted or one is already held, so it can be called freely. The
// server refuses a grab on a window that is not viewable yet, which is why MapNotify and drain
// both call it again.
void set_grab() {
  if (!grab_wanted || grabbed || !dpy) return;
  // The pointer is grabbed on the form that takes keys: presses outside our
  // windows then come to it (owner events keep ours where they are).
  Window on = 0;
  // tops is in creation order, so walking backwards picks the newest mapped window that is not a
  // popup.
  for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    if (it->mapped && !it->popup) {
      on = it->xw;
      break;
    }
  if (!on) return;
  int r = XGrabPointer(dpy, on, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                       GrabModeAsync, 0, 0, CurrentTime);
  grabbed = r == GrabSuccess;
}

// A press yields a virtual key, text, or both; a release yields just the virtual key. For the
// letter a the core gets key 65 with character 97 on the press, then key 65 on the release.
void key_event(XEvent& ev, Top* t) {
  bool down = ev.type == KeyPress;
  // Kept for restack, which puts it into the activation request as the time of the user's last
  // action.
  x11.last_time = ev.xkey.time;
  char buf[64];
  KeySym ks = 0;
  int n;
  std::string text;
  // Xutf8LookupString is defined for presses alone, so releases take the XLookupString branch even
  // when there is an input context.
  if (down && t->ic) {
    Status status;
    n = Xutf8LookupString(t->ic, &ev.xkey, buf, sizeof buf - 1, &ks, &status);
    // On overflow the buffer and key symbol are left unset, so n is dropped; ks stays 0 and the
    // press ends without reaching the core.
    if (status == XBufferOverflow) n = 0;
    if (status == XLookupKeySym) n = 0;
    if (status == XLookupNone) return;
    text.assign(buf, std::max(n, 0));
  } else {
    n = XLookupString(&ev.xkey, buf, sizeof buf - 1, &ks, nullptr);
    // Latin-1 bytes as characters.
    for (int i = 0; i < n; i++) text += plat_x11_latin1_to_utf8(std::string(1, buf[i]));
  }
  int vk = plat_x11_vk(ks);
  if (!down) {
    if (vk) plat_input_key(vk, false, 0);
    return;
  }
  std::vector<uint32_t> codes;
  for (size_t i = 0; i < text.size();) codes.push_back(plat_x11_utf8_next(text, &i));
  // Delete also produces character 127. Clearing it leaves virtual key 46 with no character.
  if (ks == XK_Delete || ks == XK_KP_Delete) codes.clear();
  if (codes.size() <= 1) {
    uint32_t c = codes.empty() ? 0 : codes[0];
    if (c == 127) c = 0;
    // Characters above 255 and the control range 128 to 159 do not go along with the key. U+20AC
    // is 8364, so the key is sent with character 0 and the character follows on its own.
    if (c > 255 || (c >= 128 && c < 160)) {
      if (vk) plat_input_key(vk, true, 0);
      plat_input_char(c);  // refused with a beep
      return;
    }
    if (vk == 0 && c == 0) return;
    plat_input_key(vk, true, static_cast<int>(c));
    return;
  }
  // A composed sequence of several characters.
  for (uint32_t c : codes) plat_input_char(c);
}

// Selection events are taken first, then keyboard mapping and root-window news; the remainder is
// matched to a top-level by its X window.
void handle(XEvent& ev) {
  if (plat_x11_sel_event(ev)) return;
  if (ev.type == MappingNotify) {
    XRefreshKeyboardMapping(&ev.xmapping);  // another keyboard layout
    return;
  }
  if ((ev.type == ConfigureNotify || ev.type == MapNotify) && ev.xany.window == x11.root) {
    // Another window went up (a manager raising a frame once it acted on a
    // request): our open popups stay above.
    Window w = ev.type == ConfigureNotify ? ev.xconfigure.window : ev.xmap.window;
    Top* t = find_x(w);
    // A popup of ours going up is skipped. Raising popups causes such events itself, so reacting
    // to them would feed an endless loop.
    if (!(t && t->popup) && !stacked_popups.empty())
      for (Window p : stacked_popups) XRaiseWindow(dpy, p);
    return;
  }
  Top* t = find_x(ev.xany.window);
  // Events still queued for a window already destroyed find no entry and are dropped.
  if (!t) return;
  PlatWin id = t->id;
  switch (ev.type) {
    case ButtonPress:
    case ButtonRelease: {
      x11.last_time = ev.xbutton.time;
      // Real events carry root coordinates, whatever the frames around us.
      int sx = ev.xbutton.send_event ? t->r.x + ev.xbutton.x : ev.xbutton.x_root;
      int sy = ev.xbutton.send_event ? t->r.y + ev.xbutton.y : ev.xbutton.y_root;
      unsigned b = ev.xbutton.button;
      // Buttons 4 and 5 are the wheel, up and down. Each notch sends a press and a release, so
      // counting presses alone gives one step per notch.
      if (b == 4 || b == 5) {
        if (ev.type == ButtonPress) {
          plat_input_pointer(sx, sy);
          plat_input_wheel(b == 4 ? 1 : -1);
        }
        return;
      }
      if (b < 1 || b > 3) return;  // extra buttons do nothing
      // The position goes first, so that the core handles the button at the right place.
      plat_input_pointer(sx, sy);
      plat_input_button(static_cast<int>(b), ev.type == ButtonPress);
      break;
    }
    case MotionNotify: {
      // Takes the motion events already queued for this window and keeps the last, so a slow
      // repaint does not trail behind the pointer.
      XEvent next;
      while (XCheckTypedWindowEvent(dpy, t->xw, MotionNotify, &next)) ev = next;
      int sx = ev.xmotion.send_event ? t->r.x + ev.xmotion.x : ev.xmotion.x_root;
      int sy = ev.xmotion.send_event ? t->r.y + ev.xmotion.y : ev.xmotion.y_root;
      plat_input_pointer(sx, sy);
      break;
    }
    case LeaveNotify:
      // Crossings caused by a grab starting or ending, or by entering a child window, do not mean
      // the pointer left.
      if (ev.xcrossing.mode == NotifyNormal && ev.xcrossing.detail != NotifyInferior) plat_input_leave();
      break;
    case KeyPress:
    case KeyRelease:
      key_event(ev, t);
      break;
    case FocusIn:
      if (t->ic) XSetICFocus(t->ic);
      break;
    case FocusOut:
      if (t->ic) XUnsetICFocus(t->ic);
      break;
    case ClientMessage:
      if (static_cast<Atom>(ev.xclient.message_type) == wm_protocols &&
          static_cast<Atom>(ev.xclient.data.l[0]) == wm_delete)
        plat_input_close(id);
      break;
    case ReparentNotify:
      // Decides in ConfigureNotify whether plain event coordinates are already relative to the
      // root.
      t->parent = ev.xreparent.parent;
      break;
    case ConfigureNotify: {
      PlatRect r = t->r;
      // A synthetic event from the window manager carries root coordinates, and so does a real one
      // while the root is the parent. Other real events are relative to the frame.
      if (ev.xconfigure.send_event || t->parent == x11.root) {
        r.x = ev.xconfigure.x, r.y = ev.xconfigure.y;
      } else {
        // Inside a manager's frame: where that puts us on the screen.
        Window child;
        XTranslateCoordinates(dpy, t->xw, x11.root, 0, 0, &r.x, &r.y, &child);
      }
      r.w = ev.xconfigure.width, r.h = ev.xconfigure.height;
      if (t->popup) r.x = t->r.x, r.y = t->r.y;  // ours alone to place
      // Our own moves store the new rectangle before asking the server, so their echo compares
      // equal and is not reported to the core.
      if (r.x != t->r.x || r.y != t->r.y || r.w != t->r.w || r.h != t->r.h) {
        t->r = r;
        plat_input_configure(id, r);
      }
      break;
    }
    case MapNotify:
      // The window may now be viewable, so a grab refused earlier can succeed.
      set_grab();
      break;
    case UnmapNotify:
      t->exposed = false;
      break;
    case Expose:
      t->exposed = true;
      // Expose events come in series counted down to 0. The whole frame is put once at the last,
      // instead of once for each uncovered piece.
      if (ev.xexpose.count == 0)
        if (const PlatSurface* f = plat_win_frame(id)) {
          PlatRect all{0, 0, f->w, f->h};
          plat_x11_ops.present(id, f, &all, 1);
        }
      break;
    default:
      break;
  }
}

// The display is checked again before each event, so the loop ends if handling one closed it.
// XPending also flushes our queued requests.
void drain() {
  while (dpy && XPending(dpy)) {
    XEvent ev;
    XNextEvent(dpy, &ev);
    if (XFilterEvent(&ev, 0)) continue;  // the input method's (compose, dead keys)
    handle(ev);
  }
  if (grab_wanted && !grabbed) set_grab();
}

// A small icon: a cutter over a blue plate.
std::vector<long> icon() {
  const int n = 32;
  // Width and height, then 1024 pixels row by row, 1026 entries in all. They are long because Xlib
  // takes format 32 data as longs, even where a long has 64 bits.
  std::vector<long> px{n, n};
  for (int y = 0; y < n; y++)
    for (int x = 0; x < n; x++) {
      uint32_t c = 0xFF204080;
      // Later tests win where shapes overlap: pixel (15, 4) passes this one and the next, and ends
      // as 0xFF707070.
      if (x >= 13 && x < 19 && y >= 2 && y < 22) c = 0xFFD0D0D0;
      if (x >= 11 && x < 21 && y >= 2 && y < 8) c = 0xFF707070;
      if (y >= 24 && y < 29 && x >= 3 && x < 29) c = 0xFFE08020;
      px.push_back(static_cast<long>(c));
    }
  return px;
}

bool x_open(const PlatConfig&) {
  XSetErrorHandler(on_error);
  // A busy server may refuse a connection for a moment (its queue of
  // connections full): a few tries, a fraction of a second in all.
  dpy = XOpenDisplay(nullptr);
  // The pauses are 25, 50, 75 and 100 ms, 250 ms in all before giving up.
  for (int i = 1; !dpy && i <= 4; i++) {
    timespec ts{0, 25000000L * i};
    nanosleep(&ts, nullptr);
    dpy = XOpenDisplay(nullptr);
  }
  if (!dpy) return false;
  scr = DefaultScreen(dpy);
  x11.root = RootWindow(dpy, scr);
  visual = DefaultVisual(dpy, scr);
  depth = DefaultDepth(dpy, scr);
  // Frames are copied to the server without converting pixels, so red, green and blue must sit in
  // exactly these bits. Any other layout closes the display and fails the start.
  if ((depth != 24 && depth != 32) || visual->red_mask != 0xFF0000 || visual->green_mask != 0xFF00 ||
      visual->blue_mask != 0xFF) {
    std::fprintf(stderr, "%s\n", msg_own("plat.x_visual"));
    XCloseDisplay(dpy);
    dpy = nullptr;
    return false;
  }
  gc = XCreateGC(dpy, x11.root, 0, nullptr);
  Bool ok;
  // A held key then repeats as presses without a release between them, so the core does not see it
  // go up until it really does.
  XkbSetDetectableAutoRepeat(dpy, True, &ok);
  wm_protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
  wm_delete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  net_state = XInternAtom(dpy, "_NET_WM_STATE", False);
  net_state_above = XInternAtom(dpy, "_NET_WM_STATE_ABOVE", False);
  net_name = XInternAtom(dpy, "_NET_WM_NAME", False);
  net_icon = XInternAtom(dpy, "_NET_WM_ICON", False);
  net_active = XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False);
  net_type = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE", False);
  net_type_dialog = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  net_type_popup = XInternAtom(dpy, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False);
  // The order must match the values of PlatCursor, which index the array.
  const unsigned shapes[7] = {XC_watch, XC_left_ptr, XC_xterm, XC_crosshair, XC_sb_h_double_arrow,
                              XC_sb_v_double_arrow, XC_fleur};
  for (int i = 0; i < 7; i++) cursors[i] = XCreateFontCursor(dpy, shapes[i]);
  int major, minor;
  Bool pixmaps;
  use_shm = XShmQueryVersion(dpy, &major, &minor, &pixmaps);
  // The input method of the user's locale settings (compose, dead keys).
  XSetLocaleModifiers("");
  im = XOpenIM(dpy, nullptr, nullptr, nullptr);
  // The second attempt may fail too. im then stays null, no input contexts are made and typing
  // still works through XLookupString.
  if (!im) {
    XSetLocaleModifiers("@im=none");
    im = XOpenIM(dpy, nullptr, nullptr, nullptr);
  }
  plat_x11_sel_init();
  // Reports windows directly under the root being mapped, moved or restacked, including those of
  // other programs; handle uses this to keep popups on top.
  XSelectInput(dpy, x11.root, SubstructureNotifyMask);
  // The variables outlive a close, so a second open starts them afresh.
  last_check = 0;
  errors = 0;
  grab_wanted = grabbed = false;
  stacked_managed.clear();
  stacked_popups.clear();
  return true;
}

// Leaves the entry in tops; the caller removes it. The input context goes before the window it
// refers to.
void destroy_top(Top& t) {
  if (t.shm_busy) XSync(dpy, False);
  shm_free(t);
  if (t.ic) XDestroyIC(t.ic);
  XDestroyWindow(dpy, t.xw);
}

// Contexts and windows go before the input method, and all of them before the connection. The null
// display then turns later calls into no-ops.
void x_close() {
  if (!dpy) return;
  for (Top& t : tops) destroy_top(t);
  tops.clear();
  if (im) XCloseIM(im);
  im = nullptr;
  for (Cursor c : cursors) XFreeCursor(dpy, c);
  XDestroyWindow(dpy, x11.util);
  XFreeGC(dpy, gc);
  XCloseDisplay(dpy);
  dpy = nullptr;
}

int64_t x_now() { return mono_ms(); }

void x_pump() {
  if (!dpy) return;
  // QLength looks just at events Xlib has already read, without touching the connection. If there
  // are some, they are drained at once.
  if (QLength(dpy) == 0) {
    // Asking the server costs a system call: at most every 2 ms, and the
    // clock is read only every 64th time.
    static unsigned calls = 0;
    if (++calls % 64) return;
    int64_t now = mono_ms();
    if (now - last_check < 2) return;
    last_check = now;
  }
  drain();
}

// Blocks until the server sends something or the time is up; a negative timeout waits without
// limit.
void x_wait(int timeout_ms) {
  if (!dpy) return;
  XFlush(dpy);
  // Events may already sit in Xlib's own queue, where select cannot see them. Without this test
  // the wait could sleep with input pending.
  if (XPending(dpy)) {
    drain();
    return;
  }
  int fd = ConnectionNumber(dpy);
  fd_set set;
  FD_ZERO(&set);
  FD_SET(fd, &set);
  // 1500 ms becomes 1 s and 500000 microseconds.
  timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  select(fd + 1, &set, nullptr, nullptr, timeout_ms < 0 ? nullptr : &tv);
  drain();
}

void x_screen(int* w, int* h) {
  *w = dpy ? DisplayWidth(dpy, scr) : 0;
  *h = dpy ? DisplayHeight(dpy, scr) : 0;
}

// Managed windows are raised through the window manager (a request it acts
// on, or our own when there is none); only our override-redirect popups are
// stacked by us, above them.
void restack() {
  std::vector<PlatWin> order(64);
  int n = plat_top_order(order.data(), static_cast<int>(order.size()));
  // An answer above the capacity is taken as the full count, and the list is fetched again with
  // enough room.
  if (n > static_cast<int>(order.size())) {
    order.resize(n);
    n = plat_top_order(order.data(), n);
  }
  std::vector<Window> managed, popups;
  for (int i = 0; i < n; i++)
    if (Top* t = find(order[i]); t && t->mapped) (t->popup ? popups : managed).push_back(t->xw);
  bool raised = false;
  if (managed != stacked_managed) {
    // From the first window whose place changed, bottom first.
    size_t k = 0;
    while (k < managed.size() && k < stacked_managed.size() && managed[k] == stacked_managed[k]) k++;
    // With A, B, C last asked for and A, C, B wanted, k is 1: C is raised, then B, and A is left
    // alone.
    for (size_t i = k; i < managed.size(); i++) XRaiseWindow(dpy, managed[i]);
    // When windows merely vanished from the top end, k equals the new size and nothing is raised,
    // so no activation is asked for either.
    if (!managed.empty() && k < managed.size()) {
      XEvent ev{};
      ev.xclient.type = ClientMessage;
      ev.xclient.window = managed.back();
      ev.xclient.message_type = net_active;
      ev.xclient.format = 32;
      ev.xclient.data.l[0] = 1;  // from an application
      ev.xclient.data.l[1] = static_cast<long>(x11.last_time);
      XSendEvent(dpy, x11.root, False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
    }
    stacked_managed = managed;
    raised = true;
  }
  // Popups are raised again even if their own order is unchanged, because raising managed windows
  // may have covered them.
  if (raised || popups != stacked_popups) {
    for (Window w : popups) XRaiseWindow(dpy, w);
    stacked_popups = popups;
  }
}

// Sets every property before the window is shown, since a window manager reads them when it is
// mapped. The window stays unmapped until x_update finds it visible.
void x_create(PlatWin id) {
  PlatTopInfo info;
  if (!dpy || !plat_top_info(id, &info)) return;
  XSetWindowAttributes a{};
  a.override_redirect = info.popup;
  a.background_pixel = 0xC0C0C0;
  // Keeps the existing pixels at the top left during a resize, instead of discarding them until
  // the next frame.
  a.bit_gravity = NorthWestGravity;
  a.win_gravity = StaticGravity;
  a.cursor = cursors[static_cast<int>(current)];
  a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                 KeyReleaseMask | StructureNotifyMask | LeaveWindowMask | FocusChangeMask;
  // X rejects a window with a zero side, so an empty rectangle becomes one pixel.
  int w = std::max(info.outer.w, 1), h = std::max(info.outer.h, 1);
  Window xw = XCreateWindow(dpy, x11.root, info.outer.x, info.outer.y, w, h, 0, depth, InputOutput, visual,
                            CWOverrideRedirect | CWBackPixel | CWBitGravity | CWWinGravity | CWEventMask | CWCursor,
                            &a);
  // Makes the manager's close button send a message, which handle passes on as a close request,
  // rather than cut the connection.
  XSetWMProtocols(dpy, xw, &wm_delete, 1);
  XClassHint cls{const_cast<char*>("korvel"), const_cast<char*>("Korvel")};
  XSetClassHint(dpy, xw, &cls);
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = info.outer.x, hints.y = info.outer.y, hints.width = w, hints.height = h;
  XSetWMNormalHints(dpy, xw, &hints);
  XWMHints wmh{};
  wmh.flags = InputHint;
  wmh.input = True;
  XSetWMHints(dpy, xw, &wmh);
  if (info.always_on_top)
    XChangeProperty(dpy, xw, net_state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&net_state_above), 1);
  std::vector<long> ic = icon();
  XChangeProperty(dpy, xw, net_icon, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(ic.data()), static_cast<int>(ic.size()));
  Window owner = 0;
  if (Top* o = find(info.owner)) owner = o->xw;
  if (owner) XSetTransientForHint(dpy, xw, owner);
  Atom type = info.popup ? net_type_popup : net_type_dialog;
  // A managed window without a known owner gets no type and is treated as a normal window.
  if (info.popup || owner) XChangeProperty(dpy, xw, net_type, XA_ATOM, 32, PropModeReplace,
                                           reinterpret_cast<const unsigned char*>(&type), 1);
  XIC xic = nullptr;
  if (im && !info.popup)
    xic = XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, xw, XNFocusWindow, xw,
                    nullptr);
  if (xic) {
    // The input method may need event types beyond ours. XSelectInput replaces the whole mask, so
    // ours is repeated along with the extra bits.
    long mask = 0;
    XGetICValues(xic, XNFilterEvents, &mask, nullptr);
    XSelectInput(dpy, xw, a.event_mask | mask);
  }
  Top t{};
  t.id = id, t.xw = xw, t.r = info.outer, t.popup = info.popup, t.parent = x11.root, t.ic = xic, t.owner = info.owner;
  tops.push_back(t);
}

// The title must not be null. It is stored twice: as Latin-1 for the classic name and as UTF-8 for
// managers that read _NET_WM_NAME.
void set_title(Top& t, const char* title) {
  if (t.title == title) return;
  t.title = title;
  XStoreName(dpy, t.xw, title);  // Latin-1, as the property's type says
  std::string u = plat_x11_latin1_to_utf8(title);
  XChangeProperty(dpy, t.xw, net_name, x11.utf8, 8, PropModeReplace, reinterpret_cast<const unsigned char*>(u.data()),
                  static_cast<int>(u.size()));
}

void x_destroy(PlatWin id) {
  Top* t = find(id);
  if (!t) return;
  destroy_top(*t);
  tops.erase(tops.begin() + (t - tops.data()));
  // Also takes the dead window out of the stacking lists; handle raises popups from one of them
  // and would otherwise name a window that is gone.
  restack();
  XFlush(dpy);
}

void x_update(PlatWin id) {
  Top* t = find(id);
  PlatTopInfo info;
  if (!t || !plat_top_info(id, &info)) return;
  if (info.outer.x != t->r.x || info.outer.y != t->r.y || info.outer.w != t->r.w || info.outer.h != t->r.h) {
    // Stored before the request, so the resulting ConfigureNotify is recognised as our own.
    t->r = info.outer;
    XMoveResizeWindow(dpy, t->xw, info.outer.x, info.outer.y, std::max(info.outer.w, 1), std::max(info.outer.h, 1));
  }
  set_title(*t, info.title);
  if (info.visible != t->mapped) {
    t->mapped = info.visible;
    if (info.visible)
      XMapWindow(dpy, t->xw);
    else
      XUnmapWindow(dpy, t->xw);
  }
  // Comes after the mapping change because restack counts mapped windows alone.
  restack();
  XFlush(dpy);
}

void x_present(PlatWin id, const PlatSurface* f, const PlatRect* rects, int n) {
  Top* t = find(id);
  if (!t || !f || !f->px || f->w <= 0 || f->h <= 0) return;
  // If the segment cannot be set up, this same frame goes on through the plain image below.
  if (use_shm && shm_ready(*t, f->w, f->h)) {
    // Writing into the segment while the server still reads it could show parts of two frames.
    if (t->shm_busy) XSync(dpy, False);  // the server has read the last one
    XImage* img = t->shm_img;
    for (int k = 0; k < n; k++) {
      // A rectangle at x -5 and 20 wide is clipped to x 0 and 15 wide; one wholly outside is
      // skipped.
      PlatRect r = plat_rect_intersect(rects[k], {0, 0, f->w, f->h});
      if (r.w <= 0 || r.h <= 0) continue;
      // The image counts its rows in bytes, the surface in pixels. With 3200 bytes per line, pixel
      // (10, 2) lies at byte 2 * 3200 + 10 * 4 = 6440.
      for (int y = r.y; y < r.y + r.h; y++)
        std::memcpy(img->data + static_cast<size_t>(y) * img->bytes_per_line + r.x * 4,
                    f->px + static_cast<size_t>(y) * f->stride + r.x, static_cast<size_t>(r.w) * 4);
      // The last argument asks for no completion event, so shm_busy and a later XSync stand in for
      // it.
      XShmPutImage(dpy, t->xw, gc, img, r.x, r.y, r.x, r.y, r.w, r.h, False);
    }
    t->shm_busy = true;
    XFlush(dpy);
    return;
  }
  // The image borrows the surface's pixels without copying them.
  XImage* img = XCreateImage(dpy, visual, depth, ZPixmap, 0, reinterpret_cast<char*>(f->px), f->w, f->h, 32,
                             f->stride * 4);
  if (!img) return;
  img->byte_order = LSBFirst;
  for (int k = 0; k < n; k++) {
    PlatRect r = plat_rect_intersect(rects[k], {0, 0, f->w, f->h});
    if (r.w > 0 && r.h > 0) XPutImage(dpy, t->xw, gc, img, r.x, r.y, r.x, r.y, r.w, r.h);
  }
  // XDestroyImage would free the data, which belongs to the surface.
  img->data = nullptr;
  XDestroyImage(img);
  XFlush(dpy);
}

// Windows made later pick up the current cursor in x_create.
void x_cursor(PlatCursor c) {
  if (!dpy || c == current) return;
  current = c;
  for (Top& t : tops) XDefineCursor(dpy, t.xw, cursors[static_cast<int>(c)]);
}

void x_beep() {
  if (dpy) XBell(dpy, 0);
}

// Turning it on records the wish even if no window can take the grab yet; turning it off releases
// just a grab that is held.
void x_grab(bool on) {
  if (!dpy) return;
  grab_wanted = on;
  if (on) {
    set_grab();
  } else if (grabbed) {
    XUngrabPointer(dpy, CurrentTime);
    grabbed = false;
  }
  XFlush(dpy);
}

}  // namespace

PlatX11& plat_x11() { return x11; }

// The entries are matched by position, so their order must follow the fields of PlatBackendOps.
const PlatBackendOps plat_x11_ops = {x_open,   x_close,   x_now,    x_pump,    x_wait,
                                     x_screen, x_create,  x_destroy, x_update, x_present,
                                     x_cursor, x_beep,    x_grab,   plat_x11_selection_set,
                                     plat_x11_selection_get};

void plat_x11_install() { plat_backend_x11_set(&plat_x11_ops); }

bool plat_x11_grab(PlatWin id, PlatSurface* out) {
  Top* t = dpy ? find(id) : nullptr;
  if (!t || !out) return false;
  // Lets the server finish earlier drawing, so the picture read back includes it.
  XSync(dpy, False);
  XImage* img = XGetImage(dpy, t->xw, 0, 0, t->r.w, t->r.h, AllPlanes, ZPixmap);
  if (!img) return false;
  plat_surface_resize(out, t->r.w, t->r.h);
  for (int y = 0; y < t->r.h; y++)
    for (int x = 0; x < t->r.w; x++) out->px[static_cast<size_t>(y) * out->stride + x] = XGetPixel(img, x, y) & 0xFFFFFF;
  XDestroyImage(img);
  return true;
}

// Upper and lower case give the same code: c and C are both 67. F5 gives 112 + 4 = 116, and keypad
// 3 gives 99. Keypad keys that act as arrows or Home have their own symbols, handled in the
// switch.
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
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return 18;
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

int plat_x11_errors() { return errors; }

// Needs both our request to map and an Expose from the server; UnmapNotify clears the latter.
bool plat_x11_shown(PlatWin id) {
  Top* t = dpy ? find(id) : nullptr;
  return t && t->mapped && t->exposed;
}

bool plat_x11_shm() { return dpy && use_shm; }
