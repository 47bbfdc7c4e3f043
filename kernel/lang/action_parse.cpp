#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/msg.h"
#include "base/util_num.h"
#include "kernel/lang/action.h"
#include "kernel/lang/action_parse.h"
#include "kernel/expr/expr_assign.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/expr/var.h"

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void copy_text(char* out, const char* from, size_t n) {
  if (n > (size_t)ACTION_TEXT_SIZE - 1) n = ACTION_TEXT_SIZE - 1;
  std::memcpy(out, from, n);
  out[n] = '\0';
}

MAJOR* major_at(CN* cn, int32_t index) {
  if (!cn || index < 0 || index >= (int32_t)cn->majors.size()) return nullptr;
  return &cn->majors[(size_t)index];
}

// A word of at most 11 characters, zero after its end.
struct WORD_KEY {
  uint64_t lo, hi;
  bool operator==(const WORD_KEY& o) const { return lo == o.lo && hi == o.hi; }
};

// The majors of the last few statement words: the prefix search and the
// name lookup give the same records while the table stays as it was (data,
// end, generation), and the word before the "/" decides both alone unless
// a name goes on from the word with that "/" (as "OP/" from "OP"): only such
// a name, longer than the word, could prefix the statement.
struct WORD_MAJORS {
  WORD_KEY key;
  const MAJOR* prefix;   // gram_find_major_prefix of the statement, null none
  MAJOR* major;          // the major the word names; null: the general parser's word
};
constexpr int kWordMemos = 4;   // GOTO and FEDRAT, and a few more in turn
struct WORD_MEMO {
  const MAJOR* data = nullptr;
  const MAJOR* end = nullptr;
  unsigned long gen = 0;
  int count = 0;
  int next = 0;
  int last = 0;   // the entry found last: a run of GOTOs asks for it again
  WORD_MAJORS words[kWordMemos];
};
WORD_MEMO g_words;

WORD_MAJORS word_majors_lookup(CN* cn, const char* statement, size_t len, WORD_KEY key) {
  WORD_MAJORS n{key, nullptr, nullptr};
  char word[GRAM_NAME_SIZE] = {};
  std::memcpy(word, statement, len);
  for (const MAJOR& m : cn->majors)
    if (std::strncmp(m.name, word, len) == 0 && m.name[len] == '/') return n;
  int32_t prefix = gram_find_major_prefix(cn, statement);
  MAJOR* pm = major_at(cn, prefix);
  n.prefix = pm;
  n.major = major_at(cn, pm && std::strcmp(word, pm->name) == 0 ? prefix : gram_major_index(cn, word));
  return n;
}

// The word's entry kept in a slot, looked up (apart: it is rare).
[[gnu::noinline]] const WORD_MAJORS* word_majors_kept(CN* cn, const char* statement, size_t len, WORD_KEY key) {
  WORD_MEMO& w = g_words;
  w.last = w.next;
  WORD_MAJORS& slot = w.words[w.next];
  slot = word_majors_lookup(cn, statement, len, key);
  w.next = (w.next + 1) % kWordMemos;
  if (w.count < kWordMemos) w.count++;
  return &slot;
}

// The word's entry, looked up and kept when it is not there; null when the
// word names no major or the general parser is to read it. The word is the
// first len characters of the statement, key those characters and zeros.
inline const WORD_MAJORS* word_majors(CN* cn, const char* statement, size_t len, WORD_KEY key) {
  WORD_MEMO& w = g_words;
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
  const WORD_MAJORS* found = nullptr;
  if (w.count > 0 && w.words[w.last].key == key) found = &w.words[w.last];
  for (int k = 0; k < w.count && !found; k++)
    if (w.words[k].key == key) {
      found = &w.words[k];
      w.last = k;
    }
  if (!found) found = word_majors_kept(cn, statement, len, key);
  return found->major ? found : nullptr;
}

// The minor named last, as gram_find_minor gives it while the table stays
// as it was (data, size, generation: the index's own test): a statement's
// minor is most often the one before.
struct MINOR_MEMO {
  const MINOR* data = nullptr;
  size_t size = 0;
  unsigned long gen = 0;
  WORD_KEY key{0, 0};
  MINOR* minor = nullptr;
  bool held = false;
};
MINOR_MEMO g_minor;

