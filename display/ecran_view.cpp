/*
 * Keeps the display mode and the two display steps as plain shared state; the drawing and
 * configuration calls have empty bodies and touch none of it.
 */
#include "display/ecran_view.h"

float ecran_pas_lineaire = 5.0f;
float ecran_pas_angulaire = 5.0f;

namespace {
int g_mode = 0;
}

// No graphic area: nothing to refit or draw.
void ecran_recadrer(int, int) {}
void ecran_redessiner(CN*, const float*, const float*) {}

int ecran_mode(int mode) {
  if (mode >= 0) g_mode = mode;
  return g_mode;
}

void ecran_ecrire_cnf(FILE*) {}
int ecran_lire_cnf(const char*) { return 0; }

void ecran_view_reset() {
  g_mode = 0;
  ecran_pas_lineaire = 5.0f;
  ecran_pas_angulaire = 5.0f;
}
