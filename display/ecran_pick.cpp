// The picks of the graphic area and the lists they fill. The lists are fixed
// arrays: a count is clamped to its capacity whoever sets it, so no later
// walk of the list can run past its end.
#include "display/ecran_pick.h"

#include <cmath>
#include <cstring>

#include "base/ecran_options.h"
#include "base/ui_colours.h"
#include "base/ui_hooks.h"
#include "display/draw_prim.h"
#include "display/ecran_mouse.h"
#include "display/elem_pick_draw.h"
#include "display/trajet_draw.h"
#include "display/usi_draw.h"
#include "geometry/elem_slot.h"
#include "geometry/solid.h"
#include "kernel/machine/kin.h"
#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "kernel/record/ui_list.h"
#include "toolkit/tk_box.h"
#include "view/ecran_proj.h"
#include "view/ecran_view.h"

namespace {

// All lists live in one object, so ecran_pick_reset restores them by assigning a fresh one.
// Lowering a count does not erase entries: what lies past it is stale data that the next pick
// overwrites.
struct PICK_STATE {
  ELEM_PICK elems[ECRAN_PICK_MAX];
  int nb_elems = 0;
  int resultat = 0;
  ELEM_PICK hits[ELEM_PICK_HITS];
  ECRAN_PICK_POINT points[ECRAN_PICK_MAX];
  int nb_points = 0;
  ECRAN_SEG segs[ECRAN_SEG_MAX];
  int nb_segs = 0;
  int prog = -1;  // picked program range
  int from = 0, to = 0;
};

PICK_STATE g;

const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const float kZero[3] = {0, 0, 0};

// Bounds from above only; the callers test for a negative n first.
int clamp_count(int n, int capacity) { return n < capacity ? n : capacity; }

// A negative n is a pure query. With capacity 100, n = 250 stores and returns 100, n = 0 empties
// the list, and n = -1 returns the count unchanged.
int set_count(int* count, int n, int capacity) {
  if (n >= 0) *count = clamp_count(n, capacity);
  return *count;
}

int current_prog() {
  const CN* m = mach_cn_current();
  return m ? m->prog_cur : -1;
}

bool slot_used(int i) {
  const ELEMENT* e = elem_slot(i);
  return e && e->kind != ELEM_FREE;
}

// The machine solids placed on their element frames at the state's axes.
int pick_machine(const ECRAN* view, CN* cn, int x, int y, float out[3]) {
  // The chain is evaluated at the state's axis values first, because solid_place below copies the
  // resulting world frames to the solids that are tested.
  const ETAT* etat = mach_etat_of_cn(cn);
  if (!etat) return 0;
  kin_chain_eval(cn, KIN_WORLD, etat->xyzabc);
  for (AXE& a : cn->axes) {
    if (!a.solid || a.solid->display_mode == -2) continue;
    solid_place(a.world_matrix, a.world_origin, a.solid);
    // The first solid hit in axis order wins; hits are not compared by depth.
    if (solid_pick_point(view, a.solid, x, y, out)) return 1;
  }
  return 0;
}

// The frame of the state's table, as the overlays place what they draw.
void table_frame(CN* cn, float T[9], float t[3]) {
  // Set before the early return, so a caller without a machine, state or axes still gets a usable
  // identity frame.
  std::memcpy(T, kIdentity, sizeof kIdentity);
  std::memcpy(t, kZero, sizeof kZero);
  const ETAT* etat = mach_etat_of_cn(cn);
  if (!cn || !etat || cn->axes.empty()) return;
  kin_chain_eval(cn, KIN_WORLD, etat->xyzabc);
  kin_table_frame(cn, ecran_mode_affichage == 1 ? KIN_RELATIVE : KIN_WORLD, etat->table, T, t);
}

bool has_path(const TRAJET* t) { return t && !t->links.empty(); }

// A path point has a zero offset, so both ends project to the same place and only the cross marks
// it.
void draw_point_segment(const ECRAN* view, const float point[3], const float offset[3]) {
  float a[3], b[3], end[3];
  for (int k = 0; k < 3; k++) end[k] = point[k] + offset[k];
  ecran_projeter(view, point, a);
  ecran_projeter(view, end, b);
  draw_xmark(a, ui_colours.selection);
  draw_line(a, b, ui_colours.axis, 1.0f);
}

}  // namespace

