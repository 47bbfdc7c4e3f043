// Inverse kinematics: the rotary axes that orient the tool along an axis
// (both solutions of a two-rotary machine and the choice between them), the
// linear axes that bring the tip to a point, and the unwinding of
// modulo-360 axes.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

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

void to_d(const float v[3], double out[3]) {
  for (int k = 0; k < 3; k++) out[k] = v[k];
}

// A direction of the machine in double, made a unit vector again: the
// float components of a tilted axis are not quite one.
void unit_d(const float v[3], double out[3]) {
  to_d(v, out);
  util2_normalize_d(out, 1e-12);
}

void turn(const double axis[3], double degrees, const double in[3], double out[3]) {
  double v[3] = {in[0], in[1], in[2]};
  util2_rotate_vec_d(axis, degrees * kPi / 180, v);
  std::memcpy(out, v, sizeof v);
}

// kin_fold in double: the angles keep their precision until they are stored.
double fold(double d, int inclusive) {
  if (!std::isfinite(d)) return d;
  if (std::fabs(d) > 720) d = std::fmod(d, 360.0);
  if (inclusive) {
    while (d >= 180) d -= 360;
    while (d <= -180) d += 360;
  } else {
    while (d > 180) d -= 360;
    while (d < -180) d += 360;
  }
  return d;
}

// E1 step for one solution: the E1 value that turns T as near to A as it
// can, T turned with it.
double solve_e1(const AXE* e1, const double A[3], double T[3], float le1, int inclusive) {
  double E[3], W[3], V[3];
  unit_d(e1->direction, E);
  util2_vreject_d(E, T, W);
  if (util2_normalize_d(W, 0.0001)) return le1;
  util2_cross_d(E, W, V);
  double y = util2_dot_d(A, V), x = util2_dot_d(A, W);
  double psi = std::fabs(x) <= 0.0001 && std::fabs(y) <= 0.0001 ? 0.0 : std::atan2(y, x);
  double deg = psi * 180 / kPi;
  turn(E, deg, T, T);
  return le1 + fold(deg - le1, inclusive);
}

}  // namespace

void kin_inverse_5x(const float A_in[3], float S1_out[6]) {
  CN* m = mach_cn_current();
  if (!m) return;
  int n = m->chain_count;
  AXE* e1 = n >= 2 ? rotary_of_chain(m, n - 2) : rotary_of_chain(m, 0);
  AXE* e2 = n >= 2 ? rotary_of_chain(m, n - 1) : nullptr;
  if (!e1) return;
  const float* L = trajet_axes_derniers();
  // In double throughout, the target made a unit vector: near the reference
  // axis an angle taken from a cosine near 1 loses half its digits.
  double A[3], S1[6], S2[6], T0[3], T1[3], T2[3];
  unit_d(A_in, A);
  for (int k = 0; k < 6; k++) S1[k] = S1_out[k];
  std::memcpy(S2, S1, sizeof S2);
  float t0[3];
  mach_tool_axis_ref(m, t0);
  unit_d(t0, T0);
  std::memcpy(T1, T0, sizeof T1);
  std::memcpy(T2, T0, sizeof T2);
  if (e2) {
    int k2 = e2->axis - 3;
    float le2 = L[e2->axis];
    double D2[3], D1[3], N[3];
    unit_d(e2->direction, D2);
    unit_d(e1->direction, D1);
    util2_cross_d(D2, D1, N);
    double sinE = util2_vlen_d(N);
    double P[3], d[3], ND[3];
    util2_vscale_d(D2, util2_dot_d(T0, D2), P);
    util2_vsub_d(P, T0, d);
    double r = util2_vlen_d(d);
    double a = util2_dot_d(D1, A), c = util2_dot_d(D1, P);
    double den = sinE * r;
    if (den > 0.0001) {
      // E1 . (T0 turned by t about E2) = c + alpha cos t + beta sin t: the
      // angles from two-argument arc tangents, never from an arc cosine.
      util2_cross_d(D2, T0, ND);
      double alpha = util2_dot_d(D1, d), beta = util2_dot_d(D1, ND);
      double R = std::hypot(alpha, beta), x = a - c;
      double across = (R - x) * (R + x);
      double theta = std::atan2(across > 0 ? std::sqrt(across) : 0.0, x) * 180 / kPi;
      double phi = std::atan2(beta, alpha) * 180 / kPi;
      double s = e2->sens >= 0 ? 1.0 : -1.0;
      S1[k2] = le2 + fold(s * theta + phi - le2, 1);
      S2[k2] = le2 + fold(-s * theta + phi - le2, 1);
      if (std::fabs(S2[k2] - le2) < std::fabs(S1[k2] - le2) - 0.0001) std::swap(S1[k2], S2[k2]);
    }
    turn(D2, S1[k2], T0, T1);
    turn(D2, S2[k2], T0, T2);
  }
  int k1 = e1->axis - 3;
  float le1 = L[e1->axis];
  S1[k1] = solve_e1(e1, A, T1, le1, 1);
  if (m->modeoptimum != 0) {
    S2[k1] = solve_e1(e1, A, T2, le1, 0);
    bool second;
    if (m->modeoptimum == 1) {
      second = std::fabs(S2[k1] - le1) < std::fabs(S1[k1] - le1) - 0.0001;
    } else {
      double m1 = 0, m2 = 0;
      for (int i = 0; i < 3; i++) {
        m1 = std::fmax(m1, std::fabs(S1[i] - L[3 + i]));
        m2 = std::fmax(m2, std::fabs(S2[i] - L[3 + i]));
      }
      second = m2 < m1 - 0.0001;
    }
    if (second) {
      std::memcpy(S1, S2, sizeof S2);
      std::memcpy(T1, T2, sizeof T1);
    }
  }
  for (int k = 0; k < 6; k++) S1_out[k] = (float)S1[k];
  if (util2_dot_d(T1, A) < 0.9999) {
    char text[160];
    std::snprintf(text, sizeof text, "%s : %4.3f %4.3f %4.3f", msg_text(10, 1), A_in[0], A_in[1], A_in[2]);
    msg_error(text);
  }
}

