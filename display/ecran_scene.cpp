/*
 * Draws the whole graphic area for the display mode in force, reached through the callbacks that
 * ecran_scene_install registers. A redraw picks the drawing target, clears it, has the machine,
 * tool and workpieces placed, draws them, flushes the depth buffer, lays the tool sprite on top
 * and exposes the result. Placement writes frames into shared axes and solids that the drawing
 * functions then read, so placing must come before drawing. The drag flag kept here turns the
 * z-buffer off while the user moves the view.
 */
#include "display/ecran_scene.h"

#include <cmath>
#include <cstring>

#include "base/ecran_options.h"
#include "base/scene_hooks.h"
#include "base/ui_colours.h"
#include "base/ui_hooks.h"
#include "base/util2_vec.h"
#include "display/colli_draw.h"
#include "display/draw_prim.h"
#include "display/solid_draw.h"
#include "display/trajet_draw.h"
#include "display/usi3_draw.h"
#include "display/usi3_grid_draw.h"
#include "display/usi_compare_draw.h"
#include "display/usi_draw.h"
#include "display/zb_sprite.h"
#include "display/zb_stock.h"
#include "geometry/elem_slot.h"
#include "geometry/outil_solide.h"
#include "geometry/solid.h"
#include "kernel/machine/colli.h"
#include "kernel/machine/kin.h"
#include "kernel/machine/mach.h"
#include "kernel/motion/outil_kernel.h"
#include "kernel/record/trajet.h"
#include "stock/usi3_grid.h"
#include "stock/usi_stock.h"
#include "view/ecran_proj.h"
#include "view/ecran_view.h"

