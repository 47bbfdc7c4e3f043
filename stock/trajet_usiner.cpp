/*
 * Replays a recorded program into the stock of an element slot and works out the direction of the
 * move that comes next. trajet_usiner follows the chain of links, reads each link's records
 * through record_at and hands the moves to usi_move_machine. Between records it carries the last
 * point reached, the offset and the arc being built, so records must be taken in order.
 * trajet_direction scans ahead over the same records without machining. The link reached is kept
 * in the program's current_link, and a restart record remakes the stock and begins the chain
 * again.
 */
#include "stock/trajet_usiner.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "base/util_num.h"
#include "base/util2_vec.h"
#include "view/draw_area.h"
#include "view/ecran_view.h"
#include "geometry/elem_slot.h"
#include "kernel/machine/mach.h"
#include "base/tfile.h"
#include "kernel/record/trajet.h"
#include "kernel/expr/var.h"
#include "stock/usi_init.h"
#include "stock/usi_log.h"
#include "stock/usi_mat.h"
#include "stock/usi_move.h"
#include "stock/usi_remove.h"
#include "stock/usi_stock.h"
#include "stock/usi_stock_create.h"
#include "kernel/record/ui_list.h"
#include "base/scene_hooks.h"
#include "base/ui_hooks.h"
#include "base/ui_progress.h"

