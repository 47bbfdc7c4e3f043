// The file dialogs' directories of an environment record.
#pragma once

#include "base/simul.h"

// Sets the three file-dialog directories from the record's APT, CLFILE and
// NCTAPE directories (below the root unless explicit, backslash appended).
void simul_set_file_dirs(SIMUL* record);
