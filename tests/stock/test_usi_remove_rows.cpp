// The subtraction of spans sets what stays from row to row of a tile once
// and what each row knows of its lists row by row: on a tile whose
// rows' lists end at other depths, the tight loop and the rows' bounds of
// their second records against the one loop of every pixel reading every
// second record give the same stock to the bit (every list's records, the
// tiles' and rows' ranges), levels and chips.
#include <algorithm>
#include <cstring>
#include <vector>

#include "stock/usi_remove.h"
#include "tests/stock/usi_fixture.h"

namespace {

class RemoveRows : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_message_set_status_bar([](const char*) {});
    draw_set_area(1200, 1000);
    usi_init();
  }
  void TearDown() override {
    usi_remove_tight = 1;
    usi_remove_row_lows = 1;
    usi_stock_free(usi_stock_get(1));
    elem_free(elem_slot(1));
    usi_exit();
    draw_set_area(0, 0);
    ui_message_set_status_bar(nullptr);
  }
};

// Rows of one tile whose lists' second records lie at a quarter, half or
// three quarters of the block's height (row by row, the first row's the
// lowest), under intervals from above the top down to 0.6 of the height:
// on some rows the intervals end above the seconds and lower the tops in
// place, on the others they cut through the lists' ends; odd rows' tops lie
// lower. The rows' ranges stay those of their lists. Rows of words
// (their bottoms also a little apart from pixel to pixel) and flat rows,
// over the whole width and over part of it.
TEST_F(RemoveRows, RowsWhoseListsEndApartGiveTheSamePoolEitherWay) {
  const float box[6] = {0, 0, -20, 82, 58, 0};
  const float tol = 1e-3f;
  static USI_SPANS sp;
  for (bool flat : {false, true})
    for (int x0 : {0, 7}) {
      usifx::Pool pool[2];
      std::vector<double> got[2];  // each subtraction's level and chip
      for (int k = 0; k < 2; k++) {
        // One slot for both: a stock's own records take its slot's colour.
        BRUT3D* s = usifx::box_stock(1, box, 10);
        ASSERT_NE(s, nullptr);
        usi_remove_tight = usi_remove_row_lows = k == 0;
        BLOC* b = &s->tiles[s->columns + 1];
        RECORD second;
        ASSERT_TRUE(usi_px_second(s, b, 0, 0, &second));
        const float top = b->rows[0].depth[0], low = second.depth, height = top - low;
        // The rows' lists changed as material put back changes them (odd
        // rows' tops a little lower): what the removal knew of them is
        // forgotten.
        for (int y = 1; y < USI_BLOC_SIZE; y++) {
          BLOCROW& row = b->rows[y];
          row.zmin = low + height * static_cast<float>(y % 3 + 1) / 4;
          if (y % 2) row.zmax = top - 20 * tol;
          // Other ends than the tile's bottom: these lists go on in the pool.
          for (int x = 0; x < USI_BLOC_SIZE; x++) {
            RECORD two[2] = {usi_px_first(row, x), second};
            two[0].depth = row.zmax;
            two[1].depth = row.zmin;
            usi_px_store(s, b, y, x, two, 2);
          }
        }
        for (BLOCROW& row : b->rows) row.low_known = 0;
        std::memset(&sp, 0, sizeof sp);
        const float bottom = low + 0.6f * height;
        for (int y = 0; y < USI_BLOC_SIZE; y++) {
          for (int x = x0; x < USI_BLOC_SIZE - x0 / 2; x++) {
            sp.used[y][x] = 1;
            sp.top[y][x] = top + 90 * tol;
            sp.bottom[y][x] = flat ? bottom : bottom + static_cast<float>(x % 4) * tol;
            sp.top_shade[y][x] = 40;
            sp.bottom_shade[y][x] = 50 + (flat ? 0 : x % 3);
          }
          sp.row_any[y] = 1;
          sp.row_flat[y] = flat;
          sp.row_x0[y] = static_cast<uint8_t>(x0);
          sp.row_x1[y] = static_cast<uint8_t>(USI_BLOC_SIZE - 1 - x0 / 2);
          sp.row_zmin[y] = bottom;
          sp.row_zmax[y] = top + 90 * tol;
        }
        sp.flat_top = top + 90 * tol;
        sp.flat_bottom = bottom;
        sp.flat_top_shade = 40;
        sp.flat_bottom_shade = 50;
        // Twice: the second time the intervals end on the tops the first
        // left, or cut what the first left of the lists.
        for (int pass = 0; pass < 2; pass++) {
          double v = 0;
          got[k].push_back(usi_bloc_subtract_spans(s, b, &sp, usi_ident(0, 7), 10, tol, &v));
          got[k].push_back(v);
          // The rows' ranges are their lists'.
          for (int y = 0; y < USI_BLOC_SIZE; y++) {
            const BLOCROW& row = b->rows[y];
            float most = USI_Z_EMPTY_MAX, least = USI_Z_EMPTY_MIN;
            for (int x = 0; x < USI_BLOC_SIZE; x++) {
              RECORD last;
              if (!usi_px_last(s, b, y, x, &last)) continue;
              if (row.depth[x] > most) most = row.depth[x];
              if (last.depth < least) least = last.depth;
            }
            EXPECT_TRUE(usifx::same_bits(row.zmax, most) && usifx::same_bits(row.zmin, least))
                << flat << " " << x0 << " row " << y;
          }
        }
        pool[k] = usifx::pool_of(s);
      }
      usi_remove_tight = usi_remove_row_lows = 1;
      EXPECT_GT(got[0][1], 0) << flat << " " << x0;
      EXPECT_EQ(got[0], got[1]) << flat << " " << x0;
      EXPECT_EQ(usifx::pool_difference(pool[0], pool[1]), "")
          << flat << " " << x0;
    }
}

