// Format, code and context fields of the controller definition file, and
// the grammar words the code lines bind.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/msg.h"
#include "base/msg_own.h"
#include "base/util_num.h"
#include "base/util_text.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/post/post_def.h"
#include "kernel/lang/vocab.h"

int32_t post_word_next = POST_WORD_FIRST;

// The text ends here: nothing but blanks and line ends remain.
static bool at_end(const char* line, int pos) {
  for (int i = pos; line[i]; i++)
    if (line[i] != ' ' && line[i] != '\r' && line[i] != '\n') return false;
  return true;
}

void post_missing_values(const char* keyword, int count) {
  char text[1100];
  std::snprintf(text, sizeof text, "%s %d %s", msg_text(6, 11), count, keyword);
  msg_fatal(text);
}

// Our own line errors: the text of the key and the value.
[[noreturn]] static void fatal_number(const char* key, long value) {
  char text[256];
  std::snprintf(text, sizeof text, msg_own(key), value);
  msg_fatal(text);
}

// Next number field of a line that needs missing_from more values counting
// this one; a missing field is fatal.
static int need_int(const char* line, int* pos, const char* keyword, int missing) {
  if (at_end(line, *pos)) post_missing_values(keyword, missing);
  float v = 0;
  util_field_float(line, pos, &v);
  return util_trunc_int(v);
}

void post_read_format(CN* cn, const char* text) {
  int pos = 0;
  int v[7];
  for (int k = 0; k < 7; k++) v[k] = need_int(text, &pos, "FORMAT", 7 - k);
  int n = v[0];
  if (n < 0 || n >= POST_FORMAT_MAX)
    fatal_number("kernel.format_number_range", n);
  // No decimals or fewer (a negative count) scale by 1; more than 9 cannot be scaled.
  if (v[6] > POST_FORMAT_MAX_DECIMALS)
    fatal_number("kernel.format_decimals_above", v[6]);
  FORMAT* f = post_format_get(cn, n);
  if (!f) msg_fatal(msg_text(6, 12));
  post_format_define(f, v[1], v[2], v[3], v[4], v[5], v[6]);
}

uint32_t post_read_ctxt(const char* line, int* pos) {
  std::string field;
  if (util_field_next(line, pos, field, 0) == 0) return 0;
  if (field.size() >= 5 && field.compare(0, 4, "CTXT") == 0) {
    const char* d = field.c_str() + 4;
    // "CTXT1" .. "CTXT16" exactly: no sign, no leading zero, no trailing text.
    if (d[0] >= '1' && d[0] <= '9') {
      int n = 0;
      int i = 0;
      while (d[i] >= '0' && d[i] <= '9' && i < 3) n = n * 10 + (d[i++] - '0');
      if (d[i] == '\0' && n >= 1 && n <= POST_CTXT_COUNT) return 1u << (n - 1);
    }
  }
  msg_fatal(msg_fmt_str(6, 16, field.c_str()));
}

MAJOR* post_word_get_in(CN* cn, const char* name, int count, int text_flag) {
  if (!cn || !name || !name[0] || std::strlen(name) >= GRAM_NAME_SIZE) return nullptr;
  MAJOR* w = gram_find_major(cn, name);
  if (w) {
    // The grammar keeps one VALUE relation (the larger count), so binding a
    // word again never grows its relation count.
    if (count != 0) gram_add_relation(cn, w->code, MINOR_VALUE, count);
    return gram_find_major(cn, name);
  }
  // A code the grammar files gave to another word is skipped, not clashed with.
  while (gram_find_major_code(cn, post_word_next)) post_word_next++;
  int32_t code = post_word_next++;
  uint32_t flags = text_flag ? 0x2086u : 0x84u;
  if (!gram_add_major(cn, code, name, flags)) return nullptr;
  if (!text_flag && count != 0) gram_add_relation(cn, code, MINOR_VALUE, count);
  return gram_find_major(cn, name);
}

MAJOR* post_word_get(const char* name, int count, int text_flag) {
  return post_word_get_in(mach_cn_current(), name, count, text_flag);
}

void post_read_code(CN* cn, const char* text) {
  int pos = 0;
  int n = need_int(text, &pos, "CODE", 4);
  if (n < 0 || n >= POST_CODE_MAX)
    fatal_number("kernel.code_number_range", n);
  CODE* existing = post_code_find(cn, n);
  if (existing && existing->state != 0) msg_fatal(msg_fmt_long(6, 61, n));
  if (!post_code_get(cn, n)) msg_fatal(msg_text(6, 15));

  std::string letters;
  util_field_next_text(text, &pos, letters, 0);
  if (letters.size() > 19) letters.resize(19);

  int fmt = need_int(text, &pos, "CODE", 2);
  if (fmt < 0 || fmt >= post_format_count(cn)) msg_fatal(msg_fmt_long(6, 13, fmt));
  int value = need_int(text, &pos, "CODE", 1);

  std::string word;
  util_field_next(text, &pos, word, 0);
  int32_t word_code = 0;
  if (!word.empty()) {
    MAJOR* w = post_word_get_in(cn, word.c_str(), 6, 0);
    if (!w) msg_fatal(msg_fmt_str(6, 14, word.c_str()));
    word_code = w->code;
  }
  uint32_t required = post_read_ctxt(text, &pos);
  uint32_t set = post_read_ctxt(text, &pos);

  // Fill the record only now: the word lookup above may not move the CODE
  // table, but the reference is taken after every call that could.
  CODE* c = post_code_find(cn, n);
  std::memcpy(c->letters, letters.c_str(), letters.size() + 1);
  c->format = fmt;
  c->value = value;
  c->word = word_code;
  c->ctx_required = required;
  c->ctx_set = set;
  if (word_code == MAJOR_VAR && cn->varcode_count < POST_VARCODE_MAX) cn->varcodes[cn->varcode_count++] = n;
  int state = 1;
  for (CODE& o : cn->codes) {
    if (o.state == 0 || o.number == n) continue;
    if (o.next == -1 && std::strcmp(o.letters, c->letters) == 0) {
      o.next = n;
      state = 2;
      break;
    }
  }
  c->state = state;
}
