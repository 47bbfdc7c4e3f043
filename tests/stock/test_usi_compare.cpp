// Comparison of a machined stock with a design model: the copy, the
// subtraction of two stocks, the whole procedure with its excess and
// missing material, and what it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/msg.h"
#include "view/draw_area.h"
#include "geometry/elem_slot.h"
#include "geometry/model.h"
#include "stock/usi_compare.h"
#include "stock/usi_init.h"
#include "stock/usi_move.h"
#include "stock/usi_remove.h"
#include "stock/usi_stock.h"
#include "tests/stock/usi_fixture.h"
#include "tests/support/stl_write.h"
#include "tests/support/tmpdir.h"
#include "ui/ui_main.h"
#include "ui/ui_message.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class Compare : public ::testing::Test {
 public:
  static Compare* self;
  std::vector<std::string> messages;
  TestTmpDir tmp;
  OUTILIB lib;
  float keep_tol = 0;
  BRUT3D* m = nullptr;
  void SetUp() override {
    self = this;
    msg_language = 2;
    ui_message_set_status_bar([](const char* t) { self->messages.push_back(t); });
    draw_set_area(1200, 1000);
    usi_init();
    keep_tol = usi_tol;
    usi_tol = 0.01f;  // before the tools: also their profiles' tolerance
    usi_alert_holder = 0;
    outil_lib_init(&lib);
    usifx::add_tool(&lib, 1, 1, 10, 0, 30, 60);
    ASSERT_EQ(usi_toolbloc_init(), 0);
    elem_set_current(1);
  }
  void TearDown() override {
    usi_compare_end();
    outil_lib_vider(&lib);
    elem_free(elem_slot(1));
    elem_free(elem_slot(4));
    elem_set_current(0);
    usi_exit();
    usi_tol = keep_tol;
    draw_set_area(0, 0);
    ui_message_set_status_bar(nullptr);
    msg_language = 1;
  }
  // The machined stock: the box 0..100 x 0..60 x -20..0 at 0.1 mm.
  void stock() {
    const float c[6] = {0, 0, -20, 100, 60, 0};
    m = usifx::box_stock(1, c, 10);
    ASSERT_NE(m, nullptr);
  }
  // The design model in slot 4, from an STL file.
  void model(const std::vector<TestTri>& tris) {
    std::string path = tmp / "design.stl";
    ASSERT_TRUE(test_write_stl(path, tris, false));
    model_open_stl(4, path.c_str(), 0);
    ASSERT_GT(elem_slot(4)->solid.facet_count, 0);
  }
  float pos[9] = {0, 0, 50, 0, 0, 1, 1, 0, 0};
  // A feed move; next: the direction of the move after it (null: none).
  void go(float x, float y, float z, const float* next = nullptr) {
    const float t[9] = {x, y, z, 0, 0, 1, 1, 0, 0};
    USI_MOVE mv = usifx::move_to(1, &lib, 1, 1, t, usi_ident(0, 3));
    float travel = 0;
    int refresh = 0;
    ASSERT_EQ(usi_move_do(&mv, pos, nullptr, next, 0, &travel, &refresh), 1);
    std::copy(t, t + 3, pos);
  }
};
Compare* Compare::self = nullptr;

std::vector<TestTri> block(double top) {
  const double c[6] = {0, 0, -20, 100, 60, top};
  return test_box_tris(c);
}

TEST_F(Compare, AStockAgainstItsOwnModelLeavesNothing) {
  stock();
  model(block(0));
  ASSERT_EQ(usi_compare_run(nullptr, 4), 0);
  EXPECT_EQ(ui_mode(-1), 5);
  EXPECT_EQ(usi_stock_volume(&usi_stock_plus), 0.0);
  EXPECT_EQ(usi_stock_volume(&usi_stock_minus), 0.0);
  for (int i = 0; i < 3; i++) EXPECT_EQ(usi_compare_display(i), 1);
  EXPECT_EQ(usi_compare_display(3), 0);
  usi_compare_end();
  EXPECT_EQ(ui_mode(-1), 0);
  EXPECT_EQ(usi_stock_plus.state, 0);
  EXPECT_EQ(usi_stock_minus.state, 0);
}

