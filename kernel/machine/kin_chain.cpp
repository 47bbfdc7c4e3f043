// The forward chain over the element tree, the frames of heads and tables,
// the tool tip for a set of axes, oblique axes and the small frame helpers.
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <emmintrin.h>
#endif

#include "base/main_settings.h"
#include "base/util2_geom.h"
#include "base/util2_vec.h"
#include "geometry/outil_geo.h"
#include "kernel/motion/outil_kernel.h"
#include "kernel/machine/kin.h"
#include "kernel/machine/kin_internal.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/mach_tree.h"

namespace {

const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

void identity(float R[9], float O[3]) {
  std::memcpy(R, kIdentity, sizeof kIdentity);
  O[0] = O[1] = O[2] = 0;
}

AXE* element(CN* m, int i) { return m && i >= 0 && i < (int)m->axes.size() ? &m->axes[(size_t)i] : nullptr; }

// The links of k place its children in k's frame.
void place_children(CN* m, const float R[9], const float O[3], const AXE& k) {
  for (const LIEN& l : k.links) {
    AXE* c = element(m, l.child);
    if (!c) continue;
    float off[3];
    util2_mxv(R, l.offset, off);
    util2_vadd(O, off, c->world_origin);
    util2_mmul(R, l.rotation, c->world_matrix);
  }
}

bool moves(const AXE& k) { return (k.flags & (AXE_LINEAR | AXE_ROTARY)) && k.axis >= 0 && k.axis < 9; }
bool turns(const AXE& k) { return moves(k) && !(k.flags & AXE_LINEAR); }
float amount_of(const AXE& k, const float v[9]) { return (v[k.axis] - k.origin_value) * k.scale; }
bool same(const float* a, const float* b, size_t n) { return std::memcmp(a, b, n * sizeof(float)) == 0; }
// Three floats as bits, without a call.
bool same3(const float* a, const float* b) {
  uint32_t x[3], y[3];
  std::memcpy(x, a, sizeof x);
  std::memcpy(y, b, sizeof y);
  return ((x[0] ^ y[0]) | (x[1] ^ y[1]) | (x[2] ^ y[2])) == 0;
}

// An evaluation is a function of the tree, of each element's kind, axis and
// direction, of the links, of the turning axes' amounts and, in KIN_WORLD, of
// the root's frame; the linear axes only add their amount along a direction,
// in their frame. The memo keeps all of that for the four evaluations last
// used (a move evaluates at zero rotaries, at its own and at those of its
// part values in turn) with what follows from it alone: each element's
// frame, each link's offset turned into its parent's frame, each linear
// axis's direction. A hit places the origins again from those, with the
// operations of a full evaluation, so the result is the same.
struct ElemKey {
  uint32_t flags;
  int32_t axis;
  float direction[3], amount;
  size_t links;
  size_t link_bytes;  // links * sizeof(LIEN), as memo_holds compares it
};
// A machine's element tree as it stood when an answer was taken from it:
// while the machine, its element array and the tree stamp are the same,
// the answer holds without looking at an element (adding or freeing an
// element changes the stamp, so the count is the same too).
struct TreeSeen {
  const CN* m = nullptr;
  const AXE* axes = nullptr;
  uint64_t stamp = 0;
  bool holds(const CN* c) const { return m == c && axes == c->axes.data() && stamp == mach_tree_stamp; }
  void take(const CN* c) {
    m = c;
    axes = c->axes.data();
    stamp = mach_tree_stamp;
  }
};

struct FrameMemo {
  int mode = -1;
  float root[9];
  std::vector<ElemKey> elems;
  std::vector<size_t> turning;  // the elements that turn
  std::vector<LIEN> links;
  std::vector<float> frames;   // 9 per element
  // What a placement does, in the order of a full evaluation: each sliding
  // element after the root moved along its direction (to -1, v the
  // direction turned into its frame), then each link to one of the
  // elements placing its child (v the offset turned into the parent's
  // frame). One list instead of a loop over the elements and their links:
  // every move places the tree.
  struct PlaceStep {
    int32_t from, to;
    float v[3];
    // from and to as byte offsets into the element array, and to's frame
    // in frames: the placement reads them without multiplying.
    uint32_t from_at, to_at, frame_at;
  };
  std::vector<PlaceStep> steps;
  uint64_t used = 0;           // the clock of its last use: the least used goes first
  bool rotaries_only = false;  // no turning element on X, Y or Z: holds at any linear values
  // A placement from the memo follows from it and from the linear amounts
  // and, in KIN_WORLD, the root's origin alone. The last axis values seen
  // are kept with, once a placement at them came twice in a row, the frames
  // and origins it leaves on the elements after the root (12 floats each)
  // and the sliding elements' origin values and scales: a placement at the
  // same ones then copies them, the same floats. A tape whose linear values
  // change every block keeps its values alone.
  std::vector<size_t> sliding;  // the elements that move along their direction
  std::vector<uint64_t> amounts;  // their scales and origin values as bits, with the frames
  float key_values[9];
  float root_origin[3];
  bool key_kept = false;
  std::vector<float> placed;    // the frames at the key, when placed_id
  uint64_t placed_id = 0;       // names those frames; 0 when none are kept
  // The tree last found to be the key's: that machine's elements at the
  // tree stamp then. While they are the same, the key holds without
  // comparing an element.
  mutable TreeSeen seen;
};
static_assert(sizeof(LIEN) == 13 * sizeof(float), "links are compared as plain words");
FrameMemo g_frames[4];
uint64_t g_frames_clock = 0;
uint64_t g_placed_clock = 0;   // the names given to kept placements
int g_frames_last = 0;         // the memo of the last hit
bool g_memo_on = true;

ElemKey elem_key(const AXE& k, const float v[9]) {
  ElemKey e;
  std::memset(&e, 0, sizeof e);
  e.flags = k.flags;
  e.axis = k.axis;
  std::memcpy(e.direction, k.direction, sizeof e.direction);
  e.amount = turns(k) ? amount_of(k, v) : 0.0f;
  e.links = k.links.size();
  e.link_bytes = e.links * sizeof(LIEN);
  return e;
}

// In line: every evaluation asks it of the last memo first.
inline __attribute__((always_inline)) bool memo_holds(const FrameMemo& f, const CN* m, int mode, const float v[9]) {
  const size_t n = m->axes.size();
  if (f.mode != mode) return false;
  // A tree seen holds the memo's elements (adding or freeing one changes the
  // stamp): most evaluations of a tape compare only what turns and the root.
  const bool seen = f.seen.holds(m);
  if (!seen && f.elems.size() != n) return false;
  // The turning amounts first: they are what differs most often.
  for (size_t i : f.turning) {
    const AXE& k = m->axes[i];
    if (!turns(k)) return false;
    float amount = amount_of(k, v);
    if (!same(&f.elems[i].amount, &amount, 1)) return false;
  }
  if (mode == KIN_WORLD && !kin_same_bits<9>(f.root, m->axes[0].world_matrix)) return false;
  if (seen) return true;
  // Compares of a constant size, which the compiler makes a few word
  // compares each: the tree is compared for every move.
  const LIEN* l = f.links.data();
  const AXE* axes = m->axes.data();
  const ElemKey* keys = f.elems.data();
  for (size_t i = 0; i < n; i++) {
    const AXE& k = axes[i];
    const ElemKey& e = keys[i];
    // The links as a span of pointers, without dividing by a link's size.
    const LIEN* kl = k.links.data();
    const LIEN* kend = kl + k.links.size();
    if (((e.flags ^ k.flags) | (uint32_t)(e.axis ^ k.axis)) != 0 ||
        std::memcmp(e.direction, k.direction, sizeof e.direction) != 0 ||
        (size_t)(reinterpret_cast<const char*>(kend) - reinterpret_cast<const char*>(kl)) != e.link_bytes)
      return false;
    // With the same flags and axis, an element that turns is one of the
    // memo's turning elements, whose amounts were compared above.
    for (; kl != kend; ++kl, ++l)
      if (std::memcmp(l, kl, sizeof(LIEN)) != 0) return false;
  }
  f.seen.take(m);
  return true;
}

// Whether an evaluation depends on nothing but the memo's key: every element
// but the root is placed by a link of an element before it, before its own
// motion, so nothing left by an earlier evaluation shows through.
bool frames_pure(const CN* m) {
  size_t n = m->axes.size();
  if (n <= 64) {
    // The same test on a mask of the elements placed.
    uint64_t placed = 0;
    const AXE* axes = m->axes.data();
    for (size_t i = 0; i < n; i++)
      for (const LIEN *l = axes[i].links.data(), *end = l + axes[i].links.size(); l != end; ++l) {
        // A child below 0 is as large as a size_t can be: no element either.
        const size_t c = (size_t)(int64_t)l->child;
        if (c >= n) continue;
        if (c <= i) return false;
        placed |= uint64_t{1} << c;
      }
    uint64_t all = n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
    uint64_t want = all & ~uint64_t{1};
    return (placed & want) == want;
  }
  static std::vector<char> placed;
  if (placed.size() < n) placed.resize(n);
  std::memset(placed.data(), 0, n);
  for (size_t i = 0; i < n; i++)
    for (const LIEN& l : m->axes[i].links) {
      if (l.child < 0 || (size_t)l.child >= n) continue;
      if ((size_t)l.child <= i) return false;
      placed[(size_t)l.child] = 1;
    }
  for (size_t i = 1; i < n; i++)
    if (!placed[i]) return false;
  return true;
}

void memo_store(const CN* m, int mode, const float v[9]) {
  FrameMemo* oldest = &g_frames[0];
  for (FrameMemo& o : g_frames)
    if (o.used < oldest->used) oldest = &o;
  FrameMemo& f = *oldest;
  f.used = ++g_frames_clock;
  f.mode = -1;
  size_t n = m->axes.size();
  std::memcpy(f.root, m->axes[0].world_matrix, sizeof f.root);
  f.elems.clear();
  f.turning.clear();
  f.sliding.clear();
  f.key_kept = false;
  f.placed_id = 0;
  f.links.clear();
  f.frames.resize(n * 9);
  f.steps.clear();
  f.rotaries_only = true;
  for (size_t i = 0; i < n; i++) {
    const AXE& k = m->axes[i];
    f.elems.push_back(elem_key(k, v));
    if (turns(k)) {
      f.turning.push_back(i);
      if (k.axis < 3) f.rotaries_only = false;
    }
    std::memcpy(&f.frames[i * 9], k.world_matrix, 9 * sizeof(float));
    if (moves(k) && (k.flags & AXE_LINEAR) && i > 0) {
      FrameMemo::PlaceStep st{(int32_t)i, -1, {0, 0, 0}, (uint32_t)(i * sizeof(AXE)), 0, 0};
      util2_mxv(k.world_matrix, k.direction, st.v);
      f.steps.push_back(st);
      f.sliding.push_back(i);
    }
    const float* R = i > 0 || mode == KIN_WORLD ? k.world_matrix : kIdentity;
    for (const LIEN& l : k.links) {
      f.links.push_back(l);
      if (l.child < 0 || (size_t)l.child >= n) continue;
      FrameMemo::PlaceStep st{(int32_t)i, l.child, {0, 0, 0}, (uint32_t)(i * sizeof(AXE)),
                              (uint32_t)((size_t)l.child * sizeof(AXE)), (uint32_t)((size_t)l.child * 9)};
      util2_mxv(R, l.offset, st.v);
      f.steps.push_back(st);
    }
  }
  f.seen.take(m);
  f.mode = mode;
}

// a + b and a + s b as util2_vadd and util2_vaxpy compute them (in double,
// each sum rounded to a float once), written out so that a memo hit makes
// no calls: the floats are the same. X and Y go as one pair of doubles
// (the same operations on each, in the same rounding).
#if defined(__x86_64__) && defined(__GNUC__)
inline __m128d pair_of(const float* a) {
  return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a))));
}
inline void store_pair(__m128d x, float* out) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_castps_si128(_mm_cvtpd_ps(x)));
}
#endif
inline void add3(const float a[3], const float b[3], float out[3]) {
  const double z = (double)a[2] + (double)b[2];
#if defined(__x86_64__) && defined(__GNUC__)
  store_pair(_mm_add_pd(pair_of(a), pair_of(b)), out);
#else
  const double x = (double)a[0] + (double)b[0], y = (double)a[1] + (double)b[1];
  out[0] = (float)x;
  out[1] = (float)y;
#endif
  out[2] = (float)z;
}
inline void axpy3(const float a[3], const float b[3], float s, float out[3]) {
  const double d = s;
  const double z = (double)a[2] + d * (double)b[2];
#if defined(__x86_64__) && defined(__GNUC__)
  store_pair(_mm_add_pd(pair_of(a), _mm_mul_pd(_mm_set1_pd(d), pair_of(b))), out);
#else
  const double x = (double)a[0] + d * (double)b[0], y = (double)a[1] + d * (double)b[1];
  out[0] = (float)x;
  out[1] = (float)y;
#endif
  out[2] = (float)z;
}