void kin_uvw_last(const float* position, float out[3]) {
  (void)position;
  std::memcpy(out, trajet_axes_derniers() + 6, 3 * sizeof(float));
}

namespace {

// The last linear frame with the head axis of its placement, for the name
// of the placement it was read from, the head and table elements and the
// tool's gauge: a 3-axis GOTO after another finds the same placement, and
// the frame follows from those alone (what the placement left on the
// elements, and the gauge), so it is not read again.
struct LinearMemo {
  uint64_t placement = 0;  // 0: nothing kept
  int head = -1, table = -1;
  float gauge[3];
  KIN_LINEAR_FRAME frame;
  bool axis_kept = false;
  float axis[6];
};
LinearMemo g_linear;

bool same_bits3(const float* a, const float* b) { return std::memcmp(a, b, 3 * sizeof(float)) == 0; }

// The indices of the elements mach_tete_table_axes gives, -1 for none,
// read in place: every move asks.
inline void head_table_index(CN* m, const ETAT* e, int* head, int* table) {
  *head = *table = -1;
  if (!e) return;
  const int h = e->head, t = e->table, n = (int)m->axes.size();
  if (h >= 0 && h < (int)m->etat.tetes.size()) {
    const int i = m->etat.tetes[(size_t)h].element;
    if (i >= 0 && i < n) *head = i;
  }
  if (t >= 0 && t < (int)m->etat.tables.size()) {
    const int i = m->etat.tables[(size_t)t].element;
    if (i >= 0 && i < n) *table = i;
  }
}

// kin_linear_frame of m, the current machine; true when the chain's frames
// are then those that kin_axes_to_axis reads at the same rotaries. kept,
// when given, gets the memo that holds the frame, null when none does.
bool linear_frame(CN* m, const float a[9], KIN_LINEAR_FRAME* f, LinearMemo** kept = nullptr) {
  float z[9];
  std::memcpy(z, a, sizeof z);
  z[0] = z[1] = z[2] = 0;
  uint64_t placement = 0;
  // The state and the running channel looked up once for the links, the
  // gauge and the elements (every move asks).
  PROG* running = m ? mach_prog_running(m) : nullptr;
  ETAT* e = m ? (running ? &running->run : &m->etat) : nullptr;
  bool placed = false;
  float g[3] = {0, 0, 0};
  if (m) {
    placed = kin_chain_eval_placed_of(m, e, running, KIN_RELATIVE, z, &placement);
    kin_gauge_of(m, e, running, g);
  }
  if (kept) *kept = nullptr;
  int head = -1, table = -1;
  if (placement) {
    head_table_index(m, e, &head, &table);
    // The root's frame is its own, which the placement's name does not cover.
    if (head == 0 || table == 0) placement = 0;
  }
  LinearMemo& k = g_linear;
  if (placement && k.placement == placement && k.head == head && k.table == table && same_bits3(k.gauge, g)) {
    *f = k.frame;
    if (kept) *kept = &k;
    return placed;
  }
  float Rh[9], Oh[3], rg[3];
  kin_tete_frame(m, Rh, Oh);
  util2_mxv(Rh, g, rg);
  util2_vsub(rg, Oh, f->t0);
  kin_table_frame(m, 0, -1, f->Rt, f->Ot);
  // Without a name nothing is kept, and what is kept stays: it still
  // holds for its own name.
  if (placement) {
    k.placement = placement;
    k.head = head;
    k.table = table;
    std::memcpy(k.gauge, g, sizeof k.gauge);
    k.frame = *f;
    k.axis_kept = false;
    if (kept) *kept = &k;
  }
  return placed;
}

}  // namespace

