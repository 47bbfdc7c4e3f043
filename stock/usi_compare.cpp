/*
 * Compares the current stock with one built from a model by subtracting each from the other. What
 * is left of usi_stock_plus is material the model lacks; what is left of usi_stock_minus is model
 * material the stock lacks. A run fills both, and they stay allocated for display and measuring
 * until usi_compare_end frees them. Thickness and volume can then be read from either one.
 */
#include "stock/usi_compare.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/msg_own.h"
#include "base/util_mem.h"
#include "view/draw_area.h"
#include "view/ecran_view.h"
#include "geometry/elem_slot.h"
#include "stock/usi3_grid_check.h"
#include "stock/usi_init.h"
#include "stock/usi_remove.h"
#include "stock/usi_stock.h"
#include "stock/usi_stock_create.h"
#include "base/ui_hooks.h"
#include "base/ui_progress.h"

int usi_stock_clone(const BRUT3D* src, BRUT3D* dst) {
  // Cloning a stock onto itself is refused, since freeing dst would destroy the source.
  if (!src || !dst || src == dst) return 1;
  usi_stock_free(dst);
  // State stays 0 until everything is copied, so a failure leaves dst marked as holding no stock.
  dst->state = 0;
  dst->slot = src->slot;
  dst->ident = src->ident;
  dst->resolution = src->resolution;
  dst->def_resolution = src->def_resolution;
  dst->view = src->view;
  dst->def_view = src->def_view;
  size_t tiles = src->tiles && src->columns > 0 && src->rows > 0
                     ? static_cast<size_t>(src->columns) * static_cast<size_t>(src->rows)
                     : 0;
  // With no tiles one byte is still asked for, so a null result means that memory ran out.
  dst->tiles = static_cast<BLOC*>(util_malloc(tiles ? tiles * sizeof(BLOC) : 1));
  if (!dst->tiles) {
    msg_status(msg_text(18, 1));
    return 1;
  }
  if (tiles) std::memcpy(dst->tiles, src->tiles, tiles * sizeof(BLOC));
  // Every tile's rests of its own, so that the copy's lists change apart
  // from the source's; the pointers copied with the tiles are dropped first
  // so that a failure frees only what the copy holds.
  constexpr size_t rest_bytes = sizeof(int32_t) * USI_BLOC_SIZE * USI_BLOC_SIZE;
  for (size_t k = 0; k < tiles; k++) dst->tiles[k].rests = nullptr;
  auto drop = [&] {
    for (size_t k = 0; k < tiles; k++) util_free(dst->tiles[k].rests);
    util_free(dst->tiles);
    dst->tiles = nullptr;
    msg_status(msg_text(18, 3));
  };
  for (size_t k = 0; k < tiles; k++) {
    if (!src->tiles[k].rests) continue;
    dst->tiles[k].rests = static_cast<int32_t*>(util_malloc(rest_bytes));
    if (!dst->tiles[k].rests) {
      drop();
      return 1;
    }
    std::memcpy(dst->tiles[k].rests, src->tiles[k].rests, rest_bytes);
  }
  size_t recs = src->rec_count > 0 ? static_cast<size_t>(src->rec_count) : 0;
  dst->recs = static_cast<RECORD*>(util_malloc(recs ? recs * sizeof(RECORD) : 1));
  if (!dst->recs) {
    drop();
    return 1;
  }
  if (recs) std::memcpy(dst->recs, src->recs, recs * sizeof(RECORD));
  // Records are copied whole and in order, so an index finds the same record in the copy. Capacity
  // equals the count, with an empty free stack.
  dst->rec_count = dst->rec_capacity = static_cast<int32_t>(recs);
  dst->free_count = dst->free_capacity = 0;
  dst->free_stack = nullptr;
  dst->columns = src->columns;
  dst->rows = src->rows;
  dst->width = src->width;
  dst->height = src->height;
  dst->zmin = src->zmin;
  dst->zmax = src->zmax;
  dst->zmin_tiles = src->zmin_tiles;
  dst->zmax_tiles = src->zmax_tiles;
  dst->state = 1;
  usi_material_epoch++;
  return 0;
}

// Takes b's material out of a, tile by tile; a is the stock that changes, so pass a clone to keep
// the original.
void usi_stock_subtract(BRUT3D* a, BRUT3D* b) {
  if (!a || !b || a->state == 0 || b->state == 0 || !a->tiles || !b->tiles) return;
  // Tiles are matched by index: two grids of another shape would take
  // material from the wrong place.
  if (a->columns != b->columns || a->rows != b->rows || a->width != b->width ||
      a->height != b->height) {
    msg_status(msg_own("usi.compare_grid"));
    return;
  }
  // Ranges that merely touch share nothing: with a at 0 to 10 and b at 10 to 20, 10 > 10 fails and
  // a is left as it was.
  if (!(a->zmax > b->zmin && a->zmin < b->zmax)) return;
  // A tenth of usi_tol, turned into depth units by the view scale: 0.01 at scale 50 gives 0.05.
  float tol = static_cast<float>(usi_tol * a->view.scale / 10.0);
  double volume = 0.0;
  size_t n = static_cast<size_t>(a->columns) * static_cast<size_t>(a->rows);
  for (size_t k = 0; k < n; k++) {
    ui_progress_step(static_cast<long>(k), static_cast<long>(n));
    BLOC* ta = &a->tiles[k];
    BLOC* tb = &b->tiles[k];
    if (!ta->active || !tb->active || !(ta->zmax > tb->zmin && ta->zmin < tb->zmax)) continue;
    usi_bloc_subtract(a, ta, b, tb, tol, &volume);
  }
  usi_stock_zrange(a);
}

