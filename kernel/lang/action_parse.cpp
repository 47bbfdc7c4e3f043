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
#include "kernel/lang/action_plain.h"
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

ACTION_WORD_MAJORS word_majors_lookup(CN* cn, const char* statement, size_t len, ACTION_WORD_KEY key) {
  ACTION_WORD_MAJORS n{key, nullptr, nullptr, false};
  char word[GRAM_NAME_SIZE] = {};
  std::memcpy(word, statement, len);
  for (const MAJOR& m : cn->majors)
    if (std::strncmp(m.name, word, len) == 0 && m.name[len] == '/') return n;
  int32_t prefix = gram_find_major_prefix(cn, statement);
  MAJOR* pm = major_at(cn, prefix);
  n.prefix = pm;
  n.major = major_at(cn, pm && std::strcmp(word, pm->name) == 0 ? prefix : gram_major_index(cn, word));
  n.line_word = true;
  for (size_t k = 0; k < len; k++)
    if (!action_plain_letter(word[k]) && !(word[k] >= '0' && word[k] <= '9') && word[k] != '_') n.line_word = false;
  return n;
}

// The word's entry, looked up and kept when it is not there; null when the
// word names no major or the general parser is to read it. The word is the
// first len characters of the statement, key those characters and zeros.
inline const ACTION_WORD_MAJORS* word_majors(CN* cn, const char* statement, size_t len, ACTION_WORD_KEY key) {
  const ACTION_WORD_MAJORS* found = action_word_held(cn, key);
  if (!found) found = action_word_kept(cn, statement, len, key);
  return found->major ? found : nullptr;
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

// action_parse_plain past its word: the statement's first len characters,
// key those characters and zeros; room the bytes its buffer holds, 0 when
// not known.
[[gnu::always_inline]] inline bool parse_plain_items(CN* cn, ACTION* a, const char* statement, size_t len,
                                                     ACTION_WORD_KEY key, size_t room) {
  const ACTION_WORD_MAJORS* w = word_majors(cn, statement, len, key);
  if (!w) return false;
  const MAJOR* pm = w->prefix;
  if (pm && (pm->flags & (ACTION_FLAG_IGNORE | ACTION_FLAG_TEXT_ARG))) return false;
  const char* const args = statement + len + 1;
  // The items, read before anything is changed: numbers, and minor words
  // (a word that names no minor is the general parser's variable).
  ACTION_PLAIN it;
  it.major = w->major;
  it.word_len = len;
  it.any_minor = false;
  int count = 0;
  const char* p = args;
  while (*p != '\0') {
    if (count == ACTION_PLAIN_ITEMS) return false;
    if (is_letter(*p)) {
      char name[16] = {};
      size_t n = 0;
      for (; p[n] != ',' && p[n] != '\0'; n++) {
        if (n == GRAM_NAME_SIZE - 1 || p[n] == ' ') return false;
        name[n] = p[n];
      }
      it.minors[count] = action_minor_named(cn, name);
      if (!it.minors[count]) return false;
      it.any_minor = true;
      p += n;
    } else {
      it.minors[count] = nullptr;
      p = action_plain_number(p, &it.values[count], ACTION_TEXT_SIZE);
      if (!p) return false;
    }
    count++;
    if (*p == ',') p++;
    else if (*p != '\0') return false;
  }
  it.count = count;
  size_t i = (size_t)(p - args);
  if (i > (size_t)ACTION_TEXT_SIZE - 1) return false;
  action_plain_put(cn, a, it, args, i, room > len + 1 ? room - (len + 1) : 0);
  return true;
}

}  // namespace

[[gnu::noinline]] const ACTION_WORD_MAJORS* action_word_kept(CN* cn, const char* statement, size_t len,
                                                              ACTION_WORD_KEY key) {
  ACTION_WORD_MEMO& w = action_word_memo;
  w.last = w.next;
  ACTION_WORD_MAJORS& slot = w.words[w.next];
  slot = word_majors_lookup(cn, statement, len, key);
  w.next = (w.next + 1) % ACTION_WORD_MEMOS;
  if (w.count < ACTION_WORD_MEMOS) w.count++;
  return &slot;
}

bool action_parse_plain(CN* cn, ACTION* a, const char* statement) {
  if (!cn || !a || !statement) return false;
  char word[16] = {};
  size_t len = 0;
  for (; len < GRAM_NAME_SIZE && !kWordEnd.is[(unsigned char)statement[len]]; len++) word[len] = statement[len];
  if (len == 0 || len == GRAM_NAME_SIZE || statement[len] != '/') return false;
  ACTION_WORD_KEY key;
  std::memcpy(&key.lo, word, 8);
  std::memcpy(&key.hi, word + 8, 8);
  return parse_plain_items(cn, a, statement, len, key, 0);
}

bool action_parse_plain_word(CN* cn, ACTION* a, const char* statement, size_t word_len) {
  if (!cn || !a || !statement) return false;
  if (word_len == 0 || word_len >= GRAM_NAME_SIZE) return false;   // as the scan of the word finds
  // The word's characters from two fixed loads, the bytes after it masked.
  return parse_plain_items(cn, a, statement, word_len, action_word_key(statement, word_len), ACTION_TEXT_SIZE);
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
