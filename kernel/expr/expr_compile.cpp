// Each reader here follows the text reader of the same name in expr_eval.cpp
// step by step, and gives up where that one would report an error.
#include "kernel/expr/expr_compile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/util_lent_text.h"
#include "base/util_num.h"

#include "kernel/expr/expr_eval.h"
#include "kernel/expr/expr_eval_internal.h"
#include "kernel/expr/expr_func.h"
#include "kernel/expr/var.h"
#include "kernel/lang/action.h"
#include "kernel/machine/mach.h"
#include "kernel/post/post_format.h"

namespace {

struct NUMEXPR;
struct STRTERM;

struct CALLARG {
  char kind = 'N';                  // as the function's signature
  bool present = true;              // an optional number given
  std::unique_ptr<NUMEXPR> num;     // 'N', 'n'
  std::unique_ptr<STRTERM> str;     // 'S'
  std::string ref;                  // 'R'
};

struct CALL {
  int code = 0;
  std::vector<CALLARG> args;
  // The first argument a literal text ('S'): ARG, NVAL and VAL read it in
  // place, without the copy into the arguments' strings.
  bool literal_first = false;
};

enum FactorKind { F_ZERO, F_CONST, F_PAREN, F_CALL, F_VAR };

struct FACTOR {
  FactorKind kind = F_ZERO;
  bool neg = false;
  float value = 0.0f;
  std::unique_ptr<NUMEXPR> sub;
  std::unique_ptr<CALL> call;
  char name[EXPR_NAME_MAX + 1] = {};
  mutable VARMEMO memo;  // plain and constant-index names: the entry found last time
  bool plain = false;    // no index part: the memo may serve
  // A "$n" reference of no index part names entry n, which no memo holds
  // (its name is another): n, -1 none; -2 not such a reference.
  int ref = -2;
  // name[k] with k written as plain digits (ETAT.pts[1] in the arc macros):
  // the name part in base, read at element k through the memo as a plain
  // name is, with no index to evaluate.
  int index = 0;
  std::string base;
};

struct TERM {
  FACTOR first;
  std::vector<std::pair<char, FACTOR>> rest;  // '*' or '/'
};

// A whole expression that is one call or one name, read without the term
// and factor steps: VAL of a literal minor and a constant index, a plain
// variable name, or ABS of an expression (a G word's move).
enum DirectKind { D_NONE, D_VAL, D_VAR, D_ABS };

// A term of an expression of one-factor terms, each a number, a call of
// the running macro's arguments (VAL of a constant index, NVAL, ARG of a
// literal minor) or any other factor read as factor reads it: the terms of
// a macro's sums and tests, read in one loop.
enum FlatKind : uint8_t { FL_CONST, FL_VAL, FL_NVAL, FL_ARG, FL_FACTOR };

struct FLATSTEP {
  FlatKind kind = FL_FACTOR;
  bool neg = false;          // the calls: as factor negates them
  int op = 0;                // EXPR_OP_* before the term, 0 for the first
  int index = 0;             // FL_VAL, truncated as VAL does
  float value = 0.0f;        // FL_CONST, negated as written
  const char* minor = nullptr;
  const FACTOR* factor = nullptr;  // FL_FACTOR
};

struct NUMEXPR {
  TERM first;
  std::vector<std::pair<int, TERM>> rest;     // EXPR_OP_*
  bool constant = false;                      // one number: value, read without nesting
  float value = 0.0f;
  DirectKind direct = D_NONE;
  int val_index = 0;                          // D_VAL: the index, truncated as VAL does
  std::vector<FLATSTEP> flat;                 // the terms as steps, empty: read by terms
};

enum TermKind { T_NUMERIC_NONE, T_UNKNOWN_NONE, T_LITERAL, T_NUMCALL, T_STRCALL, T_REF };

struct STRTERM {
  TermKind kind = T_UNKNOWN_NONE;
  bool enters = false;              // counts one nesting level
  bool req = false;
  std::string text;                 // literal
  // A literal of at most 16 characters again, zero-filled: a string puts it
  // with one fixed-size copy.
  char padded[16] = {};
  std::unique_ptr<CALL> call;
  char name[EXPR_NAME_MAX + 1] = {};
  // FORMAT of a constant format: its number, truncated as the call does.
  int format = 0;
  // A plain string's FORMAT of VAL of the same minor as the VAL before it
  // in the string: the slot found for that one serves.
  bool val_again = false;
  // A reference of a plain name: its entry found through the memo.
  bool plain_ref = false;
  mutable VARMEMO memo;
};

// A plain string as steps: a literal of up to 16 characters, then the
// FORMAT term after it when there is one; a longer literal is a step alone.
enum PlainValue : uint8_t {
  PV_NONE,       // no FORMAT term
  PV_VAL,        // VAL of a literal minor and a constant index
  PV_VAL_AGAIN,  // the same, of the minor of the VAL before it
  PV_ABS_VAR,    // ABS of a plain name (a G word's move)
  PV_EXPR,       // any other plain value
};

struct PLAINSTEP {
  char lit[16] = {};  // zero-filled, put with one fixed-size copy
  uint8_t lit_len = 0;
  PlainValue value = PV_NONE;
  int32_t format = 0;
  int32_t val_index = 0;
  const std::string* long_lit = nullptr;  // a literal past 16 characters
  const char* minor = nullptr;            // PV_VAL
  const FACTOR* var = nullptr;            // PV_ABS_VAR
  const NUMEXPR* expr = nullptr;          // PV_EXPR
};

}  // namespace

