// The program's start-up, run in this process on a copy of the demo
// environment, and the switch between environment records.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/main_settings.h"
#include "base/simul.h"
#include "geometry/model_epais.h"
#include "kernel/machine/mach.h"
#include "startup/korvel_main.h"
#include "startup/simul_select.h"
#include "startup/startdef.h"
#include "stock/usi_init.h"
#include "tests/support/tmpdir.h"
#include "kernel/record/ui_list.h"
#include "ui/ui_main.h"
#include "ui/ui_message.h"

namespace fs = std::filesystem;

namespace {

// Status-bar texts in the order they were shown, added by on_status. SetUp empties the list, so a
// test finds only messages of its own runs.
std::vector<std::string> g_status;
void on_status(const char* text) { g_status.push_back(text ? text : ""); }

class KorvelMainTest : public ::testing::Test {
 protected:
  TestTmpDir tmp;
  std::string env;
  fs::path old_cwd;

  void SetUp() override {
    // The threadsafe style runs the test again in a new process for each EXPECT_EXIT, SetUp
    // included, so the changes made before that statement hold there too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    env = tmp / "demo";
    fs::copy(KORVEL_SOURCE_DIR "/data/demo", env, fs::copy_options::recursive);
    // A tape left by scripts/demo is no part of the environment.
    fs::remove(env + "/apt/demo.nc");
    old_cwd = fs::current_path();
    fs::current_path(env);
    setenv("TMX", env.c_str(), 1);
    setenv("TMX_US", "1", 1);
    unsetenv("TMX_DATA");
    // Listing 0 goes to info, 1 to erreur and 2 to collision, all inside the temporary directory.
    for (int k = 0; k < 3; k++)
      mach_listing_base_set(k, (tmp / (k == 0 ? "info" : k == 1 ? "erreur" : "collision")).c_str());
    g_status.clear();
    ui_message_set_status_bar(on_status);
  }
  void TearDown() override {
    fs::current_path(old_cwd);
    unsetenv("TMX");
    unsetenv("TMX_US");
    ui_message_set_status_bar(nullptr);
    simul_release();
    simul_clear_all();
    startdef_reset();
    ui_main_reset();
    ui_list_reset();
    for (int k = 0; k < 3; k++) mach_listing_base_set(k, nullptr);
    main_settings_init();
  }

  // argv[0] is null and the words follow. The pointers lead into the by-value parameter, which
  // lives until korvel_main returns. No null pointer ends the array, so argc alone bounds it.
  int run(std::vector<std::string> words) {
    std::vector<char*> argv = {nullptr};
    for (std::string& w : words) argv.push_back(w.data());
    return korvel_main((int)argv.size(), argv.data());
  }
};

TEST_F(KorvelMainTest, StartsRunsTheConfigurationAndReleases) {
  // A planted value: the -10 found after the run shows that start-up set the margins itself.
  model_epais[0] = 3.0f;
  EXPECT_EQ(run({"-w", "demo"}), 0);
  std::string tape = test_read_file(env + "/apt/demo.nc");
  EXPECT_EQ(tape, test_read_file(KORVEL_FIXTURES "/demo/demo.nc"));
  EXPECT_STREQ(ui_title(), "KORVEL 2.9g DEMO");
  EXPECT_EQ(ui_toolbar_shown(), 1);
  EXPECT_EQ(usi_started(), 1);
  EXPECT_FLOAT_EQ(model_epais[0], -10.0f);
  EXPECT_STREQ(main_root_dir, (env + "\\").c_str());
  // Everything the environment built is released at the end.
  EXPECT_EQ(mach_cn_count(), 0);
}

TEST_F(KorvelMainTest, ConfigurationThatCannotBeOpened) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run({"nosuch"}), 2);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ERROR the configuration file cannot be opened : " + env + "/config/nosuch.cnf\n"),
            std::string::npos)
      << err;
  EXPECT_FALSE(fs::exists(env + "/apt/demo.nc"));
  // Without a configuration name nothing is loaded and all is well.
  EXPECT_EQ(run({}), 0);
}

TEST_F(KorvelMainTest, EnvironmentIndexOutsideTheRecords) {
  // Digits add up across words: 4, then 4 * 10 + 2 = 42. No such record exists, which is told on
  // the status bar, yet the run goes on and writes the usual tape.
  EXPECT_EQ(run({"-4", "-2", "demo"}), 0);
  bool told = false;
  for (const std::string& s : g_status)
    if (s.find("environment 42 does not exist") != std::string::npos) told = true;
  EXPECT_TRUE(told);
  EXPECT_EQ(test_read_file(env + "/apt/demo.nc"), test_read_file(KORVEL_FIXTURES "/demo/demo.nc"));
}

TEST_F(KorvelMainTest, SelectRefusesAnIndexOutsideTheRecords) {
  int geometry[4];
  // korvel_main is not called here, so the root is filled by hand in the form start-up gives it,
  // with a closing backslash.
  std::snprintf(main_root_dir, sizeof main_root_dir, "%s\\", env.c_str());
  startdef_read((env + "/korvel.def").c_str(), geometry);
  ASSERT_EQ(simul_select(0), 1);
  CN* m = mach_cn_current();
  ASSERT_NE(m, nullptr);
  // Record 0 is the last one, so 1 is just past the end. A refusal returns 0 and must leave both
  // the current machine and the current index alone.
  EXPECT_EQ(simul_select(1), 0);
  EXPECT_EQ(simul_select(-1), 0);
  EXPECT_EQ(mach_cn_current(), m);
  EXPECT_EQ(simul_current(), 0);
  // The file dialogs' directories come from the record.
  EXPECT_EQ(std::string(simul_apt_dir), env + "\\apt\\");
}

TEST_F(KorvelMainTest, MissingStartupFileEndsWithCode1) {
  fs::remove(env + "/korvel.def");
  EXPECT_EXIT(run({}), ::testing::ExitedWithCode(1), "ERROR can't open : .*korvel.def");
}

// Without TMX_US the start-up speaks French unless -LU asks for English;
// TMX_US gives English even after -LF.
TEST_F(KorvelMainTest, StartupErrorsInTheLanguageOfTheOptions) {
  fs::remove(env + "/korvel.def");
  unsetenv("TMX_US");
  EXPECT_EXIT(run({}), ::testing::ExitedWithCode(1), "ERREUR a l ouverture : .*korvel.def");
  EXPECT_EXIT(run({"-LF"}), ::testing::ExitedWithCode(1), "ERREUR a l ouverture : .*korvel.def");
  EXPECT_EXIT(run({"-LU"}), ::testing::ExitedWithCode(1), "ERROR can't open : .*korvel.def");
  setenv("TMX_US", "1", 1);
  EXPECT_EXIT(run({"-LF"}), ::testing::ExitedWithCode(1), "ERROR can't open : .*korvel.def");
}

}  // namespace
