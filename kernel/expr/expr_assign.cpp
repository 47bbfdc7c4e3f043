// The assignment statement: name = right side.
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/lang/action.h"
#include "kernel/expr/expr_assign.h"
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

}  // namespace

VARIABLE* expr_assign(ACTION* act, int record) {
  if (!act) return nullptr;
  VARTABLE* tab = var_table_current();
  if (!tab) return nullptr;
  const char* rhs = act->args;
  while (*rhs == ' ') rhs++;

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
