// The one-pass reading of the plain statement "WORD/number,MINOR,...", shared
// by the parser (kernel/lang/action_parse.cpp) and the APT reader, which
// reads its usual lines with it in place in the stream's buffer: the memo of
// the statement words and of the minor named last, the number reader, and
// the items put into the statement. In line: every move read goes through
// them.
#pragma once
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/util_num.h"
#include "kernel/lang/action.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A word of at most 11 characters, zero after its end.
struct ACTION_WORD_KEY {
  uint64_t lo, hi;
  bool operator==(const ACTION_WORD_KEY& o) const { return lo == o.lo && hi == o.hi; }
};

// The majors of the last few statement words: the prefix search and the
// name lookup give the same records while the table stays as it was (data,
// end, generation), and the word before the "/" decides both alone unless
// a name goes on from the word with that "/" (as "OP/" from "OP"): only such
// a name, longer than the word, could prefix the statement.
struct ACTION_WORD_MAJORS {
  ACTION_WORD_KEY key;
  const MAJOR* prefix;   // gram_find_major_prefix of the statement, null none
  MAJOR* major;          // the major the word names; null: the general parser's word
  bool line_word;        // of letters, digits and "_" alone (action_plain_line's)
};
constexpr int ACTION_WORD_MEMOS = 4;   // GOTO and FEDRAT, and a few more in turn
struct ACTION_WORD_MEMO {
  const MAJOR* data = nullptr;
  const MAJOR* end = nullptr;
  unsigned long gen = 0;
  int count = 0;
  int next = 0;
  int last = 0;   // the entry found last: a run of GOTOs asks for it again
  ACTION_WORD_MAJORS words[ACTION_WORD_MEMOS];
};
inline ACTION_WORD_MEMO action_word_memo;

// The word's entry kept in a slot, looked up (apart: it is rare). The word is
// the first len characters of the statement, key those characters and zeros.
const ACTION_WORD_MAJORS* action_word_kept(CN* cn, const char* statement, std::size_t len, ACTION_WORD_KEY key);

// The word's entry when it is kept (the table as it was), else null.
inline const ACTION_WORD_MAJORS* action_word_held(CN* cn, ACTION_WORD_KEY key) {
  ACTION_WORD_MEMO& w = action_word_memo;
  const std::vector<MAJOR>& t = cn->majors;
  const MAJOR* end = t.data() + t.size();
  if (w.data != t.data() || w.end != end || w.gen != gram_table_generation) {
    w.data = t.data();
    w.end = end;
    w.gen = gram_table_generation;
    w.count = 0;
    w.next = 0;
    w.last = 0;
  }
  if (w.count > 0 && w.words[w.last].key == key) return &w.words[w.last];
  for (int k = 0; k < w.count; k++)
    if (w.words[k].key == key) {
      w.last = k;
      return &w.words[k];
    }
  return nullptr;
}

// The word's key from the 16 characters at t (which may all be read), the
// bytes after its len characters masked.
inline ACTION_WORD_KEY action_word_key(const char* t, std::size_t len) {
  ACTION_WORD_KEY key;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&key.lo, t, 8);
    std::memcpy(&key.hi, t + 8, 8);
    if (len < 8) {
      key.lo &= ~0ull >> (64 - 8 * len);
      key.hi = 0;
    } else {
      key.hi = len > 8 ? key.hi & (~0ull >> (64 - 8 * (len - 8))) : 0;
    }
  } else {
    char word[16] = {};
    std::memcpy(word, t, len);
    std::memcpy(&key.lo, word, 8);
    std::memcpy(&key.hi, word + 8, 8);
  }
  return key;
}

// The minor named last, as gram_find_minor gives it while the table stays
// as it was (data, size, generation: the index's own test): a statement's
// minor is most often the one before.
struct ACTION_MINOR_MEMO {
  const MINOR* data = nullptr;
  std::size_t size = 0;
  unsigned long gen = 0;
  ACTION_WORD_KEY key{0, 0};
  MINOR* minor = nullptr;
  bool held = false;
};
inline ACTION_MINOR_MEMO action_minor_memo;

