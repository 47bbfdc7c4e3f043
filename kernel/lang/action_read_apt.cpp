#include <cstdio>
#include <cstring>

#include "base/main_settings.h"
#include "base/msg.h"
#include "kernel/lang/action.h"
#include "kernel/lang/action_parse.h"
#include "kernel/machine/mach.h"
#include "kernel/post/post_def.h"
#include "kernel/run/trait.h"
#include "kernel/run/trait_read.h"
#include "kernel/record/trajet.h"

// The statement is read straight into the level's text, which keeps it.
static_assert(TRAIT_NIVEAU_TEXT_SIZE == TRAIT_STATEMENT_SIZE, "the level's text holds a statement");
static_assert(TRAIT_STATEMENT_SIZE >= ACTION_TEXT_SIZE, "action_parse_plain_word reads a whole args' room");

int action_read_apt(CN* cn, FILE* f, int32_t level, long* position, int32_t* new_line,
                    int32_t* line_counter, char* level_text, ACTION* a) {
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
