// Trimmed (144) and bounded (143) surfaces with their boundaries (142, 141):
// edges from parameter-space curves, or model-space curves sampled onto the
// surface with seam unwrapping on closed surfaces.
#include "geometry/iges_trim.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "base/util_mem.h"
#include "geometry/elem_slot.h"
#include "geometry/ent_curve.h"
#include "geometry/ent_surf.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Whoever holds the vector owns the bodies. Nothing is freed when a vector goes out of scope, so
// its curves must end in set_edges or free_curves.
struct Curve {
  int kind;
  void* body;
};

bool is_curve(int kind) {
  return kind == ENT_LINE || kind == ENT_ARC || kind == ENT_BSPLINE || kind == ENT_POLYLINE;
}

bool is_surface(int kind) {
  return kind == ENT_BSURF || kind == ENT_TABCYL || kind == ENT_SURFREV || kind == ENT_RULED || kind == ENT_PLANE;
}

// The curve at seq; a composite gives its members in order, composites
// within it unfolded too (the path stops one that contains itself).
void read_curves(int32_t seq, std::vector<Curve>& out) {
  int k = 0;
  void* b = iges_read_entity_at(seq, &k);
  if (!b) return;
  if (k == ENT_GROUP) {
    auto* g = (ENT_GROUP_BODY*)b;
    // iges_path_leave may follow only a successful enter, which is why both sit in this branch. A
    // composite refused by the path adds no curves, and those read so far stay in out.
    if (iges_path_enter(seq)) {
      for (int32_t i = 0; i < g->count; i++) read_curves(g->members[i], out);
      iges_path_leave();
    }
    elem_ent_free(k, b);
    return;
  }
  if (!is_curve(k)) {
    elem_ent_free(k, b);
    return;
  }
  out.push_back({k, b});
}

void free_curves(std::vector<Curve>& c) {
  for (Curve& x : c) elem_ent_free(x.kind, x.body);
  c.clear();
}

// Takes the bodies over from c: they end up in the loop or, when the edge array cannot be
// allocated, are freed here. The caller must not pass c to free_curves afterwards.
void set_edges(ENT_LOOP_BODY* loop, const std::vector<Curve>& c) {
  loop->edge_count = 0;
  loop->edges = nullptr;
  if (c.empty()) return;
  auto* edges = (ENT_EDGE_BODY*)elem_ent_alloc(ENT_EDGE, (int)c.size());
  if (!edges) {
    for (const Curve& x : c) elem_ent_free(x.kind, x.body);
    return;
  }
  for (size_t i = 0; i < c.size(); i++) {
    edges[i].curve_kind = c[i].kind;
    edges[i].curve = c[i].body;
  }
  loop->edges = edges;
  loop->edge_count = (int32_t)c.size();
}

// Samples curves onto the surface as polylines (appended to out); false
// when one gives nothing (out then holds what was sampled before).
bool sample_all(int sk, const void* surf, std::vector<Curve>& curves, std::vector<Curve>& out) {
  bool ok = true;
  for (Curve& c : curves) {
    ENT_POLYLINE_BODY* p = ok ? iges_sample_uv_curve(sk, surf, c.kind, c.body) : nullptr;
    if (!p) ok = false;
    else out.push_back({ENT_POLYLINE, p});
  }
  free_curves(curves);
  return ok;
}

// The parameter rectangle of the surface as a loop of four lines.
int rect_loop(int sk, const void* surf, ENT_LOOP_BODY* loop) {
  double u[2] = {0, 0}, v[2] = {0, 0};
  ent_surf_range(sk, surf, u, v);
  const double c[5][2] = {{u[0], v[0]}, {u[1], v[0]}, {u[1], v[1]}, {u[0], v[1]}, {u[0], v[0]}};
  std::vector<Curve> lines;
  for (int k = 0; k < 4; k++) {
    auto* l = (ENT_LINE_BODY*)elem_ent_alloc(ENT_LINE, 1);
    if (!l) break;
    l->start[0] = c[k][0], l->start[1] = c[k][1];
    l->end[0] = c[k + 1][0], l->end[1] = c[k + 1][1];
    lines.push_back({ENT_LINE, l});
  }
  set_edges(loop, lines);
  return loop->edge_count == 4;
}

