#include "kernel/record/pack_chunks.h"

#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#include "base/util_mem_large.h"

namespace {

// A store's first 2 MiB of chunks come from the heap; past them, its chunks
// are carved from blocks of 2 MiB that the system is asked to back with
// huge pages. A long program's links and records are tens of megabytes,
// written once from start to end: a fault and a TLB entry a block instead
// of one every 4 KiB took about a sixth off a run of two million
// statements. A block's pages are all had at its first write: as a store
// takes blocks only past 2 MiB, a short program pays nothing for them and a
// long one at most the rest of the block being written.
constexpr size_t kSmallChunks = 32;
constexpr size_t kBlock = size_t(2) << 20;

// The chunks of the blocks, shared by every store: a chunk given back is
// taken again before a new block is. The blocks stay with the process.
struct ChunkPool {
  std::mutex lock;
  std::vector<uint8_t*> given_back;
  uint8_t* next = nullptr;
  size_t left = 0;
};

ChunkPool& chunk_pool() {
  // Never destroyed: a store may give its chunks back as the process ends.
  static ChunkPool* pool = new ChunkPool;
  return *pool;
}

uint8_t* pool_take() {
  ChunkPool& p = chunk_pool();
  std::lock_guard<std::mutex> hold(p.lock);
  if (!p.given_back.empty()) {
    uint8_t* c = p.given_back.back();
    p.given_back.pop_back();
    return c;
  }
  if (p.left < PACK_CHUNKS::CHUNK) {
    void* block = util_malloc_large(kBlock);
    if (!block) throw std::bad_alloc();
    p.next = static_cast<uint8_t*>(block);
    p.left = kBlock;
  }
  uint8_t* c = p.next;
  p.next += PACK_CHUNKS::CHUNK;
  p.left -= PACK_CHUNKS::CHUNK;
  return c;
}

}  // namespace

void PACK_CHUNK_FREE::operator()(uint8_t* p) const {
  if (!p) return;
  if (!pooled) {
    delete[] p;
    return;
  }
  ChunkPool& pool = chunk_pool();
  std::lock_guard<std::mutex> hold(pool.lock);
  pool.given_back.push_back(p);
}

void PACK_CHUNKS::append(const uint8_t* bytes, uint32_t n) {
  // Room first, doubling: nothing changes when the memory cannot be had.
  if (blocks.size() == blocks.capacity()) blocks.reserve(blocks.size() * 2 + 16);
  if (chunks.empty() || used + n > CHUNK) {
    if (chunks.size() == chunks.capacity()) chunks.reserve(chunks.size() * 2 + 4);
    // Not zeroed: a block's bytes are read only after they are written, and
    // zeroing a new chunk touched all of it once more.
    if (chunks.size() < kSmallChunks)
      chunks.push_back(std::unique_ptr<uint8_t[], PACK_CHUNK_FREE>(new uint8_t[CHUNK], PACK_CHUNK_FREE{false}));
    else
      chunks.push_back(std::unique_ptr<uint8_t[], PACK_CHUNK_FREE>(pool_take(), PACK_CHUNK_FREE{true}));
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
  std::vector<std::unique_ptr<uint8_t[], PACK_CHUNK_FREE>>().swap(chunks);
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
