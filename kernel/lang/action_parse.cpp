#include <algorithm>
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

WORD_MAJORS word_majors_lookup(CN* cn, const char* statement, const char* word, size_t len, WORD_KEY key) {
  WORD_MAJORS n{key, nullptr, nullptr};
  for (const MAJOR& m : cn->majors)
    if (std::strncmp(m.name, word, len) == 0 && m.name[len] == '/') return n;
  int32_t prefix = gram_find_major_prefix(cn, statement);
  MAJOR* pm = major_at(cn, prefix);
  n.prefix = pm;
  n.major = major_at(cn, pm && std::strcmp(word, pm->name) == 0 ? prefix : gram_major_index(cn, word));
  return n;
}

// The word's entry, looked up and kept when it is not there; null when the
// word names no major or the general parser is to read it. word holds the
// len characters of the word, zero after them up to 16.
const WORD_MAJORS* word_majors(CN* cn, const char* statement, const char* word, size_t len) {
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
  WORD_KEY key;
  std::memcpy(&key.lo, word, 8);
  std::memcpy(&key.hi, word + 8, 8);
  const WORD_MAJORS* found = nullptr;
  if (w.count > 0 && w.words[w.last].key == key) found = &w.words[w.last];
  for (int k = 0; k < w.count && !found; k++)
    if (w.words[k].key == key) {
      found = &w.words[k];
      w.last = k;
    }
  if (!found) {
    w.last = w.next;
    WORD_MAJORS& slot = w.words[w.next];
    slot = word_majors_lookup(cn, statement, word, len, key);
    w.next = (w.next + 1) % kWordMemos;
    if (w.count < kWordMemos) w.count++;
    found = &slot;
  }
  return found->major ? found : nullptr;
}

// util_plain_decimal_prefix on a text ended by its '\0': where the number
// it reads ends and its value, or null when it reads none. Up to 7 digits
// the checks of its loop never fail (the digits make less than 2^24, the
// decimals are fewer than 11), so the digits are read without them and the
// value made by the same division; a longer number is left to it.
inline const char* plain_number(const char* t, float* value) {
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
  if (*p == '.') {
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

}  // namespace

bool action_parse_plain(CN* cn, ACTION* a, const char* statement) {
  if (!cn || !statement) return false;
  char word[16] = {};
  size_t len = 0;
  for (; len < GRAM_NAME_SIZE && !kWordEnd.is[(unsigned char)statement[len]]; len++) word[len] = statement[len];
  if (len == 0 || len == GRAM_NAME_SIZE || statement[len] != '/') return false;
  const WORD_MAJORS* w = word_majors(cn, statement, word, len);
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
      char name[GRAM_NAME_SIZE] = {};
      size_t n = 0;
      for (; p[n] != ',' && p[n] != '\0'; n++) {
        if (n == GRAM_NAME_SIZE - 1 || p[n] == ' ') return false;
        name[n] = p[n];
      }
      minors[count] = gram_find_minor(cn, name);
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
  std::memcpy(a->args, args, i + 1);
  action_reset_slots(a);
  if (count == 0) return true;
  if (any_minor) {
    // In turn, as the general parser takes them.
    ACTIONSLOT* cur = nullptr;
    for (int k = 0; k < count; k++)
      cur = minors[k] ? action_slot_for_minor(a, minors[k]) : action_add_value(cn, a, cur, values[k]);
    return true;
  }
  // The numbers go to the first VALUE slot, as action_add_value puts them
  // one by one; past the slot's room, it says which was one too many.
  ACTIONSLOT* value = action_minor_slot(a, ACTION_MINOR_VALUE);
  if (!value) return true;
  if (count <= std::min(value->maximum, a->value_capacity)) {
    value->present = 1;
    value->count = count;
    std::memcpy(value->values, values, sizeof(float) * (size_t)count);
  } else {
    ACTIONSLOT* cur = nullptr;
    for (int k = 0; k < count; k++) cur = action_add_value(cn, a, cur, values[k]);
  }
  return true;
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