struct EXPRCODE {
  int kind = EXPR_CODE_NUMBER;
  std::string text;                 // whole text, for messages that quote it
  int depth = 0;                    // deepest nesting the form enters
  std::unique_ptr<NUMEXPR> num;     // number; condition: its numeric reading (null: by text)
  std::vector<STRTERM> terms;       // string
  // String: every term a literal or a FORMAT of a plain value (plain_string).
  bool plain = false;
  std::vector<PLAINSTEP> steps;     // plain: the terms as plain_steps groups them
  // Condition read as strings: a (op) b.
  bool numeric_only = false;
  STRTERM a, b;
  int op = 0;
  std::string op_missing, b_wrong;  // quoted by 5.48 / 5.49
};

namespace {

// ---- compilation

void flat_steps(NUMEXPR& e);

struct Compiler {
  const char* s;
  int depth = 0, max_depth = 0;
  void enter() {
    if (++depth > max_depth) max_depth = depth;
  }
  void leave() { depth--; }

  bool expr(int begin, int end, NUMEXPR& e);
  bool term(int* pos, int end, TERM& t);
  bool factor(int* pos, int end, FACTOR& f);
  bool call(int code, int* pos, int end, CALL& c);
  bool strterm(int* pos, int end, STRTERM& t, bool req);
};

bool Compiler::expr(int begin, int end, NUMEXPR& e) {
  enter();
  int p = begin;
  if (!term(&p, end, e.first)) return false;
  while (p < end) {
    int op = expr_operator_r(s, &p, end);
    if (op == 0) return false;
    e.rest.emplace_back(op, TERM{});
    if (!term(&p, end, e.rest.back().second)) return false;
  }
  const FACTOR& f = e.first.first;
  if (e.rest.empty() && e.first.rest.empty() && (f.kind == F_CONST || f.kind == F_ZERO)) {
    e.constant = true;
    e.value = f.kind == F_ZERO ? 0.0f : f.neg ? -f.value : f.value;
  }
  if (e.rest.empty() && e.first.rest.empty() && !f.neg) {
    if (f.kind == F_CALL && f.call->code == EXPR_FN_VAL && f.call->literal_first && f.call->args.size() == 2 &&
        f.call->args[1].present && f.call->args[1].num && f.call->args[1].num->constant) {
      e.direct = D_VAL;
      e.val_index = util_trunc_int(f.call->args[1].num->value);
    } else if (f.kind == F_VAR && f.plain) {
      e.direct = D_VAR;
    } else if (f.kind == F_CALL && f.call->code == EXPR_FN_ABS && f.call->args.size() == 1 &&
               f.call->args[0].present && f.call->args[0].num) {
      e.direct = D_ABS;
    }
  }
  flat_steps(e);
  leave();
  return true;
}

// The steps of an expression of two terms or more, each of one factor with
// at least one call of the running macro's arguments among them.
void flat_steps(NUMEXPR& e) {
  if (e.rest.empty() || !e.first.rest.empty()) return;
  for (const auto& [op, t] : e.rest)
    if (!t.rest.empty()) return;
  std::vector<FLATSTEP> steps;
  bool calls = false;
  auto add = [&](int op, const FACTOR& f) {
    FLATSTEP st;
    st.op = op;
    st.factor = &f;
    if (f.kind == F_CONST) {
      st.kind = FL_CONST;
      st.value = f.neg ? -f.value : f.value;
    } else if (f.kind == F_CALL && f.call->literal_first) {
      const CALL& c = *f.call;
      st.minor = c.args[0].str->text.c_str();
      if (c.code == EXPR_FN_VAL && c.args.size() == 2 && c.args[1].present && c.args[1].num &&
          c.args[1].num->constant) {
        st.kind = FL_VAL;
        st.index = util_trunc_int(c.args[1].num->value);
      } else if (c.code == EXPR_FN_NVAL) {
        st.kind = FL_NVAL;
      } else if (c.code == EXPR_FN_ARG) {
        st.kind = FL_ARG;
      }
      // The other functions are read by factor, which negates them itself.
      st.neg = st.kind != FL_FACTOR && f.neg;
      calls = calls || st.kind != FL_FACTOR;
    }
    steps.push_back(st);
  };
  add(0, e.first.first);
  for (const auto& [op, t] : e.rest) add(op, t.first);
  if (calls) e.flat = std::move(steps);
}

bool Compiler::term(int* pos, int end, TERM& t) {
  if (!factor(pos, end, t.first)) return false;
  for (;;) {
    int q = expr_skip_blanks(s, *pos, end);
    *pos = q;
    if (q >= end || (s[q] != '*' && s[q] != '/')) return true;
    *pos = q + 1;
    t.rest.emplace_back(s[q], FACTOR{});
    if (!factor(pos, end, t.rest.back().second)) return false;
  }
}

// name[k] with k one to six digits, the first not 0, and a name part of
// no "$", blank or bracket: the text reader evaluates k each time to the
// same whole number, so the compiled form takes it once.
void constant_index(FACTOR& f) {
  const char* open = std::strchr(f.name, '[');
  if (!open || open == f.name || f.name[0] == '$') return;
  for (const char* c = f.name; c != open; c++)
    if (*c == ' ' || *c == ']') return;
  const char* d = open + 1;
  if (*d < '1' || *d > '9') return;
  int k = 0, n = 0;
  // Seven digits at most are read: enough to refuse the index, no overflow.
  for (; *d >= '0' && *d <= '9' && n <= 6; d++, n++) k = k * 10 + (*d - '0');
  if (n > 6 || d[0] != ']' || d[1] != '\0') return;
  f.index = k;
  f.base.assign(f.name, (size_t)(open - f.name));
}

bool Compiler::factor(int* pos, int end, FACTOR& f) {
  int p = expr_skip_blanks(s, *pos, end);
  f.kind = F_ZERO;
  if (p >= end) {
    *pos = p;
    return true;
  }
  while (p < end && s[p] == '-' && !(p + 1 < end && expr_is_num_char(s[p + 1]))) {
    f.neg = !f.neg;
    p = expr_skip_blanks(s, p + 1, end);
  }
  if (p >= end) {
    *pos = p;
    return true;
  }
  char c = s[p];
  if (c == '(') {
    int start, stop;
    if (expr_arg_scan_r(s, p, end, true, &start, &stop) <= 0) return false;
    f.kind = F_PAREN;
    f.sub = std::make_unique<NUMEXPR>();
    if (!expr(start, stop, *f.sub)) return false;
    *pos = s[stop] == ')' ? stop + 1 : stop;
    return true;
  }
  if (expr_is_num_char(c) || c == '-') {
    *pos = p;
    f.kind = F_CONST;
    f.value = expr_read_number_r(s, pos, end);
    return true;
  }
  int name_len;
  if (int code = expr_func_code_r(EXPR_FAMILY_NUM, s, p, end, &name_len)) {
    f.kind = F_CALL;
    f.call = std::make_unique<CALL>();
    int q = p;
    if (!call(code, &q, end, *f.call)) return false;
    *pos = q;
    return true;
  }
  int q = p;
  int len = expr_read_ref_r(s, &q, end, f.name, sizeof f.name);
  if (len > EXPR_NAME_MAX) return false;
  *pos = q;
  if (len > 0) {
    f.kind = F_VAR;
    f.plain = f.name[0] != '$' && !std::strpbrk(f.name, "[] ");
    if (f.name[0] == '$' && !std::strpbrk(f.name, "[] ")) f.ref = var_ref_number(f.name, (int)std::strlen(f.name));
    if (!f.plain) constant_index(f);
  }
  return true;
}

// The function named at *pos with every argument of its signature there (a
// missing one sends the text reader elsewhere: not compiled).
bool Compiler::call(int code, int* pos, int end, CALL& c) {
  const char* sig = expr_func_sig(code);
  if (!sig) return false;
  c.code = code;
  int p = *pos + expr_func_name_len(code);
  for (int k = 0; sig[k]; k++) {
    c.args.emplace_back();
    CALLARG& a = c.args.back();
    a.kind = sig[k];
    if (a.kind == 'N' || a.kind == 'n') {
      int start, stop;
      int r = expr_arg_scan_r(s, p, end, false, &start, &stop);
      if (r < 0 || (r == 0 && a.kind == 'N')) return false;
      a.present = r > 0;
      if (!a.present) continue;
      a.num = std::make_unique<NUMEXPR>();
      if (!expr(start, stop, *a.num)) return false;
      p = s[stop] == ')' ? stop + 1 : stop;
    } else if (a.kind == 'S') {
      int q = expr_skip_blanks(s, p, end);
      if (q >= end || (s[q] != '(' && s[q] != ',')) return false;
      q++;
      int r = q;
      a.str = std::make_unique<STRTERM>();
      if (!strterm(&r, end, *a.str, true) || r == q) return false;
      if (k == 0 && a.str->kind == T_LITERAL) c.literal_first = true;
      r = expr_skip_blanks(s, r, end);
      if (r < end && s[r] == ')') r++;
      p = r;
    } else if (!expr_name_in_parens_r(s, &p, end, a.ref)) {
      return false;
    }
  }
  *pos = p;
  return true;
}

bool Compiler::strterm(int* pos, int end, STRTERM& t, bool req) {
  t.req = req;
  int p = expr_skip_blanks(s, *pos, end);
  t.kind = T_UNKNOWN_NONE;
  if (p >= end) return true;
  char c = s[p];
  if (c == '(') {
    t.kind = T_NUMERIC_NONE;
    return true;
  }
  if (c == '\'' || c == '"') {
    int q = p + 1;
    while (q < end && s[q] != '\'' && s[q] != '"') q++;
    t.kind = T_LITERAL;
    t.text.assign(s + p + 1, static_cast<size_t>(q - p - 1));
    if (t.text.size() <= sizeof t.padded) std::memcpy(t.padded, t.text.data(), t.text.size());
    *pos = q < end ? q + 1 : end;
    return true;
  }
  t.enters = true;
  enter();
  int name_len;
  int code = expr_func_code_r(EXPR_FAMILY_NUM, s, p, end, &name_len);
  t.kind = T_NUMCALL;
  if (!code) {
    code = expr_func_code_r(EXPR_FAMILY_STR, s, p, end, &name_len);
    t.kind = T_STRCALL;
  }
  if (code) {
    t.call = std::make_unique<CALL>();
    int q = p;
    if (!call(code, &q, end, *t.call)) return false;
    *pos = q;
  } else {
    int q = p;
    int len = expr_read_ref_r(s, &q, end, t.name, sizeof t.name);
    if (len > EXPR_NAME_MAX) return false;
    // Neither a function nor a name: the term is unknown, as the text
    // reader finds it, and has no call to make.
    t.kind = T_UNKNOWN_NONE;
    if (len > 0) {
      t.kind = T_REF;
      t.plain_ref = t.name[0] != '$' && !std::strpbrk(t.name, "[] ");
      *pos = q;
    }
  }
  leave();
  return true;
}

// ---- plain string forms

// A value that reads nothing but constants, plain names (or names of a
// constant index) and the running call's arguments: it runs no macro.
bool plain_num(const NUMEXPR& e);

bool plain_factor(const FACTOR& f) {
  switch (f.kind) {
    case F_ZERO:
    case F_CONST:
      return true;
    case F_PAREN:
      return plain_num(*f.sub);
    case F_VAR:
      return f.plain || f.index > 0;
    case F_CALL: {
      const CALL& c = *f.call;
      if (c.code == EXPR_FN_ABS) return c.args.size() == 1 && c.args[0].present && plain_num(*c.args[0].num);
      if (c.code == EXPR_FN_VAL)
        return c.literal_first && c.args.size() == 2 && c.args[1].present && plain_num(*c.args[1].num);
      return (c.code == EXPR_FN_NVAL || c.code == EXPR_FN_ARG) && c.literal_first;
    }
  }
  return false;
}

bool plain_term(const TERM& t) {
  if (!plain_factor(t.first)) return false;
  for (const auto& r : t.rest)
    if (!plain_factor(r.second)) return false;
  return true;
}

bool plain_num(const NUMEXPR& e) {
  if (e.constant) return true;
  if (!plain_term(e.first)) return false;
  for (const auto& r : e.rest)
    if (!plain_term(r.second)) return false;
  return true;
}

// A string of literals and FORMAT terms of a constant format and a plain
// value: its evaluation runs no macro (the statement being built is safe)
// and writes nothing but its text.
bool plain_string(std::vector<STRTERM>& terms) {
  const std::string* minor = nullptr;  // the last VAL's
  for (STRTERM& t : terms) {
    if (t.kind == T_LITERAL) continue;
    if (t.kind != T_STRCALL || !t.enters || !t.call || t.call->code != EXPR_FN_FORMAT || t.call->args.size() != 2)
      return false;
    const CALLARG& n = t.call->args[0];
    const CALLARG& v = t.call->args[1];
    if (!n.present || !n.num || !n.num->constant || !v.present || !v.num || !plain_num(*v.num)) return false;
    t.format = util_trunc_int(n.num->value);
    if (v.num->direct == D_VAL) {
      const std::string& m = v.num->first.first.call->args[0].str->text;
      t.val_again = minor && *minor == m;
      minor = &m;
    }
  }
  return true;
}

// The steps of a plain string: each literal joins the FORMAT term after it.
void plain_steps(const std::vector<STRTERM>& terms, std::vector<PLAINSTEP>& steps) {
  PLAINSTEP cur;
  bool open = false;  // cur holds a literal waiting for its term
  for (const STRTERM& t : terms) {
    if (t.kind == T_LITERAL) {
      if (open) steps.push_back(cur);
      cur = PLAINSTEP{};
      open = true;
      if (t.text.size() <= sizeof cur.lit) {
        std::memcpy(cur.lit, t.text.data(), t.text.size());
        cur.lit_len = static_cast<uint8_t>(t.text.size());
      } else {
        cur.long_lit = &t.text;
        steps.push_back(cur);
        cur = PLAINSTEP{};
        open = false;
      }
      continue;
    }
    if (!open) cur = PLAINSTEP{};
    open = false;
    cur.format = t.format;
    const NUMEXPR& ve = *t.call->args[1].num;
    if (ve.direct == D_VAL) {
      cur.value = t.val_again ? PV_VAL_AGAIN : PV_VAL;
      cur.minor = ve.first.first.call->args[0].str->text.c_str();
      cur.val_index = ve.val_index;
    } else if (ve.direct == D_ABS && ve.first.first.call->args[0].num->direct == D_VAR) {
      cur.value = PV_ABS_VAR;
      cur.var = &ve.first.first.call->args[0].num->first.first;
    } else {
      cur.value = PV_EXPR;
      cur.expr = &ve;
    }
    steps.push_back(cur);
  }
  if (open) steps.push_back(cur);
}

// ---- evaluation

// expr_table in line: every name read asks for it.
inline VARTABLE* table_now() { return expr_table_override ? expr_table_override : mach_vars_current(); }

// A plain name's value through its memo, false for an unknown name: the
// entry found in line, the message of an unknown name by expr_var_value_memo.
inline bool plain_var_read(const FACTOR& f, float* v) {
  VARTABLE* tab = table_now();
  if (VARIABLE* var = tab ? var_lookup_memo(tab, f.name, &f.memo) : nullptr) {
    *v = var_get_value(tab, var, 1);
    return true;
  }
  return expr_var_value_memo(f.name, v, &f.memo);
}
// The same, +0.0 for an unknown name.
inline float plain_var_value(const FACTOR& f) {
  float v;
  return plain_var_read(f, &v) ? v : 0.0f;
}

// action_arg_slot with the names compared in line: the first slot of the
// running call named minor (a compiled literal, never null).
inline const ACTIONSLOT* call_slot(const char* minor) {
  const ACTION& a = action_sauvees[0];
  for (int32_t i = 0; i < a.slot_count; i++) {
    const char* n = a.slots[i].minor_name;
    if (!n || n[0] != minor[0]) continue;
    int k = 0;
    while (minor[k] && n[k] == minor[k]) k++;
    if (n[k] == minor[k]) return &a.slots[i];
  }
  return nullptr;
}
inline int call_arg_count(const char* minor) {
  const ACTIONSLOT* s = call_slot(minor);
  return s && s->present ? action_arg_slot_count(s) : 0;
}
inline bool call_arg_present(const char* minor) {
  const ACTIONSLOT* s = call_slot(minor);
  return s && s->present;
}

// The variable table a numeric function reads, taken before its arguments
// as the text reader takes it; only the vector lengths read one.
VARTABLE* table_for(int code) {
  return code == EXPR_FN_VECLEN || code == EXPR_FN_VECLEN1 ? expr_table() : nullptr;
}

struct Evaluator {
  const char* whole;
  float num_arg(const CALLARG& g) { return g.present ? expr(*g.num) : 1.0f; }
  bool direct_numcall(const CALL& c, float* v);
  bool direct_strcall(const CALL& c, std::string& out);
  inline float expr(const NUMEXPR& e);
  // The two ways of expr: the whole expressions read without their steps,
  // and the rest (kept apart, so that the first stays short).
  inline float direct(const NUMEXPR& e);
  [[gnu::noinline]] float general(const NUMEXPR& e);
  float flat(const NUMEXPR& e);
  // ABS's argument, out of line: direct stays in line in its callers.
  [[gnu::noinline]] float abs_arg(const NUMEXPR& e) { return expr(e); }
  float term(const TERM& t);
  float factor(const FACTOR& f);
  void args(const CALL& c, EXPRARGS& a);
  // number_text false: a numeric reference's text is not wanted (the
  // condition reads such a term as a number again).
  int strterm(const STRTERM& t, std::string& out, bool number_text = true);
};

float Evaluator::expr(const NUMEXPR& e) {
  if (e.constant) return e.value;
  if (e.direct != D_NONE) return direct(e);
  return general(e);
}

float Evaluator::direct(const NUMEXPR& e) {
  // What term and factor give for these, with the same nesting around.
  float v = 0.0f;
  expr_depth_enter_fitted();
  const FACTOR& f = e.first.first;
  if (e.direct == D_VAL) v = action_arg_slot_value(call_slot(f.call->args[0].str->text.c_str()), e.val_index);
  else if (e.direct == D_ABS) v = std::fabs(abs_arg(*f.call->args[0].num));
  else v = plain_var_value(f);
  expr_depth_leave();
  return v;
}

float Evaluator::general(const NUMEXPR& e) {
  if (!e.flat.empty()) return flat(e);
  expr_depth_enter_fitted();
  // A term of one factor (most are) is that factor, without term's steps.
  float v = e.first.rest.empty() ? factor(e.first.first) : term(e.first);
  for (const auto& [op, t] : e.rest) {
    float b = t.rest.empty() ? factor(t.first) : term(t);
    v = expr_apply_op(op, v, b);
  }
  expr_depth_leave();
  return v;
}

// general's reading of a flat expression: each term as factor gives it,
// joined as expr_apply_op joins them.
float Evaluator::flat(const NUMEXPR& e) {
  expr_depth_enter_fitted();
  float v = 0.0f;
  for (const FLATSTEP& st : e.flat) {
    float b;
    switch (st.kind) {
      case FL_CONST:
        b = st.value;
        break;
      case FL_VAL:
        b = action_arg_slot_value(call_slot(st.minor), st.index);
        break;
      case FL_NVAL:
        b = static_cast<float>(call_arg_count(st.minor));
        break;
      case FL_ARG:
        b = call_arg_present(st.minor) ? 1.0f : 0.0f;
        break;
      default:
        b = factor(*st.factor);
        break;
    }
    if (st.neg) b = -b;
    v = st.op == 0 ? b : st.op == EXPR_OP_ADD ? v + b : expr_apply_op(st.op, v, b);
  }
  expr_depth_leave();
  return v;
}

float Evaluator::term(const TERM& t) {
  float v = factor(t.first);
  for (const auto& [op, f] : t.rest) {
    float b = factor(f);
    v = op == '*' ? v * b : expr_divide(v, b);
  }
  return v;
}

float Evaluator::factor(const FACTOR& f) {
  float v;
  switch (f.kind) {
    case F_CONST:
      v = f.value;
      break;
    case F_PAREN:
      v = expr(*f.sub);
      break;
    case F_CALL: {
      if (direct_numcall(*f.call, &v)) break;
      VARTABLE* table = table_for(f.call->code);
      EXPRARGS a;
      args(*f.call, a);
      v = expr_numfunc_apply(table, f.call->code, a);
      break;
    }
    case F_VAR:
      if (f.plain) {
        if (!plain_var_read(f, &v)) return 0.0f;
      } else if (f.ref >= -1) {
        VARTABLE* tab = table_now();
        if (VARIABLE* var = tab ? var_entry_in(tab, f.ref) : nullptr)
          v = var_get_value(tab, var, 1);
        else if (!expr_var_value(f.name, &v))
          return 0.0f;
      } else if (f.index > 0) {
        if (!expr_var_value_memo_at(f.base.c_str(), f.index, f.name, &v, &f.memo)) return 0.0f;
      } else if (!expr_var_value(f.name, &v)) {
        return 0.0f;
      }
      break;
    default:
      return 0.0f;
  }
  return f.neg ? -v : v;
}

// The functions a macro line calls most, with the arguments read in the
// order and with the results of args and expr_numfunc_apply /
// expr_strfunc_apply, without filling the arguments' strings: false for the
// others.
bool Evaluator::direct_numcall(const CALL& c, float* v) {
  switch (c.code) {
    case EXPR_FN_ABS:
      *v = std::fabs(num_arg(c.args[0]));
      return true;
    case EXPR_FN_VAL:
      if (!c.literal_first) return false;
      *v = action_arg_slot_value(call_slot(c.args[0].str->text.c_str()), util_trunc_int(num_arg(c.args[1])));
      return true;
    case EXPR_FN_NVAL:
      if (!c.literal_first) return false;
      *v = static_cast<float>(call_arg_count(c.args[0].str->text.c_str()));
      return true;
    case EXPR_FN_ARG:
      if (!c.literal_first) return false;
      *v = call_arg_present(c.args[0].str->text.c_str()) ? 1.0f : 0.0f;
      return true;
  }
  return false;
}

bool Evaluator::direct_strcall(const CALL& c, std::string& out) {
  if (c.code != EXPR_FN_FORMAT) return false;
  float n = num_arg(c.args[0]);
  float value = num_arg(c.args[1]);
  expr_format(util_trunc_int(n), value, out);
  if (out.size() > static_cast<size_t>(EXPR_TEXT_MAX)) out.resize(static_cast<size_t>(EXPR_TEXT_MAX));
  return true;
}

void Evaluator::args(const CALL& c, EXPRARGS& a) {
  for (size_t k = 0; k < c.args.size(); k++) {
    const CALLARG& g = c.args[k];
    if (g.kind == 'S') {
      strterm(*g.str, a.t[k]);
    } else if (g.kind == 'R') {
      a.t[k] = g.ref;
    } else {
      a.n[k] = g.present ? expr(*g.num) : 1.0f;
    }
  }
}

int Evaluator::strterm(const STRTERM& t, std::string& out, bool number_text) {
  out.clear();
  if (t.kind == T_NUMERIC_NONE) return EXPR_TERM_NUMERIC;
  if (t.kind == T_LITERAL) {
    out = t.text;
    return EXPR_TERM_STRING;
  }
  if (!t.enters) return EXPR_TERM_UNKNOWN;
  expr_depth_enter_fitted();
  int result = EXPR_TERM_UNKNOWN;
  if (t.kind == T_NUMCALL) {
    float v;
    if (!direct_numcall(*t.call, &v)) {
      VARTABLE* table = table_for(t.call->code);
      EXPRARGS a;
      args(*t.call, a);
      v = expr_numfunc_apply(table, t.call->code, a);
    }
    expr_append_f4(v, out);
    result = EXPR_TERM_NUMERIC;
  } else if (t.kind == T_STRCALL) {
    if (!direct_strcall(*t.call, out)) {
      EXPRARGS a;
      args(*t.call, a);
      expr_strfunc_apply(t.call->code, a, out);
    }
    result = EXPR_TERM_STRING;
  } else if (t.kind == T_REF) {
    result = t.plain_ref ? expr_strterm_var_memo(whole, t.name, out, t.req, number_text, &t.memo)
                         : expr_strterm_var(whole, t.name, out, t.req, number_text);
  }
  expr_depth_leave();
  return result;
}

// The term buffer, lent to one evaluation at a time.
LENT_SPARE g_spare_text;

}  // namespace

