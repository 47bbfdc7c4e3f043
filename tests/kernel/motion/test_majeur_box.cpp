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
#include "kernel/lang/action.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/lang/macro.h"
#include "kernel/run/trait.h"
#include "tests/kernel/test_run_env.h"
#include "ui/ui_message.h"
#include "base/ui_progress.h"

namespace {

// Runs short APT programs from files and looks at the element slots they leave. The slots outlive
// a test, so they are freed before it and again after the run environment is torn down. A run
// overwrites the file of the same name and closes it before executing, so the whole text is on
// disk when it is read.
struct MajeurBox : RunEnv {
  void SetUp() override {
    RunEnv::SetUp();
    for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_free(elem_slot(i));
  }
  void TearDown() override {
    RunEnv::TearDown();
    for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_free(elem_slot(i));
  }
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
  // The dot of the program's file name becomes a 0: "part.cl" gives "part0cl".
  EXPECT_STREQ(e->file_name, "part0cl");
  EXPECT_EQ(elem_set_current(-2), 1);
  EXPECT_EQ(e->solid.facet_count, 6);
  EXPECT_FLOAT_EQ(e->solid.bounds_max[0], 100.0f);
  EXPECT_FLOAT_EQ(e->solid.bounds_max[2], 20.0f);
  // Moves the current element away from 1, so finding 1 again below shows that the second run
  // selected the stock itself.
  elem_set_current(0);
  run("part.cl", "BOX/0,0,0,10,10,10\n");
  EXPECT_EQ(elem_set_current(-2), 1);
  EXPECT_FLOAT_EQ(elem_slot(1)->solid.bounds_max[0], 10.0f);
  // A free slot 2 shows that the second box replaced the first rather than being added beside it.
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
  // The bound is a radius: diameter 40 about the Z axis reaches x = 20.
  EXPECT_NEAR(e->solid.bounds_max[0], 20.0f, 1e-3);  // the larger diameter
}

}  // namespace
