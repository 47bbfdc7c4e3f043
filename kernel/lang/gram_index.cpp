/*
 * Answers name and code lookups on the major and minor tables from cached hash indexes instead of
 * scanning the vectors. A caller gets an index from an index_of function, which returns the slot
 * matching the table's address, size and generation or rebuilds one through lookup, and then
 * passes it to the find functions. An append can extend a matching slot in place, while
 * gram_index_forget makes every slot stale. The slots, the victim counters and the last-used
 * pointers are shared by all callers, and returned references point into the slots, so a later
 * rebuild can replace what they show.
 */
#include "kernel/lang/gram_index.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr int CACHE_SIZE = 4;  // a few machines may be alive at once

GRAM_MAJOR_INDEX major_cache[CACHE_SIZE];
GRAM_MINOR_INDEX minor_cache[CACHE_SIZE];
int major_victim = 0;
int minor_victim = 0;

// The length is left out of the hash; same_key compares it afterwards. It separates an empty name
// from a null one, whose bytes are both all zero.
uint32_t hash_key(const GRAM_KEY& k) {
  uint64_t h = k.lo * 0x9E3779B97F4A7C15ull + k.hi * 0xC2B2AE3D27D4EB4Full;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  return (uint32_t)(h >> 32);
}

uint32_t hash_code(int32_t code) {
  uint64_t h = (uint64_t)(uint32_t)code * 0x9E3779B97F4A7C15ull;
  return (uint32_t)(h >> 32);
}

bool same_key(const GRAM_KEY& a, const GRAM_KEY& b) {
  return a.lo == b.lo && a.hi == b.hi && a.len == b.len;
}

// Open addressing over indices into keys / codes; a name or code that is
// already present keeps its first entry.
template <class X>
void hash_insert(X& x, int32_t i) {
  // A key with length -1 gets no name entry, but its code is still indexed below.
  if (x.keys[i].len >= 0) {
    uint32_t h = hash_key(x.keys[i]) & x.mask;
    while (x.by_name[h] >= 0) {
      // A repeated name skips only the name table: its code may be new and must still be tried.
      if (same_key(x.keys[x.by_name[h]], x.keys[i])) goto code;
      h = (h + 1) & x.mask;
    }
    x.by_name[h] = i;
  }
code:
  uint32_t h = hash_code(x.codes[i]) & x.mask;
  while (x.by_code[h] >= 0) {
    if (x.codes[x.by_code[h]] == x.codes[i]) return;
    h = (h + 1) & x.mask;
  }
  x.by_code[h] = i;
}

// Keeps the load under one half; a resize rebuilds the hashes in table order.
template <class X>
void hash_reserve(X& x, size_t n) {
  // Table sizes are powers of two, so "& mask" wraps a probe. Eight entries fit in 16 slots; a
  // ninth gives 18 > 16 and moves to 32. The free slots this leaves are what ends the unbounded
  // probe loops in the find functions.
  size_t cap = x.by_name.size();
  if (cap >= 16 && n * 2 <= cap) return;
  size_t want = 16;
  while (want < n * 2) want *= 2;
  x.by_name.assign(want, -1);
  x.by_code.assign(want, -1);
  x.mask = (uint32_t)(want - 1);
  for (size_t i = 0; i < x.keys.size(); i++) hash_insert(x, (int32_t)i);
}

template <class X>
int32_t hash_find_name(const X& x, const char* name) {
  if (x.by_name.empty()) return -1;
  GRAM_KEY k = gram_key(name);
  // Keys of length -1 are never stored by name, so there is nothing to probe for.
  if (k.len < 0) return -1;
  uint32_t h = hash_key(k) & x.mask;
  for (;;) {
    int32_t i = x.by_name[h];
    if (i < 0) return -1;
    if (same_key(x.keys[i], k)) return i;
    h = (h + 1) & x.mask;
  }
}

template <class X>
int32_t hash_find_code(const X& x, int32_t code) {
  if (x.by_code.empty()) return -1;
  uint32_t h = hash_code(code) & x.mask;
  for (;;) {
    int32_t i = x.by_code[h];
    if (i < 0) return -1;
    if (x.codes[i] == code) return i;
    h = (h + 1) & x.mask;
  }
}

GRAM_CAND make_cand(const GRAM_KEY& k, int32_t index) {
  GRAM_CAND c;
  c.lo = k.lo;
  c.hi = k.hi;
  c.len = k.len;
  c.index = index;
  // The masks cover exactly len bytes: length 3 gives mlo 0xFFFFFF and mhi 0, length 10 gives a
  // full mlo and mhi 0xFFFF. Lengths 0 and 8 are handled apart because they would need a shift by
  // 64, which is undefined.
  c.mlo = k.len >= 8 ? ~0ull : (k.len == 0 ? 0ull : (~0ull >> (64 - 8 * k.len)));
  c.mhi = k.len <= 8 ? 0ull : (~0ull >> (64 - 8 * (k.len - 8)));
  return c;
}

