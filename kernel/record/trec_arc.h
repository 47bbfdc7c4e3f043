// A kept arc of a store: what the arc recorder was given.
#pragma once
#include <cstdint>

// From it its description records and its steps are computed again,
// exactly as the recorder computes them.
struct TREC_ARC {
  float centre[3], axis[3];
  float start[6], end[6];       // point and tool axis
  float radius, intol;          // intol: as the step count was taken from it
  int32_t turns, steps;         // steps: the step count (even), steps + 1 points
  uint16_t axis_colour, colour; // of the description records, of the steps
};