// Guards the loops that run on a count from the file. A parameter takes at least one byte, so a
// count of 500 with 40 bytes left cannot be true and gives -1.
long checked(long n, const IGES_DE* de) {
  if (n < 0 || (size_t)n > iges_params_left()) {
    iges_trace_own("geometry.iges_count", de->seq);
    return -1;
  }
  return n;
}

ENT_FACE_BODY* face_of(int32_t sptr) {
  int sk = 0;
  void* surf = iges_read_entity_at(sptr, &sk);
  if (!surf) return nullptr;
  if (!is_surface(sk)) {
    elem_ent_free(sk, surf);
    return nullptr;
  }
  auto* f = (ENT_FACE_BODY*)elem_ent_alloc(ENT_FACE, 1);
  if (!f) {
    elem_ent_free(sk, surf);
    return nullptr;
  }
  f->surface_kind = sk;
  f->surface = surf;
  f->trim_kind = ENT_FACE;
  return f;
}

void trace_type(const char* parent, int type) {
  char text[64];
  std::snprintf(text, sizeof text, " IGES ERROR %s -> %d \n", parent, type);
  iges_trace(text);
}

// Reads the boundary entries (expected type) into the face's loops; true
// when the first one gave a loop. One record more than the entries is kept
// free for an outer loop put in front.
bool read_loops(ENT_FACE_BODY* f, const std::vector<int32_t>& ptrs, int type, const char* parent) {
  auto* loops = (ENT_LOOP_BODY*)elem_ent_alloc(ENT_LOOP, (int)(ptrs.size() + 1));
  if (!loops) return false;
  bool first = false;
  f->loops = loops;
  f->loop_count = 0;
  // The loop variable must stay a reference: the test for the first entry below compares
  // addresses, and a copy would never match.
  for (const int32_t& p : ptrs) {
    if (p == 0) continue;
    IGES_DE de;
    if (!iges_de_at(p, &de)) continue;
    if (de.type != type) {
      trace_type(parent, de.type);
      continue;
    }
    // Both readers leave the edges null when they return 0, so a refused record holds nothing to
    // free and is filled again by the next entry.
    ENT_LOOP_BODY* l = &loops[f->loop_count];
    int counts = type == 142 ? iges_read_curve_on_surf(&de, l) : iges_read_boundary(&de, l);
    if (counts && &p == &ptrs[0]) first = true;
    if (counts) f->loop_count++;
  }
  return first;
}

}  // namespace

void* iges_read_trimmed_surf(const IGES_DE* de) {
  int32_t pts = iges_next_int(), n1 = iges_next_int(), n2 = iges_next_int(), pto = iges_next_int();
  long n = checked(n2 > 0 ? n2 : 0, de);
  if (n < 0) return nullptr;
  std::vector<int32_t> ptrs;
  ptrs.push_back(pto);
  for (long i = 0; i < n; i++) ptrs.push_back(iges_next_int());
  // The pointers have to be read before this: reading another entity loads its parameters into the
  // one shared buffer and moves the cursor.
  ENT_FACE_BODY* f = face_of(pts);
  if (!f) return nullptr;
  if (!(n1 == 0 && n2 < 0)) {
    bool outer = read_loops(f, ptrs, 142, "144");
    // Holes without an outer curve lie inside the surface's own boundary:
    // it becomes the outer loop, or the even-odd test would keep the holes.
    if (f->loops && !outer && f->loop_count > 0) {
      ENT_LOOP_BODY* l = f->loops;
      // Moved from the top down so that no loop is overwritten before it is copied; the spare
      // record takes the last one. With two holes, l[2] gets l[1], then l[1] gets l[0]. The edges
      // of l[0] now belong to l[1], so rect_loop may overwrite l[0] without freeing them.
      for (int32_t i = f->loop_count; i > 0; i--) l[i] = l[i - 1];
      if (rect_loop(f->surface_kind, f->surface, &l[0])) {
        f->loop_count++;
      } else {
        elem_ent_free(ENT_LOOP, &l[0]);
        for (int32_t i = 0; i < f->loop_count; i++) l[i] = l[i + 1];
      }
    }
  }
  iges_apply_matrix(de->matrix, ENT_FACE, f);
  return f;
}

