// The index of block numbers and labels of the NC tape open at each input
// level, built on the first search by a positioning word.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "base/msg.h"
#include "base/util_num.h"
#include "kernel/input/iso.h"
#include "kernel/input/iso_internal.h"
#include "kernel/machine/mach.h"
#include "kernel/motion/majeur.h"
#include "kernel/post/post_def.h"
#include "kernel/run/trait.h"
#include "kernel/lang/vocab.h"

namespace {

constexpr std::size_t INDEX_STEP = 500;
std::vector<NCODE> g_index[TRAIT_NIVEAU_MAX][2];   // kind 0 block numbers, 1 labels
// One scan fills both indexes; a tape without labels is not scanned again
// (and its block numbers not appended twice) for every label search.
bool g_built[TRAIT_NIVEAU_MAX] = {};

// An entry that finds no memory is reported and dropped, and the scan goes on with the next line.
void index_add(int level, int kind, int32_t value, int32_t position) {
  if (level < 0 || level >= TRAIT_NIVEAU_MAX) return;
  std::vector<NCODE>& v = g_index[level][kind];
  try {
    if (v.size() == v.capacity()) v.reserve(v.size() + INDEX_STEP);
    v.push_back({value, position});
  } catch (const std::bad_alloc&) {
    msg_error(msg_text(9, 5));
  }
}

}  // namespace

// Positions that do not fit the int parameter are refused before the cast, with the same -1 that
// means reading simply continues.
long iso_index_return(long position) {
  if (position < 0 || position > INT32_MAX) return -1;
  return majeur_index_retour((int)position);
}

// Swapping with an empty vector gives the storage back, which clear would not. Resetting the flag
// lets the next tape at this level be scanned; without it, searches there would find nothing.
void iso_index_free(int level) {
  if (level < 0 || level >= TRAIT_NIVEAU_MAX) return;
  for (auto& v : g_index[level]) std::vector<NCODE>().swap(v);
  g_built[level] = false;
}

void iso_index_add_n(int level, int32_t value, int32_t position) { index_add(level, 0, value, position); }
void iso_index_add_label(int level, int32_t value, int32_t position) { index_add(level, 1, value, position); }

void iso_index_build(int level, int kind) {
  (void)kind;   // one scan fills both indexes
  if (level < 0 || level >= TRAIT_NIVEAU_MAX) return;
  NIVEAU* n = &trait_niveaux()[level];
  CN* cn = mach_cn_current();
  FILE* f = n->file;
  if (!f || !cn || g_built[level]) return;
  // Set before the scan, so a failed seek or a tape without numbers is not tried again until
  // iso_index_free.
  g_built[level] = true;
  long saved = std::ftell(f);
  if (std::fseek(f, 0, SEEK_SET) != 0) return;
  int active = cn->text_start[0] == '\0' ? 1 : 0;
  char line[ISO_LINE_SIZE];
  const char* start = cn->text_start;
  const char* end = cn->text_end;
  std::size_t start_len = std::strlen(start), end_len = std::strlen(end);
  bool stop = false;
  for (;;) {
    // Taken before the line is read: the index holds where a block starts, so that a jump there
    // reads it whole.
    long at = std::ftell(f);
    if (stop || !std::fgets(line, sizeof line, f)) break;
    line[std::strcspn(line, "\r\n")] = '\0';
    bool slash = false;
    for (int col = 0; line[col];) {
      char c = line[col];
      // The cast makes bytes from 128 up negative, so they are skipped along with blanks and low
      // control codes.
      if (c == ' ' || (signed char)c <= 20) {
        col++;
        continue;
      }
      if (active && end_len && std::strncmp(line + col, end, end_len) == 0) {
        stop = true;
        break;
      }
      if (!active) {
        // The column stays on the start mark, so the rest of the line is examined from there in
        // the same pass.
        if (start_len && std::strncmp(line + col, start, start_len) == 0) {
          active = 1;
        } else {
          col++;
          continue;
        }
      }
      // One leading "/" is passed over, so /N20 is indexed as 20 like N20.
      if (c == '/' && !slash) {
        slash = true;
        col++;
        continue;
      }
      CODE* code = iso_code_at(cn, line + col);
      // Only the first word of a line counts: N10 G1 is indexed under 10, G1 N10 is not.
      if (!code || (code->word != MAJOR_NCODE && code->word != MAJOR_LABEL)) break;
      BUF w;
      int i = col + (int)std::strlen(code->letters);
      iso_parse_value(cn, line, &i, code, &w);
      index_add(level, code->word == MAJOR_NCODE ? 0 : 1, util_trunc_int(w.value), (int32_t)at);
      break;
    }
  }
  // The scan may have run to the end of the file. The flags and the position are put back because
  // the same FILE serves the reading of the tape.
  std::clearerr(f);
  std::fseek(f, saved, SEEK_SET);
}

// Returns the file position of the first matching entry in index order, so of duplicate numbers
// the earliest added wins, or -1. Both sides are truncated: 20.7 finds block 20.
long iso_find_block(float value, int level, int kind) {
  if (level < 0 || level >= TRAIT_NIVEAU_MAX || kind < 0 || kind > 1) return -1;
  if (g_index[level][kind].empty()) iso_index_build(level, kind);
  int32_t v = util_trunc_int(value);
  for (const NCODE& e : g_index[level][kind])
    if (e.value == v) return e.position;
  return -1;
}
