/*
 * Recognises the macro language's built-in functions by name, reads their arguments from the text
 * and computes their results. Tables, one for each family, tie a name to its code and argument
 * signature, and expr_func_code_r searches them. For numeric and string functions the signature
 * drives expr_func_args_r, which fills an EXPRARGS that the apply functions then work on, so
 * reading and computing stay separate. Vector and matrix functions read their arguments in their
 * own code and write into a zeroed array. Reference arguments are resolved to float addresses by
 * expr_vector_arg_n, and a reference that fails leaves the result at zero.
 */
#include "kernel/expr/expr_func.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/msg.h"
#include "base/util2_geom.h"
#include "base/util2_vec.h"
#include "base/util_num.h"
#include "kernel/lang/action.h"
#include "kernel/expr/expr_eval.h"
#include "kernel/expr/expr_eval_internal.h"
#include "kernel/expr/expr_func_iso.h"
#include "kernel/expr/expr_func_kin.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/motion/majeur.h"
#include "kernel/post/post_code.h"
#include "kernel/post/post_format.h"
#include "kernel/expr/var.h"

namespace {

// One function of a family. The name must start with a capital letter and be 3 to 7 characters
// long, or expr_func_code_r never finds it. The signature may have at most EXPR_ARGS_MAX
// characters, as reading stops there.
struct FN {
  const char* name;
  int len;
  int code;
  const char* sig;  // arguments, as expr_func_sig
};

// The length comes from sizeof, so n must be a string literal: "COS" takes 4 bytes with its NUL
// and gives 3.
#define FN_ENTRY(n, c, g) {n, static_cast<int>(sizeof(n) - 1), c, g}

// Order within a table does not matter, since the whole name and its length must match: VECLEN is
// not taken for VECLEN1.
const FN kNumFuncs[] = {
    FN_ENTRY("COS", EXPR_FN_COS, "N"),         FN_ENTRY("SIN", EXPR_FN_SIN, "N"),
    FN_ENTRY("TAN", EXPR_FN_TAN, "N"),         FN_ENTRY("ABS", EXPR_FN_ABS, "N"),
    FN_ENTRY("ARG", EXPR_FN_ARG, "S"),         FN_ENTRY("VAL", EXPR_FN_VAL, "SN"),
    FN_ENTRY("NVAL", EXPR_FN_NVAL, "S"),       FN_ENTRY("SQRT", EXPR_FN_SQRT, "N"),
    FN_ENTRY("AINT", EXPR_FN_AINT, "N"),       FN_ENTRY("ATAN", EXPR_FN_ATAN, "NN"),
    FN_ENTRY("MAJOR", EXPR_FN_MAJOR, "S"),     FN_ENTRY("STRLEN", EXPR_FN_STRLEN, "S"),
    FN_ENTRY("STRVAL", EXPR_FN_STRVAL, "S"),   FN_ENTRY("STRCMP", EXPR_FN_STRCMP, "SS"),
    FN_ENTRY("STRSTR", EXPR_FN_STRSTR, "SS"),   FN_ENTRY("ISODEF", EXPR_FN_ISODEF, "N"),
    FN_ENTRY("ISOVAL", EXPR_FN_ISOVAL, "Nn"),   FN_ENTRY("ISOPOS", EXPR_FN_ISOPOS, "Nn"),
    FN_ENTRY("MODULO", EXPR_FN_MODULO, "NN"),   FN_ENTRY("VECLEN", EXPR_FN_VECLEN, "R"),
    FN_ENTRY("GETVAR", EXPR_FN_GETVAR, "NN"),   FN_ENTRY("VECLEN1", EXPR_FN_VECLEN1, "RR"),
    FN_ENTRY("ISOCODE", EXPR_FN_ISOCODE, "N"),
};
// expr_vecfunc does not read these signatures. A change of arguments here needs the same change in
// its switch.
const FN kVecFuncs[] = {
    FN_ENTRY("PTS", EXPR_FN_PTS, "NNN"),       FN_ENTRY("IJK", EXPR_FN_IJK, "NNN"),
    FN_ENTRY("ABC", EXPR_FN_ABC, "NNN"),       FN_ENTRY("VEC", EXPR_FN_VEC, "NNN"),
    FN_ENTRY("XYZM", EXPR_FN_XYZM, "NNN"),     FN_ENTRY("XYZL", EXPR_FN_XYZL, "NNN"),
    FN_ENTRY("ABCM", EXPR_FN_ABCM, "NNN"),     FN_ENTRY("ABCL", EXPR_FN_ABCL, "NNN"),
    FN_ENTRY("VECLIN", EXPR_FN_VECLIN, "RNR"), FN_ENTRY("VECADD", EXPR_FN_VECADD, "RR"),
    FN_ENTRY("VECDIF", EXPR_FN_VECDIF, "RR"),
};
// As with the vector table, expr_matfunc reads its arguments by its own code and not by these
// signatures.
const FN kMatFuncs[] = {
    FN_ENTRY("PLAN", EXPR_FN_PLAN, "NNN"),
    FN_ENTRY("MATMAT", EXPR_FN_MATMAT, "RR"),
};
const FN kStrFuncs[] = {
    FN_ENTRY("CHAR", EXPR_FN_CHAR, "N"),       FN_ENTRY("READF", EXPR_FN_READF, "N"),
    FN_ENTRY("READN", EXPR_FN_READN, "N"),     FN_ENTRY("UPPER", EXPR_FN_UPPER, "S"),
    FN_ENTRY("LOWER", EXPR_FN_LOWER, "S"),     FN_ENTRY("FORMAT", EXPR_FN_FORMAT, "NN"),
    FN_ENTRY("GETENV", EXPR_FN_GETENV, "S"),   FN_ENTRY("STRGET", EXPR_FN_STRGET, "SN"),
    FN_ENTRY("STRXGET", EXPR_FN_STRXGET, "SNS"),
};

#undef FN_ENTRY

struct FAMILY {
  const FN* fns;
  int count;
};
// Indexed by the EXPR_FAMILY_ constants, so the rows must keep the order of that enum. A further
// family also needs more room in the masks of family_letters and a higher loop bound there.
const FAMILY kFamilies[] = {
    {kNumFuncs, static_cast<int>(sizeof kNumFuncs / sizeof kNumFuncs[0])},
    {kVecFuncs, static_cast<int>(sizeof kVecFuncs / sizeof kVecFuncs[0])},
    {kMatFuncs, static_cast<int>(sizeof kMatFuncs / sizeof kMatFuncs[0])},
    {kStrFuncs, static_cast<int>(sizeof kStrFuncs / sizeof kStrFuncs[0])},
};

bool in_family(int family, int code) {
  for (int i = 0; i < kFamilies[family].count; i++)
    if (kFamilies[family].fns[i].code == code) return true;
  return false;
}

// Searches the families in turn and returns the first match, which relies on a code being used
// once across all tables. The entry belongs to the static tables and is not to be freed.
const FN* find_by_code(int code) {
  for (const FAMILY& f : kFamilies)
    for (int i = 0; i < f.count; i++)
      if (f.fns[i].code == code) return &f.fns[i];
  return nullptr;
}

const double kPi = 3.141592653589793;

void cut_text(std::string& out) {
  if (out.size() > static_cast<size_t>(EXPR_TEXT_MAX)) out.resize(static_cast<size_t>(EXPR_TEXT_MAX));
}

// Reference argument: the element address with count floats after it, or
// null (reported).
float* ref_floats(VARTABLE* table, const std::string& ref, int count) {
  return expr_vector_arg_n(table, ref.c_str(), count);
}

}  // namespace


