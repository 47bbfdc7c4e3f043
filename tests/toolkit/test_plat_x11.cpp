// The X11 backend under an Xvfb server of the test's own, each case twice:
// without a window manager and under twm (which reparents every form). X
// events come out as the same messages the headless backend gives; the test
// drives the server as a user would (XTest) and looks at it as another
// program would (its own connection).
#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

#include "tests/support/plat_test.h"
#include "tests/support/x_session.h"
#include "tests/support/xvfb.h"
#include "toolkit/platform/x11/plat_x11.h"
// Last: Xlib's macros (None, Bool) would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// The whole time goes into the nanoseconds field, which must stay below one second: ms has to be
// under 1000, or nanosleep refuses the call and returns without sleeping.
void sleep_ms(int ms) {
  timespec ts{0, ms * 1000000L};
  nanosleep(&ts, nullptr);
}

// Dispatches until the condition holds, for at most 6 s (a loaded machine).
bool pump_until(const std::function<bool()>& done, int ms = 6000) {
  // The time is counted in rounds of 5 ms, so 6000 gives 1200 of them. Each round pumps before it
  // tests, so a condition is first looked at after one dispatch. A value of ms below 5 gives no
  // round at all and returns false.
  for (int i = 0; i < ms / 5; i++) {
    plat_pump();
    if (done()) return true;
    sleep_ms(5);
  }
  return false;
}

// For waits that have no condition to test, mostly to let an unwanted message arrive before a test
// asserts that there is none. A wait of 50 ms is ten rounds.
void pump_for(int ms) {
  for (int i = 0; i < ms / 5; i++) {
    plat_pump();
    sleep_ms(5);
  }
}

