#include "base/ui_progress.h"

#include <csignal>
#include <string>

namespace {
volatile std::sig_atomic_t g_interrupt = 0;
bool g_open = false;
bool g_reported = false;   // the open progress told its caller to stop
int g_value = 0;
int g_stop = 0;
std::string g_title;
UI_PROGRESS_WINDOW g_window = {nullptr, nullptr, nullptr, nullptr};
}  // namespace

void ui_progress_set_window(const UI_PROGRESS_WINDOW* window) {
  g_window = window ? *window : UI_PROGRESS_WINDOW{nullptr, nullptr, nullptr, nullptr};
}

void ui_progress_open(const char* title) {
  g_open = true;
  g_reported = false;
  g_value = 0;
  g_title = title ? title : "";
  if (g_window.open) g_window.open(g_title.c_str());
}

int ui_progress_poll() {
  if (g_open && g_window.poll && g_window.poll()) {
    g_reported = true;
    return 1;
  }
  if (g_interrupt) {
    if (g_open) g_reported = true;
    return 1;
  }
  return 0;
}

int ui_progress_set(int value) {
  if (g_open) {
    g_value = value < 0 ? 0 : (value > 100 ? 100 : value);
    if (g_window.set) g_window.set(g_value);
  }
  return value;
}

void ui_progress_close() {
  // The run that was told to stop has stopped; a later run starts afresh.
  if (g_reported) g_interrupt = 0;
  if (g_open && g_window.close) g_window.close();
  g_open = false;
  g_reported = false;
  g_value = 0;
}

int ui_progress_is_open() { return g_open ? 1 : 0; }
int ui_progress_value() { return g_open ? g_value : 0; }

int ui_stop_state(int state) {
  if (state >= 0) g_stop = state;
  return g_stop;
}

void ui_progress_on_signal(int sig) {
  if (g_interrupt) {
    // Asked twice before the first was taken: the user wants out now.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    return;
  }
  g_interrupt = 1;
}

void ui_progress_install_signal() {
  struct sigaction sa = {};
  sa.sa_handler = ui_progress_on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, nullptr);
}

int ui_progress_interrupt_pending() { return g_interrupt ? 1 : 0; }
void ui_progress_interrupt_request() { g_interrupt = 1; }

void ui_progress_reset() {
  g_interrupt = 0;
  g_open = false;
  g_reported = false;
  g_value = 0;
  g_stop = 0;
  g_title.clear();
}
