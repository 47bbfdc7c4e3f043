// The CL records decoded into statements: the header check when a CL level
// opens, the record classes, the values and minors, the points of the motion
// records one statement each, and the echo of every statement as a source
// line with its link.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/main_settings.h"
#include "base/msg.h"
#include "base/msg_own.h"
#include "kernel/lang/action.h"
#include "kernel/input/clfile.h"
#include "kernel/input/clfile_type.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/motion/majeur_motion.h"
#include "kernel/post/post_def.h"
#include "kernel/run/trait.h"
#include "kernel/record/trajet.h"
#include "kernel/lang/vocab.h"

namespace {

// Turns CL records into statements, with one reader state per input level. clfile_entete resets
// the state when a level opens; clfile_lire_bloc then loads records into it and passes them to
// decode. A motion record can give several statements, one per call, so next, count and fresh
// carry the reading position from call to call. A decoder that is done with a record must consume
// it, or the same words would be decoded again.
CLFILE_ETAT g_etats[TRAIT_NIVEAU_MAX];

// Appends to the state's echo text, cut at its size.
void echo_add(CLFILE_ETAT* s, const char* format, ...) {
  size_t used = std::strlen(s->echo);
  if (used + 1 >= sizeof s->echo) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(s->echo + used, sizeof s->echo - used, format, args);
  va_end(args);
}

// The added 0.00001 affects the echo only, not the stored value: 0.123446 shows as 0.1235 instead
// of 0.1234.
void echo_value(CLFILE_ETAT* s, float v) { echo_add(s, "%6.4f", (double)v + 1e-5); }

// With no words left and fresh cleared, clfile_lire_bloc loads the next record.
void consume(CLFILE_ETAT* s) {
  s->next = s->count;
  s->fresh = 0;
}

int32_t subtype(const CLFILE_ETAT* s) { return s->count > 0 ? (int32_t)s->mots[0] : 0; }

// The level's text and the echo of the statement just decoded; the motion
// records of a pending CL circle are not echoed.
void echo(CLFILE_ETAT* s) {
  if (NIVEAU* n = trait_niveau_courant()) std::snprintf(n->text, sizeof n->text, "%s", s->echo);
  if (s->classe != CLFILE_MOTION || majeur_sans_cercle()) clfile_echo(s->echo);
}

// When the grammar lacks the code, the statement is left untouched. On success the slots are
// reset, so values must be added afterwards.
bool set_major(CN* cn, ACTION* a, int32_t code) {
  MAJOR* m = gram_find_major_code(cn, code);
  if (!m) return false;
  a->major = m;
  a->code = code;
  action_reset_slots(a);
  return true;
}

// One of our messages with the record's class.
void error_class(const char* key, const CLFILE_ETAT* s) {
  char text[256];
  std::snprintf(text, sizeof text, msg_own(key), (long)s->classe);
  msg_error(text);
}

// One value of a point into the first slot, reading a continuation first
// when the record has no more words. 0 when the record holds no more.
int clfile_valeur(CLFILE_ETAT* s, CN* cn, ACTION* a, bool* finite) {
  // A value takes two words. Only -1 marks the file as ended here; any other failure to get words
  // shows in the second check.
  if (s->count - s->next < 2) {
    // A continuation that cannot be read ends the file.
    if (clfile_lire_logique(s, 1) == -1) s->ended = 1;
    if (s->count - s->next < 2) return 0;
  }
  int ok = 1;
  float v = clfile_ibm_reel(s->mots[s->next], s->ibm370, &ok);
  s->next += 2;
  // A word that is no number still counts as read, which keeps the following coordinates in step.
  // decode_points drops the whole point afterwards.
  if (!ok) {
    *finite = false;
    return 1;
  }
  echo_value(s, v);
  if (a->slot_count > 0) {
    a->slots[0].present = 1;
    action_add_value(cn, a, &a->slots[0], v);
  }
  return 1;
}

// The subtype is itself the major code. A major with GRAM_F_TEXT takes all words from 1 on as
// text, any other takes them as values and minors.
void decode_post(CLFILE_ETAT* s, CN* cn, ACTION* a) {
  int32_t code = subtype(s);
  MAJOR* m = gram_find_major_code(cn, code);
  if (!m) {
    msg_error(msg_fmt_long(4, 12, code));
    consume(s);
    return;
  }
  a->major = m;
  a->code = code;
  if (m->flags & GRAM_F_TEXT) {
    action_reset_slots(a);
    clfile_ebcdic(s->mots, 1, s->count, s->ibm370, a->text, ACTION_TEXT_SIZE);
    std::snprintf(s->echo, sizeof s->echo, "%s", m->name);
    echo_add(s, " %s", a->text);
  } else {
    clfile_valeurs(s, a, 1);
  }
  consume(s);
  echo(s);
}

// Unknown subtype: told with its message, and the previous echo is given again.
void unknown_subtype(CLFILE_ETAT* s, int index) {
  msg_error(msg_fmt_long(4, index, subtype(s)));
  consume(s);
  echo(s);
}

void decode_with_values(CLFILE_ETAT* s, CN* cn, ACTION* a, int32_t code, int from) {
  // Cleared first, so that a major missing from the grammar does not echo the previous statement's
  // text.
  s->echo[0] = '\0';
  if (set_major(cn, a, code)) clfile_valeurs(s, a, from);
  consume(s);
  echo(s);
}

void decode_points(CLFILE_ETAT* s, CN* cn, ACTION* a) {
  // Only the first point of a record starts at word 5; later calls go on at next. Without multax a
  // point takes 6 words, so a count of 17 gives two statements, from words 5 to 10 and 11 to 16.
  bool first = s->fresh != 0;
  if (first) s->next = 5;
  s->fresh = 0;
  set_major(cn, a, MAJOR_GOTO);
  if (first) std::snprintf(s->echo, sizeof s->echo, "%s", subtype(s) == 5 ? "GOTO / " : "CONT / ");
  else std::snprintf(s->echo, sizeof s->echo, "%s", "       ");
  int n = s->multax ? 6 : 3;
  bool finite = true;
  for (int k = 0; k < n; k++) {
    if (k) echo_add(s, " , ");
    if (!clfile_valeur(s, cn, a, &finite)) {
      action_clear(a);
      consume(s);
      // An incomplete point gives no statement. The level closes here only if the continuation
      // could not be read; otherwise reading goes on with the next record.
      if (s->ended) trait_fermer(a);
      else error_class("kernel.clfile_short", s);
      return;
    }
  }
  // Checked after the whole point is read, so next already stands at the following point.
  if (!finite) {
    error_class("kernel.clfile_number", s);
    action_clear(a);
  }
  echo(s);
}

// Decodes the current record; 1 when the next record is to be decoded into
// the same statement.
int decode(CLFILE_ETAT* s, CN* cn, ACTION* a) {
  int32_t sub = subtype(s);
  switch ((uint32_t)s->classe) {
    case CLFILE_SEQUENCE:
      // sequence was advanced by clfile_lire_bloc when this record was loaded. A mismatch is only
      // reported, and the count is not adjusted to the file's number.
      if (s->record_seq != s->sequence) {
        char text[160];
        std::snprintf(text, sizeof text, "%s %d %d", msg_text(4, 5), s->sequence, s->record_seq);
        msg_error(text);
      }
      consume(s);
      return 1;
    case CLFILE_POST:
      decode_post(s, cn, a);
      return 0;
    case CLFILE_SURFACE:
      // Word 4 belongs to the record only when count is above 4, hence the order of the tests.
      if (sub == 2 && s->count > 4 && s->mots[4] == 4) decode_with_values(s, cn, a, MAJOR_GOCIR, 11);
      else unknown_subtype(s, 8);
      return 0;
    case CLFILE_MOTION:
      if (sub == 3) decode_with_values(s, cn, a, MAJOR_FROM, 5);
      else if (sub == 5 || sub == 6) decode_points(s, cn, a);
      else unknown_subtype(s, 9);
      return 0;
    case CLFILE_CUTTER:
      if (sub == 6) decode_with_values(s, cn, a, MAJOR_CUTTER, 1);
      else if (sub == 4) decode_with_values(s, cn, a, MAJOR_INTOL, 1);
      else if (sub == 5) decode_with_values(s, cn, a, MAJOR_OUTTOL, 1);
      else if (sub == 1) {
        // Gives no statement; the echo text left by an earlier one is issued again.
        consume(s);
        echo(s);
      } else unknown_subtype(s, 7);
      return 0;
    case CLFILE_MODE:
      if (sub == 2) {
        if (set_major(cn, a, MAJOR_MULTAX)) action_slot_for_minor_code(a, MINOR_ON, "ON");
        // Set even when the grammar has no MULTAX, because the points that follow are then read as
        // 6 values instead of 3.
        s->multax = 1;
        std::snprintf(s->echo, sizeof s->echo, "MULTAX / ON");
        consume(s);
        echo(s);
      } else if (sub == 9) {
        decode_with_values(s, cn, a, MAJOR_UNITS, 1);
      } else {
        unknown_subtype(s, 6);
      }
      return 0;
    case CLFILE_END:
      consume(s);
      // Further calls on this level now close it at once instead of reading on.
      s->ended = 1;
      trait_fermer(a);
      return 0;
    case 0:
    case 10000:
    case 13000:
    case 28000:
    case 29000:
    case CLFILE_HEADER_DCN:
    case CLFILE_HEADER_IBM:
      // These classes are skipped without a message, and the caller gets a statement without
      // major.
      consume(s);
      return 0;
    default:
      msg_error(msg_fmt_long(4, 3, s->classe));
      consume(s);
      return 0;
  }
}

// n may be at most 16. The file position is moved, and a file too short for the bytes counts as no
// match.
bool header_is(FILE* f, long offset, const char* bytes, size_t n) {
  char b[16] = {};
  if (std::fseek(f, offset, SEEK_SET) != 0) return false;
  return std::fread(b, 1, n, f) == n && std::memcmp(b, bytes, n) == 0;
}

}  // namespace