namespace {

// The record is read into the caller's copy: a step of an arc is computed.
const TREC* record_at(const TRAJET* t, int link, int k, TREC* copy) {
  const TLIEN& l = t->links[static_cast<size_t>(link)];
  // Null is the normal end of a link for the callers' loops, which count k up until they get it. A
  // link with a negative first record thus counts as empty.
  if (l.first_record < 0 || k < 0 || k >= static_cast<int>(l.record_count)) return nullptr;
  size_t i = static_cast<size_t>(l.first_record) + static_cast<size_t>(k);
  // The link's own count is not enough: its range must also lie within the record table.
  if (i >= t->records.size()) return nullptr;
  *copy = t->records[i];
  return copy;
}

// The machining state carried from record to record.
struct Arc {
  float centre[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
  float radius = 0, angle = 0;
  // steps is the count announced for the arc; counter is how many of its step records have been
  // met since the centre record, which sets it back to 0.
  int steps = 0, counter = 0;
  bool helix = false, has_centre = false;
};

}  // namespace

void trajet_direction(const TRAJET* t, int link, int record, const float point[3], float tol,
                      float out[3]) {
  out[0] = out[1] = out[2] = 0;
  // The result is already zero here, so each of these cases returns a null direction.
  if (usi_optim_enabled() || !t || link < 0) return;
  float offset[3] = {0, 0, 0}, centre[3] = {0, 0, 0}, axis[3] = {0, 0, 1};
  bool has_centre = false, helix = false;
  int k = record + 1;
  // The scan starts just after the given record in its own link, then at record 0 of each link
  // that follows.
  for (int i = link; i >= 0; i = trajet_lien_suivant(t, i), k = 0) {
    TREC copy;
    for (const TREC* r; (r = record_at(t, i, k, &copy)) != nullptr; k++) {
      int type = r->code & 0xff;
      const float* v = r->values;
      float d[3];
      bool candidate = false;
      if (type >= TREC_POSITION && type <= TREC_FEED) {
        for (int c = 0; c < 3; c++) d[c] = v[c] + offset[c] - point[c];
        candidate = true;
      } else if (type == TREC_ARC_CW || type == TREC_ARC_CCW) {
        // On a flat arc the direction is the tangent at the next arc point, not the chord to it:
        // axis (0,0,1) crossed with radius (10,0,0) gives (0,10,0), hence (0,1,0).
        if (has_centre && !helix) {
          float rad[3];
          for (int c = 0; c < 3; c++) rad[c] = v[c] + offset[c] - centre[c];
          util2_vreject(axis, rad, rad);
          util2_cross(axis, rad, d);
        } else {
          for (int c = 0; c < 3; c++) d[c] = v[c] + offset[c] - point[c];
        }
        candidate = true;
      } else if (type == TREC_ARC_CENTRE) {
        std::memcpy(centre, v, sizeof centre);
        has_centre = true;
      } else if (type == TREC_ARC_AXIS) {
        std::memcpy(axis, v, sizeof axis);
      } else if (type == TREC_ARC_PARAMS) {
        helix = std::fabs(v[2]) > 0.0001f;
      } else if (type == TREC_OFFSET) {
        std::memcpy(offset, v, sizeof offset);
      }
      if (!candidate) continue;
      float len = util2_vlen(d);
      if (!std::isfinite(len)) continue;
      if (len > tol) {
        for (int c = 0; c < 3; c++) out[c] = d[c] / len;
        return;
      }
      // A vector not above tol is kept as a fallback and the scan goes on. With tol 0.01, a length
      // of 0.004 followed by one of 2 returns the second; if nothing longer comes, the last short
      // one stays. Zero length is passed over, as it cannot be divided by.
      if (len > 0)
        for (int c = 0; c < 3; c++) out[c] = d[c] / len;
    }
  }
}

int trajet_usiner(int slot, int prog, int mode, int draw) {
  if (!usi_screen_has_stock(slot, nullptr)) return 1;
  ELEMENT* e = elem_slot(slot);
  int path = -1;
  for (int i = 0; i < ELEM_PROGS && path < 0; i++)
    if (e->progs[i] == prog) path = i;
  // A free entry is taken only after the whole table has been searched for the program: with
  // entries {-1, 5} and program 5, the second is used and the first stays free.
  for (int i = 0; i < ELEM_PROGS && path < 0; i++)
    if (e->progs[i] == -1) {
      e->progs[i] = prog;
      path = i;
    }
  if (path < 0) return 1;
  TRAJET* t = mach_trajet_of_prog(prog);
  if (!t || t->links.empty()) return 1;
  CN* cn = mach_cn_current();
  USILOG* log = usi_log_get(slot);
  // From here on the function leaves only through its end, where the closing calls set the cursor,
  // the mode and the stop state and end the log.
  ui_mode(2);
  int stop_link = -1, link = 0, from = 0;
  bool restart = true;
  // Each marker starts the replay over once: met again, it would start it
  // over for ever.
  std::vector<char> restarted(t->links.size(), 0);
  while (restart) {
    restart = false;
    e->last_link = -1;
    char name[TRAJET_NOM_SIZE] = "", title[TRAJET_NOM_SIZE] = "";
    trajet_nom_prog(prog, name);
    trajet_titre(prog, title);
    usi_log_begin(log, name, title);
    ecran_redessiner(cn, nullptr, nullptr);
    zb_sprite_free();
    usi_toolbloc_init();
    // This must be read before the loop below, which overwrites current_link with each link it
    // replays. In mode 1, -1 matches no link, so the run goes on to the end of the chain.
    stop_link = mode == 1 ? -1 : t->current_link;
    trajet_prog_courant(prog);
    ETAT* st = mach_etat_current();
    if (!st) break;
    link = 0;
    from = 0;
    float prev[9], offset[3] = {0, 0, 0}, travel = 0;
    // Both arrays hold nine floats: the tip from 0, the tool axis from 3 and the head vector from
    // 6. prev is where the next cut starts, st->pts where it ends.
    std::memcpy(prev, st->pts, sizeof prev);
    int refresh = 0, last_tool = st->loadtl.num, list_file = -1;
    bool list = true;  // the program list follows until it shows the link, again after a refresh
    Arc arc;
    draw_cursor(1);
    ui_stop_state(1);
    while (link >= 0 && ui_stop_state(-1) != 0 && !ui_progress_poll()) {
      t->current_link = link;
      ui_progress_step(link, static_cast<long>(t->links.size()));
      uint32_t ident = usi_ident(prog, link);
      const TLIEN& L = t->links[static_cast<size_t>(link)];
      // Only statements of level 0 are copied. from carries the position reached in the source
      // from one call to the next.
      if (usi_optim_file && !t->files.empty() && L.level == 0) {
        int line;
        if (TFILE* f = trajet_source_at(prog, 0, link, &line))
          from = usi_optim_copy_source(f, L.source_offset, from);
      }
      TREC copy;
      for (int k = 0;; k++) {
        const TREC* r = record_at(t, link, k, &copy);
        if (!r) break;
        ui_flush_events();
        if (list && ui_list_select_block(t, t->links[static_cast<size_t>(link)], &list_file))
          list = false;
        int type = r->code & 0xff;
        const float* v = r->values;
        auto tip_from = [&](float* dst) {
          for (int c = 0; c < 3; c++) dst[c] = v[c] + offset[c];
        };
        float next[3];
        switch (type) {
          case TREC_VARIABLE:
            var_set_value_at(util_trunc_int(v[0]), util_trunc_int(v[1]), v[2]);
            // Setting a variable may have changed the tool number; the screen is then redrawn,
            // unless the tool is drawn at every move anyway.
            if (st->loadtl.num != last_tool) {
              last_tool = st->loadtl.num;
              if (!draw) ecran_redessiner(cn, nullptr, nullptr);
            }
            break;
          case TREC_POSITION:
            // A position record cuts nothing: it moves both the start and the end point, so that
            // the next move begins here.
            st->known = 0;
            tip_from(st->pts);
            std::memcpy(prev, st->pts, sizeof prev);
            break;
          case TREC_RAPID:
          case TREC_FEED: {
            st->known = 1;
            st->move = type - 3;
            float tip[3], d[3];
            tip_from(tip);
            // Taken from the end of the whole move, before it is divided, so all its steps share
            // one next direction.
            trajet_direction(t, link, k, tip, usi_tol, next);
            for (int c = 0; c < 3; c++) d[c] = tip[c] - prev[c];
            int n = usi_optim_steps(st->move, d);
            // The start is copied because prev advances inside the loop. For d = (9,0,0) and n = 3
            // the steps end at 3, 6 and 9 from p0; measured from prev they would overshoot.
            float p0[3] = {prev[0], prev[1], prev[2]};
            for (int s = 1; s <= n; s++) {
              for (int c = 0; c < 3; c++) st->pts[c] = p0[c] + d[c] * s / n;
              usi_move_machine(cn, e, st, ident, prev, nullptr, next, draw, &travel, &refresh);
              // A step left out as too short is taken into the next.
              if (!usi_move_short) std::memcpy(prev, st->pts, sizeof prev);
            }
            break;
          }
          case TREC_ARC_CW:
          case TREC_ARC_CCW: {
            arc.counter++;
            // A flat arc is cut in one go at its last step record: with 8 steps, records 1 to 7
            // are passed over and prev stays at the arc's start. A helix is cut at each record as
            // a straight move.
            if (!arc.helix && arc.counter < arc.steps) break;
            st->known = 1;
            st->move = type - 3;
            tip_from(st->pts);
            trajet_direction(t, link, k, st->pts, usi_tol, next);
            int done;
            if (!arc.helix) {
              float a[8] = {arc.centre[0], arc.centre[1], arc.centre[2], arc.axis[0],
                            arc.axis[1],   arc.axis[2],   arc.radius,    arc.angle};
              done = usi_move_machine(cn, e, st, ident, prev, a, next, draw, &travel, &refresh);
            } else {
              // The tool is drawn once for the helix steps, when the announced count is reached.
              done = usi_move_machine(cn, e, st, ident, prev, nullptr, next,
                                      draw && arc.counter >= arc.steps, &travel, &refresh);
            }
            // When the move was not done, prev stays, so the next one starts from the last point
            // machined.
            if (done) std::memcpy(prev, st->pts, sizeof prev);
            break;
          }
          case TREC_TOOL_AXIS:
          case TREC_ARC_TOOL_END:
            // Only the end point gets the new axis; prev keeps the old one, so the next move runs
            // from one to the other.
            std::memcpy(st->pts + 3, v, 3 * sizeof(float));
            break;
          case TREC_ARC_CENTRE:
            std::memcpy(arc.centre, v, sizeof arc.centre);
            arc.has_centre = true;
            arc.counter = 0;
            break;
          case TREC_ARC_AXIS:
            std::memcpy(arc.axis, v, sizeof arc.axis);
            break;
          case TREC_ARC_START:
            tip_from(prev);
            break;
          case TREC_ARC_END:
            std::memcpy(st->pts, v, 3 * sizeof(float));
            break;
          case TREC_ARC_PARAMS:
            arc.radius = v[0];
            arc.helix = std::fabs(v[2]) > 0.0001f;
            break;
          case TREC_ARC_STEPS:
            arc.steps = util_trunc_int(v[1]);
            arc.angle = v[2];
            break;
          case TREC_ARC_TOOL_START:
            std::memcpy(prev + 3, v, 3 * sizeof(float));
            break;
          case TREC_OFFSET:
            // An offset replaces the one before, it is not added to it.
            std::memcpy(offset, v, sizeof offset);
            break;
          case TREC_HEAD_X:
            std::memcpy(st->pts + 6, v, 3 * sizeof(float));
            break;
          case TREC_RESTART:
            if (!restarted[static_cast<size_t>(link)]) restart = true;
            restarted[static_cast<size_t>(link)] = 1;
            break;
          default:
            break;
        }
        if (refresh) list = true;
        refresh = 0;
        if (restart) break;
      }
      // The log is closed before the next pass opens it again, and the stock is read or created
      // anew so that cuts already made do not remain. restart stays true, which sends the outer
      // loop round once more.
      if (restart) {
        usi_log_end(log);
        t->current_link = 0;
        if (e->kind == ELEM_STOCK_FILE)
          usi_mat_read(slot);
        else
          usi_stock_create(cn, slot, nullptr, nullptr, 1, 1);
        ecran_mode(2);
        ecran_vue_memo(0, 1);
        ecran_redessiner(cn, nullptr, nullptr);
        break;
      }
      // Tested after the link's records, so the stop link itself is machined.
      if (link == stop_link) break;
      link = trajet_lien_suivant(t, link);
    }
  }
  // The copy ends with the last statement reached; after a whole run to the
  // end, with the statement's line and the rest of the file as well.
  if (usi_optim_file && !t->files.empty() && t->current_link >= 0) {
    const TLIEN& L = t->links[static_cast<size_t>(t->current_link)];
    int line;
    TFILE* f = L.level == 0 ? trajet_source_at(prog, 0, t->current_link, &line) : nullptr;
    if (f) {
      from = usi_optim_copy_source(f, L.source_offset, from);
      if (link < 0 && mode == 1) usi_optim_copy_tail(f, from);
    }
  }
  draw_cursor(2);
  ui_mode(0);
  ui_stop_state(0);
  usi_log_end(log);
  // The list and the state go where the last cut was made; a run that cut
  // nothing stays on the link it reached.
  if (e->last_link >= 0 && e->last_link < static_cast<int>(t->links.size()))
    t->current_link = e->last_link;
  ui_goto(prog, -1, t->current_link, 0);
  // In mode 1 stop_link is -1, so 0 needs the chain to have run out with link at -1; a run stopped
  // at link 12 returns 1.
  return link != stop_link ? 1 : 0;
}
