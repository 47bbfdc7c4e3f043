// Lookup index of a grammar table, kept in step with it: hashes by name and
// by code, and the names grouped by their first character for the prefix
// searches. It gives exactly the results of a linear search in table order.
// An index belongs to one table state (data address, size, generation of
// kernel/gram.h); any other state rebuilds it, and the adders extend it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel/lang/gram.h"

// A name of at most 11 characters packed into 12 bytes, zero after its end.
struct GRAM_KEY {
  uint64_t lo = 0;
  uint64_t hi = 0;
  int32_t len = -1;  // -1: longer than a word can be
};
GRAM_KEY gram_key(const char* name);
// The first 12 bytes of a text (zero after its end), for prefix tests.
GRAM_KEY gram_text_key(const char* text);

// A name as a prefix candidate: masks cover its characters.
struct GRAM_CAND {
  uint64_t lo, hi, mlo, mhi;
  int32_t len, index;
};
inline bool gram_cand_prefixes(const GRAM_CAND& c, const GRAM_KEY& t) {
  return ((t.lo ^ c.lo) & c.mlo) == 0 && ((t.hi ^ c.hi) & c.mhi) == 0;
}

struct GRAM_MAJOR_INDEX {
  const MAJOR* data = nullptr;
  size_t size = 0;
  unsigned long gen = 0;
  bool valid = false;
  std::vector<GRAM_KEY> keys;       // per table entry
  std::vector<int32_t> codes;       // per table entry
  std::vector<int32_t> by_name;     // open addressing, -1 empty
  std::vector<int32_t> by_code;
  uint32_t mask = 0;
  std::vector<GRAM_CAND> longest[256];  // by first character: length desc, then table order
  std::vector<GRAM_CAND> first[256];    // by first character: table order
  std::vector<GRAM_CAND> empty;         // empty names, table order
};

struct GRAM_MINOR_INDEX {
  const MINOR* data = nullptr;
  size_t size = 0;
  unsigned long gen = 0;
  bool valid = false;
  std::vector<GRAM_KEY> keys;
  std::vector<int32_t> codes;
  std::vector<int32_t> by_name;
  std::vector<int32_t> by_code;
  uint32_t mask = 0;
};

// The index of the table in its present state (rebuilt when needed).
const GRAM_MAJOR_INDEX& gram_major_index_of(const std::vector<MAJOR>& t);
const GRAM_MINOR_INDEX& gram_minor_index_of(const std::vector<MINOR>& t);
// After one entry was appended to t: extends the index built for the table
// as it was before (old data address, size and generation), if any.
void gram_major_index_appended(const std::vector<MAJOR>& t, const MAJOR* old_data,
                               size_t old_size, unsigned long old_gen);
void gram_minor_index_appended(const std::vector<MINOR>& t, const MINOR* old_data,
                               size_t old_size, unsigned long old_gen);

// Index of the first entry with that name / code, -1 when none.
int32_t gram_index_find_major(const GRAM_MAJOR_INDEX& x, const char* name);
int32_t gram_index_find_major_code(const GRAM_MAJOR_INDEX& x, int32_t code);
int32_t gram_index_find_minor(const GRAM_MINOR_INDEX& x, const char* name);
int32_t gram_index_find_minor_code(const GRAM_MINOR_INDEX& x, int32_t code);