CLFILE_ETAT* clfile_etat() {
  int level = trait_niveau();
  return level >= 0 && level < TRAIT_NIVEAU_MAX ? &g_etats[level] : nullptr;
}

void clfile_entete(FILE* f) {
  CLFILE_ETAT* s = clfile_etat();
  if (!s || !f) return;
  *s = CLFILE_ETAT{};
  s->type = clfile_type();
  s->file = f;
  long start = 0;
  if (s->type == CLFILE_CTRLDATA) {
    // clfile_lire_bloc adds 1 before it decodes, so the first record is number 1 here but number 0
    // for the other types, which start at -1.
    s->sequence = 0;
    if (header_is(f, 0, ";I10F416A6;", 11)) start = 11;
    else msg_error(msg_text(4, 14));
  } else if (s->type == CLFILE_CATIA) {
    if (!header_is(f, 424, "DC/N", 4)) msg_error(msg_text(4, 1));
    start = 408;
  } else if (header_is(f, 12, "\xC4\xE3\xD7\xC1", 4)) {
    // Must be known before the first record, since it decides how values and text are decoded.
    s->ibm370 = 1;
  } else if (!header_is(f, 12, "DC/N", 4)) {
    msg_error(msg_text(4, 2));
  }
  // Needed even when start is 0, because the header checks have moved the position.
  std::fseek(f, start, SEEK_SET);
}

