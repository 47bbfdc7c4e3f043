// The moves: FROM, GOTO, GOCYCL, GODLTA, DRILL and MOVE, the staged rapid,
// and the linear move engine every straight move goes through, with its
// rotary sub-steps and tool-centre-point interpolation.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/util2_vec.h"
#include "kernel/motion/outil_kernel.h"
#include "kernel/lang/action.h"
#include "kernel/machine/kin.h"
#include "kernel/machine/mach.h"
#include "kernel/motion/majeur_motion.h"
#include "kernel/post/post_def.h"
#include "kernel/run/trait.h"
#include "kernel/record/trajet.h"

namespace {

ACTIONSLOT* first_slot(ACTION* a) { return a && a->slot_count > 0 ? &a->slots[0] : nullptr; }

void record_position(const ETAT* e, int force) { trec_position(e->xyzabc, e->pts, force); }

// The axes of the rotary chain on that side keep their start values.
void freeze_chain(CN* cn, uint32_t side, const float start[9], float q[9]) {
  for (int i = 0; i < cn->chain_count; i++) {
    AXE* x = mach_chain_axe(cn, i);
    if (x && (x->flags & side) && x->axis >= 0 && x->axis < 9) q[x->axis] = start[x->axis];
  }
}

// Whether v is longer than 1e-4. Zeros of either sign have no length: it is
// not computed for them, as for the offsets of most moves.
bool longer_than_tolerance(const float v[3]) {
  uint32_t x[3];
  std::memcpy(x, v, sizeof x);
  if (((x[0] | x[1] | x[2]) & 0x7fffffffu) == 0) return false;
  return util2_vlen(v) > 1e-4f;
}

// majeur_fin_mouvement of the state in force e.
void end_of_move(ETAT* e) {
  bool modal = trait_type_niveau() == TRAIT_KIND_NCTAPE && e->move >= 0 && post_gcode_aux(e->move) != 0;
  if (!modal) e->move = 1;
  std::memcpy(e->xyzabc1, e->xyzabc, sizeof e->xyzabc1);
  e->known = 1;
}

// majeur_mouvement of the current machine cn and its state in force e,
// which stay those of the move from its start to its end: the timing and
// the records read them from here.
void move_of(CN* cn, ETAT* e, int kind, int n, const float values[]) {
  if (!cn || !e) return;
  int r = std::clamp(e->tspindl.axe, 0, 8);
  float a0[9], p0[9], o0[3];
  std::memcpy(a0, trajet_axes_derniers(), sizeof a0);
  std::memcpy(p0, trajet_position_derniere(), sizeof p0);
  std::memcpy(o0, trajet_decalage_dernier(), sizeof o0);
  float g = 0;
  if (e->bloc_rtcp) {
    float gauge[3];
    outil_jauge(e->loadtl.num, gauge);
    g = gauge[2] - e->loadtl.length[2];
  }
  if (n > 9) n = 9;
  if (n < 3) {
    kin_axes_to_pts(e->xyzabc, e->pts);
  } else {
    // The tip alone, the GOTO of most programs, as a copy of constant size.
    if (n == 3) std::memcpy(e->pts, values, 3 * sizeof(float));
    else std::memcpy(e->pts, values, sizeof(float) * (size_t)n);
    if (n < 9) kin_pos_to_axes_axis(e->pts, n, e->xyzabc, e->pts + 3);
    else kin_pos_to_axes(e->pts, n, e->xyzabc);
  }
  if (!e->known || e->move < 0) {
    record_position(e, 1);
    trec_mouvement_of(e, -1, e->pts);
    end_of_move(e);
    majeur_memo_correction(e, e->pts, nullptr, nullptr);
    return;
  }
  bool offset = false;
  if (e->CUTCOM.on) {
    majeur_compensation(1, cn, e, a0, nullptr);
    majeur_memo_correction(e, p0, e->pts, nullptr);
    if (e->CUTCOM.on == 2) e->CUTCOM.on = 1;
    offset = true;
  } else {
    offset = longer_than_tolerance(o0) || longer_than_tolerance(e->pqr);
  }
  float d[9];
  for (int i = 0; i < 9; i++) d[i] = e->xyzabc[i] - a0[i];
  int steps = std::max(1, kin_rotary_steps_of(cn, d));
  float length = util2_dist(p0, e->pts) / (float)steps;
  float time = 0;
  if (steps == 1) {
    time = majeur_temps_of(cn, e, kind, length, d, e->pts[r], p0[r]);
    record_position(e, 0);
    if (offset) trec_decalage(e->pqr);
    trec_mouvement_of(e, kind, e->pts);
  } else {
    float s9[9], e9[9], target[9], target_pts[9], pqr[3];
    std::memcpy(target, e->xyzabc, sizeof target);
    std::memcpy(target_pts, e->pts, sizeof target_pts);
    std::memcpy(pqr, e->pqr, sizeof pqr);
    kin_mach_to_part(cn, e, a0, s9);
    kin_mach_to_part(cn, e, target, e9);
    bool rtcp = e->bloc_rtcp || e->bloc_rtcp1;
    for (int k = 1; k <= steps; k++) {
      float q[9], step[9];
      for (int i = 0; i < 9; i++) q[i] = s9[i] + (float)k * (e9[i] - s9[i]) / (float)steps;
      if (k == steps && !rtcp) {
        std::memcpy(e->xyzabc, target, sizeof target);
        std::memcpy(e->pts, target_pts, sizeof target_pts);
      } else if (rtcp) {
        // The tip follows the straight line while the rotaries turn.
        float frozen[9], tip[9];
        std::memcpy(frozen, q, sizeof frozen);
        if (e->bloc_rtcp) freeze_chain(cn, AXE_HEAD_SIDE, s9, frozen);
        if (e->bloc_rtcp1) freeze_chain(cn, AXE_TABLE_SIDE, s9, frozen);
        kin_part_to_mach(cn, e, frozen, step);
        kin_axes_to_pts(step, tip);
        for (int i = 0; i < 3; i++) tip[i] += g * tip[3 + i];
        kin_part_to_mach(cn, e, q, step);
        kin_axes_to_pts(step, e->pts);
        for (int i = 0; i < 3; i++) e->pts[i] = tip[i] - g * e->pts[3 + i];
        kin_pos_to_axes(e->pts, n, step);
        std::memcpy(e->xyzabc, step, sizeof step);
      } else {
        kin_part_to_mach(cn, e, q, step);
        std::memcpy(e->xyzabc, step, sizeof step);
        kin_axes_to_pts(step, e->pts);
      }
      const float* last = trajet_axes_derniers();
      float ds[9];
      for (int i = 0; i < 9; i++) ds[i] = e->xyzabc[i] - last[i];
      time += majeur_temps_of(cn, e, kind, length, ds, e->pts[r], p0[r]);
      record_position(e, 0);
      if (offset) {
        float o[3];
        for (int i = 0; i < 3; i++) o[i] = o0[i] + (pqr[i] - o0[i]) * (float)k / (float)steps;
        trec_decalage(o);
      }
      trec_mouvement_of(e, k < steps ? kind + 4 : kind, e->pts);
    }
  }
  trajet_temps_of(e, time);
  end_of_move(e);
}

}  // namespace

