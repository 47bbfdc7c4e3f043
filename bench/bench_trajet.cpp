// Recording a long program: 200k links of 5 records each (1M records), as a
// three-axis path records them, and the moves alone through trec_mouvement.
#include <benchmark/benchmark.h>

#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"

// A size change stops the build, so the million records of a run always stand for 16 MB of record
// payload.
static_assert(sizeof(TREC) == 16, "a record stays 16 bytes");

namespace {

constexpr int LINKS = 200000;
constexpr int RECORDS_PER_LINK = 5;

// Builds the global channel state that putlien, putrec and trec_mouvement write to without being
// given a channel. The old channels go first, so index 0 is the one just appended. The pointer t
// leads into that channel's program 0 and dies with it in the destructor.
struct Channel {
  TRAJET* t;
  Channel() {
    mach_cn_free_all();
    CN* m = mach_cn_append(nullptr);
    mach_cn_cur = 0;
    mach_cn_vars_default(m);
    mach_prog_select(0);
    mach_prog_start(m, m->progs[0].get(), 0);
    t = &m->progs[0]->trajet;
  }
  ~Channel() { mach_cn_free_all(); }
  // Runs at the top of every iteration, inside the timed loop, so its cost is part of the result.
  void restart() {
    trajet_liberer(t);
    trajet_activer(t);
    putfile(2, "bench.apt");
  }
};

void BM_putrec_putlien(benchmark::State& state) {
  Channel c;
  float v[3] = {1, 2, 3};
  for (auto _ : state) {
    c.restart();
    for (int l = 0; l < LINKS; l++) {
      // The second argument grows by 20 per link: link 3 gets 60.
      putlien(0, (long)l * 20);
      for (int r = 0; r < RECORDS_PER_LINK; r++) {
        v[0] = (float)r;
        putrec(TREC_FEED, 3, v);
      }
    }
    benchmark::DoNotOptimize(c.t->records.back());
  }
  state.SetItemsProcessed(state.iterations() * (int64_t)LINKS * RECORDS_PER_LINK);
  state.counters["links"] = (double)c.t->links.size();
  state.counters["records"] = (double)c.t->records.size();
}

// Same link and record pattern as BM_putrec_putlien, so the two times can be compared directly.
void BM_trec_mouvement(benchmark::State& state) {
  Channel c;
  float v[3] = {1, 2, 3};
  for (auto _ : state) {
    c.restart();
    for (int l = 0; l < LINKS; l++) {
      putlien(0, (long)l * 20);
      for (int r = 0; r < RECORDS_PER_LINK; r++) {
        v[0] = (float)r;
        trec_mouvement(1, v);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * (int64_t)LINKS * RECORDS_PER_LINK);
}

}  // namespace

BENCHMARK(BM_putrec_putlien)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_trec_mouvement)->Unit(benchmark::kMillisecond);
