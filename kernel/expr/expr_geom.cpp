// Geometry definitions: P = POINT/..., L = LINE/..., C = CIRCLE/..., and the
// VECTOR, PLANE, CYLNDR and MATRIX words.
#include <cstring>

#include "base/msg.h"
#include "base/util2_vec.h"
#include "base/util_num.h"
#include "kernel/lang/action.h"
#include "kernel/expr/expr_assign.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/expr/var.h"
#include "kernel/expr/var_internal.h"
#include "kernel/lang/vocab.h"

namespace {

constexpr float DEG_TO_RAD = 0.017453292f;
constexpr float NORMAL_TOL = 0.0001f;

// Floats of the geometric variable whose index a slot carries.
const float* slot_geometry(VARTABLE* tab, const ACTIONSLOT& s) {
  // The slot carries the variable's index as a float in its first value, not the coordinates
  // themselves.
  if (s.count < 1 || !s.values) return nullptr;
  VARIABLE* v = var_entry_in(tab, util_trunc_int(s.values[0]));
  if (!v || !v->value) return nullptr;
  // Only these kinds store a plain float block. A VALUE, MATRIX or STRING points at a struct, so
  // reading its value as floats would give nonsense.
  switch (v->kind) {
    case VAR_POINT:
    case VAR_LINE:
    case VAR_CIRCLE:
    case VAR_CYLNDR:
    case VAR_VECTOR:
    case VAR_PLANE:
      return (const float*)v->value;
    default:
      return nullptr;
  }
}

// A slot can have a count but no array; it then counts as empty, so loops over its values do not
// touch a null pointer.
int slot_values(const ACTIONSLOT& s) { return s.values ? s.count : 0; }

// Copies at most n of the slot's values into out.
void copy_values(const ACTIONSLOT& s, float* out, int n) {
  int c = slot_values(s);
  for (int k = 0; k < c && k < n; k++) out[k] = s.values[k];
}

// The result of the count check is dropped on purpose of the callers here: after the message the
// definition goes on, and missing values keep their defaults.
void check(const ACTIONSLOT& s, int expected) {
  expr_check_count(s.minor_name ? s.minor_name : "", s.count, expected);
}

void report_target(VARTABLE* tab, int msg, const ACTION* def) {
  var_report(msg, var_display_name(tab, def->text).c_str());
}

// Value slots are copied in order over the same three floats, so a later slot wins. Coordinates
// that are not given stay zero.
VARIABLE* def_point_or_vector(VARTABLE* tab, ACTION* def, uint32_t kind) {
  float p[3] = {0, 0, 0};
  for (int k = 0; k < def->slot_count; k++) {
    const ACTIONSLOT& s = def->slots[k];
    if (!s.present || s.minor_code != MINOR_VALUE) continue;
    check(s, s.maximum);
    copy_values(s, p, 3);
  }
  return kind == VAR_VECTOR ? var_new_vector(tab, def->text, p) : var_new_point(tab, def->text, p);
}

}  // namespace

// Only too few values are an error; a surplus passes and returns 0.
int expr_check_count(const char* slot_name, int count, int expected) {
  if (count >= expected) return 0;
  msg_error(msg_fmt_str(5, 29, slot_name ? slot_name : ""));
  return 1;
}

VARIABLE* expr_def_point(VARTABLE* tab, ACTION* def) { return def_point_or_vector(tab, def, VAR_POINT); }
VARIABLE* expr_def_vector(VARTABLE* tab, ACTION* def) { return def_point_or_vector(tab, def, VAR_VECTOR); }

VARIABLE* expr_def_line(VARTABLE* tab, ACTION* def) {
  float l[6] = {0, 0, 0, 0, 0, 0};
  int total = 0;
  auto append = [&](float f) {
    // The total goes on counting after the array is full, so a definition with too many values is
    // noticed below. Three points give 9, of which only the first 6 floats are stored.
    if (total < 6) l[total] = f;
    total++;
  };
  for (int k = 0; k < def->slot_count; k++) {
    const ACTIONSLOT& s = def->slots[k];
    if (!s.present) continue;
    if (s.minor_code == MINOR_VALUE) {
      check(s, 3);
      for (int n = 0; n < slot_values(s); n++) append(s.values[n]);
    } else if (s.minor_code == MINOR_POINT) {
      const float* p = slot_geometry(tab, s);
      // A slot that names no geometric variable adds nothing, so the total falls short and message
      // 23 follows.
      if (!p) continue;
      for (int n = 0; n < 3; n++) append(p[n]);
    }
  }
  // The message does not stop the definition: the line is still made from what was read, with
  // zeros for the rest.
  if (total != 6) report_target(tab, 23, def);
  return var_new_line(tab, def->text, l);
}

