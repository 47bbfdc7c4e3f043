// The views of the graphic area as the rest of the program sees them: refit,
// redraw, display mode, display steps and the view lines of configuration
// files. Without a graphic area there is nothing to refit or draw.
#pragma once
#include <cstdio>

struct CN;

// Linear and angular display steps of the views (5.0 each).
extern float ecran_pas_lineaire;
extern float ecran_pas_angulaire;

// Refits the stored views of the machine and model display modes to the scene.
void ecran_recadrer(int dx, int dy);
// Full redraw of the graphic area for that machine (position and axis
// values may be null).
void ecran_redessiner(CN* m, const float* position, const float* axes);
// Display mode: 0 machine, 1 model, 2 machining; set when mode >= 0; returns it.
int ecran_mode(int mode);

// View lines of a configuration file (REPERE=, CENTRE=, AFFICHE=,
// AFFICHEPAS=, ECRAN...=). The views are not built yet: nothing is written
// and no line is taken, so the configuration loader keeps those lines.
void ecran_ecrire_cnf(FILE* f);
int ecran_lire_cnf(const char* line);

// Display mode and steps back to their start values (tests).
void ecran_view_reset();
