// INDEX and COPY ranges and the NC-tape reader asking where to go on: a
// range of the APT text is no range of a tape nested in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kernel/motion/majeur.h"
#include "kernel/record/trajet.h"
#include "tests/kernel/test_demo_env.h"

namespace {

using IndexRanges = DemoEnv;

std::vector<int> blocks(const TRAJET* t) {
  std::vector<int> r;
  for (const TREC& x : t->records)
    if ((x.code & 0xff) == TREC_BLOCK) r.push_back((int)x.values[0]);
  return r;
}

TEST_F(IndexRanges, TapeInACopiedRangeIsReadWholeEachTime) {
  start("demo");
  std::filesystem::create_directories(root + "nctape");
  ASSERT_TRUE(test_write_file(root + "nctape/t.nc", "%\nN10 G1 X5. Y0. Z0.\nN20 G1 X6. Y0. Z0.\n"));
  // The tape's first block is at position 0, where the APT entry of
  // INDEX/1 (which has no tape end) must not send it: taken for a tape
  // range, the entry would be used up there and its COPY run for ever.
  ASSERT_TRUE(test_write_file(root + "apt/r.apt",
                              "GOTO/0,0,0\nINDEX/1\nNCTAPE/t.nc\nINDEX/1,NOMORE\nCOPY/1,SAME,2\nGOTO/9,9,9\n"));
  run(0, TRAIT_KIND_APT, "apt/r.apt");
  EXPECT_EQ(blocks(mach_trajet_of_prog(0)), (std::vector<int>{10, 20, 10, 20, 10, 20}));
  // The APT entry is idle again, and no tape position matches it.
  EXPECT_EQ(majeur_index_retour(0), -1);
}

TEST_F(IndexRanges, CopyInsideItsRangeEndsWithAMessage) {
  start("demo");
  // No INDEX/1, NOMORE: the range runs on into its own COPY, which would
  // arm it again for ever.
  ASSERT_TRUE(test_write_file(root + "apt/r.apt", "INDEX/1\nGOTO/1,0,0\nCOPY/1,SAME,3\nGOTO/2,0,0\n"));
  run(0, TRAIT_KIND_APT, "apt/r.apt");
  EXPECT_EQ(problems(), std::vector<std::string>{"ERROR COPY inside the range it repeats (INDEX/1, NOMORE missing) : ignored"});
  // The run ended with the entry armed: a text range, which no tape
  // position reaches.
  for (int position : {0, 1, 8, 100}) EXPECT_EQ(majeur_index_retour(position), -1) << position;
}

}  // namespace
