/*
 * Checks the allocation wrappers and the zeroing and copying of words, comparing whole buffers so
 * that a write outside the asked range shows.
 */
#include "base/util_mem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

TEST(UtilMem, AllocationWrappers) {
  void* p = util_realloc(nullptr, 16);  // null pointer: a new allocation
  ASSERT_NE(p, nullptr);
  p = util_realloc(p, 64);
  ASSERT_NE(p, nullptr);
  util_free(p);
  util_free(nullptr);
  void* q = util_malloc(8);
  ASSERT_NE(q, nullptr);
  util_free(q);
}

TEST(UtilMem, ZeroWordsAndDoublesTouchOnlyTheirRange) {
  std::vector<uint32_t> w(6, 0xFFFFFFFFu);
  util_zero_words(w.data() + 1, 4);
  EXPECT_EQ(w, (std::vector<uint32_t>{0xFFFFFFFFu, 0, 0, 0, 0, 0xFFFFFFFFu}));
  std::vector<double> d(4, 3.5);
  util_zero_doubles(d.data() + 1, 2);
  EXPECT_EQ(d, (std::vector<double>{3.5, 0, 0, 3.5}));
  util_zero_words(w.data(), 0);
  EXPECT_EQ(w[0], 0xFFFFFFFFu);
}

TEST(UtilMem, CopyWordsHandlesOverlapBothWays) {
  for (int shift : {-3, -1, 0, 1, 3}) {
    std::vector<uint32_t> buf(20);
    std::iota(buf.begin(), buf.end(), 100u);
    std::vector<uint32_t> expect = buf;
    int src = 5, dst = 5 + shift, n = 10;
    // The words hold 100 plus their index, so shift 3 must put 105 to 114 at indices 8 to 17. A
    // forward copy would overwrite words not yet read when the shift is positive, a backward one
    // when it is negative.
    for (int k = 0; k < n; k++) expect[dst + k] = 100u + src + k;
    util_copy_words(buf.data() + src, n, buf.data() + dst);
    EXPECT_EQ(buf, expect) << "shift " << shift;
  }
}
