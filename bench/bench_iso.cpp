// Running an NC tape: 200,000 blocks of G1 X Y Z moves with a feed change
// every 1,000 blocks (and a tape of G1, G2 and G3 moves in turn), decoded, applied to the state and dispatched as
// statements by the run of a file, every block linked in the recorded
// program. Reports blocks per second and the peak heap per block.
#include <benchmark/benchmark.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/main_settings.h"
#include "base/msg.h"
#include "base/simul.h"
#include "kernel/machine/mach.h"
#include "kernel/run/trait.h"
#include "kernel/record/tlien_store.h"
#include "kernel/record/trajet.h"
#include "kernel/record/trec_pack.h"
#include "ui/ui_message.h"

// Heap in use and its peak, counted by the global allocation functions.
namespace {
std::size_t g_in_use = 0, g_peak = 0;
constexpr std::size_t kHeader = 16;
}  // namespace

// Not inlined: the compiler would then pair the malloc and free it sees
// across them and warn about the header arithmetic.
__attribute__((noinline)) void* operator new(std::size_t n) {
  void* p = std::malloc(n + kHeader);
  if (!p) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = n;
  g_in_use += n;
  if (g_in_use > g_peak) g_peak = g_in_use;
  return static_cast<char*>(p) + kHeader;
}
__attribute__((noinline)) void operator delete(void* p) noexcept {
  if (!p) return;
  char* base = static_cast<char*>(p) - kHeader;
  g_in_use -= *reinterpret_cast<std::size_t*>(base);
  std::free(base);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

constexpr int kBlocks = 200000;

void write(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

struct Fixture {
  std::string dir, tape, arcs;
};

Fixture& fixture() {
  static Fixture fx = [] {
    Fixture x;
    char tmpl[] = "/tmp/bench_isoXXXXXX";
    x.dir = mkdtemp(tmpl);
    mkdir((x.dir + "/macro").c_str(), 0755);
    mkdir((x.dir + "/nctape").c_str(), 0755);
    mkdir((x.dir + "/machine").c_str(), 0755);
    write(x.dir + "/major", "");
    write(x.dir + "/minor", "");
    write(x.dir + "/grammar", "");
    write(x.dir + "/macro/INIT", "RUNS=1\n");
    write(x.dir + "/control",
          "format = 1 , 0 , 0 , 5 , 1 , 0 , 3\nformat = 2 , 0 , 0 , 5 , 0 , 0 , 0\n"
          "code = 1 , N , 2 , 0 , NCODE\ncode = 2 , G , 2 , 0 , GCODE\ncode = 3 , X , 1 , 0 , XCODE\n"
          "code = 4 , Y , 1 , 0 , YCODE\ncode = 5 , Z , 1 , 0 , ZCODE\ncode = 6 , F , 1 , 0 , FCODE\n"
          "code = 7 , I , 1 , 0 , ICODE\ncode = 8 , J , 1 , 0 , JCODE\n"
          "gcode = 1 , 1 , 1\ngcode = 2 , 2 , 1\ngcode = 3 , 3 , 1\ngcode = 90 , 90 , 0\n"
          "circularmodee = 1\n");
    std::string text;
    text.reserve((std::size_t)kBlocks * 32);
    char line[96];
    text += "G90\n";
    for (int i = 0; i < kBlocks; i++) {
      if (i % 1000 == 0) {
        std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f Z%.3f F%d\n", (i % 1000) * 0.125,
                      (i % 333) * -0.5, (i % 17) * 0.01, 500 + (i / 1000) % 7 * 100);
      } else {
        std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f Z%.3f\n", (i % 1000) * 0.125, (i % 333) * -0.5,
                      (i % 17) * 0.01);
      }
      text += line;
    }
    x.tape = x.dir + "/nctape/part.nc";
    write(x.tape, text);
    // Straight moves, clockwise and counter-clockwise quarter circles of
    // radius 5 in turn, each arc ending 5 mm further along X and Y.
    text = "G90\n";
    double px = 0, py = 0;
    for (int i = 0; i < kBlocks; i++) {
      if (i % 3 == 0) {
        px = (i % 1000) * 0.125;
        py = (i % 333) * 0.5;
        std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f Z%.3f%s\n", px, py, (i % 17) * -0.01,
                      i % 1000 == 0 ? " F500" : "");
      } else {
        px += 5;
        py += 5;
        std::snprintf(line, sizeof line, i % 3 == 1 ? "G2 X%.3f Y%.3f I5 J0\n" : "G3 X%.3f Y%.3f I0 J5\n", px, py);
      }
      text += line;
    }
    x.arcs = x.dir + "/nctape/arcs.nc";
    write(x.arcs, text);
    std::snprintf(main_root_dir, sizeof main_root_dir, "%s/", x.dir.c_str());
    for (int k = 0; k < 3; k++) mach_listing_base_set(k, (x.dir + "/lst" + std::to_string(k)).c_str());
    ui_message_set_status_bar([](const char*) {});
    simul_add("BENCH");
    simul_set_current(0);
    return x;
  }();
  return fx;
}

