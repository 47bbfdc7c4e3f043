// The assignment statement: name = right side.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "kernel/lang/action.h"
#include "kernel/lang/macro.h"
#include "kernel/expr/expr_assign.h"
#include "kernel/expr/expr_compile.h"
#include "kernel/expr/expr_eval.h"
#include "kernel/expr/expr_func.h"
#include "kernel/expr/var.h"
#include "kernel/expr/var_internal.h"
#include "base/util_text.h"

namespace {

// A leading name of the right side holds at most this many characters.
constexpr int ASSIGN_NAME_MAX = 31;

enum RightKind { RK_NONE, RK_NUMERIC, RK_MATRIX_VAR, RK_STRING, RK_VECTOR3, RK_MATRIX9 };

struct DefWord {
  const char* word;
  uint32_t kind;
  int msg;
};
constexpr DefWord DEF_WORDS[] = {
    {"POINT", VAR_POINT, 17},  {"LINE", VAR_LINE, 18},     {"CIRCLE", VAR_CIRCLE, 19},
    {"VECTOR", VAR_VECTOR, 30}, {"PLANE", VAR_PLANE, 31},  {"CYLNDR", VAR_CYLNDR, 32},
    {"MATRIX", VAR_MATRIX, 20},
};

bool is_numeric(const VARIABLE* v) { return v && (v->kind == VAR_VALUE || v->kind == VAR_MATRIX); }

// Entry index of v in tab (v taken from tab).
int index_of(VARTABLE* tab, const VARIABLE* v) { return v ? (int)(v - tab->entries) : -1; }

VARIABLE* eq_alias(VARTABLE* tab, ACTION* act, const char* after) {
  int pos = 0;
  std::string src;
  if (!expr_name_arg(after, &pos, src) || src.empty() || (int)src.size() > ASSIGN_NAME_MAX) {
    var_report(21, src.empty() ? after : src.c_str());
    return nullptr;
  }
  int si = 1;
  int sidx = var_find_in(tab, src.c_str(), &si, nullptr);
  if (si < 1) si = 1;
  if (sidx < 0) {
    VARIABLE* s = var_new_value(tab, src.c_str(), nullptr, nullptr, 1);
    if (!s) return nullptr;
    sidx = index_of(tab, s);
  }
  VARIABLE* s = &tab->entries[sidx];
  if (s->kind == VAR_UNTYPED) var_element_ptr(s, si);
  VARVALUE* sb = var_value_block(s);
  if (!sb) {
    var_report(4, s->name);
    return nullptr;
  }
  if (si > sb->count) {
    var_report(5, s->name);
    return nullptr;
  }
  int tidx = var_find_in(tab, act->text, nullptr, nullptr);
  VARIABLE* t = tidx >= 0 ? &tab->entries[tidx] : nullptr;
  if (t && t->kind != VAR_UNTYPED) {
    var_alias_element(t, tab, sidx, si);
    return t;
  }
  VARVALUE* b = (VARVALUE*)std::calloc(1, sizeof(VARVALUE));
  if (!b) {
    var_report(3, act->text);
    return nullptr;
  }
  b->count = 1;
  t = var_add(tab, VAR_VALUE, act->text, b);
  if (!t) return nullptr;
  var_alias_element(t, tab, sidx, si);
  return t;
}

RightKind classify(VARTABLE* tab, const char* rhs) {
  char c = rhs[0];
  if (expr_numfunc_code(rhs) || c == '(' || c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9'))
    return RK_NUMERIC;
  if (expr_vecfunc_code(rhs)) return RK_VECTOR3;
  if (expr_matfunc_code(rhs)) return RK_MATRIX9;
  if (expr_strfunc_code(rhs) || c == '"' || c == '\'') return RK_STRING;
  int n = 0;
  while (rhs[n] && util_is_namechar(rhs[n]) && n <= ASSIGN_NAME_MAX) n++;
  std::string name(rhs, (size_t)n);
  if (n == 0 || n > ASSIGN_NAME_MAX) {
    var_report(21, n == 0 ? rhs : name.c_str());
    return RK_NONE;
  }
  VARIABLE* v = var_entry_in(tab, var_find_part(tab, name.c_str(), n));
  if (!v || v->kind == VAR_UNTYPED) {
    var_report(21, name.c_str());
    return RK_NONE;
  }
  switch (v->kind) {
    case VAR_VALUE:
      return RK_NUMERIC;
    case VAR_MATRIX:
      return RK_MATRIX_VAR;
    case VAR_STRING:
      return RK_STRING;
    default:
      var_report(22, name.c_str());
      return RK_NONE;
  }
}

// ---- plans of numeric assignments
// A macro's assignment runs at every call with the same text: what the text
// alone decides (no definition word, a numeric right side, a plain target)
// is decided once, the right side compiled, and the names found through
// memos. A plan is made on the second sighting of its text, so that a text
// assigned once costs no compilation; a macro line's own plan is made at its
// first run and kept on the line.

}  // namespace

struct ASSIGNPLAN {
  uint64_t hash = 0;
  uint64_t used = 0;
  std::string target, rhs;
  bool made = false;         // the text seen twice: the fields below hold
  bool fast = false;         // the plan serves (else the statement is read in full)
  bool rhs_by_name = false;  // numeric while the leading name is a VALUE
  char rhs_name[ASSIGN_NAME_MAX + 1] = {};
  std::string target_name;   // the target without the blanks after it, as its lookup reads it
  // A "$n" target (as a macro line compiles it) names entry n, which no memo
  // holds (its name is another): n, -1 none; -2 a name found by its memo.
  int target_ref = -2;
  VARMEMO rhs_memo, target_memo;
  std::shared_ptr<const EXPRCODE> code;  // the right side, null: evaluated from its text
};

namespace {

constexpr int kPlanSets = 32;
constexpr int kPlanWays = 4;
ASSIGNPLAN g_plans[kPlanSets * kPlanWays];
uint64_t g_plan_clock = 0;

// What the text decides: a right side of no definition word nor EQUIV,
// numeric by its first characters or by a plain leading name, and a target
// of no index part.
void plan_make(ASSIGNPLAN& p) {
  p.made = true;
  const char* rhs = p.rhs.c_str();
  const char* target = p.target.c_str();
  if (!*target || std::strpbrk(target, "[]")) return;
  p.target_name = p.target;
  while (!p.target_name.empty() && p.target_name.back() == ' ') p.target_name.pop_back();
  if (p.target_name[0] == '$') p.target_ref = var_ref_number(p.target_name.c_str(), (int)p.target_name.size());
  for (const DefWord& d : DEF_WORDS)
    if (std::strncmp(rhs, d.word, std::strlen(d.word)) == 0) return;
  if (std::strncmp(rhs, "EQUIV", 5) == 0) return;
  char c = rhs[0];
  if (expr_numfunc_code(rhs) || c == '(' || c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9')) {
    p.rhs_by_name = false;
  } else {
    if (expr_vecfunc_code(rhs) || expr_matfunc_code(rhs) || expr_strfunc_code(rhs) || c == '"' || c == '\'') return;
    int n = 0;
    while (rhs[n] && util_is_namechar(rhs[n]) && n <= ASSIGN_NAME_MAX) n++;
    if (n == 0 || n > ASSIGN_NAME_MAX) return;
    // A '$' or ']' in the name is read by classify's own lookup.
    for (int k = 0; k < n; k++)
      if (rhs[k] == '$' || rhs[k] == ']') return;
    std::memcpy(p.rhs_name, rhs, (size_t)n);
    p.rhs_name[n] = '\0';
    p.rhs_by_name = true;
  }
  p.code.reset(expr_compile(EXPR_CODE_NUMBER, rhs), expr_code_free);
  p.fast = true;
}

// The plan of target = rhs, null while it is seen for the first time or
// when the statement must be read in full.
ASSIGNPLAN* plan_find(const char* target, const char* rhs) {
  int tlen = (int)std::strlen(target);
  int rlen = (int)std::strlen(rhs);
  uint64_t h = expr_text_hash(EXPR_CODE_KINDS, rhs, rlen) ^ (expr_text_hash(EXPR_CODE_KINDS, target, tlen) << 1);
  ASSIGNPLAN* set = g_plans + (h % kPlanSets) * kPlanWays;
  ASSIGNPLAN* oldest = set;
  for (int w = 0; w < kPlanWays; w++) {
    ASSIGNPLAN& p = set[w];
    if (p.hash == h && p.used && p.rhs.size() == (size_t)rlen && p.target.size() == (size_t)tlen &&
        std::memcmp(p.rhs.data(), rhs, (size_t)rlen) == 0 && std::memcmp(p.target.data(), target, (size_t)tlen) == 0) {
      p.used = ++g_plan_clock;
      if (!p.made) plan_make(p);
      return p.fast ? &p : nullptr;
    }
    if (p.used < oldest->used) oldest = &p;
  }
  ASSIGNPLAN& p = *oldest;
  p = ASSIGNPLAN{};
  p.hash = h;
  p.used = ++g_plan_clock;
  p.target.assign(target, (size_t)tlen);
  p.rhs.assign(rhs, (size_t)rlen);
  return nullptr;
}

// The numeric assignment by its plan, as the statement read in full does
// it; false, with nothing done, when the leading name of the right side is
// not a VALUE now.
bool plan_assign(ASSIGNPLAN* p, const EXPRCODE* code, VARTABLE* tab, ACTION* act, const char* rhs, int record,
                 VARIABLE** out) {
  if (p->rhs_by_name) {
    VARIABLE* src = var_lookup_memo(tab, p->rhs_name, &p->rhs_memo);
    if (!src || src->kind != VAR_VALUE) return false;
  }
  VARIABLE* t = p->target_ref >= -1 ? var_entry_in(tab, p->target_ref)
                                    : var_lookup_memo(tab, p->target_name.c_str(), &p->target_memo);
  *out = nullptr;
  if (!is_numeric(t)) {
    t = var_new_value(tab, act->text, nullptr, nullptr, 1);
    if (!t) return true;
  }
  int tidx = index_of(tab, t);
  float value = code && expr_code_fits(code) ? expr_code_eval(code) : expr_eval(rhs);
  // The evaluation may add entries (a GETVAR macro), which moves them.
  t = var_entry_in(tab, tidx);
  var_set_value_entry(t, tidx, 1, value, record);
  *out = t;
  return true;
}

// The plan kept on the statement's macro line while the statement's texts
// are the line's own: an ACTION keeps the line it was last read from, and a
// right side cut to the field is not the line's. Null when the line's plan
// does not serve; *kept false when the line has no say.
ASSIGNPLAN* line_plan(const ACTION* act, bool* kept) {
  *kept = false;
  MACROLINE* line = act->macro_line;
  if (!line || !line->target || !line->text) return nullptr;
  size_t length = (size_t)line->text_length;
  size_t offset = line->arg_offset >= 0 ? (size_t)line->arg_offset : 0;
  if (offset > length) offset = length;
  size_t n = length - offset;
  const char* args = line->text + offset;
  if (n > (size_t)ACTION_TEXT_SIZE - 1 || std::memcmp(act->args, args, n) != 0 || act->args[n] != '\0' ||
      std::strcmp(act->text, line->target) != 0)
    return nullptr;
  if (!line->assign_plan) {
    ASSIGNPLAN* p = new ASSIGNPLAN;
    while (*args == ' ') args++;
    p->target = line->target;
    p->rhs = args;
    plan_make(*p);
    line->assign_plan = p;
  }
  *kept = true;
  return line->assign_plan->fast ? line->assign_plan : nullptr;
}

}  // namespace

void expr_assign_plan_free(ASSIGNPLAN* plan) { delete plan; }

VARIABLE* expr_assign(ACTION* act, int record) {
  if (!act) return nullptr;
  VARTABLE* tab = var_table_current();
  if (!tab) return nullptr;
  const char* rhs = act->args;
  while (*rhs == ' ') rhs++;

  if (expr_cache_enabled()) {
    VARIABLE* done;
    bool kept;
    if (ASSIGNPLAN* p = line_plan(act, &kept)) {
      if (plan_assign(p, p->code.get(), tab, act, rhs, record, &done)) return done;
    } else if (!kept) {
      if (ASSIGNPLAN* q = plan_find(act->text, rhs)) {
        // The evaluation may run a macro whose assignments take this plan's place.
        std::shared_ptr<const EXPRCODE> code = q->code;
        if (plan_assign(q, code.get(), tab, act, rhs, record, &done)) return done;
      }
    }
  }

  for (const DefWord& d : DEF_WORDS) {
    // The first letter tells most right sides from every word at once.
    if (rhs[0] != d.word[0]) continue;
    size_t len = std::strlen(d.word);
    if (std::strncmp(rhs, d.word, len) != 0) continue;
    const char* p = rhs + len;
    while (*p == ' ') p++;
    if (*p != '/') {
      var_report(d.msg, var_display_name(tab, act->text).c_str());
      return nullptr;
    }
    return expr_geometry(act, p + 1, d.kind);
  }
  if (rhs[0] == 'E' && std::strncmp(rhs, "EQUIV", 5) == 0) return eq_alias(tab, act, rhs + 5);

  RightKind kind = classify(tab, rhs);
  if (kind == RK_NONE) return nullptr;

  int i = 1, j = VAR_INDEX_END;
  int tidx = var_find_in(tab, act->text, &i, &j);
  if (i < 1) i = 1;
  // i + 8 must stay an int; larger indexes are refused by the growth limit.
  if (i > VAR_ELEMENTS_MAX + 1) i = VAR_ELEMENTS_MAX + 1;
  VARIABLE* t = var_entry_in(tab, tidx);

  switch (kind) {
    case RK_NUMERIC:
    case RK_MATRIX_VAR: {
      if (!is_numeric(t)) {
        t = kind == RK_MATRIX_VAR ? var_new_matrix(tab, act->text, nullptr, nullptr)
                                  : var_new_value(tab, act->text, nullptr, nullptr, i);
        if (!t) return nullptr;
      }
      tidx = index_of(tab, t);
      float value = expr_eval(rhs);
      // The evaluation may add entries (a GETVAR macro), which moves them.
      t = var_entry_in(tab, tidx);
      var_set_value_entry(t, tidx, i, value, record);
      return t;
    }
    case RK_STRING: {
      if (!t || t->kind != VAR_STRING) {
        t = var_new_string(tab, act->text, 80, nullptr);
        if (!t) return nullptr;
      }
      tidx = index_of(tab, t);
      char* s = expr_string(rhs);
      t = var_entry_in(tab, tidx);
      var_set_string(t, 0, s ? s : "");
      std::free(s);
      return t;
    }
    case RK_VECTOR3:
    case RK_MATRIX9: {
      int n = kind == RK_VECTOR3 ? 3 : 9;
      if (!t || t->kind != VAR_VALUE) {
        t = var_new_value(tab, act->text, nullptr, nullptr, i + n - 1);
        if (!t) return nullptr;
      }
      tidx = index_of(tab, t);
      float out[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
      if (kind == RK_VECTOR3)
        expr_vecfunc(tab, rhs, out);
      else
        expr_matfunc(tab, rhs, out);
      t = var_entry_in(tab, tidx);
      for (int k = 0; k < n; k++) var_set_value_entry(t, tidx, i + k, out[k], record);
      return t;
    }
    case RK_NONE:
      break;
  }
  return nullptr;
}