// name: at most 11 characters, zeros after them up to 16.
MINOR* minor_named(CN* cn, const char* name) {
  MINOR_MEMO& m = g_minor;
  WORD_KEY key;
  std::memcpy(&key.lo, name, 8);
  std::memcpy(&key.hi, name + 8, 8);
  const std::vector<MINOR>& t = cn->minors;
  if (m.held && m.key == key && m.data == t.data() && m.size == t.size() && m.gen == gram_table_generation)
    return m.minor;
  MINOR* found = gram_find_minor(cn, name);
  m = MINOR_MEMO{t.data(), t.size(), gram_table_generation, key, found, true};
  return found;
}

// util_plain_decimal_prefix on a text ended by its '\0': where the number
// it reads ends and its value, or null when it reads none. Up to 7 digits
// the checks of its loop never fail (the digits make less than 2^24, the
// decimals are fewer than 11), so the digits are read without them and the
// value made by the same division; a longer number is left to it.
[[gnu::always_inline]] inline const char* plain_number(const char* t, float* value) {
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
  size_t digits = (size_t)(p - start);
  size_t decimals = 0;
  if (d == (unsigned)('.' - '0')) {   // *p is the point: d holds it
    const char* first = ++p;
    while ((d = (unsigned char)*p - '0') <= 9) {
      w = w * 10 + d;
      p++;
    }
    decimals = (size_t)(p - first);
    digits += decimals;
  }
  if (digits - 1 >= 7) {   // none, or more than 7
    if (digits == 0) return nullptr;
    int used = util_plain_decimal_prefix(t, ACTION_TEXT_SIZE, value);
    return used > 0 ? t + used : nullptr;
  }
  float v = (float)w / kPow10[decimals];
  *value = neg ? -v : v;
  return p;
}

// The characters that end the word of a statement for the general parser,
// or end the text; a blank is one, as the general parser drops it.
struct WordEnd {
  bool is[256] = {};
  constexpr WordEnd() {
    for (unsigned char c : " /=") is[c] = true;   // with the '\0' that ends it
  }
};
constexpr WordEnd kWordEnd;

// Values a plain statement holds at most (more go the general way).
constexpr int kPlainValues = 32;

// A plain statement's numbers into its first VALUE slot, as action_add_value
// puts them one by one; past the slot's room, it says which was one too many.
[[gnu::always_inline]] inline void put_plain_values(CN* cn, ACTION* a, ACTIONSLOT* value, const float* values, int count) {
  if (count <= std::min(value->maximum, a->value_capacity)) {
    value->present = 1;
    value->count = count;
    // The usual few one by one: a copy of a count not known here is slow.
    float* out = value->values;
    switch (count) {
      case 3: out[2] = values[2]; [[fallthrough]];
      case 2: out[1] = values[1]; [[fallthrough]];
      case 1: out[0] = values[0]; break;
      default: std::memcpy(out, values, sizeof(float) * (size_t)count); break;
    }
  } else {
    ACTIONSLOT* cur = nullptr;
    for (int k = 0; k < count; k++) cur = action_add_value(cn, a, cur, values[k]);
  }
}

