// INDEX ranges and their COPY, POSITN and LABEL: the words that move the
// reading position of the file being processed.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/msg.h"
#include "base/msg_own.h"
#include "base/util2_vec.h"
#include "kernel/lang/action.h"
#include "kernel/machine/mach.h"
#include "kernel/motion/majeur.h"
#include "kernel/run/trait.h"
#include "kernel/expr/var.h"
#include "kernel/lang/vocab.h"

namespace {

std::vector<INDEXENTRY> g_index;

ACTIONSLOT* present(ACTION* a, int32_t minor) {
  ACTIONSLOT* s = action_find_slot(a, minor);
  return s && s->present ? s : nullptr;
}

INDEXENTRY* find(int number) {
  for (INDEXENTRY& x : g_index)
    if (x.number == number) return &x;
  return nullptr;
}

// The file level whose reading position the words move.
NIVEAU* file_level() {
  int i = trait_niveau_fichier();
  if (i < 0) return nullptr;
  NIVEAU* n = &trait_niveaux()[i];
  return n->file ? n : nullptr;
}

int32_t reading_position() {
  NIVEAU* n = file_level();
  long p = n ? std::ftell(n->file) : -1;
  return p < 0 ? 0 : (int32_t)p;
}

void reposition(int32_t position) {
  NIVEAU* n = file_level();
  if (!n) return;
  std::fseek(n->file, position, SEEK_SET);
  // The next statement begins a line there.
  n->new_line = 1;
}

// F := F o G, G the copy step (M, t): T := T + R t, then R := R M.
void compose(float frame[12], const float m[9], const float t[3]) {
  float rt[3];
  util2_mxv(frame, t, rt);
  for (int i = 0; i < 3; i++) frame[9 + i] += rt[i];
  float r[9];
  util2_mmul(frame, m, r);
  std::memcpy(frame, r, sizeof r);
}

}  // namespace

INDEXENTRY* majeur_index_tab() { return g_index.empty() ? nullptr : g_index.data(); }
int majeur_index_count() { return (int)g_index.size(); }
void majeur_index_vider() { std::vector<INDEXENTRY>().swap(g_index); }

void majeur_index(ACTION* a) {
  ACTIONSLOT* s = present(a, ACTION_MINOR_VALUE);
  if (!s || s->count < 1) {
    msg_error(msg_text(3, 18));
    return;
  }
  int n = (int)s->values[0];
  INDEXENTRY* x = find(n);
  if (present(a, MINOR_NOMORE)) {
    if (!x) {
      msg_error(msg_fmt_long(3, 19, n));
      return;
    }
    ETAT* e = mach_etat_current();
    if (x->repeats >= 2) {
      if (e) {
        float r[9];
        util2_mmul(x->rotation, e->APT_DATUM, r);
        std::memcpy(e->APT_DATUM, r, sizeof r);
        for (int i = 0; i < 3; i++) e->APT_DATUM[9 + i] += x->translation[i];
      }
      x->repeats--;
      reposition(x->start);
    } else if (x->repeats == 1) {
      if (e) std::memcpy(e->APT_DATUM, x->saved_frame, sizeof e->APT_DATUM);
      x->repeats = 0;
      reposition(x->resume);
    }
    return;
  }
  if (x) {
    msg_error(msg_fmt_long(3, 20, n));
    return;
  }
  INDEXENTRY e;
  e.number = n;
  if (s->count >= 3) {
    if (!majeur_index_blocs(s->values[1], s->values[2], &e.start, &e.end)) return;
  } else {
    e.start = reading_position();
  }
  g_index.push_back(e);
}