void clfile_lire_bloc(ACTION* a) {
  action_clear(a);
  CLFILE_ETAT* s = clfile_etat();
  CN* cn = mach_cn_current();
  NIVEAU* n = trait_niveau_courant();
  // The state must have been prepared for the very file the level now reads; otherwise the level
  // is closed.
  if (!s || !cn || !n || !n->file || s->file != n->file || s->ended) {
    trait_fermer(a);
    return;
  }
  for (;;) {
    // Fewer than two words cannot hold a value, so the record counts as spent. A fresh record is
    // not replaced: it was held back by a circle and still needs decoding.
    if (!s->fresh && s->count - s->next < 2) {
      int r = clfile_lire_logique(s, 0);
      if (r != 0) {
        // Reaching the end of the file here means that no end record came first.
        if (r == 1) msg_error(msg_own("kernel.clfile_no_end"));
        s->ended = 1;
        trait_fermer(a);
        return;
      }
      if (s->fresh) {
        s->sequence = s->sequence >= 65535 ? 0 : s->sequence + 1;
        // Subtype 6 motion records and sequence records make neither call.
        if (s->classe == CLFILE_MOTION && subtype(s) != 6) majeur_cercle_cl(1, a);
        else if (s->classe != CLFILE_SEQUENCE && s->classe != CLFILE_MOTION) majeur_cercle_cl(0, a);
        // The circle is the statement; the record waits for the next call.
        if (action_major_code(a) == MAJOR_GOCIR) return;
      }
    }
    if (!decode(s, cn, a)) return;
  }
}

void clfile_valeurs(CLFILE_ETAT* s, ACTION* a, int i) {
  CN* cn = mach_cn_current();
  if (!a->major) return;
  std::snprintf(s->echo, sizeof s->echo, "%s", a->major->name);
  action_reset_slots(a);
  ACTIONSLOT* cur = nullptr;
  bool finite = true;
  int items = 0;
  // Words go in pairs, and an odd last word is ignored.
  for (; i + 1 < s->count; i += 2) {
    uint32_t w0 = s->mots[i], w1 = s->mots[i + 1];
    const char* sep = items == 0 ? " / " : " , ";
    // A first word of 0 with a nonzero second word is a minor code; two zero words are read as a
    // number.
    if (w0 == 0 && w1 != 0) {
      MINOR* m = cn ? gram_find_minor_code(cn, (int32_t)w1) : nullptr;
      if (!m) {
        msg_error(msg_fmt_long(4, 13, (long)(int32_t)w1));
        // cur is unchanged, so values after an unknown minor go to the slot used before it.
        continue;
      }
      echo_add(s, "%s%s", sep, m->name);
      items++;
      cur = action_slot_for_minor(a, m);
      continue;
    }
    int ok = 1;
    float v = clfile_ibm_reel(w0, s->ibm370, &ok);
    if (!ok) {
      // Only this value is left out and the statement stays, unlike a point in decode_points. One
      // message after the loop covers all such values.
      finite = false;
      continue;
    }
    echo_add(s, "%s", sep);
    echo_value(s, v);
    items++;
    cur = action_add_value(cn, a, cur, v);
  }
  if (!finite) error_class("kernel.clfile_number", s);
}

void clfile_echo(const char* text) {
  if (opt_echo) {
    char line[CLFILE_ECHO_SIZE + 64];
    std::snprintf(line, sizeof line, "%s : %s", msg_text(4, 11), text);
    msg_trace(line);
  }
  if (!trait_recherche()) {
    long offset = putline(text);
    // The link needs the offset putline returned for the line; a negative one gives no link.
    if (offset >= 0) putlien(trait_niveau(), offset);
  }
  post_bloc_flags();
}