// action_parse_plain past its word: the statement's first len characters,
// key those characters and zeros; room the bytes its buffer holds, 0 when
// not known.
[[gnu::always_inline]] inline bool parse_plain_items(CN* cn, ACTION* a, const char* statement, size_t len,
                                                     WORD_KEY key, size_t room) {
  const WORD_MAJORS* w = word_majors(cn, statement, len, key);
  if (!w) return false;
  const MAJOR* pm = w->prefix;
  if (pm && (pm->flags & (ACTION_FLAG_IGNORE | ACTION_FLAG_TEXT_ARG))) return false;
  const char* const args = statement + len + 1;
  // The items, read before anything is changed: numbers, and minor words
  // (a word that names no minor is the general parser's variable).
  float values[kPlainValues];
  const MINOR* minors[kPlainValues];
  bool any_minor = false;
  int count = 0;
  const char* p = args;
  while (*p != '\0') {
    if (count == kPlainValues) return false;
    if (is_letter(*p)) {
      char name[16] = {};
      size_t n = 0;
      for (; p[n] != ',' && p[n] != '\0'; n++) {
        if (n == GRAM_NAME_SIZE - 1 || p[n] == ' ') return false;
        name[n] = p[n];
      }
      minors[count] = minor_named(cn, name);
      if (!minors[count]) return false;
      any_minor = true;
      p += n;
    } else {
      minors[count] = nullptr;
      p = plain_number(p, &values[count]);
      if (!p) return false;
    }
    count++;
    if (*p == ',') p++;
    else if (*p != '\0') return false;
  }
  size_t i = (size_t)(p - args);
  if (i > (size_t)ACTION_TEXT_SIZE - 1) return false;
  action_clear(a);
  a->major = w->major;
  // With the buffer's room known, the args go in blocks of 16 (what follows
  // the end in a->args is never read).
  size_t whole = (i + 16) & ~(size_t)15;
  if (room > 0 && len + 1 + whole <= room && whole <= (size_t)ACTION_TEXT_SIZE) {
    for (size_t k = 0; k < whole; k += 16) std::memcpy(a->args + k, args + k, 16);
  } else {
    std::memcpy(a->args, args, i + 1);
  }
  if (!any_minor) {
    // Numbers alone (the usual case), or none, go to the first VALUE slot:
    // found while the slots are laid out, not in a second pass.
    ACTIONSLOT* value = action_reset_slots_value(a);
    if (count > 0 && value) put_plain_values(cn, a, value, values, count);
    return true;
  }
  action_reset_slots(a);
  // In turn, as the general parser takes them.
  ACTIONSLOT* cur = nullptr;
  for (int k = 0; k < count; k++)
    cur = minors[k] ? action_slot_for_minor(a, minors[k]) : action_add_value(cn, a, cur, values[k]);
  return true;
}

}  // namespace

bool action_parse_plain(CN* cn, ACTION* a, const char* statement) {
  if (!cn || !a || !statement) return false;
  char word[16] = {};
  size_t len = 0;
  for (; len < GRAM_NAME_SIZE && !kWordEnd.is[(unsigned char)statement[len]]; len++) word[len] = statement[len];
  if (len == 0 || len == GRAM_NAME_SIZE || statement[len] != '/') return false;
  WORD_KEY key;
  std::memcpy(&key.lo, word, 8);
  std::memcpy(&key.hi, word + 8, 8);
  return parse_plain_items(cn, a, statement, len, key, 0);
}

bool action_parse_plain_word(CN* cn, ACTION* a, const char* statement, size_t word_len) {
  if (!cn || !a || !statement) return false;
  if (word_len == 0 || word_len >= GRAM_NAME_SIZE) return false;   // as the scan of the word finds
  // The word's characters from two fixed loads, the bytes after it masked.
  WORD_KEY key;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&key.lo, statement, 8);
    std::memcpy(&key.hi, statement + 8, 8);
    if (word_len < 8) {
      key.lo &= ~0ull >> (64 - 8 * word_len);
      key.hi = 0;
    } else {
      key.hi = word_len > 8 ? key.hi & (~0ull >> (64 - 8 * (word_len - 8))) : 0;
    }
  } else {
    char word[16] = {};
    std::memcpy(word, statement, word_len);
    std::memcpy(&key.lo, word, 8);
    std::memcpy(&key.hi, word + 8, 8);
  }
  return parse_plain_items(cn, a, statement, word_len, key, ACTION_TEXT_SIZE);
}

void action_parse_text(CN* cn, ACTION* a, const char* statement) {
  if (!action_parse_plain(cn, a, statement)) action_parse_general(cn, a, statement);
}

void action_parse_general(CN* cn, ACTION* a, const char* statement) {
  action_clear(a);
  if (!cn || !statement) return;
  MAJOR* pm = major_at(cn, gram_find_major_prefix(cn, statement));
  if (pm && (pm->flags & ACTION_FLAG_IGNORE)) return;
  if (pm && (pm->flags & ACTION_FLAG_TEXT_ARG)) {
    a->major = pm;
    const char* p = statement + std::strlen(pm->name);
    while (*p == ' ') p++;
    if (*p == '/') p++;
    copy_text(a->text, p, std::strlen(p));
    return;
  }
  std::string word;
  const char* p = statement;
  while (*p && *p != '/' && *p != '=') {
    if (*p == ' ') {
      p++;
      continue;
    }
    const char* run = p;
    while (*p && *p != '/' && *p != '=' && *p != ' ') p++;
    word.append(run, (size_t)(p - run));
  }
  if (*p == '=') {
    a->major = gram_find_major_code(cn, ACTION_MAJOR_ASSIGN);
    copy_text(a->text, word.data(), word.size());
    copy_text(a->args, p + 1, std::strlen(p + 1));
    return;
  }
  if (word.empty() && *p == '\0') return;
  // The prefix search found the word itself when it names it whole: the
  // first major of that name.
  MAJOR* m = pm && word == pm->name ? pm : gram_find_major(cn, word.c_str());
  if (!m) {
    msg_error(msg_fmt_str(2, 18, word.c_str()));
    return;
  }
  a->major = m;
  if (*p == '/') {
    copy_text(a->args, p + 1, std::strlen(p + 1));
    a->unread = action_parse_args(cn, a);
  } else {
    action_reset_slots(a);
  }
}