// name: at most 11 characters, zeros after them up to 16.
inline MINOR* action_minor_named(CN* cn, const char* name) {
  ACTION_MINOR_MEMO& m = action_minor_memo;
  ACTION_WORD_KEY key;
  std::memcpy(&key.lo, name, 8);
  std::memcpy(&key.hi, name + 8, 8);
  const std::vector<MINOR>& t = cn->minors;
  if (m.held && m.key == key && m.data == t.data() && m.size == t.size() && m.gen == gram_table_generation)
    return m.minor;
  MINOR* found = gram_find_minor(cn, name);
  m = ACTION_MINOR_MEMO{t.data(), t.size(), gram_table_generation, key, found, true};
  return found;
}

// util_plain_decimal_prefix of the room characters at t: where the number it
// reads ends and its value, or null when it reads none. Up to 7 digits the
// checks of its loop never fail (the digits make less than 2^24, the
// decimals are fewer than 11), so the digits are read without them and the
// value made by the same division; a longer number is left to it. The
// character after the number is one the room holds, or the text's end.
[[gnu::always_inline]] inline const char* action_plain_number(const char* t, float* value, int room) {
  static constexpr float kPow10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
  const char* p = t;
  bool neg = *p == '-';
  if (neg || *p == '+') p++;
  const char* start = p;
  uint32_t w = 0;
  unsigned d;
  while ((d = (unsigned char)*p - '0') <= 9) {
    w = w * 10 + d;
    p++;
  }
  std::size_t digits = (std::size_t)(p - start);
  std::size_t decimals = 0;
  if (d == (unsigned)('.' - '0')) {   // *p is the point: d holds it
    const char* first = ++p;
    while ((d = (unsigned char)*p - '0') <= 9) {
      w = w * 10 + d;
      p++;
    }
    decimals = (std::size_t)(p - first);
    digits += decimals;
  }
  if (digits - 1 >= 7) {   // none, or more than 7
    if (digits == 0) return nullptr;
    int used = util_plain_decimal_prefix(t, room, value);
    return used > 0 ? t + used : nullptr;
  }
  float v = (float)w / kPow10[decimals];
  *value = neg ? -v : v;
  return p;
}

inline bool action_plain_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Items a plain statement holds at most (more go the general way).
constexpr int ACTION_PLAIN_ITEMS = 32;

// The items of a plain statement, read before the statement is changed.
struct ACTION_PLAIN {
  MAJOR* major;
  std::size_t word_len;
  int count;
  bool any_minor;
  float values[ACTION_PLAIN_ITEMS];        // where minors[k] is null
  const MINOR* minors[ACTION_PLAIN_ITEMS];
};

// A plain statement's numbers into its first VALUE slot, as action_add_value
// puts them one by one; past the slot's room, it says which was one too many.
[[gnu::always_inline]] inline void action_plain_put_values(CN* cn, ACTION* a, ACTIONSLOT* value, const float* values,
                                                           int count) {
  if (count <= std::min(value->maximum, a->value_capacity)) {
    value->present = 1;
    value->count = count;
    // The usual few one by one: a copy of a count not known here is slow.
    float* out = value->values;
    switch (count) {
      case 3: out[2] = values[2]; [[fallthrough]];
      case 2: out[1] = values[1]; [[fallthrough]];
      case 1: out[0] = values[0]; break;
      default: std::memcpy(out, values, sizeof(float) * (std::size_t)count); break;
    }
  } else {
    ACTIONSLOT* cur = nullptr;
    for (int k = 0; k < count; k++) cur = action_add_value(cn, a, cur, values[k]);
  }
}

