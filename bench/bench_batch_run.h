// korvel-batch run as a process on a copy of the demo environment, for the
// benchmarks that time a whole run: the copy, the runs and their counters.
#pragma once
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace bench_batch {

namespace fs = std::filesystem;

// The executable beside this benchmark's build directory.
inline fs::path exe() { return fs::canonical("/proc/self/exe").parent_path().parent_path() / "app" / "korvel-batch"; }

// A temporary directory holding a copy of data/demo as "demo" and an empty
// "t" for the listings; removed with everything in it.
struct Env {
  fs::path dir;
  explicit Env(const char* name) {
    std::string tmpl = std::string("/tmp/") + name + "-XXXXXX";
    dir = mkdtemp(tmpl.data());
    fs::copy(fs::path(KORVEL_SOURCE_DIR) / "data" / "demo", dir / "demo", fs::copy_options::recursive);
    fs::create_directory(dir / "t");
  }
  ~Env() { fs::remove_all(dir); }
  fs::path root() const { return dir / "demo"; }
};

// A generated APT program of that many statements: PARTNO, then GOTO moves
// with a FEDRAT every tenth statement, each through its demo macro.
inline void write_apt(const fs::path& path, long statements) {
  std::ofstream apt(path);
  apt << "PARTNO/BENCH\n";
  for (long i = 1; i < statements; i++) {
    if (i % 10 == 0)
      apt << "FEDRAT/IPM," << 100 + i % 900 << "\n";
    else
      apt << "GOTO/" << (i % 500) * 0.1 << "," << (i % 300) * 0.25 << ",-" << (i % 7) << ".5\n";
  }
}

// The processor seconds (user and system) a child used.
inline double cpu_seconds(const struct rusage& ru) {
  return (double)ru.ru_utime.tv_sec + (double)ru.ru_utime.tv_usec * 1e-6 + (double)ru.ru_stime.tv_sec +
         (double)ru.ru_stime.tv_usec * 1e-6;
}

// korvel-batch run once on the configuration config of the copy, its output
// thrown away; the wait status, and the child's usage in ru.
inline int spawn_once(const Env& env, const char* config, struct rusage* ru) {
  fs::path program = exe();
  fs::path root = env.root();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(root.c_str()) != 0) _exit(127);
    setenv("TMX", root.c_str(), 1);
    setenv("TMX_US", "1", 1);
    setenv("TMPDIR", (env.dir / "t").c_str(), 1);
    if (!freopen("/dev/null", "w", stdout)) _exit(127);
    execl(program.c_str(), program.c_str(), config, (char*)nullptr);
    _exit(127);
  }
  int status = 0;
  *ru = {};
  wait4(pid, &status, 0, ru);
  return status;
}

// True when the run ended with exit code 0; cpu, when given, gets the
// processor seconds of the run.
inline bool run_once(const Env& env, const char* config, double* cpu = nullptr) {
  struct rusage ru;
  int status = spawn_once(env, config, &ru);
  if (cpu) *cpu = cpu_seconds(ru);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs the configuration config of the copy once per iteration; the tape
// (below the copy) must come out at least 10 bytes a statement. Counters:
// statements per second, tape bytes, peak resident memory of a run.
inline void run(benchmark::State& state, const Env& env, const char* config, const fs::path& tape,
                long statements) {
  fs::path root = env.root();
  long peak_kb = 0;
  for (auto _ : state) {
    struct rusage ru;
    int status = spawn_once(env, config, &ru);
    std::error_code missing;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        fs::file_size(root / tape, missing) < (uintmax_t)statements * 10) {
      state.SkipWithError("korvel-batch failed");
      break;
    }
    if (ru.ru_maxrss > peak_kb) peak_kb = ru.ru_maxrss;
  }
  std::error_code ec;
  uintmax_t size = fs::file_size(root / tape, ec);
  state.counters["tape_bytes"] = ec ? 0.0 : (double)size;
  state.counters["statements_per_s"] =
      benchmark::Counter((double)statements * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak_rss_MB"] = peak_kb / 1024.0;
}

}  // namespace bench_batch