void kin_linear_frame(const float a[9], KIN_LINEAR_FRAME* f) { linear_frame(mach_cn_current(), a, f); }

void kin_linear_solve(const KIN_LINEAR_FRAME* f, const float p[3], float a[9]) {
  float q[3];
  util2_mxv(f->Rt, p, q);
  util2_vadd(q, f->Ot, q);
  util2_vsub(f->t0, q, q);
  kin_oblique_solve(mach_cn_current(), q, a);
}

namespace {

// kin_linear_solve_n on m, the current machine.
void linear_solve_n(CN* m, const KIN_LINEAR_FRAME* f, int n, const float* points, float* axes) {
  // util2_mxv, util2_vadd and util2_vsub written out: each value summed in
  // double in their order and rounded to a float where they round it.
  const float* R = f->Rt;
  for (int k = 0; k < n; k++) {
    const double x = points[3 * k], y = points[3 * k + 1], z = points[3 * k + 2];
    float q[3];
    for (int i = 0; i < 3; i++) {
      const float turned = (float)(R[3 * i] * x + R[3 * i + 1] * y + R[3 * i + 2] * z);
      const float placed = (float)((double)turned + (double)f->Ot[i]);
      q[i] = (float)((double)placed - (double)f->t0[i]);
    }
    std::memcpy(axes + 3 * k, q, sizeof q);
  }
  kin_oblique_solve_n(m, n, axes, axes);
}

}  // namespace

void kin_linear_solve_n(const KIN_LINEAR_FRAME* f, int n, const float* points, float* axes) {
  linear_solve_n(mach_cn_current(), f, n, points, axes);
}

void kin_linear_axes(const float p[3], float a[9]) {
  a[0] = a[1] = a[2] = 0;
  KIN_LINEAR_FRAME f;
  kin_linear_frame(a, &f);
  kin_linear_solve(&f, p, a);
}

int kin_pos_to_axes_linear() {
  CN* m = mach_cn_current();
  return m && (m->type == 1 || m->type == 2);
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

void kin_pos_to_axes_axis(const float* position, int n, float axes[9], float axis[6]) {
  CN* m = mach_cn_current();
  if (!m || (m->type != 1 && m->type != 2)) {
    kin_axes_to_axis(axes, axis);
    return;
  }
  if (n > 3) {
    kin_inverse_5x(position + 3, axes + 3);
    kin_uvw_last(position, axes + 6);
  }
  // The machine the frame and the solve are of, asked again after the
  // inverse, whose message could change it.
  CN* cur = n > 3 ? mach_cn_current() : m;
  axes[0] = axes[1] = axes[2] = 0;
  KIN_LINEAR_FRAME f;
  LinearMemo* kept = nullptr;
  bool placed = linear_frame(cur, axes, &f, &kept);
  // The solve written out, the same floats as kin_linear_solve.
  linear_solve_n(cur, &f, 1, position, axes);
  // The solve moves the linear axes alone, and nothing since the frame has
  // touched the chain: the frames the evaluation placed are the axis's, the
  // same as those of the kept frame when it holds.
  if (!placed) {
    kin_axes_to_axis(axes, axis);
  } else if (kept && kept->axis_kept) {
    std::memcpy(axis, kept->axis, sizeof kept->axis);
  } else {
    kin_head_axis_placed(m, axis);
    if (kept) {
      std::memcpy(kept->axis, axis, sizeof kept->axis);
      kept->axis_kept = true;
    }
  }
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
