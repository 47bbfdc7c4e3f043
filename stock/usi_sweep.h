// Removal of a mill, or of any tool of revolution or holder, swept along a
// move without a faceted envelope: for every pixel, the interval that the
// tool covers on the pixel's line over the whole move (arcs and helices,
// corners, cones, axes off the view's depth), so that the chips are those of
// the swept solid up to the dexel grid.
#pragma once
#include <cstdint>

struct BRUT3D;
struct OUTIL;
struct USI_SWEEP_OUTLINE;

// 1: arcs, bull-nose mills, tilted axes and the other tools of revolution
// and holders go this way; 0: through envelopes.
extern int usi_sweep_enabled;
// 1: flat and ball end mills, and tools of revolution of straight pieces, on
// a fixed tilted axis are sampled along the move as turning axes are,
// instead of their closed form (the same stock up to the sampling; for
// comparison).
extern int usi_sweep_sampled;
// 1: an arc's pixels are looked at only within its tool's reach on each row,
// and a flat mill's level arcs take the flat bottom without its slope; 0:
// every pixel of the pieces' boxes through the general test (the same stock).
extern int usi_sweep_quick_arcs;
// 1: a mill off the view's depth has its samples tried one in four on each
// pixel and walked to the best; 0: every sample (the same stock).
extern int usi_sweep_quick_samples;
// 1: a tool of revolution moved level across its axis takes on each pixel
// the interval of its outline where it passes nearest; 0: every piece's
// extremes along the move (the same stock up to the rounding).
extern int usi_sweep_quick_lateral;

// The mill: radius, corner radius (0 flat, the radius for a ball), height of
// its flat top above the tip, and which of its surfaces do not cut.
struct USI_SWEEP_TOOL {
  float R, r, top;
  int top_noncut, bottom_noncut;
};

// The move: tips and axes at its start and end (model units; the axes need
// not be unit); for an arc, its centre, axis and signed angle about that axis
// from the start (null centre: a straight move). cls is the move step's class.
struct USI_SWEEP_MOVE {
  float from[3], to[3];
  float axis_from[3], axis_to[3];
  const float* centre;
  float arc_axis[3];
  float angle;
  int cls;
};

// 1 when the tool is a mill of the plain profile (flat, ball or bull-nose),
// its shape in *out; else 0.
int usi_sweep_tool(const OUTIL* tool, USI_SWEEP_TOOL* out);
// 1 when the move can be removed this way on the stock: its axes point
// towards growing depth, and an arc turns about the tool axis seen along the
// view's depth.
int usi_sweep_fits(const BRUT3D* stock, const USI_SWEEP_MOVE* move);
// Removes the tool swept along the move with the alert mode of the move step
// (0 none, 1 all marked, 2 non-cutting surfaces marked); adds the chip
// volume to *volume and returns the level as usi_remove_envelope does, -1
// when the move does not fit.
int usi_sweep_remove(BRUT3D* stock, const USI_SWEEP_TOOL* tool, const USI_SWEEP_MOVE* move,
                     uint32_t ident, int tool_index, int mode, double* volume);
// The same for a tool of revolution of any outline (usi_sweep_outline_*),
// each of its bands swept in turn (on axes off the view's depth sampled
// along the move); -1 when the move does not fit.
int usi_sweep_remove_outline(BRUT3D* stock, const USI_SWEEP_OUTLINE* tool,
                             const USI_SWEEP_MOVE* move, uint32_t ident, int tool_index, int mode,
                             double* volume);
// Leaves the direction at the move's end for the rings of the envelope
// built next, as the envelope builders do.
void usi_sweep_keep_start_dir(const USI_SWEEP_MOVE* move);
