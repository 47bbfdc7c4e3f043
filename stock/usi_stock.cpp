/*
 * Stores dexel stocks as tiles of pixels, where a pixel is a list of depth records in decreasing
 * order. The first record sits in the tile's row; what follows is either one bottom record shared
 * across the tile or a chain of indexes into the stock's pool, and the row's filled and listed
 * bits tell which. A stock is allocated, filled, then tidied, which turns short lists into pairs
 * and refreshes the depth ranges. usi_px_store picks the form a list takes, and the usi_px_
 * readers hide that choice from their callers.
 */
#include "stock/usi_stock.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/msg.h"
#include "base/msg_own.h"
#include "base/sys_exit.h"
#include "base/msg_hooks.h"
#include "geometry/elem_slot.h"
#include "view/ui_view_preset.h"
#include "stock/usi3_grid.h"

BRUT3D usi_stock_minus;
BRUT3D usi_stock_plus;
BRUT3D usi_tool_stock;
// Raised when a stock other than the tool's is reset, allocated or cleared, and when usi_put_depth
// fills one. A tile keeps the value its row lows were found under in low_epoch.
uint32_t usi_material_epoch = 0;

namespace {
BRUT3D g_slot_stocks[ELEM_SLOT_COUNT];
constexpr long kLinkMax = (1L << 27) - 1;
}  // namespace

// The channel takes the upper 5 bits and the link the lower 27, both clamped to their range:
// channel 1 with link 5 gives 134217728 + 5 = 134217733. A result equal to the initial stock's
// ident is lowered by one, so a move is never mistaken for untouched stock.
uint32_t usi_ident(int channel, long link) {
  if (channel < 0) channel = 0;
  if (channel > 31) channel = 31;
  if (link < 0) link = 0;
  if (link > kLinkMax) link = kLinkMax;
  uint32_t id = (static_cast<uint32_t>(channel) << 27) | static_cast<uint32_t>(link);
  return id == USI_IDENT_STOCK ? id - 1 : id;
}

// Slot 0 gives 10 and slot 244 gives 254; from 245 on all slots share 255, which keeps the sum
// within a byte.
uint8_t usi_tool_colour(int k) {
  if (k < 0) k = 0;
  return k >= 245 ? 255 : static_cast<uint8_t>(10 + k);
}

// A negative index stands for the current element slot. The stocks are static objects, so a caller
// may empty one but must not free the structure itself.
BRUT3D* usi_stock_get(int i) {
  if (i < 0) i = elem_set_current(-2);
  if (i < ELEM_SLOT_COUNT) return &g_slot_stocks[i];
  if (i == USI_STOCK_MINUS) return &usi_stock_minus;
  if (i == USI_STOCK_PLUS) return &usi_stock_plus;
  return nullptr;
}

// A slot whose stock is still in state 0 counts as having one when it holds a rough grid. Past the
// two tests the result is whatever elem_name returns.
int usi_screen_has_stock(int slot, char* name) {
  if (slot < 0 || slot >= ELEM_SLOT_COUNT) return 0;
  if (g_slot_stocks[slot].state == 0 && !usi3_grid_exists(slot)) return 0;
  return elem_name(slot, name);
}

int usi_path_count(int slot) {
  if (!usi_screen_has_stock(slot, nullptr)) return 0;
  int n = 0;
  for (int32_t p : elem_slot(slot)->progs)
    if (p != -1) n++;
  return n;
}

void usi_stock_extent(int* x0, int* y0, float* width, float* height, int* resolution) {
  const BRUT3D* s = usi_stock_get(-1);
  *x0 = *y0 = 0;
  bool has = s && s->state != 0;
  *width = has ? static_cast<float>(s->width) : 0.0f;
  *height = has ? static_cast<float>(s->height) : 0.0f;
  *resolution = has && s->resolution > 1 ? s->resolution : 1;
}

namespace {
void reset_slot(int slot) {
  usi_stock_reset(usi_stock_get(slot));
  usi3_grid_reset(usi3_grid_get(slot));
}
void free_slot(int slot) {
  usi_stock_free(usi_stock_get(slot));
  usi3_grid_free(usi3_grid_get(slot));
}
// The element slots empty and free their stocks and rough grids, and the machining views
// centre on the current one, through these.
[[maybe_unused]] const bool g_hooked =
    (elem_hook_stock(reset_slot, free_slot), ecran_hook_stock_extent(usi_stock_extent), true);
}  // namespace

