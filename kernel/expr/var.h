// Macro variables: one table per machine and per program channel, entries
// addressed by name and by index ($n), holding numeric arrays, texts and
// geometric entities.
//
// A VARTABLE is a plain record: initialise it with var_table_init, release it
// with var_table_clear(tab, 1), and change its entries only through these
// operations (they keep the name index in step). Moving a table record in
// memory (realloc of the record that holds it) is harmless as long as it holds
// no element alias (EQUIV); a table that moves while in use is cleared and
// rebuilt, as the machine records do.
#pragma once
#include <cstdint>
#include <cstring>

struct VARINDEX;  // name -> entry index, kept in step with the entries
struct VARTABLE;

// Kinds: the codes of the vocabulary words.
constexpr uint32_t VAR_UNTYPED = 0;
constexpr uint32_t VAR_VALUE = 6013;
constexpr uint32_t VAR_STRING = 7001;
constexpr uint32_t VAR_POINT = 7002;
constexpr uint32_t VAR_LINE = 7003;
constexpr uint32_t VAR_CIRCLE = 7004;
constexpr uint32_t VAR_MATRIX = 7005;
constexpr uint32_t VAR_CYLNDR = 7007;
constexpr uint32_t VAR_VECTOR = 7008;
constexpr uint32_t VAR_PLANE = 7009;

// Second index when none is given: "to the end of the text".
constexpr int VAR_INDEX_END = 9999;
// Every geometric block (POINT, LINE, CIRCLE, CYLNDR, VECTOR, PLANE) holds this
// many floats, the unused ones zero, so a caller that takes a block for a
// larger kind never reads past it.
constexpr int VAR_GEOM_FLOATS = 7;

// Value block of a VALUE or MATRIX variable. One storage is used, in this
// order: the element alias (ref_table set), the float alias, the int alias,
// the own elements. Elements are 1-based.
struct VARVALUE {
  float* float_alias;    // not owned (a kernel float of stable address)
  int32_t* int_alias;    // not owned; stores truncate toward zero, saturated
  int32_t count;         // number of elements
  float* elements;       // owned (malloc), count floats, or null
  // Alias of elements of another variable (EQUIV): element k of this variable
  // is element ref_element + k - 1 of entry ref_entry of ref_table, checked
  // (serial, kind, count) at every access, so it never dangles.
  VARTABLE* ref_table;
  int32_t ref_entry;
  int32_t ref_element;
  uint32_t ref_serial;   // serial of the source entry when the alias was made
};

// Value block of a STRING variable.
struct VARSTRING {
  int32_t capacity;  // characters
  int32_t owned;     // 1: text is owned, capacity + 1 bytes; 0: external buffer of capacity bytes
  char* text;
};

struct VARIABLE {
  uint32_t kind;        // VAR_*
  char* name;           // owned, compared exactly
  int32_t name_length;
  void* value;          // VARVALUE*, VARSTRING* or float[VAR_GEOM_FLOATS]; null for kind 0
  uint32_t serial;      // unique per table (tells a reused index from the entry an alias named)
};

struct VARTABLE {
  int32_t count;          // entries in use
  int32_t capacity;       // entries allocated: 0, 100, then +100
  int32_t builtin_count;  // kernel-made variables at the head (not copied by var_declare)
  int32_t reset_base;     // entries below it survive a reset
  int32_t tmp_counter;    // last number used by var_tmp_name
  VARIABLE* entries;
  VARINDEX* index;        // owned; null until the first entry
  uint32_t next_serial;
};

// Table in force: the current channel's while a program runs, else the machine's.
VARTABLE* var_table_current();

void var_table_init(VARTABLE* tab);
// Entries from reset_base (from 0 with all) lose name and value; with all the
// array is released and the header zeroed, else count = reset_base and
// tmp_counter = 0.
void var_table_clear(VARTABLE* tab, int all);
void var_value_free(VARIABLE* v);

// Adds or retypes an entry. Takes ownership of the value block in every case
// (freed when it is not used). A name may be given as $n. Returns null for an
// empty name or an allocation failure.
VARIABLE* var_add(VARTABLE* tab, uint32_t kind, const char* name, void* value);
VARIABLE* var_new_value(VARTABLE* tab, const char* name, float* float_alias, int32_t* int_alias, int count);
VARIABLE* var_new_string(VARTABLE* tab, const char* name, int capacity, char* buffer);
VARIABLE* var_new_point(VARTABLE* tab, const char* name, const float p[3]);
VARIABLE* var_new_vector(VARTABLE* tab, const char* name, const float v[3]);
VARIABLE* var_new_line(VARTABLE* tab, const char* name, const float l[6]);
VARIABLE* var_new_plane(VARTABLE* tab, const char* name, const float p[6]);
VARIABLE* var_new_circle(VARTABLE* tab, const char* name, const float c[6], float radius);
VARIABLE* var_new_cylndr(VARTABLE* tab, const char* name, const float c[6], float radius);
// Null rotation: identity; null translation: zero.
VARIABLE* var_new_matrix(VARTABLE* tab, const char* name, const float* rotation9, const float* translation3);

