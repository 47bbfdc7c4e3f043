// The view changes of the graphic area (zoom about a point and to a band,
// pan, rotations that keep the rotation centre on its pixel) and the mouse
// that drives them, through events injected into the headless toolkit.
#include <gtest/gtest.h>

#include <cmath>

#include <vector>

#include "base/ecran_options.h"
#include "base/ui_hooks.h"
#include "display/ecran_mouse.h"
#include "display/ecran_pick.h"
#include "display/ecran_scene.h"
#include "geometry/elem_slot.h"
#include "geometry/solid.h"
#include "tests/support/tk_test.h"
#include "toolkit/tk_proc.h"
#include "view/draw_area.h"
#include "view/ecran_proj.h"
#include "view/ecran_view.h"

namespace {

// Counts calls to the redraw hook. The fixtures set it back to zero in SetUp, and tests that loop
// over cases zero it again before the call they measure.
int g_redraws = 0;
void count_redraw(CN*, const float*, const float*) { g_redraws++; }

// A view turned off the axes, so that rotations show in every row.
ECRAN tilted() {
  // The braces zero the fields that are not assigned below, so two calls give identical views and
  // a test can restore its starting point by assigning tilted() again.
  ECRAN v{};
  v.defined = 1;
  const float c = std::cos(0.5f), s = std::sin(0.5f);
  // Row-major: rows 0 and 1 give screen x and y, row 2 the depth. The rows are unit length and at
  // right angles, since 0.8 and 0.6 square and add to 1; the there-and-back checks rely on a true
  // rotation here.
  const float r[9] = {c, -s, 0, s * 0.8f, c * 0.8f, -0.6f, s * 0.6f, c * 0.6f, 0.8f};
  for (int i = 0; i < 9; i++) v.rot[i] = r[i];
  v.scale = 2.0f;
  v.off_x = 150.0f;
  v.off_y = 120.0f;
  return v;
}

// Offsets are compared with 100 times the tolerance because they are in the hundreds of pixels
// while matrix entries stay within 1, so float rounding is larger there. A tolerance of 0 asks for
// exact equality. The defined field is not compared, so tests that care about it check it
// themselves.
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
    // The counter takes the place of real drawing, so these tests need no window, only an area
    // size. That size puts the area's centre at (200, 150), which the zoom cases below count on.
    ecran_hook_redessiner(count_redraw);
    g_redraws = 0;
    draw_set_area(400, 300);
    *ecran_courant() = tilted();
  }
  void TearDown() override {
    // The view, the hook and the area size are global state, so each is put back here; otherwise a
    // later test would start with this test's tilted view and counter.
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
  // Directions 1 and -1 move x, 2 and -2 move y, and the sign gives the sense. 0 and 3 match no
  // direction and leave both offsets at 150 and 120.
  const Case cases[] = {{1, 20, 0}, {-1, -20, 0}, {2, 0, 20}, {-2, 0, -20}, {0, 0, 0}, {3, 0, 0}};
  for (const Case& k : cases) {
    *ecran_courant() = tilted();
    g_redraws = 0;
    ecran_translater(k.dir, 20);
    EXPECT_FLOAT_EQ(ecran_courant()->off_x, 150.0f + k.dx) << k.dir;
    EXPECT_FLOAT_EQ(ecran_courant()->off_y, 120.0f + k.dy) << k.dir;
    // One redraw is expected even for directions 0 and 3, which move nothing.
    EXPECT_EQ(g_redraws, 1);
  }
  // Starts from the last case above, which left the offsets at (150, 120): 150 - 7 = 143 and 120 +
  // 9 = 129.
  ecran_deplacer(-7, 9);
  EXPECT_FLOAT_EQ(ecran_courant()->off_x, 143.0f);
  EXPECT_FLOAT_EQ(ecran_courant()->off_y, 129.0f);
}