// The parameter says whether twm runs. Two connections meet at the server: the toolkit's own,
// opened by plat_init, and `d`, through which the tests act as another program. What is sent
// through `d` reaches the logs only while the test pumps, so an action is normally followed by
// pump_until or pump_for.
class PlatX11Test : public ::testing::TestWithParam<bool> {
 protected:
  std::unique_ptr<TestXvfb> x;
  Display* d = nullptr;  // another program's connection
  // Set only after plat_init has succeeded, so that TearDown does not shut down a platform that
  // never came up when SetUp skips or fails.
  bool up = false;
  PlatLog flog, clog, vlog;  // outlive the windows, which go at the shutdown
  // The order matters: DISPLAY has to name the new server and the backend has to be installed
  // before plat_init asks for X11. A server that could not start skips the test, while a window
  // manager that could not start fails it.
  void SetUp() override {
    x = std::make_unique<TestXvfb>(GetParam());
    if (x->wm_failed) FAIL() << x->why;
    if (x->display.empty()) GTEST_SKIP() << x->why;
    setenv("DISPLAY", x->display.c_str(), 1);
    PlatConfig cfg;
    cfg.backend = PlatBackend::X11;
    plat_x11_install();
    ASSERT_TRUE(plat_init(cfg));
    up = true;
    d = XOpenDisplay(x->display.c_str());
    ASSERT_NE(d, nullptr);
  }
  // The error count is read while the backend is still up. The server itself is held by `x`, a
  // member, so it goes only after both connections have been closed here.
  void TearDown() override {
    if (up) {
      if (expected_errors >= 0) {
        EXPECT_EQ(plat_x11_errors(), expected_errors) << "X protocol errors";
      }
      plat_shutdown();
    }
    if (d) XCloseDisplay(d);
  }
  int expected_errors = 0;  // -1: a test that provoked errors that may go on coming
  // A form shown and exposed by the server (under twm, managed).
  PlatWin show_form(PlatLog* log, PlatRect r = {100, 80, 400, 300}, const char* title = "X11 form") {
    PlatWin form = plat_win_create(PlatKind::TopLevel, 0, r, PLAT_VISIBLE, 0, title);
    if (log) plat_win_set_proc(form, plat_log_proc, log);
    EXPECT_TRUE(pump_until([&] { return plat_x11_shown(form); })) << "the form was never shown";
    // Lets the events that trail the first showing, such as a manager's moves and exposes, drain
    // before the test begins to count.
    pump_for(50);
    return form;
  }
  // Where the server has the window, in root coordinates.
  PlatPoint server_pos(PlatWin w) {
    int rx, ry;
    Window child;
    // Translating the window's own (0,0) to the root gives the true place even when a manager has
    // put the window inside a frame, where its stored position would be relative to that frame.
    XTranslateCoordinates(d, plat_x11_window(w), DefaultRootWindow(d), 0, 0, &rx, &ry, &child);
    return {rx, ry};
  }
  void move_to(PlatPoint screen) {
    XTestFakeMotionEvent(d, -1, screen.x, screen.y, CurrentTime);
    // Requests wait in Xlib's buffer until something flushes it. The helpers here read no reply,
    // so without the flush the event might not leave.
    XFlush(d);
  }
  void button(unsigned b, bool down) {
    XTestFakeButtonEvent(d, b, down, CurrentTime);
    XFlush(d);
  }
  // Only sends and does not pump, so clicks and keys can pile up at the server as one burst.
  void click_at(PlatPoint screen, unsigned b = 1) {
    move_to(screen);
    button(b, true);
    button(b, false);
  }
  // A point of a window's client area on the screen.
  PlatPoint at(PlatWin w, int cx, int cy) { return plat_to_screen(w, {cx, cy}); }
  void key(KeySym sym, bool down) {
    // A key code names a key and not a character: a symbol that needs Shift would arrive as the
    // key's unshifted one unless tap() is given the modifier.
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down, CurrentTime);
    XFlush(d);
  }
  void tap(KeySym sym, KeySym mod = 0) {
    if (mod) key(mod, true);
    key(sym, true);
    key(sym, false);
    if (mod) key(mod, false);
  }
  std::string text(PlatWin w) {
    char buf[256];
    plat_win_get_text(w, buf, sizeof buf);
    return buf;
  }
  // Asks for a selection's text as another program does, while the program
  // runs; "" when none came within 6 s.
  std::string read_selection(const char* name) {
    // Never mapped: the window only receives the answer and carries the property with the text.
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    Atom sel = XInternAtom(d, name, False), utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom prop = XInternAtom(d, "TEST_SEL", False);
    XConvertSelection(d, sel, utf8, prop, w, CurrentTime);
    XFlush(d);
    std::string out;
    XEvent ev;
    // When the toolkit itself owns the selection it has to dispatch the request to answer it, so a
    // blocking wait on `d` would never end. The events of `d` are polled between pumps instead.
    bool came = pump_until([&] { return XCheckTypedWindowEvent(d, w, SelectionNotify, &ev); });
    // A SelectionNotify whose property is None means that the owner refused the conversion; the
    // result then stays empty.
    if (came && ev.xselection.property) {
      Atom type;
      int format;
      unsigned long n, left;
      unsigned char* data = nullptr;
      // The length is counted in units of 32 bits, so 1 << 16 allows 256 KiB. The True deletes the
      // property once it has been read to its end.
      XGetWindowProperty(d, w, prop, 0, 1 << 16, True, AnyPropertyType, &type, &format, &n, &left, &data);
      if (data) {
        if (type == utf8) out.assign(reinterpret_cast<char*>(data), n);
        XFree(data);
      }
    }
    XDestroyWindow(d, w);
    return out;
  }
};

std::string mode_name(const ::testing::TestParamInfo<bool>& p) { return p.param ? "UnderTwm" : "WithoutManager"; }

