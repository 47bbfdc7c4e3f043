/*
 * Stores the flag that iges_build_all tests on subordinate entries.
 */
#include "geometry/iges_option.h"

int iges_depend = 1;

void iges_set_depend(int flag) { iges_depend = flag; }