void* iges_read_bounded_surf(const IGES_DE* de) {
  int32_t type = iges_next_int(), sptr = iges_next_int();
  long n = checked(iges_next_int(), de);
  // A broken count is read as no boundaries and the surface stays untrimmed, whereas the 144
  // reader gives up the entity.
  if (n < 0) n = 0;
  std::vector<int32_t> ptrs;
  for (long i = 0; i < n; i++) ptrs.push_back(iges_next_int());
  ENT_FACE_BODY* f = face_of(sptr);
  if (!f) return nullptr;
  if (!(type == 0 && n < 1)) read_loops(f, ptrs, 141, "143");
  iges_apply_matrix(de->matrix, ENT_FACE, f);
  return f;
}

int iges_read_boundary(const IGES_DE* de, ENT_LOOP_BODY* loop) {
  loop->edge_count = 0;
  loop->edges = nullptr;
  if (!iges_load_params_de(de)) return 0;
  iges_next_int();  // type
  iges_next_int();  // preferred representation
  int32_t sptr = iges_next_int();
  long n = checked(iges_next_int(), de);
  if (n < 1 || sptr == 0) return 0;
  struct Item {
    int32_t model, uv;
  };
  std::vector<Item> items;
  for (long i = 0; i < n; i++) {
    Item it{iges_next_int(), 0};
    iges_next_int();  // sense
    long k = checked(iges_next_int(), de);
    if (k < 0) return 0;
    if (k > 0) it.uv = iges_next_int();
    // The first parameter curve is kept; the others are read to bring the cursor to the next item.
    // With k = 3, one pointer is kept and two are skipped.
    for (long j = 1; j < k; j++) iges_next_int();
    items.push_back(it);
  }
  int sk = 0;
  void* surf = iges_read_entity_at(sptr, &sk);
  if (!surf) return 0;
  std::vector<Curve> edges;
  for (const Item& it : items) {
    std::vector<Curve> c;
    if (it.uv != 0) {
      read_curves(it.uv, edges);
    } else {
      read_curves(it.model, c);
      sample_all(sk, surf, c, edges);
    }
  }
  elem_ent_free(sk, surf);
  set_edges(loop, edges);
  return 1;
}

int iges_read_curve_on_surf(const IGES_DE* de, ENT_LOOP_BODY* loop) {
  loop->edge_count = 0;
  loop->edges = nullptr;
  if (!iges_load_params_de(de)) return 0;
  iges_next_int();  // how the curve was made
  int32_t sptr = iges_next_int(), bptr = iges_next_int(), cptr = iges_next_int();
  std::vector<Curve> c;
  if (bptr != 0) read_curves(bptr, c);
  if (!c.empty()) {
    set_edges(loop, c);
    return 1;
  }
  if (cptr == 0) return 1;
  read_curves(cptr, c);
  if (c.empty() || sptr == 0) {
    free_curves(c);
    return 1;
  }
  int sk = 0;
  void* surf = iges_read_entity_at(sptr, &sk);
  if (!surf) {
    free_curves(c);
    return 1;
  }
  std::vector<Curve> edges;
  bool ok = sample_all(sk, surf, c, edges);
  elem_ent_free(sk, surf);
  // Pieces of a partly sampled boundary are freed and the loop does not count. Its edges are still
  // null from the start of the function.
  if (!ok) {
    free_curves(edges);
    return 0;
  }
  set_edges(loop, edges);
  if (sk == ENT_SURFREV) iges_rev_seam_fix(loop);
  return 1;
}

// Keeps a sampled curve from jumping across the seam of a closed surface, where both ends of the
// range are the same place. A value within 0.001 of the end farther from the previous one is moved
// by one period. With range 0..10, after 9.7 a value of 0.0004 becomes 10.0004; after 0.3 a value
// of 9.9995 becomes -0.0005.
double iges_seam_unwrap(const double range[2], double previous, double value) {
  if (std::fabs(previous - range[0]) <= std::fabs(previous - range[1])) {
    if (std::fabs(value - range[1]) < 0.001) return value + range[0] - range[1];
  } else if (std::fabs(value - range[0]) < 0.001) {
    return value + range[1] - range[0];
  }
  return value;
}

