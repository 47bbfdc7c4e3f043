// The macro functions that convert between machine axes, part values and
// tool positions with the kinematics of the current machine.
#include <cstring>

#include "kernel/expr/expr_func.h"
#include "kernel/expr/expr_func_kin.h"
#include "kernel/machine/kin.h"
#include "kernel/machine/mach.h"

void expr_kin_vector(int code, const float args[3], float out[3]) {
  out[0] = out[1] = out[2] = 0.0f;
  CN* m = mach_cn_current();
  ETAT* e = mach_etat_current();
  if (!m || !e) return;
  float v[9], r[9];
  // The cases below overwrite parts of v, so they work on a copy and e->xyzabc keeps its values.
  std::memcpy(v, e->xyzabc, sizeof v);
  switch (code) {
    case EXPR_FN_ABC: {
      float abc[6] = {0, 0, 0, 0, 0, 0};
      // ABC depends on args alone, yet the test above still gives zeros without a current machine
      // and state. Only the first three of the six results are handed out.
      kin_inverse_5x(args, abc);
      std::memcpy(out, abc, 3 * sizeof(float));
      return;
    }
    case EXPR_FN_XYZM:
    case EXPR_FN_ABCM: {
      int at = code == EXPR_FN_XYZM ? 0 : 3;
      float p[9];
      // The present axis values are turned into part values, args replace one group of three, and
      // the whole set is turned back. The group not given thus keeps its present part values,
      // which matters because the kinematics take all of them together.
      kin_mach_to_part(m, e, v, p);
      std::memcpy(p + at, args, 3 * sizeof(float));
      kin_part_to_mach(m, e, p, r);
      std::memcpy(out, r + at, 3 * sizeof(float));
      return;
    }
    case EXPR_FN_XYZL:
    case EXPR_FN_ABCL: {
      int at = code == EXPR_FN_XYZL ? 0 : 3;
      // Here args are machine values, so they replace their group before the single conversion to
      // part values.
      std::memcpy(v + at, args, 3 * sizeof(float));
      kin_mach_to_part(m, e, v, r);
      std::memcpy(out, r + at, 3 * sizeof(float));
      return;
    }
    case EXPR_FN_PTS:
      std::memcpy(v, args, 3 * sizeof(float));
      kin_axes_to_pts(v, r);
      std::memcpy(out, r, 3 * sizeof(float));
      return;
    case EXPR_FN_IJK:
      std::memcpy(v + 3, args, 3 * sizeof(float));
      kin_axes_to_axis(v, r);
      std::memcpy(out, r, 3 * sizeof(float));
      return;
    default:
      return;
  }
}

void expr_kin_plan(const float angles[3], float out[9]) {
  // The angles belong in places 3 to 5 of the six values; the three linear places stay zero.
  const float values[6] = {0, 0, 0, angles[0], angles[1], angles[2]};
  kin_rot_from_angles(values, out);
}
