// Golden images of the display tests under tests/fixtures/display/: the
// comparison, the update switch (KORVEL_UPDATE_GOLDEN=1 rewrites them) and
// the actual, expected and difference images in the build tree on a
// mismatch.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "toolkit/platform/plat.h"
#include "toolkit/platform/plat_draw.h"
#include "toolkit/platform/plat_png.h"

inline ::testing::AssertionResult display_golden(const PlatSurface* s, const std::string& name) {
  const std::string golden = std::string(KORVEL_FIXTURES) + "/display/" + name + ".png";
  const std::string out = std::string(KORVEL_BUILD_DIR) + "/golden-display-" + name;
  const char* upd = std::getenv("KORVEL_UPDATE_GOLDEN");
  if (upd && *upd == '1') {
    if (!plat_png_write(s, golden.c_str())) return ::testing::AssertionFailure() << "cannot write " << golden;
    return ::testing::AssertionSuccess();
  }
  PlatSurface* g = plat_png_read(golden.c_str());
  int diff = 0;
  PlatSurface* d = nullptr;
  if (g && g->w == s->w && g->h == s->h) {
    d = plat_surface_new(s->w, s->h);
    for (int y = 0; y < s->h; y++)
      for (int x = 0; x < s->w; x++) {
        uint32_t a = s->px[y * s->stride + x] & 0xFFFFFF, b = g->px[y * g->stride + x] & 0xFFFFFF;
        d->px[y * d->stride + x] = a == b ? 0xFFFFFF : 0xFF0000;
        diff += a != b;
      }
  }
  if (g && d && diff == 0) {
    plat_surface_free(g);
    plat_surface_free(d);
    return ::testing::AssertionSuccess();
  }
  plat_png_write(s, (out + "-actual.png").c_str());
  if (g) plat_png_write(g, (out + "-expected.png").c_str());
  if (d) plat_png_write(d, (out + "-diff.png").c_str());
  auto r = ::testing::AssertionFailure();
  if (!g)
    r << "no golden " << golden;
  else if (!d)
    r << name << ": size " << s->w << "x" << s->h << ", golden " << g->w << "x" << g->h;
  else
    r << name << ": " << diff << " pixels differ";
  r << " (images in " << out << "-*.png; KORVEL_UPDATE_GOLDEN=1 rewrites the golden)";
  plat_surface_free(g);
  plat_surface_free(d);
  return r;
}
