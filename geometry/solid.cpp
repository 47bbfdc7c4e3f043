/*
 * Builds and maintains the growable arrays behind a facetted solid, merges near-equal points and
 * normals through a lookup grid, and places the result in the world. A solid goes through
 * solid_init before anything else; records are then appended, each append going through one growth
 * routine that ends the program when memory runs out. The find-or-add calls search the grid first
 * and append only on a miss, and the grid catches up with plain additions at the next search.
 * Stored points stay in local coordinates, and the placement set by solid_place is applied when
 * world coordinates are asked for.
 */
#include "geometry/solid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "base/msg.h"
#include "base/sys_exit.h"
#include "base/util2_geom.h"
#include "base/util2_vec.h"
#include "base/util_mem.h"
#include "base/util_mem_large.h"
#include "geometry/col.h"
#include "geometry/colli_pair.h"
#include "base/ui_colours.h"

// Entries within 1e-4 of each other fall in the same or a neighbouring cell.
struct SOLID_HASH {
  // Each list is in increasing index order, since entries are hashed in table order; find_in
  // relies on this to stop early.
  std::unordered_map<uint64_t, std::vector<int32_t>> cells;
  int32_t hashed = 0;  // entries 0 .. hashed-1 are in the grid
};

namespace {

// Twice the matching distance, so a match lies at most one cell away on each axis and 27 cells are
// enough.
const float kHashCell = 2e-4f;
const int kHashFrom = 64;  // below this many entries a scan is as fast

// Does not return, so the functions that add records have no failure result to check.
[[noreturn]] void fail(int index) {
  msg_trace(msg_text(13, index));
  sys_exit(1);
}

// Grows an array to hold one more record: first capacity and step as given,
// the first or the growth message on failure. A large array grows by half its
// size at least, so that building a solid of millions of facets does not copy
// it thousands of times.
void grow(void** data, int32_t* capacity, int32_t want, int32_t step, size_t size,
          int msg_first) {
  if (want <= *capacity) return;
  // Counted in 64 bits so the growth cannot overflow. With a step of 500, a capacity of 1000
  // becomes 1500, while 2000 becomes 3000 because half the size is then the larger step.
  int64_t cap = *capacity;
  while (cap < want) cap += std::max<int64_t>(step, cap / 2);
  if (cap > INT32_MAX) cap = want;
  // A first array of megabytes (a model's, reserved from its file) on huge
  // pages: it is filled whole at once.
  void* p = *data ? util_realloc(*data, (size_t)cap * size) : util_malloc_large((size_t)cap * size);
  if (!p) fail(*data ? msg_first + 1 : msg_first);
  *data = p;
  *capacity = (int32_t)cap;
}

int64_t cell_of(float v) {
  double c = std::floor((double)v / kHashCell);
  // Keeps the conversion to an integer defined for huge coordinates. Points beyond the limit share
  // a cell, which costs time but not correctness. NaN would pass both tests, so callers filter
  // with finite3.
  if (c > 1e15) c = 1e15;
  if (c < -1e15) c = -1e15;
  return (int64_t)c;
}

// Two different cells may get the same key; their lists then merge, and the distance test in
// find_in still rejects the strangers.
uint64_t key_of(int64_t i, int64_t j, int64_t k) {
  uint64_t h = (uint64_t)i * 0x9E3779B97F4A7C15ull;
  h ^= (uint64_t)j * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
  h ^= (uint64_t)k * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
  return h;
}

bool finite3(const float p[3]) {
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

float dist2(const float a[3], const float b[3]) {
  float dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

// First entry of the table within the threshold, -1 when none.
int find_in(SOLID_HASH** hash, const float (*table)[3], int32_t count, const float p[3]) {
  // A non-finite p matches no entry, as its distances come out infinite or NaN, so the find-or-add
  // calls append it as a new entry every time.
  if (count < kHashFrom || !finite3(p)) {
    for (int32_t i = 0; i < count; i++)
      if (dist2(table[i], p) < 1e-8f) return i;
    return -1;
  }
  if (!*hash) *hash = new SOLID_HASH;
  SOLID_HASH* h = *hash;
  // Hashes only what was added since the last search, whichever function added it. Entries already
  // hashed must not change in place, or their cells would no longer fit them.
  for (; h->hashed < count; h->hashed++) {
    const float* q = table[h->hashed];
    if (!finite3(q)) continue;  // never within the threshold of anything
    h->cells[key_of(cell_of(q[0]), cell_of(q[1]), cell_of(q[2]))].push_back(h->hashed);
  }
  int64_t ci = cell_of(p[0]), cj = cell_of(p[1]), ck = cell_of(p[2]);
  int best = -1;
  for (int64_t i = ci - 1; i <= ci + 1; i++)
    for (int64_t j = cj - 1; j <= cj + 1; j++)
      for (int64_t k = ck - 1; k <= ck + 1; k++) {
        auto it = h->cells.find(key_of(i, j, k));
        if (it == h->cells.end()) continue;
        for (int32_t idx : it->second) {
          // The lowest matching index over all 27 cells must win, as in the plain scan, so a list
          // is left once it cannot improve on the best.
          if (best >= 0 && idx >= best) break;  // lists hold increasing indexes
          if (dist2(table[idx], p) < 1e-8f) {
            best = idx;
            break;
          }
        }
      }
  return best;
}

void drop_hashes(SOLID* s) {
  delete s->point_hash;
  delete s->normal_hash;
  s->point_hash = s->normal_hash = nullptr;
}

}  // namespace

// Reads nothing from s, so raw memory will do; on a solid that still owns arrays, their pointers
// would be lost.
void solid_init(SOLID* s) {
  for (int k = 0; k < 3; k++) s->world_origin[k] = s->local_offset[k] = 0.0f;
  util2_mident(s->world_rotation);
  util2_mident(s->local_rotation);
  s->bounds_min[0] = s->bounds_min[1] = -100.0f;
  s->bounds_min[2] = 0.0f;
  s->bounds_max[0] = s->bounds_max[1] = s->bounds_max[2] = 100.0f;
  s->wire_count = s->wire_capacity = 0;
  s->wires = nullptr;
  s->facet_count = s->facet_capacity = 0;
  s->facets = nullptr;
  s->point_count = s->point_capacity = 0;
  s->points = nullptr;
  s->normal_count = s->normal_capacity = 0;
  s->normals = nullptr;
  s->cell_count = s->cell_capacity = 0;
  s->cells = nullptr;
  s->traversal_count = 0;
  s->traversal = nullptr;
  s->colour = (uint32_t)ui_colours.workpiece;
  s->display_mode = -1;
  s->point_hash = s->normal_hash = nullptr;
}

void solid_free(SOLID* s) {
  colli_pair_reset();
  util_free(s->wires);
  util_free(s->facets);
  util_free(s->points);
  util_free(s->normals);
  util_free(s->traversal);
  // Each cell owns its facet list, so the lists go before the array that holds them.
  for (int32_t i = 0; s->cells && i < s->cell_count; i++) util_free(s->cells[i].facets);
  util_free(s->cells);
  drop_hashes(s);
  // Resets placement, colour and display mode too, so a caller refilling the solid must set them
  // again.
  solid_init(s);
}

void solid_shrink(SOLID* s) {
  auto trim = [](void** data, int32_t count, int32_t* capacity, size_t size) {
    if (!*data) return;
    // An empty array is released outright, because reallocating to size zero has no dependable
    // result.
    if (count == 0) {
      util_free(*data);
      *data = nullptr;
      *capacity = 0;
      return;
    }
    void* p = util_realloc(*data, (size_t)count * size);
    if (p) *data = p;  // a block that cannot shrink stays as it was
    *capacity = count;
  };
  trim((void**)&s->wires, s->wire_count, &s->wire_capacity, sizeof(FILAIRE));
  trim((void**)&s->facets, s->facet_count, &s->facet_capacity, sizeof(FACETTE));
  trim((void**)&s->points, s->point_count, &s->point_capacity, sizeof(float[3]));
  trim((void**)&s->normals, s->normal_count, &s->normal_capacity, sizeof(float[3]));
}

void solid_reserve(SOLID* s, int facets, int points, int normals) {
  if (facets > 0)
    grow((void**)&s->facets, &s->facet_capacity, s->facet_count + facets, 100,
         sizeof(FACETTE), 5);
  if (points > 0)
    grow((void**)&s->points, &s->point_capacity, s->point_count + points, 500,
         sizeof(float[3]), 9);
  if (normals > 0)
    grow((void**)&s->normals, &s->normal_capacity, s->normal_count + normals,
         500, sizeof(float[3]), 11);
}

FILAIRE* solid_add_wire(SOLID* s, uint8_t code) {
  grow((void**)&s->wires, &s->wire_capacity, s->wire_count + 1, 500,
       sizeof(FILAIRE), 7);
  // The address is taken after growing, since growth may move the array.
  FILAIRE* w = &s->wires[s->wire_count++];
  w->code = code;
  w->colour = (uint16_t)s->colour;
  w->index = 0;
  return w;
}

FACETTE* solid_add_facet(SOLID* s, uint8_t count, int32_t entity) {
  grow((void**)&s->facets, &s->facet_capacity, s->facet_count + 1, 100,
       sizeof(FACETTE), 5);
  FACETTE* f = &s->facets[s->facet_count++];
  // Point and normal indexes start at 0, a valid-looking index, so the caller must fill in every
  // vertex it counts.
  std::memset(f, 0, sizeof *f);
  f->count = count;
  f->colour = (uint16_t)s->colour;
  f->entity = entity;
  return f;
}

namespace {

// The point and normal tables grow alike: 500 first, then by 500.
int append3(float (**table)[3], int32_t* count, int32_t* capacity, const float v[3], int msg) {
  // v must not point into this same table, because growing may move the block before v is read.
  grow((void**)table, capacity, *count + 1, 500, sizeof(float[3]), msg);
  float* q = (*table)[*count];
  q[0] = v[0], q[1] = v[1], q[2] = v[2];
  return (*count)++;
}

}  // namespace

int solid_add_point(SOLID* s, const float p[3]) {
  return append3(&s->points, &s->point_count, &s->point_capacity, p, 9);
}

int solid_add_point_d(SOLID* s, const double p[3]) {
  float f[3];
  util2_vd2f(p, f);
  return solid_add_point(s, f);
}

int solid_add_normal(SOLID* s, const float n[3]) {
  return append3(&s->normals, &s->normal_count, &s->normal_capacity, n, 11);
}

int solid_add_normal_d(SOLID* s, const double n[3]) {
  float f[3];
  util2_vd2f(n, f);
  return solid_add_normal(s, f);
}

int solid_find_add_point(SOLID* s, const float p[3]) {
  int i = find_in(&s->point_hash, s->points, s->point_count, p);
  return i >= 0 ? i : solid_add_point(s, p);
}

int solid_find_add_normal(SOLID* s, const float n[3]) {
  int i = find_in(&s->normal_hash, s->normals, s->normal_count, n);
  return i >= 0 ? i : solid_add_normal(s, n);
}

FACETTE* solid_facet_fix_normals(SOLID* s, FACETTE* f) {
  int n = f->count > 4 ? 4 : f->count;
  auto len2 = [s](uint32_t i) {
    // An index outside the table counts as a zero-length normal and is replaced like one.
    if (i >= (uint32_t)s->normal_count) return 0.0f;
    const float* v = s->normals[i];
    return v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
  };
  int32_t good = -1;
  for (int k = 0; k < n; k++)
    if (len2(f->normals[k]) >= 1e-8f) good = (int32_t)f->normals[k];
  bool any_bad = false;
  for (int k = 0; k < n; k++)
    if (len2(f->normals[k]) < 1e-8f) any_bad = true;
  if (!any_bad) return f;
  if (good < 0) {
    if (s->normal_count == 0) {
      // Normal 0 does not exist yet: the facet's own plane normal becomes it.
      int32_t fi = (int32_t)(f - s->facets);
      float nrm[3] = {0, 0, 0};
      if (n >= 3) {
        // Both edges start at vertex 0, giving a normal by the right-hand rule: (0,0,0), (1,0,0),
        // (0,1,0) yields (0,0,1). With fewer than three vertices a zero vector is stored.
        float a[3], b[3];
        util2_vsub(s->points[f->points[0]], s->points[f->points[1]], a);
        util2_vsub(s->points[f->points[0]], s->points[f->points[n - 1]], b);
        util2_cross(a, b, nrm);
        util2_normalize(nrm, 1e-12f);
      }
      solid_add_normal(s, nrm);
      f = &s->facets[fi];
    }
    good = 0;
  }
  for (int k = 0; k < n; k++)
    if (len2(f->normals[k]) < 1e-8f) f->normals[k] = (uint32_t)good;
  return f;
}

void solid_point_to_world(const SOLID* s, const float p[3], float out[3]) {
  float q[3];
  util2_mxv(s->world_rotation, p, q);
  util2_vadd(q, s->world_origin, out);
}

void solid_point_to_local(const SOLID* s, const float p[3], float out[3]) {
  float inv[9], d[3];
  // The inverse is worked out anew at each call, which counts in loops over many points.
  util2_minv(s->world_rotation, inv);
  util2_vsub(s->world_origin, p, d);
  util2_mxv(inv, d, out);
}

void solid_dir_to_world(const SOLID* s, const float n[3], float out[3]) {
  util2_mxv(s->world_rotation, n, out);
}

// The local placement is left untouched, so repeated calls do not accumulate. A local offset of
// (10,0,0), under a quarter turn about Z and O = (0,0,5), gives the world origin (0,10,5).
void solid_place(const float R[9], const float O[3], SOLID* s) {
  float o[3];
  if (R) {
    util2_mmul(R, s->local_rotation, s->world_rotation);
    util2_mxv(R, s->local_offset, o);
  } else {
    util2_mcopy(s->local_rotation, s->world_rotation);
    util2_vcopy(s->local_offset, o);
  }
  if (O) util2_vadd(o, O, o);
  util2_vcopy(o, s->world_origin);
}

void solid_extent(const float axes[6], const SOLID* s, float* min1, float* min2, float* max1,
                  float* max2) {
  for (int32_t i = 0; i < s->point_count; i++) {
    float p[3];
    solid_point_to_world(s, s->points[i], p);
    float a = (float)util2_dot(p, axes), b = (float)util2_dot(p, axes + 3);
    // The caller seeds the limits, and a solid without points leaves them as they were. Minimum
    // and maximum are tested independently because the first point may have to set both.
    if (a < *min1) *min1 = a;
    if (a > *max1) *max1 = a;
    if (b < *min2) *min2 = b;
    if (b > *max2) *max2 = b;
  }
}

void solid_set_colour(SOLID* s, uint32_t colour) {
  s->colour = colour;
  for (int32_t i = 0; i < s->facet_count; i++) s->facets[i].colour = (uint16_t)colour;
  for (int32_t i = 0; i < s->wire_count; i++) s->wires[i].colour = (uint16_t)colour;
}

void solid_translate(SOLID* s, const float v[3]) {
  for (int32_t i = 0; i < s->point_count; i++) util2_vadd(s->points[i], v, s->points[i]);
  // The grid's cells were keyed on the old coordinates. Normals do not change under a translation,
  // so their grid stays valid.
  delete s->point_hash;
  s->point_hash = nullptr;
}