namespace {

int g_selecting = 0;

const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const float kZero[3] = {0, 0, 0};

// The engine's redraw requests, the stock engine's tool display and the
// sprite's release come here.
[[maybe_unused]] const bool g_hooked = (ecran_scene_install(), true);

// The trihedron's segments in units of 5 pixels: X axis, arrow and letter;
// Y axis, arrow and letter; Z axis with two arrow heads and no letter.
const float kTriedre[][6] = {
    {0, 0, 0, 7, 0, 0},   {7, -2, 0, 7, 2, 0},   {7, -2, 0, 10, 0, 0},  {7, 2, 0, 10, 0, 0},
    {16, 2, 0, 12, -2, 0}, {16, -2, 0, 12, 2, 0},
    {0, 0, 0, 0, 7, 0},   {-2, 7, 0, 2, 7, 0},   {-2, 7, 0, 0, 10, 0},  {2, 7, 0, 0, 10, 0},
    {2, 16, 0, -2, 12, 0}, {0, 14, 0, -2, 16, 0},
    {0, 0, 0, 0, 0, 7},   {-2, 0, 7, 2, 0, 7},   {-2, 0, 7, 0, 0, 10},  {2, 0, 7, 0, 0, 10},
    {0, 2, 7, 0, -2, 7},  {0, 2, 7, 0, 0, 10},   {0, -2, 7, 0, 0, 10},
};

bool slot_used(const ELEMENT* e) { return e && e->kind != ELEM_FREE; }

bool solid_forced_faces(const SOLID* s) { return s && (s->display_mode == 1 || s->display_mode == 2); }

// The 12 edges of the box of corners c[8] (bit 0 x, bit 1 y, bit 2 z).
void box_edges(const ECRAN* view, const float c[8][3], int colour) {
  // Two corners share an edge when their numbers differ in one bit. Drawing only from the corner
  // whose bit is clear gives each edge once: corner 5 (binary 101) has only bit 1 clear and yields
  // the single edge 5-7.
  float p[8][3];
  for (int i = 0; i < 8; i++) ecran_projeter(view, c[i], p[i]);
  for (int i = 0; i < 8; i++)
    for (int bit = 1; bit < 8; bit <<= 1)
      if (!(i & bit)) draw_line(p[i], p[i | bit], colour, 1.0f);
}

// The tool and holder of tool number placed with rotation R at p.
SOLID* place_tool(int number, const float R[9], const float p[3], SOLID** holder) {
  // Tool and holder are looked up separately and either may be null; *holder is written in both
  // cases, so callers need not initialise it.
  float tip[3];
  SOLID* tool = outil_solide(number, tip);
  *holder = outil_porte_solide(number);
  if (tool) solid_place(R, p, tool);
  if (*holder) solid_place(R, p, *holder);
  return tool;
}

// Without a machine the workpieces are still drawn, in an identity frame.
void table_frame(CN* cn, int relative, int table, float R[9], float O[3]) {
  if (!cn) {
    std::memcpy(R, kIdentity, sizeof kIdentity);
    std::memcpy(O, kZero, sizeof kZero);
    return;
  }
  kin_table_frame(cn, relative, table, R, O);
}

// Workpieces on their tables, the recorded paths of every channel, the pair.
void draw_workpieces_and_paths(CN* cn, ECRAN* view, const ETAT* etat, int relative) {
  for (int i = 0; i < ELEM_SLOT_COUNT - 1; i++) {
    ELEMENT* e = elem_slot(i);
    if (!slot_used(e)) continue;
    // With affichetable at 2 only the state's table is shown, so each workpiece is placed on that
    // one instead of its own.
    const int table = cn && etat && cn->affichetable == 2 ? etat->table : e->table;
    float R[9], O[3];
    table_frame(cn, relative, table, R, O);
    elem_place(R, O, e);
    // A slot with a stock grid shows the grid in place of the element's solid.
    if (usi3_grid_exists(i))
      usi3_grid_draw(e, view);
    else
      elem_draw(e, view);
    if (ecran_opt_repere && ecran_opt_aspect == 0)
      ecran_dessiner_triedre(view, e->solid.world_origin, e->solid.world_rotation, ui_colours.workpiece);
  }
  if (!cn) return;
  for (int i = 0; i < static_cast<int>(cn->progs.size()); i++) {
    TRAJET* t = cn->progs[static_cast<size_t>(i)] && cn->progs[static_cast<size_t>(i)]->state
                    ? &cn->progs[static_cast<size_t>(i)]->trajet
                    : nullptr;
    if (!t || t->links.empty()) continue;
    // Each channel has its own state, so its path is placed on the table that state names, or -1
    // when it has none.
    const ETAT* pe = mach_etat_of_prog(i);
    float R[9], O[3];
    table_frame(cn, relative, pe ? pe->table : -1, R, O);
    // The path gets its frame even when its drawing is suppressed by the test below.
    trajet_repere(R, O, t);
    if (!ecran_sans_affichage)
      trajet_dessiner(t, view, ecran_flag_trajet(), ecran_flag_b(), ecran_opt_correcteur);
  }
  colli_draw_pair(cn, view);
}

}  // namespace

// Also runs during static initialisation, through g_hooked, so it does nothing but register
// functions; calling it again registers the same ones.
void ecran_scene_install() {
  ecran_hook_redessiner(ecran_scene_redessiner);
  draw_hook_tool_at(draw_tool_show);
  zb_hook_stock_point(zb_stock_paint_point);
  zb_hook_sprite_free(zb_sprite_free_tool);
}

void ecran_set_en_selection(int on) { g_selecting = on ? 1 : 0; }
int ecran_en_selection() { return g_selecting; }

// The tests go from global settings to single solids and stop at the first that needs depth.
// Machine solids count only in the machine view, the one that draws them.
int ecran_zbuffer_requis(CN* cn) {
  // Must stay first: a drag overrides even shaded aspects and the machining view.
  if (g_selecting) return 0;
  if (ecran_opt_aspect == 1 || ecran_opt_aspect == 2) return 1;
  if (ecran_mode_affichage == 2) return 1;
  for (int i = 0; i < ELEM_SLOT_COUNT - 1; i++) {
    const ELEMENT* e = elem_slot(i);
    if (!slot_used(e)) continue;
    // Display mode -1 alone does not ask for depth; it does so only when the slot has a stock
    // grid.
    if (solid_forced_faces(&e->solid) || (e->solid.display_mode == -1 && usi3_grid_exists(i))) return 1;
  }
  if (ecran_mode_affichage != 0) return 0;
  if (cn)
    for (int i = 0; i < static_cast<int>(cn->axes.size()); i++)
      if (solid_forced_faces(colli_axe_solid(cn, i))) return 1;
  return 0;
}

