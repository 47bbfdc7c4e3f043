/*
 * Runs korvel as a child process with its own environment and log, asks a window to close through
 * a client message, and collects a child's exit status within a time limit.
 */
#include "tests/support/x_session.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

void test_x_close_by_manager(Display* d, Window w) {
  XEvent cm{};
  cm.xclient.type = ClientMessage;
  cm.xclient.window = w;
  cm.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  cm.xclient.format = 32;
  cm.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  cm.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, 0, &cm);
  // XSendEvent only queues the request; without the flush it could stay in the client's buffer.
  XFlush(d);
}

pid_t test_korvel_start(const std::string& display, const std::string& env, const std::string& temp,
                        const std::string& log, const char* config) {
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test that died
    FILE* f = std::freopen(log.c_str(), "w", stdout);
    if (!f || dup2(fileno(stdout), 2) < 0 || chdir(env.c_str()) != 0) _exit(127);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("TMX", env.c_str(), 1);
    setenv("TMX_US", "1", 1);
    setenv("TMPDIR", temp.c_str(), 1);
    unsetenv("TMX_DATA");
    const std::string exe = KORVEL_BUILD_DIR "/app/korvel";
    execl(exe.c_str(), "korvel", config, (char*)nullptr);
    // Reached only when execl fails; _exit skips the exit handlers inherited from the test
    // process.
    _exit(127);
  }
  return pid;
}

int test_child_wait(pid_t pid, int seconds) {
  int status = 0;
  // Ten polls a second, so 3 seconds allow 30.
  for (int i = 0; i < seconds * 10; i++) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(100000);
  }
  kill(pid, SIGKILL);
  // Reaps the killed child, which would otherwise remain a zombie.
  waitpid(pid, &status, 0);
  return -2;
}
