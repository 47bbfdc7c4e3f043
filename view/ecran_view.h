// The views of the graphic area: one current view and eight stored views per
// display mode (0 machine, 1 model, 2 machining), the rotation centre,
// fitting and the view lines of configuration files. The display mode, the
// simulation steps and the display options are settings of base/.
#pragma once
#include <cstdint>
#include <cstdio>

#include "base/ecran_options.h"
#include "base/ui_hooks.h"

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
extern float ecran_centre[3];             // rotation centre of the views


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
// The stock registers the extent of the current slot's stock here (width and
// height in pixels, resolution; x0 = y0 = 0); with none registered there is
// no stock: 0 x 0 at resolution 1.
void ecran_hook_stock_extent(void (*extent)(int* x0, int* y0, float* width, float* height, int* resolution));

// View lines of a configuration file (REPERE=, CENTRE=, AFFICHE=,
// AFFICHEPAS=, ECRANnS/T/X/Y/Z=). The reader returns 1 when it took the line.
void ecran_ecrire_cnf(FILE* f);
int ecran_lire_cnf(const char* line);

// Every view, option and setting back to its start value, stored views freed
// (tests).
void ecran_view_reset();
