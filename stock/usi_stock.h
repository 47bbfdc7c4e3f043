// The dexel stock: for every pixel of a window in the image space of a view,
// the depths at which a ray along the view's depth axis enters and leaves
// material, from the largest depth down (material between records 1 and 2,
// 3 and 4, ...). Pixels are grouped in tiles of 30 x 30.
//
// A pixel's list:
//   empty        filled bit clear
//   first        the row's depth, ident, colour and shade arrays, always
//   then, listed bit clear: the tile's bottom (a list of two records)
//         listed bit set:   the pool list from the tile's rests (-1: none)
// Most pixels of a stock cut from above hold one block of material over the
// tile's one bottom, and so cost 10 bytes; the pool, reused through a free
// stack, holds only what the other lists hold after their first record.
#pragma once
#include <cstdint>
#include <vector>

#include "view/ecran_view.h"

enum {
  USI_BLOC_SIZE = 30,
  USI_REC_STEP = 10000,      // growth step of the record pool
  USI_FREE_STEP = 1000,      // growth of the free stack
  USI_STOCK_MINUS = 10,      // comparison stocks
  USI_STOCK_PLUS = 11,
};

constexpr float USI_Z_EMPTY_MIN = 100000.0f;   // depth range of an empty tile
constexpr float USI_Z_EMPTY_MAX = -100000.0f;
constexpr uint32_t USI_IDENT_STOCK = 0xFFFFFFFFu;  // surface of the initial stock
constexpr uint8_t USI_SHADE_ALERT = 128;       // bit 7 of a record's shade

// A record of the pool (and the value a pixel's records are read as).
struct RECORD {
  float depth;
  uint32_t ident;    // channel << 27 | link, USI_IDENT_STOCK for the initial stock
  int32_t next;      // next record of the list, -1 at its end
  uint8_t colour;    // below 10: element slot of the initial stock; else 10 + tool index
  uint8_t shade;     // bits 0-6 lighting 0..127, bit 7 alert or non-cutting surface
};

struct BLOCROW {
  // The first record of every pixel; an empty pixel's depth is
  // USI_Z_EMPTY_MAX, so that a scan for the greatest passes it.
  float depth[USI_BLOC_SIZE];
  uint32_t ident[USI_BLOC_SIZE];
  uint8_t colour[USI_BLOC_SIZE];
  uint8_t shade[USI_BLOC_SIZE];
  uint32_t filled;   // bit x: pixel x holds a list
  uint32_t listed;   // bit x: pixel x's records after its first lie in the pool
  uint8_t active;
  // What the removal knows of the row's lists while the tile's low_epoch is
  // the material epoch: 0 nothing; 1 every list holds none or two records
  // and low_max is the greatest depth of their second records; 2 some list
  // holds another count. Kept in memory only.
  uint8_t low_known;
  float zmin, zmax;
  float low_max;
};

struct BLOC {
  uint8_t active;
  uint8_t modified;   // changed by a removal, cleared by the stock display
  uint8_t has_bottom;  // bottom is set (it is once any pixel is not listed)
  int32_t x0, y0;     // first pixel (multiples of 30)
  float zmin, zmax;
  uint32_t low_epoch;  // material epoch of the rows' low_known
  RECORD bottom;       // second and last record of every filled pixel not listed
  // Pool index of the second record of each listed pixel (row-major, -1
  // for a list of one record); null until a listed pixel holds two records
  // or more.
  int32_t* rests;
  BLOCROW rows[USI_BLOC_SIZE];
};

struct BRUT3D {
  int32_t state;       // 0 none, 1 built, 2 read from a material file
  int32_t slot;        // element slot (tool stock: library index of the tool)
  uint32_t ident;      // move being removed; -1 after a reset
  int32_t resolution;  // dexels per display pixel, 1 to 8
  int32_t def_resolution;
  ECRAN view;          // projection into dexel space
  ECRAN def_view;      // kept view with which the stock can be rebuilt
  int32_t def_width, def_height;
  int32_t columns, rows;   // tile grid: width / 30 + 1, height / 30 + 1
  int32_t width, height;   // pixel window
  float zmin, zmax;
  // Active tiles whose range meets the stock's least and greatest depth, as
  // usi_stock_zrange counted them (0: not known).
  int32_t zmin_tiles, zmax_tiles;
  BLOC* tiles;             // columns x rows, row-major
  int32_t rec_count, rec_capacity;
  RECORD* recs;
  int32_t free_count, free_capacity;
  int32_t* free_stack;
};

