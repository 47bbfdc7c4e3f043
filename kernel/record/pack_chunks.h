// The bytes of a store's packed blocks, back to back in chunks of 64 KiB:
// a block is found by its chunk and its offset, and never moves once
// written. The links, the written records and the kept arcs share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// A chunk goes back where it was taken from: the heap, or the pool of large
// stores (pack_chunks.cpp).
struct PACK_CHUNK_FREE {
  bool pooled = false;
  void operator()(uint8_t* p) const;
};

struct PACK_CHUNKS {
  static constexpr uint32_t CHUNK = 1u << 16;
  // A packed block: where its bytes start.
  struct AT {
    uint32_t chunk;
    uint32_t at;
  };
  std::vector<AT> blocks;
  std::vector<std::unique_ptr<uint8_t[], PACK_CHUNK_FREE>> chunks;
  uint32_t used = 0;  // bytes of the last chunk

  size_t size() const { return blocks.size(); }
  const uint8_t* bytes(size_t block) const {
    const AT& b = blocks[block];
    return chunks[b.chunk].get() + b.at;
  }
  // A block of n bytes (at most CHUNK) after the others.
  void append(const uint8_t* bytes, uint32_t n);
  // Where a block of at most n bytes can be written in place after the
  // others, without memory to take: null when append is to place it. Then
  // commit of the bytes written there, as append would have placed them.
  uint8_t* room(uint32_t n) {
    if (chunks.empty() || used + n > CHUNK || blocks.size() == blocks.capacity()) return nullptr;
    return chunks.back().get() + used;
  }
  void commit(uint32_t n) {
    blocks.push_back(AT{static_cast<uint32_t>(chunks.size() - 1), used});
    used += n;
  }
  // Block `block` and those after it go, with their bytes.
  void truncate(size_t block);
  void clear();
  void swap(PACK_CHUNKS& o) noexcept;
  size_t footprint() const;
};