EXPRCODE* expr_compile(int kind, const char* text) {
  if (!text) return nullptr;
  auto code = std::make_unique<EXPRCODE>();
  code->kind = kind;
  code->text = text;
  const char* s = code->text.c_str();
  int end = static_cast<int>(code->text.size());
  Compiler c{s};
  if (kind == EXPR_CODE_NUMBER) {
    code->num = std::make_unique<NUMEXPR>();
    if (!c.expr(0, end, *code->num)) return nullptr;
  } else if (kind == EXPR_CODE_STRING) {
    int p = 0;
    for (;;) {
      p = expr_next_strterm(s, p, end);
      if (p >= end) break;
      STRTERM t;
      int q = p;
      if (!c.strterm(&q, end, t, true)) return nullptr;
      if (q == p) break;
      code->terms.push_back(std::move(t));
      p = q;
    }
    code->plain = plain_string(code->terms);
    if (code->plain) plain_steps(code->terms, code->steps);
  } else {
    int p = expr_skip_blanks(s, 0, end);
    int name_len;
    code->numeric_only =
        p >= end || s[p] == '(' || expr_func_code_r(EXPR_FAMILY_NUM, s, p, end, &name_len);
    Compiler n{s};
    code->num = std::make_unique<NUMEXPR>();
    if (!n.expr(0, end, *code->num)) {
      if (code->numeric_only) return nullptr;
      code->num.reset();
    }
    if (!code->numeric_only) {
      int q = p;
      if (!c.strterm(&q, end, code->a, false)) return nullptr;
      q = expr_skip_blanks(s, q, end);
      code->op = expr_str_operator(s, &q);
      if (code->op == 0) {
        code->op_missing.assign(s + q, static_cast<size_t>(end - q));
      } else {
        q = expr_skip_blanks(s, q, end);
        int r = q;
        if (!c.strterm(&r, end, code->b, false)) return nullptr;
        code->b_wrong.assign(s + q, static_cast<size_t>(end - q));
      }
    }
    if (n.max_depth > c.max_depth) c.max_depth = n.max_depth;
  }
  code->depth = c.max_depth;
  return code.release();
}

