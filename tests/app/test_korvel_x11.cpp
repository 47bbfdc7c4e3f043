// korvel under Xvfb with twm, as a user starts it on the demo environment:
// it processes the demo's programs, shows machine, part and paths with the
// status bar in the toolkit grey, and the window manager's close ends it
// with code 0 and the NC tape whole on disk.
#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/plat_test.h"
#include "tests/support/tmpdir.h"
#include "tests/support/x_session.h"
#include "tests/support/xvfb.h"
// Last: Xlib's macros (None, Bool) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace fs = std::filesystem;

namespace {

int ignore_x_error(Display*, XErrorEvent*) { return 0; }

bool is_korvel(Display* d, Window w) {
  XClassHint cls;
  if (!XGetClassHint(d, w, &cls)) return false;
  bool ours = std::string(cls.res_name) == "korvel";
  XFree(cls.res_name);
  XFree(cls.res_class);
  XWindowAttributes a;
  return ours && XGetWindowAttributes(d, w, &a) && !a.override_redirect && a.map_state == IsViewable;
}

// The shown main window of korvel anywhere in the tree (twm frames it).
Window find_korvel(Display* d, Window under) {
  Window r, p, *kids = nullptr;
  unsigned n = 0;
  Window found = 0;
  if (!XQueryTree(d, under, &r, &p, &kids, &n)) return 0;
  for (unsigned i = 0; i < n && !found; i++) found = is_korvel(d, kids[i]) ? kids[i] : find_korvel(d, kids[i]);
  if (kids) XFree(kids);
  return found;
}

// Pixel counts by colour of the window's client area; its size in w, h.
std::map<uint32_t, int> colours(Display* d, Window win, int* w, int* h, std::vector<uint32_t>* px) {
  std::map<uint32_t, int> out;
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, win, &a)) return out;
  XImage* img = XGetImage(d, win, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!img) return out;
  *w = a.width, *h = a.height;
  px->assign(static_cast<size_t>(a.width) * a.height, 0);
  for (int y = 0; y < a.height; y++)
    for (int x = 0; x < a.width; x++) {
      uint32_t c = XGetPixel(img, x, y) & 0xFFFFFF;
      (*px)[static_cast<size_t>(y) * a.width + x] = c;
      out[c]++;
    }
  XDestroyImage(img);
  return out;
}

TEST(KorvelX11, UnderTwmTheDemoShowsItsSceneAndTheManagersCloseEndsItWithTheWholeTape) {
  TestXvfb x(true);
  if (x.wm_failed) FAIL() << x.why;
  if (x.display.empty()) GTEST_SKIP() << x.why;
  TestTmpDir tmp;
  const std::string env = tmp / "demo", temp = tmp / "t", log = tmp / "out.txt";
  fs::copy(KORVEL_SOURCE_DIR "/data/demo", env, fs::copy_options::recursive);
  fs::remove(env + "/apt/demo.nc");
  fs::create_directory(temp);
  pid_t pid = test_korvel_start(x.display, env, temp, log, "demo.cnf");
  ASSERT_GT(pid, 0);
  auto wait_exit = [&](int seconds) { return test_child_wait(pid, seconds); };
  Display* d = XOpenDisplay(x.display.c_str());
  ASSERT_NE(d, nullptr);
  XSetErrorHandler(ignore_x_error);
  const std::string expected_tape = test_read_file(KORVEL_FIXTURES "/demo/demo.nc");
  // The window, then the demo's programs processed: their tape whole on disk
  // and the scene drawn (paths in the rapid colour, the machine's frames in
  // blue and cyan, the status bar grey).
  Window win = 0;
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  std::map<uint32_t, int> seen;
  bool scene = false;
  for (int i = 0; i < 400 && !scene; i++) {
    usleep(50000);
    XSync(d, False);
    if (!win) win = find_korvel(d, DefaultRootWindow(d));
    if (!win || test_read_file(env + "/apt/demo.nc") != expected_tape) continue;
    seen = colours(d, win, &w, &h, &px);
    scene = seen[0xFF8000] > 100 && seen[0x0000FF] + seen[0x00FFFF] > 200 &&
            px[static_cast<size_t>(h - 3) * w + w / 2] == 0xC0C0C0u;
  }
  ASSERT_NE(win, 0u) << test_read_file(log);
  EXPECT_EQ(test_read_file(env + "/apt/demo.nc"), expected_tape);
  EXPECT_TRUE(scene) << "rapid " << seen[0xFF8000] << " blue " << seen[0x0000FF] << " cyan " << seen[0x00FFFF];
  if (!px.empty()) {
    // The menu bar and the status bar in the toolkit grey, the graphic
    // area's background black.
    EXPECT_EQ(px[static_cast<size_t>(h - 3) * w + w / 2], 0xC0C0C0u);
    EXPECT_EQ(px[static_cast<size_t>(3) * w + w - 30], 0xC0C0C0u);
    EXPECT_EQ(px[static_cast<size_t>(h / 3) * w + 40], 0x000000u);
  }
  // Closed as the window manager closes it.
  test_x_close_by_manager(d, win);
  EXPECT_EQ(wait_exit(20), 0) << test_read_file(log);
  EXPECT_EQ(test_read_file(env + "/apt/demo.nc"), expected_tape);
  XCloseDisplay(d);
}

}  // namespace
