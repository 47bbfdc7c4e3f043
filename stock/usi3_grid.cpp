// The grid's records, their arrays, the build from a model and the marking
// of the outside.
#include "stock/usi3_grid.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/msg_own.h"
#include "base/sys_exit.h"
#include "base/util_mem.h"
#include "base/util_mem_large.h"
#include "view/draw_area.h"
#include "geometry/elem_slot.h"
#include "geometry/solid.h"
#include "stock/usi3_grid_check.h"
#include "stock/usi_stock.h"
#include "stock/usi_stock_create.h"
#include "base/ui_hooks.h"
#include "base/usi_hooks.h"

long usi3_alloc_fail_after = -1;

namespace {

USI3GRID g_grids[ELEM_SLOT_COUNT];
bool g_grids_ready = false;

void grids_ready() {
  if (g_grids_ready) return;
  for (USI3GRID& g : g_grids) usi3_grid_reset(&g);
  g_grids_ready = true;
}

void* grid_realloc(void* p, size_t bytes) {
  if (usi3_alloc_fail_after == 0) {
    usi3_alloc_fail_after = -1;
    return nullptr;
  }
  if (usi3_alloc_fail_after > 0) usi3_alloc_fail_after--;
  return util_realloc(p, bytes);
}

// A cell's first array of megabytes, sized up front from the model, on
// huge pages (util_malloc_large): a fifth of a cold build went to faults.
void* grid_alloc_large(size_t bytes) {
  if (usi3_alloc_fail_after == 0) {
    usi3_alloc_fail_after = -1;
    return nullptr;
  }
  if (usi3_alloc_fail_after > 0) usi3_alloc_fail_after--;
  return util_malloc_large(bytes);
}

// The next capacity of an array: the first one, then steps of at least
// `step` and of half the array, so that a cell of many thousand pieces is
// not copied over again every step. 0 when it would not fit.
size_t next_capacity(size_t cap, size_t first, size_t step, size_t record, size_t most) {
  if (cap == 0) return first;
  size_t grow = cap / 2 > step ? cap / 2 : step;
  if (cap > most - grow) return cap < most ? most : 0;
  size_t n = cap + grow;
  return n > SIZE_MAX / record ? 0 : n;
}

// Whether the block lies in the grid's arena (any grid's, when none is
// given): such a block is never freed or reallocated by itself.
bool in_arena(const USI3GRID* g, const void* p) {
  auto holds = [p](const USI3GRID& h) {
    const unsigned char* q = static_cast<const unsigned char*>(p);
    return h.arena && q >= h.arena && q < h.arena + h.arena_bytes;
  };
  if (!p) return false;
  if (g) return holds(*g);
  for (const USI3GRID& h : g_grids)
    if (holds(h)) return true;
  return false;
}

// A cell's array grown to `bytes` from `used` bytes: out of the arena by a
// copy, else reallocated. Null (the array unchanged) on failure.
void* grow_array(const USI3GRID* g, void* p, size_t used, size_t bytes) {
  if (!in_arena(g, p)) return grid_realloc(p, bytes);
  void* q = grid_realloc(nullptr, bytes);
  if (q) std::memcpy(q, p, used);
  return q;
}

void free_array(const USI3GRID* g, void* p) {
  if (!in_arena(g, p)) util_free(p);
}

void add_bytes(USI3GRID* g, size_t added) {
  if (g) g->bytes += added;
}

void take_bytes(USI3GRID* g, size_t removed) {
  if (g) g->bytes = g->bytes > removed ? g->bytes - removed : 0;
}

constexpr size_t kPointMost = INT32_MAX;   // point indexes are 32-bit in facets

// usi_snap_point with integer conversions in place of the rounding calls:
// the same result for every coordinate below 2^52 / 1000 (the others go
// through it), on the path that snaps every point of a model twice.
void snap(double p[3]) {
  for (int i = 0; i < 3; i++) {
    double q = p[i] * 1000.0;
    if (!(std::fabs(q) < 4.5e15)) {
      usi_snap_point(p);
      return;
    }
  }
  for (int i = 0; i < 3; i++) {
    double q = p[i] * 1000.0;
    double r = static_cast<double>(static_cast<int64_t>(q + (q >= 0 ? 0.5 : -0.5)));
    p[i] = (std::fabs(q - r) < 1e-6 ? r : static_cast<double>(static_cast<int64_t>(q))) / 1000.0;
  }
}

}  // namespace

