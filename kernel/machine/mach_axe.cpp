// Element tree construction, work offsets, working copies of the active
// head and table, and the element lookups.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>
#include <new>

#include "base/msg.h"
#include "base/util2_vec.h"
#include "kernel/machine/kin_internal.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/mach_tree.h"
#include "kernel/machine/mach_def.h"
#include "kernel/post/post_state.h"

void mach_axe_init(AXE* a) { *a = AXE{}; }

void mach_loadtl_init(LOADTL* l) { *l = LOADTL{}; }

void mach_spindl_init(SPINDLREC* s) { *s = SPINDLREC{}; }

void mach_tete_init(TETE* t) { *t = TETE{}; }

void mach_table_init(TABLE* t) { *t = TABLE{}; }

void mach_origine_init(ORIGINE* o) { *o = ORIGINE{}; }

uint64_t mach_tree_stamp = 1;

int mach_axe_add(CN* m, int parent, const float offset[3]) {
  int n = (int)m->axes.size();
  if (parent >= n || parent < -1) return -1;
  const AXE* before = m->axes.data();
  try {
    if (m->axes.capacity() == 0) m->axes.reserve(10);
    AXE a;
    a.parent = parent;
    m->axes.push_back(a);
  } catch (const std::bad_alloc&) {
    msg_fatal(msg_text(6, 38));
  }
  if (parent >= 0) {
    LIEN l;
    l.child = n;
    if (offset) std::memcpy(l.offset, offset, sizeof l.offset);
    try {
      m->axes[parent].links.push_back(l);
    } catch (const std::bad_alloc&) {
      msg_fatal(msg_text(6, 39));
    }
  }
  mach_tree_changed();
  // AXE%d.sens variables alias the elements: follow the array when it moved.
  if (before && before != m->axes.data()) post_etat_vars_rebind(m);
  return n;
}

void mach_axe_free(AXE* a) {
  mach_tree_changed();
  std::vector<LIEN>().swap(a->links);
  std::vector<int32_t>().swap(a->partners);
  // The solid module that loaded the solid releases it.
  mach_axe_solid_free(a);
}

void mach_collision_add(AXE* a, int n) {
  if (n == -1) {
    a->colli_tool = 1;
  } else if (n == -2) {
    a->colli_workpiece = 1;
  } else if (n >= 0) {
    for (int p : a->partners)
      if (p == n) return;
    try {
      a->partners.push_back(n);
    } catch (const std::bad_alloc&) {
      a->partners.clear();
    }
  }
}

// The machine and table whose state e is, or null.
static CN* owner_of(ETAT* e) {
  for (auto& m : mach_cn_tab) {
    if (&m->etat == e) return m.get();
    for (auto& p : m->progs)
      if (&p->run == e || &p->start == e) return m.get();
  }
  return nullptr;
}

void mach_origine_add(ETAT* e, int slot, int active, const char* name, const float offsets[9]) {
  ORIGINE o;
  o.slot = slot ? 1 : 0;
  std::snprintf(o.name, sizeof o.name, "%s", name ? name : "");
  if (offsets) std::memcpy(o.offsets, offsets, sizeof o.offsets);
  const ORIGINE* before = e->origines.data();
  try {
    e->origines.push_back(o);
  } catch (const std::bad_alloc&) {
    return;
  }
  int i = (int)e->origines.size() - 1;
  if (active) {
    if (o.slot == 0) e->ofstno1 = e->bloc_ofstno1 = i;
    else e->ofstno2 = e->bloc_ofstno2 = i;
  }
  if (before && before != e->origines.data()) {
    if (CN* m = owner_of(e)) post_etat_vars_rebind(m);
  }
}

ORIGINE* mach_origine_get(CN* m, int i) {
  ETAT* e = mach_etat_of_cn(m);
  if (!e || i < 0 || i >= (int)e->origines.size()) return nullptr;
  return &e->origines[i];
}

namespace {
// Element i's copy of a record the state keeps live for the element in use
// (i < 0: the live one); the copy of the element in use is brought up to
// date first.
template <class R, class E>
R* live_or_kept(R& live, std::vector<E>& all, int i, int in_use, R E::*field) {
  if (i < 0) return &live;
  if (i >= (int)all.size()) return nullptr;
  if (i == in_use) all[i].*field = live;
  return &(all[i].*field);
}
}  // namespace

