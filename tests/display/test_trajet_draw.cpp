// The tool path drawn from a recorded store, watched through a line counter:
// rapid moves shown or not, short pieces merged, tool axes and the
// compensated path, arc markers, the range of statements, picks within 10
// pixels, the box of the cutting motion, and damaged records.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/ecran_options.h"
#include "base/gr_color.h"
#include "base/startdef_settings.h"
#include "base/ui_colours.h"
#include "display/draw_prim.h"
#include "display/trajet_draw.h"
#include "kernel/record/trajet.h"
#include "view/ecran_proj.h"
#include "view/ecran_view.h"

namespace {

struct Line {
  float a[3], b[3];
  int colour;
};

void spy(const float p0[3], const float p1[3], int colour, void* user) {
  Line l{};
  for (int c = 0; c < 3; c++) {
    l.a[c] = p0[c];
    l.b[c] = p1[c];
  }
  l.colour = colour;
  static_cast<std::vector<Line>*>(user)->push_back(l);
}

struct TrajetDraw : ::testing::Test {
  TRAJET path;
  ECRAN view{};
  std::vector<Line> lines;
  int red = -1, green = -1;
  // Screen points: identity rotation, y upwards from 200.
  void SetUp() override {
    gr_color_init();
    ui_colours_reset();
    ecran_view_reset();
    startdef_axis_length = 10.0f;
    red = gr_color_alloc("red", 8);
    green = gr_color_alloc("green", 8);
    view.defined = 1;
    const float rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 9; k++) view.rot[k] = rot[k];
    view.scale = 1;
    view.off_y = 200;
    draw_set_line_spy(spy, &lines);
  }
  void TearDown() override {
    draw_set_line_spy(nullptr, nullptr);
    ecran_view_reset();
    gr_color_init();
  }
  void link(unsigned level = 0) {
    TLIEN l;
    l.first_record = static_cast<int32_t>(path.records.size());
    l.level = level;
    path.links.push_back(l);
  }
  void rec(int type, int colour, float x, float y, float z = 0) {
    TREC r;
    r.code = static_cast<uint16_t>(type);
    r.colour = static_cast<uint16_t>(colour);
    r.values[0] = x;
    r.values[1] = y;
    r.values[2] = z;
    path.records.push_back(r);
    path.links.edit(path.links.size() - 1)->record_count++;
  }
  // 0 start, 1 rapid, 2 a feed then nine within a pixel and one far, 3 a
  // tool axis and a feed, 4 an arc of 7 steps 10 pixels apart, 5 a rapid
  // back, 6 an intermediate feed and a feed.
  void program() {
    link();
    rec(TREC_POSITION, red, 0, 0);
    link();
    rec(TREC_RAPID, red, 100, 0);
    link();
    rec(TREC_FEED, green, 100, 50);
    for (int k = 1; k <= 9; k++) rec(TREC_FEED, green, 100 + 0.05f * k, 50 + 0.05f * k);
    rec(TREC_FEED, green, 150, 50);
    link();
    rec(TREC_TOOL_AXIS, 0, 0, 0, 1);
    rec(TREC_FEED, green, 150, 100);
    link();
    rec(TREC_ARC_STEPS, 0, 0, 7);
    for (int k = 1; k <= 7; k++) rec(TREC_ARC_CW, green, 150 - 10.0f * k, 100);
    link();
    rec(TREC_RAPID, red, 0, 0);
    link();
    rec(TREC_FEED | TREC_INTERMEDIATE, green, 0, 50);
    rec(TREC_FEED, green, 0, 100);
    path.current_link = 6;
  }
  void screen(float x, float y, float out[3]) const {
    const float p[3] = {x, y, 0};
    ecran_projeter(&view, p, out);
  }
  bool ends_at(float x, float y) const {
    float s[3];
    screen(x, y, s);
    for (const Line& l : lines)
      if (l.b[0] == s[0] && l.b[1] == s[1]) return true;
    return false;
  }
};

