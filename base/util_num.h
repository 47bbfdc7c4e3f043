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
#include <cstdint>

int util_scan_int(const char* text, int* value, int* used = nullptr);

// A float to an int toward zero, saturating at INT_MAX / INT_MIN instead of
// overflowing; NaN gives 0. Inline: a macro line's FORMAT and VAL terms take
// their numbers through it.
inline int util_trunc_int(float v) {
  if (v != v) return 0;
  if (v >= 2147483648.0f) return INT32_MAX;
  if (v <= -2147483648.0f) return INT32_MIN;
  return static_cast<int>(v);
}
int util_scan_float(const char* text, float* value, int* used = nullptr);
int util_scan_double(const char* text, double* value, int* used = nullptr);
// The plain decimal that starts the n characters at text: [+|-] digits
// [. [digits]] or [+|-] . digits, up to the first other character (a second
// point included) or the end. The count of characters it takes, with its
// value in *value, when its digits make at most 2^24 and it has at most 10
// decimals, as one exact float division then rounds it; else 0 (value
// unchanged). Inline: every statement argument goes through it, and a
// reader that checks the character after it reads the number in one pass.
inline int util_plain_decimal_prefix(const char* t, int n, float* value) {
  // 10^10 = 2^10 * 5^10 with 5^10 below 2^24: every power here is exact.
  static constexpr float kPow10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
  int i = 0;
  bool neg = false;
  if (i < n && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  uint32_t w = 0;
  int digits = 0, decimals = -1;
  for (; i < n; i++) {
    char c = t[i];
    if (c == '.' && decimals < 0) {
      decimals = 0;
      continue;
    }
    if (c < '0' || c > '9') break;
    w = w * 10 + (uint32_t)(c - '0');
    if (w > (1u << 24)) return 0;
    digits++;
    if (decimals >= 0 && ++decimals > 10) return 0;
  }
  if (digits == 0) return 0;
  if (decimals < 0) decimals = 0;
  float v = (float)w / kPow10[decimals];
  *value = neg ? -v : v;
  return i;
}

// The n characters at text as a plain decimal, whole: true with the value
// util_scan_float reads when util_plain_decimal_prefix takes them all; false
// for any other text (value unchanged).
inline bool util_plain_decimal(const char* t, int n, float* value) {
  float v;
  if (n <= 0 || util_plain_decimal_prefix(t, n, &v) != n) return false;
  *value = v;
  return true;
}
