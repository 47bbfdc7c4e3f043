// Colour ramps and font slots of the toolkit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/startdef_settings.h"
#include "base/gr_color.h"
#include "toolkit/gr_font.h"

namespace {

// k counts from 1: shade 1 is the palette entry at the ramp's first index, shade 25 lies 24
// entries further.
uint32_t shade(int ramp, int k) { return gr_palette_rgb(tk_color_rec(ramp)->first + k - 1); }

class GrColor : public testing::Test {
 protected:
  void SetUp() override { gr_color_init(); }
};

// Each start ramp holds a single shade, so ramp number and first palette index coincide and the
// next free entry is 5.
TEST_F(GrColor, StartRampsComeFirst) {
  EXPECT_EQ(gr_nramps(), 5);
  const char* names[] = {"red", "black", "white", "green", "blue"};
  for (int i = 0; i < 5; i++) {
    EXPECT_STREQ(zb_colour_rec(i)->name, names[i]);
    EXPECT_EQ(zb_colour_rec(i)->first, i);
  }
  EXPECT_EQ(gr_red, 0);
  EXPECT_EQ(gr_blue, 4);
  EXPECT_EQ(gr_palette_rgb(0), 0xFF0000u);
  EXPECT_EQ(gr_palette_next(), 5);
  EXPECT_EQ(zb_colour_rec(-1), nullptr);
  EXPECT_EQ(zb_colour_rec(5), nullptr);
}

TEST_F(GrColor, ShadesAndReuse) {
  int o1 = gr_color_alloc("orange", 1);
  EXPECT_EQ(shade(o1, 1), 0xFF7F00u);
  // The one-shade orange is too short for this request, so a second ramp of the same name is made,
  // rising from dark to the full colour at its last shade.
  int o25 = gr_color_alloc("orange", 25);
  EXPECT_NE(o25, o1);
  EXPECT_EQ(shade(o25, 1), 0x221100u);  // (34, 17, 0)
  EXPECT_EQ(shade(o25, 25), 0xFF7F00u);
  int g = gr_color_alloc("grey", 4);
  EXPECT_EQ(shade(g, 1), 0x313131u);
  EXPECT_EQ(shade(g, 2), 0x545454u);
  EXPECT_EQ(shade(g, 3), 0x777777u);
  EXPECT_EQ(shade(g, 4), 0x9B9B9Bu);

  EXPECT_EQ(gr_color_alloc("red", 1), 0);
  int r25 = gr_color_alloc("red", 25);
  EXPECT_GT(r25, 4);
  // A longer ramp serves a smaller request, so 10 shades of red add nothing to the palette.
  EXPECT_EQ(gr_color_alloc("red", 10), r25);
  EXPECT_EQ(gr_color_alloc("red", 0), 0);  // at least one shade

  startdef_ncolor = 25;
  EXPECT_EQ(tk_color_by_name("orange"), o25);
  // The count takes only ramps of exactly 25 shades, here orange and red; the 4-shade grey and the
  // single shades are left out.
  EXPECT_EQ(gr_color_count(25), 2);
  char name[GR_COLOR_NAME_SIZE];
  EXPECT_EQ(gr_color_next(25, -1, name), o25);
  EXPECT_STREQ(name, "orange");
  EXPECT_EQ(gr_color_next(25, r25, name), -1);
  EXPECT_STREQ(name, "");
}

TEST_F(GrColor, NamesAndHexadecimal) {
  int r, g, b;
  gr_color_rgb("#ff8000", &r, &g, &b);
  EXPECT_EQ((r << 16) | (g << 8) | b, 0xFF8000);
  gr_color_rgb("#12", &r, &g, &b);
  EXPECT_EQ((r << 16) | (g << 8) | b, 0x120000);

  testing::internal::CaptureStdout();
  // Names are case-sensitive: "red" is a start ramp, yet "Red" is unknown. The first call reports
  // it and makes a black ramp under that name, which the second call finds without a new report.
  int red = gr_color_alloc("Red", 1);
  int again = gr_color_alloc("Red", 1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, " erreur couleur Red\n");  // one box: the black ramp bears the name
  EXPECT_EQ(red, again);
  EXPECT_EQ(shade(red, 1), 0u);
}

TEST_F(GrColor, LongNamesAreBounded) {
  const std::string long_name = "#a0b0c0-and-a-very-long-tail-of-text";
  int a = gr_color_alloc(long_name.c_str(), 1);
  COLORRAMP* rec = zb_colour_rec(a);
  EXPECT_EQ(std::strlen(rec->name), 19u);
  EXPECT_EQ(std::string(rec->name), long_name.substr(0, 19));
  EXPECT_EQ(rec->r, 0xa0);
  EXPECT_EQ(gr_color_alloc((long_name + "x").c_str(), 1), a);  // same first 19
}

TEST_F(GrColor, PaletteCapacity) {
  for (int i = 0; i < 139; i++) {
    // Every name must differ, or a ramp would be reused and the palette would not fill. The two
    // digits repeat from i = 90 on, but the appended i keeps the names apart.
    std::string name = "#0000" + std::to_string(10 + i % 90) + std::to_string(i);
    ASSERT_GT(gr_color_alloc(name.c_str(), 25), 4) << i;
  }
  // 5 start entries + 139 * 25 = 3480. Another 25 shades do not fit, but 20 single ones do, up to
  // 3500; after that even one shade falls back to black, ramp 1.
  EXPECT_EQ(gr_palette_next(), 3480);
  EXPECT_EQ(gr_color_alloc("cyan", 25), 1);  // full: black, nothing made
  for (int i = 0; i < 20; i++) EXPECT_GT(gr_color_alloc(("#11" + std::to_string(i)).c_str(), 1), 4);
  EXPECT_EQ(gr_color_alloc("#998877", 1), 1);
}

TEST(GrFont, Descriptions) {
  gr_font_init();
  EXPECT_STREQ(gr_font(0)->spec, "Courier,medium,12");
  EXPECT_EQ(gr_font(3)->weight, 700);
  EXPECT_EQ(gr_font(3)->size, 10);
  // Both calls fill slot 2, so the results are copied before they are compared.
  GR_FONT a = *gr_font_create("Courier.bold.14", 2);
  GR_FONT b = *gr_font_create("Courier,bold,14", 2);
  EXPECT_STREQ(a.face, b.face);
  EXPECT_EQ(a.weight, 700);
  EXPECT_EQ(a.size, b.size);
  EXPECT_EQ(gr_font_create("Arial,heavy,12", 0)->weight, 400);
  EXPECT_EQ(gr_font_create("Arial,thin,12", 0)->weight, 100);
  GR_FONT* e = gr_font_create("", 1);
  EXPECT_STREQ(e->face, "");
  EXPECT_EQ(e->size, 12);  // no size given: the usual 12
  EXPECT_EQ(gr_font_create("Courier,bold,12", 4), nullptr);
  // A refused description leaves the slot as it was: slot 0 still holds the Arial text set before.
  EXPECT_EQ(gr_font_create(std::string(300, 'x').c_str(), 0), nullptr);
  EXPECT_STREQ(gr_font(0)->spec, "Arial,thin,12");
}

}  // namespace
