// The tool library record: creation, emptying and the tool file check.
#include <cstdio>

#include "base/fs.h"
#include "base/msg.h"
#include "base/simul.h"
#include "base/util_path.h"
#include "geometry/outil_lib.h"
#include "ui/ui_message.h"

// The tools directory of the selected environment record, below the root
// unless explicit, ending with a backslash; "" without a record.
static void tools_dir(char* out, size_t size) {
  out[0] = '\0';
  SIMUL* s = simul_get(-1);
  if (!s) return;
  std::snprintf(out, size, "%s\\", s->OUTIL);
}

void outil_lib_init(OUTILIB* lib) {
  lib->mode = 0;
  lib->selected = -1;
  std::vector<OUTIL>().swap(lib->tools);
  char dir[256];
  tools_dir(dir, sizeof dir);
  // A directory too long for both names leaves them empty rather than naming
  // another file.
  int a = std::snprintf(lib->lib_path, sizeof lib->lib_path, "%sdefaut.lib", dir);
  int b = std::snprintf(lib->hol_path, sizeof lib->hol_path, "%sdefaut.hol", dir);
  if (a < 0 || a >= (int)sizeof lib->lib_path) lib->lib_path[0] = '\0';
  if (b < 0 || b >= (int)sizeof lib->hol_path) lib->hol_path[0] = '\0';
}

void outil_lib_vider(OUTILIB* lib) {
  // Tool solids are built by the tool geometry on first use and released by
  // it; a record only forgets them here.
  outil_lib_init(lib);
}

void outil_lib_lire(OUTILIB* lib) {
  FILE* f = lib->lib_path[0] ? fs_fopen(lib->lib_path, "r") : nullptr;
  if (!f) {
    ui_message(msg_text(11, 5));
    return;
  }
  std::fclose(f);
}

int outil_lib_count(const OUTILIB* lib) { return (int)lib->tools.size(); }
