// Kinematics of a machine: the element frames for a set of axis values, the
// conversions between the nine machine axis values (X Y Z A B C U V W) and
// the nine part values a program speaks in, and the inverse that solves the
// axes for a tool position (tip, tool axis, head X direction) given in the
// frame of the active table.
//
// A frame is a row-major 3x3 rotation R (its columns are the frame's X, Y, Z
// axes) and an origin O. Rotary values are degrees.
#pragma once

struct CN;
struct ETAT;

enum { KIN_WORLD = 0, KIN_RELATIVE = 1 };

// Most sub-steps a move is cut into for its rotations.
constexpr int KIN_ROTARY_STEPS_MAX = 3600;

// Every element's world frame at those axis values. KIN_WORLD keeps the
// root's own frame, KIN_RELATIVE takes the root as the identity at the
// origin; the part/machine transforms use KIN_RELATIVE.
void kin_chain_eval(CN* m, int mode, const float v[9]);
// Frame of a table's holder element as last evaluated: table >= 0 that
// table, -1 the active table, -2 the parent of the active table's holder;
// relative non-zero expresses it in the frame of the active table's holder.
// Identity and zero for a table that does not exist.
void kin_table_frame(CN* m, int relative, int table, float R[9], float O[3]);
// Frame of the active head's element; identity and zero when there is none.
void kin_tete_frame(CN* m, float R[9], float O[3]);
// Chain at v (relative mode); the head frame in the active table's frame.
void kin_head_in_table(CN* m, const float v[9], float R[9], float O[3]);
// Chain at v (relative mode); a vector in the active table's frame.
void kin_table_vector(CN* m, const float vec[3], const float v[9], float out[3]);
// Current machine: tool tip, tool axis and head X direction in the active
// table's frame for those axis values (what ETAT.pts holds).
void kin_axes_to_pts(const float v[9], float out[9]);
// Current machine: tool axis, then head X direction.
void kin_axes_to_axis(const float v[9], float out[6]);
// Tool length vector used by the transforms (follows the head with RTCP).
void kin_tool_vector(CN* m, const ETAT* s, float out[3]);
// Rotation and translation of the table RTCP.
void kin_table_rtcp(CN* m, const ETAT* s, float R[9], float t[3]);
void kin_mach_to_part(CN* m, const ETAT* s, const float v[9], float p[9]);
void kin_part_to_mach(CN* m, const ETAT* s, const float p[9], float v[9]);
// Whether every frame an evaluation leaves is placed by that evaluation
// alone (nothing an earlier one left shows through); false without elements.
bool kin_chain_pure(const CN* m);
// kin_mach_to_part for a caller that evaluates the chain again before
// anything reads the element frames: the values are the same, and the
// chain is evaluated only when they need it or when the next evaluation
// would not place every frame again. pure: what kin_chain_pure gives, for
// a caller that knows it (the tree unchanged since it asked), -1 to ask.
void kin_mach_to_part_values(CN* m, const ETAT* s, const float v[9], float p[9], int pure = -1);
// kin_part_to_mach for a caller that evaluates the chain again before
// anything reads the element frames: the values are the same, and the
// chain is evaluated only when they need it or when the next evaluation
// would not place every frame again; pure as for kin_mach_to_part_values.
// links_next: nothing reads the links of the tables either before that
// evaluation, which brings them up to date itself: they are left as they are.
void kin_part_to_mach_values(CN* m, const ETAT* s, const float p[9], float v[9], int pure = -1,
                             bool links_next = false);
// The rotations of the part-to-machine transform applied to a vector.
void kin_part_to_iso(CN* m, const ETAT* s, const float a[9], const float w[3], float u[3]);
// Polar step: direction non-zero machine to part, 0 part to machine.
void kin_polar(int direction, const ETAT* s, float v[9]);
// Point reached by the X, Y, Z values along the axis directions, and the
// X, Y, Z values that reach a point (input and output may be one array).
void kin_oblique_sum(CN* m, const float v[3], float out[3]);
void kin_oblique_solve(CN* m, const float p[3], float out[3]);
// kin_oblique_solve of n points (3 floats each) in turn, the directions
// read once: the same values as n calls (input and output may be one array).
void kin_oblique_solve_n(CN* m, int n, const float* p, float* out);
// Travel box of the head relative to the table: min x y z, max x y z.
void kin_travel_box(CN* m, const ETAT* s, float b[6]);
// Sub-steps of a move of the current machine for its axis changes: at least
// 1, at most KIN_ROTARY_STEPS_MAX. An element step or minimum rotation of 0
// or less does not bound the rotation; without any, 10 degrees do.
int kin_rotary_steps(const float d[9]);
// The same for m, the current machine, which the caller has in hand.
int kin_rotary_steps_of(CN* m, const float d[9]);
// Frame whose Z is the axis w[0..2], X towards the reference w[3..5].
void kin_frame_from_vec(const float w[6], float R[9]);
// R = Rz Ry Rx from the angles (degrees) at values[3], [4], [5].
void kin_rot_from_angles(const float values[6], float R[9]);

// Inverse kinematics, current machine (mill or lathe; other types change
// nothing). position: tip, then tool axis (n > 3 values) and head X.
void kin_pos_to_axes(const float* position, int n, float axes[9]);
// Rotary values from the tool axis A: values are the six axis values from A
// on (A B C U V W), in/out. Reports 10.1 when the axis cannot be reached.
void kin_inverse_5x(const float A[3], float values[6]);
void kin_uvw_last(const float* position, float out[3]);
// X, Y, Z that bring the tool tip to p with the rotary values in place.
void kin_linear_axes(const float p[3], float a[9]);
// kin_linear_axes in two: what depends on the axes other than the linear
// ones (the chain evaluated with the linear ones at 0), then the linear axes
// for a point under it, the same as kin_linear_axes gives for those axes.
struct KIN_LINEAR_FRAME {
  float Rt[9], Ot[3], t0[3];
};
void kin_linear_frame(const float a[9], KIN_LINEAR_FRAME* f);
void kin_linear_solve(const KIN_LINEAR_FRAME* f, const float p[3], float a[9]);
// The linear axes of n points (3 floats each) under one frame, 3 floats
// each into axes: the same values as kin_linear_solve of each point.
void kin_linear_solve_n(const KIN_LINEAR_FRAME* f, int n, const float* points, float* axes);
// kin_pos_to_axes, then kin_axes_to_axis at the axes found into axis (the
// tool axis and head X direction), with the chain evaluated once when that
// gives the same.
void kin_pos_to_axes_axis(const float* position, int n, float axes[9], float axis[6]);
// 1 when kin_pos_to_axes computes the linear axes on the current machine.
int kin_pos_to_axes_linear();
// Value of a modulo-360 axis for a programmed word: the magnitude is the
// target angle, the sense the direction of turn.
float kin_rotary_unwind(int axis, int sense, float previous, float value);
// The value an ISO axis word gives: in incremental mode the word is the
// increment itself (it is never unwound, which would add a whole turn);
// in absolute mode kin_rotary_unwind.
float kin_rotary_word(int axis, int sense, float previous, float value, int incremental);

// Folds d = value - reference by whole turns, with the bounds of the
// unwinding loops "while d > 180 subtract 360; while d < -180 add 360"
// (inclusive 0) or with ">= 180" and "<= -180" (inclusive 1), in constant time.
float kin_fold(float d, int inclusive);
