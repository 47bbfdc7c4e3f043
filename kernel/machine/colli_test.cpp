// Placing the machine, its tools and the workpieces, and the contact tests
// in their fixed order.
#include <cstring>

#include "base/ecran_options.h"
#include "base/ui_hooks.h"
#include "geometry/col.h"
#include "geometry/elem_slot.h"
#include "geometry/outil_solide.h"
#include "geometry/solid.h"
#include "kernel/machine/colli.h"
#include "kernel/machine/kin.h"
#include "kernel/machine/mach.h"

namespace {

// Brings the solids of a machine to one position and looks for the first contact between them.
// colli_test is the entry: colli_place evaluates the axis chain and places the element solids,
// then first_contact places workpieces, tools and holders as it reaches them and tests the pairs.
// Solids keep their last placement, so a contact test is meaningful after the placing step and not
// before it. The pair found is stored outside this unit, and the report reads it from there.
const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
long long g_tests_run = 0;

bool machine_shown() { return ecran_mode_affichage == 0; }

// A missing solid, or one without cells, never touches.
bool touches(SOLID* a, SOLID* b) {
  if (!a || !b || a->cell_count <= 0 || b->cell_count <= 0) return false;
  return col_collide(a, b) != 0;
}

SOLID* element_solid(CN* m, int i) {
  if (i < 0 || i >= (int)m->axes.size()) return nullptr;
  return m->axes[(size_t)i].solid;
}

// Heads (tables) taken into the test: all, or the active one with display 2.
bool head_taken(CN* m, const ETAT* e, int h) { return m->affichetete != 2 || h == e->head; }
// With affichetable at 2, a table other than the active one is left out of the contact tests.
bool table_taken(CN* m, const ETAT* e, int t) { return m->affichetable != 2 || t == e->table; }

// A kind of 0 leaves that side of the pair as it is. colli_test_heads uses this to fill side 1,
// and its caller then adds side 0.
void set_pair(int kind0, int index0, int kind1, int index1) {
  if (kind0) colli_pair_set(0, kind0, index0, -1, nullptr);
  if (kind1) colli_pair_set(1, kind1, index1, -1, nullptr);
}

}  // namespace

// The old pair is cleared even when the answer is 0. The movement switch alone does not enable the
// test.
int colli_enabled(CN* m) {
  colli_pair_reset();
  if (!m || !machine_shown()) return 0;
  return m->collision[COLLI_SW_TOOL] || m->collision[COLLI_SW_WORKPIECE] || m->collision[COLLI_SW_MACHINE]
             ? 1
             : 0;
}

void colli_place(CN* m, const float* position, const float* axes, float table_R[9], float table_O[3],
                 float tool_R[9], float tool_tip[3]) {
  // The outputs get identity frames and zero points first, so the caller has defined values on the
  // early return too.
  std::memcpy(table_R, kIdentity, sizeof kIdentity);
  std::memset(table_O, 0, 3 * sizeof(float));
  std::memcpy(tool_R, kIdentity, sizeof kIdentity);
  std::memset(tool_tip, 0, 3 * sizeof(float));
  ETAT* e = mach_etat_of_cn(m);
  if (!m || !e) return;
  if (m->axes.empty() || !machine_shown()) {
    float p[9];
    if (position) {
      std::memcpy(p, position, sizeof p);
    } else {
      std::memcpy(p, e->pts, sizeof p);
      // The stored state needs the pqr offset added to its first three values, the tip; the
      // direction values stay as they are. A position passed in is used without this offset.
      for (int k = 0; k < 3; k++) p[k] += e->pqr[k];
    }
    std::memcpy(tool_tip, p, 3 * sizeof(float));
    kin_frame_from_vec(p + 3, tool_R);
    return;
  }
  // Comes before the table frame and the world matrices are read, since they depend on the axis
  // values. From here on position is not used: the tip follows from the axes.
  kin_chain_eval(m, KIN_WORLD, axes ? axes : e->xyzabc);
  kin_table_frame(m, 0, -1, table_R, table_O);
  if (e->head >= 0 && e->head < (int)e->tetes.size()) {
    int h = e->tetes[(size_t)e->head].element;
    if (h >= 0 && h < (int)m->axes.size()) {
      const AXE& H = m->axes[(size_t)h];
      float t[3] = {0, 0, 0};
      LOADTL* l = mach_tete_loadtl(m, e->head);
      SOLID* tool = l ? outil_solide(l->num, t) : nullptr;
      // Without a tool solid the offset is zero, and the tip falls on the origin of the head
      // element.
      if (!tool) t[0] = t[1] = t[2] = 0;
      std::memcpy(tool_R, H.world_matrix, 9 * sizeof(float));
      // The tool offset is turned into world directions and taken from the head origin. With an
      // identity matrix, an origin of (0, 0, 100) and an offset of (0, 0, 40), the tip is (0, 0,
      // 60).
      for (int r = 0; r < 3; r++)
        tool_tip[r] = H.world_origin[r] - (H.world_matrix[3 * r] * t[0] + H.world_matrix[3 * r + 1] * t[1] +
                                           H.world_matrix[3 * r + 2] * t[2]);
    }
  }
  for (AXE& a : m->axes)
    if (a.solid) solid_place(a.world_matrix, a.world_origin, a.solid);
}

