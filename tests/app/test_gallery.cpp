// korvel-gallery as a process: its form with every control equals its golden
// picture headless; on the X11 backend under Xvfb, without a window manager
// and under twm, the server holds the same pixels; and a user's session under
// twm, driven through XTest, reaches every menu, the list, a tip and the
// message box, types, tabs, scrolls and copies, and ends cleanly.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/plat_test.h"
#include "tests/support/tmpdir.h"
#include "tests/support/x_session.h"
#include "tests/support/xvfb.h"
// Last: Xlib's macros (None, Bool) would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

const std::string gallery = std::string(KORVEL_BUILD_DIR) + "/app/korvel-gallery";

// Starts the gallery with the arguments; DISPLAY set to display, or removed;
// standard error to the file when one is named.
pid_t start_gallery(const std::vector<std::string>& args, const std::string& display, const std::string& err = "",
                    const std::string& fontconfig = "") {
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (display.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", display.c_str(), 1);
    if (!fontconfig.empty()) setenv("FONTCONFIG_FILE", fontconfig.c_str(), 1);
    if (!err.empty()) {
      int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(fd, 2);
    }
    std::vector<char*> argv{const_cast<char*>(gallery.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(gallery.c_str(), argv.data());
    _exit(127);
  }
  return pid;
}

int run_gallery(const std::vector<std::string>& args, const std::string& display, const std::string& err = "",
                const std::string& fontconfig = "") {
  return test_child_wait(start_gallery(args, display, err, fontconfig), 60);
}

std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Gallery, EveryControlLooksAsItsGoldenHeadless) {
  TestTmpDir tmp;
  std::string shot = tmp / "headless.png";
  ASSERT_EQ(run_gallery({"--backend", "headless", "--shot", shot}, ""), 0);
  PlatSurface* s = plat_png_read(shot.c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->w, 560);
  EXPECT_EQ(s->h, 360 + plat_metric(PlatMetric::MenuBarH));
  EXPECT_TRUE(plat_golden(s, "gallery"));
  plat_surface_free(s);
}

// The toolkit's pages, one per family.
const char* const kPages[] = {"items", "table", "scroll", "columns", "grid", "menus", "message", "confirm", "progress"};

TEST(Gallery, EveryToolkitPageLooksAsItsGoldenHeadless) {
  TestTmpDir tmp;
  for (const char* page : kPages) {
    std::string shot = tmp / (std::string(page) + ".png");
    ASSERT_EQ(run_gallery({"--backend", "headless", "--page", page, "--shot", shot}, ""), 0) << page;
    PlatSurface* s = plat_png_read(shot.c_str());
    ASSERT_NE(s, nullptr) << page;
    EXPECT_TRUE(plat_golden(s, std::string("gallery-") + page));
    plat_surface_free(s);
  }
  EXPECT_EQ(run_gallery({"--backend", "headless", "--page", "nothing", "--shot", tmp / "x.png"}, ""), 2);
}

class GalleryX11 : public ::testing::TestWithParam<bool> {};

TEST_P(GalleryX11, EveryToolkitPageUnderXvfbEqualsItsHeadlessFrame) {
  TestXvfb x(GetParam());
  if (x.wm_failed) FAIL() << x.why;
  if (x.display.empty()) GTEST_SKIP() << x.why;
  TestTmpDir tmp;
  for (const char* page : kPages) {
    std::string hl = tmp / (std::string(page) + "-headless.png"), xs = tmp / (std::string(page) + "-x11.png");
    std::string err = tmp / (std::string(page) + "-err.txt");
    ASSERT_EQ(run_gallery({"--backend", "headless", "--page", page, "--shot", hl}, ""), 0) << page;
    ASSERT_EQ(run_gallery({"--backend", "x11", "--page", page, "--shot", xs}, x.display, err), 0) << page;
    EXPECT_EQ(file_text(err), "") << page << ": nothing printed";
    PlatSurface* a = plat_png_read(hl.c_str());
    PlatSurface* b = plat_png_read(xs.c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(a->w, b->w) << page;
    ASSERT_EQ(a->h, b->h) << page;
    int diff = 0;
    for (int i = 0; i < a->w * a->h; i++) diff += a->px[i] != b->px[i];
    EXPECT_EQ(diff, 0) << page << ": pixels that differ between the X11 frame and the headless one";
    plat_surface_free(a);
    plat_surface_free(b);
  }
}

TEST_P(GalleryX11, TheX11FrameUnderXvfbEqualsTheHeadlessOne) {
  TestXvfb x(GetParam());
  if (x.wm_failed) FAIL() << x.why;
  if (x.display.empty()) GTEST_SKIP() << x.why;
  TestTmpDir tmp;
  std::string hl = tmp / "headless.png", xs = tmp / "x11.png", err = tmp / "err.txt";
  ASSERT_EQ(run_gallery({"--backend", "headless", "--shot", hl}, ""), 0);
  ASSERT_EQ(run_gallery({"--backend", "x11", "--shot", xs}, x.display, err), 0);
  EXPECT_EQ(file_text(err), "") << "nothing printed";
  PlatSurface* a = plat_png_read(hl.c_str());
  PlatSurface* b = plat_png_read(xs.c_str());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(a->w, b->w);
  ASSERT_EQ(a->h, b->h);
  int diff = 0;
  for (int i = 0; i < a->w * a->h; i++) diff += a->px[i] != b->px[i];
  EXPECT_EQ(diff, 0) << "pixels that differ between the X11 frame and the headless one";
  plat_surface_free(a);
  plat_surface_free(b);
  // Without a display the X11 backend refuses to start, cleanly.
  EXPECT_EQ(run_gallery({"--backend", "x11", "--shot", xs}, ":999"), 1);
}

INSTANTIATE_TEST_SUITE_P(Desktops, GalleryX11, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "UnderTwm" : "WithoutManager");
                         });

