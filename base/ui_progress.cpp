#include "base/ui_progress.h"

#include <csignal>
#include <string>

#include "base/run_report.h"
#include "base/ui_hooks.h"

namespace {
volatile std::sig_atomic_t g_interrupt = 0;
UI_PROGRESS g_state;
std::string g_title;
UI_PROGRESS_WINDOW g_window = {nullptr, nullptr, nullptr, nullptr};
void (*g_stop_hook)(int, int) = nullptr;
void (*g_step_hook)(int, int) = nullptr;
void (*g_hard_stop)() = nullptr;

void step_end() {
  if (g_state.step_mode == 0) return;
  g_state.step_mode = 0;
  g_state.step_value = 0;
  if (g_step_hook) g_step_hook(0, -1);
}
}  // namespace

const UI_PROGRESS* ui_progress_state() { return &g_state; }
const char* ui_progress_title() { return g_state.open ? g_title.c_str() : ""; }

int ui_mode(int value) {
  if (value >= 0) {
    // A loop's position belongs to its mode: it ends with it.
    if (value != g_state.step_mode) step_end();
    g_state.mode = value;
  }
  return g_state.mode;
}

void ui_progress_set_window(const UI_PROGRESS_WINDOW* window) {
  g_window = window ? *window : UI_PROGRESS_WINDOW{nullptr, nullptr, nullptr, nullptr};
}

int ui_progress_open(const char* title) {
  if (g_state.open) ui_progress_close();
  g_state.open = 1;
  g_state.reported = 0;
  g_state.value = 0;
  g_state.window = -1;
  g_title = title ? title : "";
  if (g_window.open) g_state.window = g_window.open(g_title.c_str());
  return g_state.window;
}

int ui_progress_poll() {
  if (g_state.open && g_window.poll && g_window.poll()) {
    g_state.reported = 1;
    return 1;
  }
  if (g_interrupt) {
    if (g_state.open) g_state.reported = 1;
    // Whatever loop it stops, the run was interrupted: korvel-batch's exit
    // code says so for a replay or a machining as for a processing.
    run_report.interrupted = 1;
    return 1;
  }
  return 0;
}

int ui_progress_set(int value) {
  if (g_state.open) {
    g_state.value = value < 0 ? 0 : (value > 100 ? 100 : value);
    if (g_window.set) g_window.set(g_state.value);
  }
  return value;
}

void ui_progress_close() {
  // The run that was told to stop has stopped; a later run starts afresh.
  if (g_state.reported) g_interrupt = 0;
  if (g_state.open && g_window.close) g_window.close();
  g_state.open = 0;
  g_state.window = -1;
  g_state.reported = 0;
  g_state.value = 0;
  g_title.clear();
}

int ui_progress_is_open() { return g_state.open; }
int ui_progress_value() { return g_state.open ? g_state.value : 0; }

int ui_stop_state(int state) {
  if (state >= 0) {
    g_state.stop = state;
    if (g_stop_hook) g_stop_hook(state, state != 0 && g_state.mode == 3 ? 1 : 0);
  }
  return g_state.stop;
}

void ui_hook_stop_state(void (*show)(int run, int collision)) { g_stop_hook = show; }

int ui_progress_step(long done, long total) {
  long v = total > 0 ? (done < 0 ? 0 : done) * 100 / total : 100;
  int value = v > 100 ? 100 : static_cast<int>(v);
  int mode = g_state.mode;
  // Processing has its own progress; an idle mode has no loop to show.
  if (g_state.open || mode == 0) return value;
  if (mode != g_state.step_mode) {
    step_end();
    g_state.step_mode = mode;
    g_state.step_value = value;
    if (g_step_hook) g_step_hook(mode, value);
  } else if (value - g_state.step_value >= 2 || value < g_state.step_value ||
             (value == 100 && g_state.step_value != 100)) {
    // A loop that starts a pass over (a restart marker, the second
    // subtraction of a comparison) shows its position going back.
    g_state.step_value = value;
    if (g_step_hook) g_step_hook(mode, value);
  }
  return value;
}

void ui_hook_progress_step(void (*show)(int mode, int value)) { g_step_hook = show; }

void ui_progress_hook_hard_stop(void (*flush)()) { g_hard_stop = flush; }

void ui_progress_on_signal(int sig) {
  if (g_interrupt) {
    // Asked twice before the first was taken: the user wants out now.
    if (g_hard_stop) g_hard_stop();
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
  g_state = UI_PROGRESS{};
  g_title.clear();
}
