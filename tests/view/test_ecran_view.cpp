// Views: the view set and its stored slots, projection and shading, fitting,
// the machining views, and the view lines of the configuration file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "startup/cnf.h"
#include "view/draw_area.h"
#include "view/ecran_light.h"
#include "view/ecran_proj.h"
#include "view/ecran_view.h"
#include "geometry/elem_slot.h"
#include "geometry/model.h"
#include "stock/usi_stock.h"
#include "tests/support/tmpdir.h"
#include "ui/ui_message.h"

namespace {

// Swallows the status bar messages while a case runs; teardown puts null back in its place.
void quiet(const char*) {}

// Every case starts from freshly reset views on an 800 x 600 area, which is why centred views are
// expected at offsets 400 and 300 below.
class EcranTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_message_set_status_bar(quiet);
    // The area is set before ecran_init so that the start views are centred on it.
    draw_set_area(800, 600);
    ecran_view_reset();
    ecran_init();
  }
  void TearDown() override {
    // Element slots outlive a case, and a model left in one would enter the extents that the next
    // case fits its views to.
    for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_free(elem_slot(i));
    ecran_view_reset();
    draw_set_area(0, 0);
    ui_message_set_status_bar(nullptr);
  }
};

// Exact comparison, with no tolerance: the rotation must match byte for byte, and defined counts
// as well, so a fitted view (1) differs from a user view (2) with the same numbers.
bool same_view(const ECRAN& a, const ECRAN& b) {
  return a.defined == b.defined && std::memcmp(a.rot, b.rot, sizeof a.rot) == 0 && a.scale == b.scale &&
         a.off_x == b.off_x && a.off_y == b.off_y && a.off_z == b.off_z;
}

TEST_F(EcranTest, StartPresetsAndModes) {
  ECRAN* iso = ecran_courant();
  // A negative argument only asks for the mode; the -5 further down likewise leaves mode 1 in
  // place.
  EXPECT_EQ(ecran_mode(-1), 0);
  EXPECT_FLOAT_EQ(iso->rot[0], 0.70710671f);
  EXPECT_FLOAT_EQ(iso->rot[8], 0.57735f);
  EXPECT_FLOAT_EQ(iso->off_x, 400.0f);
  EXPECT_FLOAT_EQ(iso->off_y, 300.0f);
  // The current slot at start is 4, which is itself still free: only slots 0 to 3 hold presets.
  EXPECT_EQ(ecran_vue_courante(), 4);
  for (int j = 0; j < 8; j++) EXPECT_EQ(ecran_vue_definie(j), j < 4 ? 1 : 0) << j;
  EXPECT_FLOAT_EQ(ecran_listes[0][2].rot[7], -1.0f);  // Front: depth row (0, -1, 0)
  EXPECT_EQ(ecran_listes[2][1].rot[8], -1.0f);        // Invers
  EXPECT_EQ(ecran_listes[2][2].defined, 0);

  EXPECT_EQ(ecran_mode(1), 1);
  EXPECT_EQ(ecran_courant(), ecran_piece());
  EXPECT_EQ(ecran_mode(-5), 1);

  // Setting mode 2 resets its views every time.
  ecran_mode(2);
  // Spoils the working view, a stored slot and the current slot number, so that setting mode 2
  // again, although it is already set, has to restore all three.
  ecran_courant()->scale = 9.0f;
  ecran_listes[2][0].off_x = -1.0f;
  ecran_vue_memo(1, 0);
  ecran_mode(2);
  EXPECT_FLOAT_EQ(ecran_courant()->scale, 1.0f);
  EXPECT_FLOAT_EQ(ecran_listes[2][0].off_x, 400.0f);
  EXPECT_EQ(ecran_vue_courante(), 0);
}

// The second argument of ecran_vue_memo picks the action: -1 stores the working view in the slot,
// 1 recalls the slot into it, and 0 only changes the current slot number.
TEST_F(EcranTest, StoredViewsRestoreExactly) {
  ECRAN* v = ecran_courant();
  v->defined = 2;
  v->scale = 3.25f;
  v->off_z = -7.0f;
  ECRAN kept = *v;
  ecran_vue_memo(5, -1);
  EXPECT_EQ(ecran_vue_definie(5), 1);
  ecran_vue_memo(0, 1);
  // Recalling slot 0 must really change the working view, otherwise the recall of slot 5 would
  // prove nothing.
  EXPECT_FALSE(same_view(*v, kept));
  ecran_vue_memo(5, 1);
  EXPECT_TRUE(same_view(*v, kept));
  EXPECT_EQ(v->defined, 2);
  EXPECT_EQ(ecran_vue_courante(), 5);

  // Slot -1 means that no stored view is current; the working view stays as it was.
  ecran_vue_memo(-1, 0);
  EXPECT_EQ(ecran_vue_courante(), -1);
  EXPECT_TRUE(same_view(*v, kept));
  ecran_vue_memo(8, 1);  // no such slot
  EXPECT_EQ(ecran_vue_courante(), -1);
  EXPECT_EQ(ecran_vue_definie(8), 0);
}

