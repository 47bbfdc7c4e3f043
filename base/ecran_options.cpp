/*
 * Holds the display settings as plain globals with their start-up values; four of them can also be
 * read through the functions at the end.
 */
#include "base/ecran_options.h"

int ecran_mode_affichage = 0;
float ecran_pas_lineaire = 5.0f;
float ecran_pas_angulaire = 5.0f;

int ecran_opt_repere = 1;
int ecran_opt_axe = 1;
int ecran_opt_depart = 0;
int ecran_opt_courant = 0;
int ecran_opt_aspect = 0;
int ecran_opt_correcteur = 0;
int ecran_opt_dynamique = 0;
int ecran_opt_outil = 2;
int ecran_opt_collision = 0;
int ecran_opt_courses = 0;
int ecran_opt_immediat = 0;
int ecran_opt_visible = 1;
int ecran_opt_rapide = 1;
int ecran_sans_affichage = 0;

int ecran_flag_trajet() { return ecran_opt_depart; }
int ecran_flag_b() { return ecran_opt_courant; }
// Reads the tool axis option; ecran_opt_repere has no accessor here.
int ecran_flag_repere() { return ecran_opt_axe; }
int ecran_flag_d() { return ecran_opt_rapide; }
