#include "kernel/record/pack_chunks.h"

#include <cstring>
#include <utility>

void PACK_CHUNKS::append(const uint8_t* bytes, uint32_t n) {
  // Room first, doubling: nothing changes when the memory cannot be had.
  if (blocks.size() == blocks.capacity()) blocks.reserve(blocks.size() * 2 + 16);
  if (chunks.empty() || used + n > CHUNK) {
    if (chunks.size() == chunks.capacity()) chunks.reserve(chunks.size() * 2 + 4);
    // Not zeroed: a block's bytes are read only after they are written, and
    // zeroing a new chunk touched all of it once more.
    chunks.push_back(std::unique_ptr<uint8_t[]>(new uint8_t[CHUNK]));
    used = 0;
  }
  std::memcpy(chunks.back().get() + used, bytes, n);
  blocks.push_back(AT{static_cast<uint32_t>(chunks.size() - 1), used});
  used += n;
}

void PACK_CHUNKS::truncate(size_t block) {
  if (block >= blocks.size()) return;
  const AT b = blocks[block];
  blocks.resize(block);
  chunks.resize(b.chunk + 1);
  used = b.at;
}

void PACK_CHUNKS::clear() {
  std::vector<AT>().swap(blocks);
  std::vector<std::unique_ptr<uint8_t[]>>().swap(chunks);
  used = 0;
}

void PACK_CHUNKS::swap(PACK_CHUNKS& o) noexcept {
  blocks.swap(o.blocks);
  chunks.swap(o.chunks);
  std::swap(used, o.used);
}

size_t PACK_CHUNKS::footprint() const {
  return blocks.capacity() * sizeof(AT) + chunks.capacity() * sizeof(void*) + chunks.size() * CHUNK;
}
