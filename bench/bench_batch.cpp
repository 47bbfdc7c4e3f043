// korvel-batch as a whole: a generated APT program of 200,000 statements
// (GOTO and FEDRAT, each through its macro) written to an NC tape, run as a
// process on a copy of the demo environment. Reports statements per second
// and the peak resident memory of the run.
#include <benchmark/benchmark.h>

#include <fstream>

#include "bench/bench_batch_run.h"

namespace {

constexpr int kStatements = 200000;

void BM_BatchRun(benchmark::State& state) {
  bench_batch::Env env("korvel-bench");
  {
    bench_batch::write_apt(env.root() / "apt" / "bench.apt", kStatements);
    std::ofstream cnf(env.root() / "config" / "bench.cnf");
    cnf << "FICHIER= 0 2 0 0 apt\\bench.apt (A)\n";
  }
  bench_batch::run(state, env, "bench", "apt/demo.nc", kStatements);
}
BENCHMARK(BM_BatchRun)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
