// korvel-batch on a terminal: the progress bar on standard error (never on
// a pipe), Ctrl-C typed on the terminal, and the tape's last line kept on
// every way the program ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/msg.h"
#include "kernel/motion/majeur.h"
#include "startup/batch_progress.h"
#include "tests/support/tmpdir.h"

namespace fs = std::filesystem;

namespace {

TEST(BatchProgressLine, FitsTheTerminalAndShowsThePosition) {
  struct Case {
    const char* title;
    int value, columns;
    const char* line;
  };
  const Case cases[] = {
      {"apt/demo.apt", 45, 80, "apt/demo.apt [#############.................]  45%"},
      {"apt/demo.apt", 0, 80, "apt/demo.apt [..............................]   0%"},
      {"apt/demo.apt", 140, 80, "apt/demo.apt [##############################] 100%"},
      {"apt/demo.apt", -3, 80, "apt/demo.apt [..............................]   0%"},
      // The bar gives way to the title down to 10 cells, then the title
      // loses its start.
      {"apt/demo.apt", 50, 35, "apt/demo.apt [#######.......]  50%"},
      {"/a/long/directory/part.apt", 50, 40, "...directory/part.apt [#####.....]  50%"},
      {"/a/long/directory/part.apt", 50, 30, "...part.apt [#####.....]  50%"},
      {"part.apt", 50, 21, "[#####.....]  50%"},
      {"part.apt", 50, 12, " 50%"},
      {"part.apt", 50, 4, ""},
  };
  for (const Case& c : cases) {
    std::string line = batch_progress_line(c.title, c.value, c.columns);
    EXPECT_EQ(line, c.line) << c.title << " " << c.value << " " << c.columns;
  }
  // Whatever the width, the line never reaches the last column.
  for (int columns = 1; columns < 120; columns++)
    EXPECT_LT(batch_progress_line("apt/some/part/program.apt", 37, columns).size(), (size_t)columns)
        << columns;
}

struct Output {
  int code = -1;     // exit code, -1 when killed
  int signal = 0;    // the signal that killed it
  std::string out;   // standard output
  std::string err;   // standard error (the terminal's output when on one)
};

class BatchTerminal : public ::testing::Test {
 protected:
  TestTmpDir tmp;
  std::string env, temp;

  void SetUp() override {
    env = tmp / "demo";
    temp = tmp / "t";
    fs::copy(KORVEL_SOURCE_DIR "/data/demo", env, fs::copy_options::recursive);
    fs::remove(env + "/apt/demo.nc");
    fs::create_directory(temp);
  }

  void child_setup() {
    if (chdir(env.c_str()) != 0) _exit(127);
    setenv("TMX", env.c_str(), 1);
    setenv("TMX_US", "1", 1);
    setenv("TMPDIR", temp.c_str(), 1);
    unsetenv("TMX_DATA");
  }

  [[noreturn]] void exec(const std::vector<std::string>& words) {
    std::vector<std::string> copy = words;
    std::string exe = KORVEL_BUILD_DIR "/app/korvel-batch";
    std::vector<char*> argv{exe.data()};
    for (std::string& w : copy) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }

