// A machine built from the tape-decoder fixture environment, tapes written
// to files, and the statements a tape hands out collected with the state.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/main_settings.h"
#include "base/msg.h"
#include "base/msg_kernel.h"
#include "base/simul.h"
#include "kernel/lang/action.h"
#include "kernel/lang/gram.h"
#include "kernel/input/iso.h"
#include "kernel/machine/mach.h"
#include "kernel/lang/macro.h"
#include "kernel/run/trait.h"
#include "kernel/expr/var.h"
#include "tests/kernel/test_listings.h"
#include "tests/kernel/test_run_env.h"
#include "tests/support/tmpdir.h"
#include "ui/ui_message.h"
#include "base/ui_progress.h"

inline std::vector<std::string>& iso_test_shown() {
  static std::vector<std::string> v;
  return v;
}

// One statement handed out by the tape.
struct IsoGot {
  std::string word;          // "" for the empty statement
  std::vector<float> values; // first slot
  std::string text;
  float axes[9];
};

struct IsoEnv : ::testing::Test {
  TestTmpDir tmp;
  std::string root;
  CN* cn = nullptr;
  void SetUp() override {
    root = tmp / "env/";
    std::filesystem::create_directories(root);
    std::filesystem::copy(KORVEL_FIXTURES "/iso", root, std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(root + "nctape");  // the tapes a test writes
    ui_progress_reset();
    msg_language = 2;
    std::snprintf(main_root_dir, sizeof main_root_dir, "%s", root.c_str());
    SIMUL* s = simul_add("ISO");
    simul_set_current(0);
    test_listings_below(tmp);
    iso_test_shown().clear();
    ui_message_set_status_bar([](const char* t) { iso_test_shown().push_back(t ? t : ""); });
    mach_cn_new(s);
    mach_cn_cur = 0;
    cn = mach_cn_current();
    ASSERT_NE(cn, nullptr);
  }
  std::vector<std::pair<MAJOR*, MACRO*>> hidden;
  // The word's macro is put aside until the end of the test.
  void without_macro(const char* name) {
    MAJOR* m = gram_find_major(cn, name);
    ASSERT_NE(m, nullptr);
    hidden.push_back({m, m->macro});
    m->macro = nullptr;
  }
  void TearDown() override {
    for (auto& h : hidden) h.first->macro = h.second;
    run_env_release();
    iso_init();
  }
  std::string tape(const std::string& name, const std::string& text) {
    std::string path = root + "nctape/" + name;
    EXPECT_TRUE(test_write_file(path, text));
    return path;
  }
  bool shown(const std::string& part) const {
    for (const std::string& s : iso_test_shown())
      if (s.find(part) != std::string::npos) return true;
    return false;
  }
  // The statements of a whole tape, without dispatching them; the tool tip
  // follows each motion as the motion execution would make it.
  std::vector<IsoGot> read_all(const std::string& text, int limit = 10000) {
    std::vector<IsoGot> out;
    std::string path = tape("t.nc", text);
    FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr);
    if (!f) return out;
    char line[ISO_LINE_SIZE];
    long position = 0;
    ACTION* a = &action_pile[0];
    for (int n = 0; n < limit; n++) {
      if (iso_read_action(f, line, &position, -1, a)) break;
      IsoGot g;
      g.word = a->major ? a->major->name : "";
      if (a->slot_count > 0)
        for (int k = 0; k < a->slots[0].count; k++) g.values.push_back(a->slots[0].values[k]);
      g.text = a->text;
      ETAT* e = mach_etat_current();
      for (int k = 0; k < 9; k++) g.axes[k] = e->xyzabc[k];
      if (a->major && (a->major->code == 9014 || a->major->code == 9004))
        for (int k = 0; k < 3; k++) e->pts[k] = e->xyzabc[k];
      out.push_back(g);
    }
    std::fclose(f);
    return out;
  }
  float var(const char* name) {
    VARTABLE* t = mach_vars_current();
    VARIABLE* v = var_lookup(t, name, nullptr, nullptr);
    return v ? var_get_value(t, v, 1) : -12345.0f;
  }
};
