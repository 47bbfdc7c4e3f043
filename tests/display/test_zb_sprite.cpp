// The tool sprite and the stock display of a machining run: the sprite's
// planes and their limits, its blending over the stock with the strict depth
// test, the tool rendered into it (or refused), and the redraw of the
// changed 30 x 30 cells only, seen from above and from below.
#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <utility>
#include <vector>

#include "base/gr_color.h"
#include "base/ui_colours.h"
#include "display/draw_prim.h"
#include "display/zb_image.h"
#include "display/zb_sprite.h"
#include "display/zb_stock.h"
#include "geometry/elem_slot.h"
#include "geometry/solid.h"
#include "stock/usi_init.h"
#include "stock/usi_move.h"
#include "stock/usi_stock.h"
#include "tests/support/box_solid.h"
#include "toolkit/gr_draw.h"
#include "view/ecran_view.h"

namespace {

constexpr uint32_t kSentinel = 0x00123456;

struct Sprite : ::testing::Test {
  static constexpr int W = 100, H = 80;
  int red = -1, grey = -1;
  BRUT3D* s = nullptr;
  ECRAN top{};
  void SetUp() override {
    gr_color_init();
    gr_draw_reset();
    ui_colours_reset();
    ecran_view_reset();
    ui_colours.background = gr_white;
    ui_colours.rough = grey = gr_color_alloc("grey", 16);
    ui_colours.rapid = red = gr_color_alloc("red", 8);
    zb_image_new(-1, &zb_image_ecran, W, H, 1, gr_white);
    draw_set_target(1);
    draw_clear();
    zb_sprite_init();
    elem_set_current(0);
    s = usi_stock_get(0);
    usi_stock_free(s);
    s->width = 60;
    s->height = 60;
    ASSERT_EQ(usi_stock_alloc_blocs(s, 0), 0);
    s->view = top = diag(1, -1, 1, 0, 0);
  }
  void TearDown() override {
    zb_sprite_free_tool();
    usi_stock_free(s);
    zb_image_free(&zb_image_ecran);
    ecran_view_reset();
    gr_draw_reset();
    gr_color_init();
    usi_mark_view = nullptr;
    zb_sprite_bytes_max = size_t{1} << 30;
  }
  static ECRAN diag(float a, float b, float c, float ox, float oy) {
    ECRAN v{};
    v.defined = 1;
    v.rot[0] = a;
    v.rot[4] = b;
    v.rot[8] = c;
    v.scale = 1;
    v.off_x = ox;
    v.off_y = oy;
    return v;
  }
  // Pixel (x, y) of the stock holds one block of material from depth top
  // down to 0 (or the list given); its cell is flagged.
  void column(int x, int y, float depth, uint8_t shade = 127) {
    const RECORD recs[2] = {{depth, USI_IDENT_STOCK, -1, 0, shade}, {0, USI_IDENT_STOCK, -1, 0, 127}};
    list(x, y, recs, 2);
  }
  void list(int x, int y, const RECORD* recs, int n) {
    int lx = 0, ly = 0;
    BLOC* t = usi_tile_of(s, x, y, &lx, &ly);
    ASSERT_NE(t, nullptr);
    usi_px_store(s, t, ly, lx, recs, n);
    t->active = 1;
    t->modified = 1;
    t->rows[ly].active = 1;
  }
  BLOC& tile(int cx, int cy) { return s->tiles[cy * s->columns + cx]; }
  // The bitmap painted with a colour that nothing draws.
  void sentinel() {
    gr_polyline_flush(zb_image_ecran.dc);
    PlatSurface* b = zb_image_ecran.bitmap;
    for (int y = 0; y < b->h; y++)
      for (int x = 0; x < b->w; x++) b->px[y * b->stride + x] = kSentinel;
  }
  uint32_t px(int x, int y) {
    gr_polyline_flush(zb_image_ecran.dc);
    const PlatSurface* b = zb_image_ecran.bitmap;
    return b->px[y * b->stride + x];
  }
  // The bounding box of the pixels that differ from the sentinel.
  std::vector<std::pair<int, int>> changed() {
    std::vector<std::pair<int, int>> v;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++)
        if (px(x, y) != kSentinel) v.push_back({x, y});
    return v;
  }
};