int usi_compare_display(int i) { return i >= 0 && i < 3 ? usi_compare_flags[i] : 0; }

void usi_compare_end() {
  ui_mode(0);
  usi_stock_free(&usi_stock_minus);
  usi_stock_free(&usi_stock_plus);
}

// Returns 0 when done, 1 without a current stock, 2 when the model or its stock fails, 3 when the
// copy fails or either stock is empty.
int usi_compare_run(CN* cn, int model_slot) {
  BRUT3D* m = usi_stock_get(-1);
  if (!m || m->state == 0 || !m->tiles) {
    msg_status(msg_text(18, 5));
    return 1;
  }
  ELEMENT* e = elem_slot(model_slot);
  if (model_slot < 0 || !e || usi3_model_check_report(e, nullptr) != USI3_MODEL_OK) return 2;
  msg_status(msg_text(18, 42));
  ui_mode(4);
  // The model's stock takes the view, size and resolution of m, because the subtraction matches
  // tiles by index.
  const int dims[2] = {m->width, m->height};
  ECRAN view = m->view;
  if (usi_stock_create(cn, model_slot, &view, dims, m->resolution, 1)) {
    usi_compare_end();
    return 2;
  }
  ecran_mode(2);
  ecran_redessiner(cn, nullptr, nullptr);
  for (int& f : usi_compare_flags) f = 1;
  ui_mode(5);
  if (usi_stock_clone(m, &usi_stock_plus) || usi_stock_plus.state == 0 ||
      usi_stock_minus.state == 0) {
    usi_compare_end();
    return 3;
  }
  msg_status(msg_text(18, 44));
  draw_cursor(1);
  // This must come first, while usi_stock_minus is still the whole model. The second subtraction
  // uses m, not the already reduced plus. With m at 0 to 10 and the model at 0 to 8, plus keeps 8
  // to 10 and minus nothing.
  usi_stock_subtract(&usi_stock_plus, &usi_stock_minus);
  msg_status(msg_text(18, 45));
  usi_stock_subtract(&usi_stock_minus, m);
  draw_cursor(2);
  ecran_redessiner(cn, nullptr, nullptr);
  return 0;
}

namespace {

// usi_dexel_thickness of pixel (x, y) of tile b (the window's bounds are
// the caller's).
double px_thickness(const BRUT3D* s, const BLOC* b, int y, int x, int first) {
  // -1 marks a pixel without a thickness; the scale test also prevents a division by zero.
  if (!usi_px_filled(b->rows[y], x) || !(s->view.scale > 0)) return -1.0;
  RECORD two[2];
  const int n = usi_px_records(s, b, y, x, two, 2);
  if (n < 2) return -1.0;
  // n can exceed the two records asked for; the full list is then fetched for its last pair. With
  // exactly two, first and last interval are the same.
  if (!first && n > 2) {
    std::vector<RECORD> list;
    usi_px_list(s, b, y, x, list);
    two[0] = list[list.size() - 2];
    two[1] = list.back();
  }
  // The pair's first record is the deeper value: depths 30 and 10 at scale 4 give 5.
  return (static_cast<double>(two[0].depth) - two[1].depth) / s->view.scale;
}

}  // namespace

double usi_dexel_thickness(const BRUT3D* s, int x, int y, int first) {
  int lx, ly;
  const BLOC* b = usi_px_at(s, x, y, &lx, &ly);
  return b ? px_thickness(s, b, ly, lx, first) : -1.0;
}

// Thickness is taken from the first interval of a pixel, and those under low are skipped, while
// the volume covers the whole stock. If no pixel counts, both limits stay 0.
USI_COMPARE_MEASURE usi_compare_measure(const BRUT3D* s, double low) {
  USI_COMPARE_MEASURE out{0.0, 0.0, 0.0, 0};
  if (!s || s->state == 0 || !s->tiles) return out;
  out.volume = usi_stock_volume(s);
  size_t n = static_cast<size_t>(s->columns) * static_cast<size_t>(s->rows);
  double lo = 0, hi = 0;
  for (size_t k = 0; k < n; k++) {
    const BLOC& b = s->tiles[k];
    if (!b.active) continue;
    for (int y = 0; y < USI_BLOC_SIZE; y++) {
      if (!b.rows[y].active || b.y0 + y >= s->height) continue;
      // Clears the lowest set bit each turn: filled 10100 in binary visits x = 2, then 4. An empty
      // mask never reaches __builtin_ctz, which is undefined for 0.
      for (uint32_t m = b.rows[y].filled; m; m &= m - 1) {
        const int x = __builtin_ctz(m);
        // x grows from turn to turn, so the rest of the row lies outside the window too.
        if (b.x0 + x >= s->width) break;
        double t = px_thickness(s, &b, y, x, 1);
        // The test against 0 drops the -1 result even when low is negative.
        if (t < low || t <= 0) continue;
        if (out.pixels == 0 || t < lo) lo = t;
        if (out.pixels == 0 || t > hi) hi = t;
        out.pixels++;
      }
    }
  }
  out.thick_min = lo;
  out.thick_max = hi;
  return out;
}
