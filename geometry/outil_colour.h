// The table of tool colours, filled by the start-up definition file; a
// tool's colour is an index into it.
#pragma once
#include <cstdint>

enum { OUTIL_COULEUR_MAX = 25 };

extern uint32_t outil_couleur_tab[OUTIL_COULEUR_MAX];  // colour ramp indexes
extern int outil_couleur_nb;                           // entries used (0 at start)

// Appends a colour while the table has fewer than 25 entries; else nothing.
void outil_couleur_ajouter(uint32_t colour);
// Replaces an entry below outil_couleur_nb; otherwise nothing.
void outil_couleur_poser(int entry, uint32_t colour);
int outil_nb_couleurs();
struct OUTILIB;
// The table entry of a record's colour; the holder colour for a colour
// outside the table or a record that is not there.
uint32_t outil_couleur(const OUTILIB* lib, int index);
// Empties the table (tests).
void outil_couleur_vider();
