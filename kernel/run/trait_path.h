// Directory in which each kind of input file is looked for.
#pragma once

struct SIMUL;

constexpr int TRAIT_PATH_SIZE = 512;

// Kinds: 1 CLFILE, 2 APT, 3 MACRO, 4 NCTAPE, 5 MACGEN, 6 MACHINE. out (512
// bytes) receives the directory field of the record, below the root unless
// explicit, with a backslash appended. Returns 1, or 0 (out empty) for an
// unknown kind or a path that does not fit.
int trait_chemin(const SIMUL* simul, int kind, char* out);
