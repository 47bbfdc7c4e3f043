#include "startup/simul_dirs.h"

#include <string>

#include "base/main_note.h"
#include "base/msg_own.h"
#include "base/simul.h"
#include "kernel/run/trait_path.h"

// Directory of an input kind; one beyond the 255 characters of a dialog
// directory is refused (left empty) rather than cut.
static void simul_input_dir(SIMUL* record, int kind, char* out) {
  char dir[TRAIT_PATH_SIZE];
  out[0] = '\0';
  if (!trait_chemin(record, kind, dir)) return;
  if (!simul_set_field(out, dir)) main_note_too_long(msg_own("base.what_directory"), dir);
}

void simul_set_file_dirs(SIMUL* record) {
  simul_input_dir(record, 2, simul_apt_dir);
  simul_input_dir(record, 1, simul_clfile_dir);
  simul_input_dir(record, 4, simul_nctape_dir);
}