// Letters that begin a name of each family, bit (letter - 'A'): most
// variable names are refused on their first character.
static uint32_t family_letters(int family) {
  // Built from the tables on the first call, so new names need no change here. The matrix family,
  // with PLAN and MATMAT, gets bits 15 and 12; a name starting with V is refused there without a
  // search.
  static uint32_t masks[4] = {0, 0, 0, 0};
  static bool done = false;
  if (!done) {
    for (int f = 0; f < 4; f++)
      for (int i = 0; i < kFamilies[f].count; i++) masks[f] |= 1u << (kFamilies[f].fns[i].name[0] - 'A');
    done = true;
  }
  return masks[family];
}

// The name runs up to a blank, a "(" or end, and must match exactly. "COS (30)" gives EXPR_FN_COS
// with length 3, while "COSX(30)" and "COS+1" give 0. *name_len is written only on success, so
// callers must test the code first.
int expr_func_code_r(int family, const char* s, int p, int end, int* name_len) {
  if (p >= end || s[p] < 'A' || s[p] > 'Z') return 0;
  if (!(family_letters(family) & (1u << (s[p] - 'A')))) return 0;
  int q = p;
  while (q < end && s[q] != ' ' && s[q] != '(') q++;
  int len = q - p;
  // The bounds are those of the shortest and longest names in the tables, such as COS and STRXGET.
  // A longer name added to a table needs a higher bound.
  if (len < 3 || len > 7) return 0;
  const FAMILY& fam = kFamilies[family];
  int code = 0;
  for (int i = 0; i < fam.count; i++) {
    const FN& f = fam.fns[i];
    if (f.len == len && std::memcmp(f.name, s + p, static_cast<size_t>(len)) == 0) {
      code = f.code;
      break;
    }
  }
  if (!code) return 0;
  // Without a following "(" the word is not a call, so a variable may bear a function's name.
  // Blanks before the bracket are not counted in the length; the argument readers skip them.
  int r = expr_skip_blanks(s, q, end);
  if (r >= end || s[r] != '(') return 0;
  *name_len = len;
  return code;
}

