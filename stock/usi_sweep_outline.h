// The outline of a tool of revolution, or of its holder, for the exact
// sweep: its half section from the tip up as straight pieces (cones,
// cylinders, discs) and arcs (tori, spheres) with their true radii, cut into
// bands that each meet a line parallel to the axis in one stretch.
#pragma once
#include <vector>

struct OUTIL;

// A piece from (r0, h0) to (r1, h1) (radius, height above the tip); an arc
// of centre (cr, ch) and radius rad when rad > 0, within one quarter of its
// circle, inward when its centre lies outside the solid (a fillet).
struct USI_SWEEP_SEG {
  double r0, h0, r1, h1;
  double cr, ch, rad;
  int inward;
};

// Each band runs from the axis out and back to the axis, its heights never
// going down; a band cut from the next one is closed by a disc.
struct USI_SWEEP_OUTLINE {
  std::vector<std::vector<USI_SWEEP_SEG>> bands;
  int top_noncut, bottom_noncut;
};

// 1 when the tool is a built tool of revolution other than a mill (types 2
// to 7) whose outline goes up from the tip, its outline in *out; else 0.
int usi_sweep_outline_tool(const OUTIL* tool, USI_SWEEP_OUTLINE* out);
// 1 when the tool has a holder whose outline goes up from its start, its
// outline in *out; else 0.
int usi_sweep_outline_holder(const OUTIL* tool, USI_SWEEP_OUTLINE* out);
