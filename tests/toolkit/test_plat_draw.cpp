// Software drawing, text metrics and PNG files of the platform.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/tmpdir.h"
#include "toolkit/platform/plat.h"

namespace {

// Draws into small in-memory surfaces and checks the resulting pixels by exact value, through at()
// for one place and count() for a total. Surf makes a surface, fills it with one colour and frees
// it at the end of the scope. The font tests also measure text, and they work on font state that
// the whole process shares, which is why one of them shuts the fonts down before and after itself.
// The PNG test writes to a temporary directory and reads back.
struct Surf {
  PlatSurface* s;
  Surf(int w, int h, uint32_t fill = 0) : s(plat_surface_new(w, h)) {
    plat_fill_rect(s, plat_surface_rect(s), plat_surface_rect(s), fill);
  }
  ~Surf() { plat_surface_free(s); }
  uint32_t at(int x, int y) const { return s->px[y * s->stride + x]; }
  // Walks the pixels as one run of w * h, which relies on the stride being equal to the width.
  int count(uint32_t v) const {
    int n = 0;
    for (int i = 0; i < s->w * s->h; i++) n += s->px[i] == v;
    return n;
  }
};

TEST(PlatDraw, PolylineLeavesOutTheLastPixelAndInversionUndoesItself) {
  Surf a(20, 20);
  PlatRect all = plat_surface_rect(a.s);
  PlatPoint run[] = {{2, 2}, {10, 2}, {10, 8}};
  plat_polyline(a.s, all, run, 3, 0xFFFFFF, 1, PlatRop::Copy);
  EXPECT_EQ(a.at(2, 2), 0xFFFFFFu);
  EXPECT_EQ(a.at(10, 2), 0xFFFFFFu) << "a joint is drawn once, by the next segment";
  EXPECT_EQ(a.at(10, 7), 0xFFFFFFu);
  EXPECT_EQ(a.at(10, 8), 0u) << "the last pixel is not drawn";
  // The horizontal part covers x 2 to 9, 8 pixels; the vertical part covers y 2 to 7, 6 pixels,
  // with the joint at 10, 2 counted there.
  EXPECT_EQ(a.count(0xFFFFFF), 8 + 6);
  PlatPoint diag[] = {{0, 19}, {19, 0}};
  // Inversion turns 0 into 0xFFFFFF, so it flips the 24 colour bits and leaves the top byte. The
  // diagonal x + y = 19 misses the white lines, so their 14 pixels are not disturbed.
  plat_polyline(a.s, all, diag, 2, 0, 1, PlatRop::Invert);
  EXPECT_EQ(a.at(0, 19), 0xFFFFFFu);
  plat_polyline(a.s, all, diag, 2, 0, 1, PlatRop::Invert);
  EXPECT_EQ(a.count(0xFFFFFF), 14) << "inverting twice restores";
  PlatPoint wide[] = {{0, 15}, {10, 15}};
  plat_polyline(a.s, all, wide, 2, 0x00FF00, 2, PlatRop::Copy);
  // Ten columns, the last point again left out, times a pen width of 2.
  EXPECT_EQ(a.count(0x00FF00), 20);
}

TEST(PlatDraw, EveryOperationClipsToTheClipAndTheSurface) {
  Surf a(16, 16), src(40, 40, 0x123456);
  PlatRect clip{4, 4, 8, 8};
  plat_fill_rect(a.s, clip, {-100, -100, 1000, 1000}, 0x0000FF);
  // The rectangle is far larger than the surface, yet just the 8 x 8 clip is painted.
  EXPECT_EQ(a.count(0x0000FF), 64);
  PlatPoint far[] = {{-5000, -5000}, {5000, 5000}, {-5000, 5000}};
  // This clip reaches from -10 to 90 while the surface ends at 16, so the surface's own bounds
  // have to be applied on top of the clip.
  plat_polyline(a.s, {-10, -10, 100, 100}, far, 3, 0xFF0000, 2, PlatRop::Copy);
  plat_polygon(a.s, {-10, -10, 100, 100}, far, 3, 0xFF0000, 0x00FF00);
  // With the left edge at -30, source column 30 lands on column 0 and the last one, 39, on column
  // 9.
  plat_blit(a.s, {0, 0, 16, 16}, -30, 10, src.s, {0, 0, 40, 40});
  EXPECT_EQ(a.at(0, 10), 0x123456u);
  // From 35, 35 a 40 x 40 source has 5 x 5 pixels left, which fill 0 to 4 both ways.
  plat_blit(a.s, {0, 0, 16, 16}, 0, 0, src.s, {35, 35, 40, 40});
  EXPECT_EQ(a.at(4, 4), 0x123456u);
  EXPECT_NE(a.at(5, 5), 0x123456u) << "only the source part that exists is copied";
  // The text starts at y 30, below the 16-pixel surface. The call has no expectation after it; it
  // just has to return.
  plat_text(a.s, {0, 0, 16, 16}, plat_font_get("Courier", 12, 400), -40, 30, "clipped", 7, 0xFFFFFF);
}

TEST(PlatDraw, FarCoordinatesAreCutWithoutOverflowAndKeepTheLinesShape) {
  Surf a(32, 32);
  PlatRect all = plat_surface_rect(a.s);
  // Fits in a 32-bit int, whose largest value is 2147483647, but the difference of two such
  // coordinates, 4000000000, does not.
  const int big = 2000000000;
  PlatPoint far[] = {{-big, 16}, {big, 16}, {big, -big}, {-big, big}};
  plat_polyline(a.s, all, far, 4, 0xFFFFFF, 2, PlatRop::Copy);
  for (int x = 0; x < 32; x++) EXPECT_EQ(a.at(x, 16), 0xFFFFFFu) << x;
  EXPECT_EQ(a.at(0, 0), 0xFFFFFFu) << "the far diagonal x + y = 0 crosses the corner";
  // x + w overflows here for the clip and, in the next call, for the rectangle. Neither may wrap
  // round and paint.
  plat_fill_rect(a.s, {big, big, big, big}, {-big, -big, big, big}, 0xFF0000);
  plat_fill_rect(a.s, all, {big, 0, big, 10}, 0xFF0000);
  EXPECT_EQ(a.count(0xFF0000), 0);
  PlatPoint tri[] = {{-big, -big}, {big, -big}, {0, big}};
  // The first colour is the outline and the second the fill. The triangle covers the entire
  // surface at this scale, so the middle shows the fill.
  plat_polygon(a.s, all, tri, 3, 0x00FF00, 0x0000FF);
  EXPECT_EQ(a.at(16, 16), 0x0000FFu);
  // A negative width becomes 0, and drawing on such an empty surface must be accepted.
  PlatSurface* huge = plat_surface_new(-5, 1 << 30);
  EXPECT_EQ(huge->w, 0);
  plat_fill_rect(huge, {0, 0, 100, 100}, {0, 0, 100, 100}, 1);
  plat_surface_free(huge);
}

TEST(PlatDraw, PolygonFillsThePixelsWhoseCentresAreInside) {
  Surf a(20, 20);
  PlatPoint sq[] = {{2, 2}, {12, 2}, {12, 7}, {2, 7}};
  plat_polygon(a.s, plat_surface_rect(a.s), sq, 4, 0xFF0000, 0x00FF00);
  // 10 x 5 inside, the outline on the right and bottom edges adds a row and a column.
  EXPECT_EQ(a.count(0x00FF00) + a.count(0xFF0000), 11 * 6);
  EXPECT_EQ(a.at(5, 4), 0x00FF00u);
  EXPECT_EQ(a.at(2, 2), 0xFF0000u);
  PlatPoint tri[] = {{0, 0}, {10, 10}, {0, 10}};
  Surf b(12, 12);
  plat_polygon(b.s, plat_surface_rect(b.s), tri, 3, 0x00FF00, 0x00FF00);
  // The triangle lies below the diagonal, where y is greater than x: 1, 8 is inside and its mirror
  // 8, 1 is not.
  EXPECT_EQ(b.at(1, 8), 0x00FF00u);
  EXPECT_EQ(b.at(8, 1), 0u);
}

// A font is opened when first measured or drawn, not when asked for: a run
// that never shows text loads none. Its face is looked for then.
TEST(PlatFont, AFontIsOpenedWhenFirstMeasuredOrDrawn) {
  if (!plat_font_ready()) GTEST_SKIP() << "DejaVu Sans Mono is not installed (fonts-dejavu-core)";
  TestTmpDir empty;
  plat_font_shutdown();   // none of the fonts made before
  plat_font_set_dir(empty.path.c_str());
  PlatFont f = plat_font_get("Courier", 23, 400);   // no face there: would draw nothing
  plat_font_set_dir("");
  EXPECT_EQ(plat_font_height(f), 23);
  Surf a(40, 40);
  plat_text(a.s, plat_surface_rect(a.s), f, 4, 4, "W", 1, 0xFFFFFF);
  EXPECT_GT(a.count(0xFFFFFF), 10) << "opened when drawn, with the face found then";
  // Leaves no font of this test open for the ones that follow.
  plat_font_shutdown();
}

TEST(PlatFont, EveryFaceNameHasTheSameMonospaceMetrics) {
  if (!plat_font_ready()) GTEST_SKIP() << "DejaVu Sans Mono is not installed (fonts-dejavu-core)";
  struct Case {
    int size;
  } sizes[] = {{10}, {12}, {16}};
  for (auto c : sizes) {
    PlatFont courier = plat_font_get("Courier", c.size, 400), arial = plat_font_get("Arial", c.size, 400);
    PlatFont bold = plat_font_get("Courier", c.size, 700);
    // Fonts of equal size and weight share one handle, whatever name was asked for; the weight
    // makes a different one.
    EXPECT_EQ(courier, arial) << "the name does not matter";
    EXPECT_NE(courier, bold);
    int w = 0, h = 0, w1 = 0;
    plat_text_extent(courier, "Aj", 2, &w, &h);
    // The size asked for is the height of the text cell in pixels.
    EXPECT_EQ(h, c.size);
    plat_text_extent(courier, "W", 1, &w1, nullptr);
    EXPECT_EQ(w, 2 * w1);
    EXPECT_GT(w1, 0);
    int wi = 0;
    plat_text_extent(courier, "iiii", 4, &wi, nullptr);
    EXPECT_EQ(wi, 4 * w1);
  }
  PlatFont f12 = plat_font_get("x", 12, 400);
  EXPECT_EQ(plat_font_advance(f12), 6) << "the cell of the 12-pixel font";
}

TEST(PlatFont, TextIsDrawnInsideItsCellAndBoldIsHeavier) {
  if (!plat_font_ready()) GTEST_SKIP() << "DejaVu Sans Mono is not installed (fonts-dejavu-core)";
  PlatFont reg = plat_font_get("Courier", 12, 400), bold = plat_font_get("Courier", 12, 700);
  Surf a(60, 30, 0xFFFFFF), b(60, 30, 0xFFFFFF);
  plat_text(a.s, plat_surface_rect(a.s), reg, 10, 5, "HW", 2, 0);
  plat_text(b.s, plat_surface_rect(b.s), bold, 10, 5, "HW", 2, 0);
  int ink_a = 0, ink_b = 0, outside = 0;
  int adv = plat_font_advance(reg);
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 60; x++) {
      uint32_t p = a.at(x, y);
      if (p != 0xFFFFFF) {
        // Adds up darkness instead of counting pixels, so a half-covered edge pixel weighs less
        // than a full one.
        ink_a += 255 - (p & 0xFF);
        // The cell of the two letters runs from x 10 over two advances and from y 5 over the 12
        // pixels of height.
        if (x < 10 || x >= 10 + 2 * adv || y < 5 || y >= 5 + 12) outside++;
      }
      ink_b += 255 - (b.at(x, y) & 0xFF);
    }
  EXPECT_GT(ink_a, 0);
  EXPECT_GT(ink_b, ink_a);
  EXPECT_EQ(outside, 0);
  plat_text(a.s, plat_surface_rect(a.s), 0xDEAD, 0, 0, "x", 1, 0);  // a stale font draws nothing
  // Starting from -1 shows that the call stores 0 for a stale font and does not just leave w
  // alone.
  int w = -1;
  plat_text_extent(0xDEAD, "x", 1, &w, nullptr);
  EXPECT_EQ(w, 0);
}