TEST_F(TrajetDraw, RapidsShownOrLiftedAndShortPiecesMerged) {
  program();
  ecran_opt_rapide = 1;
  ecran_opt_axe = 1;
  ASSERT_EQ(trajet_dessiner(&path, &view, 0, 0, 0), 1);
  // rapid, feed, merged feed, axis, feed, 7 arc steps, rapid, 2 feeds.
  EXPECT_EQ(lines.size(), 15u);
  EXPECT_TRUE(ends_at(100, 0));
  // The nine pieces within a pixel make one segment from the first feed.
  float f1[3], f11[3];
  screen(100, 50, f1);
  screen(150, 50, f11);
  int merged = 0;
  for (const Line& l : lines) {
    for (int k = 1; k <= 9; k++) EXPECT_FALSE(ends_at(100 + 0.05f * k, 50 + 0.05f * k));
    merged += l.a[0] == f1[0] && l.a[1] == f1[1] && l.b[0] == f11[0] && l.b[1] == f11[1];
  }
  EXPECT_EQ(merged, 1);
  // The tool axis: from the point, axis length along the vector.
  int axis = 0;
  for (const Line& l : lines) axis += l.colour == ui_colours.axis;
  EXPECT_EQ(axis, 1);

  lines.clear();
  ecran_opt_rapide = 0;
  ecran_opt_axe = 0;
  ASSERT_EQ(trajet_dessiner(&path, &view, 0, 0, 0), 1);
  EXPECT_EQ(lines.size(), 12u);
  EXPECT_FALSE(ends_at(100, 0));
  EXPECT_FALSE(ends_at(0, 0));
  // The next cutting move starts from the rapid point.
  float r[3];
  screen(100, 0, r);
  EXPECT_EQ(lines[0].a[0], r[0]);
  EXPECT_EQ(lines[0].a[1], r[1]);
}

TEST_F(TrajetDraw, StartAndCurrentBoundTheWalk) {
  program();
  ecran_opt_rapide = 1;
  ecran_opt_axe = 0;
  // From link 5 to the end: the rapid lifts nothing, two feeds.
  ASSERT_EQ(trajet_dessiner(&path, &view, 5, 0, 0), 1);
  EXPECT_EQ(lines.size(), 2u);
  lines.clear();
  // A start after the current link with Current on draws nothing.
  path.current_link = 2;
  EXPECT_EQ(trajet_dessiner(&path, &view, 4, 1, 0), 0);
  // A start from the configuration file beyond the chain or below it.
  EXPECT_EQ(trajet_dessiner(&path, &view, 1000, 0, 0), 0);
  EXPECT_EQ(trajet_dessiner(&path, &view, -3, 0, 0), 0);
  EXPECT_TRUE(lines.empty());
  // Up to the current link only.
  EXPECT_EQ(trajet_dessiner(&path, &view, 0, 1, 0), 1);
  EXPECT_EQ(lines.size(), 3u);
  lines.clear();
  path.display = 0;
  EXPECT_EQ(trajet_dessiner(&path, &view, 0, 0, 0), 0);
  TRAJET empty;
  EXPECT_EQ(trajet_dessiner(&empty, &view, 0, 0, 0), 0);
  EXPECT_TRUE(lines.empty());
}

