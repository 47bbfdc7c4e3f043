// Removal of the common 3-axis moves without an envelope: a flat or ball end
// mill whose axis lies along the view's depth axis, moved straight (plunge,
// lateral or oblique), gives every pixel one interval computed from the
// tool's shape, subtracted from the stock's list directly. The intervals
// follow the envelopes that the mesh and polygon builders make of the same
// moves (the same start, end and turn regions), so that both ways remove
// the same material.
#pragma once
#include <cstdint>

struct BRUT3D;
struct OUTIL;

// 1: moves that fit go this way; 0: every move through the envelopes.
extern int usi_axial_enabled;
// 1: the per-pixel loops run on vectors (the oblique ball's on the widest
// the processor has, over the tile rows within its reach only); 0: the
// plain ones, pixel by pixel over every row (the same results).
extern int usi_axial_wide;
// The vectors of the oblique ball's rows when usi_axial_wide is set: 2 the
// widest the processor has (up to sixteen pixels), 1 at most eight, 0 the
// plain build's (the same stock).
extern int usi_axial_ball_lanes;
// 1: an oblique ball move passes over the pixels behind its start when the
// ball there was cut out already since material was last put in; 0: every
// pixel is computed (the same stock).
extern int usi_axial_skip_start;
// 1: an oblique ball move on vectors passes over the pixels of a row too
// far from its trace to reach below the row's greatest top; 0: every pixel
// is computed (the same stock).
extern int usi_axial_reach;
// The pixels kept beyond that reach for the rounding (1; for tests, which
// make it too small to see the stocks differ).
extern float usi_axial_reach_spare;

struct USI_AXIAL_TOOL {
  int shape;        // 1 flat end, 2 ball end
  float R;          // radius
  float top;        // height of the flat top above the tip
  int top_noncut;   // the top is not a cutting surface
  int bottom_noncut;
};

// 1 when the tool is a flat or ball end mill of the plain profile, its shape
// in *out; else 0.
int usi_axial_tool(const OUTIL* tool, USI_AXIAL_TOOL* out);
// 1 when the stock's view looks along the tool axis (depth growing from the
// tip to the top).
int usi_axial_view(const BRUT3D* stock, const float axis[3]);
// Removes the tool moved from tip `from` to tip `to` (class 1 along the
// axis, 2 across it, 3 oblique), next the direction of the following move
// or null, with the alert mode of the move step (0 none, 1 all marked, 2
// non-cutting surfaces marked); adds the chip volume to *volume and returns
// the level, as usi_remove_envelope does.
int usi_axial_remove(BRUT3D* stock, const USI_AXIAL_TOOL* tool, int cls, const float from[3],
                     const float to[3], const float axis[3], const float* next, uint32_t ident,
                     int tool_index, int mode, double* volume);
