#include "geometry/outil_colour.h"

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
