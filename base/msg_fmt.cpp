#include <cstdio>
#include <cstring>

#include "base/msg.h"
#include "base/msg_hooks.h"

namespace {

// A message longer than the buffer is cut there on purpose: every text here is
// bounded, and gcc's warning that it may be cut is the intended behaviour.
#pragma GCC diagnostic ignored "-Wformat-truncation"

// Formats into a temporary first: the message text may itself be msg_buffer
// (a missing key), and so may any argument.
template <typename... Args>
char* format_into_buffer(const char* fmt, Args... args) {
  char tmp[sizeof msg_buffer];
  std::snprintf(tmp, sizeof tmp, fmt, args...);
  std::memcpy(msg_buffer, tmp, sizeof tmp);
  return msg_buffer;
}

// A bounded copy of an argument, taken before the lookup can overwrite it.
struct Arg {
  char text[sizeof msg_buffer];
  explicit Arg(const char* s) {
    std::snprintf(text, sizeof text, "%s", s ? s : "");
  }
};

}  // namespace

char* msg_fmt_long(int group, int index, long value) {
  return format_into_buffer("%s : %ld", msg_text(group, index), value);
}

char* msg_fmt_float(int group, int index, float value) {
  return format_into_buffer("%s : %.4f", msg_text(group, index), static_cast<double>(value));
}

char* msg_fmt_str(int group, int index, char* text) {
  if (text) {
    std::size_t n = std::strlen(text);
    for (std::size_t i = 0; i < n; i++)
      if (text[i] == '\r' || text[i] == '\n') text[i] = '\0';
  }
  Arg a(text);
  return format_into_buffer("%s : %s", msg_text(group, index), a.text);
}

char* msg_fmt_str(int group, int index, const char* text) {
  Arg a(text);
  a.text[std::strcspn(a.text, "\r\n")] = '\0';
  return format_into_buffer("%s : %s", msg_text(group, index), a.text);
}

char* msg_fmt_str(int group, int index, decltype(nullptr)) {
  return msg_fmt_str(group, index, static_cast<const char*>(""));
}

char* msg_fmt_macro(int group, int index, const char* text, const char* macro) {
  Arg a(text);
  Arg m(macro);
  return format_into_buffer("%s : %s macro %s", msg_text(group, index), a.text, m.text);
}

void msg_trace(const char* text) {
  if (void (*write)(const char*) = msg_trace_hook()) write(text ? text : "");
}
