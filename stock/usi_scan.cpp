#include "stock/usi_scan.h"

#include <cmath>

#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/sys_exit.h"
#include "base/util2_geom.h"
#include "view/ecran_light.h"
#include "stock/usi_stock.h"

namespace {

struct Edge {
  const float* lo;  // the end with the smaller row
  double inv;       // 1 / (row difference)
};

// Values of the edge on row y, always computed from its end with the smaller
// row, so that two polygons sharing the edge get the same bits.
inline void edge_at(const Edge& e, const float* hi, double y, double out[3]) {
  double t = (y - e.lo[1]) * e.inv;
  out[0] = e.lo[0] + t * (hi[0] - e.lo[0]);
  out[1] = e.lo[2] + t * (hi[2] - e.lo[2]);
  out[2] = e.lo[3] + t * (hi[3] - e.lo[3]);
}

int shade_of(float lighting) {
  int s = static_cast<int>(127.0f * lighting);
  return s < 0 ? 0 : (s > 127 ? 127 : s);
}

// An empty pixel's list becomes the one record: listed, with no rest, as
// usi_px_store makes it.
void first_alone(BLOC* b, int ly, int lx, const RECORD& rec) {
  BLOCROW& row = b->rows[ly];
  usi_px_set_first(row, lx, rec.depth, rec.ident, rec.colour, rec.shade);
  row.filled |= 1u << lx;
  row.listed |= 1u << lx;
  if (b->rests) b->rests[ly * USI_BLOC_SIZE + lx] = -1;
}

// The tile's rests, made when a listed pixel is to hold a second record in
// the pool; a stock that cannot have them cannot be filled (18.3, as for
// the pool).
void need_rests(BLOC* b) {
  if (usi_tile_rests(b)) return;
  msg_status(msg_text(18, 3));
  sys_exit(1);
}

// Sorted insertion with merging into pixel (ly, lx) of tile b: the list is
// walked from its first record down, and the new depth is dropped when it
// lies within the merge distance of a record above the place it takes or
// of the record it lands just above. A list of two goes through
// usi_px_store where compact (it may then share the tile's bottom); longer
// lists of a listed pixel are changed in the pool in place. The pool may
// move on an allocation: only indexes are held across one.
void insert_sorted(BRUT3D* s, BLOC* b, int ly, int lx, const RECORD& rec, bool compact) {
  BLOCROW& row = b->rows[ly];
  const uint32_t bit = 1u << lx;
  const float depth = rec.depth;
  const float merge = 5e-5f * s->view.scale;
  if (!usi_px_filled(row, lx)) {
    first_alone(b, ly, lx, rec);
    return;
  }
  const RECORD first = usi_px_first(row, lx);
  if (std::fabs(first.depth - depth) < merge) return;
  const bool above = first.depth < depth;
  if (!usi_px_listed(row, lx)) {
    // The first over the tile's bottom: three records, in the pool.
    const RECORD& bottom = b->bottom;
    RECORD three[3] = {first, rec, bottom};
    if (above) {
      three[0] = rec;
      three[1] = first;
    } else {
      if (std::fabs(bottom.depth - depth) < merge) return;
      if (!(bottom.depth < depth)) {
        three[1] = bottom;
        three[2] = rec;
      }
    }
    usi_px_store(s, b, ly, lx, three, 3);
    return;
  }
  if (usi_px_rest(*b, ly, lx) < 0) {
    // One record: two after the insertion.
    const RECORD two[2] = {above ? rec : first, above ? first : rec};
    if (compact && b->has_bottom && usi_rec_same(two[1], b->bottom)) {
      // Over the tile's bottom, as usi_px_store would put it.
      usi_px_set_first(row, lx, two[0].depth, two[0].ident, two[0].colour, two[0].shade);
      row.listed &= ~bit;
      return;
    }
    if (compact) {
      usi_px_store(s, b, ly, lx, two, 2);
      return;
    }
    usi_px_set_first(row, lx, two[0].depth, two[0].ident, two[0].colour, two[0].shade);
    need_rests(b);
    RECORD* q = usi_rec_alloc(s, &b->rests[ly * USI_BLOC_SIZE + lx]);
    *q = two[1];
    q->next = -1;
    return;
  }
  // A second record in the pool: the tile has its rests.
  int32_t* const rest = &b->rests[ly * USI_BLOC_SIZE + lx];
  if (above) {
    // A new first: the old one goes down to the head of the pool's list.
    const int32_t second = *rest;
    RECORD* q = usi_rec_alloc(s, rest);
    *q = first;
    q->next = second;
    usi_px_set_first(row, lx, depth, rec.ident, rec.colour, rec.shade);
    return;
  }
  int32_t prev = -1;
  int32_t cur = *rest;
  while (cur >= 0) {
    const RECORD& r = s->recs[cur];
    if (std::fabs(r.depth - depth) < merge) return;
    if (r.depth < depth) break;
    prev = cur;
    cur = r.next;
  }
  RECORD* q = usi_rec_alloc(s, prev < 0 ? rest : &s->recs[prev].next);
  *q = rec;
  q->next = cur;
}

// The tool stock's one tile when it holds pixel (x, y), with the pixel's
// place in it; null outside it.
BLOC* tool_tile(BRUT3D* t, int x, int y, int* lx, int* ly) {
  if (!t->tiles) return nullptr;
  *lx = x - t->tiles[0].x0;
  *ly = y - t->tiles[0].y0;
  if (*lx < 0 || *ly < 0 || *lx >= USI_BLOC_SIZE || *ly >= USI_BLOC_SIZE) return nullptr;
  return &t->tiles[0];
}

void tool_activate(BRUT3D* t, int ly) {
  t->tiles[0].active = 1;
  t->tiles[0].rows[ly].active = 1;
}

uint8_t tool_shade(const BRUT3D* t, float lighting) {
  return static_cast<uint8_t>(shade_of(lighting) + (t->state ? USI_SHADE_ALERT : 0));
}

}  // namespace

