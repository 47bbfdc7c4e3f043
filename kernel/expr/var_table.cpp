// Variable tables: entries, value blocks, reset and release.
#include <cfloat>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/msg.h"
#include "kernel/machine/mach.h"
#include "kernel/expr/var.h"
#include "kernel/expr/var_internal.h"

// Keeps named variables in growable tables. The constructors allocate and fill a value block, then
// hand it to var_add, which owns it from then on and either stores it under the name or frees it.
// Names, blocks and the entry array are heap memory released by var_table_clear, while alias
// targets and borrowed text buffers stay with their owners. The name index has to follow the
// entries as they are added and dropped.
void var_report(int idx, const char* name) {
  msg_error(msg_fmt_str(5, idx, name ? name : ""));
}

VARTABLE* var_table_current() { return mach_vars_current(); }

// Frees nothing, so it suits only a table without entries; one in use goes through
// var_table_clear.
void var_table_init(VARTABLE* tab) {
  if (tab) std::memset(tab, 0, sizeof *tab);
}

// The kind must be the one the block was made with, since it decides which inner storage goes too.
// Geometry blocks are flat and take the default case.
static void var_block_free(uint32_t kind, void* value) {
  if (!value) return;
  switch (kind) {
    case VAR_VALUE:
    case VAR_MATRIX: {
      VARVALUE* b = (VARVALUE*)value;
      std::free(b->elements);
      std::free(b);
      break;
    }
    case VAR_STRING: {
      VARSTRING* s = (VARSTRING*)value;
      if (s->owned) std::free(s->text);
      std::free(s);
      break;
    }
    default:
      std::free(value);
      break;
  }
}

// Name and serial stay, so var_add can give the entry a new kind in place.
void var_value_free(VARIABLE* v) {
  if (!v) return;
  var_block_free(v->kind, v->value);
  v->kind = VAR_UNTYPED;
  v->value = nullptr;
}

static void var_entry_drop(VARTABLE* tab, int i) {
  VARIABLE* v = &tab->entries[i];
  var_value_free(v);
  std::free(v->name);
  v->name = nullptr;
  v->name_length = 0;
}

// Without all, the entries before reset_base survive: with reset_base 3 and count 5, entries 3 and
// 4 go and count becomes 3. next_serial runs on in that case, so a later entry 3 gets a new serial
// and an element alias to the old one is recognised as gone.
void var_table_clear(VARTABLE* tab, int all) {
  if (!tab) return;
  int from = all ? 0 : tab->reset_base;
  if (from < 0) from = 0;
  if (from > tab->count) from = tab->count;
  var_index_forget_from(tab, from);
  for (int i = from; i < tab->count; i++) var_entry_drop(tab, i);
  if (all) {
    std::free(tab->entries);
    var_index_free(tab);
    std::memset(tab, 0, sizeof *tab);
  } else {
    tab->count = from;
    tab->tmp_counter = 0;
  }
}

// A null result means that nothing was stored and value is already freed, so callers must not free
// it. A known name keeps its entry and serial, and element aliases to it then see the new block.
VARIABLE* var_add(VARTABLE* tab, uint32_t kind, const char* name, void* value) {
  if (!tab || !name || !*name) {
    var_block_free(kind, value);
    return nullptr;
  }
  int len = var_name_part_length(name);
  int idx = var_find_part(tab, name, len);
  if (idx >= 0) {
    VARIABLE* v = &tab->entries[idx];
    // Declaring a known name again as VAR_UNTYPED keeps its present kind and value.
    if (kind != VAR_UNTYPED) {
      var_value_free(v);
      v->kind = kind;
      v->value = value;
    } else {
      var_block_free(kind, value);
    }
    return v;
  }
  if (len <= 0) {
    var_block_free(kind, value);
    return nullptr;
  }
  if (tab->count >= tab->capacity) {
    int cap = tab->capacity + 100;
    // The result goes into e first, so a failure leaves the old array usable. Success may move the
    // entries, which invalidates VARIABLE pointers taken earlier.
    VARIABLE* e = (VARIABLE*)std::realloc(tab->entries, (size_t)cap * sizeof(VARIABLE));
    if (!e) {
      var_report(1, name);
      var_block_free(kind, value);
      return nullptr;
    }
    tab->entries = e;
    tab->capacity = cap;
  }
  char* copy = (char*)std::malloc((size_t)len + 1);
  if (!copy) {
    var_report(2, name);
    var_block_free(kind, value);
    return nullptr;
  }
  std::memcpy(copy, name, (size_t)len);
  copy[len] = 0;
  VARIABLE* v = &tab->entries[tab->count];
  v->kind = kind;
  v->name = copy;
  v->name_length = len;
  v->value = value;
  // Serials start at 1, so the 0 of a cleared block matches no first entry.
  v->serial = ++tab->next_serial;
  tab->count++;
  var_index_added(tab, tab->count - 1);
  return v;
}

VARVALUE* var_value_block(VARIABLE* v) {
  if (!v || (v->kind != VAR_VALUE && v->kind != VAR_MATRIX) || !v->value) return nullptr;
  return (VARVALUE*)v->value;
}