TEST_F(TrajetDraw, CompensatedPathJoinsTheOffsetPoints) {
  link();
  rec(TREC_POSITION, red, 0, 0);
  link();
  rec(TREC_OFFSET, 0, 0, 5);
  rec(TREC_FEED, red, 10, 0);
  rec(TREC_OFFSET, 0, 0, 5);
  rec(TREC_FEED, red, 20, 0);
  rec(TREC_FEED, red, 30, 0);
  ASSERT_EQ(trajet_dessiner(&path, &view, 0, 0, 1), 1);
  std::vector<Line> comp;
  for (const Line& l : lines)
    if (l.colour == ui_colours.axis) comp.push_back(l);
  ASSERT_EQ(comp.size(), 2u);
  float s0[3], c1[3], c2[3];
  screen(0, 0, s0);
  screen(10, 5, c1);
  screen(20, 5, c2);
  // The first offset point is joined to the path point before it.
  EXPECT_EQ(comp[0].a[0], s0[0]);
  EXPECT_EQ(comp[0].b[0], c1[0]);
  EXPECT_EQ(comp[0].b[1], c1[1]);
  EXPECT_EQ(comp[1].a[1], c1[1]);
  EXPECT_EQ(comp[1].b[0], c2[0]);
  EXPECT_EQ(lines.size(), 5u);  // three path segments besides
  lines.clear();
  ASSERT_EQ(trajet_dessiner(&path, &view, 0, 0, 0), 1);
  EXPECT_EQ(lines.size(), 3u);
}

TEST_F(TrajetDraw, MarkersAtPointsAndAtTheMiddleAndLastArcSteps) {
  program();
  trajet_dessiner_points(&path, &view, 0, 0);
  // Crosses are two lines each; centres are the middles of their lines.
  ASSERT_EQ(lines.size() % 2, 0u);
  std::vector<std::pair<float, float>> centres;
  for (size_t k = 0; k < lines.size(); k += 2)
    centres.push_back({(lines[k].a[0] + lines[k].b[0]) / 2, lines[k + 1].a[1] - 5});
  // start, rapid, 11 feeds, feed, 2 arc steps, rapid, feed (not the
  // intermediate one).
  EXPECT_EQ(centres.size(), 18u);
  int arc = 0;
  for (auto [x, y] : centres)
    if (y == 100 && x > 0 && x < 150) {  // the arc's steps
      arc++;
      EXPECT_TRUE(x == 150 - 40 || x == 150 - 70) << x;
    }
  EXPECT_EQ(arc, 2);
  for (auto [x, y] : centres) EXPECT_FALSE(x == 0 && y == 150);  // intermediate point at (0, 50)
}

TEST_F(TrajetDraw, PickFindsTheNearestPointWithinTenPixels) {
  program();
  ecran_opt_depart = 0;
  ecran_opt_courant = 0;
  struct Case {
    float x, y;
    int markers_only, link, kind;
  };
  // Screen y = 200 - y.
  const Case cases[] = {
      {153, 200 - 104, 0, 3, 0},   // the feed at (150, 100)
      {110, 200 - 100, 1, 4, 2},   // middle step (4th)
      {80, 200 - 100, 0, 4, 4},    // last step (7th)
      {130, 200 - 100, 0, 4, 0},   // an ordinary step
      {130, 200 - 100, 1, -1, -1}, // markers only: its neighbours lie 10 px away
      {300, 10, 0, -1, -1},        // 10 pixels or more from every point
  };
  for (const Case& c : cases) {
    int out[2] = {7, 7};
    const float* p = trajet_pick_path(&view, &path, static_cast<int>(c.x), static_cast<int>(c.y), out,
                                      c.markers_only);
    EXPECT_EQ(out[0], c.link) << c.x;
    EXPECT_EQ(out[1], c.kind) << c.x;
    EXPECT_EQ(p != nullptr, c.link >= 0);
  }
  // Exactly 10 pixels: not found.
  int out[2];
  EXPECT_EQ(trajet_pick_path(&view, &path, 160, 100, out, 0), nullptr);
  EXPECT_EQ(out[0], -1);
  // The intermediate point is never a candidate; the feed after it is 50 px
  // away.
  EXPECT_EQ(trajet_pick_path(&view, &path, 0, 150, out, 0), nullptr);
  // The Start option from a configuration file beyond the chain.
  ecran_opt_depart = 100000;
  EXPECT_EQ(trajet_pick_path(&view, &path, 153, 96, out, 0), nullptr);
  EXPECT_EQ(out[1], -1);
  ecran_opt_depart = 4;
  EXPECT_EQ(trajet_pick_path(&view, &path, 153, 96, out, 0), nullptr);  // link 3 before the start
  ecran_opt_depart = 0;
  ecran_opt_courant = 1;
  path.current_link = 2;
  EXPECT_EQ(trajet_pick_path(&view, &path, 153, 96, out, 0), nullptr);  // beyond the current link
  EXPECT_NE(trajet_pick_path(&view, &path, 100, 150, out, 0), nullptr);
  EXPECT_EQ(out[0], 2);
}

