// What the X11 sessions share: the window manager's close sent to a window,
// korvel started on a display in an environment of the test's, and a child
// waited for a bounded time.
#pragma once
#include <X11/Xlib.h>
#include <sys/types.h>

#include <string>

// WM_DELETE_WINDOW, as a window manager sends it when its close is chosen.
void test_x_close_by_manager(Display* d, Window w);

// korvel on `display` in the environment `env` (its working directory and
// TMX), temporary files in `temp`, standard output and error to `log`,
// with the configuration `config`; -1 when it cannot be started.
pid_t test_korvel_start(const std::string& display, const std::string& env, const std::string& temp,
                        const std::string& log, const char* config);

// The child's exit code; -1 when a signal ended it, -2 when it was still
// running after `seconds` (it is killed then).
int test_child_wait(pid_t pid, int seconds);
