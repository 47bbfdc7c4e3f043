// Where the decoder meets the kinematics. The kinematic transforms of the
// machine are not part of the kernel yet: until they are, part coordinates
// are the machine axes themselves (a machine without chain, offsets, tool
// length or frames), and the tool tip is the X, Y, Z axes.
#include <cmath>

#include "kernel/iso.h"
#include "kernel/mach.h"

void iso_kin_part(const float mach[9], float part[9]) {
  for (int k = 0; k < 9; k++) part[k] = mach[k];
}

void iso_kin_mach(const float part[9], float mach[9]) {
  for (int k = 0; k < 9; k++) mach[k] = part[k];
}

void iso_kin_tip(const float mach[9], float tip[3]) {
  for (int k = 0; k < 3; k++) tip[k] = mach[k];
}

void iso_kin_axis(const float mach[9], const float v[3], float out[3]) {
  (void)mach;
  for (int k = 0; k < 3; k++) out[k] = v[k];
}

// The magnitude of the word is the target angle of an axis that wraps at
// 360 degrees, the sign of the word the direction of turn.
float iso_kin_unwind(int axis, int sense, float previous, float value) {
  CN* cn = mach_cn_current();
  if (!cn || axis < 0 || axis >= 9) return value;
  int e = cn->axis_elem[axis];
  if (e < 0 || e >= (int)cn->axes.size() || cn->axes[(size_t)e].wrap != 1) return value;
  // Whole turns at once: a far value does not loop turn by turn.
  double d = (double)(value < 0 ? -value : value) - previous;
  if (d < -0.0001) d += 360.0 * std::ceil((-0.0001 - d) / 360.0);
  while (d < -0.0001) d += 360.0;
  if (d > 360.0) d -= 360.0 * std::ceil((d - 360.0) / 360.0);
  while (d > 360.0) d -= 360.0;
  if (sense < 0) d -= 360.0;
  return (float)(previous + d);
}
