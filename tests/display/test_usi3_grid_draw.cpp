// The drawing of a rough kept as a cell grid: its pieces in the solid's
// display mode, in the rough colour, nothing for a solid never drawn.
#include <gtest/gtest.h>

#include "view/draw_area.h"
#include "display/draw_prim.h"
#include "view/ecran_view.h"
#include "display/usi3_grid_draw.h"
#include "display/zb_image.h"
#include "geometry/elem_slot.h"
#include "geometry/solid.h"
#include "stock/usi3_grid.h"
#include "stock/usi_init.h"
#include "tests/support/box_solid.h"
#include "base/gr_color.h"
#include "toolkit/gr_draw.h"
#include "base/ui_colours.h"
#include "ui/ui_message.h"
#include "view/ui_view_preset.h"

namespace {

struct GridDraw : ::testing::Test {
  static constexpr int W = 80, H = 60;
  int rough = -1;
  ECRAN view{};
  ELEMENT* e = nullptr;
  void SetUp() override {
    ui_message_set_status_bar([](const char*) {});
    gr_color_init();
    gr_draw_reset();
    ui_colours_reset();
    ui_colours.background = gr_white;
    rough = ui_colours.rough = gr_color_alloc("orange", 25);
    ui_colours.rapid = gr_color_alloc("red", 25);
    zb_image_new(-1, &zb_image_ecran, W, H, 1, gr_white);
    draw_set_target(1);
    draw_clear();
    usi_init();
    e = elem_slot(3);
    elem_free(e);
    e->kind = ELEM_BOX;
    const float c[6] = {0, 0, -2, 6, 4, 0};
    test_box_solid(&e->solid, c);
    ECRAN top;
    ui_view_preset(&top, 1);
    top.scale = 10;
    top.off_x = 0.5f;
    top.off_y = 40.5f;
    const int dims[2] = {62, 42};
    ASSERT_EQ(usi3_grid_build(3, &top, dims, 1), 0);
    // World x, y to pixels 5 + 10 x, 50 - 10 y; z toward the eye.
    const float rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int i = 0; i < 9; i++) view.rot[i] = rot[i];
    view.scale = 10;
    view.off_x = 5;
    view.off_y = 50;
  }
  void TearDown() override {
    elem_free(e);
    usi_exit();
    zb_image_free(&zb_image_ecran);
    gr_draw_reset();
    ui_colours_reset();
    gr_color_init();
    ui_message_set_status_bar(nullptr);
  }
  int in_ramp(int colour) const {
    int n = 0, base = zb_colour_base(colour);
    for (int i = 0; i < W * H; i++) n += zb_image_ecran.index[i] >= base && zb_image_ecran.index[i] < base + 25;
    return n;
  }
  int painted() const {
    int n = 0, bg = zb_colour_base(gr_white);
    for (int i = 0; i < W * H; i++) n += zb_image_ecran.index[i] != bg;
    return n;
  }
};

TEST_F(GridDraw, ModesOfTheSolid) {
  // Shaded by the view's choice: the top face, 60 x 40 pixels.
  usi3_grid_draw(e, &view);
  EXPECT_NEAR(painted(), 60 * 40, 130);
  EXPECT_EQ(in_ramp(rough), painted());
  // Wire: the outlines only.
  draw_clear();
  e->solid.display_mode = 0;
  usi3_grid_draw(e, &view);
  int wire = painted();
  EXPECT_GT(wire, 150);
  EXPECT_LT(wire, 600);
  EXPECT_EQ(in_ramp(rough), wire);
  // Never drawn; and a cell outside the model is not drawn.
  draw_clear();
  e->solid.display_mode = -2;
  usi3_grid_draw(e, &view);
  EXPECT_EQ(painted(), 0);
  e->solid.display_mode = 1;
  usi3_grid_get(3)->cells[0].material = 0;
  usi3_grid_draw(e, &view);
  EXPECT_EQ(painted(), 0);
}

TEST_F(GridDraw, AlertPiecesTakeTheRapidColour) {
  USI3CELL* c = &usi3_grid_get(3)->cells[0];
  for (size_t i = 0; i < c->facet_count; i++) c->facets[i].flag = USI3_FLAG_ALERT;
  usi3_grid_draw(e, &view);
  EXPECT_GT(painted(), 2000);
  EXPECT_EQ(in_ramp(ui_colours.rapid), painted());
  USI3FCT f{};
  f.colour = 3;
  EXPECT_EQ(usi3_fct_pen(&f), rough);
  f.colour = 255;
  EXPECT_EQ(usi3_fct_pen(&f), rough) << "a saturated tool code has a neutral pen";
}

}  // namespace
