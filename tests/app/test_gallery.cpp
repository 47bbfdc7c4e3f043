// korvel-gallery as a process: its form with every control equals its golden
// picture headless, and on the X11 backend under Xvfb the server holds the
// same pixels.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/plat_test.h"
#include "tests/support/tmpdir.h"
#include "tests/support/xvfb.h"

namespace {

const std::string gallery = std::string(KORVEL_BUILD_DIR) + "/app/korvel-gallery";

// Runs the gallery with the arguments; DISPLAY set to display, or removed.
int run_gallery(const std::vector<std::string>& args, const std::string& display) {
  pid_t pid = fork();
  if (pid == 0) {
    if (display.empty())
      unsetenv("DISPLAY");
    else
      setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(gallery.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(gallery.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  // The gallery ends by itself with --shot; a minute is far beyond it.
  for (int i = 0; i < 600; i++) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(100000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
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

TEST(Gallery, TheX11FrameUnderXvfbEqualsTheHeadlessOne) {
  TestXvfb x;
  if (x.display.empty()) GTEST_SKIP() << x.why;
  TestTmpDir tmp;
  std::string hl = tmp / "headless.png", xs = tmp / "x11.png";
  ASSERT_EQ(run_gallery({"--backend", "headless", "--shot", hl}, ""), 0);
  ASSERT_EQ(run_gallery({"--backend", "x11", "--shot", xs}, x.display), 0);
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

}  // namespace