void major_add_entry(GRAM_MAJOR_INDEX& x, const MAJOR& m, int32_t i) {
  GRAM_KEY k = gram_key(m.name);
  x.keys.push_back(k);
  x.codes.push_back(m.code);
  // The key and code are pushed first, so a resize here already inserts entry i. The hash_insert
  // that follows then finds both present and changes nothing; without a resize it does the real
  // insertion.
  hash_reserve(x, x.keys.size());
  hash_insert(x, i);
  if (k.len < 0) return;  // not a word: prefixes nothing
  GRAM_CAND c = make_cand(k, i);
  // An empty name has no first character to be grouped by, so it goes to its own list.
  if (k.len == 0) {
    x.empty.push_back(c);
    return;
  }
  unsigned char first = (unsigned char)m.name[0];
  x.first[first].push_back(c);  // appended in table order
  std::vector<GRAM_CAND>& l = x.longest[first];
  // The strict comparison puts a new name after those of equal length, which keeps table order
  // among them: with lengths 5, 3, 2 a new 3 goes just before the 2.
  auto at = std::find_if(l.begin(), l.end(), [&](const GRAM_CAND& o) { return o.len < c.len; });
  l.insert(at, c);
}

void major_build(GRAM_MAJOR_INDEX& x, const std::vector<MAJOR>& t) {
  x.keys.clear();
  x.codes.clear();
  // Clearing brings the size to 0, which forces hash_reserve to refill both tables with -1.
  // Reserving for the whole table at once also spares the resizes while entries are added.
  x.by_name.clear();
  x.by_code.clear();
  x.empty.clear();
  for (auto& l : x.longest) l.clear();
  for (auto& l : x.first) l.clear();
  x.keys.reserve(t.size());
  x.codes.reserve(t.size());
  hash_reserve(x, t.size());
  for (size_t i = 0; i < t.size(); i++) major_add_entry(x, t[i], (int32_t)i);
  x.data = t.data();
  x.size = t.size();
  x.gen = gram_table_generation;
  x.valid = true;
}

void minor_add_entry(GRAM_MINOR_INDEX& x, const MINOR& m, int32_t i) {
  x.keys.push_back(gram_key(m.name));
  x.codes.push_back(m.code);
  hash_reserve(x, x.keys.size());
  hash_insert(x, i);
}

void minor_build(GRAM_MINOR_INDEX& x, const std::vector<MINOR>& t) {
  x.keys.clear();
  x.codes.clear();
  x.by_name.clear();
  x.by_code.clear();
  hash_reserve(x, t.size());
  for (size_t i = 0; i < t.size(); i++) minor_add_entry(x, t[i], (int32_t)i);
  x.data = t.data();
  x.size = t.size();
  x.gen = gram_table_generation;
  x.valid = true;
}

template <class X, class T>
bool current(const X& x, const std::vector<T>& t) {
  // A change that keeps both address and size, such as an entry edited in place, is noticed only
  // through gram_table_generation.
  return x.valid && x.data == t.data() && x.size == t.size() && x.gen == gram_table_generation;
}

}  // namespace

namespace {

// The first n (at most GRAM_NAME_SIZE) characters of text, packed a byte a
// character from the low end of lo, zero after them.
GRAM_KEY pack_key(const char* text, int n) {
  static_assert(GRAM_NAME_SIZE == 12, "a key holds 8 + 4 characters");
  GRAM_KEY k;
  // On a little-endian machine a plain copy puts the first character in the lowest byte, as the
  // shifts below do: "IF" gives lo 0x4649. The masks of make_cand depend on this layout.
  if constexpr (std::endian::native == std::endian::little) {
    if (n == GRAM_NAME_SIZE) {  // the usual case of a statement: fixed-size loads
      uint32_t hi = 0;
      std::memcpy(&k.lo, text, 8);
      std::memcpy(&hi, text + 8, 4);
      k.hi = hi;
    } else {
      // Copying n bytes into a zeroed buffer stops the read at the end of the text and supplies
      // the zero padding that key comparison needs.
      unsigned char b[16] = {};
      std::memcpy(b, text, (size_t)n);
      std::memcpy(&k.lo, b, 8);
      std::memcpy(&k.hi, b + 8, 8);
    }
  } else {
    for (int i = 0; i < n; i++) {
      uint64_t b = (unsigned char)text[i];
      if (i < 8) k.lo |= b << (8 * i);
      else k.hi |= b << (8 * (i - 8));
    }
  }
  return k;
}

int key_length(const char* text) { return (int)strnlen(text, GRAM_NAME_SIZE); }

}  // namespace

