// Name forms (name, name[i], name[i,j], $n ...), lookups by name and index,
// compiled references and temporary names.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/util_num.h"
#include "kernel/expr/expr_eval.h"
#include "kernel/expr/var.h"
#include "kernel/expr/var_internal.h"

// The length leaves out blanks before the bracket, so "X [2]" gives 1. A null name gives 0.
int var_name_part_length(const char* name) {
  if (!name) return 0;
  int n = 0;
  // An unmatched ']' ends the name too: it is reported, never part of a name.
  while (name[n] && name[n] != '[' && name[n] != ']') n++;
  while (n > 0 && name[n - 1] == ' ') n--;
  return n;
}

int var_ref_number(const char* name, int len) {
  char digits[16];
  // The first character is the '$', so "$12" with len 3 copies two digits. The copy is needed
  // because the name may go on after len, for instance with an index part.
  int n = len - 1 < 15 ? len - 1 : 15;
  if (n < 0) n = 0;
  std::memcpy(digits, name + 1, (size_t)n);
  digits[n] = 0;
  int idx;
  return util_scan_int(digits, &idx) && idx >= 0 ? idx : -1;
}

// A "$n" reference is taken as an index and needs only a range test; other names go through the
// name index. Both give -1 when nothing is found.
int var_find_part(VARTABLE* tab, const char* name, int len) {
  if (!tab || len <= 0) return -1;
  if (name[0] == '$') {
    int idx = var_ref_number(name, len);
    return idx >= 0 && idx < tab->count ? idx : -1;
  }
  return var_index_of(tab, std::string_view(name, (size_t)len));
}

// Messages name the reference as the user wrote it: X[0], not $159[0].
static void var_report_written(VARTABLE* tab, int idx, const char* name) {
  if (name[0] == '$')
    var_report(idx, var_display_name(tab, name).c_str());
  else
    var_report(idx, name);
}

// Index part of a reference: evaluates the first two index expressions,
// reports bracket and range errors. Commas inside parentheses (function
// arguments) do not split an index.
static void var_parse_indexes(VARTABLE* tab, const char* name, int* first, int* second) {
  // depth counts open brackets, paren the open parentheses directly inside the outer bracket, and
  // start marks where the current index expression begins.
  int depth = 0, paren = 0, nidx = 0, start = -1;
  bool unbalanced = false;
  int vals[2] = {1, VAR_INDEX_END};
  bool want = first || second;
  auto take = [&](int end) {
    nidx++;
    // Without first and second no expression is evaluated, but brackets and index count are still
    // checked. A third index is counted for message 13 and never evaluated.
    if (want && nidx <= 2) {
      std::string e(name + start, (size_t)(end - start));
      vals[nidx - 1] = util_trunc_int(expr_eval(e.c_str()));
    }
  };
  for (int i = 0; name[i]; i++) {
    char c = name[i];
    if (c == '[') {
      depth++;
      // Only the outer bracket starts an index; inner ones stay part of the expression.
      // "X[Y[2],3]" is split into "Y[2]" and "3".
      if (depth == 1) {
        start = i + 1;
        paren = 0;
      }
    } else if (c == ']') {
      if (depth == 0) {
        unbalanced = true;
        continue;
      }
      depth--;
      if (depth == 0) take(i);
    } else if (depth == 1 && c == '(') {
      paren++;
    } else if (depth == 1 && c == ')' && paren > 0) {
      paren--;
    } else if (depth == 1 && c == ',' && paren == 0) {
      take(i);
      start = i + 1;
    }
  }
  // A bracket left open, as in "X[1", means its last index was never taken, so the default is
  // used.
  if (depth != 0) unbalanced = true;
  if (unbalanced) var_report_written(tab, 12, name);
  if (nidx > 2) var_report_written(tab, 13, name);
  if (!want) return;
  int i1 = nidx >= 1 ? vals[0] : 1;
  int i2 = nidx >= 2 ? vals[1] : VAR_INDEX_END;
  if (i1 < 1 || i2 < 1) var_report_written(tab, 14, name);
  if (first && second) {
    if (i2 < i1) var_report_written(tab, 15, name);
    // A range may span 1024 elements at most: 1 to 1024 differs by 1023 and passes, 1 to 1025 is
    // reported. The subtraction is done in long long so that extreme indexes cannot overflow.
    if (i2 != VAR_INDEX_END && (long long)i2 - i1 >= 1024) var_report_written(tab, 16, name);
  }
  if (first) *first = i1;
  if (second) *second = i2;
}

int var_find_in(VARTABLE* tab, const char* name, int* first, int* second) {
  // The defaults are set before anything can fail, so the caller has usable indices even when -1
  // is returned.
  if (first) *first = 1;
  if (second) *second = VAR_INDEX_END;
  if (!name) return -1;
  int n = 0;
  bool brackets = false;
  for (; name[n]; n++)
    if (name[n] == '[' || name[n] == ']') {
      brackets = true;
      break;
    }
  if (brackets) {
    // The indexes are evaluated before the name is searched, so their errors are reported even for
    // a name the table does not hold.
    var_parse_indexes(tab, name, first, second);
    n = var_name_part_length(name);
  } else {
    while (n > 0 && name[n - 1] == ' ') n--;
  }
  return var_find_part(tab, name, n);
}

