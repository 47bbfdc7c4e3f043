// korvel's element dialogs and tool windows under Xvfb, as a user reaches
// them: each opens from the menu bar by the keyboard as a top-level window
// of its own (framed by twm when it runs), closes once by the window
// manager's close and once by its own button clicked, and the main window
// answers after each (without a manager, a few of them); the manager's close of the main window then ends the
// program with code 0 and the NC tape whole.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/msg.h"
#include "tests/support/plat_test.h"
#include "tests/support/tmpdir.h"
#include "tests/support/x_session.h"
#include "tests/support/xvfb.h"
// Last: Xlib's macros (None, Bool) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace fs = std::filesystem;

namespace {

// Windows of the program come and go while the test looks at them.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

struct User {
  Display* d = nullptr;

  static bool ours(Display* d, Window w) {
    XClassHint cls;
    if (!XGetClassHint(d, w, &cls)) return false;
    bool korvel = std::string(cls.res_name) == "korvel";
    XFree(cls.res_name);
    XFree(cls.res_class);
    return korvel;
  }
  static std::string name_of(Display* d, Window w) {
    char* n = nullptr;
    std::string s;
    if (XFetchName(d, w, &n) && n) s = n;
    if (n) XFree(n);
    return s;
  }
  static bool viewable(Display* d, Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable && !a.override_redirect;
  }
  // A shown top-level window of ours with that title anywhere in the tree
  // (managed ones sit in the manager's frames).
  Window find(const std::string& title, Window under = 0) {
    if (!under) under = DefaultRootWindow(d);
    Window r, p, *kids = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(d, under, &r, &p, &kids, &n)) return 0;
    for (unsigned i = 0; i < n && !found; i++) {
      if (ours(d, kids[i]) && name_of(d, kids[i]) == title && viewable(d, kids[i])) found = kids[i];
      if (!found) found = find(title, kids[i]);
    }
    if (kids) XFree(kids);
    return found;
  }
  // Our largest shown top-level window: the main one.
  Window largest(Window under = 0, long* area = nullptr) {
    long best = 0;
    if (!area) area = &best;
    if (!under) under = DefaultRootWindow(d);
    Window r, p, *kids = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(d, under, &r, &p, &kids, &n)) return 0;
    for (unsigned i = 0; i < n; i++) {
      XWindowAttributes a;
      if (ours(d, kids[i]) && viewable(d, kids[i]) && XGetWindowAttributes(d, kids[i], &a) &&
          long{a.width} * a.height > *area) {
        *area = long{a.width} * a.height;
        found = kids[i];
      }
      if (Window below = largest(kids[i], area)) found = below;
    }
    if (kids) XFree(kids);
    return found;
  }
  // Our windows' titles and map states, to tell what a failure left.
  std::string titles(Window under = 0) {
    if (!under) under = DefaultRootWindow(d);
    Window r, p, *kids = nullptr;
    unsigned n = 0;
    std::string out;
    if (!XQueryTree(d, under, &r, &p, &kids, &n)) return out;
    for (unsigned i = 0; i < n; i++) {
      if (ours(d, kids[i])) {
        XWindowAttributes a;
        XGetWindowAttributes(d, kids[i], &a);
        out += "[" + name_of(d, kids[i]) + "] map " + std::to_string(a.map_state) + "\n";
      }
      out += titles(kids[i]);
    }
    if (kids) XFree(kids);
    return out;
  }
  // Our shown popups (override-redirect windows of class korvel).
  int popups() {
    Window r, p, *kids = nullptr;
    unsigned n = 0;
    int count = 0;
    XQueryTree(d, DefaultRootWindow(d), &r, &p, &kids, &n);
    for (unsigned i = 0; i < n; i++) {
      XWindowAttributes a;
      if (XGetWindowAttributes(d, kids[i], &a) && a.override_redirect && a.map_state == IsViewable && ours(d, kids[i]))
        count++;
    }
    if (kids) XFree(kids);
    return count;
  }
  // Whether the window manager took the window: reparented into a frame of
  // its own and given its WM_STATE, normal.
  bool managed(Window w) {
    Window r, p, *kids = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, w, &r, &p, &kids, &n)) return false;
    if (kids) XFree(kids);
    if (p == r) return false;
    Atom type;
    int format;
    unsigned long items, left;
    unsigned char* data = nullptr;
    Atom wm_state = XInternAtom(d, "WM_STATE", False);
    bool normal = XGetWindowProperty(d, w, wm_state, 0, 2, False, wm_state, &type, &format, &items, &left, &data) ==
                      Success &&
                  data && items >= 1 && format == 32 && reinterpret_cast<long*>(data)[0] == NormalState;
    if (data) XFree(data);
    return normal;
  }
  bool wait(const std::function<bool()>& done, int ms = 8000) {
    for (int i = 0; i < ms / 20; i++) {
      XSync(d, False);
      if (done()) return true;
      usleep(20000);
    }
    return false;
  }
  // Whether keys typed now reach the window: the focus is on it (or on
  // whatever is under the pointer, and that is it).
  bool focus_on(Window w) {
    Window f = 0;
    int revert;
    XGetInputFocus(d, &f, &revert);
    if (f == static_cast<Window>(PointerRoot)) {
      Window root, child;
      int rx, ry, wx, wy;
      unsigned mask;
      if (!XQueryPointer(d, w, &root, &child, &rx, &ry, &wx, &wy, &mask)) return false;
      XWindowAttributes a;
      return XGetWindowAttributes(d, w, &a) && wx >= 0 && wy >= 0 && wx < a.width && wy < a.height &&
             child == 0;
    }
    for (Window k = f; k; ) {
      if (k == w) return true;
      Window r, p, *kids = nullptr;
      unsigned n = 0;
      if (!XQueryTree(d, k, &r, &p, &kids, &n)) return false;
      if (kids) XFree(kids);
      if (k == r) return false;
      k = p;
    }
    return false;
  }
  void move_to(Window w, int x, int y) {
    int sx = 0, sy = 0;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &sx, &sy, &child);
    XTestFakeMotionEvent(d, -1, sx, sy, CurrentTime);
    XFlush(d);
  }
  void click(Window w, int x, int y) {
    move_to(w, x, y);
    usleep(30000);
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XFlush(d);
  }
  void key(KeySym sym, bool down) {
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down, CurrentTime);
    XFlush(d);
  }
  void tap(KeySym sym, int times = 1) {
    for (int i = 0; i < times; i++) {
      key(sym, true);
      key(sym, false);
    }
  }
  // The raised buttons of the window, by rows from the bottom: each a
  // point to click inside it (a raised bevel is a white top edge over a
  // light grey one).
  std::vector<std::vector<std::pair<int, int>>> raised_rows(Window w) {
    std::vector<std::vector<std::pair<int, int>>> rows;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return rows;
    XImage* img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!img) return rows;
    auto px = [&](int x, int y) { return XGetPixel(img, x, y) & 0xFFFFFF; };
    for (int y = a.height - 3; y >= 0; y--) {
      std::vector<std::pair<int, int>> row;
      int run = 0;
      for (int x = 0; x <= a.width; x++) {
        if (x < a.width && px(x, y) == 0xFFFFFF && px(x, y + 1) == 0xDFDFDF) {
          run++;
          continue;
        }
        if (run >= 12) row.push_back({x - run / 2, y + 6});
        run = 0;
      }
      if (!row.empty()) rows.push_back(row);
    }
    XDestroyImage(img);
    return rows;
  }
  std::vector<std::pair<int, int>> bottom_buttons(Window w) {
    std::vector<std::vector<std::pair<int, int>>> rows = raised_rows(w);
    return rows.empty() ? std::vector<std::pair<int, int>>{} : rows[0];
  }
  int raised(Window w) {
    int n = 0;
    for (const auto& row : raised_rows(w)) n += static_cast<int>(row.size());
    return n;
  }
  void close_by_manager(Window w) { test_x_close_by_manager(d, w); }
};

