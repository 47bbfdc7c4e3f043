// A batch of polygons drawn in bands of rows by several threads gives the
// planes that drawing them one after another gives, to the bit: overlaps at
// equal depths (where the order decides), faces across band edges, shaded
// and hidden-face polygons mixed, and polygons off the image.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "base/gr_color.h"
#include "display/zb_batch.h"
#include "display/zb_image.h"
#include "toolkit/gr_draw.h"

namespace {

constexpr int W = 320, H = 240;

struct Poly {
  int n;
  float v[4][4];
  int colour;
  int hidden;
};

std::vector<Poly> scene(int colours[2]) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> x(-40, W + 40), y(-40, H + 40), d(-5, 5), s(0, 1);
  std::vector<Poly> out;
  for (int i = 0; i < 3000; i++) {
    Poly p{};
    p.n = i % 5 == 0 ? 4 : 3;
    const float cx = x(rng), cy = y(rng);
    // Every third polygon at one depth, so that the order decides there.
    const float z = i % 3 == 0 ? 1.0f : d(rng);
    const float r = 5 + 60 * s(rng);
    for (int k = 0; k < p.n; k++) {
      const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(p.n) + s(rng) * 0.5f;
      p.v[k][0] = cx + r * std::cos(a);
      p.v[k][1] = cy + r * std::sin(a);
      p.v[k][2] = i % 3 == 0 ? z : z + d(rng) * 0.1f;
      p.v[k][3] = s(rng);
    }
    p.colour = colours[i % 2];
    p.hidden = i % 7 == 0;
    out.push_back(p);
  }
  return out;
}

class ZbBatch : public ::testing::Test {
 protected:
  IMAGE one{}, many{};
  int colours[2] = {0, 0};
  void SetUp() override {
    gr_color_init();
    gr_draw_reset();
    colours[0] = gr_color_alloc("orange", 25);
    colours[1] = gr_color_alloc("blue", 25);
    zb_image_new(-1, &one, W, H, 1, gr_white);
    zb_image_new(-1, &many, W, H, 1, gr_white);
  }
  void TearDown() override {
    zb_batch_threads(0);
    zb_image_free(&one);
    zb_image_free(&many);
  }
  bool same() {
    const size_t n = static_cast<size_t>(W) * H;
    return !std::memcmp(one.depth, many.depth, n * sizeof(float)) &&
           !std::memcmp(one.index, many.index, n * sizeof(uint16_t));
  }
};

TEST_F(ZbBatch, BandsOfEveryThreadCountGiveThePlanesOfOneAfterAnother) {
  const std::vector<Poly> polys = scene(colours);
  zb_image_clear(&one, gr_white);
  for (const Poly& p : polys) {
    if (p.hidden)
      zb_polygon_hidden(&one, p.n, p.v, p.colour, gr_white);
    else
      zb_polygon_shaded(p.n, p.v, p.colour, W, H, one.depth, one.index);
  }
  size_t drawn = 0;
  for (size_t i = 0; i < static_cast<size_t>(W) * H; i++) drawn += one.depth[i] != ZB_DEPTH_FAR;
  ASSERT_GT(drawn, static_cast<size_t>(W) * H / 2) << "the scene covers the image";
  for (int threads : {1, 2, 3, 8}) {
    zb_batch_threads(threads);
    zb_image_clear(&many, gr_white);
    ZB_BATCH b;
    for (const Poly& p : polys) zb_batch_add(&b, p.n, p.v, p.colour, p.hidden);
    zb_batch_flush(&b, &many, gr_white);
    EXPECT_TRUE(same()) << threads << " threads";
    EXPECT_TRUE(b.count.empty() && b.verts.empty()) << "a flush empties the batch";
  }
}

TEST_F(ZbBatch, AFlushWithoutPlanesDrawsNothingAndEmptiesTheBatch) {
  ZB_BATCH b;
  const float v[3][4] = {{10, 10, 0, 1}, {50, 10, 0, 1}, {10, 50, 0, 1}};
  zb_batch_add(&b, 3, v, colours[0], 0);
  zb_batch_add(&b, 2, v, colours[0], 0);  // not a polygon: left out
  EXPECT_EQ(b.count.size(), 1u);
  IMAGE none{};
  zb_batch_flush(&b, &none, gr_white);
  EXPECT_TRUE(b.count.empty());
}

}  // namespace
