// Number readers shared by every text reader of the program, in place of
// sscanf "%d" / "%f" / atof. They always work in the C locale and never
// overflow or invoke undefined behaviour, whatever the input.
//
// Common rules:
//  - Leading white space (blank, tab, line feed, vertical tab, form feed,
//    carriage return) is skipped, as "%d" and "%f" do.
//  - The longest prefix that is a valid number is read; the rest of the text
//    is ignored ("12ab" reads 12, "1.5e3x" reads 1500, "1e" and "1e+" read 1).
//  - Result 1 when a number was read (value stored), 0 when nothing was read
//    (value left unchanged).
//  - When used is not null it receives the number of characters consumed,
//    skipped white space included (0 when nothing was read).
//
// Integers (util_scan_int): [+|-] digits. A value beyond the int range
// saturates to INT_MAX or INT_MIN (still result 1). "-" or "+" alone read
// nothing.
//
// Reals (util_scan_float, util_scan_double):
//   [+|-] (digits [. [digits]] | . digits) [(e|E) [+|-] digits]
// The exponent is taken only when at least one digit follows it. A point
// alone or a sign alone read nothing. Decimal only: "0x10" reads 0 (the
// hexadecimal form is not a number in our files). "nan", "inf", "infinity"
// (any case) read nothing, and so does a value beyond the range of the
// target type (float: above FLT_MAX in magnitude after rounding; double:
// above DBL_MAX); a value too small for the type reads as its nearest
// representable value (possibly 0).
#pragma once

int util_scan_int(const char* text, int* value, int* used = nullptr);

// A float to an int toward zero, saturating at INT_MAX / INT_MIN instead of
// overflowing; NaN gives 0.
int util_trunc_int(float v);
int util_scan_float(const char* text, float* value, int* used = nullptr);
int util_scan_double(const char* text, double* value, int* used = nullptr);
