// The scene redraw's choices and drawings that need no machine file: when
// the z-buffer is needed, the trihedron's size on screen whatever the scale,
// segments in a frame, boxes of a solid, and the colliding pair drawn in
// front of what it hides.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base/ecran_options.h"
#include "base/gr_color.h"
#include "base/ui_colours.h"
#include "display/colli_draw.h"
#include "display/draw_prim.h"
#include "display/ecran_scene.h"
#include "display/zb_image.h"
#include "display/zb_sprite.h"
#include "geometry/colli_pair.h"
#include "geometry/elem_slot.h"
#include "geometry/solid.h"
#include "kernel/machine/colli.h"
#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "stock/usi3_grid.h"
#include "tests/support/box_solid.h"
#include "toolkit/gr_draw.h"
#include "view/ecran_view.h"

namespace {

struct Line {
  float a[3], b[3];
  int colour;
};
std::vector<Line> g_lines;
void spy(const float p0[3], const float p1[3], int colour, void*) {
  g_lines.push_back({{p0[0], p0[1], p0[2]}, {p1[0], p1[1], p1[2]}, colour});
}

ECRAN plain(float scale, float ox, float oy) {
  ECRAN v{};
  v.defined = 1;
  v.rot[0] = 1;
  v.rot[4] = 1;
  v.rot[8] = 1;
  v.scale = scale;
  v.off_x = ox;
  v.off_y = oy;
  return v;
}

struct Scene : ::testing::Test {
  void SetUp() override {
    gr_color_init();
    gr_draw_reset();
    ui_colours_reset();
    ecran_view_reset();
    for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_free(elem_slot(i));
    g_lines.clear();
    draw_set_line_spy(spy, nullptr);
  }
  void TearDown() override {
    draw_set_line_spy(nullptr, nullptr);
    for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_free(elem_slot(i));
    ecran_set_en_selection(0);
    ecran_opt_aspect = 0;
    ecran_view_reset();
    colli_pair_reset();
    gr_draw_reset();
    gr_color_init();
  }
};

TEST_F(Scene, ZBufferIsRequiredByTheRulesInTheirOrder) {
  auto cn = std::make_unique<CN>();
  SOLID machine_solid;
  solid_init(&machine_solid);
  cn->axes.resize(1);
  cn->axes[0].solid = &machine_solid;
  ELEMENT* slot = elem_slot(2);
  ELEMENT* last = elem_slot(9);
  USI3GRID* grid = usi3_grid_get(2);
  struct Case {
    const char* what;
    int dragging, aspect, mode;
    int slot_mode;     // display mode of slot 2's solid, -9: slot free
    int grid;          // slot 2 kept as a cell grid
    int last_mode;     // slot 9 (never offered) in use with this mode
    int machine_mode;  // the machine element's solid
    int want;
  } cases[] = {
      {"wire machine view", 0, 0, 0, -9, 0, -9, -1, 0},
      {"dragging wins over shaded", 1, 1, 2, 1, 0, -9, 1, 0},
      {"shaded appearance", 0, 1, 0, -9, 0, -9, -1, 1},
      {"hidden faces", 0, 2, 1, -9, 0, -9, -1, 1},
      {"debug appearance is wire", 0, 3, 0, -9, 0, -9, -1, 0},
      {"machining view", 0, 0, 2, -9, 0, -9, -1, 1},
      {"a workpiece forced shaded", 0, 0, 1, 1, 0, -9, -1, 1},
      {"a workpiece forced hidden", 0, 0, 0, 2, 0, -9, -1, 1},
      {"a workpiece forced wire", 0, 0, 0, 0, 0, -9, -1, 0},
      {"a cell grid left to the view", 0, 0, 1, -1, 1, -9, -1, 1},
      {"a cell grid forced wire", 0, 0, 0, 0, 1, -9, -1, 0},
      {"slot 9 does not count", 0, 0, 0, -9, 0, 1, -1, 0},
      {"a shaded machine element in the machine view", 0, 0, 0, -9, 0, -9, 1, 1},
      {"a shaded machine element in the model view", 0, 0, 1, -9, 0, -9, 2, 0},
      {"a machine element left to the view", 0, 0, 0, -9, 0, -9, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ecran_set_en_selection(c.dragging);
    ecran_opt_aspect = c.aspect;
    ecran_mode_affichage = c.mode;
    slot->kind = c.slot_mode == -9 ? ELEM_FREE : ELEM_BOX;
    slot->solid.display_mode = c.slot_mode == -9 ? -1 : c.slot_mode;
    grid->state = c.grid;
    last->kind = c.last_mode == -9 ? ELEM_FREE : ELEM_BOX;
    last->solid.display_mode = c.last_mode;
    machine_solid.display_mode = c.machine_mode;
    EXPECT_EQ(ecran_zbuffer_requis(cn.get()), c.want);
  }
  grid->state = 0;
  slot->kind = last->kind = ELEM_FREE;
  ecran_mode_affichage = 0;
  ecran_opt_aspect = 0;
  // Without a machine only the rules of the view and the slots remain.
  EXPECT_EQ(ecran_zbuffer_requis(nullptr), 0);
  cn->axes[0].solid = nullptr;
}

TEST_F(Scene, TrihedronArrowTipLies50PixelsFromItsOriginAtAnyScale) {
  const float origin[3] = {2, 3, 0}, identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (float scale : {0.01f, 0.5f, 1.0f, 7.25f, 400.0f}) {
    SCOPED_TRACE(scale);
    g_lines.clear();
    const ECRAN v = plain(scale, 100, 80);
    ecran_dessiner_triedre(&v, origin, identity, 3);
    ASSERT_EQ(g_lines.size(), 19u);  // X 6, Y 6, Z 7
    const float ox = scale * origin[0] + 100, oy = 80 - scale * origin[1];
    // The X arrow's tip: the far end of its third segment.
    EXPECT_NEAR(g_lines[2].b[0] - ox, 50.0f, 1e-3f * 50);
    EXPECT_NEAR(g_lines[2].b[1] - oy, 0.0f, 1e-3f);
    // The Y arrow's tip, up the screen; the Z axis seen end on.
    EXPECT_NEAR(oy - g_lines[8].b[1], 50.0f, 1e-3f * 50);
    EXPECT_NEAR(g_lines[12].b[0] - ox, 0.0f, 1e-3f);
    EXPECT_NEAR(g_lines[12].b[2] - g_lines[12].a[2], 35.0f, 1e-3f * 35);
    for (const Line& l : g_lines) EXPECT_EQ(l.colour, 3);
  }
  // A view of no scale draws nothing (rather than lines to infinity).
  g_lines.clear();
  const ECRAN none = plain(0, 0, 0);
  ecran_dessiner_triedre(&none, origin, identity, 3);
  EXPECT_TRUE(g_lines.empty());
}

TEST_F(Scene, SegmentsAndBoxesFollowTheirFrames) {
  const ECRAN v = plain(2, 10, 50);
  const float o[3] = {1, 2, 3}, turn[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};  // 90 degrees about Z
  const float p0[3] = {0, 0, 0}, p1[3] = {4, 0, 0};
  ecran_segment(&v, o, turn, p0, p1, 5);
  ecran_segment(&v, o, nullptr, p0, p1, 5);  // a frame needs both
  ASSERT_EQ(g_lines.size(), 2u);
  EXPECT_FLOAT_EQ(g_lines[0].a[0], 12);   // (1, 2, 3)
  EXPECT_FLOAT_EQ(g_lines[0].a[1], 46);
  EXPECT_FLOAT_EQ(g_lines[0].b[0], 12);   // (1, 6, 3)
  EXPECT_FLOAT_EQ(g_lines[0].b[1], 38);
  EXPECT_FLOAT_EQ(g_lines[0].b[2], 6);
  EXPECT_FLOAT_EQ(g_lines[1].b[0], 18);
  g_lines.clear();
  SOLID s;
  solid_init(&s);
  const float R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}, O[3] = {10, 0, 0};
  solid_place(R, O, &s);
  const float lo[3] = {0, 0, 0}, hi[3] = {1, 2, 3};
  ecran_boite(&v, &s, lo, hi, 6);
  ASSERT_EQ(g_lines.size(), 12u);
  float minx = 1e9f, maxx = -1e9f;
  for (const Line& l : g_lines) {
    for (float x : {l.a[0], l.b[0]}) {
      minx = std::min(minx, x);
      maxx = std::max(maxx, x);
    }
    // Every edge runs along one axis of the box.
    int moved = (l.a[0] != l.b[0]) + (l.a[1] != l.b[1]) + (l.a[2] != l.b[2]);
    EXPECT_EQ(moved, 1);
  }
  EXPECT_FLOAT_EQ(minx, 30);  // x 10 .. 11 at scale 2, offset 10
  EXPECT_FLOAT_EQ(maxx, 32);
}

TEST_F(Scene, CollidingPairIsDrawnInFrontWithItsFacetAndContact) {
  const int bg = gr_white;
  ui_colours.background = bg;
  ui_colours.rapid = gr_color_alloc("red", 8);
  zb_image_new(-1, &zb_image_ecran, 40, 40, 1, bg);
  draw_set_target(1);
  draw_clear();
  ELEMENT* e = elem_slot(3);
  e->kind = ELEM_BOX;
  const float box[6] = {5, 5, 0, 15, 15, 10};
  test_box_solid(&e->solid, box);
  e->solid.display_mode = 1;
  ECRAN v = plain(1, 0, 40);
  v.off_z = 0;
  // Something else exactly at the box's top face depth, over the whole image.
  const float quad[4][4] = {{0, 0, 10, 1}, {40, 0, 10, 1}, {40, 40, 10, 1}, {0, 40, 10, 1}};
  draw_polygon_shaded(4, quad, bg);
  auto count_red = [&] {
    int n = 0;
    for (int i = 0; i < 40 * 40; i++)
      n += zb_image_ecran.index[i] >= zb_colour_base(ui_colours.rapid) &&
           zb_image_ecran.index[i] < zb_colour_base(ui_colours.rapid) + 8;
    return n;
  };
  colli_pair_reset();
  colli_draw_pair(nullptr, &v);
  EXPECT_EQ(count_red(), 0);  // no pair recorded
  const float pa[3] = {6, 6, 10}, pb[3] = {14, 14, 10};
  colli_pair_set(0, COLLI_ELEMENT, 3, 1, pa);
  colli_pair_set(1, COLLI_MACHINE, 0, 0, pb);  // no machine: nothing for this side
  colli_draw_pair(nullptr, &v);
  // The top face (10 x 10 pixels) comes out in front of what hid it.
  EXPECT_GE(count_red(), 100);
  EXPECT_FLOAT_EQ(v.off_z, 0);
  zb_image_free(&zb_image_ecran);
}


// With nothing to show the graphic area on, the redraw leaves the recorded
// paths undrawn and still places the workpieces; shown, it draws them.
TEST_F(Scene, PathsAreDrawnOnlyWhereTheAreaIsShown) {
  mach_cn_free_all();
  CN* cn = mach_cn_append(nullptr);
  mach_cn_cur = 0;
  const float o[3] = {0, 0, 0};
  mach_axe_add(cn, -1, o);
  mach_etat_alloc(&cn->etat, 1, 1, 1);
  mach_prog_select(0);
  PROG* p = cn->progs[0].get();
  p->state = 1;
  TRAJET* t = &p->trajet;
  trajet_init(t);
  TLIEN l;
  l.first_record = 0;
  l.record_count = 3;
  t->links.push_back(l);
  for (float x : {0.0f, 20.0f, 40.0f}) {
    TREC r;
    r.code = x == 0 ? TREC_POSITION : TREC_FEED;
    r.colour = (uint16_t)gr_black;
    r.values[0] = x;
    r.values[1] = x;
    r.values[2] = 0;
    t->records.push_back(r);
  }
  ELEMENT* e = elem_slot(1);
  e->kind = ELEM_BOX;
  const float box[6] = {0, 0, 0, 10, 10, 10};
  test_box_solid(&e->solid, box);
  ecran_opt_repere = 0;
  ecran_mode_affichage = 0;
  auto path_lines = [&] {
    int n = 0;
    for (const Line& k : g_lines) n += k.colour == gr_black;
    return n;
  };
  for (int unseen : {1, 0}) {
    SCOPED_TRACE(unseen);
    ecran_sans_affichage = unseen;
    g_lines.clear();
    e->solid.world_origin[0] = 99;
    ecran_scene_redessiner(cn, nullptr, nullptr);
    if (unseen) {
      EXPECT_EQ(path_lines(), 0);
    } else {
      EXPECT_GT(path_lines(), 0);
    }
    EXPECT_EQ(e->solid.world_origin[0], 0);   // placed on its table all the same
  }
  ecran_sans_affichage = 0;
  ecran_opt_repere = 1;
  mach_cn_free_all();
}
}  // namespace

namespace {

TEST(SceneSprite, AViewChangeDropsTheToolSprite) {
  ecran_scene_install();
  ASSERT_EQ(zb_sprite_alloc(&zb_sprite_outil, nullptr, nullptr, nullptr, 4, 4, 0), 1);
  ecran_vue_memo(-1, 0);
  EXPECT_EQ(zb_sprite_outil.w, 0);
  EXPECT_EQ(zb_sprite_outil.depth, nullptr);
}

}  // namespace