void usi_scan_polygon(BRUT3D* target, int x0, int y0, int x1, int y1, int n,
                      const float (*v)[4], USI_PUT put) {
  if (n < 3 || n > 64) return;
  double xmin = v[0][0], xmax = v[0][0], ymin = v[0][1], ymax = v[0][1];
  for (int i = 0; i < n; i++) {
    for (int k = 0; k < 4; k++)
      if (!std::isfinite(v[i][k])) return;
    if (v[i][0] < xmin) xmin = v[i][0];
    if (v[i][0] > xmax) xmax = v[i][0];
    if (v[i][1] < ymin) ymin = v[i][1];
    if (v[i][1] > ymax) ymax = v[i][1];
  }
  if (!(x0 <= xmax && y0 <= ymax && x1 > xmin && y1 > ymin)) return;

  Edge edges[64];
  const float* his[64];
  int ne = 0;
  for (int i = 0; i < n; i++) {
    const float* a = v[i];
    const float* b = v[(i + 1) % n];
    if (std::fabs(b[1] - a[1]) <= 1e-5f) continue;
    const float* lo = a[1] < b[1] ? a : b;
    const float* hi = a[1] < b[1] ? b : a;
    edges[ne] = {lo, 1.0 / (static_cast<double>(hi[1]) - lo[1])};
    his[ne] = hi;
    ne++;
  }
  int ya = static_cast<int>(std::floor(ymin > y0 ? ymin : y0));
  int yb = static_cast<int>(std::floor(ymax < y1 - 1 ? ymax : y1 - 1));
  for (int y = ya; y <= yb; y++) {
    double yy = y;
    double side[2][3];
    int found = 0;
    for (int k = 0; k < ne && found < 2; k++)
      if (edges[k].lo[1] <= yy && yy < his[k][1]) edge_at(edges[k], his[k], yy, side[found++]);
    if (found < 2) continue;
    const double* l = side[0][0] <= side[1][0] ? side[0] : side[1];
    const double* r = l == side[0] ? side[1] : side[0];
    double width = r[0] - l[0];
    if (width <= 1e-5) continue;
    double from = std::floor(l[0]) + 1.0, to = std::floor(r[0]);
    if (from < x0) from = x0;
    if (to > x1 - 1) to = x1 - 1;
    if (from > to) continue;
    double dd = (r[1] - l[1]) / width, dl = (r[2] - l[2]) / width;
    for (int x = static_cast<int>(from); x <= static_cast<int>(to); x++) {
      double t = x - l[0];
      put(target, x, y, static_cast<float>(l[1] + t * dd), static_cast<float>(l[2] + t * dl));
    }
  }
}

void usi_scan_sphere(BRUT3D* t, int x0, int y0, int x1, int y1, const float c[4], float r) {
  usi_scan_sphere(t, x0, y0, x1, y1, c, r, usi_put_span);
}

