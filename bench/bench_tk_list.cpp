// Text lists on a 1,000,000-line coloured NC tape: a full-window redraw at
// line 1, 500,000 and 1,000,000 (the colour-run cursor sought by a binary
// search), the walk of the runs from the top it replaces, a search through
// every line; and the listing of a 10,000-entry directory. Headless.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/gr_color.h"
#include "base/tfile.h"
#include "toolkit/file_browse.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_list.h"
#include "toolkit/tk_main.h"
#include "toolkit/tk_win.h"

namespace {

constexpr int kLines = 1000000;

// One NC line with the runs an NC tape's colouring gives it: letters in the
// word colour, digits and blanks -1, the comment in its colour.
void add_line(TFILE* t, int i, int word, int comment) {
  char s[80];
  int n = std::snprintf(s, sizeof s, "N%d G1 X%d.%03d Y%d Z-2. (CUT %d)", i * 10, i % 400, i % 1000, i % 300, i % 7);
  tfile_ajouter_ligne(t, s, n);
  int colour = -2;
  for (int k = 0; k < n; k++) {
    int c = s[k] == '(' || colour == comment ? comment : (s[k] >= 'A' && s[k] <= 'Z') ? word : -1;
    if (c != colour) tcolor_ajouter(t->colours, (uint32_t)i, k, c);
    colour = c;
  }
}

struct Fixture {
  int form = -1, list = -1;
  Fixture() {
    win_init();
    int word = gr_color_alloc("blue", 1), comment = gr_color_alloc("#00a000", 1);
    form = win_create_form(0, 0, 0, 820, 640);
    win_show(form);
    list = tk_list_new(form, 0, 0, 800, 600, nullptr, 0);
    WINDOW* w = tk_win(list);
    w->tfile = new TFILE();
    w->tfile->colours = tcolor_nouveau();
    for (int i = 0; i < kLines; i++) add_line(w->tfile, i, word, comment);
    w->tfile->colours->cursor = 0;
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_ListRedraw(benchmark::State& state) {
  Fixture& f = fixture();
  int first = (int)state.range(0);
  for (auto _ : state) {
    tk_win(f.list)->first = first;
    win_redraw(f.list);
  }
  state.counters["first"] = tk_win(f.list)->first;
}
BENCHMARK(BM_ListRedraw)->Arg(1)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// What the redraw did before the seek: rewind, then walk the runs forward
// to the first line shown.
void BM_RunsWalkFromTheTop(benchmark::State& state) {
  Fixture& f = fixture();
  TFILE* t = tk_win(f.list)->tfile;
  uint32_t line = (uint32_t)state.range(0);
  for (auto _ : state) {
    tcolor_rembobiner(t);
    benchmark::DoNotOptimize(tcolor_couleur(t->colours, line, 0));
  }
}
BENCHMARK(BM_RunsWalkFromTheTop)->Arg(0)->Arg(500000)->Arg(999999)->Unit(benchmark::kMicrosecond);

void BM_ListSearch(benchmark::State& state) {
  Fixture& f = fixture();
  WINDOW* w = tk_win(f.list);
  for (auto _ : state) {
    w->current = 1, w->column = 0;
    tk_list_search(f.list, "N9999990 ");  // the last line
  }
  state.counters["found"] = w->current;
}
BENCHMARK(BM_ListSearch)->Unit(benchmark::kMillisecond);

// A directory of 10,000 files, made once.
const std::string& big_dir() {
  static std::string dir = [] {
    std::string d = (std::filesystem::temp_directory_path() / "korvel-bench-XXXXXX").string();
    if (!mkdtemp(d.data())) return std::string();
    for (int i = 0; i < 10000; i++) {
      char name[80];
      std::snprintf(name, sizeof name, "%s/part%05d.ncl.%d", d.c_str(), i / 5, i % 5);
      if (FILE* o = std::fopen(name, "w")) std::fclose(o);
    }
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(big_dir(), ec);
    });
    return d;
  }();
  return dir;
}

// Every entry listed (mask none), or the versions folded ("*.ncl.*").
void BM_ListDirectory(benchmark::State& state) {
  if (!win_is_ready()) win_init();
  int form = win_create_form(WIN_FORM_NOT_MAIN, 0, 0, 420, 320);
  const std::string& dir = big_dir();
  if (dir.empty()) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const char* mask = state.range(0) ? "*.ncl.*" : "";
  int list = tk_list_new(form, 0, 0, 400, 300, "", 0);
  for (auto _ : state) file_list_dir(list, dir.c_str(), mask);
  state.counters["lines"] = tk_win(list)->tfile->line_count;
  win_destroy(form);
}
BENCHMARK(BM_ListDirectory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
