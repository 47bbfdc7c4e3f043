/*
 * Fits the views to what is in the scene. The extents of the element solids and recorded paths are
 * gathered in the view's own rotation, then turned into a scale and offsets that centre them in
 * the graphic area. A re-fit does this for the first two modes; the views of mode 2 are instead
 * reset from the stock's extent, which comes through a hook.
 */
#include <cmath>
#include <cstring>

#include "view/draw_area.h"
#include "view/ecran_view.h"
#include "view/trajet_bornes.h"
#include "geometry/elem_slot.h"
#include "geometry/solid.h"
#include "kernel/machine/mach.h"
#include "view/ui_view_preset.h"

namespace {

// While no function is hooked, the extent is empty with resolution 1, so the stored machining
// views get scale 1 and the area's middle as offset.
void (*g_stock_extent)(int*, int*, float*, float*, int*) = nullptr;

void stock_extent(int* x0, int* y0, float* width, float* height, int* resolution) {
  if (g_stock_extent) {
    g_stock_extent(x0, y0, width, height, resolution);
    return;
  }
  *x0 = *y0 = 0;
  *width = *height = 0.0f;
  *resolution = 1;
}

// The limits start inverted, so the first point met sets both the minimum and the maximum.
struct Bounds {
  float min1 = 100000.0f, min2 = 100000.0f;
  float max1 = -100000.0f, max2 = -100000.0f;
};

// The recorded programs of the current machine, with no display transform.
void widen_by_paths(const ECRAN* view, Bounds& b) {
  CN* cn = mach_cn_current();
  if (!cn) return;
  for (auto& p : cn->progs) {
    if (!p || p->trajet.records.empty()) continue;
    trajet_repere(nullptr, nullptr, &p->trajet);
    trajet_bornes_vue(view->rot, &p->trajet, &b.min1, &b.min2, &b.max1, &b.max2);
  }
}

// The element solids. The machine's table frames come with the kinematic
// chain; until then every element stands at its own placement.
void widen_by_elements(const ECRAN* view, Bounds& b) {
  for (int i = 0; i < ELEM_SLOT_COUNT; i++) {
    SOLID* s = &elem_slot(i)->solid;
    if (s->point_count <= 0) continue;
    solid_place(nullptr, nullptr, s);
    solid_extent(view->rot, s, &b.min1, &b.min2, &b.max1, &b.max2);
  }
}

// The extent is made to fill 80 % of the size: 400 units in 800 pixels give 1.6. A nearly flat
// extent gives 1 rather than a division by almost nothing.
float axis_factor(float extent, float size, float cap) {
  return extent >= 0.0001f && extent <= cap ? 0.8f * size / extent : 1.0f;
}

}  // namespace

void ecran_cadrer(ECRAN* view, int width, int height, int machine_frames) {
  (void)machine_frames;
  Bounds b;
  widen_by_elements(view, b);
  widen_by_paths(view, b);
  ecran_cadrer_bornes(view, width, height, b.min1, b.min2, b.max1, b.max2);
}

void ecran_cadrer_bornes(ECRAN* view, int width, int height, float min1, float min2, float max1,
                         float max2) {
  float dx = std::fabs(max1 - min1);
  float dy = std::fabs(max2 - min2);
  float sx = axis_factor(dx, static_cast<float>(width), 100000.0f);
  float sy = axis_factor(dy, static_cast<float>(height), 1000000.0f);
  // The smaller factor lets both directions fit. For 400 by 100 units from the origin in 800 x
  // 600, the factors are 1.6 and 4.8, so the scale is 1.6 and the offsets are 80 and 380. The
  // vertical offset adds because screen y runs downwards.
  view->scale = sx < sy ? sx : sy;
  view->off_x = static_cast<float>(width / 2) - (min1 + max1) * view->scale / 2.0f;
  view->off_y = static_cast<float>(height / 2) + (min2 + max2) * view->scale / 2.0f;
}

// The shift dx, dy reaches only current views whose defined flag is not 1; the others are fitted
// anew.
void ecran_recadrer(int dx, int dy) {
  int w = draw_width(), h = draw_height();
  // Without a graphic area a fit would give every view a zero scale.
  if (w > 0 && h > 0) {
    for (int m = 0; m < 2; m++) {
      // Only the first four stored views are fitted, the ones ecran_init fills with presets. Later
      // ones keep what was stored in them.
      if (ecran_listes[m])
        for (int j = 0; j < 4 && j < ecran_nb_vues; j++) ecran_cadrer(&ecran_listes[m][j], w, h, m == 0);
      ECRAN* v = &ecran_vues[m];
      if (v->defined == 1) {
        ecran_cadrer(v, w, h, m == 0);
      } else {
        v->off_x += static_cast<float>(dx);
        v->off_y += static_cast<float>(dy);
      }
    }
  }
  ecran_usinage_raz();
  ecran_centre[0] = ecran_centre[1] = ecran_centre[2] = 0.0f;
}

void ecran_hook_stock_extent(void (*extent)(int*, int*, float*, float*, int*)) { g_stock_extent = extent; }

void ecran_usinage_raz() {
  // The current view gets only the preset; the scale and offsets go to the stored views, and
  // ecran_vue_memo(0, 1) brings them over.
  ui_view_preset(&ecran_vues[2], 5);
  ECRAN* list = ecran_listes[2];
  if (list) {
    ui_view_preset(&list[0], 5);
    if (ecran_nb_vues > 1) ui_view_preset(&list[1], 6);
    for (int j = 2; j < ecran_nb_vues; j++) std::memset(&list[j], 0, sizeof(ECRAN));
    int x0, y0, r;
    float W, H;
    stock_extent(&x0, &y0, &W, &H, &r);
    float w2 = draw_width() / 2.0f, h2 = draw_height() / 2.0f;
    // Half the stock's size in pixels at one pixel per r units. With x0 = 0, W = 400, r = 2 and an
    // area 800 wide, hx is 100, so the offsets are 300 for the first view and 500 for the second.
    float hx = (x0 + W) / (2.0f * r), hy = (y0 + H) / (2.0f * r);
    list[0].scale = 1.0f / r;
    list[0].off_x = w2 - hx;
    list[0].off_y = h2 - hy;
    if (ecran_nb_vues > 1) {
      list[1].scale = 1.0f / r;
      list[1].off_x = w2 + hx;
      list[1].off_y = h2 - hy;
    }
  }
  ecran_vue_index[2] = 0;
}
