// Elements of VALUE and MATRIX variables, aliases, and STRING texts.
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/msg.h"
#include "base/util_num.h"
#include "kernel/lang/action.h"
#include "kernel/record/trajet.h"
#include "kernel/expr/var.h"
#include "kernel/expr/var_internal.h"

namespace {

// Alias chains longer than this are refused when made and fail when read.
constexpr int VAR_ALIAS_DEPTH = 16;

enum CellResult { CELL_OK, CELL_KIND, CELL_RANGE };

// Storage of one element: a float or an int.
struct VarCell {
  float* f = nullptr;
  int32_t* i = nullptr;
  int avail = 0;  // contiguous elements from this one within the variable
};

bool is_alias(const VARVALUE* b) { return b->ref_table || b->float_alias || b->int_alias; }

// The source entry of an element alias, null when it is gone or reused.
VARIABLE* alias_source(const VARVALUE* b) {
  VARTABLE* t = b->ref_table;
  if (!t || b->ref_entry < 0 || b->ref_entry >= t->count) return nullptr;
  VARIABLE* s = &t->entries[b->ref_entry];
  return s->serial == b->ref_serial ? s : nullptr;
}

// Element index (>= 1) of v, following element aliases.
CellResult var_cell(VARIABLE* v, int index, VarCell* out) {
  int limit = VAR_ELEMENTS_MAX;
  for (int depth = 0; depth < VAR_ALIAS_DEPTH; depth++) {
    VARVALUE* b = var_value_block(v);
    if (!b) return CELL_KIND;
    if (index < 1 || index > b->count) return CELL_RANGE;
    int here = b->count - index + 1;
    if (here < limit) limit = here;
    if (b->ref_table) {
      v = alias_source(b);
      if (!v) return CELL_RANGE;
      index = b->ref_element + index - 1;
      continue;
    }
    out->avail = limit;
    if (b->float_alias) {
      out->f = b->float_alias + (index - 1);
    } else if (b->int_alias) {
      out->i = b->int_alias + (index - 1);
    } else if (b->elements) {
      out->f = b->elements + (index - 1);
    } else {
      return CELL_RANGE;
    }
    return CELL_OK;
  }
  return CELL_RANGE;
}

// Every store through a variable: one into the running macro's call (an ARG
// variable) is told to the saves.
void cell_store(const VarCell& c, float value) {
  if (c.f) {
    *c.f = value;
    action_call_note(c.f, false);
  } else if (c.i) {
    *c.i = util_trunc_int(value);
    action_call_note(c.i, false);
  }
}

float cell_load(const VarCell& c) { return c.f ? *c.f : c.i ? (float)*c.i : 0.0f; }

bool is_numeric(const VARIABLE* v) { return v && (v->kind == VAR_VALUE || v->kind == VAR_MATRIX); }

// An untyped entry becomes a VALUE of n own elements (in place).
bool make_value(VARIABLE* v, int n) {
  VARVALUE* b = var_value_block_new(nullptr, nullptr, n, v->name);
  if (!b) return false;
  v->kind = VAR_VALUE;
  v->value = b;
  return true;
}

bool grow(VARVALUE* b, int n, const char* name) {
  float* e = (float*)std::realloc(b->elements, (size_t)n * sizeof(float));
  if (!e) msg_fatal(msg_fmt_str(5, 3, name ? name : ""));
  for (int k = b->count; k < n; k++) e[k] = 0.0f;
  b->elements = e;
  b->count = n;
  return true;
}

}  // namespace

int var_write_index(int entry, const VARIABLE* v) {
  VARTABLE* t = var_table_current();
  if (!t) return -1;
  // Names are unique in a table, so an entry is the first of its name; all but
  // a "$n" name, which var_add makes anew while the table has no entry n.
  if (entry >= 0 && entry < t->count && &t->entries[entry] == v && v->name && v->name[0] != '$') return entry;
  return var_index_of(t, std::string_view(v->name, (size_t)v->name_length));
}

void var_set_value(VARIABLE* v, int index, float value, int record) {
  var_set_value_entry(v, -1, index, value, record);
}

void var_set_value_entry(VARIABLE* v, int entry, int index, float value, int record) {
  if (!v) return;
  if (!is_numeric(v) || !v->value) {
    var_report(4, v->name);
    return;
  }
  if (index < 1) index = 1;
  VARVALUE* b = (VARVALUE*)v->value;
  if (!is_alias(b) && index > b->count) {
    if (index > VAR_ELEMENTS_MAX) {
      var_report(5, v->name);
      return;
    }
    grow(b, index, v->name);
  }
  if (!b->ref_table && !b->float_alias && !b->int_alias && b->elements && index <= b->count) {
    // An element of its own, as var_cell finds it and cell_store writes it.
    float* f = b->elements + (index - 1);
    *f = value;
    action_call_note(f, false);
  } else {
    VarCell c;
    CellResult r = var_cell(v, index, &c);
    if (r != CELL_OK) {
      var_report(r == CELL_KIND ? 4 : 5, v->name);
      return;
    }
    cell_store(c, value);
  }
  if (record) trec_variable(var_write_index(entry, v), index, value);
}

float var_get_value_full(VARTABLE* tab, VARIABLE* v, int index) {
  if (!v) return 0.0f;
  if (index < 1) index = 1;
  if (v->kind == VAR_UNTYPED && tab) {
    if (index >= VAR_ELEMENTS_MAX) {
      var_report(5, v->name);
      return 0.0f;
    }
    if (!make_value(v, index + 1)) return 0.0f;
  }
  if (!is_numeric(v)) {
    var_report(4, v->name);
    return 0.0f;
  }
  VarCell c;
  CellResult r = var_cell(v, index, &c);
  if (r != CELL_OK) {
    var_report(r == CELL_KIND ? 4 : 5, v->name);
    return 0.0f;
  }
  return cell_load(c);
}