void majeur_fin_mouvement() {
  if (ETAT* e = mach_etat_current()) end_of_move(e);
}

void majeur_mouvement(int kind, int n, const float values[]) {
  CN* cn = mach_cn_current();
  move_of(cn, mach_etat_of_cn(cn), kind, n, values);
}

void majeur_goto(ACTION* a) {
  ACTIONSLOT* s = first_slot(a);
  int n = s && s->present ? s->count : 0;
  float v[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  if (n > 9) n = 9;
  if (n == 3) std::memcpy(v, s->values, 3 * sizeof(float));
  else if (n > 0) std::memcpy(v, s->values, sizeof(float) * (size_t)n);
  // The machine and its state looked up once for the move.
  CN* cn = mach_cn_current();
  ETAT* e = mach_etat_of_cn(cn);
  if (n > 3) {
    // A tool axis given in part takes the other components from the state,
    // never from past the statement's values.
    for (int i = n; i < 6; i++) v[i] = e ? e->pts[i] : 0.0f;
    if (n < 6) n = 6;
    util2_normalize(v + 3, 1e-4f);
  }
  move_of(cn, e, e ? e->move : 1, n, v);
}

void majeur_godlta(ACTION* a) {
  ACTIONSLOT* s = action_find_slot(a, ACTION_MINOR_VALUE);
  ETAT* e = mach_etat_current();
  if (!s || s->count < 3 || !e) return;
  for (int i = 0; i < 3; i++) s->values[i] += e->pts[i];
  majeur_goto(a);
}

void majeur_move_axes(int rapid_mode) {
  CN* cn = mach_cn_current();
  ETAT* e = mach_etat_current();
  if (!cn || !e) return;
  if (rapid_mode == 0) {
    majeur_mouvement(0, 0, nullptr);
    return;
  }
  // Each axis at its own maximum feed: one rapid move per axis arrival.
  float s[9], end[9], t[9], cur[9];
  int dir[9];
  std::memcpy(s, e->xyzabc1, sizeof s);
  std::memcpy(end, e->xyzabc, sizeof end);
  std::memcpy(cur, s, sizeof cur);
  for (int i = 0; i < 9; i++) {
    dir[i] = 0;
    t[i] = 0;
    if (cn->max_feed[i] <= 1.0f) continue;
    float ti = (end[i] - s[i]) / cn->max_feed[i];
    dir[i] = ti > 1e-4f ? 1 : ti < -1e-4f ? -1 : 0;
    t[i] = std::fabs(ti);
  }
  for (;;) {
    int best = -1;
    for (int i = 0; i < 9; i++)
      if (dir[i] && (best < 0 || t[i] < t[best])) best = i;
    if (best < 0) break;
    float tb = t[best];
    for (int i = 0; i < 9; i++) {
      if (!dir[i]) continue;
      cur[i] = s[i] + (float)dir[i] * tb * cn->max_feed[i];
      if (i == best || std::fabs(cur[i] - end[i]) < 1e-4f) {
        cur[i] = end[i];
        dir[i] = 0;
      }
    }
    std::memcpy(e->xyzabc, cur, sizeof cur);
    majeur_mouvement(0, 0, nullptr);
  }
}

void majeur_move(ACTION* a) {
  ETAT* e = mach_etat_current();
  CN* cn = mach_cn_current();
  if (!e || !cn) return;
  ACTIONSLOT* s = first_slot(a);
  if (s && s->present && s->count > 0) e->move = (int32_t)s->values[0];
  if (e->move != 0) majeur_mouvement(e->move, 0, nullptr);
  else majeur_move_axes(cn->moderapide);
}