USI3GRID* usi3_grid_get(int slot) {
  if (slot < 0 || slot >= ELEM_SLOT_COUNT) return nullptr;
  grids_ready();
  return &g_grids[slot];
}

int usi3_grid_exists(int slot) {
  USI3GRID* g = usi3_grid_get(slot);
  return g && g->state != 0 ? 1 : 0;
}

void usi3_grid_reset(USI3GRID* g) {
  g->state = 0;
  g->slot = 0;
  g->ident = USI_IDENT_STOCK;
  for (int a = 0; a < 3; a++) {
    g->min[a] = 100000.0;
    g->max[a] = -100000.0;
    g->size[a] = USI3_CELL_SIZE;
    g->n[a] = 0;
  }
  g->cell_count = 0;
  g->cells = nullptr;
  g->bytes = 0;
  g->arena = nullptr;
  g->arena_bytes = 0;
}

void usi3_grid_free(USI3GRID* g) {
  if (!g) return;
  if (g->cells)
    for (size_t i = 0; i < g->cell_count; i++) usi3_cell_free(nullptr, &g->cells[i]);
  util_free(g->cells);
  util_free(g->arena);
  usi3_grid_reset(g);
}

void usi3_cell_init(USI3CELL* c, const double* min, const double* max) {
  c->material = 0;
  for (int a = 0; a < 3; a++) {
    c->min[a] = min ? min[a] : 100000.0;
    c->max[a] = max ? max[a] : -100000.0;
  }
  c->point_count = c->point_capacity = 0;
  c->points = nullptr;
  c->free = USI3FREEPNT{0, 0, nullptr};
  c->facet_count = c->facet_capacity = 0;
  c->facets = nullptr;
}

void usi3_cell_free(USI3GRID* g, USI3CELL* c) {
  take_bytes(g, c->point_capacity * sizeof(USI3PNT) + c->facet_capacity * sizeof(USI3FCT) +
                    c->free.capacity * sizeof(int32_t));
  bool facets = c->facets != nullptr;
  free_array(g, c->points);
  free_array(g, c->facets);
  util_free(c->free.index);
  usi3_cell_init(c, c->min, c->max);
  if (g && facets) usi_alloc_show(g->bytes);
}

int32_t usi3_pnt_alloc(USI3GRID* g, USI3CELL* c, const double p[3], const float n[3],
                       uint8_t use) {
  int32_t i;
  if (c->free.count > 0) {
    i = c->free.index[--c->free.count];
  } else {
    if (c->point_count >= c->point_capacity) {
      size_t cap = next_capacity(c->point_capacity, USI3_PNT_FIRST, USI3_PNT_STEP,
                                 sizeof(USI3PNT), kPointMost);
      void* q = cap ? grow_array(g, c->points, c->point_count * sizeof(USI3PNT),
                                 cap * sizeof(USI3PNT))
                    : nullptr;
      if (!q) {
        msg_status(msg_text(19, 4));
        sys_exit(1);
      }
      add_bytes(g, (cap - c->point_capacity) * sizeof(USI3PNT));
      c->points = static_cast<USI3PNT*>(q);
      c->point_capacity = cap;
    }
    i = static_cast<int32_t>(c->point_count++);
  }
  USI3PNT& pt = c->points[i];
  pt.x = p[0];
  pt.y = p[1];
  pt.z = p[2];
  pt.normal[0] = n[0];
  pt.normal[1] = n[1];
  pt.normal[2] = n[2];
  pt.use_count = use;
  return i;
}