namespace {
// The tool stock holds envelopes rasterised anew for every tile, never
// material that a removal keeps anything of: its changes leave what the
// removal knows of the other stocks true (the lists' second records that
// the tidy of a new stock found).
void material_may_change(const BRUT3D* s) {
  if (s != &usi_tool_stock) usi_material_epoch++;
}
}  // namespace

// Pointers are set to null without being freed, so a stock that owns memory must go through
// usi_stock_free or it leaks. The defined view, sizes and resolution are left as they are.
void usi_stock_reset(BRUT3D* s) {
  material_may_change(s);
  s->state = 0;
  s->slot = 0;
  s->ident = USI_IDENT_STOCK;
  s->columns = s->rows = s->width = s->height = 0;
  s->zmin = USI_Z_EMPTY_MIN;
  s->zmax = USI_Z_EMPTY_MAX;
  s->zmin_tiles = s->zmax_tiles = 0;
  s->tiles = nullptr;
  s->rec_count = s->rec_capacity = 0;
  s->recs = nullptr;
  s->free_count = s->free_capacity = 0;
  s->free_stack = nullptr;
  s->resolution = 1;
  ui_view_preset(&s->view, 1);
}

// The rests hang from the tiles, so they go before the tile array does. Their number comes from
// columns and rows, which must still be those of the allocation.
void usi_stock_free(BRUT3D* s) {
  int n = s->tiles ? s->columns * s->rows : 0;
  for (int k = 0; k < n; k++) std::free(s->tiles[k].rests);
  std::free(s->tiles);
  std::free(s->recs);
  std::free(s->free_stack);
  usi_stock_reset(s);
}

void usi_row_init(BLOCROW* r) {
  r->active = 0;
  r->low_known = 0;
  r->zmin = USI_Z_EMPTY_MIN;
  r->zmax = USI_Z_EMPTY_MAX;
  r->low_max = 0;
  r->filled = r->listed = 0;
  for (float& d : r->depth) d = USI_Z_EMPTY_MAX;
  std::memset(r->ident, 0, sizeof r->ident);
  std::memset(r->colour, 0, sizeof r->colour);
  std::memset(r->shade, 0, sizeof r->shade);
}

void usi_bloc_init(BLOC* b, int x0, int y0) {
  b->active = 0;
  b->modified = 0;
  b->has_bottom = 0;
  b->x0 = x0;
  b->y0 = y0;
  b->zmin = USI_Z_EMPTY_MIN;
  b->zmax = USI_Z_EMPTY_MAX;
  b->low_epoch = usi_material_epoch;
  b->bottom = {0.0f, 0, -1, 0, 0};
  // The rests are kept for the tile's next lists (the tool tile is laid
  // anew for every tile it cuts); no pixel is listed.
  for (BLOCROW& r : b->rows) usi_row_init(&r);
}

double usi_stock_bytes_max = 4.0 * 1024 * 1024 * 1024;

// Uses the same tile count as usi_stock_alloc_blocs, one more than the whole tiles in each
// direction: 300 by 90 gives 11 x 4 = 44 tiles. Working in doubles keeps huge sizes from
// overflowing before they are compared with the limit. The rests and the pool are not counted.
double usi_stock_bytes(int width, int height) {
  double w = width > 0 ? width : 0, h = height > 0 ? height : 0;
  const double bloc = (double)USI_BLOC_SIZE;
  double tiles = (std::floor(w / bloc) + 1) * (std::floor(h / bloc) + 1);
  return tiles * sizeof(BLOC);
}

