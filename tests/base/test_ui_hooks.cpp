// The engine's door to the front end: each hook does what the program does
// without a window until a front end registers its own, and then reaches it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ui_hooks.h"
#include "base/ui_progress.h"

namespace {

// Checks that the engine's user interface calls do nothing without a front end and reach the
// registered functions once there is one. The fake hooks append a text with their arguments to the
// shared g_calls log, and a test compares the whole log, so order and count matter as well as
// values. Tests clear the log before the part they measure. They also unregister their hooks at
// the end, since registrations outlive a single test.
std::vector<std::string> g_calls;

void status_line(int row, const char* text) { g_calls.push_back("status " + std::to_string(row) + " " + text); }
void toolbar() { g_calls.push_back("toolbar"); }
void redraw(CN* m, const float* position, const float* axes) {
  g_calls.push_back(std::string("redraw ") + (m ? "m" : "-") + (position ? "p" : "-") + (axes ? "a" : "-"));
}
void refit(int dx, int dy) { g_calls.push_back("refit " + std::to_string(dx) + " " + std::to_string(dy)); }
void cursor(int window, int kind) { g_calls.push_back("cursor " + std::to_string(window) + " " + std::to_string(kind)); }
void beep() { g_calls.push_back("beep"); }
void dispatch() { g_calls.push_back("dispatch"); }

void call_all() {
  const float p[3] = {1, 2, 3};
  ui_status_line(2, "line");
  ui_toolbar_refresh();
  // Just the position is non-null, so the log entry "redraw -p-" shows that the three pointers
  // arrive in their own places.
  ecran_redessiner(nullptr, p, nullptr);
  ui_recadrer(4, -5);
  ui_window_cursor(7, 2);
  ui_beep();
  ui_flush_events();
}

TEST(UiHooks, DoNothingUntilRegisteredThenReachTheFrontEnd) {
  g_calls.clear();
  call_all();
  EXPECT_TRUE(g_calls.empty());

  ui_hook_status_line(status_line);
  ui_hook_toolbar_refresh(toolbar);
  ecran_hook_redessiner(redraw);
  ui_hook_recadrer(refit);
  ui_hook_window_cursor(cursor);
  ui_hook_beep(beep);
  ui_set_event_dispatch(dispatch);
  call_all();
  const std::vector<std::string> want = {"status 2 line", "toolbar", "redraw -p-", "refit 4 -5",
                                         "cursor 7 2",    "beep",    "dispatch"};
  EXPECT_EQ(g_calls, want);

  // Null removes a hook again.
  ui_hook_status_line(nullptr);
  ui_hook_toolbar_refresh(nullptr);
  ecran_hook_redessiner(nullptr);
  ui_hook_recadrer(nullptr);
  ui_hook_window_cursor(nullptr);
  ui_hook_beep(nullptr);
  ui_set_event_dispatch(nullptr);
  g_calls.clear();
  call_all();
  EXPECT_TRUE(g_calls.empty());
}

TEST(UiHooks, BusyModeIsKeptUntilChanged) {
  // -1 reads the mode without changing it; other values here set it and return it. The first check
  // needs the mode to be 0 on entry, and the last call puts it back to 0.
  EXPECT_EQ(ui_mode(-1), 0);
  EXPECT_EQ(ui_mode(3), 3);
  EXPECT_EQ(ui_mode(-1), 3);
  EXPECT_EQ(ui_mode(0), 0);
}

int g_stop_asked = 0;
int progress_open(const char* title) {
  g_calls.push_back(std::string("open ") + title);
  // This handle must come back from ui_progress_open and be kept in the progress state.
  return 7;
}
int progress_poll() {
  g_calls.push_back("poll");
  return g_stop_asked;
}
void progress_set(int value) { g_calls.push_back("set " + std::to_string(value)); }
void progress_close() { g_calls.push_back("close"); }

TEST(UiProgress, AWindowFollowsTheRecordAndItsStopEndsTheRun) {
  ui_progress_reset();
  const UI_PROGRESS_WINDOW window = {progress_open, progress_poll, progress_set, progress_close};
  ui_progress_set_window(&window);
  g_calls.clear();
  g_stop_asked = 0;
  EXPECT_EQ(ui_progress_open("demo.apt"), 7);
  EXPECT_EQ(ui_progress_state()->window, 7);
  EXPECT_EQ(ui_progress_poll(), 0);
  // 140 is limited to 100 before it is stored and passed on, so the window's log shows "set 100".
  ui_progress_set(140);
  EXPECT_EQ(ui_progress_value(), 100);
  g_stop_asked = 1;
  EXPECT_EQ(ui_progress_poll(), 1);
  ui_progress_close();
  const std::vector<std::string> want = {"open demo.apt", "poll", "set 100", "poll", "close"};
  EXPECT_EQ(g_calls, want);
  // Nothing open: the window is neither polled nor set, and no stop remains.
  g_calls.clear();
  // g_stop_asked is still 1 here, so an answer of 0 proves that the closed window was not asked.
  EXPECT_EQ(ui_progress_poll(), 0);
  ui_progress_set(50);
  EXPECT_TRUE(g_calls.empty());
  ui_progress_set_window(nullptr);
  ui_progress_reset();
}

}  // namespace