// Eleven characters give length 11; twelve or more give -1, as does a null name.
GRAM_KEY gram_key(const char* name) {
  if (name == nullptr) return GRAM_KEY{};
  int n = key_length(name);
  GRAM_KEY k = pack_key(name, n);
  k.len = n < GRAM_NAME_SIZE ? n : -1;  // no room for the terminator: no word
  return k;
}

// Here 12 is a valid length, since a statement may run on well past the word it begins with. The
// text must not be null.
GRAM_KEY gram_text_key(const char* text) {
  int n = key_length(text);
  GRAM_KEY k = pack_key(text, n);
  k.len = n;
  return k;
}

namespace {

// The slot found last: the machine being run asks again and again.
GRAM_MAJOR_INDEX* major_last = &major_cache[0];
GRAM_MINOR_INDEX* minor_last = &minor_cache[0];

// The slot holding the table's present state, built when none does.
template <class X, class T>
[[gnu::noinline]] X& lookup(X (&cache)[CACHE_SIZE], int& victim, const std::vector<T>& t,
                            void (*build)(X&, const std::vector<T>&)) {
  for (X& x : cache)
    if (current(x, t)) return x;
  X* x = nullptr;
  // Taking over the outdated slot keeps one changing table from filling the cache. A table whose
  // vector was reallocated has a new address, so it takes the next victim slot in turn: 0, 1, 2,
  // 3, then 0 again.
  for (X& e : cache)  // reuse the slot of this table's older state
    if (e.valid && e.data == t.data()) x = &e;
  if (x == nullptr) {
    x = &cache[victim];
    victim = (victim + 1) % CACHE_SIZE;
  }
  build(*x, t);
  return *x;
}

}  // namespace

const GRAM_MAJOR_INDEX& gram_major_index_of(const std::vector<MAJOR>& t) {
  // Repeated calls for an unchanged table stop at this test and never search the cache.
  if (!current(*major_last, t)) major_last = &lookup(major_cache, major_victim, t, major_build);
  return *major_last;
}

const GRAM_MINOR_INDEX& gram_minor_index_of(const std::vector<MINOR>& t) {
  if (!current(*minor_last, t)) minor_last = &lookup(minor_cache, minor_victim, t, minor_build);
  return *minor_last;
}

void gram_major_index_appended(const std::vector<MAJOR>& t, const MAJOR* old_data,
                               size_t old_size, unsigned long old_gen) {
  // The old address, size and generation must be taken before the append. If the vector was
  // reallocated, the generation moved or more than one entry was added, nothing is extended and
  // the next gram_major_index_of rebuilds.
  if (t.data() != old_data || gram_table_generation != old_gen || t.size() != old_size + 1) return;
  for (GRAM_MAJOR_INDEX& x : major_cache) {
    if (x.valid && x.data == old_data && x.size == old_size && x.gen == old_gen) {
      // The new entry's index equals the old size: appended to 40 entries, it is number 40. The
      // slot's size is raised afterwards so that it matches the table again.
      major_add_entry(x, t.back(), (int32_t)old_size);
      x.size = t.size();
      return;
    }
  }
}

void gram_minor_index_appended(const std::vector<MINOR>& t, const MINOR* old_data,
                               size_t old_size, unsigned long old_gen) {
  if (t.data() != old_data || gram_table_generation != old_gen || t.size() != old_size + 1) return;
  for (GRAM_MINOR_INDEX& x : minor_cache) {
    if (x.valid && x.data == old_data && x.size == old_size && x.gen == old_gen) {
      minor_add_entry(x, t.back(), (int32_t)old_size);
      x.size = t.size();
      return;
    }
  }
}

int32_t gram_index_find_major(const GRAM_MAJOR_INDEX& x, const char* name) {
  return hash_find_name(x, name);
}
int32_t gram_index_find_major_code(const GRAM_MAJOR_INDEX& x, int32_t code) {
  return hash_find_code(x, code);
}
int32_t gram_index_find_minor(const GRAM_MINOR_INDEX& x, const char* name) {
  return hash_find_name(x, name);
}
int32_t gram_index_find_minor_code(const GRAM_MINOR_INDEX& x, int32_t code) {
  return hash_find_code(x, code);
}

// Raising the generation also makes gram_major_index_appended and gram_minor_index_appended refuse
// a state captured before this call.
void gram_index_forget() {
  for (GRAM_MAJOR_INDEX& x : major_cache) x.valid = false;
  for (GRAM_MINOR_INDEX& x : minor_cache) x.valid = false;
  ++gram_table_generation;
}