// The width and height must be set beforehand. The old tiles go, but the pool and the free stack
// keep their memory and only their counts return to zero. On failure the state is 0 and the grid
// has no columns or rows, so later loops over the tiles do nothing.
int usi_stock_alloc_blocs(BRUT3D* s, int slot) {
  material_may_change(s);
  int had = s->tiles ? s->columns * s->rows : 0;
  for (int k = 0; k < had; k++) std::free(s->tiles[k].rests);
  std::free(s->tiles);
  s->tiles = nullptr;
  s->rec_count = 0;
  s->free_count = 0;
  s->state = 1;
  s->slot = slot;
  // Bounded before anything is allocated: the tiles, which hold the first
  // record of every dexel.
  double need = usi_stock_bytes(s->width, s->height);
  if (need > usi_stock_bytes_max) {
    char text[300];
    std::snprintf(text, sizeof text, msg_own("usi.stock_too_big"), s->width, s->height,
                  need / (1024.0 * 1024.0), usi_stock_bytes_max / (1024.0 * 1024.0));
    msg_status(text);
    s->state = 0;
    s->columns = s->rows = 0;
    return 1;
  }
  // A negative size skips the allocation and ends in the failure branch below, as tiles is still
  // null.
  if (s->width >= 0 && s->height >= 0) {
    s->columns = s->width / USI_BLOC_SIZE + 1;
    s->rows = s->height / USI_BLOC_SIZE + 1;
    // Zeroed: no tile holds rests yet.
    s->tiles = static_cast<BLOC*>(
        std::calloc(static_cast<size_t>(s->columns) * static_cast<size_t>(s->rows), sizeof(BLOC)));
  }
  if (!s->tiles) {
    s->state = 0;
    s->columns = s->rows = 0;
    msg_status(msg_text(18, 1));
    return 1;
  }
  for (int j = 0; j < s->rows; j++)
    for (int i = 0; i < s->columns; i++)
      usi_bloc_init(&s->tiles[j * s->columns + i], USI_BLOC_SIZE * i, USI_BLOC_SIZE * j);
  s->zmin = USI_Z_EMPTY_MIN;
  s->zmax = USI_Z_EMPTY_MAX;
  s->zmin_tiles = s->zmax_tiles = 0;
  return 0;
}

void usi_stock_clear(BRUT3D* s) {
  material_may_change(s);
  s->rec_count = 0;
  s->free_count = 0;
  int n = s->tiles ? s->columns * s->rows : 0;
  for (int k = 0; k < n; k++) {
    BLOC* b = &s->tiles[k];
    // A tile that is neither active nor has rests is passed over, which keeps clearing a large,
    // mostly unused stock cheap.
    if (!b->active && !b->rests) continue;
    usi_bloc_init(b, b->x0, b->y0);
  }
  s->zmin = USI_Z_EMPTY_MIN;
  s->zmax = USI_Z_EMPTY_MAX;
  s->zmin_tiles = s->zmax_tiles = 0;
}

// These are the values usi_rough_create rebuilds from when it is not asked to use the current
// view.
void usi_stock_save_view(int slot) {
  BRUT3D* s = usi_stock_get(slot);
  if (!s) return;
  s->def_view = s->view;
  s->def_resolution = s->resolution;
  s->def_width = s->width;
  s->def_height = s->height;
}

// Takes a released record if there is one, else the next at the end of the pool. The index is
// written through link before the pool can grow, because link may itself point into the pool and
// would dangle after the realloc. The record's contents are not set, next included, and the
// returned pointer holds only until the next allocation.
RECORD* usi_rec_alloc(BRUT3D* s, int32_t* link) {
  if (s->free_count > 0) {
    int32_t i = s->free_stack[--s->free_count];
    *link = i;
    return &s->recs[i];
  }
  int32_t i = s->rec_count;
  *link = i;
  if (i >= s->rec_capacity) {
    // Steps of 10000 records, at least half the pool at a time: a stock of
    // millions of records is not copied over again every 10000.
    long grow = s->rec_capacity / 2 / USI_REC_STEP * USI_REC_STEP;
    // With a step of 10000, a pool of 10000 grows by 10000 and one of 50000 by 20000, its half
    // rounded down to a whole step.
    if (grow < USI_REC_STEP) grow = USI_REC_STEP;
    // Indexes are 32-bit, so the capacity stops at INT32_MAX; a pool already there gets no growth
    // and takes the failure path.
    if (grow > INT32_MAX - s->rec_capacity) grow = INT32_MAX - s->rec_capacity;
    void* p = nullptr;
    if (grow > 0)
      p = std::realloc(s->recs, (static_cast<size_t>(s->rec_capacity) + grow) * sizeof(RECORD));
    if (!p) {
      msg_status(msg_text(18, 3));
      sys_exit(1);
    }
    s->recs = static_cast<RECORD*>(p);
    s->rec_capacity += static_cast<int32_t>(grow);
  }
  s->rec_count++;
  return &s->recs[i];
}

