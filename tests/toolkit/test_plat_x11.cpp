// The X11 backend under an Xvfb server of the test's own: X events sent to
// the form's window come out as the same messages the headless backend gives.
#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>

#include "tests/support/plat_test.h"
#include "tests/support/xvfb.h"
#include "toolkit/platform/x11/plat_x11.h"
// Last: Xlib's macros (None, Bool) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace {

void sleep_ms(int ms) {
  timespec ts{0, ms * 1000000L};
  nanosleep(&ts, nullptr);
}

// Dispatches until the log holds a message of that kind, for at most 3 s.
bool pump_until(PlatLog& log, PlatMsgKind k) {
  for (int i = 0; i < 300; i++) {
    plat_pump();
    if (!log.of(k).empty()) return true;
    sleep_ms(10);
  }
  return false;
}

TEST(PlatX11, PressesKeysAndTheWindowManagersCloseArriveAsMessages) {
  TestXvfb x;
  if (x.display.empty()) GTEST_SKIP() << x.why;
  setenv("DISPLAY", x.display.c_str(), 1);
  PlatConfig cfg;
  cfg.backend = PlatBackend::X11;
  ASSERT_TRUE(plat_init(cfg));
  EXPECT_EQ(plat_metric(PlatMetric::ScreenW), 1280);
  PlatLog flog, clog;
  PlatWin form = plat_win_create(PlatKind::TopLevel, 0, {100, 80, 300, 200}, PLAT_VISIBLE, 0, "X11 form");
  PlatWin child = plat_win_create(PlatKind::Child, form, {20, 30, 100, 100}, PLAT_VISIBLE | PLAT_SUNKEN_EDGE, 0, "");
  plat_win_set_proc(form, plat_log_proc, &flog);
  plat_win_set_proc(child, plat_log_proc, &clog);
  plat_pump();
  Display* d = XOpenDisplay(x.display.c_str());
  ASSERT_NE(d, nullptr);
  Window w = plat_x11_window(form);
  ASSERT_NE(w, 0u);

  XEvent ev{};
  ev.xbutton.type = ButtonPress;
  ev.xbutton.window = w;
  ev.xbutton.x = 20 + 2 + 7;
  ev.xbutton.y = 30 + 2 + 9;
  ev.xbutton.button = 1;
  XSendEvent(d, w, False, 0, &ev);
  ev.xbutton.type = ButtonRelease;
  XSendEvent(d, w, False, 0, &ev);
  ev.xbutton.type = ButtonPress;
  ev.xbutton.button = 4;  // the wheel does nothing
  XSendEvent(d, w, False, 0, &ev);
  XFlush(d);
  ASSERT_TRUE(pump_until(clog, PlatMsgKind::ButtonUp));
  auto downs = clog.of(PlatMsgKind::ButtonDown);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].x, 7);
  EXPECT_EQ(downs[0].y, 9);
  EXPECT_EQ(downs[0].a, 1);

  struct Key {
    KeySym sym;
    int vk, ch;
  } keys[] = {{XK_a, 65, 'a'}, {XK_Delete, 46, 0}, {XK_Left, 37, 0}, {XK_Return, 13, 13}, {XK_F5, 116, 0}};
  for (const Key& k : keys) {
    XEvent kev{};
    kev.xkey.type = KeyPress;
    kev.xkey.window = w;
    kev.xkey.root = DefaultRootWindow(d);
    kev.xkey.keycode = XKeysymToKeycode(d, k.sym);
    kev.xkey.same_screen = True;
    XSendEvent(d, w, False, 0, &kev);
  }
  XFlush(d);
  for (int i = 0; i < 300 && flog.of(PlatMsgKind::KeyDown).size() < 5; i++) {
    plat_pump();
    sleep_ms(10);
  }
  auto kd = flog.of(PlatMsgKind::KeyDown);
  ASSERT_EQ(kd.size(), 5u);
  for (size_t i = 0; i < 5; i++) {
    EXPECT_EQ(kd[i].a, keys[i].vk) << i;
    EXPECT_EQ(kd[i].b, keys[i].ch) << i;
  }
  auto chars = flog.of(PlatMsgKind::Char);
  ASSERT_EQ(chars.size(), 2u) << "a and Return give characters, Delete none";

  XEvent cm{};
  cm.xclient.type = ClientMessage;
  cm.xclient.window = w;
  cm.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  cm.xclient.format = 32;
  cm.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  XSendEvent(d, w, False, 0, &cm);
  XFlush(d);
  for (int i = 0; i < 300 && plat_win_valid(form); i++) {
    plat_pump();
    sleep_ms(10);
  }
  EXPECT_EQ(flog.of(PlatMsgKind::Close).size(), 1u);
  EXPECT_FALSE(plat_win_valid(form)) << "the default of Close destroys";
  XCloseDisplay(d);
  plat_shutdown();
}

}  // namespace
