// Cutting the grid cells of a trimmed face along its loop segments, the
// check of the pieces and the even-odd position of a piece against the
// loops, all in the parameter plane (facet point slots hold ENT.uv indexes).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "geometry/ent_tess.h"

namespace {

inline const double* uvp(uint32_t i) { return ENT.uv.uv[i]; }

}  // namespace

void ent_facet_uv_box(const SOLID*, const FACETTE* f, double min[2], double max[2]) {
  min[0] = min[1] = HUGE_VAL;
  max[0] = max[1] = -HUGE_VAL;
  for (int k = 0; k < f->count; k++) {
    const double* p = uvp(f->points[k]);
    for (int c = 0; c < 2; c++) {
      if (p[c] < min[c]) min[c] = p[c];
      if (p[c] > max[c]) max[c] = p[c];
    }
  }
}

int ent_seg_cross(const double p[2], const double q[2], const double b[2], const double a[2], double out[2]) {
  double ex = q[0] - p[0], ey = q[1] - p[1];
  double L = std::hypot(ex, ey);
  if (L < 1e-8) return 0;
  ex /= L, ey /= L;
  double nx = -ey, ny = ex;
  double db = (b[0] - p[0]) * nx + (b[1] - p[1]) * ny;
  double da = (a[0] - p[0]) * nx + (a[1] - p[1]) * ny;
  if (std::fabs(da - db) < 1e-8) return 0;
  double s = -db / (da - db);
  double tb = (b[0] - p[0]) * ex + (b[1] - p[1]) * ey;
  double ta = (a[0] - p[0]) * ex + (a[1] - p[1]) * ey;
  double t = tb + s * (ta - tb);
  if (t < -1e-8 || t > L + 1e-8) return 0;
  if (s <= 0) {
    out[0] = b[0], out[1] = b[1];
    return 2;
  }
  if (s >= 1) {
    out[0] = a[0], out[1] = a[1];
    return 3;
  }
  if (t <= 0) out[0] = p[0], out[1] = p[1];
  else if (t >= L) out[0] = q[0], out[1] = q[1];
  else out[0] = p[0] + t * ex, out[1] = p[1] + t * ey;
  return 1;
}

int ent_facet_check(FACETTE* f) {
  if (f->count < 3) return 0;
again:
  double cu = 0, cv = 0;
  for (int k = 0; k < f->count; k++) cu += uvp(f->points[k])[0], cv += uvp(f->points[k])[1];
  cu /= f->count, cv /= f->count;
  for (int i = 0; i < f->count; i++) {
    const double* V = uvp(f->points[i]);
    const double* P = uvp(f->points[(i + f->count - 1) % f->count]);
    double dx = P[0] - V[0], dy = P[1] - V[1];
    double len = std::hypot(dx, dy);
    if (len < 1e-8) {
      if (f->count < 4) return 0;
      for (int k = i; k + 1 < f->count; k++) {
        f->points[k] = f->points[k + 1];
        f->normals[k] = f->normals[k + 1];
      }
      f->count = 3;
      goto again;
    }
    if (std::fabs(dx * (cv - V[1]) - dy * (cu - V[0])) / len < 1e-8) return 0;
  }
  return 1;
}

namespace {

// The pieces of one cut, laid into facets: the first goes into the cut
// facet's slot, each accepted one opens a new facet at the end.
struct Layer {
  SOLID* s;
  int entity;
  int cur;     // facet being filled (an index: the array moves)
  int pieces;

  void add(uint32_t uv) {
    FACETTE& f = s->facets[cur];
    f.points[f.count] = uv;
    f.normals[f.count] = 0;
    f.count++;
  }
  void close() {
    if (ent_facet_check(&s->facets[cur])) {
      pieces++;
      solid_add_facet(s, 0, entity);
      cur = s->facet_count - 1;
    } else {
      s->facets[cur].count = 0;
    }
  }
  // Fan around the piece's first vertex, in quadrangles.
  void piece(const uint32_t* v, int n) {
    if (n <= 0) return;
    for (int k = 0; k < n; k++) {
      add(v[k]);
      if (s->facets[cur].count == 4 && k < n - 1) {
        close();
        add(v[0]);
        add(v[k]);
      }
    }
    close();
  }
};

}  // namespace