TEST_F(Compare, FacesOffTheModelByAThicknessAreMeasuredAboveTheLowThreshold) {
  // The unmachined box against a design whose top lies lower (material
  // left: +) or higher (material removed: -).
  struct Case {
    double top, plus, minus;
    size_t plus_pixels, minus_pixels;
  } cases[] = {{-0.05, 300, 0, 0, 0},
               {-0.3, 1800, 0, 600000, 0},
               {-1.0, 6000, 0, 600000, 0},
               {0.3, 0, 1800, 0, 600000}};
  for (const Case& k : cases) {
    stock();
    model(block(k.top));
    ASSERT_EQ(usi_compare_run(nullptr, 4), 0) << k.top;
    USI_COMPARE_MEASURE p = usi_compare_measure(&usi_stock_plus, usi_cart_low);
    USI_COMPARE_MEASURE q = usi_compare_measure(&usi_stock_minus, usi_cart_low);
    EXPECT_NEAR(p.volume, k.plus, 0.5) << k.top;
    EXPECT_NEAR(q.volume, k.minus, 0.5) << k.top;
    EXPECT_EQ(p.pixels, k.plus_pixels) << k.top;
    EXPECT_EQ(q.pixels, k.minus_pixels) << k.top;
    if (p.pixels) {
      EXPECT_NEAR(p.thick_min, -k.top, 1e-4);
      EXPECT_NEAR(p.thick_max, -k.top, 1e-4);
    }
    if (q.pixels) {
      EXPECT_NEAR(q.thick_max, k.top, 1e-4);
    }
    usi_compare_end();
  }
}

TEST_F(Compare, AMachinedSlotAgainstAPocketModel) {
  // The design: a pocket 40 x 20, 1 deep (x 10..50, y 20..40). The
  // machining: a slot of the 10 mm mill 3 deep from (20, 30) to (70, 30):
  // x 15..75, y 25..35 with round ends. Inside the pocket the slot is 2 too
  // deep, outside it 3; the pocket keeps 1 mm where the slot does not pass.
  stock();
  model(test_columns({0, 10, 50, 100}, {0, 20, 40, 60}, {0, 0, 0, 0, -1, 0, 0, 0, 0}, -20));
  pos[0] = 20;
  pos[1] = 30;
  pos[2] = 10;
  go(20, 30, -3);
  const float up[3] = {0, 0, 1};   // the retract after the slot rounds its end
  go(70, 30, -3, up);
  const double half = kPi * 25 / 2;
  const double inside = half + 30 * 10, outside = 20 * 10 + half;
  const double missing = 2 * inside + 3 * outside, excess = 40 * 20 - inside;
  ASSERT_EQ(usi_compare_run(nullptr, 4), 0);
  USI_COMPARE_MEASURE p = usi_compare_measure(&usi_stock_plus, usi_cart_low);
  USI_COMPARE_MEASURE q = usi_compare_measure(&usi_stock_minus, usi_cart_low);
  EXPECT_NEAR(p.volume, excess, excess * 0.005);
  EXPECT_NEAR(q.volume, missing, missing * 0.005);
  const double pitch = 0.1;
  EXPECT_NEAR(p.thick_min, 1, pitch);
  EXPECT_NEAR(p.thick_max, 1, pitch);
  EXPECT_NEAR(q.thick_min, 2, pitch);
  EXPECT_NEAR(q.thick_max, 3, pitch);
  // Material - keeps the machining's records, material + the stock's.
  int lx, ly;
  const BLOC* at = usi_tile_of(&usi_stock_minus, 600, 300, &lx, &ly);
  ASSERT_NE(at, nullptr);
  ASSERT_TRUE(usi_px_filled(at->rows[ly], lx));
  EXPECT_NEAR(usi_dexel_thickness(&usi_stock_minus, 600, 300, 1), 3, 1e-4);
  EXPECT_NEAR(usi_dexel_thickness(&usi_stock_minus, 300, 300, 0), 2, 1e-4);
  EXPECT_EQ(usi_dexel_thickness(&usi_stock_minus, 900, 300, 1), -1);
  // The machined stock itself is untouched.
  EXPECT_NEAR(usi_stock_volume(m), 120000 - 3 * (10 * 50 + 2 * half), 0.005 * 3 * (10 * 50 + 2 * half));
}

