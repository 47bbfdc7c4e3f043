// The view changes of the graphic area (zoom about a point and to a band,
// pan, rotations that keep the rotation centre on its pixel) and the mouse
// that drives them, through events injected into the headless toolkit.
#include <gtest/gtest.h>

#include <cmath>

#include "base/ecran_options.h"
#include "base/ui_hooks.h"
#include "display/ecran_mouse.h"
#include "view/draw_area.h"
#include "view/ecran_proj.h"
#include "view/ecran_view.h"

namespace {

int g_redraws = 0;
void count_redraw(CN*, const float*, const float*) { g_redraws++; }

// A view turned off the axes, so that rotations show in every row.
ECRAN tilted() {
  ECRAN v{};
  v.defined = 1;
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  const float r[9] = {c, -s, 0, s * 0.8f, c * 0.8f, -0.6f, s * 0.6f, c * 0.6f, 0.8f};
  for (int i = 0; i < 9; i++) v.rot[i] = r[i];
  v.scale = 2.0f;
  v.off_x = 150.0f;
  v.off_y = 120.0f;
  return v;
}

void expect_same_view(const ECRAN& a, const ECRAN& b, float tol) {
  for (int i = 0; i < 9; i++) EXPECT_NEAR(a.rot[i], b.rot[i], tol) << "rot " << i;
  EXPECT_NEAR(a.scale, b.scale, tol);
  EXPECT_NEAR(a.off_x, b.off_x, tol * 100);
  EXPECT_NEAR(a.off_y, b.off_y, tol * 100);
}

struct ViewChanges : ::testing::Test {
  void SetUp() override {
    ecran_view_reset();
    ecran_mouse_reset();
    ecran_hook_redessiner(count_redraw);
    g_redraws = 0;
    draw_set_area(400, 300);
    *ecran_courant() = tilted();
  }
  void TearDown() override {
    ecran_hook_redessiner(nullptr);
    ecran_mouse_reset();
    ecran_view_reset();
    draw_set_area(0, 0);
  }
};

TEST_F(ViewChanges, TranslationMovesOneOffsetByDirection) {
  struct Case {
    int dir;
    float dx, dy;
  };
  const Case cases[] = {{1, 20, 0}, {-1, -20, 0}, {2, 0, 20}, {-2, 0, -20}, {0, 0, 0}, {3, 0, 0}};
  for (const Case& k : cases) {
    *ecran_courant() = tilted();
    g_redraws = 0;
    ecran_translater(k.dir, 20);
    EXPECT_FLOAT_EQ(ecran_courant()->off_x, 150.0f + k.dx) << k.dir;
    EXPECT_FLOAT_EQ(ecran_courant()->off_y, 120.0f + k.dy) << k.dir;
    EXPECT_EQ(g_redraws, 1);
  }
  ecran_deplacer(-7, 9);
  EXPECT_FLOAT_EQ(ecran_courant()->off_x, 143.0f);
  EXPECT_FLOAT_EQ(ecran_courant()->off_y, 129.0f);
}

TEST_F(ViewChanges, RotationThereAndBackKeepsTheCentreOnItsPixel) {
  ecran_centre[0] = 10, ecran_centre[1] = -20, ecran_centre[2] = 5;
  const ECRAN before = *ecran_courant();
  float c0[3], c[3];
  ecran_projeter(ecran_courant(), ecran_centre, c0);
  for (int axis : {1, 2, 3}) {
    ecran_rotation(axis, 90.0f);
    ecran_projeter(ecran_courant(), ecran_centre, c);
    EXPECT_NEAR(c[0], c0[0], 1e-3) << axis;
    EXPECT_NEAR(c[1], c0[1], 1e-3) << axis;
    ecran_rotation(-axis, 90.0f);
    ecran_projeter(ecran_courant(), ecran_centre, c);
    EXPECT_NEAR(c[0], c0[0], 1e-3) << axis;
    EXPECT_NEAR(c[1], c0[1], 1e-3) << axis;
    expect_same_view(*ecran_courant(), before, 1e-5f);
  }
  EXPECT_EQ(g_redraws, 6);
  EXPECT_EQ(ecran_courant()->defined, 1);
}

TEST_F(ViewChanges, RotationTurnsTheSceneAboutTheWorldAxis) {
  // Z turned by 90 degrees: the world X axis now shows where Y showed.
  ECRAN before = *ecran_courant();
  ecran_rotation(3, 90.0f);
  const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0}, o[3] = {0, 0, 0};
  float px[3], py[3], po[3], qo[3];
  ecran_projeter(ecran_courant(), x, px);
  ecran_projeter(ecran_courant(), o, po);
  ecran_projeter(&before, y, py);
  ecran_projeter(&before, o, qo);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(px[i] - po[i], py[i] - qo[i], 1e-4) << i;
}