  // Runs korvel-batch with standard error on a terminal of its own (it is
  // the controlling terminal: Ctrl-C typed there interrupts it) or, with
  // tty false, on a pipe; standard output always goes to a pipe. `typed`
  // sees the standard error read so far and returns what to type.
  Output run(const std::vector<std::string>& words, bool tty,
             const std::function<std::string(const std::string&)>& typed = nullptr) {
    int out[2], err[2] = {-1, -1};
    if (pipe(out) != 0 || (!tty && pipe(err) != 0)) return {};
    int master = -1;
    pid_t pid;
    if (tty) {
      struct winsize ws = {};
      ws.ws_col = 80;
      ws.ws_row = 24;
      pid = forkpty(&master, nullptr, nullptr, &ws);
    } else {
      pid = fork();
    }
    if (pid == 0) {
      dup2(out[1], 1);
      if (!tty) dup2(err[1], 2);
      close(out[0]);
      close(out[1]);
      if (!tty) {
        close(err[0]);
        close(err[1]);
      }
      child_setup();
      exec(words);
    }
    close(out[1]);
    if (!tty) close(err[1]);
    int err_fd = tty ? master : err[0];
    Output r;
    bool out_open = true, err_open = true;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while ((out_open || err_open) && std::chrono::steady_clock::now() < until) {
      struct pollfd p[2] = {{out[0], POLLIN, 0}, {err_fd, POLLIN, 0}};
      if (::poll(p, 2, 100) < 0) continue;
      char buf[4096];
      if (out_open && (p[0].revents & (POLLIN | POLLHUP))) {
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n > 0) r.out.append(buf, (size_t)n);
        else out_open = false;
      }
      if (err_open && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) {
        ssize_t n = read(err_fd, buf, sizeof buf);
        // The terminal reads EIO once the child's side is closed.
        if (n > 0) r.err.append(buf, (size_t)n);
        else err_open = false;
      }
      if (typed && tty) {
        std::string keys = typed(r.err);
        if (!keys.empty() && write(master, keys.data(), keys.size()) < 0) keys.clear();
      }
    }
    close(out[0]);
    close(err_fd);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) r.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    return r;
  }

  // The demo's GOTO macro first writes a mark, then counts `count` times
  // before it writes its block: a stop that would cut it short leaves a
  // mark alone on the tape.
  void slow_program(int count, int moves) {
    ASSERT_TRUE(test_write_file(env + "/macro/GOTO",
                                "WRITEF/'(MOVE)'\nLOOP(I,1,1," + std::to_string(count) +
                                    ")\nA = I * 2\nENDLOOP\n" + test_read_file(env + "/macro/GOTO")));
    std::string text = "PARTNO/SLOW\nFEDRAT/IPM,500\n";
    for (int i = 0; i < moves; i++) text += "GOTO/" + std::to_string(i) + ",1,-1\n";
    ASSERT_TRUE(test_write_file(env + "/apt/slow.apt", text));
    ASSERT_TRUE(test_write_file(env + "/config/slow.cnf", "FICHIER= 0 2 0 0 apt\\slow.apt (A)\n"));
  }

  std::string tape() { return test_read_file(env + "/apt/demo.nc"); }
  // A move's mark is on the disk: its macro is counting.
  bool moving() { return tape().find("(MOVE)\n") != std::string::npos; }
};

// What stands on the terminal once the output is done: the text after the
// last carriage return or erase, which is what the user sees of a line.
bool bar_erased_at_end(const std::string& err) {
  size_t last_bar = err.rfind("%\033[K");
  if (last_bar == std::string::npos) return false;
  return err.find("\r\033[K", last_bar) != std::string::npos;
}

TEST_F(BatchTerminal, BarOnTheTerminalAndTheSameStandardOutput) {
  const std::vector<std::string> words = {"--collisions", "--machining", "--compare",
                                          "model/demo_design.stl", "demo"};
  Output piped = run(words, false);
  fs::remove(env + "/apt/demo.nc");
  Output shown = run(words, true);
  EXPECT_EQ(shown.code, piped.code) << shown.err;
  EXPECT_EQ(shown.out, piped.out);
  // Processing of the program and of its tape read back, then each loop
  // with its title; each bar is erased when its operation ends.
  for (const char* bar : {"\rapt/demo.apt [", "\rapt/demo.nc [", "\rCollision check [", "\rMachining [",
                          "\rComparison ["})
    EXPECT_NE(shown.err.find(bar), std::string::npos) << bar;
  EXPECT_TRUE(bar_erased_at_end(shown.err));
  // Nothing of a bar on a pipe: a script reads the same bytes as ever.
  EXPECT_EQ(piped.err.find('\r'), std::string::npos) << piped.err;
  EXPECT_EQ(piped.err.find('\033'), std::string::npos) << piped.err;
  EXPECT_EQ(piped.err.find("apt/demo.apt ["), std::string::npos) << piped.err;
}