int ecran_pick(int x, int y, float out[3]) {
  const ECRAN* view = ecran_courant();
  int link[2];
  // The tests run in a fixed order, path, elements, then machine, and the first hit ends the
  // search. A recorded point therefore wins over a solid drawn at the same pixel.
  if (const float* p = trajet_pick(view, current_prog(), x, y, link, 0)) {
    for (int k = 0; k < 3; k++) out[k] = p[k];
    return 1;
  }
  // The last element slot is left out, as in the scene's own element loops.
  for (int i = 0; i < ELEM_SLOT_COUNT - 1; i++)
    if (slot_used(i) && solid_pick_point(view, &elem_slot(i)->solid, x, y, out)) return 2;
  CN* cn = mach_cn_current();
  if (ecran_mode_affichage == 0 && cn && pick_machine(view, cn, x, y, out)) return 3;
  return 0;
}

int ecran_pick_point(int x, int y, int out[2]) {
  if (trajet_pick(ecran_courant(), current_prog(), x, y, out, 0)) return 1;
  win_beep();
  return 0;
}

// Adds one entry, or two when an arc follows the picked point. Fullness and duplicates are checked
// before anything is written, so a refused pick leaves the list as it was.
int ecran_pick_paire(int x, int y) {
  const int prog = current_prog();
  int pair[2];
  const float* p = trajet_pick(ecran_courant(), prog, x, y, pair, 1);
  if (!p || g.nb_points >= ECRAN_PICK_MAX) {
    win_beep();
    return 0;
  }
  // The pair (link, kind) identifies a point: the same link may appear again with another kind, as
  // an arc's middle and last steps do.
  for (int i = 0; i < g.nb_points; i++)
    if (g.points[i].link == pair[0] && g.points[i].kind == pair[1]) {
      win_beep();
      return 0;
    }
  // Does not check the capacity, so each call must be preceded by a test for room.
  auto add = [&](int link, int kind) {
    ECRAN_PICK_POINT& e = g.points[g.nb_points++];
    for (int k = 0; k < 3; k++) e.point[k] = p[k], e.offset[k] = 0.0f;
    e.link = link;
    e.kind = kind;
  };
  add(pair[0], pair[1]);
  // Kinds 0 and 4 end a move, so the next move may be an arc starting here; it gets an entry with
  // its own link, the same point and kind 1. With 99 entries the first add reaches 100 and the arc
  // entry is dropped, yet the pick still succeeds.
  if ((pair[1] == 0 || pair[1] == 4) && g.nb_points < ECRAN_PICK_MAX) {
    int link = pair[0];
    const int code = trajet_mouvement_suivant(prog, &link) & 0xff;
    if ((code == TREC_ARC_CW || code == TREC_ARC_CCW) && link >= 0) add(link, 1);
  }
  return 1;
}

int ecran_pick_facette(int x, int y, int kinds) {
  if (g.nb_elems >= ECRAN_PICK_MAX) {
    win_beep();
    return 0;
  }
  // The pick is written straight into the slot just past the live entries. It joins the list only
  // when the count is raised at the end, so each refusal can simply return.
  ELEM_PICK& entry = g.elems[g.nb_elems];
  entry = {-1, -1, 0};
  const int slot = elem_set_current(-2);
  float point[3];
  g.resultat = solid_pick(ecran_courant(), static_cast<uint32_t>(kinds), slot, x, y, &entry, point, g.hits,
                          ecran_opt_visible);
  if (g.resultat <= 0 || entry.wire < 0) {
    win_beep();
    return 0;
  }
  // Only the previous entry is compared: picking A, A is refused, while A, B, A gives three
  // entries.
  if (g.nb_elems > 0) {
    const ELEM_PICK& last = g.elems[g.nb_elems - 1];
    if (last.slot == entry.slot && last.wire == entry.wire) {
      win_beep();
      return 0;
    }
  }
  g.nb_elems++;
  return 1;
}

// Makes the picked program current as well as moving the list. The machining view asks usi_pick
// for the channel and link, while the other views test each displayed path in channel order and
// stop at the first hit.
void ecran_pick_trajet(int x, int y) {
  CN* cn = mach_cn_current();
  if (!cn) {
    win_beep();
    return;
  }
  cn->prog_view = 1;
  if (ecran_mode_affichage == 2) {
    int channel = -1, tool = -1;
    float out[3];
    const int link = usi_pick(x, y, &channel, &tool, out);
    // The channel comes from the picked stock, so it is checked against the machine's programs
    // before it becomes current.
    if (link < 0 || !mach_prog_at(cn, channel)) {
      win_beep();
      return;
    }
    cn->prog_cur = channel;
    ui_goto(channel, -1, link, 0);
    return;
  }
  const ECRAN* view = ecran_courant();
  for (int i = 0; i < static_cast<int>(cn->progs.size()); i++) {
    int pair[2];
    if (!trajet_affiche(i, -1) || !trajet_pick(view, i, x, y, pair, 0)) continue;
    cn->prog_cur = i;
    ui_goto(i, -1, trajet_naviguer(i, -1, 4, pair[0]), ecran_opt_dynamique);
    return;
  }
  win_beep();
}

