// Syntax colours of a source text: NC tapes by their characters, APT, CL
// and macro texts by their statements.
#include <climits>
#include <cstring>
#include <string>

#include "base/fs.h"
#include "kernel/lang/gram.h"
#include "kernel/input/iso_undecoded.h"
#include "kernel/machine/mach.h"
#include "base/tfile.h"
#include "kernel/record/tfile_colorer.h"
#include "kernel/run/trait_read.h"
#include "base/ui_colours.h"

namespace {

// A fresh run list for the text, null when it cannot be had.
TCOLOR* fresh_runs(TFILE* t) {
  if (t->colours) {
    TCOLOR* c = t->colours;
    int owned = c->owned;
    tcolor_liberer(c);
    if (owned) delete c;
    t->colours = nullptr;
  }
  t->colours = tcolor_nouveau();
  return t->colours;
}

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A run of '$' other than the comment mark "$$" may continue the statement
// (or, with some CL types, the comment) on the next line.
bool may_continue(const std::string& line) {
  size_t i = 0, n = line.size();
  while (i < n) {
    if (line[i] != '$') {
      i++;
      continue;
    }
    size_t j = i;
    while (j < n && line[j] == '$') j++;
    if (j - i != 2) return true;
    i = j;
  }
  return false;
}

// The statement reader reports a statement, label or comment too long for
// its buffers on the status line and in the listings. Colouring must stay
// silent, so a text where that could happen (its chained lines hold more
// characters than a buffer) is left without statement colours.
bool reader_may_overflow(FILE* f) {
  std::string line;
  size_t chain = 0;
  bool hash = false;
  bool over = false;
  while (!over && fs_read_line(f, line)) {
    chain += line.size();
    if (line.find('#') != std::string::npos) hash = true;
    size_t limit = hash ? TRAIT_LABEL_SIZE - 1 : TRAIT_STATEMENT_SIZE - 1;
    if (chain >= limit) over = true;
    if (!may_continue(line)) {
      chain = 0;
      hash = false;
    }
  }
  std::rewind(f);
  return over;
}

}  // namespace

void tfile_colorer(TFILE* t) {
  if (!t) return;
  if (t->kind == TFILE_NCTAPE) tfile_colorer_cn(t);
  else tfile_colorer_apt(t, mach_cn_current());
}

void tfile_colorer_cn(TFILE* t) {
  if (!t) return;
  TCOLOR* c = fresh_runs(t);
  if (!c) return;
  for (int i = 0; i < t->line_count; i++) {
    const char* s = tfile_ligne(t, i, nullptr);
    if (!s) continue;
    long offset = (long)t->line_offsets[i];
    int current = INT_MIN;   // none yet on this line
    bool comment = false;
    for (int col = 0; s[col]; col++) {
      char ch = s[col];
      int want;
      if (iso_undecoded_at((int32_t)offset, col)) {
        want = ui_syntax_error;
      } else if (comment) {
        if (ch == ')') comment = false;
        continue;
      } else if (ch == '$' || ch == '(' || ch == ';') {
        comment = true;
        want = ui_syntax_comment;
      } else {
        want = is_letter(ch) ? ui_syntax_word : -1;
      }
      if (want != current) {
        if (tcolor_ajouter(c, (uint32_t)i, col, want) < 0) return;
        current = want;
      }
    }
  }
}

void tfile_colorer_apt(TFILE* t, CN* cn) {
  if (!t) return;
  TCOLOR* c = fresh_runs(t);
  if (!c || !t->name || !t->name[0]) return;
  FILE* f = fs_fopen(t->name, "rb");
  if (!f) return;
  if (reader_may_overflow(f)) {
    std::fclose(f);
    return;
  }
  int32_t saved_column = trait_colonne_apt();
  trait_set_colonne_apt(0);
  char statement[TRAIT_STATEMENT_SIZE];
  char label[TRAIT_LABEL_SIZE];
  char comment[TRAIT_STATEMENT_SIZE];
  long position = 0;
  int32_t new_line = 1;
  int32_t line_counter = 0;
  int previous_length = 0;
  for (;;) {
    // The run starts where the previous statement ended: at the start of
    // the next line, or after it on its line.
    uint32_t line = (uint32_t)(line_counter < 0 ? 0 : line_counter);
    int column = new_line ? 0 : previous_length;
    if (trait_lire_instruction(f, statement, label, comment, &position, &new_line, &line_counter)) break;
    int colour;
    if (!statement[0]) {
      colour = ui_syntax_outside;
    } else {
      uint32_t flags = cn ? gram_major_flags_prefix(cn, statement) : 0;
      if (flags & (GRAM_F_CONTROL | GRAM_F_TEXT)) colour = ui_syntax_comment;
      else if (flags & (GRAM_F_MOTION | GRAM_F_CODE)) colour = -1;
      else colour = ui_syntax_word;
    }
    if (tcolor_ajouter(c, line, column, colour) < 0) break;
    previous_length = (int)std::strlen(statement);
  }
  trait_set_colonne_apt(saved_column);
  std::fclose(f);
}
