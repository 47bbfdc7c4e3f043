// The walk over an IGES file's directory: every independent entry built
// into the element, groups and subfigure instances unfolded into their
// members, bare surfaces made faces over their parameter rectangle.
#include <cstdio>

#include "geometry/elem_slot.h"
#include "geometry/iges_option.h"
#include "geometry/iges_read.h"
#include "geometry/iges_trim.h"
#include "base/ui_hooks.h"

namespace {

uint16_t id16(int32_t id) { return (uint16_t)(id < 0 ? 0 : id > 0xFFFF ? 0xFFFF : id); }

void build_members(ELEMENT* e, const IGES_DE* owner, const int32_t* members, int32_t count, int32_t layer,
                   int32_t matrix, int32_t id) {
  // The owner stays on the path while its members are built, so a member
  // that leads back to it is refused.
  if (!iges_path_enter(owner->seq)) return;
  for (int32_t i = 0; i < count; i++) {
    IGES_DE m;
    if (iges_de_at(members[i], &m)) iges_build_entity(e, &m, layer, matrix, id);
  }
  iges_path_leave();
}

}  // namespace

void iges_build_entity(ELEMENT* e, const IGES_DE* de, int32_t layer, int32_t matrix, int32_t id) {
  int kind = 0;
  void* body = iges_read_entity(de, &kind);
  if (!body) return;
  // A negative level names a set of levels, not read here: level 0.
  uint32_t lay = (uint32_t)(layer < 0 ? 0 : layer);
  switch (kind) {
    case ENT_GROUP: {
      auto* g = (ENT_GROUP_BODY*)body;
      build_members(e, de, g->members, g->count, de->level, matrix, id);
      elem_ent_free(kind, body);
      return;
    }
    case ENT_STL: {
      auto* s = (ENT_STL_BODY*)body;
      build_members(e, de, s->members, s->count, s->number, de->matrix, s->number);
      elem_ent_free(kind, body);
      return;
    }
    case ENT_BSURF:
    case ENT_TABCYL:
    case ENT_SURFREV:
    case ENT_RULED:
      iges_apply_matrix(matrix, kind, body);
      elem_add_face4(e, (int)lay, id16(id), (uint32_t)kind, body);
      return;
    default: {
      iges_apply_matrix(matrix, kind, body);
      ENTITE* ent = elem_add_entity(e, lay, id16(id), (uint16_t)kind);
      if (!ent) {
        elem_ent_free(kind, body);
        return;
      }
      ent->body = body;
      return;
    }
  }
}

void iges_build_all(ELEMENT* e) {
  for (size_t seq = 1; seq + 1 <= iges_state.d_count; seq += 2) {
    if (!iges_de_valid((int32_t)seq)) continue;
    ui_flush_events();
    IGES_DE de;
    iges_parse_de(iges_de_text((int32_t)seq), (int32_t)seq, &de);
    if (de.type < 100) continue;
    if (iges_depend && de.subordinate != 0) continue;
    iges_state.depth = 0;
    iges_build_entity(e, &de, de.level, 0, 0);
  }
}
