// Entry of korvel-batch, the program with no window: the shell has already
// split the command line into words, so argv goes to the program as given.
// The word --collisions (taken out before the options are read) replays
// every processed program for collisions once the configuration has run,
// which writes the collision listings as the Machine menu's test does.
#include <cstring>
#include <vector>

#include "kernel/mach.h"
#include "kernel/trajet.h"
#include "kernel/trajet_rejeu.h"
#include "startup/korvel_main.h"
#include "startup/simul_select.h"
#include "toolkit/tk_main.h"
#include "ui/ui_progress.h"

namespace {

void replay_collisions() {
  int progs[MACH_PROG_MAX];
  int n = trajet_liste_progs(progs, nullptr, 0);
  for (int i = 0; i < n; i++) trajet_collisions(progs[i]);
}

}  // namespace

int main(int argc, char** argv) {
  // Ctrl-C interrupts the file being processed, as closing the progress
  // window does; the run then ends its macros, runs FINI and closes its files.
  ui_progress_install_signal();
  // The listings are the run's report: they stay after the program ends.
  simul_release_keep_listings(1);
  std::vector<char*> words;
  for (int i = 0; i < argc; i++) {
    if (i > 0 && std::strcmp(argv[i], "--collisions") == 0) korvel_main_after_config(replay_collisions);
    else words.push_back(argv[i]);
  }
  words.push_back(nullptr);
  int code = korvel_main((int)words.size() - 1, words.data());
  // No window is left: the toolkit's windows, colours and fonts go too.
  tk_shutdown();
  return code;
}
