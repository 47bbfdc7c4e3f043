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
}  // namespace

void ui_progress_open(const char* title) {
  g_open = true;
  g_reported = false;
  g_value = 0;
  g_title = title ? title : "";
}

int ui_progress_poll() {
  if (g_interrupt) {
    if (g_open) g_reported = true;
    return 1;
  }
  return 0;
}

int ui_progress_set(int value) {
  if (g_open) g_value = value < 0 ? 0 : (value > 100 ? 100 : value);
  return value;
}

void ui_progress_close() {
  // The run that was told to stop has stopped; a later run starts afresh.
  if (g_reported) g_interrupt = 0;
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
