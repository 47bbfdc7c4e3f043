// An Xvfb server of the test's own (1280 x 1024 x 24) on a free display
// number, stopped with the test; display stays empty, and why says why, when
// the server is missing or does not start. With a window manager, twm runs on
// it (the test waits, a bounded time, until it manages the screen); extra
// arguments go to the server (e.g. "-extension", "MIT-SHM").
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

// Whether a window manager holds the screen's redirection (xvfb_wm.cpp).
bool test_x_has_wm(const std::string& display);

struct TestXvfb {
  pid_t pid = -1, wm_pid = -1;
  std::string display;
  std::string twmrc;
  std::string why;
  bool wm_failed = false;  // the server ran, the manager did not: a failure, not a skip
  explicit TestXvfb(bool wm = false, std::vector<std::string> extra = {}) {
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
      prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives a test that died
      close(fds[0]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      dup2(null, 2);
      std::string fd = std::to_string(fds[1]);
      std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
      args.insert(args.end(), extra.begin(), extra.end());
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(exe.c_str(), argv.data());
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
    if (wm) start_wm();
  }
  void start_wm() {
    const char* twm = "/usr/bin/twm";
    if (access(twm, X_OK) != 0) {
      why = "twm is not installed (package twm)";
      stop();
      return;
    }
    // Its own settings: the fonts of its default ones may be missing (it
    // then exits), "fixed" never is; windows never wait to be placed by hand.
    twmrc = "/tmp/korvel-twmrc-" + std::to_string(getpid()) + "-" + display.substr(1);
    if (FILE* f = fopen(twmrc.c_str(), "w")) {
      fputs("TitleFont \"fixed\"\nResizeFont \"fixed\"\nMenuFont \"fixed\"\nIconFont \"fixed\"\n"
            "IconManagerFont \"fixed\"\nRandomPlacement\nNoGrabServer\n",
            f);
      fclose(f);
    }
    // Fifteen seconds at most for the manager to take the screen; one that
    // died starting (a busy server refusing it) is started again.
    for (int tries = 0; tries < 3; tries++) {
      wm_pid = fork();
      if (wm_pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("LC_ALL", "C", 1);
        execl(twm, "twm", "-f", twmrc.c_str(), (char*)nullptr);
        _exit(127);
      }
      for (int i = 0; i < 100; i++) {
        if (test_x_has_wm(display)) return;
        int status;
        if (waitpid(wm_pid, &status, WNOHANG) == wm_pid) {
          wm_pid = -1;
          break;
        }
        usleep(50000);
      }
    }
    why = "twm did not take the screen";
    wm_failed = true;
    stop();
  }
  void stop() {
    for (pid_t* p : {&wm_pid, &pid})
      if (*p > 0) {
        // A server or manager that does not end on TERM within 3 s (twm
        // tidying up while a client still holds a grab) is killed: a test
        // never waits on it.
        kill(*p, SIGTERM);
        int status;
        bool gone = false;
        for (int i = 0; i < 60 && !gone; i++) {
          gone = waitpid(*p, &status, WNOHANG) == *p;
          if (!gone) usleep(50000);
        }
        if (!gone) {
          kill(*p, SIGKILL);
          waitpid(*p, &status, 0);
        }
        *p = -1;
      }
    if (!twmrc.empty()) unlink(twmrc.c_str());
    display.clear();
  }
  ~TestXvfb() { stop(); }
};
