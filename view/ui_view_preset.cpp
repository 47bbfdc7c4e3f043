/*
 * Builds a view from a rotation table plus fresh scale and offsets, discarding any earlier
 * fitting.
 */
#include "view/ui_view_preset.h"

#include <cstring>

#include "view/draw_area.h"
#include "view/ecran_view.h"

namespace {
// Preset n uses entry n - 1; entry 1 takes world (1, 2, 3) to 2 across, 3 up, depth 1.
const float kRows[6][9] = {
    {1, 0, 0, 0, 1, 0, 0, 0, 1},
    {0, 1, 0, 0, 0, 1, 1, 0, 0},
    {1, 0, 0, 0, 0, 1, 0, -1, 0},
    {0.70710671f, 0.70710671f, 0, -0.40824819f, 0.40824819f, 0.81649649f, 0.57735002f, -0.57735002f, 0.57735002f},
    {1, 0, 0, 0, -1, 0, 0, 0, 1},
    {-1, 0, 0, 0, -1, 0, 0, 0, -1},
};
}  // namespace

void ui_view_preset(ECRAN* view, int preset) {
  if (!view) return;
  view->defined = 1;
  // Another preset keeps the rotation the view has.
  if (preset >= 1 && preset <= 6) std::memcpy(view->rot, kRows[preset - 1], sizeof view->rot);
  view->scale = 1.0f;
  // Zero rotates to zero, so these offsets place the world origin mid-area.
  view->off_x = draw_width() / 2.0f;
  view->off_y = draw_height() / 2.0f;
  view->off_z = 0.0f;
}