TEST_F(TrajetDraw, RangeOfStatementsInTheSelectionColour) {
  program();
  for (size_t i = 0; i < path.links.size(); i++) path.links.edit(i)->level = 1;
  path.links.edit(3)->level = 2;  // the to statement expanded into link 4
  path.links.edit(4)->level = 3;
  trajet_dessiner_troncon(&path, &view, 2, 3);
  // From the rapid point: 11 feeds, the feed of link 3, then no later link
  // is at link 3's level: the deeper link 4 and everything after is drawn.
  for (const Line& l : lines) EXPECT_EQ(l.colour, ui_colours.selection);
  float r[3];
  screen(100, 0, r);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].a[0], r[0]);
  EXPECT_EQ(lines[0].a[1], r[1]);
  EXPECT_EQ(lines.size(), 11u + 1 + 7 + 1 + 2);
  lines.clear();
  // With every link at one level, the drawing stops after link 4's first
  // record (its step count, no motion).
  for (size_t i = 0; i < path.links.size(); i++) path.links.edit(i)->level = 0;
  trajet_dessiner_troncon(&path, &view, 2, 3);
  EXPECT_EQ(lines.size(), 12u);
  lines.clear();
  trajet_dessiner_troncon(&path, &view, 3, 2);
  trajet_dessiner_troncon(&path, &view, 2, 99);
  EXPECT_TRUE(lines.empty());
}

TEST_F(TrajetDraw, BoxOfTheCuttingPointsAndAProgramOfRapidsOnly) {
  program();
  float box[6];
  ASSERT_EQ(trajet_boite_path(&path, box), 1);
  EXPECT_EQ(box[0], 0);
  EXPECT_EQ(box[1], 50);
  EXPECT_EQ(box[3], 150);
  EXPECT_EQ(box[4], 100);
  TRAJET rapids;
  rapids.links.push_back(TLIEN{});
  rapids.links.edit(rapids.links.size() - 1)->first_record = 0;
  rapids.links.edit(rapids.links.size() - 1)->record_count = 2;
  TREC a, b;
  a.code = TREC_POSITION;
  b.code = TREC_RAPID;
  b.values[0] = 5;
  rapids.records.push_back(a);
  rapids.records.push_back(b);
  EXPECT_EQ(trajet_boite_path(&rapids, box), 0);
  EXPECT_EQ(box[0], 100000);
  EXPECT_EQ(box[5], -100000);
  EXPECT_EQ(trajet_boite(-5, box), 0);
}

TEST_F(TrajetDraw, DamagedRecordsDrawSafely) {
  link();
  rec(TREC_POSITION, red, 0, 0);
  rec(TREC_FEED, 9999, 50, 0);  // no such ramp: black
  link();
  rec(TREC_ARC_STEPS, 0, 0, std::numeric_limits<float>::quiet_NaN());
  rec(TREC_ARC_CW, red, 60, 0);
  link();
  rec(TREC_ARC_STEPS, 0, 0, 1e30f);
  rec(TREC_ARC_CW, red, 70, 0);
  // A link that claims records past the store.
  link();
  path.links.edit(path.links.size() - 1)->first_record = 2;
  path.links.edit(path.links.size() - 1)->record_count = 30000;
  ASSERT_EQ(trajet_dessiner(&path, &view, 0, 0, 0), 1);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].colour, gr_black);
  lines.clear();
  trajet_dessiner_points(&path, &view, 0, 0);
  int out[2];
  trajet_pick_path(&view, &path, 60, 200, out, 1);
  EXPECT_EQ(out[0], 1);
}

}  // namespace
