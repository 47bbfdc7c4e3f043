// Moves of the program list along the chain of links, one level at a time,
// and the source line of a link.
#include "base/main_settings.h"
#include "kernel/machine/mach.h"
#include "base/tfile.h"
#include "kernel/record/tfile_colorer.h"
#include "kernel/record/trajet.h"
#include "kernel/record/trajet_internal.h"

namespace {

// The store of a channel when it has links.
TRAJET* store(int prog) {
  TRAJET* t = mach_trajet_of_prog(prog);
  // An empty store counts as none, so once past this check link 0 and a last link exist and the
  // callers index them freely.
  return t && !t->links.empty() ? t : nullptr;
}

int count(const TRAJET* t) { return (int)t->links.size(); }

// A link index kept inside the chain (the last link for one past the end).
int bound(const TRAJET* t, int link) { return link >= count(t) ? count(t) - 1 : link; }

int next(const TRAJET* t, int i) { return trajet_lien_suivant(t, i); }

int lv(const TRAJET* t, int i) { return t->links[(size_t)i].level; }

// A negative link asks for the first link of the level on the chain, any other for the last one at
// or before it: with levels 0 1 1 0 1, level 1 and link 3 give link 2. No match gives 0, which
// looks the same as a find at link 0.
int level_at_or_before(TRAJET* t, int level, int link) {
  link = bound(t, link);
  if (TRAJET_INDEX* ix = link >= 0 ? trajet_index_chain(t) : nullptr) {
    int i = link;
    while (i > 0 && ix->prev[(size_t)i] == -2) i--;   // the last link of the chain at or before
    for (; i >= 0; i = ix->prev[(size_t)i])
      if (lv(t, i) == level) return i;
    return 0;
  }
  int found = -1;
  for (int i = 0; i != -1; i = next(t, i)) {
    // Stopping here relies on the chain running through ascending link indexes.
    if (link >= 0 && i > link) break;
    if (lv(t, i) == level) {
      found = i;
      if (link < 0) break;
    }
  }
  return found < 0 ? 0 : found;
}

// A statement is a link with the deeper links right after it: with levels 0 1 2 1, level 1 from
// link 1 ends at link 2.
int end_of_statement(const TRAJET* t, int level, int link) {
  if (link < 0) return -1;
  int i = bound(t, link);
  for (int n = next(t, i); n != -1 && lv(t, n) > level; n = next(t, i)) i = n;
  return i;
}

int current_level(const TRAJET* t) { return t->current_level < 0 ? 0 : t->current_level; }

// End of the first statement of level L around the current position (Home).
int first_statement(TRAJET* t, int L) {
  if (L == 0 && lv(t, 0) == 0) return end_of_statement(t, 0, 0);
  int start = L == 0 ? 0 : level_at_or_before(t, L - 1, t->current_link);
  // The start is deeper than L only when the search above fell back to link 0; it is then skipped
  // like the other deeper links.
  int i = lv(t, start) > L ? start : next(t, start);
  while (i != -1 && lv(t, i) > L) i = next(t, i);
  if (i == -1 || lv(t, i) < L) return -1;
  return end_of_statement(t, L, i);
}

// Lands on the end of the nth statement after the current link, or on the block's last link if it
// closes sooner. With levels 0 1 2 1 0, from link 0 at level 1, n = 2 and n = 3 both give link 3.
int forward(const TRAJET* t, int L, int n) {
  int i = t->current_link < 0 ? 0 : bound(t, t->current_link);
  int j = next(t, i);
  if (j == -1 || lv(t, j) < L) return -1;
  int counted = 0;
  for (; j != -1; j = next(t, i)) {
    if (lv(t, j) < L) return i;
    if (lv(t, j) == L && ++counted == n) return end_of_statement(t, L, j);
    i = j;
  }
  return i;
}

// Gives the link before the nth statement back, the current one counting as the first: with levels
// 0 1 1 1 1, from link 4 at level 1, n = 2 gives link 2. A larger n stops at the end of the first
// statement.
int backward(TRAJET* t, int L, int n) {
  int first = first_statement(t, L);
  int cur = bound(t, t->current_link);
  if (first < 0 || first == cur) return -1;
  // With the index: from the current statement back n - 1 statements (not
  // before the second of the level), and the link before that start. A
  // shallower link on the way leaves it to the walk below.
  TRAJET_INDEX* ix = trajet_index_chain(t);
  if (ix && cur > first && ix->prev[(size_t)cur] != -2) {
    int k = cur;
    while (k > first && lv(t, k) > L) k = ix->prev[(size_t)k];
    if (k > first && lv(t, k) == L) {
      int start = k, counted = 1;
      for (int q = ix->prev[(size_t)k]; counted < n && q > first; q = ix->prev[(size_t)q]) {
        if (lv(t, q) < L) {
          // Since first is not negative, -1 fails the test after the loop and the walk takes over.
          start = -1;
          break;
        }
        if (lv(t, q) == L) start = q, counted++;
      }
      if (start > first) return ix->prev[(size_t)start];
    }
  }
  for (int s = first; s != -1; s = next(t, s)) {
    int k = next(t, s);
    if (k == -1) return -1;
    if (lv(t, k) != L) continue;
    // The links of the n statements after s.
    int statements = 0;
    // s fits when the current link lies within the n statements after it; as s moves forwards, the
    // first fit is the farthest back.
    for (int j = k;; j = next(t, j)) {
      if (j == -1) return s;
      if (lv(t, j) < L) break;
      if (lv(t, j) == L && ++statements > n) break;
      if (j == cur) return s;
    }
  }
  return -1;
}

}  // namespace

