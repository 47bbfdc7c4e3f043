// The record sequence of a store, with the records of its kept arcs
// computed on reading by the very computation the arc recorder uses.
#include "kernel/record/trec_store.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/util2_vec.h"
#include "kernel/record/trajet.h"

namespace {
const double kTwoPi = 2 * 3.141592653589793;
}  // namespace

void trec_arc_geom(const TREC_ARC& arc, TREC_ARC_GEOM* g) {
  double* ax = g->axis;
  double* c = g->centre;
  double u1[3], u2[3], p[3];
  util2_vf2d(arc.axis, ax);
  util2_normalize_d(ax, 0.0001);
  // The circle lies on the start point's plane across the axis, wherever
  // along the axis the centre was given: its centre is recorded there, and
  // the steps rise from the start by the helix's advance.
  util2_vf2d(arc.centre, c);
  util2_vf2d(arc.start, p);
  util2_vsub_d(c, p, p);
  double lift = util2_dot_d(ax, p);
  for (int k = 0; k < 3; k++) c[k] += lift * ax[k];
  util2_vd2f(c, g->on_plane);
  float d[3];
  util2_vsub(arc.start, arc.end, d);
  g->rise = util2_dot(arc.axis, d);

  util2_vf2d(arc.start, p);
  util2_vsub_d(c, p, p);
  util2_vreject_d(ax, p, u1);
  util2_vf2d(arc.end, p);
  util2_vsub_d(c, p, p);
  util2_vreject_d(ax, p, u2);
  double len1 = util2_vlen_d(u1);
  g->degenerate = util2_normalize_d(u1, 0.0001) || util2_normalize_d(u2, 0.0001);
  if (g->degenerate) {
    g->angle = 0;
    g->length = 0;
    g->r0[0] = g->r0[1] = g->r0[2] = 0;
    return;
  }
  double eps = 0.0001 / len1;

  double n[3];
  util2_cross_d(u1, u2, n);
  double s = util2_vlen_d(n), a = std::atan2(s, util2_dot_d(u1, u2));
  // Directions closer than eps count as equal: a full turn.
  if (util2_normalize_d(n, eps) == 0) {
    if (util2_dot_d(n, ax) < 0) a = kTwoPi - a;
  } else if (!(s > eps)) {
    a = kTwoPi - a;
  }
  a += kTwoPi * arc.turns;
  g->angle = a;
  g->length = (float)(a * arc.radius);
  util2_vscale_d(u1, arc.radius, g->r0);
}

TREC trec_arc_record(const TREC_ARC& arc, const TREC_ARC_GEOM& g, int32_t k) {
  TREC r;
  r.colour = arc.axis_colour;
  auto put = [&](uint16_t code, const float* v) {
    r.code = code;
    for (int c = 0; c < 3; c++) r.values[c] = v[c];
  };
  switch (k) {
    case 0: put(TREC_ARC_CENTRE, g.on_plane); return r;
    case 1: put(TREC_ARC_AXIS, arc.axis); return r;
    case 2: put(TREC_ARC_START, arc.start); return r;
    case 3: put(TREC_ARC_TOOL_START, arc.start + 3); return r;
    case 4: put(TREC_ARC_END, arc.end); return r;
    case 5: put(TREC_ARC_TOOL_END, arc.end + 3); return r;
    case 6: {
      // Without an offset the effective radius is that of the start.
      float r0f[3], zero[3] = {0, 0, 0}, eff[3];
      util2_vd2f(g.r0, r0f);
      util2_vadd(zero, r0f, eff);
      const float params[3] = {util2_vlen(eff), (float)arc.turns, (float)g.rise};
      put(TREC_ARC_PARAMS, params);
      return r;
    }
    case 7: {
      const float counts[3] = {arc.intol, (float)(arc.steps + 1), (float)g.angle};
      put(TREC_ARC_STEPS, counts);
      return r;
    }
    default: break;
  }
  int32_t i = k - TREC_ARC_DESCRIPTION;
  double angle = g.angle * i / arc.steps;
  double v[3] = {g.r0[0], g.r0[1], g.r0[2]};
  util2_rotate_vec_d(g.axis, angle, v);
  r.code = TREC_ARC_CW;
  r.colour = arc.colour;
  for (int c = 0; c < 3; c++) r.values[c] = (float)(g.centre[c] + v[c] + g.rise * i / arc.steps * g.axis[c]);
  return r;
}