TEST_P(PlatX11Test, PressesKeysAndTheWindowManagersCloseArriveAsMessages) {
  EXPECT_EQ(plat_metric(PlatMetric::ScreenW), 1280);
  PlatWin form = show_form(&flog, {100, 80, 300, 200});
  PlatWin child = plat_win_create(PlatKind::Child, form, {20, 30, 100, 100}, PLAT_VISIBLE | PLAT_SUNKEN_EDGE, 0, "");
  plat_win_set_proc(child, plat_log_proc, &clog);
  plat_pump();
  Window w = plat_x11_window(form);
  ASSERT_NE(w, 0u);

  // XSendEvent hands the event straight to the form's window with the coordinates written here, so
  // neither the pointer's real place nor a manager's frame has a part in it.
  XEvent ev{};
  ev.xbutton.type = ButtonPress;
  ev.xbutton.window = w;
  // The child sits at (20,30) and has a 2 pixel edge, so (29,41) in the form is (7,9) in the
  // child's client area.
  ev.xbutton.x = 20 + 2 + 7;
  ev.xbutton.y = 30 + 2 + 9;
  ev.xbutton.button = 1;
  XSendEvent(d, w, False, 0, &ev);
  ev.xbutton.type = ButtonRelease;
  XSendEvent(d, w, False, 0, &ev);
  ev.xbutton.type = ButtonPress;
  ev.xbutton.button = 8;  // extra buttons do nothing
  XSendEvent(d, w, False, 0, &ev);
  XFlush(d);
  ASSERT_TRUE(pump_until([&] { return !clog.of(PlatMsgKind::ButtonUp).empty(); }));
  // Button 8 was sent last. The extra wait gives a wrongly forwarded press time to arrive before
  // the presses are counted.
  pump_for(50);
  auto downs = clog.of(PlatMsgKind::ButtonDown);
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].x, 7);
  EXPECT_EQ(downs[0].y, 9);
  EXPECT_EQ(downs[0].a, 1);

  plat_win_focus(form);
  // Each row gives a key symbol with the code expected in `a` of KeyDown and the character
  // expected in `b`, where 0 stands for none.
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
  // The result is not used: if the keys do not all come, the size check below fails and shows how
  // many did.
  pump_until([&] { return flog.of(PlatMsgKind::KeyDown).size() >= 5; });
  auto kd = flog.of(PlatMsgKind::KeyDown);
  ASSERT_EQ(kd.size(), 5u);
  for (size_t i = 0; i < 5; i++) {
    EXPECT_EQ(kd[i].a, keys[i].vk) << i;
    EXPECT_EQ(kd[i].b, keys[i].ch) << i;
  }
  auto chars = flog.of(PlatMsgKind::Char);
  ASSERT_EQ(chars.size(), 2u) << "a and Return give characters, Delete none";

  test_x_close_by_manager(d, w);
  pump_until([&] { return !plat_win_valid(form); });
  EXPECT_EQ(flog.of(PlatMsgKind::Close).size(), 1u);
  EXPECT_FALSE(plat_win_valid(form)) << "the default of Close destroys";
}

TEST_P(PlatX11Test, AReparentedFormLivesWithPopupsDialogsAndRaises) {
  PlatWin form = show_form(nullptr);
  Window frame = 0;
  // Under twm the form already has a frame, so the test makes one itself only when no manager
  // runs.
  if (!GetParam()) {
    // As a window manager does: the form into a frame of another program.
    frame = XCreateSimpleWindow(d, DefaultRootWindow(d), 90, 60, 420, 330, 0, 0, 0x808080);
    XMapWindow(d, frame);
    XReparentWindow(d, plat_x11_window(form), frame, 10, 20);
    // XSync returns once the server has carried out the reparenting, so the pump that follows
    // finds its events already sent.
    XSync(d, False);
    pump_for(100);
  }
  // A tip, a dialog of the form, the form raised again, a menu-like popup.
  PlatWin tip = plat_win_create(PlatKind::Popup, form, {150, 120, 60, 20}, PLAT_VISIBLE, 0, "tip");
  pump_for(50);
  PlatWin dlg = plat_win_create(PlatKind::TopLevel, form, {200, 150, 200, 120}, PLAT_VISIBLE, 0, "Dialog");
  pump_until([&] { return plat_x11_shown(dlg); });
  plat_win_raise(form);
  pump_for(50);
  PlatWin pop = plat_win_create(PlatKind::Popup, form, {160, 130, 80, 60}, PLAT_VISIBLE, 0, "menu");
  pump_for(50);
  plat_win_raise(dlg);
  plat_win_show(tip, false);
  pump_for(100);
  XSync(d, False);
  pump_for(50);
  // Checked here as well as in TearDown, so that errors from the raises and popups are told apart
  // from those of the later steps.
  EXPECT_EQ(plat_x11_errors(), 0);
  // The popup is above every window of the screen, once the window manager
  // has done the raise it was asked for (it may come late on a busy machine).
  Window top = 0;
  EXPECT_TRUE(pump_until([&] {
    XSync(d, False);
    Window root_ret, parent_ret, *kids = nullptr;
    unsigned n = 0;
    // XQueryTree lists children from the bottom to the top, so the last one is the topmost. It can
    // only equal the popup's window if that is a direct child of the root, outside any manager's
    // frame.
    XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent_ret, &kids, &n);
    top = n > 0 ? kids[n - 1] : 0;
    if (kids) XFree(kids);
    return top == plat_x11_window(pop);
  })) << "the top window is " << top << ", the popup " << plat_x11_window(pop);
  plat_win_destroy(pop);
  plat_win_destroy(dlg);
  pump_for(50);
  // Destroying the frame takes the form's window inside it along, so this has to come after the
  // last use of the form.
  if (frame) XDestroyWindow(d, frame);
}

