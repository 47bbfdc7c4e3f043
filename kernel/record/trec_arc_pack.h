// The kept arcs of a store, packed: of an arc on a tape mostly its centre
// and its end differ from the arc before (the axis, the tool axes, the
// radius, the tolerance, the step count and the colours repeat, and the
// start is often the end before; the axis is that of the arc before or,
// arcs of both senses in turn, of the one before it). Arcs are kept in blocks of
// TREC_ARC_BLOCK; the last block as it is, the others as the bytes that
// differ, read back whole into a one-block cache. Every value reads back
// to the bit.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "kernel/record/pack_blocks.h"
#include "kernel/record/trec_arc.h"

constexpr size_t TREC_ARC_BLOCK = PACK_BLOCK;

struct TREC_ARC_CODEC {
  static constexpr size_t MAX = 2 + sizeof(TREC_ARC);  // bytes of one arc at most
  static uint32_t encode(const TREC_ARC* block, uint8_t* out);
  static void decode(const uint8_t* p, TREC_ARC* block);
};

// Arcs are read in place: a copy of an arc costs more than its reading.
class TREC_ARC_PACK {
 public:
  size_t size() const { return arcs_.size(); }
  // The arc at i (below size()): valid until the next call on the pack.
  const TREC_ARC& operator[](size_t i) const { return arcs_.ref(i); }
  // May throw std::bad_alloc, leaving the pack as it was.
  void push_back(const TREC_ARC& a) { arcs_.push_back(a); }
  void clear() { arcs_.clear(); }
  void swap(TREC_ARC_PACK& o) noexcept { arcs_.swap(o.arcs_); }

 private:
  PACK_BLOCKS<TREC_ARC, TREC_ARC_CODEC> arcs_;
};
