// The drawing primitives on the graphic image: where a line goes by the
// target, the copy of the planes, the markers' shapes, stock points and the
// expose of the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>

#include "view/draw_area.h"
#include "display/draw_prim.h"
#include "display/zb_image.h"
#include "base/gr_color.h"
#include "toolkit/gr_draw.h"
#include "toolkit/tk_main.h"
#include "toolkit/tk_proc.h"
#include "toolkit/tk_win.h"
#include "base/ui_colours.h"
#include "base/ui_hooks.h"

namespace {

struct DrawPrim : ::testing::Test {
  static constexpr int W = 40, H = 36;
  int orange = -1;
  void SetUp() override {
    gr_color_init();
    gr_draw_reset();
    ui_colours_reset();
    ui_colours.background = gr_white;
    orange = gr_color_alloc("orange", 25);
    zb_image_new(-1, &zb_image_ecran, W, H, 1, gr_white);
    draw_set_target(1);
    draw_clear();
  }
  void TearDown() override {
    draw_set_splitter_drag(0);
    zb_image_free(&zb_image_ecran);
    gr_draw_reset();
    ui_colours_reset();
    gr_color_init();
  }
  uint16_t idx(int x, int y) const { return zb_image_ecran.index[y * W + x]; }
  uint16_t bg() const { return static_cast<uint16_t>(zb_colour_base(gr_white)); }
  int painted() const {
    int n = 0;
    for (int i = 0; i < W * H; i++) n += zb_image_ecran.index[i] != bg();
    return n;
  }
  // Columns and rows of the painted pixels: x0, y0, x1, y1.
  void extent(int box[4]) const {
    box[0] = box[1] = 1 << 20;
    box[2] = box[3] = -1;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++)
        if (idx(x, y) != bg()) {
          box[0] = std::min(box[0], x);
          box[1] = std::min(box[1], y);
          box[2] = std::max(box[2], x);
          box[3] = std::max(box[3], y);
        }
  }
  void expect_extent(std::array<int, 4> want) const {
    std::array<int, 4> box;
    extent(box.data());
    EXPECT_EQ(box, want);
  }
};

