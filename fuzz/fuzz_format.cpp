// FORMAT number texts: a format from the input's first bytes, a value
// written and read back through the same format, and the rest of the input
// read as a number text.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "kernel/post/post_def.h"
#include "kernel/post/post_format.h"

namespace {

struct Input {
  const uint8_t* data;
  size_t size;
};

int pick(const uint8_t*& d, size_t& n, int lo, int hi) {
  int v = lo + fuzz_choice(d, n, hi - lo + 1);
  return v;
}

void body(void* ctx) {
  Input in = *static_cast<Input*>(ctx);
  FORMAT f;
  post_format_init(&f);
  int sign = pick(in.data, in.size, 0, 2);
  int zero = pick(in.data, in.size, -1, 1);
  int digits = pick(in.data, in.size, -2, 12);
  int point = pick(in.data, in.size, -2, 4);
  int keep = pick(in.data, in.size, 0, 1);
  int decimals = pick(in.data, in.size, -2, 11);
  if (post_format_define(&f, sign, zero, digits, point, keep, decimals) != 0) return;
  float value = 0;
  if (in.size >= sizeof value) {
    std::memcpy(&value, in.data, sizeof value);
    in.data += sizeof value;
    in.size -= sizeof value;
  }
  std::string text;
  post_format_value(&f, value, text);
  POST_READ r;
  post_format_read(&f, text.c_str(), &r);
  std::string rest(reinterpret_cast<const char*>(in.data), in.size);
  POST_READ r2;
  post_format_read(&f, rest.c_str(), &r2);
}

}  // namespace

int fuzz_target_format(const uint8_t* data, size_t size) {
  Input in{data, size};
  fuzz_run(body, &in, nullptr);
  return 0;
}