// Only the index is stacked; the record is not written to. If the stack cannot grow it is dropped
// whole: the records it listed are no longer reused, but the lists in use stay valid.
void usi_rec_release(BRUT3D* s, int32_t index) {
  if (s->free_count >= s->free_capacity) {
    void* p = std::realloc(s->free_stack,
                           (static_cast<size_t>(s->free_capacity) + USI_FREE_STEP) * sizeof(int32_t));
    if (!p) {
      std::free(s->free_stack);
      s->free_stack = nullptr;
      s->free_count = s->free_capacity = 0;
      return;
    }
    s->free_stack = static_cast<int32_t*>(p);
    s->free_capacity += USI_FREE_STEP;
  }
  s->free_stack[s->free_count++] = index;
}

// Checks the range only: the index of a released record still gives a pointer.
RECORD* usi_rec_get(BRUT3D* s, int32_t index) {
  return index >= 0 && index < s->rec_count ? &s->recs[index] : nullptr;
}

BLOC* usi_tile_of(BRUT3D* s, int x, int y, int* lx, int* ly) {
  // Negative values are refused before the division, which rounds towards zero and would put x =
  // -5 in column 0.
  if (!s->tiles || x < 0 || y < 0) return nullptr;
  int i = x / USI_BLOC_SIZE, j = y / USI_BLOC_SIZE;
  if (i >= s->columns || j >= s->rows) return nullptr;
  *lx = x % USI_BLOC_SIZE;
  *ly = y % USI_BLOC_SIZE;
  return &s->tiles[j * s->columns + i];
}

const BLOC* usi_tile_of(const BRUT3D* s, int x, int y, int* lx, int* ly) {
  return usi_tile_of(const_cast<BRUT3D*>(s), x, y, lx, ly);
}

// Stricter than usi_tile_of, as the last tiles reach past the stock: at width 300 the eleventh
// column covers x 300 to 329, which is refused here.
const BLOC* usi_px_at(const BRUT3D* s, int x, int y, int* lx, int* ly) {
  if (x < 0 || y < 0 || x >= s->width || y >= s->height) return nullptr;
  return usi_tile_of(s, x, y, lx, ly);
}

// Depths are compared by their bits, so 0.0 and -0.0 differ and sharing a bottom never alters a
// value. The next index is ignored, being a matter of storage.
bool usi_rec_same(const RECORD& a, const RECORD& b) {
  return std::memcmp(&a.depth, &b.depth, sizeof a.depth) == 0 && a.ident == b.ident &&
         a.colour == b.colour && a.shade == b.shade;
}

namespace {

void chain_release(BRUT3D* s, int32_t i) {
  usi_chain_each(s, i, [s](int32_t k) { usi_rec_release(s, k); });
}

// Whether some filled pixel of the tile but (y, x) lists the bottom.
bool bottom_used(const BLOC* b, int y, int x) {
  for (int j = 0; j < USI_BLOC_SIZE; j++) {
    // Filled but not listed means that the pixel's second record is the tile's bottom.
    uint32_t users = b->rows[j].filled & ~b->rows[j].listed;
    if (j == y) users &= ~(1u << x);
    if (users) return true;
  }
  return false;
}

}  // namespace

// Copies at most max records but returns the full length of the list, so a larger result tells
// that it was cut. With max 0 nothing is written and out may be null.
int usi_px_records(const BRUT3D* s, const BLOC* b, int y, int x, RECORD* out, int max) {
  const BLOCROW& r = b->rows[y];
  if (!usi_px_filled(r, x)) return 0;
  if (max > 0) out[0] = usi_px_first(r, x);
  if (!usi_px_listed(r, x)) {
    if (max > 1) out[1] = b->bottom;
    return 2;
  }
  int n = 1;
  usi_chain_each(s, usi_px_rest(*b, y, x), [&](int32_t k) {
    if (n < max) {
      out[n] = s->recs[k];
      out[n].next = -1;
    }
    n++;
  });
  return n;
}

int usi_px_length(const BRUT3D* s, const BLOC* b, int y, int x) {
  return usi_px_records(s, b, y, x, nullptr, 0);
}

void usi_px_list(const BRUT3D* s, const BLOC* b, int y, int x, std::vector<RECORD>& out) {
  out.clear();
  const int n = usi_px_length(s, b, y, x);
  out.resize(static_cast<size_t>(n));
  if (n) usi_px_records(s, b, y, x, out.data(), n);
}

bool usi_px_second(const BRUT3D* s, const BLOC* b, int y, int x, RECORD* out) {
  RECORD two[2];
  if (usi_px_records(s, b, y, x, two, 2) < 2) return false;
  *out = two[1];
  return true;
}