// The machine of a benchmark: without a machine definition file the machine
// has no kinematic chain, so the figure is that of the decoder and the block
// application; a 3-axis mill adds the chain evaluations of the kinematics.
void machine(bool mill) {
  Fixture& fx = fixture();
  std::string data = fx.dir + "/machine/data";
  if (mill)
    write(data,
          "machine = mill\nbed = Z , 0 , 0 , 0\naxis = XCODE , X , 0 , 0 , 0 , 0\n"
          "axis = YCODE , Y , 0 , 0 , 0 , 0\naxis = ZCODE , Z , 0 , 0 , 0 , 0\ntool = 1 , X , Y\n"
          "link = bed , 0 , 0 , 0\nworkpiece = 1 , X , Y\n");
  else
    std::remove(data.c_str());
  mach_cn_free_all();
  mach_cn_new(simul_get(0));
  mach_cn_cur = 0;
}

// FNV-1a over the recorded program (every link and record, as stored) and
// the state the run ends in: a change of speed must leave it the same.
uint32_t digest(const TRAJET* t) {
  uint64_t h = 1469598103934665603ull;
  auto add = [&h](const void* p, std::size_t n) {
    for (std::size_t i = 0; i < n; i++) h = (h ^ static_cast<const unsigned char*>(p)[i]) * 1099511628211ull;
  };
  for (std::size_t k = 0; k < t->links.size(); k++) {
    TLIEN l = t->links[k];
    const uint32_t w[6] = {(uint32_t)l.first_record, l.source_offset, std::bit_cast<uint32_t>(l.time),
                           l.record_count, l.file, l.level};
    add(w, sizeof w);
  }
  for (std::size_t k = 0; k < t->records.size(); k++) {
    TREC r = t->records[k];
    add(&r.code, sizeof r.code);
    add(&r.colour, sizeof r.colour);
    add(r.values, sizeof r.values);
  }
  if (const ETAT* e = mach_etat_of_prog(0)) {
    add(e->xyzabc, sizeof e->xyzabc);
    add(e->pts, sizeof e->pts);
  }
  return (uint32_t)(h ^ (h >> 32));
}

void run_tape(benchmark::State& state, bool mill, bool arcs = false) {
  Fixture& fx = fixture();
  machine(mill);
  const std::string& tape = arcs ? fx.arcs : fx.tape;
  long blocks = 0;
  double per_block = 0;
  for (auto _ : state) {
    trait_executer(0, TRAIT_KIND_CLEAR, "", 0);
    std::size_t before = g_in_use;
    g_peak = g_in_use;
    trait_executer(0, TRAIT_KIND_NCTAPE, tape.c_str(), 0);
    per_block = (double)(g_peak - before) / kBlocks;
    TRAJET* t = mach_trajet_of_prog(0);
    benchmark::DoNotOptimize(t);
    if (!t || t->links.size() < (std::size_t)kBlocks) state.SkipWithError("blocks were not linked");
    blocks += kBlocks;
  }
  state.counters["blocks/s"] = benchmark::Counter((double)blocks, benchmark::Counter::kIsRate);
  state.counters["peak bytes/block"] = per_block;
  char label[32];
  std::snprintf(label, sizeof label, "digest %08x", (unsigned)digest(mach_trajet_of_prog(0)));
  state.SetLabel(label);
}
void BM_IsoTapeRun(benchmark::State& state) { run_tape(state, false); }
void BM_IsoTapeRunMill3(benchmark::State& state) { run_tape(state, true); }
BENCHMARK(BM_IsoTapeRun)->Unit(benchmark::kMillisecond);
void BM_IsoArcTapeRunMill3(benchmark::State& state) { run_tape(state, true, true); }
BENCHMARK(BM_IsoTapeRunMill3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsoArcTapeRunMill3)->Unit(benchmark::kMillisecond);

}  // namespace