// The kept placement the elements after the root hold, by its name, with
// the machine's elements and the tree stamp it was left at (id 0: none
// known). The placements here are the only writers of those frames but for
// the machine's definition, which changes the stamp; each of them sets or
// clears it, so that a placement at the same key, named, finds the frames
// already there and copies nothing.
struct Held {
  const CN* m = nullptr;
  const AXE* axes = nullptr;
  uint64_t stamp = 0;
  uint64_t id = 0;
};
Held g_held;

inline bool held(const CN* m, uint64_t id) {
  return id != 0 && g_held.id == id && g_held.m == m && g_held.axes == m->axes.data() && g_held.stamp == mach_tree_stamp;
}
inline void hold(const CN* m, uint64_t id) { g_held = Held{m, m->axes.data(), mach_tree_stamp, id}; }

// The tree read from the memo, which holds: the same links, kinds and axes.
// The children get their origins by the links' offsets from their parent's
// and their frames from the memo.
void chain_from_memo(CN* m, int mode, const float v[9], const FrameMemo& f) {
  g_held.id = 0;
  const float* frames = f.frames.data();
  const float zero[3] = {0, 0, 0};
  char* axes = reinterpret_cast<char*>(m->axes.data());
  const float* root = mode == KIN_WORLD ? m->axes[0].world_origin : zero;
  for (const FrameMemo::PlaceStep& st : f.steps) {
    AXE& k = *reinterpret_cast<AXE*>(axes + st.from_at);
    if (st.to < 0) {
      axpy3(k.world_origin, st.v, amount_of(k, v), k.world_origin);
      continue;
    }
    AXE& c = *reinterpret_cast<AXE*>(axes + st.to_at);
    add3(st.from == 0 ? root : k.world_origin, st.v, c.world_origin);
    std::memcpy(c.world_matrix, frames + st.frame_at, 9 * sizeof(float));
  }
}

