#include "stock/usi_move.h"

#include <chrono>
#include <cmath>
#include <vector>

#include "base/msg.h"
#include "base/scene_hooks.h"
#include "base/util2_vec.h"
#include "view/ecran_view.h"
#include "geometry/elem_slot.h"
#include "geometry/outil_lib.h"
#include "kernel/machine/mach.h"
#include "stock/usi3_grid.h"
#include "stock/usi3_move.h"
#include "stock/usi3_poly.h"
#include "stock/usi_axial.h"
#include "stock/usi_init.h"
#include "stock/usi_log.h"
#include "stock/usi_remove.h"
#include "stock/usi_stock.h"
#include "stock/usi_sweep.h"
#include "stock/usi_sweep_outline.h"

ECRAN* usi_mark_view = nullptr;
int usi_move_class = -1;
double usi_move_volume = 0.0;
int usi_move_short = 0;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kArcPiecesCap = 1000;

bool finite(const float* v, int n) {
  for (int i = 0; i < n; i++)
    if (!std::isfinite(v[i])) return false;
  return true;
}

struct Step {
  BRUT3D* stock;
  uint32_t ident;
  int k, mode, level = 0;
  double V = 0.0;
  int remove(int m) {
    int lv = usi_remove_envelope(stock, ident, k, m, &V);
    if (lv > level) level = lv;
    return lv;
  }
  // The tool swept exactly; false when the move does not fit.
  bool remove_sweep(const USI_SWEEP_TOOL& tool, const USI_SWEEP_MOVE& move) {
    int lv = usi_sweep_remove(stock, &tool, &move, ident, k, mode, &V);
    if (lv < 0) return false;
    if (lv > level) level = lv;
    return true;
  }
  // A tool or holder of revolution swept exactly with mode m: the level, -1
  // when the move does not fit.
  int remove_outline(const USI_SWEEP_OUTLINE& tool, const USI_SWEEP_MOVE& move, int m) {
    int lv = usi_sweep_remove_outline(stock, &tool, &move, ident, k, m, &V);
    if (lv > level) level = lv;
    return lv;
  }
  bool remove_axial(const USI_AXIAL_TOOL& tool, int cls, const float* from, const float* to,
                    const float* axis, const float* next) {
    int lv = usi_axial_remove(stock, &tool, cls, from, to, axis, next, ident, k, mode, &V);
    if (lv < 0) return false;
    if (lv > level) level = lv;
    return true;
  }
};

// p turned by angle about the arc's centre and axis (arc[0..2], arc[3..5]).
void turn_about(const float* arc, float angle, const float p[3], float out[3]) {
  for (int i = 0; i < 3; i++) out[i] = p[i] - arc[i];
  util2_rotate_vec(arc + 3, angle, out);
  for (int i = 0; i < 3; i++) out[i] += arc[i];
}

struct BuildTimer {
  std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
  ~BuildTimer() {
    if (usi_remove_timing)
      usi_remove_stats.build +=
          std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
};

}  // namespace

