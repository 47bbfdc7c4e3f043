/*
 * Accumulates into bounds the caller must initialise, so several paths can share one extent.
 */
#include "view/trajet_bornes.h"

#include "kernel/record/trajet.h"

void trajet_bornes_vue(const float axes[6], const TRAJET* path, float* min1, float* min2,
                       float* max1, float* max2) {
  if (!path) return;
  for (const TREC& r : path->records) {
    int type = r.code & 0xff;
    if (type < TREC_POSITION || type > TREC_ARC_CCW) continue;
    const float* p = r.values;
    float a = axes[0] * p[0] + axes[1] * p[1] + axes[2] * p[2];
    float b = axes[3] * p[0] + axes[4] * p[1] + axes[5] * p[2];
    // Minimum and maximum are tested independently, so with inverted starting bounds the first
    // point sets both.
    if (a < *min1) *min1 = a;
    if (a > *max1) *max1 = a;
    if (b < *min2) *min2 = b;
    if (b > *max2) *max2 = b;
  }
}
