// Shared by the recorded-program store's own files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"

struct TRAJET;
struct TREC_ARC;
struct TREC_ARC_GEOM;

// What the recorder wrote last, one for the whole kernel; trajet_init resets it.
struct TRAJET_RECORDER {
  float last_axes[9];
  float last_position[9];     // point, tool axis, head X direction
  float zero_offset[3];
  int32_t last_offset_record; // index of the last type 22 record, -1 none
};
extern TRAJET_RECORDER trajet_recorder;

// Room for one more entry: the capacity grows by whole steps, at least one
// step and otherwise doubling, so that long programs append in constant
// time. False when the memory cannot be had.
template <class T>
bool trajet_grow(std::vector<T>& v, size_t step) {
  if (v.size() < v.capacity()) return true;
  size_t want = v.size() + step;
  size_t twice = v.size() * 2;
  if (twice > want) want = (twice + step - 1) / step * step;
  try {
    v.reserve(want);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// The store that records now: the current channel's while its recording
// flag is on, else null. In line: the recorder asks for it several times a
// block.
inline TRAJET* trajet_recording() {
  TRAJET* t = mach_trajet_current();
  return t && t->recording ? t : nullptr;
}
// putrec into t, the store that records now, for a caller that has just
// asked for it.
int putrec_in(TRAJET* t, int code, int colour, const float values[3]);
// A kept arc, its index (-1 when not recording or without memory); then
// its record k (trec_arc_record) as the next record of the current link, as
// putrec would record it: its index, -1 when nothing was recorded.
int32_t putrec_arc(const TREC_ARC& arc);
int putrec_step(int32_t arc, int32_t k);
// The points of the steps first to first + n - 1 of an arc, 3 floats each:
// the very floats of those steps' records (trec_arc_record).
void trajet_arc_points(const TREC_ARC& arc, const TREC_ARC_GEOM& g, int32_t first, int n, float* out);
// Colour of a feed move in the state in force.
int trec_feed_colour();
// The same for the state e (null: none).
int trec_feed_colour_of(const ETAT* e);
// Record k of the kept arc, a step at that point (the point the arc
// computes for it), as trec_mouvement records a move of kind 2.
void trec_pas_arc(int32_t arc, int32_t k, const float point[3]);
// Records k .. k + n - 1 of the kept arc as n putrec_step calls would
// record them (a full link is continued by a new one).
void putrec_steps(int32_t arc, int32_t k, int n);
// The steps k .. k + n - 1 of a kept arc at points[3 i] whose axes are
// linear[3 i] for the linear ones and rest[6] for the others: what
// trec_axes(axes, 0) then trec_pas_arc(arc, k + i, point) do for each, in
// order, with the look-ups made once.
void trec_pas_arc_suite(int32_t arc, int32_t k, int n, const float* points, const float* linear,
                        const float rest[6]);
// Appends a link of that source text, level and offset after the last link
// and makes it current; its index, -1 when the memory cannot be had.
int trajet_add_link(TRAJET* t, int file, int level, long source_offset);

// State after a link of the chain, kept every so many records, so that the
// state at any link is rebuilt from the nearest one before it.
struct TRAJET_CHECKPOINT {
  int32_t link;
  float time, last_time;
  float pos[3], axis[3], headx[3], offset[3], axes[9];
  uint8_t has_pos, has_axis, has_headx, has_offset, has_a456, has_a789;
  // Last assignment of every variable element, known flag and motion
  // before the link, in the order they were made.
  uint32_t effects_begin, effects_end;
};
struct TRAJET_EFFECT {
  int32_t kind;               // 0 variable element, 1 known flag, 2 motion
  int32_t entry, element;
  float value;
};
struct TRAJET_INDEX {
  size_t links = 0, records = 0;
  uint64_t links_stamp = 0, records_stamp = 0;   // of the stores it was built for
  std::vector<int32_t> prev;  // chain predecessor; -1 for link 0, -2 off the chain (empty until asked for)
  bool has_checkpoints = false;
  std::vector<TRAJET_CHECKPOINT> checkpoints;   // by ascending link
  std::vector<TRAJET_EFFECT> effects;
};
// The index of a store that no longer records, built or rebuilt as needed;
// null while it records or when the memory cannot be had.
TRAJET_INDEX* trajet_index(TRAJET* t);
// The same index with its chain predecessors built.
TRAJET_INDEX* trajet_index_chain(TRAJET* t);
void trajet_index_free(TRAJET* t);

// The state after the last link as the records are written: the records
// that give its values, by index (their values are read at the end, so the
// recorder's own changes of an offset in place need no note), and the last
// assignment of every variable element. It holds while the two stores keep
// the stamps it took: the recorder appends to the last link only and takes
// the new stamps; any other change (a cut, an edit, a swap, a link of its
// own) leaves them differing, and the tail is dropped when next looked at.
struct TRAJET_TAIL {
  uint64_t links_stamp = 0, records_stamp = 0;
  size_t links = 0;           // links accounted in time_before
  float time_before = 0;      // link times before the last, added in order
  float last_time = 0;        // time of the last link
  // Index of the last record of each kind, -1 none: any move (types 2 to 6),
  // a move with a motion (3 to 6), tool axis, head X, offset, axes 4-6, 7-9.
  int64_t pos = -1, motion = -1, axis = -1, headx = -1, offset = -1, a456 = -1, a789 = -1;
  struct Var {
    int64_t order;            // the record's index
    int32_t entry, element;
    float value;
  };
  std::unordered_map<uint64_t, Var> vars;   // by entry and element (at least 1)
  // The two entries of vars assigned last, the last first, by key (0 none:
  // an element is at least 1): two variables set in turn find theirs
  // without a look-up. An entry of the map stays where it is.
  uint64_t recent_key[2] = {0, 0};
  Var* recent[2] = {nullptr, nullptr};
  bool lost = false;          // an assignment could not be kept: it holds no more
};
// The tail when it holds for the store as it is, else null (it is dropped).
TRAJET_TAIL* trajet_tail_check(TRAJET* t);
inline TRAJET_TAIL* trajet_tail(TRAJET* t) {
  TRAJET_TAIL* x = t->tail;
  if (x && x->links_stamp == t->links.stamp() && x->records_stamp == t->records.stamp()) return x;
  return trajet_tail_check(t);
}
// A fresh tail for an empty store (whatever it held before), null without memory.
TRAJET_TAIL* trajet_tail_fresh(TRAJET* t);
// The tail of the store before the recorder changes it, null once dropped;
// then the records the change wrote, and the end of the change, which
// accounts the links it added (their time 0) and takes the new stamps.
inline TRAJET_TAIL* trajet_tail_open(TRAJET* t) {
  if (t->links.empty() && t->records.empty()) return trajet_tail_fresh(t);
  return trajet_tail(t);
}
void trajet_tail_variable(TRAJET_TAIL* x, const float values[3], int64_t index);
inline void trajet_tail_record(TRAJET_TAIL* x, int code, const float values[3], int64_t index) {
  if (!x) return;
  switch (code & 0xff) {
    case TREC_VARIABLE: trajet_tail_variable(x, values, index); break;
    case TREC_POSITION: x->pos = index; break;
    case TREC_RAPID:
    case TREC_FEED:
    case TREC_ARC_CW:
    case TREC_ARC_CCW: x->pos = x->motion = index; break;
    case TREC_TOOL_AXIS: x->axis = index; break;
    case TREC_AXES_456: x->a456 = index; break;
    case TREC_AXES_789: x->a789 = index; break;
    case TREC_OFFSET: x->offset = index; break;
    case TREC_HEAD_X: x->headx = index; break;
    default: break;
  }
}
// Records of a kept arc up to its record k (trec_arc_record), the last at
// that index: its steps are moves of type 5, its description changes no state.
inline void trajet_tail_steps(TRAJET_TAIL* x, int64_t last, int32_t k) {
  if (x && k >= TREC_ARC_DESCRIPTION) x->pos = x->motion = last;
}
// The tail when it holds for the store as it is and has accounted all its
// links (links of them), the recorder's common case: closing it after a
// change in the last link takes the new stamps only. Null otherwise.
inline TRAJET_TAIL* trajet_tail_in_step(TRAJET* t, size_t links) {
  TRAJET_TAIL* x = t->tail;
  if (x && !x->lost && x->links == links && x->links_stamp == t->links.stamp() &&
      x->records_stamp == t->records.stamp())
    return x;
  return nullptr;
}
inline void trajet_tail_close(TRAJET* t, TRAJET_TAIL* x) {
  if (!x || x->lost) return;
  for (size_t n = t->links.size(); x->links < n; x->links++) {
    if (x->links > 0) x->time_before += x->last_time;
    x->last_time = 0;
  }
  x->links_stamp = t->links.stamp();
  x->records_stamp = t->records.stamp();
}
void trajet_tail_free(TRAJET* t);
