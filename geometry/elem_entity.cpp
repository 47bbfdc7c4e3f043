// The entity list of an element and the allocation and release of bodies.
#include <cstdlib>
#include <cstring>

#include "base/msg.h"
#include "base/util_mem.h"
#include "geometry/elem_slot.h"
#include "geometry/ent_surf.h"

namespace {

// The loop and edge sizes are those of a single record, which elem_ent_alloc multiplies by its
// count. A kind without a case gives 0, and elem_ent_alloc answers that with null instead of
// allocating.
size_t body_size(int kind) {
  switch (kind) {
    case ENT_POINT: return sizeof(ENT_POINT_BODY);
    case ENT_LINE: return sizeof(ENT_LINE_BODY);
    case ENT_ARC: return sizeof(ENT_ARC_BODY);
    case ENT_BSPLINE: return sizeof(ENT_BSPLINE_BODY);
    case ENT_POLYLINE: return sizeof(ENT_POLYLINE_BODY);
    case ENT_BSURF: return sizeof(ENT_BSURF_BODY);
    case ENT_TABCYL: return sizeof(ENT_TABCYL_BODY);
    case ENT_SURFREV: return sizeof(ENT_SURFREV_BODY);
    case ENT_RULED: return sizeof(ENT_RULED_BODY);
    case ENT_FACE: return sizeof(ENT_FACE_BODY);
    case ENT_LOOP: return sizeof(ENT_LOOP_BODY);
    case ENT_EDGE: return sizeof(ENT_EDGE_BODY);
    case ENT_GROUP: return sizeof(ENT_GROUP_BODY);
    case ENT_PLANE: return sizeof(ENT_PLANE_BODY);
    case ENT_PROFILE: return sizeof(PROFIL);
    case ENT_STL: return sizeof(ENT_STL_BODY);
    default: return 0;
  }
}

// What a loop or an edge record owns (the record itself belongs to its array).
void free_edge(ENT_EDGE_BODY* e) { elem_ent_free(e->curve_kind, e->curve); }

// Goes by edge_count, so records past it are not visited. The array itself goes last, because the
// curve pointers are read from it.
void free_loop(ENT_LOOP_BODY* l) {
  for (int32_t i = 0; l->edges && i < l->edge_count; i++) free_edge(&l->edges[i]);
  util_free(l->edges);
}

}  // namespace

void elem_trim(ELEMENT* e) {
  if (!e->entities) return;
  // An empty list still asks for one entry, which keeps a zero size away from the reallocation.
  // Its capacity is nevertheless set to 0 below, so the next elem_add_entity grows the list before
  // writing.
  int32_t n = e->entity_count > 0 ? e->entity_count : 1;
  void* p = util_realloc(e->entities, (size_t)n * sizeof(ENTITE));
  if (!p) return;  // the longer block serves as well
  e->entities = (ENTITE*)p;
  e->entity_capacity = e->entity_count;
}

// The result points into the entity array, which may move when a later call grows it, so it must
// not be held across additions. Null means that the growth failed; count and capacity are then
// unchanged.
ENTITE* elem_add_entity(ELEMENT* e, uint32_t layer, uint16_t id, uint16_t kind) {
  if (e->entity_count >= e->entity_capacity) {
    int32_t cap = e->entity_capacity + 500;
    void* p = util_realloc(e->entities, (size_t)cap * sizeof(ENTITE));
    if (!p) {
      msg_trace(msg_fmt_long(13, 1, cap));
      return nullptr;
    }
    e->entities = (ENTITE*)p;
    e->entity_capacity = cap;
  }
  ENTITE* ent = &e->entities[e->entity_count++];
  ent->kind = kind;
  // Larger layer numbers are capped instead of wrapping: 70000 is stored as 65535, where a plain
  // cast would give 4464.
  ent->layer = (uint16_t)(layer > 0xFFFF ? 0xFFFF : layer);
  ent->id = id;
  ent->body = nullptr;
  ent->visible = 1;
  if (layer < ELEM_LAYERS) e->layers[layer] = 1;
  return ent;
}

// The count matters only for loops and edges, which are stored in arrays; zero or less still gives
// one record. The memory is zeroed, so pointers start null and counts at 0, and elem_ent_free can
// release a body that was only partly filled.
void* elem_ent_alloc(int kind, int count) {
  size_t size = body_size(kind);
  size_t n = (kind == ENT_LOOP || kind == ENT_EDGE) ? (count > 0 ? (size_t)count : 1) : 1;
  void* p = size ? std::calloc(n, size) : nullptr;
  if (!p) {
    msg_trace(msg_fmt_long(13, 2, kind));
    return nullptr;
  }
  if (kind == ENT_EDGE)
    for (size_t i = 0; i < n; i++) ((ENT_EDGE_BODY*)p)[i].sense = 1;
  return p;
}

