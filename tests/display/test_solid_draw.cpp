// Solids drawn in their appearance: the choice of appearance, wire runs and
// entity visibility, facets shaded, hidden and as edges with normals and
// cell boxes, one colour for a collision, and damaged records.
#include <gtest/gtest.h>

#include <vector>

#include "base/ecran_options.h"
#include "base/gr_color.h"
#include "base/startdef_settings.h"
#include "base/ui_colours.h"
#include "display/draw_prim.h"
#include "display/solid_draw.h"
#include "display/zb_image.h"
#include "geometry/col.h"
#include "geometry/elem_slot.h"
#include "geometry/solid.h"
#include "toolkit/gr_draw.h"
#include "view/ecran_view.h"

namespace {

struct Line {
  int colour;
};

void spy(const float*, const float*, int colour, void* user) {
  static_cast<std::vector<Line>*>(user)->push_back({colour});
}

struct SolidDraw : ::testing::Test {
  SOLID s{};
  ECRAN view{};
  std::vector<Line> lines;
  int red = -1, blue = -1;
  static constexpr int W = 64, H = 64;
  void SetUp() override {
    gr_color_init();
    gr_draw_reset();
    ui_colours_reset();
    ecran_view_reset();
    ui_colours.background = gr_white;
    red = gr_color_alloc("red", 8);
    blue = gr_color_alloc("blue", 8);
    solid_init(&s);
    s.colour = static_cast<uint32_t>(red);
    view.defined = 1;
    const float rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int k = 0; k < 9; k++) view.rot[k] = rot[k];
    view.scale = 1;
    view.off_y = H;
    zb_image_new(-1, &zb_image_ecran, W, H, 1, gr_white);
    draw_set_target(1);
    draw_clear();
    draw_set_line_spy(spy, &lines);
  }
  void TearDown() override {
    draw_set_line_spy(nullptr, nullptr);
    solid_draw_set_selecting(0);
    solid_free(&s);
    zb_image_free(&zb_image_ecran);
    ecran_view_reset();
    gr_draw_reset();
    gr_color_init();
  }
  int point(float x, float y, float z = 0) {
    const float p[3] = {x, y, z};
    return solid_add_point(&s, p);
  }
  void wire(uint8_t code, int32_t index) { solid_add_wire(&s, code)->index = index; }
  // A square facet of 20 x 20 at (x, y), normal along z.
  void square(float x, float y, int32_t entity) {
    const float n[3] = {0, 0, 1};
    const int ni = solid_add_normal(&s, n);
    const int a = point(x, y), b = point(x + 20, y), c = point(x + 20, y + 20), d = point(x, y + 20);
    FACETTE* f = solid_add_facet(&s, 4, entity);
    const int pts[4] = {a, b, c, d};
    for (int k = 0; k < 4; k++) {
      f->points[k] = static_cast<uint32_t>(pts[k]);
      f->normals[k] = static_cast<uint32_t>(ni);
    }
  }
  int painted() const {
    const uint16_t bg = static_cast<uint16_t>(zb_colour_base(gr_white));
    int n = 0;
    for (int i = 0; i < W * H; i++) n += zb_image_ecran.index[i] != bg;
    return n;
  }
};

TEST_F(SolidDraw, AppearanceFromTheSolidTheOptionAndThePick) {
  square(0, 0, -1);
  wire(FIL_FIRST, 0);
  wire(FIL_LAST, 1);
  struct Case {
    int mode, option, selecting, want;
  };
  const Case cases[] = {
      {-2, 1, 0, -1}, {2, 0, 0, 2}, {-1, 1, 1, 0}, {-1, 1, 0, 1}, {3, 1, 0, 3}, {-1, 3, 0, 3},
  };
  for (const Case& c : cases) {
    s.display_mode = c.mode;
    ecran_opt_aspect = c.option;
    solid_draw_set_selecting(c.selecting);
    int n, v, cells;
    EXPECT_EQ(solid_display_mode(&s, &n, &v, &cells), c.want) << c.mode << " " << c.option;
  }
  // A facetted model without wire records, in wire: facet edges, without
  // normals and cells.
  solid_draw_set_selecting(0);
  s.wire_count = 0;
  s.display_mode = -1;
  ecran_opt_aspect = 0;
  ecran_opt_axe = ecran_opt_collision = 1;
  int n = 7, v = 7, cells = 7;
  EXPECT_EQ(solid_display_mode(&s, &n, &v, &cells), 3);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(cells, 0);
  EXPECT_EQ(v, 1);
  solid_draw(&s, &view, nullptr);
  EXPECT_EQ(lines.size(), 4u);
}

TEST_F(SolidDraw, NeverDrawnAndForcedHiddenFaces) {
  square(10, 10, -1);
  s.display_mode = -2;
  ecran_opt_aspect = 1;
  solid_draw(&s, &view, nullptr);
  EXPECT_EQ(painted(), 0);
  EXPECT_TRUE(lines.empty());
  // Hidden faces while the view asks for wire: the interior is background,
  // the outline the colour's brightest entry.
  s.display_mode = 2;
  ecran_opt_aspect = 0;
  solid_draw(&s, &view, nullptr);
  const COLORRAMP* r = tk_color_rec(red);
  const uint16_t edge = static_cast<uint16_t>(r->first + r->nshades - 1);
  int edges = 0;
  for (int i = 0; i < W * H; i++) edges += zb_image_ecran.index[i] == edge;
  EXPECT_GT(edges, 40);
  EXPECT_EQ(zb_image_ecran.index[(H - 20) * W + 20], zb_colour_base(gr_white));
  EXPECT_GT(zb_image_ecran.depth[(H - 20) * W + 20], ZB_DEPTH_FAR);
  // Shaded: a face lit straight on by a normal along z.
  draw_clear();
  s.display_mode = 1;
  solid_draw(&s, &view, nullptr);
  EXPECT_GT(painted(), 300);
}

