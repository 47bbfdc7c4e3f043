// The dexel stock: lookup, tile grid, record pool and free stack, lists and
// their tidying, and the engine's start and release.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "view/draw_area.h"
#include "geometry/elem_slot.h"
#include "stock/usi_init.h"
#include "stock/usi_remove.h"
#include "stock/usi_rows.h"
#include "stock/usi_stock.h"
#include "ui/ui_message.h"

namespace {

void quiet(const char*) {}

class StockTest : public ::testing::Test {
 protected:
  BRUT3D s{};
  void SetUp() override {
    ui_message_set_status_bar(quiet);
    usi_stock_reset(&s);
  }
  void TearDown() override {
    usi_stock_free(&s);
    ui_message_set_status_bar(nullptr);
  }
  void grid(int w, int h) {
    s.width = w;
    s.height = h;
    ASSERT_EQ(usi_stock_alloc_blocs(&s, 3), 0);
  }
  // Puts the list (largest depth first) in pixel (x, y); returns its tile.
  BLOC* put(int x, int y, const std::vector<float>& depths) {
    int lx, ly;
    BLOC* b = usi_tile_of(&s, x, y, &lx, &ly);
    b->active = b->rows[ly].active = 1;
    std::vector<RECORD> recs;
    for (float d : depths) recs.push_back({d, USI_IDENT_STOCK, -1, 3, 0});
    usi_px_store(&s, b, ly, lx, recs.data(), static_cast<int>(recs.size()));
    return b;
  }
  std::vector<float> list(int x, int y) {
    int lx, ly;
    const BLOC* b = usi_tile_of(&s, x, y, &lx, &ly);
    std::vector<RECORD> recs;
    usi_px_list(&s, b, ly, lx, recs);
    std::vector<float> out;
    for (const RECORD& r : recs) out.push_back(r.depth);
    return out;
  }
};

TEST_F(StockTest, TileGridSizes) {
  struct Case { int w, h, columns, rows; };
  for (Case c : {Case{29, 1, 1, 1}, Case{30, 59, 2, 2}, Case{60, 0, 3, 1}}) {
    grid(c.w, c.h);
    EXPECT_EQ(s.columns, c.columns) << c.w;
    EXPECT_EQ(s.rows, c.rows) << c.h;
    EXPECT_EQ(s.state, 1);
    EXPECT_EQ(s.slot, 3);
    const BLOC& last = s.tiles[s.columns * s.rows - 1];
    EXPECT_EQ(last.x0, 30 * (c.columns - 1));
    EXPECT_EQ(last.y0, 30 * (c.rows - 1));
    EXPECT_FALSE(usi_px_filled(last.rows[29], 29));
    EXPECT_EQ(last.rows[29].depth[29], USI_Z_EMPTY_MAX);
  }
  // A window that cannot be laid out: 18.1 and no stock.
  s.width = -5;
  EXPECT_EQ(usi_stock_alloc_blocs(&s, 1), 1);
  EXPECT_EQ(s.state, 0);
}

std::vector<std::string> g_said;
void keep(const char* t) { g_said.push_back(t ? t : ""); }

// A stock whose tiles and dexels would pass the limit is refused before
// anything is allocated, with one message naming the size and the limit.
TEST_F(StockTest, AStockPastTheMemoryLimitIsRefusedFirst) {
  g_said.clear();
  ui_message_set_status_bar(keep);
  s.width = s.height = 30003;   // 3 x 3 m at 0.1 mm
  // Ten bytes a dexel at least: every first record lies in the tiles.
  EXPECT_GT(usi_stock_bytes(30003, 30003), 9e9);
  EXPECT_EQ(usi_stock_alloc_blocs(&s, 1), 1);
  EXPECT_EQ(s.state, 0);
  EXPECT_EQ(s.tiles, nullptr);
  ASSERT_EQ(g_said.size(), 1u);
  EXPECT_NE(g_said[0].find("30003 x 30003"), std::string::npos) << g_said[0];
  EXPECT_NE(g_said[0].find(" 4096 M"), std::string::npos) << g_said[0];
  // Under the limit the same stock is made.
  double keep_max = usi_stock_bytes_max;
  usi_stock_bytes_max = usi_stock_bytes(300, 200);
  g_said.clear();
  s.width = 300, s.height = 200;
  EXPECT_EQ(usi_stock_alloc_blocs(&s, 1), 0);
  EXPECT_TRUE(g_said.empty());
  // A column of tiles more.
  s.width = 330;
  EXPECT_EQ(usi_stock_alloc_blocs(&s, 1), 1);
  usi_stock_bytes_max = keep_max;
}

TEST_F(StockTest, TileOfAPixelInsideAndOutsideTheGrid) {
  grid(40, 20);
  BLOC* b = put(39, 19, {5, 1});
  int lx = -1, ly = -1;
  EXPECT_EQ(usi_tile_of(&s, 39, 19, &lx, &ly), &s.tiles[1]);
  EXPECT_EQ(b, &s.tiles[1]);
  EXPECT_EQ(lx, 9);
  EXPECT_EQ(ly, 19);
  EXPECT_TRUE(usi_px_filled(b->rows[19], 9));
  for (auto [x, y] : {std::pair{60, 0}, {0, 30}, {-1, 0}, {0, -1}, {75, 45}})
    EXPECT_EQ(usi_tile_of(&s, x, y, &lx, &ly), nullptr) << x << "," << y;
  EXPECT_TRUE(list(0, 0).empty());
}

// A list of two over the tile's bottom keeps no pool record; any other
// list keeps all but its first there, and a list stored again takes its
// old records back before the pool grows.
TEST_F(StockTest, StoredListsTakeTheirForm) {
  grid(60, 30);
  put(0, 0, {9, 1});
  put(1, 0, {8, 1});
  EXPECT_EQ(s.rec_count, 0);
  EXPECT_TRUE(s.tiles[0].has_bottom);
  EXPECT_EQ(s.tiles[0].rests, nullptr);
  // Another bottom while the tile's is used; then lists of one and of four.
  put(2, 0, {8, 2});
  put(3, 0, {7});
  put(4, 0, {9, 7, 5, 3});
  EXPECT_EQ(s.rec_count, 4);
  EXPECT_EQ(s.tiles[0].rows[0].listed, 0b11100u);
  EXPECT_EQ(list(2, 0), (std::vector<float>{8, 2}));
  EXPECT_EQ(list(3, 0), (std::vector<float>{7}));
  EXPECT_EQ(list(4, 0), (std::vector<float>{9, 7, 5, 3}));
  // Shorter, longer, then over the bottom again: no record lost or leaked.
  put(4, 0, {9, 3});
  EXPECT_EQ(s.rec_count - s.free_count, 2);
  put(2, 0, {8, 6, 4, 2, 0});
  EXPECT_EQ(s.rec_count - s.free_count, 5);
  put(2, 0, {8, 1});
  put(4, 0, {});
  EXPECT_EQ(s.rec_count - s.free_count, 0);
  EXPECT_EQ(s.tiles[0].rows[0].listed, 0b1000u);
  EXPECT_EQ(s.tiles[0].rows[0].filled, 0b1111u);
  EXPECT_EQ(s.tiles[0].rows[0].depth[4], USI_Z_EMPTY_MAX);
  // Once no pixel uses it, a tile's bottom may become another.
  put(0, 0, {});
  put(1, 0, {});
  put(2, 0, {});
  put(5, 0, {6, -4});
  EXPECT_EQ(s.tiles[0].bottom.depth, -4.0f);
  EXPECT_FALSE(usi_px_listed(s.tiles[0].rows[0], 5));
  // The other tile keeps its own.
  put(31, 0, {6, -8});
  EXPECT_EQ(s.tiles[1].bottom.depth, -8.0f);
  EXPECT_EQ(list(31, 0), (std::vector<float>{6, -8}));
}

TEST_F(StockTest, ReleasedRecordsAreReusedLastFirst) {
  grid(10, 10);
  int32_t a, b, c;
  usi_rec_alloc(&s, &a);
  usi_rec_alloc(&s, &b);
  usi_rec_alloc(&s, &c);
  usi_rec_release(&s, a);
  usi_rec_release(&s, c);
  int32_t n1, n2, n3;
  usi_rec_alloc(&s, &n1);
  usi_rec_alloc(&s, &n2);
  usi_rec_alloc(&s, &n3);
  EXPECT_EQ(n1, c);
  EXPECT_EQ(n2, a);
  EXPECT_EQ(n3, 3);
  EXPECT_EQ(s.rec_count, 4);
}

TEST_F(StockTest, PoolGrowthKeepsALinkInsideThePool) {
  grid(10, 10);
  // A list of exactly one pool's worth; the next record's link lies in the
  // last record, which moves with the pool.
  // The first record lies in the tile, the others in the pool.
  std::vector<float> depths;
  for (int i = 0; i <= USI_REC_STEP + 1; i++) depths.push_back(float(USI_REC_STEP - i));
  BLOC* b = put(2, 2, depths);
  EXPECT_EQ(s.rec_capacity, 2 * USI_REC_STEP);
  EXPECT_EQ(s.rec_count, USI_REC_STEP + 1);
  EXPECT_EQ(s.recs[USI_REC_STEP - 1].next, USI_REC_STEP);
  EXPECT_EQ(usi_px_length(&s, b, 2, 2), USI_REC_STEP + 2);
  EXPECT_EQ(list(2, 2), depths);
  RECORD last, second;
  ASSERT_TRUE(usi_px_last(&s, b, 2, 2, &last));
  EXPECT_EQ(last.depth, -1.0f);
  ASSERT_TRUE(usi_px_second(&s, b, 2, 2, &second));
  EXPECT_EQ(second.depth, float(USI_REC_STEP - 1));
  // Larger pools grow by half their size, in whole steps.
  int32_t idx;
  while (s.rec_count < 4 * USI_REC_STEP) usi_rec_alloc(&s, &idx);
  EXPECT_EQ(s.rec_capacity, 4 * USI_REC_STEP);
  usi_rec_alloc(&s, &idx);
  EXPECT_EQ(s.rec_capacity, 6 * USI_REC_STEP);
  EXPECT_EQ(usi_px_length(&s, b, 2, 2), USI_REC_STEP + 2);
}

TEST_F(StockTest, DamagedChainsEndTheirWalks) {
  grid(10, 10);
  // Lists whose links were damaged: a cycle back to the head, a record
  // linked to itself, a link past the pool's end.
  struct Case {
    const char* what;
    std::vector<float> depths;
    int tail_to;  // index in the list the last record links to; -2 past the pool
  };
  const Case cases[] = {
      {"cycle", {9, 7, 5, 3}, 0},
      {"self link", {4, 2, 1}, 1},
      {"past the pool", {6, 3}, -2},
  };
  // A list of two over another list's bottom would keep nothing in the
  // pool: the first pixel's list sets a bottom no other list ends on.
  put(29, 29, {1, -99});
  int x = 0;
  for (const Case& c : cases) {
    BLOC* b = put(x, 1, c.depths);
    std::vector<int32_t> idx;
    for (int32_t i = usi_px_rest(*b, 1, x), k = 1; k < int(c.depths.size()); i = s.recs[i].next, k++)
      idx.push_back(i);
    s.recs[idx.back()].next = c.tail_to == -2 ? s.rec_count + 7 : idx[size_t(c.tail_to)];
    RECORD last;
    ASSERT_TRUE(usi_px_last(&s, b, 1, x, &last)) << c.what;
    // A link out of the pool ends the list at the record that holds it.
    if (c.tail_to == -2) {
      EXPECT_EQ(last.depth, c.depths.back()) << c.what;
    }
    EXPECT_LE(usi_px_length(&s, b, 1, x), s.rec_count + 1) << c.what;
    x++;
  }
}

TEST_F(StockTest, TidyingFixesShortOddListsAndKeepsLongOnes) {
  grid(30, 30);
  struct Case { std::vector<float> in, out; };
  const Case cases[] = {
      {{}, {}}, {{7}, {}}, {{7, 2}, {7, 2}}, {{9, 5, 1}, {9, 1}}, {{9, 7, 5, 3, 1}, {9, 7, 5, 3, 1}},
      {{8, 6, 4, 2}, {8, 6, 4, 2}},
  };
  int x = 0;
  for (const Case& c : cases) {
    if (!c.in.empty()) put(x, 4, c.in);
    x++;
  }
  put(3, 9, {50, -60, -70});
  usi_stock_tidy(&s);
  x = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(list(x, 4), c.out) << "pixel " << x;
    x++;
  }
  EXPECT_EQ(list(3, 9), (std::vector<float>{50, -70}));
  // Ranges are taken before the drops.
  EXPECT_FLOAT_EQ(s.tiles[0].rows[4].zmax, 9.0f);
  EXPECT_FLOAT_EQ(s.tiles[0].rows[4].zmin, 1.0f);
  EXPECT_FLOAT_EQ(s.tiles[0].rows[9].zmin, -70.0f);
  EXPECT_FLOAT_EQ(s.tiles[0].zmax, 50.0f);
  EXPECT_FLOAT_EQ(s.zmax, 50.0f);
  EXPECT_FLOAT_EQ(s.zmin, -70.0f);
  // The records dropped went back to the pool: in use are those after the
  // first of every list not over the tile's bottom (7-2 set it).
  EXPECT_EQ(s.rec_count - s.free_count, 1 + 4 + 3 + 1);
  // Material: 9-1; 9-7 + 5-3 (the odd fifth record adds nothing); 8-6 + 4-2;
  // 7-2; 50+70.
  s.view.scale = 1.0f;
  EXPECT_DOUBLE_EQ(usi_stock_volume(&s), 8 + 4 + 4 + 5 + 120);
}

