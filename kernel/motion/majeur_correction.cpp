// Cutter radius compensation: the offset of each new line or arc in the
// working plane, and the corner with the element before it (intersection,
// extension, rounding arc), which corrects what was already recorded.
#include <cmath>
#include <cstring>

#include "base/msg.h"
#include "base/util2_geom.h"
#include "base/util2_vec.h"
#include "kernel/machine/kin.h"
#include "kernel/machine/mach.h"
#include "kernel/motion/majeur.h"
#include "kernel/motion/majeur_motion.h"
#include "kernel/record/trajet.h"

// Offsets each new line or arc by the cutter radius and settles the corner it makes with the
// element before it. majeur_compensation puts the new offset in e->pqr, compares the new direction
// with the element kept in this memory, then cuts, extends or rounds the corner by changing or
// adding to the recorded trajectory. majeur_memo_correction fills the memory for the next corner,
// so it belongs after an element is recorded and before the next one is compensated.
MAJEUR_CORRECTION majeur_correction_memo;

namespace {

constexpr double kDeg = M_PI / 180.0;

// A null source clears the six floats, so a memory filled without a circle keeps nothing of the
// previous one.
void copy6(float dst[6], const float* src) {
  if (src) std::memcpy(dst, src, 6 * sizeof(float));
  else std::memset(dst, 0, 6 * sizeof(float));
}

// v without its component along the unit n.
void in_plane(const float n[3], const float v[3], float out[3]) { util2_vreject(n, v, out); }

// The offset element of the new move or of the memory: a line (two points)
// or a circle (centre, radius) with its tangent line at the corner.
struct Element {
  int kind = 1;
  float line[6] = {};
  float centre[3] = {};
  float radius = 0;
};

// Circles meeting in the plane of axes i and j: coordinates carried to the
// XY plane and back, the height being that of the second centre.
int circles_in_plane(const float c1[3], float r1, const float c2[3], float r2, float out[6]) {
  int i, j, k, sens;
  majeur_plan_axes(&i, &j, &k, &sens);
  // Both centres get the second one's height, which makes the problem flat. In plane 2 (i=2, j=0,
  // k=1) the flat x is Z and the flat y is X.
  float a[3] = {c1[i], c1[j], c2[k]}, b[3] = {c2[i], c2[j], c2[k]}, m[6];
  int st = util2_circles2d(a, r1, b, r2, m);
  if (st != 0) return st;
  for (int p = 0; p < 2; p++) {
    out[3 * p + i] = m[3 * p];
    out[3 * p + j] = m[3 * p + 1];
    out[3 * p + k] = c2[k];
  }
  return 0;
}

}  // namespace

// A circle wins over an end point: kind is 2, else 1, and 0 with neither, which makes the next
// compensation skip its corner.
void majeur_memo_correction(const ETAT* e, const float* start, const float* end, const float* circle) {
  MAJEUR_CORRECTION& m = majeur_correction_memo;
  m.kind = circle ? 2 : end ? 1 : 0;
  m.radius = e && e->CUTCOM.on == 1 ? e->CUTCOM.val : 0.0f;
  copy6(m.start, start);
  copy6(m.end, end);
  copy6(m.circle, circle);
  // trajet_corriger_arc later finds the arc by this link, so the element must already be recorded
  // here.
  m.link = (int32_t)trajet_dernier_lien();
}

// Turning the normal for mode 2, instead of negating the radius, changes the side of the offset
// and of the corner test together.
void majeur_normale_correction(CN* cn, ETAT* e, const float axes[9], float normal[3], float* radius) {
  int i, j, k, sens;
  majeur_plan_axes(&i, &j, &k, &sens);
  float n[3];
  util2_axis(sens * (k + 1), n);
  if (e && e->CUTCOM.mode == 2) util2_vscale(n, -1.0f, n);
  float iso[3];
  kin_part_to_iso(cn, e, axes, n, iso);
  kin_table_vector(cn, iso, axes, normal);
  *radius = e && e->CUTCOM.on == 1 ? e->CUTCOM.val : 0.0f;
}

