#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/msg.h"
#include "base/util_num.h"
#include "kernel/lang/action.h"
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

}  // namespace

void action_parse_text(CN* cn, ACTION* a, const char* statement) {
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
