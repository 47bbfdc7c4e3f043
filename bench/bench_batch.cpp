// korvel-batch as a whole: a generated APT program of 200,000 statements
// (GOTO and FEDRAT, each through its macro) written to an NC tape, run as a
// process on a copy of the demo environment. Reports statements per second
// and the peak resident memory of the run.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kStatements = 200000;

// The demo environment of the source tree, the executable beside this
// benchmark's build directory.
fs::path source_dir() { return fs::path(KORVEL_SOURCE_DIR); }
fs::path batch_exe() { return fs::canonical("/proc/self/exe").parent_path().parent_path() / "app" / "korvel-batch"; }

struct Env {
  fs::path dir;
  Env() {
    char tmpl[] = "/tmp/korvel-bench-XXXXXX";
    dir = mkdtemp(tmpl);
    fs::copy(source_dir() / "data" / "demo", dir / "demo", fs::copy_options::recursive);
    std::ofstream apt(dir / "demo" / "apt" / "bench.apt");
    apt << "PARTNO/BENCH\n";
    for (int i = 1; i < kStatements; i++) {
      if (i % 10 == 0)
        apt << "FEDRAT/IPM," << 100 + i % 900 << "\n";
      else
        apt << "GOTO/" << (i % 500) * 0.1 << "," << (i % 300) * 0.25 << ",-" << (i % 7) << ".5\n";
    }
    std::ofstream cnf(dir / "demo" / "config" / "bench.cnf");
    cnf << "FICHIER= 0 2 0 0 apt\\bench.apt (A)\n";
    fs::create_directory(dir / "t");
  }
  ~Env() { fs::remove_all(dir); }
};

void BM_BatchRun(benchmark::State& state) {
  Env env;
  fs::path exe = batch_exe();
  fs::path root = env.dir / "demo";
  long peak_kb = 0;
  for (auto _ : state) {
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(root.c_str()) != 0) _exit(127);
      setenv("TMX", root.c_str(), 1);
      setenv("TMX_US", "1", 1);
      setenv("TMPDIR", (env.dir / "t").c_str(), 1);
      if (!freopen("/dev/null", "w", stdout)) _exit(127);
      execl(exe.c_str(), exe.c_str(), "bench", (char*)nullptr);
      _exit(127);
    }
    int status = 0;
    struct rusage ru = {};
    wait4(pid, &status, 0, &ru);
    std::error_code missing;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        fs::file_size(root / "apt" / "demo.nc", missing) < (uintmax_t)kStatements * 10) {
      state.SkipWithError("korvel-batch failed");
      break;
    }
    if (ru.ru_maxrss > peak_kb) peak_kb = ru.ru_maxrss;
  }
  std::error_code ec;
  uintmax_t size = fs::file_size(root / "apt" / "demo.nc", ec);
  state.counters["tape_bytes"] = ec ? 0.0 : (double)size;
  state.counters["statements_per_s"] =
      benchmark::Counter((double)kStatements * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak_rss_MB"] = peak_kb / 1024.0;
}
BENCHMARK(BM_BatchRun)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