void expr_code_free(EXPRCODE* code) { delete code; }

bool expr_code_fits(const EXPRCODE* code) { return code && expr_depth_now() + code->depth <= EXPR_MAX_DEPTH; }

float expr_code_eval(const EXPRCODE* code) {
  Evaluator e{code->text.c_str()};
  return e.expr(*code->num);
}

void expr_code_string(const EXPRCODE* code, std::string& out) {
  out.clear();
  Evaluator e{code->text.c_str()};
  LentText term(g_spare_text);
  // The text is gathered in a block here and goes to out a block at a
  // time: the common FORMAT terms are written straight into it.
  char buf[512];
  size_t n = 0;
  auto flush = [&] {
    out.append(buf, n);
    n = 0;
  };
  auto put = [&](const std::string& s) {
    if (n + s.size() > sizeof buf) {
      flush();
      if (s.size() > sizeof buf) {
        out += s;
        return;
      }
    }
    std::memcpy(buf + n, s.data(), s.size());
    n += s.size();
  };
  static_assert(POST_FORMAT_FAST_ROOM <= EXPR_TEXT_MAX, "a fast FORMAT text is never cut");
  static_assert(POST_FORMAT_FAST_ROOM <= sizeof buf, "a fast FORMAT text fits the block");
  for (const STRTERM& t : code->terms) {
    if (t.kind == T_LITERAL) {
      if (t.text.size() <= sizeof t.padded && n + sizeof t.padded <= sizeof buf) {
        // The bytes past the literal are written over or never handed on.
        std::memcpy(buf + n, t.padded, sizeof t.padded);
        n += t.text.size();
      } else {
        put(t.text);
      }
    } else if (t.kind == T_STRCALL && t.enters && t.call->code == EXPR_FN_FORMAT) {
      // As strterm and direct_strcall would give it, written in place.
      expr_depth_enter_fitted();
      float fn = e.num_arg(t.call->args[0]);
      float value = e.num_arg(t.call->args[1]);
      if (n + POST_FORMAT_FAST_ROOM > sizeof buf) flush();
      // expr_format_append's text where it is the common writer's.
      if (char* end = post_format_write_fast_n(mach_cn_current(), util_trunc_int(fn), value, buf + n)) {
        n = static_cast<size_t>(end - buf);
      } else {
        flush();
        size_t at = out.size();
        expr_format_append(util_trunc_int(fn), value, out);
        if (out.size() - at > static_cast<size_t>(EXPR_TEXT_MAX)) out.resize(at + static_cast<size_t>(EXPR_TEXT_MAX));
      }
      expr_depth_leave();
    } else {
      e.strterm(t, term.text);
      put(term.text);
    }
  }
  flush();
}

