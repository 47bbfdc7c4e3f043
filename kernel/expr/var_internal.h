// Shared by the variable modules only.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/util_num.h"
#include "kernel/expr/var.h"

// Own element arrays never grow beyond this: an index above it is refused
// (5.5) instead of asking for gigabytes.
constexpr int VAR_ELEMENTS_MAX = 1 << 20;

// Reports message 5.idx joined with the name.
void var_report(int idx, const char* name);

// Index of the entry of that exact name part, -1 when none (no parsing).
int var_index_of(VARTABLE* tab, std::string_view name);
// The entry index a recorded write of v gives: var_index_of of its name in
// the table in force (-1 without one); entry, when the table in force holds v
// there, gives it without the search.
int var_write_index(int entry, const VARIABLE* v);
// Drops the name index (it is rebuilt on the next lookup).
void var_index_free(VARTABLE* tab);

// Value block of a VALUE / MATRIX variable, null for other kinds.
VARVALUE* var_value_block(VARIABLE* v);
// New VALUE block: with no alias, count own elements set to 0 (null with
// message 5.5 above VAR_ELEMENTS_MAX, 5.3 when the allocation fails).
VARVALUE* var_value_block_new(float* float_alias, int32_t* int_alias, int count, const char* name);

// Entry index of the name part name[0 .. len): "$n" directly, else by name.
int var_find_part(VARTABLE* tab, const char* name, int len);
// The index follows the entries: one appended, those from `from` on dropped.
void var_index_added(VARTABLE* tab, int i);
void var_index_forget_from(VARTABLE* tab, int from);
// The name to show for a reference: a "$n" reference gives its entry's name
// (with the index part), any other text itself.
std::string var_display_name(VARTABLE* tab, const char* ref);