// The greatest first depth of a row read on vectors against the scan in
// the heads' order: the same bits, also where zeros of both signs tie (the
// scan keeps the first), where no depth passes the empty row's value, in
// the last pixels of the row and with empty pixels between.
TEST_F(StockTest, RowTopOnVectorsIsTheScansToTheBit) {
  const float nz = -0.0f, none = USI_Z_EMPTY_MAX;
  struct Case {
    const char* what;
    std::vector<std::pair<int, float>> firsts;  // pixel, first depth
    float top;
  };
  const std::vector<Case> cases = {
      {"no list", {}, none},
      {"one list in the last pixel", {{29, 12.5f}}, 12.5f},
      {"the greatest in the spare lanes' vector", {{0, 3}, {7, 5}, {25, 9}, {28, -2}}, 9},
      {"a negative zero first ties a zero", {{3, -4}, {9, nz}, {17, 0.0f}, {26, -1}}, nz},
      {"a zero first ties a negative zero", {{2, 0.0f}, {8, nz}, {24, nz}}, 0.0f},
      {"a negative zero first, a zero in another lane", {{2, nz}, {9, 0.0f}}, nz},
      {"a zero first, a negative zero in another lane", {{6, 0.0f}, {13, nz}}, 0.0f},
      {"zeros below a greater depth", {{1, nz}, {12, 0.0f}, {29, 1e-30f}}, 1e-30f},
      {"depths at and below the empty row's", {{4, none}, {5, -2e5f}}, none},
      {"every pixel", {}, 0},
  };
  usi_rows_wide = 1;
  grid(30, 30 * static_cast<int>(cases.size()));
  for (size_t k = 0; k < cases.size(); k++) {
    const Case& c = cases[k];
    const int y = 30 * static_cast<int>(k) + 11;
    std::vector<std::pair<int, float>> firsts = c.firsts;
    float top = c.top;
    if (firsts.empty() && k + 1 == cases.size()) {
      for (int x = 0; x < 30; x++) firsts.push_back({x, std::sin(float(x)) * 40});
      top = none;
      for (auto& f : firsts) top = std::max(top, f.second);
    }
    for (auto [x, d] : firsts) put(x, y, {d, d - 50});
    const BLOCROW* row = &s.tiles[(y / 30) * s.columns].rows[y % 30];
    float wide = usi_row_top(row), plain = usi_row_top_plain(row);
    uint32_t a, b, e;
    std::memcpy(&a, &wide, 4);
    std::memcpy(&b, &plain, 4);
    std::memcpy(&e, &top, 4);
    EXPECT_EQ(b, e) << c.what;
    EXPECT_EQ(a, b) << c.what;
  }
}