ENT_POLYLINE_BODY* iges_sample_uv_curve(int sk, const void* surf, int ck, const void* curve) {
  auto* pl = (ENT_POLYLINE_BODY*)elem_ent_alloc(ENT_POLYLINE, 1);
  if (!pl) return nullptr;
  double tol = iges_state.tolerance;
  int c = ent_curve_npts(ck, curve, tol);
  int closed_v = 0, closed_u = 0;
  // Mind the order: this call takes v before u, while ent_surf_range takes u before v.
  ent_surf_degenerate(sk, surf, &closed_v, &closed_u);
  if ((closed_u || closed_v) && c < 7) c = 7;
  if (c >= 2) pl->points = (double*)util_malloc((size_t)c * 3 * sizeof(double));
  // The grid is tested last, so it is built only when there are points to fill; ent_surf_grid_free
  // below pairs with this success. The division by c - 1 relies on c being at least 2.
  if (c < 2 || !pl->points || !ent_surf_grid(sk, surf, tol)) {
    elem_ent_free(ENT_POLYLINE, pl);
    return nullptr;
  }
  double range[2] = {0, 0}, ur[2] = {0, 0}, vr[2] = {0, 0};
  ent_curve_range(ck, curve, range);
  ent_surf_range(sk, surf, ur, vr);
  for (int i = 0; i < c; i++) {
    double t = range[0] + (range[1] - range[0]) * i / (c - 1), P[3] = {0, 0, 0}, u = 0, v = 0;
    ent_curve_point(ck, curve, t, P);
    ent_surf_project(sk, surf, P, &u, &v, tol);
    double* q = pl->points + 3 * pl->count;
    if (pl->count > 0) {
      if (closed_v) v = iges_seam_unwrap(vr, q[-2], v);
      if (closed_u) u = iges_seam_unwrap(ur, q[-3], u);
    }
    q[0] = u, q[1] = v, q[2] = 0;
    pl->count++;
  }
  ent_surf_grid_free();
  // The first point had no predecessor, so it is judged by the second. On a closed v range 0..10,
  // a first v of 0 followed by 9.5 becomes 10.
  if (pl->count >= 2) {
    double* p = pl->points;
    if (closed_v) p[1] = iges_seam_unwrap(vr, p[4], p[1]);
    if (closed_u) p[0] = iges_seam_unwrap(ur, p[3], p[0]);
  }
  return pl;
}

// Settles which end of the full turn a v near 0 belongs to, going by the points before it. The
// first pass finds a start value clearly off zero, in case the loop begins on the seam; if there
// is none, nothing is moved.
void iges_rev_seam_fix(ENT_LOOP_BODY* loop) {
  double ref = 0;
  bool found = false;
  for (int32_t k = 0; k < loop->edge_count && !found; k++) {
    const ENT_EDGE_BODY& e = loop->edges[k];
    if (e.curve_kind != ENT_POLYLINE || !e.curve) continue;
    auto* p = (const ENT_POLYLINE_BODY*)e.curve;
    for (int32_t i = 0; i < p->count; i++) {
      ref = p->points[3 * i + 1];
      if (std::fabs(ref) > 0.01) {
        found = true;
        break;
      }
    }
  }
  for (int32_t k = 0; k < loop->edge_count; k++) {
    const ENT_EDGE_BODY& e = loop->edges[k];
    if (e.curve_kind != ENT_POLYLINE || !e.curve) continue;
    auto* p = (ENT_POLYLINE_BODY*)e.curve;
    for (int32_t i = 0; i < p->count; i++) {
      double& v = p->points[3 * i + 1];
      // With ref = 6.0 a v of 0 differs by -6.0, more than half a turn, and becomes 2 pi; with ref
      // = 1.0 it stays. ref then carries the corrected value on, also from one edge to the next.
      if (std::fabs(v) < 0.0001) {
        if (v - ref > 0.9999 * kPi) v -= 2 * kPi;
        if (v - ref < -0.9999 * kPi) v += 2 * kPi;
      }
      ref = v;
    }
  }
}