TEST_F(ViewChanges, MouseTurnAboutTheScreenAxesKeepsTheCentre) {
  ecran_centre[0] = 3, ecran_centre[1] = 4, ecran_centre[2] = -2;
  float c0[3], c[3];
  ecran_projeter(ecran_courant(), ecran_centre, c0);
  const ECRAN before = *ecran_courant();
  // With no grabbed point the distance is 10: 5 pixels turn by 0.5 rad
  // about the screen's vertical axis, so screen row 1 is unchanged.
  ecran_tourner(5, 0);
  ecran_projeter(ecran_courant(), ecran_centre, c);
  EXPECT_NEAR(c[0], c0[0], 1e-3);
  EXPECT_NEAR(c[1], c0[1], 1e-3);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(ecran_courant()->rot[3 + i], before.rot[3 + i], 1e-6);
  const float cs = std::cos(0.5f), sn = std::sin(0.5f);
  for (int i = 0; i < 3; i++)
    EXPECT_NEAR(ecran_courant()->rot[i], cs * before.rot[i] + sn * before.rot[6 + i], 1e-5) << i;
  ecran_tourner(-5, 0);
  expect_same_view(*ecran_courant(), before, 1e-5f);
}

TEST_F(ViewChanges, ZoomAboutAPointKeepsTheWorldPointUnderIt) {
  struct Case {
    float factor;
    int x, y;      // as given
    int ux, uy;    // the pixel kept
  };
  // The last position starts at the point of the first given zoom.
  const Case cases[] = {{2.0f, 40, 30, 40, 30}, {0.5f, -1, -1, 40, 30}, {1.5f, -2, -2, 200, 150},
                        {0.7f, 300, 10, 300, 10}, {2.0f, -1, -2, 300, 150}};
  for (const Case& k : cases) {
    ECRAN before = *ecran_courant();
    const float s[3] = {static_cast<float>(k.ux), static_cast<float>(k.uy), 0.0f};
    float w[3], p[3];
    ecran_deprojeter(&before, s, w);
    ecran_zoomer(k.factor, k.x, k.y);
    ecran_projeter(ecran_courant(), w, p);
    EXPECT_NEAR(p[0], s[0], 1e-3) << k.x;
    EXPECT_NEAR(p[1], s[1], 1e-3) << k.y;
    EXPECT_FLOAT_EQ(ecran_courant()->scale, before.scale * k.factor);
    EXPECT_EQ(ecran_courant()->defined, 2);
  }
  EXPECT_EQ(ecran_vue_courante(), -1);
}

TEST_F(ViewChanges, ZoomToARectangleCentresItWithWholeFactorsInMachining) {
  struct Case {
    int mode, w, h, x0, y0, x1, y1;
    float factor;
  };
  const Case cases[] = {
      {0, 400, 300, 10, 20, 110, 70, 4.0f},           // min(4, 6)
      {0, 260, 200, 110, 70, 10, 20, 2.6f},           // corners in any order
      {2, 260, 200, 10, 20, 110, 70, 3.0f},           // 2.6 made whole
      {2, 300, 200, 0, 0, 1000, 100, 1.0f / 3.0f},    // 0.3 made 1/3
      {2, 400, 300, 0, 0, 250, 100, 2.0f},            // 1.6 rounds to 2
      {0, 400, 300, 0, 0, 3, 100, 1.0f},              // under 4 px: nothing
      {0, 400, 300, 0, 0, 100, 3, 1.0f},
  };
  for (const Case& k : cases) {
    ecran_mode_affichage = k.mode;
    draw_set_area(k.w, k.h);
    *ecran_courant() = tilted();
    const ECRAN before = *ecran_courant();
    g_redraws = 0;
    ecran_zoom_fenetre(k.x0, k.y0, k.x1, k.y1);
    const ECRAN& v = *ecran_courant();
    EXPECT_NEAR(v.scale, before.scale * k.factor, 1e-5) << k.x1 << "," << k.y1;
    if (k.factor == 1.0f) {
      EXPECT_EQ(g_redraws, 0);
      EXPECT_EQ(v.defined, 1);
      continue;
    }
    // The world point at the rectangle's centre is at the area's centre.
    const float mid[3] = {static_cast<float>((k.x0 + k.x1) / 2), static_cast<float>((k.y0 + k.y1) / 2), 0};
    float w[3], p[3];
    ecran_deprojeter(&before, mid, w);
    ecran_projeter(&v, w, p);
    EXPECT_NEAR(p[0], k.w / 2, k.mode == 2 ? 1.0 : 1e-3);
    EXPECT_NEAR(p[1], k.h / 2, k.mode == 2 ? 1.0 : 1e-3);
    if (k.mode == 2) {
      EXPECT_EQ(v.off_x, std::trunc(v.off_x));
      EXPECT_EQ(v.off_y, std::trunc(v.off_y));
    }
    EXPECT_EQ(v.defined, 2);
    EXPECT_EQ(g_redraws, 1);
  }
}

}  // namespace
