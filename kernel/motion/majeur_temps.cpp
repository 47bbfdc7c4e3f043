// The time of a move or of one step of it, in minutes.
#include <cmath>

#include "kernel/machine/mach.h"
#include "kernel/motion/majeur_motion.h"
#include "kernel/run/trait.h"

namespace {
// Beyond this many parts a constant surface speed move is no more exact.
constexpr int kCssPartsMax = 1000000;

// The larger of t and x as the library's fmax gives it (a NaN loses to a
// number), without its call: a move asks for it ten times.
inline float larger(float t, float x) {
  // t when it is the larger number or x is not one; x otherwise, a t that
  // is not a number included: the library's choices, in two comparisons.
  return t > x || x != x ? t : x;
}
}

float majeur_temps(int kind, float length, const float deltas[9], float a, float b) {
  return majeur_temps_of(mach_cn_current(), mach_etat_current(), kind, length, deltas, a, b);
}

float majeur_temps_of(const CN* cn, const ETAT* e, int kind, float length, const float deltas[9], float a, float b) {
  float t = cn ? cn->block_time : 0.0f;
  if (cn)
    for (int i = 0; i < 9; i++)
      // A maximum feed of 0 would give an endless move: such an axis does not count.
      if (cn->max_feed[i] > 0) t = larger(t, std::fabs(deltas[i]) / cn->max_feed[i]);
  if (kind == 0 || !e) return t;
  int mode = e->FEDRAT.mode;
  if (mode == 1 && trait_type_niveau() == TRAIT_KIND_NCTAPE) {
    if (e->FEDRAT.inv > 1e-4f) t = larger(t, 1.0f / e->FEDRAT.inv);
  } else if (mode == 1 || mode == 2) {
    if (e->FEDRAT.upm >= 1e-4f && length >= 1e-4f) t = larger(t, length / e->FEDRAT.upm);
  } else if (mode == 3) {
    float f = e->FEDRAT.upr * e->mspindl.val;
    if (e->mspindl.on && f >= 1e-4f && length >= 1e-4f) {
      float tf;
      if (e->mspindl.mode == 1) {
        double parts = std::floor(std::fabs((double)a - b)) + 1;
        int m = parts > kCssPartsMax ? kCssPartsMax : (int)parts;
        double sum = 0;
        for (int i = 0; i < m; i++) {
          double r = a + (double)(b - a) * i / m;
          sum += 2 * M_PI * std::fabs(r) * length / ((double)m * f * 1000);
        }
        tf = (float)sum;
      } else {
        tf = length / f;
      }
      t = larger(t, tf);
    }
  }
  return t;
}
