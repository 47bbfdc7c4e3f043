#include <algorithm>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/fs_line.h"
#include "base/main_settings.h"
#include "base/msg.h"
#include "kernel/lang/action.h"
#include "kernel/lang/action_parse.h"
#include "kernel/lang/action_plain.h"
#include "kernel/machine/mach.h"
#include "kernel/post/post_def.h"
#include "kernel/run/trait.h"
#include "kernel/run/trait_read.h"
#include "kernel/record/trajet.h"

// The statement is read straight into the level's text, which keeps it.
static_assert(TRAIT_NIVEAU_TEXT_SIZE == TRAIT_STATEMENT_SIZE, "the level's text holds a statement");
static_assert(TRAIT_STATEMENT_SIZE >= ACTION_TEXT_SIZE, "action_parse_plain_word reads a whole args' room");

namespace {

// The usual line, a move or a feed, read and parsed in place in the stream's
// buffer when the reader would read it as its own characters (trait_lecture)
// and it is a plain statement of the simplest form (action_plain_line): the
// statement, its link, its ACTION and its block flags, as the whole reading
// gives them, and true. False, with nothing read or changed, for any other.
[[gnu::always_inline]] inline bool read_in_place(CN* cn, FILE* f, int32_t level, long* position, int32_t* new_line,
                                                 int32_t* line_counter, char* level_text, ACTION* a) {
  FS_VIEW view;
  long start = fs_tell_view(f, &view);
  if (!cn || !trait_lecture_in_place(f, start)) return false;
  const char* in = view.chars;
  const size_t cap = std::min(view.count, (size_t)TRAIT_STATEMENT_SIZE + 1);
  size_t feed = 0;
#if defined(__SSE2__)
  // The line feed, in whole blocks of 16 the buffer shows (a line whose end
  // lies past the last whole block is the reader's): the line and the block
  // it ends in may then be read whole.
  const __m128i lf = _mm_set1_epi8('\n');
  for (;; feed += 16) {
    if (cap - feed < 16) return false;
    unsigned m = (unsigned)_mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + feed)), lf));
    if (m) {
      feed += (size_t)__builtin_ctz(m);
      break;
    }
  }
#else
  if (cap < 16) return false;   // action_plain_line reads 16
  const void* at = std::memchr(in, '\n', cap);
  if (!at) return false;
  feed = (size_t)(static_cast<const char*>(at) - in);
#endif
  size_t length = feed > 0 && in[feed - 1] == '\r' ? feed - 1 : feed;
  const int32_t colonne = trait_lecture.colonne;
  if (length > (size_t)TRAIT_STATEMENT_SIZE - 1 || (colonne > 0 && length > (size_t)colonne)) return false;
  ACTION_PLAIN items;
  if (!action_plain_line(cn, in, length, &items)) return false;
  // The statement into the level's text: in blocks of 16 when the buffer
  // shows them (what follows the end is never read).
  size_t whole = (length + 16) & ~(size_t)15;
  if (whole <= view.count) {
    for (size_t k = 0; k < whole; k += 16) std::memcpy(level_text + k, in + k, 16);
  } else {
    std::memcpy(level_text, in, length);
  }
  level_text[length] = '\0';
  fs_take_view(f, view, feed + 1);
  trait_lecture_counted(start, position, new_line, line_counter);
  if (opt_echo) msg_trace(msg_fmt_str(2, 31, level_text));
  // The link comes first, so that the errors of the statement point to it.
  if (!trait_recherche()) putlien(level, *position);
  size_t skip = items.word_len + 1;
  action_plain_put(cn, a, items, level_text + skip, length - skip, (size_t)TRAIT_STATEMENT_SIZE - skip);
  post_bloc_flags();
  return true;
}

}  // namespace

int action_read_apt(CN* cn, FILE* f, int32_t level, long* position, int32_t* new_line,
                    int32_t* line_counter, char* level_text, ACTION* a) {
  if (read_in_place(cn, f, level, position, new_line, line_counter, level_text, a)) return 0;
  char* statement = level_text;
  char label[TRAIT_LABEL_SIZE];
  char comment[TRAIT_STATEMENT_SIZE];
  size_t length;
  int slash;
  if (trait_lire_instruction(f, statement, label, comment, position, new_line, line_counter, &length, &slash)) {
    statement[0] = '\0';   // the end of the file leaves no text
    return 1;
  }
  if (statement[0] == '\0' && comment[0] == '\0') {
    action_clear(a);
    return 0;
  }
  const char* shown = statement[0] ? statement : comment;
  if (opt_echo) msg_trace(msg_fmt_str(2, statement[0] ? 31 : 30, shown));
  // The link comes first, so that the errors of the statement point to it.
  if (!trait_recherche()) putlien(level, *position);
  // A statement is parsed, a comment alone is the COMMENT statement (and
  // the level's text).
  if (!statement[0]) {
    action_apt_statement(cn, a, statement, comment);
    size_t n = strnlen(comment, TRAIT_STATEMENT_SIZE - 1);
    std::memcpy(level_text, comment, n);
    level_text[n] = '\0';
  } else if (!(slash >= 0 ? action_parse_plain_word(cn, a, statement, (size_t)slash)
                          : action_parse_plain(cn, a, statement))) {
    action_parse_general(cn, a, statement);
  }
  post_bloc_flags();
  return 0;
}