void majeur_compensation(int mode, CN* cn, ETAT* e, const float last_axes[9], const float circle[7]) {
  if (!cn || !e) return;
  const float min_len = cn->compensation[5];
  float p0[9], axes[9], n[3], R = 0;
  std::memcpy(p0, trajet_position_derniere(), sizeof p0);
  std::memcpy(axes, last_axes, sizeof axes);
  majeur_normale_correction(cn, e, axes, n, &R);
  const float* last_offset = trajet_decalage_dernier();
  float o_last[3] = {last_offset[0], last_offset[1], last_offset[2]};

  Element cur;
  float d[3];
  if (mode == 1) {
    float v[3];
    util2_vsub(p0, e->pts, v);
    in_plane(n, v, d);
    // A move almost along the normal, such as a plunge, has no direction in the plane: it keeps
    // the last offset and makes no corner.
    if (util2_vlen(d) <= min_len) {
      std::memcpy(e->pqr, o_last, sizeof o_last);
      return;
    }
    util2_normalize(d, 1e-4f);
    float nd[3];
    util2_cross(n, d, nd);
    util2_vscale(nd, R, e->pqr);
    util2_vadd(p0, e->pqr, cur.line);
    util2_vadd(e->pts, e->pqr, cur.line + 3);
  } else {
    if (e->CUTCOM.on == 2) msg_error(msg_text(3, 26));
    const float* c = circle;
    float u[3], w[3];
    util2_vsub(c, p0, w);
    in_plane(n, w, u);
    util2_normalize(u, 1e-4f);
    util2_cross(c + 3, u, d);
    // The offset runs along the arc's radius. With radius 20 and R 5, an axis along n gives s = -5
    // and a corrected radius of 15; an opposite axis gives 25.
    float s = -R * (float)util2_dot(n, c + 3);
    util2_vscale(u, s, e->pqr);
    cur.kind = 2;
    util2_vcopy(c, cur.centre);
    cur.radius = c[6] + s;
    if (cur.radius < -min_len) msg_error(msg_fmt_float(3, 28, c[6]));
    util2_vadd(p0, e->pqr, cur.line);
    util2_vadd(cur.line, d, cur.line + 3);
  }

  const MAJEUR_CORRECTION& m = majeur_correction_memo;
  // With on at 2 the radius is 0, so the offset just computed brings the path back to the
  // programmed point, without a corner.
  if (e->CUTCOM.on == 2 || (m.kind != 1 && m.kind != 2)) return;
  Element prev;
  float p[3];
  if (m.kind == 1) {
    float v[3];
    util2_vsub(m.start, m.end, v);
    in_plane(n, v, p);
    if (util2_vlen(p) <= min_len) return;
    util2_normalize(p, 1e-4f);
    float np[3];
    util2_cross(n, p, np);
    // The remembered radius is used, not R, because CUTCOM may have changed between the two
    // elements.
    util2_vaxpy(m.start, np, m.radius, prev.line);
    util2_vaxpy(m.end, np, m.radius, prev.line + 3);
  } else {
    float r2[3], t[3];
    util2_vsub(m.circle, m.end, r2);
    util2_cross(m.circle + 3, r2, t);
    in_plane(n, t, p);
    if (util2_normalize(p, 1e-4f) != 0) return;
    prev.kind = 2;
    util2_vcopy(m.circle, prev.centre);
    // The memory holds the circle's centre and axis only; its radius is the distance from centre
    // to end point, corrected as for the new arc.
    prev.radius = util2_vlen(r2) - (float)util2_dot(m.circle + 3, n) * m.radius;
    util2_vadd(m.end, o_last, prev.line);
    util2_vadd(prev.line, p, prev.line + 3);
  }
  double c = util2_dot(p, d);
  // c is the cosine of the turn, so a larger c is a smaller angle: a turn below compensation[0]
  // degrees counts as tangent and is left alone.
  if (c > std::cos(cn->compensation[0] * kDeg)) return;
  float dxp[3];
  util2_cross(d, p, dxp);
  double t = util2_dot(dxp, n);
  // Negative t is a turn towards the offset side, where the offset elements cross and must be cut
  // back; otherwise they leave a gap to fill.
  if (t < 0) {
    if (c < std::cos(cn->compensation[4] * kDeg)) {
      msg_error(msg_text(3, 27));
      return;
    }
    float x[6];
    if (prev.kind == 1 && cur.kind == 1) {
      if (util2_lines_meet(prev.line, cur.line, x) != 0) return;
      float off[3];
      util2_vsub(p0, x, off);
      trajet_decalage_changer(off);
    } else if (prev.kind == 2 && cur.kind == 1) {
      if (util2_line_sphere(cur.line, prev.centre, prev.radius, 1e-4f, x) != 0) return;
      float w[3];
      util2_vsub(prev.centre, p0, w);
      // The line meets the circle twice; the sign of w along d tells on which side of the centre
      // the corner lies, and so which point to take.
      trajet_corriger_arc(m.link, util2_dot(w, d) > 0 ? x : x + 3);
    } else if (prev.kind == 1 && cur.kind == 2) {
      if (util2_line_sphere(prev.line, cur.centre, cur.radius, 1e-4f, x) != 0) return;
      float w[3], off[3];
      util2_vsub(cur.centre, p0, w);
      util2_vsub(p0, util2_dot(w, p) > 0 ? x : x + 3, off);
      trajet_decalage_changer(off);
    } else {
      if (circles_in_plane(prev.centre, prev.radius, cur.centre, cur.radius, x) != 0) return;
      float cc[3], x1[3], pc[3], a1[3], a2[3];
      util2_vsub(cur.centre, prev.centre, cc);
      util2_vsub(cur.centre, x, x1);
      util2_vsub(cur.centre, p0, pc);
      util2_cross(cc, x1, a1);
      util2_cross(cc, pc, a2);
      // Of the two crossings, the one on the same side of the line through the centres as p0 is
      // kept.
      trajet_corriger_arc(m.link, util2_dot(a1, a2) > 0 ? x : x + 3);
    }
  } else {
    if (c < std::cos(cn->compensation[3] * kDeg)) {
      msg_error(msg_text(3, 27));
      return;
    }
    float limit = prev.kind == cur.kind ? cn->compensation[1] : cn->compensation[2];
    float last_axes_copy[9];
    std::memcpy(last_axes_copy, trajet_axes_derniers(), sizeof last_axes_copy);
    // With a limit of 90, a turn of 120 degrees (c = -0.5) gets a rounding arc about p0, and one
    // of 60 (c = 0.5) is extended to where the tangent lines meet.
    if (c <= std::cos(limit * kDeg)) {
      trajet_cercle(p0, o_last, last_axes_copy, n, p, d);
    } else {
      float x[6];
      if (util2_lines_meet(prev.line, cur.line, x) != 0) return;
      float off[3];
      util2_vsub(p0, x, off);
      // A line can simply end further on, but an arc cannot be stretched along its tangent, so a
      // step to the meeting point is added.
      if (prev.kind == 1) trajet_decalage_changer(off);
      else trajet_pas(e->move, p0, off, last_axes_copy);
    }
  }
  if (trajet_verifier_dernier()) msg_error(msg_text(3, 29));
}