void majeur_copy(ACTION* a) {
  ACTIONSLOT* s = present(a, ACTION_MINOR_VALUE);
  if (!s || s->count < 1) {
    msg_error(msg_text(3, 21));
    return;
  }
  int n = (int)s->values[0];
  INDEXENTRY* x = find(n);
  if (!x) {
    msg_error(msg_fmt_long(3, 19, n));
    return;
  }
  float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  float t[3] = {0, 0, 0};
  float k = 1;
  ACTIONSLOT* f = nullptr;
  if ((f = present(a, MINOR_SAME))) {
    if (f->count >= 1) k = f->values[0];
  } else if ((f = present(a, MINOR_TRANSL)) && f->count >= 3) {
    std::memcpy(t, f->values, sizeof t);
    if (f->count >= 4) k = f->values[3];
  } else if ((f = present(a, MINOR_XYROT)) || (f = present(a, MINOR_YZROT)) || (f = present(a, MINOR_ZXROT))) {
    int axis = f->minor_code == MINOR_XYROT ? 3 : f->minor_code == MINOR_YZROT ? 1 : 2;
    if (f->count >= 1) util2_rot_axis(axis, m, (float)(f->values[0] * M_PI / 180.0));
    if (f->count >= 2) k = f->values[1];
  } else if (present(a, MINOR_MODIFY) && (f = present(a, MINOR_MATRIX))) {
    if (const float* v = f->count >= 1 ? var_block_matrix((int)f->values[0]) : nullptr) {
      std::memcpy(m, v, sizeof m);
      std::memcpy(t, v + 9, sizeof t);
    }
    if (f->count >= 2) k = f->values[1];
  }
  // An entry still copying was armed by this same COPY: it stands inside
  // its range, whose end is missing, and arming it again would never end.
  if (x->repeats != 0) {
    char text[200];
    std::snprintf(text, sizeof text, msg_own("kernel.copy_in_range"), (long)n);
    msg_error(text);
    return;
  }
  // Fewer than one copy would arm the range for ever.
  int repeats = k >= 1 ? (int)k : 0;
  if (repeats < 1) {
    char text[160];
    std::snprintf(text, sizeof text, msg_own("kernel.copy_count"), (long)k);
    msg_error(text);
    return;
  }
  ETAT* e = mach_etat_current();
  if (e) std::memcpy(x->saved_frame, e->APT_DATUM, sizeof x->saved_frame);
  std::memcpy(x->rotation, m, sizeof m);
  std::memcpy(x->translation, t, sizeof t);
  x->repeats = repeats;
  x->resume = reading_position();
  if (e) compose(e->APT_DATUM, m, t);
  reposition(x->start);
}

int majeur_index_retour(int position) {
  for (INDEXENTRY& x : g_index) {
    // Only ranges of a tape have an end; a range of a text is no tape's.
    if (x.repeats == 0 || x.end <= 0 || x.end != position) continue;
    x.repeats--;
    return x.repeats == 0 ? x.resume : x.start;
  }
  return -1;
}

int majeur_chercher(int n, const float codes[], int level) {
  NIVEAU* lv = level >= 0 && level < TRAIT_NIVEAU_MAX ? &trait_niveaux()[level] : nullptr;
  CN* cn = mach_cn_current();
  if (!lv || !lv->file || lv->kind != TRAIT_KIND_APT || !cn) return -1;
  // A scratch statement: the one being run stays as it is.
  ACTION* a = action_stack(1);
  if (!a) return -1;
  int target = -1;
  trait_recherche_set(1);
  char text[TRAIT_NIVEAU_TEXT_SIZE];
  while (!action_read_apt(cn, lv->file, level, &lv->position, &lv->new_line, &lv->line_counter, text, a)) {
    int32_t code = action_major_code(a);
    bool hit = false;
    for (int i = 0; i < n; i++) hit = hit || (code != 0 && code == (int32_t)codes[i]);
    if (hit) {
      target = (int)lv->position;
      break;
    }
  }
  trait_recherche_set(0);
  action_stack(-1);
  return target;
}

void majeur_positn_recherche(ACTION* a) {
  ACTIONSLOT* s = present(a, ACTION_MINOR_VALUE);
  if (!s || s->count < 1 || !file_level()) return;
  int target = majeur_chercher(s->count, s->values, trait_niveau_fichier());
  if (target >= 0) reposition(target);
}