LOADTL* mach_tete_loadtl(CN* m, int i) {
  ETAT* e = mach_etat_of_cn(m);
  return e ? live_or_kept(e->loadtl, e->tetes, i, e->head, &TETE::loadtl) : nullptr;
}

SPINDLREC* mach_tete_mspindl(CN* m, int i) {
  ETAT* e = mach_etat_of_cn(m);
  return e ? live_or_kept(e->mspindl, e->tetes, i, e->head, &TETE::mspindl) : nullptr;
}

SPINDLREC* mach_table_tspindl(CN* m, int i) {
  ETAT* e = mach_etat_of_cn(m);
  return e ? live_or_kept(e->tspindl, e->tables, i, e->table, &TABLE::tspindl) : nullptr;
}

float* mach_table_position(CN* m, int i) {
  if (!m) return nullptr;
  if (i < 0) return m->table_xyzabc;
  ETAT* e = mach_etat_of_cn(m);
  if (!e || i >= (int)e->tables.size()) return nullptr;
  if (mach_prog_state(m) != 0 && i == e->table)
    std::memcpy(e->tables[i].position, m->table_xyzabc, sizeof m->table_xyzabc);
  return e->tables[i].position;
}

static ETAT* select_target(CN* m, ETAT* e) {
  return (e && mach_prog_state(m) != 0) ? e : &m->etat;
}

void mach_tete_select(CN* m, ETAT* e, int n) {
  if (!m) return;
  ETAT* t = select_target(m, e);
  if (n < 0 || n >= (int)t->tetes.size()) return;   // no such head: nothing changes
  if (t->head >= 0 && t->head < (int)t->tetes.size()) {
    t->tetes[t->head].loadtl = t->loadtl;
    t->tetes[t->head].mspindl = t->mspindl;
  }
  t->head = n;
  t->loadtl = t->tetes[n].loadtl;
  t->mspindl = t->tetes[n].mspindl;
}

void mach_table_select(CN* m, ETAT* e, int n) {
  if (!m) return;
  ETAT* t = select_target(m, e);
  if (n < 0 || n >= (int)t->tables.size()) return;
  if (t->table >= 0 && t->table < (int)t->tables.size()) {
    t->tables[t->table].tspindl = t->tspindl;
    std::memcpy(t->tables[t->table].position, m->table_xyzabc, sizeof m->table_xyzabc);
  }
  t->table = n;
  t->tspindl = t->tables[n].tspindl;
  std::memcpy(m->table_xyzabc, t->tables[n].position, sizeof m->table_xyzabc);
}

static AXE* element(CN* m, int i) {
  if (!m || i < 0 || i >= (int)m->axes.size()) return nullptr;
  return &m->axes[i];
}

AXE* mach_tete_axe(CN* m) {
  ETAT* e = mach_etat_of_cn(m);
  if (!e) return nullptr;
  int h = e->head;
  if (h < 0 || h >= (int)m->etat.tetes.size()) return nullptr;
  return element(m, m->etat.tetes[h].element);
}

AXE* mach_table_axe(CN* m) {
  ETAT* e = mach_etat_of_cn(m);
  if (!e) return nullptr;
  int t = e->table;
  if (t < 0 || t >= (int)m->etat.tables.size()) return nullptr;
  return element(m, m->etat.tables[t].element);
}

void mach_tete_table_axes(CN* m, AXE** head, AXE** table) {
  // The state looked up once for both: every move asks for the two.
  *head = *table = nullptr;
  ETAT* e = mach_etat_of_cn(m);
  if (!e) return;
  const int h = e->head, t = e->table;
  if (h >= 0 && h < (int)m->etat.tetes.size()) *head = element(m, m->etat.tetes[h].element);
  if (t >= 0 && t < (int)m->etat.tables.size()) *table = element(m, m->etat.tables[t].element);
}

static bool rotary(const AXE* a) { return (a->flags & AXE_ROTARY) != 0; }

// Adds to v the offsets of the parent's links to the child.
static void add_link_offsets(const AXE* parent, int child, float v[3]) {
  for (const LIEN& l : parent->links)
    if (l.child == child)
      for (int k = 0; k < 3; k++) v[k] += l.offset[k];
}

