/*
 * Reads closed 2-D outlines into a growable point array and sweeps them a full turn into wires and
 * facets. The reader stores a corner twice, once for each segment meeting there, so that both
 * segments keep their own normal and the edge stays sharp; the sweep skips the zero-length joints
 * between such twins. Swept points are appended to the solid ring by ring, and wires and facets
 * then address them by ring and step.
 */
#include "geometry/ent_profil.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "base/fs.h"
#include "base/msg.h"
#include "base/sys_exit.h"
#include "base/util2_geom.h"
#include "base/util2_vec.h"
#include "base/util_mem.h"
#include "base/util_path.h"
#include "base/util_text.h"
#include "base/msg_hooks.h"

// Growth is by 100 points and may move the array, so pointers and references to earlier points
// must be fetched again after a call. On failure the profile's own fields stay as they were.
PROFIL_POINT* ent_profil_add(PROFIL* p, uint16_t colour) {
  if (p->count >= p->capacity) {
    int32_t cap = p->capacity + 100;
    void* q = util_realloc(p->points, (size_t)cap * sizeof(PROFIL_POINT));
    if (!q) {
      msg_trace(msg_fmt_long(16, 3, cap));
      return nullptr;
    }
    p->points = (PROFIL_POINT*)q;
    p->capacity = cap;
  }
  PROFIL_POINT* pt = &p->points[p->count++];
  pt->x = pt->y = pt->nx = pt->ny = 0.0f;
  pt->colour = (int16_t)colour;
  return pt;
}

// The left normal is (-dy, dx) / L: from (0, 0) to (3, 4) both points get (-0.8, 0.6). The negated
// test also stops a NaN length.
void ent_profil_seg_normal(PROFIL_POINT* a, PROFIL_POINT* b) {
  float dx = b->x - a->x, dy = b->y - a->y;
  float L = std::sqrt(dx * dx + dy * dy);
  if (!(L > 0.0001f)) return;
  a->nx = b->nx = (a->y - b->y) / L;
  a->ny = b->ny = (b->x - a->x) / L;
}