TEST_P(PlatX11Test, OneProtocolErrorIsReportedAndTheProgramGoesOn) {
  PlatWin form = show_form(nullptr);
  // Another program destroys the form's window under it.
  XDestroyWindow(d, plat_x11_window(form));
  // The window must be gone before the calls below, or they would still succeed and provoke no
  // error.
  XSync(d, False);
  pump_for(50);
  plat_win_move(form, {120, 100, 380, 280}, true);
  plat_win_set_text(form, "Renamed");
  // X reports errors later than the request that caused them; the sync brings them in before the
  // count is read.
  plat_x11_sync();
  pump_for(50);
  EXPECT_GE(plat_x11_errors(), 1);
  PlatWin other = show_form(nullptr, {300, 300, 200, 100}, "Other");
  EXPECT_TRUE(plat_x11_shown(other)) << "still running";
  // Whatever the program still sends to the lost window (a late present, its
  // own destruction at shutdown) is reported the same way: the count after
  // the test is not checked here.
  expected_errors = -1;
}

TEST_P(PlatX11Test, TheFormsPositionFollowsTheServerSoPopupsOpenBesideIt) {
  PlatWin form = show_form(nullptr);
  XSync(d, False);
  // Where the server (or the window manager) first put it: the move is done
  // only once the server shows the form elsewhere.
  const PlatPoint before = server_pos(form);
  // Under a window manager this is a request that the manager carries out, and it may choose a
  // slightly different place. The expected position is therefore read back from the server and not
  // taken as (300,250).
  XMoveWindow(d, plat_x11_window(form), 300, 250);
  XFlush(d);
  PlatPoint truth{0, 0};
  ASSERT_TRUE(pump_until([&] {
    XSync(d, False);
    truth = server_pos(form);
    PlatRect r = plat_win_rect_screen(form);
    // Agreement alone would already hold before the move, so the position must also differ from
    // the first one.
    return r.x == truth.x && r.y == truth.y && (truth.x != before.x || truth.y != before.y);
  })) << "the form is at " << truth.x << "," << truth.y << " on the server";
  // A combo's list opens right under the combo, where the server shows it.
  PlatWin combo = plat_win_create(PlatKind::ComboList, form, {10, 10, 150, 22}, PLAT_VISIBLE, 1, "");
  plat_combo_add(combo, "Lathe");
  pump_for(50);
  // The x of 140 is near the right end of the 150 pixel wide combo.
  click_at(at(combo, 140, 10));
  ASSERT_TRUE(pump_until([&] { return plat_combo_dropped(combo); }));
  PlatWin list = plat_combo_list(combo);
  ASSERT_TRUE(pump_until([&] { return plat_x11_shown(list); }));
  XSync(d, False);
  PlatPoint lp = server_pos(list);
  // The combo's offset in the form plus its height: the list must start 10 to the right of and 32
  // below the form's origin on the server.
  EXPECT_EQ(lp.x, truth.x + 10);
  EXPECT_EQ(lp.y, truth.y + 10 + 22);
}

