#include "geometry/outil_colour.h"

#include <cstddef>

#include "geometry/outil_lib.h"
#include "base/ui_colours.h"

uint32_t outil_couleur_tab[OUTIL_COULEUR_MAX] = {};
int outil_couleur_nb = 0;

void outil_couleur_ajouter(uint32_t colour) {
  if (outil_couleur_nb < OUTIL_COULEUR_MAX) outil_couleur_tab[outil_couleur_nb++] = colour;
}

void outil_couleur_poser(int entry, uint32_t colour) {
  if (entry >= 0 && entry < outil_couleur_nb) outil_couleur_tab[entry] = colour;
}

int outil_nb_couleurs() { return outil_couleur_nb; }

void outil_couleur_vider() { outil_couleur_nb = 0; }

uint32_t outil_couleur(const OUTILIB* lib, int index) {
  // A colour outside the table (an APT CUTTER colour, or no toolcolor
  // lines at all) draws in the holder colour.
  if (!lib || index < 0 || index >= (int)lib->tools.size()) return (uint32_t)ui_colours.tool;
  int c = lib->tools[(std::size_t)index].colour;
  if (c < 0 || c >= outil_couleur_nb) return (uint32_t)ui_colours.tool;
  return outil_couleur_tab[c];
}
