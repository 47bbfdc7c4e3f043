/*
 * Checks that large blocks start on a 2 MiB boundary yet work with the ordinary util_realloc and
 * util_free.
 */
#include "base/util_mem_large.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "base/util_mem.h"

TEST(UtilMemLarge, LargeBlocksOnHugePageBoundariesGrowAndFreeAsAnyOther) {
  const uintptr_t huge = uintptr_t(2) << 20;
  // A size between two boundaries, one just past a boundary and one exact multiple.
  for (size_t size : {size_t(3) << 20, (size_t(4) << 20) + 1, size_t(2) << 20}) {
    auto* p = static_cast<unsigned char*>(util_malloc_large(size));
    ASSERT_NE(p, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % huge, 0u) << size;
    std::memset(p, 0x5A, size);  // the whole size is the caller's
    p = static_cast<unsigned char*>(util_realloc(p, 2 * size));
    ASSERT_NE(p, nullptr) << size;
    EXPECT_EQ(p[0], 0x5A);
    EXPECT_EQ(p[size - 1], 0x5A) << "the contents kept when it grows";
    util_free(p);
  }
  // Small blocks are plain ones; an impossible size is refused.
  void* q = util_malloc_large(100);
  ASSERT_NE(q, nullptr);
  util_free(q);
  // Rounding this size up to the next 2 MiB would wrap round to 0.
  EXPECT_EQ(util_malloc_large(SIZE_MAX - 10), nullptr);
}