void usi3_pnt_release(USI3GRID* g, USI3CELL* c, int32_t i) {
  if (i < 0 || static_cast<size_t>(i) >= c->point_count) return;
  USI3PNT& pt = c->points[i];
  if (pt.use_count > 1) {
    pt.use_count--;
    return;
  }
  pt.use_count = 0;
  USI3FREEPNT& f = c->free;
  if (f.count >= f.capacity) {
    size_t cap = next_capacity(f.capacity, USI3_FREE_STEP, USI3_FREE_STEP, sizeof(int32_t),
                               kPointMost);
    void* q = cap ? grid_realloc(f.index, cap * sizeof(int32_t)) : nullptr;
    if (!q) {
      // The point is only lost for reuse.
      take_bytes(g, f.capacity * sizeof(int32_t));
      util_free(f.index);
      f = USI3FREEPNT{0, 0, nullptr};
      msg_status(msg_text(19, 6));
      return;
    }
    add_bytes(g, (cap - f.capacity) * sizeof(int32_t));
    f.index = static_cast<int32_t*>(q);
    f.capacity = cap;
  }
  f.index[f.count++] = i;
}

int32_t usi3_fct_alloc(USI3GRID* g, USI3CELL* c) {
  if (c->facet_count >= c->facet_capacity) {
    size_t cap = next_capacity(c->facet_capacity, USI3_FCT_FIRST, USI3_FCT_STEP, sizeof(USI3FCT),
                               kPointMost);
    void* q = cap ? grow_array(g, c->facets, c->facet_count * sizeof(USI3FCT),
                               cap * sizeof(USI3FCT))
                  : nullptr;
    if (!q) {
      // The cell keeps its previous array, still usable for what it holds.
      msg_status(msg_text(19, 5));
      return -1;
    }
    add_bytes(g, (cap - c->facet_capacity) * sizeof(USI3FCT));
    c->facets = static_cast<USI3FCT*>(q);
    c->facet_capacity = cap;
    if (g) usi_alloc_show(g->bytes);
  }
  c->material = 1;
  return static_cast<int32_t>(c->facet_count++);
}

void usi3_facet_create(USI3GRID* g, USI3CELL* c, const USI3FCT* templ) {
  USI3FCT t = *templ;
  int r = usi_facet_plane(c->points, &t);
  if (r < 0) {
    if (t.vertices[3] < 0) return;
    t.vertices[0] = t.vertices[1];
    t.vertices[1] = t.vertices[2];
    t.vertices[2] = t.vertices[3];
    t.vertices[3] = -1;
    if (usi_facet_plane(c->points, &t) < 0) return;
  } else if (r == 1) {
    USI3FCT a = t;
    a.vertices[1] = t.vertices[3];
    a.vertices[2] = t.vertices[2];
    a.vertices[3] = -1;
    usi3_facet_create(g, c, &a);
    t.vertices[3] = -1;
  }
  int32_t i = usi3_fct_alloc(g, c);
  if (i < 0) return;
  USI3FCT& f = c->facets[i];
  f = t;
  int n = f.vertices[3] < 0 ? 3 : 4;
  for (int k = 0; k < n; k++) {
    uint8_t& u = c->points[f.vertices[k]].use_count;
    // Saturated: a count that wrapped to 0 would free a point still used.
    if (u < 255) u++;
  }
  usi_facet_centre(c->points, &f);
}

