#include "stock/usi3_grid_check.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/msg_own.h"
#include "geometry/elem_slot.h"
#include "geometry/solid.h"

namespace {

// A coordinate on the 0.001 grid as an integer, as usi_snap_point places it.
// Integer conversions rather than the rounding calls: the same values for
// every finite coordinate below 2^52 / 1000, at a fraction of the cost.
int64_t snap_key(double c) {
  double q = c * 1000.0;
  if (!(std::fabs(q) < 4.5e15)) {
    double r = std::nearbyint(q);
    return static_cast<int64_t>(std::fabs(q - r) < 1e-6 ? r : std::trunc(q));
  }
  int64_t r = static_cast<int64_t>(q + (q >= 0 ? 0.5 : -0.5));
  return std::fabs(q - static_cast<double>(r)) < 1e-6 ? r : static_cast<int64_t>(q);
}

uint64_t mix(int64_t a, int64_t b, int64_t c) {
  uint64_t h = static_cast<uint64_t>(a) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<uint64_t>(b) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
  h ^= static_cast<uint64_t>(c) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
  return h ^ (h >> 29);
}

// An edge by its two snapped ends, either way round, digested to 64 bits:
// two different edges share a digest with a chance of about 2^-64 per pair.
uint64_t edge_digest(const int64_t* a, const int64_t* b) {
  bool swap = a[0] != b[0] ? a[0] > b[0] : (a[1] != b[1] ? a[1] > b[1] : a[2] > b[2]);
  if (swap) std::swap(a, b);
  uint64_t h = mix(a[0], a[1], a[2]);
  uint64_t k = mix(b[0], b[1], b[2]);
  h ^= k * 0xD6E8FEB86659FD93ull + (h << 7) + (h >> 3);
  return h ^ (h >> 31);
}

// Edges are counted by parity in buckets of XORed digests: an edge met an
// even number of times cancels, one met an odd number of times leaves its
// digest (two such in one bucket leave their XOR and count once, so the
// count is a least one). The buckets stay in the caches; a table or a sort
// of every edge would spend more on memory than on the check itself.
constexpr int kBucketBits = 16;

}  // namespace

int usi3_facet_visible(const ELEMENT* e, int facet) {
  const FACETTE& f = e->solid.facets[facet];
  if (f.entity < 0 || !e->entities || f.entity >= e->entity_count) return 1;
  return e->entities[f.entity].visible != 0;
}

int usi3_model_check(const ELEMENT* e, USI3_MODEL_CHECK* out, USI3_FACET_VISIT visit,
                     void* data) {
  USI3_MODEL_CHECK r{0, -1, 0, {1e300, 1e300, 1e300}, {-1e300, -1e300, -1e300}, false};
  const SOLID* s = &e->solid;
  std::vector<uint64_t> parity(size_t(1) << kBucketBits, 0);
  for (int i = 0; i < s->facet_count && r.bad_facet < 0; i++) {
    const FACETTE& f = s->facets[i];
    if (f.count < 3 || f.count > 4 || !usi3_facet_visible(e, i)) continue;
    int64_t key[4][3];
    for (int k = 0; k < f.count; k++) {
      uint32_t p = f.points[k];
      // A point the solid does not hold counts as not finite: it has no place.
      if (p >= static_cast<uint32_t>(s->point_count) || !std::isfinite(s->points[p][0]) ||
          !std::isfinite(s->points[p][1]) || !std::isfinite(s->points[p][2])) {
        r.bad_facet = i;
        break;
      }
      if (!(std::fabs(s->points[p][0]) < kUsi3ModelFar && std::fabs(s->points[p][1]) < kUsi3ModelFar &&
            std::fabs(s->points[p][2]) < kUsi3ModelFar)) {
        r.bad_facet = i;
        r.bad_far = true;
        break;
      }
      for (int a = 0; a < 3; a++) {
        double c = s->points[p][a];
        if (c < r.min[a]) r.min[a] = c;
        if (c > r.max[a]) r.max[a] = c;
        key[k][a] = snap_key(c);
      }
    }
    if (r.bad_facet >= 0) break;
    r.facets++;
    if (visit) {
      double p[4][3];
      for (int k = 0; k < f.count; k++)
        for (int a = 0; a < 3; a++) p[k][a] = static_cast<double>(key[k][a]) / 1000.0;
      visit(data, f.count, p);
    }
    for (int k = 0; k < f.count; k++) {
      const int64_t* a = key[k];
      const int64_t* b = key[(k + 1) % f.count];
      if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) continue;
      uint64_t d = edge_digest(a, b);
      parity[d >> (64 - kBucketBits)] ^= d;
    }
  }
  int code = USI3_MODEL_OK;
  if (r.bad_facet >= 0) {
    code = r.bad_far ? USI3_MODEL_TOO_FAR : USI3_MODEL_NOT_FINITE;
  } else if (r.facets == 0 || !(r.max[0] > r.min[0] && r.max[1] > r.min[1] && r.max[2] > r.min[2])) {
    code = USI3_MODEL_EMPTY;
  } else {
    for (uint64_t x : parity)
      if (x) r.open_edges++;
    if (r.open_edges) code = USI3_MODEL_OPEN;
  }
  if (out) *out = r;
  return code;
}

int usi3_model_check_report(const ELEMENT* e, USI3_MODEL_CHECK* out, USI3_FACET_VISIT visit,
                            void* data) {
  USI3_MODEL_CHECK r;
  int code = usi3_model_check(e, &r, visit, data);
  char msg[400];
  msg[0] = 0;
  if (code == USI3_MODEL_NOT_FINITE)
    std::snprintf(msg, sizeof msg, msg_own("usi.model_not_finite"), r.bad_facet);
  else if (code == USI3_MODEL_TOO_FAR)
    std::snprintf(msg, sizeof msg, msg_own("usi.model_too_far"), r.bad_facet);
  else if (code == USI3_MODEL_OPEN)
    std::snprintf(msg, sizeof msg, msg_own("usi.model_open"), r.open_edges);
  else if (code == USI3_MODEL_EMPTY)
    std::snprintf(msg, sizeof msg, "%s", msg_own("usi.model_empty"));
  if (msg[0]) msg_status(msg);
  if (out) *out = r;
  return code;
}
