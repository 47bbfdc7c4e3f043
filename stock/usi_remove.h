// Removal of a swept envelope from a dexel stock: projection into the
// stock's dexel space, the tiles it touches, rasterisation into the tool
// tile and the interval subtraction that measures the chip volume.
#pragma once
#include <chrono>
#include <cstdint>

struct BLOC;
struct BRUT3D;

enum {
  USI_SPAN_SIZE = 30,  // the tile's side
  USI_SPAN_PAD = 32,   // a row's room: whole vectors of pixels
};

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
// The tool list tool[0..tool_count-1] from pixel (x, y) of the stock tile:
// 0 nothing changed, 1 changed, 2 changed and a marked tool record was
// copied in.
int usi_px_subtract(BRUT3D* stock, BLOC* tile, int y, int x, const struct RECORD* tool,
                    int tool_count, float tol, double* volume);

// One interval per pixel of a tile, from top down to bottom, with the
// shades of its two records; used marks the pixels that hold one, row_any
// the rows that hold any, within columns x0..x1, and zmin/zmax bound the
// intervals over the tile. Marks and shades are words, so that loops on
// vectors of as many pixels as floats write them.
struct USI_SPANS {
  float top[USI_SPAN_SIZE][USI_SPAN_PAD], bottom[USI_SPAN_SIZE][USI_SPAN_PAD];
  int32_t top_shade[USI_SPAN_SIZE][USI_SPAN_PAD], bottom_shade[USI_SPAN_SIZE][USI_SPAN_PAD];
  int32_t used[USI_SPAN_SIZE][USI_SPAN_PAD];
  uint8_t row_any[USI_SPAN_SIZE], row_x0[USI_SPAN_SIZE], row_x1[USI_SPAN_SIZE];
  float row_zmin[USI_SPAN_SIZE], row_zmax[USI_SPAN_SIZE];
  // Rows whose used pixels all hold the one interval flat_top..flat_bottom
  // with its shades: their top, bottom and shade words are not written.
  uint8_t row_flat[USI_SPAN_SIZE];
  float flat_top, flat_bottom;
  int32_t flat_top_shade, flat_bottom_shade;
  // Whether the next tile's records are asked for while this one is done:
  // the flat end's and the arcs' moves run across the tiles, while the
  // ball's oblique rows lose more to the asking than they gain.
  uint8_t ask_next;
};
// Subtracts the spans from the stock tile as usi_bloc_subtract does with a
// tool tile holding those intervals as records of ident and colour. A list
// of two records whose top the interval lowers is changed in place; where
// the row's lists all hold two records, the greatest depth of their second
// records (found once while material stays) tells that the interval ends
// above them without reading them.
int usi_bloc_subtract_spans(BRUT3D* stock, BLOC* tile, const USI_SPANS* spans, uint32_t ident,
                            uint8_t colour, float tol, double* volume);
// The end of a removal: the dexel volume counted in model units, the stock's
// depth range renewed after a change, and no level for a chip below the
// least volume. Returns the level.
int usi_remove_close(BRUT3D* stock, int level, double dexel_volume, double* volume);

// Time spent in each stage since the last reset (seconds) and the dexels
// whose list a subtraction changed; for measurement only.
struct USI_REMOVE_STATS {
  double build, project, range, rasterise, subtract;
  long dexels_changed;
  long tiles_visited;
};
extern USI_REMOVE_STATS usi_remove_stats;
extern int usi_remove_timing;  // 1: the stages are timed
// 1: the rows' second-record bound is used; 0: every second record is read
// (the same stock, for comparison).
extern int usi_remove_row_lows;
// 1: the pixels of a row whose tops are lowered in place, or whose interval
// ends on their top, go through a loop without calls, which leaves the
// others to the walk; 0: every pixel through the one loop (the same stock).
extern int usi_remove_tight;

// Adds the time of its scope to a stage when the stages are timed.
struct USI_STAGE_TIMER {
  double* slot;
  std::chrono::steady_clock::time_point t0;
  explicit USI_STAGE_TIMER(double* s) : slot(usi_remove_timing ? s : nullptr) {
    if (slot) t0 = std::chrono::steady_clock::now();
  }
  ~USI_STAGE_TIMER() {
    if (slot) *slot += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
};
