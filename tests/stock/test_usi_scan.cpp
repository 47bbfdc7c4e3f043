// Scan conversion of polygons and spheres and the pixel rules.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "base/util2_geom.h"
#include "stock/usi_scan.h"
#include "stock/usi_stock.h"
#include "ui/ui_message.h"

namespace {

constexpr int W = 64;
int g_count[W][W];
float g_depth[W][W];

void count_put(BRUT3D*, int x, int y, float depth, float) {
  ASSERT_TRUE(x >= 0 && x < W && y >= 0 && y < W) << x << "," << y;
  g_count[y][x]++;
  g_depth[y][x] = depth;
}

void clear_counts() {
  for (auto& row : g_count)
    for (int& c : row) c = 0;
}

int total() {
  int n = 0;
  for (auto& row : g_count)
    for (int c : row) n += c;
  return n;
}

TEST(Scan, TwoTrianglesOfASquareCoverEachPixelOnce) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int k = 0; k < 300; k++) {
    clear_counts();
    float cx = 20 + 24 * u(rng), cy = 20 + 24 * u(rng), half = 3 + 14 * u(rng);
    float a = 6.2831853f * u(rng);
    float c = std::cos(a) * half, s = std::sin(a) * half;
    float q[4][4] = {{cx + c, cy + s, 1, 0.5f}, {cx - s, cy + c, 2, 0.5f},
                     {cx - c, cy - s, 3, 0.5f}, {cx + s, cy - c, 4, 0.5f}};
    float t1[3][4], t2[3][4];
    const int i1[3] = {0, 1, 2}, i2[3] = {2, 3, 0};
    for (int v = 0; v < 3; v++)
      for (int m = 0; m < 4; m++) {
        t1[v][m] = q[i1[v]][m];
        t2[v][m] = q[i2[v]][m];
      }
    usi_scan_polygon(nullptr, 0, 0, W, W, 3, t1, count_put);
    usi_scan_polygon(nullptr, 0, 0, W, W, 3, t2, count_put);
    int whole[W][W] = {};
    clear_counts();
    usi_scan_polygon(nullptr, 0, 0, W, W, 4, q, count_put);
    for (int y = 0; y < W; y++)
      for (int x = 0; x < W; x++) whole[y][x] = g_count[y][x];
    clear_counts();
    usi_scan_polygon(nullptr, 0, 0, W, W, 3, t1, count_put);
    usi_scan_polygon(nullptr, 0, 0, W, W, 3, t2, count_put);
    for (int y = 0; y < W; y++)
      for (int x = 0; x < W; x++) {
        ASSERT_LE(g_count[y][x], 1) << "square " << k << " pixel " << x << "," << y;
        // Every lattice point well inside the square (corners on the two
        // axes (c, s) and (-s, c)) is taken.
        float dx = x - cx, dy = y - cy;
        float along = std::fabs(dx * c + dy * s) / half, across = std::fabs(-dx * s + dy * c) / half;
        if (along + across < half - 1e-3f) {
          ASSERT_EQ(g_count[y][x], 1) << "square " << k << " pixel " << x << "," << y;
        }
        ASSERT_EQ(g_count[y][x], whole[y][x]) << "square " << k << " pixel " << x << "," << y;
      }
  }
}

TEST(Scan, WindowAndEdgeCases) {
  struct Case {
    const char* what;
    float v[4][4];
    int n, x0, x1, expected;
  };
  const Case cases[] = {
      {"left of the window", {{0, 0, 0, 0}, {4, 0, 0, 0}, {4, 4, 0, 0}, {0, 4, 0, 0}}, 4, 5, 20, 0},
      {"ends exactly at x0", {{0, 0, 0, 0}, {5, 0, 0, 0}, {5, 4, 0, 0}, {0, 4, 0, 0}}, 4, 5, 20, 4},
      {"ends before x0", {{0, 0, 0, 0}, {4.99f, 0, 0, 0}, {4.99f, 4, 0, 0}, {0, 4, 0, 0}}, 4, 5, 20, 0},
      // Columns 1..10 of rows 0..3, clipped to x1 - 1 = 9.
      {"right edge at x1", {{0.5f, 0, 0, 0}, {10, 0, 0, 0}, {10, 4, 0, 0}, {0.5f, 4, 0, 0}}, 4, 0, 10, 36},
      // A horizontal top edge adds no span: rows 0 to 3, columns 1 to 4 - y.
      {"horizontal edge", {{0, 0, 0, 0}, {4, 0, 0, 0}, {0, 4, 0, 0}, {0, 0, 0, 0}}, 3, 0, 20, 10},
      {"flat polygon", {{0, 2, 0, 0}, {9, 2, 0, 0}, {5, 2, 0, 0}, {0, 0, 0, 0}}, 3, 0, 20, 0},
      {"not a number", {{0, 0, 0, 0}, {NAN, 0, 0, 0}, {4, 4, 0, 0}, {0, 0, 0, 0}}, 3, 0, 20, 0},
      // Far beyond any integer column: rows 1 to 9 clipped to columns 1..19
      // without overflow (row 0 has no width).
      {"huge", {{0, 0, 0, 0}, {3e30f, 10, 0, 0}, {0, 10, 0, 0}, {0, 0, 0, 0}}, 3, 0, 20, 9 * 19},
  };
  for (const Case& c : cases) {
    clear_counts();
    usi_scan_polygon(nullptr, c.x0, 0, c.x1, 20, c.n, c.v, count_put);
    EXPECT_EQ(total(), c.expected) << c.what;
  }
  // Depth is interpolated across a row: a plane z = x.
  clear_counts();
  const float ramp[4][4] = {{0, 0, 0, 0}, {10, 0, 10, 0}, {10, 5, 10, 0}, {0, 5, 0, 0}};
  usi_scan_polygon(nullptr, 0, 0, W, W, 4, ramp, count_put);
  EXPECT_FLOAT_EQ(g_depth[2][7], 7.0f);
}

