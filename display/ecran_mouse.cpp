// The view changes of the graphic area and the mouse that drives them. A view
// action lives from the command or Ctrl-press that starts it to the release
// (or the picked centre) that ends it:
//   0 --menu Zoom--> 1 --press, drag (band), release--> zoom to the band --> 0
//   0 --Rotation dialog Center--> 2 --press on a point--> centre set --> 0
//   0 --Ctrl-press--> 6 --drags of 8 px or more (pan, turn, zoom)--> release --> 0
#include "display/ecran_mouse.h"

#include <cmath>
#include <cstdlib>

#include "base/ecran_options.h"
#include "base/msg_hooks.h"
#include "base/ui_hooks.h"
#include "base/util2_vec.h"
#include "base/util_num.h"
#include "display/draw_prim.h"
#include "display/ecran_pick.h"
#include "display/ecran_scene.h"
#include "kernel/machine/mach.h"
#include "toolkit/tk_box.h"
#include "toolkit/tk_proc.h"
#include "view/draw_area.h"
#include "view/ecran_proj.h"
#include "view/ecran_view.h"

namespace {

constexpr int kMoveThreshold = 8;
constexpr double kPi = 3.14159265358979323846;

// What the mouse handlers remember between events. The mode says what a plain click picks and
// lasts until it is changed; the action is the view change in progress and ends on release.
// press_x and press_y stay fixed during a drag, while last_x and last_y move on with each step
// applied.
struct MOUSE_STATE {
  int mode = 0;         // view_souris_mode
  int mode_cursor = 2;  // 2 with no mode, 3 with one
  VIEW_PICK_CB callback = nullptr;
  int argument = 0;
  int action = 0;  // view_action
  int button = 0;  // pressed button
  int press_x = 0, press_y = 0;
  int last_x = 0, last_y = 0;
  int corner_x = 0, corner_y = 0;
  int band_shown = 0;
  // Signed distance in projected units from the view centre to the point grabbed with button 2,
  // negative when that point lies at a smaller depth than the centre.
  float rot_distance = 0.0f;
  float picked[3] = {0, 0, 0};  // the point a mode-2 click hands the callback
};

MOUSE_STATE g;

void redraw() { ecran_redessiner(mach_cn_current(), nullptr, nullptr); }

void project_centre(const ECRAN* v, float out[3]) { ecran_projeter(v, ecran_centre, out); }

// Keeps ecran_centre on the pixel c0 it had before the view turned.
void keep_centre(ECRAN* v, const float c0[3]) {
  float c1[3];
  project_centre(v, c1);
  // Only x and y are corrected; the depth of the centre may change with the turn.
  v->off_x += c0[0] - c1[0];
  v->off_y += c0[1] - c1[1];
}

}  // namespace

void ecran_souris_mode(int mode, VIEW_PICK_CB callback, int argument) {
  g.mode = mode;
  g.mode_cursor = mode != 0 ? 3 : 2;
  g.callback = callback;
  g.argument = argument;
  draw_cursor(g.mode_cursor);
}

int ecran_souris_lire() { return g.mode; }

void ecran_souris_appel(int a, int b) {
  if (g.callback) g.callback(a, b, 0, nullptr);
  draw_expose();
}

int ecran_souris_argument(int argument) {
  g.argument = argument;
  return argument;
}

void ecran_action(int action, int flag) {
  g.action = action;
  g.band_shown = 0;
  ecran_set_en_selection(action == 6);
  // With flag 0 the cursor falls back to the one that belongs to the current pick mode.
  draw_cursor(flag ? 3 : g.mode_cursor);
}

int ecran_action_lire() { return g.action; }

void ecran_deplacer(int dx, int dy) {
  ECRAN* v = ecran_courant();
  v->off_x += static_cast<float>(dx);
  v->off_y += static_cast<float>(dy);
  redraw();
}

void ecran_translater(int dir, int pixels) {
  ECRAN* v = ecran_courant();
  const float p = static_cast<float>(pixels);
  if (dir == 1)
    v->off_x += p;
  else if (dir == -1)
    v->off_x -= p;
  else if (dir == 2)
    v->off_y += p;
  else if (dir == -2)
    v->off_y -= p;
  redraw();
}

void ecran_rotation(int axis, float degrees) {
  ECRAN* v = ecran_courant();
  float c0[3], m[9];
  // The centre must be projected before the matrix changes, as keep_centre compares this position
  // with the new one.
  project_centre(v, c0);
  util2_rot_axis(axis, m, static_cast<float>(degrees * kPi / 180.0));
  // The order of the factors matters: the new turn comes second here and first in ecran_tourner,
  // and swapping them would turn about different axes.
  util2_mmul(v->rot, m, v->rot);
  keep_centre(v, c0);
  redraw();
}

