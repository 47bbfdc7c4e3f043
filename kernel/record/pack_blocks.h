// A store of fixed-size records in blocks of PACK_BLOCK: the last block
// kept as it is, the ones before packed by a codec into PACK_CHUNKS, and
// the packed block read last kept decoded, so that a walk in either
// direction decodes each block once. The links, the records written one by
// one and the kept arcs each give a codec.
//
// Stepping through a program replays the state from the checkpoint before
// each step, so the same few dozen blocks are read again at every step.
// The second time a read goes back to a block before the one read last, the
// store takes a direct-mapped cache of PACK_WAYS decoded blocks, enough for
// the span between two checkpoints; a walk that only goes forward (the
// recorder) or the one replay of a batch run's end never takes it.
//
// (1) operator[] gives a copy, ref() the record in the one-block cache
//     (valid until the next call on the store); edit() gives the record to
//     change in place. A record of a packed block that is changed keeps its
//     block unpacked from then on (rare: the recorder changes its last ones).
// (2) A pointer from edit() holds until the next push_back or truncate.
//
// A CODEC gives MAX (bytes of one record at most), encode (a whole block to
// bytes, their count returned) and decode (those bytes to a whole block).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <utility>

#include "kernel/record/pack_chunks.h"

constexpr size_t PACK_BLOCK = 32;
constexpr size_t PACK_WAYS = 64;

// A number no store change has had before: a store takes one at every
// change, so that what was derived from it (the state after its last link)
// knows whether it still holds by one comparison.
inline uint64_t pack_stamp_next() {
  static uint64_t last = 0;
  return ++last;
}

