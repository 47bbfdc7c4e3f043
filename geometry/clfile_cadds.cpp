/*
 * Answers CADDS requests without touching the file: reading a part fails, while opening a tool
 * file succeeds with no tools, and null outputs are skipped.
 */
#include "geometry/clfile_cadds.h"

#include <initializer_list>

int clfile_cadds_modele(const char*, ELEMENT*) { return 1; }

int clfile_cadds_outil_ouvrir(FILE*, int* count) {
  if (count) *count = 0;
  return 0;
}

void clfile_cadds_outil_lire(FILE*, char* reference, int* type, float* d, float* r, float* h,
                             float* l, float* A) {
  if (reference) reference[0] = '\0';
  if (type) *type = 0;
  for (float* v : {d, r, h, l, A})
    if (v) *v = 0.0f;
}