float* var_element_ptr_n(VARIABLE* v, int index, int n) {
  if (!v) return nullptr;
  if (index < 1) index = 1;
  if (n < 1) n = 1;
  if (v->kind == VAR_UNTYPED) {
    if (index >= VAR_ELEMENTS_MAX) {
      var_report(5, v->name);
      return nullptr;
    }
    if (!make_value(v, index + 1)) return nullptr;
  }
  if (!is_numeric(v)) {
    var_report(4, v->name);
    return nullptr;
  }
  VarCell c;
  CellResult r = var_cell(v, index, &c);
  if (r == CELL_OK && !c.f) r = CELL_KIND;
  if (r == CELL_OK && c.avail < n) r = CELL_RANGE;
  if (r != CELL_OK) {
    var_report(r == CELL_KIND ? 4 : 5, v->name);
    return nullptr;
  }
  // Its holder may write through it at any time.
  action_call_note(c.f, true);
  return c.f;
}

float* var_element_ptr(VARIABLE* v, int index) { return var_element_ptr_n(v, index, 1); }

void var_set_value_at(int entry_index, int element_index, float value) {
  VARIABLE* v = var_entry(entry_index);
  if (!v) return;
  if (!is_numeric(v) || !v->value) {
    var_report(4, v->name);
    return;
  }
  if (element_index < 1) element_index = 1;
  VarCell c;
  if (var_cell(v, element_index, &c) == CELL_OK) cell_store(c, value);
}

void var_alias(VARIABLE* v, int mode, float* target) {
  if (mode != 1) return;
  VARVALUE* b = var_value_block(v);
  if (!b) return;
  if (b->int_alias) var_report(38, v->name);
  if (b->elements) var_report(39, v->name);
  b->float_alias = target;
  b->ref_table = nullptr;
}

int var_alias_element(VARIABLE* v, VARTABLE* src, int src_entry, int src_element) {
  VARVALUE* b = var_value_block(v);
  if (!b) return 0;
  VARIABLE* s = var_entry_in(src, src_entry);
  if (!s) return 0;
  VARVALUE* sb = var_value_block(s);
  if (!sb) {
    var_report(4, s->name);
    return 0;
  }
  if (src_element < 1) src_element = 1;
  if (src_element > sb->count) {
    var_report(5, s->name);
    return 0;
  }
  // The chain from the source must not come back to v.
  VARIABLE* cur = s;
  int depth = 0;
  for (; depth < VAR_ALIAS_DEPTH && cur; depth++) {
    if (cur == v) break;
    VARVALUE* cb = var_value_block(cur);
    cur = cb && cb->ref_table ? alias_source(cb) : nullptr;
  }
  if (cur == v || depth >= VAR_ALIAS_DEPTH) {
    var_report(38, v->name);
    return 0;
  }
  if (b->int_alias) var_report(38, v->name);
  if (b->elements) var_report(39, v->name);
  b->ref_table = src;
  b->ref_entry = src_entry;
  b->ref_element = src_element;
  b->ref_serial = s->serial;
  b->float_alias = nullptr;
  return 1;
}

static int var_text_length(const VARSTRING* s) {
  int cap = s->owned ? s->capacity + 1 : s->capacity;
  if (!s->text || cap <= 0) return 0;
  const void* z = std::memchr(s->text, 0, (size_t)cap);
  return z ? (int)((const char*)z - s->text) : cap;
}

void var_set_string(VARIABLE* v, int position, const char* text) {
  if (!v) return;
  if (v->kind != VAR_STRING || !v->value) {
    var_report(7, v->name);
    return;
  }
  VARSTRING* s = (VARSTRING*)v->value;
  if (!text) text = "";
  int len = var_text_length(s);
  if (position < 0) position = 0;
  if (position > len) position = len;
  // The text may come from this very variable: copy it before moving.
  std::string src(text);
  int tl = (int)src.size();
  if (s->owned) {
    long long need = (long long)position + tl;
    if (need > INT32_MAX - 1) {
      var_report(6, v->name);
      return;
    }
    if (need > s->capacity) {
      char* t = (char*)std::realloc(s->text, (size_t)need + 1);
      if (!t) {
        var_report(6, v->name);
        return;
      }
      s->text = t;
      s->capacity = (int32_t)need;
    }
    std::memcpy(s->text + position, src.data(), (size_t)tl);
    s->text[position + tl] = 0;
  } else {
    if (s->capacity <= 0 || !s->text) return;
    int room = s->capacity - 1;
    if (position > room) position = room;
    int n = tl < room - position ? tl : room - position;
    std::memcpy(s->text + position, src.data(), (size_t)n);
    s->text[position + n] = 0;
  }
}

char* var_string_at(VARIABLE* v, int index) {
  static char empty[1];
  empty[0] = 0;
  if (!v) return empty;
  if (v->kind != VAR_STRING || !v->value) {
    var_report(7, v->name);
    return empty;
  }
  VARSTRING* s = (VARSTRING*)v->value;
  if (index > s->capacity) {
    var_report(5, v->name);
    return empty;
  }
  if (index < 1) index = 1;
  if (index - 1 >= var_text_length(s)) return empty;
  return s->text + (index - 1);
}