// Looks at the very start of text: leading blanks are not skipped and give 0.
static int code_at(int family, const char* text) {
  if (!text) return 0;
  int len;
  return expr_func_code_r(family, text, 0, static_cast<int>(std::strlen(text)), &len);
}

int expr_numfunc_code(const char* text) { return code_at(EXPR_FAMILY_NUM, text); }
int expr_vecfunc_code(const char* text) { return code_at(EXPR_FAMILY_VEC, text); }
int expr_matfunc_code(const char* text) { return code_at(EXPR_FAMILY_MAT, text); }
int expr_strfunc_code(const char* text) { return code_at(EXPR_FAMILY_STR, text); }

// Resolves a reference to an address inside the variable, to be used in place. An empty reference
// gives null without a message, whereas one longer than EXPR_NAME_MAX is reported as unknown
// before any lookup. With count above 1 the variant that checks the room after the element is
// used, so a caller about to read 3 or 9 floats must pass that number.
float* expr_vector_arg_n(VARTABLE* table, const char* ref, int count) {
  if (!table) table = expr_table();
  if (!ref || !*ref) return nullptr;
  if (std::strlen(ref) > static_cast<size_t>(EXPR_NAME_MAX)) {
    expr_report_str(5, 27, ref);
    return nullptr;
  }
  int i = 1;  // the referenced element; a second index plays no part
  VARIABLE* v = table ? var_lookup(table, ref, &i, nullptr) : nullptr;
  if (!v) {
    expr_report_str(5, 27, ref);
    return nullptr;
  }
  return count > 1 ? var_element_ptr_n(v, i, count) : var_element_ptr(v, i);
}

float* expr_vector_arg(VARTABLE* table, const char* ref) { return expr_vector_arg_n(table, ref, 1); }

const char* expr_func_sig(int code) {
  const FN* fn = find_by_code(code);
  return fn ? fn->sig : nullptr;
}

int expr_func_name_len(int code) {
  const FN* fn = find_by_code(code);
  return fn ? fn->len : 0;
}

// Argument k goes into slot k of n or t according to its kind, so the slots are not packed:
// STRGET, "SN", has its text in t[0] and its number in n[1]. On failure *pos still moves past what
// was read; a caller that must not move passes a copy.
int expr_func_args_r(const char* sig, const char* s, int* pos, int end, EXPRARGS& args) {
  int p = *pos;
  for (int k = 0; sig[k] && k < EXPR_ARGS_MAX; k++) {
    bool ok = true;
    switch (sig[k]) {
      case 'N':
        ok = expr_arg_r(s, &p, end, &args.n[k]);
        break;
      case 'n':
        // A missing optional number is no failure: ISOVAL(5) is read as ISOVAL(5,1).
        if (!expr_arg_r(s, &p, end, &args.n[k])) args.n[k] = 1.0f;
        break;
      case 'S':
        ok = expr_name_arg_r(s, &p, end, args.t[k]);
        break;
      default:
        ok = expr_name_in_parens_r(s, &p, end, args.t[k]);
        break;
    }
    if (!ok) {
      *pos = p;
      return 0;
    }
  }
  *pos = p;
  return 1;
}

