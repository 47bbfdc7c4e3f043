// The comparison's display: material + and material - by thickness against
// the thresholds, and the reference model's wires, behind their switches.
#include <gtest/gtest.h>

#include "view/draw_area.h"
#include "display/draw_prim.h"
#include "display/usi_compare_draw.h"
#include "display/zb_image.h"
#include "geometry/elem_slot.h"
#include "geometry/solid.h"
#include "stock/usi_compare.h"
#include "stock/usi_init.h"
#include "stock/usi_stock.h"
#include "tests/stock/usi_fixture.h"
#include "tests/support/box_solid.h"
#include "base/gr_color.h"
#include "toolkit/gr_draw.h"
#include "base/ui_colours.h"
#include "ui/ui_main.h"
#include "ui/ui_message.h"

namespace {

struct CompareDraw : ::testing::Test {
  static constexpr int W = 80, H = 60;
  int rough = -1, rapid = -1, wire = -1;
  ECRAN view{};
  void SetUp() override {
    ui_message_set_status_bar([](const char*) {});
    gr_color_init();
    gr_draw_reset();
    ui_colours_reset();
    ui_colours.background = gr_white;
    rough = ui_colours.rough = gr_color_alloc("orange", 25);
    rapid = ui_colours.rapid = gr_color_alloc("red", 25);
    wire = gr_color_alloc("blue", 25);
    zb_image_new(-1, &zb_image_ecran, W, H, 1, gr_white);
    draw_set_target(1);
    draw_clear();
    usi_init();
    // Dexel (column, row) drawn at pixel (column, row), the first record.
    const float rot[9] = {1, 0, 0, 0, -1, 0, 0, 0, 1};
    for (int i = 0; i < 9; i++) view.rot[i] = rot[i];
    view.scale = 1;
    elem_set_current(1);
  }
  void TearDown() override {
    usi_compare_end();
    elem_free(elem_slot(1));
    elem_free(elem_slot(4));
    elem_set_current(0);
    usi_exit();
    zb_image_free(&zb_image_ecran);
    gr_draw_reset();
    ui_colours_reset();
    gr_color_init();
    ui_message_set_status_bar(nullptr);
  }
  // The box 6 x 4 x 2 at 10 dexels per unit against a design whose top lies
  // at `top`.
  void compare(float top) {
    const float c[6] = {0, 0, -2, 6, 4, 0};
    ASSERT_NE(usifx::box_stock(1, c, 10), nullptr);
    ELEMENT* e = elem_slot(4);
    elem_free(e);
    e->kind = ELEM_BOX;
    const float d[6] = {0, 0, -2, 6, 4, top};
    test_box_solid(&e->solid, d);
    ASSERT_EQ(usi_compare_run(nullptr, 4), 0);
    draw_clear();
  }
  // Painted pixels whose entry lies in the colour's ramp, and all painted.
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

TEST_F(CompareDraw, ThicknessAgainstTheThresholds) {
  // With the thresholds 0.1 and 0.5: material left 0.05 thick is hidden,
  // 0.3 is drawn with its record's pen, 1.0 in the rapid colour.
  struct Case {
    float top;
    int rough, rapid;
  } cases[] = {{-0.05f, 0, 0}, {-0.3f, 60 * 40, 0}, {-1.0f, 0, 60 * 40}};
  for (const Case& k : cases) {
    compare(k.top);
    usi_stock_plus.tiles[0].modified = 1;
    usi_compare_draw(&view);
    EXPECT_EQ(painted(), k.rough + k.rapid) << k.top;
    EXPECT_EQ(in_ramp(rough), k.rough) << k.top;
    EXPECT_EQ(in_ramp(rapid), k.rapid) << k.top;
    EXPECT_EQ(usi_stock_plus.tiles[0].modified, 0) << k.top;
    usi_compare_end();
  }
}

TEST_F(CompareDraw, SwitchesAndTheReferenceWires) {
  compare(0.3f);   // 0.3 of material removed beyond the model: material -
  usi_compare_flags[0] = usi_compare_flags[2] = 0;
  usi_compare_draw(&view);
  EXPECT_EQ(painted(), 0) << "material + is empty, material - switched off";
  usi_compare_flags[2] = 1;
  usi_compare_draw(&view);
  EXPECT_EQ(in_ramp(rough), 60 * 40);
  // The reference's wires: one line along the model's front top edge.
  SOLID* s = &elem_slot(4)->solid;
  FILAIRE* a = solid_add_wire(s, FIL_FIRST);
  a->index = 4;
  a->colour = static_cast<uint16_t>(wire);
  FILAIRE* b = solid_add_wire(s, FIL_LAST);
  b->index = 5;
  b->colour = static_cast<uint16_t>(wire);
  draw_clear();
  usi_compare_flags[0] = 1;
  usi_compare_flags[2] = 0;
  usi_compare_draw(&view);
  EXPECT_GE(in_ramp(wire), 55);
  EXPECT_EQ(painted(), in_ramp(wire));
  // Outside a comparison nothing is drawn.
  usi_compare_end();
  draw_clear();
  usi_compare_draw(&view);
  EXPECT_EQ(painted(), 0);
}

}  // namespace