// The tidy of a stock finds its rows' second records; building the tool
// tile anew (a machining replay starting) leaves that true, while a change
// of any other stock makes it unknown.
TEST_F(StockTest, BuildingTheToolTileKeepsWhatIsKnownOfAStock) {
  grid(40, 30);
  for (int x = 0; x < 40; x++) put(x, 4, {9, 1.5f});
  usi_stock_tidy(&s);
  const BLOC& b = s.tiles[0];
  ASSERT_EQ(b.low_epoch, usi_material_epoch);
  ASSERT_EQ(b.rows[4].low_known, 1);
  EXPECT_EQ(b.rows[4].low_max, 1.5f);
  usi_stock_free(&usi_tool_stock);
  ASSERT_EQ(usi_toolbloc_init(), 0);
  usi_stock_clear(&usi_tool_stock);
  EXPECT_EQ(b.low_epoch, usi_material_epoch);
  BRUT3D other{};
  usi_stock_reset(&other);
  EXPECT_NE(b.low_epoch, usi_material_epoch);
  usi_stock_free(&usi_tool_stock);
}

TEST_F(StockTest, ClearKeepsTheGridAndThePool) {
  grid(70, 40);
  put(65, 35, {3, 1});
  put(1, 1, {5, 4, 3, 1});
  usi_stock_tidy(&s);
  int cap = s.rec_capacity;
  RECORD* pool = s.recs;
  ASSERT_NE(pool, nullptr);
  usi_stock_clear(&s);
  EXPECT_EQ(s.rec_count, 0);
  EXPECT_EQ(s.free_count, 0);
  EXPECT_EQ(s.rec_capacity, cap);
  EXPECT_EQ(s.recs, pool);
  EXPECT_EQ(s.columns, 3);
  for (int k = 0; k < s.columns * s.rows; k++) {
    EXPECT_EQ(s.tiles[k].active, 0);
    EXPECT_FLOAT_EQ(s.tiles[k].zmax, USI_Z_EMPTY_MAX);
  }
  EXPECT_TRUE(list(65, 35).empty());
  EXPECT_TRUE(list(1, 1).empty());
}

