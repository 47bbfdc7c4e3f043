// The display mode, the steps of the machine simulation and the display
// options: settings that the machine definition file, the configuration's
// view lines, the replays and the display read and set.
#pragma once

extern int ecran_mode_affichage;          // 0 machine, 1 model, 2 machining
extern float ecran_pas_lineaire;          // steps of the machine simulation (5.0 each)
extern float ecran_pas_angulaire;

// Display options, by their item of the Display menu.
extern int ecran_opt_repere;      // 301 frames (1)
extern int ecran_opt_axe;         // 302 tool axis (1)
extern int ecran_opt_depart;      // 303 first link drawn (0)
extern int ecran_opt_courant;     // 304 paths up to the current link (0)
extern int ecran_opt_aspect;      // 306 0 wire, 1 shaded, 2 hidden, 3 debug (0)
extern int ecran_opt_correcteur;  // 314 compensated path (0)
extern int ecran_opt_dynamique;   // 315 every simulation step (0)
extern int ecran_opt_outil;       // 319 0 marker, 1 frame, 2 solids (2)
extern int ecran_opt_collision;   // 320 (0)
extern int ecran_opt_courses;     // 321 travel box (0)
extern int ecran_opt_immediat;    // 322 immediate stock display (0)
extern int ecran_opt_visible;     // 326 shown (1) or hidden (0) entities
extern int ecran_opt_rapide;      // 328 rapid moves (1)

// 1 when nothing ever shows the graphic area (the program with no window):
// the scene redraw still places the machine and the workpieces, which the
// engine reads, but draws no recorded path, whose only effect is pixels.
extern int ecran_sans_affichage;

int ecran_flag_trajet();  // Start
int ecran_flag_b();       // Current
int ecran_flag_repere();  // Axis
int ecran_flag_d();       // Rapide
