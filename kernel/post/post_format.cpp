#include "kernel/post/post_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/msg.h"
#include "base/msg_own.h"
#include "kernel/machine/mach.h"

void post_format_init(FORMAT* f) {
  *f = FORMAT{};
  f->scale = 1;
}

FORMAT* post_format_get(CN* cn, int n) {
  if (!cn || n < 0 || n >= POST_FORMAT_MAX) return nullptr;
  std::vector<FORMAT>& t = cn->formats;
  if (static_cast<size_t>(n) >= t.size()) {
    size_t old = t.size();
    size_t want = static_cast<size_t>(n) + 1 < 5 ? 5 : static_cast<size_t>(n) + 1;
    t.resize(want);
    for (size_t i = old; i < want; i++) post_format_init(&t[i]);
  }
  return &t[static_cast<size_t>(n)];
}

FORMAT* post_format_find(CN* cn, int n) {
  if (!cn || n < 0 || static_cast<size_t>(n) >= cn->formats.size()) return nullptr;
  return &cn->formats[static_cast<size_t>(n)];
}

int post_format_count(const CN* cn) { return cn ? static_cast<int>(cn->formats.size()) : 0; }

// Point modes 3 and 4 are reading modes; they write as 0 and 1 do so that
// the text reads back to the same value under the same format.
static inline void written_modes(const FORMAT* f, int* point_mode, int* keep_zeros) {
  *point_mode = f->point_mode;
  *keep_zeros = f->keep_zeros;
  if (*point_mode == 3) {
    *point_mode = 0;
    *keep_zeros = 1;
  } else if (*point_mode == 4) {
    *point_mode = 1;
  }
}

int post_format_define(FORMAT* f, int sign_mode, int zero_mode, int int_digits, int point_mode,
                       int keep_zeros, int decimals) {
  if (decimals > POST_FORMAT_MAX_DECIMALS) return -1;
  f->defined = 1;
  f->sign_mode = sign_mode;
  f->zero_mode = zero_mode;
  f->int_digits = int_digits;
  f->point_mode = point_mode;
  f->keep_zeros = keep_zeros;
  f->decimals = decimals;
  if (point_mode == 0 && decimals != 0) f->keep_zeros = 1;
  int32_t scale = 1;
  for (int i = 0; i < decimals; i++) scale *= 10;
  f->scale = scale;
  int64_t width = (int64_t)int_digits + decimals + (sign_mode != 0 ? 1 : 0) + (point_mode != 0 ? 1 : 0);
  f->width = width > INT32_MAX ? INT32_MAX : width < INT32_MIN ? INT32_MIN : (int32_t)width;
  int written_point, written_keep;
  written_modes(f, &written_point, &written_keep);
  f->short_case = zero_mode == 0 && decimals >= 0 && decimals <= 3 && int_digits != 0 && int_digits <= 64;
  f->short_point = written_point == 1 || written_point == -1 ? '.' : written_point == 2 || written_point == -2 ? ',' : 0;
  f->short_keep = written_keep != 0;
  f->short_plus = sign_mode != 0;
  f->short_bare_whole = written_point < 0;
  f->short_bare_zero = written_point == 0 && written_keep == 0;
  return 0;
}

static float clamp_value(float value) {
  if (value > POST_FORMAT_CLAMP) return POST_FORMAT_CLAMP;
  if (value < -POST_FORMAT_CLAMP) return -POST_FORMAT_CLAMP;
  return value;
}

int64_t post_round64(float value, int64_t scale) {
  if (std::isnan(value)) return 0;
  double p = static_cast<double>(clamp_value(value)) * static_cast<double>(scale);
  // |p| <= 1e9 * 10^9 here, well inside int64.
  if (p > 9.0e18) p = 9.0e18;
  if (p < -9.0e18) p = -9.0e18;
  int64_t t = static_cast<int64_t>(p);
  double rem = p - static_cast<double>(t);
  if (rem > 0.5) return t + 1;
  if (rem < -0.5) return t - 1;
  return t;
}