// Checks that ecran_deprojeter undoes ecran_projeter, and that the double version agrees with the
// float one. The fixed seed makes a failure repeatable, and k in the message tells which view
// failed.
TEST_F(EcranTest, ProjectionRoundTripsForRandomViews) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  for (int k = 0; k < 200; k++) {
    // A random rotation from a random unit quaternion.
    float q[4] = {u(rng), u(rng), u(rng), u(rng)};
    float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (float& c : q) c /= n;
    float w = q[0], x = q[1], y = q[2], z = q[3];
    // The scale lies between 0.5 and 8.5, so each of these views has an inverse; the zero scale is
    // tried apart at the end.
    ECRAN v = {1,
               {1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y),
                2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x),
                2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)},
               0.5f + 4.0f * (u(rng) + 1.0f),
               100 * u(rng),
               100 * u(rng),
               100 * u(rng)};
    float p[3] = {200 * u(rng), 200 * u(rng), 200 * u(rng)};
    float s[3], back[3];
    ecran_projeter(&v, p, s);
    ecran_deprojeter(&v, s, back);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(back[i], p[i], 2e-3f) << k;
    double pd[3] = {p[0], p[1], p[2]}, sd[3];
    ecran_projeter_d(&v, pd, sd);
    for (int i = 0; i < 3; i++) EXPECT_NEAR(sd[i], s[i], 1e-3) << k;
  }
  // The Top view: x right, y up (screen y down), depth along z.
  ECRAN top = {1, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 2.0f, 10.0f, 20.0f, 5.0f};
  float p[3] = {3, 4, 5};
  // Input and output are the same array, so the projection must not overwrite a coordinate it
  // still needs. With scale 2: x = 10 + 2 * 3 = 16, y = 20 - 2 * 4 = 12, depth = 5 + 2 * 5 = 15.
  ecran_projeter(&top, p, p);
  EXPECT_FLOAT_EQ(p[0], 16.0f);
  EXPECT_FLOAT_EQ(p[1], 12.0f);
  EXPECT_FLOAT_EQ(p[2], 15.0f);
  // No inverse: the point stays as given.
  ECRAN flat = top;
  flat.scale = 0.0f;
  float s[3] = {1, 2, 3};
  ecran_deprojeter(&flat, s, s);
  EXPECT_FLOAT_EQ(s[0], 1.0f);
  EXPECT_FLOAT_EQ(s[2], 3.0f);
}

TEST_F(EcranTest, ShadingIgnoresTheSideOfTheFace) {
  float light[4];
  ecran_lumiere_get(light);
  ECRAN top = {1, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1, 0, 0, 0};
  float up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
  // light[3] is the ambient share and light[0..2] the direction. Under the identity rotation the
  // normal's product with the light is just light[2], and its absolute value makes both sides
  // equally bright.
  float expect = light[3] + (1 - light[3]) * std::fabs(light[2]);
  EXPECT_FLOAT_EQ(ecran_eclairement(&top, up), expect);
  EXPECT_FLOAT_EQ(ecran_eclairement(&top, down), expect);
  // A normal along the light reaches full brightness, 1, which holds only if the direction has
  // unit length.
  float along[3] = {light[0], light[1], light[2]};
  EXPECT_NEAR(ecran_eclairement(&top, along), 1.0f, 1e-6f);
}