void ecran_segment(const ECRAN* view, const float* origin, const float* matrix, const float p0[3],
                   const float p1[3], int colour) {
  // Works on copies because the end points are const and the projection below writes over its
  // input.
  float a[3] = {p0[0], p0[1], p0[2]}, b[3] = {p1[0], p1[1], p1[2]};
  // Both must be given; with only one of them the points are taken as world coordinates.
  if (origin && matrix) {
    float t[3];
    util2_mxv(matrix, p0, t);
    for (int k = 0; k < 3; k++) a[k] = origin[k] + t[k];
    util2_mxv(matrix, p1, t);
    for (int k = 0; k < 3; k++) b[k] = origin[k] + t[k];
  }
  ecran_projeter(view, a, a);
  ecran_projeter(view, b, b);
  draw_line(a, b, colour, 1.0f);
}

// The negated comparison also rejects a NaN scale, and zero or infinity are refused before the
// division.
void ecran_dessiner_triedre(const ECRAN* view, const float origin[3], const float matrix[9], int colour) {
  // A view of no scale shows no size to keep.
  if (!view || !(std::fabs(view->scale) > 0) || !std::isfinite(view->scale)) return;
  // Dividing by the scale cancels the one the projection applies. At scale 2, u is 2.5, so the
  // arrow tip at 10 lies 25 model units out and shows 50 pixels from the origin.
  const float u = 5.0f / view->scale;
  for (const auto& s : kTriedre) {
    const float p0[3] = {s[0] * u, s[1] * u, s[2] * u}, p1[3] = {s[3] * u, s[4] * u, s[5] * u};
    ecran_segment(view, origin, matrix, p0, p1, colour);
  }
}

