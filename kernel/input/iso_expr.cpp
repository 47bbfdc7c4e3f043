// Expressions, variables and assignments written on an NC tape, and the
// GETVAR and SETVAR macros through which a machine keeps its own variables.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/msg.h"
#include "base/util_num.h"
#include "kernel/lang/action.h"
#include "kernel/input/iso.h"
#include "kernel/input/iso_internal.h"
#include "kernel/machine/mach.h"
#include "kernel/post/post_def.h"
#include "kernel/run/trait.h"
#include "kernel/run/trait_control.h"
#include "kernel/expr/var.h"
#include "kernel/lang/vocab.h"

namespace {

constexpr double PI = 3.141592653589793;

BUF& word_at(int i) { return iso_mots()[i]; }

// An index outside the block gives false, so callers may test the word after the last one without
// a check of their own.
bool code_word_is(const CN* cn, int i, int32_t code) {
  return i >= 0 && i < iso_mots_count() && word_at(i).kind == ISO_WORD_CODE && iso_word_code(cn, word_at(i)) == code;
}

// Name of a tape variable: the VAR code's letters and the integer part of
// its number ("%s%d", R12).
void var_name(const CODE* vc, float number, char* out, std::size_t size) {
  std::snprintf(out, size, "%s%d", vc ? vc->letters : "", util_trunc_int(number));
}

float degrees_to_radians(float a) { return (float)(a * PI / 180.0); }

// Angles are in degrees both ways: OPSIN of 30 gives 0.5, OPATAN of 1 gives 45. A code without a
// case returns x unchanged.
float apply_function(int32_t fn, float x) {
  switch (fn) {
    case MAJOR_OPCOS: return std::cos(degrees_to_radians(x));
    case MAJOR_OPSIN: return std::sin(degrees_to_radians(x));
    case MAJOR_OPTAN: return std::tan(degrees_to_radians(x));
    case MAJOR_OPABS: return std::fabs(x);
    case MAJOR_OPSQRT:
      // Slightly negative values, such as rounding leaves, are rooted by magnitude; beyond the
      // tolerance the error is reported and x comes back as it is, -4 giving -4.
      if (x < -0.0001f) {
        msg_error(msg_text(9, 11));
        return x;
      }
      return std::sqrt(std::fabs(x));
    case MAJOR_OPINT: return std::trunc(x);
    case MAJOR_OPATAN: return (float)(std::atan(x) * 180.0 / PI);
    default: return x;
  }
}

// Runs a GETVAR or SETVAR word's macro with its values in the statement at
// the base of the stack; the stack under a statement being built survives.
void run_var_macro(MAJOR* m, const float* values, int n) {
  action_guard_begin();
  ACTION* a = action_clear(&action_pile[0]);
  a->major = m;
  a->code = m->code;
  action_reset_slots(a);
  CN* cn = mach_cn_current();
  for (int k = 0; k < n; k++) action_add_value(cn, a, nullptr, values[k]);
  int level = trait_niveau();
  // Cleared first, so that a value left by an earlier macro is not taken for this one's.
  trait_valeur_ret = 0;
  if (trait_ouvrir(TRAIT_KIND_MACRO, nullptr, m, a)) trait_jusqua(level + 1);
  action_guard_end();
}

}  // namespace

// Returns 0 with out untouched when the machine has no GETVAR macro or there is no code;
// iso_operand then turns to the variable table.
int iso_var_read(const CODE* var, float number, int n, float* out) {
  MAJOR* m = iso_codes_speciaux[ISO_SPECIAL_GETVAR];
  if (!m || !var) return 0;
  const float values[4] = {number, (float)var->number, (float)var->use_count, (float)n};
  run_var_macro(m, values, 4);
  *out = trait_valeur_retour();
  return 1;
}

// Passes the same four values as iso_var_read, in the same order, with the assigned value fifth. A
// return of 1 means the macro had charge of the storing, so the caller leaves the variable table
// alone.
int iso_var_write(const CODE* var, float number, int n, float value) {
  MAJOR* m = iso_codes_speciaux[ISO_SPECIAL_SETVAR];
  if (!m || !var) return 0;
  const float values[5] = {number, (float)var->number, (float)var->use_count, (float)n, value};
  run_var_macro(m, values, 5);
  return 1;
}