// A dialog of the walk: the keys after F10 that open it from the bar (the
// bar's first entry is File; Left wraps to the last ones), its title, its
// bottom-row buttons (how many, and which one is clicked to close it), and
// whether the walk without a window manager takes it too.
struct Dialog {
  const char* what;
  std::vector<KeySym> keys;
  int title_group, title_index;
  size_t buttons, press;
  bool bare;
};

// Entries of the Element popup, separators passed over by the arrows:
// Suppress, Box, Tube, Sections, Iges, Stl Ascii, Stl Binaire, Revolution,
// Machining | Modify, Position, Hide, See, Color | the used slots.
std::vector<KeySym> element(int entry, std::vector<KeySym> then = {}) {
  std::vector<KeySym> k = {XK_Left, XK_Left};
  for (int i = 0; i <= entry; i++) k.push_back(XK_Down);
  k.insert(k.end(), then.begin(), then.end());
  k.push_back(XK_Return);
  return k;
}
// Entries of the Tool popup: Definition, Default radius, Default length,
// then one per program that holds files.
std::vector<KeySym> tool(int entry) {
  std::vector<KeySym> k = {XK_Left, XK_Left, XK_Left};
  for (int i = 0; i <= entry; i++) k.push_back(XK_Down);
  k.push_back(XK_Return);
  return k;
}