// A plain statement's items into a, as the general parser puts them
// (messages included): the args' text the i characters at args, with room
// bytes in its buffer from there (0: not known).
[[gnu::always_inline]] inline void action_plain_put(CN* cn, ACTION* a, const ACTION_PLAIN& it, const char* args,
                                                    std::size_t i, std::size_t room) {
  action_clear(a);
  a->major = it.major;
  // With the buffer's room known, the args go in blocks of 16 (what follows
  // the end in a->args is never read).
  std::size_t whole = (i + 16) & ~(std::size_t)15;
  if (whole <= room && whole <= (std::size_t)ACTION_TEXT_SIZE) {
    for (std::size_t k = 0; k < whole; k += 16) std::memcpy(a->args + k, args + k, 16);
  } else {
    std::memcpy(a->args, args, i + 1);
  }
  if (!it.any_minor) {
    // Numbers alone (the usual case), or none, go to the first VALUE slot:
    // found while the slots are laid out, not in a second pass.
    ACTIONSLOT* value = action_reset_slots_value(a);
    if (it.count > 0 && value) action_plain_put_values(cn, a, value, it.values, it.count);
    return;
  }
  action_reset_slots(a);
  // In turn, as the general parser takes them.
  ACTIONSLOT* cur = nullptr;
  for (int k = 0; k < it.count; k++)
    cur = it.minors[k] ? action_slot_for_minor(a, it.minors[k]) : action_add_value(cn, a, cur, it.values[k]);
}

// A line in place in the stream's buffer (at least 16 characters from chars
// may be read), its length characters before the line end at chars[length],
// when it is a plain statement of the simplest form: a word of letters,
// digits and "_" read before (its majors kept), a "/", then plain decimals
// and minor words of letters, digits and "_", each followed by a comma or
// the end. The items into *it, nothing changed, and true; false for any
// other line. Such a line has no character the APT reader has a rule for,
// and reads as itself (trait_lecture).
[[gnu::always_inline]] inline bool action_plain_line(CN* cn, const char* chars, std::size_t length, ACTION_PLAIN* it) {
  if (!cn) return false;
  // The word ends at the first "/", within the first 12 characters.
  std::size_t len;
#if defined(__SSE2__)
  unsigned slash = (unsigned)_mm_movemask_epi8(
      _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chars)), _mm_set1_epi8('/')));
  if (!slash) return false;
  len = (std::size_t)__builtin_ctz(slash);
#else
  const void* at = std::memchr(chars, '/', std::min(length, (std::size_t)GRAM_NAME_SIZE));
  if (!at) return false;
  len = (std::size_t)(static_cast<const char*>(at) - chars);
#endif
  if (len == 0 || len >= GRAM_NAME_SIZE || len >= length) return false;
  const ACTION_WORD_MAJORS* w = action_word_held(cn, action_word_key(chars, len));
  // A word not kept yet is looked up by the ordinary reading, which keeps it.
  if (!w || !w->major || !w->line_word) return false;
  const MAJOR* pm = w->prefix;
  if (pm && (pm->flags & (ACTION_FLAG_IGNORE | ACTION_FLAG_TEXT_ARG))) return false;
  it->major = w->major;
  it->word_len = len;
  it->any_minor = false;
  // Every loop below stops at the line's end, chars[length]: no character
  // of a number or a name.
  const char* const end = chars + length;
  const char* p = chars + len + 1;
  int count = 0;
  while (p != end) {
    if (count == ACTION_PLAIN_ITEMS) return false;
    if (!action_plain_letter(*p)) {   // a number, the usual item
      it->minors[count] = nullptr;
      p = action_plain_number(p, &it->values[count], (int)(end - p));
      if (!p) return false;
    } else {
      char name[16] = {};
      std::size_t n = 0;
      for (; action_plain_letter(p[n]) || (p[n] >= '0' && p[n] <= '9') || p[n] == '_'; n++) {
        if (n == GRAM_NAME_SIZE - 1) return false;
        name[n] = p[n];
      }
      it->minors[count] = action_minor_named(cn, name);
      if (!it->minors[count]) return false;
      it->any_minor = true;
      p += n;
    }
    count++;
    if (*p == ',') p++;
    else if (p != end) return false;
  }
  it->count = count;
  return true;
}