int trajet_lien_niveau(int prog, int level, int link) {
  TRAJET* t = store(prog);
  return t ? level_at_or_before(t, level, link) : 0;
}

int trajet_fin_instruction(int prog, int level, int link) {
  TRAJET* t = store(prog);
  return t ? end_of_statement(t, level, link) : -1;
}

// The link found is only returned; current_link stays put until trajet_source_position is called.
int trajet_naviguer(int prog, int level, int mode, int n) {
  TRAJET* t = store(prog);
  if (!t) return -1;
  int L = level >= 0 ? level : current_level(t);
  switch (mode) {
    case 1:
      return first_statement(t, L);
    case 2: {
      if (L == 0) return count(t) - 1;
      int i = t->current_link < 0 ? 0 : bound(t, t->current_link);
      // Links of level L and deeper belong to the block, so this runs to the block's last link.
      for (int k = next(t, i); k != -1 && lv(t, k) > L - 1; k = next(t, i)) i = k;
      return i;
    }
    case 3: {
      int start = L == 0 ? 0 : level_at_or_before(t, L - 1, t->current_link);
      if ((long)t->links[(size_t)start].source_offset == n) return end_of_statement(t, L, start);
      for (int i = next(t, start); i != -1; i = next(t, i))
        if (lv(t, i) == L && (long)t->links[(size_t)i].source_offset == n) return end_of_statement(t, L, i);
      // An offset that is not found leads to the last link, not to -1.
      return count(t) - 1;
    }
    case 4: {
      if (n < 0) return -1;
      int link = bound(t, n);
      if (lv(t, link) >= L) return end_of_statement(t, L, level_at_or_before(t, L, link));
      // A link shallower than L cannot be shown at L, so the current level itself drops to the
      // link's.
      t->current_level = lv(t, link);
      return end_of_statement(t, t->current_level, link);
    }
    default:
      if (n > 0) return forward(t, L, n);
      if (n < 0) return backward(t, L, -n);
      return -1;
  }
}

