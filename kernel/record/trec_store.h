// The records of a store: those written one by one, and the description
// records and steps of the recorded arcs, which are kept as their arc and
// computed when read. Each reads back as the very record the arc recorder
// would have written, so the readers see one sequence of records, indexed
// as written.
//
// (1) Indexes count every record, steps included: links hold them as ever.
// (2) Records of one arc written one after the other form a run; any other
//     record in between starts a new run, so the order stays as written.
// (3) Only written records can be changed in place (real() is null for a
//     computed one).
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "kernel/record/trec_arc.h"
#include "kernel/record/trec_arc_pack.h"
#include "kernel/record/trec_pack.h"
#include "kernel/record/trec_run_pack.h"

// What the recorder computes from it, in its precision.
struct TREC_ARC_GEOM {
  double centre[3], axis[3], r0[3];   // centre on the start's plane, unit axis, start radius
  double angle, rise;
  float on_plane[3];
  float length;
  bool degenerate;                    // start or end on the axis: no steps
};
void trec_arc_geom(const TREC_ARC& arc, TREC_ARC_GEOM* g);
// Records of a kept arc, in order: 0 to 7 the description records (types
// 8, 9, 10, 19, 11, 20, 12, 13), then 8 + i the step i (type 5).
constexpr int32_t TREC_ARC_DESCRIPTION = 8;
TREC trec_arc_record(const TREC_ARC& arc, const TREC_ARC_GEOM& g, int32_t k);

class TREC_STORE {
 public:
  TREC_STORE() = default;
  TREC_STORE(const TREC_STORE&) = delete;
  TREC_STORE& operator=(const TREC_STORE&) = delete;
  // Both take a new stamp, as a swap does.
  TREC_STORE(TREC_STORE&& o) noexcept { swap(o); }
  TREC_STORE& operator=(TREC_STORE&& o) noexcept {
    if (this != &o) {
      clear();
      swap(o);
    }
    return *this;
  }
  size_t size() const { return written_.size() + computed_; }
  // Changes with every change of the sequence of records (pack_stamp_next):
  // push_back, real, push_step(s), resize, clear, swap; a kept arc added
  // changes no record.
  uint64_t stamp() const { return stamp_; }
  bool empty() const { return size() == 0; }
  TREC operator[](size_t k) const;
  TREC back() const { return (*this)[size() - 1]; }
  // The written record at k, null for a computed one or out of range.
  TREC* real(size_t k);
  // Both may throw std::bad_alloc, leaving the store as it was.
  void push_back(const TREC& r);
  // A kept arc, its index; then its records (trec_arc_record's k) appended.
  int32_t add_arc(const TREC_ARC& arc);
  void push_step(int32_t arc, int32_t k);
  // push_step of k .. k + n - 1 (n at least 1); it throws only before the
  // first, leaving the store as it was.
  void push_steps(int32_t arc, int32_t k, uint32_t n);
  // push_back when the open block of written records has room, which packs
  // nothing and needs no memory: false, the store as it was, when it is full.
  bool push_in_open(const TREC& r);
  // Keeps the first n records (n at most size()); more adds empty ones.
  void resize(size_t n);
  void clear();
  void swap(TREC_STORE& o) noexcept;
  // The arc of a computed record (valid until the next read), null for a
  // written one.
  const TREC_ARC* arc_of(size_t k) const;
  // f(record, index) for the records from..to-1 in order (to at most
  // size()), while it returns true: one look-up for the whole walk.
  template <class F>
  void walk(size_t from, size_t to, F&& f) const;
  // As walk, for readers that keep only the last point of the moves and
  // pass over an arc's description records: of the computed records of an
  // arc in a row, only the last step within from..to-1 is given (none when
  // the row holds description records only). The state at a link needs no
  // more.
  template <class F>
  void walk_last_points(size_t from, size_t to, F&& f) const;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TREC;
    using difference_type = std::ptrdiff_t;
    using pointer = const TREC*;
    using reference = TREC;
    const_iterator(const TREC_STORE* s, size_t k) : s_(s), k_(k) {}
    TREC operator*() const { return (*s_)[k_]; }
    const_iterator& operator++() { ++k_; return *this; }
    bool operator==(const const_iterator& o) const { return k_ == o.k_; }
    bool operator!=(const const_iterator& o) const { return k_ != o.k_; }
   private:
    const TREC_STORE* s_;
    size_t k_;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

