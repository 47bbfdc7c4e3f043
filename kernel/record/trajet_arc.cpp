// Circular and helical moves and the corner arcs of cutter compensation,
// recorded as series of short steps after the records that describe them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/util2_geom.h"
#include "base/util2_vec.h"
#include "kernel/machine/kin.h"
#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "kernel/record/trajet_internal.h"
#include "base/ui_colours.h"

namespace {

const double kTwoPi = 2 * 3.141592653589793;

float intol() {
  ETAT* e = mach_etat_current();
  return e ? e->INTOL : 0.05f;
}

// Step count of an arc, bounded whatever the tolerance (0, negative or
// below the float resolution of the radius).
int arc_steps(double angle, double radius) {
  double turns = std::ceil(std::fabs(angle) / kTwoPi);
  double cap = TRAJET_ARC_STEPS_PER_TURN * (turns < 1 ? 1 : turns);
  if (!(cap < TRAJET_ARC_STEPS_MAX)) cap = TRAJET_ARC_STEPS_MAX;
  return util2_arc_segments_max((float)angle, (float)radius, intol(), 10, (int)cap);
}

void record(int type, const float v[3]) { putrec(type, ui_colours.axis, v); }

bool is_move(int type) { return type >= TREC_POSITION && type <= TREC_ARC_CCW; }

}  // namespace

void trajet_arc_points(const TREC_ARC& arc, const TREC_ARC_GEOM& g, int32_t first, int n, float* out) {
  // Each point is the start radius turned about the axis as
  // util2_rotate_vec_d turns it: what that takes from the radius and the
  // axis alone, the same for every step, is worked out once, and only the
  // cosine and sine of the step's angle per step, in the same operations.
  const double p[3] = {g.r0[0], g.r0[1], g.r0[2]};
  double ax[3] = {g.axis[0], g.axis[1], g.axis[2]}, w[3], u[3], a = 0, b = 0;
  util2_cross_d(ax, p, w);
  const bool turns = util2_normalize_d(w, 1e-11) == 0;
  if (turns) {
    util2_cross_d(w, ax, u);
    a = util2_dot_d(p, u);
    b = util2_dot_d(p, ax);
  }
  for (int j = 0; j < n; j++) {
    const int32_t i = first + j;
    double v[3] = {p[0], p[1], p[2]};
    if (turns) {
      double angle = g.angle * i / arc.steps;
      double c = std::cos(angle) * a, s = std::sin(angle) * a;
      for (int k = 0; k < 3; k++) v[k] = c * u[k] + s * w[k] + b * ax[k];
    }
    for (int c = 0; c < 3; c++) out[3 * j + c] = (float)(g.centre[c] + v[c] + g.rise * i / arc.steps * g.axis[c]);
  }
}