TEST(PlatPng, WrittenImagesReadBackAndBadFilesAreRefused) {
  TestTmpDir dir;
  Surf a(7, 5);
  // Gives 35 different pixels with the top byte 0, the last being 34 * 0x010203 = 0x224466. The
  // memcmp below compares that byte too, so the reader must return it as 0.
  for (int i = 0; i < 35; i++) a.s->px[i] = static_cast<uint32_t>(i * 0x010203);
  std::string path = dir / "a.png";
  ASSERT_TRUE(plat_png_write(a.s, path.c_str()));
  PlatSurface* b = plat_png_read(path.c_str());
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->w, 7);
  ASSERT_EQ(b->h, 5);
  EXPECT_EQ(std::memcmp(a.s->px, b->px, 35 * 4), 0);
  plat_surface_free(b);
  EXPECT_EQ(plat_png_read((dir / "missing.png").c_str()), nullptr);
  // Begins with a valid PNG signature, so the refusal has to come from reading what follows it.
  test_write_file(dir / "bad.png", "\x89PNG\r\n\x1a\nnot really");
  EXPECT_EQ(plat_png_read((dir / "bad.png").c_str()), nullptr);
  // Writing does not create missing directories; it fails.
  EXPECT_FALSE(plat_png_write(a.s, (dir / "no/such/dir/a.png").c_str()));
}

}  // namespace
