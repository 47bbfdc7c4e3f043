// The per-statement block flags of the state in force.
#include "kernel/machine/mach.h"
#include "kernel/post/post_def.h"
#include "kernel/post/post_state.h"
#include "kernel/record/trajet.h"
#include "kernel/expr/var.h"

// The change is recorded so that a replay restores the same values.
static void record(const char* name, float value) { trec_variable_nom(name, 0, value); }

void post_bloc_flags() {
  ETAT* e = mach_etat_current();
  if (!e) return;
  // Most statements find every flag at its modal value: nothing to record
  // and nothing to set back.
  if (e->bloc_ofstno1 == e->ofstno1 && e->bloc_ofstno2 == e->ofstno2 && e->bloc_trans == 1 &&
      e->bloc_length == 1 && e->bloc_rtcp == e->rtcp && e->bloc_rtcp1 == e->rtcp1)
    return;
  if (e->bloc_ofstno1 != e->ofstno1) record("ETAT.bloc_ofstno1", static_cast<float>(e->ofstno1));
  if (e->bloc_ofstno2 != e->ofstno2) record("ETAT.bloc_ofstno2", static_cast<float>(e->ofstno2));
  if (e->bloc_trans != 1) record("ETAT.bloc_trans", 1.0f);
  if (e->bloc_length != 1) record("ETAT.bloc_length", 1.0f);
  if (e->bloc_rtcp != e->rtcp) record("ETAT.bloc_rtcp", static_cast<float>(e->rtcp));
  if (e->bloc_rtcp1 != e->rtcp1) record("ETAT.bloc_rtcp1", static_cast<float>(e->rtcp1));
  post_bloc_reset(e);
}
