// The pair of the last collision found: for each side the kind and index of
// what collided (element, tool, machine element), the facet hit and a point
// of the contact, so that it can be reported and drawn.
#pragma once

struct COLLI_SIDE {
  int kind;       // 0: nothing recorded
  int index;
  int facet;
  float point[3];
};

// Records the given fields of side 0 or 1: kind 0, a negative index or facet
// and a null point leave that field as it was.
void colli_pair_set(int side, int kind, int index, int facet, const float* point);
// Forgets both sides (their kinds become 0).
void colli_pair_reset();
// The recorded side 0 or 1.
const COLLI_SIDE* colli_pair_side(int side);