bool expr_code_plain(const EXPRCODE* code) { return code && code->kind == EXPR_CODE_STRING && code->plain; }

namespace {

// The formats of the machine, taken once for a string: a plain string runs
// no macro, so the table stays as it is while the string is written.
struct FORMATS_SEEN {
  CN* cn;
  const FORMAT* at;
  size_t count;
};

// Format n's text of value at o, as post_format_write_fast_n writes it; the
// short case in line.
inline char* format_number(const FORMATS_SEEN& fs, int n, float value, char* o) {
  if (static_cast<unsigned>(n) < static_cast<unsigned>(POST_FORMAT_MAX) && static_cast<size_t>(n) < fs.count) {
    if (char* end = post_format_try_short(fs.at + n, value, o)) return end;
  }
  return post_format_write_fast_n(fs.cn, n, value, o);
}

}  // namespace

size_t expr_code_string_block(const EXPRCODE* code, char* out, size_t size) {
  if (size == 0) return 0;
  Evaluator e{code->text.c_str()};
  char* o = out;
  char* const last = out + size - 1;  // the NUL's place
  // Copies what fits of a text: the text is cut as a whole string would be.
  auto put = [&](const char* p, size_t k) {
    size_t room = static_cast<size_t>(last - o);
    if (k > room) k = room;
    std::memcpy(o, p, k);
    o += k;
  };
  CN* cn = mach_cn_current();
  FORMATS_SEEN fs{cn, cn ? cn->formats.data() : nullptr, cn ? cn->formats.size() : 0};
  // A plain string's evaluation changes no argument: a minor's slot found
  // once serves the VALs of the same minor after it, with its values and
  // their count as action_arg_slot_value reads them (none when absent).
  const float* slot_values = nullptr;
  int32_t slot_count = 0;
  for (const PLAINSTEP& st : code->steps) {
    if (st.long_lit) {
      put(st.long_lit->data(), st.long_lit->size());
      continue;
    }
    if (static_cast<size_t>(last - o) >= sizeof st.lit) {
      // The bytes past the literal are written over or never handed on.
      std::memcpy(o, st.lit, sizeof st.lit);
      o += st.lit_len;
    } else {
      put(st.lit, st.lit_len);
    }
    // The FORMAT term, as expr_code_string writes it.
    float value;
    switch (st.value) {
      case PV_NONE:
        continue;
      case PV_VAL:
        if (const ACTIONSLOT* slot = call_slot(st.minor); slot && slot->present) {
          slot_values = slot->values;
          slot_count = action_arg_slot_count(slot);
        } else {
          slot_count = 0;
        }
        [[fallthrough]];
      case PV_VAL_AGAIN:
        value = st.val_index >= 1 && st.val_index <= slot_count ? slot_values[st.val_index - 1] : 0.0f;
        break;
      case PV_ABS_VAR:
        // ABS of a name: direct's reading, without its steps.
        value = std::fabs(plain_var_value(*st.var));
        break;
      default:
        expr_depth_enter_fitted();
        value = e.expr(*st.expr);
        expr_depth_leave();
        break;
    }
    char* end;
    if (static_cast<size_t>(last - o) >= static_cast<size_t>(POST_FORMAT_FAST_ROOM)) {
      end = format_number(fs, st.format, value, o);
      if (end) {
        o = end;
        continue;
      }
    } else {
      char room[POST_FORMAT_FAST_ROOM];
      end = post_format_write_fast_n(cn, st.format, value, room);
      if (end) {
        put(room, static_cast<size_t>(end - room));
        continue;
      }
    }
    std::string s;
    expr_format_append(st.format, value, s);
    put(s.data(), std::min(s.size(), static_cast<size_t>(EXPR_TEXT_MAX)));
  }
  *o = '\0';
  return static_cast<size_t>(o - out);
}