// Finds where the head stands when all nine part coordinates are zero, steps back by the tool
// gauge, and draws the programming axes there. The chain stays evaluated at those axis values, so
// the redraw calls this before colli_place.
void ecran_dessiner_repere_prog(const ECRAN* view, CN* cn, ETAT* etat, const float* axes) {
  if (!view || !cn || !etat) return;
  const float part[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  float mach[9];
  kin_part_to_mach(cn, etat, part, mach);
  kin_chain_eval(cn, KIN_WORLD, mach);
  float H[9], o[3], gauge[3], hg[3];
  kin_tete_frame(cn, H, o);
  // The head's loaded tool is preferred; the state's tool number is the fallback.
  const LOADTL* l = mach_tete_loadtl(cn, -1);
  outil_jauge(l ? l->num : etat->loadtl.num, gauge);
  util2_mxv(H, gauge, hg);
  // The gauge is in head coordinates, so it is turned by H before being subtracted from the world
  // origin.
  for (int k = 0; k < 3; k++) o[k] -= hg[k];
  float M[9];
  // Mapping the unit vector k gives the image of axis k, which is stored as column k of M, the
  // layout ecran_dessiner_triedre expects.
  for (int k = 0; k < 3; k++) {
    float unit[3] = {0, 0, 0}, col[3];
    unit[k] = 1;
    kin_part_to_iso(cn, etat, axes ? axes : etat->xyzabc, unit, col);
    for (int r = 0; r < 3; r++) M[r * 3 + k] = col[r];
  }
  if (!cn->axes.empty()) {
    float W[9];
    // The product goes through W because M is itself an operand.
    util2_mmul(cn->axes[0].world_matrix, M, W);
    std::memcpy(M, W, sizeof M);
  }
  ecran_dessiner_triedre(view, o, M, ui_colours.rapid);
}

// Draws the solids where they stand and places none, so colli_place must have run for the wanted
// position.
void ecran_dessiner_machine(const ECRAN* view, CN* cn) {
  if (!view || !cn) return;
  // Elements that carry a table or head are left to the loops below, which apply the display
  // settings; drawing them here would show hidden ones and draw the others twice.
  for (const AXE& a : cn->axes)
    if (!(a.flags & (AXE_TABLE_HOLDER | AXE_HEAD_HOLDER)) && a.solid) solid_draw(a.solid, view, nullptr);
  const ETAT* e = mach_etat_of_cn(cn);
  if (!e) return;
  for (int h = 0; h < static_cast<int>(e->tetes.size()); h++) {
    // At 2 only the active head is drawn; the table loop treats its own setting the same way.
    if (cn->affichetete == 2 && h != e->head) continue;
    solid_draw(colli_axe_solid(cn, e->tetes[static_cast<size_t>(h)].element), view, nullptr);
    SOLID* holder = nullptr;
    SOLID* tool = colli_head_solids(cn, h, &holder);
    solid_draw(tool, view, nullptr);
    solid_draw(holder, view, nullptr);
  }
  for (int t = 0; t < static_cast<int>(e->tables.size()); t++) {
    if (cn->affichetable == 2 && t != e->table) continue;
    solid_draw(colli_axe_solid(cn, e->tables[static_cast<size_t>(t)].element), view, nullptr);
  }
}

void ecran_boite(const ECRAN* view, const SOLID* solid, const float min[3], const float max[3], int colour) {
  if (!view || !solid) return;
  float c[8][3];
  for (int i = 0; i < 8; i++) {
    // Bit 0, 1 or 2 of i selects max on x, y or z, the numbering box_edges relies on: i = 5 is
    // (max x, min y, max z).
    const float local[3] = {i & 1 ? max[0] : min[0], i & 2 ? max[1] : min[1], i & 4 ? max[2] : min[2]};
    solid_point_to_world(solid, local, c[i]);
  }
  box_edges(view, c, colour);
}

void ecran_dessiner_courses(const ECRAN* view, CN* cn, ETAT* etat, const float box[6]) {
  if (!view || !cn || !etat) return;
  const AXE* rot = mach_table_chain(cn, etat->table, nullptr);
  if (!rot) return;
  const float* o = rot->world_origin;
  float c[8][3];
  // The first three values are the low limits and the last three the high ones: corner 6 takes
  // box[0], box[4], box[5]. Only the element's origin is used, so the box stays parallel to the
  // world axes whatever its rotation.
  for (int i = 0; i < 8; i++)
    for (int k = 0; k < 3; k++) c[i][k] = o[k] + ((i >> k) & 1 ? box[3 + k] : box[k]);
  box_edges(view, c, ui_colours.selection);
}

// Undoes the table's stored position: the rotation becomes matrix times the inverse of A, and the
// origin steps back by the position seen through it. With both rotations identity, origin (150,
// 20, 0) and position (100, 0, 0) give (50, 20, 0). The first three position values are the
// offset, the next three angles in degrees.
void ecran_dessiner_repere_table(const ECRAN* view, CN* cn, ETAT* etat, const float origin[3],
                                 const float matrix[9]) {
  if (!view || !cn || !etat || etat->table < 0 || etat->table >= static_cast<int>(etat->tables.size()))
    return;
  const float* pos = etat->tables[static_cast<size_t>(etat->table)].position;
  float A[9], At[9], M[9], mp[3], o[3];
  util2_euler_deg(pos + 3, A);
  // A rotation's inverse is its transpose.
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++) At[r * 3 + c] = A[c * 3 + r];
  util2_mmul(matrix, At, M);
  util2_mxv(M, pos, mp);
  for (int k = 0; k < 3; k++) o[k] = origin[k] - mp[k];
  if (!cn->axes.empty()) ecran_dessiner_triedre(view, o, cn->axes[0].world_matrix, ui_colours.axis);
}

