// Variable lookup by name in tables of the sizes a machine reaches (argument
// and state variables, then compiled names): first entry, last entry, a miss.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kernel/expr/var.h"

namespace {

struct Table {
  VARTABLE tab;
  std::vector<std::string> names;
  explicit Table(int n) {
    var_table_init(&tab);
    for (int k = 0; k < n; k++) {
      // Names sharing long prefixes, as ARGn.val / ETAT.* do.
      names.push_back("ETAT.field" + std::to_string(k) + ".val");
      var_new_value(&tab, names.back().c_str(), nullptr, nullptr, 1);
    }
  }
  ~Table() { var_table_clear(&tab, 1); }
};

void run(benchmark::State& state, int which) {
  Table t((int)state.range(0));
  std::string name = which == 0   ? t.names.front()
                     : which == 1 ? t.names.back()
                                  : std::string("ETAT.field_missing.val");
  int first = 0, second = 0;
  for (auto _ : state) {
    int idx = var_find_in(&t.tab, name.c_str(), &first, &second);
    benchmark::DoNotOptimize(idx);
  }
}

void BM_var_find_hit_first(benchmark::State& s) { run(s, 0); }
void BM_var_find_hit_last(benchmark::State& s) { run(s, 1); }
void BM_var_find_miss(benchmark::State& s) { run(s, 2); }

// The direct form used by compiled macro lines.
void BM_var_find_dollar(benchmark::State& state) {
  Table t((int)state.range(0));
  std::string name = "$" + std::to_string(state.range(0) - 1);
  for (auto _ : state) benchmark::DoNotOptimize(var_find_in(&t.tab, name.c_str(), nullptr, nullptr));
}

}  // namespace

BENCHMARK(BM_var_find_hit_first)->Arg(150)->Arg(500)->Arg(2000);
BENCHMARK(BM_var_find_hit_last)->Arg(150)->Arg(500)->Arg(2000);
BENCHMARK(BM_var_find_miss)->Arg(150)->Arg(500)->Arg(2000);
BENCHMARK(BM_var_find_dollar)->Arg(150)->Arg(500)->Arg(2000);