TEST(StockLookup, IndexesAndCodes) {
  elem_set_current(4);
  EXPECT_EQ(usi_stock_get(-1), usi_stock_get(4));
  EXPECT_NE(usi_stock_get(4), usi_stock_get(5));
  EXPECT_EQ(usi_stock_get(10), &usi_stock_minus);
  EXPECT_EQ(usi_stock_get(11), &usi_stock_plus);
  EXPECT_EQ(usi_stock_get(12), nullptr);
  EXPECT_EQ(usi_stock_get(1 << 20), nullptr);
  elem_set_current(0);

  // Colour codes never fall back below 10 (initial stock).
  EXPECT_EQ(usi_tool_colour(0), 10);
  EXPECT_EQ(usi_tool_colour(244), 254);
  EXPECT_EQ(usi_tool_colour(245), 255);
  EXPECT_EQ(usi_tool_colour(246), 255);
  EXPECT_EQ(usi_tool_colour(100000), 255);
  // Idents keep the channel in its five bits and never read as the stock's.
  EXPECT_EQ(usi_ident(3, 17), (3u << 27) | 17u);
  EXPECT_EQ(usi_ident(1, 1L << 27) >> 27, 1u);
  EXPECT_EQ(usi_ident(1, 1L << 27) & ((1u << 27) - 1), (1u << 27) - 1);
  EXPECT_EQ(usi_ident(32, 0) >> 27, 31u);
  EXPECT_NE(usi_ident(31, (1L << 27) - 1), USI_IDENT_STOCK);
  EXPECT_NE(usi_ident(40, 1L << 40), USI_IDENT_STOCK);
}

