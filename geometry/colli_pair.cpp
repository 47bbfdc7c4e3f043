/*
 * Keeps one shared record of two sides that successive partial writes fill in: the contact tests
 * supply facet and point without touching kind or index, and a reset clears only the kinds.
 */
#include "geometry/colli_pair.h"

namespace {
COLLI_SIDE g_pair[2] = {{0, -1, -1, {0, 0, 0}}, {0, -1, -1, {0, 0, 0}}};
}

void colli_pair_set(int side, int kind, int index, int facet, const float* point) {
  if (side != 0 && side != 1) return;
  COLLI_SIDE& s = g_pair[side];
  if (kind != 0) s.kind = kind;
  if (index >= 0) s.index = index;
  if (facet >= 0) s.facet = facet;
  if (point)
    for (int k = 0; k < 3; k++) s.point[k] = point[k];
}

void colli_pair_reset() {
  g_pair[0].kind = 0;
  g_pair[1].kind = 0;
}

const COLLI_SIDE* colli_pair_side(int side) { return side == 1 ? &g_pair[1] : &g_pair[0]; }