// Intervals over columns 5..24 of each row lower the tops that held the
// rows' greatest depth: the rows' greatest depths become those of the
// columns left around them, the highest before them, after them or (all
// below the interval's bottom) the lowered tops, some columns empty. The
// tight loop gives each row's range and the pool the one loop gives.
TEST_F(RemoveRows, RowTopAfterLoweringIsTheGreatestOfAllColumns) {
  const float box[6] = {0, 0, -20, 82, 58, 0};
  const float tol = 1e-3f;
  static USI_SPANS sp;
  // Depth below the top (in tolerances) of columns 0..4 and 25..29.
  struct Case {
    float before, after;
  };
  const Case cases[] = {{5, 40}, {40, 5}, {900, 900}, {7, 7}};
  for (const Case& c : cases) {
    usifx::Pool pool[2];
    for (int k = 0; k < 2; k++) {
      BRUT3D* s = usifx::box_stock(1, box, 10);
      ASSERT_NE(s, nullptr);
      usi_remove_tight = k == 0;
      BLOC* b = &s->tiles[s->columns + 1];
      const float top = b->rows[0].depth[0];
      for (int y = 0; y < USI_BLOC_SIZE; y++) {
        BLOCROW& row = b->rows[y];
        for (int x = 0; x < USI_BLOC_SIZE; x++) {
          const float below = x < 5 ? c.before : (x >= 25 ? c.after : 0);
          row.depth[x] = top - below * tol;
        }
        // A column of each side empty on some rows.
        if (y % 3 == 1) usi_px_store(s, b, y, y % 5, nullptr, 0);
        if (y % 3 == 2) usi_px_store(s, b, y, 25 + y % 5, nullptr, 0);
        row.low_known = 0;
      }
      std::memset(&sp, 0, sizeof sp);
      const float bottom = top - 500 * tol;
      for (int y = 0; y < USI_BLOC_SIZE; y++) {
        for (int x = 5; x < 25; x++) {
          sp.used[y][x] = 1;
          sp.top[y][x] = top + 90 * tol;
          sp.bottom[y][x] = bottom + static_cast<float>(x % 4) * tol;
          sp.top_shade[y][x] = 40;
          sp.bottom_shade[y][x] = 50;
        }
        sp.row_any[y] = 1;
        sp.row_flat[y] = y % 2;
        sp.row_x0[y] = 5;
        sp.row_x1[y] = 24;
        sp.row_zmin[y] = bottom;
        sp.row_zmax[y] = top + 90 * tol;
      }
      sp.flat_top = top + 90 * tol;
      sp.flat_bottom = bottom;
      sp.flat_top_shade = 40;
      sp.flat_bottom_shade = 50;
      double v = 0;
      EXPECT_EQ(usi_bloc_subtract_spans(s, b, &sp, usi_ident(0, 7), 10, tol, &v), 1);
      EXPECT_GT(v, 0);
      const float lowest_side = top - std::min(c.before, c.after) * tol;
      for (int y = 0; y < USI_BLOC_SIZE; y++) {
        const BLOCROW& row = b->rows[y];
        float most = USI_Z_EMPTY_MAX;
        for (int x = 0; x < USI_BLOC_SIZE; x++)
          if (usi_px_filled(row, x) && row.depth[x] > most) most = row.depth[x];
        EXPECT_TRUE(usifx::same_bits(row.zmax, most)) << c.before << " " << c.after << " row " << y;
        EXPECT_TRUE(usifx::same_bits(most, std::max(lowest_side, bottom + 3 * tol)) ||
                    (y % 2 == 1 && usifx::same_bits(most, std::max(lowest_side, bottom))))
            << c.before << " " << c.after << " row " << y;
      }
      pool[k] = usifx::pool_of(s);
    }
    usi_remove_tight = 1;
    EXPECT_EQ(usifx::pool_difference(pool[0], pool[1]), "") << c.before << " " << c.after;
  }
}

}  // namespace
