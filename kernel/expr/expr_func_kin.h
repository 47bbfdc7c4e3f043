// Functions of the macro language that are windows onto the kinematics
// (expr_func_kin.cpp). Each body is the one place where the function meets
// that service; the argument reading stays in expr_func.cpp.
#pragma once

// Vector functions ABC, XYZM, XYZL, ABCM, ABCL, PTS, IJK: out receives the
// three results (left zero without a machine).
void expr_kin_vector(int code, const float args[3], float out[3]);
// PLAN: rotation from the angles a about X, then b about Y, then c about Z.
void expr_kin_plan(const float angles[3], float out[9]);