float trajet_arc(const float centre[3], const float axis[3], float radius, const float start[9],
                 const float end[9], int turns, const float start_axes[9], const float end_axes[9],
                 const float* offset) {
  TREC_ARC arc;
  std::memcpy(arc.centre, centre, sizeof arc.centre);
  std::memcpy(arc.axis, axis, sizeof arc.axis);
  std::memcpy(arc.start, start, sizeof arc.start);
  std::memcpy(arc.end, end, sizeof arc.end);
  arc.radius = radius;
  arc.intol = intol();
  arc.turns = turns;
  arc.axis_colour = (uint16_t)ui_colours.axis;
  arc.colour = (uint16_t)trec_feed_colour();
  TREC_ARC_GEOM g;
  trec_arc_geom(arc, &g);
  arc.steps = 0;
  if (!g.degenerate) {
    arc.steps = arc_steps(g.angle, radius);
    if (arc.steps % 2) arc.steps++;
  }
  // Without an offset and with the rotary and further axes standing still,
  // the arc records its description, its steps' points and nothing else
  // but for the first step (the tool axis, the head direction and axes 3
  // to 8 stay those of the first): the store keeps the arc and computes
  // those records when they are read.
  bool still = !offset && !g.degenerate;
  for (int k = 3; k < 9 && still; k++) still = (end_axes[k] - start_axes[k]) / arc.steps == 0;
  int32_t kept = still ? putrec_arc(arc) : -1;
  auto describe = [&](int32_t k) {
    if (kept >= 0) {
      putrec_step(kept, k);
      return;
    }
    TREC r = trec_arc_record(arc, g, k);
    putrec(r.code, r.colour, r.values);
  };
  for (int32_t k = 0; k < 6; k++) describe(k);
  if (g.degenerate) return 0.0f;
  int steps = arc.steps;
  const double a = g.angle, h = g.rise;
  const double* ax = g.axis;

  float r0f[3], last[3] = {0, 0, 0}, eff[3];
  util2_vd2f(g.r0, r0f);
  if (offset) std::memcpy(last, trajet_decalage_dernier(), sizeof last);
  util2_vadd(last, r0f, eff);
  if (offset) {
    float params[3] = {util2_vlen(eff), (float)turns, (float)h};
    record(TREC_ARC_PARAMS, params);
  } else {
    describe(6);
  }
  describe(7);

  float inc[9], run[9];
  for (int k = 0; k < 9; k++) {
    inc[k] = (end_axes[k] - start_axes[k]) / steps;
    run[k] = start_axes[k];
  }
  float comp_start[3];
  util2_vadd(start, last, comp_start);
  bool passed = false;
  float tool[6];
  // Kept, the axes other than the linear ones stay: the chain under them is
  // evaluated once for all the steps, after the tool axis, as each step's
  // own evaluation would leave it.
  KIN_LINEAR_FRAME frame;
  bool linear = kept >= 0 && kin_pos_to_axes_linear();
  // Kept on linear axes, the steps after the first are recorded in groups:
  // their points and linear axes are computed as one by one, then recorded
  // as trec_axes and trec_pas_arc would record each.
  const int last_each = linear ? 0 : steps;
  for (int i = 0; i <= last_each; i++) {
    TREC step = trec_arc_record(arc, g, TREC_ARC_DESCRIPTION + i);
    const float* point = step.values;
    float block[9];
    if (i == 0 || kept < 0) kin_axes_to_axis(run, tool);
    if (i == 0 && linear) kin_linear_frame(run, &frame);
    std::memcpy(block, point, 3 * sizeof(float));
    std::memcpy(block + 3, tool, sizeof tool);
    if (linear) kin_linear_solve(&frame, point, run);
    else kin_pos_to_axes(block, 3, run);
    trec_axes(run, 0);
    if (i == 0 || kept < 0) {
      trec_axe_outil(tool, 0);
      trec_vecteur23(tool + 3, 0);
    }
    if (offset) {
      double angle = a * i / steps;
      double v[3] = {g.r0[0], g.r0[1], g.r0[2]};
      util2_rotate_vec_d(ax, angle, v);
      float rv[3];
      util2_vd2f(v, rv);
      double o[3];
      util2_vf2d(offset, o);
      util2_rotate_vec_d(ax, angle, o);
      float of[3], moved[3], turned[3];
      util2_vd2f(o, of);
      if (!passed) {
        util2_vadd(rv, of, moved);
        util2_cross(eff, moved, turned);
        passed = util2_dot(turned, axis) > 0;
        // The compensated point waits on the compensated start until it passes it.
        if (!passed) util2_vsub(point, comp_start, of);
      }
      trec_decalage(of);
    }
    if (kept >= 0) trec_pas_arc(kept, TREC_ARC_DESCRIPTION + i, point);
    else trec_mouvement(2, point);
    for (int k = 0; k < 9; k++) run[k] += inc[k];
  }
  if (linear) {
    constexpr int GROUP = 64;
    float points[3 * GROUP], axes[3 * GROUP];
    for (int i = 1; i <= steps;) {
      int n = std::min(GROUP, steps + 1 - i);
      trajet_arc_points(arc, g, i, n, points);
      kin_linear_solve_n(&frame, n, points, axes);
      std::memcpy(run, axes + 3 * (n - 1), 3 * sizeof(float));
      trec_pas_arc_suite(kept, TREC_ARC_DESCRIPTION + i, n, points, axes, run + 3);
      i += n;
    }
  }
  return g.length;
}