SOLID* colli_head_solids(CN* m, int head, SOLID** holder) {
  // Cleared first, so that the early returns below leave the caller with null and not an old
  // pointer.
  if (holder) *holder = nullptr;
  ETAT* e = mach_etat_of_cn(m);
  if (!e || head < 0 || head >= (int)e->tetes.size()) return nullptr;
  int h = e->tetes[(size_t)head].element;
  LOADTL* l = mach_tete_loadtl(m, head);
  if (!l || h < 0 || h >= (int)m->axes.size()) return nullptr;
  float t[3] = {0, 0, 0};
  SOLID* tool = outil_solide(l->num, t);
  SOLID* hold = outil_porte_solide(l->num);
  const AXE& H = m->axes[(size_t)h];
  float O[3];
  for (int r = 0; r < 3; r++)
    O[r] = H.world_origin[r] -
           (H.world_matrix[3 * r] * t[0] + H.world_matrix[3 * r + 1] * t[1] + H.world_matrix[3 * r + 2] * t[2]);
  // Tool and holder go to the same frame, whose origin is the head origin less the turned tool
  // offset, so they stay aligned with each other.
  if (tool) solid_place(H.world_matrix, O, tool);
  if (hold) solid_place(H.world_matrix, O, hold);
  if (holder) *holder = hold;
  return tool;
}

// For each head taken, the tool comes first, then the holder, then the head's own element; the
// first to touch decides what side 1 names. Side 0 is left to the caller.
int colli_test_heads(CN* m, SOLID* s, int with_tool) {
  ETAT* e = mach_etat_of_cn(m);
  if (!s || !e) return 0;
  for (int h = 0; h < (int)e->tetes.size(); h++) {
    if (!head_taken(m, e, h)) continue;
    SOLID* holder = nullptr;
    SOLID* tool = colli_head_solids(m, h, &holder);
    if (with_tool && touches(s, tool)) {
      set_pair(0, 0, COLLI_TOOL, h);
      return 1;
    }
    if (touches(s, holder)) {
      set_pair(0, 0, COLLI_HOLDER, h);
      return 1;
    }
    int el = e->tetes[(size_t)h].element;
    if (touches(s, element_solid(m, el))) {
      set_pair(0, 0, COLLI_TOOL_AXIS, el);
      return 1;
    }
  }
  return 0;
}

