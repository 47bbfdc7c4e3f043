#include "startup/batch_progress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/fs.h"
#include "base/msg_hooks.h"
#include "base/msg_own.h"
#include "base/ui_progress.h"

namespace {

constexpr int kBarMost = 30;    // cells of the bar on a wide terminal
constexpr int kBarLeast = 10;   // below this the bar says nothing
constexpr int kColumnsDefault = 80;

int g_fd = -1;
bool g_shown = false;
std::string g_title;
int g_value = 0;

int columns() {
  struct winsize ws = {};
  if (::ioctl(g_fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
  return kColumnsDefault;
}

void put(const std::string& s) {
  const char* p = s.data();
  size_t left = s.size();
  while (left > 0) {
    ssize_t n = ::write(g_fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;   // a terminal gone: the run goes on without its bar
    p += n;
    left -= static_cast<size_t>(n);
  }
}

void draw() {
  // A run sent to the background leaves the terminal to the user's shell.
  if (::tcgetpgrp(g_fd) != ::getpgrp()) return;
  put("\r" + batch_progress_line(g_title.c_str(), g_value, columns()) + "\033[K");
  g_shown = true;
}

void show(const char* title, int value) {
  g_title = title ? title : "";
  g_value = value;
  draw();
}

int window_open(const char* title) {
  show(fs_native_path(title ? title : "").c_str(), 0);
  return -1;   // no toolkit window
}
int window_poll() { return 0; }   // Ctrl-C comes as the signal
void window_set(int value) {
  g_value = value;
  draw();
}
void window_close() { batch_progress_clear(); }

const char* loop_title(int mode) {
  switch (mode) {
    case 2: return msg_own("startup.bar_machining");
    case 3: return msg_own("startup.bar_collisions");
    case 4: return msg_own("startup.bar_reference");
    case 5: return msg_own("startup.bar_comparison");
    default: return msg_own("startup.bar_replay");
  }
}

void loop_step(int mode, int value) {
  if (value < 0) batch_progress_clear();
  else show(loop_title(mode), value);
}

// The lines written while a bar is shown take its place, and the bar comes
// back below them: the bytes on the streams are those of the default.
void line_over_bar(FILE* stream, const char* text) {
  bool shown = g_shown;
  batch_progress_clear();
  std::fputs(text, stream);
  std::fputc('\n', stream);
  std::fflush(stream);
  if (shown) draw();
}
void status_line(const char* text) { line_over_bar(stdout, text); }
void error_box(const char* text) { line_over_bar(stderr, text); }

}  // namespace

std::string batch_progress_line(const char* title, int value, int columns) {
  if (value < 0) value = 0;
  if (value > 100) value = 100;
  char percent[8];
  std::snprintf(percent, sizeof percent, "%3d%%", value);
  int room = columns - 1;
  std::string t = title ? title : "";
  // title, blank, [bar], blank, percentage
  const int fixed = 4 + static_cast<int>(std::strlen(percent));
  if (room < fixed + kBarLeast) return room >= 4 ? std::string(percent) : std::string();
  int bar = room - fixed - static_cast<int>(t.size());
  if (bar > kBarMost) bar = kBarMost;
  if (bar < kBarLeast) {
    bar = kBarLeast;
    int keep = room - fixed - bar;
    if (keep <= 3) t.clear();
    else t = "..." + t.substr(t.size() - static_cast<size_t>(keep - 3));
  }
  int full = value * bar / 100;
  std::string line = t;
  line += t.empty() ? "[" : " [";
  line.append(static_cast<size_t>(full), '#');
  line.append(static_cast<size_t>(bar - full), '.');
  line += "] ";
  line += percent;
  return line;
}

int batch_progress_install(int fd) {
  if (!::isatty(fd)) return 0;
  g_fd = fd;
  static const UI_PROGRESS_WINDOW window = {window_open, window_poll, window_set, window_close};
  ui_progress_set_window(&window);
  ui_hook_progress_step(loop_step);
  msg_hook_status(status_line);
  msg_hook_error_box(error_box);
  return 1;
}

void batch_progress_clear() {
  if (!g_shown) return;
  put("\r\033[K");
  g_shown = false;
}
