// The cell tree of a solid, built breadth-first over the growing cell array.
#include <cmath>
#include <cstring>

#include "base/msg.h"
#include "base/sys_exit.h"
#include "base/util_mem.h"
#include "base/util_mem_large.h"
#include "geometry/col.h"

namespace {

const int kLeaf = 100;

[[noreturn]] void fail(int index) {
  msg_trace(msg_text(13, index));
  sys_exit(1);
}

void list_reserve(COL* c, int32_t want, int32_t step) {
  if (want <= c->capacity) return;
  int32_t cap = c->capacity;
  while (cap < want) cap += step;
  void* p = c->facets ? util_realloc(c->facets, (size_t)cap * sizeof(int32_t))
                      : util_malloc_large((size_t)cap * sizeof(int32_t));
  if (!p) fail(c->facets ? 17 : 16);
  c->facets = (int32_t*)p;
  c->capacity = cap;
}

void list_trim(COL* c) {
  int32_t n = c->count > 0 ? c->count : 1;
  void* p = util_realloc(c->facets, (size_t)n * sizeof(int32_t));
  if (!p) fail(17);
  c->facets = (int32_t*)p;
  c->capacity = n;
}

// Axis of a cut: the first on the longest side (ties to the earlier axis),
// the second on the longer of the two others (ties to the later one).
int cut_axis(const float s[3], int cut, int first) {
  if (cut == 0) {
    int a = 0;
    if (s[1] > s[0]) a = 1;
    if (s[2] > s[a]) a = 2;
    return a;
  }
  switch (first) {
    case 0: return s[1] <= s[2] ? 2 : 1;
    case 1: return s[0] <= s[2] ? 2 : 0;
    default: return s[0] <= s[1] ? 1 : 0;
  }
}

// The box of a run of facets from the boxes of each: a strict comparison
// keeps the first of equal values, as one run over all their vertices does.
struct BoxSum {
  bool any = false;
  float min[3], max[3];
  void add(const float fmin[3], const float fmax[3]) {
    if (!any) {
      for (int k = 0; k < 3; k++) min[k] = fmin[k], max[k] = fmax[k];
      any = true;
      return;
    }
    for (int k = 0; k < 3; k++) {
      if (fmin[k] < min[k]) min[k] = fmin[k];
      if (fmax[k] > max[k]) max[k] = fmax[k];
    }
  }
  void put(COL* c) const {
    if (!any) return;
    for (int k = 0; k < 3; k++) c->min[k] = min[k], c->max[k] = max[k];
  }
};

}  // namespace

void col_box_extend(const float p[3], float min[3], float max[3]) {
  for (int k = 0; k < 3; k++) {
    if (p[k] < min[k]) min[k] = p[k];
    if (p[k] > max[k]) max[k] = p[k];
  }
}

int col_new_cell(SOLID* s, const float min[3], const float max[3]) {
  if (s->cell_count >= s->cell_capacity) {
    int32_t cap = s->cell_capacity + 50;
    void* p = util_realloc(s->cells, (size_t)cap * sizeof(COL));
    if (!p) fail(s->cells ? 15 : 14);
    s->cells = (COL*)p;
    s->cell_capacity = cap;
  }
  COL* c = &s->cells[s->cell_count];
  for (int k = 0; k < 3; k++) c->min[k] = min[k], c->max[k] = max[k];
  c->count = c->capacity = 0;
  c->facets = nullptr;
  for (int32_t& ch : c->children) ch = -1;
  return s->cell_count++;
}

void col_cell_add_facet(COL* c, int facet) {
  list_reserve(c, c->count + 1, 100);
  c->facets[c->count++] = facet;
}

void col_cell_box(const SOLID* s, COL* c) {
  if (c->count == 0) return;
  float mn[3], mx[3];
  bool first = true;
  for (int32_t i = 0; i < c->count; i++) {
    const FACETTE& f = s->facets[c->facets[i]];
    for (int v = 0; v < f.count && v < 4; v++) {
      const float* p = s->points[f.points[v]];
      if (first) {
        for (int k = 0; k < 3; k++) mn[k] = mx[k] = p[k];
        first = false;
      } else {
        col_box_extend(p, mn, mx);
      }
    }
  }
  if (first) return;
  for (int k = 0; k < 3; k++) c->min[k] = mn[k], c->max[k] = mx[k];
}