TEST_F(BatchTerminal, CtrlCTypedStopsAfterTheMacroWithAWholeTape) {
  const int moves = 40;
  slow_program(100000, moves);
  bool typed = false;
  Output r = run({"slow"}, true, [&](const std::string& err) {
    // Once the bar is up and a move's macro has begun.
    if (typed || err.find("apt/slow.apt [") == std::string::npos || !moving()) return std::string();
    typed = true;
    return std::string("\003");
  });
  ASSERT_TRUE(typed) << r.err;
  EXPECT_EQ(r.code, 130) << r.err;
  EXPECT_NE(r.out.find("Interrupt of processing"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("End of processing"), std::string::npos) << r.out;
  // The bar is gone before the last words are written.
  size_t said = r.err.find("Processing interrupted by the user (Ctrl-C)");
  ASSERT_NE(said, std::string::npos) << r.err;
  EXPECT_NE(r.err.rfind("\r\033[K", said), std::string::npos);
  EXPECT_EQ(r.err.find("%\033[K", said), std::string::npos);
  // The move under way ran its macro to the end, FINI closed the tape.
  std::vector<std::string> lines = test_lines(tape());
  ASSERT_GT(lines.size(), 6u) << tape();
  EXPECT_EQ(lines[0], "%");
  EXPECT_EQ(lines[lines.size() - 2], "M30");
  EXPECT_EQ(lines.back(), "%");
  int marks = 0;
  for (size_t i = 0; i + 1 < lines.size(); i++) {
    if (lines[i] != "(MOVE)") continue;
    marks++;
    EXPECT_EQ(lines[i + 1].rfind("G1 X", 0), 0u) << i << ": " << lines[i + 1];
  }
  EXPECT_GT(marks, 0);
  EXPECT_LT(marks, moves);
}

TEST_F(BatchTerminal, SecondCtrlCEndsAtOnceKeepingEveryWrittenLine) {
  // Each move counts for seconds: both keys come inside one move's
  // macro, which the first key lets run to its end. The keys wait for the
  // mark on the disk, which the tape gets between statements.
  slow_program(3000000, 4);
  int typed = 0;
  Output r = run({"slow"}, true, [&](const std::string& err) {
    if (typed >= 2 || err.find("apt/slow.apt [") == std::string::npos || !moving()) return std::string();
    if (typed == 1) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    typed++;
    return std::string("\003");
  });
  ASSERT_EQ(typed, 2) << r.err;
  EXPECT_EQ(r.signal, SIGINT) << r.code << " " << r.out;
  // INIT's header and the first move's mark reached the disk whole, though
  // the program never closed the tape.
  std::string t = tape();
  ASSERT_FALSE(t.empty());
  EXPECT_EQ(t.back(), '\n');
  std::vector<std::string> lines = test_lines(t);
  ASSERT_GE(lines.size(), 4u) << t;
  EXPECT_EQ(lines[0], "%");
  EXPECT_EQ(lines[1], "(KORVEL DEMO - 3-AXIS MILL)");
  EXPECT_EQ(lines.back(), "(MOVE)") << t;
}

TEST_F(BatchTerminal, CtrlCTypedDuringACollisionReplayEndsItWithCode130) {
  // Long moves to and fro: the replay steps through each of them.
  std::string text = "PARTNO/LONG\nFEDRAT/IPM,500\n";
  for (int i = 0; i < 40000; i++)
    text += "GOTO/" + std::to_string((i % 2) * 200 - 50) + "," + std::to_string((i % 3) * 100 - 50) + ",20\n";
  ASSERT_TRUE(test_write_file(env + "/apt/long.apt", text));
  std::string config = test_read_file(env + "/config/collide.cnf");
  config = config.substr(0, config.find("FICHIER=")) + "FICHIER= 0 2 0 0 apt\\long.apt (A)\n";
  ASSERT_TRUE(test_write_file(env + "/config/long.cnf", config));
  bool typed = false;
  Output r = run({"--collisions", "long"}, true, [&](const std::string& err) {
    if (typed || err.find("\rCollision check [") == std::string::npos) return std::string();
    typed = true;
    return std::string("\003");
  });
  ASSERT_TRUE(typed) << r.err;
  EXPECT_EQ(r.code, 130) << r.out;
  EXPECT_NE(r.err.find("Processing interrupted by the user (Ctrl-C)"), std::string::npos);
  // The listing says the test was interrupted, after the link it reached.
  std::string listing = test_read_file(temp + "/korvel-" + std::to_string(geteuid()) + "/collision.0.1");
  std::vector<std::string> lines = test_lines(listing);
  ASSERT_GE(lines.size(), 2u) << listing;
  EXPECT_NE(lines.back().find("Test Interruption"), std::string::npos) << listing;
}

TEST_F(BatchTerminal, CleanAndErrorEndsCloseTheTapeWithFini) {
  struct Case {
    const char* last;   // the program's last statement
    int code;
  };
  for (const Case c : {Case{"GOTO/4,5,6", 0}, Case{"GOTO/1,2,3,4,5,6,7,8,9,10", 1}}) {
    fs::remove(env + "/apt/demo.nc");
    ASSERT_TRUE(test_write_file(env + "/apt/end.apt",
                                std::string("PARTNO/END\nFEDRAT/IPM,100\nGOTO/1,2,3\n") + c.last + "\n"));
    ASSERT_TRUE(test_write_file(env + "/config/end.cnf", "FICHIER= 0 2 0 0 apt\\end.apt (A)\n"));
    Output r = run({"end"}, false);
    EXPECT_EQ(r.code, c.code) << r.out;
    std::string t = tape();
    ASSERT_FALSE(t.empty()) << c.last;
    EXPECT_EQ(t.back(), '\n');
    std::vector<std::string> lines = test_lines(t);
    ASSERT_GE(lines.size(), 3u) << t;
    EXPECT_EQ(lines[lines.size() - 3], c.code ? "G1 X1. Y2. Z3." : "G1 X4. Y5. Z6.") << t;
    EXPECT_EQ(lines[lines.size() - 2], "M30");
    EXPECT_EQ(lines.back(), "%");
  }
}

// The tape written by the macros, left open when the program ends.
struct TapeEnd : ::testing::Test {
  TestTmpDir tmp;
  std::string path = tmp / "nc/part.nc";
  void write_some() {
    majeur_openw(path.c_str());
    if (!trait_openw) std::_Exit(99);
    majeur_writef("%");
    majeur_writef("G0 X0. Y0.");
    majeur_writef("G1 X10. Y5.");
  }
};

TEST_F(TapeEnd, LastLineOnDiskAfterAFatalErrorOrAKill) {
  struct Case {
    const char* name;
    int how;   // 0 fatal error, 1 killed
  };
  for (const Case c : {Case{"fatal", 0}, Case{"killed", 1}}) {
    std::filesystem::remove(path);
    if (c.how == 0) {
      EXPECT_EXIT(
          {
            write_some();
            msg_fatal("stop");
          },
          ::testing::ExitedWithCode(1), "stop")
          << c.name;
    } else {
      // A killed process runs no code of its own: what reached the disk is
      // the blocks written so far, cut at a line end.
      EXPECT_EXIT(
          {
            write_some();
            for (int i = 0; i < 20000; i++) majeur_writef(("N" + std::to_string(i) + " X1.").c_str());
            std::raise(SIGKILL);
          },
          ::testing::KilledBySignal(SIGKILL), "")
          << c.name;
      std::string all = "%\nG0 X0. Y0.\nG1 X10. Y5.\n";
      for (int i = 0; i < 20000; i++) all += "N" + std::to_string(i) + " X1.\n";
      std::string t = test_read_file(path);
      ASSERT_GT(t.size(), 65536u / 2) << c.name;
      EXPECT_LT(t.size(), all.size()) << "the last lines were still in the program";
      EXPECT_EQ(t.back(), '\n') << "cut inside a line";
      EXPECT_EQ(all.compare(0, t.size(), t), 0) << c.name;
      continue;
    }
    EXPECT_EQ(test_read_file(path), "%\nG0 X0. Y0.\nG1 X10. Y5.\n") << c.name;
  }
}

}  // namespace
