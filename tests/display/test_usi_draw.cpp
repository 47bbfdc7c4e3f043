// The stock in the machining display: the visible record by the view, pens
// and alert surfaces, the single-pixel fast path against draw_dexel, the
// thickness display, and the pick that gives back the move that cut a pixel.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "base/ecran_options.h"
#include "base/gr_color.h"
#include "base/ui_colours.h"
#include "display/draw_prim.h"
#include "display/usi_draw.h"
#include "display/zb_image.h"
#include "geometry/elem_slot.h"
#include "stock/usi_init.h"
#include "stock/usi_stock.h"
#include "toolkit/gr_draw.h"
#include "view/ecran_view.h"

namespace {

struct Rec {
  float depth;
  uint32_t ident;
  uint8_t colour, shade;
};

struct UsiDraw : ::testing::Test {
  static constexpr int W = 64, H = 64;
  BRUT3D* s = nullptr;
  ECRAN front{}, back{};
  void SetUp() override {
    gr_color_init();
    gr_draw_reset();
    ui_colours_reset();
    ecran_view_reset();
    ui_colours.background = gr_white;
    ui_colours.rough = gr_color_alloc("grey", 16);
    ui_colours.rapid = gr_color_alloc("red", 8);
    elem_set_current(0);
    s = usi_stock_get(0);
    usi_stock_free(s);
    s->width = 40;
    s->height = 40;
    ASSERT_EQ(usi_stock_alloc_blocs(s, 0), 0);
    s->view.scale = 1;
    diag(&front, 1, -1, 1, 0, 0);
    diag(&back, -1, -1, -1, 50, 0);
    zb_image_new(-1, &zb_image_ecran, W, H, 1, gr_white);
    draw_set_target(1);
    draw_clear();
  }
  void TearDown() override {
    usi_stock_free(s);
    zb_image_free(&zb_image_ecran);
    ecran_view_reset();
    gr_draw_reset();
    gr_color_init();
  }
  static void diag(ECRAN* v, float a, float b, float c, float ox, float oy) {
    *v = ECRAN{};
    v->defined = 1;
    v->rot[0] = a;
    v->rot[4] = b;
    v->rot[8] = c;
    v->scale = 1;
    v->off_x = ox;
    v->off_y = oy;
  }
  // The list of pixel (x, y) set through the stock, which keeps it in the
  // tile or in the pool as it chooses; its tile and row are active.
  void list(int x, int y, std::initializer_list<Rec> recs) {
    std::vector<RECORD> v;
    for (const Rec& r : recs) v.push_back(RECORD{r.depth, r.ident, -1, r.colour, r.shade});
    int lx = 0, ly = 0;
    BLOC* b = usi_tile_of(s, x, y, &lx, &ly);
    ASSERT_NE(b, nullptr);
    usi_px_store(s, b, ly, lx, v.data(), static_cast<int>(v.size()));
    b->active = 1;
    b->modified = 1;
    b->rows[ly].active = 1;
  }
  size_t at(int x, int y) const { return static_cast<size_t>(y) * W + static_cast<size_t>(x); }
  uint16_t top(int colour) const {
    const COLORRAMP* r = tk_color_rec(colour);
    return static_cast<uint16_t>(r->first + r->nshades - 1);
  }
};

TEST_F(UsiDraw, FrontShowsTheFirstRecordAndBackTheLast) {
  list(3, 4, {{9, USI_IDENT_STOCK, 0, 127}, {2, USI_IDENT_STOCK, 0, 0}});
  list(31, 4, {{5, usi_ident(1, 7), 10, 127 | USI_SHADE_ALERT}, {1, usi_ident(1, 7), 10, 60}});
  // A list of one record: its first is its last, from either side.
  list(35, 6, {{7, USI_IDENT_STOCK, 0, 127}});
  usi_stock_draw_points(s, &front);
  EXPECT_EQ(zb_image_ecran.depth[at(35, 6)], 7.0f);
  // x = column, y = -(-row) = row, depth = depth.
  EXPECT_EQ(zb_image_ecran.depth[at(3, 4)], 9.0f);
  EXPECT_EQ(zb_image_ecran.index[at(3, 4)], top(ui_colours.rough));
  // An alert surface in the rapid colour at full intensity.
  EXPECT_EQ(zb_image_ecran.index[at(31, 4)], top(ui_colours.rapid));
  for (int t = 0; t < s->columns * s->rows; t++) EXPECT_EQ(s->tiles[t].modified, 0);
  // From behind: x = 50 - column, depth -last.
  draw_clear();
  usi_stock_draw_points(s, &back);
  EXPECT_EQ(zb_image_ecran.depth[at(47, 4)], -2.0f);
  EXPECT_EQ(zb_image_ecran.index[at(47, 4)], zb_colour_base(ui_colours.rough));
  EXPECT_EQ(zb_image_ecran.depth[at(19, 4)], -1.0f);
  EXPECT_EQ(zb_image_ecran.depth[at(15, 6)], -7.0f);
  EXPECT_EQ(zb_image_ecran.index[at(15, 6)], top(ui_colours.rough));
}

TEST_F(UsiDraw, SinglePixelsMatchDrawDexelAndSquaresToo) {
  // Most lists end on the tile's one bottom; some on another second
  // record, some go on in the pool (seen from behind, their last differs).
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 40; x++) {
      if (!((x * 7 + y * 3) % 5)) continue;
      const Rec top{static_cast<float>((x + y) % 9), usi_ident(0, x), static_cast<uint8_t>((x % 3) ? 0 : 11),
                    static_cast<uint8_t>((x * y) % 200)};
      const uint8_t shade = static_cast<uint8_t>((x + 3 * y) % 128);
      if ((x + y) % 7 == 0)
        list(x, y, {top, {-1, 0, 0, 0}, {-2, usi_ident(1, y), 12, shade}, {-3, usi_ident(1, y), 12, shade}});
      else if ((x + y) % 7 == 3)
        list(x, y, {top, {-2, usi_ident(0, y), 11, shade}});
      else
        list(x, y, {top, {-1, 0, 0, 0}});
    }
  // Front and back views, squares that overlap by a fraction of a pixel,
  // and a stock that runs off every side of the image.
  struct Case {
    const ECRAN* view;
    float scale, off_x, off_y;
  };
  for (Case k : {Case{&front, 1.0f, 3.25f, 1.5f}, Case{&front, 0.5f, 3.25f, 1.5f},
                 Case{&front, 1.5f, 3.25f, 1.5f}, Case{&front, 1.01f, 3.25f, 1.5f},
                 Case{&front, 2.5f, -20.5f, -30.25f}, Case{&back, 1.01f, 50.5f, 0.75f},
                 Case{&back, 1.0f, 70.25f, 0.0f}, Case{&back, 1.7f, 60.0f, 20.5f}}) {
    ECRAN v = *k.view;
    v.scale = k.scale;
    v.off_x = k.off_x;
    v.off_y = k.off_y;
    const float scale = k.scale;
    draw_clear();
    usi_stock_draw_points(s, &v);
    std::vector<uint16_t> got(zb_image_ecran.index, zb_image_ecran.index + W * H);
    std::vector<float> got_depth(zb_image_ecran.depth, zb_image_ecran.depth + W * H);
    draw_clear();
    // Tile by tile, as the whole drawing goes (squares overlap), the
    // visible record read from the whole list.
    std::vector<RECORD> l;
    for (int t = 0; t < s->columns * s->rows; t++)
      for (int y = 0; y < 30; y++)
        for (int x = 0; x < 30; x++) {
          usi_px_list(s, &s->tiles[t], y, x, l);
          if (!l.empty())
            usi_dexel_draw(&v, s->tiles[t].x0 + x, s->tiles[t].y0 + y, k.view == &front ? &l.front() : &l.back());
        }
    EXPECT_EQ(got, std::vector<uint16_t>(zb_image_ecran.index, zb_image_ecran.index + W * H)) << scale;
    EXPECT_EQ(got_depth, std::vector<float>(zb_image_ecran.depth, zb_image_ecran.depth + W * H)) << scale;
  }
  // An empty pixel is drawn as background at -100000.
  usi_dexel_draw(&front, 2, 2, nullptr);
  EXPECT_EQ(zb_image_ecran.depth[at(2, 2)], -100000.0f);
  EXPECT_EQ(zb_image_ecran.index[at(2, 2)], top(gr_white));
}

