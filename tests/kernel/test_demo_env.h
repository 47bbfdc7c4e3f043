// A demo environment of data/ copied below a test's temporary directory: its
// environment record with the directories of the environment's korvel.def
// (and the fields a test adds), listings in the test's directory, the machine
// built as the start-up builds it.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/main_settings.h"
#include "base/msg.h"
#include "base/simul.h"
#include "kernel/machine/mach.h"
#include "kernel/run/trait.h"
#include "tests/kernel/test_listings.h"
#include "tests/kernel/test_run_env.h"
#include "tests/support/tmpdir.h"
#include "ui/ui_message.h"
#include "base/ui_progress.h"

// root receives the copy's path (ending with "/"); a copy left by an earlier
// call is replaced. status receives the status line (null: silent). name is
// the environment's folder under data/; with enter the copy becomes the
// working directory before the machine is built.
inline SIMUL* demo_env_start(const TestTmpDir& tmp, std::string& root,
                             const std::vector<std::pair<const char*, std::string>>& extra = {},
                             void (*status)(const char*) = nullptr, const char* name = "demo",
                             bool enter = false) {
  root = tmp / name + "/";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  std::filesystem::copy(std::string(KORVEL_SOURCE_DIR "/data/") + name, root,
                        std::filesystem::copy_options::recursive);
  ui_progress_reset();
  msg_language = 2;
  std::snprintf(main_root_dir, sizeof main_root_dir, "%s", root.c_str());
  SIMUL* s = simul_add(name);
  const char* fields[][2] = {{"MACHINE", "machine"}, {"DATA", "machine/data"}, {"MACRO", "macro"},
                             {"CONTROL", "control"}, {"GRAMMAR", "grammar"}, {"OUTIL", "outil"},
                             {"APT", "apt"},          {"NCTAPE", "nctape"}};
  for (auto& f : fields) simul_set_field(simul_field(s, f[0]), f[1]);
  for (auto& f : extra) simul_set_field(simul_field(s, f.first), f.second.c_str());
  simul_set_current(0);
  test_listings_below(tmp);
  ui_message_set_status_bar(status ? status : [](const char*) {});
  if (enter) std::filesystem::current_path(root);
  mach_cn_new(s);
  mach_cn_cur = 0;
  return s;
}

inline std::vector<std::string>& demo_shown() {
  static std::vector<std::string> v;
  return v;
}

// The same as a fixture run from the copy, as the program is run from its
// environment (the tool libraries are named from the working directory); the
// messages shown are kept.
struct DemoEnv : ::testing::Test {
  TestTmpDir tmp;
  std::string root;
  std::filesystem::path old_cwd;
  CN* cn = nullptr;
  void start(const std::string& name) {
    demo_shown().clear();
    old_cwd = std::filesystem::current_path();
    demo_env_start(tmp, root, {}, [](const char* t) { demo_shown().push_back(t ? t : ""); }, name.c_str(),
                   true);
    std::filesystem::remove(root + "apt/" + name + ".nc");
    cn = mach_cn_current();
  }
  void TearDown() override {
    run_env_release();
    if (!old_cwd.empty()) std::filesystem::current_path(old_cwd);
  }
  // Errors, warnings and limits shown during the last run.
  std::vector<std::string> problems() const {
    std::vector<std::string> r;
    for (const std::string& s : demo_shown())
      for (const char* w : {"ERROR", "WARNING", "Impossible", "Out of limits"})
        if (s.find(w) != std::string::npos) {
          r.push_back(s);
          break;
        }
    return r;
  }
  void run(int prog, int kind, const std::string& path) {
    demo_shown().clear();
    trait_executer(prog, kind, (root + path).c_str(), 0);
  }
  std::string tape(const std::string& name) { return test_read_file(root + "apt/" + name); }
};
