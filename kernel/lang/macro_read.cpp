// Whether a line read while skipping is echoed and linked: the lines that
// open or go on a block are, so that the listing shows where a block was
// judged.
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/lang/macro.h"
#include "kernel/lang/vocab.h"

int macro_line_echo_test_skip(CN* cn, MACROLINE* line, int skipping) {
  if (!skipping) return 1;
  if (!cn || !line || line->condition_word < 0 || line->condition_word >= (int32_t)cn->majors.size())
    return 0;
  int32_t code = cn->majors[(size_t)line->condition_word].code;
  if (code == MAJOR_ELSEIF || code == MAJOR_LOOP) return 1;
  if (code == MAJOR_IF && line->word >= 0 && line->word < (int32_t)cn->majors.size())
    return cn->majors[(size_t)line->word].code == MAJOR_THEN ? 1 : 0;
  return 0;
}
