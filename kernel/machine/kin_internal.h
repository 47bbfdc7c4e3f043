// Shared by the kinematics files.
#pragma once

struct CN;

// out = R^T v, for the orthonormal frames of the chain.
void kin_mtxv(const float R[9], const float v[3], float out[3]);
void kin_transpose(const float R[9], float out[9]);
// Gauge vector of the loaded tool of the state in force: the tip offset from
// the spindle minus the tool's gauges, in the head frame.
void kin_gauge(CN* m, float g[3]);
// kin_axes_to_pts for that machine.
void kin_axes_to_pts_of(CN* m, const float v[9], float out[9]);
// The memos of the chain evaluation and of the oblique solve on (the
// default) or off: off, everything is computed afresh and the memos are left
// as they were.
void kin_memo_set(int on);
// kin_chain_eval, true when the frames it placed are those of a memo that
// holds at any linear values with these rotaries (kin_axes_to_axis at such
// values would read the same frames).
bool kin_chain_eval_memo(CN* m, int mode, const float v[9]);
// kin_axes_to_axis from the head and table frames the chain holds, for a
// caller that has just placed them as kin_axes_to_axis would read them.
void kin_head_axis_placed(CN* m, float out[6]);