// Nested curves and surfaces are released by recursion before the body that points to them. The
// kind must be the one the body was allocated with, since it alone selects the cast.
void elem_ent_free(int kind, void* body) {
  if (!body) return;
  if (ent_grid.body == body) ent_surf_grid_free();  // its samples would outlive it
  switch (kind) {
    case ENT_RULED: {
      auto* r = (ENT_RULED_BODY*)body;
      elem_ent_free(r->kind1, r->curve1);
      elem_ent_free(r->kind2, r->curve2);
      break;
    }
    case ENT_BSPLINE: {
      auto* b = (ENT_BSPLINE_BODY*)body;
      util_free(b->knots);
      util_free(b->control);
      break;
    }
    case ENT_POLYLINE: util_free(((ENT_POLYLINE_BODY*)body)->points); break;
    case ENT_PROFILE: util_free(((PROFIL*)body)->points); break;
    case ENT_BSURF: {
      auto* b = (ENT_BSURF_BODY*)body;
      util_free(b->knots_u);
      util_free(b->knots_v);
      util_free(b->control);
      util_free(b->work_a);
      util_free(b->work_b);
      break;
    }
    case ENT_TABCYL: {
      auto* t = (ENT_TABCYL_BODY*)body;
      elem_ent_free(t->curve_kind, t->curve);
      break;
    }
    case ENT_SURFREV: {
      auto* r = (ENT_SURFREV_BODY*)body;
      elem_ent_free(r->curve_kind, r->curve);
      break;
    }
    case ENT_GROUP: util_free(((ENT_GROUP_BODY*)body)->members); break;
    case ENT_STL: {
      auto* s = (ENT_STL_BODY*)body;
      util_free(s->name);
      util_free(s->members);
      break;
    }
    case ENT_FACE: {
      auto* f = (ENT_FACE_BODY*)body;
      elem_ent_free(f->surface_kind, f->surface);
      for (int32_t i = 0; f->loops && i < f->loop_count; i++) free_loop(&f->loops[i]);
      util_free(f->loops);
      break;
    }
    // Loop and edge records lie inside the array of their owner, so these two cases release only
    // the contents and return before the final util_free.
    case ENT_LOOP: free_loop((ENT_LOOP_BODY*)body); return;
    case ENT_EDGE: free_edge((ENT_EDGE_BODY*)body); return;
    default: break;
  }
  util_free(body);
}

// Takes over the surface: it is freed here when no face can be made for it, and belongs to the
// face otherwise. If a later allocation fails, the face stays in the list with whatever part of
// its boundary is complete.
void elem_add_face4(ELEMENT* e, int layer, uint16_t id, uint32_t surface_kind, void* surface) {
  ENTITE* ent = elem_add_entity(e, (uint32_t)(layer < 0 ? 0 : layer), id, ENT_FACE);
  if (!ent) {
    elem_ent_free((int)surface_kind, surface);
    return;
  }
  auto* f = (ENT_FACE_BODY*)elem_ent_alloc(ENT_FACE, 1);
  if (!f) {
    elem_ent_free((int)surface_kind, surface);
    return;
  }
  ent->body = f;
  f->surface_kind = (int32_t)surface_kind;
  // A surface kind here, rather than ENT_FACE, makes facet_entity draw the wires of the surface
  // instead of trimmed facets.
  f->trim_kind = (int32_t)surface_kind;
  f->surface = surface;
  double u[2] = {0, 0}, v[2] = {0, 0};
  ent_surf_range((int)surface_kind, surface, u, v);
  auto* loop = (ENT_LOOP_BODY*)elem_ent_alloc(ENT_LOOP, 1);
  if (!loop) return;
  f->loops = loop;
  f->loop_count = 1;
  auto* edges = (ENT_EDGE_BODY*)elem_ent_alloc(ENT_EDGE, 4);
  if (!edges) return;
  loop->edges = edges;
  // The limits form a closed rectangle in parameter space, the first corner repeated to end the
  // fourth edge. With u from 0 to 2 and v from 0 to 1 the path is (0,0), (0,1), (2,1), (2,0),
  // (0,0).
  const double corners[5][2] = {{u[0], v[0]}, {u[0], v[1]}, {u[1], v[1]}, {u[1], v[0]},
                                {u[0], v[0]}};
  for (int k = 0; k < 4; k++) {
    auto* line = (ENT_LINE_BODY*)elem_ent_alloc(ENT_LINE, 1);
    if (!line) return;
    line->start[0] = corners[k][0], line->start[1] = corners[k][1];
    line->end[0] = corners[k + 1][0], line->end[1] = corners[k + 1][1];
    edges[k].curve_kind = ENT_LINE;
    edges[k].curve = line;
    // Raised only once the edge has its curve, so a failed allocation leaves a loop that counts
    // finished edges alone.
    loop->edge_count = k + 1;
  }
}
