// The kept arcs of a store, packed: of an arc on a tape mostly its centre
// and its end differ from the arc before (the axis, the tool axes, the
// radius, the tolerance, the step count and the colours repeat, and the
// start is often the end before). Arcs are kept in blocks of
// TREC_ARC_BLOCK; the last block as it is, the others as the bytes that
// differ, read back whole into a one-block cache. Every value reads back
// to the bit.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "kernel/record/pack_chunks.h"
#include "kernel/record/trec_arc.h"

constexpr size_t TREC_ARC_BLOCK = 32;

class TREC_ARC_PACK {
 public:
  TREC_ARC_PACK() = default;
  TREC_ARC_PACK(const TREC_ARC_PACK&) = delete;
  TREC_ARC_PACK& operator=(const TREC_ARC_PACK&) = delete;
  TREC_ARC_PACK(TREC_ARC_PACK&& o) noexcept { swap(o); }
  TREC_ARC_PACK& operator=(TREC_ARC_PACK&& o) noexcept {
    if (this != &o) {
      clear();
      swap(o);
    }
    return *this;
  }

  size_t size() const { return size_; }
  // The arc at i (below size()): valid until the next call on the pack.
  const TREC_ARC& operator[](size_t i) const;
  // May throw std::bad_alloc, leaving the pack as it was.
  void push_back(const TREC_ARC& a);
  void clear();
  void swap(TREC_ARC_PACK& o) noexcept;

 private:
  using BLOCK_ARCS = std::array<TREC_ARC, TREC_ARC_BLOCK>;
  void pack_open();
  PACK_CHUNKS packed_;
  BLOCK_ARCS open_{};
  size_t size_ = 0;
  mutable size_t cached_ = SIZE_MAX;
  mutable BLOCK_ARCS cache_{};
};