namespace {

// The contacts in their order; 1 at the first, with the pair set.
int first_contact(CN* m) {
  // Workpieces are tested first, then machine elements, then tables against heads. Changing this
  // order changes which pair is reported when several solids touch at once.
  ETAT* e = mach_etat_of_cn(m);
  if (!e) return 0;
  const int* sw = m->collision;
  bool absolute = machine_shown();
  for (int slot = 0; slot < ELEM_SLOT_COUNT; slot++) {
    ELEMENT* el = elem_slot(slot);
    if (!el || el->kind == ELEM_FREE || !el->collision) continue;
    float R[9], O[3];
    kin_table_frame(m, absolute ? 0 : 1, el->table, R, O);
    // The workpiece is moved with its table before the tests, as it would otherwise be tested
    // where it was last placed.
    elem_place(R, O, el);
    SOLID* s = &el->solid;
    if (sw[COLLI_SW_TOOL]) {
      for (int h = 0; h < (int)e->tetes.size(); h++) {
        if (!head_taken(m, e, h)) continue;
        SOLID* holder = nullptr;
        // The holder is placed here but not tested; its contact with a workpiece belongs to the
        // workpiece switch below.
        if (touches(s, colli_head_solids(m, h, &holder))) {
          set_pair(COLLI_ELEMENT, slot, COLLI_TOOL, h);
          return 1;
        }
      }
    }
    if (sw[COLLI_SW_WORKPIECE]) {
      // Called without the tools, because a tool touching a workpiece is governed by the tool
      // switch alone.
      if (colli_test_heads(m, s, 0)) {
        set_pair(COLLI_ELEMENT, slot, 0, 0);
        return 1;
      }
      for (int j = 0; j < (int)m->axes.size(); j++) {
        const AXE& a = m->axes[(size_t)j];
        if (!a.colli_workpiece || !a.solid) continue;
        if (touches(s, a.solid)) {
          set_pair(COLLI_ELEMENT, slot, COLLI_MACHINE, j);
          return 1;
        }
      }
    }
  }
  if (!sw[COLLI_SW_MACHINE]) return 0;
  for (int j = 0; j < (int)m->axes.size(); j++) {
    SOLID* s = m->axes[(size_t)j].solid;
    if (!s) continue;
    // Indexes, not references: a test may not grow the array, but the
    // partner list is read while other solids are placed.
    for (size_t p = 0; p < m->axes[(size_t)j].partners.size(); p++) {
      int k = m->axes[(size_t)j].partners[p];
      // A partner index outside the axes gives a null solid, which counts as no contact.
      if (touches(s, element_solid(m, k))) {
        set_pair(COLLI_MACHINE, j, COLLI_MACHINE, k);
        return 1;
      }
    }
    if (m->axes[(size_t)j].colli_tool && colli_test_heads(m, s, 1)) {
      set_pair(COLLI_MACHINE, j, 0, 0);
      return 1;
    }
    // This flag serves twice: above it admits the element to the workpiece tests, here to those
    // against the tables.
    if (m->axes[(size_t)j].colli_workpiece) {
      for (int t = 0; t < (int)e->tables.size(); t++) {
        if (!table_taken(m, e, t)) continue;
        int te = e->tables[(size_t)t].element;
        if (touches(s, element_solid(m, te))) {
          set_pair(COLLI_MACHINE, j, COLLI_TABLE, te);
          return 1;
        }
      }
    }
  }
  for (int t = 0; t < (int)e->tables.size(); t++) {
    if (!table_taken(m, e, t)) continue;
    int te = e->tables[(size_t)t].element;
    // A table element without a solid yields 0 from this call, so it needs no test of its own.
    if (colli_test_heads(m, element_solid(m, te), 1)) {
      set_pair(COLLI_TABLE, te, 0, 0);
      return 1;
    }
  }
  return 0;
}

}  // namespace

int colli_test(CN* m, int line, const float* position, const float* axes) {
  if (!m) return 0;
  // Counts placements, with or without a contact.
  g_tests_run++;
  float tR[9], tO[3], R[9], p[3];
  colli_place(m, position, axes, tR, tO, R, p);
  if (!first_contact(m)) return 0;
  colli_report_write(m->prog_cur, line);
  return 1;
}

long long colli_tests_run() { return g_tests_run; }

void colli_run(CN* m) {
  if (!m) return;
  m->prog_view = 0;
  // colli_enabled clears the previous pair, so the redraw below shows a contact of this run or
  // none.
  if (colli_enabled(m)) colli_test(m, 0, nullptr, nullptr);
  ecran_redessiner(m, nullptr, nullptr);
}