namespace {

// Coordinates below this stay where they are when snapped again: x / 1000
// times 1000 is within 1e-6 of x for every whole x below 1e9.
constexpr double kSnapFixed = 1e6;

// usi3_facet_clip_cell; `snapped`: the points are on the 0.001 grid already,
// so that a piece wholly inside a cell of coordinates below kSnapFixed is
// stored as it is, without copying or snapping it again.
void clip_cell(USI3GRID* g, USI3CELL* c, const USI3FCT* templ, int n, const double (*points)[3],
               const float (*normals)[3], bool snapped) {
  // Six planes add at most six vertices.
  constexpr int kMost = 64;
  if (n < 3 || n > kMost - 6) return;
  // A piece wholly inside the box passes the six planes unchanged.
  bool inside = true;
  for (int k = 0; k < n && inside; k++)
    for (int a = 0; a < 3; a++)
      if (!(points[k][a] >= c->min[a] - 1e-8 && points[k][a] <= c->max[a] + 1e-8)) inside = false;
  int32_t idx[kMost];
  int m = n;
  if (inside && snapped && c->min[0] > -kSnapFixed && c->min[1] > -kSnapFixed &&
      c->min[2] > -kSnapFixed && c->max[0] < kSnapFixed && c->max[1] < kSnapFixed &&
      c->max[2] < kSnapFixed) {
    for (int k = 0; k < n; k++) idx[k] = usi3_pnt_alloc(g, c, points[k], normals[k], 0);
  } else {
    double pa[kMost][3], pb[kMost][3];
    float na[kMost][3], nb[kMost][3];
    std::memcpy(pa, points, sizeof(double[3]) * n);
    std::memcpy(na, normals, sizeof(float[3]) * n);
    double(*in)[3] = pa, (*out)[3] = pb;
    float(*nin)[3] = na, (*nout)[3] = nb;
    for (int plane = 0; plane < 6 && m > 0 && !inside; plane++) {
      int axis = plane / 2, side = plane % 2 ? 1 : -1;
      double value = side < 0 ? c->min[axis] : c->max[axis];
      m = usi3_clip_plane(m, in, nin, out, nout, axis, side, value);
      std::swap(in, out);
      std::swap(nin, nout);
    }
    if (m < 3) return;
    for (int k = 0; k < m; k++) {
      snap(in[k]);
      idx[k] = usi3_pnt_alloc(g, c, in[k], nin[k], 0);
    }
  }
  USI3FCT t = *templ;
  int k = 1;
  for (; k + 2 < m; k += 2) {
    t.vertices[0] = idx[0];
    t.vertices[1] = idx[k];
    t.vertices[2] = idx[k + 1];
    t.vertices[3] = idx[k + 2];
    usi3_facet_create(g, c, &t);
  }
  if (k + 2 == m) {
    t.vertices[0] = idx[0];
    t.vertices[1] = idx[m - 2];
    t.vertices[2] = idx[m - 1];
    t.vertices[3] = -1;
    usi3_facet_create(g, c, &t);
  }
  for (int j = 0; j < m; j++)
    if (c->points[idx[j]].use_count == 0) usi3_pnt_release(g, c, idx[j]);
}

}  // namespace

void usi3_facet_clip_cell(USI3GRID* g, USI3CELL* c, const USI3FCT* templ, int n,
                          const double (*points)[3], const float (*normals)[3]) {
  clip_cell(g, c, templ, n, points, normals, false);
}

