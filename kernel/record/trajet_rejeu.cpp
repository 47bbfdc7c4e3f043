// Replays of a recorded program without processing its source again: the
// machine simulated up to a link, and the collision replay of a channel.
#include <cstring>
#include <unordered_set>

#include "base/util_num.h"
#include "kernel/record/ecran_simul.h"
#include "kernel/machine/colli.h"
#include "kernel/machine/kin.h"
#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "kernel/record/trajet_rejeu.h"
#include "kernel/expr/var.h"
#include "kernel/record/ui_list.h"
#include "base/ui_hooks.h"
#include "base/ui_progress.h"

namespace {

bool is_move(int type) { return type >= TREC_POSITION && type <= TREC_ARC_CCW; }

// What the records met so far keep in force: tool axis, head X direction,
// axes 4 to 9 and the offset, with the blocks of the last position.
struct Walk {
  float axis[3], headx[3], offset[3] = {0, 0, 0}, axes[9];
  float prev_pos[9], prev_axes[9];
  float accum[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  bool has_prev = true;
};

// The replay's start: the state in force gives the previous blocks.
void walk_start(Walk& w) {
  ETAT* e = mach_etat_current();
  std::memset(w.accum, 0, sizeof w.accum);
  std::memset(w.offset, 0, sizeof w.offset);
  w.has_prev = true;
  if (!e) {
    std::memset(w.prev_pos, 0, sizeof w.prev_pos);
    std::memset(w.prev_axes, 0, sizeof w.prev_axes);
  } else {
    std::memcpy(w.prev_pos, e->pts, sizeof w.prev_pos);
    for (int k = 0; k < 3; k++) w.prev_pos[k] += e->pqr[k];
    std::memcpy(w.prev_axes, e->xyzabc, sizeof w.prev_axes);
  }
  std::memcpy(w.axis, w.prev_pos + 3, sizeof w.axis);
  std::memcpy(w.headx, w.prev_pos + 6, sizeof w.headx);
  std::memcpy(w.axes, w.prev_axes, sizeof w.axes);
}

// A record that is not a move: 1 for a restart marker, else 0.
int walk_record(Walk& w, const TREC& r, bool assign) {
  const float* v = r.values;
  switch (r.code & 0xff) {
    case TREC_VARIABLE:
      if (assign) var_set_value_at(util_trunc_int(v[0]), util_trunc_int(v[1]), v[2]);
      break;
    case TREC_TOOL_AXIS: std::memcpy(w.axis, v, sizeof w.axis); break;
    case TREC_HEAD_X: std::memcpy(w.headx, v, sizeof w.headx); break;
    case TREC_AXES_456: std::memcpy(w.axes + 3, v, 3 * sizeof(float)); break;
    case TREC_AXES_789: std::memcpy(w.axes + 6, v, 3 * sizeof(float)); break;
    case TREC_OFFSET: std::memcpy(w.offset, v, sizeof w.offset); break;
    case TREC_RESTART: return 1;
    default: break;
  }
  return 0;
}

// The blocks of a move record: point plus offset with the directions in
// force, axes 4 to 9 in force and the linear axes from the kinematics.
void next_blocks(const Walk& w, const TREC& r, float pos[9], float axes[9]) {
  for (int k = 0; k < 3; k++) pos[k] = r.values[k] + w.offset[k];
  std::memcpy(pos + 3, w.axis, sizeof w.axis);
  std::memcpy(pos + 6, w.headx, sizeof w.headx);
  std::memcpy(axes, w.axes, 9 * sizeof(float));
  kin_pos_to_axes(pos, 3, axes);
}

bool stop_pressed() { return ui_stop_state(-1) == 0 || ui_progress_poll() != 0; }

template <class F>
void each_record(const TRAJET* t, int link, F f) {
  const TLIEN& l = t->links[(size_t)link];
  if (l.first_record < 0) return;
  size_t first = (size_t)l.first_record;
  t->records.walk(first, first + l.record_count, f);
}

}  // namespace

void trajet_simuler_jusqua(int prog, int* target) {
  TRAJET* t = mach_trajet_of_prog(prog);
  if (!t || t->links.empty() || !target || *target == t->current_link) return;
  CN* m = mach_cn_current();
  // A restart marker starts the replay over once: met again, it is passed,
  // so that every replay ends.
  std::unordered_set<size_t> restarted;
  ui_mode(6);
  ui_stop_state(1);
  for (bool again = true; again;) {
    again = false;
    int current = t->current_link;
    trajet_prog_courant(prog);
    Walk w;
    walk_start(w);
    // First pass: the assignments up to the current link, and what its
    // records leave in force.
    bool noted = false, reached = false;
    float last[3] = {0, 0, 0};
    for (int i = 0; i >= 0 && i <= current; i = trajet_lien_suivant(t, i)) {
      if (i == *target) {
        reached = true;
        break;
      }
      each_record(t, i, [&](const TREC& r, size_t) {
        if (is_move(r.code & 0xff)) {
          std::memcpy(last, r.values, sizeof last);
          noted = true;
        } else {
          walk_record(w, r, true);
        }
        return true;
      });
    }
    if (reached) break;
    if (noted) {
      for (int k = 0; k < 3; k++) w.prev_pos[k] = last[k] + w.offset[k];
      std::memcpy(w.prev_pos + 3, w.axis, sizeof w.axis);
      std::memcpy(w.prev_pos + 6, w.headx, sizeof w.headx);
      std::memcpy(w.prev_axes, w.axes, sizeof w.axes);
      kin_pos_to_axes(w.prev_pos, 3, w.prev_axes);
    }
    int stepping = 1, list_file = -1;
    bool done = false;
    for (int i = current < 0 ? 0 : trajet_lien_suivant(t, current); i >= 0 && !done;
         i = trajet_lien_suivant(t, i)) {
      if (stop_pressed()) break;
      ui_progress_step(i, static_cast<long>(t->links.size()));
      if (stepping && ui_list_select_block(t, t->links[(size_t)i], &list_file)) stepping = 0;
      each_record(t, i, [&](const TREC& r, size_t k) {
        ui_flush_events();
        int type = r.code & 0xff;
        if (!is_move(type)) {
          if (walk_record(w, r, true) && restarted.insert(k).second) {
            t->current_link = 0;
            again = done = true;
            return false;
          }
          return true;
        }
        if (type == TREC_POSITION) w.has_prev = false;
        t->current_link = i;
        float pos[9], axes[9];
        next_blocks(w, r, pos, axes);
        if (w.has_prev) {
          int res = ecran_simuler_pas(m, i, pos, axes, w.prev_pos, w.prev_axes, w.accum, 1, &stepping);
          if (res == ECRAN_PAS_COLLISION) *target = i;
          if (res != ECRAN_PAS_FAIT) {
            done = true;
            return false;
          }
        }
        std::memcpy(w.prev_pos, pos, sizeof pos);
        std::memcpy(w.prev_axes, axes, sizeof axes);
        w.has_prev = true;
        return true;
      });
      if (!done && i == *target) break;
    }
  }
  ui_mode(0);
  ui_stop_state(0);
}

void trajet_collisions(int prog) {
  TRAJET* t = mach_trajet_of_prog(prog);
  if (!t || t->links.empty()) return;
  CN* m = mach_cn_current();
  ui_mode(3);
  colli_report_open(prog);
  trajet_prog_courant(prog);
  Walk w;
  walk_start(w);
  ui_stop_state(1);
  bool list = true, stopped = false;
  int end = -1, list_file = -1;
  for (int i = 0; i >= 0; i = trajet_lien_suivant(t, i)) {
    if (stop_pressed()) {
      stopped = true;
      end = i;
      break;
    }
    ui_progress_step(i, static_cast<long>(t->links.size()));
    if (list) {
      ui_list_select_block(t, t->links[(size_t)i], &list_file);
      list = false;
    }
    bool hit = false;
    each_record(t, i, [&](const TREC& r, size_t) {
      ui_flush_events();
      int type = r.code & 0xff;
      if (!is_move(type)) {
        walk_record(w, r, true);   // a restart marker is passed over here
        return true;
      }
      if (type == TREC_POSITION) w.has_prev = false;
      t->current_link = i;
      float pos[9], axes[9];
      next_blocks(w, r, pos, axes);
      if (w.has_prev && !hit) {
        int stepped = 0;
        if (ecran_simuler_pas(m, i, pos, axes, w.prev_pos, w.prev_axes, w.accum, 0, &stepped) ==
            ECRAN_PAS_COLLISION)
          hit = true;
        if (stepped) list = true;
      }
      std::memcpy(w.prev_pos, pos, sizeof pos);
      std::memcpy(w.prev_axes, axes, sizeof axes);
      w.has_prev = true;
      return true;
    });
  }
  ui_mode(0);
  colli_report_close(stopped ? 1 : 0, end);
  ui_stop_state(0);
  ui_goto(prog, -1, t->current_link, 0);
}