VARIABLE* expr_def_circle(VARTABLE* tab, ACTION* def) {
  // The last three floats are the axis. No slot changes them, so the circle is made with the axis
  // 0, 0, 1.
  float c[6] = {0, 0, 0, 0, 0, 1};
  float radius = 0;
  int counter = 0;
  for (int k = 0; k < def->slot_count; k++) {
    const ACTIONSLOT& s = def->slots[k];
    if (!s.present) continue;
    if (s.minor_code == MINOR_VALUE) {
      check(s, s.maximum);
      copy_values(s, c, 3);
      if (slot_values(s) >= 4) radius = s.values[3];
      // The counter must end at 4, three for the centre and one for the radius. Four plain values
      // give 4, and so does a centre or a point (3) with a radius (1); a centre alone stops at 3
      // and is reported.
      counter += slot_values(s);
    } else if (s.minor_code == MINOR_CENTER) {
      check(s, s.maximum);
      copy_values(s, c, 3);
      counter += 3;
    } else if (s.minor_code == MINOR_RADIUS) {
      check(s, s.maximum);
      if (slot_values(s) >= 1) radius = s.values[0];
      counter += 1;
    } else if (s.minor_code == MINOR_POINT) {
      const float* p = slot_geometry(tab, s);
      if (!p) continue;
      std::memcpy(c, p, 3 * sizeof(float));
      counter += 3;
    }
  }
  if (counter != 4) report_target(tab, 24, def);
  return var_new_circle(tab, def->text, c, radius);
}

VARIABLE* expr_def_cylndr(VARTABLE* tab, ACTION* def) {
  // Three floats of position, three of axis and the radius last. With only three values given, the
  // axis stays 0, 0, 1 and the radius 0.
  float c[7] = {0, 0, 0, 0, 0, 1, 0};
  for (int k = 0; k < def->slot_count; k++) {
    const ACTIONSLOT& s = def->slots[k];
    if (!s.present || s.minor_code != MINOR_VALUE) continue;
    check(s, s.maximum);
    copy_values(s, c, 7);
  }
  // The axis is normalized in place before the variable is made; c[6], the radius, is not part of
  // it.
  util2_normalize(c + 3, NORMAL_TOL);
  return var_new_cylndr(tab, def->text, c, c[6]);
}

VARIABLE* expr_def_plane(VARTABLE* tab, ACTION* def) {
  // The first three floats hold a point of the plane, the last three its normal.
  float f[6] = {0, 0, 0, 0, 0, 0};
  float second[3] = {0, 0, 0};
  bool have_point = false, have_second = false;
  int counter = 0;
  for (int k = 0; k < def->slot_count; k++) {
    const ACTIONSLOT& s = def->slots[k];
    if (!s.present) continue;
    const float* g = slot_geometry(tab, s);
    if (!g) continue;
    if (s.minor_code == MINOR_POINT) {
      if (!have_point) {
        std::memcpy(f, g, 3 * sizeof(float));
        have_point = true;
        counter += 3;
      } else {
        // The second point does not move the counter, because it only helps to build the normal.
        // Two points without a plane therefore end at 3 and are reported.
        std::memcpy(second, g, 3 * sizeof(float));
        have_second = true;
      }
    } else if (s.minor_code == MINOR_VECTOR) {
      // After one point the counter is 3, so the vector fills f[3] to f[5], the normal. The bound
      // keeps a further vector from writing past the array.
      for (int n = 0; n < 3; n++)
        if (counter + n < 6) f[counter + n] = g[n];
      counter += 3;
    } else if (s.minor_code == MINOR_PLANE && have_second) {
      float d[3];
      util2_vsub(f, second, d);  // second - point
      // The new normal is perpendicular both to the line between the two points and to the normal
      // of the given plane, so the new plane holds both points and stands at right angles to the
      // given one. Both points must come before the plane slot.
      util2_cross(d, g + 3, f + 3);
      counter += 3;
    }
  }
  util2_normalize(f + 3, NORMAL_TOL);
  if (counter != 6) report_target(tab, 33, def);
  return var_new_plane(tab, def->text, f);
}