int trajet_entrer(int prog, int* link) {
  TRAJET* t = store(prog);
  if (!t) return -1;
  int L = current_level(t);
  int s = level_at_or_before(t, L, t->current_link);
  int k = next(t, s);
  // Only a deeper link right after the statement can be entered.
  if (k == -1 || lv(t, k) <= L) return -1;
  int file = t->links[(size_t)k].file;
  if (file >= 0 && file < (int)t->files.size() && t->files[(size_t)file]->kind == TFILE_MACRO && !opt_macro_step)
    return -1;
  if (link) *link = end_of_statement(t, L + 1, k);
  return L + 1;
}

int trajet_sortir(int prog, int* link) {
  TRAJET* t = store(prog);
  if (!t || t->current_level < 1) return -1;
  int L = t->current_level - 1;
  int i = t->current_link < 0 ? 0 : bound(t, t->current_link);
  // Runs past the rest of the inner block: with levels 0 1 1 0, leaving level 1 from link 1 gives
  // link 2 and level 0.
  for (int k = next(t, i); k != -1 && lv(t, k) > L; k = next(t, i)) i = k;
  if (link) *link = i;
  return L;
}

// A negative level or link leaves that part of the position unchanged.
void trajet_source_position(int prog, int level, int link) {
  TRAJET* t = store(prog);
  if (!t) return;
  link = bound(t, link);
  if (link >= 0) t->current_link = link;
  if (level >= 0) t->current_level = level;
}

TFILE* trajet_source_at(int prog, int level, int link, int* line) {
  // Set first, so that every failing return leaves -1 in the line.
  if (line) *line = -1;
  TRAJET* t = store(prog);
  if (!t) return nullptr;
  if (level < 0) level = current_level(t);
  if (link < 0) link = t->current_link < 0 ? 0 : t->current_link;
  int s = level_at_or_before(t, level, link);
  const TLIEN& l = t->links[(size_t)s];
  if (l.file < 0 || l.file >= (int)t->files.size()) return nullptr;
  TFILE* f = t->files[(size_t)l.file];
  if (!f->text) {
    if (tfile_charger(f) != 0) {
      // Left without text, so that every later call tries the file again
      // instead of showing what a failed load left.
      tfile_clear(f);
      return nullptr;
    }
    tfile_colorer(f);
  }
  if (line) *line = tfile_ligne_offset(f, (long)l.source_offset);
  return f;
}

TFILE* trajet_source(int prog, int level, int link, int* line) {
  trajet_source_position(prog, level, link);
  // The -1 arguments read back the position just stored, with the link already bounded.
  return trajet_source_at(prog, -1, -1, line);
}

int trajet_lien_courant() {
  TRAJET* t = mach_trajet_current();
  return t ? t->current_link : 0;
}

int trajet_niveau_courant() {
  TRAJET* t = mach_trajet_current();
  return t ? t->current_level : 0;
}

// The search starts after *link, so a link with several moves is reported once, by its first. When
// 0 is returned *link is -1, and passing that back starts again from the first link.
int trajet_mouvement_suivant(int prog, int* link) {
  TRAJET* t = store(prog);
  int start = link ? *link : -1;
  if (link) *link = -1;
  if (!t) return 0;
  int i = start < 0 ? 0 : start >= count(t) ? -1 : next(t, start);
  for (; i != -1; i = next(t, i)) {
    const TLIEN& l = t->links[(size_t)i];
    for (int r = 0; r < l.record_count; r++) {
      size_t k = (size_t)l.first_record + (size_t)r;
      // The sign needs its own test: -1 plus r = 1 wraps to record 0, which the size test would
      // accept.
      if (l.first_record < 0 || k >= t->records.size()) break;
      int type = t->records[k].code & 0xff;
      if (type >= TREC_POSITION && type <= TREC_ARC_CCW) {
        if (link) *link = i;
        // The whole code is returned, including the bits above the low byte that was tested.
        return t->records[k].code;
      }
    }
  }
  return 0;
}
