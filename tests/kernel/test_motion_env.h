// The machine of tests/fixtures/motion (a 3-axis mill whose GOTO macro
// writes the programmed point and hands the move to the kernel), built in a
// temporary environment, with a run of an APT text that gives the tape.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/main_settings.h"
#include "base/msg.h"
#include "base/msg_kernel.h"
#include "base/simul.h"
#include "kernel/lang/action.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/lang/macro.h"
#include "kernel/run/trait.h"
#include "kernel/record/trajet.h"
#include "tests/kernel/test_run_env.h"
#include "tests/support/tmpdir.h"
#include "ui/ui_message.h"
#include "base/ui_progress.h"

inline std::vector<std::string>& motion_test_shown() {
  static std::vector<std::string> v;
  return v;
}

struct MotionEnv : ::testing::Test {
  TestTmpDir tmp;
  std::string root;
  CN* cn = nullptr;
  // Written into the environment before the machine is built.
  virtual void prepare() {}
  void SetUp() override {
    root = tmp / "env" + "/";
    std::filesystem::create_directories(root);
    std::filesystem::copy(KORVEL_FIXTURES "/motion", root, std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(root + "apt");
    prepare();
    ui_progress_reset();
    msg_language = 2;
    motion_test_shown().clear();
    std::snprintf(main_root_dir, sizeof main_root_dir, "%s", root.c_str());
    SIMUL* s = simul_add("MOTION");
    simul_set_field(s->APT, "apt");
    simul_set_current(0);
    mach_listing_base_set(MACH_LISTING_INFO, (tmp / "lst/info").c_str());
    mach_listing_base_set(MACH_LISTING_ERROR, (tmp / "lst/erreur").c_str());
    mach_listing_base_set(MACH_LISTING_COLLI, (tmp / "lst/collision").c_str());
    ui_message_set_status_bar([](const char* t) { motion_test_shown().push_back(t ? t : ""); });
    cn = mach_cn_new(s);
    mach_cn_cur = 0;
  }
  void TearDown() override {
    run_env_release();
  }
  // Runs the program text on channel 0 and returns the tape.
  std::string run(const std::string& program) {
    std::string part = root + "apt/part.apt";
    test_write_file(part, program);
    std::filesystem::remove(root + "apt/out.nc");
    motion_test_shown().clear();
    trait_executer(0, TRAIT_KIND_APT, part.c_str(), 0);
    return test_read_file(root + "apt/out.nc");
  }
  // The error messages shown during the last run.
  std::vector<std::string> errors() const {
    std::vector<std::string> r;
    for (const std::string& s : motion_test_shown())
      if (s.find("ERROR") != std::string::npos) r.push_back(s);
    return r;
  }
  TRAJET* trajet() { return mach_trajet_of_prog(0); }
  ETAT* etat() { return &cn->progs[0]->run; }
  // Rewrites a macro of the environment (before SetUp builds the machine).
  void macro(const std::string& name, const std::string& text) { test_write_file(root + "macro/" + name, text); }
};