TEST(Gallery, WithoutItsFontTheWindowedProgramStopsWithAClearMessage) {
  TestXvfb x;
  if (x.display.empty()) GTEST_SKIP() << x.why;
  TestTmpDir tmp;
  std::string conf = tmp / "fonts.conf", err = tmp / "err.txt";
  std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  EXPECT_EQ(run_gallery({"--backend", "x11", "--shot", tmp / "x.png"}, x.display, err, conf), 1);
  EXPECT_NE(file_text(err).find("DejaVu Sans Mono"), std::string::npos) << file_text(err);
}

// Windows of the program come and go while the test looks at them.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// The user's side of the session: the test's own connection to the server.
struct User {
  Display* d = nullptr;
  Window form = 0;
  int fx = 0, fy = 0;  // the form's top-left corner on the screen

  static std::string name_of(Display* d, Window w) {
    char* n = nullptr;
    std::string s;
    if (XFetchName(d, w, &n) && n) s = n;
    if (n) XFree(n);
    return s;
  }
  static bool viewable(Display* d, Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
  }
  // A shown window of that title anywhere in the tree (managed ones sit in
  // the manager's frames).
  Window find(const std::string& title, Window under = 0) {
    if (!under) under = DefaultRootWindow(d);
    Window r, p, *kids = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(d, under, &r, &p, &kids, &n)) return 0;
    for (unsigned i = 0; i < n && !found; i++) {
      if (name_of(d, kids[i]) == title && viewable(d, kids[i])) found = kids[i];
      if (!found) found = find(title, kids[i]);
    }
    if (kids) XFree(kids);
    return found;
  }
  // Our shown popups (override-redirect windows of class korvel).
  int popups() {
    Window r, p, *kids = nullptr;
    unsigned n = 0;
    int count = 0;
    XQueryTree(d, DefaultRootWindow(d), &r, &p, &kids, &n);
    for (unsigned i = 0; i < n; i++) {
      XWindowAttributes a;
      XClassHint cls;
      if (!XGetWindowAttributes(d, kids[i], &a) || !a.override_redirect || a.map_state != IsViewable) continue;
      if (XGetClassHint(d, kids[i], &cls)) {
        if (std::string(cls.res_name) == "korvel") count++;
        XFree(cls.res_name);
        XFree(cls.res_class);
      }
    }
    if (kids) XFree(kids);
    return count;
  }
  bool wait(const std::function<bool()>& done, int ms = 5000) {
    for (int i = 0; i < ms / 20; i++) {
      XSync(d, False);
      if (done()) return true;
      usleep(20000);
    }
    return false;
  }
  void settle() { usleep(150000); }
  // A point of the form's client area (below the menu bar).
  void move(int cx, int cy) {
    XTestFakeMotionEvent(d, -1, fx + cx, fy + 20 + cy, CurrentTime);
    XFlush(d);
  }
  void move_screen(int sx, int sy) {
    XTestFakeMotionEvent(d, -1, sx, sy, CurrentTime);
    XFlush(d);
  }
  void button(unsigned b) {
    XTestFakeButtonEvent(d, b, True, CurrentTime);
    XTestFakeButtonEvent(d, b, False, CurrentTime);
    XFlush(d);
  }
  void click(int cx, int cy) {
    move(cx, cy);
    button(1);
  }
  void key(KeySym sym, bool down) {
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, sym), down, CurrentTime);
    XFlush(d);
  }
  void tap(KeySym sym, KeySym mod = 0) {
    if (mod) key(mod, true);
    key(sym, true);
    key(sym, false);
    if (mod) key(mod, false);
  }
  // The CLIPBOARD's text as another program reads it.
  std::string clipboard() {
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False), prop = XInternAtom(d, "TEST_SEL", False);
    XConvertSelection(d, XInternAtom(d, "CLIPBOARD", False), utf8, prop, w, CurrentTime);
    XFlush(d);
    XEvent ev;
    std::string out;
    if (wait([&] { return XCheckTypedWindowEvent(d, w, SelectionNotify, &ev); }, 3000) && ev.xselection.property) {
      Atom type;
      int format;
      unsigned long n, left;
      unsigned char* data = nullptr;
      XGetWindowProperty(d, w, prop, 0, 1 << 16, True, AnyPropertyType, &type, &format, &n, &left, &data);
      if (data) {
        out.assign(reinterpret_cast<char*>(data), n);
        XFree(data);
      }
    }
    XDestroyWindow(d, w);
    return out;
  }
  // Copies the focused field's text and reads it back from here (the
  // clipboard taken first, so that the program's copy shows as it taking it
  // back).
  std::string copy_field() {
    Window mine = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    Atom clip = XInternAtom(d, "CLIPBOARD", False);
    XSetSelectionOwner(d, clip, mine, CurrentTime);
    XSync(d, False);
    tap(XK_a, XK_Control_L);
    tap(XK_c, XK_Control_L);
    bool taken = wait([&] { return XGetSelectionOwner(d, clip) != mine; });
    XDestroyWindow(d, mine);
    return taken ? clipboard() : "(the program never copied)";
  }
  std::vector<uint32_t> pixels(int cx, int cy, int w, int h) {
    std::vector<uint32_t> out;
    XImage* img = XGetImage(d, DefaultRootWindow(d), fx + cx, fy + 20 + cy, w, h, AllPlanes, ZPixmap);
    if (!img) return out;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) out.push_back(XGetPixel(img, x, y) & 0xFFFFFF);
    XDestroyImage(img);
    return out;
  }
};

