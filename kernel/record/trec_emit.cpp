// The record emitters of the motion, state and event records, with the
// thresholds that keep unchanged axes and directions out of the store.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/msg.h"
#include "base/util2_vec.h"
#include "kernel/machine/mach.h"
#include "kernel/post/post_code.h"
#include "kernel/post/post_format.h"
#include "kernel/record/trajet.h"
#include "kernel/record/trajet_internal.h"
#include "kernel/lang/vocab.h"
#include "base/ui_colours.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

// hi = a > hi ? a : hi and lo = a < lo ? a : lo for the nine axes: maxps and
// minps give their second operand unless the first is larger (smaller), a
// value that is not a number included, as these do.
inline void widen9(const float a[9], float hi[9], float lo[9]) {
#if defined(__x86_64__) && defined(__GNUC__)
  for (int i = 0; i < 8; i += 4) {
    const __m128 v = _mm_loadu_ps(a + i);
    _mm_storeu_ps(hi + i, _mm_max_ps(v, _mm_loadu_ps(hi + i)));
    _mm_storeu_ps(lo + i, _mm_min_ps(v, _mm_loadu_ps(lo + i)));
  }
  hi[8] = a[8] > hi[8] ? a[8] : hi[8];
  lo[8] = a[8] < lo[8] ? a[8] : lo[8];
#else
  for (int i = 0; i < 9; i++) {
    hi[i] = a[i] > hi[i] ? a[i] : hi[i];
    lo[i] = a[i] < lo[i] ? a[i] : lo[i];
  }
#endif
}

// Whether an axis is below its min or above its max (a value that is not a
// number is neither, the comparisons being false).
inline bool out9(const float a[9], const float lo[9], const float hi[9]) {
#if defined(__x86_64__) && defined(__GNUC__)
  int out = 0;
  for (int i = 0; i < 8; i += 4) {
    const __m128 v = _mm_loadu_ps(a + i);
    out |= _mm_movemask_ps(_mm_or_ps(_mm_cmplt_ps(v, _mm_loadu_ps(lo + i)), _mm_cmpgt_ps(v, _mm_loadu_ps(hi + i))));
  }
  return out != 0 || a[8] < lo[8] || a[8] > hi[8];
#else
  bool out = false;
  for (int i = 0; i < 9; i++) out |= (a[i] < lo[i]) | (a[i] > hi[i]);
  return out;
#endif
}

constexpr float CHANGE_MIN = 0.0001f;

float distance3(const float* a, const float* b) {
  float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Whether a moved from b by more than CHANGE_MIN. The same three floats are
// at a distance of 0 (or not a number), which is no move: the distance is
// then not computed, as for the axes a machine does not have.
bool moved3(const float* a, const float* b) {
  if (util2_bits_differ<3>(a, b) == 0) return false;
  return distance3(a, b) > CHANGE_MIN;
}

// The same three finite floats, at a distance of 0: a direction that stays
// is not measured (an infinite one is, whose distance is not a number).
bool same_finite3(const float* a, const float* b) {
  return util2_bits_differ<3>(a, b) == 0 && std::isfinite(a[0]) && std::isfinite(a[1]) && std::isfinite(a[2]);
}

// Whether the six floats are finite, as std::isfinite finds each.
bool finite6(const float* v) {
  uint32_t b[6];
  std::memcpy(b, v, sizeof b);
  // Written out, without a branch a value: an exponent of all ones, and
  // only that, carries into the sign bit when its lowest bit is added.
  constexpr uint32_t E = 0x7f800000u, LOW = 0x00800000u;
  const uint32_t carry = ((b[0] & E) + LOW) | ((b[1] & E) + LOW) | ((b[2] & E) + LOW) | ((b[3] & E) + LOW) |
                         ((b[4] & E) + LOW) | ((b[5] & E) + LOW);
  return (carry & 0x80000000u) == 0;
}

// A direction kept in the recorder's last position (from index at) and
// recorded as type into t, the store that records now, when it moved or
// always when forced; true when it recorded.
bool direction_in(TRAJET* t, const float v[3], int force, int at, int type) {
  float* last = trajet_recorder.last_position + at;
  if (!force && (same_finite3(v, last) || distance3(v, last) < CHANGE_MIN)) return false;
  std::memcpy(last, v, 3 * sizeof(float));
  putrec_in(t, type, 0, v);
  return true;
}

void record_direction(const float v[3], int force, int at, int type) {
  if (TRAJET* t = trajet_recording()) direction_in(t, v, force, at, type);
}

}  // namespace

int trec_feed_colour() { return trec_feed_colour_of(mach_etat_current()); }

