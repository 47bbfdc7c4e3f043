// The tool libraries of the machine and its channels.
#include <gtest/gtest.h>

#include <string>

#include "base/simul.h"
#include "geometry/outil_lib.h"
#include "kernel/machine/mach.h"
#include "tests/support/tmpdir.h"

namespace {

TEST(MachTools, LibraryNamesComeFromTheToolsDirectory) {
  // The simulation list is global: it is cleared here and again at the end, so that no entry leaks
  // in from or out to other tests.
  simul_clear_all();
  SIMUL* s = simul_add("Essai");
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(simul_set_field(s->OUTIL, ".\\outils"));
  OUTILIB lib;
  // Values unlike those of an empty library, so that emptying has a count, a selection and a mode
  // to reset.
  lib.tools.resize(2);
  lib.selected = 1;
  lib.mode = 1;
  outil_lib_vider(&lib);
  EXPECT_EQ(outil_lib_count(&lib), 0);
  EXPECT_EQ(lib.selected, -1);
  EXPECT_EQ(lib.mode, 0);
  EXPECT_STREQ(lib.lib_path, ".\\outils\\defaut.lib");
  EXPECT_STREQ(lib.hol_path, ".\\outils\\defaut.hol");
  // A tools directory too long for the names leaves them empty rather than cut.
  ASSERT_TRUE(simul_set_field(s->OUTIL, std::string(250, 'd').c_str()));
  // The field accepts 250 characters, but the separator and defaut.lib add 11 more, and 261 do not
  // fit in lib_path.
  outil_lib_init(&lib);
  EXPECT_STREQ(lib.lib_path, "");
  simul_clear_all();
}

TEST(MachTools, MissingToolFileIsReportedAndLeavesTheLibrary) {
  TestTmpDir dir;
  OUTILIB lib;
  outil_lib_init(&lib);
  // Set after outil_lib_init, which writes lib_path itself.
  std::snprintf(lib.lib_path, sizeof lib.lib_path, "%s", (dir / "absent.lib").c_str());
  lib.tools.resize(1);
  lib.tools[0].number = 7;
  testing::internal::CaptureStdout();
  outil_lib_lire(&lib);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" le fichier outil n existe pas"), std::string::npos) << out;
  // A failed read must not empty the library first: tool 7 is still there.
  ASSERT_EQ(outil_lib_count(&lib), 1);
  EXPECT_EQ(lib.tools[0].number, 7);
}

TEST(MachTools, NewMachineAndChannelHaveEmptyLibraries) {
  TestTmpDir dir;
  mach_cn_free_all();
  // The listing names point into the temporary directory before the machine is made and are reset
  // at the end, since dir lasts only as long as this test.
  mach_listing_base_set(MACH_LISTING_INFO, (dir / "i").c_str());
  mach_listing_base_set(MACH_LISTING_ERROR, (dir / "e").c_str());
  mach_listing_base_set(MACH_LISTING_COLLI, (dir / "c").c_str());
  CN* m = mach_cn_append(nullptr);
  mach_cn_vars_default(m);
  EXPECT_EQ(outil_lib_count(&m->tools), 0);
  EXPECT_EQ(m->tools.selected, -1);
  mach_prog_select(0);
  EXPECT_EQ(outil_lib_count(&m->progs[0]->tools), 0);
  mach_cn_free_all();
  for (int k = 0; k < 3; k++) mach_listing_base_set(k, nullptr);
}

}  // namespace
