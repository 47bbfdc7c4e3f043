// The panes of the main window for a client size: the rectangles, the
// corrections of the text column stored back, and a client area too small
// to lay out left alone.
#include <gtest/gtest.h>

#include "base/startdef_settings.h"
#include "toolkit/tk_main.h"
#include "ui/ui_layout.h"
#include "tests/ui/ui_case_reset.h"

// Beside the record, where the assertions find them.
static bool operator==(const UI_RECT& a, const UI_RECT& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}
[[maybe_unused]] static void PrintTo(const UI_RECT& r, std::ostream* os) {
  *os << r.x << "," << r.y << " " << r.w << "x" << r.h;
}

namespace {

class UiLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    win_init();
    sb = ui_status_bar_height();
  }
  void TearDown() override {
    startdef_reset();
    win_cleanup();
    ui_case_reset();
  }
  int sb = 0;
};

struct Case {
  const char* what;
  int w, h, tw, th, toolbar;
};

TEST_F(UiLayout, PanesFollowTheClientSizeTheTextColumnAndTheToolBar) {
  ASSERT_GT(sb, 6);
  // Expected rectangles, from the layout's own rules, per case.
  const Case cases[] = {
      {"no text column", 700, 600, 0, 100, 0},
      {"text column 250 x 100", 700, 600, 250, 100, 0},
      {"tool bar shown", 700, 600, 250, 100, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    startdef_text_width = c.tw;
    startdef_text_height = c.th;
    UI_RECT mb, g, s, l, p, t;
    ASSERT_EQ(ui_layout(c.w, c.h, c.toolbar, &mb, &g, &s, &l, &p, &t), 1);
    const int tb_y = c.toolbar ? 0 : -1, tb_h = c.toolbar ? 26 : 0;
    EXPECT_EQ(t, (UI_RECT{1, tb_y, c.w - 2, tb_h}));
    EXPECT_EQ(s, (UI_RECT{1, c.h - 1 - sb, c.w - 2, sb}));
    const int gh = c.h - (tb_y + tb_h) - sb - 3;
    EXPECT_EQ(g, (UI_RECT{1, c.toolbar ? 27 : 0, c.tw ? c.w - 3 - c.tw : c.w - 2, gh}));
    if (c.tw) {
      EXPECT_EQ(l, (UI_RECT{c.w - c.tw - 1, g.y, c.tw, gh - c.th - 1}));
      EXPECT_EQ(p, (UI_RECT{c.w - c.tw - 1, l.y + l.h + 1, c.tw, c.th}));
    }
    EXPECT_EQ(startdef_text_width, c.tw);
    EXPECT_EQ(startdef_text_height, c.th);
  }
}

TEST_F(UiLayout, ANarrowGraphicAreaOrAShortListShrinksTheTextColumnAndStoresIt) {
  UI_RECT mb, g, s, l, p, t;
  // 200 wide with a column of 250: the graphic area keeps 5 pixels.
  startdef_text_width = 250;
  startdef_text_height = 100;
  ASSERT_EQ(ui_layout(200, 600, 0, &mb, &g, &s, &l, &p, &t), 1);
  EXPECT_EQ(g.w, 5);
  EXPECT_EQ(startdef_text_width, 192);
  EXPECT_EQ(l.x, 200 - 192 - 1);
  EXPECT_EQ(l.w, 192);
  // A status panel taller than the column: the list keeps 5 pixels.
  startdef_text_width = 250;
  startdef_text_height = 1000;
  ASSERT_EQ(ui_layout(700, 600, 0, &mb, &g, &s, &l, &p, &t), 1);
  EXPECT_EQ(l.h, 5);
  EXPECT_EQ(startdef_text_height, g.h - 6);
  EXPECT_EQ(p.y, l.y + 5 + 1);
  EXPECT_EQ(p.h, g.h - 6);
}

// A minimised window reports a client area of 0 x 0 (or a few pixels): no
// rectangle of a negative or empty size, no negative text width to store.
TEST_F(UiLayout, AClientAreaTooSmallForThePanesChangesNothing) {
  const int sizes[][2] = {{0, 0}, {6, 600}, {12, 600}, {700, sb + 4}, {700, sb + 12}};
  for (auto& wh : sizes) {
    SCOPED_TRACE(::testing::Message() << wh[0] << "x" << wh[1]);
    startdef_text_width = 250;
    startdef_text_height = 100;
    UI_RECT mb{-7, -7, -7, -7}, g = mb, s = mb, l = mb, p = mb, t = mb;
    EXPECT_EQ(ui_layout(wh[0], wh[1], 0, &mb, &g, &s, &l, &p, &t), 0);
    EXPECT_EQ(startdef_text_width, 250);
    EXPECT_EQ(startdef_text_height, 100);
    EXPECT_EQ(g, (UI_RECT{-7, -7, -7, -7}));
  }
  // Without a text column a narrow area still lays out down to 5 pixels.
  startdef_text_width = 0;
  UI_RECT mb, g, s, l, p, t;
  EXPECT_EQ(ui_layout(7, 600, 0, &mb, &g, &s, &l, &p, &t), 1);
  EXPECT_EQ(g.w, 5);
  EXPECT_EQ(ui_layout(6, 600, 0, &mb, &g, &s, &l, &p, &t), 0);
}

}  // namespace
