// korvel-batch on a generated binary CL file of 200,000 records (GOTO points
// and FEDRAT words, in IBM blocks of 3228 bytes), each statement through the
// demo's macros to an NC tape, run as a process on a copy of the demo
// environment; the same figure as bench_batch gives for APT source.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_batch_run.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRecords = 200000;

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

void BM_BatchClRun(benchmark::State& state) {
  bench_batch::Env env("korvel-bench-cl");
  {
    ClWriter w(env.root() / "clfile" / "bench.cl");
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
    std::ofstream cnf(env.root() / "config" / "benchcl.cnf");
    cnf << "FICHIER= 0 1 0 0 clfile\\bench.cl (C)\n";
  }
  // The header and end records give no statement.
  bench_batch::run(state, env, "benchcl", "clfile/demo.nc", kRecords - 2);
}
BENCHMARK(BM_BatchClRun)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
