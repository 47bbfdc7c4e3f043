// Conversions between machine axis values and part values: oblique axes,
// tool length, work offsets, table RTCP, ISO datum, TRANS, polar mode, ZROT
// and unit conversion, in that order and back.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/util2_geom.h"
#include "base/util2_vec.h"
#include "kernel/machine/kin.h"
#include "kernel/machine/kin_internal.h"
#include "kernel/machine/mach.h"

namespace {

const double kPi = 3.141592653589793;

void turn_z(float v[3], float degrees) {
  if (degrees == 0) return;
  double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
  double x = v[0], y = v[1];
  v[0] = (float)(c * x - s * y);
  v[1] = (float)(s * x + c * y);
}

// The inverse of the last datum rotation: a program keeps one datum for
// many blocks, and the inverse is a function of the nine values alone.
struct DatumInverse {
  bool valid = false;
  float rotation[9];
  float inverse[9];
  int status = 1;
  bool unit = false;  // the inverse is 1 on the diagonal, zeros elsewhere
};
DatumInverse g_datum;

// Nine floats as bits, as memcmp compares them, without a call.
bool same9(const float* a, const float* b) { return kin_same_bits<9>(a, b); }

// Whether every conversion factor is 1, which leaves every value as it is.
bool unit_factors(const float* c) {
  static const float ones[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  return kin_same_bits<9>(c, ones);
}

// 1 on the diagonal and zeros of either sign elsewhere, to the bit.
bool unit_matrix(const float R[9]) {
  uint32_t b[9], d = 0;
  std::memcpy(b, R, sizeof b);
  for (int i = 0; i < 9; i++) d |= i % 4 == 0 ? b[i] ^ 0x3f800000u : b[i] & 0x7fffffffu;
  return d == 0;
}

// p = Ri^-1 (p - ti); a datum without inverse only translates.
void datum_inverse(const float datum[12], float p[3]) {
  float d[3];
  kin_sub3(datum + 9, p, d);
  if (!g_datum.valid || !same9(g_datum.rotation, datum)) {
    std::memcpy(g_datum.rotation, datum, sizeof g_datum.rotation);
    g_datum.status = util2_minv(datum, g_datum.inverse);
    g_datum.unit = g_datum.status == 0 && unit_matrix(g_datum.inverse);
    g_datum.valid = true;
  }
  if (g_datum.status == 0 && !(g_datum.unit && kin_plain_coordinates(d) && kin_memo_on())) kin_mxv3(g_datum.inverse, d, p);
  else std::memcpy(p, d, sizeof d);
}

// The offsets as mach_origine_get finds them, the machine's state looked up
// once for both: every transform of a block adds them.
void add_offsets(CN* m, const ETAT* s, float v[9], float sign) {
  const ETAT* e = m ? mach_etat_of_cn(m) : nullptr;
  if (!e) return;
  const int n = (int)e->origines.size();
  for (int ofs : {s->bloc_ofstno1, s->bloc_ofstno2})
    if (ofs >= 0 && ofs < n) {
      const ORIGINE* o = &e->origines[(size_t)ofs];
      for (int i = 0; i < 9; i++) v[i] += sign * o->offsets[i];
    }
}

}  // namespace

float kin_fold(float d, int inclusive) {
  if (!std::isfinite(d)) return d;
  // Whole turns first, so that the loops below run at most twice.
  if (std::fabs(d) > 720) d = std::fmod(d, 360.0f);
  if (inclusive) {
    while (d >= 180) d -= 360;
    while (d <= -180) d += 360;
  } else {
    while (d > 180) d -= 360;
    while (d < -180) d += 360;
  }
  return d;
}

void kin_polar(int direction, const ETAT* s, float v[9]) {
  int i, j;
  switch (s->POLAIRE.mode) {
    case 1: i = 1, j = 2; break;
    case 2: i = 2, j = 0; break;
    case 3: i = 0, j = 1; break;
    default: return;
  }
  int k = s->POLAIRE.axe - 1;
  if (k < 0 || k > 8) return;
  if (direction) {
    v[k] = 0;
    return;
  }
  double r = std::sqrt((double)v[j] * v[j] + (double)v[i] * v[i]);
  float ref = s->xyzabc1[k];
  if (r > 0.0001 && r > s->POLAIRE.dist) {
    float angle = (float)(std::atan2((double)v[j], (double)v[i]) * 180 / kPi) + s->POLAIRE.org;
    v[k] = ref + kin_fold(angle - ref, 0);
  } else {
    // At the pole no angle is defined: the axis stays where the move starts.
    v[k] = ref;
  }
}

namespace {

void mach_to_part(CN* m, const ETAT* s, const float v[9], float out[9], bool place) {
  float p[9];
  std::memcpy(p, v, sizeof p);
  kin_oblique_sum(m, p, p);
  if (place) kin_chain_eval(m, KIN_RELATIVE, p);
  if (s->bloc_length) {
    float l[3];
    kin_tool_vector(m, s, l);
    kin_sub3(l, p, p);
  }
  add_offsets(m, s, p, -1);
  if (s->bloc_rtcp1) {
    float R[9], t[3], d[3];
    kin_table_rtcp(m, s, R, t);
    util2_vsub(t, p, d);
    kin_mtxv(R, d, p);
  }
  datum_inverse(s->ISO_DATUM, p);
  if (s->bloc_trans)
    for (int i = 0; i < 9; i++) p[i] -= s->TRANS[i];
  if (s->POLAIRE.mode) kin_polar(1, s, p);
  turn_z(p, -s->ZROT);
  // A conversion factor of 0 would lose the value: it is left as it is.
  if (!unit_factors(s->convert))
    for (int i = 0; i < 9; i++)
      if (s->convert[i] != 0) p[i] /= s->convert[i];
  std::memcpy(out, p, sizeof p);
}

}  // namespace

void kin_mach_to_part(CN* m, const ETAT* s, const float v[9], float out[9]) {
  mach_to_part(m, s, v, out, true);
}

void kin_mach_to_part_values(CN* m, const ETAT* s, const float v[9], float out[9], int pure) {
  // The values read the frames only through the two RTCPs; without them the
  // evaluation is kept only when the next one would not place every frame again.
  bool place = s->bloc_rtcp || s->bloc_rtcp1 || !(pure < 0 ? kin_chain_pure(m) : pure != 0);
  mach_to_part(m, s, v, out, place);
}

namespace {

// place: evaluate the chain at the axes; links: when not placed, bring the
// table links up to date as the evaluation would.
void part_to_mach(CN* m, const ETAT* s, const float p[9], float out[9], bool place, bool links = true) {
  float v[9];
  for (int i = 0; i < 9; i++) v[i] = p[i] * s->convert[i];
  turn_z(v, s->ZROT);
  if (s->POLAIRE.mode) kin_polar(0, s, v);
  if (s->bloc_trans)
    for (int i = 0; i < 9; i++) v[i] += s->TRANS[i];
  float q[3];
  kin_mxv3(s->ISO_DATUM, v, q);
  kin_add3(q, s->ISO_DATUM + 9, v);
  if (s->bloc_rtcp1) {
    kin_chain_eval(m, KIN_RELATIVE, v);
    float R[9], t[3];
    kin_table_rtcp(m, s, R, t);
    util2_mxv(R, v, q);
    util2_vadd(q, t, v);
  }
  add_offsets(m, s, v, 1);
  // Not placed, the table links are still brought up to date as the
  // evaluation would: whatever reads them meanwhile reads the same.
  if (place) kin_chain_eval(m, KIN_RELATIVE, v);
  else if (links) mach_table_links(m);
  if (s->bloc_length) {
    float l[3];
    kin_tool_vector(m, s, l);
    kin_add3(v, l, v);
  }
  kin_oblique_solve(m, v, v);
  std::memcpy(out, v, sizeof v);
}

}  // namespace

void kin_part_to_mach(CN* m, const ETAT* s, const float p[9], float out[9]) { part_to_mach(m, s, p, out, true); }

void kin_part_to_mach_values(CN* m, const ETAT* s, const float p[9], float out[9], int pure, bool links_next) {
  // The values read the frames of the last evaluation only through the
  // tool vector with RTCP (the table RTCP evaluates on its own first).
  bool place = s->bloc_rtcp || !(pure < 0 ? kin_chain_pure(m) : pure != 0);
  part_to_mach(m, s, p, out, place, !links_next);
}

void kin_part_to_iso(CN* m, const ETAT* s, const float a[9], const float w[3], float u[3]) {
  float r[3];
  for (int i = 0; i < 3; i++) r[i] = w[i] * s->convert[i];
  turn_z(r, s->ZROT);
  util2_mxv(s->ISO_DATUM, r, r);
  if (s->bloc_rtcp1) {
    kin_chain_eval(m, KIN_RELATIVE, a);
    float R[9], t[3];
    kin_table_rtcp(m, s, R, t);
    util2_mxv(R, r, r);
  }
  std::memcpy(u, r, sizeof r);
}