TEST_F(ViewChanges, RotationThereAndBackKeepsTheCentreOnItsPixel) {
  // The centre lies away from the world origin, so changing the matrix without correcting the
  // offsets would shift its pixel and fail the checks below.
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
    // The opposite axis number must undo the turn, so every axis starts again from the same view
    // and errors do not pile up from one axis to the next.
    expect_same_view(*ecran_courant(), before, 1e-5f);
  }
  // Three axes, there and back, with one redraw for each rotation.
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
  // Subtracting the projected origin leaves pure directions, so the offsets that a rotation
  // adjusts to hold its centre do not enter the comparison. Depth, at index 2, is compared as
  // well.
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
  // Row 1 is the screen's vertical axis in world terms, and a turn about an axis leaves that axis
  // alone. Only rows 0 and 2 may mix.
  for (int i = 0; i < 3; i++) EXPECT_NEAR(ecran_courant()->rot[3 + i], before.rot[3 + i], 1e-6);
  const float cs = std::cos(0.5f), sn = std::sin(0.5f);
  // The expected row 0 is cos(0.5) times the old row 0 plus sin(0.5) times the old row 2. This
  // pins the sense of the turn as well as its size.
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
  // The view is not reset between cases, because the last position must carry over. -1 takes the
  // last position and -2 the area's centre, each axis on its own: the fifth case takes x = 300
  // from the fourth and y = 150 from the centre.
  for (const Case& k : cases) {
    ECRAN before = *ecran_courant();
    const float s[3] = {static_cast<float>(k.ux), static_cast<float>(k.uy), 0.0f};
    float w[3], p[3];
    // The world point under the pixel is found with the old view, then projected with the new one;
    // it must land on the same pixel.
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
      {2, 0, 0, 0, 0, 100, 100, 1.0f},             // no area: the view is kept
  };
  // The factor is the smaller of the width and height ratios, so the whole band stays visible. In
  // mode 2 it becomes whole, or one over a whole number when below 1: 300 / 1000 = 0.3, its
  // inverse 3.33 rounds to 3, giving 1/3.
  for (const Case& k : cases) {
    ecran_mode_affichage = k.mode;
    draw_set_area(k.w, k.h);
    *ecran_courant() = tilted();
    const ECRAN before = *ecran_courant();
    g_redraws = 0;
    ecran_zoom_fenetre(k.x0, k.y0, k.x1, k.y1);
    const ECRAN& v = *ecran_courant();
    EXPECT_NEAR(v.scale, before.scale * k.factor, 1e-5) << k.x1 << "," << k.y1;
    // A factor of 1 in the table marks a refused zoom: no redraw, and defined stays 1 where a zoom
    // that is carried out sets it to 2.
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
    // Mode 2 allows a pixel of error because its offsets are whole numbers, as checked just below;
    // the other mode must centre the point almost exactly.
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

// The graphic area as the main window makes it: a child of the form with
// view_mouse_cb as its mouse callback; events go in through the headless
// platform. Slot 0 holds a vertex at screen (50, 60) and a polyline at
// screen y 250 from x 10 to 90 (world y = 300 - screen y, x the same).
struct Mouse : TkTest {
  int form = -1, area = -1;
  struct Pick {
    int kind, a, b;
    bool point;
    float p[3];
  };
  // The callback is a plain function pointer with no user data, so the record has to be static. It
  // outlives each test, which is why SetUp clears it.
  static std::vector<Pick>& picks() {
    static std::vector<Pick> v;
    return v;
  }
  static void on_pick(int kind, int a, int b, const float* p) {
    // The point is copied because the pointer is only known to be good during the call. The flag
    // keeps a null pointer apart from a real point at (0, 0, 0).
    Pick k{kind, a, b, p != nullptr, {0, 0, 0}};
    if (p)
      for (int i = 0; i < 3; i++) k.p[i] = p[i];
    picks().push_back(k);
  }
  void SetUp() override {
    TkTest::SetUp();
    ecran_view_reset();
    ecran_mouse_reset();
    ecran_pick_reset();
    ecran_hook_redessiner(count_redraw);
    g_redraws = 0;
    for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_free(elem_slot(i));
    form = win_create_form(0, 0, 0, 400, 300);
    area = win_create_child(form, 0, 0, 400, 300, TK_WIN_NO_EDGE);
    tk_win(area)->mouse_cb = view_mouse_cb;
    win_show(form);
    tk_test_pump(form);
    draw_set_window(area);
    draw_set_area(400, 300);
    ECRAN* v = ecran_courant();
    v->defined = 1;
    // An identity rotation at scale 1 with off_y 300 makes screen y = 300 - world y, so the vertex
    // at world y 240 shows at 60 and the polyline at world y 50 shows at 250.
    v->rot[0] = v->rot[4] = v->rot[8] = 1;
    v->scale = 1;
    v->off_y = 300;
    ELEMENT* e = elem_slot(0);
    e->kind = ELEM_IGES;
    elem_set_current(0);
    SOLID* s = &e->solid;
    const float vertex[3] = {50, 240, 10}, a[3] = {10, 50, 0}, b[3] = {90, 50, 0};
    // Each entity opens with a marker wire, then its points: wires 0 and 1 make the vertex, wires
    // 2 to 4 the polyline.
    solid_add_wire(s, FIL_ENTITY)->index = -1;
    solid_add_wire(s, FIL_POINT)->index = solid_add_point(s, vertex);
    solid_add_wire(s, FIL_ENTITY)->index = -1;
    solid_add_wire(s, FIL_FIRST)->index = solid_add_point(s, a);
    solid_add_wire(s, FIL_LAST)->index = solid_add_point(s, b);
    picks().clear();
  }
  void TearDown() override {
    // Several tests end with Ctrl still held, so the key goes up here, and is pumped through while
    // the form still exists.
    plat_test_key_up(17);
    tk_test_pump(form);
    for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_free(elem_slot(i));
    ecran_hook_redessiner(nullptr);
    draw_set_window(-1);
    draw_set_area(0, 0);
    ecran_pick_reset();
    ecran_mouse_reset();
    ecran_view_reset();
    TkTest::TearDown();
  }
  void move(int x, int y) {
    // Injected events use screen coordinates, so the area's pixel is converted first. Pumping then
    // runs the mouse callback before the test looks at the result.
    const PlatPoint s = plat_to_screen(tk_win(area)->hwnd, {x, y});
    plat_test_mouse_move(s.x, s.y);
    tk_test_pump(form);
  }
  void press(int button, int x, int y) {
    // The button event carries no position of its own, so the pointer is moved there first. The
    // callback may therefore see a move before the press.
    move(x, y);
    plat_test_mouse_button(button, true);
    tk_test_pump(form);
  }
  void release(int button) {
    plat_test_mouse_button(button, false);
    tk_test_pump(form);
  }
  void click(int button, int x, int y) {
    press(button, x, y);
    release(button);
  }
  void ctrl(bool down) {
    if (down)
      plat_test_key_down(17);
    else
      plat_test_key_up(17);
    tk_test_pump(form);
  }
};

TEST_F(Mouse, ARubberBandUnderFourPixelsChangesNothingButEndsTheAction) {
  struct Case {
    int x1, y1;
    bool drag, zoomed;
  };
  const Case cases[] = {{13, 110, true, false}, {110, 13, true, false}, {10, 10, false, false},
                        {110, 60, true, true}};
  // From (10, 10) the first two bands are 100 pixels long but 3 wide, so one short side is enough
  // to refuse. The action is armed again in each round because the release ends it.
  for (const Case& k : cases) {
    *ecran_courant() = tilted();
    const ECRAN before = *ecran_courant();
    ecran_action(1, 0);
    press(1, 10, 10);
    if (k.drag) {
      move(k.x1, k.y1);
      EXPECT_EQ(draw_cursor_kind(), 0);
    }
    release(1);
    EXPECT_EQ(ecran_action_lire(), 0) << k.x1 << "," << k.y1;
    if (k.zoomed) {
      EXPECT_FLOAT_EQ(ecran_courant()->scale, before.scale * 4.0f);  // min(400 / 100, 300 / 50)
    } else {
      expect_same_view(*ecran_courant(), before, 0.0f);
    }
  }
}

TEST_F(Mouse, CtrlDragPansOnlyPastTheEightPixelThreshold) {
  ctrl(true);
  press(1, 100, 100);
  EXPECT_EQ(ecran_en_selection(), 1);
  EXPECT_EQ(draw_cursor_kind(), 4);
  struct Case {
    int x, y;
    float dx, dy;  // moved so far
  };
  // Each move counts from the last one taken.
  const Case cases[] = {{105, 105, 0, 0}, {109, 100, 9, 0}, {112, 103, 9, 0}, {112, 120, 12, 20}};
  // From (100, 100), a move of 5 is ignored and one of 9 is taken. (112, 103) is only 3 from (109,
  // 100), so it is ignored; (112, 120) is 20 away in y, and then the 3 in x counts too, giving 12
  // and 20.
  for (const Case& k : cases) {
    move(k.x, k.y);
    EXPECT_FLOAT_EQ(ecran_courant()->off_x, k.dx) << k.x << "," << k.y;
    EXPECT_FLOAT_EQ(ecran_courant()->off_y, 300.0f + k.dy) << k.x << "," << k.y;
  }
  const int redraws = g_redraws;
  release(1);
  EXPECT_EQ(ecran_en_selection(), 0);
  EXPECT_EQ(ecran_action_lire(), 0);
  EXPECT_EQ(g_redraws, redraws + 1);  // the full scene again
  // Button 3 zooms about the area's centre: up by 1 / 0.9, down by 0.9.
  press(3, 100, 100);
  move(100, 90);
  EXPECT_NEAR(ecran_courant()->scale, 1.0f / 0.9f, 1e-6);
  move(104, 93);  // under 8 in y: ignored
  EXPECT_NEAR(ecran_courant()->scale, 1.0f / 0.9f, 1e-6);
  // Ten pixels up gave one step of 1 / 0.9, and twenty down from y = 90 gives one step of 0.9, so
  // the size of a move does not set the factor and the scale returns to 1.
  move(100, 110);
  EXPECT_NEAR(ecran_courant()->scale, 1.0f, 1e-6);
  release(3);
  // In the machining view a Ctrl-press starts no drag.
  ecran_mode_affichage = 2;
  press(1, 100, 100);
  EXPECT_EQ(ecran_en_selection(), 0);
  move(130, 100);
  release(1);
  EXPECT_FLOAT_EQ(ecran_courant()->off_x, 0.0f);
}

TEST_F(Mouse, CtrlButtonTwoTurnsAboutTheCentreOnlyFromAPointOfTheScene) {
  ctrl(true);
  ecran_centre[0] = 200, ecran_centre[1] = 150;
  const ECRAN before = *ecran_courant();
  press(2, 300, 20);  // empty space
  EXPECT_EQ(ecran_en_selection(), 0);
  move(340, 60);
  release(2);
  expect_same_view(*ecran_courant(), before, 0.0f);
  // On the vertex: a dynamic drag that turns and keeps the centre's pixel.
  float c0[3], c[3];
  ecran_projeter(ecran_courant(), ecran_centre, c0);
  press(2, 51, 61);
  EXPECT_EQ(ecran_en_selection(), 1);
  move(71, 61);
  ecran_projeter(ecran_courant(), ecran_centre, c);
  // Only the fact of a turn is checked, not its angle, since a grabbed point replaces the fixed
  // distance of 10 used when nothing is grabbed.
  EXPECT_GT(std::fabs(ecran_courant()->rot[0] - 1.0f), 1e-4);
  EXPECT_NEAR(ecran_courant()->rot[4], 1.0f, 1e-6);  // about the screen's vertical axis
  EXPECT_NEAR(c[0], c0[0], 1e-3);
  EXPECT_NEAR(c[1], c0[1], 1e-3);
  release(2);
  EXPECT_EQ(ecran_en_selection(), 0);
}

TEST_F(Mouse, PlainButtonsZoomAboutThePointerAndTheLastPointIsKept) {
  struct Case {
    int mode, button;
    float factor;
  };
  const Case cases[] = {{0, 2, 0.7f}, {0, 3, 1.0f / 0.7f}, {1, 2, 0.7f}, {2, 2, 0.5f}, {2, 3, 2.0f}};
  // Button 2 zooms out and button 3 zooms in by the inverse. Modes 0 and 1 use 0.7; mode 2 uses
  // 0.5 and 2.
  for (const Case& k : cases) {
    ecran_mode_affichage = k.mode;
    *ecran_courant() = tilted();
    const ECRAN before = *ecran_courant();
    const float s[3] = {123, 45, 0};
    float w[3], p[3];
    ecran_deprojeter(&before, s, w);
    click(k.button, 123, 45);
    ecran_projeter(ecran_courant(), w, p);
    EXPECT_NEAR(ecran_courant()->scale, before.scale * k.factor, 1e-5) << k.mode << "/" << k.button;
    EXPECT_NEAR(p[0], 123, 1e-3);
    EXPECT_NEAR(p[1], 45, 1e-3);
  }
  // A plain click sets the last point; a zoom about (-1, -1) keeps it.
  ecran_mode_affichage = 0;
  *ecran_courant() = tilted();
  ui_mode(1);  // busy: the click picks no program
  click(1, 77, 88);
  ui_mode(0);
  const float s[3] = {77, 88, 0};
  float w[3], p[3];
  // The world point under (77, 88) is taken before the zoom. It can stay on that pixel only if the
  // click was remembered as the last point.
  ecran_deprojeter(ecran_courant(), s, w);
  ecran_zoomer(2.0f, -1, -1);
  ecran_projeter(ecran_courant(), w, p);
  EXPECT_NEAR(p[0], 77, 1e-3);
  EXPECT_NEAR(p[1], 88, 1e-3);
}

TEST_F(Mouse, TheRotationCentreIsPickedOrTheClickBeepsAndTheActionEnds) {
  ecran_action(2, 1);
  EXPECT_EQ(draw_cursor_kind(), 3);
  const int beeps = plat_test_beeps();
  // A miss beeps; the release ends the action all the same.
  click(1, 300, 20);
  EXPECT_EQ(plat_test_beeps(), beeps + 1);
  EXPECT_EQ(ecran_action_lire(), 0);
  EXPECT_FLOAT_EQ(ecran_centre[0], 0.0f);
  ecran_action(2, 1);
  // Here a hit ends the action at the press itself, and the release that follows must not start it
  // again.
  press(1, 52, 59);
  EXPECT_EQ(ecran_action_lire(), 0);
  release(1);
  EXPECT_EQ(ecran_action_lire(), 0);
  EXPECT_EQ(draw_cursor_kind(), 2);
  // The centre takes the vertex's exact world coordinates, not those of the clicked pixel (52,
  // 59), which is slightly off it.
  EXPECT_FLOAT_EQ(ecran_centre[0], 50.0f);
  EXPECT_FLOAT_EQ(ecran_centre[1], 240.0f);
  EXPECT_FLOAT_EQ(ecran_centre[2], 10.0f);
}

TEST_F(Mouse, ClicksHandTheModesPickToTheCallback) {
  struct Case {
    int mode, x, y;
    std::vector<Pick> calls;
    int beeps;
  };
  const std::vector<Case> cases = {
      {2, 51, 61, {{2, 51, 61, true, {50, 240, 10}}}, 0},
      {2, 300, 20, {}, 0},
      {3, 40, 249, {{3, 1, 0, false, {}}}, 0},
      {3, 300, 20, {}, 1},
      {7, 300, 20, {{7, 300, 20, false, {}}}, 0},
      {0, 300, 20, {}, 1},  // no program under the pointer
  };
  // Mode 2 hands over the clicked pixel and the world point, and a miss is silent. Mode 3 reports
  // 1 for an added entity, with no point, and a miss beeps. Mode 7 hands over the pixel wherever
  // the click falls.
  for (const Case& k : cases) {
    ecran_souris_mode(k.mode, on_pick, 0);
    EXPECT_EQ(draw_cursor_kind(), k.mode ? 3 : 2);
    picks().clear();
    const int beeps = plat_test_beeps();
    click(1, k.x, k.y);
    // This stops the test when the counts differ, so the loop below never indexes past the
    // recorded calls.
    ASSERT_EQ(picks().size(), k.calls.size()) << "mode " << k.mode;
    for (size_t i = 0; i < k.calls.size(); i++) {
      EXPECT_EQ(picks()[i].kind, k.calls[i].kind);
      EXPECT_EQ(picks()[i].a, k.calls[i].a);
      EXPECT_EQ(picks()[i].b, k.calls[i].b);
      EXPECT_EQ(picks()[i].point, k.calls[i].point);
      for (int c = 0; c < 3; c++) EXPECT_FLOAT_EQ(picks()[i].p[c], k.calls[i].p[c]);
    }
    EXPECT_EQ(plat_test_beeps() - beeps, k.beeps) << "mode " << k.mode;
  }
}

}  // namespace