// Expects the slots as expr_func_args_r fills them, which is why VAL takes its text from sa and
// its number from b. A code without a case gives 0.
float expr_numfunc_apply(VARTABLE* table, int code, const EXPRARGS& args) {
  float a = args.n[0], b = args.n[1], v = 0.0f;
  const std::string& sa = args.t[0];
  const std::string& sb = args.t[1];
  switch (code) {
    case EXPR_FN_COS:
    case EXPR_FN_SIN:
    case EXPR_FN_TAN: {
      // Angles are in degrees and converted in double, with rounding to float left to the end:
      // COS(60) takes the cosine of about 1.0472 and gives 0.5.
      double r = static_cast<double>(a) * kPi / 180.0;
      v = static_cast<float>(code == EXPR_FN_COS ? std::cos(r) : code == EXPR_FN_SIN ? std::sin(r) : std::tan(r));
      break;
    }
    case EXPR_FN_ABS:
      v = std::fabs(a);
      break;
    case EXPR_FN_SQRT:
      // A negative argument would give a NaN that poisons every later
      // comparison and number text: reported, and its magnitude is used.
      if (a < -EXPR_TOL) msg_error(msg_text(9, 11));
      v = std::sqrt(std::fabs(a));
      break;
    case EXPR_FN_AINT:
      // Cuts toward zero, so -2.7 gives -2 and not -3.
      v = std::trunc(a);
      break;
    case EXPR_FN_ATAN:
      v = static_cast<float>(util2_atan2(a, b) * 180.0 / kPi);
      break;
    case EXPR_FN_STRLEN:
      v = static_cast<float>(sa.size());
      break;
    case EXPR_FN_STRCMP: {
      int c = std::strcmp(sa.c_str(), sb.c_str());
      // The sign is the reverse of strcmp: comparing "A" with "B" gives 1, "B" with "A" gives -1,
      // and equal texts give 0.
      v = c < 0 ? 1.0f : c > 0 ? -1.0f : 0.0f;
      break;
    }
    case EXPR_FN_STRVAL: {
      float f = 0.0f;
      v = util_scan_float(sa.c_str(), &f) ? f : 0.0f;
      break;
    }
    case EXPR_FN_ISOVAL:
    case EXPR_FN_ISOPOS:
      v = code == EXPR_FN_ISOVAL ? expr_iso_value(util_trunc_int(a), util_trunc_int(b))
                                 : expr_iso_position(util_trunc_int(a), util_trunc_int(b));
      break;
    case EXPR_FN_ISODEF:
      v = expr_iso_count(util_trunc_int(a));
      break;
    case EXPR_FN_ISOCODE:
      v = expr_iso_group(util_trunc_int(a));
      break;
    case EXPR_FN_MODULO: {
      // Works on integers, and the result takes the sign of the first argument: -7 modulo 3 is -1.
      // A zero divisor is reported and gives 0, as dividing by it would be undefined.
      int ia = util_trunc_int(a), ib = util_trunc_int(b);
      if (ib == 0) {
        expr_report(5, 41);
        v = 0.0f;
      } else if (ib == -1) {
        v = 0.0f;  // INT_MIN % -1 would trap
      } else {
        v = static_cast<float>(ia % ib);
      }
      break;
    }
    case EXPR_FN_ARG:
      v = action_arg_present(sa.c_str()) ? 1.0f : 0.0f;
      break;
    case EXPR_FN_NVAL:
      v = static_cast<float>(action_arg_count(sa.c_str()));
      break;
    case EXPR_FN_VAL:
      v = action_arg_value(sa.c_str(), util_trunc_int(b));
      break;
    case EXPR_FN_MAJOR: {
      CN* cn = mach_cn_current();
      MAJOR* m = cn ? gram_find_major(cn, sa.c_str()) : nullptr;
      v = m ? static_cast<float>(m->code) : 0.0f;
      break;
    }
    case EXPR_FN_STRSTR: {
      // Positions count from 1 so that 0 can mean not found: "CD" in "ABCD" gives 3. An empty
      // search text is handled apart, since find would match it at 0 and give 1.
      size_t at = sb.empty() ? std::string::npos : sa.find(sb);
      v = at == std::string::npos ? 0.0f : static_cast<float>(at + 1);
      break;
    }
    case EXPR_FN_VECLEN: {
      float* x = ref_floats(table, sa, 3);
      v = x ? util2_vlen(x) : 0.0f;
      break;
    }
    case EXPR_FN_VECLEN1: {
      float* x = ref_floats(table, sa, 3);
      float* y = ref_floats(table, sb, 3);
      v = x && y ? util2_dist(x, y) : 0.0f;
      break;
    }
    case EXPR_FN_GETVAR: {
      int n = util_trunc_int(a);
      // A code number beyond any table a controller defines is refused
      // rather than growing the table to it.
      if (n < 0 || n >= POST_CODE_MAX) {
        msg_error(msg_fmt_long(6, 15, n));
        v = 0.0f;
      } else {
        v = expr_iso_getvar(n, b);
      }
      break;
    }
    default:
      break;
  }
  return v;
}