// Name forms: name, name[i], name[i,j], $n, $n[i], $n[i,j]. Index expressions
// are evaluated (expr_eval); i defaults to 1, j to VAR_INDEX_END. Errors
// 5.12 to 5.16 are reported and the indices handed back all the same.
int var_find_in(VARTABLE* tab, const char* name, int* first, int* second);
int var_find(const char* name, int* first, int* second);
VARIABLE* var_lookup(VARTABLE* tab, const char* name, int* first, int* second);
// A lookup of a plain name (no index part) remembered by its caller: the entry
// found last time is taken again while it holds that very name in that table,
// else the name is looked up as var_lookup does and remembered.
struct VARMEMO {
  VARTABLE* table = nullptr;
  int32_t index = -1;
};
// The search and remembering behind var_lookup_memo (no memo check).
VARIABLE* var_lookup_memo_search(VARTABLE* tab, const char* name, VARMEMO* memo);
inline VARIABLE* var_lookup_memo(VARTABLE* tab, const char* name, VARMEMO* memo) {
  if (tab && name && memo->table == tab && memo->index >= 0 && memo->index < tab->count) {
    VARIABLE& v = tab->entries[memo->index];
    // Entry names are exact and unique: the same name at the same place is
    // the entry the index would give.
    if (v.name && std::strcmp(v.name, name) == 0) return &v;
  }
  return var_lookup_memo_search(tab, name, memo);
}
// Length of the name part of a reference (up to the first '[').
int var_name_part_length(const char* name);
// The entry a "$n" reference of len characters names in any table it is
// read in (a lookup gives it while the table has that many), -1 when its
// number does not read.
int var_ref_number(const char* name, int len);

// Entry of the table in force; null outside 0 .. count - 1.
VARIABLE* var_entry(int index);
VARIABLE* var_entry_in(VARTABLE* tab, int index);
int var_count(const VARTABLE* tab);

// Floats of a geometric entry of the table in force (VAR_GEOM_FLOATS of them
// for POINT, LINE, CIRCLE, CYLNDR, VECTOR, PLANE); var_block_matrix gives the
// 12 elements of a MATRIX or VALUE holding at least 12 contiguous floats.
// Null out of range or for another kind.
float* var_block_point(int index);
float* var_block_plane(int index);
float* var_block_circle(int index);
float* var_block_matrix(int index);

// Elements of a VALUE or MATRIX variable.
void var_set_value(VARIABLE* v, int index, float value, int record);
// The same for v held by the caller as entry `entry` of the table in force,
// which spares the recording its search by name.
void var_set_value_entry(VARIABLE* v, int entry, int index, float value, int record);
// var_get_value's reads other than the plain ones below: an untyped entry
// made a VALUE, an EQUIV link followed, the errors.
float var_get_value_full(VARTABLE* tab, VARIABLE* v, int index);
inline float var_get_value(VARTABLE* tab, VARIABLE* v, int index) {
  // An element within a VALUE or MATRIX of its own or of a kernel alias.
  if (v && (v->kind == VAR_VALUE || v->kind == VAR_MATRIX) && v->value) {
    const VARVALUE* b = (const VARVALUE*)v->value;
    int k = index < 1 ? 1 : index;
    if (!b->ref_table && k <= b->count) {
      if (b->float_alias) return b->float_alias[k - 1];
      if (b->int_alias) return (float)b->int_alias[k - 1];
      if (b->elements) return b->elements[k - 1];
    }
  }
  return var_get_value_full(tab, v, index);
}
// Address of element index (null with 5.4 / 5.5). An int-alias variable has
// no float address: null.
float* var_element_ptr(VARIABLE* v, int index);
// Same, but only when n contiguous floats from element index lie within the
// variable (5.5 otherwise): for callers that read a vector or a matrix.
float* var_element_ptr_n(VARIABLE* v, int index, int n);
// Replay form: entry by index in the table in force, no growth, no recording.
void var_set_value_at(int entry_index, int element_index, float value);

// Texts of a STRING variable.
void var_set_string(VARIABLE* v, int position, const char* text);
// Text from the 1-based character index on; an empty text on error.
char* var_string_at(VARIABLE* v, int index);

// Mode 1: the variable becomes an alias of an external float of stable address
// (5.38 / 5.39 reported when it already had an int alias / own elements).
void var_alias(VARIABLE* v, int mode, float* target);
// Makes v an alias of the elements of entry src_entry of src from element
// src_element on (EQUIV). Chains of aliases are followed to their storage; an
// alias of itself is refused. 5.5 when the element is past the source's count.
// Returns 1 when the alias was made.
int var_alias_element(VARIABLE* v, VARTABLE* src, int src_entry, int src_element);

// "$n" or "$n[rest" for a name registered (untyped when new) in the table in
// force. Newly allocated with malloc: the caller frees it with free().
char* var_compile_ref(const char* name);
// "VARTMP%d" of the table in force's counter (reset with next 0, else +1),
// in one static buffer overwritten by the next call.
const char* var_tmp_name(int next);
// Entries of src from builtin_count to reset_base are added by name to dst
// as untyped; then dst's reset_base = its count.
void var_declare(VARTABLE* src, VARTABLE* dst);