TEST_P(PlatX11Test, APressOutsideTheProgramClosesListsAndMenus) {
  PlatWin form = show_form(&flog);
  PlatWin combo = plat_win_create(PlatKind::ComboList, form, {10, 10, 150, 22}, PLAT_VISIBLE, 1, "");
  plat_combo_add(combo, "Lathe");
  pump_for(50);
  click_at(at(combo, 140, 10));
  ASSERT_TRUE(pump_until([&] { return plat_combo_dropped(combo); }));
  pump_for(50);
  // On the 1280 by 1024 screen this point is far from the form, which reaches to about (500,380).
  click_at({1250, 1000});
  EXPECT_TRUE(pump_until([&] { return !plat_combo_dropped(combo); })) << "the list stays open";

  // A menu loop: the outside press is sent once the loop runs (from a timer
  // of the form); a later timer ends the loop if the press never came.
  PlatMenu bar = plat_menu_create(true), file = plat_menu_create(false);
  plat_menu_append(file, PlatMenuKind::String, 101, "&Open", 0, 0);
  plat_menu_append(bar, PlatMenuKind::Sub, 0, "&File", file, 0);
  plat_win_set_menu(form, bar);
  pump_for(100);
  // The hook below captures nothing, so it gets the connection and the flag through statics; both
  // are set again here because the test runs once for each parameter.
  static Display* dd;
  static bool gave_up;
  dd = d;
  gave_up = false;
  flog.then = [](const PlatMsg& m, PlatLog*) -> intptr_t {
    // Timer 1 fires every 100 ms and does nothing until the menu loop runs. It then kills itself
    // before it sends the click, so the outside press is made only once.
    if (m.kind == PlatMsgKind::Timer && m.a == 1 && plat_menu_tracking()) {
      plat_timer_kill(m.win, 1);
      XTestFakeMotionEvent(dd, -1, 1250, 1000, CurrentTime);
      XTestFakeButtonEvent(dd, 1, True, CurrentTime);
      XTestFakeButtonEvent(dd, 1, False, CurrentTime);
      XFlush(dd);
    } else if (m.kind == PlatMsgKind::Timer && m.a == 2) {
      // The fallback after 8 s: the quit ends a menu loop that would otherwise hold the test
      // inside plat_pump, where pump_until cannot count its rounds.
      plat_timer_kill(m.win, 2);
      gave_up = true;
      plat_post_quit(0);
    }
    return plat_default(m);
  };
  plat_timer_set(form, 1, 100);
  plat_timer_set(form, 2, 8000);
  PlatRect title = plat_menu_item_rect(form, 0);
  click_at({title.x + 5, title.y + 5});
  // The limit of 10000 ms is longer than the 8000 ms of timer 2, so the fallback can act before
  // the wait gives up.
  ASSERT_TRUE(pump_until([&] { return !flog.of(PlatMsgKind::InitMenuPopup).empty() || gave_up; }, 10000));
  EXPECT_FALSE(gave_up) << "the menu stayed open after a press outside";
  EXPECT_FALSE(plat_menu_tracking());
  // Otherwise the timer could still fire and post its quit while the fixture is finishing.
  plat_timer_kill(form, 2);
}

TEST_P(PlatX11Test, KeysTypedRightAfterAClickReachTheClickedField) {
  PlatWin form = show_form(nullptr);
  PlatWin e1 = plat_win_create(PlatKind::Edit, form, {10, 10, 150, 22}, PLAT_VISIBLE | PLAT_SUNKEN_EDGE, 1, "");
  PlatWin e2 = plat_win_create(PlatKind::Edit, form, {10, 40, 150, 22}, PLAT_VISIBLE | PLAT_SUNKEN_EDGE, 2, "");
  // The focus starts in the first field, so keys handled before the click has moved it would show
  // up there as a wrong text in e1.
  plat_win_focus(e1);
  pump_for(50);
  // One burst: the server holds the click and the keys before we read any.
  click_at(at(e2, 100, 10));
  tap(XK_x);
  tap(XK_1);
  XSync(d, False);
  pump_until([&] { return text(e2).size() == 2; });
  EXPECT_EQ(text(e2), "x1");
  EXPECT_EQ(text(e1), "");
}

TEST_P(PlatX11Test, AClickWithoutMovementIsNoDragAndTheWheelScrolls) {
  PlatWin form = show_form(nullptr);
  PlatWin view = plat_win_create(PlatKind::Child, form, {10, 10, 200, 200}, PLAT_VISIBLE, 0, "");
  plat_win_set_proc(view, plat_log_proc, &vlog);
  // The position 50 lies in the middle of 0 to 100, which leaves room to scroll both ways.
  plat_vscroll_set(view, true, 0, 100, 10, 50);
  pump_for(50);
  PlatPoint p = at(view, 30, 30);
  move_to(p);
  // The pointer's own move must have been dispatched before the log is cleared, or it would be
  // counted as movement between the press and the release.
  ASSERT_TRUE(pump_until([&] { return plat_pointer_pos().x == p.x && plat_pointer_pos().y == p.y; }));
  pump_for(50);
  vlog.msgs.clear();
  button(1, true);
  button(1, false);
  ASSERT_TRUE(pump_until([&] { return !vlog.of(PlatMsgKind::ButtonUp).empty(); }));
  EXPECT_TRUE(vlog.of(PlatMsgKind::MouseMove).empty()) << "no move between the press and the release";
  // X reports the wheel as buttons, 4 for up and 5 for down. One notch gives three line scrolls,
  // so six messages are expected: three with code 0, then three with code 1.
  button(4, true);
  button(4, false);
  button(5, true);
  button(5, false);
  ASSERT_TRUE(pump_until([&] { return vlog.of(PlatMsgKind::VScroll).size() >= 6; }));
  auto vs = vlog.of(PlatMsgKind::VScroll);
  ASSERT_EQ(vs.size(), 6u);
  for (int i = 0; i < 6; i++) EXPECT_EQ(vs[i].a, i < 3 ? 0 : 1) << i;
}

