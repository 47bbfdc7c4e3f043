#include "kernel/expr/expr_eval.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/msg.h"
#include "base/util_num.h"
#include "kernel/expr/expr_compile.h"
#include "kernel/expr/expr_eval_internal.h"
#include "kernel/expr/expr_func.h"
#include "kernel/expr/var.h"
#include "kernel/machine/mach.h"

// While this is null the machine's current variables are used; a set table replaces them for every
// lookup made through expr_table.
VARTABLE* expr_table_override = nullptr;
// One count for numeric and string reading together, since each can nest inside the other.
int expr_depth_level = 0;

void expr_set_table(VARTABLE* table) { expr_table_override = table; }
// var_table_current itself, inline: every variable read asks for it.
VARTABLE* expr_table() { return expr_table_override ? expr_table_override : mach_vars_current(); }

// A refused entry reports 5.29 and leaves the level as it was, so expr_depth_leave belongs only
// after a true return; calling it after false would unbalance the count.
bool expr_depth_enter() {
  if (expr_depth_level >= EXPR_MAX_DEPTH) {
    expr_report(5, 29);
    return false;
  }
  expr_depth_level++;
  return true;
}

void expr_report(int group, int index) { msg_error(msg_text(group, index)); }
void expr_report_str(int group, int index, const char* text) {
  msg_error(msg_fmt_str(group, index, text));
}
// The message call needs a NUL-terminated text, so the part is copied out; a range whose end is
// not past its begin gives an empty text.
void expr_report_range(int group, int index, const char* s, int begin, int end) {
  std::string t(s + begin, static_cast<size_t>(end > begin ? end - begin : 0));
  expr_report_str(group, index, t.c_str());
}

// Four decimals, so 2 becomes 2.0000. snprintf returns the length it wanted, which is clamped to
// the 63 characters the buffer can hold.
void expr_append_f4(float v, std::string& out) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(v));
  if (n > 0) out.append(buf, static_cast<size_t>(n < static_cast<int>(sizeof buf) ? n : sizeof buf - 1));
}

// Declared ahead because expr_factor_r calls it for a bracket, while it calls expr_eval_range,
// which comes back to expr_factor_r.
static int arg_range(const char* s, int* pos, int end, float* out, bool allow_empty);

// Character classes, one table lookup each: bit 1 number character, bit 2
// name character.
struct CharClass {
  unsigned char bits[256];
  constexpr CharClass() : bits() {
    for (int c = 0; c < 256; c++) {
      unsigned char b = 0;
      if ((c >= '0' && c <= '9') || c == '.') b |= 1;
      // A name ends at one of these characters and at no other. Opening brackets, points and
      // comparison signs are name characters, so A=1 is taken as one name, while A =1 ends the
      // name at the blank.
      switch (c) {
        case '\0': case ' ': case '+': case '-': case '*': case '/':
        case '"': case '\'': case '[': case ',': case ')':
          break;
        default:
          b |= 2;
      }
      bits[c] = b;
    }
  }
};
constexpr CharClass kCharClass;

// The cast matters where char is signed: a byte above 127 would otherwise index in front of the
// table.
static inline bool is_num_char(char c) { return kCharClass.bits[static_cast<unsigned char>(c)] & 1; }
static inline bool is_name_char(char c) { return kCharClass.bits[static_cast<unsigned char>(c)] & 2; }
bool expr_is_num_char(char c) { return is_num_char(c); }
bool expr_is_name_char(char c) { return is_name_char(c); }

