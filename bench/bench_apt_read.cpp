// Reading an APT source into statements: 200,000 statements (moves, feeds and
// comments) read line by line and parsed into ACTIONs; and the main road's
// moves and feeds read as an APT level reads them (action_read_apt: read,
// parsed, no channel recording the links).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "base/fs.h"
#include "base/main_settings.h"
#include "base/msg.h"
#include "base/simul.h"
#include "kernel/lang/action.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/lang/macro.h"
#include "kernel/run/trait_read.h"
#include "tests/support/grammar_machine.h"

namespace {

constexpr int kStatements = 200000;

struct Fixture {
  std::string dir;
  std::string apt;
  std::string road;
  CN* cn = nullptr;
};

void write(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// Builds the files and the machine on the first call and hands the same ones to both benchmarks
// afterwards. They call it ahead of their loops, so none of this work is timed.
Fixture& fixture() {
  static Fixture fx = [] {
    Fixture x;
    char tmpl[] = "/tmp/bench_apt_readXXXXXX";
    // mkdtemp writes the final name over the X's, hence the writable array.
    x.dir = mkdtemp(tmpl);
    write(x.dir + "/major", "TESTIF 20001\n");
    write(x.dir + "/minor", "SLOW 20501\n");
    write(x.dir + "/grammar", "FEDRAT/IPM,VALUE\nFEDRAT/IPR,VALUE\n");
    std::string text;
    // The longest line, such as "GOTO/124.875,-166.000,0.160" with its line feed, has 28
    // characters, so the text never outgrows this reserve.
    text.reserve(kStatements * 28);
    char line[96];
    for (int i = 0; i < kStatements; i++) {
      // Each run of 20 lines holds one comment (at 0), two feeds (at 5 and 15) and 17 moves.
      if (i % 20 == 0)
        std::snprintf(line, sizeof line, "$$ PASS %d\n", i / 20);
      else if (i % 10 == 5)
        std::snprintf(line, sizeof line, "FEDRAT/IPM,%d\n", 100 + i % 7);
      else
        std::snprintf(line, sizeof line, "GOTO/%.3f,%.3f,%.3f\n", (i % 1000) * 0.125, (i % 333) * -0.5,
                      (i % 17) * 0.01);
      text += line;
    }
    x.apt = x.dir + "/part.apt";
    write(x.apt, text);
    // The road's program (as tools make it): a FEDRAT every tenth line.
    text.clear();
    text += "PARTNO/BENCH\n";
    for (int i = 1; i < kStatements; i++) {
      if (i % 10 == 0)
        std::snprintf(line, sizeof line, "FEDRAT/IPM,%d\n", 100 + i % 900);
      else
        std::snprintf(line, sizeof line, "GOTO/%g,%g,-%d.5\n", (i % 500) * 0.1, (i % 300) * 0.25, i % 7);
      text += line;
    }
    x.road = x.dir + "/road.apt";
    write(x.road, text);
    // Comes after the major, minor and grammar files are written, since it is given their
    // directory.
    x.cn = grammar_machine("BENCH", (x.dir + "/").c_str(), nullptr, true);
    macro_bind_args(x.cn, &x.cn->vars);
    return x;
  }();
  return fx;
}

void BM_AptRead(benchmark::State& state) {
  Fixture& fx = fixture();
  char statement[TRAIT_STATEMENT_SIZE], label[TRAIT_LABEL_SIZE], comment[TRAIT_STATEMENT_SIZE];
  long statements = 0;
  // One iteration is a whole pass over the file: it is opened again and the position and line
  // counters start afresh, so the time shown is for all the statements together.
  for (auto _ : state) {
    FILE* f = fs_fopen(fx.apt.c_str(), "rb");
    long position = 0;
    int32_t new_line = 1, lines = 0;
    while (!trait_lire_instruction(f, statement, label, comment, &position, &new_line, &lines)) {
      ACTION* a = action_stack(0);
      action_apt_statement(fx.cn, a, statement, comment);
      // Keeps the parsed result in use, so that the compiler cannot drop work whose outcome nobody
      // reads.
      benchmark::DoNotOptimize(a->slot_count);
      statements++;
    }
    std::fclose(f);
  }
  // The count runs over all iterations, and kIsRate divides it by the total measured time.
  state.counters["statements/s"] = benchmark::Counter((double)statements, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AptRead)->Unit(benchmark::kMillisecond);

void BM_AptReadLevel(benchmark::State& state) {
  Fixture& fx = fixture();
  char text[TRAIT_STATEMENT_SIZE];
  long statements = 0;
  for (auto _ : state) {
    FILE* f = fs_fopen(fx.road.c_str(), "rb");
    long position = 0;
    int32_t new_line = 1, lines = 0;
    for (;;) {
      // Unlike BM_AptRead, reading and parsing happen in the single call below, whose nonzero
      // result ends the pass.
      ACTION* a = action_stack(0);
      if (action_read_apt(fx.cn, f, 0, &position, &new_line, &lines, text, a)) break;
      benchmark::DoNotOptimize(a->slot_count);
      statements++;
    }
    std::fclose(f);
  }
  state.counters["statements/s"] = benchmark::Counter((double)statements, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AptReadLevel)->Unit(benchmark::kMillisecond);

}  // namespace
