// The platform layer: presenting a full 1280 x 1024 frame and one changed
// 30 x 30 cell, and peeking at an empty queue (the program's loops do it once
// per statement), headless and on X11. The X11 cases need DISPLAY (run under
// xvfb-run for a virtual one); each X11 present waits until the server has
// put the pixels.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "toolkit/platform/plat.h"
#include "toolkit/platform/x11/plat_x11.h"

namespace {

bool start(benchmark::State& state, PlatBackend b) {
  PlatConfig cfg;
  cfg.backend = b;
  if (b == PlatBackend::X11 && !std::getenv("DISPLAY")) {
    state.SkipWithError("no DISPLAY");
    return false;
  }
  plat_x11_install();
  if (!plat_init(cfg)) {
    state.SkipWithError("the display cannot be opened");
    return false;
  }
  return true;
}

PlatWin full_frame() {
  PlatWin form = plat_win_create(PlatKind::TopLevel, 0, {0, 0, 1280, 1024}, PLAT_VISIBLE, 0, "bench");
  PlatSurface* s = plat_win_surface(form);
  for (int y = 0; y < s->h; y++)
    for (int x = 0; x < s->w; x++) s->px[y * s->stride + x] = static_cast<uint32_t>(x * 7 + y * 13);
  plat_win_update(form);
  return form;
}

void BM_PresentFullFrameHeadless(benchmark::State& state) {
  if (!start(state, PlatBackend::Headless)) return;
  PlatWin form = full_frame();
  for (auto _ : state) {
    plat_surface_touched(form);
    benchmark::DoNotOptimize(plat_win_frame(form));
  }
  plat_shutdown();
}
BENCHMARK(BM_PresentFullFrameHeadless)->Unit(benchmark::kMillisecond);

void BM_PresentFullFrameX11(benchmark::State& state) {
  if (!start(state, PlatBackend::X11)) return;
  PlatWin form = full_frame();
  plat_present();
  plat_x11_sync();
  for (auto _ : state) {
    plat_surface_touched(form);
    plat_present();
    plat_x11_sync();
  }
  state.counters["shm"] = plat_x11_shm();
  plat_shutdown();
}
BENCHMARK(BM_PresentFullFrameX11)->Unit(benchmark::kMillisecond);

void BM_PresentChangedCellX11(benchmark::State& state) {
  if (!start(state, PlatBackend::X11)) return;
  PlatWin form = full_frame();
  PlatSurface* s = plat_win_surface(form);
  plat_present();
  plat_x11_sync();
  uint32_t c = 0;
  for (auto _ : state) {
    // One cell of a grid drawn again, as the stock view does.
    for (int y = 0; y < 30; y++)
      for (int x = 0; x < 30; x++) s->px[(500 + y) * s->stride + 600 + x] = c;
    c += 0x010203;
    plat_surface_touched_rect(form, {600, 500, 30, 30});
    plat_present();
    plat_x11_sync();
  }
  state.counters["shm"] = plat_x11_shm();
  plat_shutdown();
}
BENCHMARK(BM_PresentChangedCellX11)->Unit(benchmark::kMicrosecond);

void peeks(benchmark::State& state) {
  PlatWin form = plat_win_create(PlatKind::TopLevel, 0, {0, 0, 200, 100}, PLAT_VISIBLE, 0, "bench");
  plat_win_create(PlatKind::PushButton, form, {10, 10, 80, 24}, PLAT_VISIBLE, 1, "OK");
  PlatMsg m;
  while (plat_next_msg(&m, false)) plat_dispatch(m);
  for (auto _ : state)
    for (int i = 0; i < 1000000; i++) benchmark::DoNotOptimize(plat_next_msg(&m, false));
  state.SetItemsProcessed(state.iterations() * 1000000);
  plat_shutdown();
}

void BM_MillionEmptyPeeksHeadless(benchmark::State& state) {
  if (start(state, PlatBackend::Headless)) peeks(state);
}
BENCHMARK(BM_MillionEmptyPeeksHeadless)->Unit(benchmark::kMillisecond);

void BM_MillionEmptyPeeksX11(benchmark::State& state) {
  if (start(state, PlatBackend::X11)) peeks(state);
}
BENCHMARK(BM_MillionEmptyPeeksX11)->Unit(benchmark::kMillisecond);

}  // namespace
