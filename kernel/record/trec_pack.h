// The records of a store written one by one, packed: a record mostly
// repeats the type, the colour and some of the values of one of the two
// records of its type before it (variable records of two variables in turn,
// moves along one plane). Records are kept in blocks of TREC_PACK_BLOCK; the last
// block as it is, the others as the bytes that differ, read back whole into
// a one-block cache. Every value reads back to the bit.
//
// (1) Reading gives a copy; edit() gives the record to change in place. A
//     record of an older block that is changed keeps its block unpacked
//     from then on (rare: the recorder changes the offset of the last move).
// (2) A pointer from edit() holds until the next push_back or resize.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "kernel/record/pack_chunks.h"

// One recorded point or event.
constexpr uint16_t TREC_INTERMEDIATE = 0x100;
struct TREC {
  uint16_t code = 0;          // low byte: record type
  uint16_t colour = 0;
  float values[3] = {0, 0, 0};
};

constexpr size_t TREC_PACK_BLOCK = 32;

class TREC_PACK {
 public:
  TREC_PACK() = default;
  TREC_PACK(const TREC_PACK&) = delete;
  TREC_PACK& operator=(const TREC_PACK&) = delete;
  TREC_PACK(TREC_PACK&& o) noexcept { swap(o); }
  TREC_PACK& operator=(TREC_PACK&& o) noexcept {
    if (this != &o) {
      clear();
      swap(o);
    }
    return *this;
  }

  size_t size() const { return size_; }
  TREC operator[](size_t i) const;
  // May throw std::bad_alloc, leaving the pack as it was.
  void push_back(const TREC& r);
  // The record at i (below size()) to change in place; may throw
  // std::bad_alloc for a record of a packed block.
  TREC* edit(size_t i);
  // Keeps the first n records (n at most size()).
  void truncate(size_t n);
  void clear();
  void swap(TREC_PACK& o) noexcept;
  size_t bytes() const;

 private:
  using BLOCK_RECORDS = std::array<TREC, TREC_PACK_BLOCK>;
  void pack_open();
  void unpack(size_t block, TREC* out) const;
  PACK_CHUNKS packed_;
  std::map<size_t, BLOCK_RECORDS> changed_;
  BLOCK_RECORDS open_{};
  size_t size_ = 0;
  mutable size_t cached_ = SIZE_MAX;
  mutable BLOCK_RECORDS cache_{};
};