namespace {

// A plain name's term that the condition reads as a number: an element of
// its own (or a kernel alias) is read with nothing reported, so its term
// need not be read as a string first.
bool numeric_ref(const STRTERM& t) {
  if (t.kind != T_REF || !t.plain_ref || !t.enters) return false;
  VARTABLE* tab = table_now();
  const VARIABLE* v = tab ? var_lookup_memo(tab, t.name, &t.memo) : nullptr;
  if (!v || (v->kind != VAR_VALUE && v->kind != VAR_MATRIX) || !v->value) return false;
  const VARVALUE* b = static_cast<const VARVALUE*>(v->value);
  return !b->ref_table && b->count >= 1 && (b->float_alias || b->int_alias || b->elements);
}

}  // namespace

bool expr_string_kept_block(const char* text, EXPRCODE** code, int* tried, char* out, size_t size) {
  if (!text || !expr_cache_enabled()) return false;
  if (!*tried) {
    *tried = 1;
    *code = expr_compile(EXPR_CODE_STRING, text);
  }
  const EXPRCODE* c = *code;
  if (!c || c->kind != EXPR_CODE_STRING || !c->plain || expr_depth_now() + c->depth > EXPR_MAX_DEPTH) return false;
  expr_code_string_block(c, out, size);
  return true;
}