TEST_P(PlatX11Test, FormsCarryTheWindowManagersHints) {
  // The title is given in Latin-1, where \xE9 is one byte; the property checked below must hold
  // the same letter as the two UTF-8 bytes C3 A9.
  PlatWin form = show_form(nullptr, {100, 80, 400, 300}, "R\xE9glages");
  PlatWin dlg = plat_win_create(PlatKind::TopLevel, form, {150, 100, 200, 100}, PLAT_VISIBLE, 0, "Dialog");
  pump_until([&] { return plat_x11_shown(dlg); });
  Window fw = plat_x11_window(form), dw = plat_x11_window(dlg);
  XClassHint cls;
  ASSERT_TRUE(XGetClassHint(d, fw, &cls));
  EXPECT_STREQ(cls.res_name, "korvel");
  EXPECT_STREQ(cls.res_class, "Korvel");
  XFree(cls.res_name);
  XFree(cls.res_class);
  auto prop = [&](Window w, const char* name, Atom* type, int* format) {
    unsigned long n, left;
    unsigned char* data = nullptr;
    std::string out;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 1 << 16, False, AnyPropertyType, type, format, &n,
                           &left, &data) == Success &&
        data) {
      // Xlib returns items of format 32 as an array of long, whatever the size of long, so their
      // bytes are counted with sizeof(long) and not as four each.
      out.assign(reinterpret_cast<char*>(data), n * (*format == 32 ? sizeof(long) : *format / 8));
      XFree(data);
    }
    return out;
  };
  Atom type;
  int format;
  EXPECT_EQ(prop(fw, "_NET_WM_NAME", &type, &format), "R\xC3\xA9glages");
  EXPECT_EQ(type, XInternAtom(d, "UTF8_STRING", False));
  Window owner = 0;
  ASSERT_TRUE(XGetTransientForHint(d, dw, &owner));
  EXPECT_EQ(owner, fw) << "a dialog is transient for its form";
  EXPECT_FALSE(XGetTransientForHint(d, fw, &owner));
  std::string icon = prop(fw, "_NET_WM_ICON", &type, &format);
  ASSERT_GE(icon.size(), 2 * sizeof(long));
  const long* px = reinterpret_cast<const long*>(icon.data());
  // The icon is its width, its height and then one long for each pixel, so the property must hold
  // exactly 2 + width * height of them.
  EXPECT_EQ(icon.size(), (2 + px[0] * px[1]) * sizeof(long));
  Atom protos = XInternAtom(d, "WM_DELETE_WINDOW", False);
  Atom* list = nullptr;
  int count = 0;
  ASSERT_TRUE(XGetWMProtocols(d, fw, &list, &count));
  EXPECT_TRUE(count >= 1 && list[0] == protos);
  XFree(list);
}

