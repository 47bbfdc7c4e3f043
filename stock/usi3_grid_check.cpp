#include "stock/usi3_grid_check.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/msg_own.h"
#include "geometry/elem_slot.h"
#include "geometry/solid.h"

namespace {

// A coordinate on the 0.001 grid as an integer, as usi_snap_point places it.
int64_t snap_key(double c) {
  double q = c * 1000.0;
  double r = std::nearbyint(q);
  return static_cast<int64_t>(std::fabs(q - r) < 1e-6 ? r : std::trunc(q));
}

uint64_t mix(int64_t a, int64_t b, int64_t c) {
  uint64_t h = static_cast<uint64_t>(a) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<uint64_t>(b) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
  h ^= static_cast<uint64_t>(c) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
  return h ^ (h >> 29);
}

// The points of one position share one number: an open-addressed table
// from snapped positions to the first point seen there.
struct Canon {
  struct Slot {
    int64_t k[3];
    uint32_t id;
    bool used;
  };
  std::vector<Slot> table;
  std::vector<uint32_t> of_point;   // canonical number per solid point, ~0 unknown
  size_t mask = 0;
  uint32_t next = 0;

  explicit Canon(size_t points) : of_point(points, ~0u) {
    size_t cap = 1024;
    while (cap < points * 2) cap <<= 1;
    table.assign(cap, Slot{{0, 0, 0}, 0, false});
    mask = cap - 1;
  }
  uint32_t get(const SOLID* s, uint32_t p) {
    if (of_point[p] != ~0u) return of_point[p];
    const float* q = s->points[p];
    int64_t k[3] = {snap_key(q[0]), snap_key(q[1]), snap_key(q[2])};
    size_t h = mix(k[0], k[1], k[2]) & mask;
    while (table[h].used && (table[h].k[0] != k[0] || table[h].k[1] != k[1] || table[h].k[2] != k[2]))
      h = (h + 1) & mask;
    if (!table[h].used) table[h] = Slot{{k[0], k[1], k[2]}, next++, true};
    return of_point[p] = table[h].id;
  }
};

// Sorts by 16 bits at a time.
void radix_sort(std::vector<uint64_t>& v) {
  std::vector<uint64_t> tmp(v.size());
  std::vector<size_t> count(65536);
  for (int shift = 0; shift < 64; shift += 16) {
    std::fill(count.begin(), count.end(), 0);
    for (uint64_t x : v) count[(x >> shift) & 0xFFFF]++;
    size_t sum = 0;
    for (size_t& c : count) {
      size_t t = c;
      c = sum;
      sum += t;
    }
    for (uint64_t x : v) tmp[count[(x >> shift) & 0xFFFF]++] = x;
    v.swap(tmp);
  }
}

}  // namespace

int usi3_facet_visible(const ELEMENT* e, int facet) {
  const FACETTE& f = e->solid.facets[facet];
  if (f.entity < 0 || !e->entities || f.entity >= e->entity_count) return 1;
  return e->entities[f.entity].visible != 0;
}

int usi3_model_check(const ELEMENT* e, USI3_MODEL_CHECK* out) {
  USI3_MODEL_CHECK r{0, -1, 0, {1e300, 1e300, 1e300}, {-1e300, -1e300, -1e300}};
  const SOLID* s = &e->solid;
  std::vector<uint64_t> edges;
  Canon canon(s->point_count > 0 ? static_cast<size_t>(s->point_count) : 0);
  edges.reserve(static_cast<size_t>(s->facet_count > 0 ? s->facet_count : 0) * 3);
  for (int i = 0; i < s->facet_count && r.bad_facet < 0; i++) {
    const FACETTE& f = s->facets[i];
    if (f.count < 3 || f.count > 4 || !usi3_facet_visible(e, i)) continue;
    uint32_t c[4];
    for (int k = 0; k < f.count; k++) {
      uint32_t p = f.points[k];
      // A point the solid does not hold counts as not finite: it has no place.
      if (p >= static_cast<uint32_t>(s->point_count) || !std::isfinite(s->points[p][0]) ||
          !std::isfinite(s->points[p][1]) || !std::isfinite(s->points[p][2])) {
        r.bad_facet = i;
        break;
      }
      for (int a = 0; a < 3; a++) {
        if (s->points[p][a] < r.min[a]) r.min[a] = s->points[p][a];
        if (s->points[p][a] > r.max[a]) r.max[a] = s->points[p][a];
      }
      c[k] = canon.get(s, p);
    }
    if (r.bad_facet >= 0) break;
    r.facets++;
    for (int k = 0; k < f.count; k++) {
      uint32_t a = c[k], b = c[(k + 1) % f.count];
      if (a == b) continue;
      edges.push_back(a < b ? (uint64_t(a) << 32 | b) : (uint64_t(b) << 32 | a));
    }
  }
  int code = USI3_MODEL_OK;
  if (r.bad_facet >= 0) {
    code = USI3_MODEL_NOT_FINITE;
  } else if (r.facets == 0 || !(r.max[0] > r.min[0] && r.max[1] > r.min[1] && r.max[2] > r.min[2])) {
    code = USI3_MODEL_EMPTY;
  } else {
    radix_sort(edges);
    for (size_t i = 0; i < edges.size();) {
      size_t j = i;
      while (j < edges.size() && edges[j] == edges[i]) j++;
      if ((j - i) & 1) r.open_edges++;
      i = j;
    }
    if (r.open_edges) code = USI3_MODEL_OPEN;
  }
  if (out) *out = r;
  return code;
}

int usi3_model_check_report(const ELEMENT* e, USI3_MODEL_CHECK* out) {
  USI3_MODEL_CHECK r;
  int code = usi3_model_check(e, &r);
  char msg[400];
  msg[0] = 0;
  if (code == USI3_MODEL_NOT_FINITE)
    std::snprintf(msg, sizeof msg, msg_own("usi.model_not_finite"), r.bad_facet);
  else if (code == USI3_MODEL_OPEN)
    std::snprintf(msg, sizeof msg, msg_own("usi.model_open"), r.open_edges);
  else if (code == USI3_MODEL_EMPTY)
    std::snprintf(msg, sizeof msg, "%s", msg_own("usi.model_empty"));
  if (msg[0]) msg_status(msg);
  if (out) *out = r;
  return code;
}