VARIABLE* expr_def_matrix(VARTABLE* tab, ACTION* def) {
  // Starting from the identity and a zero shift lets each form set only its own part: a
  // translation keeps the identity rotation, a rotation keeps the zero shift.
  float rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float trans[3] = {0, 0, 0};
  int counter = 0;
  for (int k = 0; k < def->slot_count; k++) {
    const ACTIONSLOT& s = def->slots[k];
    if (!s.present) continue;
    int n = slot_values(s);
    switch (s.minor_code) {
      case MINOR_VALUE:
        check(s, s.maximum);
        // Rows of a 3 x 4 matrix: r11 r12 r13 t1, r21 r22 r23 t2, r31 r32 r33 t3.
        for (int e = 0; e < n && e < 12; e++) {
          // Value 6 gives row 1, column 2 and goes to rot[5]; value 7 gives row 1, column 3 and
          // goes to trans[1].
          int row = e / 4, col = e % 4;
          if (col == 3)
            trans[row] = s.values[e];
          else
            rot[row * 3 + col] = s.values[e];
        }
        // Each form adds the full 12, whatever its number of values, so the last test asks for
        // exactly one form. A translation together with a rotation makes 24 and is reported.
        counter += 12;
        break;
      case MINOR_TRANSL:
        check(s, s.maximum);
        copy_values(s, trans, 3);
        counter += 12;
        break;
      case MINOR_XYROT:
      case MINOR_YZROT:
      case MINOR_ZXROT: {
        check(s, s.maximum);
        // A rotation named by a plane turns about the axis normal to it: XY about axis 3, YZ about
        // 1, ZX about 2.
        int axis = s.minor_code == MINOR_XYROT ? 3 : s.minor_code == MINOR_YZROT ? 1 : 2;
        // The angle is given in degrees, so 90 becomes about 1.5708; without a value the angle is
        // zero.
        util2_rot_axis(axis, rot, (n >= 1 ? s.values[0] : 0.0f) * DEG_TO_RAD);
        counter += 12;
        break;
      }
      default:
        break;
    }
  }
  if (counter != 12) report_target(tab, 25, def);
  return var_new_matrix(tab, def->text, rot, trans);
}

VARIABLE* expr_geometry(ACTION* act, const char* text, uint32_t kind) {
  CN* cn = mach_cn_current();
  if (!act || !text || !cn) return nullptr;
  // The variable kinds are the codes of the vocabulary words, so kind also finds the major word
  // whose argument rules apply.
  MAJOR* major = gram_find_major_code(cn, (int32_t)kind);
  if (!major) return nullptr;
  // A second action is taken from the stack so that parsing the definition does not overwrite act.
  // Every path after this point must reach action_stack(-1); the early returns all come before the
  // push succeeds.
  ACTION* def = action_stack(1);
  if (!def) return nullptr;
  def->major = major;
  std::strncpy(def->text, act->text, ACTION_TEXT_SIZE - 1);
  // strncpy leaves no end mark when the source fills the space, so the last byte is set by hand.
  def->text[ACTION_TEXT_SIZE - 1] = 0;
  std::strncpy(def->args, text, ACTION_TEXT_SIZE - 1);
  def->args[ACTION_TEXT_SIZE - 1] = 0;
  // This fills the slots that the expr_def functions read, so it must come after major and args
  // are set.
  action_parse_args(cn, def);
  VARTABLE* tab = mach_vars_of_cn(cn);
  VARIABLE* v = nullptr;
  switch (kind) {
    case VAR_POINT: v = expr_def_point(tab, def); break;
    case VAR_VECTOR: v = expr_def_vector(tab, def); break;
    case VAR_LINE: v = expr_def_line(tab, def); break;
    case VAR_PLANE: v = expr_def_plane(tab, def); break;
    case VAR_CIRCLE: v = expr_def_circle(tab, def); break;
    case VAR_CYLNDR: v = expr_def_cylndr(tab, def); break;
    case VAR_MATRIX: v = expr_def_matrix(tab, def); break;
    default: break;
  }
  // The action is given back only now because the expr_def functions still read its slots and
  // text.
  action_stack(-1);
  return v;
}
