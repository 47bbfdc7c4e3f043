// Trimmed and bounded IGES surfaces: their boundaries brought into the
// parameter plane of the surface, from parameter-space curves or by
// projecting model-space curves onto it.
#pragma once
#include <cstdint>

#include "geometry/ent_body.h"
#include "geometry/iges_read.h"

void* iges_read_bounded_surf(const IGES_DE* de);  // 143
void* iges_read_trimmed_surf(const IGES_DE* de);  // 144
// One loop of a 141 or 142 entry; 1 when the loop counts.
int iges_read_boundary(const IGES_DE* de, ENT_LOOP_BODY* loop);
int iges_read_curve_on_surf(const IGES_DE* de, ENT_LOOP_BODY* loop);
// A model-space curve sampled into the surface's parameter plane, a
// polyline of (u, v, 0) points; null when nothing could be sampled.
ENT_POLYLINE_BODY* iges_sample_uv_curve(int surface_kind, const void* surface, int curve_kind, const void* curve);
void iges_rev_seam_fix(ENT_LOOP_BODY* loop);
// The path of entries being unfolded: 0 (traced) when seq is on it already
// or the nesting is too deep.
int iges_path_enter(int32_t seq);
void iges_path_leave();
