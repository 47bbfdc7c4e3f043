// BOX and TUBE in a program define its stock as a workpiece element named
// after the program; running it again replaces that stock.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/main_settings.h"
#include "base/msg.h"
#include "base/msg_kernel.h"
#include "base/simul.h"
#include "geometry/elem_slot.h"
#include "kernel/action.h"
#include "kernel/gram.h"
#include "kernel/mach.h"
#include "kernel/macro.h"
#include "kernel/trait.h"
#include "tests/support/tmpdir.h"
#include "ui/ui_message.h"
#include "ui/ui_progress.h"

namespace {

// Runs small programs through trait_executer on a machine built from a copied fixture environment,
// then looks at the element slots to see which stock came out. SetUp fills the global state (root
// directory, simulation record, listings, element slots) before it builds the machine, and
// TearDown empties it again, since the tests share those globals. Each test writes its program
// with run and reads the result from elem_slot, so the slot numbers it expects rely on SetUp
// having freed every slot.
struct MajeurBox : ::testing::Test {
  TestTmpDir tmp;
  std::string root;
  void SetUp() override {
    root = tmp / "nc" + "/";
    std::filesystem::create_directories(root);
    std::filesystem::copy(KORVEL_FIXTURES "/run", root, std::filesystem::copy_options::recursive);
    ui_progress_reset();
    msg_language = 2;
    std::snprintf(main_root_dir, sizeof main_root_dir, "%s", root.c_str());
    SIMUL* s = simul_add("RUN");
    // Names the folder below root into which run writes its programs.
    simul_set_field(s->APT, "apt");
    simul_set_current(0);
    mach_listing_base_set(MACH_LISTING_INFO, (tmp / "lst/info").c_str());
    mach_listing_base_set(MACH_LISTING_ERROR, (tmp / "lst/erreur").c_str());
    mach_listing_base_set(MACH_LISTING_COLLI, (tmp / "lst/collision").c_str());
    ui_message_set_status_bar([](const char*) {});
    // With the slots empty, a test can tell by number where the stock must go: slot 0 if nothing
    // else is there, slot 1 if slot 0 is taken.
    for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_free(elem_slot(i));
    mach_cn_new(s);
    mach_cn_cur = 0;
  }
  void TearDown() override {
    // The macros are reached through the machines' words, so they have to be freed before the
    // machines themselves.
    for (auto& cn : mach_cn_tab)
      for (MAJOR& m : cn->majors) macro_free(&m);
    mach_cn_free_all();
    action_store_free();
    simul_clear_all();
    for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_free(elem_slot(i));
    ui_message_set_status_bar(nullptr);
    for (int k = 0; k < 3; k++) mach_listing_base_set(k, nullptr);
    msg_kernel_register(nullptr);
    ui_progress_reset();
  }
  // Opening with "w" replaces an earlier program of the same name, which lets a test change the
  // stock while the program's name stays the same. The file is closed before the run so that its
  // whole text is on disk when it is read.
  void run(const char* name, const char* text) {
    std::string path = root + "apt/" + name;
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text, f);
    std::fclose(f);
    trait_executer(0, TRAIT_KIND_APT, path.c_str(), 0);
  }
};

TEST_F(MajeurBox, BoxMakesTheStockElementAndASecondRunReusesIt) {
  elem_slot(0)->kind = ELEM_BOX;  // a slot in use by something else
  std::snprintf(elem_slot(0)->file_name, ELEM_NAME_SIZE, "other");
  run("part.cl", "BOX/0,0,0,100,50,20\n");
  ELEMENT* e = elem_slot(1);
  ASSERT_EQ(e->kind, ELEM_BOX);
  EXPECT_STREQ(e->file_name, "part0cl");
  // The run is expected to leave the stock's slot as the current one.
  EXPECT_EQ(elem_set_current(-2), 1);
  EXPECT_EQ(e->solid.facet_count, 6);
  EXPECT_FLOAT_EQ(e->solid.bounds_max[0], 100.0f);
  EXPECT_FLOAT_EQ(e->solid.bounds_max[2], 20.0f);
  // Moves the current element away from the stock, so that the check after the second run shows
  // that run selecting slot 1 again.
  elem_set_current(0);
  run("part.cl", "BOX/0,0,0,10,10,10\n");
  EXPECT_EQ(elem_set_current(-2), 1);
  EXPECT_FLOAT_EQ(elem_slot(1)->solid.bounds_max[0], 10.0f);
  // A second stock element would have landed here; a free slot shows that slot 1 was reused.
  EXPECT_EQ(elem_slot(2)->kind, ELEM_FREE);
}

TEST_F(MajeurBox, TubeAlongZ) {
  run("tube.apt", "TUBE/40,20,0,100\n");
  ELEMENT* e = elem_slot(0);
  ASSERT_EQ(e->kind, ELEM_TUBE);
  EXPECT_STREQ(e->file_name, "tube0apt");
  EXPECT_EQ(e->axis, 3);
  EXPECT_FLOAT_EQ(e->diameters[0], 40.0f);
  EXPECT_NEAR(e->solid.bounds_max[2], 100.0f, 1e-4);
  // Half of the diameter 40, with a wider tolerance than the length.
  EXPECT_NEAR(e->solid.bounds_max[0], 20.0f, 1e-3);  // the larger diameter
}

}  // namespace
