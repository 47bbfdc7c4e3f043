// A value read back from the text its format writes, as an NC tape holds it.
#include <cstdint>

#include "base/util_num.h"
#include "kernel/post/post_def.h"

int post_format_read(const FORMAT* f, const char* text, POST_READ* r) {
  *r = POST_READ{};
  if (!f || !text || f->width <= 0) return 0;
  int i = 0;
  if (f->sign_mode == 2) {
    // A text value: its characters stay in the text, the value is 0.
    int taken = 0;
    while (taken < f->width && text[i] != ' ' && static_cast<unsigned char>(text[i]) > 20) {
      i++;
      taken++;
    }
    r->used = i;
    return taken > 0;
  }
  while (text[i] == ' ') i++;
  r->start = i;
  if (text[i] == '=') {
    i++;
    while (text[i] == ' ') i++;
  }
  if (text[i] == '+' || text[i] == '-') {
    r->sign = text[i] == '+' ? 1 : -1;
    i++;
  }
  return post_format_read_number(f, text, i, r);
}

int post_format_read_number_general(const FORMAT* f, const char* text, int i, POST_READ* r) {
  int pm = f->point_mode;
  // The one separator the point mode allows, 0 none.
  const char separator = pm == 1 || pm == 3 || pm == 4 || pm == -1 ? '.' : pm == 2 || pm == -2 ? ',' : 0;
  const int width = f->width;
  const int start = i;
  int point = -1, decimals = 0;
  uint64_t digits_value = 0;   // exact while there are at most 15 digits
  // Digits, then the separator and digits again, within the width.
  int left = width;
  unsigned d;
  while (left > 0 && (d = (unsigned)(unsigned char)text[i] - '0') <= 9) {
    digits_value = digits_value * 10 + d;
    i++;
    left--;
  }
  if (left > 0 && separator && text[i] == separator) {
    point = i++;
    left--;
    const int first = i;
    while (left > 0 && (d = (unsigned)(unsigned char)text[i] - '0') <= 9) {
      digits_value = digits_value * 10 + d;
      i++;
      left--;
    }
    decimals = i - first;
  }
  const int taken = i - start;
  const int digits = taken - (point >= 0 ? 1 : 0);
  // Significant digits count from the first one that is not 0; the mantissa
  // keeps the first 15 of them.
  int significant = digits;
  int64_t mantissa = (int64_t)digits_value;
  if (digits > 15) {
    significant = 0;
    mantissa = 0;
    for (int k = start; k < i; k++) {
      unsigned dk = (unsigned)(unsigned char)text[k] - '0';
      if (dk > 9) continue;
      if (mantissa != 0 || dk != 0) significant++;
      if (significant <= 15) mantissa = mantissa * 10 + dk;
    }
  }
  r->point = point;
  r->used = i;
  r->value = 0;
  if (taken == 0) return 0;
  float v = 0;
  if (digits == 0) {
    v = 0;   // a separator alone reads nothing
  } else if (significant <= 15 && decimals <= 22) {
    // The integer of the digits over a power of ten is exact in a double and
    // correctly rounded; tapes hold short numbers.
    double q = (double)mantissa / POST_POW10[decimals];
    v = (float)(r->sign < 0 ? -q : q);
  } else {
    // A number text too long to be a float reads as no number.
    char number[320];
    int len = 0;
    bool overflow = i - start + 2 > (int)sizeof number;
    if (!overflow) {
      if (r->sign < 0) number[len++] = '-';
      for (int k = start; k < i; k++) number[len++] = text[k] == ',' ? '.' : text[k];
      number[len] = '\0';
    }
    if (overflow || !util_scan_float(number, &v)) {
      r->too_long = 1;
      v = 0;
    }
  }
  if (r->point < 0 && pm == 3 && f->scale > 0) v /= static_cast<float>(f->scale);
  if (r->point < 0 && pm == 4) r->missing_dot = 1;
  r->value = v;
  return 1;
}