int trec_feed_colour_of(const ETAT* e) {
  int c = e ? e->FEDRAT.color : 0;
  return c == 2 ? ui_colours.feed2 : c == 3 ? ui_colours.feed3 : ui_colours.feed1;
}

namespace {

void report_limit(CN* cn, int axis, float value) {
  CODE* code = post_code_by_word(cn, MAJOR_XCODE + axis);
  if (!code) return;
  std::string text = code->letters;
  post_format_append(post_code_format(cn, code), value, text);
  msg_error(msg_fmt_str(1, 9, text.c_str()));
}

}  // namespace

void trec_bloc(float block, int integer) {
  float v[3] = {integer ? std::trunc(block) : block, 0, 0};
  putrec(TREC_BLOCK, 0, v);
}

void trec_axe_outil(const float v[3], int force) { record_direction(v, force, 3, TREC_TOOL_AXIS); }

void trec_vecteur23(const float v[3], int force) { record_direction(v, force, 6, TREC_HEAD_X); }

namespace {

// trec_axes while a store records; true when it recorded or reported
// anything, after which the store that records is to be asked again.
// cn and p: the current machine and mach_prog_current() as the caller has
// just looked them up; asked again after a record.
bool axes_recorded(CN* cn, PROG* p, const float axes[9], int force) {
  bool any = false;
  float* last = trajet_recorder.last_axes;
  if (force || moved3(axes + 3, last + 3)) putrec(TREC_AXES_456, 0, axes + 3), any = true;
  if (force || moved3(axes + 6, last + 6)) putrec(TREC_AXES_789, 0, axes + 6), any = true;
  std::memcpy(last, axes, 9 * sizeof(float));
  if (any) {
    p = mach_prog_current();
    cn = mach_cn_current();
  }
  // The ranges and the bounds without a branch per axis (a value that is not
  // a number widens no range and passes every bound, as with the branches):
  // every move records its axes.
  float a[9];
  std::memcpy(a, axes, sizeof a);
  if (p) widen9(a, p->LIMIT1.max, p->LIMIT1.min);
  if (!cn || !out9(a, cn->LIMIT0.min, cn->LIMIT0.max)) return any;
  for (int i = 0; i < 9; i++)
    if (axes[i] < cn->LIMIT0.min[i] || axes[i] > cn->LIMIT0.max[i]) report_limit(cn, i, axes[i]), any = true;
  return any;
}

}  // namespace

void trec_axes(const float axes[9], int force) {
  if (!trajet_recording()) return;
  axes_recorded(mach_cn_current(), mach_prog_current(), axes, force);
}

void trec_position(const float axes[9], const float pts[9], int force) {
  // trajet_recording, with the machine and the channel it looks up kept for
  // the axes.
  CN* cn = mach_cn_current();
  PROG* p = cn ? mach_prog_at(cn, cn->prog_cur) : nullptr;
  if (p && p->state == 0) p = nullptr;
  TRAJET* t = p && p->trajet.recording ? &p->trajet : nullptr;
  if (!t) return;
  // A record or a message on the way may end the recording.
  if (axes_recorded(cn, p, axes, force) && !(t = trajet_recording())) return;
  // The tool axis and the head X direction the very finite ones kept: as
  // direction_in finds, neither is recorded (most moves), nor measured.
  const float* last = trajet_recorder.last_position;
  if (!force && util2_bits_differ<6>(pts + 3, last + 3) == 0 && finite6(pts + 3)) return;
  if (direction_in(t, pts + 3, force, 3, TREC_TOOL_AXIS) && !(t = trajet_recording())) return;
  direction_in(t, pts + 6, force, 6, TREC_HEAD_X);
}

void trec_mouvement(int kind, const float point[3]) { trec_mouvement_of(mach_etat_current(), kind, point); }

void trec_mouvement_of(const ETAT* e, int kind, const float point[3]) {
  TRAJET* t = trajet_recording();
  if (!t) return;
  int code, colour;
  switch (kind) {
    case -1: code = TREC_POSITION; colour = ui_colours.axis; break;
    case 0: code = TREC_RAPID; colour = ui_colours.rapid; break;
    case 2: code = TREC_ARC_CW; colour = trec_feed_colour_of(e); break;
    case 3: code = TREC_ARC_CCW; colour = trec_feed_colour_of(e); break;
    case 4: code = TREC_RAPID | TREC_INTERMEDIATE; colour = ui_colours.rapid; break;
    case 5: code = TREC_FEED | TREC_INTERMEDIATE; colour = trec_feed_colour_of(e); break;
    default: code = TREC_FEED; colour = trec_feed_colour_of(e); break;
  }
  std::memcpy(trajet_recorder.last_position, point, 3 * sizeof(float));
  putrec_in(t, code, colour, point);
}

