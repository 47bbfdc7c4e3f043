// Stock creation from an element's solid: the window, the fill, the volume
// in axis and oblique views, hidden entities and the comparison's reference.
#include <gtest/gtest.h>

#include <cmath>

#include "view/draw_area.h"
#include "view/ecran_view.h"
#include "geometry/elem_slot.h"
#include "geometry/ent_body.h"
#include "geometry/model.h"
#include "geometry/solid.h"
#include "stock/usi_stock.h"
#include "stock/usi_stock_create.h"
#include "ui/ui_main.h"
#include "ui/ui_message.h"
#include "view/ui_view_preset.h"
#include "tests/support/box_solid.h"
#include "tests/stock/usi_fixture.h"

namespace {

class StockCreate : public ::testing::Test {
 protected:
  ELEMENT* e = nullptr;
  void SetUp() override {
    ui_message_set_status_bar([](const char*) {});
    draw_set_area(1200, 1000);
    e = elem_slot(2);
    elem_free(e);
    elem_set_current(2);
  }
  void TearDown() override {
    ui_mode(0);
    usi_stock_free(&usi_stock_minus);
    elem_free(e);
    elem_set_current(0);
    draw_set_area(0, 0);
    ui_message_set_status_bar(nullptr);
  }
  // Box 100 x 60 x 20 below the plane z = 0.
  void box() {
    const float c[6] = {0, 0, -20, 100, 60, 0};
    test_box_solid(&e->solid, c);
  }
};

ECRAN top_view(float scale = 10.0f) {
  ECRAN v;
  ui_view_preset(&v, 1);
  v.scale = scale;
  v.off_x = scale / 2;
  v.off_y = 60.5f * scale;
  v.off_z = 0.0f;
  return v;
}

TEST_F(StockCreate, BoxAlongAnAxisIsExact) {
  box();
  ECRAN v = top_view();
  const int dims[2] = {1010, 610};
  ASSERT_EQ(usi_stock_create(nullptr, 2, &v, dims, 1, 1), 0);
  BRUT3D* s = usi_stock_get(2);
  EXPECT_EQ(s->state, 1);
  EXPECT_EQ(s->slot, 2);
  EXPECT_EQ(draw_cursor_kind(), 2);
  // Columns 6..1005 and rows 5..604 hold the two faces, nothing else, and
  // every pixel's bottom is its tile's shared one: no pool record.
  int filled = 0;
  for (int y = 0; y < s->height; y++)
    for (int x = 0; x < s->width; x++) {
      int lx, ly;
      const BLOC* b = usi_tile_of(s, x, y, &lx, &ly);
      ASSERT_NE(b, nullptr);
      bool inside = x >= 6 && x <= 1005 && y >= 5 && y <= 604;
      ASSERT_EQ(usi_px_filled(b->rows[ly], lx), inside) << x << "," << y;
      if (!inside) continue;
      RECORD two[3];
      ASSERT_EQ(usi_px_records(s, b, ly, lx, two, 3), 2) << x << "," << y;
      ASSERT_EQ(two[0].depth, 0.0f);
      ASSERT_EQ(two[1].depth, -200.0f);
      ASSERT_EQ(two[0].colour, 2);
      ASSERT_FALSE(usi_px_listed(b->rows[ly], lx)) << x << "," << y;
      filled++;
    }
  EXPECT_EQ(filled, 600000);
  EXPECT_EQ(s->rec_count - s->free_count, 0);
  // Nor any tile's rests: the lists of one record the faces leave on the
  // way need none, so that the stock costs its tiles alone.
  for (int k = 0; k < s->columns * s->rows; k++) ASSERT_EQ(s->tiles[k].rests, nullptr) << k;
  EXPECT_EQ(usi_stock_volume(s), 120000.0);
  EXPECT_FLOAT_EQ(s->zmax, 0.0f);
  EXPECT_FLOAT_EQ(s->zmin, -200.0f);

  // Refilled in its grid: the same stock again.
  ASSERT_EQ(usi_stock_create(nullptr, 2, nullptr, nullptr, 1, 1), 0);
  EXPECT_EQ(usi_stock_volume(s), 120000.0);
  // Without fill: an empty grid.
  ASSERT_EQ(usi_stock_create(nullptr, 2, nullptr, nullptr, 1, 0), 0);
  EXPECT_EQ(usi_stock_volume(s), 0.0);
  EXPECT_EQ(s->columns, 1010 / 30 + 1);
}

TEST_F(StockCreate, ObliqueViewsKeepTheVolume) {
  box();
  for (int preset : {4, 2, 6}) {
    ECRAN v;
    ui_view_preset(&v, preset);
    v.scale = 3.0f;
    ASSERT_EQ(usi_stock_create(nullptr, 2, &v, nullptr, 2, 1), 0) << preset;
    BRUT3D* s = usi_stock_get(2);
    EXPECT_FLOAT_EQ(s->view.scale, 6.0f);
    EXPECT_EQ(s->resolution, 2);
    EXPECT_NEAR(usi_stock_volume(s), 120000.0, 0.003 * 120000.0) << preset;
    // Every list is a whole number of intervals.
    for (int y = 0; y < s->height; y++)
      for (int x = 0; x < s->width; x++) {
        int lx, ly;
        const BLOC* b = usi_tile_of(s, x, y, &lx, &ly);
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(usi_px_length(s, b, ly, lx) % 2, 0) << preset << " " << x << "," << y;
      }
  }
}

TEST_F(StockCreate, WindowIsTheModelOnTheArea) {
  box();
  ECRAN v = top_view();  // x 5 .. 1005, y 5 .. 605 on the area
  BRUT3D s{};
  usi_stock_reset(&s);
  ASSERT_EQ(usi_stock_setup_view(&e->solid, &s, &v, nullptr, 3), 0);
  EXPECT_EQ(s.width, 3000);
  EXPECT_EQ(s.height, 1800);
  EXPECT_FLOAT_EQ(s.view.scale, 30.0f);
  EXPECT_FLOAT_EQ(s.view.off_x, 0.0f);
  EXPECT_FLOAT_EQ(s.view.off_y, 3 * 600.0f);
  // Clipped by the area's right side (width - 1).
  draw_set_area(500, 1000);
  ASSERT_EQ(usi_stock_setup_view(&e->solid, &s, &v, nullptr, 1), 0);
  EXPECT_EQ(s.width, 494);
  // A model wholly off the area, or no area at all: nothing.
  v.off_x = -5000.0f;
  EXPECT_EQ(usi_stock_setup_view(&e->solid, &s, &v, nullptr, 1), 1);
  draw_set_area(0, 0);
  v = top_view();
  EXPECT_EQ(usi_stock_setup_view(&e->solid, &s, &v, nullptr, 1), 1);
  const int dims[2] = {40, 50};
  EXPECT_EQ(usi_stock_setup_view(&e->solid, &s, &v, dims, 12), 0);
  EXPECT_EQ(s.resolution, 8);
  EXPECT_EQ(s.width, 40);
  usi_stock_free(&s);
}

TEST_F(StockCreate, NothingToBuild) {
  ECRAN v = top_view();
  const int dims[2] = {100, 100};
  EXPECT_EQ(usi_stock_create(nullptr, 2, &v, dims, 1, 1), 1);  // no facet
  box();
  EXPECT_EQ(usi_stock_create(nullptr, 2, nullptr, nullptr, 1, 1), 1);  // no stock to refill
  EXPECT_EQ(usi_stock_create(nullptr, 12, &v, dims, 1, 1), 1);
  const int none[2] = {0, 10};
  EXPECT_EQ(usi_stock_create(nullptr, 2, &v, none, 1, 1), 1);
  EXPECT_EQ(usi_stock_get(2)->state, 0);
}

TEST_F(StockCreate, HiddenEntitiesLeaveNoDepth) {
  box();
  for (int k = 0; k < 6; k++) elem_add_entity(e, 0, uint16_t(k), 0);
  e->entities[1].visible = 0;  // the top face
  ECRAN v = top_view(2.0f);
  const int dims[2] = {202, 122};
  ASSERT_EQ(usi_stock_create(nullptr, 2, &v, dims, 1, 1), 0);
  BRUT3D* s = usi_stock_get(2);
  // The bottom face alone: one depth per pixel, which the tidying drops.
  int lx, ly;
  const BLOC* b = usi_tile_of(s, 100, 60, &lx, &ly);
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(usi_px_filled(b->rows[ly], lx));
  EXPECT_EQ(usi_stock_volume(s), 0.0);
}

TEST_F(StockCreate, ComparisonReferenceGoesToTheMinusStock) {
  box();
  ECRAN v = top_view(2.0f);
  const int dims[2] = {202, 122};
  ASSERT_EQ(usi_stock_create(nullptr, 2, &v, dims, 1, 1), 0);
  BRUT3D* own = usi_stock_get(2);
  const BLOC* tiles = own->tiles;
  const usifx::Pool lists = usifx::pool_of(own);
  ui_mode(4);
  const int small[2] = {100, 50};
  ASSERT_EQ(usi_stock_create(nullptr, 2, &v, small, 1, 1), 0);
  ui_mode(0);
  EXPECT_EQ(usi_stock_minus.width, 100);
  EXPECT_GT(usi_stock_volume(&usi_stock_minus), 0.0);
  EXPECT_EQ(own->width, 202);
  EXPECT_EQ(own->tiles, tiles);
  EXPECT_EQ(usifx::pool_difference(usifx::pool_of(own), lists), "");
  EXPECT_EQ(usi_stock_volume(own), 120000.0);
}

TEST_F(StockCreate, FacettedBoxModelGivesItsVolume) {
  const float c[6] = {10, 20, 0, 70, 50, 15};
  model_box(e, c, "BOX");
  model_finish(e);
  ASSERT_GT(e->solid.facet_count, 0);
  ECRAN v;
  ui_view_preset(&v, 4);
  v.scale = 6.0f;
  v.off_x = 100.0f;
  v.off_y = 500.0f;
  ASSERT_EQ(usi_stock_create(nullptr, 2, &v, nullptr, 1, 1), 0);
  EXPECT_NEAR(usi_stock_volume(usi_stock_get(2)), 60.0 * 30 * 15, 0.003 * 60 * 30 * 15);
}

}  // namespace