AXE* mach_tete_chain(CN* m, int head, float v[3]) {
  float acc[3] = {0, 0, 0};
  if (v) v[0] = v[1] = v[2] = 0;
  if (!m || head < 0 || head >= (int)m->etat.tetes.size()) return nullptr;
  int cur = m->etat.tetes[head].element;
  if (!element(m, cur)) return nullptr;
  while (true) {
    int p = m->axes[cur].parent;
    if (!element(m, p) || p >= cur || !rotary(&m->axes[p])) break;
    add_link_offsets(&m->axes[p], cur, acc);
    cur = p;
  }
  if (v) std::memcpy(v, acc, sizeof acc);
  return &m->axes[cur];
}

AXE* mach_table_chain(CN* m, int table, float v[3]) {
  float acc[3] = {0, 0, 0};
  if (v) v[0] = v[1] = v[2] = 0;
  if (!m || table < 0 || table >= (int)m->etat.tables.size()) return nullptr;
  int t = m->etat.tables[table].element;
  if (!element(m, t)) return nullptr;
  int cur = m->axes[t].parent;
  if (!element(m, cur) || cur >= t) return &m->axes[t];
  while (rotary(&m->axes[cur])) {
    int p = m->axes[cur].parent;
    if (!element(m, p) || p >= cur || !rotary(&m->axes[p])) break;
    add_link_offsets(&m->axes[p], cur, acc);
    cur = p;
  }
  if (v) std::memcpy(v, acc, sizeof acc);
  return &m->axes[cur];
}

AXE* mach_axe_by_axis(CN* m, int axis) {
  if (!m) return nullptr;
  for (auto& a : m->axes)
    if (a.axis == axis) return &a;
  return nullptr;
}

int mach_axe_index(const CN* m, const AXE* a) {
  if (!m || !a || m->axes.empty()) return -1;
  const AXE* base = m->axes.data();
  if (a < base || a >= base + m->axes.size()) return -1;
  return (int)(a - base);
}

SOLID* colli_axe_solid(CN* m, int n) {
  AXE* a = element(m, n);
  return a ? a->solid : nullptr;
}