int ecran_pick_nb_elem(int n) { return set_count(&g.nb_elems, n, ECRAN_PICK_MAX); }
int ecran_pick_nb_points(int n) { return set_count(&g.nb_points, n, ECRAN_PICK_MAX); }
int ecran_seg_nb(int n) { return set_count(&g.nb_segs, n, ECRAN_SEG_MAX); }
int ecran_pick_resultat(int n) {
  if (n >= 0) g.resultat = clamp_count(n, ELEM_PICK_HITS);
  return g.resultat;
}

// These accessors check the capacity and not the count, so a caller can fill an entry before
// raising the count, but must compare with the count to know whether an entry is live.
ELEM_PICK* ecran_pick_elem(int i) { return i >= 0 && i < ECRAN_PICK_MAX ? &g.elems[i] : nullptr; }
ECRAN_PICK_POINT* ecran_pick_point_i(int i) { return i >= 0 && i < ECRAN_PICK_MAX ? &g.points[i] : nullptr; }
ECRAN_SEG* ecran_seg_i(int i) { return i >= 0 && i < ECRAN_SEG_MAX ? &g.segs[i] : nullptr; }
ELEM_PICK* ecran_pick_hit_i(int i) { return i >= 0 && i < ELEM_PICK_HITS ? &g.hits[i] : nullptr; }

void ecran_pick_vider_entree(int i) {
  if (i >= 0 && i < ECRAN_PICK_MAX) g.elems[i] = {0, 0, 0};
}

// Returns 1 even when the list is empty and it only beeps, since the mode does have an undo. The
// callback receives -1 as its second word. One call drops one entry, so a measuring pick that also
// added an arc entry takes two.
int ecran_pick_annuler() {
  const int mode = ecran_souris_lire();
  if (mode == 3 || mode == 5) {
    // A reference, so that the decrement below acts on the list the mode uses.
    int& count = mode == 3 ? g.nb_elems : g.nb_points;
    if (count == 0) {
      win_beep();
    } else {
      count--;
      ecran_souris_appel(mode, -1);
    }
    return 1;
  }
  if (mode == 4) {
    // Mode 4 keeps no list here; the dialog's callback is told to undo its own.
    ecran_souris_appel(4, -1);
    return 1;
  }
  return 0;
}

// Entries are marked and not shifted, so the indices of the others stay valid. Slots 2, 5, 5 with
// 5 removed become 2, -1, -1 and the count goes from 3 to 2; drawing skips the remaining -1.
void ecran_pick_oter(int slot) {
  for (int i = 0; i < g.nb_elems; i++)
    if (g.elems[i].slot == slot) g.elems[i].slot = -1;
  if (g.nb_elems > 0 && g.elems[g.nb_elems - 1].slot == -1) g.nb_elems--;
}

// The last pick result and its hits are kept; only the counts, the range and the special channel's
// path are cleared.
void ecran_pick_raz() {
  g.nb_elems = g.nb_points = g.nb_segs = 0;
  g.prog = -1;
  g.from = g.to = 0;
  // Looked up without mach_prog_special, which would claim a free channel.
  if (CN* cn = mach_cn_current())
    for (auto& p : cn->progs)
      if (p && p->state == 2) trajet_liberer(&p->trajet);
  draw_expose();
}

int ecran_paire_i(int i, int* kind) {
  if (i < 0 || i >= g.nb_points) {
    if (kind) *kind = -1;
    return -1;
  }
  if (kind) *kind = g.points[i].kind;
  return g.points[i].link;
}

int ecran_paire_lien(int prog, int i) {
  if (i < 0 || i >= g.nb_points) return -1;
  return trajet_lien_niveau(prog, 0, g.points[i].link);
}

void ecran_pick_tronquer(int n) {
  if (n <= 0) {
    g.nb_points = 0;
    return;
  }
  if (n >= g.nb_points) return;
  // With five entries and n = 2, entry 4 is copied over entry 1 and the count becomes 2, leaving
  // the first and the latest pick. The copy must come before the count changes, as the count
  // locates the last entry.
  g.points[n - 1] = g.points[g.nb_points - 1];
  g.nb_points = n;
}

