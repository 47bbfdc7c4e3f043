// The machine state at a link, and the positions around a link for the tool
// display, rebuilt from the records.
#include <cstring>

#include "kernel/mach.h"
#include "kernel/trajet.h"
#include "kernel/var.h"

namespace {

// Rebuilds state by walking the chain of links from link 0 and letting later records replace
// earlier ones. trajet_etat_au_lien replays the records up to a link into the program's ETAT and
// its variables. trajet_etat_outil writes only to its output arguments: it collects the start from
// the links before the given one, then the movement from that link and its nested links. Both
// walks use chain_next and each_record, and only the first converts positions, through this
// pointer, when one has been set.
void (*g_pos_to_axes)(const float block[9], float axes[9]) = nullptr;

// Relies on the numbering of the record types: the position, rapid, feed and two arc types run
// from 2 to 6 without a gap. The type must already be masked to its low byte.
bool is_move(int type) { return type >= TREC_POSITION && type <= TREC_ARC_CCW; }

int chain_next(const TRAJET* t, int i) { return trajet_lien_suivant(t, i); }

// The records of a link that lie within the store.
template <class F>
void each_record(const TRAJET* t, int link, F f) {
  const TLIEN& l = t->links[(size_t)link];
  // A link without records keeps first_record at -1, which would become a huge index once cast to
  // size_t.
  if (l.first_record < 0) return;
  for (int r = 0; r < l.record_count; r++) {
    size_t k = (size_t)l.first_record + (size_t)r;
    if (k >= t->records.size()) return;
    f(t->records[k]);
  }
}

}  // namespace

void trajet_set_pos_to_axes(void (*pos_to_axes)(const float block[9], float axes[9])) {
  g_pos_to_axes = pos_to_axes;
}

void trajet_etat_au_lien(int prog, int link) {
  trajet_prog_courant(prog);
  TRAJET* t = mach_trajet_of_prog(prog);
  ETAT* e = mach_etat_of_prog(prog);
  if (!t || !e || t->links.empty()) return;
  if (link >= (int)t->links.size()) link = (int)t->links.size() - 1;
  float pos[3], axis[3], headx[3], offset[3], axes[9];
  bool has_pos = false, has_axis = false, has_headx = false, has_offset = false, has_a456 = false,
       has_a789 = false;
  float time = 0, last_time = 0;
  // A negative link skips the walk, so both times become 0 and the stored position stays. A link
  // past the end was cut to the last one above.
  for (int i = link >= 0 ? 0 : -1; i != -1 && i <= link; i = chain_next(t, i)) {
    time += t->links[(size_t)i].time;
    last_time = t->links[(size_t)i].time;
    each_record(t, i, [&](const TREC& r) {
      // The mask drops flags above the low byte: 0x104, a feed with TREC_INTERMEDIATE, is handled
      // as type 4.
      int type = r.code & 0xff;
      const float* v = r.values;
      switch (type) {
        case TREC_VARIABLE:
          var_set_value_at((int)v[0], (int)v[1], v[2]);
          break;
        case TREC_POSITION:
          std::memcpy(pos, v, sizeof pos);
          has_pos = true;
          e->known = 0;
          break;
        case TREC_RAPID:
        case TREC_FEED:
        case TREC_ARC_CW:
        case TREC_ARC_CCW:
          std::memcpy(pos, v, sizeof pos);
          has_pos = true;
          e->known = 1;
          // Types 3 to 6 become moves 0 to 3, so a feed gives 1 and TREC_ARC_CCW gives 3.
          e->move = type - 3;
          break;
        case TREC_TOOL_AXIS:
          std::memcpy(axis, v, sizeof axis);
          has_axis = true;
          break;
        case TREC_AXES_456:
          std::memcpy(axes + 3, v, 3 * sizeof(float));
          has_a456 = true;
          break;
        case TREC_AXES_789:
          std::memcpy(axes + 6, v, 3 * sizeof(float));
          has_a789 = true;
          break;
        case TREC_OFFSET:
          std::memcpy(offset, v, sizeof offset);
          has_offset = true;
          break;
        case TREC_HEAD_X:
          std::memcpy(headx, v, sizeof headx);
          has_headx = true;
          break;
        default:
          break;
      }
    });
  }
  e->time = time;
  e->time_bloc = last_time;
  // The local arrays start uninitialised, so each is copied only if a record filled it; otherwise
  // the state keeps its earlier values.
  if (has_pos) std::memcpy(e->pts, pos, sizeof pos);
  if (has_axis) std::memcpy(e->pts + 3, axis, sizeof axis);
  if (has_headx) std::memcpy(e->pts + 6, headx, sizeof headx);
  if (has_offset) std::memcpy(e->pqr, offset, sizeof offset);
  if (has_a456) std::memcpy(e->xyzabc + 3, axes + 3, 3 * sizeof(float));
  if (has_a789) std::memcpy(e->xyzabc + 6, axes + 6, 3 * sizeof(float));
  if (g_pos_to_axes) {
    float block[9];
    std::memcpy(block, e->pts, sizeof block);
    // The offset is added to a copy, so e->pts keeps the recorded position.
    for (int k = 0; k < 3; k++) block[k] += e->pqr[k];
    g_pos_to_axes(block, e->xyzabc);
  }
}

