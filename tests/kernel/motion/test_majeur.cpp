// The file words of the macros and the axis order of the working plane.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "kernel/machine/mach.h"
#include "kernel/motion/majeur.h"
#include "tests/support/tmpdir.h"

namespace {

// Checks reading and writing of text files against real files in a temporary directory, then the
// axis order given for each plane value. The open files and the end flag are globals the calls
// share, so a file is opened before it is read or written, and closed before its final content is
// compared. The plane test works on the current channel's state instead, which it edits before
// each call.
TEST(MajeurFile, ReadfReadsLinesAndFlagsTheEnd) {
  TestTmpDir tmp;
  ASSERT_TRUE(test_write_file(tmp / "one.txt", "first line\r\n"));
  ASSERT_TRUE(test_write_file(tmp / "two.txt", "a\nb\n"));
  char out[MAJEUR_LINE_SIZE];
  majeur_openr((tmp / "two.txt").c_str());
  ASSERT_NE(trait_openr, nullptr);
  EXPECT_EQ(trait_readf_fin, 0);
  majeur_readf(0, out);
  EXPECT_STREQ(out, "a");
  majeur_readf(0, out);
  EXPECT_STREQ(out, "b");
  // Taking the last line leaves the flag at 0; the read after it finds nothing, empties the buffer
  // and raises it.
  EXPECT_EQ(trait_readf_fin, 0);
  majeur_readf(0, out);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(trait_readf_fin, 1);
  majeur_readf(2, out);
  EXPECT_STREQ(out, "b");
  EXPECT_EQ(trait_readf_fin, 0);

  majeur_openr((tmp / "one.txt").c_str());
  majeur_readf(2, out);
  EXPECT_EQ(trait_readf_fin, 1);
  EXPECT_STREQ(out, "first line\n");

  majeur_openr((tmp / "missing.txt").c_str());
  EXPECT_EQ(trait_openr, nullptr);
  EXPECT_EQ(trait_readf_fin, 1);
  majeur_readf(0, out);
  EXPECT_STREQ(out, "");
  majeur_fichiers_fermer();
  EXPECT_EQ(trait_readf_fin, 0);
}

TEST(MajeurFile, OpenwCreatesDirectoriesAndWritesExactLines) {
  TestTmpDir tmp;
  std::string path = tmp / "deep/er/out.nc";
  // Nothing is open for writing yet, so this text is dropped; the exact comparison at the end
  // would show it.
  majeur_writef("before");
  majeur_openw(path.c_str());
  ASSERT_NE(trait_openw, nullptr);
  majeur_writef("N1");
  majeur_writef("");
  majeur_writef("N3");
  majeur_closew();
  EXPECT_EQ(trait_openw, nullptr);
  EXPECT_EQ(test_read_file(path), "N1\n\nN3\n");
}

// The lines gathered go out once 50 ms have passed since the last write-out,
// at the next built-ins' ticks, which ask the clock only now and then: the
// wait after that must stay short.
TEST(MajeurFile, TicksWriteTheGatheredLinesOutSoonAfterTheirTime) {
  TestTmpDir tmp;
  std::string path = tmp / "ticked.nc";
  majeur_openw(path.c_str());
  ASSERT_NE(trait_openw, nullptr);
  auto written_while_ticking = [&](const std::string& want) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
      majeur_tape_tick();
      if (test_read_file(path) == want) return true;
    }
    return false;
  };
  for (const char* line : {"N1", "N2", "N3"}) {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    // Built from what is on disk before the write: for N2 that is "N1\n" plus "N2\n".
    std::string want = test_read_file(path) + line + "\n";
    majeur_writef(line);
    EXPECT_TRUE(written_while_ticking(want)) << line;
  }
  majeur_closew();
  EXPECT_EQ(test_read_file(path), "N1\nN2\nN3\n");
}

struct PlaneCase {
  int plane;
  float convert_i, convert_j;
  int i, j, k, sens;
};

TEST(MajeurPlan, AxisOrderOfTheWorkingPlane) {
  const PlaneCase cases[] = {
      {1, 1, 1, 0, 1, 2, 1},  {2, 1, 1, 2, 0, 1, 1}, {3, 1, 1, 1, 2, 0, 1},
      {0, 1, 1, 0, 1, 2, 1},  {1, -1, 1, 0, 1, 2, -1}, {3, 1, -1, 1, 2, 0, -1},
  };
  mach_cn_free_all();
  CN* cn = mach_cn_append(nullptr);
  mach_cn_cur = 0;
  ASSERT_NE(cn, nullptr);
  for (const PlaneCase& c : cases) {
    ETAT* e = mach_etat_current();
    ASSERT_NE(e, nullptr);
    e->plane = c.plane;
    for (float& v : e->convert) v = 1;
    int i, j, k, sens;
    // This call only tells which entries i and j are; the second one sees the factors. Plane 3
    // gives i=1 and j=2, so convert[2]=-1 turns sens to -1.
    majeur_plan_axes(&i, &j, &k, &sens);
    e->convert[i] = c.convert_i;
    e->convert[j] = c.convert_j;
    majeur_plan_axes(&i, &j, &k, &sens);
    EXPECT_EQ(i, c.i) << c.plane;
    EXPECT_EQ(j, c.j) << c.plane;
    EXPECT_EQ(k, c.k) << c.plane;
    EXPECT_EQ(sens, c.sens) << c.plane;
  }
  mach_cn_free_all();
}

}  // namespace