void ecran_scene_redessiner(CN* cn, const float* pos, const float* axes) {
  int sprite = 0;
  float off[3] = {0, 0, 0};
  ECRAN* view = ecran_courant();
  ETAT* etat = cn ? mach_etat_of_cn(cn) : nullptr;
  // A machine without a state is treated as no machine, so below a non-null cn also guarantees a
  // non-null etat.
  if (!cn || !etat) cn = nullptr;
  const int mode = ecran_mode_affichage;
  // The target is chosen before the clear, so that the clear acts on the one this redraw uses.
  draw_set_target(ecran_zbuffer_requis(cn));
  draw_clear();
  float box[6] = {0, 0, 0, 0, 0, 0};
  if (mode == 0 && cn) {
    if (ecran_opt_repere && ecran_opt_aspect == 0) ecran_dessiner_repere_prog(view, cn, etat, axes);
    if (ecran_opt_courses) kin_travel_box(cn, etat, box);
  }
  // Start values for a redraw without a machine, when colli_place does not run and the model view
  // still uses p, R, t and T.
  float T[9], t[3], R[9], p[3];
  std::memcpy(T, kIdentity, sizeof T);
  std::memcpy(R, kIdentity, sizeof R);
  std::memset(t, 0, sizeof t);
  std::memset(p, 0, sizeof p);
  // Sets the frames that all the drawing below reads; T and t receive the table's frame, R and p
  // the tool's.
  if (cn) colli_place(cn, pos, axes, T, t, R, p);
  if (mode == 0 && cn) {
    ecran_dessiner_machine(view, cn);
    if (ecran_opt_outil == 1) ecran_dessiner_triedre(view, p, R, ui_colours.workpiece);
    if (ecran_opt_repere && ecran_opt_aspect == 0) {
      float PR[9], PO[3];
      kin_table_frame(cn, KIN_WORLD, -2, PR, PO);
      ecran_dessiner_triedre(view, PO, PR, ui_colours.axis);
    }
    if (ecran_opt_courses) ecran_dessiner_courses(view, cn, etat, box);
  } else if (mode == 1) {
    usi3mv_draw(view);
    if (ecran_opt_outil == 0) {
      float s[3];
      ecran_projeter(view, p, s);
      draw_octagon(s, ui_colours.axis);
    } else if (ecran_opt_outil == 1) {
      ecran_dessiner_triedre(view, p, R, ui_colours.workpiece);
    } else if (ecran_opt_outil == 2 && etat) {
      float g[3], rg[3];
      outil_jauge_neg(etat->loadtl.num, g);
      util2_mxv(R, g, rg);
      // Moves p by the negated gauge turned into the tool's orientation, so that the solids are
      // placed from there; p no longer holds the tool position afterwards.
      for (int k = 0; k < 3; k++) p[k] += rg[k];
      SOLID* holder;
      SOLID* tool = place_tool(etat->loadtl.num, R, p, &holder);
      solid_draw(tool, view, nullptr);
      solid_draw(holder, view, nullptr);
    }
    if (ecran_opt_repere) ecran_dessiner_triedre(view, t, T, ui_colours.axis);
  }
  if (mode == 0 || mode == 1) {
    draw_workpieces_and_paths(cn, view, etat, mode == 1 ? KIN_RELATIVE : KIN_WORLD);
  } else if (mode == 2) {
    const int busy = ui_mode(-1);
    // Modes 4 and 5 replace the current stock by the USI_STOCK_MINUS stock or the comparison, and
    // neither shows a tool.
    if (busy == 4) {
      BRUT3D* s = usi_stock_get(USI_STOCK_MINUS);
      if (s && s->state) usi_stock_draw_points(s, view);
    } else if (busy == 5) {
      usi_compare_draw(view);
    } else {
      BRUT3D* s = usi_stock_get(-1);
      const bool built = s && s->state;
      if (built) usi_stock_draw_points(s, view);
      if (etat) {
        float tip[3];
        SOLID* tool = outil_solide(etat->loadtl.num, tip);
        // Without a stock there is no stock view to render the tool with.
        if (tool && built && ecran_opt_outil == 2 && busy != 2) {
          colli_place(cn, pos, nullptr, T, t, R, p);
          SOLID* holder;
          tool = place_tool(etat->loadtl.num, R, p, &holder);
          // The previous sprite is released before the new one is rendered.
          zb_sprite_free_tool();
          int x0, y0, x1, y1;
          sprite = zb_tool_render(tool, holder, &s->view, view, off, &x0, &y0, &x1, &y1);
        }
      }
    }
  }
  draw_zflush();
  // The sprite goes on after the flush, over the finished image; sprite stays 0 when no tool was
  // rendered.
  if (sprite) zb_sprite_draw(off);
  // Comes last because exposing also draws the pick overlays, which must lie over the complete
  // image.
  draw_expose();
}