// Exact powers of ten as floats (10^10 is still exact in single precision).
static const float kPow10f[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// Number characters (digits and points) from p, with an optional leading
// minus already at p. The value is that of the longest decimal prefix.
float expr_read_number_r(const char* s, int* pos, int end) {
  int p = *pos;
  int start = p;
  bool neg = false;
  if (p < end && s[p] == '-') {
    neg = true;
    p++;
  }
  uint32_t mant = 0;
  // Eight digits are the limit, so mant stays below 100000000 and cannot overflow its 32 bits.
  int digits = 0;       // significant digits in mant
  int frac = 0;         // digits after the point taken into mant
  bool point = false;
  // Characters after a second point are still stepped over though they add nothing: 1.2.3 has the
  // value 1.2 and leaves the position behind the 3.
  bool stop = false;    // second point: the rest is no longer part of the value
  bool exact = true;
  bool any = false;
  for (; p < end && is_num_char(s[p]); p++) {
    if (stop) continue;
    char c = s[p];
    if (c == '.') {
      if (point) stop = true;
      point = true;
      continue;
    }
    any = true;
    // Leading zeros do not use up significant digits, but behind the point they still count as
    // places: 0.05 ends with mant 5 and frac 2, giving 5 / 100.
    if (mant == 0 && c == '0') {
      if (point) frac++;
      continue;
    }
    // From the ninth significant digit on, mant no longer holds the whole number, so the text
    // itself is scanned again below.
    if (digits >= 8) {
      exact = false;
      continue;
    }
    mant = mant * 10 + static_cast<uint32_t>(c - '0');
    digits++;
    if (point) frac++;
  }
  *pos = p;
  // A lone point or minus has been stepped over but is worth 0.0.
  if (!any) return 0.0f;
  float v;
  // A float holds every whole number up to 2^24 exactly, so 16777215 still takes the quick way and
  // 99999999 does not. The limit on frac also keeps the index inside kPow10f.
  if (exact && mant < (1u << 24) && frac <= 10) {
    // Both operands are exact floats, so the quotient is the correctly
    // rounded value of the decimal text.
    v = static_cast<float>(mant) / kPow10f[frac];
  } else {
    // The copy starts at the minus, if there is one, so the scanned value already has its sign and
    // is returned without applying neg.
    std::string t(s + start, static_cast<size_t>(p - start));
    // Only the first point belongs to the number.
    size_t first = t.find('.');
    if (first != std::string::npos) {
      size_t second = t.find('.', first + 1);
      if (second != std::string::npos) t.resize(second);
    }
    float f = 0.0f;
    if (util_scan_float(t.c_str(), &f)) return f;
    return neg ? -FLT_MAX : FLT_MAX;  // beyond the float range
  }
  return neg ? -v : v;
}

// Copies a name and its index part, dropping blanks between them: "A [1]" becomes A[1]. The return
// value is the full length, even when buf was too small and holds a cut text, so a caller must
// compare it with the size before using buf. An empty name returns 0 and leaves *pos alone.
int expr_read_ref_r(const char* s, int* pos, int end, char* buf, int size) {
  int p = *pos;
  int q = p;
  while (q < end && is_name_char(s[q])) q++;
  int name_len = q - p;
  if (name_len == 0) {
    if (size > 0) buf[0] = 0;
    return 0;
  }
  // Blanks after the name are taken only when an index follows; otherwise *pos ends directly
  // behind the name.
  int r = expr_skip_blanks(s, q, end);
  int idx_begin = q, idx_len = 0;
  if (r < end && s[r] == '[') {
    // Counting the brackets lets an index contain another indexed name, as in A[B[1]]. An index
    // that is never closed runs to end.
    int depth = 0;
    int e = r;
    for (; e < end; e++) {
      if (s[e] == '[') depth++;
      else if (s[e] == ']' && --depth == 0) {
        e++;
        break;
      }
    }
    idx_begin = r;
    idx_len = e - r;
    q = e;
  }
  int total = name_len + idx_len;
  int n = 0;
  for (int k = 0; k < name_len && n < size - 1; k++) buf[n++] = s[p + k];
  for (int k = 0; k < idx_len && n < size - 1; k++) buf[n++] = s[idx_begin + k];
  if (size > 0) buf[n] = 0;
  *pos = q;
  return total;
}

// Rebuilt from the text, because the buffer of the caller holds just the cut form.
static void report_long_ref(const char* s, int begin, int end) {
  // The reference as written, blanks before its index part dropped.
  int p = begin;
  std::string full;
  int q = p;
  while (q < end && is_name_char(s[q])) q++;
  full.assign(s + p, static_cast<size_t>(q - p));
  int r = expr_skip_blanks(s, q, end);
  if (r < end && s[r] == '[') full.append(s + r, static_cast<size_t>(end - r));
  expr_report_str(5, 27, full.c_str());
}

// Reads a reference into buf; false (reported) when it is too long.
static bool read_ref_checked(const char* s, int* pos, int end, char* buf, int* len) {
  int start = *pos;
  *len = expr_read_ref_r(s, pos, end, buf, EXPR_NAME_MAX + 1);
  // The length counts the whole reference, so a larger one was cut in buf and could match the
  // wrong variable if it were looked up. *pos is already behind the reference.
  if (*len > EXPR_NAME_MAX) {
    report_long_ref(s, start, *pos);
    return false;
  }
  return true;
}

// Tries a bracket, a number, a numeric function and then a variable, in that order. An unknown
// variable or a name too long is reported and counts as 0.0, with *pos moved on so that the
// callers can continue.
float expr_factor_r(const char* s, int* pos, int end) {
  int p = expr_skip_blanks(s, *pos, end);
  if (p >= end) {
    *pos = p;
    return 0.0f;
  }
  // A minus before anything but a number negates the factor.
  bool neg = false;
  // A minus directly before a number is left for the number reader. In --5 the first minus sets
  // neg, the second is read with the 5 as -5, and the result is 5.
  while (p < end && s[p] == '-' && !(p + 1 < end && is_num_char(s[p + 1]))) {
    neg = !neg;
    p = expr_skip_blanks(s, p + 1, end);
  }
  if (p >= end) {
    *pos = p;
    return 0.0f;
  }
  char c = s[p];
  float v;
  // This can fail only when the bracket is not closed, which arg_range has reported; moving to end
  // keeps the loops above from reading the remains and reporting again.
  if (c == '(') {
    int q = p;
    if (arg_range(s, &q, end, &v, true)) {
      *pos = q;
    } else {
      *pos = end;
      v = 0.0f;
    }
    return neg ? -v : v;
  }
  if (is_num_char(c) || c == '-') {
    *pos = p;
    v = expr_read_number_r(s, pos, end);
    return neg ? -v : v;
  }
  int name_len;
  int code = expr_func_code_r(EXPR_FAMILY_NUM, s, p, end, &name_len);
  // When the function does not take the text, q is dropped and the same characters are read again
  // from p as a variable name.
  if (code) {
    int q = p;
    if (expr_numfunc_r(expr_table(), code, s, &q, end, &v)) {
      *pos = q;
      return neg ? -v : v;
    }
  }
  char name[EXPR_NAME_MAX + 1];
  int len;
  int q = p;
  if (!read_ref_checked(s, &q, end, name, &len)) {
    *pos = q;
    return 0.0f;
  }
  *pos = q;
  if (len == 0) return 0.0f;
  if (!expr_var_value(name, &v)) return 0.0f;
  return neg ? -v : v;
}

// Having no table counts as an unknown variable: 5.27 is reported, false is returned and *out is
// left unset.
bool expr_var_value(const char* name, float* out) {
  VARTABLE* tab = expr_table();
  // Only the first index counts here: a second one is not checked against it.
  int i = 1;
  VARIABLE* var = tab ? var_lookup(tab, name, &i, nullptr) : nullptr;
  if (!var) {
    expr_report_str(5, 27, name);
    return false;
  }
  *out = var_get_value(tab, var, i);
  return true;
}

// The name is what gets looked up and written is what the message shows; the element comes from
// index, not from the name.
bool expr_var_value_memo_at(const char* name, int index, const char* written, float* out, VARMEMO* memo) {
  VARTABLE* tab = expr_table();
  VARIABLE* var = tab ? var_lookup_memo(tab, name, memo) : nullptr;
  if (!var) {
    expr_report_str(5, 27, written);
    return false;
  }
  *out = var_get_value(tab, var, index);
  return true;
}

bool expr_var_value_memo(const char* name, float* out, VARMEMO* memo) {
  // A plain name reads its first element, as expr_var_value does.
  return expr_var_value_memo_at(name, 1, name, out, memo);
}

// A divisor too near zero is reported and replaced, so 6/0 gives about 60000 instead of infinity.
// The comparison is made in double, where 0.0001f lies just under 0.0001, so that divisor is
// reported as well.
float expr_divide(float v, float b) {
  if (std::fabs(static_cast<double>(b)) < 0.0001) {
    expr_report(5, 41);
    b = 0.0001f;
  }
  return v / b;
}

// Multiplies and divides from left to right, so 8/4*2 is 4. The blanks behind each factor are
// skipped before returning, which expr_operator_r relies on because it skips none itself.
float expr_term_r(const char* s, int* pos, int end) {
  float v = expr_factor_r(s, pos, end);
  for (;;) {
    int q = expr_skip_blanks(s, *pos, end);
    *pos = q;
    if (q >= end || (s[q] != '*' && s[q] != '/')) return v;
    char op = s[q];
    *pos = q + 1;
    float b = expr_factor_r(s, pos, end);
    v = op == '*' ? v * b : expr_divide(v, b);
  }
}

int expr_operator_r(const char* s, int* pos, int end) {
  int p = *pos;
  int left = end - p;
  if (left <= 0) return 0;
  char c = s[p];
  // Tested before the single characters, or >= would be read as > with the = left in front of the
  // next term.
  if (left >= 2 && s[p + 1] == '=') {
    if (c == '>') { *pos = p + 2; return EXPR_OP_GE; }
    if (c == '<') { *pos = p + 2; return EXPR_OP_LE; }
  }
  switch (c) {
    case '+': *pos = p + 1; return EXPR_OP_ADD;
    case '-': *pos = p + 1; return EXPR_OP_SUB;
    case '=': *pos = p + 1; return EXPR_OP_EQ;
    case '#': *pos = p + 1; return EXPR_OP_NE;
    case '>': *pos = p + 1; return EXPR_OP_GT;
    case '<': *pos = p + 1; return EXPR_OP_LT;
    case '&': *pos = p + 1; return EXPR_OP_AND;
    case '|': *pos = p + 1; return EXPR_OP_OR;
    default: break;
  }
  if (c != '.') return 0;
  static const struct { const char* text; int len; int code; } words[] = {
      {".EQ.", 4, EXPR_OP_EQ}, {".NE.", 4, EXPR_OP_NE}, {".GT.", 4, EXPR_OP_GT},
      {".GE.", 4, EXPR_OP_GE}, {".LT.", 4, EXPR_OP_LT}, {".LE.", 4, EXPR_OP_LE},
      {".AND.", 5, EXPR_OP_AND}, {".OR.", 4, EXPR_OP_OR}};
  // The words match in capitals only, and the length test keeps memcmp inside the range.
  for (const auto& w : words) {
    if (left >= w.len && std::memcmp(s + p, w.text, static_cast<size_t>(w.len)) == 0) {
      *pos = p + w.len;
      return w.code;
    }
  }
  return 0;
}

// Comparisons allow for EXPR_TOL: values closer than that are equal, and for them GE and LE hold
// while GT and LT do not. Each comparison gives 1.0 or 0.0, so its result can be used in
// arithmetic. Both operands are already evaluated when AND or OR is applied, so neither cuts the
// evaluation short.
float expr_apply_op(int op, float v, float b) {
  const float tol = EXPR_TOL;
  switch (op) {
    case EXPR_OP_ADD: return v + b;
    case EXPR_OP_SUB: return v - b;
    case EXPR_OP_EQ: return std::fabs(v - b) < tol ? 1.0f : 0.0f;
    case EXPR_OP_NE: return std::fabs(v - b) >= tol ? 1.0f : 0.0f;
    case EXPR_OP_GT: return v >= b + tol ? 1.0f : 0.0f;
    case EXPR_OP_GE: return v > b - tol ? 1.0f : 0.0f;
    case EXPR_OP_LT: return v <= b - tol ? 1.0f : 0.0f;
    case EXPR_OP_LE: return v < b + tol ? 1.0f : 0.0f;
    case EXPR_OP_AND: return (std::fabs(v) > tol && std::fabs(b) > tol) ? 1.0f : 0.0f;
    case EXPR_OP_OR: return (std::fabs(v) > tol || std::fabs(b) > tol) ? 1.0f : 0.0f;
    default: return 0.0f;
  }
}

// Everything except * and / has the same rank and is applied from left to right: 1+2=3 compares 3
// with 3 and gives 1, while 1=1+1 adds 1 to the result of 1=1 and gives 2.
float expr_eval_range(const char* s, int begin, int end) {
  if (!expr_depth_enter()) return 0.0f;
  int p = begin;
  float v = expr_term_r(s, &p, end);
  while (p < end) {
    int op = expr_operator_r(s, &p, end);
    if (op == 0) {
      // The value so far stands; the rest of the text is not read again.
      expr_report_range(5, 26, s, begin, end);
      break;
    }
    float b = expr_term_r(s, &p, end);
    v = expr_apply_op(op, v, b);
  }
  expr_depth_leave();
  return v;
}

int expr_arg_r(const char* s, int* pos, int end, float* out) { return arg_range(s, pos, end, out, false); }

// Finds the bounds of an argument without evaluating it. Returns 1 with start and stop set, 0 when
// there is no argument, or -1 when no closing character is found. For (A[1,2],3) start is 1 and
// stop is 7, the comma behind the index, because commas within square brackets do not separate
// arguments.
int expr_arg_scan_r(const char* s, int p, int end, bool allow_empty, int* start, int* stop) {
  p = expr_skip_blanks(s, p, end);
  if (p >= end || (s[p] != '(' && s[p] != ',')) return 0;
  int from = p + 1;
  // The depth starts at 1 for the bracket that holds this argument, also when the scan begins at a
  // comma inside it.
  int depth = 1, square = 0;
  for (int i = from; i < end; i++) {
    char c = s[i];
    if (c == '\'' || c == '"') {
      // A literal runs to the next quote of either kind; its brackets and
      // commas are not the argument's.
      i++;
      while (i < end && s[i] != '\'' && s[i] != '"') i++;
      if (i >= end) break;
      continue;
    }
    if (c == '(') {
      depth++;
    } else if (c == ')' || (c == ',' && depth == 1 && square == 0)) {
      // A closing bracket that still leaves an open one belongs to the argument and is passed
      // over.
      if (c == ')' && --depth != 0) continue;
      if (!allow_empty && expr_skip_blanks(s, from, i) == i) return 0;
      *start = from;
      *stop = i;
      return 1;
    } else if (c == '[') {
      square++;
    } else if (c == ']') {
      if (square > 0) square--;
    }
  }
  return -1;
}

// An argument whose text is empty or blank is no argument (a function given
// "()" lacks it); a bracketed factor "()" is allowed and is 0.0.
static int arg_range(const char* s, int* pos, int end, float* out, bool allow_empty) {
  // A closing bracket is stepped over but a comma is left at *pos, because the scan for the next
  // argument must start on it. In (1,2) the first call ends at 2, the second at 5.
  int start, stop;
  int r = expr_arg_scan_r(s, *pos, end, allow_empty, &start, &stop);
  if (r < 0) expr_report(5, 29);
  if (r <= 0) return 0;
  *out = expr_eval_range(s, start, stop);
  *pos = s[stop] == ')' ? stop + 1 : stop;
  return 1;
}

// Reads one term and tells its kind. Where no term begins, *pos stays put, and callers test for
// that. An opening bracket gives EXPR_TERM_NUMERIC with nothing read and out empty. With req set,
// an unknown variable is reported.
int expr_strterm_r(const char* s, int* pos, int end, std::string& out, bool req) {
  out.clear();
  int p = expr_skip_blanks(s, *pos, end);
  if (p >= end) return EXPR_TERM_UNKNOWN;
  char c = s[p];
  if (c == '(') return EXPR_TERM_NUMERIC;
  if (c == '\'' || c == '"') {
    int q = p + 1;
    while (q < end && s[q] != '\'' && s[q] != '"') q++;
    out.assign(s + p + 1, static_cast<size_t>(q - p - 1));
    *pos = q < end ? q + 1 : end;
    return EXPR_TERM_STRING;
  }
  // Functions may hold further terms, so this level counts too. On refusal *pos goes to end, which
  // stops a caller that loops over terms.
  if (!expr_depth_enter()) {
    *pos = end;
    return EXPR_TERM_UNKNOWN;
  }
  int result;
  int name_len;
  int code = expr_func_code_r(EXPR_FAMILY_NUM, s, p, end, &name_len);
  float v;
  int q = p;
  // A numeric function is tried first and its value becomes text with four decimals; if it does
  // not take the text, string functions and then names are tried from the same place.
  if (code && expr_numfunc_r(expr_table(), code, s, &q, end, &v)) {
    expr_append_f4(v, out);
    *pos = q;
    result = EXPR_TERM_NUMERIC;
  } else if ((code = expr_func_code_r(EXPR_FAMILY_STR, s, p, end, &name_len)) != 0) {
    q = p;
    expr_strfunc_r(code, s, &q, end, out);
    *pos = q;
    result = EXPR_TERM_STRING;
  } else {
    char name[EXPR_NAME_MAX + 1];
    int len;
    q = p;
    if (!read_ref_checked(s, &q, end, name, &len)) {
      *pos = q;
      result = EXPR_TERM_UNKNOWN;
    } else if (len == 0) {
      result = EXPR_TERM_UNKNOWN;  // nothing read
    } else {
      *pos = q;
      result = expr_strterm_var(s, name, out, req);
    }
  }
  expr_depth_leave();
  return result;
}

// The term of var, found at element i (to j) of tab.
static int strterm_of(VARTABLE* tab, VARIABLE* var, int i, int j, const char* whole, std::string& out, bool req,
                      bool number_text) {
  if (!var) {
    if (req) expr_report_str(5, 27, whole);
    return EXPR_TERM_UNKNOWN;
  }
  if (var->kind == VAR_VALUE || var->kind == VAR_MATRIX) {
    float v = var_get_value(tab, var, i);
    // The kind is returned either way; without number_text the formatting is spared.
    if (number_text) expr_append_f4(v, out);
    return EXPR_TERM_NUMERIC;
  }
  const char* t = var_string_at(var, i);
  size_t n = t ? std::strlen(t) : 0;
  // Both ends are included, so 2 to 4 keeps 3 characters. The 64-bit step prevents overflow when
  // the indexes lie far apart.
  if (j != VAR_INDEX_END && j >= i) {
    size_t keep = static_cast<size_t>(static_cast<int64_t>(j) - i + 1);
    if (keep < n) n = keep;
  }
  if (n) out.assign(t, n);
  return EXPR_TERM_STRING;
}

// The name is looked up, while whole serves for the message about an unknown variable.
int expr_strterm_var(const char* whole, const char* name, std::string& out, bool req, bool number_text) {
  VARTABLE* tab = expr_table();
  int i = 1, j = VAR_INDEX_END;
  VARIABLE* var = tab ? var_lookup(tab, name, &i, &j) : nullptr;
  return strterm_of(tab, var, i, j, whole, out, req, number_text);
}

int expr_strterm_var_memo(const char* whole, const char* name, std::string& out, bool req, bool number_text,
                          VARMEMO* memo) {
  VARTABLE* tab = expr_table();
  // A plain name reads from its first element to the end, as var_lookup gives it.
  VARIABLE* var = tab ? var_lookup_memo(tab, name, memo) : nullptr;
  return strterm_of(tab, var, 1, VAR_INDEX_END, whole, out, req, number_text);
}

// Evaluates the argument as a string term, so a string variable gives its contents;
// expr_name_in_parens_r gives the name itself. A closing bracket is stepped over, a comma is left
// for the next argument.
int expr_name_arg_r(const char* s, int* pos, int end, std::string& out) {
  int p = expr_skip_blanks(s, *pos, end);
  if (p >= end || (s[p] != '(' && s[p] != ',')) return 0;
  p++;
  int q = p;
  expr_strterm_r(s, &q, end, out, true);
  if (q == p) return 0;
  q = expr_skip_blanks(s, q, end);
  if (q < end && s[q] == ')') q++;
  *pos = q;
  return 1;
}

int expr_name_in_parens_r(const char* s, int* pos, int end, std::string& name) {
  int p = expr_skip_blanks(s, *pos, end);
  if (p >= end || (s[p] != '(' && s[p] != ',')) return 0;
  p = expr_skip_blanks(s, p + 1, end);
  int q = p;
  while (q < end && is_name_char(s[q])) q++;
  if (q == p) return 0;
  name.assign(s + p, static_cast<size_t>(q - p));
  int r = expr_skip_blanks(s, q, end);
  // The index is added to the name as written and not evaluated, so "(A [1])" gives A[1].
  if (r < end && s[r] == '[') {
    int depth = 0, e = r;
    for (; e < end; e++) {
      if (s[e] == '[') depth++;
      else if (s[e] == ']' && --depth == 0) {
        e++;
        break;
      }
    }
    name.append(s + r, static_cast<size_t>(e - r));
    q = e;
  }
  q = expr_skip_blanks(s, q, end);
  if (q < end && s[q] == ')') q++;
  *pos = q;
  return 1;
}

// ---- public forms over NUL-terminated texts

static inline int text_len(const char* text) { return text ? static_cast<int>(std::strlen(text)) : 0; }

// The compiled form of a text seen before, when the nesting leaves room for it.
static std::shared_ptr<const EXPRCODE> cached(int kind, const char* text, int len) {
  // The shared pointer keeps the form alive through the evaluation, even if the cache lets go of
  // it meanwhile.
  std::shared_ptr<const EXPRCODE> code = expr_cache_get(kind, text, len);
  if (code && !expr_code_fits(code.get())) code.reset();
  return code;
}

float expr_eval(const char* text) {
  if (!text) return 0.0f;
  int end = text_len(text);
  if (auto code = cached(EXPR_CODE_NUMBER, text, end)) return expr_code_eval(code.get());
  return expr_eval_range(text, 0, end);
}

float expr_term(const char* text, int* pos) { return text ? expr_term_r(text, pos, text_len(text)) : 0.0f; }
float expr_factor(const char* text, int* pos) {
  return text ? expr_factor_r(text, pos, text_len(text)) : 0.0f;
}
int expr_operator(const char* text, int* pos) { return text ? expr_operator_r(text, pos, text_len(text)) : 0; }

// Strings can be compared for equal or unequal only. Unlike expr_operator_r this skips leading
// blanks itself, and *pos does not move when no operator is found.
int expr_str_operator(const char* text, int* pos) {
  if (!text) return 0;
  int end = text_len(text);
  int p = expr_skip_blanks(text, *pos, end);
  if (p < end) {
    if (text[p] == '=') { *pos = p + 1; return EXPR_OP_EQ; }
    if (text[p] == '#') { *pos = p + 1; return EXPR_OP_NE; }
    if (end - p >= 4 && std::memcmp(text + p, ".EQ.", 4) == 0) { *pos = p + 4; return EXPR_OP_EQ; }
    if (end - p >= 4 && std::memcmp(text + p, ".NE.", 4) == 0) { *pos = p + 4; return EXPR_OP_NE; }
  }
  return 0;
}

int expr_arg(const char* text, int* pos, float* out) {
  return text ? expr_arg_r(text, pos, text_len(text), out) : 0;
}
int expr_name_arg(const char* text, int* pos, std::string& out) {
  out.clear();
  return text ? expr_name_arg_r(text, pos, text_len(text), out) : 0;
}
int expr_name_in_parens(const char* text, int* pos, std::string& name) {
  name.clear();
  return text ? expr_name_in_parens_r(text, pos, text_len(text), name) : 0;
}
void expr_read_name(const char* text, int* pos, std::string& name) {
  name.clear();
  if (!text) return;
  int end = text_len(text);
  int p = expr_skip_blanks(text, *pos, end);
  int q = p;
  char buf[EXPR_NAME_MAX + 1];
  int len = expr_read_ref_r(text, &q, end, buf, sizeof buf);
  if (len == 0) return;
  if (len <= EXPR_NAME_MAX) {
    name.assign(buf, static_cast<size_t>(len));
  } else {
    // Whole reference: the caller decides (a lookup of it reports 5.27).
    int r = p;
    while (r < end && is_name_char(text[r])) r++;
    name.assign(text + p, static_cast<size_t>(r - p));
    int b = expr_skip_blanks(text, r, end);
    // Without an index part q is the end of the name, so b is not below it and nothing is added.
    if (b < q) name.append(text + b, static_cast<size_t>(q - b));
  }
  *pos = q;
}

int expr_strterm(const char* text, int* pos, std::string& out) {
  out.clear();
  return text ? expr_strterm_r(text, pos, text_len(text), out, false) : EXPR_TERM_UNKNOWN;
}
// Differs from expr_strterm in reporting a variable that is not found.
int expr_strterm_req(const char* text, int* pos, std::string& out) {
  out.clear();
  return text ? expr_strterm_r(text, pos, text_len(text), out, true) : EXPR_TERM_UNKNOWN;
}

float expr_condition(const char* text) {
  if (!text) return 0.0f;
  int end = text_len(text);
  if (auto code = cached(EXPR_CODE_CONDITION, text, end)) return expr_code_condition(code.get());
  int p = expr_skip_blanks(text, 0, end);
  int name_len;
  // A bracket or a numeric function makes the condition numeric; deciding
  // it here keeps such a function from being evaluated twice.
  if (p >= end || text[p] == '(' || expr_func_code_r(EXPR_FAMILY_NUM, text, p, end, &name_len))
    return expr_eval_range(text, 0, end);
  std::string a;
  int q = p;
  // Read without req, because a term that is no string sends the whole text to expr_eval_range,
  // which reports an unknown variable itself; with req it would be reported twice.
  int kind = expr_strterm_r(text, &q, end, a, false);
  if (kind != EXPR_TERM_STRING) return expr_eval_range(text, 0, end);
  q = expr_skip_blanks(text, q, end);
  int op = expr_str_operator(text, &q);
  // A string alone is no condition: without an operator the rest of the text is reported with 5.48
  // and the result is 0.0. A second term that is no string gives 5.49 in the same way.
  if (op == 0) {
    expr_report_range(5, 48, text, q, end);
    return 0.0f;
  }
  q = expr_skip_blanks(text, q, end);
  std::string b;
  int r = q;
  if (expr_strterm_r(text, &r, end, b, false) != EXPR_TERM_STRING) {
    expr_report_range(5, 49, text, q, end);
    return 0.0f;
  }
  // Compared byte for byte with the length included, so a trailing blank makes two strings differ.
  bool equal = a == b;
  return (op == EXPR_OP_EQ ? equal : !equal) ? 1.0f : 0.0f;
}

// Joins the terms of the text in order. The result is cleared before the text is read, so text
// must not point into out.
void expr_string_to(const char* text, std::string& out) {
  out.clear();
  if (!text) return;
  int end = text_len(text);
  if (auto code = cached(EXPR_CODE_STRING, text, end)) {
    expr_code_string(code.get(), out);
    return;
  }
  int p = 0;
  std::string term;
  for (;;) {
    p = expr_next_strterm(text, p, end);
    if (p >= end) break;
    int q = p;
    expr_strterm_r(text, &q, end, term, true);
    // Without this test a place where no term begins would be tried again without end.
    if (q == p) break;  // a bracket or a character that starts no term
    out += term;
    p = q;
  }
}

// The caller keeps code and tried beside its text. They belong to the text of the first call, so a
// changed text needs the old form freed with expr_code_free and both reset.
void expr_string_kept_to(const char* text, EXPRCODE** code, int* tried, std::string& out) {
  if (!text || !expr_cache_enabled()) {
    expr_string_to(text, out);
    return;
  }
  // Set before compiling, so a text that cannot be compiled is not tried again at each call.
  if (!*tried) {
    *tried = 1;
    *code = expr_compile(EXPR_CODE_STRING, text);
  }
  if (*code && expr_code_fits(*code)) {
    expr_code_string(*code, out);
    return;
  }
  expr_string_to(text, out);
}

// The result comes from malloc and the caller must free it. Null means a null or empty text or no
// memory; a text whose terms are all empty gives an empty string instead.
char* expr_string(const char* text) {
  if (!text || !*text) return nullptr;
  std::string out;
  expr_string_to(text, out);
  char* r = static_cast<char*>(std::malloc(out.size() + 1));
  if (!r) return nullptr;
  std::memcpy(r, out.data(), out.size());
  r[out.size()] = 0;
  return r;
}