// A sliding element's scale and origin value as the bits of one word.
inline uint64_t scale_and_origin(const AXE& a) {
  uint32_t s, o;
  std::memcpy(&s, &a.scale, sizeof s);
  std::memcpy(&o, &a.origin_value, sizeof o);
  return (uint64_t)o << 32 | s;
}

// Whether the sliding elements' origin values and scales are those kept,
// compared without a branch each (a tape's blocks find them the same).
bool sliding_kept(const FrameMemo& f, const AXE* axes) {
  const uint64_t* k = f.amounts.data();
  uint64_t d = 0;
  for (size_t i : f.sliding) d |= scale_and_origin(axes[i]) ^ *k++;
  return d == 0;
}

// A placement from f at v, copied from the frames kept when they are those of
// its key; placement gets their name, 0 when none are kept. The key is what
// the placement follows from besides the memo: the axis values, the sliding
// elements' origin values and scales, and in KIN_WORLD the root's origin.
// A caller that asks for no name places afresh and leaves the key as it is:
// the frames kept are a function of their key whoever placed since, and a
// tape's blocks, which place at new values each, pay nothing.
__attribute__((noinline)) void place_from_memo_out(CN* m, int mode, const float v[9], FrameMemo& f,
                                                   uint64_t* placement, bool same_key);