TEST_F(EcranTest, FitToBounds) {
  // The rotation is left all zero: the bounds are already in view axes, so only scale and offsets
  // are worked out.
  ECRAN v = {};
  // A scene 1000 wide and 10 high in 500 x 400: min(0.4, 32).
  ecran_cadrer_bornes(&v, 500, 400, 0, 0, 1000, 10);
  // The factors are 0.8 * 500 / 1000 = 0.4 and 0.8 * 400 / 10 = 32, and the smaller wins. The
  // scene's centre (500, 5) then lands mid-area: x = 250 - 500 * 0.4 = 50, y = 200 + 5 * 0.4 =
  // 202, added because screen y runs down.
  EXPECT_FLOAT_EQ(v.scale, 0.4f);
  EXPECT_FLOAT_EQ(v.off_x, 250.0f - 200.0f);
  EXPECT_FLOAT_EQ(v.off_y, 200.0f + 2.0f);
  // Empty scene: dx is beyond its cap (factor 1), dy is not.
  ecran_cadrer_bornes(&v, 501, 400, 100000, 100000, -100000, -100000);
  EXPECT_FLOAT_EQ(v.scale, 0.8f * 400 / 200000);
  // The odd width 501 is halved as an integer, giving 250 and not 250.5.
  EXPECT_FLOAT_EQ(v.off_x, 250.0f);
  // A degenerate extent on one axis.
  ecran_cadrer_bornes(&v, 500, 400, 5, 0, 5, 100);
  // The zero extent counts as factor 1, which is below the 0.8 * 400 / 100 = 3.2 of the other
  // axis.
  EXPECT_FLOAT_EQ(v.scale, 1.0f);
}

TEST_F(EcranTest, MachiningViewsCentreTheStock) {
  BRUT3D* s = usi_stock_get(-1);
  // Setting state by hand makes the stock count as present without allocating its blocks.
  s->state = 1;
  s->width = 600;
  s->height = 300;
  s->resolution = 2;
  ecran_usinage_raz();
  // At scale 0.5 half the stock measures 150 x 75 on screen: the first view starts at 400 - 150 =
  // 250 and 300 - 75 = 225, while the inverted one is mirrored in x and starts at 400 + 150 = 550.
  EXPECT_FLOAT_EQ(ecran_listes[2][0].scale, 0.5f);
  EXPECT_FLOAT_EQ(ecran_listes[2][0].off_x, 250.0f);
  EXPECT_FLOAT_EQ(ecran_listes[2][0].off_y, 225.0f);
  EXPECT_FLOAT_EQ(ecran_listes[2][1].off_x, 550.0f);
  EXPECT_FLOAT_EQ(ecran_listes[2][1].off_y, 225.0f);
  EXPECT_FLOAT_EQ(ecran_vues[2].scale, 1.0f);
  usi_stock_reset(s);
}

TEST_F(EcranTest, FitToTheElements) {
  const float c[6] = {0, 0, 0, 1000, 10, 5};
  model_box(elem_slot(3), c, "LONG");
  model_finish(elem_slot(3));
  ECRAN v = ecran_listes[1][0];  // Top
  // Same extents and area as in FitToBounds, now gathered from the element, so the same numbers
  // must come out. v is a copy, and the stored view keeps its own fit to 800 x 600.
  ecran_cadrer(&v, 500, 400, 0);
  EXPECT_FLOAT_EQ(v.scale, 0.4f);
  EXPECT_FLOAT_EQ(v.off_x, 50.0f);
  EXPECT_FLOAT_EQ(v.off_y, 202.0f);
  // The model's load refitted the stored Top view of the model mode.
  EXPECT_FLOAT_EQ(ecran_listes[1][0].scale, 0.8f * 800 / 1000);
}

TEST_F(EcranTest, RefitWithoutAnAreaKeepsTheViews) {
  draw_set_area(0, 0);
  ECRAN kept = ecran_listes[0][1];
  ecran_centre[0] = 4.0f;
  ecran_recadrer(0, 0);
  EXPECT_TRUE(same_view(ecran_listes[0][1], kept));
  // The centre is cleared even though there is no area to fit the views to.
  EXPECT_EQ(ecran_centre[0], 0.0f);
  // A user view moves with the area; a fitted one is fitted.
  draw_set_area(800, 600);
  // defined = 2 marks a view set by the user: it is shifted by the given 5, from 10 to 15, and not
  // fitted.
  ecran_vues[1].defined = 2;
  ecran_vues[1].off_x = 10.0f;
  ecran_recadrer(5, -3);
  EXPECT_FLOAT_EQ(ecran_vues[1].off_x, 15.0f);
  EXPECT_FLOAT_EQ(ecran_vues[0].off_x, 400.0f);
  EXPECT_FLOAT_EQ(ecran_vues[0].scale, 0.8f * 600 / 200000);
}

