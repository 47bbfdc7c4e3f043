// The floors below the views reach them through the hooks the views and the
// stock register: a model made re-fits the views, and the machining views
// centre on the current slot's stock.
#include <gtest/gtest.h>

#include "base/msg_hooks.h"
#include "geometry/elem_slot.h"
#include "geometry/model.h"
#include "geometry/model_epais.h"
#include "stock/usi_stock.h"
#include "view/draw_area.h"
#include "view/ecran_view.h"

namespace {

struct ViewHooks : ::testing::Test {
  void SetUp() override {
    msg_hook_status([](const char*) {});
    for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_free(elem_slot(i));
    elem_set_current(0);
    model_epais_init();
    draw_set_area(800, 600);
    ecran_view_reset();
    ecran_init();
  }
  void TearDown() override {
    for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_free(elem_slot(i));
    ecran_view_reset();
    draw_set_area(0, 0);
    msg_hook_status(nullptr);
  }
};

TEST_F(ViewHooks, AModelMadeRefitsTheStoredViews) {
  ASSERT_FLOAT_EQ(ecran_listes[1][0].scale, 1.0f);
  ELEMENT* e = elem_slot(0);
  float c[6] = {0, 0, 0, 100, 50, 20};
  model_box(e, c, "BOX");
  model_finish(e);
  // The Top view of the model mode: 100 x 50 in 80 % of 800 x 600.
  EXPECT_FLOAT_EQ(ecran_listes[1][0].scale, 0.8f * 800 / 100);
  EXPECT_FLOAT_EQ(ecran_listes[1][0].off_x, 400 - 50 * ecran_listes[1][0].scale);
}

TEST_F(ViewHooks, MachiningViewsCentreOnTheCurrentStock) {
  BRUT3D* s = usi_stock_get(0);
  s->width = 300;
  s->height = 200;
  s->resolution = 2;
  ASSERT_EQ(usi_stock_alloc_blocs(s, 0), 0);
  ecran_usinage_raz();
  EXPECT_FLOAT_EQ(ecran_listes[2][0].scale, 0.5f);
  EXPECT_FLOAT_EQ(ecran_listes[2][0].off_x, 400 - 300 / 4.0f);
  EXPECT_FLOAT_EQ(ecran_listes[2][0].off_y, 300 - 200 / 4.0f);
  // Freeing the element frees its stock: the views have none to centre on.
  elem_free(elem_slot(0));
  EXPECT_EQ(s->state, 0);
  ecran_usinage_raz();
  EXPECT_FLOAT_EQ(ecran_listes[2][0].scale, 1.0f);
}

}  // namespace
