#include "view/ui_view_preset.h"

#include <cstring>

#include "view/draw_area.h"
#include "view/ecran_view.h"

namespace {
const float kRows[6][9] = {
    {1, 0, 0, 0, 1, 0, 0, 0, 1},
    {0, 1, 0, 0, 0, 1, 1, 0, 0},
    {1, 0, 0, 0, 0, 1, 0, -1, 0},
    {0.70711f, 0.70711f, 0, -0.40825f, 0.40825f, 0.81650f, 0.57735f, -0.57735f, 0.57735f},
    {1, 0, 0, 0, -1, 0, 0, 0, 1},
    {-1, 0, 0, 0, -1, 0, 0, 0, -1},
};
}  // namespace

void ui_view_preset(ECRAN* view, int preset) {
  if (!view) return;
  int k = preset >= 1 && preset <= 6 ? preset - 1 : 0;
  view->defined = 1;
  std::memcpy(view->rot, kRows[k], sizeof view->rot);
  view->scale = 1.0f;
  view->off_x = draw_width() / 2.0f;
  view->off_y = draw_height() / 2.0f;
  view->off_z = 0.0f;
}
