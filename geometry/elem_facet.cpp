// The facetting driver of an element's entities and the loading of any
// model file into a solid by its extension.
#include <cstdio>
#include <cstring>

#include "base/msg.h"
#include "base/sys_exit.h"
#include "base/util_mem.h"
#include "geometry/col.h"
#include "geometry/elem_facet.h"
#include "geometry/elem_stl.h"
#include "geometry/ent_profil.h"
#include "geometry/ent_check.h"
#include "geometry/ent_curve.h"
#include "geometry/ent_surf.h"
#include "geometry/ent_tess.h"
#include "geometry/iges_read.h"
#include "geometry/model.h"
#include "geometry/clfile_cadds.h"
#include "base/ui_hooks.h"
#include "base/msg_hooks.h"

namespace {

// The path must be longer than the extension, so a bare ".stl" does not match. The comparison is
// case-sensitive: "part.STL" does not match ".stl" either.
bool ends_with(const char* path, const char* ext) {
  size_t n = std::strlen(path), m = std::strlen(ext);
  return n > m && std::strcmp(path + n - m, ext) == 0;
}

enum FileKind { KIND_IGES, KIND_STL, KIND_REV, KIND_CADDS };

// The shortest name with a known extension, such as "a.po", has four characters. Whatever matches
// no extension is taken as KIND_CADDS, so an unknown file is rejected only if that reader fails on
// it.
FileKind kind_of(const char* path) {
  if (std::strlen(path) < 4) return KIND_CADDS;
  if (ends_with(path, ".iges") || ends_with(path, ".igs")) return KIND_IGES;
  if (ends_with(path, ".stl")) return KIND_STL;
  if (ends_with(path, ".rev") || ends_with(path, ".po")) return KIND_REV;
  return KIND_CADDS;
}

void facet_entity(ELEMENT* e, int i, SOLID* s) {
  const ENTITE& ent = e->entities[i];
  if (!ent.body || !elem_layer_shown(e, ent.layer)) return;
  // Readers drop faulty bodies; one that got here all the same is not
  // evaluated.
  bool geometry = ent.kind == ENT_ARC || ent.kind == ENT_BSPLINE || ent.kind == ENT_POLYLINE || ent.kind == ENT_FACE;
  if (geometry && ent_body_fault(ent.kind, ent.body)) return;
  switch (ent.kind) {
    case ENT_POINT: ent_wire_point(i, (const ENT_POINT_BODY*)ent.body, s); break;
    case ENT_LINE: ent_wire_line(i, (const ENT_LINE_BODY*)ent.body, s); break;
    case ENT_ARC:
    case ENT_BSPLINE:
    case ENT_POLYLINE: ent_wire_curve(i, ent.kind, ent.body, s, e->tolerance); break;
    case ENT_FACE: {
      auto* f = (const ENT_FACE_BODY*)ent.body;
      // Facets need both the ENT_FACE trim kind and at least one loop. Other faces, including
      // those from elem_add_face4 with an ordinary surface kind, are shown as wires of their
      // surface.
      if (f->trim_kind == ENT_FACE && f->loop_count >= 1) ent_surf_facets(i, f, s, e->tolerance);
      else ent_surf_wires(i, f->surface_kind, f->surface, s, e->tolerance);
      break;
    }
    case ENT_PROFILE: ent_rev_wires(i, (const PROFIL*)ent.body, s, e->tolerance); break;
    // A surface standing alone in the list has no boundary to facet within, so it only gives a
    // message; the surface of a face is reached through the face's body.
    case ENT_BSURF: std::printf(" NSURF without limits\n"); break;
    case ENT_SURFREV: std::printf(" SREV  without limits\n"); break;
    case ENT_TABCYL: std::printf(" TCYL  without limits\n"); break;
    case ENT_RULED: std::printf(" RSUR  without limits\n"); break;
    default: break;
  }
}

}  // namespace

// The old contents of the solid are dropped first. The cell tree comes after all facets are in,
// because col_build covers the facets present at that moment and may rewrite the solid's bounds;
// model_placement therefore runs last.
void elem_facet(ELEMENT* e, SOLID* s, uint32_t colour) {
  msg_status(msg_text(13, 3));
  solid_free(s);
  solid_set_colour(s, colour);
  if (e->kind == ELEM_STL_ASCII) {
    elem_read_stl(e, s, 0);
  } else if (e->kind == ELEM_STL_BINARY) {
    elem_read_stl(e, s, 1);
  } else {
    ent_uv_reset();
    for (int32_t i = 0; i < e->entity_count; i++) {
      ui_flush_events();
      facet_entity(e, i, s);
    }
    ent_uv_free();
  }
  solid_shrink(s);
  col_build(s);
  model_placement(e, s);
  std::printf(" Number of facets %d points %d\n", s->facet_count, s->point_count);
}

// Returns 1 on success and 0 when the reader reports failure. With keep, the element read stays
// with the caller, its previous contents lost, and is left emptied on failure; with null, a
// temporary one is used and released.
int elem_load_file(const char* path, SOLID* s, uint32_t colour, ELEMENT* keep) {
  FileKind kind = kind_of(path);
  solid_init(s);
  ELEMENT* e = keep;
  ELEMENT* temp = nullptr;
  if (!e) {
    // The element embeds its solid and tables: too big for the stack.
    temp = (ELEMENT*)util_malloc(sizeof(ELEMENT));
    if (!temp) {
      msg_trace(msg_text(13, 4));
      sys_exit(1);
    }
    // The elem_free below also runs on this new element, so its fields must not hold leftover
    // values from the heap.
    std::memset(temp, 0, sizeof *temp);
    e = temp;
  }
  elem_free(e);
  int failed = 1;
  switch (kind) {
    case KIND_IGES: failed = iges_read_file(path, e); break;
    case KIND_STL: failed = elem_scan_stl(path, e, elem_stl_is_binary(path)); break;
    case KIND_REV: failed = elem_read_rev(path, e); break;
    case KIND_CADDS: failed = clfile_cadds_modele(path, e); break;
  }
  if (failed) {
    elem_free(e);
    util_free(temp);
    return 0;
  }
  elem_facet(e, s, colour);
  if (temp) {
    elem_free(temp);
    util_free(temp);
  } else {
    // The entity list grows 500 entries at a time, so a kept element gives back the unused end; a
    // temporary one is freed whole.
    elem_trim(e);
  }
  return 1;
}

// The caller owns the returned solid. Null means that the file could not be loaded, whereas a
// failed allocation of the solid ends the program.
SOLID* solid_load(const char* path, uint32_t colour) {
  SOLID* s = (SOLID*)util_malloc(sizeof(SOLID));
  if (!s) {
    msg_trace(msg_text(13, 4));
    sys_exit(1);
  }
  solid_init(s);
  if (!elem_load_file(path, s, colour, nullptr)) {
    solid_free(s);
    util_free(s);
    return nullptr;
  }
  return s;
}
