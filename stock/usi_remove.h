// Removal of a swept envelope from a dexel stock: projection into the
// stock's dexel space, the tiles it touches, rasterisation into the tool
// tile and the interval subtraction that measures the chip volume.
#pragma once
#include <cstdint>

struct BLOC;
struct BRUT3D;

// Prepares the tool stock (one tile of 30 x 30 at the origin). 1 (message
// 18.7) when its tile cannot be allocated.
int usi_toolbloc_init();
// Removes what the envelope mesh and the polygon list hold from the stock,
// adding the removed volume (cubic model units) to *volume, which also
// carries the volume of the move so far. Level 0, 1 or 2.
int usi_remove_envelope(BRUT3D* stock, uint32_t ident, int tool_index, int mode, double* volume);

// Projects the envelope into the stock's dexel space (in place) and gives the
// tiles and depths it covers; spheres count with their radius.
void usi_envelope_bloc_range(BRUT3D* stock, int* bx0, int* by0, int* bx1, int* by1, float* zmin,
                             float* zmax);
// Depth range of the projected envelope over one tile.
void usi_envelope_zrange(const BLOC* tile, float* zmin, float* zmax);
// The projected envelope over the tile's pixels into the tool tile; its odd
// lists are made even.
void usi_envelope_rasterise(const BLOC* tile, int tool_index, uint32_t ident, int mode);
// Subtracts the tool tile from the stock tile; volume in dexel units.
int usi_bloc_subtract(BRUT3D* stock, BLOC* tile, BRUT3D* tool, BLOC* tool_tile, float tol,
                      double* volume);
// One tool list from one stock list: 0 nothing changed, 1 changed, 2 changed
// and a marked tool record was copied in.
int usi_list_subtract(BRUT3D* stock, int32_t* head, BRUT3D* tool, int32_t tool_head, float tol,
                      double* volume);

// Time spent in each stage since the last reset (seconds) and the dexels
// whose list a subtraction changed; for measurement only.
struct USI_REMOVE_STATS {
  double build, project, range, rasterise, subtract;
  long dexels_changed;
  long tiles_visited;
};
extern USI_REMOVE_STATS usi_remove_stats;
extern int usi_remove_timing;  // 1: the stages are timed