// Value belonging to word i: a variable reference, a bracket that follows directly, or the word's
// own number. An index out of range counts as 0.
float iso_operand(CN* cn, int i) {
  if (i < 0 || i >= iso_mots_count()) return 0;
  BUF& w = word_at(i);
  if (w.sub_code >= 0) {
    CODE* vc = post_varcode_get(w.sub_code, nullptr);
    float v = 0;
    if (!iso_var_read(vc, w.value, iso_mots_count(), &v)) {
      char name[48];
      var_name(vc, w.value, name, sizeof name);
      VARTABLE* t = mach_vars_current();
      VARIABLE* var = t ? var_lookup(t, name, nullptr, nullptr) : nullptr;
      if (var) {
        v = var_get_value(t, var, 1);
      } else {
        msg_error(msg_fmt_str(9, 8, name));
        v = 0;
      }
    }
    v *= (float)w.sign;
    // The word becomes a plain number, so reading it again neither runs the macro nor applies the
    // sign twice: with R12 = 5, a reference of sign -1 leaves value -5 and sub_code -1.
    w.value = v;
    w.sub_code = -1;
    w.sign = 0;
    return v;
  }
  if (code_word_is(cn, i + 1, MAJOR_OP_LBRACKET)) {
    // Marked used before the recursion, which starts on the bracket's own word because that word
    // holds the first operand inside. The caller's index does not move past the bracket; iso_expr
    // skips the used words instead.
    word_at(i + 1).kind = ISO_WORD_USED;
    int k = i + 1;
    float v = iso_expr(cn, &k);
    // A sign between an address and a bracket negates the bracket.
    return w.sign < 0 ? -v : v;
  }
  return w.value;
}

// A function word right after word *i replaces that word's value with its result and moves *i onto
// the function. The range test needs the codes from OPCOS to OPATAN to stay contiguous.
float iso_term(CN* cn, int* i) {
  float v = iso_operand(cn, *i);
  int j = *i + 1;
  if (j < iso_mots_count() && word_at(j).kind == ISO_WORD_CODE) {
    int32_t fn = iso_word_code(cn, word_at(j));
    if (fn >= MAJOR_OPCOS && fn <= MAJOR_OPATAN) {
      *i = j;
      word_at(j).kind = ISO_WORD_USED;
      v = apply_function(fn, iso_operand(cn, j));
    }
  }
  return v;
}

// Evaluates strictly left to right, without precedence: 2+3*4 gives 5, then 20. An operator's word
// holds the operand after it, so each term is read at the operator. On return *i is the last word
// taken at this depth; used words of an inner bracket may follow it.
float iso_expr(CN* cn, int* i) {
  float v = iso_term(cn, i);
  int j = *i + 1;
  while (j < iso_mots_count()) {
    BUF& w = word_at(j);
    // Words consumed by an inner bracket: in 2*[3+4]+1 the product is 14, then the bracket's words
    // are passed over to reach the last +, giving 15.
    if (w.kind == ISO_WORD_USED) {
      j++;
      continue;
    }
    if (w.kind != ISO_WORD_CODE) break;
    int32_t op = iso_word_code(cn, w);
    if (op >= MAJOR_OP_PLUS && op <= MAJOR_OP_DIV) {
      w.kind = ISO_WORD_USED;
      *i = j;
      float t = iso_term(cn, i);
      switch (op) {
        case MAJOR_OP_PLUS: v += t; break;
        case MAJOR_OP_MINUS: v -= t; break;
        case MAJOR_OP_MUL: v *= t; break;
        default:
          // A divisor within 1e-6 of zero is reported and the dividend kept: 8/0 gives 8.
          if (std::fabs(t) <= 1e-6f) msg_error(msg_text(9, 10));
          else v /= t;
          break;
      }
      j = *i + 1;
      continue;
    }
    // Each call consumes one closing bracket and ends there, which pairs the brackets of nested
    // calls.
    if (op == MAJOR_OP_RBRACKET) {
      w.kind = ISO_WORD_USED;
      *i = j;
    }
    break;
  }
  return v;
}

// Without an "=" after the word nothing changes, *i included. Otherwise the expression is consumed
// and *i moved even if the value can then not be stored.
void iso_var_assign(CN* cn, int* i) {
  int at = *i;
  if (!code_word_is(cn, at + 1, MAJOR_OP_ASSIGN)) return;
  BUF& eq = word_at(at + 1);
  eq.kind = ISO_WORD_USED;
  // The sign written after "=" applies once to the result: a number carries
  // it already, a variable reference applies it, a bracket is negated here.
  bool bracket = eq.sub_code < 0 && code_word_is(cn, at + 2, MAJOR_OP_LBRACKET);
  int sign = eq.sign;
  // Cleared so that iso_operand does not negate the bracket too: =-[5] would otherwise come out as
  // 5.
  if (bracket) eq.sign = 0;
  int k = at + 1;
  float v = iso_expr(cn, &k);
  if (bracket && sign < 0) v = -v;
  *i = k;
  BUF& w = word_at(at);
  CODE* vc = post_code_find(cn, w.code);
  if (iso_var_write(vc, w.value, at + 1, v)) return;
  VARTABLE* t = mach_vars_current();
  if (!t || !vc) return;
  char name[48];
  var_name(vc, w.value, name, sizeof name);
  VARIABLE* var = var_lookup(t, name, nullptr, nullptr);
  // The first assignment creates the variable; reading an unknown one in iso_operand does not.
  if (!var) var = var_new_value(t, name, nullptr, nullptr, 1);
  if (var) var_set_value(var, 1, v, 1);
}