class PixelRules : public ::testing::Test {
 protected:
  BRUT3D s{};
  void SetUp() override {
    ui_message_set_status_bar([](const char*) {});
    usi_stock_reset(&s);
    s.width = s.height = 30;
    ASSERT_EQ(usi_stock_alloc_blocs(&s, 4), 0);
    s.view.scale = 10.0f;  // merge distance 5e-4
  }
  void TearDown() override {
    usi_stock_free(&s);
    ui_message_set_status_bar(nullptr);
  }
  std::vector<float> list(int x, int y) {
    std::vector<float> out;
    for (int32_t i = usi_dexel_head(&s, x, y); i >= 0; i = s.recs[i].next) out.push_back(s.recs[i].depth);
    return out;
  }
};

TEST_F(PixelRules, FillingSortsAndMergesDepths) {
  for (float d : {1.0f, 5.0f, 3.0f, 5.0004f, -2.0f, 2.9993f})
    usi_put_depth(&s, 3, 4, d, 0.5f);
  EXPECT_EQ(list(3, 4), (std::vector<float>{5.0f, 3.0f, 2.9993f, 1.0f, -2.0f}));
  const RECORD& r = s.recs[usi_dexel_head(&s, 3, 4)];
  EXPECT_EQ(r.ident, USI_IDENT_STOCK);
  EXPECT_EQ(r.colour, 4);
  EXPECT_EQ(r.shade, 63);
  EXPECT_EQ(s.tiles[0].active, 1);
  EXPECT_EQ(s.tiles[0].rows[4].active, 1);
  // Beyond the grid (two columns of tiles: up to 59): ignored.
  usi_put_depth(&s, 60, 0, 1.0f, 1.0f);
  usi_put_depth(&s, -1, 0, 1.0f, 1.0f);
  EXPECT_EQ(s.rec_count, 5);
}

TEST_F(PixelRules, ToolRulesCarryTheMove) {
  s.tiles[0].x0 = 30;
  s.tiles[0].y0 = 60;
  s.ident = usi_ident(2, 41);
  s.slot = 300;  // tool index beyond the colour range
  s.state = 128;
  usi_put_depth_tool(&s, 31, 62, 4.0f, 1.0f);
  usi_put_depth_tool(&s, 31, 62, 7.0f, 0.0f);
  usi_put_depth_tool(&s, 1, 2, 7.0f, 0.0f);  // outside the tile
  int32_t h = s.tiles[0].rows[2].heads[1];
  ASSERT_GE(h, 0);
  EXPECT_EQ(s.recs[h].depth, 7.0f);
  EXPECT_EQ(s.recs[h].shade, 128);
  EXPECT_EQ(s.recs[s.recs[h].next].shade, 128 + 127);
  EXPECT_EQ(s.recs[h].colour, 255);
  EXPECT_EQ(s.recs[h].ident, usi_ident(2, 41));
  EXPECT_EQ(s.rec_count, 2);

  // Spans keep one interval: the largest and the smallest depth.
  s.state = 0;
  for (float d : {3.0f, 1.0f, 2.0f, 6.0f, -1.0f})
    usi_put_span(&s, 40, 70, d, 0.5f);
  int32_t sh = s.tiles[0].rows[10].heads[10];
  ASSERT_GE(sh, 0);
  EXPECT_EQ(s.recs[sh].depth, 6.0f);
  EXPECT_EQ(s.recs[s.recs[sh].next].depth, -1.0f);
  EXPECT_EQ(s.recs[s.recs[sh].next].next, -1);
  EXPECT_EQ(s.recs[sh].shade, 63);
}

TEST_F(PixelRules, SphereHasNoNaNAndItsVolume) {
  util2_sqrt_table_init();
  s.tiles[0].x0 = s.tiles[0].y0 = 0;
  s.view.scale = 1.0f;
  const float r = 14.0f;
  const float centre[4] = {15.0f, 15.0f, 0.0f, 0.0f};
  usi_scan_sphere(&s, 0, 0, 30, 30, centre, r);
  double sum = 0.0;
  int pixels = 0;
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 30; x++) {
      int32_t h = s.tiles[0].rows[y].heads[x];
      if (h < 0) continue;
      const RECORD& a = s.recs[h];
      ASSERT_GE(a.next, 0);
      const RECORD& b = s.recs[a.next];
      ASSERT_TRUE(std::isfinite(a.depth) && std::isfinite(b.depth)) << x << "," << y;
      ASSERT_LE((a.shade & 127), 127);
      sum += a.depth - b.depth;
      pixels++;
    }
  double exact = 4.0 / 3.0 * M_PI * r * r * r;
  EXPECT_NEAR(sum, exact, 0.02 * exact);
  EXPECT_GT(pixels, 550);
  // The pole rows, exactly one radius from the centre, and a zero radius.
  const float on_grid[4] = {10.0f, 10.0f, 0.0f, 0.0f};
  int before = s.rec_count;
  usi_scan_sphere(&s, 0, 0, 30, 30, on_grid, 0.0f);
  usi_scan_sphere(&s, 0, 0, 30, 30, on_grid, -3.0f);
  EXPECT_EQ(s.rec_count, before);
}

}  // namespace
