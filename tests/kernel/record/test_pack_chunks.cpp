// The chunks that hold packed blocks: a store's first chunks come from the
// heap, the later ones from blocks shared by every store, and a chunk given
// back is taken again. Whatever the source, each block keeps its bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kernel/record/pack_chunks.h"

namespace {

// The bytes of block k of store s: no two blocks alike.
std::vector<uint8_t> block_bytes(int s, size_t k) {
  std::vector<uint8_t> b(200 + (k * 37) % 900);
  for (size_t i = 0; i < b.size(); i++) b[i] = static_cast<uint8_t>(s * 131 + k * 7 + i * 13);
  return b;
}

void append_blocks(PACK_CHUNKS& c, int s, size_t from, size_t to) {
  for (size_t k = from; k < to; k++) {
    std::vector<uint8_t> b = block_bytes(s, k);
    c.append(b.data(), static_cast<uint32_t>(b.size()));
  }
}

// The first block of store s whose bytes are not its own, or its size.
size_t first_wrong(const PACK_CHUNKS& c, int s) {
  for (size_t k = 0; k < c.size(); k++) {
    std::vector<uint8_t> b = block_bytes(s, k);
    for (size_t i = 0; i < b.size(); i++)
      if (c.bytes(k)[i] != b[i]) return k;
  }
  return c.size();
}

}  // namespace

TEST(PackChunks, BlocksKeepTheirBytesInEveryChunkTwoStoresShare) {
  // Two stores growing side by side well past their heap chunks (some 9 MB
  // each), so that the shared blocks serve both in turns.
  PACK_CHUNKS a, b;
  const size_t n = 16000;
  for (size_t k = 0; k < n; k += 500) {
    append_blocks(a, 1, k, k + 500);
    append_blocks(b, 2, k, k + 500);
  }
  ASSERT_EQ(a.size(), n);
  ASSERT_GT(a.footprint(), size_t(64) * PACK_CHUNKS::CHUNK);
  EXPECT_EQ(first_wrong(a, 1), n);
  EXPECT_EQ(first_wrong(b, 2), n);
  // Half of a goes, and grows again on the chunks it gave back, while b
  // keeps its own.
  a.truncate(n / 2);
  append_blocks(a, 1, n / 2, n);
  EXPECT_EQ(first_wrong(a, 1), n);
  EXPECT_EQ(first_wrong(b, 2), n);
  // A store emptied and filled anew, with the other one's chunks untouched.
  b.clear();
  EXPECT_EQ(b.size(), 0u);
  append_blocks(b, 3, 0, n);
  EXPECT_EQ(first_wrong(b, 3), n);
  EXPECT_EQ(first_wrong(a, 1), n);
}