namespace {

const int kMaxQuarter = 1000;

PROFIL_POINT* add_or_die(PROFIL* p, uint16_t colour) {
  PROFIL_POINT* pt = ent_profil_add(p, colour);
  if (!pt) sys_exit(1);  // already traced
  return pt;
}

float dist2d(const PROFIL_POINT& a, const PROFIL_POINT& b) {
  float dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

int ent_profil_read(const char* path, PROFIL* p, uint16_t colour) {
  char mode[4];
  util_fmode(1, mode);
  FILE* f = fs_fopen(path, mode);
  if (!f) {
    msg_status(msg_fmt_str(12, 34, path));
    return 1;
  }
  int32_t first = p->count;  // this file's points
  bool any = false;
  std::string line;
  while (fs_read_line(f, line)) {
    int pos = 0;
    float x = 0, y = 0;
    if (util_token_float(line.c_str(), &pos, 0, &x) != 0) continue;
    if (util_token_float(line.c_str(), &pos, 0, &y) != 0) continue;
    if (!std::isfinite(x) || !std::isfinite(y)) continue;
    PROFIL_POINT* pt = add_or_die(p, colour);
    pt->x = x, pt->y = y;
    if (any) {
      // The new point is passed as a, so this is the left normal of the way back. The twin added
      // next starts the following segment and receives that segment's normal.
      ent_profil_seg_normal(&p->points[p->count - 1], &p->points[p->count - 2]);
      PROFIL_POINT* copy = add_or_die(p, colour);
      copy->x = x, copy->y = y;
    }
    any = true;
  }
  std::fclose(f);
  // The trailing twin either starts the closing segment or is dropped. Corners A, B, C give A B B
  // C C A whether or not the file repeats A at its end; a lone point is removed again.
  if (p->count > first) {
    PROFIL_POINT& a = p->points[first];
    PROFIL_POINT& last = p->points[p->count - 1];
    if (dist2d(a, last) >= 0.0001f) {
      // Copied before the add, which may move the array that a refers into.
      float x = a.x, y = a.y;
      PROFIL_POINT* close = add_or_die(p, colour);
      close->x = x, close->y = y;
      ent_profil_seg_normal(&p->points[p->count - 1], &p->points[p->count - 2]);
    } else {
      p->count--;
    }
  }
  return 0;
}

void ent_rev_wires(int entity, const PROFIL* p, SOLID* s, float tol) {
  int n = p->count;
  if (n < 2) return;  // no segment to turn
  int P0 = s->point_count, N0 = s->normal_count;
  float M[9];
  // The sweep runs about local z, with profile x as radius and y as height. M turns the result for
  // axis 1 or 2; other values keep z.
  util2_mident(M);
  float ax[3];
  if (p->axis == 1) {
    util2_axis(2, ax);
    util2_rotate_frame(ax, (float)(M_PI / 2), M);
  } else if (p->axis == 2) {
    util2_axis(1, ax);
    util2_rotate_frame(ax, (float)(-M_PI / 2), M);
  }
  float r = 0.0f;
  for (int k = 0; k < n; k++)
    if (p->points[k].x > r) r = p->points[k].x;
  // A quarter turn gets at most 1000 chords: beyond about 1.6 km of radius
  // at the default tolerance, where a radius is a misread rather than a part.
  int q = util2_arc_chords(M_PI / 2, r, tol, 3, kMaxQuarter);
  // With q = 3 a ring has 13 points and 12 chords; the last point lies at 360 degrees, on the
  // first. The factor 4 puts samples exactly on the quarter turns, where the meridian wires run.
  int R = 4 * q + 1;
  solid_reserve(s, (n - 1) * (R - 1), n * R, n * R);
  for (int k = 0; k < n; k++) {
    const PROFIL_POINT& pt = p->points[k];
    for (int i = 0; i < R; i++) {
      double a = 2.0 * M_PI * i / (R - 1);
      float c = (float)std::cos(a), sn = (float)std::sin(a);
      float v[3] = {pt.x * c, pt.x * sn, pt.y}, w[3];
      util2_mxv(M, v, w);
      solid_add_point(s, w);
      float nv[3] = {pt.nx * c, pt.nx * sn, pt.ny};
      util2_mxv(M, nv, w);
      solid_add_normal(s, w);
    }
  }
  auto ring = [&](int k, int i) { return P0 + k * R + i; };
  for (int m = 0; m < 4; m++) {
    solid_add_wire(s, FIL_ENTITY)->index = entity;
    for (int k = 0; k < n; k++)
      solid_add_wire(s, k == 0 ? FIL_FIRST : k == n - 1 ? FIL_LAST : FIL_NEXT)->index = ring(k, m * q);
  }
  // The last point gets no parallel, since in a closed outline it repeats the first.
  for (int k = 0; k < n - 1; k++) {
    if (p->points[k].x < 0.0001f) continue;
    if (k > 0 && dist2d(p->points[k], p->points[k - 1]) < 0.0001f) continue;
    solid_add_wire(s, FIL_ENTITY)->index = entity;
    for (int i = 0; i < R; i++)
      solid_add_wire(s, i == 0 ? FIL_FIRST : i == R - 1 ? FIL_LAST : FIL_NEXT)->index = ring(k, i);
  }
  for (int k = 0; k < n - 1; k++) {
    if (dist2d(p->points[k], p->points[k + 1]) < 0.0001f) continue;
    // A ring on the axis shrinks to one place and gives a single vertex: from x = 0 to x = 5 the
    // facet is a triangle, not a quadrilateral.
    bool second = p->points[k].x > 0.0001f, fourth = p->points[k + 1].x > 0.0001f;
    // A segment on the axis sweeps no area: its facets would have two
    // vertices.
    if (!second && !fourth) continue;
    for (int i = 0; i < R - 1; i++) {
      int idx[4], c = 0;
      idx[c++] = ring(k, i);
      if (second) idx[c++] = ring(k, i + 1);
      idx[c++] = ring(k + 1, i + 1);
      if (fourth) idx[c++] = ring(k + 1, i);
      FACETTE* f = solid_add_facet(s, (uint8_t)c, entity);
      for (int v = 0; v < c; v++) {
        f->points[v] = (uint32_t)idx[v];
        // Normals were added in step with the points, so the same offset serves from N0.
        f->normals[v] = (uint32_t)(idx[v] - P0 + N0);
      }
    }
  }
}