 private:
  using RUN = TREC_RUN;
  // How many runs start at or before k.
  size_t runs_to(size_t k) const;
  // The position of the first run starting after k: the walks of the links
  // one after the other find it next to the one before.
  size_t run_after(size_t k) const;
  TREC computed(const RUN& r, size_t k) const;
  // The run at h, or an empty one at 0 for none (h past the runs): a run
  // that holds no record changes no index.
  RUN run_or_none(size_t h) const { return h < runs_.size() ? runs_[h] : RUN{}; }
  TREC_PACK written_;        // packed: the bytes that differ from the records before
  TREC_RUN_PACK runs_;       // packed: mostly the count and the gap from the run before
  std::vector<uint32_t> starts_;   // index of the first run of each block of runs
  TREC_ARC_PACK arcs_;       // packed: mostly a centre and an end an arc
  size_t computed_ = 0;
  uint64_t stamp_ = 0;       // 0: never changed, empty
  // The geometry of the arc read last: its records are read in a row.
  mutable int32_t geom_arc_ = -1;
  mutable TREC_ARC_GEOM geom_;
  mutable size_t walked_ = 0;   // run_after's last answer
};

// In line: the recorder writes a record or two a statement.
inline void TREC_STORE::push_back(const TREC& r) {
  written_.push_back(r);
  stamp_ = pack_stamp_next();
}

inline bool TREC_STORE::push_in_open(const TREC& r) {
  if (!written_.push_in_open(r)) return false;
  stamp_ = pack_stamp_next();
  return true;
}

inline size_t TREC_STORE::run_after(size_t k) const {
  const size_t n = runs_.size();
  for (size_t h = walked_; h <= walked_ + 1 && h <= n; h++)
    if ((h == 0 || runs_.ref(h - 1).index <= k) && (h == n || runs_.ref(h).index > k)) return walked_ = h;
  return walked_ = runs_to(k);
}

// The run in force at k is the last one starting at or before it (none
// before the first); k is one of its records below its end, else a written
// one after the written records of the runs before it.
template <class F>
void TREC_STORE::walk(size_t from, size_t to, F&& f) const {
  if (to > size()) to = size();
  size_t h = run_after(from);
  RUN run = h ? runs_[h - 1] : RUN{}, next = run_or_none(h);
  size_t next_at = h < runs_.size() ? next.index : SIZE_MAX;
  for (size_t k = from; k < to; k++) {
    if (k >= next_at) {
      run = next;
      next = run_or_none(++h);
      next_at = h < runs_.size() ? next.index : SIZE_MAX;
    }
    bool more;
    if (k < (size_t)run.index + run.count)
      more = f(computed(run, k), k);
    else
      more = f(written_[k - ((size_t)run.before + run.count)], k);
    if (!more) return;
  }
  walked_ = h;
}

template <class F>
void TREC_STORE::walk_last_points(size_t from, size_t to, F&& f) const {
  if (to > size()) to = size();
  size_t h = run_after(from);
  RUN run = h ? runs_[h - 1] : RUN{}, next = run_or_none(h);
  size_t next_at = h < runs_.size() ? next.index : SIZE_MAX;
  for (size_t k = from; k < to;) {
    if (k >= next_at) {
      run = next;
      next = run_or_none(++h);
      next_at = h < runs_.size() ? next.index : SIZE_MAX;
    }
    if (k < (size_t)run.index + run.count) {
      size_t last = std::min((size_t)run.index + run.count, to) - 1;
      k = last + 1;
      if (run.first + (int64_t)(last - run.index) < TREC_ARC_DESCRIPTION) continue;
      if (!f(computed(run, last), last)) return;
      continue;
    }
    if (!f(written_[k - ((size_t)run.before + run.count)], k)) return;
    k++;
  }
  walked_ = h;
}