namespace {

// The last placement written for each of the first tables: the link's rotation
// and offset are a function of the table's position and base alone, so when
// those are unchanged and the link still holds what was written, there is
// nothing to compute (the chain is evaluated several times for every move).
// A table's base offset and matrix follow each other, as a link's offset and
// rotation do: each is compared as one run of 12 floats.
struct TableLinkMemo {
  const LIEN* link = nullptr;
  float position[6];
  float base[12];   // base_offset, base_matrix
  float placed[12]; // the link's offset and rotation
};
TableLinkMemo g_table_memo[8];
static_assert(offsetof(TABLE, base_matrix) == offsetof(TABLE, base_offset) + 3 * sizeof(float), "base in one run");
static_assert(offsetof(LIEN, rotation) == offsetof(LIEN, offset) + 3 * sizeof(float), "placement in one run");

inline bool table_link_current(const TableLinkMemo& c, const LIEN* link, const float p[6], const TABLE& tb) {
  if (c.link != link) return false;
  return kin_same_bits<6>(c.position, p) & kin_same_bits<12>(c.base, tb.base_offset) &
         kin_same_bits<12>(c.placed, link->offset);
}

// The tables whose element a link places, with those links, for the tables
// of the state and the tree last scanned: while the tree stamp, the arrays
// and each table's element are the same, the links are where they were
// found (every chain evaluation asks).
struct TableScan {
  const ETAT* e = nullptr;
  const TABLE* tables = nullptr;
  size_t ntables = 0;
  const AXE* axes = nullptr;
  const AXE* axes_end = nullptr;
  uint64_t stamp = 0;
  int32_t element[8];
  int count = 0;        // tables with a link, in their order
  int table[8];
  LIEN* link[8];
};
TableScan g_table_scan;

LIEN* table_link_of(CN* m, const TABLE& tb) {
  const int naxes = (int)m->axes.size();
  if (tb.element < 0 || tb.element >= naxes) return nullptr;
  const int parent_index = m->axes[(size_t)tb.element].parent;
  if (parent_index < 0 || parent_index >= naxes) return nullptr;
  for (LIEN& l : m->axes[(size_t)parent_index].links)
    if (l.child == tb.element) return &l;
  return nullptr;
}

// The scan taken again, out of line.
__attribute__((noinline)) const TableScan* table_rescan(CN* m, const ETAT* e) {
  TableScan& s = g_table_scan;
  const size_t n = e->tables.size();
  const TABLE* tables = e->tables.data();
  s.count = 0;
  for (size_t i = 0; i < n; i++) {
    s.element[i] = tables[i].element;
    if (LIEN* l = table_link_of(m, tables[i])) {
      s.table[s.count] = (int)i;
      s.link[s.count++] = l;
    }
  }
  s.e = e;
  s.tables = tables;
  s.ntables = n;
  s.axes = m->axes.data();
  s.axes_end = m->axes.data() + m->axes.size();
  s.stamp = mach_tree_stamp;
  return &s;
}

// The scan of the state's tables, taken again when it does not hold; null
// when there are more tables than it keeps.
inline const TableScan* table_scan(CN* m, const ETAT* e) {
  const TableScan& s = g_table_scan;
  const size_t n = e->tables.size();
  if (n > 8) return nullptr;
  const TABLE* tables = e->tables.data();
  const bool holds = s.e == e && s.tables == tables && s.ntables == n && s.axes == m->axes.data() &&
                     s.axes_end == m->axes.data() + m->axes.size() && s.stamp == mach_tree_stamp;
  if (!holds) return table_rescan(m, e);
  // One compare a table, stopped at the first that differs (the tables'
  // elements are far apart: gathering them costs more than it saves).
  for (size_t i = 0; i < n; i++)
    if (s.element[i] != tables[i].element) return table_rescan(m, e);
  return &s;
}

// The link of table i placed from its position and base, which its memo
// does not hold; out of line, the memo's test in line in mach_table_links.
__attribute__((noinline)) void place_table_link(TABLE& tb, int i, LIEN* link) {
  const float* p = tb.position;
  TableLinkMemo* memo = i < 8 ? &g_table_memo[i] : nullptr;
  float r[9], xyz[3];
  mach_tree_changed();
  util2_euler_deg(p + 3, r);
  util2_mmul(tb.base_matrix, r, link->rotation);
  util2_mxv(tb.base_matrix, p, xyz);
  util2_vadd(xyz, tb.base_offset, link->offset);
  if (memo) {
    memo->link = link;
    std::memcpy(memo->position, p, sizeof memo->position);
    std::memcpy(memo->base, tb.base_offset, sizeof memo->base);
    std::memcpy(memo->placed, link->offset, sizeof memo->placed);
  }
}

// Table i's link placed unless its memo holds.
inline void table_link(CN* m, ETAT* e, bool running, int i, LIEN* link) {
  TABLE& tb = e->tables[(size_t)i];
  if (running && i == e->table) std::memcpy(tb.position, m->table_xyzabc, sizeof m->table_xyzabc);
  if (i < 8 && table_link_current(g_table_memo[i], link, tb.position, tb)) return;
  place_table_link(tb, i, link);
}

}  // namespace

void mach_table_links(CN* m) {
  ETAT* e = mach_etat_of_cn(m);
  if (!e) return;
  // mach_table_position, inline: the state and whether a channel runs are
  // looked up once for every table.
  mach_table_links_of(m, e, mach_prog_state(m) != 0);
}

void mach_table_links_of(CN* m, ETAT* e, bool running) {
  if (const TableScan* s = table_scan(m, e)) {
    // Placing a link changes the stamp, not the links: the scan stays.
    for (int j = 0; j < s->count; j++) table_link(m, e, running, s->table[j], s->link[j]);
    return;
  }
  const int ntables = (int)e->tables.size();
  for (int i = 0; i < ntables; i++)
    if (LIEN* link = table_link_of(m, e->tables[(size_t)i])) table_link(m, e, running, i, link);
}

AXE* mach_chain_axe(CN* m, int i) {
  if (!m || i < 0 || i >= m->chain_count) return nullptr;
  return element(m, m->chain[i]);
}

AXE* mach_axis_axe(CN* m, int axis) {
  if (!m || axis < 0 || axis > 8) return nullptr;
  return element(m, m->axis_elem[axis]);
}
