// The machine words without motion: cutter compensation switch, cutter
// definition, tolerance, dwell, the APT frame (TRANS, TRACUT) and the
// restart marker.
#include <cmath>
#include <cstring>

#include "kernel/lang/action.h"
#include "kernel/machine/mach.h"
#include "kernel/motion/majeur.h"
#include "kernel/record/trajet.h"
#include "kernel/expr/var.h"
#include "kernel/lang/vocab.h"

// Rotation in the first nine values, then translation. It starts as the identity, so a NOMORE with
// no MATRIX before it sets a frame that changes nothing.
float majeur_tracut_sauve[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

namespace {

ACTIONSLOT* present(ACTION* a, int32_t minor) {
  ACTIONSLOT* s = action_find_slot(a, minor);
  return s && s->present ? s : nullptr;
}

// A slot returned from here holds at least one value, which is why callers read values[0] without
// a test.
ACTIONSLOT* values(ACTION* a) {
  ACTIONSLOT* s = present(a, ACTION_MINOR_VALUE);
  return s && s->count > 0 ? s : nullptr;
}

}  // namespace

void majeur_cutcom(ACTION* a) {
  ETAT* e = mach_etat_current();
  if (!e) return;
  if (present(a, MINOR_OFF)) {
    trec_variable_nom("CUTCOM.on", 0, 0.0f);
    e->CUTCOM.on = 0;
    // The linear move still applies an offset left in pqr when compensation is off, so it has to
    // be zeroed here and the zero recorded.
    std::memset(e->pqr, 0, sizeof e->pqr);
    trec_decalage(e->pqr);
  } else if (present(a, MINOR_LEFT) || present(a, MINOR_RIGHT)) {
    int mode = present(a, MINOR_LEFT) ? 1 : 2;
    trec_variable_nom("CUTCOM.on", 0, 2.0f);
    trec_variable_nom("CUTCOM.mode", 0, (float)mode);
    // 2 means switched on but not yet used: the first compensated line or arc turns it into 1.
    e->CUTCOM.on = 2;
    e->CUTCOM.mode = mode;
  }
  ACTIONSLOT* s = values(a);
  // CUTCOM/LEFT, n: the number given with the side is the offset number.
  ACTIONSLOT* side = present(a, MINOR_LEFT) ? present(a, MINOR_LEFT) : present(a, MINOR_RIGHT);
  // A plain value slot comes first. The number beside the side counts only when it stands alone.
  if (!s && side && side->count == 1) s = side;
  if (s) {
    // Three values or more give the offset vector itself, one gives an offset number, and two
    // change nothing.
    if (s->count >= 3) {
      std::memcpy(e->pqr, s->values, sizeof e->pqr);
      trec_decalage(e->pqr);
    } else if (s->count == 1) {
      e->CUTCOM.osetno = (int32_t)s->values[0];
      trec_variable_nom("CUTCOM.osetno", 0, (float)e->CUTCOM.osetno);
    }
  }
}

void majeur_cutter(ACTION* a) {
  ETAT* e = mach_etat_current();
  if (!e) return;
  if (ACTIONSLOT* s = values(a)) {
    float* fields[7] = {&e->CUTTER.d, &e->CUTTER.r, &e->CUTTER.e, &e->CUTTER.f,
                        &e->CUTTER.A, &e->CUTTER.B, &e->CUTTER.h};
    static const char* const names[7] = {"CUTTER.d", "CUTTER.r", "CUTTER.e", "CUTTER.f",
                                         "CUTTER.A", "CUTTER.B", "CUTTER.h"};
    // Values go by place, so both tables must keep the same order. Two values, 10 and 2, set d to
    // 10 and r to 2 and leave the other five as they were.
    for (int i = 0; i < s->count && i < 7; i++) {
      *fields[i] = s->values[i];
      trec_variable_nom(names[i], 0, s->values[i]);
    }
  } else if (present(a, MINOR_ON) || present(a, MINOR_OFF)) {
    e->CUTTER.on = present(a, MINOR_ON) ? 1 : 0;
    trec_variable_nom("CUTTER.on", 0, (float)e->CUTTER.on);
  }
}

void majeur_intol(ACTION* a) {
  ETAT* e = mach_etat_current();
  ACTIONSLOT* s = values(a);
  if (!e || !s) return;
  // GOCIR also measures its radius gap against this value.
  e->INTOL = s->values[0];
  trec_variable_nom("INTOL", 0, e->INTOL);
}

void majeur_delay(ACTION* a) {
  // Times are kept in minutes: a delay of 30 adds 0.5.
  if (ACTIONSLOT* s = values(a)) trajet_temps(s->values[0] / 60.0f);
}

void majeur_trans(ACTION* a) {
  ETAT* e = mach_etat_current();
  if (!e) return;
  ACTIONSLOT* s = values(a);
  // Only the translation changes, the rotation stays. With fewer than three values the current
  // translation is recorded again.
  if (s && s->count >= 3) std::memcpy(e->APT_DATUM + 9, s->values, 3 * sizeof(float));
  trec_translation(e->APT_DATUM + 9);
}

void majeur_tracut(ACTION* a) {
  ETAT* e = mach_etat_current();
  if (!e) return;
  if (ACTIONSLOT* s = present(a, MINOR_MATRIX)) {
    const float* m = s->count > 0 ? var_block_matrix((int)s->values[0]) : nullptr;
    if (!m) return;
    // Saved only once the matrix is known to exist, so a failed lookup keeps the earlier save.
    // There is one level: a second MATRIX saves the first one's frame, and NOMORE returns to that.
    std::memcpy(majeur_tracut_sauve, e->APT_DATUM, sizeof majeur_tracut_sauve);
    std::memcpy(e->APT_DATUM, m, sizeof e->APT_DATUM);
  } else if (present(a, MINOR_NOMORE)) {
    std::memcpy(e->APT_DATUM, majeur_tracut_sauve, sizeof e->APT_DATUM);
  }
}

void majeur_reprise(ACTION* a) {
  ACTIONSLOT* s = values(a);
  trec_reprise(s ? s->values[0] : 0.0f);
}
