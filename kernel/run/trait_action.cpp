// Dispatch of one statement and the control-flow handler.
#include <cstdint>

#include "base/msg.h"
#include "kernel/lang/action.h"
#include "kernel/expr/expr_assign.h"
#include "kernel/lang/gram.h"
#include "kernel/lang/macro.h"
#include "kernel/motion/majeur.h"
#include "kernel/motion/majeur_motion.h"
#include "kernel/run/trait.h"
#include "kernel/run/trait_control.h"
#include "kernel/lang/vocab.h"
#include "base/run_report.h"

int32_t trait_if_prof = 0;
int32_t trait_if_saut[TRAIT_IF_MAX + 1] = {};
int32_t trait_if_pris[TRAIT_IF_MAX + 1] = {};
int32_t trait_loop_prof = 0;
TRAIT_LOOP trait_loop_pile[TRAIT_LOOP_MAX + 1] = {};
int32_t trait_loop_saut = 0;
float trait_valeur_ret = 0.0f;

void trait_controle_reset() {
  trait_if_prof = 0;
  for (int i = 0; i <= TRAIT_IF_MAX; i++) trait_if_saut[i] = trait_if_pris[i] = 0;
  trait_loop_prof = 0;
  for (TRAIT_LOOP& l : trait_loop_pile) l = TRAIT_LOOP{};
  trait_loop_saut = 0;
}

// No minor and, for a text-argument word, no text: the statement gives no
// argument of its own.
static bool no_minor(const ACTION* a) {
  if (a->text[0]) return false;
  for (int32_t i = 0; i < a->slot_count; i++)
    if (a->slots[i].present) return false;
  return true;
}

long trait_errors_at_read = 0;

namespace {

// action_macro, in line for trait_action; run, when given, gets the
// statement the built-in is to run on.
inline MACRO* macro_of(ACTION* a, ACTION** run) {
  if (!a || !a->major || a->major->code == MAJOR_FINI) return nullptr;
  NIVEAU* n = trait_niveau_courant();
  if (!n || n->kind != TRAIT_KIND_MACRO || n->word != a->major) return a->major->macro;
  // The word's own macro states the word: the built-in runs, with the
  // call's arguments when the statement gives none.
  if (no_minor(a)) {
    if (run) *run = action_builtin_call(a);
    else action_save(&action_sauvees[0], -1);
  }
  return nullptr;
}

}  // namespace

MACRO* action_macro(ACTION* a) { return macro_of(a, nullptr); }

void trait_action(ACTION* a) {
  if (!a) return;
  // action_major_flags and action_major_code in place: this runs for every
  // statement.
  const MAJOR* major = a->major;
  uint32_t flags = major ? major->flags : 0;
  if (flags & GRAM_F_CONTROL) {
    trait_controle(a);
    return;
  }
  if (trait_saut()) return;
  // A number that could not be read (too large for a float) would leave the
  // values after it in its place: the statement is not run.
  if (a->unread) return;
  if (flags & GRAM_F_JUMP) {
    trait_controle(a);
    return;
  }
  if (major && major->code == MAJOR_OP_ASSIGN) {
    expr_assign(a, 1);
    return;
  }
  // A statement whose reading was reported in error (minor words that are
  // no numbers or unknown, broken syntax) is not run: its values are made
  // up, and a tape with a move to a made-up position or feed crashes a real
  // machine. Neither its macro nor the built-in runs. The motion syntax
  // check below empties the statements it finds without a whole point.
  // A tape's blocks are judged by the decoder, which applies nothing of a
  // block a controller would refuse.
  if (run_report.errors > trait_errors_at_read && trait_type_niveau() != TRAIT_KIND_NCTAPE) return;
  if (flags & GRAM_F_MOTION) majeur_pretransformer(a);
  ACTION* run = a;
  if (macro_of(a, &run)) trait_ouvrir(TRAIT_KIND_MACRO, nullptr, a->major, a);
  else majeur_executer(run);
}

void trait_controle(ACTION* a) {
  if (!a) return;
  NIVEAU* n = trait_niveau_courant();
  int32_t code = action_major_code(a);
  if (!n || n->kind != TRAIT_KIND_MACRO) {
    msg_error(msg_text(3, 4));
    if (code == MAJOR_JUMPTO) return;
  }
  if (trait_loop_saut) {
    if (code == MAJOR_LOOP) trait_loop_saut++;
    else if (code == MAJOR_ENDLOOP) trait_loop_saut--;
    return;
  }
  switch (code) {
    case MAJOR_IF: trait_if(a, nullptr); break;
    case MAJOR_ELSEIF: trait_elseif(a); break;
    case MAJOR_ELSE: trait_else(a); break;
    case MAJOR_ENDIF: trait_endif(a); break;
    case MAJOR_JUMPTO: trait_jumpto(a, n); break;
    case MAJOR_RETURN: trait_return(a); break;
    case MAJOR_EXIT: trait_exit(a); break;
    case MAJOR_LOOP:
      if (trait_if_prof > 0 && trait_saut()) trait_loop_saut = 1;
      else trait_loop(a, n);
      break;
    case MAJOR_ENDLOOP: trait_endloop(a, n); break;
    default: break;
  }
}