// *pos must stand on the name, which is skipped by its table length without being compared again.
// Work is done on a copy of the position, so a failed read leaves *pos and *out as they were. The
// family test is needed because find_by_code also finds codes of the other families.
int expr_numfunc_r(VARTABLE* table, int code, const char* s, int* pos, int end, float* out) {
  const FN* fn = find_by_code(code);
  if (!fn || !in_family(EXPR_FAMILY_NUM, code)) return 0;
  int p = *pos + fn->len;
  EXPRARGS args;
  if (!expr_func_args_r(fn->sig, s, &p, end, args)) return 0;
  *out = expr_numfunc_apply(table, code, args);
  *pos = p;
  return 1;
}

int expr_numfunc(VARTABLE* table, int code, const char* text, int* pos, float* out) {
  if (!text) return 0;
  return expr_numfunc_r(table ? table : expr_table(), code, text, pos, static_cast<int>(std::strlen(text)), out);
}

// Reads n number arguments; false when one is missing.
static bool read_numbers(const char* s, int* p, int end, float* v, int n) {
  // On failure *p has already moved past the numbers that were read.
  for (int i = 0; i < n; i++)
    if (!expr_arg_r(s, p, end, &v[i])) return false;
  return true;
}

// Returns 0 only when no vector function is named. Missing arguments or a failed reference still
// return the code, with out left at zero, so the return value does not tell whether a vector was
// computed. Leaving the switch by break leads to message 5.28.
int expr_vecfunc(VARTABLE* table, const char* text, float out[3]) {
  out[0] = out[1] = out[2] = 0.0f;
  if (!text) return 0;
  if (!table) table = expr_table();
  int end = static_cast<int>(std::strlen(text));
  int p = expr_skip_blanks(text, 0, end);
  int len;
  int code = expr_func_code_r(EXPR_FAMILY_VEC, text, p, end, &len);
  if (!code) return 0;
  const FN* fn = find_by_code(code);
  p += len;
  float n[3];
  std::string ra, rb;
  switch (code) {
    case EXPR_FN_VEC:
      if (!read_numbers(text, &p, end, n, 3)) break;
      out[0] = n[0];
      out[1] = n[1];
      out[2] = n[2];
      return code;
    case EXPR_FN_VECLIN: {
      if (!expr_name_in_parens_r(text, &p, end, ra) || !expr_arg_r(text, &p, end, &n[0]) ||
          !expr_name_in_parens_r(text, &p, end, rb))
        break;
      float* a = ref_floats(table, ra, 3);
      float* b = ref_floats(table, rb, 3);
      if (a && b) util2_vaxpy(a, b, n[0], out);
      return code;
    }
    case EXPR_FN_VECADD:
    case EXPR_FN_VECDIF: {
      if (!expr_name_in_parens_r(text, &p, end, ra) || !expr_name_in_parens_r(text, &p, end, rb)) {
        msg_error(msg_fmt_str(5, 51, fn->name));
        return code;
      }
      float* a = ref_floats(table, ra, 3);
      float* b = ref_floats(table, rb, 3);
      if (a && b) {
        if (code == EXPR_FN_VECADD)
          util2_vadd(a, b, out);
        else
          util2_vsub(b, a, out);  // a - b
      }
      return code;
    }
    // Takes the codes without a case of their own, such as PTS, IJK or ABCM: three numbers, passed
    // on with the code. A name newly added to the table lands here unless it gets a case.
    default:
      if (!read_numbers(text, &p, end, n, 3)) break;
      expr_kin_vector(code, n, out);
      return code;
  }
  msg_error(msg_fmt_str(5, 28, fn->name));
  return code;
}

