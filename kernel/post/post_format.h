// Number formats of the post-processor: how a number is written on the NC
// tape (sign, zero or blank filling, decimal separator, decimals).
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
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

// ---- the short case in line
// A string that writes several numbers a statement (a move's G, X, Y, Z)
// writes them here, without a call each; post_format_write_fast and
// post_format_write_fast_n take the same way, so both give one text.

// Two decimal digits a step: the numbers of a tape are short, and many.
inline constexpr char post_digit_pairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546474849"
    "5051525354555657585960616263646566676869707172737475767778798081828384858687888990919293949596979899";

// Decimal digits of v written backwards so that they end at end; returns
// where they start (at least one digit).
inline char* post_digits_before(uint64_t v, char* end) {
  char* p = end;
  while (v >= 100) {
    uint64_t d = v % 100;
    v /= 100;
    p -= 2;
    std::memcpy(p, post_digit_pairs + 2 * d, 2);
  }
  if (v >= 10) {
    p -= 2;
    std::memcpy(p, post_digit_pairs + 2 * v, 2);
  } else {
    *--p = static_cast<char>('0' + v);
  }
  return p;
}

// Fractions of one to three decimals by their digits scaled to three places
// (r * 100, r * 10 or r): the three digits, and how many of them are left
// once the trailing zeros are dropped.
struct POST_FRAC3 {
  char digit[3];
  uint8_t kept;
};
struct POST_FRAC3_TABLE {
  POST_FRAC3 at[1000];
  constexpr POST_FRAC3_TABLE() : at{} {
    for (int r = 0; r < 1000; r++) {
      at[r].digit[0] = static_cast<char>('0' + r / 100);
      at[r].digit[1] = static_cast<char>('0' + r / 10 % 10);
      at[r].digit[2] = static_cast<char>('0' + r % 10);
      int k = 3;
      for (int x = r; k > 0 && x % 10 == 0; x /= 10) k--;
      at[r].kept = static_cast<uint8_t>(k);
    }
  }
};
inline constexpr POST_FRAC3_TABLE post_frac3{};

// Powers of ten by count of decimals, as integers and as doubles.
inline constexpr int32_t post_pow10[POST_FORMAT_MAX_DECIMALS + 1] = {1,      10,      100,      1000,      10000,
                                                                     100000, 1000000, 10000000, 100000000, 1000000000};
inline constexpr double post_pow10d[POST_FORMAT_MAX_DECIMALS + 1] = {1e0, 1e1, 1e2, 1e3, 1e4,
                                                                     1e5, 1e6, 1e7, 1e8, 1e9};

// value times 10^dec rounded half toward zero: post_round64 without its
// clamps, which a value within the clamp never reaches.
inline int64_t post_round_short(float value, int dec) {
  double p = static_cast<double>(value) * post_pow10d[dec];
  int64_t t = static_cast<int64_t>(p);
  double rem = p - static_cast<double>(t);
  return rem > 0.5 ? t + 1 : rem < -0.5 ? t - 1 : t;
}

// The number text of a short case (post_format_try_short) written at o,
// its modes as post_format_define derived them; returns its end. Up to
// three bytes past the end may be written over (room of
// POST_FORMAT_FAST_ROOM at o). D: the format's decimals, or -1 to read them
// from the format (a count set by hand past 3).
template <int D>
inline __attribute__((always_inline)) char* post_format_write_short_at(const FORMAT* f, float value, char* o) {
  const int dec = D >= 0 ? D : f->decimals;
  int64_t n = post_round_short(value, dec);
  uint64_t m = n < 0 ? static_cast<uint64_t>(-n) : static_cast<uint64_t>(n);
  *o = n < 0 ? '-' : '+';
  o += n < 0 || f->short_plus;
  // r: the fraction's digits scaled to three places.
  uint64_t q = m, r = 0;
  switch (dec) {
    case 1: q = m / 10; r = m % 10 * 100; break;
    case 2: q = m / 100; r = m % 100 * 10; break;
    case 3: q = m / 1000; r = m % 1000; break;
    default: break;
  }
  if (q < 10) {
    *o++ = static_cast<char>('0' + q);
  } else if (q < 100) {
    std::memcpy(o, post_digit_pairs + 2 * q, 2);
    o += 2;
  } else {
    int nd = 3;
    for (uint64_t p10 = 1000; nd < 19 && q >= p10; p10 *= 10) nd++;
    o += nd;
    post_digits_before(q, o);
  }
  if (r == 0 && (f->short_bare_whole || (n == 0 && f->short_bare_zero))) return o;
  // The separator, if any, goes out at once (a byte written over when none).
  *o = f->short_point;
  o += f->short_point != 0;
  if (dec == 0) return o;
  // The three digits go out at once (a fourth byte after them is written
  // over or never handed on); the kept ones count.
  const POST_FRAC3& fr = post_frac3.at[r];
  std::memcpy(o, &fr, sizeof fr);
  return o + (f->short_keep ? dec : fr.kept);
}

// The same, its decimals read once: each count has its own constants.
inline __attribute__((always_inline)) char* post_format_write_short(const FORMAT* f, float value, char* o) {
  switch (f->decimals) {
    case 0: return post_format_write_short_at<0>(f, value, o);
    case 1: return post_format_write_short_at<1>(f, value, o);
    case 2: return post_format_write_short_at<2>(f, value, o);
    case 3: return post_format_write_short_at<3>(f, value, o);
    default: return post_format_write_short_at<-1>(f, value, o);
  }
}

// The bits of the clamp: a float's magnitude is within it when the bits of
// its magnitude are at most these (a NaN's are above).
inline constexpr uint32_t post_clamp_bits = std::bit_cast<uint32_t>(POST_FORMAT_CLAMP);

// The text of value at o when format f takes the short case for it
// (FORMAT::short_case, the scale of its decimals, as a scale set by hand is
// not, and the value within the clamp, so that there is no message to
// give); null, nothing written, when it does not.
inline __attribute__((always_inline)) char* post_format_try_short(const FORMAT* f, float value, char* o) {
  if (!f->short_case || (std::bit_cast<uint32_t>(value) & 0x7fffffffu) > post_clamp_bits) return nullptr;
  switch (f->decimals) {
    case 0: return f->scale == 1 ? post_format_write_short_at<0>(f, value, o) : nullptr;
    case 1: return f->scale == 10 ? post_format_write_short_at<1>(f, value, o) : nullptr;
    case 2: return f->scale == 100 ? post_format_write_short_at<2>(f, value, o) : nullptr;
    case 3: return f->scale == 1000 ? post_format_write_short_at<3>(f, value, o) : nullptr;
    default: return f->scale == post_pow10[f->decimals] ? post_format_write_short_at<-1>(f, value, o) : nullptr;
  }
}
