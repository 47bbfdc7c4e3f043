// Inverse kinematics: the rotary axes that orient the tool along an axis
// (both solutions of a two-rotary machine and the choice between them), the
// linear axes that bring the tip to a point, and the unwinding of
// modulo-360 axes.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/msg.h"
#include "base/util2_geom.h"
#include "base/util2_vec.h"
#include "kernel/machine/kin.h"
#include "kernel/machine/kin_internal.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/mach_def.h"

namespace {

const double kPi = 3.141592653589793;

// An element of the rotary chain that the inverse can drive (axes A to W).
AXE* rotary_of_chain(CN* m, int i) {
  AXE* a = mach_chain_axe(m, i);
  return a && a->axis >= 3 && a->axis <= 8 ? a : nullptr;
}

void turn(const float axis[3], float degrees, const float in[3], float out[3]) {
  float v[3] = {in[0], in[1], in[2]};
  util2_rotate_vec(axis, (float)(degrees * kPi / 180), v);
  std::memcpy(out, v, sizeof v);
}

// E1 step for one solution: the E1 value that turns T as near to A as it
// can, T turned with it.
float solve_e1(const AXE* e1, const float A[3], float T[3], float le1, int inclusive) {
  float W[3];
  util2_vreject(e1->direction, T, W);
  if (util2_normalize(W, 0.0001f)) return le1;
  float V[3];
  util2_cross(e1->direction, W, V);
  double psi = util2_atan2((float)util2_dot(A, V), (float)util2_dot(A, W));
  turn(e1->direction, (float)(psi * 180 / kPi), T, T);
  float deg = (float)(psi * 180 / kPi);
  return le1 + kin_fold(deg - le1, inclusive);
}

}  // namespace

void kin_inverse_5x(const float A[3], float S1[6]) {
  CN* m = mach_cn_current();
  if (!m) return;
  int n = m->chain_count;
  AXE* e1 = n >= 2 ? rotary_of_chain(m, n - 2) : rotary_of_chain(m, 0);
  AXE* e2 = n >= 2 ? rotary_of_chain(m, n - 1) : nullptr;
  if (!e1) return;
  const float* L = trajet_axes_derniers();
  float S2[6], T0[3], T1[3], T2[3];
  std::memcpy(S2, S1, sizeof S2);
  mach_tool_axis_ref(m, T0);
  std::memcpy(T1, T0, sizeof T1);
  std::memcpy(T2, T0, sizeof T2);
  if (e2) {
    int k2 = e2->axis - 3;
    float le2 = L[e2->axis];
    float N[3];
    util2_cross(e2->direction, e1->direction, N);
    double sinE = util2_vlen(N);
    util2_normalize(N, 0.0001f);
    float P[3], d[3];
    util2_vscale(e2->direction, (float)util2_dot(T0, e2->direction), P);
    util2_vsub(P, T0, d);
    double r = util2_vlen(d);
    double a = util2_dot(e1->direction, A), b = util2_dot(e1->direction, T0), c = util2_dot(e1->direction, P);
    double den = sinE * r;
    if (den > 0.0001) {
      float theta = (float)(util2_acos_d((a - c) / den) * 57.29578);
      float s = e2->sens >= 0 ? 1.0f : -1.0f;
      S1[k2] = s * theta;
      S2[k2] = -s * theta;
      float phi = (float)(util2_acos_d((b - c) / den) * 57.29578);
      if (util2_dot(T0, N) < 0.0001) {
        S1[k2] += phi;
        S2[k2] += phi;
      } else {
        S1[k2] -= phi;
        S2[k2] -= phi;
      }
      S1[k2] = le2 + kin_fold(S1[k2] - le2, 1);
      S2[k2] = le2 + kin_fold(S2[k2] - le2, 1);
      if (std::fabs(S2[k2] - le2) < std::fabs(S1[k2] - le2) - 0.0001f) {
        float t = S1[k2];
        S1[k2] = S2[k2];
        S2[k2] = t;
      }
    }
    turn(e2->direction, S1[k2], T0, T1);
    turn(e2->direction, S2[k2], T0, T2);
  }
  int k1 = e1->axis - 3;
  float le1 = L[e1->axis];
  S1[k1] = solve_e1(e1, A, T1, le1, 1);
  if (m->modeoptimum != 0) {
    S2[k1] = solve_e1(e1, A, T2, le1, 0);
    bool second;
    if (m->modeoptimum == 1) {
      second = std::fabs(S2[k1] - le1) < std::fabs(S1[k1] - le1) - 0.0001f;
    } else {
      float m1 = 0, m2 = 0;
      for (int i = 0; i < 3; i++) {
        m1 = std::fmax(m1, std::fabs(S1[i] - L[3 + i]));
        m2 = std::fmax(m2, std::fabs(S2[i] - L[3 + i]));
      }
      second = m2 < m1 - 0.0001f;
    }
    if (second) {
      std::memcpy(S1, S2, sizeof S2);
      std::memcpy(T1, T2, sizeof T1);
    }
  }
  if (util2_dot(T1, A) < 0.9999) {
    char text[160];
    std::snprintf(text, sizeof text, "%s : %4.3f %4.3f %4.3f", msg_text(10, 1), A[0], A[1], A[2]);
    msg_error(text);
  }
}

void kin_uvw_last(const float* position, float out[3]) {
  (void)position;
  std::memcpy(out, trajet_axes_derniers() + 6, 3 * sizeof(float));
}

void kin_linear_axes(const float p[3], float a[9]) {
  CN* m = mach_cn_current();
  a[0] = a[1] = a[2] = 0;
  kin_chain_eval(m, KIN_RELATIVE, a);
  float Rh[9], Oh[3], Rt[9], Ot[3], g[3], rg[3], t0[3], q[3];
  kin_tete_frame(m, Rh, Oh);
  kin_gauge(m, g);
  util2_mxv(Rh, g, rg);
  util2_vsub(rg, Oh, t0);
  kin_table_frame(m, 0, -1, Rt, Ot);
  util2_mxv(Rt, p, q);
  util2_vadd(q, Ot, q);
  util2_vsub(t0, q, q);
  kin_oblique_solve(m, q, a);
}

void kin_pos_to_axes(const float* position, int n, float axes[9]) {
  CN* m = mach_cn_current();
  if (!m || (m->type != 1 && m->type != 2)) return;
  if (n > 3) {
    kin_inverse_5x(position + 3, axes + 3);
    kin_uvw_last(position, axes + 6);
  }
  kin_linear_axes(position, axes);
}

float kin_rotary_unwind(int axis, int sense, float previous, float value) {
  AXE* a = mach_axis_axe(mach_cn_current(), axis);
  if (!a || a->wrap != 1) return value;
  float d = std::fabs(value) - previous;
  if (!std::isfinite(d)) return value;
  // Whole turns first: the loops then run at most twice.
  if (std::fabs(d) > 720) d = std::fmod(d, 360.0f);
  while (d < -0.0001f) d += 360;
  while (d > 360) d -= 360;
  if (sense < 0) d -= 360;
  return previous + d;
}

float kin_rotary_word(int axis, int sense, float previous, float value, int incremental) {
  return incremental ? value : kin_rotary_unwind(axis, sense, previous, value);
}