// Returns as expr_vecfunc does: the code even when arguments fail, with out at zero. Whatever is
// not PLAN is treated as MATMAT, so another matrix function needs its own branch before that.
int expr_matfunc(VARTABLE* table, const char* text, float out[9]) {
  for (int i = 0; i < 9; i++) out[i] = 0.0f;
  if (!text) return 0;
  if (!table) table = expr_table();
  int end = static_cast<int>(std::strlen(text));
  int p = expr_skip_blanks(text, 0, end);
  int len;
  int code = expr_func_code_r(EXPR_FAMILY_MAT, text, p, end, &len);
  if (!code) return 0;
  p += len;
  if (code == EXPR_FN_PLAN) {
    float n[3];
    if (!read_numbers(text, &p, end, n, 3)) {
      msg_error(msg_fmt_str(5, 28, "PLAN"));
      return code;
    }
    expr_kin_plan(n, out);
    return code;
  }
  std::string ra, rb;
  if (!expr_name_in_parens_r(text, &p, end, ra) || !expr_name_in_parens_r(text, &p, end, rb)) {
    msg_error(msg_fmt_str(5, 51, "MATMAT"));
    return code;
  }
  float* a = ref_floats(table, ra, 9);
  float* b = ref_floats(table, rb, 9);
  if (a && b) util2_mmul(a, b, out);
  return code;
}

void expr_format(int n, float value, std::string& out) {
  out.clear();
  expr_format_append(n, value, out);
}

// A negative n gives four decimals, so 2.5 appends "2.5000". An n beyond the table is reported and
// leaves out unchanged, which makes the result of expr_format empty.
void expr_format_append(int n, float value, std::string& out) {
  if (n < 0) {
    expr_append_f4(value, out);
    return;
  }
  if (n >= POST_FORMAT_MAX) {
    msg_error(msg_fmt_long(6, 12, n));
    return;
  }
  // A format past the table is undefined: its text is empty, and the table
  // is not grown for it.
  post_format_append(post_format_find(mach_cn_current(), n), value, out);
}

// Walks the fields from the first, each overwriting out, and keeps the last one read. An n below
// 1, or past the last field, gives an empty text. Trailing blanks are removed from the result.
void expr_field(const char* text, int n, const char* separators, char* out) {
  out[0] = 0;
  if (!text) return;
  if (!separators) separators = "";
  bool blank_mode = std::strchr(separators, ' ') != nullptr;
  // With a blank and at least one more separator, a run of separators counts as one: field 2 of
  // "A,,C" split by " =;," is "C". Split by "," alone it is empty and "C" is field 3.
  bool skip_runs = blank_mode && std::strlen(separators) >= 2;
  // strchr also finds the closing NUL of separators, so a zero character is ruled out first.
  auto is_sep = [separators](char c) { return c != 0 && std::strchr(separators, c) != nullptr; };
  const char* p = text;
  int len = 0;
  for (int k = 1; k <= n; k++) {
    // Reset before the end test, or asking past the last field would return the previous one.
    len = 0;
    if (!*p) break;
    if (skip_runs)
      while (*p && is_sep(*p)) p++;
    if (!blank_mode)
      while (*p == ' ') p++;
    while (*p && !is_sep(*p)) {
      // Line ends are dropped, and characters beyond the limit are skipped while p still advances,
      // so that an overlong field does not spill into the next.
      if (*p != '\r' && *p != '\n' && len < EXPR_TEXT_MAX) out[len++] = *p;
      p++;
    }
    if (*p) p++;  // the separator
  }
  while (len > 0 && out[len - 1] == ' ') len--;
  out[len] = 0;
}