bool usi_px_last(const BRUT3D* s, const BLOC* b, int y, int x, RECORD* out) {
  const BLOCROW& r = b->rows[y];
  if (!usi_px_filled(r, x)) return false;
  if (!usi_px_listed(r, x)) {
    *out = b->bottom;
    return true;
  }
  *out = usi_px_first(r, x);
  usi_chain_each(s, usi_px_rest(*b, y, x), [&](int32_t k) {
    *out = s->recs[k];
    out->next = -1;
  });
  return true;
}

// Made on first need, since a tile whose pixels all share the bottom can do without. Rests already
// there are kept as they are.
bool usi_tile_rests(BLOC* b) {
  if (b->rests) return true;
  b->rests = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * USI_BLOC_SIZE * USI_BLOC_SIZE));
  if (!b->rests) return false;
  for (int k = 0; k < USI_BLOC_SIZE * USI_BLOC_SIZE; k++) b->rests[k] = -1;
  return true;
}

// Replaces the pixel's whole list by n records, given in decreasing depth. They must not lie in
// the stock's pool: the old chain is overwritten in place and the pool may move. Two records whose
// second matches the tile's bottom take no pool record; other lists go to the chain.
void usi_px_store(BRUT3D* s, BLOC* b, int y, int x, const RECORD* recs, int n) {
  BLOCROW& r = b->rows[y];
  const uint32_t bit = 1u << x;
  // Read before the bits change, as afterwards nothing would tell that the pixel had a chain to
  // reuse or release.
  int32_t old = usi_px_listed(r, x) ? usi_px_rest(*b, y, x) : -1;
  if (n <= 0) {
    r.filled &= ~bit;
    r.listed &= ~bit;
    usi_px_set_first(r, x, USI_Z_EMPTY_MAX, 0, 0, 0);
    chain_release(s, old);
    return;
  }
  usi_px_set_first(r, x, recs[0].depth, recs[0].ident, recs[0].colour, recs[0].shade);
  r.filled |= bit;
  // The bottom may be replaced only when no other pixel relies on it, else their second records
  // would change too. This pixel is left out of the check because its own list is being replaced.
  if (n == 2 && (!b->has_bottom || !usi_rec_same(recs[1], b->bottom)) && !bottom_used(b, y, x)) {
    b->bottom = recs[1];
    b->bottom.next = -1;
    b->has_bottom = 1;
  }
  if (n == 2 && usi_rec_same(recs[1], b->bottom) && b->has_bottom) {
    r.listed &= ~bit;
    chain_release(s, old);
    return;
  }
  r.listed |= bit;
  // A list of one record needs no rests: a tile without them reads -1.
  if (n == 1 && !b->rests) {
    chain_release(s, old);
    return;
  }
  if (!b->rests && !usi_tile_rests(b)) {
    msg_status(msg_text(18, 3));
    sys_exit(1);
  }
  // The old records first, in their order; the pool may move on an
  // allocation, so only indexes are held.
  int32_t* const rest = &b->rests[y * USI_BLOC_SIZE + x];
  int32_t prev = -1;
  int32_t cur = old;
  // Bounds the walk by the size of the pool, so a chain that loops cannot be followed forever.
  int32_t steps = 0;
  // Old records are reused first. Storing three records over the chain 7, 4, 9 writes the second
  // into 7 and the third into 4, then 9 is released at the end. The next index is read before the
  // copy, which overwrites it.
  for (int k = 1; k < n; k++) {
    int32_t at;
    if (cur >= 0 && cur < s->rec_count && steps++ < s->rec_count) {
      at = cur;
      cur = s->recs[cur].next;
      if (prev < 0)
        *rest = at;
      else
        s->recs[prev].next = at;
    } else {
      cur = -1;
      usi_rec_alloc(s, prev < 0 ? rest : &s->recs[prev].next);
      // Read back through the pool's present address, as the allocation may have moved it.
      at = prev < 0 ? *rest : s->recs[prev].next;
    }
    RECORD& q = s->recs[at];
    q = recs[k];
    q.next = -1;
    prev = at;
  }
  if (prev < 0) *rest = -1;
  if (cur >= 0) chain_release(s, cur);
}

