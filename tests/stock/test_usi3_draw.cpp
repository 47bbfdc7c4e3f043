// The envelope mesh drawn in each appearance of the model display: which
// pixels each facet sets, in which colour and shade.
#include <gtest/gtest.h>

#include "display/draw_prim.h"
#include "view/ecran_proj.h"
#include "view/ecran_view.h"
#include "display/zb_image.h"
#include "display/usi3_draw.h"
#include "stock/usi3_move.h"
#include "base/gr_color.h"
#include "toolkit/gr_draw.h"
#include "base/ui_colours.h"

namespace {

constexpr int W = 40, H = 40;

// World x, y on the screen column x and row 40 - y, the depth z.
ECRAN flat_view() {
  ECRAN v{};
  v.defined = 1;
  v.rot[0] = v.rot[4] = v.rot[8] = 1;
  v.scale = 1;
  v.off_y = 40;
  return v;
}

struct Usi3Draw : ::testing::Test {
  ECRAN view = flat_view();
  void SetUp() override {
    gr_color_init();
    gr_draw_reset();
    ui_colours_reset();
    ui_colours.background = gr_white;
    ui_colours.axis = gr_color_alloc("orange", 25);
    ui_colours.rough = gr_color_alloc("grey", 25);
    ui_colours.rapid = gr_color_alloc("cyan", 25);
    ui_colours.selection = gr_color_alloc("magenta", 25);
    ui_colours.workpiece = gr_color_alloc("yellow", 25);
    zb_image_new(-1, &zb_image_ecran, W, H, 1, gr_white);
    draw_set_target(1);
    draw_clear();
    usi3mv_init();
    ASSERT_EQ(usi3mv_alloc(2, 4, 5), 0);
    // A cutting triangle, a trailing-cap square, a non-cutting triangle and
    // a deleted square, each in its own corner, facing the viewer.
    const double q[4][4][2] = {{{2, 2}, {12, 2}, {2, 12}, {0, 0}},
                               {{20, 2}, {30, 2}, {30, 12}, {20, 12}},
                               {{2, 20}, {12, 20}, {2, 30}, {0, 0}},
                               {{20, 20}, {30, 20}, {30, 30}, {20, 30}}};
    const uint32_t kinds[4] = {USI3_CUT, USI3_TRAIL, USI3_NONCUT, USI3_DELETED};
    for (int f = 0; f < 4; f++) {
      int n = kinds[f] == USI3_TRAIL || kinds[f] == USI3_DELETED ? 4 : 3;
      USI3FCT* fct = usi3mv_fct_add(kinds[f]);
      ASSERT_NE(fct, nullptr);
      for (int k = 0; k < n; k++) {
        USI3PNT& p = usi3mv.points[usi3mv.point_count];
        p = USI3PNT{q[f][k][0], q[f][k][1], 0, {0, 0, 1}, 0};
        if (kinds[f] == USI3_NONCUT) p.normal[0] = -1, p.normal[2] = 0;
        fct->vertices[k] = usi3mv.point_count++;
      }
      fct->vertices[3] = n == 4 ? fct->vertices[3] : -1;
      fct->normal[2] = 1;
      fct->centre[0] = q[f][0][0] + 3;
      fct->centre[1] = q[f][0][1] + 3;
    }
    usi3mv.facets[0].normal[0] = 1;  // seen sideways in the debug view
    usi3mv.facets[0].normal[2] = 0;
  }
  void TearDown() override {
    usi3mv_free();
    zb_image_free(&zb_image_ecran);
    ecran_opt_aspect = 0;
    ecran_opt_axe = 1;
    gr_draw_reset();
    ui_colours_reset();
    gr_color_init();
  }
  // Pixel (x, y) of the screen: its palette entry, or -1 for the background.
  int at(int x, int y) const {
    uint16_t i = zb_image_ecran.index[y * W + x];
    return i == zb_colour_base(gr_white) ? -1 : i;
  }
};

int last(int colour) { return zb_shade_index(colour, 1.0f); }

TEST_F(Usi3Draw, EachAppearanceSetsItsPixelsInTheFacetsColours) {
  const float up[3] = {0, 0, 1};
  const int lit = zb_shade_index(ui_colours.axis, ecran_eclairement(&view, up));
  const UI_COLOURS& c = ui_colours;
  // Probes: the cutting triangle's left edge (x = 2), the first pixel of a
  // row of it, a pixel inside it, the inside of the cap and of the
  // non-cutting triangle, the deleted square, and a pixel right of the
  // cutting triangle where its facet normal is drawn.
  struct Case {
    int aspect;
    int edge, first, inside, cap, noncut, deleted, beside;
  } cases[] = {
      {0, last(c.axis), -1, -1, -1, -1, -1, -1},
      {1, -1, lit, lit, zb_shade_index(c.rough, ecran_eclairement(&view, up)),
       zb_shade_index(c.rapid, ecran_eclairement(&view, usi3mv.points[8].normal)), -1, -1},
      {2, -1, last(c.axis), -1, -1, -1, -1, -1},
      {3, last(c.axis), -1, -1, -1, -1, -1, last(c.workpiece)},
      {4, -1, -1, -1, -1, -1, -1, -1},
  };
  for (const Case& k : cases) {
    draw_clear();
    ecran_opt_aspect = k.aspect;
    ecran_opt_axe = 0;
    usi3mv_draw(&view);
    SCOPED_TRACE(k.aspect);
    EXPECT_EQ(at(2, 34), k.edge);
    EXPECT_EQ(at(3, 34), k.first);
    EXPECT_EQ(at(4, 33), k.inside);
    EXPECT_EQ(at(25, 33), k.cap);
    EXPECT_EQ(at(5, 15), k.noncut);
    EXPECT_EQ(at(25, 15), k.deleted);
    EXPECT_EQ(at(13, 35), k.beside);
  }
}

TEST_F(Usi3Draw, OutlinesTakeTheKindsColoursAndHiddenFacesHideTheirInside) {
  ecran_opt_aspect = 0;
  usi3mv_draw(&view);
  EXPECT_EQ(at(20, 33), last(ui_colours.rough));  // left side of the cap
  EXPECT_EQ(at(2, 15), last(ui_colours.rapid));   // left side of the non-cutting triangle
  EXPECT_EQ(at(20, 15), -1);                       // deleted
  // Hidden faces: outline in the brightest shade, inside at the face's depth
  // in the background, which hides a line drawn behind.
  ecran_opt_aspect = 2;
  draw_clear();
  const float a[3] = {0, 33.5f, -5}, b[3] = {39, 33.5f, -5};
  draw_line(a, b, ui_colours.selection, 1.0f);
  usi3mv_draw(&view);
  EXPECT_EQ(at(25, 33), -1);
  EXPECT_FLOAT_EQ(zb_image_ecran.depth[33 * W + 25], 0.0f);
  EXPECT_EQ(at(30, 33), last(ui_colours.rough));
  EXPECT_EQ(at(35, 33), last(ui_colours.selection));
}

TEST_F(Usi3Draw, DebugDrawsTheVertexNormalsWhenTheAxesAreShown) {
  ecran_opt_aspect = 3;
  for (int axe : {0, 1}) {
    draw_clear();
    ecran_opt_axe = axe;
    usi3mv_draw(&view);
    // The non-cutting triangle's normals point to -x: 10 long from x = 2,
    // cut at the image's edge.
    EXPECT_EQ(at(1, 20), axe ? last(ui_colours.selection) : -1) << axe;
    EXPECT_EQ(at(13, 35), last(ui_colours.workpiece));
  }
}

}  // namespace
