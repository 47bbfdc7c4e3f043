/*
 * Draws the facets of the global usi3mv mesh into the current display appearance. Each facet that
 * is not deleted has its vertex indices checked, its points projected through the view, and the
 * screen corners passed on as edges or as a filled polygon. Appearance 3 adds normals as short
 * lines, built in world space and projected afterwards.
 */
#include "display/usi3_draw.h"

#include <cmath>

#include "display/draw_prim.h"
#include "view/ecran_proj.h"
#include "view/ecran_view.h"
#include "stock/usi3_move.h"
#include "base/ui_colours.h"

namespace {

// The facet's vertex count (3 or 4), 0 when an index is not a point.
int corners(const USI3FCT& f) {
  // Only -1 marks a triangle; another negative fourth index counts as a quad and fails the range
  // check. With 6 points, {3, 4, 5, -1} gives 3 and {3, 4, 6, -1} gives 0.
  int n = f.vertices[3] == -1 ? 3 : 4;
  for (int k = 0; k < n; k++)
    if (f.vertices[k] < 0 || f.vertices[k] >= usi3mv.point_count) return 0;
  return n;
}

void world(const USI3PNT& p, float out[3]) {
  out[0] = static_cast<float>(p.x);
  out[1] = static_cast<float>(p.y);
  out[2] = static_cast<float>(p.z);
}

// A line of the given length from the world point along the direction.
void needle(const ECRAN* view, const float at[3], const float dir[3], float length, int colour) {
  float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  // The negated test also stops a NaN length, and a zero one would divide by zero below.
  if (!(len > 0)) return;
  float tip[3], a[3], b[3];
  for (int c = 0; c < 3; c++) tip[c] = at[c] + dir[c] * length / len;
  ecran_projeter(view, at, a);
  ecran_projeter(view, tip, b);
  draw_line(a, b, colour, 1.0f);
}

}  // namespace

void usi3mv_draw(const ECRAN* view) {
  const int aspect = ecran_opt_aspect;
  if (!view || aspect < 0 || aspect > 3 || !usi3mv.facets || !usi3mv.points) return;
  for (int i = 0; i < usi3mv.facet_count; i++) {
    const USI3FCT& f = usi3mv.facets[i];
    // Deletion is tested as a bit, but the colour choice below compares the whole kind.
    if (f.kind & USI3_DELETED) continue;
    int n = corners(f);
    if (!n) continue;
    int colour = f.kind == USI3_CUT ? ui_colours.axis : f.kind == USI3_TRAIL ? ui_colours.rough
                                                                              : ui_colours.rapid;
    float s[4][3], v[4][4];
    for (int k = 0; k < n; k++) {
      float w[3];
      world(usi3mv.points[f.vertices[k]], w);
      ecran_projeter(view, w, s[k]);
    }
    if (aspect == 0 || aspect == 3) {
      // Starting prev at the last corner closes the outline: a triangle gives edges 2-0, 0-1, 1-2.
      for (int k = 0, prev = n - 1; k < n; prev = k++) draw_line(s[prev], s[k], colour, 1.0f);
    } else {
      for (int k = 0; k < n; k++) {
        v[k][0] = s[k][0];
        v[k][1] = s[k][1];
        v[k][2] = s[k][2];
        v[k][3] = aspect == 1 ? ecran_eclairement(view, usi3mv.points[f.vertices[k]].normal) : 1.0f;
      }
      if (aspect == 1)
        draw_polygon_shaded(n, v, colour);
      else
        draw_polygon_hidden(n, v, colour);
    }
    if (aspect != 3) continue;
    // The flag governs the vertex normals only; the facet's own normal at its centre is drawn
    // either way.
    if (ecran_flag_repere())
      for (int k = 0; k < n; k++) {
        const USI3PNT& p = usi3mv.points[f.vertices[k]];
        float w[3];
        world(p, w);
        needle(view, w, p.normal, 10.0f, ui_colours.selection);
      }
    const float c[3] = {static_cast<float>(f.centre[0]), static_cast<float>(f.centre[1]),
                        static_cast<float>(f.centre[2])};
    const float nf[3] = {static_cast<float>(f.normal[0]), static_cast<float>(f.normal[1]),
                         static_cast<float>(f.normal[2])};
    needle(view, c, nf, 10.0f, ui_colours.workpiece);
  }
}