int ent_facet_split(SOLID* s, int entity, int fi, const double b[2], const double a[2]) {
  if (std::hypot(b[0] - a[0], b[1] - a[1]) < 1e-8) return 0;
  const FACETTE saved = s->facets[fi];
  int n = saved.count;
  if (n < 3 || n > 4) return 0;
  int code[4] = {0, 0, 0, 0};
  double X[4][2];
  int kept = 0, first_codes[2] = {0, 0};
  for (int i = 0; i < n; i++) {
    double x[2];
    int r = ent_seg_cross(uvp(saved.points[i]), uvp(saved.points[(i + 1) % n]), b, a, x);
    if (!r) continue;
    bool dup = false;
    for (int k = 0; k < i && !dup; k++) {
      if (!code[k]) continue;
      double dx = X[k][0] - x[0], dy = X[k][1] - x[1];
      dup = dx * dx + dy * dy < 1e-16;
    }
    if (dup) continue;
    code[i] = r;
    X[i][0] = x[0], X[i][1] = x[1];
    if (kept < 2) first_codes[kept] = r;
    kept++;
  }
  if (kept < 2) return 0;
  if ((first_codes[0] == 2 && first_codes[1] == 2) || (first_codes[0] == 3 && first_codes[1] == 3)) return 0;
  int base = ENT.uv.count;
  uint32_t xi[4] = {0, 0, 0, 0};
  for (int i = 0; i < n; i++)
    if (code[i]) xi[i] = (uint32_t)ent_uv_add(X[i]);
  // Piece A starts inside at V0, piece B outside; each crossing flips.
  uint32_t A[8], B[8];
  int na = 0, nb = 0;
  for (int pass = 0; pass < 2; pass++) {
    bool inside = pass == 0;
    uint32_t* P = pass == 0 ? A : B;
    int& np = pass == 0 ? na : nb;
    for (int i = 0; i < n; i++) {
      if (inside) P[np++] = saved.points[i];
      if (code[i]) {
        P[np++] = xi[i];
        inside = !inside;
      }
    }
  }
  Layer lay{s, entity, fi, 0};
  s->facets[fi].count = 0;
  lay.piece(A, na);
  lay.piece(B, nb);
  for (int i = 0; i < n; i++) {
    if (code[i] != 2 && code[i] != 3) continue;
    lay.add(xi[i]);
    lay.add(saved.points[i]);
    lay.add(saved.points[(i + 1) % n]);
    lay.close();
  }
  if (lay.pieces > 0) s->facet_count--;  // the empty one that waited for more
  if (lay.pieces > 1) return 1;
  s->facets[fi] = saved;
  ENT.uv.count = base;
  return 0;
}

namespace {

struct Crossing {
  int dir;
  double w;
};

// Loop segments by slices of one coordinate: each slice lists, in loop
// order, the segments whose range in that coordinate (widened by the
// tests' 1e-8) meets it. A walk over a slice's list skips only segments
// that the tests would skip, so results are those of the walk over all.
struct SLICES {
  bool valid;
  double lo, width;
  int count;
  std::vector<int> start;  // count + 1 offsets into items
  std::vector<int> items;  // segment = the index of its end point in ENT.uv
  std::vector<int> loop_of;
};
SLICES slices[2];

int slice_of(const SLICES& sl, double c) {
  double x = (c - sl.lo) / sl.width;
  if (!(x >= 0)) return 0;
  return x >= sl.count ? sl.count - 1 : (int)x;
}

// Calls visit(loop, k) for the segments that may meet the coordinate
// interval [c0, c1] of axis ax, in loop order; every segment when no
// slices are built.
template <class Visit>
void for_segments(int ax, double c0, double c1, Visit&& visit) {
  const SLICES& sl = slices[ax];
  if (!sl.valid) {
    for (int l = 0; l < ENT.cont.count; l++)
      for (int k = ENT.cont.loops[l].first; k < ENT.cont.loops[l].end; k++) visit(l, k);
    return;
  }
  int b0 = slice_of(sl, c0), b1 = slice_of(sl, c1);
  if (b0 == b1) {
    for (int i = sl.start[b0]; i < sl.start[b0 + 1]; i++) visit(sl.loop_of[sl.items[i]], sl.items[i]);
    return;
  }
  static thread_local std::vector<int> merged;
  merged.clear();
  for (int b = b0; b <= b1; b++) merged.insert(merged.end(), sl.items.begin() + sl.start[b], sl.items.begin() + sl.start[b + 1]);
  std::sort(merged.begin(), merged.end());
  merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
  for (int k : merged) visit(sl.loop_of[k], k);
}

inline int seg_prev(int l, int k) { return k == ENT.cont.loops[l].first ? ENT.cont.loops[l].end - 1 : k - 1; }

// Crossings of the line x = c (x the coordinate ax of the points, w the
// other one) with every loop; count of those recorded.
int pass_count(int ax, double c, Crossing rec[100]) {
  int oy = 1 - ax, n = 0;
  int current = -1, loop_first = -1;  // the loop's first recorded crossing
  for_segments(ax, c, c, [&](int l, int k) {
    if (l != current) current = l, loop_first = -1;
    int end = ENT.cont.loops[l].end;
    const double* a = ENT.uv.uv[seg_prev(l, k)];
    const double* b = ENT.uv.uv[k];
    double au = a[ax], bu = b[ax];
    if (au < c - 1e-8 && bu < c - 1e-8) return;
    if (au > c + 1e-8 && bu > c + 1e-8) return;
    if (std::fabs(bu - au) < 2e-8) return;
    if (n >= 100) return;
    int dir = bu > au ? 1 : -1;
    double w = a[oy] + (b[oy] - a[oy]) * (c - au) / (bu - au);
    bool record;
    if (k == end - 1 && std::fabs(bu - c) < 2e-8) {
      // Through the loop's last point: the same crossing as the loop's
      // first segment when it goes the same way.
      record = loop_first >= 0 && rec[loop_first].dir != dir;
    } else {
      record = loop_first < 0 || rec[n - 1].dir != dir;
    }
    if (!record) return;
    if (loop_first < 0) loop_first = n;
    rec[n++] = Crossing{dir, w};
  });
  return n;
}

}  // namespace