TEST_F(SolidDraw, WireRunsPointsAndPolylines) {
  for (int k = 0; k < 6; k++) point(5.0f * k, 10);
  wire(FIL_POINT, 0);
  wire(FIL_FIRST, 1);
  for (int k = 2; k <= 4; k++) wire(FIL_NEXT, k);
  wire(FIL_LAST, 5);
  ecran_opt_aspect = 0;
  EXPECT_EQ(solid_draw_wire_run(&view, &s, &s.wires[0], -1), 0);
  EXPECT_EQ(lines.size(), 2u);  // one cross
  lines.clear();
  EXPECT_EQ(solid_draw_wire_run(&view, &s, &s.wires[1], blue), 4);
  ASSERT_EQ(lines.size(), 4u);
  for (const Line& l : lines) EXPECT_EQ(l.colour, blue);
  lines.clear();
  solid_draw(&s, &view, nullptr);
  EXPECT_EQ(lines.size(), 6u);
  for (const Line& l : lines) EXPECT_EQ(l.colour, red);
}

TEST_F(SolidDraw, SeeOptionDrawsOnlyTheEntitiesOfItsValue) {
  ELEMENT e{};
  elem_init(&e);
  e.kind = ELEM_IGES;
  elem_add_entity(&e, 1, 1, 110);
  elem_add_entity(&e, 1, 2, 110);
  e.entities[0].visible = 1;
  e.entities[1].visible = 0;
  for (int k = 0; k < 6; k++) point(5.0f * k, 10);
  // Before any marker: one segment; entity 0: two; entity 1: three.
  wire(FIL_FIRST, 0);
  wire(FIL_LAST, 1);
  wire(FIL_ENTITY, 0);
  wire(FIL_FIRST, 1);
  wire(FIL_NEXT, 2);
  wire(FIL_LAST, 3);
  wire(FIL_ENTITY, 1);
  wire(FIL_LOOP, 0);
  wire(FIL_FIRST, 2);
  wire(FIL_NEXT, 3);
  wire(FIL_NEXT, 4);
  wire(FIL_LAST, 5);
  ecran_opt_aspect = 0;
  ecran_opt_visible = 1;
  solid_draw(&s, &view, &e);
  EXPECT_EQ(lines.size(), 3u);
  lines.clear();
  ecran_opt_visible = 0;
  solid_draw(&s, &view, &e);
  EXPECT_EQ(lines.size(), 3u);
  lines.clear();
  // In one colour every run not hidden; the See option plays no part.
  solid_draw_colour(&s, &view, &e, static_cast<uint32_t>(blue));
  EXPECT_EQ(lines.size(), 3u);
  for (const Line& l : lines) EXPECT_EQ(l.colour, blue);
  lines.clear();
  // An entity index past the list counts as visible.
  s.wires[2].index = 99;
  ecran_opt_visible = 1;
  solid_draw(&s, &view, &e);
  EXPECT_EQ(lines.size(), 3u);
  solid_free(&e.solid);
  elem_free(&e);
}

TEST_F(SolidDraw, FacetEdgesWithNormalsAndCellBoxes) {
  // 250 facets: the cell tree splits into several cells.
  for (int k = 0; k < 250; k++) square(static_cast<float>(k % 25) * 2, static_cast<float>(k / 25) * 2, -1);
  col_build(&s);
  ASSERT_GT(s.cell_count, 1);
  ecran_opt_aspect = 3;
  ecran_opt_axe = 0;
  ecran_opt_collision = 0;
  solid_draw(&s, &view, nullptr);
  EXPECT_EQ(lines.size(), 1000u);
  lines.clear();
  ecran_opt_axe = 1;
  ecran_opt_collision = 1;
  ui_colours.axis = gr_green;
  ui_colours.selection = gr_black;
  solid_draw(&s, &view, nullptr);
  int normals = 0, boxes = 0;
  for (const Line& l : lines) {
    normals += l.colour == ui_colours.axis;
    boxes += l.colour == ui_colours.selection;
  }
  EXPECT_EQ(normals, 1000);
  EXPECT_EQ(boxes, 12 * s.cell_count);
  lines.clear();
  // The collision's colour: no normals, no boxes.
  solid_draw_colour(&s, &view, nullptr, static_cast<uint32_t>(blue));
  EXPECT_EQ(lines.size(), 1000u);
}

TEST_F(SolidDraw, DamagedRecordsDrawNothingWrong) {
  square(0, 0, 5000);  // entity index beyond any list
  s.facets[0].points[2] = 777;
  ecran_opt_aspect = 1;
  solid_draw(&s, &view, nullptr);
  EXPECT_EQ(painted(), 0);
  ecran_opt_aspect = 3;
  solid_draw(&s, &view, nullptr);
  EXPECT_TRUE(lines.empty());
  // A run opening on a next record takes it as its start; a point index
  // beyond the points is skipped.
  wire(FIL_NEXT, 0);
  wire(FIL_NEXT, 1);
  wire(FIL_NEXT, 9999);
  wire(FIL_LAST, 3);
  EXPECT_EQ(solid_draw_wire_run(&view, &s, &s.wires[0], -1), 3);
  EXPECT_EQ(lines.size(), 2u);
  const float seg[6] = {0, 0, 0, 10, 10, 0};
  lines.clear();
  solid_draw_segment(&view, &s, seg, static_cast<uint32_t>(blue));
  EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
