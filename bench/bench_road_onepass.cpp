// The main road against its lower bound: a generated APT program (GOTO and
// FEDRAT) written to the demo machine's NC tape by korvel-batch, and by a
// small one-pass program that reads the same APT and writes the same tape
// with nothing in between (no macros, no kinematics, no recording), in
// blocks of a quarter megabyte.
//
// Each iteration runs both, back to back, so that the machine's drift falls
// on both alike. The tapes must be byte for byte the same, and korvel's must
// have the digest recorded below (a faster road that changes one byte of the
// tape fails here). Counters: the seconds of each, and onepass_s / korvel_s
// (the share of the lower bound that korvel reaches; 1 would be no overhead),
// in wall-clock and in processor seconds.
#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_batch_run.h"

namespace {

namespace fs = std::filesystem;

// FNV-1a of a file's bytes; 0 when it cannot be read.
uint64_t digest(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return 0;
  std::vector<char> buf(1 << 16);
  uint64_t h = 1469598103934665603ull;
  while (in) {
    in.read(buf.data(), (std::streamsize)buf.size());
    std::streamsize n = in.gcount();
    for (std::streamsize i = 0; i < n; i++) h = (h ^ (unsigned char)buf[(size_t)i]) * 1099511628211ull;
  }
  return h;
}

bool same_bytes(const fs::path& a, const fs::path& b) {
  std::ifstream fa(a, std::ios::binary), fb(b, std::ios::binary);
  if (!fa || !fb) return false;
  std::istreambuf_iterator<char> ia(fa), ib(fb), end;
  for (; ia != end && ib != end; ++ia, ++ib)
    if (*ia != *ib) return false;
  return ia == end && ib == end;
}

// ---- The one-pass program -------------------------------------------------

// The demo controller's number formats: 1 is "5 integer digits, a point, 3
// decimals, trailing zeros dropped" (1 -> "1.", 0.25 -> "0.25"), 2 a whole
// number. Values are 32-bit floats scaled in double and rounded half toward
// zero, as the post-processor does.
char* put_uint(char* o, uint64_t v) {
  char tmp[24];
  int n = 0;
  do {
    tmp[n++] = (char)('0' + v % 10);
    v /= 10;
  } while (v);
  while (n) *o++ = tmp[--n];
  return o;
}

int64_t round_half_down(float value, int64_t scale) {
  double p = (double)value * (double)scale;
  int64_t t = (int64_t)p;
  double rem = p - (double)t;
  return rem > 0.5 ? t + 1 : rem < -0.5 ? t - 1 : t;
}

char* put_fmt1(char* o, float v) {
  int64_t n = round_half_down(v, 1000);
  if (n < 0) *o++ = '-';
  uint64_t m = (uint64_t)(n < 0 ? -n : n);
  o = put_uint(o, m / 1000);
  *o++ = '.';
  unsigned r = (unsigned)(m % 1000);
  if (r) {
    char d[3] = {(char)('0' + r / 100), (char)('0' + r / 10 % 10), (char)('0' + r % 10)};
    int k = d[2] != '0' ? 3 : d[1] != '0' ? 2 : 1;
    for (int i = 0; i < k; i++) *o++ = d[i];
  }
  return o;
}

char* put_fmt2(char* o, float v) {
  int64_t n = round_half_down(v, 1);
  if (n == 0) return o;
  if (n < 0) *o++ = '-';
  return put_uint(o, (uint64_t)(n < 0 ? -n : n));
}

// Reads the APT from apt and writes the tape to tape, a block of each at a
// time (nothing grows with the program); false when a file cannot be read or
// written.
bool onepass(const char* apt, const char* tape) {
  FILE* in = std::fopen(apt, "rb");
  if (!in) return false;
  FILE* w = std::fopen(tape, "wb");
  if (!w) {
    std::fclose(in);
    return false;
  }
  constexpr size_t kBlock = 1 << 18;
  std::vector<char> text(kBlock + 1);
  std::vector<char> out(kBlock + 4096);
  char* o = out.data();
  bool ok = true;
  auto flush = [&](bool always) {
    size_t n = (size_t)(o - out.data());
    if (n && (always || n >= kBlock)) {
      ok = std::fwrite(out.data(), 1, n, w) == n && ok;
      o = out.data();
    }
  };
  auto put = [&o](const char* s) {
    size_t n = std::strlen(s);
    std::memcpy(o, s, n);
    o += n;
    *o++ = '\n';
  };
  put("%");
  put("(KORVEL DEMO - 3-AXIS MILL)");
  put("G90 G17 G94");
  float feed = 0.0f;
  size_t have = 0;
  for (;;) {
    size_t got = std::fread(text.data() + have, 1, kBlock - have, in);
    have += got;
    bool last = got == 0;
    if (have == 0) break;
    text[have] = '\n';  // a last line without its line feed still ends
    const char* p = text.data();
    const char* end = p + have;
    for (;;) {
      const char* eol = static_cast<const char*>(std::memchr(p, '\n', (size_t)(end - p) + (last ? 1 : 0)));
      if (!eol || (eol == end && !last)) break;
      if (std::strncmp(p, "GOTO/", 5) == 0) {
        char* q = const_cast<char*>(p + 5);
        float x = std::strtof(q, &q);
        float y = std::strtof(q + 1, &q);
        float z = std::strtof(q + 1, &q);
        std::memcpy(o, "G1 X", 4);
        o = put_fmt1(o + 4, x);
        std::memcpy(o, " Y", 2);
        o = put_fmt1(o + 2, y);
        std::memcpy(o, " Z", 2);
        o = put_fmt1(o + 2, z);
        *o++ = '\n';
      } else if (std::strncmp(p, "FEDRAT/", 7) == 0) {
        const char* q = p + 7;
        while (q < eol && !(*q == '-' || *q == '.' || (*q >= '0' && *q <= '9'))) q++;
        float f = std::strtof(q, nullptr);
        if (std::fabs(f - feed) > 0.0001f) {
          *o++ = 'F';
          o = put_fmt2(o, f);
          *o++ = '\n';
          feed = f;
        }
      }
      flush(false);
      p = eol + 1;
      if (p > end) break;
    }
    size_t left = p < end ? (size_t)(end - p) : 0;
    std::memmove(text.data(), p, left);
    have = left;
    if (last) break;
  }
  put("M30");
  put("%");
  flush(true);
  std::fclose(in);
  return std::fclose(w) == 0 && ok;
}

// ---- The runs ---------------------------------------------------------------

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The one-pass program as a process of its own, as korvel-batch is one.
bool onepass_process(const fs::path& apt, const fs::path& tape, double* cpu) {
  pid_t pid = fork();
  if (pid == 0) _exit(onepass(apt.c_str(), tape.c_str()) ? 0 : 1);
  int status = 0;
  struct rusage ru = {};
  wait4(pid, &status, 0, &ru);
  *cpu = bench_batch::cpu_seconds(ru);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The digest of korvel's tape for each program length, recorded from the
// road before it was made faster.
uint64_t expected_digest(long statements) {
  switch (statements) {
    case 200000: return 0x4046e489a63f69a1ull;
    case 2000000: return 0xe54f85c832eba9fdull;
  }
  return 0;
}

void BM_RoadAgainstOnePass(benchmark::State& state) {
  long statements = state.range(0);
  bench_batch::Env env("korvel-road");
  bench_batch::write_apt(env.root() / "apt" / "bench.apt", statements);
  {
    std::ofstream cnf(env.root() / "config" / "bench.cnf");
    cnf << "FICHIER= 0 2 0 0 apt\\bench.apt (A)\n";
  }
  fs::path apt = env.root() / "apt" / "bench.apt";
  fs::path korvel_tape = env.root() / "apt" / "demo.nc";
  fs::path onepass_tape = env.dir / "t" / "onepass.nc";
  double korvel_s = 0, onepass_s = 0, korvel_cpu = 0, onepass_cpu = 0, best_ratio = 0, worst_ratio = 1e9;
  for (auto _ : state) {
    double kc = 0, oc = 0;
    auto t0 = std::chrono::steady_clock::now();
    if (!bench_batch::run_once(env, "bench", &kc)) {
      state.SkipWithError("korvel-batch failed");
      return;
    }
    double k = seconds_since(t0);
    t0 = std::chrono::steady_clock::now();
    if (!onepass_process(apt, onepass_tape, &oc)) {
      state.SkipWithError("the one-pass program failed");
      return;
    }
    double o = seconds_since(t0);
    korvel_s += k;
    onepass_s += o;
    korvel_cpu += kc;
    onepass_cpu += oc;
    best_ratio = std::max(best_ratio, o / k);
    worst_ratio = std::min(worst_ratio, o / k);
  }
  if (!same_bytes(korvel_tape, onepass_tape)) {
    state.SkipWithError("the tapes differ");
    return;
  }
  uint64_t d = digest(korvel_tape);
  if (d != expected_digest(statements)) {
    char text[80];
    std::snprintf(text, sizeof text, "tape digest %016llx, not the recorded one", (unsigned long long)d);
    state.SkipWithError(text);
    return;
  }
  double n = (double)state.iterations();
  state.counters["korvel_s"] = korvel_s / n;
  state.counters["onepass_s"] = onepass_s / n;
  state.counters["ratio"] = onepass_s / korvel_s;
  state.counters["ratio_min"] = worst_ratio;
  state.counters["ratio_max"] = best_ratio;
  // On a loaded machine the wall clock waits for a processor: the ratio of
  // processor seconds tells the work apart from the wait.
  state.counters["korvel_cpu_s"] = korvel_cpu / n;
  state.counters["onepass_cpu_s"] = onepass_cpu / n;
  state.counters["cpu_ratio"] = korvel_cpu > 0 ? onepass_cpu / korvel_cpu : 0.0;
  state.counters["statements_per_s"] = (double)statements * n / korvel_s;
}
BENCHMARK(BM_RoadAgainstOnePass)->Arg(200000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RoadAgainstOnePass)->Arg(2000000)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
