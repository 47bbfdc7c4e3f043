/*
 * Keeps each machine's address codes in a vector indexed by code number and finds them by number,
 * bound word or the start of a text. Only post_code_get grows the table, and growth can move the
 * records, so a CODE pointer must not be held across it; a number stays valid. Both text searches
 * pass their candidates through consider, which keeps the best so far, so the order of candidates
 * settles ties.
 */
#include "kernel/post/post_code.h"

#include <cstring>

#include "kernel/machine/mach.h"
#include "kernel/post/post_format.h"

void post_code_init(CODE* c, int number) {
  *c = CODE{};
  c->number = number;
}

CODE* post_code_get(CN* cn, int n) {
  if (!cn || n < 0 || n >= POST_CODE_MAX) return nullptr;
  std::vector<CODE>& t = cn->codes;
  if (static_cast<size_t>(n) >= t.size()) {
    size_t old = t.size();
    // On an empty table n = 5 makes 40 records; n = 57 after that makes 58.
    size_t want = static_cast<size_t>(n) + 1 < 40 ? 40 : static_cast<size_t>(n) + 1;
    t.resize(want);
    for (size_t i = old; i < want; i++) post_code_init(&t[i], static_cast<int>(i));
  }
  return &t[static_cast<size_t>(n)];
}

CODE* post_code_find(CN* cn, int n) {
  if (!cn || n < 0 || static_cast<size_t>(n) >= cn->codes.size()) return nullptr;
  return &cn->codes[static_cast<size_t>(n)];
}

int post_code_count(const CN* cn) { return cn ? static_cast<int>(cn->codes.size()) : 0; }

CODE* post_code_by_word(CN* cn, int32_t word) {
  if (!cn) return nullptr;
  // Word 0 finds the first record bound to no word.
  for (CODE& c : cn->codes)
    if (c.word == word) return &c;
  return nullptr;
}

namespace {
// One code against the text: the longest letters win, ties the lower
// number; a code with empty letters matches a numeric text and then wins.
void consider(CODE& c, const char* text, bool numeric, CODE** best, size_t* best_len) {
  if (c.state == 0) return;
  size_t len = std::strlen(c.letters);
  if (len == 0) {
    if (numeric) {
      *best = &c;
      *best_len = 0;
    }
    return;
  }
  if (std::strncmp(text, c.letters, len) != 0) return;
  // For "G10", letters "G1" beat "G"; a later code of equal length does not replace the earlier
  // one.
  if (!*best || len > *best_len) {
    *best = &c;
    *best_len = len;
  }
}

// A leading '+' does not count as numeric.
bool numeric_start(char first) { return (first >= '0' && first <= '9') || first == '.' || first == '-'; }
}  // namespace

CODE* post_code_by_text_in(CN* cn, const char* text) {
  if (!cn || !text) return nullptr;
  CODE* best = nullptr;
  size_t best_len = 0;
  bool numeric = numeric_start(text[0]);
  for (CODE& c : cn->codes) consider(c, text, numeric, &best, &best_len);
  return best;
}

CODE* post_code_by_text_among(CN* cn, const int32_t* numbers, int n, const char* text) {
  if (!cn || !text) return nullptr;
  CODE* best = nullptr;
  size_t best_len = 0;
  bool numeric = numeric_start(text[0]);
  for (int k = 0; k < n; k++) {
    // Numbers outside the table are skipped, so the list may name codes it lacks.
    if (numbers[k] < 0 || numbers[k] >= (int)cn->codes.size()) continue;
    consider(cn->codes[(size_t)numbers[k]], text, numeric, &best, &best_len);
  }
  return best;
}

CODE* post_code_by_text(const char* text) { return post_code_by_text_in(mach_cn_current(), text); }

void post_code_clear_used() {
  CN* cn = mach_cn_current();
  if (!cn) return;
  for (CODE& c : cn->codes) c.use_count = 0;
}

CODE* post_varcode_get(int i, int* count) {
  CN* cn = mach_cn_current();
  int n = cn ? cn->varcode_count : 0;
  // The length is stored before the range check, so a caller gets it even with an invalid i.
  if (count) *count = n;
  if (!cn || i < 0 || i >= n) return nullptr;
  return post_code_find(cn, cn->varcodes[i]);
}

FORMAT* post_code_format(CN* cn, const CODE* c) {
  if (!c) return nullptr;
  return post_format_find(cn, c->format);
}