namespace {

// A facet's box over its first four vertices in their order, first values
// kept among equal ones, as col_cell_box meets them; false without vertices.
bool facet_box(const SOLID* s, const FACETTE& f, float fmin[3], float fmax[3]) {
  int n = f.count < 4 ? f.count : 4;
  if (n <= 0) return false;
  const float* p = s->points[f.points[0]];
  for (int k = 0; k < 3; k++) fmin[k] = fmax[k] = p[k];
  for (int v = 1; v < n; v++) col_box_extend(s->points[f.points[v]], fmin, fmax);
  return true;
}

// col_split with the facets' boxes from box_of(facet index, min, max) and
// the side of each facet in `side` (room for the cell's count). A facet lies
// below the cut when a vertex does (its box's min), above when a vertex
// does not (its box's max); its vertices are numbers.
template <class BoxOf, class Lists>
void split(SOLID* s, int cell, BoxOf box_of, unsigned char* side, Lists& lists) {
  float size[3], bmin[3], bmax[3];
  for (int k = 0; k < 3; k++) {
    bmin[k] = s->cells[cell].min[k];
    bmax[k] = s->cells[cell].max[k];
    size[k] = bmax[k] - bmin[k];
  }
  int first_axis = 0;
  for (int cut = 0; cut < 2 && s->cells[cell].count > kLeaf; cut++) {
    int axis = cut_axis(size, cut, first_axis);
    if (cut == 0) first_axis = axis;
    // A side of zero size cannot be halved: every facet would land in the
    // high child, the same set again.
    if (!(size[axis] > 0.0f)) break;
    double c = bmin[axis] + size[axis] / 2.0;

    COL* cl = &s->cells[cell];
    int32_t n = cl->count;
    // 0 straddles, 1 low, 2 high.
    int32_t low = 0, high = 0;
    // The children's boxes are gathered on the way, in the order in which
    // col_cell_box would visit the same vertices, so they come out the same.
    BoxSum box[3];
    for (int32_t i = 0; i < n; i++) {
      float fmin[3], fmax[3];
      bool any = box_of(cl->facets[i], fmin, fmax);
      bool lo = any && fmin[axis] < c, hi = any && !(fmax[axis] < c);
      side[i] = lo && hi ? 0 : lo ? 1 : 2;
      if (side[i] == 1) low++;
      if (side[i] == 2) high++;
      if (any) box[side[i]].add(fmin, fmax);
    }
    // A cut that moves every facet into one child divides nothing.
    if (low == n || high == n) break;
    float lmax[3], hmin[3];
    for (int k = 0; k < 3; k++) lmax[k] = bmax[k], hmin[k] = bmin[k];
    lmax[axis] = (float)(bmax[axis] - size[axis] / 2.0);
    hmin[axis] = (float)c;
    int li = low ? col_new_cell(s, bmin, lmax) : -1;
    int hi = high ? col_new_cell(s, hmin, bmax) : -1;
    cl = &s->cells[cell];
    COL* lc = li >= 0 ? &s->cells[li] : nullptr;
    COL* hc = hi >= 0 ? &s->cells[hi] : nullptr;
    if (lc) lists.child(lc, low);
    if (hc) lists.child(hc, high);
    int32_t kept = 0, nl = 0, nh = 0;
    int32_t* own = cl->facets;
    int32_t* to_low = lc ? lc->facets : nullptr;
    int32_t* to_high = hc ? hc->facets : nullptr;
    for (int32_t i = 0; i < n; i++) {
      int32_t fi = own[i];
      if (side[i] == 0) own[kept++] = fi;
      else if (side[i] == 1) to_low[nl++] = fi;
      else to_high[nh++] = fi;
    }
    cl->count = kept;
    if (lc) lc->count = nl;
    if (hc) hc->count = nh;
    if (lc) box[1].put(lc);
    if (hc) box[2].put(hc);
    // Children fill the next two slots; an empty one is not kept, and a
    // missing low child leaves its slot to the high one.
    int slot = 2 * cut;
    cl->children[slot] = li >= 0 ? li : hi;
    cl->children[slot + 1] = li >= 0 ? hi : -1;
  }
  lists.finish(&s->cells[cell]);
}

// Each cell's list its own block from the start.
struct OwnLists {
  void child(COL* c, int32_t count) { list_reserve(c, count, 100); }
  void finish(COL* c) { list_trim(c); }
};

// The tree is split level by level (cells are appended and split in order):
// the lists of the cells being split lie in one block, those of their
// children are written into the other, and the two change roles with each
// level. Only what a cell keeps is copied into a block of its own, as
// list_trim leaves it; the fresh memory (and the page faults) of a block per
// child and level are saved.
struct LevelLists {
  SOLID* s;
  int32_t* buf[2];
  int writing = 1;        // block of the children's lists
  int32_t used = 0;       // entries taken in it
  int32_t level_end = 1;  // first cell whose list lies in the writing block
  void start(int cell) {
    if (cell < level_end) return;
    writing ^= 1;
    used = 0;
    level_end = s->cell_count;
  }
  void child(COL* c, int32_t count) {
    c->facets = buf[writing] + used;
    c->capacity = count;
    used += count;
  }
  void finish(COL* c) {
    int32_t n = c->count > 0 ? c->count : 1;
    int32_t* p = (int32_t*)util_malloc((size_t)n * sizeof(int32_t));
    if (!p) fail(17);
    if (c->count > 0) std::memcpy(p, c->facets, (size_t)c->count * sizeof(int32_t));
    c->facets = p;
    c->capacity = n;
  }
};

}  // namespace

