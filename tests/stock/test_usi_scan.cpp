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
  std::vector<RECORD> records(int x, int y) {
    std::vector<RECORD> out;
    int lx, ly;
    if (const BLOC* b = usi_tile_of(&s, x, y, &lx, &ly)) usi_px_list(&s, b, ly, lx, out);
    return out;
  }
  std::vector<float> list(int x, int y) {
    std::vector<float> out;
    for (const RECORD& r : records(x, y)) out.push_back(r.depth);
    return out;
  }
  // Records in every list of the stock.
  long total_records() {
    long n = 0;
    for (int k = 0; k < s.columns * s.rows; k++)
      for (int y = 0; y < USI_BLOC_SIZE; y++)
        for (int x = 0; x < USI_BLOC_SIZE; x++) n += usi_px_length(&s, &s.tiles[k], y, x);
    return n;
  }
};

TEST_F(PixelRules, FillingSortsAndMergesDepths) {
  for (float d : {1.0f, 5.0f, 3.0f, 5.0004f, -2.0f, 2.9993f})
    usi_put_depth(&s, 3, 4, d, 0.5f);
  EXPECT_EQ(list(3, 4), (std::vector<float>{5.0f, 3.0f, 2.9993f, 1.0f, -2.0f}));
  const RECORD r = records(3, 4)[0];
  EXPECT_EQ(r.ident, USI_IDENT_STOCK);
  EXPECT_EQ(r.colour, 4);
  EXPECT_EQ(r.shade, 63);
  EXPECT_EQ(s.tiles[0].active, 1);
  EXPECT_EQ(s.tiles[0].rows[4].active, 1);
  // Beyond the grid (two columns of tiles: up to 59): ignored.
  usi_put_depth(&s, 60, 0, 1.0f, 1.0f);
  usi_put_depth(&s, -1, 0, 1.0f, 1.0f);
  EXPECT_EQ(total_records(), 5);
}

// The lists a tile's pixels get from depths in any order, against the rule
// on plain vectors (walk down from the first record; a depth within the
// merge distance of a record above its place, or of the one it lands just
// above, is dropped): through every form a list takes, its first alone,
// over the tile's shared bottom, and in the pool, with depths that equal a
// shared bottom to the bit, lie within the merge distance of it, or above
// and below everything.
TEST_F(PixelRules, FillingInAnyOrderKeepsTheSortedMergedLists) {
  const float merge = 5e-5f * s.view.scale;
  std::mt19937 gen(7);
  const float pick[] = {0.0f, -20.0f, -20.0f + 0.4f * merge, -20.0f - 2 * merge, 10.0f, 3.5f,
                        3.5f + merge, -7.25f, 25.0f, -30.0f};
  std::vector<std::vector<float>> want(USI_BLOC_SIZE * USI_BLOC_SIZE);
  std::vector<std::vector<uint8_t>> shades(want.size());
  int shared = 0;  // steps after which some list of two was over the bottom
  for (int step = 0; step < 6000; step++) {
    const int x = static_cast<int>(gen() % 6), y = static_cast<int>(gen() % 5);
    // Mostly the two faces of a block (the shared bottom), some others.
    const unsigned c = gen() % 16;
    const float d = c < 6 ? 0.0f : (c < 12 ? -20.0f : pick[gen() % 10]);
    const float light = d == -20.0f ? 0.25f : 0.75f;
    usi_put_depth(&s, x, y, d, light);
    std::vector<float>& w = want[y * USI_BLOC_SIZE + x];
    std::vector<uint8_t>& sh = shades[y * USI_BLOC_SIZE + x];
    size_t at = 0;
    bool merged = false;
    for (; at < w.size(); at++) {
      if (std::fabs(w[at] - d) < merge) merged = true;
      if (merged || w[at] < d) break;
    }
    const BLOCROW& row = s.tiles[0].rows[y];
    shared += (row.filled & ~row.listed) != 0;
    if (merged) continue;
    w.insert(w.begin() + static_cast<long>(at), d);
    sh.insert(sh.begin() + static_cast<long>(at), static_cast<uint8_t>(127.0f * light));
    if (step % 500 == 0) {
      usi_stock_tidy(&s);  // lists of one emptied, of three cut to their ends
      for (size_t i = 0; i < want.size(); i++) {
        if (want[i].size() == 1) want[i].clear(), shades[i].clear();
        if (want[i].size() == 3) {
          want[i].erase(want[i].begin() + 1);
          shades[i].erase(shades[i].begin() + 1);
        }
      }
    }
  }
  for (int y = 0; y < USI_BLOC_SIZE; y++)
    for (int x = 0; x < USI_BLOC_SIZE; x++) {
      const std::vector<RECORD> got = records(x, y);
      const std::vector<float>& w = want[y * USI_BLOC_SIZE + x];
      ASSERT_EQ(got.size(), w.size()) << x << "," << y;
      for (size_t i = 0; i < w.size(); i++) {
        EXPECT_EQ(got[i].depth, w[i]) << x << "," << y << " #" << i;
        EXPECT_EQ(got[i].shade, shades[y * USI_BLOC_SIZE + x][i]) << x << "," << y << " #" << i;
        EXPECT_EQ(got[i].ident, USI_IDENT_STOCK);
        EXPECT_EQ(got[i].colour, 4);
      }
    }
  EXPECT_GT(shared, 100) << "lists of two over the tile's shared bottom";
}

