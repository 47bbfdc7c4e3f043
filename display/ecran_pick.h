// Picking in the graphic area (recorded points of a tool path, points of the
// workpiece and machine solids, element entities, measuring pairs, the
// program under the pointer), the fixed lists the dialogs collect picks in,
// and their overlays, drawn over the image at every expose and never into it.
// Every refused pick (nothing under the pointer, list full, duplicate) only
// beeps. Counts never leave 0..capacity and an entry out of range is null.
#pragma once
#include <cstdint>

#include "display/elem_pick.h"

struct TRAJET;

enum { ECRAN_PICK_MAX = 100, ECRAN_SEG_MAX = 100 };
constexpr float ECRAN_PICK_REACH = 10.0f;  // pixels, for recorded points

// A picked point: on a path the offset is zero; (link, kind) as trajet_pick
// gives them (0 point, 2 an arc's middle step, 4 its last step), kind 1 for
// the extra entry that marks the arc after a point.
struct ECRAN_PICK_POINT {
  float point[3];
  float offset[3];
  int32_t link;
  int32_t kind;
};

// A measure segment of the machining view: from point to point + offset.
struct ECRAN_SEG {
  float point[3];
  float offset[3];
};

// Picking.
// 0 nothing, 1 a recorded point of the current program (within 10 px), 2 a
// point of an element solid (6 px), 3 of a machine solid (machine view
// only); the point in out (untouched when nothing is hit).
int ecran_pick(int x, int y, float out[3]);
// The recorded point under (x, y): 1 and out = (link, kind), else 0 after a
// beep.
int ecran_pick_point(int x, int y, int out[2]);
// A measuring point from the path's markers: 1 when added (with the arc's
// extra entry when an arc follows and there is room), else 0 after a beep.
int ecran_pick_paire(int x, int y);
// The current slot's entity under (x, y) among kinds (0 all) into the next
// element entry: 1 when added, else 0 after a beep.
int ecran_pick_facette(int x, int y, int kinds);
// Selects the program under the pointer and moves the list to its statement.
void ecran_pick_trajet(int x, int y);

// Lists. n >= 0 sets the count (clamped to the capacity) or the result; the
// value is returned.
int ecran_pick_nb_elem(int n);
int ecran_pick_nb_points(int n);
int ecran_seg_nb(int n);
int ecran_pick_resultat(int n);
// Entry i, null outside the list's capacity.
ELEM_PICK* ecran_pick_elem(int i);
ECRAN_PICK_POINT* ecran_pick_point_i(int i);
ECRAN_SEG* ecran_seg_i(int i);
ELEM_PICK* ecran_pick_hit_i(int i);
void ecran_pick_vider_entree(int i);
// The undo of the mouse mode's last pick: 1 when the mode has one.
int ecran_pick_annuler();
// Every element entry of the slot marked removed (slot -1); a removed last
// entry also lowers the count by one.
void ecran_pick_oter(int slot);
// Every list emptied, no picked program, the special channel's recorded
// program emptied, the area exposed again.
void ecran_pick_raz();
// Link of point pair i (-1 out of range), its kind in *kind.
int ecran_paire_i(int i, int* kind);
// The level-0 statement that holds the link of pair i (-1 out of range).
int ecran_paire_lien(int prog, int i);
// n below the count: the last entry replaces entry n - 1 and the count
// becomes n (0 for n <= 0).
void ecran_pick_tronquer(int n);
// Over the picked points of the path whose statement starts at the source
// offset: kinds summed into *sum, points and offsets copied (kind 1 into
// out[0..5], 0 and 2 into out[6..11], 4 into out[12..17]); the last such
// link, -1 none.
int ecran_pick_instruction(const TRAJET* path, long offset, int* sum, float out[18]);

// The picked program range.
void ecran_troncon_fixer(int a, int b);
int ecran_troncon_lire(int* prog, int* from, int* to);
// 0 no picked program, 1 one statement, 2 a range; keep 0 then clears it.
int ecran_troncon_etat(int keep);

// The overlays, drawn by draw_expose straight onto the window.
void ecran_dessiner_picks();

// Every list and the picked program back to their start (tests).
void ecran_pick_reset();
