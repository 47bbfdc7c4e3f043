// Reading the configuration lines of the recorded programs: a FICHIER= line
// runs its file again for its channel and puts the program list back where
// it was.
#include <cstring>

#include "base/msg.h"
#include "kernel/machine/mach.h"
#include "kernel/run/trait.h"
#include "kernel/record/ui_list.h"
#include "kernel/record/trajet.h"
#include "base/msg_hooks.h"

int trajet_cnf_lire(const char* line) {
  if (!line) return 0;
  if (std::strncmp(line, "FICHIER=", 8) == 0) {
    TRAJET_CNF_FICHIER r;
    if (!trajet_cnf_lire_fichier(line, &r)) {
      // A name that does not fit would name another file.
      msg_status(msg_fmt_str(3, 2, line + 8));
      return 1;
    }
    trait_executer(r.prog, r.kind, r.name, 0);
    int prog = mach_prog_select(-2);
    trajet_cnf_position(prog, r.level, r.link);
    if (TRAJET* t = mach_trajet_of_prog(prog)) {
      ui_show_block(prog, t->current_level, t->current_link);
      ui_set_position(prog, t->current_link);
    }
    return 1;
  }
  if (std::strncmp(line, "TRAJ=", 5) == 0) {
    trajet_cnf_lire_affichage(line);
    // The current channel was read last: the list and the machine go back to
    // its statement, not the last channel's run.
    const int prog = mach_prog_select(-2);
    if (TRAJET* t = mach_trajet_of_prog(prog); t && t->current_link >= 0) {
      ui_show_block(prog, t->current_level, t->current_link);
      ui_set_position(prog, t->current_link);
    }
    return 1;
  }
  return trajet_cnf_lire_affichage(line);
}
