// Entry of korvel-batch, the program with no window: the shell has already
// split the command line into words, so argv goes to the program as given.
#include "startup/korvel_main.h"
#include "startup/simul_select.h"
#include "toolkit/tk_main.h"
#include "ui/ui_progress.h"

int main(int argc, char** argv) {
  // Ctrl-C interrupts the file being processed, as closing the progress
  // window does; the run then ends its macros, runs FINI and closes its files.
  ui_progress_install_signal();
  // The listings are the run's report: they stay after the program ends.
  simul_release_keep_listings(1);
  int code = korvel_main(argc, argv);
  // No window is left: the toolkit's windows, colours and fonts go too.
  tk_shutdown();
  return code;
}
