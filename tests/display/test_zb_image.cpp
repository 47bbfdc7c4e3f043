// The z-buffer planes of an image: shades of a ramp, clipping, lines,
// shaded and hidden-face polygons with their depth tests and span rules,
// pixels, squares and the copy into the bitmap as runs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "display/zb_image.h"
#include "base/gr_color.h"
#include "toolkit/gr_draw.h"
#include "toolkit/tk_main.h"

namespace {

struct ZbImage : ::testing::Test {
  IMAGE img{};
  int orange = -1, grey = -1;
  static constexpr int W = 20, H = 16;
  void SetUp() override {
    gr_color_init();
    gr_draw_reset();
    orange = gr_color_alloc("orange", 25);
    grey = gr_color_alloc("grey", 4);
    zb_image_new(-1, &img, W, H, 1, gr_white);
    zb_image_clear(&img, gr_white);
  }
  void TearDown() override {
    zb_image_free(&img);
    gr_draw_reset();
    gr_color_init();
  }
  size_t at(int x, int y) const { return static_cast<size_t>(y) * W + static_cast<size_t>(x); }
  uint16_t idx(int x, int y) const { return img.index[at(x, y)]; }
  float dep(int x, int y) const { return img.depth[at(x, y)]; }
  uint16_t bg() const { return static_cast<uint16_t>(zb_colour_base(gr_white)); }
  // The pixels that are not background.
  int painted() const {
    int n = 0;
    for (int i = 0; i < W * H; i++) n += img.index[i] != bg();
    return n;
  }
  std::vector<uint16_t> plane() const { return {img.index, img.index + W * H}; }
};

TEST_F(ZbImage, ImageClearFillsBothPlanesAndFreeForgetsThem) {
  ASSERT_NE(img.depth, nullptr);
  ASSERT_NE(img.index, nullptr);
  EXPECT_NE(img.zbuf, nullptr);
  EXPECT_EQ(img.bitmap->w, W + 1);
  EXPECT_EQ(idx(W - 1, H - 1), bg());
  EXPECT_EQ(dep(3, 4), ZB_DEPTH_FAR);
  zb_image_clear(&img, orange);
  EXPECT_EQ(idx(0, 0), zb_colour_base(orange));
  zb_image_free(&img);
  EXPECT_EQ(img.depth, nullptr);
  EXPECT_EQ(img.index, nullptr);
  EXPECT_EQ(img.zbuf, nullptr);
  EXPECT_EQ(img.dc, nullptr);
  EXPECT_EQ(img.w + img.h, 0);
  // Without a z-buffer there is nothing to draw into.
  zb_image_new(-1, &img, W, H, 0, gr_white);
  EXPECT_EQ(img.zbuf, nullptr);
  EXPECT_EQ(img.depth, nullptr);
  zb_pixel_put(&img, 1, 1, 0, orange, 1);  // no plane: harmless
}

TEST_F(ZbImage, ShadeIndexRunsFromTheFirstToTheLastEntryOfTheRamp) {
  int first = tk_color_rec(orange)->first;
  struct Case {
    float s;
    int entry;
  } cases[] = {{0.0f, first}, {1.0f, first + 24}, {0.5f, first + 12}, {0.99f, first + 23},
               {-3.0f, first}, {7.0f, first + 24}};
  for (const Case& c : cases) EXPECT_EQ(zb_shade_index(orange, c.s), c.entry) << c.s;
  EXPECT_EQ(zb_shade_index(gr_nramps(), 0.5f), 0);
  EXPECT_EQ(zb_colour_base(orange), first);
}

TEST_F(ZbImage, ClipSegmentRejectsOutsideAndCutsToTheImage) {
  struct Case {
    float p0[3], p1[3];
    int rejected;
    float out[6];
  } cases[] = {
      {{-5, 3, 0}, {-1, 8, 0}, 1, {}},
      {{W, 3, 0}, {W + 4, 8, 0}, 1, {}},
      {{2, -1, 0}, {9, -0.5f, 0}, 1, {}},
      {{2, H, 0}, {9, H + 3, 0}, 1, {}},
      // Across the image: cut at x = 0 and x = w, the depth with it.
      {{30, 8, 10}, {-10, 8, 0}, 0, {0, 8, 2.5f, W, 8, 7.5f}},
      // Ordered by x, then by y; cut at y = 0 and y = h.
      {{4, 20, 0}, {4, -4, 24}, 0, {4, 0, 20, 4, H, 4}},
      // Inside: ordered by x, then by y.
      {{9, 2, 1}, {3, 5, 2}, 0, {9, 2, 1, 3, 5, 2}},
  };
  for (const Case& c : cases) {
    float out[6];
    ASSERT_EQ(zb_clip_segment(W, H, c.p0, c.p1, out), c.rejected) << c.p0[0] << "," << c.p0[1];
    if (c.rejected) continue;
    for (int k = 0; k < 6; k++) EXPECT_NEAR(out[k], c.out[k], 1e-4) << k;
  }
}

TEST_F(ZbImage, LinesStepAlongTheirMajorAxisAndWinOverAFaceAtTheirDepth) {
  // One pixel a column for a shallow line, one a row for a steep one.
  const float a[3] = {2.5f, 3.5f, 0}, b[3] = {12.5f, 5.5f, 0};
  zb_line(&img, a, b, 7);
  EXPECT_EQ(painted(), 11);
  EXPECT_EQ(idx(2, 3), 7);
  EXPECT_EQ(idx(12, 5), 7);
  EXPECT_EQ(idx(7, 4), 7);
  zb_image_clear(&img, gr_white);
  const float c[3] = {5.5f, 1.5f, 0}, d[3] = {6.5f, 14.5f, 0};
  zb_line(&img, c, d, 7);
  EXPECT_EQ(painted(), 14);
  // Both ends in one pixel: nothing.
  zb_image_clear(&img, gr_white);
  const float e[3] = {5.2f, 5.2f, 0}, f[3] = {5.2005f, 5.2f, 0};
  zb_line(&img, e, f, 7);
  EXPECT_EQ(painted(), 0);
  // A face at depth 3, then a line at depth 3 over it and one behind it.
  const float quad[4][4] = {{1, 1, 3, 1}, {15, 1, 3, 1}, {15, 12, 3, 1}, {1, 12, 3, 1}};
  zb_polygon_shaded(4, quad, grey, W, H, img.depth, img.index);
  const float g[3] = {2, 6.5f, 3}, h[3] = {12, 6.5f, 3};
  const float g2[3] = {2, 8.5f, 2}, h2[3] = {12, 8.5f, 2};
  zb_line(&img, g, h, 9);
  zb_line(&img, g2, h2, 9);
  EXPECT_EQ(idx(7, 6), 9);
  EXPECT_NEAR(dep(7, 6), 3.001f, 1e-5);
  EXPECT_NE(idx(7, 8), 9);
  // Ends far off the image are cut to it; ends that are no number draw
  // nothing.
  zb_image_clear(&img, gr_white);
  const float x0[3] = {-1e30f, 7.5f, 0}, x1[3] = {1e30f, 7.5f, 0}, xn[3] = {NAN, NAN, 0};
  zb_line(&img, x0, x1, 7);
  EXPECT_EQ(painted(), W);
  zb_line(&img, x0, xn, 7);
  EXPECT_EQ(painted(), W);
  // Wholly outside: nothing.
  const float o0[3] = {-9, -1, 9}, o1[3] = {-1, -9, 9};
  std::vector<uint16_t> before = plane();
  zb_line(&img, o0, o1, 9);
  EXPECT_EQ(plane(), before);
}

TEST_F(ZbImage, PolygonSpansTakeTheirRightEndAndSkipHorizontalEdges) {
  // Horizontal top and bottom edges: columns trunc(x + 1) .. trunc(x) of the
  // right side, rows from the top vertex up to before the bottom one.
  // Either winding: the spans run right to left, or left to right.
  const float sq[2][4][4] = {
      {{2.5f, 2.5f, 0, 0}, {6.5f, 2.5f, 0, 0}, {6.5f, 5.5f, 0, 0}, {2.5f, 5.5f, 0, 0}},
      {{2.5f, 2.5f, 0, 0}, {2.5f, 5.5f, 0, 0}, {6.5f, 5.5f, 0, 0}, {6.5f, 2.5f, 0, 0}}};
  for (const auto& q : sq) {
    zb_image_clear(&img, gr_white);
    zb_polygon_shaded(4, q, orange, W, H, img.depth, img.index);
    EXPECT_EQ(painted(), 4 * 3);
    for (int y = 3; y <= 5; y++)
      for (int x = 3; x <= 6; x++) EXPECT_EQ(idx(x, y), zb_colour_base(orange)) << x << "," << y;
  }
  // Wider than the image: every pixel but the rows the edges leave out.
  zb_image_clear(&img, gr_white);
  const float big[4][4] = {{-50, -50, 0, 1}, {80, -50, 0, 1}, {80, 70, 0, 1}, {-50, 70, 0, 1}};
  zb_polygon_shaded(4, big, orange, W, H, img.depth, img.index);
  EXPECT_EQ(painted(), W * H);
  EXPECT_EQ(idx(0, 0), zb_colour_base(orange) + 24);
  // Wholly left of the image, or no number: nothing.
  zb_image_clear(&img, gr_white);
  const float left[3][4] = {{-9, 1, 0, 1}, {-1, 5, 0, 1}, {-5, 9, 0, 1}};
  zb_polygon_shaded(3, left, orange, W, H, img.depth, img.index);
  const float nan[3][4] = {{1, 1, 0, 1}, {NAN, 5, 0, 1}, {5, 9, 0, 1}};
  zb_polygon_shaded(3, nan, orange, W, H, img.depth, img.index);
  EXPECT_EQ(painted(), 0);
}

TEST_F(ZbImage, PolygonsSharingAnEdgeOwnEachPixelOnceWhateverTheOrder) {
  // A square cut along its diagonal, at one depth, in two colours: drawn in
  // either order the planes are the same, and no pixel inside is left.
  // The second pair is the first wound the other way.
  const float t1[3][4] = {{1.5f, 1.5f, 0, 1}, {14.5f, 1.5f, 0, 1}, {1.5f, 12.5f, 0, 1}};
  const float t2[3][4] = {{14.5f, 1.5f, 0, 1}, {14.5f, 12.5f, 0, 1}, {1.5f, 12.5f, 0, 1}};
  const float u1[3][4] = {{1.5f, 1.5f, 0, 1}, {1.5f, 12.5f, 0, 1}, {14.5f, 1.5f, 0, 1}};
  const float u2[3][4] = {{14.5f, 1.5f, 0, 1}, {1.5f, 12.5f, 0, 1}, {14.5f, 12.5f, 0, 1}};
  std::vector<uint16_t> first;
  const float (*pairs[2][2])[4] = {{t1, t2}, {u1, u2}};
  for (auto& pr : pairs)
    for (int order = 0; order < 2; order++) {
      zb_image_clear(&img, gr_white);
      zb_polygon_shaded(3, pr[order], order ? grey : orange, W, H, img.depth, img.index);
      zb_polygon_shaded(3, pr[1 - order], order ? orange : grey, W, H, img.depth, img.index);
      if (first.empty()) first = plane();
      EXPECT_EQ(plane(), first);
      EXPECT_EQ(painted(), 13 * 11);
    }
  zb_image_clear(&img, gr_white);
  zb_polygon_shaded(3, t1, orange, W, H, img.depth, img.index);
  zb_polygon_shaded(3, t2, grey, W, H, img.depth, img.index);
  // A nearer face replaces, one at the same depth does not (strict test).
  const float near[3][4] = {{1.5f, 1.5f, 1, 0}, {14.5f, 1.5f, 1, 0}, {1.5f, 12.5f, 1, 0}};
  zb_polygon_shaded(3, t2, orange, W, H, img.depth, img.index);
  EXPECT_EQ(idx(12, 10), zb_colour_base(grey) + 3);
  zb_polygon_shaded(3, near, orange, W, H, img.depth, img.index);
  EXPECT_EQ(idx(3, 3), zb_colour_base(orange));
  EXPECT_FLOAT_EQ(dep(3, 3), 1.0f);
}

TEST_F(ZbImage, ShadedPolygonsInterpolateShadeAndDepthAlongTheSpan) {
  const float q[4][4] = {
      {0.5f, 0.5f, 0, 0}, {10.5f, 0.5f, 10, 1}, {10.5f, 8.5f, 10, 1}, {0.5f, 8.5f, 0, 0}};
  zb_polygon_shaded(4, q, orange, W, H, img.depth, img.index);
  int first = zb_colour_base(orange);
  EXPECT_NEAR(dep(1, 4), 0.5f, 1e-4);
  EXPECT_NEAR(dep(10, 4), 9.5f, 1e-4);
  EXPECT_EQ(idx(1, 4), first + 1);    // shade 0.05
  EXPECT_EQ(idx(10, 4), first + 22);  // shade 0.95
  EXPECT_EQ(idx(5, 4), first + 10);   // shade 0.45
}

TEST_F(ZbImage, HiddenFacesDrawTheirOutlineAndHideWhatLiesBehind) {
  const float back[4][4] = {{0, 0, 0, 1}, {W, 0, 0, 1}, {W, H, 0, 1}, {0, H, 0, 1}};
  zb_polygon_shaded(4, back, grey, W, H, img.depth, img.index);
  const float q[4][4] = {
      {2.5f, 2.5f, 5, 0}, {14.5f, 2.5f, 5, 0}, {14.5f, 12.5f, 5, 0}, {2.5f, 12.5f, 5, 0}};
  zb_polygon_hidden(&img, 4, q, orange, gr_white);
  uint16_t edge = static_cast<uint16_t>(zb_colour_base(orange) + 24);
  // Rows 3 .. 12; the first and the last row are outline, and both ends.
  for (int x = 3; x <= 14; x++) {
    EXPECT_EQ(idx(x, 3), edge);
    EXPECT_EQ(idx(x, 12), edge);
  }
  for (int y = 3; y <= 12; y++) {
    EXPECT_EQ(idx(3, y), edge) << y;
    EXPECT_EQ(idx(14, y), edge) << y;
  }
  EXPECT_EQ(idx(8, 7), bg());  // the face behind is hidden
  EXPECT_FLOAT_EQ(dep(8, 7), 5.0f);
  EXPECT_EQ(idx(1, 7), zb_colour_base(grey) + 3);
}

TEST_F(ZbImage, PixelsAndSquaresWithAndWithoutTheirDepthTest) {
  zb_pixel_put(&img, 3, 4, 2, orange, 1);
  zb_pixel_put(&img, -1, 4, 2, orange, 1);
  zb_pixel_put(&img, W, 4, 2, orange, 1);
  EXPECT_EQ(painted(), 1);
  zb_pixel_test(&img, 3, 4, 2, grey, 0);  // same depth: written (>=)
  EXPECT_EQ(idx(3, 4), zb_colour_base(grey));
  zb_pixel_test(&img, 3, 4, 1, orange, 0);
  EXPECT_EQ(idx(3, 4), zb_colour_base(grey));
  zb_pixel_put(&img, 3, 4, -5, orange, 0);  // no test
  EXPECT_EQ(idx(3, 4), zb_colour_base(orange));
  zb_image_clear(&img, gr_white);
  // Half 1.5 at (5.2, 6.2): columns 3 .. 7, rows 4 .. 8.
  zb_square_put(&img, 5.2f, 6.2f, 2, orange, 0, 1.5f);
  EXPECT_EQ(painted(), 25);
  EXPECT_EQ(idx(3, 4), zb_colour_base(orange));
  EXPECT_EQ(idx(7, 8), zb_colour_base(orange));
  zb_square_test(&img, 5.2f, 6.2f, 2, grey, 0, 1.5f);  // same depth: kept (>)
  EXPECT_EQ(idx(5, 6), zb_colour_base(orange));
  zb_square_test(&img, 5.2f, 6.2f, 3, grey, 0, 1.5f);
  EXPECT_EQ(idx(5, 6), zb_colour_base(grey));
  // Clamped at the border; wholly outside draws nothing.
  zb_image_clear(&img, gr_white);
  zb_square_put(&img, 0.2f, 0.2f, 0, orange, 0, 1.5f);
  EXPECT_EQ(painted(), 9);
  zb_square_put(&img, -2.0f, 5, 0, orange, 0, 1.5f);
  EXPECT_EQ(painted(), 9);
}

TEST_F(ZbImage, RectanglesPassTheDepthOfThePixelUnderTheirCentre) {
  // 4 x 2 at (6.5, 5.5): columns 4 up to before 9, rows 4 up to before 7.
  const float p[4] = {6.5f, 5.5f, 2, 1};
  zb_rect_test(&img, p, orange, 4, 2);
  EXPECT_EQ(painted(), 5 * 3);
  EXPECT_EQ(idx(4, 4), zb_colour_base(orange) + 24);
  EXPECT_EQ(idx(7, 5), zb_colour_base(orange) + 24);
  // Farther than the pixel under it: nothing; as near: drawn.
  const float far[4] = {6.5f, 5.5f, 1, 0}, same[4] = {6.5f, 5.5f, 2, 0};
  zb_rect_test(&img, far, grey, 4, 2);
  EXPECT_EQ(idx(4, 4), zb_colour_base(orange) + 24);
  zb_rect_test(&img, same, grey, 4, 2);
  EXPECT_EQ(idx(4, 4), zb_colour_base(grey));
  // The curve reads the toolkit's table of square roots.
  for (int i = 0; i < GR_SQRT_TAB_SIZE; i++) gr_sqrt_tab[i] = static_cast<float>(i);
  EXPECT_FLOAT_EQ(zb_curve(0.5f), 199);
  EXPECT_FLOAT_EQ(zb_curve(3), 399);
  EXPECT_FLOAT_EQ(zb_curve(-1), 0);
  for (int i = 0; i < GR_SQRT_TAB_SIZE; i++) gr_sqrt_tab[i] = std::sqrt(i / 399.0f);
}

TEST_F(ZbImage, FlushAddsOneRunPerStretchOfOneEntryAndNoneForTheBackground) {
  zb_image_flush(&img, gr_white);
  EXPECT_EQ(gr_polyline_points(), 0);
  // Row 2: columns 3 .. 6 orange, 7 .. 8 grey; row 5: 10 .. end orange.
  for (int x = 3; x <= 8; x++) zb_pixel_put(&img, x, 2, 0, x <= 6 ? orange : grey, 0);
  for (int x = 10; x < W; x++) zb_pixel_put(&img, x, 5, 0, orange, 0);
  long calls = gr_polyline_calls();
  zb_image_flush(&img, gr_white);
  gr_polyline_flush(img.dc);
  EXPECT_EQ(gr_polyline_calls() - calls, 3);
  const PlatSurface* s = img.bitmap;
  auto rgb = [&](int x, int y) { return s->px[y * s->stride + x] & 0xFFFFFF; };
  uint32_t o = gr_palette_rgb(zb_colour_base(orange)), g = gr_palette_rgb(zb_colour_base(grey));
  EXPECT_EQ(rgb(3, 2), o);
  EXPECT_EQ(rgb(6, 2), o);
  EXPECT_EQ(rgb(7, 2), g);
  EXPECT_EQ(rgb(8, 2), g);
  EXPECT_EQ(rgb(9, 2), 0xFFFFFFu);
  EXPECT_EQ(rgb(W - 1, 5), o);
  // The blit paints the background runs of its rectangle too.
  zb_image_clear(&img, orange);
  gr_bitmap_clear(&img, gr_black);
  zb_image_blit(&img, 0, 0, 4, 2);
  EXPECT_EQ(rgb(3, 1), o);
  EXPECT_EQ(rgb(4, 1), 0u);
  EXPECT_EQ(rgb(3, 2), 0u);
}

TEST_F(ZbImage, DirectCopyPaintsWhatTheBatchedRunsPaint) {
  // Planes of runs of every length (short ones, then mostly long ones that
  // fill whole blocks of the copy), entries of both ramps, the background,
  // and entries beyond the palette; a wire line pending in the batch.
  IMAGE other{};
  zb_image_new(-1, &other, W, H, 1, gr_white);
  const int n = gr_palette_next();
  for (const bool long_runs : {false, true}) {
    uint32_t seed = long_runs ? 777u : 12345u;
    for (int i = 0; i < W * H; i++) {
      seed = seed * 1103515245u + 12345u;
      const int r = static_cast<int>((seed >> 16) % 7);
      uint16_t e = r < 2 ? bg() : r < 4 ? zb_shade_index(orange, (seed % 5) / 4.0f)
                   : r < 6 ? zb_shade_index(grey, 0.5f) : static_cast<uint16_t>(n + (seed % 3));
      if (i > 0 && (long_runs ? (seed >> 8) % 12 != 0 : (seed >> 8) % 3 == 0)) e = img.index[i - 1];
      img.index[i] = other.index[i] = e;
    }
    for (int pass = 0; pass < 3; pass++) {
      gr_bitmap_clear(&img, gr_black);
      gr_bitmap_clear(&other, gr_black);
      gr_polyline_add(img.dc, 0, 3, W, 3, zb_colour_base(grey));
      if (pass == 0) zb_image_flush(&img, gr_white);
      if (pass == 1) zb_image_blit(&img, 2, 1, W - 3, H - 2);
      if (pass == 2) zb_image_blit(&img, 0, 0, W, H);
      gr_polyline_flush(img.dc);
      gr_polyline_add(other.dc, 0, 3, W, 3, zb_colour_base(grey));
      if (pass == 0) zb_image_copy(&other, 0, 0, W, H, gr_white);
      if (pass == 1) zb_image_copy(&other, 2, 1, W - 3, H - 2, -1);
      if (pass == 2) zb_image_copy(&other, 0, 0, W, H, -1);
      EXPECT_EQ(gr_polyline_points(), 0);
      const PlatSurface* a = img.bitmap;
      const PlatSurface* b = other.bitmap;
      int diff = 0;
      for (int y = 0; y <= H; y++)
        for (int x = 0; x <= W; x++) diff += a->px[y * a->stride + x] != b->px[y * b->stride + x];
      EXPECT_EQ(diff, 0) << "pass " << pass << (long_runs ? " long runs" : "");
    }
  }
  zb_image_free(&other);
}

}  // namespace
