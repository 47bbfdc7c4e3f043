// The machine table, the current machine and channel, the state in force,
// and the construction steps of a machine that follow its definition files.
#include <cstring>
#include <new>

#include "base/msg.h"
#include "base/sys_exit.h"
#include "kernel/motion/outil_kernel.h"
#include "kernel/machine/kin_internal.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/mach_tree.h"
#include "kernel/lang/macro.h"
#include "kernel/post/post_state.h"
#include "geometry/model.h"
#include "geometry/outil_solide.h"
#include "kernel/record/ui_list.h"

std::vector<std::unique_ptr<CN>> mach_cn_tab;
int mach_cn_cur = 0;

CN::CN() {
  for (int i = 0; i < 100; i++) {
    mcode[i] = -1;
    mcode_ctx[i] = 0;
    gcode[i] = -1;
    gcode_aux[i] = 0;
    gcode_ctx[i] = 0;
  }
}

int mach_cn_count() { return (int)mach_cn_tab.size(); }

CN* mach_cn_append(SIMUL* e) {
  CN* m = nullptr;
  try {
    mach_cn_tab.push_back(std::make_unique<CN>());
    m = mach_cn_tab.back().get();
  } catch (const std::bad_alloc&) {
    msg_trace(msg_text(6, 58));
    sys_exit(1);
  }
  m->simul = e;
  mach_etat_alloc(&m->etat, 0, 0, 0);
  outil_lib_init(&m->tools);
  var_table_init(&m->vars);
  return m;
}

void mach_cn_axis_elements(CN* m) {
  for (int k = 0; k < 9; k++) {
    m->axis_elem[k] = -1;
    for (int i = 0; i < (int)m->axes.size(); i++)
      if (m->axes[i].axis == k) m->axis_elem[k] = i;   // the later one wins
  }
}

static void chain_append(CN* m, int i) {
  if (m->chain_count < MACH_CHAIN_MAX) m->chain[m->chain_count++] = i;
}

void mach_cn_rotary_chain(CN* m) {
  m->chain_count = 0;
  for (int& c : m->chain) c = -1;
  int n = (int)m->axes.size();
  auto valid = [&](int i) { return i >= 0 && i < n; };

  // Table side, from the active table towards the frame; table-side axes move
  // with reversed sign.
  AXE* t = mach_table_axe(m);
  int cur = mach_axe_index(m, t);
  if (valid(cur)) {
    while ((m->axes[cur].flags & AXE_TABLE_HOLDER) && valid(m->axes[cur].parent) &&
           m->axes[cur].parent < cur)
      cur = m->axes[cur].parent;
    while (!(m->axes[cur].flags & AXE_FRAME) && valid(m->axes[cur].parent) && m->axes[cur].parent < cur) {
      AXE& a = m->axes[cur];
      if (a.flags & AXE_ROTARY) {
        if (m->chain_count < MACH_CHAIN_MAX) {
          a.scale = -0.017453292f;
          a.flags |= AXE_TABLE_SIDE;
          mach_tree_changed();
        }
        chain_append(m, cur);
      } else if (a.flags & AXE_LINEAR) {
        a.scale = -1.0f;
      }
      cur = a.parent;
    }
  }

  // Head side, from the top of the rotary run above head 0 towards the head.
  cur = mach_axe_index(m, mach_tete_chain(m, 0, nullptr));
  while (valid(cur) && (m->axes[cur].flags & AXE_ROTARY) && !m->axes[cur].links.empty()) {
    if (m->chain_count >= MACH_CHAIN_MAX) break;
    m->axes[cur].flags |= AXE_HEAD_SIDE;
    mach_tree_changed();
    chain_append(m, cur);
    int next = m->axes[cur].links[0].child;
    if (next <= cur) break;   // children come after their parent
    cur = next;
  }
}

void mach_cn_finish(CN* m) {
  if (m->type == 2) {
    m->etat.tlaxis = 2;
    m->etat.plane = 2;
    m->etat.convert[0] = 0.5f;
  }
  mach_cn_axis_elements(m);
  mach_cn_rotary_chain(m);
  m->etat.loadtl.length[0] = m->etat.loadtl.length[1] = m->etat.loadtl.length[2] = 0;
  outil_vecteur_correcteur(&m->tools, &m->etat, &m->etat.loadtl);
  // The tool position of the machine's start axes, once the chain and its
  // signs are known.
  if (!m->etat.tetes.empty()) kin_axes_to_pts_of(m, m->etat.xyzabc, m->etat.pts);
}

void mach_cn_free(CN* m) {
  if (!m) return;
  for (auto& a : m->axes) mach_axe_free(&a);
  for (auto& p : m->progs) mach_prog_free(p.get(), 1);
  m->progs.clear();
  m->prog_cur = -1;
  for (MAJOR& w : m->majors) macro_free(&w);
  m->majors.clear();
  m->minors.clear();
  m->axes.clear();
  mach_tree_changed();
  m->codes.clear();
  m->formats.clear();
  mach_etat_free(&m->etat);
  outil_lib_vider(&m->tools);
  var_table_clear(&m->vars, 1);
}

void mach_cn_free_all() {
  for (auto& m : mach_cn_tab) mach_cn_free(m.get());
  mach_cn_tab.clear();
  mach_cn_cur = 0;
  // The text windows showed texts of the channels' stores, which are gone.
  ui_close_texts();
}

int mach_cn_index() { return mach_cn_cur; }

int mach_prog_index(const CN* m, const PROG* p) {
  if (!m || !p) return -1;
  for (int i = 0; i < (int)m->progs.size(); i++)
    if (m->progs[i].get() == p) return i;
  return -1;
}

PROG* mach_prog_checked(int i) {
  PROG* p = mach_prog_at(mach_cn_current(), i);
  return (p && p->state != 0) ? p : nullptr;
}

namespace {
int current_table() {
  ETAT* s = mach_etat_current();
  return s ? s->table : 0;
}
// New models stand on the table of the current machine state; the tool
// solids are those of the library in force.
[[maybe_unused]] const bool g_hooked = (model_hook_table(current_table), outil_hook_library(mach_outilib_current), true);
}  // namespace

ETAT* mach_etat_of_prog(int i) {
  CN* m = mach_cn_current();
  PROG* p = mach_prog_at(m, i);
  if (!p) return nullptr;
  return p->state != 0 ? &p->run : &m->etat;
}

TRAJET* mach_trajet_of_prog(int i) {
  PROG* p = mach_prog_checked(i);
  return p ? &p->trajet : nullptr;
}

OUTILIB* mach_outilib_current() {
  CN* m = mach_cn_current();
  if (!m) return nullptr;
  if (mach_prog_state(m) != 0) return &m->progs[m->prog_cur]->tools;
  return &m->tools;
}

OUTILIB* mach_outilib_of_prog(int i) {
  CN* m = mach_cn_current();
  PROG* p = mach_prog_at(m, i);
  if (!p) return nullptr;
  return p->state != 0 ? &p->tools : &m->tools;
}

void mach_prog_view_set(int v) {
  if (CN* m = mach_cn_current()) m->prog_view = v;
}

int mach_update_count(int delta) {
  CN* m = mach_cn_current();
  if (!m) return 0;
  for (auto& p : m->progs)
    if (p->state != 0) {
      m->update_count += delta;
      return m->update_count;
    }
  return 0;
}
