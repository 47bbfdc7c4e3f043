// Circular and helical moves and the corner arcs of cutter compensation,
// recorded as series of short steps after the records that describe them.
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

float trajet_arc(const float centre[3], const float axis[3], float radius, const float start[9],
                 const float end[9], int turns, const float start_axes[9], const float end_axes[9],
                 const float* offset) {
  double ax[3], c[3], u1[3], u2[3], p[3];
  util2_vf2d(axis, ax);
  util2_normalize_d(ax, 0.0001);
  // The circle lies on the start point's plane across the axis, wherever
  // along the axis the centre was given: its centre is recorded there, and
  // the steps rise from the start by the helix's advance.
  util2_vf2d(centre, c);
  util2_vf2d(start, p);
  util2_vsub_d(c, p, p);
  double lift = util2_dot_d(ax, p);
  for (int k = 0; k < 3; k++) c[k] += lift * ax[k];
  float on_plane[3];
  util2_vd2f(c, on_plane);
  record(TREC_ARC_CENTRE, on_plane);
  record(TREC_ARC_AXIS, axis);
  record(TREC_ARC_START, start);
  record(TREC_ARC_TOOL_START, start + 3);
  record(TREC_ARC_END, end);
  record(TREC_ARC_TOOL_END, end + 3);
  float d[3];
  util2_vsub(start, end, d);
  double h = util2_dot(axis, d);

  util2_vf2d(start, p);
  util2_vsub_d(c, p, p);
  util2_vreject_d(ax, p, u1);
  util2_vf2d(end, p);
  util2_vsub_d(c, p, p);
  util2_vreject_d(ax, p, u2);
  double len1 = util2_vlen_d(u1);
  if (util2_normalize_d(u1, 0.0001) || util2_normalize_d(u2, 0.0001)) return 0.0f;
  double eps = 0.0001 / len1;

  double n[3];
  util2_cross_d(u1, u2, n);
  double s = util2_vlen_d(n), a = std::atan2(s, util2_dot_d(u1, u2));
  // Directions closer than eps count as equal: a full turn.
  if (util2_normalize_d(n, eps) == 0) {
    if (util2_dot_d(n, ax) < 0) a = kTwoPi - a;
  } else if (!(s > eps)) {
    a = kTwoPi - a;
  }
  a += kTwoPi * turns;
  float length = (float)(a * radius);

  double r0[3];
  util2_vscale_d(u1, radius, r0);
  float r0f[3], last[3] = {0, 0, 0}, eff[3];
  util2_vd2f(r0, r0f);
  if (offset) std::memcpy(last, trajet_decalage_dernier(), sizeof last);
  util2_vadd(last, r0f, eff);
  float params[3] = {util2_vlen(eff), (float)turns, (float)h};
  record(TREC_ARC_PARAMS, params);

  int steps = arc_steps(a, radius);
  if (steps % 2) steps++;
  float counts[3] = {intol(), (float)(steps + 1), (float)a};
  record(TREC_ARC_STEPS, counts);

  float inc[9], run[9];
  for (int k = 0; k < 9; k++) {
    inc[k] = (end_axes[k] - start_axes[k]) / steps;
    run[k] = start_axes[k];
  }
  float comp_start[3];
  util2_vadd(start, last, comp_start);
  bool passed = false;
  for (int i = 0; i <= steps; i++) {
    double angle = a * i / steps;
    double v[3] = {r0[0], r0[1], r0[2]};
    util2_rotate_vec_d(ax, angle, v);
    float rv[3], point[3];
    util2_vd2f(v, rv);
    for (int k = 0; k < 3; k++) point[k] = (float)(c[k] + v[k] + h * i / steps * ax[k]);
    float tool[6], block[9];
    kin_axes_to_axis(run, tool);
    std::memcpy(block, point, sizeof point);
    std::memcpy(block + 3, tool, sizeof tool);
    kin_pos_to_axes(block, 3, run);
    trec_axes(run, 0);
    trec_axe_outil(tool, 0);
    trec_vecteur23(tool + 3, 0);
    if (offset) {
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
    trec_mouvement(2, point);
    for (int k = 0; k < 9; k++) run[k] += inc[k];
  }
  return length;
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
  const float *centre = nullptr, *axis = nullptr;
  float* offset = nullptr;
  for (int r = 0; r < l.record_count; r++) {
    size_t k = (size_t)l.first_record + (size_t)r;
    if (k >= t->records.size()) return;
    TREC& rec = t->records[k];
    int type = rec.code & 0xff;
    if (type == TREC_ARC_CENTRE) centre = rec.values;
    else if (type == TREC_ARC_AXIS) axis = rec.values;
    else if (type == TREC_OFFSET) offset = rec.values;
    else if ((type == TREC_ARC_CW || type == TREC_ARC_CCW) && centre && axis && offset) {
      float step[3], given[3], cr[3];
      util2_vadd(rec.values, offset, step);
      util2_vsub(centre, step, step);
      util2_vsub(centre, point, given);
      util2_cross(step, given, cr);
      if (util2_dot(cr, axis) < 0) util2_vsub(rec.values, point, offset);
    }
  }
}

int trajet_verifier_dernier() {
  TRAJET* t = mach_trajet_current();
  if (!t) return 0;
  const float *p1 = nullptr, *p0 = nullptr, *o1 = nullptr, *o0 = nullptr;
  for (size_t k = t->records.size(); k-- > 0;) {
    const TREC& r = t->records[k];
    int type = r.code & 0xff;
    if (is_move(type)) {
      if (!p1) p1 = r.values;
      else if (!p0) p0 = r.values;
      else return 0;
    } else if (type == TREC_OFFSET && p1) {
      if (!p0 && !o1) o1 = r.values;
      else if (p0) {
        o0 = r.values;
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