// An alias block gets no storage: its count is the caller's word for how many elements the target
// has, and var_cell checks indexes against that alone.
VARVALUE* var_value_block_new(float* float_alias, int32_t* int_alias, int count, const char* name) {
  if (count < 0) count = 0;
  bool own = !float_alias && !int_alias;
  if (own && count > VAR_ELEMENTS_MAX) {
    var_report(5, name);
    return nullptr;
  }
  VARVALUE* b = (VARVALUE*)std::calloc(1, sizeof(VARVALUE));
  if (!b) {
    var_report(3, name);
    return nullptr;
  }
  b->float_alias = float_alias;
  b->int_alias = int_alias;
  b->count = count;
  if (own && count > 0) {
    b->elements = (float*)std::calloc((size_t)count, sizeof(float));
    if (!b->elements) {
      std::free(b);
      var_report(3, name);
      return nullptr;
    }
  }
  return b;
}

VARIABLE* var_new_value(VARTABLE* tab, const char* name, float* float_alias, int32_t* int_alias, int count) {
  VARVALUE* b = var_value_block_new(float_alias, int_alias, count, name);
  if (!b) return nullptr;
  return var_add(tab, VAR_VALUE, name, b);
}

// An owned text has one byte beyond capacity for the terminator, a borrowed buffer must fit it
// inside. Capacity 8 thus means 8 characters when owned but 7 in a borrowed buffer, which must
// outlive the variable.
VARIABLE* var_new_string(VARTABLE* tab, const char* name, int capacity, char* buffer) {
  if (capacity < 0) capacity = 0;
  VARSTRING* s = (VARSTRING*)std::calloc(1, sizeof(VARSTRING));
  if (!s) {
    var_report(6, name);
    return nullptr;
  }
  s->capacity = capacity;
  if (buffer) {
    s->owned = 0;
    s->text = buffer;
  } else {
    s->owned = 1;
    s->text = (char*)std::malloc((size_t)capacity + 1);
    if (!s->text) {
      std::free(s);
      var_report(6, name);
      return nullptr;
    }
    s->text[0] = 0;
  }
  return var_add(tab, VAR_STRING, name, s);
}

// n must not exceed VAR_GEOM_FLOATS. Floats not given stay 0, and a radius follows the six others
// at f[6].
static VARIABLE* var_new_geom(VARTABLE* tab, uint32_t kind, const char* name, const float* src, int n,
                              const float* radius, int msg) {
  float* f = (float*)std::calloc(VAR_GEOM_FLOATS, sizeof(float));
  if (!f) {
    var_report(msg, name);
    return nullptr;
  }
  if (src)
    for (int i = 0; i < n; i++) f[i] = src[i];
  if (radius) f[6] = *radius;
  return var_add(tab, kind, name, f);
}

VARIABLE* var_new_point(VARTABLE* tab, const char* name, const float p[3]) {
  return var_new_geom(tab, VAR_POINT, name, p, 3, nullptr, 8);
}
VARIABLE* var_new_vector(VARTABLE* tab, const char* name, const float v[3]) {
  return var_new_geom(tab, VAR_VECTOR, name, v, 3, nullptr, 34);
}
VARIABLE* var_new_line(VARTABLE* tab, const char* name, const float l[6]) {
  return var_new_geom(tab, VAR_LINE, name, l, 6, nullptr, 9);
}
VARIABLE* var_new_plane(VARTABLE* tab, const char* name, const float p[6]) {
  return var_new_geom(tab, VAR_PLANE, name, p, 6, nullptr, 35);
}
VARIABLE* var_new_circle(VARTABLE* tab, const char* name, const float c[6], float radius) {
  return var_new_geom(tab, VAR_CIRCLE, name, c, 6, &radius, 10);
}
VARIABLE* var_new_cylndr(VARTABLE* tab, const char* name, const float c[6], float radius) {
  return var_new_geom(tab, VAR_CYLNDR, name, c, 6, &radius, 36);
}

VARIABLE* var_new_matrix(VARTABLE* tab, const char* name, const float* rotation9, const float* translation3) {
  VARVALUE* b = (VARVALUE*)std::calloc(1, sizeof(VARVALUE));
  float* e = (float*)std::calloc(12, sizeof(float));
  if (!b || !e) {
    std::free(b);
    std::free(e);
    var_report(11, name);
    return nullptr;
  }
  // Without a rotation, indexes 0, 4 and 8 become 1, which is the identity. The translation
  // follows as elements 9 to 11.
  for (int i = 0; i < 9; i++) e[i] = rotation9 ? rotation9[i] : (i % 4 == 0 ? 1.0f : 0.0f);
  for (int i = 0; i < 3; i++) e[9 + i] = translation3 ? translation3[i] : 0.0f;
  b->count = 12;
  b->elements = e;
  return var_add(tab, VAR_MATRIX, name, b);
}

// Passes on names only, without kind or value. With builtin_count 10, reset_base 14 and count 20,
// entries 10 to 13 are declared in dst. Raising reset_base to the new count then makes them
// survive a partial var_table_clear.
void var_declare(VARTABLE* src, VARTABLE* dst) {
  if (!src || !dst || src == dst) return;
  int end = src->reset_base < src->count ? src->reset_base : src->count;
  for (int i = src->builtin_count < 0 ? 0 : src->builtin_count; i < end; i++)
    if (src->entries[i].name) var_add(dst, VAR_UNTYPED, src->entries[i].name, nullptr);
  dst->reset_base = dst->count;
}

int var_count(const VARTABLE* tab) { return tab ? tab->count : 0; }