TEST_P(PlatX11Test, DeadKeysComposeAndCharactersBeyondTheTextsAreRefused) {
  PlatWin form = show_form(nullptr);
  PlatWin e = plat_win_create(PlatKind::Edit, form, {10, 10, 150, 22}, PLAT_VISIBLE | PLAT_SUNKEN_EDGE, 1, "");
  plat_win_focus(e);
  pump_for(50);
  // Two free key codes become a dead acute and the euro sign.
  int lo, hi;
  XDisplayKeycodes(d, &lo, &hi);
  int per;
  // The table starts at key code `lo` and has `per` symbols for each key, so the entries of key k
  // begin at (k - lo) * per. A key counts as free only if all of its entries are NoSymbol.
  KeySym* map = XGetKeyboardMapping(d, lo, hi - lo + 1, &per);
  std::vector<int> spare;
  for (int k = hi; k >= lo && spare.size() < 2; k--) {
    bool empty = true;
    for (int j = 0; j < per; j++) empty = empty && map[(k - lo) * per + j] == NoSymbol;
    if (empty) spare.push_back(k);
  }
  XFree(map);
  ASSERT_EQ(spare.size(), 2u);
  KeySym dead = XK_dead_acute, euro = XK_EuroSign;
  XChangeKeyboardMapping(d, spare[0], 1, &dead, 1);
  XChangeKeyboardMapping(d, spare[1], 1, &euro, 1);
  XSync(d, False);
  // The server announces the new mapping by an event; the program has to dispatch it before the
  // keys come, or it would look them up in the old table.
  pump_for(200);
  // With the server's focus following the pointer, keys go to the window under it, so the pointer
  // is placed inside the form.
  move_to(at(e, 20, 10));
  // Sends by key code, because the lookup from symbol to code in `d` may still work from the
  // mapping it read before the change.
  auto code = [&](int kc) {
    XTestFakeKeyEvent(d, kc, True, CurrentTime);
    XTestFakeKeyEvent(d, kc, False, CurrentTime);
    XFlush(d);
  };
  // The dead key gives nothing by itself and joins the following e into one character. The euro
  // sign has no place in Latin-1 and is dropped, and the final a shows that typing goes on after
  // it, so two characters are expected.
  code(spare[0]);
  tap(XK_e);
  code(spare[1]);
  tap(XK_a);
  pump_until([&] { return text(e).size() >= 2; });
  pump_for(50);
  // The literal is split because a hex escape takes every hex digit that follows: in one piece,
  // the a would be read as part of the escape.
  EXPECT_EQ(text(e), "\xE9" "a") << "the acute composes, the euro is refused";
}

TEST_P(PlatX11Test, CopyAndPasteWithOtherProgramsThroughTheClipboard) {
  PlatWin form = show_form(nullptr);
  PlatWin e1 = plat_win_create(PlatKind::Edit, form, {10, 10, 150, 22}, PLAT_VISIBLE | PLAT_SUNKEN_EDGE, 1,
                               "part\xE9.apt");
  PlatWin e2 = plat_win_create(PlatKind::Edit, form, {10, 40, 150, 22}, PLAT_VISIBLE | PLAT_SUNKEN_EDGE, 2, "");
  pump_for(50);
  click_at(at(e1, 20, 10));
  tap(XK_a, XK_Control_L);
  tap(XK_c, XK_Control_L);
  Atom clip = XInternAtom(d, "CLIPBOARD", False);
  ASSERT_TRUE(pump_until([&] { return XGetSelectionOwner(d, clip) != 0; })) << "the program never offered it";
  // The field holds Latin-1 and the other program asked for UTF8_STRING, so the one byte E9 must
  // arrive as C3 A9. The same text is expected in PRIMARY.
  EXPECT_EQ(read_selection("CLIPBOARD"), "part\xC3\xA9.apt");
  EXPECT_EQ(read_selection("PRIMARY"), "part\xC3\xA9.apt");
  // Another program (xclip) offers text: pasted into the other field.
  if (access("/usr/bin/xclip", X_OK) != 0) GTEST_SKIP() << "xclip is not installed (package xclip)";
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in[0], 0);
    // The child must close its copy of the writing end, or xclip would never see the end of its
    // input.
    close(in[1]);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    // With -quiet xclip stays in the foreground, so `pid` remains the process that holds the
    // clipboard and can be ended below.
    execl("/usr/bin/xclip", "xclip", "-selection", "clipboard", "-i", "-quiet", (char*)nullptr);
    // Reached only when execl fails. _exit leaves at once, without running the exit handlers and
    // buffers copied from the test process.
    _exit(127);
  }
  close(in[0]);
  const char* t = "G01 X5 \xC3\xB8\n2nd line";
  ASSERT_EQ(write(in[1], t, strlen(t)), static_cast<ssize_t>(strlen(t)));
  // Closing the last writing end marks the end of the text for xclip. The text is short enough for
  // the pipe to hold, so the write above does not depend on xclip already reading.
  close(in[1]);
  Window ours = XGetSelectionOwner(d, clip);
  EXPECT_TRUE(pump_until([&] { return XGetSelectionOwner(d, clip) != ours; })) << "xclip never took the clipboard";
  click_at(at(e2, 20, 10));
  tap(XK_v, XK_Control_L);
  pump_until([&] { return !text(e2).empty(); });
  // The single-line field takes the text only up to the line break, and the UTF-8 bytes C3 B8
  // become the one byte F8.
  EXPECT_EQ(text(e2), "G01 X5 \xF8") << "one line, in Latin-1";
  kill(pid, SIGTERM);
  int status;
  waitpid(pid, &status, 0);
}