void col_split(SOLID* s, int cell) {
  int32_t n = s->cells[cell].count;
  unsigned char* side = (unsigned char*)util_malloc(n > 0 ? (size_t)n : 1);
  if (!side) fail(16);
  OwnLists lists;
  auto box_of = [s](int32_t fi, float* mn, float* mx) {
    return facet_box(s, s->facets[fi], mn, mx);
  };
  split(s, cell, box_of, side, lists);
  util_free(side);
}

void col_build(SOLID* s) {
  if (s->point_count <= 0 || s->facet_count <= 0) return;
  int root = col_new_cell(s, s->bounds_min, s->bounds_max);
  COL* r = &s->cells[root];
  r->facets = (int32_t*)util_malloc_large((size_t)s->facet_count * sizeof(int32_t));
  if (!r->facets) fail(16);
  r->capacity = s->facet_count;
  // A facet with a vertex that is not a number (or one it does not hold)
  // joins no cell: the boxes stay finite and a test of two solids gives the
  // same answer whichever comes first.
  int32_t kept = 0;
  for (int32_t i = 0; i < s->facet_count; i++) {
    const FACETTE& f = s->facets[i];
    bool whole = f.count >= 3;
    for (int v = 0; whole && v < f.count && v < 4; v++) {
      whole = f.points[v] < (uint32_t)s->point_count;
      for (int k = 0; whole && k < 3; k++) whole = std::isfinite(s->points[f.points[v]][k]);
    }
    if (whole) r->facets[kept++] = i;
  }
  r->count = kept;
  if (kept == 0) {
    for (int k = 0; k < 3; k++) {
      if (!std::isfinite(r->min[k]) || !std::isfinite(r->max[k])) r->min[k] = r->max[k] = 0.0f;
    }
  }
  col_cell_box(s, r);
  for (int k = 0; k < 3; k++) {
    s->bounds_min[k] = r->min[k];
    s->bounds_max[k] = r->max[k];
  }
  // Every facet is met again at each level of the tree: its box, read from
  // one small record, costs far less than its vertices scattered through the
  // solid's arrays (the tree of a million facets went from 0.3 s to a tenth).
  struct Box {
    float min[3], max[3];
  };
  Box* boxes = (Box*)util_malloc_large((size_t)s->facet_count * sizeof(Box));
  unsigned char* side = (unsigned char*)util_malloc((size_t)s->facet_count);
  int32_t* other = (int32_t*)util_malloc_large((size_t)s->facet_count * sizeof(int32_t));
  if (boxes && side && other) {
    for (int32_t k = 0; k < r->count; k++) {
      int32_t fi = r->facets[k];
      facet_box(s, s->facets[fi], boxes[fi].min, boxes[fi].max);
    }
    auto box_of = [boxes](int32_t fi, float* mn, float* mx) {
      for (int k = 0; k < 3; k++) mn[k] = boxes[fi].min[k], mx[k] = boxes[fi].max[k];
      return true;
    };
    // The root's block is the first of the two.
    int32_t* root_list = s->cells[root].facets;
    LevelLists lists{s, {root_list, other}};
    for (int i = 0; i < s->cell_count; i++) {
      lists.start(i);
      split(s, i, box_of, side, lists);
    }
    util_free(root_list);
  } else {
    for (int i = 0; i < s->cell_count; i++) col_split(s, i);
  }
  util_free(boxes);
  util_free(side);
  util_free(other);
  int32_t n = s->cell_count > 0 ? s->cell_count : 1;
  void* p = util_realloc(s->cells, (size_t)n * sizeof(COL));
  if (!p) fail(15);
  s->cells = (COL*)p;
  s->cell_capacity = n;
  util_free(s->traversal);
  s->traversal = (int32_t*)util_malloc((size_t)n * sizeof(int32_t));
  if (!s->traversal) fail(16);
  s->traversal_count = 0;
}