void trajet_etat_outil(TRAJET* t, int link, int* mode, int* kind, float start[9], float move[9],
                       float arc_end[9], float arc[7], long* next_offset) {
  ETAT* cur = mach_etat_current();
  if (cur) std::memcpy(start, cur->pts, 9 * sizeof(float));
  else std::memset(start, 0, 9 * sizeof(float));
  *kind = 3;
  *mode = -1;
  // These defaults are set before the first early return, which leaves move, arc_end and arc
  // unwritten.
  if (next_offset) *next_offset = -1;
  if (!t || t->links.empty() || link < 0 || link >= (int)t->links.size()) return;
  float point[3], axis[3], headx[3], trans[3];
  bool has_point = false, has_axis = false, has_headx = false, has_trans = false;
  int i = 0;
  for (; i != -1 && i < link; i = chain_next(t, i)) {
    each_record(t, i, [&](const TREC& r) {
      int type = r.code & 0xff;
      if (is_move(type)) std::memcpy(point, r.values, sizeof point), has_point = true;
      else if (type == TREC_TOOL_AXIS) std::memcpy(axis, r.values, sizeof axis), has_axis = true;
      else if (type == TREC_HEAD_X) std::memcpy(headx, r.values, sizeof headx), has_headx = true;
      else if (type == TREC_TRANSLATION) std::memcpy(trans, r.values, sizeof trans), has_trans = true;
    });
  }
  // The walk stepped over the link or ran out, so the link is not on the chain; start still holds
  // the current state.
  if (i != link) return;
  if (has_point) std::memcpy(start, point, sizeof point);
  if (has_axis) std::memcpy(start + 3, axis, sizeof axis);
  if (has_headx) std::memcpy(start + 6, headx, sizeof headx);
  std::memcpy(move, start, 9 * sizeof(float));
  std::memcpy(arc_end, start, 9 * sizeof(float));
  float tool[3], hx[3];
  std::memcpy(tool, start + 3, sizeof tool);
  std::memcpy(hx, start + 6, sizeof hx);
  int level = t->links[(size_t)link].level;
  int steps = 0, step = 0;
  int j = link;
  for (; j != -1; j = chain_next(t, j)) {
    // Links with a deeper level belong to the statement and are read with it. With the link at
    // level 1, following links at level 2 are included and the next one at level 1 or 0 ends the
    // group.
    if (j != link && t->links[(size_t)j].level <= level) break;
    each_record(t, j, [&](const TREC& r) {
      int type = r.code & 0xff;
      const float* v = r.values;
      if (is_move(type)) *mode = type == TREC_POSITION ? -1 : type - 3;
      if (type >= TREC_POSITION && type <= TREC_FEED) {
        std::memcpy(move, v, 3 * sizeof(float));
        // The point takes the tool axis and head values in force when it was recorded; an axis
        // record that comes later does not change it.
        std::memcpy(move + 3, tool, sizeof tool);
        std::memcpy(move + 6, hx, sizeof hx);
      } else if (type == TREC_ARC_CW || type == TREC_ARC_CCW) {
        step++;
        // With one or two step points the middle step is also the last.
        float* targets[2] = {step == steps / 2 + 1 ? move : nullptr, step == steps ? arc_end : nullptr};
        for (float* target : targets) {
          if (!target) continue;
          std::memcpy(target, v, 3 * sizeof(float));
          std::memcpy(target + 3, tool, sizeof tool);
          std::memcpy(target + 6, hx, sizeof hx);
        }
      } else if (type == TREC_ARC_STEPS) {
        // The count has to come before the arc's points, since each point is compared with it, and
        // numbering restarts here for every arc.
        steps = (int)v[1];
        step = 0;
      } else if (type == TREC_TOOL_AXIS) {
        *kind = 6;
        std::memcpy(tool, v, sizeof tool);
      } else if (type == TREC_HEAD_X) {
        *kind = 9;
        std::memcpy(hx, v, sizeof hx);
      } else if (type == TREC_ARC_CENTRE) {
        std::memcpy(arc, v, 3 * sizeof(float));
      } else if (type == TREC_ARC_AXIS) {
        std::memcpy(arc + 3, v, 3 * sizeof(float));
      } else if (type == TREC_ARC_PARAMS) {
        arc[6] = v[0];
      }
    });
  }
  // The chain ended inside the group, so there is no following statement and next_offset stays -1.
  if (j == -1) return;
  if (next_offset) *next_offset = (long)t->links[(size_t)j].source_offset;
  if (has_trans) {
    for (int k = 0; k < 3; k++) {
      start[k] -= trans[k];
      move[k] -= trans[k];
      arc_end[k] -= trans[k];
      // Only an arc has its centre shifted. The axis direction and the parameter in arc[3] to
      // arc[6] do not depend on the origin.
      if (*mode == 2 || *mode == 3) arc[k] -= trans[k];
    }
  }
}
