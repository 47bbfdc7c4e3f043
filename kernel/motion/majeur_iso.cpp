// The machine and program words that position an NC tape: LABEL, POSITN on
// a tape, the block range of INDEX, and the NCTAPE word with its range.
#include <cstdio>
#include <cstring>

#include "base/msg.h"
#include "base/util_num.h"
#include "base/util_text.h"
#include "kernel/lang/action.h"
#include "kernel/input/iso.h"
#include "kernel/motion/majeur.h"
#include "kernel/run/trait.h"
#include "kernel/lang/vocab.h"

namespace {

// The innermost level that reads a file, when it is an NC tape.
NIVEAU* tape_level(int* index) {
  int32_t i = trait_niveau_fichier();
  if (i < 0) return nullptr;
  NIVEAU* n = &trait_niveaux()[i];
  // Returning before the index is written leaves the caller's level as it was, so callers must
  // test the pointer before they use the level.
  if (n->kind != TRAIT_KIND_NCTAPE || !n->file) return nullptr;
  *index = i;
  return n;
}

void go_to(NIVEAU* n, long position) {
  // A seek drops the end-of-file mark by itself but not the error mark, which would outlast the
  // jump.
  std::clearerr(n->file);
  std::fseek(n->file, position, SEEK_SET);
}

}  // namespace

void majeur_label(ACTION* a) {
  ACTIONSLOT* s = action_find_slot(a, MAJOR_VALUE);
  int level = 0;
  NIVEAU* n = tape_level(&level);
  if (!n || !s || !s->present || s->count < 1) return;
  // The last argument is 1 here and 0 in every other block search of these words. Input that is
  // not a tape has already returned without a message.
  long p = iso_find_block(s->values[0], level, 1);
  if (p < 0) msg_error(msg_fmt_long(9, 7, util_trunc_int(s->values[0])));
  else go_to(n, p);
}

void majeur_positn(ACTION* a) {
  ACTIONSLOT* s = action_find_slot(a, MAJOR_VALUE);
  int level = 0;
  NIVEAU* n = tape_level(&level);
  if (!n) {
    // Off a tape the values are not block numbers: they are taken as major word codes and looked
    // for in the APT text.
    majeur_positn_recherche(a);
    return;
  }
  if (!s || !s->present || s->count < 1) return;
  long p = iso_find_block(s->values[0], level, 0);
  if (p < 0) msg_error(msg_fmt_long(9, 6, util_trunc_int(s->values[0])));
  else go_to(n, p);
}

void majeur_nctape(ACTION* a) {
  // "name, first block, last block": the name without its blanks.
  const char* text = a->text;
  char name[ACTION_TEXT_SIZE];
  int len = 0, pos = 0;
  // A name too long for the buffer is cut, but the scan still runs on to the comma, so the block
  // range after it is read correctly.
  for (; text[pos] && text[pos] != ','; pos++)
    if (text[pos] != ' ' && len < ACTION_TEXT_SIZE - 1) name[len++] = text[pos];
  name[len] = '\0';
  float first = 0, last = 0;
  int has_first = 0, has_last = 0;
  if (text[pos] == ',') {
    pos++;
    has_first = util_field_float(text, &pos, &first);
    has_last = util_field_float(text, &pos, &last);
  }
  // The tape must be opened first, because both searches below run on the level it creates.
  if (!trait_ouvrir(TRAIT_KIND_NCTAPE, name, nullptr, nullptr)) return;
  int level = trait_niveau();
  NIVEAU* n = trait_niveau_courant();
  if (!n || !n->file) return;
  if (has_first) {
    long p = iso_find_block(first, level, 0);
    if (p < 0) msg_error(msg_fmt_long(9, 6, util_trunc_int(first)));
    else go_to(n, p);
  }
  if (has_last) {
    long p = iso_find_block(last, level, 0);
    if (p < 0) msg_error(msg_fmt_long(9, 6, util_trunc_int(last)));
    else n->read_limit = p;
  }
}

int majeur_index_blocs(float a, float b, int32_t* start, int32_t* end) {
  int level = 0;
  NIVEAU* n = tape_level(&level);
  // Another input has no blocks to search.
  if (!n) {
    msg_error(msg_fmt_long(9, 6, util_trunc_int(a)));
    return 0;
  }
  // Both blocks must be found before either output is written. On 0 majeur_index adds no entry, so
  // the number stays free.
  long pa = iso_find_block(a, level, 0);
  if (pa < 0) {
    msg_error(msg_fmt_long(9, 6, util_trunc_int(a)));
    return 0;
  }
  long pb = iso_find_block(b, level, 0);
  if (pb < 0) {
    msg_error(msg_fmt_long(9, 6, util_trunc_int(b)));
    return 0;
  }
  long here = std::ftell(n->file);
  char line[ISO_LINE_SIZE];
  go_to(n, pb);
  // The range ends just past the line of its last block, since majeur_index_retour compares
  // positions for equality. A block at 1200 whose line takes 25 bytes gives 1225. If nothing can
  // be read there, the block's own position serves.
  long after = std::fgets(line, sizeof line, n->file) ? std::ftell(n->file) : pb;
  // Defining a range must not move the reading, so the position held before the line was read is
  // put back.
  go_to(n, here);
  *start = (int32_t)pa;
  *end = (int32_t)after;
  return 1;
}
