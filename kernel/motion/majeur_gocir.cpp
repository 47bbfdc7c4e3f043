// GOCIR: a circular or helical move in each of its value layouts, and the
// circle through three points.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/msg.h"
#include "base/util2_geom.h"
#include "base/util2_vec.h"
#include "kernel/lang/action.h"
#include "kernel/machine/kin.h"
#include "kernel/machine/mach.h"
#include "kernel/motion/majeur_motion.h"
#include "kernel/record/trajet.h"

float majeur_gocir_axes[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
bool majeur_gocir_verifie = false;

namespace {

// A circle needs an axis and a radius: without them the steps would all
// stand on the start or on the centre while the tape goes to the end.
bool circle_defined(const float v[7]) {
  float axis[3] = {v[3], v[4], v[5]};
  bool finite = true;
  for (int k = 0; k < 7; k++) finite = finite && std::isfinite(v[k]);
  if (!finite || util2_normalize(axis, 1e-4f) || !(v[6] > 1e-4f)) {
    msg_error(msg_text(3, 16));
    return false;
  }
  return true;
}

// The start point's distance from the centre across the axis against the
// radius given; the arc is still cut, from the radius given.
void check_radius(const float v[7], const float start[3], float tol) {
  float axis[3] = {v[3], v[4], v[5]};
  util2_normalize(axis, 1e-4f);
  double d[3], along = 0;
  for (int k = 0; k < 3; k++) d[k] = (double)start[k] - v[k];
  for (int k = 0; k < 3; k++) along += d[k] * axis[k];
  double r2 = 0;
  for (int k = 0; k < 3; k++) r2 += (d[k] - along * axis[k]) * (d[k] - along * axis[k]);
  double gap = std::fabs(std::sqrt(r2) - v[6]);
  if (gap > tol) {
    char text[160];
    std::snprintf(text, sizeof text, "%s : %.4f", msg_text(9, 4), gap);
    msg_error(text);
  }
}

}  // namespace

void majeur_gocir(ACTION* a) {
  CN* cn = mach_cn_current();
  ETAT* e = mach_etat_current();
  ACTIONSLOT* s = a && a->slot_count > 0 ? &a->slots[0] : nullptr;
  // The reader's check holds for this circle only.
  bool checked = majeur_gocir_verifie;
  majeur_gocir_verifie = false;
  if (!cn || !e || !s) return;
  // A circle built from a tape block holds its values without a minor
  // written: the values it holds are what counts.
  int c = s->present || s->count > 0 ? s->count : 0;
  float v[16] = {};
  std::memcpy(v, s->values, sizeof(float) * (size_t)(c < 16 ? c : 16));
  float p0[9], a0[9];
  std::memcpy(p0, trajet_position_derniere(), sizeof p0);
  std::memcpy(a0, trajet_axes_derniers(), sizeof a0);
  bool three = false;
  float mid[9];   // the saved point of the three-point circle
  if (c == 1) {
    if (v[0] == 1) {
      std::memcpy(majeur_gocir_axes, e->xyzabc, sizeof majeur_gocir_axes);
      return;
    }
    if (v[0] != 2) {
      msg_error(msg_text(3, 13));
      return;
    }
    kin_axes_to_pts(e->xyzabc, e->pts);
    kin_axes_to_pts(majeur_gocir_axes, mid);
    float radius = 0;
    if (!util2_circle3p(p0, mid, e->pts, v, &radius, v + 3)) {
      msg_error(msg_text(3, 16));
      return;
    }
    v[6] = radius;
    three = true;
  } else if (c == 7 || c == 8 || c == 10 || c == 11 || c == 13 || c == 16) {
    if (!circle_defined(v)) return;
    if (!checked) check_radius(v, p0, e->INTOL);
    if (c == 7 || c == 8) {
      kin_axes_to_pts(e->xyzabc, e->pts);
    } else if (c == 16) {
      std::memcpy(e->pts, v + 7, 9 * sizeof(float));
      kin_pos_to_axes(e->pts, 9, e->xyzabc);
    } else {
      std::memcpy(e->pts, v + 7, 3 * sizeof(float));
      if (c == 13) std::memcpy(e->pts + 3, v + 10, 3 * sizeof(float));
      kin_pos_to_axes(e->pts, 6, e->xyzabc);
      kin_axes_to_axis(e->xyzabc, e->pts + 3);
    }
  } else {
    msg_error(msg_text(3, 13));
    return;
  }
  if (v[6] > cn->max_radius) msg_error(msg_text(3, 22));
  float d[9];
  for (int i = 0; i < 9; i++) d[i] = e->xyzabc[i] - a0[i];
  const float* offset = nullptr;
  if (e->CUTCOM.on) {
    majeur_compensation(2, cn, e, a0, v);
    majeur_memo_correction(e, p0, e->pts, v);
    if (e->CUTCOM.on == 2) e->CUTCOM.on = 1;
    offset = e->pqr;
  }
  int turns = c == 8 ? (int)v[7] : c == 11 ? (int)v[10] : 0;
  float axis[3] = {v[3], v[4], v[5]};
  util2_normalize(axis, 1e-4f);
  float length;
  if (three) {
    length = trajet_arc(v, axis, v[6], p0, mid, 0, a0, majeur_gocir_axes, offset);
    length += trajet_arc(v, axis, v[6], mid, e->pts, 0, majeur_gocir_axes, e->xyzabc, offset);
  } else {
    length = trajet_arc(v, axis, v[6], p0, e->pts, turns, a0, e->xyzabc, offset);
  }
  int r = e->tspindl.axe < 0 || e->tspindl.axe > 8 ? 0 : e->tspindl.axe;
  trajet_temps(majeur_temps(e->move, length, d, p0[r], e->pts[r]));
  majeur_fin_mouvement();
}