TEST_F(Sprite, AllocationSetsThePlanesAndRefusesSizesThatAreNoArea) {
  ZSPRITE sp{};
  const float a[3] = {1, 2, 3};
  ASSERT_EQ(zb_sprite_alloc(&sp, nullptr, a, nullptr, 4, 3, red), 1);
  EXPECT_EQ(sp.w, 4);
  EXPECT_EQ(sp.h, 3);
  EXPECT_EQ(sp.capacity, 12);
  EXPECT_FLOAT_EQ(sp.axis[2], 3);
  EXPECT_FLOAT_EQ(sp.ref[0], 0);
  for (int i = 0; i < 12; i++) {
    EXPECT_EQ(sp.depth[i], ZSPRITE_ABSENT);
    EXPECT_EQ(sp.index[i], zb_colour_base(red));
  }
  // A smaller sprite reuses the planes; a larger one grows them.
  float* planes = sp.depth;
  ASSERT_EQ(zb_sprite_alloc(&sp, nullptr, nullptr, nullptr, 2, 2, red), 1);
  EXPECT_EQ(sp.depth, planes);
  EXPECT_EQ(sp.capacity, 12);
  ASSERT_EQ(zb_sprite_alloc(&sp, nullptr, nullptr, nullptr, 5, 5, red), 1);
  EXPECT_EQ(sp.capacity, 25);
  // No area, or one whose product overflows an int, is refused.
  const std::pair<int, int> bad[] = {{0, 5}, {5, 0}, {-3, 4}, {4, -3}, {70000, 70000}, {INT_MAX, 2}};
  for (auto [w, h] : bad) {
    EXPECT_EQ(zb_sprite_alloc(&sp, nullptr, nullptr, nullptr, w, h, red), 0) << w << " x " << h;
    EXPECT_EQ(sp.w, 0);
    EXPECT_EQ(sp.h, 0);
    EXPECT_EQ(sp.capacity, 25);
  }
  zb_sprite_buffers_free(&sp);
  EXPECT_EQ(sp.depth, nullptr);
  EXPECT_EQ(sp.index, nullptr);
  EXPECT_EQ(sp.capacity, 0);
}

TEST_F(Sprite, BlendPaintsWhereStrictlyNearerAndLeavesThePlanes) {
  // Image depths 5 and 4 under a sprite of depth 0 placed at depth 5.
  zb_pixel_put(&zb_image_ecran, 10, 10, 5.0f, grey, 1.0f);
  zb_pixel_put(&zb_image_ecran, 11, 10, 4.0f, grey, 1.0f);
  zb_pixel_put(&zb_image_ecran, 12, 10, 4.0f, grey, 1.0f);
  ZSPRITE sp{};
  ASSERT_EQ(zb_sprite_alloc(&sp, nullptr, nullptr, nullptr, 3, 1, gr_white), 1);
  sp.depth[0] = sp.depth[1] = 0;  // the third pixel is no tool
  sp.index[0] = sp.index[1] = zb_shade_index(red, 1.0f);
  sp.ref[0] = 0.5f;
  sentinel();
  const float off[3] = {10.5f, 10.0f, 5.0f};
  zb_sprite_blend(&zb_image_ecran, &sp, off);
  EXPECT_EQ(px(10, 10), kSentinel);  // equal depth: not nearer
  EXPECT_EQ(px(11, 10), gr_palette_rgb(zb_shade_index(red, 1.0f)));
  EXPECT_EQ(px(12, 10), kSentinel);  // absent
  EXPECT_EQ(changed().size(), 1u);
  EXPECT_EQ(zb_image_ecran.index[10 * W + 11], zb_shade_index(grey, 1.0f));
  EXPECT_FLOAT_EQ(zb_image_ecran.depth[10 * W + 11], 4.0f);
  // Off the image on every side: nothing, and no fault.
  const float far[][3] = {{-10, 10, 5}, {10, -5, 5}, {W + 1.0f, 10, 5}, {10, H + 1.0f, 5}};
  for (const auto& o : far) zb_sprite_blend(&zb_image_ecran, &sp, o);
  EXPECT_EQ(changed().size(), 1u);
  // After the planes are freed the sprite has no size and paints nothing.
  zb_sprite_buffers_free(&sp);
  zb_sprite_blend(&zb_image_ecran, &sp, off);
  EXPECT_EQ(changed().size(), 1u);
  zb_sprite_alloc(&zb_sprite_outil, nullptr, nullptr, nullptr, 3, 1, gr_white);
  zb_sprite_free_tool();
  EXPECT_EQ(zb_sprite_outil.w, 0);
  zb_sprite_draw(off);
  EXPECT_EQ(changed().size(), 1u);
}