namespace {

// The cells of a facet's bounding box, per axis.
void cell_range(const USI3GRID* g, int n, const double (*points)[3], int lo[3], int hi[3]) {
  for (int a = 0; a < 3; a++) {
    double mn = points[0][a], mx = points[0][a];
    for (int k = 1; k < n; k++) {
      if (points[k][a] < mn) mn = points[k][a];
      if (points[k][a] > mx) mx = points[k][a];
    }
    auto index = [&](double v) {
      // As trunc((v - min) / size), lowered to n - 1.
      double i = std::trunc((v - g->min[a]) / g->size[a]);
      if (!(i >= 0)) return 0;   // below the grid, or not a number
      return i >= g->n[a] - 1 ? g->n[a] - 1 : static_cast<int>(i);
    };
    lo[a] = index(mn);
    hi[a] = index(mx);
  }
}

// The next `bytes` of the grid's arena, counted as an allocation (for the
// tests of failures); a block of its own when there is no arena.
void* arena_take(USI3GRID* g, size_t* used, size_t bytes) {
  if (!g->arena) return grid_alloc_large(bytes);
  if (usi3_alloc_fail_after == 0) {
    usi3_alloc_fail_after = -1;
    return nullptr;
  }
  if (usi3_alloc_fail_after > 0) usi3_alloc_fail_after--;
  void* p = g->arena + *used;
  *used += bytes;
  return p;
}

bool reserves_facets(size_t facets) { return facets > USI3_FCT_STEP && facets < kPointMost; }
bool reserves_points(size_t facets, size_t points) {
  return facets > USI3_FCT_STEP && points > 0 && points < kPointMost;
}

// The room the model's facets will take in each cell of a grid of this
// shape (its min, size and n), from their snapped points: a facet across
// cells leaves a fan of up to n + 6 points in each.
struct CellCount {
  USI3GRID shape{};
  std::vector<size_t> facets, points;
  void start(const double min[3], const double max[3], const double n[3], size_t cells) {
    for (int a = 0; a < 3; a++) {
      shape.min[a] = min[a];
      shape.max[a] = max[a];
      shape.n[a] = static_cast<int32_t>(n[a]);
      shape.size[a] = (max[a] - min[a]) / n[a];
    }
    facets.assign(cells, 0);
    points.assign(cells, 0);
  }
  void add(int count, const double (*p)[3]) {
    int lo[3], hi[3];
    cell_range(&shape, count, p, lo, hi);
    bool across = lo[0] != hi[0] || lo[1] != hi[1] || lo[2] != hi[2];
    const size_t nx = static_cast<size_t>(shape.n[0]), ny = static_cast<size_t>(shape.n[1]);
    for (int iz = lo[2]; iz <= hi[2]; iz++)
      for (int iy = lo[1]; iy <= hi[1]; iy++)
        for (int ix = lo[0]; ix <= hi[0]; ix++) {
          size_t ci = (iz * ny + iy) * nx + ix;
          facets[ci] += across ? (count + 6) / 2 : 1;
          points[ci] += across ? count + 6 : count;
        }
  }
};

// The grid's cells per axis for a snapped box, and their count; 0 when the
// box is flat on an axis.
double grid_cells(const double lo[3], const double hi[3], double n[3]) {
  double cells = 1;
  for (int a = 0; a < 3; a++) {
    if (!(hi[a] > lo[a])) return 0;
    n[a] = std::trunc((hi[a] - lo[a]) / USI3_CELL_SIZE) + 1;
    cells *= n[a];
  }
  return cells;
}

// Room for what the model will put in a cell, so that its arrays do not
// grow by copying a step at a time; without it they simply grow. From the
// arena, points at `points_used` and facets at `facets_used`.
void reserve_cell(USI3GRID* g, USI3CELL* c, size_t facets, size_t points, size_t* facets_used,
                  size_t* points_used) {
  if (facets > c->facet_capacity && facets < kPointMost) {
    void* q = c->facets ? grid_realloc(c->facets, facets * sizeof(USI3FCT))
                        : arena_take(g, facets_used, facets * sizeof(USI3FCT));
    if (q) {
      add_bytes(g, (facets - c->facet_capacity) * sizeof(USI3FCT));
      c->facets = static_cast<USI3FCT*>(q);
      c->facet_capacity = facets;
    }
  }
  if (points > c->point_capacity && points < kPointMost) {
    void* q = c->points ? grid_realloc(c->points, points * sizeof(USI3PNT))
                        : arena_take(g, points_used, points * sizeof(USI3PNT));
    if (q) {
      add_bytes(g, (points - c->point_capacity) * sizeof(USI3PNT));
      c->points = static_cast<USI3PNT*>(q);
      c->point_capacity = points;
    }
  }
}

}  // namespace

namespace {

void add_facet(USI3GRID* g, const USI3FCT* templ, int n, const double (*points)[3],
               const float (*normals)[3], bool snapped) {
  if (!g->cells || n < 3) return;
  int lo[3], hi[3];
  cell_range(g, n, points, lo, hi);
  const size_t nx = static_cast<size_t>(g->n[0]), ny = static_cast<size_t>(g->n[1]);
  for (int iz = lo[2]; iz <= hi[2]; iz++)
    for (int iy = lo[1]; iy <= hi[1]; iy++)
      for (int ix = lo[0]; ix <= hi[0]; ix++)
        clip_cell(g, &g->cells[(iz * ny + iy) * nx + ix], templ, n, points, normals, snapped);
}

}  // namespace

void usi3_grid_add_facet(USI3GRID* g, const USI3FCT* templ, int n, const double (*points)[3],
                         const float (*normals)[3]) {
  add_facet(g, templ, n, points, normals, false);
}

