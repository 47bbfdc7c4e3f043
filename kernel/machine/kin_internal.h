// Shared by the kinematics files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/util2_vec.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <emmintrin.h>
#endif

struct CN;
struct ETAT;
struct PROG;

// util2_mmul, util2_mxv, util2_vadd and util2_vsub written out, the same sums
// in double each rounded to a float once, for the transforms every move makes
// (the calls cost as much as the sums).
inline void kin_mmul3(const float a[9], const float b[9], float out[9]) {
  double r[9];
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++)
      r[3 * i + j] = (double)a[3 * i] * b[j] + (double)a[3 * i + 1] * b[3 + j] + (double)a[3 * i + 2] * b[6 + j];
  for (int k = 0; k < 9; k++) out[k] = (float)r[k];
}
inline void kin_mxv3(const float m[9], const float v[3], float out[3]) {
  const double x = v[0], y = v[1], z = v[2];
  double r[3];
  for (int i = 0; i < 3; i++) r[i] = m[3 * i] * x + m[3 * i + 1] * y + m[3 * i + 2] * z;
  out[0] = (float)r[0];
  out[1] = (float)r[1];
  out[2] = (float)r[2];
}
// a + b.
inline void kin_add3(const float a[3], const float b[3], float out[3]) {
  const double x = (double)a[0] + (double)b[0], y = (double)a[1] + (double)b[1], z = (double)a[2] + (double)b[2];
  out[0] = (float)x;
  out[1] = (float)y;
  out[2] = (float)z;
}
// b - a, as util2_vsub.
inline void kin_sub3(const float a[3], const float b[3], float out[3]) {
  const double x = (double)b[0] - (double)a[0], y = (double)b[1] - (double)a[1], z = (double)b[2] - (double)a[2];
  out[0] = (float)x;
  out[1] = (float)y;
  out[2] = (float)z;
}

// Whether n floats (at least 4) have the same bits, four at a time without
// a branch (the last four overlapping the ones before), for the memos that
// every move compares and mostly finds the same.
template <size_t n>
inline bool kin_same_bits(const float* a, const float* b) {
  static_assert(n >= 4, "four floats at least");
#if defined(__x86_64__) && defined(__GNUC__)
  auto at = [](const float* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  __m128i d = _mm_setzero_si128();
  for (size_t i = 0; i + 4 <= n; i += 4) d = _mm_or_si128(d, _mm_xor_si128(at(a + i), at(b + i)));
  if (n % 4) d = _mm_or_si128(d, _mm_xor_si128(at(a + n - 4), at(b + n - 4)));
  return _mm_movemask_epi8(_mm_cmpeq_epi32(d, _mm_setzero_si128())) == 0xffff;
#else
  return util2_bits_differ<n>(a, b) == 0;
#endif
}

// Finite coordinates, none a negative zero: sums that add only zeros to each
// of them (along unit directions, by a unit inverse) leave them as they are.
inline bool kin_plain_coordinates(const float p[3]) {
  uint32_t b[3];
  std::memcpy(b, p, sizeof b);
  bool plain = true;
  for (int i = 0; i < 3; i++) plain = plain && (b[i] & 0x7f800000u) != 0x7f800000u && b[i] != 0x80000000u;
  return plain;
}

// out = R^T v, for the orthonormal frames of the chain: kin_mxv3 of the
// transpose, R read as it is (the same sums; out may be v or R).
inline void kin_mtxv(const float R[9], const float v[3], float out[3]) {
  const double x = v[0], y = v[1], z = v[2];
  double r[3];
  for (int i = 0; i < 3; i++) r[i] = R[i] * x + R[3 + i] * y + R[6 + i] * z;
  out[0] = (float)r[0];
  out[1] = (float)r[1];
  out[2] = (float)r[2];
}
void kin_transpose(const float R[9], float out[9]);
// Gauge vector of the loaded tool of the state in force: the tip offset from
// the spindle minus the tool's gauges, in the head frame.
void kin_gauge(CN* m, float g[3]);
// kin_gauge of the current machine m for a caller that has looked up its
// state e (mach_etat_of_cn(m)) and running (mach_prog_running(m)).
void kin_gauge_of(CN* m, const ETAT* e, PROG* running, float g[3]);
// kin_axes_to_pts for that machine.
void kin_axes_to_pts_of(CN* m, const float v[9], float out[9]);
// The memos of the chain evaluation and of the oblique solve on (the
// default) or off: off, everything is computed afresh and the memos are left
// as they were.
void kin_memo_set(int on);
bool kin_memo_on();
// kin_chain_eval, true when the frames it placed are those of a memo that
// holds at any linear values with these rotaries (kin_axes_to_axis at such
// values would read the same frames).
bool kin_chain_eval_memo(CN* m, int mode, const float v[9]);
// kin_chain_eval_memo; placement gets a name for the frames and origins it
// left on every element after the root, the same for two evaluations that
// leave the same floats there, or 0 when none is known (the memo off, the
// frames not kept). The root's own frame is not part of what it names.
bool kin_chain_eval_placed(CN* m, int mode, const float v[9], uint64_t* placement);
// kin_chain_eval_placed of a machine m (not null) whose state e and running
// channel (both as for kin_gauge_of) the caller has in hand.
bool kin_chain_eval_placed_of(CN* m, ETAT* e, PROG* running, int mode, const float v[9], uint64_t* placement);
// kin_axes_to_axis from the head and table frames the chain holds, for a
// caller that has just placed them as kin_axes_to_axis would read them.
void kin_head_axis_placed(CN* m, float out[6]);