void trajet_pas(int kind, const float block[9], const float offset[3], float axes[9]) {
  float b[9];
  std::memcpy(b, block, sizeof b);
  util2_vadd(b, offset, b);
  kin_pos_to_axes(b, 3, axes);
  trec_axes(axes, 0);
  trec_decalage(offset);
  trec_mouvement(kind, block);
}

void trajet_cercle(const float block[9], const float radius[3], float axes[9], const float axis[3],
                   const float from[3], const float to[3]) {
  float r = util2_vlen(radius);
  if (r < 0.0001f) {
    trajet_pas(1, block, radius, axes);
    return;
  }
  float cr[3];
  util2_cross(from, to, cr);
  double a = util2_atan2((float)util2_dot(cr, axis), (float)util2_dot(from, to));
  int n = arc_steps(a, r);
  record(TREC_ARC_CENTRE, block);
  float ax[3] = {axis[0], axis[1], axis[2]}, rev[3];
  util2_vscale(ax, -1, rev);
  record(TREC_ARC_AXIS, a >= 0 ? rev : ax);
  int kind = a >= 0 ? 2 : 3;
  util2_normalize(ax, 0.0001f);
  for (int i = 0; i <= n; i++) {
    float v[3] = {radius[0], radius[1], radius[2]};
    util2_rotate_vec(ax, (float)(a * i / n), v);
    trajet_pas(kind, block, v, axes);
  }
}

void trajet_corriger_arc(int link, const float point[3]) {
  TRAJET* t = mach_trajet_current();
  if (!t || link < 0 || link >= (int)t->links.size()) return;
  const TLIEN& l = t->links[(size_t)link];
  if (l.first_record < 0) return;
  float centre_v[3], axis_v[3];
  const float *centre = nullptr, *axis = nullptr;
  float* offset = nullptr;
  // Only offsets change, in place: the tail reads them at the end.
  TRAJET_TAIL* x = trajet_tail_open(t);
  for (int r = 0; r < l.record_count; r++) {
    size_t k = (size_t)l.first_record + (size_t)r;
    if (k >= t->records.size()) break;
    TREC rec = t->records[k];
    int type = rec.code & 0xff;
    if (type == TREC_ARC_CENTRE) centre = (const float*)std::memcpy(centre_v, rec.values, sizeof centre_v);
    else if (type == TREC_ARC_AXIS) axis = (const float*)std::memcpy(axis_v, rec.values, sizeof axis_v);
    else if (type == TREC_OFFSET) {
      TREC* written = t->records.real(k);
      if (written) offset = written->values;
    }    else if ((type == TREC_ARC_CW || type == TREC_ARC_CCW) && centre && axis && offset) {
      float step[3], given[3], cr[3];
      util2_vadd(rec.values, offset, step);
      util2_vsub(centre, step, step);
      util2_vsub(centre, point, given);
      util2_cross(step, given, cr);
      if (util2_dot(cr, axis) < 0) util2_vsub(rec.values, point, offset);
    }
  }
  trajet_tail_close(t, x);
}

int trajet_verifier_dernier() {
  TRAJET* t = mach_trajet_current();
  if (!t) return 0;
  // Copies: a step of a kept arc is computed when read.
  TREC m1, m0, f1, f0;
  const float *p1 = nullptr, *p0 = nullptr, *o1 = nullptr, *o0 = nullptr;
  for (size_t k = t->records.size(); k-- > 0;) {
    TREC r = t->records[k];
    int type = r.code & 0xff;
    if (is_move(type)) {
      if (!p1) p1 = (m1 = r).values;
      else if (!p0) p0 = (m0 = r).values;
      else return 0;
    } else if (type == TREC_OFFSET && p1) {
      if (!p0 && !o1) o1 = (f1 = r).values;
      else if (p0) {
        o0 = (f0 = r).values;
        break;
      }
    }
  }
  if (!p0 || !o1 || !o0) return 0;
  float d1[3], d2[3], a[3], b[3];
  util2_vsub(p1, p0, d1);
  util2_vadd(p0, o0, a);
  util2_vadd(p1, o1, b);
  util2_vsub(b, a, d2);
  if (util2_normalize(d1, 0.0001f) || util2_normalize(d2, 0.0001f)) return 0;
  return util2_dot(d1, d2) < -0.0001 ? 1 : 0;
}