int32_t post_round(float value, int32_t scale) {
  int64_t n = post_round64(value, scale);
  if (n > INT32_MAX) return INT32_MAX;
  if (n < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(n);
}

// Fixed room for the common formats, so the text is built without touching
// the caller's string piece by piece.
struct SmallText {
  char buf[128];
  size_t n = 0;
  void operator+=(char c) { buf[n++] = c; }
  void append(size_t k, char c) {
    std::memset(buf + n, c, k);
    n += k;
  }
  void append(const char* p, size_t k) {
    std::memcpy(buf + n, p, k);
    n += k;
  }
  size_t size() const { return n; }
  char& operator[](size_t i) { return buf[i]; }
  void resize(size_t k) { n = k; }
  // Room for k more characters, written by the caller.
  char* grow(size_t k) {
    char* p = buf + n;
    n += k;
    return p;
  }
};

static char* grow(SmallText& t, size_t k) { return t.grow(k); }
static char* grow(std::string& s, size_t k) {
  size_t old = s.size();
  s.resize(old + k);
  return &s[old];
}

// The count of decimal digits of v (at least one).
static int digit_count(uint64_t v) {
  int k = 1;
  while (v >= 10) {
    v /= 10;
    k++;
  }
  return k;
}

template <class OUT>
static void format_into(const FORMAT* f, float value, OUT& out) {
  if (f->decimals > POST_FORMAT_MAX_DECIMALS) {
    char text[96];
    std::snprintf(text, sizeof text, msg_own("kernel.format_decimals"), POST_FORMAT_MAX_DECIMALS, f->decimals);
    msg_error(text);
    return;
  }
  if (f->int_digits > POST_FORMAT_MAX_INT_DIGITS) {
    char text[96];
    std::snprintf(text, sizeof text, msg_own("kernel.format_int_digits"), POST_FORMAT_MAX_INT_DIGITS,
                  f->int_digits);
    msg_error(text);
    return;
  }
  if (std::isnan(value)) {
    msg_error(msg_own("kernel.format_nan"));
    value = 0.0f;
  } else if (value > POST_FORMAT_CLAMP || value < -POST_FORMAT_CLAMP) {
    char text[96];
    std::snprintf(text, sizeof text, msg_own("kernel.format_too_large"), static_cast<double>(value));
    msg_error(text);
  }
  int64_t scale = f->scale > 0 ? f->scale : 1;
  int64_t n = post_round64(value, scale);

  char sign = 0;
  if (f->sign_mode == 0) {
    if (n < 0) sign = '-';
  } else {
    sign = n < 0 ? '-' : '+';
  }
  if (f->int_digits == 0 && f->decimals == 0) {
    if (sign) out += sign;
    return;
  }
  int point_mode, keep_zeros;
  written_modes(f, &point_mode, &keep_zeros);
  uint64_t m = n < 0 ? static_cast<uint64_t>(-n) : static_cast<uint64_t>(n);
  uint64_t q = m / static_cast<uint64_t>(scale);
  uint64_t r = m % static_cast<uint64_t>(scale);
  int nd = digit_count(q);
  int sign_len = sign ? 1 : 0;
  if (f->zero_mode > 0) {
    if (sign) out += sign;
    if (f->int_digits > nd) out.append(static_cast<size_t>(f->int_digits - nd), '0');
  } else if (f->zero_mode < 0) {
    if (f->int_digits > nd + sign_len)
      out.append(static_cast<size_t>(f->int_digits - nd - sign_len), ' ');
    if (sign) out += sign;
  } else if (sign) {
    out += sign;
  }
  // The digits go straight to their place: no copy of a temporary.
  post_digits_before(q, grow(out, static_cast<size_t>(nd)) + nd);

  if (r == 0) {
    if (point_mode < 0) return;
    if (n == 0 && point_mode == 0 && keep_zeros == 0) return;
  }
  if (point_mode == 1 || point_mode == -1)
    out += '.';
  else if (point_mode == 2 || point_mode == -2)
    out += ',';
  if (f->decimals > 0) {
    // The decimals padded with zeros in front, then (unless kept) at most
    // dec trailing zeros dropped, all in place before they are appended.
    int dec = f->decimals;
    int width = std::max(digit_count(r), dec);
    char* fp = grow(out, static_cast<size_t>(width));
    char* fend = fp + width;
    for (char* p = post_digits_before(r, fend); p > fp;) *--p = '0';
    if (!keep_zeros) {
      int removed = 0;
      while (fend > fp && removed < dec && fend[-1] == '0') {
        fend--;
        removed++;
      }
      out.resize(out.size() - static_cast<size_t>(removed));
    }
  }
}

namespace {

constexpr int64_t kPow10[POST_FORMAT_MAX_DECIMALS + 1] = {1,         10,         100,         1000,
                                                         10000,     100000,     1000000,     10000000,
                                                         100000000, 1000000000};
static_assert(POST_FORMAT_MAX_DECIMALS == 9, "one power of ten per number of decimals");

// Integer fill up to this width fits the fast writer's buffer.
constexpr int kFastIntDigits = 64;

// The formats and values a tape's numbers take: no message to give (the
// value within the clamp, the decimals allowed) and the scale the format
// line derived. Everything else goes through format_into.
bool format_fast_fits(const FORMAT* f, float value) {
  return f->decimals >= 0 && f->decimals <= POST_FORMAT_MAX_DECIMALS && f->scale == kPow10[f->decimals] &&
         f->int_digits <= kFastIntDigits && value >= -POST_FORMAT_CLAMP && value <= POST_FORMAT_CLAMP;
}

// m / 10^dec and m % 10^dec, 1 <= dec <= 9, each by a constant: a
// multiplication, where a division by the format's scale would divide.
template <int D>
inline void split_by(uint64_t m, uint64_t* q, uint64_t* r) {
  constexpr uint64_t p = static_cast<uint64_t>(kPow10[D]);
  *q = m / p;
  *r = m % p;
}
inline void split_pow10(uint64_t m, int dec, uint64_t* q, uint64_t* r) {
  switch (dec) {
    case 1: split_by<1>(m, q, r); break;
    case 2: split_by<2>(m, q, r); break;
    case 3: split_by<3>(m, q, r); break;
    case 4: split_by<4>(m, q, r); break;
    case 5: split_by<5>(m, q, r); break;
    case 6: split_by<6>(m, q, r); break;
    case 7: split_by<7>(m, q, r); break;
    case 8: split_by<8>(m, q, r); break;
    default: split_by<9>(m, q, r); break;
  }
}

// Fractions of one to three decimals read from post_frac3 by their digits
// scaled to three places.
constexpr uint32_t kFrac3Scale[4] = {0, 100, 10, 1};

// format_fast's other formats (a fill, more decimals, no integer part),
// from the value scaled and rounded: kept apart, so that the tape's case
// stays short.
__attribute__((noinline)) char* format_fast_rest(const FORMAT* f, int64_t n, char* o) {
  const int dec = f->decimals;
  char sign = n < 0 ? '-' : f->sign_mode != 0 ? '+' : 0;
  if (f->int_digits == 0 && dec == 0) {
    if (sign) *o++ = sign;
    return o;
  }
  int point_mode, keep_zeros;
  written_modes(f, &point_mode, &keep_zeros);
  uint64_t m = n < 0 ? static_cast<uint64_t>(-n) : static_cast<uint64_t>(n);
  uint64_t q = m, r = 0;
  if (dec > 0) split_pow10(m, dec, &q, &r);
  // The count of digits first, so that they are written in their place
  // (q <= 10^18: at most 19).
  int nd = 1;
  for (uint64_t p10 = 10; nd < 19 && q >= p10; p10 *= 10) nd++;
  if (f->zero_mode > 0) {
    if (sign) *o++ = sign;
    for (int k = f->int_digits - nd; k > 0; k--) *o++ = '0';
  } else if (f->zero_mode < 0) {
    for (int k = f->int_digits - nd - (sign ? 1 : 0); k > 0; k--) *o++ = ' ';
    if (sign) *o++ = sign;
  } else if (sign) {
    *o++ = sign;
  }
  o += nd;
  post_digits_before(q, o);
  if (r == 0) {
    if (point_mode < 0) return o;
    if (n == 0 && point_mode == 0 && keep_zeros == 0) return o;
  }
  if (point_mode == 1 || point_mode == -1)
    *o++ = '.';
  else if (point_mode == 2 || point_mode == -2)
    *o++ = ',';
  if (dec > 0 && dec <= 3) {
    // The three digits go out at once (a fourth byte after them is written
    // over or never handed on); the kept ones count.
    const POST_FRAC3& fr = post_frac3.at[r * kFrac3Scale[dec]];
    std::memcpy(o, &fr, sizeof fr);
    return o + (keep_zeros ? dec : fr.kept);
  }
  if (dec > 0) {
    // r < 10^dec: exactly dec digits, the trailing zeros dropped unless kept.
    // They are dropped from r first, so that only the digits left are
    // written, two at a time, the zeros in front of them filled after.
    int k = dec;
    if (!keep_zeros)
      while (k > 0 && r % 10 == 0) {
        r /= 10;
        k--;
      }
    char* end = o + k;
    if (k > 0)
      for (char* w = post_digits_before(r, end); w > o;) *--w = '0';
    o = end;
  }
  return o;
}

// format_into for those, in one pass into o: the same text, without its
// checks and its sink. Returns the end of the text.
inline __attribute__((always_inline)) char* format_fast(const FORMAT* f, float value, char* o) {
  if (f->short_case) return post_format_write_short(f, value, o);
  return format_fast_rest(f, post_round_short(value, f->decimals), o);
}

}  // namespace

char* post_format_write_fast(const FORMAT* f, float value, char* o) {
  if (!f || !f->defined) return o;
  if (!format_fast_fits(f, value)) return nullptr;
  return format_fast(f, value, o);
}

char* post_format_write_fast_n(CN* cn, int n, float value, char* o) {
  if (n < 0 || n >= POST_FORMAT_MAX) return nullptr;
  if (!cn || static_cast<size_t>(n) >= cn->formats.size()) return o;
  const FORMAT* f = &cn->formats[static_cast<size_t>(n)];
  // A tape's number: only the checks the short case leaves.
  if (char* end = post_format_try_short(f, value, o)) return end;
  if (!f->defined) return o;
  if (!format_fast_fits(f, value)) return nullptr;
  return format_fast(f, value, o);
}

void post_format_append(const FORMAT* f, float value, std::string& out) {
  if (!f || !f->defined) return;
  if (format_fast_fits(f, value)) {
    // Sign, fill up to 64, 19 integer digits, separator and 9 decimals fit.
    char buf[128];
    char* end = format_fast(f, value, buf);
    out.append(buf, static_cast<size_t>(end - buf));
    return;
  }
  post_format_append_general(f, value, out);
}

void post_format_append_general(const FORMAT* f, float value, std::string& out) {
  if (!f || !f->defined) return;
  // Sign, fill up to 64, 19 integer digits, separator and 9 decimals fit.
  if (f->int_digits <= 64) {
    SmallText t;
    format_into(f, value, t);
    out.append(t.buf, t.n);
  } else {
    format_into(f, value, out);
  }
}

void post_format_value(const FORMAT* f, float value, std::string& out) {
  out.clear();
  post_format_append(f, value, out);
}
