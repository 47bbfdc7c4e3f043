// The demo environment copied below a test's temporary directory: its
// environment record with the directories of data/demo/korvel.def (and the
// fields a test adds), listings in the test's directory, the machine built.
#pragma once
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/msg.h"
#include "base/main_settings.h"
#include "base/simul.h"
#include "kernel/mach.h"
#include "tests/support/tmpdir.h"
#include "ui/ui_message.h"
#include "ui/ui_progress.h"

// root receives the copy's path (ending with "/"); a copy left by an earlier
// call is replaced. status receives the status line (null: silent).
inline SIMUL* demo_env_start(const TestTmpDir& tmp, std::string& root,
                             const std::vector<std::pair<const char*, std::string>>& extra = {},
                             void (*status)(const char*) = nullptr) {
  root = tmp / "demo" + "/";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  std::filesystem::copy(KORVEL_SOURCE_DIR "/data/demo", root, std::filesystem::copy_options::recursive);
  ui_progress_reset();
  msg_language = 2;
  std::snprintf(main_root_dir, sizeof main_root_dir, "%s", root.c_str());
  SIMUL* s = simul_add("DEMO");
  const char* fields[][2] = {{"MACHINE", "machine"}, {"DATA", "machine/data"}, {"MACRO", "macro"},
                             {"CONTROL", "control"}, {"GRAMMAR", "grammar"}, {"OUTIL", "outil"},
                             {"APT", "apt"},          {"NCTAPE", "nctape"}};
  for (auto& f : fields) simul_set_field(simul_field(s, f[0]), f[1]);
  for (auto& f : extra) simul_set_field(simul_field(s, f.first), f.second.c_str());
  simul_set_current(0);
  mach_listing_base_set(MACH_LISTING_INFO, (tmp / "lst/info").c_str());
  mach_listing_base_set(MACH_LISTING_ERROR, (tmp / "lst/erreur").c_str());
  mach_listing_base_set(MACH_LISTING_COLLI, (tmp / "lst/collision").c_str());
  ui_message_set_status_bar(status ? status : [](const char*) {});
  mach_cn_new(s);
  mach_cn_cur = 0;
  return s;
}