int usi_move_do(const USI_MOVE* mv, const float prev[9], float* arc, const float* next,
                int redraw, float* travel, int* refresh) {
  usi_move_class = -1;
  usi_move_volume = 0.0;
  usi_move_short = 0;
  usi3mv_reset();
  usi3mv_poly_reset();
  OUTIL* T = mv->lib ? outil_get(mv->lib, mv->tool) : nullptr;
  if (!T) return 0;
  if (!finite(mv->target, 9) || !finite(prev, 9) || (arc && !finite(arc, 8)) ||
      (next && !finite(next, 3)))
    return 0;
  bool profile_tool = T->type >= 3 && T->type <= 6;
  usi_mark_view = ecran_courant();
  float pT[3], pP[3], aT[6], aP[6];
  for (int i = 0; i < 3; i++) {
    pT[i] = mv->target[i] - T->lcor * mv->target[3 + i];
    pP[i] = prev[i] - T->lcor * prev[3 + i];
  }
  for (int i = 0; i < 6; i++) {
    aT[i] = mv->target[3 + i];
    aP[i] = prev[3 + i];
  }
  float cr[3];
  util2_cross(aT, aP, cr);
  double tilt = util2_vlen(cr) * T->d;
  double c = util2_dot(aT, aP);
  float d[3];
  util2_vsub(pP, pT, d);
  double length = arc ? std::fabs(arc[7]) * arc[6] : util2_vlen(d);
  if (!std::isfinite(length)) return 0;
  *travel += static_cast<float>(length);
  int cls, n = 1;
  if (c < usi_axis_cos || tilt > usi_tol) {
    cls = 5;
    arc = nullptr;
  } else if (arc) {
    if (length < usi_tol) {
      usi_move_short = 1;
      return 0;
    }
    cls = 2;
    for (int i = 0; i < 3; i++) arc[i] -= T->lcor * aT[i];
    double pieces = std::trunc(std::fabs(arc[7]) / kPi) + 1;
    n = pieces > kArcPiecesCap ? kArcPiecesCap : static_cast<int>(pieces);
    arc[7] = static_cast<float>(arc[7] / n);
  } else {
    if (length < usi_tol) {
      usi_move_short = 1;
      return 0;
    }
    double along = util2_dot(d, aT);
    float lat[3];
    for (int i = 0; i < 3; i++) lat[i] = static_cast<float>(d[i] - along * aT[i]);
    if (util2_vlen(lat) < usi_tol)
      cls = (profile_tool || along < 0) ? 1 : 0;
    else if (std::fabs(along) < 5e-5 * length)
      cls = 2;
    else
      cls = 3;
  }
  usi_move_class = cls;
  BRUT3D* stock = usi_stock_get(mv->slot);
  USILOG* log = usi_log_get(mv->slot);
  // A rough kept as a cell grid becomes material at the first removal.
  if (cls != 0 && stock) usi3_grid_first_removal(mv->slot, mv->ident);
  if (cls != 0 && stock) {
    Step st{stock, mv->ident, outil_chercher(mv->lib, mv->tool), 0};
    if (usi_alert_spindle && !mv->spindle_on)
      st.mode = 1;
    else if (usi_alert_rapid && mv->motion == 0)
      st.mode = 1;
    else if (usi_alert_noncut)
      st.mode = 2;
    const double* table = T->table.data();
    const float* profile = T->profile.data();
    int tn = T->table_n, m0 = T->profile_n;
    auto planar_pieces = [&](int nt, const double* tab, int m, bool holder) {
      float s[3] = {pP[0], pP[1], pP[2]};
      for (int p = 0; p < n - 1; p++) {
        float e[3];
        turn_about(arc, arc[7], s, e);
        {
          BuildTimer bt;
          usi3mv_build_planar(nt, tab, e, aT, s, arc, nullptr);
        }
        if (st.remove(m) && holder) usi_alert(log, mv->ident, msg_text(18, 22));
        util2_vcopy(e, s);
      }
      {
        BuildTimer bt;
        usi3mv_build_planar(nt, tab, pT, aT, s, arc, next);
      }
    };
    // The tool: flat and ball end mills moved straight along the view's
    // depth axis by the intervals of their shape, other mills and tools of
    // revolution swept exactly, the rest through envelopes.
    USI_AXIAL_TOOL fast;
    USI_SWEEP_TOOL sweep;
    bool straight_axial = (cls == 1 || cls == 3 || (cls == 2 && !arc)) &&
                          usi_axial_tool(T, &fast) && usi_axial_view(stock, aT);
    bool axial = usi_axial_enabled && straight_axial && st.remove_axial(fast, cls, pP, pT, aT, next);
    bool swept = false;
    USI_SWEEP_MOVE sm{};
    for (int i = 0; i < 3; i++) {
      sm.from[i] = pP[i];
      sm.to[i] = pT[i];
      sm.axis_from[i] = aP[i];
      sm.axis_to[i] = aT[i];
    }
    sm.cls = cls;
    if (arc) {
      sm.centre = arc;
      for (int i = 0; i < 3; i++) sm.arc_axis[i] = arc[3 + i];
      sm.angle = arc[7] * static_cast<float>(n);
    }
    USI_SWEEP_OUTLINE outline;
    if (!axial && !straight_axial && usi_sweep_enabled) {
      if (usi_sweep_tool(T, &sweep))
        swept = st.remove_sweep(sweep, sm);
      else if (usi_sweep_outline_tool(T, &outline))
        swept = st.remove_outline(outline, sm, st.mode) >= 0;
      if (swept) usi_sweep_keep_start_dir(&sm);
    }
    // The envelopes of a straight move of class c from `from` to `to`.
    auto straight_envelope = [&](int c, const float* to, const float* from) {
      int m = profile_tool ? m0 - 6 : m0;
      if (T->type == 7) {
        for (int i = 1; i <= m - 2; i++) {
          const float* a = profile + 5 * i;
          const float* b = profile + 5 * (i + 1);
          if (std::fabs(a[1] - b[1]) < 1e-4f) continue;
          const float slice[30] = {0, a[1], 0, -1, 1, a[0], a[1], 0, -1, 1,
                                   a[0], a[1], a[2], a[3], a[4], b[0], b[1], b[2], b[3], b[4],
                                   b[0], b[1], 0, 1, 1, 0, b[1], 0, 1, 1};
          usi3mv_poly_reset();
          {
            BuildTimer bt;
            usi3mv_build_general(T, 6, slice, to, aT, from, aP);
          }
          st.remove(st.mode);
        }
      } else if (m >= 2) {
        {
          BuildTimer bt;
          if (c == 3 && !profile_tool)
            usi3mv_build_oblique(T, m, profile, to, aT, from);
          else
            usi3mv_build_general(T, m, profile, to, aT, from, aP);
        }
        st.remove(st.mode);
      }
      if (profile_tool && m0 >= 6) {
        const float* tail = profile + 5 * (m0 - 6);
        {
          BuildTimer bt;
          if (c == 3)
            usi3mv_build_oblique(T, 6, tail, to, aT, from);
          else
            usi3mv_build_general(T, 6, tail, to, aT, from, aP);
        }
        st.remove(st.mode);
      }
    };
    // An arc about an axis other than the tool's, as chords: the start
    // turned about the arc's axis, what is left to the end (a helix's rise)
    // taken in proportion.
    bool planar_arc = true;
    int chords = 1;
    float arc_end[3] = {0, 0, 0};
    // The start turned about the arc's axis by the share f of its angle.
    auto turned = [&](double f, float out[3]) { turn_about(arc, static_cast<float>(arc[7] * n * f), pP, out); };
    if (arc) {
      const double axis_len = util2_vlen(arc + 3) * util2_vlen(aT);
      planar_arc = !(axis_len > 0) || std::fabs(util2_dot(arc + 3, aT)) > (1 - 1e-6) * axis_len;
      float e[3];
      turned(1, e);
      for (int i = 0; i < 3; i++) arc_end[i] = pT[i] - e[i];
      double R = std::max(double(arc[6]), 1e-6), tol = std::min(double(usi_tol), R);
      double step = 2 * std::acos(1 - tol / R);
      chords = static_cast<int>(std::min(double(kArcPiecesCap), std::max(1.0, std::ceil(std::fabs(arc[7]) * n / step))));
    }
    auto chord_point = [&](double f, float out[3]) {
      if (f >= 1) {
        util2_vcopy(pT, out);
        return;
      }
      turned(f, out);
      for (int i = 0; i < 3; i++) out[i] += static_cast<float>(f) * arc_end[i];
    };
    if (axial || swept) {
    } else if (cls == 1) {
      {
        BuildTimer bt;
        usi3mv_build_axial(tn, table, pT, aT, pP);
      }
      st.remove(st.mode);
    } else if (cls == 2 && !planar_arc) {
      // An arc whose axis is not the tool's is no planar move: it is cut in
      // chords within the machining tolerance, each an oblique move.
      float s[3] = {pP[0], pP[1], pP[2]};
      for (int k = 1; k <= chords; k++) {
        float e[3];
        chord_point(double(k) / chords, e);
        straight_envelope(3, e, s);
        util2_vcopy(e, s);
      }
    } else if (cls == 2) {
      planar_pieces(tn, table, st.mode, false);
      st.remove(st.mode);
    } else {
      straight_envelope(cls, pT, pP);
    }
    if (st.level > 0) {
      if (usi_alert_spindle && !mv->spindle_on)
        usi_alert(log, mv->ident, msg_text(18, 21));
      else if (usi_alert_rapid && mv->motion == 0)
        usi_alert(log, mv->ident, msg_text(18, 9));
      else if (usi_alert_noncut && st.level == 2)
        usi_alert(log, mv->ident, msg_text(18, 8));
    }
    // The holder: every contact is an alert.
    int h = T->holder_profile_n;
    if (usi_alert_holder && h > 0 && static_cast<int>(T->holder_table.size()) >= 5 * h &&
        static_cast<int>(T->holder_profile.size()) >= 5 * h) {
      const double* htab = T->holder_table.data();
      const float* hprof = T->holder_profile.data();
      // Swept exactly where its outline and the move allow; an arc in the
      // envelopes' pieces, each contact an alert.
      bool holder_swept = false;
      if (usi_sweep_enabled && usi_sweep_outline_holder(T, &outline)) {
        USI_SWEEP_MOVE hm = sm;
        if (arc) hm.angle = arc[7];
        // Every piece has the move's axes: the first tells whether all fit.
        // Each piece starts where the last ended, turned from its own copy:
        // read back from the move, GCC 12 at -O3 took the start's first two
        // coordinates as zeros from the second piece on, and the holder cut
        // a chord through the stock.
        float start[3] = {hm.from[0], hm.from[1], hm.from[2]};
        for (int p = 0; p < (arc ? n : 1); p++) {
          float end[3];
          if (arc && p < n - 1) turn_about(arc, arc[7], start, end);
          else util2_vcopy(pT, end);
          util2_vcopy(start, hm.from);
          util2_vcopy(end, hm.to);
          int lv = st.remove_outline(outline, hm, 1);
          if (lv < 0) break;
          holder_swept = true;
          if (lv) usi_alert(log, mv->ident, msg_text(18, 22));
          util2_vcopy(end, start);
        }
      }
      if (!holder_swept) {
        {
          BuildTimer bt;
          if (cls == 1)
            usi3mv_build_axial(h, htab, pT, aT, pP);
          else if (cls == 2)
            planar_pieces(h, htab, 1, true);
          else if (cls == 3)
            usi3mv_build_oblique(nullptr, h, hprof, pT, aT, pP);
          else
            usi3mv_build_general(nullptr, h, hprof, pT, aT, pP, aP);
        }
        if (st.remove(1)) usi_alert(log, mv->ident, msg_text(18, 22));
      }
    }
    usi_move_volume = st.V;
  }
  if (*travel > usi_refresh_dist) {
    if (redraw) {
      float at[9];
      for (int i = 0; i < 3; i++) at[i] = pT[i];
      for (int i = 0; i < 6; i++) at[3 + i] = aT[i];
      draw_tool_at(mv->tool, at);
    }
    *refresh = 1;
    *travel = 0;
  }
  if (mv->motion != 0 && usi_optim_file)
    std::fprintf(usi_optim_file, "$$DIST %f VOLUME %f\n", length, usi_move_volume);
  return 1;
}

int usi_move_machine(CN*, ELEMENT* element, ETAT* target, uint32_t ident, float prev[9],
                     float* arc, const float* next, int redraw, float* travel, int* refresh) {
  if (!element || !target) return 0;
  USI_MOVE mv{};
  mv.slot = -1;
  for (int i = 0; i < ELEM_SLOT_COUNT; i++)
    if (elem_slot(i) == element) mv.slot = i;
  mv.lib = mach_outilib_current();
  mv.tool = target->loadtl.num;
  mv.motion = target->move;
  mv.spindle_on = target->mspindl.on;
  for (int i = 0; i < 9; i++) mv.target[i] = target->pts[i];
  mv.ident = ident;
  return elem_machined(element, ident, usi_move_do(&mv, prev, arc, next, redraw, travel, refresh));
}