void usi_scan_sphere(BRUT3D* t, int x0, int y0, int x1, int y1, const float c[4], float r,
                     USI_PUT put) {
  if (!(r > 0.0f) || !std::isfinite(r) || !std::isfinite(c[0]) || !std::isfinite(c[1]) ||
      !std::isfinite(c[2]))
    return;
  double cx = c[0], cy = c[1], cz = c[2];
  if (!(x0 <= cx + r && y0 <= cy + r && x1 > cx - r && y1 > cy - r)) return;
  float light[4];
  ecran_lumiere_get(light);
  double a = light[3];
  int ya = static_cast<int>(std::floor(cy - r > y0 ? cy - r : y0));
  double ylast = cy + r < y1 - 1 ? cy + r : y1 - 1;
  for (int y = ya; y <= ylast; y++) {
    double dy = y - cy;
    if (std::fabs(dy) > r) continue;
    double w = r * util2_sqrt_fast(static_cast<float>(1.0 - dy * dy / (double(r) * r)));
    if (w <= 0.0) continue;  // no width: 0 / 0 in the half thickness
    double xa = std::floor(cx - w);
    if (xa < x0) xa = x0;
    double xlast = cx + r < x1 - 1 ? cx + r : x1 - 1;
    if (xa > xlast) continue;
    for (int x = static_cast<int>(xa); x <= xlast; x++) {
      double dx = x - cx;
      double q = w * w - dx * dx;
      if (q < 0.0) continue;
      double h = std::sqrt(q);
      double front = (1 - a) * std::fabs(dx * light[0] - dy * light[1] + h * light[2]) / r + a;
      double back = (1 - a) * std::fabs(dx * light[0] - dy * light[1] - h * light[2]) / r + a;
      put(t, x, y, static_cast<float>(cz + h), static_cast<float>(front));
      put(t, x, y, static_cast<float>(cz - h), static_cast<float>(back));
    }
  }
}

void usi_put_depth(BRUT3D* s, int x, int y, float depth, float lighting) {
  usi_material_epoch++;
  int lx, ly;
  BLOC* b = usi_tile_of(s, x, y, &lx, &ly);
  if (!b) return;
  b->active = 1;
  b->rows[ly].active = 1;
  const RECORD rec = {depth, USI_IDENT_STOCK, -1, static_cast<uint8_t>(s->slot),
                      static_cast<uint8_t>(shade_of(lighting))};
  insert_sorted(s, b, ly, lx, rec, true);
}

// The tool tile is laid anew for every tile it cuts: its lists stay in the
// pool, which costs no search for a bottom to share.
void usi_put_depth_tool(BRUT3D* t, int x, int y, float depth, float lighting) {
  int lx, ly;
  BLOC* b = tool_tile(t, x, y, &lx, &ly);
  if (!b) return;
  tool_activate(t, ly);
  const RECORD rec = {depth, t->ident, -1, usi_tool_colour(t->slot), tool_shade(t, lighting)};
  insert_sorted(t, b, ly, lx, rec, false);
}

void usi_put_span(BRUT3D* t, int x, int y, float depth, float lighting) {
  int lx, ly;
  BLOC* b = tool_tile(t, x, y, &lx, &ly);
  if (!b) return;
  tool_activate(t, ly);
  uint8_t shade = tool_shade(t, lighting);
  BLOCROW& row = b->rows[ly];
  if (!usi_px_filled(row, lx)) {
    const RECORD r = {depth, t->ident, -1, usi_tool_colour(t->slot), shade};
    first_alone(b, ly, lx, r);
    need_rests(b);
    RECORD* second = usi_rec_alloc(t, &b->rests[ly * USI_BLOC_SIZE + lx]);
    *second = r;
    return;
  }
  if (depth <= row.depth[lx]) {
    if (!usi_px_listed(row, lx)) {
      // The second is the tile's bottom, shared: the list is stored anew.
      if (depth < b->bottom.depth) {
        RECORD two[2] = {usi_px_first(row, lx), b->bottom};
        two[1].depth = depth;
        two[1].shade = shade;
        usi_px_store(t, b, ly, lx, two, 2);
      }
      return;
    }
    RECORD* second = usi_rec_get(t, usi_px_rest(*b, ly, lx));
    if (!second) return;
    if (depth < second->depth) {
      second->depth = depth;
      second->shade = shade;
    }
  } else {
    row.depth[lx] = depth;
    row.shade[lx] = shade;
  }
}