void ecran_tourner(int dx, int dy) {
  ECRAN* v = ecran_courant();
  float c0[3], m[9];
  project_centre(v, c0);
  float d = g.rot_distance;
  // The angle in radians is the drag divided by this distance: 20 pixels at a distance of 100 give
  // 0.2. Short distances count as 10, which prevents a division by zero and very fast turns.
  if (std::fabs(d) < 10.0f) d = 10.0f;
  util2_rot_axis(1, m, static_cast<float>(dy) / d);
  util2_mmul(m, v->rot, v->rot);
  util2_rot_axis(2, m, static_cast<float>(dx) / d);
  util2_mmul(m, v->rot, v->rot);
  keep_centre(v, c0);
  redraw();
}

void ecran_zoomer(float factor, int x, int y) {
  ECRAN* v = ecran_courant();
  v->scale *= factor;
  v->defined = 2;
  // -1 reuses the last mouse position and -2 takes the middle of the area; neither changes the
  // stored position.
  if (x == -1)
    x = g.last_x;
  else if (x == -2)
    x = draw_width() / 2;
  else
    g.last_x = x;
  if (y == -1)
    y = g.last_y;
  else if (y == -2)
    y = draw_height() / 2;
  else
    g.last_y = y;
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  // Scaling the offset about (x, y) keeps the scene point under that pixel in place. With x = 300,
  // an offset of 100 and a factor of 2, the new offset is 300 + (100 - 300) * 2 = -100.
  v->off_x = fx + (v->off_x - fx) * factor;
  v->off_y = fy + (v->off_y - fy) * factor;
  ecran_vue_memo(-1, 0);
  redraw();
}

void ecran_zoom_fenetre(int x0, int y0, int x1, int y1) {
  const int w = draw_width(), h = draw_height();
  const int dx = std::abs(x0 - x1), dy = std::abs(y0 - y1);
  // No area to fill: a factor of 0 would lose the view.
  if (dx < 4 || dy < 4 || w <= 0 || h <= 0) return;
  // The smaller of the two ratios is taken, so that the whole band fits in the area.
  float f = std::fmin(static_cast<float>(w) / static_cast<float>(dx),
                      static_cast<float>(h) / static_cast<float>(dy));
  ECRAN* v = ecran_courant();
  v->defined = 2;
  const bool machining = ecran_mode_affichage == 2;
  // One stock column keeps a whole number of pixels, or a pixel a whole
  // number of columns.
  if (machining) {
    // A factor of 2.56 becomes 3 and 1.3 becomes 1; below 1 the inverse is rounded, so 0.3 becomes
    // 1/3.
    if (f > 1.0f)
      f = std::trunc(f + 0.5f);
    else
      f = 1.0f / std::trunc(1.0f / f + 0.5f);
  }
  v->scale *= f;
  // Moves the middle of the band to the middle of the area. With a band from 200 to 400, a width
  // of 1000, a factor of 5 and an offset of 100, the result is (100 - 300) * 5 + 500 = -500.
  v->off_x = (v->off_x - static_cast<float>((x0 + x1) / 2)) * f + static_cast<float>(w / 2);
  v->off_y = (v->off_y - static_cast<float>((y0 + y1) / 2)) * f + static_cast<float>(h / 2);
  if (machining) {
    // Whole offsets keep the stock columns aligned with the pixels.
    v->off_x = std::trunc(v->off_x);
    v->off_y = std::trunc(v->off_y);
  }
  ecran_vue_memo(-1, 0);
  redraw();
}