TEST(Gallery, AUsersSessionUnderTwmReachesEveryPartAndEndsCleanly) {
  TestXvfb x(true);
  if (x.wm_failed) FAIL() << x.why;
  if (x.display.empty()) GTEST_SKIP() << x.why;
  TestTmpDir tmp;
  std::string err = tmp / "err.txt";
  pid_t pid = start_gallery({"--backend", "x11"}, x.display, err);
  User u;
  u.d = XOpenDisplay(x.display.c_str());
  ASSERT_NE(u.d, nullptr);
  XSetErrorHandler(ignore_x_error);
  bool ended = false;
  struct Guard {
    pid_t pid;
    bool* ended;
    ~Guard() {
      if (!*ended) test_child_wait((kill(pid, SIGKILL), pid), 5);
    }
  } guard{pid, &ended};
  ASSERT_TRUE(u.wait([&] { return (u.form = u.find("korvel gallery")) != 0; })) << "the form never showed";
  Window child;
  XTranslateCoordinates(u.d, u.form, DefaultRootWindow(u.d), 0, 0, &u.fx, &u.fy, &child);
  u.settle();

  // A tool tip on the first tool button, gone when the pointer jumps away.
  u.move(15, 12);
  EXPECT_TRUE(u.wait([&] { return u.find("New") != 0; })) << "no tip";
  u.move_screen(1250, 1000);
  EXPECT_TRUE(u.wait([&] { return u.find("New") == 0; })) << "the tip stayed behind";

  // Every menu of the bar from the keyboard (Alt+F, then Right), a cascade
  // on the way, and one by the mouse.
  u.move(200, 300);
  u.settle();
  u.tap(XK_f, XK_Alt_L);
  EXPECT_TRUE(u.wait([&] { return u.popups() == 1; })) << "Alt+F opened no menu";
  u.tap(XK_Down);
  u.tap(XK_Down);  // Recent (the separator is passed over)
  u.tap(XK_Right);
  EXPECT_TRUE(u.wait([&] { return u.popups() == 2; })) << "no cascade";
  u.tap(XK_Escape);
  EXPECT_TRUE(u.wait([&] { return u.popups() == 1; }));
  u.tap(XK_Up);     // Save: Right on Recent would enter the cascade again
  u.tap(XK_Right);  // View
  u.settle();
  EXPECT_EQ(u.popups(), 1);
  u.tap(XK_Right);  // Help
  u.settle();
  EXPECT_EQ(u.popups(), 1);
  u.tap(XK_Escape);
  EXPECT_TRUE(u.wait([&] { return u.popups() == 0; }));
  u.move_screen(u.fx + 12, u.fy + 10);  // File's title
  u.button(1);
  EXPECT_TRUE(u.wait([&] { return u.popups() == 1; })) << "a click on the title opened no menu";
  u.move_screen(u.fx + 2 + 30, u.fy + 19 + 58);  // onto Recent
  EXPECT_TRUE(u.wait([&] { return u.popups() == 2; })) << "hovering Recent opened no cascade";
  u.tap(XK_Escape);
  u.tap(XK_Escape);
  EXPECT_TRUE(u.wait([&] { return u.popups() == 0; }));

  // The drop-down: Return chooses in the list, the form's OK stays unpressed.
  u.click(84 + 170, 172 + 11);
  EXPECT_TRUE(u.wait([&] { return u.popups() == 1; })) << "the list did not drop";
  u.tap(XK_Down);
  u.tap(XK_Return);
  EXPECT_TRUE(u.wait([&] { return u.popups() == 0; }));
  u.settle();
  EXPECT_NE(u.find("korvel gallery"), 0u) << "Return in the list pressed OK";

  // Typing right after a click, Tab, copying to the CLIPBOARD.
  u.click(84 + 55, 204 + 11);  // the end of the Step field
  u.tap(XK_2);
  u.tap(XK_5);
  EXPECT_EQ(u.copy_field(), "0.525");
  u.click(84 + 20, 140 + 11);  // the File field
  EXPECT_EQ(u.copy_field(), "part.apt");
  u.tap(XK_Tab);  // the combo
  u.tap(XK_Tab);  // the Step field
  EXPECT_EQ(u.copy_field(), "0.525") << "Tab went elsewhere";

  // The wheel over the view scrolls it.
  std::vector<uint32_t> before = u.pixels(284, 40, 266, 220);
  u.move(284 + 100, 40 + 100);
  u.button(5);
  u.button(5);
  EXPECT_TRUE(u.wait([&] { return u.pixels(284, 40, 266, 220) != before; })) << "the wheel did not scroll";

  // The message box from Help's menu, closed by its OK.
  u.move(200, 300);
  u.tap(XK_h, XK_Alt_L);
  EXPECT_TRUE(u.wait([&] { return u.popups() == 1; }));
  u.tap(XK_Return);
  EXPECT_TRUE(u.wait([&] { return u.find("About") != 0; })) << "no message box";
  u.settle();
  u.tap(XK_Return);
  EXPECT_TRUE(u.wait([&] { return u.find("About") == 0; })) << "the message box stayed";

  // Closed as the window manager closes it.
  test_x_close_by_manager(u.d, u.form);
  EXPECT_EQ(test_child_wait(pid, 10), 0);
  ended = true;
  EXPECT_EQ(file_text(err), "") << "no X error printed";
  XCloseDisplay(u.d);
}

}  // namespace
