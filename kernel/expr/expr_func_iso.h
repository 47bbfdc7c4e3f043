// Functions of the macro language that look at the NC block being decoded
// and run the machine's GETVAR macro; the argument reading stays in
// expr_func.cpp.
#pragma once

// ISOVAL (group, n), ISODEF (group), ISOPOS (group, n), ISOCODE (n).
float expr_iso_value(int group, int n);
float expr_iso_count(int group);
float expr_iso_position(int group, int n);
float expr_iso_group(int n);
// GETVAR: runs the machine's GETVAR macro for code n with the value; 0
// without a GETVAR word.
float expr_iso_getvar(int n, float value);
