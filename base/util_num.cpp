#include "base/util_num.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Length of the longest valid decimal real at text (sign included), 0 when none.
int real_extent(const char* text) {
  int i = 0;
  if (text[i] == '+' || text[i] == '-') i++;
  int digits = 0;
  while (is_digit(text[i])) { i++; digits++; }
  if (text[i] == '.') {
    i++;
    while (is_digit(text[i])) { i++; digits++; }
  }
  if (digits == 0) return 0;
  if (text[i] == 'e' || text[i] == 'E') {
    int j = i + 1;
    if (text[j] == '+' || text[j] == '-') j++;
    if (is_digit(text[j])) {
      while (is_digit(text[j])) j++;
      i = j;
    }
  }
  return i;
}

locale_t c_locale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", (locale_t)0);
  return loc;
}

// Converts exactly len characters: the copy keeps strto* from reading on into
// a hexadecimal or "inf" form that the extent has left out.
template <typename T, typename Conv>
bool convert(const char* text, int len, T* out, Conv conv) {
  char small[64];
  std::string big;
  const char* buf;
  if (len < (int)sizeof small) {
    memcpy(small, text, len);
    small[len] = '\0';
    buf = small;
  } else {
    big.assign(text, len);
    buf = big.c_str();
  }
  T v = conv(buf, nullptr, c_locale());
  if (!std::isfinite(v)) return false;
  *out = v;
  return true;
}

}  // namespace

int util_scan_int(const char* text, int* value, int* used) {
  if (used) *used = 0;
  if (!text) return 0;
  int i = 0;
  while (is_space(text[i])) i++;
  bool neg = false;
  if (text[i] == '+' || text[i] == '-') {
    neg = text[i] == '-';
    i++;
  }
  if (!is_digit(text[i])) return 0;
  // Accumulate as a negative number so INT_MIN is reachable without overflow.
  long long acc = 0;
  bool saturated = false;
  while (is_digit(text[i])) {
    if (!saturated) {
      acc = acc * 10 - (text[i] - '0');
      if (acc < (long long)INT_MIN) saturated = true;
    }
    i++;
  }
  int v;
  if (neg) v = saturated ? INT_MIN : (int)acc;
  else v = (saturated || -acc > (long long)INT_MAX) ? INT_MAX : (int)-acc;
  *value = v;
  if (used) *used = i;
  return 1;
}

// fast converts the texts it can at once, the others go to conv.
template <typename T, typename Fast, typename Conv>
static int scan_real(const char* text, T* value, int* used, Fast fast, Conv conv) {
  if (used) *used = 0;
  if (!text) return 0;
  int i = 0;
  while (is_space(text[i])) i++;
  int len = real_extent(text + i);
  if (len == 0) return 0;
  if (!fast(text + i, len, value) && !convert<T>(text + i, len, value, conv)) return 0;
  if (used) *used = i + len;
  return 1;
}

int util_scan_float(const char* text, float* value, int* used) {
  return scan_real<float>(text, value, used, util_plain_decimal, strtof_l);
}

int util_scan_double(const char* text, double* value, int* used) {
  auto none = [](const char*, int, double*) { return false; };
  return scan_real<double>(text, value, used, none, strtod_l);
}
