// Expression evaluation as macro lines run it: a typical condition and a
// string expression with a post-processor FORMAT.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "kernel/expr/expr_compile.h"
#include "kernel/expr/expr_eval.h"
#include "kernel/machine/mach.h"
#include "kernel/post/post_format.h"
#include "kernel/expr/var.h"

namespace {

struct Fixture {
  VARTABLE tab = {};
  Fixture() {
    var_table_init(&tab);
    // A table the size of a machine's: kernel variables ahead of the user's.
    for (int i = 0; i < 150; i++) {
      std::string n = "ETAT.var" + std::to_string(i);
      var_new_value(&tab, n.c_str(), nullptr, nullptr, 1);
    }
    var_set_value(var_new_value(&tab, "A", nullptr, nullptr, 1), 1, 3.25f, 0);
    var_set_value(var_new_value(&tab, "B", nullptr, nullptr, 1), 1, 6.0f, 0);
    var_set_value(var_new_value(&tab, "C", nullptr, nullptr, 1), 1, 2.5f, 0);
    expr_set_table(&tab);
    mach_cn_tab.emplace_back(new CN());
    mach_cn_cur = static_cast<int>(mach_cn_tab.size()) - 1;
    post_format_define(post_format_get(mach_cn_current(), 1), 0, 0, 1, 1, 0, 3);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_ExprCondition(benchmark::State& state) {
  fixture();
  for (auto _ : state) benchmark::DoNotOptimize(expr_eval("A * 2 + B / 3 > C"));
}
BENCHMARK(BM_ExprCondition);

// The form compiled macro lines use: variables by their table index.
void BM_ExprConditionCompiled(benchmark::State& state) {
  fixture();
  for (auto _ : state) benchmark::DoNotOptimize(expr_eval("$150 * 2 + $151 / 3 > $152"));
}
BENCHMARK(BM_ExprConditionCompiled);

void BM_ExprArithmetic(benchmark::State& state) {
  fixture();
  for (auto _ : state) benchmark::DoNotOptimize(expr_eval("(1.5 + 2.25) * 4 - 10 / 3"));
}
BENCHMARK(BM_ExprArithmetic);

void BM_ExprStringFormat(benchmark::State& state) {
  fixture();
  std::string out;
  for (auto _ : state) {
    expr_string_to("'X'+FORMAT(1,A)", out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ExprStringFormat);

void BM_ExprStringAlloc(benchmark::State& state) {
  fixture();
  for (auto _ : state) {
    char* r = expr_string("'X'+FORMAT(1,A)");
    benchmark::DoNotOptimize(r);
    free(r);
  }
}
BENCHMARK(BM_ExprStringAlloc);

// A motion-word macro line, from its compiled form (arg 1) or its text (0).
void BM_ExprMotionLine(benchmark::State& state) {
  fixture();
  expr_cache_enable(state.range(0) != 0);
  std::string out;
  for (auto _ : state) {
    expr_string_to("'G'+FORMAT(2,ABS(A))+' X'+FORMAT(1,B)+' Y'+FORMAT(1,C*2)+' Z'+FORMAT(1,-A)", out);
    benchmark::DoNotOptimize(out.data());
  }
  expr_cache_enable(true);
}
BENCHMARK(BM_ExprMotionLine)->Arg(0)->Arg(1);

void BM_FormatValue(benchmark::State& state) {
  fixture();
  FORMAT f;
  post_format_init(&f);
  post_format_define(&f, 1, 0, 1, 1, 0, 3);
  std::string out;
  float v = -123.456f;
  for (auto _ : state) {
    post_format_value(&f, v, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_FormatValue);

}  // namespace