TEST_P(PlatX11Test, OnlyTheChangedRectangleIsSentAndTheServerHoldsTheFrame) {
  PlatWin form = show_form(nullptr, {100, 80, 300, 200});
  EXPECT_TRUE(plat_x11_shm()) << "Xvfb offers shared memory";
  PlatSurface* s = plat_win_surface(form);  // counts as drawing: all is shown
  plat_present();
  // Writing straight into the pixels tells the toolkit nothing. The whole surface is green now,
  // but only the rectangle reported below counts as changed.
  for (int y = 0; y < s->h; y++)
    for (int x = 0; x < s->w; x++) s->px[y * s->stride + x] = 0x00FF00;
  plat_surface_touched_rect(form, {40, 30, 30, 30});
  plat_present();
  PlatSurface* got = plat_surface_new(1, 1);
  ASSERT_TRUE(plat_x11_grab(form, got));
  auto px = [&](int x, int y) { return got->px[y * got->stride + x]; };
  // The rectangle covers x from 40 to 69 and y from 30 to 59, so these are its first and last
  // pixels. The pixel (70,60) is green in the surface too, but must not have reached the server.
  EXPECT_EQ(px(40, 30), 0x00FF00u);
  EXPECT_EQ(px(69, 59), 0x00FF00u);
  EXPECT_NE(px(70, 60), 0x00FF00u) << "only the changed cell went to the server";
  // Now the whole form is reported as changed, so after the present the server's picture has to
  // match the frame pixel for pixel.
  plat_surface_touched(form);
  plat_present();
  ASSERT_TRUE(plat_x11_grab(form, got));
  const PlatSurface* f = plat_win_frame(form);
  int diff = 0;
  for (int y = 0; y < f->h; y++)
    for (int x = 0; x < f->w; x++) diff += px(x, y) != f->px[y * f->stride + x];
  EXPECT_EQ(diff, 0);
  plat_surface_free(got);
}

// Each test runs with false and with true, and mode_name turns the value into the end of the
// test's name.
INSTANTIATE_TEST_SUITE_P(Desktops, PlatX11Test, ::testing::Values(false, true), mode_name);

// Stands outside the fixture because it needs a server started without the extension, so it brings
// the platform up and down itself. `x` is declared first and therefore outlives plat_shutdown.
TEST(PlatX11NoShm, WithoutSharedMemoryFramesGoAsPlainImages) {
  TestXvfb x(false, {"-extension", "MIT-SHM"});
  if (x.display.empty()) GTEST_SKIP() << x.why;
  setenv("DISPLAY", x.display.c_str(), 1);
  PlatConfig cfg;
  cfg.backend = PlatBackend::X11;
  plat_x11_install();
  ASSERT_TRUE(plat_init(cfg));
  EXPECT_FALSE(plat_x11_shm());
  PlatWin form = plat_win_create(PlatKind::TopLevel, 0, {100, 80, 300, 200}, PLAT_VISIBLE, 0, "Remote");
  // The button gives the form more than one plain colour, so the comparison would notice shifted
  // or swapped pixels.
  PlatWin b = plat_win_create(PlatKind::PushButton, form, {20, 20, 90, 24}, PLAT_VISIBLE, 1, "OK");
  (void)b;
  ASSERT_TRUE(pump_until([&] { return plat_x11_shown(form); }));
  pump_for(50);
  PlatSurface* got = plat_surface_new(1, 1);
  // Reads back what the server shows. The loop below counts the pixels that differ from the
  // toolkit's own frame, and not one may.
  ASSERT_TRUE(plat_x11_grab(form, got));
  const PlatSurface* f = plat_win_frame(form);
  int diff = 0;
  for (int y = 0; y < f->h; y++)
    for (int xx = 0; xx < f->w; xx++) diff += got->px[y * got->stride + xx] != f->px[y * f->stride + xx];
  EXPECT_EQ(diff, 0);
  EXPECT_EQ(plat_x11_errors(), 0);
  plat_surface_free(got);
  plat_shutdown();
}

}  // namespace
