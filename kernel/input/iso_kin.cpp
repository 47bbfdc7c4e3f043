// Where the decoder meets the kinematics of the current machine: the words of
// a tape are part values, the state holds machine axes.
#include <cstring>

#include "kernel/input/iso.h"
#include "kernel/machine/kin.h"
#include "kernel/machine/mach.h"

void iso_kin_part(const float mach[9], float part[9]) {
  CN* cn = mach_cn_current();
  ETAT* e = mach_etat_current();
  if (!cn || !e) {
    std::memmove(part, mach, 9 * sizeof(float));
    return;
  }
  kin_mach_to_part(cn, e, mach, part);
}

void iso_kin_mach(const float part[9], float mach[9]) {
  CN* cn = mach_cn_current();
  ETAT* e = mach_etat_current();
  if (!cn || !e) {
    std::memmove(mach, part, 9 * sizeof(float));
    return;
  }
  kin_part_to_mach(cn, e, part, mach);
}

void iso_kin_tip(const float mach[9], float tip[3]) {
  float pts[9];
  kin_axes_to_pts(mach, pts);
  std::memcpy(tip, pts, 3 * sizeof(float));
}

void iso_kin_axis(const float mach[9], const float v[3], float out[3]) {
  CN* cn = mach_cn_current();
  ETAT* e = mach_etat_current();
  if (!cn || !e) {
    std::memmove(out, v, 3 * sizeof(float));
    return;
  }
  float u[3];
  kin_part_to_iso(cn, e, mach, v, u);
  kin_table_vector(cn, u, mach, out);
}