float expr_code_condition(const EXPRCODE* code) {
  Evaluator e{code->text.c_str()};
  if (code->numeric_only) return e.expr(*code->num);
  std::string a;
  if (numeric_ref(code->a) || e.strterm(code->a, a, false) != EXPR_TERM_STRING) {
    int end = static_cast<int>(code->text.size());
    return code->num ? e.expr(*code->num) : expr_eval_range(code->text.c_str(), 0, end);
  }
  if (code->op == 0) {
    expr_report_str(5, 48, code->op_missing.c_str());
    return 0.0f;
  }
  std::string b;
  if (e.strterm(code->b, b) != EXPR_TERM_STRING) {
    expr_report_str(5, 49, code->b_wrong.c_str());
    return 0.0f;
  }
  bool equal = a == b;
  return (code->op == EXPR_OP_EQ ? equal : !equal) ? 1.0f : 0.0f;
}

// ---- the cache

namespace {

// Sets of kWays slots; a text new to its set takes the slot used least
// recently, so that a few texts in turn each keep their form.
constexpr int kCacheSets = 64;
constexpr int kWays = 4;

struct SLOT {
  uint64_t hash = 0;
  uint64_t used = 0;
  int kind = -1;
  bool tried = false;
  std::string text;
  std::shared_ptr<const EXPRCODE> code;
};

bool cache_on = true;
uint64_t cache_clock = 0;

SLOT* slots() {
  static SLOT s[kCacheSets * kWays];
  return s;
}

}  // namespace