void usi3_grid_mark_outside(USI3GRID* g) {
  if (!g->cells) return;
  const int nx = g->n[0], ny = g->n[1], nz = g->n[2];
  for (size_t i = 0; i < g->cell_count; i++) {
    USI3CELL* c = &g->cells[i];
    if (c->facet_count) continue;
    usi3_cell_free(g, c);
    c->material = 1;
  }
  auto at = [&](int ix, int iy, int iz) -> USI3CELL& {
    return g->cells[(static_cast<size_t>(iz) * ny + iy) * nx + ix];
  };
  // From each border inward, up to the first cell holding facets.
  auto row = [&](int count, auto cell) {
    for (int i = 0; i < count && !cell(i).facet_count; i++) cell(i).material = 0;
    for (int i = count - 1; i >= 0 && !cell(i).facet_count; i--) cell(i).material = 0;
  };
  for (int iz = 0; iz < nz; iz++)
    for (int iy = 0; iy < ny; iy++)
      row(nx, [&](int i) -> USI3CELL& { return at(i, iy, iz); });
  for (int iz = 0; iz < nz; iz++)
    for (int ix = 0; ix < nx; ix++)
      row(ny, [&](int i) -> USI3CELL& { return at(ix, i, iz); });
  for (int ix = 0; ix < nx; ix++)
    for (int iy = 0; iy < ny; iy++)
      row(nz, [&](int i) -> USI3CELL& { return at(ix, iy, i); });
}