// A block's two faces, in either order, leave every pixel a list of two
// over the tile's one bottom: no pool record per pixel.
TEST_F(PixelRules, ABlockFilledSharesTheTilesBottom) {
  for (int y = 0; y < USI_BLOC_SIZE; y++)
    for (int x = 0; x < USI_BLOC_SIZE; x++) {
      const bool down = (x + y) % 2 == 0;
      usi_put_depth(&s, x, y, down ? 0.0f : -20.0f, down ? 1.0f : 0.5f);
      usi_put_depth(&s, x, y, down ? -20.0f : 0.0f, down ? 0.5f : 1.0f);
    }
  for (int y = 0; y < USI_BLOC_SIZE; y++)
    for (int x = 0; x < USI_BLOC_SIZE; x++) {
      ASSERT_EQ(list(x, y), (std::vector<float>{0.0f, -20.0f})) << x << "," << y;
      ASSERT_FALSE(usi_px_listed(s.tiles[0].rows[y], x)) << x << "," << y;
    }
  EXPECT_EQ(s.rec_count - s.free_count, 0);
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
  std::vector<RECORD> got;
  usi_px_list(&s, &s.tiles[0], 2, 1, got);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].depth, 7.0f);
  EXPECT_EQ(got[0].shade, 128);
  EXPECT_EQ(got[1].shade, 128 + 127);
  EXPECT_EQ(got[0].colour, 255);
  EXPECT_EQ(got[0].ident, usi_ident(2, 41));
  EXPECT_EQ(total_records(), 2);

  // Spans keep one interval: the largest and the smallest depth.
  s.state = 0;
  for (float d : {3.0f, 1.0f, 2.0f, 6.0f, -1.0f})
    usi_put_span(&s, 40, 70, d, 0.5f);
  usi_px_list(&s, &s.tiles[0], 10, 10, got);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].depth, 6.0f);
  EXPECT_EQ(got[1].depth, -1.0f);
  EXPECT_EQ(got[0].shade, 63);
  // A span over a list of two that shares the tile's bottom (as a tidy
  // leaves one) lowers that pixel's second record only.
  const RECORD pair[2] = {{5.0f, s.ident, -1, 255, 63}, {-2.0f, s.ident, -1, 255, 63}};
  usi_px_store(&s, &s.tiles[0], 20, 0, pair, 2);
  usi_px_store(&s, &s.tiles[0], 20, 1, pair, 2);
  ASSERT_FALSE(usi_px_listed(s.tiles[0].rows[20], 0));
  usi_put_span(&s, 30, 80, -4.0f, 1.0f);
  usi_put_span(&s, 30, 80, -3.0f, 1.0f);
  usi_px_list(&s, &s.tiles[0], 20, 0, got);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].depth, 5.0f);
  EXPECT_EQ(got[1].depth, -4.0f);
  EXPECT_EQ(got[1].shade, 127);
  usi_px_list(&s, &s.tiles[0], 20, 1, got);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].depth, -2.0f);
  EXPECT_EQ(got[1].shade, 63);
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
      const std::vector<RECORD> got = records(x, y);
      if (got.empty()) continue;
      ASSERT_EQ(got.size(), 2u) << x << "," << y;
      const RECORD &a = got[0], &b = got[1];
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
  long before = total_records();
  usi_scan_sphere(&s, 0, 0, 30, 30, on_grid, 0.0f);
  usi_scan_sphere(&s, 0, 0, 30, 30, on_grid, -3.0f);
  EXPECT_EQ(total_records(), before);
}

}  // namespace