TEST(StockEngine, ReleaseLeavesTheEngineUsable) {
  ui_message_set_status_bar(quiet);
  usi_init();
  for (int round = 0; round < 2; round++) {
    BRUT3D* m = usi_stock_get(USI_STOCK_MINUS);
    m->width = 100;
    m->height = 50;
    ASSERT_EQ(usi_stock_alloc_blocs(m, 0), 0);
    const RECORD three[3] = {{3.0f, USI_IDENT_STOCK, -1, 0, 0}, {2.0f, USI_IDENT_STOCK, -1, 0, 0},
                             {1.0f, USI_IDENT_STOCK, -1, 0, 0}};
    usi_px_store(m, &m->tiles[0], 10, 10, three, 3);
    ASSERT_NE(m->tiles[0].rests, nullptr);
    usi_px_store(m, &m->tiles[0], 10, 10, three, 1);
    usi_exit();
    EXPECT_EQ(m->state, 0);
    EXPECT_EQ(m->tiles, nullptr);
    EXPECT_EQ(m->recs, nullptr);
    EXPECT_EQ(m->free_stack, nullptr);
    EXPECT_EQ(m->rec_capacity, 0);
    EXPECT_EQ(m->free_capacity, 0);
  }
  ui_message_set_status_bar(nullptr);
}

