// korvel, the windowed program, run as a process on the headless backend on
// a copy of the demo environment: it processes the configuration's programs,
// shows the main window (its picture the golden), and closing the window
// ends it with code 0 and the NC tape whole on disk.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/plat_test.h"
#include "tests/support/tmpdir.h"
#include "toolkit/platform/plat.h"

namespace fs = std::filesystem;

namespace {

struct Result {
  int code = -1;
  std::string out;
};

class KorvelTest : public ::testing::Test {
 protected:
  TestTmpDir tmp;
  std::string env, temp;

  void SetUp() override {
    env = tmp / "demo";
    temp = tmp / "t";
    fs::copy(KORVEL_SOURCE_DIR "/data/demo", env, fs::copy_options::recursive);
    fs::remove(env + "/apt/demo.nc");
    fs::create_directory(temp);
  }

  Result run(const std::vector<std::string>& words) {
    std::string log = tmp / "out.txt";
    pid_t pid = fork();
    if (pid == 0) {
      FILE* f = std::freopen(log.c_str(), "w", stdout);
      if (!f || dup2(fileno(stdout), 2) < 0 || chdir(env.c_str()) != 0) _exit(127);
      setenv("TMX", env.c_str(), 1);
      setenv("TMX_US", "1", 1);
      setenv("TMPDIR", temp.c_str(), 1);
      unsetenv("TMX_DATA");
      unsetenv("DISPLAY");
      std::vector<char*> argv;
      std::string exe = KORVEL_BUILD_DIR "/app/korvel";
      argv.push_back(exe.data());
      std::vector<std::string> copy = words;
      for (std::string& w : copy) argv.push_back(w.data());
      argv.push_back(nullptr);
      execv(exe.c_str(), argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Result r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = test_read_file(log);
    return r;
  }
};

TEST_F(KorvelTest, TheDemoShowsItsMainWindowAndClosingItEndsWithCodeZeroAndTheWholeTape) {
  std::string shot = tmp / "main.png";
  Result r = run({"--backend", "headless", "--shot", shot, "demo.cnf"});
  EXPECT_EQ(r.code, 0) << r.out;
  // The tape's tail is on disk although the program ended inside the
  // window's closing.
  EXPECT_EQ(test_read_file(env + "/apt/demo.nc"), test_read_file(KORVEL_FIXTURES "/demo/demo.nc"));
  PlatSurface* s = plat_png_read(shot.c_str());
  ASSERT_NE(s, nullptr);
  // The status bar along the bottom is in the toolkit grey.
  EXPECT_EQ(s->px[(s->h - 3) * s->stride + s->w / 2] & 0xFFFFFF, 0xC0C0C0u);
  EXPECT_TRUE(golden_image(s, "korvel", "golden-", "demo_main_window"));
  plat_surface_free(s);
}

TEST_F(KorvelTest, WithoutADisplayOrAPictureToWriteItRefusesToStart) {
  const struct {
    std::vector<std::string> words;
    int code;
    const char* says;
  } cases[] = {
      {{"--backend", "headless", "demo.cnf"}, 2, "ERROR no display"},
      {{"demo.cnf"}, 2, "ERROR no display"},  // DISPLAY unset: headless
      {{"--nothing", "demo.cnf"}, 2, "usage: korvel"},
      {{"--help"}, 0, "usage: korvel"},
  };
  for (auto& c : cases) {
    Result r = run(c.words);
    EXPECT_EQ(r.code, c.code) << c.words[0] << ": " << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    // Nothing ran: no tape.
    EXPECT_FALSE(fs::exists(env + "/apt/demo.nc"));
  }
}

}  // namespace