int action_parse_args(CN* cn, ACTION* a) {
  int unread = 0;
  action_reset_slots(a);
  ACTIONSLOT* cur = nullptr;
  // The args text is copied: an expression below may run a whole macro.
  char args[ACTION_TEXT_SIZE];
  size_t n = strnlen(a->args, ACTION_TEXT_SIZE - 1);
  std::memcpy(args, a->args, n);
  args[n] = '\0';
  const char* t = args;
  size_t i = 0;
  while (i < n && t[i] == ' ') i++;
  std::string item;
  while (i < n) {
    char c = t[i];
    if (c == '(') {
      size_t start = ++i;
      int depth = 1;
      while (i < n) {
        if (t[i] == '(') depth++;
        else if (t[i] == ')' && --depth == 0) break;
        i++;
      }
      size_t end = i;
      if (i < n) i++;   // the closing parenthesis
      ACTION* e = action_stack(1);
      if (e) {
        e->major = gram_find_major_code(cn, ACTION_MAJOR_ASSIGN);
        std::snprintf(e->text, sizeof e->text, "%s", var_tmp_name(1));
        copy_text(e->args, t + start, end - start);
        action_guard_begin();
        VARIABLE* v = expr_assign(e, 0);
        action_guard_end();
        cur = action_add_expr(cn, a, cur, v, 1);
        action_stack(-1);
      }
      while (i < n && t[i] == ' ') i++;
    } else if (!is_letter(c)) {
      float value = 0.0f;
      bool read;
      // A plain number up to a comma or the end, read in one pass: what the
      // scan to the next comma, blank or letter and util_plain_decimal read.
      size_t used = (size_t)util_plain_decimal_prefix(t + i, (int)(n - i), &value);
      if (used > 0 && (i + used == n || t[i + used] == ',')) {
        i += used;
        read = true;
      } else {
        item.clear();
        for (; i < n && t[i] != ','; i++) {
          char d = t[i];
          if (d == ' ') continue;
          if (is_letter(d) && d != 'E' && d != 'e') {
            msg_error(msg_text(2, 21));
            continue;
          }
          item += d;
        }
        int used = 0;
        read = util_scan_float(item.c_str(), &value, &used);
      }
      if (read) {
        cur = action_add_value(cn, a, cur, value);
      } else {
        msg_error(msg_text(2, 21));
        unread++;
      }
    } else {
      item.clear();
      for (; i < n && t[i] != ','; i++)
        if (t[i] != ' ') item += t[i];
      MINOR* m = gram_find_minor(cn, item.c_str());
      if (m) {
        cur = action_slot_for_minor(a, m);
      } else {
        int first = 1, second = VAR_INDEX_END;
        action_guard_begin();
        VARIABLE* v = var_lookup(var_table_current(), item.c_str(), &first, &second);
        action_guard_end();
        if (v) {
          VARTABLE* tab = var_table_current();
          int32_t index = (tab && v >= tab->entries && v < tab->entries + tab->count)
                              ? (int32_t)(v - tab->entries) : -1;
          cur = action_add_expr_index(cn, a, cur, v, index, first);
        } else {
          msg_error(msg_fmt_str(2, 25, item.c_str()));
        }
      }
    }
    if (i < n && (t[i] == ',' || t[i] == ' ')) {
      i++;
      while (i < n && t[i] == ' ') i++;
    }
  }
  return unread;
}

int action_apt_statement(CN* cn, ACTION* a, const char* statement, const char* comment) {
  if (statement[0] == '\0') {
    action_clear(a);
    if (comment[0] == '\0') return 0;
    a->major = gram_find_major_code(cn, ACTION_MAJOR_COMMENT);
    copy_text(a->text, comment, std::strlen(comment));
    return 1;
  }
  action_parse_text(cn, a, statement);
  return 2;
}
