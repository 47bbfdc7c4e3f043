// korvel-batch on a generated binary CL file of 200,000 records (GOTO points
// and FEDRAT words, in IBM blocks of 3228 bytes), each statement through the
// demo's macros to an NC tape, run as a process on a copy of the demo
// environment; the same figure as bench_batch gives for APT source.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kRecords = 200000;

fs::path source_dir() { return fs::path(__FILE__).parent_path().parent_path(); }
fs::path batch_exe() { return fs::canonical("/proc/self/exe").parent_path().parent_path() / "app" / "korvel-batch"; }

// The layout as the CAM systems write it: blocks of 3228 bytes with a 4-byte
// header, segments with their length and flag, words little-endian.
struct ClWriter {
  std::ofstream out;
  std::string block;
  uint32_t seq = 0;
  explicit ClWriter(const fs::path& p) : out(p, std::ios::binary) {}
  static void put16(std::string& s, int v) {
    s += (char)(v & 0xff);
    s += (char)((v >> 8) & 0xff);
  }
  static void put32(std::string& s, uint32_t v) {
    put16(s, (int)(v & 0xffff));
    put16(s, (int)(v >> 16));
  }
  void flush() {
    if (block.empty()) return;
    std::string b;
    put16(b, 4 + (int)block.size());
    put16(b, 0);
    b += block;
    b.resize(3228, '\0');
    out.write(b.data(), (std::streamsize)b.size());
    block.clear();
  }
  void record(uint32_t cls, const std::vector<uint32_t>& words) {
    std::string seg;
    put16(seg, 4 + 4 * (2 + (int)words.size()));
    put16(seg, 0);
    put32(seg, seq++);
    put32(seg, cls);
    for (uint32_t w : words) put32(seg, w);
    if (4 + block.size() + seg.size() > 3228) flush();
    block += seg;
  }
  static uint32_t f(float v) {
    uint32_t w;
    std::memcpy(&w, &v, 4);
    return w;
  }
};

struct Env {
  fs::path dir;
  Env() {
    char tmpl[] = "/tmp/korvel-bench-cl-XXXXXX";
    dir = mkdtemp(tmpl);
    fs::copy(source_dir() / "data" / "demo", dir / "demo", fs::copy_options::recursive);
    {
      ClWriter w(dir / "demo" / "clfile" / "bench.cl");
      w.record(0x4E2F4344u, {0, 0, 0});   // "DC/N"
      for (int i = 1; i < kRecords - 1; i++) {
        if (i % 10 == 0)
          w.record(2000, {1009, 0, 73, ClWriter::f(100.0f + (float)(i % 900)), 0});
        else
          w.record(5000, {5, 0, 0, 0, 0, ClWriter::f((float)(i % 500) * 0.1f), 0,
                          ClWriter::f((float)(i % 300) * 0.25f), 0, ClWriter::f(-0.5f - (float)(i % 7)), 0});
      }
      w.record(14000, {0});
      w.flush();
    }
    std::ofstream cnf(dir / "demo" / "config" / "benchcl.cnf");
    cnf << "FICHIER= 0 1 0 0 clfile\\bench.cl (C)\n";
    fs::create_directory(dir / "t");
  }
  ~Env() { fs::remove_all(dir); }
};

void BM_BatchClRun(benchmark::State& state) {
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
      execl(exe.c_str(), exe.c_str(), "benchcl", (char*)nullptr);
      _exit(127);
    }
    int status = 0;
    struct rusage ru = {};
    wait4(pid, &status, 0, &ru);
    std::error_code missing;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        fs::file_size(root / "clfile" / "demo.nc", missing) < (uintmax_t)kRecords * 10) {
      state.SkipWithError("korvel-batch failed");
      break;
    }
    if (ru.ru_maxrss > peak_kb) peak_kb = ru.ru_maxrss;
  }
  std::error_code ec;
  uintmax_t size = fs::file_size(root / "clfile" / "demo.nc", ec);
  state.counters["tape_bytes"] = ec ? 0.0 : (double)size;
  state.counters["statements_per_s"] =
      benchmark::Counter((double)(kRecords - 2) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peak_rss_MB"] = peak_kb / 1024.0;
}
BENCHMARK(BM_BatchClRun)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
