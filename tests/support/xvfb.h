// An Xvfb server of the test's own (1280 x 1024 x 24) on a free display
// number, stopped with the test; display stays empty, and why says why, when
// the server is missing or does not start.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

struct TestXvfb {
  pid_t pid = -1;
  std::string display;
  std::string why;
  TestXvfb() {
    const char* paths[] = {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"};
    std::string exe;
    for (const char* p : paths)
      if (access(p, X_OK) == 0) exe = p;
    if (exe.empty()) {
      why = "Xvfb is not installed (package xvfb)";
      return;
    }
    int fds[2];
    if (pipe(fds) != 0) {
      why = "no pipe";
      return;
    }
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      std::string fd = std::to_string(fds[1]);
      execl(exe.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
            (char*)nullptr);
      _exit(127);
    }
    close(fds[1]);
    std::string num;
    pollfd p{fds[0], POLLIN, 0};
    // The server writes its display number once it accepts connections.
    while (poll(&p, 1, 15000) > 0) {
      char c;
      if (read(fds[0], &c, 1) != 1) break;
      if (c == '\n') break;
      num += c;
    }
    close(fds[0]);
    if (num.empty()) {
      why = "Xvfb did not start";
      stop();
      return;
    }
    display = ":" + num;
  }
  void stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      int status;
      waitpid(pid, &status, 0);
      pid = -1;
    }
  }
  ~TestXvfb() { stop(); }
};
