// The cell grid of a solid rough: the model's facets cut into a regular 3-D
// grid of boxes of at most 50 units, each cell owning the clipped pieces
// that lie in it, every empty cell marked inside or outside the model. A
// slot's grid stands for its rough until the first removal on the element,
// which scan-converts it into the dexel stock.
//   reset --usi3_grid_build--> built (state 1) --first removal--> stock
//   state 1, the grid kept and drawn --usi3_grid_free--> reset
//   reset --usi3_grid_build_pending--> 2 over an empty tile grid (state 1)
//     --first removal--> stock filled, grid state 1
// Coordinates are those of the model's solid (its own frame).
// (1) A cell's arrays move when they grow: hold indexes, never pointers.
#pragma once
#include <cstddef>
#include <cstdint>

#include "stock/usi3_mesh.h"

struct CN;
struct ECRAN;
struct ELEMENT;
struct SOLID;

enum {
  USI3_PNT_FIRST = 8,    // first capacity of a cell's points, then steps of 250
  USI3_PNT_STEP = 250,
  USI3_FREE_STEP = 50,   // free-point list
  USI3_FCT_FIRST = 2,    // first capacity of a cell's facets, then steps of 100
  USI3_FCT_STEP = 100,
};
constexpr double USI3_CELL_SIZE = 50.0;       // longest side of a cell
constexpr size_t USI3_CELL_MOST = 1u << 22;   // cells a grid may hold (19.2 beyond)
constexpr uint8_t USI3_FLAG_ALERT = 128;      // facet flag: non-cutting or holder contact

struct USI3FREEPNT {
  size_t count, capacity;
  int32_t* index;   // points of the cell that can be reused
};

struct USI3CELL {
  int32_t material;        // 1 holds facets or lies inside the model, 0 outside
  double min[3], max[3];   // the cell's box
  size_t point_count, point_capacity;
  USI3PNT* points;
  USI3FREEPNT free;
  size_t facet_count, facet_capacity;
  USI3FCT* facets;         // kind = ident (-1 initial stock), colour code, flag
};

enum { USI3_GRID_BUILT = 1, USI3_GRID_PENDING = 2 };

struct USI3GRID {
  int32_t state;          // 0 no grid, 1 built, 2 built over an empty tile grid
  int32_t slot;           // element slot that owns it
  uint32_t ident;         // move being removed; -1 after a reset
  double min[3], max[3];  // the solid's bounds, snapped
  double size[3];         // cell size per axis
  int32_t n[3];           // cells per axis
  size_t cell_count;
  USI3CELL* cells;        // cell (ix, iy, iz) at (iz * ny + iy) * nx + ix
  size_t bytes;           // memory of the cell array and of every cell's arrays
  // One block holding the arrays reserved for the model's cells, back to
  // back (a cell's arrays that grow past it move out of it).
  unsigned char* arena;
  size_t arena_bytes;
};

// The grid of slot 0..9; null for any other slot.
USI3GRID* usi3_grid_get(int slot);
// 1 when the slot holds a built grid.
int usi3_grid_exists(int slot);
// State 0, slot 0, ident -1, box 100000 / -100000, cell size 50, no cells,
// bytes 0. Frees nothing.
void usi3_grid_reset(USI3GRID* g);
// Frees every cell and the cell array, then resets.
void usi3_grid_free(USI3GRID* g);

// Material flag 0, box the given corners (missing: 100000 and -100000), no
// points, free points or facets. Frees nothing.
void usi3_cell_init(USI3CELL* c, const double* min, const double* max);
// Frees the cell's arrays (taking their bytes off the grid when given), then
// empties it and clears its flag.
void usi3_cell_free(USI3GRID* g, USI3CELL* c);

// Builds the grid of the slot's model and sets up the slot's stock view
// (which frees the stock) from the view and resolution, with dims as
// usi_stock_setup_view takes them (null: the model's extent on the graphic
// area). The model must be finite, closed and not flat, else nothing changes
// (message on the status line). 0 built; 1 refused, no window, or the cell
// array cannot be allocated (19.2).
int usi3_grid_build(int slot, const ECRAN* view, const int dims[2], int resolution);
// The same for a stock whose tile grid a configuration gave: the slot's
// stock keeps an empty tile grid (state 1) in the view and window given, and
// the grid (state 2) fills it at the first removal. 0 built, 1 refused.
int usi3_grid_build_pending(int slot, const ECRAN* view, const int dims[2], int resolution);
// Clips one facet (n points in the solid's frame, n normals) into every cell
// that its bounding box touches.
void usi3_grid_add_facet(USI3GRID* g, const USI3FCT* templ, int n, const double (*points)[3],
                         const float (*normals)[3]);
// Clips the facet to the cell's box and stores the fan of what is left.
void usi3_facet_clip_cell(USI3GRID* g, USI3CELL* c, const USI3FCT* templ, int n,
                          const double (*points)[3], const float (*normals)[3]);
// Stores the facet whose vertex indexes the template holds (degenerate
// pieces dropped, bent quadrilaterals split).
void usi3_facet_create(USI3GRID* g, USI3CELL* c, const USI3FCT* templ);
// A point of the cell: a released one, else a new one at the end (growth
// failure: 19.4, exit 1). Returns its index.
int32_t usi3_pnt_alloc(USI3GRID* g, USI3CELL* c, const double p[3], const float n[3],
                       uint8_t use);
// One use less; a point no facet uses goes on the free list (growth failure:
// 19.6, the list emptied).
void usi3_pnt_release(USI3GRID* g, USI3CELL* c, int32_t i);
// A new facet at the end of the cell's array, whose flag becomes 1; -1 when
// the array cannot grow (19.5; the cell keeps its previous array).
int32_t usi3_fct_alloc(USI3GRID* g, USI3CELL* c);
// Empty cells flagged inside, then cleared along every axis row from each
// border up to the first cell holding facets.
void usi3_grid_mark_outside(USI3GRID* g);

// The point narrowed and placed in the world with the solid's transform.
void usi3_pnt_to_world(const SOLID* s, const double p[3], float out[3]);
// Turns the element's grid into its stock at the first removal (a stock of
// state 0, or any stock under a grid of state 2), storing the move's ident
// in the grid; nothing without a grid. 1 when the stock was filled.
int usi3_grid_first_removal(int slot, uint32_t ident);
// Turns the element's grid into its stock: every
// facet of every cell placed, projected with the stock's view and
// scan-converted; the stock tidied. 0 done; 1 no grid or no tiles.
int usi3_grid_to_stock(CN* cn, ELEMENT* e);

// Fails one allocation of the grid's arrays after that many more succeed
// (negative: none); for tests of the failure paths.
extern long usi3_alloc_fail_after;