TEST_F(UsiDraw, ThicknessDisplayBetweenTheThresholds) {
  const int pen = ui_colours.rough;
  // Isolated pixels: the normal is along z, the thickness the interval.
  list(2, 2, {{1.05f, 0, 0, 127}, {1.0f, 0, 0, 127}});   // 0.05: not drawn
  list(5, 2, {{1.3f, 0, 0, 127}, {1.0f, 0, 0, 127}});    // 0.3: its pen
  list(8, 2, {{2.0f, 0, 0, 127}, {1.0f, 0, 0, 127}});    // 1.0: rapid colour
  list(11, 2, {{2.0f, 0, 0, 127}});                      // no partner
  // Seen from the front the first two records, from behind the last two.
  list(14, 2, {{5.0f, 0, 0, 127}, {4.95f, 0, 0, 127}, {1.3f, 0, 0, 127}, {1.0f, 0, 0, 127}});
  usi_stock_draw_shaded(s, &front);
  EXPECT_EQ(zb_image_ecran.depth[at(2, 2)], ZB_DEPTH_FAR);
  EXPECT_EQ(zb_image_ecran.index[at(5, 2)], top(pen));
  EXPECT_EQ(zb_image_ecran.index[at(8, 2)], top(ui_colours.rapid));
  EXPECT_EQ(zb_image_ecran.depth[at(11, 2)], ZB_DEPTH_FAR);
  EXPECT_EQ(zb_image_ecran.depth[at(14, 2)], ZB_DEPTH_FAR);
  for (int t = 0; t < s->columns * s->rows; t++) EXPECT_EQ(s->tiles[t].modified, 0);
  // From behind: x = 50 - column, the last record and the one before it.
  draw_clear();
  usi_stock_draw_shaded(s, &back);
  EXPECT_EQ(zb_image_ecran.depth[at(48, 2)], ZB_DEPTH_FAR);
  EXPECT_EQ(zb_image_ecran.index[at(45, 2)], top(pen));
  EXPECT_EQ(zb_image_ecran.depth[at(45, 2)], -1.0f);
  EXPECT_EQ(zb_image_ecran.index[at(42, 2)], top(ui_colours.rapid));
  EXPECT_EQ(zb_image_ecran.depth[at(39, 2)], ZB_DEPTH_FAR);
  EXPECT_EQ(zb_image_ecran.index[at(36, 2)], top(pen));
  EXPECT_EQ(zb_image_ecran.depth[at(36, 2)], -1.0f);
}