int var_find(const char* name, int* first, int* second) {
  return var_find_in(var_table_current(), name, first, second);
}

VARIABLE* var_lookup(VARTABLE* tab, const char* name, int* first, int* second) {
  int idx = var_find_in(tab, name, first, second);
  // The result points into the entries array, so it must not be kept across a change that moves or
  // releases that array.
  return idx >= 0 ? &tab->entries[idx] : nullptr;
}

VARIABLE* var_lookup_memo_search(VARTABLE* tab, const char* name, VARMEMO* memo) {
  if (!tab || !name) return nullptr;
  int idx = var_find_in(tab, name, nullptr, nullptr);
  if (idx < 0) return nullptr;
  VARIABLE& v = tab->entries[idx];
  // Only an exact spelling is remembered. "$5" or a name with trailing blanks finds its entry too,
  // but the quick test in var_lookup_memo compares whole names and would never match it.
  if (v.name && std::strcmp(v.name, name) == 0) {
    memo->table = tab;
    memo->index = idx;
  }
  return &v;
}

VARIABLE* var_entry_in(VARTABLE* tab, int index) {
  if (!tab || index < 0 || index >= tab->count) return nullptr;
  return &tab->entries[index];
}

VARIABLE* var_entry(int index) { return var_entry_in(var_table_current(), index); }

static float* var_geom_block(int index) {
  VARIABLE* v = var_entry(index);
  if (!v || !v->value) return nullptr;
  switch (v->kind) {
    case VAR_POINT:
    case VAR_LINE:
    case VAR_CIRCLE:
    case VAR_CYLNDR:
    case VAR_VECTOR:
    case VAR_PLANE:
      return (float*)v->value;
    default:
      return nullptr;
  }
}

// These three share one test and do not tell the geometric kinds apart. The common block size of
// VAR_GEOM_FLOATS keeps a caller inside the block when the entry is of a smaller kind.
float* var_block_point(int index) { return var_geom_block(index); }
float* var_block_plane(int index) { return var_geom_block(index); }
float* var_block_circle(int index) { return var_geom_block(index); }

float* var_block_matrix(int index) {
  VARIABLE* v = var_entry(index);
  if (!var_value_block(v)) return nullptr;
  return var_element_ptr_n(v, 1, 12);
}

char* var_compile_ref(const char* name) {
  VARTABLE* tab = var_table_current();
  int len = var_name_part_length(name);
  if (!tab || len <= 0) return nullptr;
  std::string part(name, (size_t)len);
  // The name is registered without its index part, and the text from the bracket on is appended
  // unchanged. With X at entry 159, "X[2]" becomes "$159[2]".
  VARIABLE* v = var_add(tab, VAR_UNTYPED, part.c_str(), nullptr);
  if (!v) return nullptr;
  int idx = (int)(v - tab->entries);
  const char* bracket = std::strpbrk(name, "[]");
  // The 16 bytes cover the '$', up to ten digits and the end mark; the bracket text is added on
  // top.
  size_t size = 16 + (bracket ? std::strlen(bracket) : 0);
  char* out = (char*)std::malloc(size);
  if (!out) return nullptr;
  if (bracket)
    std::snprintf(out, size, "$%d%s", idx, bracket);
  else
    std::snprintf(out, size, "$%d", idx);
  return out;
}

const char* var_tmp_name(int next) {
  static char buf[32];
  static int32_t no_table_counter = 0;
  VARTABLE* tab = var_table_current();
  // Without a table a static counter takes over, so a name can still be made.
  int32_t* c = tab ? &tab->tmp_counter : &no_table_counter;
  // At INT32_MAX the counter stays where it is instead of overflowing, and the same name is then
  // given again.
  if (next == 0)
    *c = 0;
  else if (*c < INT32_MAX)
    ++*c;
  // "VARTMP%d" without the formatter: this runs for every statement read.
  if (*c < 0) {
    std::snprintf(buf, sizeof buf, "VARTMP%d", (int)*c);
    return buf;
  }
  char digits[12];
  int n = 0;
  // Digits come out last first and are turned round below: 120 is collected as 0, 2, 1. The test
  // stands after the store, so a counter of 0 still gives "VARTMP0".
  for (uint32_t v = (uint32_t)*c;; v /= 10) {
    digits[n++] = (char)('0' + v % 10);
    if (v < 10) break;
  }
  std::memcpy(buf, "VARTMP", 6);
  for (int k = 0; k < n; k++) buf[6 + k] = digits[n - 1 - k];
  buf[6 + n] = '\0';
  return buf;
}

std::string var_display_name(VARTABLE* tab, const char* ref) {
  if (!ref) return std::string();
  if (ref[0] != '$') return ref;
  // A reference that cannot be resolved gives index -1, for which var_entry_in returns null, and
  // the text is then shown as it came.
  VARIABLE* v = var_entry_in(tab, var_find_part(tab, ref, var_name_part_length(ref)));
  if (!v || !v->name) return ref;
  const char* bracket = std::strpbrk(ref, "[]");
  return std::string(v->name) + (bracket ? bracket : "");
}
