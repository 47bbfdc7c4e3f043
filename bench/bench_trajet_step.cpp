// Stepping through a recorded program as the program list does: Down from
// the first statement to the last, then Up back to the first, restoring the
// machine state at every step. Programs of 10k, 100k and 1M records (five
// per statement, with variable assignments); the time per step must not
// grow with the length.
#include <benchmark/benchmark.h>

#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "kernel/expr/var.h"

namespace {

struct Program {
  TRAJET* t;
  explicit Program(int records) {
    mach_cn_free_all();
    CN* m = mach_cn_append(nullptr);
    mach_cn_cur = 0;
    float o[3] = {0, 0, 0};
    mach_axe_add(m, -1, o);
    mach_cn_vars_default(m);
    mach_prog_select(0);
    PROG* p = m->progs[0].get();
    mach_prog_start(m, p, 0);
    m->prog_view = 1;
    t = &p->trajet;
    trajet_activer(t);
    putfile(2, "bench.apt");
    int upm = var_find_in(&p->vars, "FEDRAT.upm", nullptr, nullptr);
    float v[3];
    for (int l = 0; l * 5 < records; l++) {
      putlien(l % 10 == 9 ? 1 : 0, (long)l * 20);
      v[0] = (float)upm, v[1] = 1, v[2] = (float)(l % 500);
      putrec(TREC_VARIABLE, 0, v);
      v[0] = (float)(l % 7), v[1] = (float)(l % 11), v[2] = 1;
      putrec(TREC_TOOL_AXIS, 0, v);
      putrec(TREC_AXES_456, 0, v);
      v[0] = (float)l, v[1] = (float)(l % 100), v[2] = -5;
      putrec(TREC_RAPID, 0, v);
      putrec(TREC_FEED, 0, v);
    }
    trajet_desactiver(t);
    t->current_level = 0;
    t->current_link = trajet_naviguer(0, -1, 1, 0);
  }
  ~Program() { mach_cn_free_all(); }
  // One step: the move, the list position, the state there.
  bool step(int n) {
    int r = trajet_naviguer(0, -1, 0, n);
    if (r < 0) return false;
    t->current_link = r;
    trajet_etat_au_lien(0, r);
    return true;
  }
};

void BM_step_through_program(benchmark::State& state) {
  Program prog((int)state.range(0));
  int64_t steps = 0;
  for (auto _ : state) {
    while (prog.step(1)) steps++;
    while (prog.step(-1)) steps++;
  }
  state.SetItemsProcessed(steps);
  state.counters["records"] = (double)prog.t->records.size();
  state.counters["per_step"] =
      benchmark::Counter((double)steps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_step_through_program)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