int usi3_grid_build(int slot, const ECRAN* view, const int dims[2], int resolution) {
  ELEMENT* e = elem_slot(slot);
  USI3GRID* g = usi3_grid_get(slot);
  BRUT3D* stock = usi_stock_get(slot);
  if (slot < 0 || !e || !g || !stock || !view) return 1;
  // The room of each cell is counted during the check, in the same pass
  // over the model, on the grid of the solid's box; it serves when the box
  // of the facets checked turns out the same (it does unless some are
  // hidden), else the facets are counted again.
  CellCount pre;
  double pre_lo[3], pre_hi[3], pre_n[3];
  for (int a = 0; a < 3; a++) {
    pre_lo[a] = e->solid.bounds_min[a];
    pre_hi[a] = e->solid.bounds_max[a];
  }
  usi_snap_point(pre_lo);
  usi_snap_point(pre_hi);
  double pre_cells = grid_cells(pre_lo, pre_hi, pre_n);
  bool fused = pre_cells >= 1 && pre_cells <= static_cast<double>(USI3_CELL_MOST);
  for (int a = 0; a < 3; a++)
    fused = fused && pre_lo[a] > -kSnapFixed && pre_hi[a] < kSnapFixed;
  if (fused) pre.start(pre_lo, pre_hi, pre_n, static_cast<size_t>(pre_cells));
  USI3_FACET_VISIT visit = [](void* data, int count, const double (*p)[3]) {
    static_cast<CellCount*>(data)->add(count, p);
  };
  USI3_MODEL_CHECK chk;
  if (usi3_model_check_report(e, &chk, fused ? visit : nullptr, &pre) != USI3_MODEL_OK) return 1;
  // The box and the cell count are known before anything is freed: a grid
  // refused leaves the slot as it was.
  double lo[3] = {chk.min[0], chk.min[1], chk.min[2]}, hi[3] = {chk.max[0], chk.max[1], chk.max[2]};
  usi_snap_point(lo);
  usi_snap_point(hi);
  double n[3];
  double cells = grid_cells(lo, hi, n);
  if (cells == 0) {
    msg_status(msg_own("usi.model_empty"));
    return 1;
  }
  for (int a = 0; a < 3; a++) fused = fused && lo[a] == pre_lo[a] && hi[a] == pre_hi[a];
  if (!(cells <= static_cast<double>(USI3_CELL_MOST))) {
    msg_status(msg_text(19, 2));
    return 1;
  }
  if (usi_stock_setup_view(&e->solid, stock, view, dims, resolution)) return 1;
  usi3_grid_free(g);
  g->state = 1;
  g->slot = slot;
  for (int a = 0; a < 3; a++) {
    g->min[a] = lo[a];
    g->max[a] = hi[a];
    g->n[a] = static_cast<int32_t>(n[a]);
    g->size[a] = (hi[a] - lo[a]) / n[a];
  }
  g->cell_count = static_cast<size_t>(cells);
  g->cells = static_cast<USI3CELL*>(grid_realloc(nullptr, g->cell_count * sizeof(USI3CELL)));
  if (!g->cells) {
    g->state = 0;
    g->cell_count = 0;
    msg_status(msg_text(19, 2));
    return 1;
  }
  g->bytes = g->cell_count * sizeof(USI3CELL);
  for (int iz = 0; iz < g->n[2]; iz++)
    for (int iy = 0; iy < g->n[1]; iy++)
      for (int ix = 0; ix < g->n[0]; ix++) {
        const int i3[3] = {ix, iy, iz};
        double cmin[3], cmax[3];
        for (int a = 0; a < 3; a++) {
          cmin[a] = g->min[a] + i3[a] * g->size[a];
          cmax[a] = g->min[a] + (i3[a] + 1) * g->size[a];
        }
        usi_snap_point(cmin);
        usi_snap_point(cmax);
        usi3_cell_init(&g->cells[(static_cast<size_t>(iz) * g->n[1] + iy) * g->n[0] + ix], cmin,
                       cmax);
      }
  draw_cursor(1);
  ui_flush_events();
  USI3FCT t{};
  t.kind = USI_IDENT_STOCK;
  t.colour = static_cast<uint8_t>(slot);
  t.flag = 0;
  t.vertices[3] = -1;
  const SOLID* s = &e->solid;
  auto snapped = [&](const FACETTE& f, double p[4][3]) {
    for (int k = 0; k < f.count; k++) {
      for (int a = 0; a < 3; a++) p[k][a] = s->points[f.points[k]][a];
      snap(p[k]);
    }
  };
  {
    CellCount counted;
    if (!fused) {
      counted.start(g->min, g->max, n, g->cell_count);
      for (int i = 0; i < s->facet_count; i++) {
        const FACETTE& f = s->facets[i];
        if (f.count < 3 || f.count > 4 || !usi3_facet_visible(e, i)) continue;
        double p[4][3];
        snapped(f, p);
        counted.add(f.count, p);
      }
    }
    const std::vector<size_t>& facets = fused ? pre.facets : counted.facets;
    const std::vector<size_t>& points = fused ? pre.points : counted.points;
    // The reserved arrays back to back in one block: each array a block of
    // its own on huge pages would leave up to 2 MB cleared for nothing at
    // its end, and one of less than 2 MB would take its pages one by one.
    // Points first, so that a grid of one cell has them on a 2 MB boundary.
    size_t point_bytes = 0, facet_bytes = 0;
    for (size_t ci = 0; ci < g->cell_count; ci++) {
      if (reserves_points(facets[ci], points[ci])) point_bytes += points[ci] * sizeof(USI3PNT);
      if (reserves_facets(facets[ci])) facet_bytes += facets[ci] * sizeof(USI3FCT);
    }
    if (point_bytes + facet_bytes >= (size_t(2) << 20)) {
      g->arena = static_cast<unsigned char*>(util_malloc_large(point_bytes + facet_bytes));
      g->arena_bytes = g->arena ? point_bytes + facet_bytes : 0;
    }
    size_t points_used = 0, facets_used = point_bytes;
    for (size_t ci = 0; ci < g->cell_count; ci++)
      if (facets[ci] > USI3_FCT_STEP)
        reserve_cell(g, &g->cells[ci], facets[ci], points[ci], &facets_used, &points_used);
  }
  for (int i = 0; i < s->facet_count; i++) {
    const FACETTE& f = s->facets[i];
    if (f.count < 3 || f.count > 4 || !usi3_facet_visible(e, i)) continue;
    double p[4][3];
    float nv[4][3];
    for (int k = 0; k < f.count; k++) {
      // A normal that is missing or not finite only loses the lighting: the
      // facet must stay, or the model would be filled with a hole.
      bool has = f.normals[k] < static_cast<uint32_t>(s->normal_count);
      for (int a = 0; a < 3; a++) {
        p[k][a] = s->points[f.points[k]][a];
        float v = has ? s->normals[f.normals[k]][a] : 0.0f;
        nv[k][a] = std::isfinite(v) ? v : 0.0f;
      }
      snap(p[k]);
    }
    for (int a = 0; a < 3; a++) t.normal[a] = nv[0][a];
    add_facet(g, &t, f.count, p, nv, true);
  }
  usi3_grid_mark_outside(g);
  draw_cursor(2);
  return 0;
}

int usi3_grid_build_pending(int slot, const ECRAN* view, const int dims[2], int resolution) {
  if (usi3_grid_build(slot, view, dims, resolution)) return 1;
  if (usi_stock_alloc_blocs(usi_stock_get(slot), slot) == 0) usi3_grid_get(slot)->state = USI3_GRID_PENDING;
  return 0;
}