// The tile after b in the grid's order (the next along its row of tiles),
// null after the last: a move across the tiles reads it next.
inline const BLOC* usi_tile_after(const BRUT3D* s, const BLOC* b) {
  return b + 1 < s->tiles + static_cast<long>(s->columns) * s->rows ? b + 1 : nullptr;
}

// Element slot stocks and the two comparison stocks; the tool stock of one
// tile into which envelopes are rasterised.
extern BRUT3D usi_stock_minus;
extern BRUT3D usi_stock_plus;
extern BRUT3D usi_tool_stock;
// Changed whenever material may be put into any stock but the tool stock
// (a stock built, cleared, reset, scanned or read), never by a removal:
// what a removal knows of a stock stays true while it is unchanged.
extern uint32_t usi_material_epoch;

// Ident of a move: channel in bits 27-31, link in bits 0-26. A channel
// outside 0..31 or a link outside 0..2^27-1 is clamped into its field, and
// never yields the initial stock's ident.
uint32_t usi_ident(int channel, long link);
// Colour code of a surface cut by tool index k of a library: 10 + k,
// saturated at 255 (a negative index counts as 0) so that it never reads
// as an initial-stock surface.
uint8_t usi_tool_colour(int k);

// 0..9 the slot's stock, negative the current slot's, 10 and 11 the
// comparison stocks; null for any other index.
BRUT3D* usi_stock_get(int i);
// 0 when the slot holds no stock; else the element's kind, and its display
// name in name (ELEM_LABEL_SIZE bytes) when name is not null.
int usi_screen_has_stock(int slot, char* name);
// Number of the slot's 50 path slots that hold a channel; 0 without stock.
int usi_path_count(int slot);
// Width and height of the current slot's stock (0 when none) and its
// resolution (at least 1); x0 = y0 = 0.
void usi_stock_extent(int* x0, int* y0, float* width, float* height, int* resolution);

// Empty stock (state 0, ident -1, resolution 1, view Top preset); the
// defined view, resolution and sizes are kept.
void usi_stock_reset(BRUT3D* s);
// Frees what the stock holds, then resets it.
void usi_stock_free(BRUT3D* s);
// State 1, slot, tile grid from width and height. 0 done; 1 (state 0) when
// the stock would need more than usi_stock_bytes_max (a message naming the
// size asked and the limit, nothing allocated) or the tiles cannot be
// allocated (message 18.1).
int usi_stock_alloc_blocs(BRUT3D* s, int slot);
// Bytes a stock of that window needs at least: its tiles and one record per
// dexel.
double usi_stock_bytes(int width, int height);
// Largest stock in bytes (4 GiB).
extern double usi_stock_bytes_max;
// Keeps the tile grid and the pool's memory; every list empty.
void usi_stock_clear(BRUT3D* s);
void usi_bloc_init(BLOC* b, int x0, int y0);
void usi_row_init(BLOCROW* r);
// The defined view, resolution and sizes become the current ones.
void usi_stock_save_view(int slot);

// New record (fields left to the caller): the last released one, else the
// end of the pool, which grows in steps of 10000, by at least half its
// capacity at a time (failure: 18.3, exit 1). Its index
// is written to *link before the pool may move; link may lie in the pool.
RECORD* usi_rec_alloc(BRUT3D* s, int32_t* link);
// The record goes on the free stack (growth failure: the stack is dropped).
void usi_rec_release(BRUT3D* s, int32_t index);
RECORD* usi_rec_get(BRUT3D* s, int32_t index);
// Calls f(index) for the pool records of the chain from index i, taking at
// most as many links as the pool holds records and none outside it, so
// that a damaged chain ends instead of running forever or off the pool.
template <class F>
inline void usi_chain_each(const BRUT3D* s, int32_t i, F&& f) {
  for (int32_t steps = 0; i >= 0 && i < s->rec_count && steps < s->rec_count; steps++) {
    const int32_t next = s->recs[i].next;
    f(i);
    i = next;
  }
}