// Neither sum nor out is cleared here, so the caller sets their start values. Kind 0 adds nothing
// to the sum, so only the returned link tells whether something matched.
int ecran_pick_instruction(const TRAJET* path, long offset, int* sum, float out[18]) {
  int last = -1;
  if (!path) return -1;
  const int links = static_cast<int>(path->links.size());
  for (int i = 0; i < g.nb_points; i++) {
    const ECRAN_PICK_POINT& e = g.points[i];
    // The stored links are not tied to this path, so each is range checked before it indexes
    // path->links.
    if (e.link < 0 || e.link >= links) continue;
    if (static_cast<long>(path->links[static_cast<size_t>(e.link)].source_offset) != offset) continue;
    if (sum) *sum += e.kind;
    // Each group of six holds a point, then its offset: kind 4 fills 12..14 and 15..17. Kinds 0
    // and 2 share a group, so a later match overwrites an earlier one.
    const int at = e.kind == 1 ? 0 : e.kind == 4 ? 12 : e.kind == 0 || e.kind == 2 ? 6 : -1;
    if (at >= 0 && out)
      for (int k = 0; k < 3; k++) out[at + k] = e.point[k], out[at + 3 + k] = e.offset[k];
    last = e.link;
  }
  return last;
}

// Both ends are reduced to level-0 statements, so two links inside one statement give equal ends,
// which ecran_troncon_etat reports as 1.
void ecran_troncon_fixer(int a, int b) {
  g.prog = current_prog();
  g.from = trajet_lien_niveau(g.prog, 0, a);
  g.to = trajet_lien_niveau(g.prog, 0, b);
}

int ecran_troncon_lire(int* prog, int* from, int* to) {
  if (prog) *prog = g.prog;
  if (from) *from = g.from;
  if (to) *to = g.to;
  return g.from;
}

// The state is taken before the range is cleared, so keep 0 still returns what was there. Clearing
// touches only the program; from and to keep their values.
int ecran_troncon_etat(int keep) {
  const int state = g.prog < 0 ? 0 : g.from == g.to ? 1 : 2;
  if (!keep) g.prog = -1;
  return state;
}

void ecran_dessiner_picks() {
  const ECRAN* view = ecran_courant();
  float c[3];
  ecran_projeter(view, ecran_centre, c);
  draw_cross(c, ui_colours.selection);
  CN* cn = mach_cn_current();
  TRAJET* path = cn ? mach_trajet_of_prog(cn->prog_cur) : nullptr;
  TRAJET* picked = cn && g.prog >= 0 ? mach_trajet_of_prog(g.prog) : nullptr;
  const bool markers = ecran_souris_lire() == 5 && has_path(path);
  // The chain is evaluated only when something is drawn on the table, so
  // that a plain expose leaves the machine's frames as the redraw left them.
  float T[9], t[3];
  std::memcpy(T, kIdentity, sizeof kIdentity);
  std::memcpy(t, kZero, sizeof kZero);
  if (markers || g.nb_elems > 0 || has_path(picked)) table_frame(cn, T, t);
  if (markers) {
    trajet_repere(T, t, path);
    trajet_dessiner_points(path, view, ecran_flag_trajet(), ecran_flag_b());
  }
  for (int i = 0; i < g.nb_elems; i++) {
    const ELEM_PICK& e = g.elems[i];
    // Entries marked removed have slot -1 and draw nothing.
    ELEMENT* el = e.slot >= 0 ? elem_slot(e.slot) : nullptr;
    if (!el) continue;
    // In the machine view the element follows its table; in the others it is highlighted in its
    // own frame.
    if (ecran_mode_affichage == 0)
      elem_place(T, t, el);
    else
      elem_place(kIdentity, kZero, el);
    elem_pick_highlight(view, e.slot, e.wire, e.side);
  }
  if (ecran_mode_affichage == 2) {
    for (int i = 0; i < g.nb_segs; i++) draw_point_segment(view, g.segs[i].point, g.segs[i].offset);
  } else {
    for (int i = 0; i < g.nb_points; i++) draw_point_segment(view, g.points[i].point, g.points[i].offset);
  }
  if (has_path(picked)) {
    trajet_repere(T, t, picked);
    trajet_dessiner_troncon(picked, view, g.from, g.to);
  }
}

void ecran_pick_reset() { g = PICK_STATE{}; }