std::string text_of(const std::string& path) { return test_read_file(path); }

TEST_F(EcranTest, ViewLinesRoundTripThroughTheConfigurationFile) {
  TestTmpDir tmp;
  ecran_mode_affichage = 2;
  ecran_vue_index[1] = -1;
  ecran_centre[1] = 12.5f;
  ecran_opt_aspect = 2;
  ecran_opt_depart = 7;
  ecran_opt_outil = 1;
  ecran_pas_angulaire = 2.5f;
  // These values are exact both in binary and in six decimals, so the views can be compared bit
  // for bit after the trip through text.
  ecran_vues[1] = {2, {0, 1, 0, 0, 0, 1, 1, 0, 0}, 0.25f, 1.5f, -2.5f, 3.0f};
  ecran_listes[1][6] = {1, {1, 0, 0, 0, 0, 1, 0, -1, 0}, 4.0f, 8.0f, 16.0f, 0.125f};
  ecran_listes[2][3] = {1, {-1, 0, 0, 0, -1, 0, 0, 0, -1}, 0.5f, 1, 2, 3};
  ECRAN v1 = ecran_vues[1], s16 = ecran_listes[1][6], s23 = ecran_listes[2][3];
  std::string path = tmp / "views.cnf";
  ASSERT_EQ(cnf_save(path.c_str()), 0);
  std::string text = text_of(path);
  // Mode 2 is written as 1, so loading gives back 1; the other three numbers are the current slot
  // of each mode.
  EXPECT_NE(text.find("REPERE= 1 4 -1 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("AFFICHE= 1 1 0 0 0 2 7 0 1\n"), std::string::npos);
  // The file counts modes from 1: ECRAN2S is mode 1, here slot 6 with its scale of 4.
  EXPECT_NE(text.find("ECRAN2S= 6 4.000000\n"), std::string::npos);
  EXPECT_EQ(text.find("ECRAN1S= 4 "), std::string::npos);  // free slots give no line

  // Wipes the views between save and load, so that what is checked next can only come from the
  // file.
  ecran_view_reset();
  ecran_init();
  ASSERT_EQ(cnf_load(path.c_str()), 0);
  EXPECT_EQ(ecran_mode_affichage, 1);
  EXPECT_EQ(ecran_vue_index[1], -1);
  EXPECT_FLOAT_EQ(ecran_centre[1], 12.5f);
  EXPECT_EQ(ecran_opt_aspect, 2);
  EXPECT_EQ(ecran_opt_depart, 7);
  EXPECT_EQ(ecran_opt_outil, 1);
  EXPECT_FLOAT_EQ(ecran_pas_angulaire, 2.5f);
  v1.defined = 1;  // read back as fitted
  EXPECT_TRUE(same_view(ecran_vues[1], v1));
  EXPECT_TRUE(same_view(ecran_listes[1][6], s16));
  EXPECT_TRUE(same_view(ecran_listes[2][3], s23));
  for (const std::string& l : cnf_unread_lines()) ADD_FAILURE() << "unread: " << l;
}

TEST_F(EcranTest, ViewLinesNamingNoViewAreTakenAndIgnored) {
  ECRAN kept = ecran_vues[0];
  const char* lines[] = {"ECRAN0S= 3 9.0", "ECRAN1X= 8 1 1 1", "ECRAN2T= -1 1 2 3", "ECRAN3Z=",
                         "REPERE= 5 99 -2 1"};
  // A result of 1 claims the line even when its mode or slot is out of range, such as mode 0, slot
  // 8 or slot -1.
  for (const char* l : lines) EXPECT_EQ(ecran_lire_cnf(l), 1) << l;
  EXPECT_TRUE(same_view(ecran_vues[0], kept));
  EXPECT_EQ(ecran_mode_affichage, 0);
  EXPECT_EQ(ecran_vue_index[0], 4);
  // REPERE is checked number by number: 5, 99 and -2 are dropped, yet the valid 1 behind them is
  // still taken.
  EXPECT_EQ(ecran_vue_index[2], 1);
  // Not claimed at all: a fourth mode, a leading blank, a missing equals sign.
  EXPECT_EQ(ecran_lire_cnf("ECRAN4S= 0 1"), 0);
  EXPECT_EQ(ecran_lire_cnf(" REPERE= 0 0 0 0"), 0);
  EXPECT_EQ(ecran_lire_cnf("ECRAN0S 0 1"), 0);
}

}  // namespace
