// Cutting the grid cells of a trimmed face along its loop segments, the
// check of the pieces and the even-odd position of a piece against the
// loops, all in the parameter plane (facet point slots hold ENT.uv indexes).
#include <cmath>
#include <cstdio>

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

// Crossings of the line x = c (x the coordinate ax of the points, w the
// other one) with every loop; count of those recorded.
int pass_count(int ax, double c, Crossing rec[100]) {
  int oy = 1 - ax, n = 0;
  for (int l = 0; l < ENT.cont.count; l++) {
    int first = ENT.cont.loops[l].first, end = ENT.cont.loops[l].end;
    if (end <= first) continue;
    int loop_first = -1;  // the loop's first recorded crossing
    for (int k = first; k < end; k++) {
      const double* a = ENT.uv.uv[k == first ? end - 1 : k - 1];
      const double* b = ENT.uv.uv[k];
      double au = a[ax], bu = b[ax];
      if (au < c - 1e-8 && bu < c - 1e-8) continue;
      if (au > c + 1e-8 && bu > c + 1e-8) continue;
      if (std::fabs(bu - au) < 2e-8) continue;
      if (n >= 100) continue;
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
      if (!record) continue;
      if (loop_first < 0) loop_first = n;
      rec[n++] = Crossing{dir, w};
    }
  }
  return n;
}

}  // namespace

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
