// Drawing through the current surface: the polyline batch, the rubber box,
// text in the font slots, lines, off-screen images, and the golden picture
// of the fonts and a ramp of shades.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/plat_test.h"
#include "tests/support/tk_test.h"
#include "base/gr_color.h"
#include "toolkit/gr_draw.h"
#include "toolkit/gr_font.h"
#include "base/tk_text_colours.h"

namespace {

uint32_t px(const PlatSurface* s, int x, int y) { return s->px[y * s->stride + x] & 0xFFFFFF; }

int count_colour(const PlatSurface* s, uint32_t rgb) {
  int n = 0;
  for (int y = 0; y < s->h; y++)
    for (int x = 0; x < s->w; x++) n += px(s, x, y) == rgb;
  return n;
}

class GrDraw : public TkTest {
 protected:
  void SetUp() override {
    TkTest::SetUp();
    main_ = win_create_form(0, 0, 0, 400, 300);
    child_ = win_create_child(main_, 10, 10, 200, 150, TK_WIN_NO_EDGE);
  }
  int main_ = -1, child_ = -1;
};

TEST_F(GrDraw, PolylineBatchCounts) {
  IMAGE img{};
  gr_bitmap_create(child_, &img, 400, 300, gr_white);
  long calls = gr_polyline_calls();
  // 300 connected segments of one colour: two native polylines.
  for (int i = 0; i < 300; i++) gr_polyline_add(img.dc, i, 10, i + 1, 10, gr_red);
  gr_polyline_flush(img.dc);
  EXPECT_EQ(gr_polyline_calls() - calls, 2);
  EXPECT_EQ(count_colour(img.dc, 0xFF0000), 300);  // the last pixel of the chain is left out

  // Two disjoint segments: one batch of two runs.
  calls = gr_polyline_calls();
  gr_polyline_add(img.dc, 0, 50, 10, 50, gr_blue);
  gr_polyline_add(img.dc, 0, 60, 10, 60, gr_blue);
  EXPECT_EQ(gr_polyline_points(), 4);
  EXPECT_EQ(gr_polyline_runs(), 2);
  // Another colour flushes the batch first.
  gr_polyline_add(img.dc, 0, 70, 10, 70, gr_green);
  EXPECT_EQ(gr_polyline_calls() - calls, 2);
  EXPECT_EQ(gr_polyline_runs(), 1);
  gr_polyline_flush(img.dc);
  EXPECT_EQ(count_colour(img.dc, 0x0000FF), 20);
  EXPECT_EQ(count_colour(img.dc, 0x00FF00), 10);

  // An entry not allocated: dropped without drawing.
  calls = gr_polyline_calls();
  gr_polyline_add(img.dc, 0, 80, 10, 80, 3000);
  gr_polyline_add(img.dc, 0, 90, 10, 90, -4);
  gr_polyline_flush(img.dc);
  EXPECT_EQ(gr_polyline_calls(), calls);
  EXPECT_EQ(gr_polyline_points(), 0);
  EXPECT_EQ(count_colour(img.dc, 0xFFFFFF), 401 * 301 - 330);

  // A batch made for one surface is drawn there, not on the next one asked.
  IMAGE other{};
  gr_bitmap_create(child_, &other, 20, 20, gr_white);
  gr_polyline_add(img.dc, 0, 100, 5, 100, gr_red);
  gr_polyline_flush(other.dc);
  EXPECT_EQ(count_colour(other.dc, 0xFF0000), 0);
  EXPECT_EQ(px(img.dc, 2, 100), 0xFF0000u);
  gr_polyline_add(img.dc, 0, 110, 5, 110, gr_red);
  gr_bitmap_free(&img);  // the batch goes with its surface
  EXPECT_EQ(gr_polyline_points(), 0);
  gr_polyline_flush(nullptr);
  gr_bitmap_free(&other);
}

TEST_F(GrDraw, RubberBoxRestoresThePixels) {
  win_show(main_);
  gr_begin(child_);
  gr_clear(child_, gr_green);
  gr_end(child_);
  PlatSurface* s = plat_win_surface(tk_win(child_)->hwnd);
  PlatSurface* before = plat_surface_new(s->w, s->h);
  plat_blit(before, plat_surface_rect(before), 0, 0, s, plat_surface_rect(s));
  auto same = [&] {
    for (int y = 0; y < s->h; y++)
      for (int x = 0; x < s->w; x++)
        if (px(s, x, y) != px(before, x, y)) return false;
    return true;
  };
  gr_rubber_box(child_, 50, 40, 20, 10);  // corners in any order
  EXPECT_FALSE(same());
  EXPECT_EQ(px(s, 20, 10), 0xFF00FFu);  // green inverted
  EXPECT_EQ(px(s, 50, 40), 0xFF00FFu);
  EXPECT_EQ(px(s, 35, 25), 0x00FF00u);
  EXPECT_EQ(count_colour(s, 0xFF00FF), 2 * 30 + 2 * 30);
  gr_rubber_box(child_, 20, 10, 50, 40);
  EXPECT_TRUE(same());
  gr_rubber_box(child_, 30, 10, 30, 90);  // no width: nothing
  gr_rubber_box(child_, 10, 30, 90, 30);
  EXPECT_TRUE(same());
  gr_rubber_box(-1, 0, 0, 10, 10);
  plat_surface_free(before);
}

TEST_F(GrDraw, LinesClearAndOutOfRangeIndices) {
  gr_begin(child_);
  gr_clear(child_, gr_white);
  PlatSurface* s = gr_dc;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(px(s, 199, 149), 0xFFFFFFu);
  gr_line(child_, 10, 10, 20, 10, gr_red);
  EXPECT_EQ(px(s, 19, 10), 0xFF0000u);
  EXPECT_EQ(px(s, 20, 10), 0xFFFFFFu);  // the last pixel is left out
  gr_set_thick(1);
  gr_line(child_, 10, 30, 20, 30, gr_blue);
  gr_set_thick(0);
  EXPECT_EQ(count_colour(s, 0x0000FF), 20);
  // A ramp outside the table and a font slot outside 0..3 draw nothing.
  gr_line(child_, 0, 50, 50, 50, 999);
  gr_fill_rect(child_, 0, 60, 50, 5, -1);
  gr_text(child_, 0, 70, "text", 7, gr_red);
  gr_text(child_, 0, 70, "text", 0, 999);
  gr_text(child_, 0, 70, "", 0, gr_red);
  EXPECT_EQ(count_colour(s, 0xFFFFFF), 200 * 150 - 30);
  gr_fill_rect(child_, 0, 60, 50, 5, gr_green);
  EXPECT_EQ(count_colour(s, 0x00FF00), 250);
  gr_end(child_);
  EXPECT_EQ(gr_dc, nullptr);
  gr_line(child_, 0, 0, 10, 10, gr_red);  // no drawing in progress
  // A form is cleared to the button face whatever the colour.
  gr_begin(main_);
  gr_clear(main_, gr_red);
  EXPECT_EQ(px(gr_dc, 5, 5), plat_syscolor(PlatSysColor::ButtonFace));
  gr_end(main_);
}

TEST_F(GrDraw, TextTakesTheDarkestShadeAndFontsMeasure) {
  int orange = gr_color_alloc("orange", 25);
  gr_begin(child_);
  gr_clear(child_, gr_white);
  gr_text(child_, 5, 5, "WWW", 1, orange);
  EXPECT_GT(count_colour(gr_dc, 0x221100), 0);  // shade 1 is (34, 17, 0)
  EXPECT_EQ(count_colour(gr_dc, 0xFF7F00), 0);
  gr_text(child_, 5, 40, "WWW", 1, -1);  // default: the fourth text colour
  EXPECT_GT(count_colour(gr_dc, 0x000000), 0);
  gr_end(child_);

  int x, y, w, h;
  gr_text_extent(0, "Aj", &x, &y, &w, &h);
  EXPECT_EQ(h, 12);
  int step;
  EXPECT_EQ(win_line_height(&h, &step), 0);
  EXPECT_EQ(h, 12);
  EXPECT_EQ(step, 20);
  gr_text_extent(2, "abcd", &x, &y, &w, &h);
  EXPECT_EQ(h, 10);
  EXPECT_EQ(w, 4 * plat_font_advance(gr_font_handle(2)));
  gr_text_extent(9, "abc", &x, &y, &w, &h);  // no such slot: the fixed answer
  EXPECT_EQ(w, 36);
  EXPECT_EQ(h, 16);
  EXPECT_EQ(gr_font_handle(1), plat_font_get("Courier", 12, 700));
  EXPECT_NE(gr_font_handle(0), gr_font_handle(1));
}

TEST_F(GrDraw, ImagesAreOnePixelLargerAndShowOnTheWindow) {
  IMAGE img{};
  gr_bitmap_create(child_, &img, 50, 40, gr_blue);
  ASSERT_NE(img.bitmap, nullptr);
  EXPECT_EQ(img.bitmap->w, 51);
  EXPECT_EQ(img.bitmap->h, 41);
  EXPECT_EQ(count_colour(img.dc, 0x0000FF), 51 * 41);
  gr_begin(child_);
  gr_clear(child_, gr_white);
  gr_bitmap_show(&img, child_);
  EXPECT_EQ(px(gr_dc, 50, 40), 0x0000FFu);
  EXPECT_EQ(px(gr_dc, 51, 40), 0xFFFFFFu);
  gr_bitmap_free(&img);
  EXPECT_EQ(img.bitmap, nullptr);
  img.zbuf = &img;
  gr_use_dc(child_, &img);
  EXPECT_EQ(img.dc, gr_dc);
  EXPECT_EQ(img.zbuf, nullptr);
  gr_bitmap_clear(&img, gr_red);
  EXPECT_EQ(px(gr_dc, 0, 0), 0xFF0000u);
  gr_end(child_);
}

TEST_F(GrDraw, TextColoursAtStartAndBySetting) {
  EXPECT_EQ(tk_color_back, gr_white);
  EXPECT_EQ(tk_color_text, gr_black);
  EXPECT_EQ(tk_color_caret, gr_black);
  tk_set_colors("yellow", "", "red", "");
  EXPECT_STREQ(tk_color_rec(tk_color_back)->name, "yellow");
  EXPECT_EQ(tk_color_text, gr_black);
  EXPECT_EQ(tk_color_text2, gr_red);
  EXPECT_EQ(tk_text_colour(-1), gr_black);
  EXPECT_EQ(tk_text_colour(gr_green), gr_green);
  tk_set_caret_color("blue");
  EXPECT_EQ(tk_color_caret, gr_blue);
}

// Text in every font slot and weight, and the 25 shades of a ramp.
TEST_F(GrDraw, GoldenFontsAndShades) {
  int form = win_create_form(WIN_FORM_NOT_MAIN, 0, 0, 360, 200);
  int area = win_create_child(form, 0, 0, 360, 200, TK_WIN_NO_EDGE);
  gr_font_create("Courier,thin,14", 2);
  int orange = gr_color_alloc("orange", 25);
  int grey = gr_color_alloc("grey", 4);
  win_show(form);
  gr_begin(area);
  gr_clear(area, gr_white);
  const char* specs[] = {"Courier,medium,12", "Courier,bold,12", "Courier,thin,14", "Courier,bold,10"};
  for (int slot = 0; slot < 4; slot++) gr_text(area, 8, 6 + 22 * slot, specs[slot], slot, slot == 1 ? gr_blue : -1);
  for (int k = 1; k <= 25; k++) {
    COLORRAMP* r = tk_color_rec(orange);
    int entry = r->first + k - 1;
    IMAGE direct{};
    gr_use_dc(area, &direct);
    for (int y = 100; y < 140; y++) gr_polyline_add(direct.dc, 8 + 13 * (k - 1), y, 8 + 13 * k, y, entry);
  }
  gr_polyline_flush(gr_dc);
  for (int k = 1; k <= 4; k++) {
    int entry = tk_color_rec(grey)->first + k - 1;
    IMAGE direct{};
    gr_use_dc(area, &direct);
    for (int y = 150; y < 190; y++) gr_polyline_add(direct.dc, 8 + 40 * (k - 1), y, 8 + 40 * k, y, entry);
  }
  gr_polyline_flush(gr_dc);
  gr_end(area);
  EXPECT_TRUE(plat_golden(plat_win_frame(tk_win(form)->hwnd), "toolkit-fonts-shades"));
}

}  // namespace