// FORMAT and CHAR have no message: with missing arguments they give an empty text silently.
int expr_strfunc_fail_msg(int code) {
  switch (code) {
    case EXPR_FN_GETENV: return 37;
    case EXPR_FN_READF: return 42;
    case EXPR_FN_READN: return 47;
    case EXPR_FN_UPPER: return 52;
    case EXPR_FN_LOWER: return 53;
    case EXPR_FN_STRGET: return 40;
    case EXPR_FN_STRXGET: return 43;
    default: return 0;
  }
}

// The caller must pass out empty: CHAR of 0 and GETENV of an unset name write nothing and leave it
// as it came. The length limit is applied at the end, for all codes alike.
void expr_strfunc_apply(int code, const EXPRARGS& args, std::string& out) {
  float a = args.n[0];
  const std::string& sa = args.t[0];
  switch (code) {
    case EXPR_FN_FORMAT:
      expr_format(util_trunc_int(a), args.n[1], out);
      break;
    case EXPR_FN_CHAR: {
      // Keeps the low 7 bits, so 193 gives 65, "A". A zero result adds no character, since a NUL
      // would end the text early for readers of C strings.
      char c = static_cast<char>(util_trunc_int(a) & 127);
      if (c) out.assign(1, c);
      break;
    }
    case EXPR_FN_GETENV: {
      const char* e = std::getenv(sa.c_str());
      if (e) out.assign(e, std::strlen(e) > static_cast<size_t>(EXPR_TEXT_MAX) ? EXPR_TEXT_MAX : std::strlen(e));
      break;
    }
    case EXPR_FN_READF:
    case EXPR_FN_READN: {
      char line[MAJEUR_LINE_SIZE];
      if (code == EXPR_FN_READF)
        majeur_readf(util_trunc_int(a), line);
      else
        majeur_readn(util_trunc_int(a), line);
      // Forces an end within the buffer before the line is copied as a C string.
      line[MAJEUR_LINE_SIZE - 1] = 0;
      out = line;
      break;
    }
    case EXPR_FN_UPPER:
    case EXPR_FN_LOWER:
      out = sa;
      // Converts the letters A to Z by hand, whatever the locale; other bytes, accented letters
      // included, stay unchanged.
      for (char& c : out) {
        if (code == EXPR_FN_UPPER && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (code == EXPR_FN_LOWER && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
      break;
    case EXPR_FN_STRGET:
    case EXPR_FN_STRXGET: {
      char field[EXPR_TEXT_MAX + 1];
      // STRGET's fixed separators include the blank, so runs count as one: field 3 of "X=10, Y=20"
      // is "Y".
      expr_field(sa.c_str(), util_trunc_int(args.n[1]), code == EXPR_FN_STRGET ? " =;," : args.t[2].c_str(), field);
      out = field;
      break;
    }
    default:
      break;
  }
  cut_text(out);
}

// Unlike expr_numfunc_r, this moves *pos past the name and the arguments read even when one is
// missing, so the caller sees progress after a failed call. An unknown code leaves *pos alone and
// out empty.
void expr_strfunc_r(int code, const char* s, int* pos, int end, std::string& out) {
  out.clear();
  const FN* fn = find_by_code(code);
  if (!fn) return;
  int p = *pos + fn->len;
  EXPRARGS args;
  if (expr_func_args_r(fn->sig, s, &p, end, args)) {
    expr_strfunc_apply(code, args, out);
  } else if (int m = expr_strfunc_fail_msg(code)) {
    expr_report(5, m);
  }
  *pos = p;
}

void expr_strfunc(int code, const char* text, int* pos, std::string& out) {
  out.clear();
  if (!text) return;
  expr_strfunc_r(code, text, pos, static_cast<int>(std::strlen(text)), out);
}
