// The drawing pane of the tool window: the profile of the selected tool and
// its holder, scaled to the pane.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/ui_colours.h"
#include "geometry/outil_colour.h"
#include "geometry/outil_geo.h"
#include "geometry/solid.h"
#include "toolkit/gr_draw.h"
#include "toolkit/tk_win.h"
#include "ui/tooldlg.h"

namespace {

// Off while the shown tool's geometry is built: the build may show a
// message, whose repaint would come back here.
int g_guard = 1;

// Maps tool coordinates to pixels. Pixel rows grow downwards, so py subtracts: with s 2, ox 100
// and oy 200 the point (10, 30) falls on (120, 140).
struct VIEW {
  float s, ox, oy;
  int px(float x) const { return static_cast<int>(ox + s * x); }
  int py(float z) const { return static_cast<int>(oy - s * z); }
};

}  // namespace

// Measures the extent of tool and holder, fits it to the pane and draws it. Types below 50 are
// half profiles drawn with their mirror image; the others are drawn as they stand, with the wires
// of the holder solid.
void tooldlg_draw_profile(int window) {
  OUTILIB* lib = outil_lib_dialogue;
  WINDOW* w = tk_win(window);
  if (!g_guard || !lib || !w || !w->used || window != tooldlg_panes.drawing) return;
  gr_begin(window);
  gr_clear(window, ui_colours.background);
  // Without a valid selection the pane is left cleared.
  int index = lib->selected;
  if (index < 0 || index >= static_cast<int>(lib->tools.size())) {
    gr_end(window);
    return;
  }
  g_guard = 0;
  OUTIL* t = outil_geometrie(lib, index);
  g_guard = 1;
  // The build may show a message and let windows change, so the pane is looked up again; gr_end is
  // then called only if it is still in use.
  w = tk_win(window);
  if (!t || !w || !w->used || (t->profile_n <= 0 && t->holder_profile_n <= 0)) {
    if (w && w->used) gr_end(window);
    return;
  }
  const float* p = t->profile.data();
  const float* hp = t->holder_profile.data();
  const bool turned = t->type < 50;
  float xmin = 1000000.0f, zmin = 100000.0f, xmax = -1000000.0f, zmax = -1000000.0f;
  for (int i = 0; i < t->profile_n; i++) {
    float x = p[i * OUTIL_PT], z = p[i * OUTIL_PT + 1];
    xmin = std::min(xmin, x), xmax = std::max(xmax, x);
    zmin = std::min(zmin, z), zmax = std::max(zmax, z);
  }
  const SOLID* hs = t->holder_solid;
  if (turned) {
    for (int i = 0; i < t->holder_profile_n; i++) {
      float x = hp[i * OUTIL_PT], z = hp[i * OUTIL_PT + 1];
      xmax = std::max(xmax, x);
      zmin = std::min(zmin, z), zmax = std::max(zmax, z);
    }
    // Both halves are drawn: the span holds the mirrored half as well, so
    // the tool's axis is the pane's middle and nothing falls outside.
    float r = std::max(std::abs(xmin), std::abs(xmax));
    // A profile from x 0 to 10 gives the span -10 to 10.
    xmin = -r, xmax = r;
  } else if (hs) {
    for (int i = 0; i < hs->wire_count; i++) {
      const FILAIRE& f = hs->wires[i];
      // Entries with another code or an index outside the points are skipped, here and when
      // drawing, so the extent covers just what is drawn.
      if (f.code < FIL_FIRST || f.code > FIL_LAST || f.index < 0 || f.index >= hs->point_count) continue;
      const float* q = hs->points[f.index];
      xmin = std::min(xmin, q[0]), xmax = std::max(xmax, q[0]);
      zmin = std::min(zmin, q[1]), zmax = std::max(zmax, q[1]);
    }
  }
  float xs = xmax - xmin, zs = zmax - zmin;
  // A span close to 0 would make the division below blow up the scale.
  if (xs < 0.01f) xs = 1.0f;
  if (zs < 0.01f) zs = 1.0f;
  VIEW v;
  // The smaller scale wins so that both directions fit in 80% of the pane: 400 by 300 with spans
  // 20 and 100 gives min(16, 2.4) = 2.4. The offsets then put the middle of the extent in the
  // middle of the pane.
  v.s = std::min(0.8f * static_cast<float>(w->w) / xs, 0.8f * static_cast<float>(w->h) / zs);
  v.ox = static_cast<float>(w->w) / 2.0f - v.s * (xmax + xmin) / 2.0f;
  v.oy = static_cast<float>(w->h) / 2.0f + v.s * (zmax + zmin) / 2.0f;
  int tool = static_cast<int>(outil_couleur(lib, index));
  int holder = ui_colours.tool;
  gr_set_thick(1);
  if (turned) {
    for (int i = 1; i < t->profile_n; i++) {
      const float* a = p + (i - 1) * OUTIL_PT;
      const float* b = p + i * OUTIL_PT;
      // The fifth value of a segment's end point tells cutting part from holder: above 0.5 it
      // takes the tool's colour.
      int c = b[4] > 0.5f ? tool : holder;
      gr_line(window, v.px(a[0]), v.py(a[1]), v.px(b[0]), v.py(b[1]), c);
      gr_line(window, v.px(-a[0]), v.py(a[1]), v.px(-b[0]), v.py(b[1]), c);
    }
    for (int i = 1; i < t->holder_profile_n; i++) {
      const float* a = hp + (i - 1) * OUTIL_PT;
      const float* b = hp + i * OUTIL_PT;
      gr_line(window, v.px(a[0]), v.py(a[1]), v.px(b[0]), v.py(b[1]), holder);
      gr_line(window, v.px(-a[0]), v.py(a[1]), v.px(-b[0]), v.py(b[1]), holder);
    }
  } else {
    for (int i = 1; i < t->profile_n; i++) {
      const float* a = p + (i - 1) * OUTIL_PT;
      const float* b = p + i * OUTIL_PT;
      // Below -0.5 the point is not joined to the one before but marked with a small cross.
      if (b[4] >= -0.5f) {
        gr_line(window, v.px(a[0]), v.py(a[1]), v.px(b[0]), v.py(b[1]), b[4] > 0.5f ? tool : holder);
      } else {
        int cx = v.px(b[0]), cy = v.py(b[1]);
        gr_line(window, cx - 4, cy, cx + 5, cy, holder);
        gr_line(window, cx, cy - 4, cx, cy + 5, holder);
      }
    }
    if (hs) {
      int last = -1;
      for (int i = 0; i < hs->wire_count; i++) {
        const FILAIRE& f = hs->wires[i];
        bool point = f.code >= FIL_FIRST && f.code <= FIL_LAST && f.index >= 0 && f.index < hs->point_count;
        if (!point) continue;
        // FIL_FIRST starts a new line, so no segment is drawn from the end of the previous one.
        if (f.code != FIL_FIRST && last >= 0) {
          const float* a = hs->points[last];
          const float* b = hs->points[f.index];
          gr_line(window, v.px(a[0]), v.py(a[1]), v.px(b[0]), v.py(b[1]), f.colour);
        }
        last = f.index;
      }
    }
  }
  gr_set_thick(0);
  gr_end(window);
}
