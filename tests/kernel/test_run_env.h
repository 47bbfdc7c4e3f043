// A machine built from the run fixtures (grammar, controller, macros) in a
// temporary directory whose path holds a blank, with its listings there too
// and the status line silent.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/main_settings.h"
#include "base/msg.h"
#include "base/msg_kernel.h"
#include "base/simul.h"
#include "kernel/lang/action.h"
#include "kernel/machine/mach.h"
#include "kernel/lang/macro.h"
#include "tests/kernel/test_listings.h"
#include "tests/support/tmpdir.h"
#include "ui/ui_message.h"
#include "base/ui_progress.h"

// What a run of a file leaves: machines, macros, statement store, records.
inline void run_env_release() {
  for (auto& cn : mach_cn_tab)
    for (MAJOR& m : cn->majors) macro_free(&m);
  mach_cn_free_all();
  action_store_free();
  simul_clear_all();
  ui_message_set_status_bar(nullptr);
  for (int k = 0; k < 3; k++) mach_listing_base_set(k, nullptr);
  msg_kernel_register(nullptr);
  ui_progress_reset();
}

struct RunEnv : ::testing::Test {
  TestTmpDir tmp;
  std::string root;
  void SetUp() override {
    root = tmp / "nc data" + "/";
    std::filesystem::create_directories(root);
    std::filesystem::copy(KORVEL_FIXTURES "/run", root, std::filesystem::copy_options::recursive);
    ui_progress_reset();
    msg_language = 2;
    std::snprintf(main_root_dir, sizeof main_root_dir, "%s", root.c_str());
    SIMUL* s = simul_add("RUN");
    simul_set_field(s->APT, "apt");
    simul_set_current(0);
    test_listings_below(tmp);
    ui_message_set_status_bar([](const char*) {});
    mach_cn_new(s);
    mach_cn_cur = 0;
  }
  void TearDown() override { run_env_release(); }
};
