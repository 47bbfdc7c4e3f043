// The windowed program on the headless backend over a copy of the demo
// environment with a program list pane, its configuration loaded; the
// test's body runs once start-up is over, before the program releases what
// it built.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "base/main_settings.h"
#include "base/simul.h"
#include "base/startdef_settings.h"
#include "kernel/machine/mach.h"
#include "kernel/record/ui_list.h"
#include "startup/korvel_main.h"
#include "startup/simul_select.h"
#include "startup/startdef.h"
#include "tests/support/tk_test.h"
#include "tests/support/tmpdir.h"
#include "tests/ui/ui_case_reset.h"
#include "ui/ui_main.h"

inline std::function<void()>& ui_env_body() {
  static std::function<void()> body;
  return body;
}

class UiEnv : public ::testing::Test {
 protected:
  TestTmpDir tmp;
  std::string env;
  std::filesystem::path old_cwd;

  void SetUp() override {
    namespace fs = std::filesystem;
    env = tmp / "demo";
    fs::copy(KORVEL_SOURCE_DIR "/data/demo", env, fs::copy_options::recursive);
    fs::remove(env + "/apt/demo.nc");
    // The demo's list pane is 0 wide: a list of 250 x 300 here.
    std::string def = test_read_file(env + "/korvel.def");
    def.replace(def.find("text = 0 , 100"), 14, "text = 250 , 100");
    test_write_file(env + "/korvel.def", def);
    for (const char* f : {"nav.apt", "sub.apt"})
      fs::copy_file(std::string(KORVEL_FIXTURES "/proglist/") + f, env + "/apt/" + f);
    fs::copy_file(KORVEL_FIXTURES "/proglist/nav.cnf", env + "/config/nav.cnf");
    old_cwd = fs::current_path();
    fs::current_path(env);
    setenv("TMX", env.c_str(), 1);
    setenv("TMX_US", "1", 1);
    unsetenv("TMX_DATA");
    for (int k = 0; k < 3; k++)
      mach_listing_base_set(k, (tmp / (k == 0 ? "info" : k == 1 ? "erreur" : "collision")).c_str());
  }
  void TearDown() override {
    korvel_main_after_config(nullptr);
    ui_env_body() = nullptr;
    std::filesystem::current_path(old_cwd);
    unsetenv("TMX");
    unsetenv("TMX_US");
    plat_test_steps_clear();
    simul_release();
    simul_clear_all();
    startdef_reset();
    ui_main_reset();
    ui_case_reset();
    ui_list_reset();
    for (int k = 0; k < 3; k++) mach_listing_base_set(k, nullptr);
    main_settings_init();
  }
  // Runs korvel on the configuration with the body after its load.
  void run(const char* config, std::function<void()> body) {
    ui_env_body() = std::move(body);
    korvel_main_after_config([] {
      tk_test_pump(ui_win_main);
      if (ui_env_body()) ui_env_body()();
      // The loop is not entered: the window counts as closed.
      if (WINDOW* m = tk_win(ui_win_main)) m->flags &= ~uint32_t{TK_WIN_OPEN};
    });
    ui_main_windowed(1);
    std::string word = config;
    char* argv[] = {nullptr, word.data(), nullptr};
    korvel_main(2, argv);
  }
};