// In line: a tape's blocks mostly find the kept frames in place.
inline void place_from_memo(CN* m, int mode, const float v[9], FrameMemo& f, uint64_t* placement) {
  const AXE* axes = m->axes.data();
  const bool same_key =
      f.key_kept && kin_same_bits<9>(v, f.key_values) && (mode != KIN_WORLD || same3(f.root_origin, axes[0].world_origin));
  if (same_key && f.placed_id && held(m, f.placed_id) && sliding_kept(f, axes)) {
    *placement = f.placed_id;
    return;
  }
  place_from_memo_out(m, mode, v, f, placement, same_key);
}

void place_from_memo_out(CN* m, int mode, const float v[9], FrameMemo& f, uint64_t* placement, bool same_key) {
  AXE* axes = m->axes.data();
  const size_t n = m->axes.size();
  if (same_key && f.placed_id && sliding_kept(f, axes)) {
    *placement = f.placed_id;
    if (held(m, f.placed_id)) return;
    const float* p = f.placed.data();
    for (size_t i = 1; i < n; i++, p += 12) {
      std::memcpy(axes[i].world_matrix, p, 9 * sizeof(float));
      std::memcpy(axes[i].world_origin, p + 9, 3 * sizeof(float));
    }
    hold(m, f.placed_id);
    return;
  }
  chain_from_memo(m, mode, v, f);
  *placement = 0;
  if (same_key && !f.placed_id) {
    // The second placement at these values in a row: its frames are kept.
    f.placed.resize((n - 1) * 12);
    float* p = f.placed.data();
    for (size_t i = 1; i < n; i++, p += 12) {
      std::memcpy(p, axes[i].world_matrix, 9 * sizeof(float));
      std::memcpy(p + 9, axes[i].world_origin, 3 * sizeof(float));
    }
    f.amounts.clear();
    for (size_t i : f.sliding) f.amounts.push_back(scale_and_origin(axes[i]));
    f.placed_id = ++g_placed_clock;
    *placement = f.placed_id;
    hold(m, f.placed_id);
    return;
  }
  std::memcpy(f.key_values, v, sizeof f.key_values);
  std::memcpy(f.root_origin, axes[0].world_origin, sizeof f.root_origin);
  f.key_kept = true;
  f.placed_id = 0;
}

// The element frames (9 floats each) an evaluation at v would leave, when a
// memo holds them; null when the chain must be evaluated. Nothing is written
// to the elements. The root's frame is its own, which no evaluation changes.
const float* memo_frames(CN* m, int mode, const float v[9]) {
  if (!g_memo_on || !m || m->axes.empty()) return nullptr;
  for (FrameMemo& f : g_frames)
    if (memo_holds(f, m, mode, v)) {
      f.used = ++g_frames_clock;
      return f.frames.data();
    }
  return nullptr;
}

// The head's turn in the table, Rt^T Rh, for the last two frames: the
// frames change only when a rotary turns, and a move reads the product.
struct TurnMemo {
  bool valid = false;
  float t[9], h[9], r[9];
};
TurnMemo g_turn;

// kin_mmul3 of the transpose of t and h, read from t as it is (the same
// sums in the same order).
void turn_of(const float t[9], const float h[9], float out[9]) {
  double r[9];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      r[3 * i + j] = (double)t[i] * h[j] + (double)t[3 + i] * h[3 + j] + (double)t[6 + i] * h[6 + j];
  for (int k = 0; k < 9; k++) out[k] = (float)r[k];
}

// Rt^T Rh into out, from the memo when it holds those two; out is neither.
void head_turn(const float t[9], const float h[9], float out[9]) {
  if (!g_memo_on) {
    turn_of(t, h, out);
    return;
  }
  if (!g_turn.valid || !(kin_same_bits<9>(g_turn.t, t) & kin_same_bits<9>(g_turn.h, h))) {
    std::memcpy(g_turn.t, t, sizeof g_turn.t);
    std::memcpy(g_turn.h, h, sizeof g_turn.h);
    turn_of(t, h, g_turn.r);
    g_turn.valid = true;
  }
  std::memcpy(out, g_turn.r, sizeof g_turn.r);
}

}  // namespace

void kin_transpose(const float R[9], float out[9]) {
  float t[9] = {R[0], R[3], R[6], R[1], R[4], R[7], R[2], R[5], R[8]};
  std::memcpy(out, t, sizeof t);
}

void kin_chain_eval(CN* m, int mode, const float v[9]) { kin_chain_eval_memo(m, mode, v); }