TEST_F(UsiDraw, PickGivesTheMoveThatCutThePixel) {
  list(6, 7, {{3, usi_ident(3, 1234), 12, 90}, {0, usi_ident(3, 1234), 12, 90}});
  list(9, 7, {{3, USI_IDENT_STOCK, 0, 90}, {0, USI_IDENT_STOCK, 0, 90}});
  ecran_mode_affichage = 2;
  ecran_vues[2] = front;
  // y = row.
  int channel = 9, tool = 9;
  float out[3];
  EXPECT_EQ(usi_pick(6, 7, &channel, &tool, out), 1234);
  EXPECT_EQ(channel, 3);
  EXPECT_EQ(tool, 2);
  EXPECT_EQ(out[2], 3.0f);
  struct Case {
    int x, y;
  };
  // The tile grid runs past the stock's 40 columns: a list there is not
  // the stock's.
  list(45, 7, {{3, usi_ident(3, 1234), 12, 90}, {0, usi_ident(3, 1234), 12, 90}});
  for (Case c : {Case{9, 7}, Case{20, 7}, Case{-5, 7}, Case{6, 90}, Case{45, 7}}) {
    channel = tool = 9;
    EXPECT_EQ(usi_pick(c.x, c.y, &channel, &tool, out), -1) << c.x << " " << c.y;
    EXPECT_EQ(channel, -1);
    EXPECT_EQ(tool, -1);
  }
  // From behind, the move that cut the last record of a list that goes on
  // in the pool (x = 50 - column).
  list(12, 7, {{3, usi_ident(3, 1234), 12, 90}, {2, 0, 0, 90}, {1, 0, 0, 90}, {0, usi_ident(4, 77), 14, 90}});
  ecran_vues[2] = back;
  EXPECT_EQ(usi_pick(38, 7, &channel, &tool, out), 77);
  EXPECT_EQ(channel, 4);
  EXPECT_EQ(tool, 4);
  EXPECT_EQ(out[2], 0.0f);
  EXPECT_EQ(usi_pick(44, 7, &channel, &tool, out), 1234);  // the tile's bottom
  ecran_vues[2] = front;
  // A view that is not diagonal cannot be inverted.
  ecran_vues[2].rot[0] = 0;
  EXPECT_EQ(usi_pick(6, 7, &channel, &tool, out), -1);
  ecran_mode_affichage = 0;
}

TEST_F(UsiDraw, DamagedChainEnds) {
  list(4, 4, {{3, 0, 0, 10}, {2, 0, 0, 10}, {1, 0, 0, 10}});
  ASSERT_TRUE(usi_px_listed(s->tiles[0].rows[4], 4));
  const int32_t rest = usi_px_rest(s->tiles[0], 4, 4);
  s->recs[rest].next = rest;  // a loop
  usi_stock_draw_points(s, &back);
  EXPECT_EQ(zb_image_ecran.depth[at(46, 4)], -2.0f);  // the walk stopped on the loop
  usi_stock_draw_shaded(s, &back);
}

}  // namespace