// A few words of the text pick its set; the whole text is compared after.
uint64_t expr_text_hash(int kind, const char* text, int len) {
  uint64_t h = (static_cast<uint64_t>(len) << 3) ^ static_cast<uint64_t>(kind);
  auto mix = [&h](uint64_t w) { h = (h ^ w) * 0x9E3779B97F4A7C15ull; h ^= h >> 32; };
  if (len >= 8) {
    uint64_t w;
    for (int at : {0, (len - 8) / 3, 2 * (len - 8) / 3, len - 8}) {
      std::memcpy(&w, text + at, sizeof w);
      mix(w);
    }
  } else {
    for (int i = 0; i < len; i++) mix(static_cast<unsigned char>(text[i]));
  }
  return h;
}

std::shared_ptr<const EXPRCODE> expr_cache_get(int kind, const char* text, int len) {
  if (!cache_on || !text) return nullptr;
  uint64_t h = expr_text_hash(kind, text, len);
  SLOT* set = slots() + (h % kCacheSets) * kWays;
  SLOT* oldest = set;
  for (int w = 0; w < kWays; w++) {
    SLOT& s = set[w];
    if (s.hash == h && s.kind == kind && s.text.size() == static_cast<size_t>(len) &&
        std::memcmp(s.text.data(), text, static_cast<size_t>(len)) == 0) {
      s.used = ++cache_clock;
      if (!s.tried) {
        s.tried = true;
        s.code.reset(expr_compile(kind, s.text.c_str()), expr_code_free);
      }
      return s.code;
    }
    if (s.used < oldest->used) oldest = &s;
  }
  SLOT& s = *oldest;
  s.hash = h;
  s.used = ++cache_clock;
  s.kind = kind;
  s.tried = false;
  s.text.assign(text, static_cast<size_t>(len));
  s.code.reset();
  return nullptr;
}

void expr_cache_enable(bool on) { cache_on = on; }
bool expr_cache_enabled() { return cache_on; }

void expr_cache_clear() {
  for (int i = 0; i < kCacheSets * kWays; i++) slots()[i] = SLOT{};
}