size_t TREC_STORE::runs_to(size_t k) const {
  const size_t n = runs_.size();
  // The first index of a block is at hand: the ends are found without
  // decoding a block (the last run is in the open one).
  if (n == 0 || starts_[0] > k) return 0;
  if (runs_.ref(n - 1).index <= k) return n;
  // The block by its first run, then the run within it.
  size_t b = (size_t)(std::upper_bound(starts_.begin(), starts_.end(), (uint64_t)k,
                                       [](uint64_t v, uint32_t at) { return v < (uint64_t)at; }) -
                      starts_.begin());
  size_t lo = (b - 1) * PACK_BLOCK, hi = std::min(n, b * PACK_BLOCK);
  while (lo + 1 < hi) {
    size_t mid = (lo + hi) / 2;
    if (runs_.ref(mid).index <= k) lo = mid;
    else hi = mid;
  }
  return lo + 1;
}

TREC TREC_STORE::computed(const RUN& r, size_t k) const {
  const TREC_ARC& arc = arcs_[(size_t)r.arc];
  if (geom_arc_ != r.arc) {
    trec_arc_geom(arc, &geom_);
    geom_arc_ = r.arc;
  }
  return trec_arc_record(arc, geom_, r.first + (int32_t)(k - r.index));
}

TREC TREC_STORE::operator[](size_t k) const {
  size_t h = runs_to(k);
  if (h == 0) return written_[k];
  RUN r = runs_[h - 1];
  if (k < (size_t)r.index + r.count) return computed(r, k);
  return written_[k - r.before - r.count];
}

const TREC_ARC* TREC_STORE::arc_of(size_t k) const {
  size_t h = runs_to(k);
  if (h == 0) return nullptr;
  const RUN& r = runs_.ref(h - 1);
  return k < (size_t)r.index + r.count ? &arcs_[(size_t)r.arc] : nullptr;
}

TREC* TREC_STORE::real(size_t k) {
  if (k >= size()) return nullptr;
  stamp_ = pack_stamp_next();
  size_t h = runs_to(k);
  RUN r = h ? runs_[h - 1] : RUN{};
  if (k < (size_t)r.index + r.count) return nullptr;
  try {
    return written_.edit(k - r.before - r.count);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int32_t TREC_STORE::add_arc(const TREC_ARC& arc) {
  arcs_.push_back(arc);
  return (int32_t)arcs_.size() - 1;
}

void TREC_STORE::push_step(int32_t arc, int32_t k) {
  size_t at = size();
  stamp_ = pack_stamp_next();
  if (!runs_.empty()) {
    const RUN& last = runs_.ref(runs_.size() - 1);
    if (last.arc == arc && (size_t)last.index + last.count == at && last.first + (int64_t)last.count == k) {
      runs_.edit(runs_.size() - 1)->count++;
      computed_++;
      return;
    }
  }
  RUN r;
  r.index = (uint32_t)at;
  r.before = (uint32_t)computed_;
  r.count = 1;
  r.arc = arc;
  r.first = k;
  // A run opening a block is found by its index: both grow, or neither.
  bool opens = runs_.size() % PACK_BLOCK == 0;
  if (opens) starts_.push_back(r.index);
  try {
    runs_.push_back(r);
  } catch (...) {
    if (opens) starts_.pop_back();
    throw;
  }
  computed_++;
}

void TREC_STORE::push_steps(int32_t arc, int32_t k, uint32_t n) {
  push_step(arc, k);
  // The first made or continued the last run: the others follow on in it.
  runs_.edit(runs_.size() - 1)->count += n - 1;
  computed_ += n - 1;
}

void TREC_STORE::resize(size_t n) {
  stamp_ = pack_stamp_next();
  while (size() < n) written_.push_back(TREC());
  if (size() == n) return;
  // Runs past the end go; a run across it is cut, and the written records
  // after the last run kept are cut to what is left.
  size_t h = n == 0 ? 0 : runs_to(n - 1);
  for (size_t j = h; j < runs_.size(); j++) computed_ -= runs_.ref(j).count;
  runs_.truncate(h);
  starts_.resize((h + PACK_BLOCK - 1) / PACK_BLOCK);
  if (h > 0) {
    RUN* last = runs_.edit(h - 1);
    if ((size_t)last->index + last->count > n) {
      computed_ -= (size_t)last->index + last->count - n;
      last->count = (uint32_t)(n - last->index);
    }
  }
  walked_ = 0;
  written_.truncate(n - computed_);
}

void TREC_STORE::clear() {
  written_.clear();
  runs_.clear();
  std::vector<uint32_t>().swap(starts_);
  arcs_.clear();
  computed_ = 0;
  geom_arc_ = -1;
  walked_ = 0;
  stamp_ = pack_stamp_next();
}

void TREC_STORE::swap(TREC_STORE& o) noexcept {
  written_.swap(o.written_);
  runs_.swap(o.runs_);
  starts_.swap(o.starts_);
  arcs_.swap(o.arcs_);
  std::swap(computed_, o.computed_);
  std::swap(geom_arc_, o.geom_arc_);
  std::swap(geom_, o.geom_);
  std::swap(walked_, o.walked_);
  stamp_ = pack_stamp_next();
  o.stamp_ = pack_stamp_next();
}