TEST_F(DrawPrim, WireLinesGoToTheBatchAndTheFlushCopiesNothing) {
  draw_set_target(0);
  EXPECT_EQ(draw_target(), 0);
  // Wholly outside the image: nothing joins the batch.
  const float o0[3] = {-8, 4, 0}, o1[3] = {-2, 30, 0};
  draw_line(o0, o1, orange, 1.0f);
  EXPECT_EQ(gr_polyline_points(), 0);
  // A line across the image is cut to it and joins the batch.
  const float a[3] = {-10, 10.5f, 0}, b[3] = {60, 10.5f, 0};
  draw_line(a, b, orange, 1.0f);
  EXPECT_EQ(gr_polyline_points(), 2);
  // The planes hold a pixel from before; a wire redraw shows only the bitmap.
  zb_pixel_put(&zb_image_ecran, 3, 3, 0, orange, 1);
  draw_zflush();
  EXPECT_EQ(gr_polyline_points(), 2);
  gr_polyline_flush(zb_image_ecran.dc);
  const PlatSurface* s = zb_image_ecran.bitmap;
  uint32_t o = gr_palette_rgb(zb_shade_index(orange, 1.0f));
  EXPECT_EQ(s->px[10 * s->stride + 0] & 0xFFFFFF, o);
  EXPECT_EQ(s->px[10 * s->stride + W - 1] & 0xFFFFFF, o);
  EXPECT_EQ(s->px[3 * s->stride + 3] & 0xFFFFFF, 0xFFFFFFu);
  // Into the z-buffer the same line adds nothing to the batch.
  draw_set_target(1);
  draw_clear();
  draw_line(a, b, orange, 0.0f);
  EXPECT_EQ(gr_polyline_points(), 0);
  EXPECT_EQ(painted(), W);
  EXPECT_EQ(idx(20, 10), zb_colour_base(orange));
  // The copy paints the run straight into the bitmap, as the batch would.
  gr_bitmap_clear(&zb_image_ecran, gr_white);
  draw_zflush();
  EXPECT_EQ(gr_polyline_points(), 0);
  const uint32_t base = gr_palette_rgb(zb_colour_base(orange));
  EXPECT_EQ(s->px[10 * s->stride + 0] & 0xFFFFFF, base);
  EXPECT_EQ(s->px[10 * s->stride + W - 1] & 0xFFFFFF, base);
  EXPECT_EQ(s->px[10 * s->stride + W] & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(s->px[3 * s->stride + 3] & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(DrawPrim, MarkersHaveTheirSizeAroundThePoint) {
  const float p[3] = {20.5f, 20.5f, 0};
  struct Case {
    void (*draw)(const float*, int);
    int box[4];
  } cases[] = {
      {draw_cross, {15, 15, 25, 25}},
      // The rising diagonal steps from the whole row above its real start.
      {draw_xmark, {16, 16, 25, 24}},
      {draw_octagon, {15, 15, 25, 25}},
  };
  for (const Case& c : cases) {
    draw_clear();
    c.draw(p, orange);
    expect_extent({c.box[0], c.box[1], c.box[2], c.box[3]});
  }
  // The cross is two lines of 11 pixels through the point.
  draw_clear();
  draw_cross(p, orange);
  EXPECT_EQ(painted(), 21);
  EXPECT_EQ(idx(20, 20), zb_colour_base(orange) + 24);
}

TEST_F(DrawPrim, ArrowTipLiesAlongItsDirectionAndItsBaseBehind) {
  // Pointing down the screen: the tip 5 below, the base 2.5 above, 10 wide.
  const float p[2] = {20.5f, 20.5f}, d[2] = {0, 1};
  draw_arrow(p, d, orange);
  expect_extent({15, 18, 25, 25});
  EXPECT_NE(idx(20, 25), bg());
  for (int x = 15; x <= 25; x++) EXPECT_NE(idx(x, 18), bg()) << x;
  EXPECT_FLOAT_EQ(zb_image_ecran.depth[18 * W + 20], 0.001f);  // at depth 0
}

TEST_F(DrawPrim, DexelsArePixelsOrSquaresInThePlanesWhateverTheTarget) {
  draw_set_target(0);
  draw_dexel(5.7f, 6.2f, 3, orange, 0, 1.0f);
  EXPECT_EQ(painted(), 1);
  EXPECT_EQ(idx(5, 6), zb_colour_base(orange));
  // Scale 2: a square from trunc(x - 1.5) to trunc(x + 2.5).
  draw_clear();
  draw_set_target(1);
  draw_clear();
  draw_dexel(10.2f, 10.2f, 3, orange, 0, 2.0f);
  expect_extent({8, 8, 12, 12});
  EXPECT_EQ(painted(), 25);
  // The depth-tested form: a pixel at the same depth is written, a square
  // only where nearer; the plain form writes over.
  draw_dexel_z(10.2f, 10.2f, 3, orange, 1, 1.0f);
  EXPECT_EQ(idx(10, 10), zb_colour_base(orange) + 24);
  draw_dexel_z(10.2f, 10.2f, 3, orange, 0.5f, 2.0f);
  EXPECT_EQ(idx(8, 8), zb_colour_base(orange));
  draw_dexel_z(10.2f, 10.2f, 2, orange, 0.5f, 1.0f);
  EXPECT_EQ(idx(10, 10), zb_colour_base(orange) + 24);
  draw_dexel(10.2f, 10.2f, -9, orange, 0.5f, 1.0f);
  EXPECT_EQ(idx(10, 10), zb_colour_base(orange) + 12);
}

TEST_F(DrawPrim, PolygonsGoIntoThePlanesOfTheGraphicImage) {
  const float q[4][4] = {{2, 2, 1, 1}, {12, 2, 1, 1}, {12, 12, 1, 1}, {2, 12, 1, 1}};
  draw_polygon_shaded(4, q, orange);
  EXPECT_EQ(painted(), 100);
  EXPECT_EQ(idx(5, 5), zb_colour_base(orange) + 24);
  // The hidden face in front hides it with the background inside.
  const float f[4][4] = {{0, 0, 2, 0}, {30, 0, 2, 0}, {30, 30, 2, 0}, {0, 30, 2, 0}};
  draw_polygon_hidden(4, f, orange);
  EXPECT_EQ(idx(5, 5), bg());
  EXPECT_FLOAT_EQ(zb_image_ecran.depth[5 * W + 5], 2.0f);
}

TEST_F(DrawPrim, ExposeShowsTheImageExceptDuringASplitterDrag) {
  draw_set_target(0);
  const float a[3] = {1, 5.5f, 0}, b[3] = {30, 5.5f, 0};
  draw_line(a, b, orange, 1.0f);
  draw_set_splitter_drag(1);
  draw_expose();
  EXPECT_EQ(gr_polyline_points(), 2);
  draw_set_splitter_drag(0);
  void* zbuf = zb_image_ecran.zbuf;
  PlatSurface* dc = zb_image_ecran.dc;
  draw_expose();
  // The batch went into the image, and the image's target is back.
  EXPECT_EQ(gr_polyline_points(), 0);
  EXPECT_EQ(zb_image_ecran.zbuf, zbuf);
  EXPECT_EQ(zb_image_ecran.dc, dc);
  const PlatSurface* s = zb_image_ecran.bitmap;
  EXPECT_EQ(s->px[5 * s->stride + 10] & 0xFFFFFF, gr_palette_rgb(zb_shade_index(orange, 1.0f)));
}

TEST(DrawCursor, KindsSetTheToolkitsCursorsOnTheGraphicArea) {
  win_init();
  // The user interface gives the graphic area the toolkit's cursors.
  ui_hook_window_cursor(win_set_cursor);
  int form = win_create_form(0, 0, 0, 200, 100);
  int area = win_create_child(form, 0, 0, 200, 100, TK_WIN_NO_EDGE);
  draw_set_window(area);
  // Kind: the toolkit's cursor that it stands for.
  const int cursors[5][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 5}, {4, 8}};
  for (const auto& c : cursors) {
    draw_cursor(c[0]);
    EXPECT_EQ(draw_cursor_kind(), c[0]);
    int slot = tk_win(area)->cursor;
    win_set_cursor(area, c[1]);
    EXPECT_EQ(tk_win(area)->cursor, slot) << c[0];
  }
  draw_cursor(7);  // no such kind: unchanged
  EXPECT_EQ(draw_cursor_kind(), 4);
  draw_set_window(-1);
  ui_hook_window_cursor(nullptr);
  win_cleanup();
}

}  // namespace

// Drawing before the image exists, into an image of no pixels, or with
// points that are no numbers does nothing and never reads outside the
// planes.
TEST(DrawPrimNoImage, NothingHappensWithoutPixels) {
  gr_color_init();
  gr_draw_reset();
  ui_colours_reset();
  ui_colours.background = gr_white;
  zb_image_free(&zb_image_ecran);
  const float a[3] = {1, 1, 0}, b[3] = {30, 20, 0};
  const float poly[3][4] = {{0, 0, 0, 1}, {10, 0, 0, 1}, {0, 10, 0, 1}};
  for (int target = 0; target < 2; target++) {
    draw_set_target(target);
    EXPECT_EQ(draw_target(), 0);  // no planes to draw into
    draw_clear();
    draw_line(a, b, gr_red, 1.0f);
    draw_polygon_shaded(3, poly, gr_red);
    draw_polygon_hidden(3, poly, gr_red);
    draw_dexel(2, 2, 0, gr_red, 1, 1);
    draw_dexel_z(2, 2, 0, gr_red, 1, 3);
    draw_zflush();
    draw_expose();
  }
  EXPECT_EQ(gr_polyline_points(), 0);
  // An image of 0 x 0 keeps planes of one entry and writes none of them.
  zb_image_new(-1, &zb_image_ecran, 0, 0, 1, gr_white);
  ASSERT_NE(zb_image_ecran.index, nullptr);
  zb_image_ecran.index[0] = 77;
  draw_set_target(1);
  draw_clear();
  draw_line(a, b, gr_red, 1.0f);
  draw_polygon_shaded(3, poly, gr_red);
  draw_dexel(0, 0, 0, gr_red, 1, 1);
  draw_dexel(0, 0, 0, gr_red, 1, 4);
  draw_zflush();
  EXPECT_EQ(zb_image_ecran.index[0], 77);
  zb_image_free(&zb_image_ecran);
  // Points that are no numbers or lie far beyond any image draw nothing.
  zb_image_new(-1, &zb_image_ecran, 8, 8, 1, gr_white);
  draw_set_target(1);
  draw_clear();
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float bad[][3] = {{inf, 3, 0}, {3, -inf, 0}, {nan, 2, 0}, {2, 2, nan}, {1e30f, -1e30f, 0}};
  for (const auto& p : bad) draw_line(p, a, gr_red, 1.0f);
  const float far_poly[3][4] = {{-1e30f, 0, 0, 1}, {1e30f, 0, 0, 1}, {0, nan, 0, 1}};
  draw_polygon_shaded(3, far_poly, gr_red);
  int painted = 0;
  for (int i = 0; i < 64; i++) painted += zb_image_ecran.index[i] != zb_colour_base(gr_white);
  // Only the last segment, from far away to (1, 1), is clipped and drawn.
  EXPECT_LE(painted, 8);
  EXPECT_GE(painted, 1);
  zb_image_free(&zb_image_ecran);
  gr_draw_reset();
  gr_color_init();
}
