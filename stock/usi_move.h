// The move step: one recorded move of the tool (and its holder) swept and
// removed from an element's stock, with its chip volume, its alerts and its
// travel count.
#pragma once
#include <cstdint>

struct CN;
struct ELEMENT;
struct ETAT;
struct OUTILIB;
struct ECRAN;

// The view with which removed pixels are marked, the current one at every move.
extern ECRAN* usi_mark_view;

// What one move is, as the replay hands it over.
struct USI_MOVE {
  int slot;               // element slot whose stock is cut
  OUTILIB* lib;           // tool library of the channel
  int tool;               // number of the loaded tool
  int motion;             // 0 rapid, 1 linear, 2 and 3 circular
  int spindle_on;
  float target[9];        // tip, axis, head X direction after the move
  uint32_t ident;
};

// Class of the last move (0, 1, 2, 3 or 5; -1 none) and its chip volume.
extern int usi_move_class;
extern double usi_move_volume;
// 1 when the last move was left out as shorter than the machining
// tolerance: the next one goes on from where this one started, so that a
// path of short steps is cut in chords of the tolerance, not left standing.
extern int usi_move_short;

// The move step on an explicit move: 0 when the tool is unknown, the move too
// short or not finite (the caller keeps its previous position); else 1.
// prev: tip, axis, X direction before; arc: centre, axis, radius, angle (or
// null; changed in place); next: direction of the following move (or null).
int usi_move_do(const USI_MOVE* move, const float prev[9], float* arc, const float* next,
                int redraw, float* travel, int* refresh);
// The same with the channel's state and library from the current machine.
int usi_move_machine(CN* cn, ELEMENT* element, ETAT* target, uint32_t ident, float prev[9],
                     float* arc, const float* next, int redraw, float* travel, int* refresh);