// Turns lists of one record into empty pixels and lists of three into their first and last, so
// that records pair up as top and bottom of material. Longer lists are left alone. The depth
// ranges of the tile and its active rows are found anew on the way.
void usi_bloc_tidy(BRUT3D* s, BLOC* b) {
  b->zmin = USI_Z_EMPTY_MIN;
  b->zmax = USI_Z_EMPTY_MAX;
  RECORD list[4];
  for (int y = 0; y < USI_BLOC_SIZE; y++) {
    BLOCROW& row = b->rows[y];
    if (!row.active) continue;
    row.zmin = USI_Z_EMPTY_MIN;
    row.zmax = USI_Z_EMPTY_MAX;
    // The loop runs on a copy of the bits, so emptying a pixel inside it does not disturb the
    // walk.
    for (uint32_t m = row.filled; m; m &= m - 1) {
      const int x = __builtin_ctz(m);
      if (row.depth[x] > row.zmax) row.zmax = row.depth[x];
      RECORD last;
      usi_px_last(s, b, y, x, &last);
      if (last.depth < row.zmin) row.zmin = last.depth;
      if (!usi_px_listed(row, x)) continue;
      const int n = usi_px_records(s, b, y, x, list, 4);
      if (n == 1) {
        usi_px_store(s, b, y, x, list, 0);
      } else if (n == 3) {
        list[1] = list[2];
        usi_px_store(s, b, y, x, list, 2);
      }
    }
    if (row.zmin < b->zmin) b->zmin = row.zmin;
    if (row.zmax > b->zmax) b->zmax = row.zmax;
  }
  // The tool tile is rasterised anew for every tile and never cut.
  if (s == &usi_tool_stock) return;
  // Done once all lists are settled, since the loop above can change second records and the
  // bottom. Inactive rows are included and get low_known 0.
  for (BLOCROW& row : b->rows) usi_row_lows(s, b, &row);
  b->low_epoch = usi_material_epoch;
}

// Relies on tile ranges already being up to date. Counting takes a second pass because the
// extremes must be final first: tiles with zmin 2, 2 and 5 give zmin 2 and a count of 2. Without
// active tiles the range stays empty and the counts zero.
void usi_stock_zrange(BRUT3D* s) {
  s->zmin = USI_Z_EMPTY_MIN;
  s->zmax = USI_Z_EMPTY_MAX;
  s->zmin_tiles = s->zmax_tiles = 0;
  int n = s->tiles ? s->columns * s->rows : 0;
  for (int k = 0; k < n; k++) {
    const BLOC& b = s->tiles[k];
    if (!b.active) continue;
    if (b.zmin < s->zmin) s->zmin = b.zmin;
    if (b.zmax > s->zmax) s->zmax = b.zmax;
  }
  for (int k = 0; k < n; k++) {
    const BLOC& b = s->tiles[k];
    if (!b.active) continue;
    if (b.zmin == s->zmin) s->zmin_tiles++;
    if (b.zmax == s->zmax) s->zmax_tiles++;
  }
}

void usi_stock_tidy(BRUT3D* s) {
  if (s->state == 0) return;
  int n = s->tiles ? s->columns * s->rows : 0;
  for (int k = 0; k < n; k++)
    if (s->tiles[k].active) usi_bloc_tidy(s, &s->tiles[k]);
  usi_stock_zrange(s);
}

// Adds up the lengths of material between paired records, each pixel being one unit square, then
// divides by the cube of the scale to leave dexel units. At scale 2 a single pixel from 8 down to
// 0 gives 8 / 8 = 1. A last record without a partner adds nothing, and a scale of zero gives 0.
double usi_stock_volume(const BRUT3D* s) {
  int n = s->tiles ? s->columns * s->rows : 0;
  double sum = 0.0;
  std::vector<RECORD> list;
  for (int k = 0; k < n; k++) {
    const BLOC& b = s->tiles[k];
    if (!b.active) continue;
    for (int y = 0; y < USI_BLOC_SIZE; y++) {
      const BLOCROW& row = b.rows[y];
      if (!row.active) continue;
      for (uint32_t m = row.filled; m; m &= m - 1) {
        const int x = __builtin_ctz(m);
        if (!usi_px_listed(row, x)) {
          sum += static_cast<double>(row.depth[x]) - b.bottom.depth;
          continue;
        }
        usi_px_list(s, &b, y, x, list);
        for (size_t i = 0; i + 1 < list.size(); i += 2)
          sum += static_cast<double>(list[i].depth) - list[i + 1].depth;
      }
    }
  }
  double sc = s->view.scale;
  return sc != 0.0 ? sum / (sc * sc * sc) : 0.0;
}