void ent_seg_slices_build() {
  for (int ax = 0; ax < 2; ax++) {
    SLICES& sl = slices[ax];
    sl.valid = false;
    int segs = 0;
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (int l = 0; l < ENT.cont.count; l++)
      for (int k = ENT.cont.loops[l].first; k < ENT.cont.loops[l].end; k++) {
        segs++;
        lo = std::min(lo, ENT.uv.uv[k][ax]);
        hi = std::max(hi, ENT.uv.uv[k][ax]);
      }
    if (segs < 64 || !(hi > lo)) continue;  // a short walk is as quick
    sl.count = std::min(segs / 8, 1024);
    sl.lo = lo;
    sl.width = (hi - lo) / sl.count;
    sl.start.assign(sl.count + 1, 0);
    sl.loop_of.assign(ENT.uv.count, 0);
    auto range = [&](int l, int k, int* b0, int* b1) {
      double a = ENT.uv.uv[seg_prev(l, k)][ax], b = ENT.uv.uv[k][ax];
      *b0 = slice_of(sl, std::min(a, b) - 1e-8);
      *b1 = slice_of(sl, std::max(a, b) + 1e-8);
    };
    for (int l = 0; l < ENT.cont.count; l++)
      for (int k = ENT.cont.loops[l].first; k < ENT.cont.loops[l].end; k++) {
        int b0, b1;
        range(l, k, &b0, &b1);
        for (int b = b0; b <= b1; b++) sl.start[b + 1]++;
        sl.loop_of[k] = l;
      }
    for (int b = 0; b < sl.count; b++) sl.start[b + 1] += sl.start[b];
    sl.items.assign(sl.start[sl.count], 0);
    std::vector<int> fill(sl.start.begin(), sl.start.end() - 1);
    for (int l = 0; l < ENT.cont.count; l++)
      for (int k = ENT.cont.loops[l].first; k < ENT.cont.loops[l].end; k++) {
        int b0, b1;
        range(l, k, &b0, &b1);
        for (int b = b0; b <= b1; b++) sl.items[fill[b]++] = k;
      }
    sl.valid = true;
  }
}

void ent_seg_slices_clear() { slices[0].valid = slices[1].valid = false; }

void ent_facet_cut_all(SOLID* s, int entity, int first) {
  for (int f = first; f < s->facet_count && f < first + 100000; f++) {
    double mn[2], mx[2];
    ent_facet_uv_box(s, &s->facets[f], mn, mx);
    for_segments(0, mn[0], mx[0], [&](int l, int q) {
      // ENT.uv grows during the cut: the points are read by index.
      int ia = seg_prev(l, q);
      double a[2] = {ENT.uv.uv[ia][0], ENT.uv.uv[ia][1]};
      double b[2] = {ENT.uv.uv[q][0], ENT.uv.uv[q][1]};
      if ((a[0] < mn[0] && b[0] < mn[0]) || (a[1] < mn[1] && b[1] < mn[1]) || (a[0] > mx[0] && b[0] > mx[0]) ||
          (a[1] > mx[1] && b[1] > mx[1]))
        return;
      if (ent_facet_split(s, entity, f, b, a)) ent_facet_uv_box(s, &s->facets[f], mn, mx);
    });
  }
}

int ent_facet_pos(const SOLID*, const FACETTE* f) {
  if (f->count == 0) return 0;
  double c[2] = {0, 0};
  for (int k = 0; k < f->count; k++) c[0] += uvp(f->points[k])[0], c[1] += uvp(f->points[k])[1];
  c[0] /= f->count, c[1] /= f->count;
  Crossing rec[100];
  int ax = 0;  // vertical line u = cu first
  int n = pass_count(ax, c[0], rec);
  if (n % 2) {
    ax = 1;
    n = pass_count(ax, c[1], rec);
    if (n % 2) std::printf(" erreur ent_facet_pos\n");
  }
  double w = c[1 - ax];
  int below = 0;
  for (int i = 0; i < n; i++) {
    if (std::fabs(rec[i].w - w) < 2e-8) return 1;
    if (rec[i].w < w) below++;
  }
  return below % 2;
}