class DialogsX11 : public ::testing::TestWithParam<bool> {};

TEST_P(DialogsX11, EachDialogOpensFromTheBarAndClosesByItsButtonAndByTheManager) {
  const bool wm = GetParam();
  TestXvfb x(wm);
  if (x.wm_failed) FAIL() << x.why;
  if (x.display.empty()) GTEST_SKIP() << x.why;
  TestTmpDir tmp;
  const std::string env = tmp / "demo", temp = tmp / "t", log = tmp / "out.txt";
  fs::copy(KORVEL_SOURCE_DIR "/data/demo", env, fs::copy_options::recursive);
  fs::remove(env + "/apt/demo.nc");
  fs::create_directory(temp);
  // The demo's configuration with the demo's IGES model beside its part,
  // current: Modify shows its layers, Hide and See pick among its faces.
  {
    std::ofstream cnf(env + "/config/dialogs.cnf");
    cnf << test_read_file(env + "/config/demo.cnf") << "MODELNOM= demo_fixture.igs\n"
        << "IGES= 2 model\\demo_fixture.igs\nSOLID= 2\nPOSELEM= 2 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\n"
        << "MODEL= 2\n";
  }
  pid_t pid = test_korvel_start(x.display, env, temp, log, "dialogs.cnf");
  ASSERT_GT(pid, 0);
  bool ended = false;
  auto wait_exit = [&](int seconds) { return test_child_wait(pid, seconds); };
  struct Guard {
    std::function<int(int)> wait;
    pid_t pid;
    bool* ended;
    ~Guard() {
      if (!*ended) kill(pid, SIGKILL), wait(5);
    }
  } guard{wait_exit, pid, &ended};
  User u;
  u.d = XOpenDisplay(x.display.c_str());
  ASSERT_NE(u.d, nullptr);
  XSetErrorHandler(ignore_x_error);
  msg_language = 2;  // the titles as korvel shows them with TMX_US
  const std::string expected_tape = test_read_file(KORVEL_FIXTURES "/demo/demo.nc");
  ASSERT_TRUE(u.wait([&] { return test_read_file(env + "/apt/demo.nc") == expected_tape; }, 20000))
      << "the demo's programs were not processed\n"
      << test_read_file(log);
  Window main = 0;
  ASSERT_TRUE(u.wait([&] { return (main = u.largest()) != 0; }, 20000)) << test_read_file(log);
  if (wm) {
    EXPECT_TRUE(u.managed(main)) << "the main window is not managed by twm";
  }
  XWindowAttributes ma;
  ASSERT_TRUE(XGetWindowAttributes(u.d, main, &ma));
  // The keys go where the pointer is (twm's focus follows it): a point of
  // the graphic area that no dialog covers.
  auto over_main = [&] {
    u.move_to(main, ma.width - 40, ma.height - 60);
    // A closed dialog's focus reverts to the root until twm gives it to
    // the window under the pointer; keys typed before would be lost.
    u.wait([&] { return u.focus_on(main); }, 8000);
  };
  // The main window answers: F10 opens its first menu, Escape closes it.
  // On a loaded machine an F10 typed while the focus moves can still be
  // lost: it is typed again, three times at most, and one taken late
  // counts as the answer.
  auto answers = [&] {
    bool opened = false;
    for (int i = 0; i < 3 && !opened; i++) {
      over_main();
      if (u.popups() == 1) {
        opened = true;
        break;
      }
      u.tap(XK_F10);
      opened = u.wait([&] { return u.popups() == 1; }, 4000);
    }
    if (!opened) return false;
    usleep(200000);
    u.tap(XK_Escape);
    return u.wait([&] { return u.popups() == 0; });
  };
  // Start-up ends (the models facetted, the scene drawn) before the bar
  // takes keys: F10 again until the menu opens.
  bool ready = false;
  for (int i = 0; i < 30 && !ready; i++) {
    over_main();
    u.tap(XK_F10);
    ready = u.wait([&] { return u.popups() == 1; }, 1000);
  }
  if (ready) {
    // (an F10 taken late opens the menu again)
    for (int i = 0; i < 5 && u.popups(); i++) {
      u.tap(XK_Escape);
      u.wait([&] { return u.popups() == 0; }, 1000);
      usleep(300000);
    }
  }
  ASSERT_TRUE(ready && answers()) << "the main window does not answer F10";
  auto open = [&](const Dialog& dlg) -> Window {
    over_main();
    u.tap(XK_F10);
    if (!u.wait([&] { return u.popups() == 1; })) return 0;
    usleep(200000);
    for (KeySym k : dlg.keys) u.tap(k);
    Window w = 0;
    u.wait([&] { return (w = u.find(msg_text(dlg.title_group, dlg.title_index))) != 0; });
    return w;
  };

  // The dialogs on the current model first: a box, tube or bar dialog makes
  // the first free slot the current one.
  const Dialog dialogs[] = {
      {"layers", element(9), 12, 14, 4, 2, true},  // All, None, OK, Cancel
      {"position", element(10), 12, 9, 2, 0, true},  // Save, Cancel
      {"hide", element(11), 12, 20, 3, 1, false},    // All, OK, End
      {"see", element(12), 12, 21, 3, 2, false},
      {"box, dimension", element(1, {XK_Right}), 12, 1, 2, 1, true},  // OK, Cancel
      {"box, tool path stock", element(1, {XK_Right, XK_Down}), 12, 23, 2, 1, false},
      {"box, model stock", element(1, {XK_Right, XK_Down, XK_Down}), 12, 24, 2, 1, false},
      {"tube", element(2), 12, 15, 2, 1, false},
      {"bar", element(3), 12, 15, 2, 1, false},
      {"tool window", tool(0), 11, 25, 1, 0, false},  // END
      {"tool window of a channel", tool(3), 11, 25, 1, 0, true},
  };
  // The raised controls of the editable tool window and of a channel's.
  int raised_editable = -1, raised_channel = -1;
  for (const Dialog& dlg : dialogs) {
    if (!wm && !dlg.bare) continue;
    // The manager's close first: what it leaves behind shows when the
    // dialog opens again.
    for (int by_manager = 1; by_manager >= 0; by_manager--) {
      SCOPED_TRACE(std::string(dlg.what) + (by_manager ? ", closed by the window manager" : ", closed by its button"));
      Window w = open(dlg);
      ASSERT_NE(w, 0u) << "it did not open; our windows:\n" << u.titles();
      EXPECT_NE(w, main);
      if (wm) {
        EXPECT_TRUE(u.wait([&] { return u.managed(w); })) << "twm did not take it";
      }
      // Drawn whole: its buttons seen (the tool windows' counted).
      std::vector<std::pair<int, int>> buttons;
      EXPECT_TRUE(u.wait([&] { return (buttons = u.bottom_buttons(w)).size() == dlg.buttons; }))
          << buttons.size() << " buttons seen";
      if (dlg.title_group == 11) (dlg.keys == tool(0) ? raised_editable : raised_channel) = u.raised(w);
      if (by_manager) {
        u.close_by_manager(w);
      } else {
        ASSERT_LT(dlg.press, buttons.size());
        u.click(w, buttons[dlg.press].first, buttons[dlg.press].second);
      }
      EXPECT_TRUE(u.wait([&] { return u.find(msg_text(dlg.title_group, dlg.title_index)) == 0; }))
          << "it stayed open";
      EXPECT_TRUE(answers()) << "the main window does not answer after it";
    }
  }

  if (wm) {
    // (no Suppress button, and its choices disabled)
    EXPECT_GT(raised_channel, 0);
    EXPECT_LT(raised_channel, raised_editable) << "the channel's tool window is not the read-only one";
  }

  // Closed as the window manager closes it.
  u.close_by_manager(main);
  EXPECT_EQ(wait_exit(20), 0) << test_read_file(log);
  ended = true;
  EXPECT_EQ(test_read_file(env + "/apt/demo.nc"), expected_tape);
  XCloseDisplay(u.d);
}

INSTANTIATE_TEST_SUITE_P(Desktops, DialogsX11, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "UnderTwm" : "WithoutManager");
                         });

}  // namespace
