// The searching flag of the forward search.
#include "kernel/run/trait.h"

static int trait_recherche_flag = 0;

int trait_recherche() { return trait_recherche_flag; }
void trait_recherche_set(int on) { trait_recherche_flag = on ? 1 : 0; }