namespace {

// Ctrl-press: button 2 grabs the point to turn about (none: the press is
// ignored); outside the machining view the drag becomes dynamic.
void press_ctrl(int button, int x, int y) {
  if (button == 2) {
    float hit[3];
    if (!ecran_pick(x, y, hit)) return;
    const ECRAN* v = ecran_courant();
    float c[3], h[3];
    ecran_projeter(v, ecran_centre, c);
    ecran_projeter(v, hit, h);
    const float d[3] = {h[0] - c[0], h[1] - c[1], h[2] - c[2]};
    g.rot_distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (h[2] < c[2]) g.rot_distance = -g.rot_distance;
  }
  if (ecran_mode_affichage == 2) return;
  g.action = 6;
  ecran_set_en_selection(1);
  redraw();
  draw_cursor(4);
}

void press_pick(int x, int y) {
  switch (g.mode) {
    case 2:
      // The point is kept in g and not in a local, so the pointer given to the callback does not
      // dangle after this function returns.
      if (ecran_pick(x, y, g.picked) && g.callback) g.callback(2, x, y, g.picked);
      break;
    case 3:
      if (ecran_pick_facette(x, y, g.argument) && g.callback) g.callback(3, 1, 0, nullptr);
      break;
    case 4: {
      int found[2];
      if (ecran_pick_point(x, y, found) && g.callback) g.callback(4, found[0], found[1], nullptr);
      break;
    }
    case 5:
      if (ecran_pick_paire(x, y) && g.callback) g.callback(4, 1, 0, nullptr);
      break;
    case 7:
      if (g.callback) g.callback(7, x, y, nullptr);
      break;
    default:
      if (ui_mode(-1) == 0) ecran_pick_trajet(x, y);
  }
}

void press(int button, int x, int y) {
  // Ctrl is tested first, so a press with it neither zooms nor picks.
  if (win_get_ctrl()) {
    press_ctrl(button, x, y);
    return;
  }
  const bool machining = ecran_mode_affichage == 2;
  if (button == 2) {
    // Buttons 2 and 3 use inverse factors, so one undoes the other at the same place. The
    // machining view uses 2 and 0.5 to stay on the whole ratios that ecran_zoom_fenetre sets up.
    ecran_zoomer(machining ? 0.5f : 0.7f, x, y);
  } else if (button == 3) {
    ecran_zoomer(machining ? 2.0f : 1.0f / 0.7f, x, y);
  } else if (button == 1 && g.action == 2) {
    float centre[3];
    if (ecran_pick(x, y, centre)) {
      for (int k = 0; k < 3; k++) ecran_centre[k] = centre[k];
      draw_expose();
      ecran_action(0, 0);
    } else {
      win_beep();
    }
  } else if (button == 1 && g.action != 1) {
    // Not reached while a band zoom is waiting: that press only fixes the band's first corner,
    // already stored by view_mouse_cb.
    press_pick(x, y);
  }
}

void drag(int x, int y) {
  if (g.action == 1) {
    // The rectangle is drawn in XOR mode, so the old one is drawn again at its old corner to erase
    // it before the corner moves.
    if (g.band_shown) draw_rubber(0, g.press_x, g.press_y, g.corner_x, g.corner_y);
    g.corner_x = x;
    g.corner_y = y;
    draw_rubber(0, g.press_x, g.press_y, x, y);
    g.band_shown = 1;
    draw_cursor(0);
    return;
  }
  if (g.action != 6) return;
  const int dx = x - g.last_x, dy = y - g.last_y;
  // Returning without touching last_x and last_y lets small moves add up: two moves of 5 pixels
  // the same way act as one of 10.
  if (std::abs(dx) < kMoveThreshold && std::abs(dy) < kMoveThreshold) return;
  if (g.button == 1) {
    ecran_deplacer(dx, dy);
  } else if (g.button == 2) {
    ecran_tourner(dx, dy);
  } else if (g.button == 3) {
    if (std::abs(dy) < kMoveThreshold) return;
    // Each step zooms by a fixed factor whatever its length, in when the mouse moves up and out
    // when it moves down.
    ecran_zoomer(dy < 0 ? 1.0f / 0.9f : 0.9f, -2, -2);
  }
  g.last_x = x;
  g.last_y = y;
}

void release() {
  g.button = 0;
  if (g.action == 1) {
    if (g.band_shown) {
      // Erases the band before the zoom redraws the view. A press released without a drag has no
      // band and leaves the view as it is.
      draw_rubber(1, g.press_x, g.press_y, g.corner_x, g.corner_y);
      g.band_shown = 0;
      ecran_zoom_fenetre(g.press_x, g.press_y, g.corner_x, g.corner_y);
    }
    // The band is done with: the prompt that asked for it goes.
    msg_status(nullptr);
  } else if (g.action == 6) {
    // The action and the selection flag are cleared before the redraw, so the final picture is not
    // drawn as part of the drag.
    g.action = 0;
    ecran_set_en_selection(0);
    redraw();
  }
  ecran_action(0, 0);
}

}  // namespace

void view_mouse_cb(int, int button, int x, int y, int phase) {
  if (phase == 1) {
    g.button = button;
    // The last position starts at the press, so the first drag step is measured from there.
    g.press_x = g.last_x = x;
    g.press_y = g.last_y = y;
    g.band_shown = 0;
    press(button, x, y);
  } else if (phase == 2) {
    drag(x, y);
  } else if (phase == 3) {
    release();
  }
}

void ecran_mouse_reset() {
  g = MOUSE_STATE{};
  // This flag is held outside g, so resetting the structure alone would leave it set.
  ecran_set_en_selection(0);
}
