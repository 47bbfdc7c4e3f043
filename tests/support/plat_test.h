// Helpers of the platform tests: a headless platform per test, a procedure
// that logs what it gets, a pump, and golden image comparison.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "toolkit/platform/headless/plat_headless.h"
#include "toolkit/platform/plat.h"

struct PlatLog {
  std::vector<PlatMsg> msgs;
  intptr_t (*then)(const PlatMsg&, PlatLog*) = nullptr;
  // Messages of one kind, in order.
  std::vector<PlatMsg> of(PlatMsgKind k) const {
    std::vector<PlatMsg> out;
    for (const PlatMsg& m : msgs)
      if (m.kind == k) out.push_back(m);
    return out;
  }
};

inline intptr_t plat_log_proc(const PlatMsg& m, void* user) {
  auto* log = static_cast<PlatLog*>(user);
  log->msgs.push_back(m);
  if (log->then) return log->then(m, log);
  return plat_default(m);
}

// Dispatches everything waiting; never waits.
inline void plat_pump() {
  PlatMsg m;
  while (plat_next_msg(&m, false)) {
    if (m.kind == PlatMsgKind::Quit) {
      plat_post_quit(m.a);
      return;
    }
    plat_translate(m);
    plat_dispatch(m);
  }
}

class PlatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatConfig cfg;
    ASSERT_TRUE(plat_init(cfg));
  }
  void TearDown() override {
    plat_test_steps_clear();
    plat_shutdown();
  }
};

// Compares a surface with the golden PNG `name` under tests/fixtures/<folder>/.
// KORVEL_UPDATE_GOLDEN=1 rewrites the golden. On a mismatch the actual,
// expected and difference images go to the build tree as <prefix><name>-*.png.
inline ::testing::AssertionResult golden_image(const PlatSurface* s, const std::string& folder,
                                               const std::string& prefix, const std::string& name) {
  std::string golden = std::string(KORVEL_FIXTURES) + "/" + folder + "/" + name + ".png";
  std::string out = std::string(KORVEL_BUILD_DIR) + "/" + prefix + name;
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

// The toolkit's goldens, under tests/fixtures/platform/.
inline ::testing::AssertionResult plat_golden(const PlatSurface* s, const std::string& name) {
  return golden_image(s, "platform", "golden-", name);
}
