// Grammar lookups over the built-in vocabulary: the statement reader asks
// for the major word of every statement and for each of its minors.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/lang/vocab.h"

namespace {

// The vocabulary is built once, on the first call, and shared by every benchmark here. Callers
// fetch it before their timing loop, so the building is not measured. The static keeps ownership;
// the returned pointer must not be freed.
CN* machine() {
  static std::unique_ptr<CN> cn = [] {
    auto c = std::make_unique<CN>();
    vocab_add_majors(c.get(), 3);
    vocab_add_minors(c.get());
    vocab_add_relations(c.get(), 3);
    return c;
  }();
  return cn.get();
}

// The plain scan the index replaces, for comparison.
int32_t scan_prefix(const CN* cn, const char* text) {
  // A negative index means no match yet, and is what a miss returns.
  int32_t best = -1;
  size_t best_len = 0;
  for (size_t i = 0; i < cn->majors.size(); i++) {
    size_t n = std::strlen(cn->majors[i].name);
    // The longest name that begins the text wins: with GO and GOTO in the table, "GOTO/1" matches
    // both and length 4 beats 2. The strict comparison keeps the earlier entry on a tie.
    if (std::strncmp(cn->majors[i].name, text, n) == 0 && (best < 0 || n > best_len)) {
      best = (int32_t)i;
      best_len = n;
    }
  }
  return best;
}
// Compares whole names, unlike the prefix scan; the first of any duplicates is returned, and null
// on a miss.
const MINOR* scan_minor(const CN* cn, const char* name) {
  for (const MINOR& m : cn->minors)
    if (std::strcmp(m.name, name) == 0) return &m;
  return nullptr;
}

// First and last word of each table, and a miss.
const char* const kPrefixTexts[] = {"INIT", "OP]", "NOSUCHWORD/1,2"};
const char* const kMinorNames[] = {"VALUE", "OSETNO", "NOSUCH"};
// Labels share their index with both text arrays, so the three must keep the same order and
// length.
const char* const kCase[] = {"hit_first", "hit_last", "miss"};

void BM_find_major_prefix(benchmark::State& st) {
  CN* cn = machine();
  const char* text = kPrefixTexts[st.range(0)];
  for (auto _ : st) benchmark::DoNotOptimize(gram_find_major_prefix(cn, text));
  st.SetLabel(kCase[st.range(0)]);
}
// DenseRange includes both ends, giving indices 0, 1 and 2.
BENCHMARK(BM_find_major_prefix)->DenseRange(0, 2);

void BM_find_major_prefix_statement(benchmark::State& st) {
  CN* cn = machine();
  for (auto _ : st) benchmark::DoNotOptimize(gram_find_major_prefix(cn, "GOTO/10.5,20,30"));
}
BENCHMARK(BM_find_major_prefix_statement);

void BM_scan_major_prefix(benchmark::State& st) {
  CN* cn = machine();
  const char* text = kPrefixTexts[st.range(0)];
  for (auto _ : st) benchmark::DoNotOptimize(scan_prefix(cn, text));
  st.SetLabel(kCase[st.range(0)]);
}
BENCHMARK(BM_scan_major_prefix)->DenseRange(0, 2);

void BM_find_minor(benchmark::State& st) {
  CN* cn = machine();
  const char* name = kMinorNames[st.range(0)];
  for (auto _ : st) benchmark::DoNotOptimize(gram_find_minor(cn, name));
  st.SetLabel(kCase[st.range(0)]);
}
BENCHMARK(BM_find_minor)->DenseRange(0, 2);

void BM_scan_minor(benchmark::State& st) {
  CN* cn = machine();
  const char* name = kMinorNames[st.range(0)];
  // Same names and labels as BM_find_minor, so the timings compare case by case.
  for (auto _ : st) benchmark::DoNotOptimize(scan_minor(cn, name));
  st.SetLabel(kCase[st.range(0)]);
}
BENCHMARK(BM_scan_minor)->DenseRange(0, 2);

}  // namespace
