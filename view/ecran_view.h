// The views of the graphic area: one current view and eight stored views per
// display mode (0 machine, 1 model, 2 machining), the display mode, the
// rotation centre, the simulation steps, the display options, fitting and
// the view lines of configuration files.
#pragma once
#include <cstdint>
#include <cstdio>

struct CN;

// One view: world point p -> screen x = scale (row 0 . p) + off_x,
// y = off_y - scale (row 1 . p), depth = scale (row 2 . p) + off_z.
// 56 bytes, in this order, as the material files store it.
struct ECRAN {
  uint8_t defined;   // 0 free stored slot, 1 fitted, 2 set by the user
  float rot[9];      // rows: screen X, screen Y, depth
  float scale;       // pixels per world unit
  float off_x;
  float off_y;
  float off_z;
};

enum { ECRAN_MODES = 3 };

extern ECRAN ecran_vues[ECRAN_MODES];     // current view of each mode
extern ECRAN* ecran_listes[ECRAN_MODES];  // stored views of each mode (null before ecran_init)
extern int ecran_nb_vues;                 // stored views per mode (8)
extern int ecran_vue_index[ECRAN_MODES];  // stored slot last recalled, -1 none
extern int ecran_mode_affichage;          // 0, 1 or 2
extern float ecran_centre[3];             // rotation centre of the views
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

int ecran_flag_trajet();  // Start
int ecran_flag_b();       // Current
int ecran_flag_repere();  // Axis
int ecran_flag_d();       // Rapide

// Start of the views, once the graphic area exists: presets in the stored
// slots, the ISO view current in modes 0 and 1, the machining views reset,
// centre zero, steps 5.0. A stored-view array that cannot be allocated is
// fatal (8.1).
void ecran_init();
// Sets the display mode when mode >= 0 (empty status message; mode 2 also
// resets the machining views); returns the mode.
int ecran_mode(int mode);
ECRAN* ecran_courant();  // current view of the current mode
ECRAN* ecran_piece();    // current view of mode 1
int ecran_vue_courante();
// 1 when stored slot index of the current mode holds a view.
int ecran_vue_definie(int index);
// dir >= 1: stored slot -> current view; dir < 0: current view -> stored
// slot; 0: no copy. The current stored index becomes index (-1: none);
// an index outside -1 .. ecran_nb_vues - 1 changes nothing.
void ecran_vue_memo(int index, int dir);

// Fits the view to the scene in a width x height area; machine_frames for
// the machine mode (elements on their tables).
void ecran_cadrer(ECRAN* view, int width, int height, int machine_frames);
// Scale and offsets that show the bounds min1..max1 along row 0 and
// min2..max2 along row 1 in 80 % of the area; an extent below 0.0001 or
// absurdly large gives a factor 1 on its axis.
void ecran_cadrer_bornes(ECRAN* view, int width, int height, float min1, float min2, float max1,
                         float max2);
// Re-fits stored slots 0 to 3 and the fitted current views of modes 0 and 1;
// user views move by dx, dy pixels; machining views reset; centre zero.
void ecran_recadrer(int dx, int dy);
// Machining views: Direct and Invers presets centred on the current stock.
void ecran_usinage_raz();

// Full redraw of the graphic area for that machine (position and axis
// values may be null); nothing without a graphic area.
void ecran_redessiner(CN* m, const float* position, const float* axes);

// View lines of a configuration file (REPERE=, CENTRE=, AFFICHE=,
// AFFICHEPAS=, ECRANnS/T/X/Y/Z=). The reader returns 1 when it took the line.
void ecran_ecrire_cnf(FILE* f);
int ecran_lire_cnf(const char* line);

// Every view, option and setting back to its start value, stored views freed
// (tests).
void ecran_view_reset();