template <class T, class CODEC>
class PACK_BLOCKS {
 public:
  PACK_BLOCKS() = default;
  PACK_BLOCKS(const PACK_BLOCKS&) = delete;
  PACK_BLOCKS& operator=(const PACK_BLOCKS&) = delete;
  PACK_BLOCKS(PACK_BLOCKS&& o) noexcept { swap(o); }
  PACK_BLOCKS& operator=(PACK_BLOCKS&& o) noexcept {
    if (this != &o) {
      clear();
      swap(o);
    }
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Changes with every change: push_back, edit, truncate, clear, swap.
  uint64_t stamp() const { return stamp_; }
  T operator[](size_t i) const { return ref(i); }
  T back() const { return ref(size_ - 1); }
  // The last record (the store not empty), always in the open block: the
  // recorder's, found without a look-up. last() to read it, edit_last() to
  // change it, as ref(size() - 1) and edit(size() - 1) do.
  const T& last() const { return open_[(size_ - 1) % PACK_BLOCK]; }
  T* edit_last() {
    stamp_ = pack_stamp_next();
    return &open_[(size_ - 1) % PACK_BLOCK];
  }

  const T& ref(size_t i) const {
    size_t block = i / PACK_BLOCK, k = i % PACK_BLOCK;
    if (block == packed_.size()) return open_[k];
    // Changed blocks come first, so edit() leaves the decoded ones be.
    if (!changed_.empty()) {
      auto it = changed_.find(block);
      if (it != changed_.end()) return it->second[k];
    }
    if (ways_) {
      WAY& w = ways_[block % PACK_WAYS];
      if (w.block != block) {
        CODEC::decode(packed_.bytes(block), w.records.data());
        w.block = block;
      }
      return w.records[k];
    }
    if (cached_ != block) {
      if (cached_ != SIZE_MAX && block < cached_ && backs_++ > 0 && take_ways()) return ref(i);
      CODEC::decode(packed_.bytes(block), cache_.data());
      cached_ = block;
    }
    return cache_[k];
  }

  // May throw std::bad_alloc, leaving the store as it was.
  void push_back(const T& v) {
    if (size_ > 0 && size_ % PACK_BLOCK == 0) pack_open();
    open_[size_ % PACK_BLOCK] = v;
    size_++;
    stamp_ = pack_stamp_next();
  }

  // push_back when the open block has room, which needs no memory: false,
  // the store as it was, when the open block is full.
  bool push_in_open(const T& v) {
    size_t k = size_ % PACK_BLOCK;
    if (size_ > 0 && k == 0) return false;
    open_[k] = v;
    size_++;
    stamp_ = pack_stamp_next();
    return true;
  }

  // The record at i (below size()) to change in place; may throw
  // std::bad_alloc for a record of a packed block.
  T* edit(size_t i) {
    stamp_ = pack_stamp_next();
    // The open block in line: the recorder changes its last records.
    if (i / PACK_BLOCK == packed_.size()) return &open_[i % PACK_BLOCK];
    return edit_packed(i);
  }

 private:
  T* edit_packed(size_t i) {
    size_t block = i / PACK_BLOCK, k = i % PACK_BLOCK;
    auto it = changed_.find(block);
    if (it == changed_.end()) {
      BLOCK_OF records;
      CODEC::decode(packed_.bytes(block), records.data());
      it = changed_.emplace(block, records).first;
    }
    return &it->second[k];
  }

 public:
  // Keeps the first n records (n at most size()).
  void truncate(size_t n) {
    if (n >= size_) return;
    stamp_ = pack_stamp_next();
    // A cut at the end of a block keeps that block open, full: the next
    // push_back packs it and starts the next one.
    size_t block = n > 0 && n % PACK_BLOCK == 0 ? n / PACK_BLOCK - 1 : n / PACK_BLOCK;
    if (block < packed_.size()) {
      // That block becomes the open one again; the bytes after its start go.
      auto it = changed_.find(block);
      if (it != changed_.end()) open_ = it->second;
      else CODEC::decode(packed_.bytes(block), open_.data());
      packed_.truncate(block);
      changed_.erase(changed_.lower_bound(block), changed_.end());
      cached_ = SIZE_MAX;
      if (ways_)
        for (size_t w = 0; w < PACK_WAYS; w++)
          if (ways_[w].block >= block) ways_[w].block = SIZE_MAX;
    }
    size_ = n;
  }

  void clear() {
    packed_.clear();
    changed_.clear();
    size_ = 0;
    cached_ = SIZE_MAX;
    backs_ = 0;
    ways_.reset();
    stamp_ = pack_stamp_next();
  }

  void swap(PACK_BLOCKS& o) noexcept {
    packed_.swap(o.packed_);
    changed_.swap(o.changed_);
    std::swap(open_, o.open_);
    std::swap(size_, o.size_);
    std::swap(cached_, o.cached_);
    std::swap(cache_, o.cache_);
    std::swap(backs_, o.backs_);
    ways_.swap(o.ways_);
    stamp_ = pack_stamp_next();
    o.stamp_ = pack_stamp_next();
  }

  // Bytes held, for the benchmarks' accounts.
  size_t bytes() const {
    return sizeof *this + packed_.footprint() + changed_.size() * (sizeof(BLOCK_OF) + 48) +
           (ways_ ? PACK_WAYS * sizeof(WAY) : 0);
  }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = T;
    const_iterator(const PACK_BLOCKS* s, size_t k) : s_(s), k_(k) {}
    T operator*() const { return (*s_)[k_]; }
    const_iterator& operator++() {
      ++k_;
      return *this;
    }
    bool operator==(const const_iterator& o) const { return k_ == o.k_; }
    bool operator!=(const const_iterator& o) const { return k_ != o.k_; }

   private:
    const PACK_BLOCKS* s_;
    size_t k_;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

 private:
  using BLOCK_OF = std::array<T, PACK_BLOCK>;
  struct WAY {
    size_t block = SIZE_MAX;
    BLOCK_OF records;
  };
  // False when memory is short: the one-block cache serves on.
  bool take_ways() const {
    ways_.reset(new (std::nothrow) WAY[PACK_WAYS]);
    return ways_ != nullptr;
  }
  void pack_open() {
    // In place when the last chunk has room for the most a block takes.
    if (uint8_t* at = packed_.room(PACK_BLOCK * CODEC::MAX)) {
      packed_.commit(CODEC::encode(open_.data(), at));
      return;
    }
    uint8_t bytes[PACK_BLOCK * CODEC::MAX];
    packed_.append(bytes, CODEC::encode(open_.data(), bytes));
  }
  PACK_CHUNKS packed_;                   // blocks before the open one
  std::map<size_t, BLOCK_OF> changed_;   // packed blocks changed since
  BLOCK_OF open_{};                      // the last block
  size_t size_ = 0;
  uint64_t stamp_ = 0;                   // 0: never changed, empty
  mutable size_t cached_ = SIZE_MAX;     // the packed block read last
  mutable BLOCK_OF cache_{};
  mutable uint32_t backs_ = 0;           // reads that went back
  mutable std::unique_ptr<WAY[]> ways_;  // once reads went back twice
};
