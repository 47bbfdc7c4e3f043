// JUMPTO, RETURN and EXIT.
#include <cstring>
#include <string>

#include "base/msg.h"
#include "kernel/lang/action.h"
#include "kernel/lang/gram.h"
#include "kernel/lang/macro.h"
#include "kernel/run/trait.h"
#include "kernel/run/trait_control.h"

void trait_jumpto(ACTION* a, NIVEAU* n) {
  if (!n || n->kind != TRAIT_KIND_MACRO || !n->word || !n->word->macro) return;
  const char* text = a ? a->text : "";
  size_t i = 0;
  while (text[i] == ' ') i++;
  // Labels are named without their "#": a "#" here is part of the name.
  std::string label;
  while (text[i] && text[i] != ' ') label += text[i++];
  if (label.empty()) msg_error(msg_text(3, 5));
  int32_t line = macro_find_label(n->word->macro, label.c_str());
  if (line < 0) {
    msg_error(msg_fmt_str(3, 6, label.c_str()));
    return;
  }
  n->position = line;
}

void trait_return(ACTION* a) {
  if (a && a->slot_count > 0 && a->slots[0].present && a->slots[0].count > 0)
    trait_valeur_ret = a->slots[0].values[0];
  NIVEAU* n = trait_niveau_courant();
  if (!n) return;
  trait_if_prof = n->if_depth;
  trait_loop_prof = n->loop_depth;
  if (n->kind == TRAIT_KIND_MACRO && n->word && n->word->macro) n->position = n->word->macro->line_count;
}

float trait_valeur_retour() { return trait_valeur_ret; }

void trait_exit(ACTION* a) {
  // At the file's level EXIT ends the file; inside a macro no level closes.
  if (trait_niveau() == 0) trait_fermer(nullptr);
  if (a && a->major && a->major->macro) trait_ouvrir(TRAIT_KIND_MACRO, nullptr, a->major, nullptr);
}