TEST(StockLookup, SlotWithAStock) {
  ui_message_set_status_bar(quiet);
  ELEMENT* e = elem_slot(6);
  elem_free(e);
  e->kind = ELEM_BOX;
  std::snprintf(e->file_name, sizeof e->file_name, "%s", "C:\\parts\\BLOCK");
  e->progs[3] = 7;
  e->progs[40] = 0;
  char name[ELEM_LABEL_SIZE] = "x";
  EXPECT_EQ(usi_screen_has_stock(6, name), 0);
  EXPECT_EQ(usi_path_count(6), 0);
  BRUT3D* s = usi_stock_get(6);
  s->width = 90;
  s->height = 40;
  s->resolution = 3;
  ASSERT_EQ(usi_stock_alloc_blocs(s, 6), 0);
  EXPECT_EQ(usi_screen_has_stock(6, name), ELEM_BOX);
  EXPECT_STREQ(name, "BLOCK (Bo)");
  EXPECT_EQ(usi_path_count(6), 2);
  EXPECT_EQ(usi_screen_has_stock(10, nullptr), 0);
  elem_set_current(6);
  int x0 = -1, y0 = -1, r = 0;
  float w = 0, h = 0;
  usi_stock_extent(&x0, &y0, &w, &h, &r);
  EXPECT_EQ(x0, 0);
  EXPECT_FLOAT_EQ(w, 90.0f);
  EXPECT_FLOAT_EQ(h, 40.0f);
  EXPECT_EQ(r, 3);
  // Freeing the element frees its stock.
  elem_free(e);
  EXPECT_EQ(s->state, 0);
  EXPECT_EQ(s->tiles, nullptr);
  usi_stock_extent(&x0, &y0, &w, &h, &r);
  EXPECT_FLOAT_EQ(w, 0.0f);
  EXPECT_EQ(r, 1);
  elem_set_current(0);
  ui_message_set_status_bar(nullptr);
}

TEST(StockEngine, ResetKeepsTheDefinedView) {
  draw_set_area(200, 100);
  BRUT3D* st = usi_stock_get(2);
  st->width = 40;
  st->height = 30;
  st->resolution = 4;
  st->view.scale = 8.0f;
  usi_stock_save_view(2);
  usi_stock_free(st);
  EXPECT_EQ(st->def_width, 40);
  EXPECT_EQ(st->def_resolution, 4);
  EXPECT_FLOAT_EQ(st->def_view.scale, 8.0f);
  EXPECT_EQ(st->resolution, 1);
  EXPECT_EQ(st->ident, USI_IDENT_STOCK);
  EXPECT_FLOAT_EQ(st->view.scale, 1.0f);
  EXPECT_FLOAT_EQ(st->view.off_x, 100.0f);
  EXPECT_FLOAT_EQ(st->view.rot[8], 1.0f);
  draw_set_area(0, 0);
}

}  // namespace
