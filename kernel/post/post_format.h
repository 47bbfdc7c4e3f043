// Number formats of the post-processor: how a number is written on the NC
// tape (sign, zero or blank filling, decimal separator, decimals).
#pragma once
#include <cstdint>
#include <string>

struct CN;

struct FORMAT {
  int32_t defined;     // 0 until a format line defined it: empty text
  int32_t sign_mode;   // 0: "-" only; other: "+" or "-"; 2 on reading: text value
  int32_t zero_mode;   // > 0 leading "0" fill, < 0 leading blank fill, 0 none
  int32_t int_digits;  // minimum width of the integer part
  int32_t point_mode;  // 1 ".", 2 ",", -1/-2 none after a whole number,
                       // 0 implied decimals, 3/4 reading only (no separator)
  int32_t keep_zeros;  // non-zero: trailing fraction zeros stay
  int32_t decimals;    // fraction digits
  int32_t scale;       // 10^decimals (1 when decimals <= 0)
  int32_t width;       // int_digits + decimals (+1 signed) (+1 separator)
  // Derived by post_format_define for the writer's short case (no fill, 0 to
  // 3 decimals, an integer part of up to 64 digits), 0 otherwise; with it the
  // modes as written, so that a tape's number reads none of them again: the
  // separator (0 for none), trailing zeros kept, "+" on the positive, a
  // whole number or zero without separator and fraction.
  int8_t short_case;
  char short_point;
  int8_t short_keep;
  int8_t short_plus;
  int8_t short_bare_whole;
  int8_t short_bare_zero;
};

// Formats past this number are refused (a typo must not allocate gigabytes).
constexpr int POST_FORMAT_MAX = 10000;
// More decimals than this cannot be scaled in 32 bits; such formats are refused.
constexpr int POST_FORMAT_MAX_DECIMALS = 9;
// A wider integer part is refused when a number is written: a mistyped
// controller line must not make every number text gigabytes long.
constexpr int POST_FORMAT_MAX_INT_DIGITS = 255;
// Values are clamped to +/- this magnitude before scaling.
constexpr float POST_FORMAT_CLAMP = 1e9f;

// Every field 0, scale 1.
void post_format_init(FORMAT* f);
// Record n of the machine, growing the table to max(5, n + 1) records when n
// is at or past its end (new records initialised). Null for n < 0 or
// n >= POST_FORMAT_MAX; the caller reports it (6.12).
FORMAT* post_format_get(CN* cn, int n);
// Record n when the table holds it, else null; never grows the table.
FORMAT* post_format_find(CN* cn, int n);
int post_format_count(const CN* cn);

// Fills a record as a format line does: defined, the six given fields, keep
// zeros forced on for implied decimals, scale and width (saturated). Returns
// 0, or -1 (record unchanged) when decimals is above POST_FORMAT_MAX_DECIMALS.
int post_format_define(FORMAT* f, int sign_mode, int zero_mode, int int_digits,
                       int point_mode, int keep_zeros, int decimals);

// value (clamped to +/-1e9) times scale, rounded half toward zero, as a
// 32-bit integer (saturated when the product does not fit).
int32_t post_round(float value, int32_t scale);
// The same in 64 bits: exact for every clamped value and scale up to 10^9.
int64_t post_round64(float value, int64_t scale);

// Number text of value in format f (empty for an undefined or null format).
// A value beyond the clamp or not finite is reported (msg_error) and written
// as the clamp (0 when not a number); a format with more than 9 decimals or
// more than POST_FORMAT_MAX_INT_DIGITS integer digits is reported and gives
// the empty text.
void post_format_value(const FORMAT* f, float value, std::string& out);
// The same, appended to out.
void post_format_append(const FORMAT* f, float value, std::string& out);
// The number text of the common formats and values written at o, returning
// its end (o itself for an undefined or null format): at most
// POST_FORMAT_FAST_ROOM characters. Null, nothing written, for the cases
// that post_format_append hands to the general writer.
constexpr int POST_FORMAT_FAST_ROOM = 128;
char* post_format_write_fast(const FORMAT* f, float value, char* o);
// The same for format n of the machine, as the FORMAT function writes it:
// also null for n < 0 or n >= POST_FORMAT_MAX (text and message of their
// own), the empty text for a format past the table.
char* post_format_write_fast_n(CN* cn, int n, float value, char* o);
// The writer of every case, messages included. post_format_append writes the
// common formats and values a shorter way, which must give this text.
void post_format_append_general(const FORMAT* f, float value, std::string& out);
