// Functions of the macro language that are windows onto the kinematics
// (expr_func_kin.cpp) and the NC tape decoder. Each body is the one place
// where the function meets that service; the argument reading stays in
// expr_func.cpp.
#pragma once

// Vector functions ABC, XYZM, XYZL, ABCM, ABCL, PTS, IJK: out receives the
// three results (left zero without a machine).
void expr_kin_vector(int code, const float args[3], float out[3]);
// PLAN: rotation from the angles a about X, then b about Y, then c about Z.
void expr_kin_plan(const float angles[3], float out[9]);

// ISOVAL (group, n), ISODEF (group), ISOPOS (group, n), ISOCODE (n).
float expr_iso_value(int group, int n);
float expr_iso_count(int group);
float expr_iso_position(int group, int n);
float expr_iso_group(int n);
// GETVAR: runs the machine's GETVAR macro for code n with the value.
float expr_iso_getvar(int n, float value);