TEST_F(Sprite, ToolRenderGivesASpriteOnlyForABoxOnTheImageAndNoWiderThanHalfIt) {
  SOLID tool;
  solid_init(&tool);
  struct Case {
    const char* what;
    float box[6];
    int result;
  } cases[] = {
      {"on the image", {20, 20, 0, 30, 40, 10}, 1},
      {"wider than half the image", {10, 10, 0, 62, 20, 10}, 0},
      {"higher than the image", {10, -20, 0, 20, 70, 10}, 0},
      {"wholly left of the image", {-30, 10, 0, -3, 20, 10}, 0},
      {"wholly above the image", {10, -40, 0, 20, -3, 10}, 0},
      {"right of the image", {W + 1.0f, 10, 0, W + 20.0f, 20, 10}, 0},
      {"across the left edge", {-5, 10, 0, 10, 20, 10}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    solid_free(&tool);
    solid_init(&tool);
    test_box_solid(&tool, c.box);
    float off[3];
    int x0, y0, x1, y1;
    const int got = zb_tool_render(&tool, nullptr, &s->view, &top, off, &x0, &y0, &x1, &y1);
    EXPECT_EQ(got, c.result);
    if (!got) {
      EXPECT_EQ(zb_sprite_outil.w, 0);
      continue;
    }
    // Box from the facets' vertices, one pixel out to the left and top, two
    // to the right and bottom; the copy-back rectangle clamped to the image.
    const int bx0 = static_cast<int>(c.box[0]) - 1, bx1 = static_cast<int>(c.box[3]) + 2;
    const int by0 = static_cast<int>(c.box[1]) - 1, by1 = static_cast<int>(c.box[4]) + 2;
    EXPECT_EQ(zb_sprite_outil.w, bx1 - bx0);
    EXPECT_EQ(zb_sprite_outil.h, by1 - by0);
    EXPECT_EQ(x0, std::max(bx0, 0));
    EXPECT_EQ(y0, by0);
    EXPECT_EQ(x1, bx1);
    EXPECT_EQ(y1, by1);
    // The reference point is the tool's origin (its local 0) from the corner.
    EXPECT_FLOAT_EQ(off[0], 0);
    EXPECT_FLOAT_EQ(zb_sprite_outil.ref[0], -bx0);
    EXPECT_FLOAT_EQ(zb_sprite_outil.ref[1], -by0);
    EXPECT_FLOAT_EQ(zb_sprite_outil.axis[2], 1);
    // The top face is in the sprite at its depth relative to the origin.
    const int cx = (static_cast<int>(c.box[0]) + static_cast<int>(c.box[3])) / 2 - bx0;
    const int cy = (static_cast<int>(c.box[1]) + static_cast<int>(c.box[4])) / 2 - by0;
    EXPECT_NEAR(zb_sprite_outil.depth[cy * zb_sprite_outil.w + cx], c.box[5], 1e-3);
  }
  solid_free(&tool);
}

TEST_F(Sprite, NoSpriteWhenItsPlanesCannotBeHad) {
  SOLID tool;
  solid_init(&tool);
  const float box[6] = {20, 20, 0, 30, 30, 10};
  test_box_solid(&tool, box);
  float off[3];
  int x0, y0, x1, y1;
  zb_sprite_bytes_max = 64;  // room for 16 pixels, the sprite needs 169
  EXPECT_EQ(zb_tool_render(&tool, nullptr, &s->view, &top, off, &x0, &y0, &x1, &y1), 0);
  EXPECT_EQ(zb_sprite_outil.w, 0);
  sentinel();
  zb_sprite_draw(off);
  EXPECT_TRUE(changed().empty());
  zb_sprite_bytes_max = size_t{1} << 30;
  EXPECT_EQ(zb_tool_render(&tool, nullptr, &s->view, &top, off, &x0, &y0, &x1, &y1), 1);
  // A tool without facets gives none either.
  SOLID empty;
  solid_init(&empty);
  EXPECT_EQ(zb_tool_render(&empty, nullptr, &s->view, &top, off, &x0, &y0, &x1, &y1), 0);
  solid_free(&tool);
}

TEST_F(Sprite, StockRedrawCopiesOnlyTheChangedCellsInView) {
  // One column of material in cells (0, 0), (1, 0) and (1, 1) of the stock.
  column(5, 5, 7);
  column(35, 3, 8);
  column(40, 35, 9);
  struct Case {
    const char* what;
    ECRAN view;
    int flags[3];                   // cells (0, 0), (1, 0), (1, 1) after the redraw
    size_t changed;                 // bitmap pixels copied
    std::pair<int, int> pixels[3];  // where the three columns show (-1: nowhere)
  } cases[] = {
      {"from above", diag(1, -1, 1, 0, 0), {0, 0, 0}, 2700, {{5, 5}, {35, 3}, {40, 35}}},
      // Mirrored in x: column c shows at 99 - c, its cell's rectangle one
      // pixel further right (cell 0 covers 70 .. 99).
      {"from below", diag(-1, -1, -1, 99, 0), {0, 0, 0}, 2700, {{94, 5}, {64, 3}, {59, 35}}},
      // Cell (0, 0) lies wholly left of the image and keeps its flag; the
      // others are cut to it (29 columns of 30 rows each).
      {"scrolled left", diag(1, -1, 1, -31, 0), {1, 0, 0}, 2 * 29 * 30, {{-1, -1}, {4, 3}, {9, 35}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tile(0, 0).modified = tile(1, 0).modified = tile(1, 1).modified = 1;
    draw_clear();
    sentinel();
    zb_stock_redraw(s, &c.view);
    EXPECT_EQ(tile(0, 0).modified, c.flags[0]);
    EXPECT_EQ(tile(1, 0).modified, c.flags[1]);
    EXPECT_EQ(tile(1, 1).modified, c.flags[2]);
    EXPECT_EQ(changed().size(), c.changed);
    for (const auto& p : c.pixels) {
      if (p.first < 0) continue;
      EXPECT_EQ(zb_image_ecran.index[p.second * W + p.first], zb_shade_index(grey, 1.0f))
          << p.first << "," << p.second;
      EXPECT_EQ(px(p.first, p.second), gr_palette_rgb(zb_shade_index(grey, 1.0f)));
    }
  }
  // What a cell's pixels get is what the stock display draws: an alert
  // surface in the rapid colour at full intensity, a shaded one by its
  // shade, an empty pixel the background far away.
  column(7, 9, 6, USI_SHADE_ALERT | 20);
  column(8, 9, 6, 64);
  // A list that goes on in the pool, its last record shaded 32.
  const RECORD four[4] = {{6, USI_IDENT_STOCK, -1, 0, 127},
                          {4, USI_IDENT_STOCK, -1, 0, 127},
                          {3, USI_IDENT_STOCK, -1, 0, 127},
                          {1, USI_IDENT_STOCK, -1, 0, 32}};
  list(10, 9, four, 4);
  tile(1, 0).modified = tile(1, 1).modified = 0;
  zb_stock_redraw(s, &top);
  EXPECT_EQ(zb_image_ecran.index[9 * W + 7], zb_shade_index(red, 1.0f));
  EXPECT_EQ(zb_image_ecran.index[9 * W + 8], zb_shade_index(grey, 64.0f / 127.0f));
  EXPECT_FLOAT_EQ(zb_image_ecran.depth[9 * W + 8], 6.0f);
  EXPECT_EQ(zb_image_ecran.index[9 * W + 9], zb_shade_index(gr_white, 1.0f));
  EXPECT_FLOAT_EQ(zb_image_ecran.depth[9 * W + 9], -100000.0f);
  EXPECT_EQ(zb_image_ecran.index[9 * W + 10], zb_shade_index(grey, 1.0f));
  // From below (column c at 99 - c) the last records: the tile's bottom, and
  // the pool's end of the long list.
  const ECRAN below = diag(-1, -1, -1, 99, 0);
  tile(0, 0).modified = 1;
  zb_stock_redraw(s, &below);
  EXPECT_EQ(zb_image_ecran.index[9 * W + 92], zb_shade_index(grey, 1.0f));
  EXPECT_FLOAT_EQ(zb_image_ecran.depth[9 * W + 92], 0.0f);
  EXPECT_EQ(zb_image_ecran.index[9 * W + 89], zb_shade_index(grey, 32.0f / 127.0f));
  EXPECT_FLOAT_EQ(zb_image_ecran.depth[9 * W + 89], -1.0f);
  tile(0, 0).modified = 1;
  // Back in view the kept cell is drawn and cleared, and nothing else is.
  sentinel();
  zb_stock_redraw(s, &top);
  EXPECT_EQ(tile(0, 0).modified, 0);
  EXPECT_EQ(changed().size(), 900u);
  EXPECT_EQ(px(5, 5), gr_palette_rgb(zb_shade_index(grey, 1.0f)));
}

TEST_F(Sprite, StockPointPaintsTheBitmapOnlyWithAMarkingView) {
  zb_pixel_put(&zb_image_ecran, 4, 6, 3.0f, grey, 1.0f);
  sentinel();
  usi_mark_view = nullptr;
  zb_stock_paint_point(4, 6, 3.0f, 1.0f);
  EXPECT_TRUE(changed().empty());
  ECRAN v = top;
  v.rot[4] = -1;
  usi_mark_view = &v;
  zb_stock_paint_point(4, 6, 2.9f, 1.0f);  // behind what the planes hold
  zb_stock_paint_point(-1, 6, 3.0f, 1.0f);
  zb_stock_paint_point(4, H, 3.0f, 1.0f);
  EXPECT_TRUE(changed().empty());
  zb_stock_paint_point(4, 6, 2.99996f, 1.0f);  // within 0.00005
  EXPECT_EQ(px(4, 6), gr_palette_rgb(zb_shade_index(red, 1.0f)));
  EXPECT_EQ(zb_image_ecran.index[6 * W + 4], zb_shade_index(grey, 1.0f));
}

}  // namespace
