// A value read back from the text its format writes, as an NC tape holds it.
#include "base/util_num.h"
#include "kernel/post_def.h"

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

int post_format_read_number(const FORMAT* f, const char* text, int i, POST_READ* r) {
  char number[320];
  int len = 0;
  bool overflow = false;
  if (r->sign < 0) number[len++] = '-';
  int pm = f->point_mode;
  bool dot_ok = pm == 1 || pm == 3 || pm == 4 || pm == -1;
  bool comma_ok = pm == 2 || pm == -2;
  int taken = 0;
  r->point = -1;
  while (taken < f->width) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      if (len < (int)sizeof number - 1) number[len++] = c;
      else overflow = true;
    } else if (r->point < 0 && ((c == '.' && dot_ok) || (c == ',' && comma_ok))) {
      r->point = i;
      if (len < (int)sizeof number - 1) number[len++] = '.';
      else overflow = true;
    } else {
      break;
    }
    i++;
    taken++;
  }
  number[len] = '\0';
  r->used = i;
  r->value = 0;
  if (taken == 0) return 0;
  float v = 0;
  // A number text too long to be a float reads as no number.
  if (overflow || !util_scan_float(number, &v)) {
    bool digit = false;
    for (int k = 0; k < len; k++) digit = digit || (number[k] >= '0' && number[k] <= '9');
    r->too_long = digit;
    v = 0;
  }
  if (r->point < 0 && pm == 3 && f->scale > 0) v /= static_cast<float>(f->scale);
  if (r->point < 0 && pm == 4) r->missing_dot = 1;
  r->value = v;
  return 1;
}
