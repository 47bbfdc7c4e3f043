// The measurement windows of the machined stock: thickness under a point,
// diameter of the cylinder the tool cut at a point, and distance between the
// tool axes of two cuts. Each puts the graphic area in pick mode 7 with its
// handler and shows its results in its fields; the measure segments go over
// the machining display.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/msg.h"
#include "base/startdef_settings.h"
#include "base/util2_vec.h"
#include "display/draw_prim.h"
#include "display/ecran_mouse.h"
#include "display/ecran_pick.h"
#include "display/usi_draw.h"
#include "geometry/elem_slot.h"
#include "geometry/outil_geo.h"
#include "geometry/outil_lib.h"
#include "geometry/solid.h"
#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "kernel/record/ui_list.h"
#include "stock/usi_stock.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_win.h"
#include "ui/ui_message.h"
#include "ui/usindlg.h"
#include "ui/usindlg_share.h"
#include "view/ecran_proj.h"
#include "view/ecran_view.h"

namespace {

enum Kind { kThickness = 1, kDiameter = 2, kAxis = 3 };

// The open window's kind (0 none) and what its last pick measured.
struct USIMES_STATE {
  int kind = 0;
  USIMES_RESULT last{};
} g;

const double kCos10 = std::cos(10.0 * 3.14159265358979323846 / 180.0);

// A dexel point back to the element's own coordinates.
void dexel_to_local(const BRUT3D* s, int slot, const float p[3], float out[3]) {
  float w[3];
  ecran_deprojeter(&s->view, p, w);
  ELEMENT* e = elem_slot(slot);
  if (e)
    solid_point_to_local(&e->solid, w, out);
  else
    util2_vcopy(w, out);
}

// The window's fields: its first item's field is the value, the next three
// the coordinates.
void show_fields(float value, const float at[3]) {
  WINDOW* w = tk_win(usindlg_measure_win);
  if (!w || !w->used) return;
  const float v[4] = {value, at[0], at[1], at[2]};
  int k = 0;
  for (int i = 0; i < w->nitems && k < 4; i++) {
    ITEM& it = w->items[i];
    if (it.id != 0 || !it.value) continue;
    char text[32];
    std::snprintf(text, sizeof text, "%7.3f", static_cast<double>(v[k++]));
    win_item_set_text(&it, text);
  }
}

void set_segment(int i, const float p[3], const float v[3]) {
  ecran_seg_nb(i + 1);
  ECRAN_SEG* s = ecran_seg_i(i);
  if (!s) return;
  util2_vcopy(p, s->point);
  util2_vcopy(v, s->offset);
}

// Depth of the record the view shows of stock pixel (x, y); false for a
// pixel without a list or outside the stock.
bool visible_depth(const BRUT3D* s, int x, int y, int first, float* depth) {
  int lx = 0, ly = 0;
  const BLOC* b = usi_px_at(s, x, y, &lx, &ly);
  RECORD r;
  if (!b || !usi_visible_record(s, b, ly, lx, first, &r)) return false;
  *depth = r.depth;
  return true;
}

// The record after the visible one (its partner), as the thickness
// display takes it; false for a list of one and for a pixel without a list
// or outside the stock.
bool partner(const BRUT3D* s, int x, int y, int first, RECORD* out) {
  int lx = 0, ly = 0;
  const BLOC* b = usi_px_at(s, x, y, &lx, &ly);
  return b && usi_partner_record(s, b, ly, lx, first, out);
}

// The tool axis of the move that cut the picked surface: axis point c and
// unit axis u in dexel space, the picked point p, the position shown, the
// wall radius; 0 when the pick gives no move.
struct AxisPick {
  float c[3], u[3], p[3], w[3], shown[3];
  float radius;
  int channel, link;
};

int pick_axis(int x, int y, AxisPick* a) {
  int channel = -1, tool = -1;
  int link = usi_pick(x, y, &channel, &tool, a->p);
  if (link < 0 || channel < 0 || tool < 0) return 0;
  BRUT3D* s = usi_stock_get(-1);
  OUTIL* T = outil_geometrie(mach_outilib_of_prog(channel), tool);
  if (!s || !T || T->profile_n <= 0) return 0;
  float r = 0;
  for (int k = 0; k < T->profile_n; k++) r = std::fmax(r, std::fabs(T->profile[static_cast<size_t>(k) * OUTIL_PT]));
  // The move comes from the channel that cut the surface, and the link must
  // still be one of its program (it may have been processed again).
  TRAJET* t = mach_trajet_of_prog(channel);
  if (!t || link >= static_cast<int>(t->links.size())) return 0;
  int mode = -1, kind = 0;
  float start[9], move[9], arc_end[9], arc[7] = {0, 0, 0, 0, 0, 1, 0};
  trajet_etat_outil(t, link, &mode, &kind, start, move, arc_end, arc, nullptr);
  if (mode < 0) return 0;
  const bool circular = mode == 2 || mode == 3;
  const float* base = circular ? arc : start;
  const float* dir = circular ? arc + 3 : start + 3;
  float tip[3];
  util2_vadd(base, dir, tip);
  float A[3];
  ecran_projeter(&s->view, base, a->c);
  ecran_projeter(&s->view, tip, A);
  util2_vsub(a->c, A, a->u);
  if (util2_normalize(a->u, 1e-4f)) return 0;
  util2_vcopy(base, a->shown);
  const float scale = s->view.scale;
  if (circular) {
    float cp[3];
    util2_vsub(a->p, a->c, cp);  // c - p
    util2_vreject(a->u, cp, a->w);
    const float ra = arc[6], dist = util2_vlen(a->w) / scale;
    const float e1 = (ra + r) - dist, e2 = (ra - r) - dist;
    a->radius = std::fabs(e2) <= std::fabs(e1) ? ra - r : ra + r;
    util2_vadd(a->p, a->w, a->c);
  } else {
    a->radius = r;
    float pc[3];
    util2_vsub(a->c, a->p, pc);  // p - c
    util2_vreject(a->u, pc, a->w);
    if (util2_normalize(a->w, 1e-4f)) return 0;
    util2_vscale(a->w, r * scale, a->w);
    util2_vadd(a->c, a->w, a->p);
    util2_vscale(a->w, -1.0f, a->w);
  }
  a->channel = channel;
  a->link = link;
  return 1;
}

// The program list and the machine go to the statement of that move.
void goto_move(int channel, int link) {
  mach_prog_select(channel);
  int at = trajet_naviguer(channel, -1, 4, link);
  if (at >= 0) ui_goto(channel, -1, at, 0);
}

void axis_segment(const AxisPick& a, float out[3]) {
  BRUT3D* s = usi_stock_get(-1);
  util2_vscale(a.u, startdef_axis_length * (s ? s->view.scale : 1.0f), out);
}

void pick_cb(int kind, int x, int y, const float*) {
  if (kind != 7) return;
  if (g.kind == kThickness) usindlg_thickness_pick(0, x, y);
  else if (g.kind == kDiameter) usindlg_diameter_pick(0, x, y);
  else if (g.kind == kAxis) usindlg_axis_distance_pick(0, x, y);
}

struct Layout {
  int opening;   // message 18.n on the status line
  int fields[4]; // labels: message 18.n, or 0 for the texts below
  const char* texts[4];
  int title;
};

void open(int kind, const Layout& l) {
  if (usindlg_measure_win >= 0) return;
  g.kind = kind;
  g.last = USIMES_RESULT{};
  ecran_seg_nb(0);
  ecran_souris_mode(7, pick_cb, 0);
  ui_message(msg_text(18, l.opening));
  int form = usindlg_form_new();
  for (int k = 0; k < 4; k++)
    tk_add_item(form, l.fields[k] ? msg_text(18, l.fields[k]) : l.texts[k], "", 20, 0, TK_ITEM_EDIT);
  if (kind == kAxis)
    tk_add_item(form, msg_text(18, 65), nullptr, 0, USI_ID_AXIS_RESET, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  tk_add_item(form, msg_text(18, 13), nullptr, 0, USI_ID_MEASURE_END, TK_ITEM_BUTTON_ROW | TK_ITEM_BUTTON);
  usindlg_form_show(form, 200, 1000, msg_text(18, l.title));
  usindlg_measure_win = form;
}

}  // namespace

const USIMES_RESULT* usimes_last() { return &g.last; }

int usimes_segments(float out[][6], int most) {
  int n = ecran_seg_nb(-1);
  if (n > most) n = most;
  for (int i = 0; i < n; i++) {
    const ECRAN_SEG* s = ecran_seg_i(i);
    if (!s) return i;
    std::memcpy(out[i], s->point, sizeof s->point);
    std::memcpy(out[i] + 3, s->offset, sizeof s->offset);
  }
  return n;
}

void usimes_forget() {
  // As a tool window that picks closes: no pick mode, no picks left.
  if (g.kind) {
    ecran_souris_mode(0, nullptr, 0);
    ecran_pick_raz();
  }
  g.kind = 0;
}

void usimes_axis_reset(int window) {
  ecran_seg_nb(0);
  WINDOW* w = tk_win(window);
  for (int i = 0, k = 0; w && i < w->nitems && k < 4; i++)
    if (w->items[i].id == 0 && w->items[i].value) {
      win_item_set_text(&w->items[i], "");
      k++;
    }
  if (ITEM* b = tk_item_by_id(window, USI_ID_AXIS_RESET)) b->state = 0;
  g.last = USIMES_RESULT{};
  if (w) win_redraw(window);
  usindlg_redraw();
}

void usindlg_thickness() {
  open(kThickness, Layout{11, {12, 0, 0, 0}, {nullptr, "X :", "Y :", "Z :"}, 14});
}

void usindlg_diameter() {
  open(kDiameter, Layout{25, {26, 0, 0, 0}, {nullptr, "X :", "Y :", "Z :"}, 27});
}

void usindlg_axis_distance() {
  open(kAxis, Layout{25, {63, 0, 0, 0}, {nullptr, "DX :", "DY :", "DZ :"}, 64});
}

void usindlg_thickness_pick(int, int x, int y) {
  const int slot = elem_set_current(-2);
  BRUT3D* s = usi_stock_get(slot);
  const ECRAN* view = ecran_courant();
  if (!s || s->state == 0 || !s->tiles || !view) return;
  float at[3] = {-1, -1, 0};
  usi_pick(x, y, nullptr, nullptr, at);
  if (!std::isfinite(at[0]) || !std::isfinite(at[1]) || at[0] < 0 || at[1] < 0) return;
  const int i = static_cast<int>(at[0]), j = static_cast<int>(at[1]);
  const int first = usi_visible_first(view);
  const int di[5] = {0, 1, -1, 1, -1}, dj[5] = {0, 1, -1, -1, 1};
  float z[5];
  for (int k = 0; k < 5; k++)
    if (!visible_depth(s, i + di[k], j + dj[k], first, &z[k])) return;
  float P[5][3];
  for (int k = 0; k < 5; k++) {
    P[k][0] = static_cast<float>(i + di[k]);
    P[k][1] = static_cast<float>(j + dj[k]);
    P[k][2] = z[k];
  }
  float a[3], b[3], n[3];
  util2_vsub(P[1], P[2], a);
  util2_vsub(P[3], P[4], b);
  util2_cross(a, b, n);
  if (util2_normalize(n, 1e-4f)) return;
  const float r22 = view->rot[8];
  if ((n[2] > 0 && r22 > 0) || (n[2] < 0 && r22 < 0)) util2_vscale(n, -1.0f, n);
  const float big = std::fmax(std::fabs(n[0]), std::fabs(n[1]));
  float step[3] = {0, 0, 0};
  if (big >= 0.001f) util2_vscale(n, 1.0f / big, step);
  const float scale = s->view.scale;
  float T = 0;
  if (big < 0.001f) {
    // A face seen straight on: the material under it is the visible
    // interval itself, along the depth axis.
    RECORD B;
    if (partner(s, i, j, first, &B)) T = std::fabs(B.depth - z[0]) / scale;
  } else {
    float p[3];
    util2_vadd(P[0], step, p);
    for (int k = 0; k < 1000; k++) {
      if (!(p[0] >= 0 && p[1] >= 0)) break;
      const int px = static_cast<int>(p[0]), py = static_cast<int>(p[1]);
      RECORD B;
      if (!partner(s, px, py, first, &B)) break;
      float d[3] = {static_cast<float>(px - i), static_cast<float>(py - j), B.depth - z[0]};
      const double along = std::fabs(util2_dot(d, n));
      const double len = util2_vlen(d);
      if (len > 1e-4 && along / len < kCos10) {
        const float dist = static_cast<float>(along) / scale;
        if (dist < 1.01f * T) break;
        T = dist;
      }
      util2_vadd(p, step, p);
    }
  }
  float seg[3];
  util2_vscale(n, T * scale, seg);
  ecran_seg_nb(0);
  set_segment(0, P[0], seg);
  draw_expose();
  float local[3];
  dexel_to_local(s, slot, P[0], local);
  g.last = USIMES_RESULT{1, T, {local[0], local[1], local[2]}, -1, -1};
  show_fields(T, local);
}

void usindlg_diameter_pick(int, int x, int y) {
  AxisPick a{};
  if (!pick_axis(x, y, &a)) return;
  if (usindlg_measure_win < 0) return;
  float axis[3];
  axis_segment(a, axis);
  ecran_seg_nb(0);
  set_segment(0, a.p, a.w);
  set_segment(1, a.c, axis);
  goto_move(a.channel, a.link);
  float local[3];
  ELEMENT* e = elem_slot(elem_set_current(-2));
  if (e)
    solid_point_to_local(&e->solid, a.shown, local);
  else
    util2_vcopy(a.shown, local);
  g.last = USIMES_RESULT{1, 2 * a.radius, {local[0], local[1], local[2]}, a.channel, a.link};
  show_fields(2 * a.radius, local);
  draw_expose();
}

void usindlg_axis_distance_pick(int, int x, int y) {
  AxisPick a{};
  if (!pick_axis(x, y, &a)) return;
  if (usindlg_measure_win < 0) return;
  const int slot = elem_set_current(-2);
  BRUT3D* s = usi_stock_get(slot);
  float axis[3];
  axis_segment(a, axis);
  float D[3] = {0, 0, 0};
  float distance = 0;
  if (ecran_seg_nb(-1) == 0) {
    set_segment(0, a.c, axis);
  } else {
    float first[3];
    util2_vcopy(ecran_seg_i(0)->point, first);
    ecran_seg_nb(1);
    set_segment(1, a.c, axis);
    // From the first axis point to the second axis, square to it.
    float to[3], perp[3], foot[3];
    util2_vsub(first, a.c, to);
    util2_vreject(a.u, to, perp);
    set_segment(2, first, perp);
    util2_vadd(first, perp, foot);
    float p0[3], p1[3];
    dexel_to_local(s, slot, first, p0);
    dexel_to_local(s, slot, foot, p1);
    util2_vsub(p0, p1, D);
    distance = util2_vlen(D);
    for (float& c : D) c = std::fabs(c);
  }
  goto_move(a.channel, a.link);
  g.last = USIMES_RESULT{1, distance, {D[0], D[1], D[2]}, a.channel, a.link};
  show_fields(distance, D);
  draw_expose();
}
