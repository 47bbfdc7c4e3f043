/*
 * Answers lookups by name, code, position or prefix from the tables' indexes, which yield
 * positions that are then turned into pointers, names or flags. Pointers refer into the tables
 * themselves, so they last only until the table grows.
 */
#include "kernel/lang/gram.h"

#include "kernel/lang/gram_index.h"
#include "kernel/machine/mach.h"

MAJOR* gram_find_major(CN* cn, const char* name) {
  int32_t i = gram_index_find_major(gram_major_index_of(cn->majors), name);
  return i < 0 ? nullptr : &cn->majors[i];
}

MAJOR* gram_find_major_code(CN* cn, int32_t code) {
  int32_t i = gram_index_find_major_code(gram_major_index_of(cn->majors), code);
  return i < 0 ? nullptr : &cn->majors[i];
}

int32_t gram_major_index(CN* cn, const char* name) {
  return gram_index_find_major(gram_major_index_of(cn->majors), name);
}

int32_t gram_major_index_code(CN* cn, int32_t code) {
  return gram_index_find_major_code(gram_major_index_of(cn->majors), code);
}

const char* gram_major_name(CN* cn, int32_t index) {
  if (index < 0 || (size_t)index >= cn->majors.size()) return "";
  return cn->majors[index].name;
}

// With GO and GOTO in the table, "GOTO/1" gives GOTO wherever each stands, as the longer candidate
// is tried first.
int32_t gram_find_major_prefix(CN* cn, const char* text) {
  if (text == nullptr) return -1;
  const GRAM_MAJOR_INDEX& x = gram_major_index_of(cn->majors);
  GRAM_KEY t = gram_text_key(text);
  // Candidates come longest first, equal lengths in table order.
  for (const GRAM_CAND& c : x.longest[(unsigned char)text[0]])
    if (gram_cand_prefixes(c, t)) return c.index;
  // An empty name is a prefix of any text but the shortest, so it counts only when nothing else
  // matched.
  return x.empty.empty() ? -1 : x.empty.front().index;
}

// Table order decides here, not length: if GO stands before GOTO, "GOTO/1" gives GO's flags. A
// result of 0 can also mean a major without flags.
uint32_t gram_major_flags_prefix(CN* cn, const char* text) {
  if (text == nullptr) return 0;
  while (*text == ' ') text++;
  const GRAM_MAJOR_INDEX& x = gram_major_index_of(cn->majors);
  GRAM_KEY t = gram_text_key(text);
  int32_t best = -1;
  for (const GRAM_CAND& c : x.first[(unsigned char)text[0]]) {
    if (gram_cand_prefixes(c, t)) {
      best = c.index;
      break;
    }
  }
  // An empty name has no first character to be listed under, so its position is compared apart: 2
  // beats a match at 5.
  if (!x.empty.empty() && (best < 0 || x.empty.front().index < best)) best = x.empty.front().index;
  return best < 0 ? 0 : cn->majors[best].flags;
}

MINOR* gram_find_minor(CN* cn, const char* name) {
  int32_t i = gram_index_find_minor(gram_minor_index_of(cn->minors), name);
  return i < 0 ? nullptr : &cn->minors[i];
}

MINOR* gram_find_minor_code(CN* cn, int32_t code) {
  int32_t i = gram_index_find_minor_code(gram_minor_index_of(cn->minors), code);
  return i < 0 ? nullptr : &cn->minors[i];
}

int32_t gram_minor_index(CN* cn, const char* name) {
  return gram_index_find_minor(gram_minor_index_of(cn->minors), name);
}

const char* gram_minor_name(CN* cn, int32_t index) {
  if (index < 0 || (size_t)index >= cn->minors.size()) return "";
  return cn->minors[index].name;
}