namespace {

// The evaluation of every element, out of line: a tape's blocks mostly
// hit a memo.
__attribute__((noinline)) bool chain_eval_full(CN* m, int mode, const float v[9]) {
  g_held.id = 0;
  const AXE& root = m->axes[0];
  if (mode == KIN_WORLD) {
    place_children(m, root.world_matrix, root.world_origin, root);
  } else {
    const float zero[3] = {0, 0, 0};
    place_children(m, kIdentity, zero, root);
  }
  for (size_t i = 1; i < m->axes.size(); i++) {
    AXE& k = m->axes[i];
    if (moves(k)) {
      float d[3];
      util2_mxv(k.world_matrix, k.direction, d);
      float amount = amount_of(k, v);
      if (k.flags & AXE_LINEAR) util2_vaxpy(k.world_origin, d, amount, k.world_origin);
      else util2_rotate_frame(d, amount, k.world_matrix);
    }
    place_children(m, k.world_matrix, k.world_origin, k);
  }
  if (!g_memo_on || !frames_pure(m)) return false;
  memo_store(m, mode, v);
  // The memo just stored is the newest.
  for (const FrameMemo& f : g_frames)
    if (f.used == g_frames_clock) return f.rotaries_only;
  return false;
}

// kin_chain_eval_placed; named false for a caller that asks for no name,
// which places from a memo as it always did.
template <bool named>
bool chain_eval_linked(CN* m, int mode, const float v[9], uint64_t* placement);

template <bool named>
bool chain_eval(CN* m, int mode, const float v[9], uint64_t* placement) {
  if (named) *placement = 0;
  if (!m) return false;
  mach_table_links(m);
  return chain_eval_linked<named>(m, mode, v, placement);
}

// chain_eval once the tables' links are placed.
template <bool named>
bool chain_eval_linked(CN* m, int mode, const float v[9], uint64_t* placement) {
  if (m->axes.empty()) return false;
  if (g_memo_on) {
    // The memo of the last hit first: a tape's blocks mostly hit one. Any
    // memo that holds gives the same frames.
    FrameMemo& last = g_frames[g_frames_last];
    if (memo_holds(last, m, mode, v)) {
      last.used = ++g_frames_clock;
      if (named) place_from_memo(m, mode, v, last, placement);
      else chain_from_memo(m, mode, v, last);
      return last.rotaries_only;
    }
    for (int i = 0; i < 4; i++) {
      FrameMemo& f = g_frames[i];
      if (i == g_frames_last || !memo_holds(f, m, mode, v)) continue;
      g_frames_last = i;
      f.used = ++g_frames_clock;
      if (named) place_from_memo(m, mode, v, f, placement);
      else chain_from_memo(m, mode, v, f);
      return f.rotaries_only;
    }
  }
  return chain_eval_full(m, mode, v);
}

}  // namespace

bool kin_chain_eval_memo(CN* m, int mode, const float v[9]) { return chain_eval<false>(m, mode, v, nullptr); }

bool kin_chain_eval_placed(CN* m, int mode, const float v[9], uint64_t* placement) {
  return chain_eval<true>(m, mode, v, placement);
}

bool kin_chain_eval_placed_of(CN* m, ETAT* e, PROG* running, int mode, const float v[9], uint64_t* placement) {
  *placement = 0;
  mach_table_links_of(m, e, running != nullptr);
  return chain_eval_linked<true>(m, mode, v, placement);
}

void kin_memo_set(int on) { g_memo_on = on != 0; }

bool kin_memo_on() { return g_memo_on; }

bool kin_chain_pure(const CN* m) {
  if (!m || m->axes.empty()) return false;
  // Every block asks: the answer of the tree last seen, while it is the same.
  static TreeSeen seen;
  static bool pure = false;
  if (seen.holds(m)) return pure;
  pure = frames_pure(m);
  seen.take(m);
  return pure;
}

void kin_table_frame(CN* m, int relative, int table, float R[9], float O[3]) {
  identity(R, O);
  if (!m) return;
  AXE* a = nullptr;
  const std::vector<TABLE>& tables = m->etat.tables;
  if (table >= 0) {
    if (table >= (int)tables.size()) return;
    a = element(m, tables[(size_t)table].element);
  } else if (table == -1) {
    a = mach_table_axe(m);
  } else if (table == -2) {
    AXE* h = mach_table_axe(m);
    a = h ? element(m, h->parent) : nullptr;
  }
  if (!a) return;
  std::memcpy(R, a->world_matrix, 9 * sizeof(float));
  std::memcpy(O, a->world_origin, 3 * sizeof(float));
  if (!relative) return;
  AXE* act = mach_table_axe(m);
  if (!act) return;
  float d[3];
  util2_vsub(act->world_origin, O, d);
  kin_mtxv(act->world_matrix, d, O);
  float t[9];
  kin_transpose(act->world_matrix, t);
  util2_mmul(t, R, R);
}

void kin_tete_frame(CN* m, float R[9], float O[3]) {
  identity(R, O);
  AXE* h = mach_tete_axe(m);
  if (!h) return;
  std::memcpy(R, h->world_matrix, 9 * sizeof(float));
  std::memcpy(O, h->world_origin, 3 * sizeof(float));
}

void kin_head_in_table(CN* m, const float v[9], float R[9], float O[3]) {
  kin_chain_eval(m, KIN_RELATIVE, v);
  // The head's and the table's frames as kin_tete_frame and kin_table_frame
  // give them, read in place: every move asks for them.
  const float zero[3] = {0, 0, 0};
  AXE *h, *tb;
  mach_tete_table_axes(m, &h, &tb);
  const float* Rh = h ? h->world_matrix : kIdentity;
  const float* Rt = tb ? tb->world_matrix : kIdentity;
  const float* Oh = h ? h->world_origin : zero;
  const float* Ot = tb ? tb->world_origin : zero;
  float d[3];
  kin_sub3(Ot, Oh, d);
  head_turn(Rt, Rh, R);
  kin_mtxv(Rt, d, O);
}

void kin_table_vector(CN* m, const float vec[3], const float v[9], float out[3]) {
  kin_chain_eval(m, KIN_RELATIVE, v);
  float Rt[9], Ot[3];
  kin_table_frame(m, 0, -1, Rt, Ot);
  kin_mtxv(Rt, vec, out);
}

