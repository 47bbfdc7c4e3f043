// The links of a store, packed: a long program records several links per
// statement (every macro line is one), and most of their fields repeat the
// link before. Links are kept in blocks of TLIEN_BLOCK; the last block is
// kept as it is, the others as a few bytes a link, read back whole into a
// one-block cache, so that walking the links in either direction decodes
// each block once.
//
// (1) Reading gives a copy; edit() gives the link to change in place. A
//     link of an older block that is changed keeps its block unpacked from
//     then on (rare: the recorder only changes the current, last links).
// (2) A pointer from edit() holds until the next push_back.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "kernel/record/pack_chunks.h"

// One processed statement, as the navigation and the listings read it.
// Links are appended in order, so the next link of the chain is always the
// following one (trajet_lien_suivant).
struct TLIEN {
  int32_t first_record = -1;
  uint32_t source_offset = 0;
  float time = 0;
  uint32_t record_count : 15 = 0;   // at most 32001
  uint32_t file : 13 = 0;           // below TRAJET_FILE_MAX
  uint32_t level : 4 = 0;           // input level, 0 .. 8
};

constexpr size_t TLIEN_BLOCK = 32;

class TLIEN_STORE {
 public:
  TLIEN_STORE() = default;
  TLIEN_STORE(const TLIEN_STORE&) = delete;
  TLIEN_STORE& operator=(const TLIEN_STORE&) = delete;
  TLIEN_STORE(TLIEN_STORE&& o) noexcept { swap(o); }
  TLIEN_STORE& operator=(TLIEN_STORE&& o) noexcept {
    if (this != &o) {
      clear();
      swap(o);
    }
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  TLIEN operator[](size_t i) const;
  TLIEN back() const { return (*this)[size_ - 1]; }
  // May throw std::bad_alloc, leaving the store as it was.
  void push_back(const TLIEN& l);
  // The link at i to change in place (i below size()); may throw
  // std::bad_alloc for a link of a packed block.
  TLIEN* edit(size_t i);
  void clear();
  void swap(TLIEN_STORE& o) noexcept;
  // Bytes held, for the benchmarks' accounts.
  size_t bytes() const;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TLIEN;
    using difference_type = std::ptrdiff_t;
    using pointer = const TLIEN*;
    using reference = TLIEN;
    const_iterator(const TLIEN_STORE* s, size_t k) : s_(s), k_(k) {}
    TLIEN operator*() const { return (*s_)[k_]; }
    const_iterator& operator++() { ++k_; return *this; }
    bool operator==(const const_iterator& o) const { return k_ == o.k_; }
    bool operator!=(const const_iterator& o) const { return k_ != o.k_; }
   private:
    const TLIEN_STORE* s_;
    size_t k_;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

 private:
  using BLOCK_LINKS = std::array<TLIEN, TLIEN_BLOCK>;
  void pack_open();
  void unpack(size_t block, TLIEN* out) const;
  PACK_CHUNKS packed_;                               // blocks before the open one
  std::map<size_t, BLOCK_LINKS> changed_;            // packed blocks changed since
  BLOCK_LINKS open_{};                               // the last block
  size_t size_ = 0;
  // The packed block read last.
  mutable size_t cached_ = SIZE_MAX;
  mutable BLOCK_LINKS cache_{};
};
