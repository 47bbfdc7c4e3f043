// Comparison of a machined stock with the design model: the model
// scan-converted into a reference stock in the machined stock's own view and
// grid (usi_stock_minus), then two subtractions: material left beyond the
// model (material +, usi_stock_plus = machined - reference) and material of
// the model that the machining removed (material -, usi_stock_minus =
// reference - machined).
//   idle --usi_compare_run--> mode 5, both stocks filled --usi_compare_end--> idle
// A failed step frees both stocks and returns to mode 0.
#pragma once
#include <cstddef>

struct BRUT3D;
struct CN;

// The target becomes a copy of the source's grid, view, tiles and records
// (capacity = the source's count, free stack empty); not its defined width
// and height. 0 done; 1 (18.1 or 18.3 on the status line, state 0) when the
// tiles or the pool cannot be allocated.
int usi_stock_clone(const BRUT3D* source, BRUT3D* target);
// Removes b's material from a, tile by tile, where both hold material at
// overlapping depths; a's depth range renewed. Nothing unless both exist
// with the same grid and window (message when they differ).
void usi_stock_subtract(BRUT3D* a, BRUT3D* b);
// The display switch i (0 reference wire, 1 material +, 2 material -); 0
// for any other index.
int usi_compare_display(int i);

// Compares the current slot's stock with the model of model_slot. 0 done
// (interaction mode 5); 1 no machined stock (18.5), 2 the model refused or
// no reference built, 3 a copy failed.
int usi_compare_run(CN* cn, int model_slot);
// Interaction mode 0, both comparison stocks freed.
void usi_compare_end();

// What a difference stock holds: its volume (cubic model units) and, over
// the pixels whose first interval is at least `low` thick along the view's
// depth axis, the least and greatest of those thicknesses (model units).
struct USI_COMPARE_MEASURE {
  double volume;
  double thick_min, thick_max;   // 0 when no pixel counts
  size_t pixels;                 // pixels counted
};
USI_COMPARE_MEASURE usi_compare_measure(const BRUT3D* s, double low);
// Thickness of a pixel's visible interval along the depth axis in model
// units (first record and its partner, or the last two when first is 0);
// -1 when the pixel holds no interval.
double usi_dexel_thickness(const BRUT3D* s, int x, int y, int first);