void kin_gauge_of(CN* m, const ETAT* e, PROG* running, float g[3]) {
  g[0] = g[1] = g[2] = 0;
  // No number of a tool: no record is looked up, the gauge is zero (every
  // move of a program without a tool asks).
  if (e->loadtl.num < 1) return;
  // m's library as mach_outilib_current gives it, without asking again.
  OUTILIB* lib = running ? &running->tools : &m->tools;
  // A built tool of the kinds whose tip is at their length, in line: the
  // sums of outil_pointe and outil_jauge_de in their order (every move
  // asks). Any other goes through them.
  const int i = outil_chercher(lib, e->loadtl.num);
  if (i >= 0) {
    const OUTIL& t = lib->tools[(size_t)i];
    if (t.built && t.type >= 1 && t.type <= 7) {
      float out[3] = {0, 0, t.l};
      for (int k = 0; k < 3; k++) out[k] -= t.holder_offset[k];
      out[0] -= t.xcor;
      out[1] -= t.ycor;
      out[2] -= t.lcor;
      std::memcpy(g, out, sizeof out);
      return;
    }
  }
  outil_jauge_de(lib, e->loadtl.num, g);
}

void kin_gauge(CN* m, float g[3]) {
  g[0] = g[1] = g[2] = 0;
  ETAT* e = mach_etat_of_cn(m);
  if (!e) return;
  if (e->loadtl.num < 1) return;
  // The tool is looked up in the library in force, which is that of the
  // current machine: a machine being built is made current meanwhile.
  if (mach_cn_current() == m) {
    kin_gauge_of(m, e, mach_prog_running(m), g);
    return;
  }
  int saved = mach_cn_cur;
  for (size_t i = 0; i < mach_cn_tab.size(); i++)
    if (mach_cn_tab[i].get() == m) mach_cn_cur = (int)i;
  outil_jauge(e->loadtl.num, g);
  mach_cn_cur = saved;
}

void kin_axes_to_pts(const float v[9], float out[9]) { kin_axes_to_pts_of(mach_cn_current(), v, out); }

void kin_axes_to_pts_of(CN* m, const float v[9], float out[9]) {
  float R[9], O[3], g[3], rg[3];
  kin_head_in_table(m, v, R, O);
  kin_gauge(m, g);
  kin_mxv3(R, g, rg);
  float r[9];
  kin_sub3(rg, O, r);
  for (int k = 0; k < 3; k++) {
    r[3 + k] = R[3 * k + 2];
    r[6 + k] = R[3 * k];
  }
  std::memcpy(out, r, sizeof r);
}

void kin_head_axis_placed(CN* m, float out[6]) {
  AXE *h, *t;
  mach_tete_table_axes(m, &h, &t);
  const float* Rh = h ? h->world_matrix : kIdentity;
  const float* Rt = t ? t->world_matrix : kIdentity;
  // Columns 2 and 0 of Rt^T Rh, each entry summed in double in the order
  // util2_mmul sums it, so the floats are those of the whole product.
  for (int i = 0; i < 3; i++) {
    out[i] = (float)((double)Rt[i] * Rh[2] + (double)Rt[3 + i] * Rh[5] + (double)Rt[6 + i] * Rh[8]);
    out[3 + i] = (float)((double)Rt[i] * Rh[0] + (double)Rt[3 + i] * Rh[3] + (double)Rt[6 + i] * Rh[6]);
  }
}

void kin_axes_to_axis(const float v[9], float out[6]) {
  // The axes turn with the rotary values alone: when a memo holds the frames
  // at these, the head's turn in the table is had without placing every
  // origin again (the elements keep the frames of the last evaluation).
  CN* m = mach_cn_current();
  float R[9];
  const float* frames = nullptr;
  if (m) {
    mach_table_links(m);
    frames = memo_frames(m, KIN_RELATIVE, v);
  }
  if (frames) {
    auto frame_of = [&](const AXE* a) {
      size_t i = (size_t)(a - m->axes.data());
      return i == 0 ? a->world_matrix : frames + i * 9;
    };
    AXE *h, *t;
    mach_tete_table_axes(m, &h, &t);
    head_turn(t ? frame_of(t) : kIdentity, h ? frame_of(h) : kIdentity, R);
  } else {
    float O[3];
    kin_head_in_table(m, v, R, O);
  }
  for (int k = 0; k < 3; k++) {
    out[k] = R[3 * k + 2];
    out[3 + k] = R[3 * k];
  }
}

void kin_tool_vector(CN* m, const ETAT* s, float out[3]) {
  float r[3];
  std::memcpy(r, s->loadtl.length, sizeof r);
  // Without RTCP the head's frame plays no part: the vector is the length.
  AXE* H = s->bloc_rtcp ? mach_tete_axe(m) : nullptr;
  float p[3];
  AXE* T = H ? mach_tete_chain(m, s->head, p) : nullptr;
  if (H && T) {
    util2_mxv(H->world_matrix, s->loadtl.length, r);
    for (int k = 0; k < 3; k++) r[k] += T->world_origin[k] + p[k] - H->world_origin[k];
  }
  std::memcpy(out, r, sizeof r);
}