TEST_F(Compare, TheCopyHoldsTheSameMaterialInAPoolOfItsOwn) {
  stock();
  pos[0] = 30;
  pos[1] = 30;
  pos[2] = 10;
  go(30, 30, -3);
  // A pixel whose block is split: its list goes on in the pool.
  int lx, ly;
  BLOC* split = usi_tile_of(m, 600, 300, &lx, &ly);
  ASSERT_NE(split, nullptr);
  std::vector<RECORD> four;
  usi_px_list(m, split, ly, lx, four);
  ASSERT_EQ(four.size(), 2u);
  four.insert(four.begin() + 1, {{-5.0f * m->view.scale, 7, -1, 10, 3}, {-6.0f * m->view.scale, 7, -1, 10, 3}});
  usi_px_store(m, split, ly, lx, four.data(), 4);
  ASSERT_TRUE(usi_px_listed(split->rows[ly], lx));
  m->def_width = 77;
  usi_stock_plus.def_width = 5;
  ASSERT_EQ(usi_stock_clone(m, &usi_stock_plus), 0);
  BRUT3D& c = usi_stock_plus;
  EXPECT_EQ(c.state, 1);
  EXPECT_EQ(c.slot, 1);
  EXPECT_EQ(c.rec_capacity, m->rec_count);
  EXPECT_EQ(c.free_count, 0);
  EXPECT_EQ(c.def_width, 5) << "the defined sizes are not copied";
  EXPECT_NE(c.recs, m->recs);
  EXPECT_NE(c.tiles, m->tiles);
  EXPECT_EQ(usifx::pool_difference(usifx::pool_of(&c), usifx::pool_of(m)), "");
  // Every tile's rests its own, for the tiles that have them.
  int rests = 0;
  for (int k = 0; k < m->columns * m->rows; k++) {
    ASSERT_EQ(c.tiles[k].rests == nullptr, m->tiles[k].rests == nullptr) << k;
    if (!m->tiles[k].rests) continue;
    EXPECT_NE(c.tiles[k].rests, m->tiles[k].rests) << k;
    rests++;
  }
  EXPECT_GT(rests, 0);
  EXPECT_EQ(usi_stock_volume(&c), usi_stock_volume(m));
  // Cutting the copy leaves the source alone.
  double before = usi_stock_volume(m);
  const usifx::Pool source = usifx::pool_of(m);
  usi_stock_subtract(&c, m);
  EXPECT_EQ(usi_stock_volume(&c), 0.0);
  EXPECT_EQ(usi_stock_volume(m), before);
  EXPECT_EQ(usifx::pool_difference(usifx::pool_of(m), source), "");
}

TEST_F(Compare, RefusalsLeaveNoComparisonBehind) {
  // No machined stock in the current slot.
  messages.clear();
  EXPECT_EQ(usi_compare_run(nullptr, 4), 1);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), msg_text(18, 5));
  // A model that is not closed would fill the reference wrong.
  stock();
  std::vector<TestTri> open = block(0);
  open.pop_back();
  model(open);
  messages.clear();
  EXPECT_EQ(usi_compare_run(nullptr, 4), 2);
  EXPECT_EQ(ui_mode(-1), 0);
  EXPECT_EQ(usi_stock_minus.state, 0);
  EXPECT_EQ(usi_stock_plus.state, 0);
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.back().find("not closed"), std::string::npos);
  // Two stocks of other grids are not subtracted.
  model(block(0));
  ASSERT_EQ(usi_compare_run(nullptr, 4), 0);
  BRUT3D other{};
  usi_stock_reset(&other);
  ASSERT_EQ(usi_stock_clone(m, &other), 0);
  other.width -= 31;
  double before = usi_stock_volume(&usi_stock_minus);
  messages.clear();
  usi_stock_subtract(&other, m);
  EXPECT_EQ(usi_stock_volume(&other), usi_stock_volume(m));
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), " ERROR comparison : the two stocks do not share one grid");
  EXPECT_EQ(usi_stock_volume(&usi_stock_minus), before);
  usi_stock_free(&other);
}

}  // namespace