void trec_arret(int kind) {
  float v[3] = {(float)kind, 0, 0};
  putrec(TREC_STOP, 0, v);
}

void trec_translation(const float v[3]) { putrec(TREC_TRANSLATION, 0, v); }

void trec_decalage(const float* v) {
  if (!v) return;
  int i = putrec(TREC_OFFSET, 0, v);
  if (i >= 0) trajet_recorder.last_offset_record = i;
}

void trec_reprise(float value) {
  float v[3] = {value, 0, 0};
  putrec(TREC_RESTART, 0, v);
}

void trajet_temps(float minutes) { trajet_temps_of(mach_etat_current(), minutes); }

void trajet_temps_of(ETAT* e, float minutes) {
  TRAJET* t = trajet_recording();
  if (!t) return;
  if (t->current_link < 0 || t->current_link >= (int)t->links.size()) {
    msg_trace(msg_text(1, 5));
    return;
  }
  // A statement that makes several moves takes the time of them all. The
  // tail holds only while the last link is the one timed.
  const size_t n = t->links.size();
  TRAJET_TAIL* x = trajet_tail_in_step(t, n);
  float* link;
  if (x && (size_t)t->current_link == n - 1) {
    // The common case in line: the tail in force and accounting every link,
    // whose close takes the new stamp only.
    link = &t->links.edit_last()->time;
    *link += minutes;
    x->last_time = *link;
    x->links_stamp = t->links.stamp();
  } else {
    x = trajet_tail_open(t);
    if (x && t->current_link != (int)t->links.size() - 1) trajet_tail_free(t), x = nullptr;
    link = &t->links.edit((size_t)t->current_link)->time;
    *link += minutes;
    if (x) x->last_time = *link;
    trajet_tail_close(t, x);
    // Asked again after the tail's work.
    e = mach_etat_current();
  }
  if (e) {
    e->time += minutes;
    e->time_bloc = *link;
  }
}

void trec_pas_arc(int32_t arc, int32_t k, const float point[3]) {
  if (!trajet_recording()) return;
  std::memcpy(trajet_recorder.last_position, point, 3 * sizeof(float));
  putrec_step(arc, k);
}

void trec_pas_arc_suite(int32_t arc, int32_t k, int n, const float* points, const float* linear,
                        const float rest[6]) {
  if (n <= 0 || !trajet_recording()) return;
  PROG* p = mach_prog_current();
  CN* cn = mach_cn_current();
  float* last = trajet_recorder.last_axes;
  int waiting = 0;   // steps before step i not recorded yet
  auto flush = [&](int i) {
    if (waiting) putrec_steps(arc, k + i - waiting, waiting);
    waiting = 0;
  };
  for (int i = 0; i < n; i++) {
    // Step i's axes, then the step, as trec_axes and trec_pas_arc do: the
    // records and messages of its axes come after the steps before it.
    float axes[9];
    std::memcpy(axes, linear + 3 * i, 3 * sizeof(float));
    std::memcpy(axes + 3, rest, 6 * sizeof(float));
    // Axes 3 to 8 the very ones of the step before: nothing to record, and
    // their ranges hold them already.
    const bool same = std::memcmp(axes + 3, last + 3, 6 * sizeof(float)) == 0;
    const int ranged = same ? 3 : 9;
    if (!same) {
      bool r456 = distance3(axes + 3, last + 3) > CHANGE_MIN, r789 = distance3(axes + 6, last + 6) > CHANGE_MIN;
      if (r456 || r789) flush(i);
      if (r456) putrec(TREC_AXES_456, 0, axes + 3);
      if (r789) putrec(TREC_AXES_789, 0, axes + 6);
    }
    std::memcpy(last, axes, 9 * sizeof(float));
    if (p) {
      for (int a = 0; a < ranged; a++) {
        if (axes[a] > p->LIMIT1.max[a]) p->LIMIT1.max[a] = axes[a];
        if (axes[a] < p->LIMIT1.min[a]) p->LIMIT1.min[a] = axes[a];
      }
    }
    bool reported = false;
    if (cn) {
      for (int a = 0; a < 9; a++)
        if (axes[a] < cn->LIMIT0.min[a] || axes[a] > cn->LIMIT0.max[a]) {
          flush(i);
          report_limit(cn, a, axes[a]);
          reported = true;
        }
    }
    // A message may end the recording: this step and the ones after it are
    // not recorded.
    if (reported && !trajet_recording()) return;
    std::memcpy(trajet_recorder.last_position, points + 3 * i, 3 * sizeof(float));
    waiting++;
  }
  flush(n);
}