// Pixel x of a tile row: whether it holds a list, whether its list goes on
// in the pool, its first record (next -1).
inline bool usi_px_filled(const BLOCROW& r, int x) { return (r.filled >> x) & 1u; }
inline bool usi_px_listed(const BLOCROW& r, int x) { return (r.listed >> x) & 1u; }
inline RECORD usi_px_first(const BLOCROW& r, int x) {
  return {r.depth[x], r.ident[x], -1, r.colour[x], r.shade[x]};
}
// The first record of a filled pixel set in place; the rest of its list stays.
inline void usi_px_set_first(BLOCROW& r, int x, float depth, uint32_t ident, uint8_t colour,
                             uint8_t shade) {
  r.depth[x] = depth;
  r.ident[x] = ident;
  r.colour[x] = colour;
  r.shade[x] = shade;
}
// Pool index of the second record of a listed pixel (-1 none).
inline int32_t usi_px_rest(const BLOC& b, int y, int x) {
  return b.rests ? b.rests[y * USI_BLOC_SIZE + x] : -1;
}
// The tile's rests made, every pixel's -1 (kept when it has them); false
// when they cannot be allocated.
bool usi_tile_rests(BLOC* b);
// The tile holding stock pixel (x, y) and the pixel's place in it; null
// outside the tile grid.
BLOC* usi_tile_of(BRUT3D* s, int x, int y, int* lx, int* ly);
const BLOC* usi_tile_of(const BRUT3D* s, int x, int y, int* lx, int* ly);
// The same for a pixel of the stock's window (0 <= x < width, 0 <= y <
// height); null outside it.
const BLOC* usi_px_at(const BRUT3D* s, int x, int y, int* lx, int* ly);
// Records in pixel x of row y of tile b.
int usi_px_length(const BRUT3D* s, const BLOC* b, int y, int x);
// The pixel's records from the first, at most max of them into out; the
// count of the whole list. A walk of the pool stops after as many links as
// the pool holds records, or at a link outside it, so that a damaged chain
// ends the list instead of running forever or off the pool.
int usi_px_records(const BRUT3D* s, const BLOC* b, int y, int x, RECORD* out, int max);
// The pixel's records from the first, all of them (out is cleared first).
void usi_px_list(const BRUT3D* s, const BLOC* b, int y, int x, std::vector<RECORD>& out);
// The second record of the pixel's list, and its last; false when it holds
// fewer than two records (last: none).
bool usi_px_second(const BRUT3D* s, const BLOC* b, int y, int x, RECORD* out);
bool usi_px_last(const BRUT3D* s, const BLOC* b, int y, int x, RECORD* out);
// The pixel's list becomes recs[0..n-1] (n = 0 empties it), the next
// fields of recs unread. A list of two whose second record is the tile's
// bottom, or becomes it while no pixel of the tile uses the bottom, keeps
// no pool record, and a list of one needs no rests; the pool records the
// list held before are taken again first (failure to grow: 18.3, exit 1).
// Neither the row's active flag nor the depth ranges are touched.
void usi_px_store(BRUT3D* s, BLOC* b, int y, int x, const RECORD* recs, int n);
// Whether two records are the same surface point (depth to the bit,
// ident, colour and shade).
bool usi_rec_same(const RECORD& a, const RECORD& b);

// Depth ranges of the active rows, then lists of 1 record emptied and of 3
// records cut to their two ends; the tile's range is the union of its rows'.
void usi_bloc_tidy(BRUT3D* s, BLOC* b);
// What the removal knows of the row's lists (low_known, low_max) found from
// them, as of the current material epoch.
void usi_row_lows(const BRUT3D* s, const BLOC* b, BLOCROW* row);
void usi_stock_tidy(BRUT3D* s);
void usi_stock_zrange(BRUT3D* s);
// Material of the stock in cubic model units: the lengths between records
// 1-2, 3-4, ... of every list over scale^3 (an odd last record adds nothing).
double usi_stock_volume(const BRUT3D* s);

