// korvel-batch on a generated binary CL file of 200,000 records (GOTO points
// and FEDRAT words, in IBM blocks of 3228 bytes), each statement through the
// demo's macros to an NC tape, run as a process on a copy of the demo
// environment; the same figure as bench_batch gives for APT source. Then the
// reader alone on the same file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/main_settings.h"
#include "base/simul.h"
#include "bench/bench_batch_run.h"
#include "kernel/lang/action.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/lang/macro.h"
#include "kernel/run/trait.h"
#include "tests/support/grammar_machine.h"
#include "ui/ui_message.h"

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

// The benchmark's program: a header, GOTO points with a FEDRAT every tenth
// record, the end record.
void write_program(const fs::path& path) {
  ClWriter w(path);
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

void BM_BatchClRun(benchmark::State& state) {
  bench_batch::Env env("korvel-bench-cl");
  write_program(env.root() / "clfile" / "bench.cl");
  {
    std::ofstream cnf(env.root() / "config" / "benchcl.cnf");
    cnf << "FICHIER= 0 1 0 0 clfile\\bench.cl (C)\n";
  }
  // The header and end records give no statement.
  bench_batch::run(state, env, "benchcl", "clfile/demo.nc", kRecords - 2);
}
BENCHMARK(BM_BatchClRun)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The reader alone: the same file decoded into statements in this process,
// on a machine with the demo grammar, without macros or recording.
void BM_ClRead(benchmark::State& state) {
  bench_batch::Env env("korvel-bench-clread");
  fs::path file = env.root() / "clfile" / "bench.cl";
  write_program(file);
  std::string root = env.root().string() + "/";
  CN* cn = grammar_machine("BENCH", root.c_str(), nullptr, true);
  macro_bind_args(cn, &cn->vars);
  ui_message_set_status_bar([](const char*) {});
  long statements = 0;
  for (auto _ : state) {
    if (!trait_ouvrir(TRAIT_KIND_CL, file.c_str(), nullptr, nullptr)) {
      state.SkipWithError("cannot open the CL file");
      break;
    }
    while (trait_niveau() > 0) trait_fermer(nullptr);   // INIT has no macro here
    while (trait_niveau() == 0) {
      ACTION* a = action_read_next();
      benchmark::DoNotOptimize(a->slot_count);
      statements++;
    }
  }
  state.counters["statements/s"] = benchmark::Counter((double)statements, benchmark::Counter::kIsRate);
  ui_message_set_status_bar(nullptr);
  mach_cn_free_all();
  action_store_free();
  simul_clear_all();
}
BENCHMARK(BM_ClRead)->Unit(benchmark::kMillisecond);
}  // namespace