void kin_table_rtcp(CN* m, const ETAT* s, float R[9], float t[3]) {
  identity(R, t);
  AXE* Tb = mach_table_axe(m);
  AXE* P = Tb ? element(m, Tb->parent) : nullptr;
  float p[3];
  AXE* U = mach_table_chain(m, s->table, p);
  if (!P || !U) return;
  for (int ofs : {s->bloc_ofstno1, s->bloc_ofstno2}) {
    ORIGINE* o = mach_origine_get(m, ofs);
    if (!o) continue;
    util2_vadd(t, o->offsets, t);
    util2_vadd(p, o->offsets, p);
  }
  std::memcpy(R, P->world_matrix, 9 * sizeof(float));
  float q[3];
  util2_mxv(P->world_matrix, t, q);
  for (int k = 0; k < 3; k++) t[k] = q[k] + P->world_origin[k] - U->world_origin[k] - p[k];
}

namespace {

// The direction of linear axis i: its element's, or the machine's own axis
// when the machine has no element for it, so that the sum and the solve
// stay each other's inverse whatever elements the machine has.
void linear_direction(CN* m, int i, float out[3]) {
  // mach_axis_axe, inline: i is 0, 1 or 2.
  if (AXE* a = m ? element(m, m->axis_elem[i]) : nullptr) {
    std::memcpy(out, a->direction, 3 * sizeof(float));
    return;
  }
  out[0] = out[1] = out[2] = 0;
  out[i] = 1;
}

}  // namespace

namespace {

// Whether the three linear directions linear_direction gives are the
// machine's own unit axes, to the bit, read in place.
bool unit_directions(CN* m) {
  if (!m) return true;
  // Every move asks twice: the answer of the tree last seen, while it and
  // the three elements of the linear axes are the same.
  static TreeSeen seen;
  static int32_t seen_elem[3];
  static bool units = false;
  if (seen.holds(m) &&
      ((seen_elem[0] ^ m->axis_elem[0]) | (seen_elem[1] ^ m->axis_elem[1]) | (seen_elem[2] ^ m->axis_elem[2])) == 0)
    return units;
  uint32_t d = 0;
  for (int i = 0; i < 3; i++)
    if (const AXE* a = element(m, m->axis_elem[i])) d |= util2_bits_differ<3>(a->direction, kIdentity + 3 * i);
  units = d == 0;
  seen.take(m);
  std::memcpy(seen_elem, m->axis_elem, sizeof seen_elem);
  return units;
}

}  // namespace

void kin_oblique_sum(CN* m, const float v[3], float out[3]) {
  float in[3] = {v[0], v[1], v[2]}, r[3] = {0, 0, 0}, d[9];
  // The machine's own axes (with the memo on): the point is its own sum.
  if (g_memo_on && kin_plain_coordinates(in) && unit_directions(m)) {
    std::memcpy(out, in, sizeof in);
    return;
  }
  for (int i = 0; i < 3; i++) linear_direction(m, i, d + 3 * i);
  for (int i = 0; i < 3; i++) {
    // util2_vaxpy written out: the same sums in double.
    const double s = in[i];
    for (int c = 0; c < 3; c++) r[c] = (float)((double)r[c] + s * (double)d[3 * i + c]);
  }
  std::memcpy(out, r, sizeof r);
}

namespace {

// What the solve of a point takes from the three directions alone, for the
// last directions seen: for each axis, whether it is solved and the normal
// of the other two with its dot product.
struct ObliqueMemo {
  bool valid = false;
  float directions[9];
  bool solved[3];
  float n[3][3];
  double dn[3];
  // Every axis solved along its own unit direction, its dot product 1: a
  // point of plain coordinates is then its own solve (the quotient is exact).
  bool units = false;
};
ObliqueMemo g_oblique;

void oblique_prepare(const float d[9], ObliqueMemo& o) {
  std::memcpy(o.directions, d, 9 * sizeof(float));
  for (int i = 0; i < 3; i++) {
    int j = (i + 1) % 3, k = (i + 2) % 3;
    util2_cross(d + 3 * j, d + 3 * k, o.n[i]);
    o.solved[i] = false;
    if (util2_normalize(o.n[i], 0.0001f)) continue;
    o.dn[i] = util2_dot(d + 3 * i, o.n[i]);
    o.solved[i] = std::fabs(o.dn[i]) >= 0.0001;
  }
  o.units = true;
  for (int i = 0; i < 3; i++) {
    float unit[3] = {0, 0, 0};
    unit[i] = 1;
    o.units = o.units && o.solved[i] && o.dn[i] == 1.0 && std::memcmp(o.n[i], unit, sizeof unit) == 0;
  }
  o.valid = true;
}

bool oblique_current(const float d[9], const ObliqueMemo& o) {
  if (!o.valid) return false;
  uint32_t x[9], y[9], diff = 0;
  std::memcpy(x, o.directions, sizeof x);
  std::memcpy(y, d, sizeof y);
  for (int i = 0; i < 9; i++) diff |= x[i] ^ y[i];
  return diff == 0;
}

// One point solved as util2_dot over the normal gives it, the sum in double;
// quick: a point of unit directions taken as it is where that is the same.
inline void oblique_point(const ObliqueMemo& o, const float in[3], float r[3], bool quick) {
  if (quick && o.units && kin_plain_coordinates(in)) {
    std::memcpy(r, in, 3 * sizeof(float));
    return;
  }
  for (int i = 0; i < 3; i++) {
    r[i] = in[i];
    if (o.solved[i])
      r[i] = (float)(((double)in[0] * o.n[i][0] + (double)in[1] * o.n[i][1] + (double)in[2] * o.n[i][2]) /
                     o.dn[i]);
  }
}

}  // namespace

void kin_oblique_solve(CN* m, const float p[3], float out[3]) {
  float in[3] = {p[0], p[1], p[2]};
  // Unit directions, whose memo takes a point of plain coordinates as it
  // is (oblique_point), without looking the memo up.
  if (g_memo_on && kin_plain_coordinates(in) && unit_directions(m)) {
    std::memcpy(out, in, sizeof in);
    return;
  }
  float d[9];
  for (int i = 0; i < 3; i++) linear_direction(m, i, d + 3 * i);
  ObliqueMemo fresh;
  ObliqueMemo& o = g_memo_on ? g_oblique : fresh;
  if (!oblique_current(d, o)) oblique_prepare(d, o);
  float r[3];
  oblique_point(o, in, r, g_memo_on);
  std::memcpy(out, r, sizeof r);
}

void kin_oblique_solve_n(CN* m, int n, const float* p, float* out) {
  // As in kin_oblique_solve: along unit directions, points of plain
  // coordinates are their own solve.
  if (g_memo_on && n > 0 && unit_directions(m)) {
    bool plain = true;
    for (int k = 0; k < n; k++) plain = plain && kin_plain_coordinates(p + 3 * k);
    if (plain) {
      if (out != p) std::memmove(out, p, (size_t)n * 3 * sizeof(float));
      return;
    }
  }
  float d[9];
  for (int i = 0; i < 3; i++) linear_direction(m, i, d + 3 * i);
  ObliqueMemo fresh;
  ObliqueMemo& o = g_memo_on ? g_oblique : fresh;
  if (!oblique_current(d, o)) oblique_prepare(d, o);
  for (int k = 0; k < n; k++) {
    const float* in = p + 3 * k;
    float r[3];
    oblique_point(o, in, r, g_memo_on);
    std::memcpy(out + 3 * k, r, sizeof r);
  }
}

void kin_travel_box(CN* m, const ETAT* s, float b[6]) {
  for (int i = 0; i < 6; i++) b[i] = 0;
  AXE* H = mach_tete_chain(m, s->head, nullptr);
  AXE* T = mach_table_chain(m, s->table, nullptr);
  if (!H || !T) return;
  float v[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0}, a[3], c[3];
  std::memcpy(v, m->LIMIT0.min, 3 * sizeof(float));
  kin_chain_eval(m, KIN_WORLD, v);
  util2_vsub(T->world_origin, H->world_origin, a);
  std::memcpy(v, m->LIMIT0.max, 3 * sizeof(float));
  kin_chain_eval(m, KIN_WORLD, v);
  util2_vsub(T->world_origin, H->world_origin, c);
  for (int i = 0; i < 3; i++) {
    b[i] = a[i] < c[i] ? a[i] : c[i];
    b[3 + i] = a[i] < c[i] ? c[i] : a[i];
  }
}

int kin_rotary_steps(const float d[9]) { return kin_rotary_steps_of(mach_cn_current(), d); }

int kin_rotary_steps_of(CN* m, const float d[9]) {
  int best = 1;
  if (!m) return best;
  float tol = main_tolerance[2];
  // Every move asks: the rotary elements on an axis of the tree last seen,
  // while it is the same (their steps are read in place).
  static TreeSeen seen;
  static std::vector<size_t> rotaries;
  if (!seen.holds(m)) {
    rotaries.clear();
    for (size_t i = 0; i < m->axes.size(); i++) {
      const AXE& a = m->axes[i];
      if ((a.flags & AXE_ROTARY) && a.axis >= 0 && a.axis <= 8) rotaries.push_back(i);
    }
    seen.take(m);
  }
  for (size_t i : rotaries) {
    const AXE& a = m->axes[i];
    // A bound of 0 or less (or not a number) bounds nothing.
    float s = 0;
    if (tol > 0 && std::isfinite(tol)) s = tol;
    if (a.step > 0 && std::isfinite(a.step) && (s == 0 || a.step < s)) s = a.step;
    if (s == 0) s = 10.0f;
    double q = std::fabs((double)d[a.axis]) / s;
    int n = !(q < KIN_ROTARY_STEPS_MAX) ? (std::isnan(q) ? 1 : KIN_ROTARY_STEPS_MAX) : (int)q + 1;
    if (n > best) best = n;
  }
  return best;
}

void kin_frame_from_vec(const float w[6], float R[9]) {
  float a[3] = {w[0], w[1], w[2]}, x[3], y[3];
  util2_vreject(a, w + 3, x);
  // A reference along the axis leaves any perpendicular as X.
  if (util2_normalize(x, 0.0001f) && util2_perp(a, x)) util2_axis(1, x);
  util2_cross(a, x, y);
  for (int r = 0; r < 3; r++) {
    R[3 * r] = x[r];
    R[3 * r + 1] = y[r];
    R[3 * r + 2] = a[r];
  }
}

void kin_rot_from_angles(const float values[6], float R[9]) {
  const double pi = 3.141592653589793;
  float rx[9], ry[9], rz[9], t[9];
  util2_rot_axis(1, rx, (float)(values[3] * pi / 180));
  util2_rot_axis(2, ry, (float)(values[4] * pi / 180));
  util2_rot_axis(3, rz, (float)(values[5] * pi / 180));
  util2_mmul(ry, rx, t);
  util2_mmul(rz, t, R);
}
