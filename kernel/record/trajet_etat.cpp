// The machine state at a link, and the positions around a link for the tool
// display, rebuilt from the records.
#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "base/util_num.h"
#include "kernel/machine/kin.h"
#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "kernel/record/trajet_internal.h"
#include "kernel/expr/var.h"

namespace {

// Without another registration, the linear axes come from the kinematics.
void pos_to_axes_kin(const float block[9], float axes[9]) { kin_pos_to_axes(block, 3, axes); }

void (*g_pos_to_axes)(const float block[9], float axes[9]) = pos_to_axes_kin;

// Records between two checkpoints of the state index, at least; more when
// many variables are assigned, so that the index stays smaller than the store.
constexpr size_t CHECKPOINT_RECORDS = 1024;

bool is_move(int type) { return type >= TREC_POSITION && type <= TREC_ARC_CCW; }

int chain_next(const TRAJET* t, int i) { return trajet_lien_suivant(t, i); }

// The records of a link that lie within the store; for the readers of the
// state, of a kept arc only its last step (its description records change
// no state and each step replaces the one before).
template <class F>
void link_records(const TRAJET* t, int link, bool last_points, F f) {
  const TLIEN& l = t->links[(size_t)link];
  if (l.first_record < 0) return;
  size_t first = (size_t)l.first_record;
  auto each = [&](const TREC& r, size_t) {
    f(r);
    return true;
  };
  if (last_points)
    t->records.walk_last_points(first, first + l.record_count, each);
  else
    t->records.walk(first, first + l.record_count, each);
}

template <class F>
void each_record(const TRAJET* t, int link, F f) {
  link_records(t, link, false, f);
}

template <class F>
void each_record_last_points(const TRAJET* t, int link, F f) {
  link_records(t, link, true, f);
}

// What the records up to a link give; the assignments, the known flag and
// the motion go to the sink, which applies them or keeps them.
struct Replay {
  float pos[3], axis[3], headx[3], offset[3], axes[9];
  bool has_pos = false, has_axis = false, has_headx = false, has_offset = false, has_a456 = false,
       has_a789 = false;
  float time = 0, last_time = 0;
};

template <class Sink>
void replay_link(const TRAJET* t, int i, Replay& s, Sink& sink) {
  s.time += t->links[(size_t)i].time;
  s.last_time = t->links[(size_t)i].time;
  each_record_last_points(t, i, [&](const TREC& r) {
    int type = r.code & 0xff;
    const float* v = r.values;
    switch (type) {
      case TREC_VARIABLE:
        sink.var(util_trunc_int(v[0]), util_trunc_int(v[1]), v[2]);
        break;
      case TREC_POSITION:
        std::memcpy(s.pos, v, sizeof s.pos);
        s.has_pos = true;
        sink.known(0);
        break;
      case TREC_RAPID:
      case TREC_FEED:
      case TREC_ARC_CW:
      case TREC_ARC_CCW:
        std::memcpy(s.pos, v, sizeof s.pos);
        s.has_pos = true;
        sink.known(1);
        sink.move(type - 3);
        break;
      case TREC_TOOL_AXIS:
        std::memcpy(s.axis, v, sizeof s.axis);
        s.has_axis = true;
        break;
      case TREC_AXES_456:
        std::memcpy(s.axes + 3, v, 3 * sizeof(float));
        s.has_a456 = true;
        break;
      case TREC_AXES_789:
        std::memcpy(s.axes + 6, v, 3 * sizeof(float));
        s.has_a789 = true;
        break;
      case TREC_OFFSET:
        std::memcpy(s.offset, v, sizeof s.offset);
        s.has_offset = true;
        break;
      case TREC_HEAD_X:
        std::memcpy(s.headx, v, sizeof s.headx);
        s.has_headx = true;
        break;
      default:
        break;
    }
  });
}

struct ApplySink {
  ETAT* e;
  void var(int entry, int element, float value) { var_set_value_at(entry, element, value); }
  void known(int v) { e->known = v; }
  void move(int v) { e->move = v; }
  void effect(const TRAJET_EFFECT& f) {
    if (f.kind == 0) var(f.entry, f.element, f.value);
    else if (f.kind == 1) known((int)f.value);
    else move((int)f.value);
  }
};

// Keeps the last assignment of every variable element (an element below 1
// is element 1), known flag and motion, with the order they were made in.
// The known flag and the motion, set by every move record, are kept beside
// the map of the variables: the same last effects, without a look-up a move.
struct CollectSink {
  struct Last {
    uint64_t order;
    TRAJET_EFFECT effect;
  };
  std::unordered_map<uint64_t, Last> last;
  Last known_last{}, move_last{};
  bool has_known = false, has_move = false;
  uint64_t order = 0;
  void put(uint64_t key, TRAJET_EFFECT f) { last[key] = Last{order++, f}; }
  void var(int entry, int element, float value) {
    if (element < 1) element = 1;
    put(((uint64_t)(uint32_t)entry << 32) | (uint32_t)element, TRAJET_EFFECT{0, entry, element, value});
  }
  void known(int v) {
    known_last = Last{order++, TRAJET_EFFECT{1, 0, 0, (float)v}};
    has_known = true;
  }
  void move(int v) {
    move_last = Last{order++, TRAJET_EFFECT{2, 0, 0, (float)v}};
    has_move = true;
  }
  size_t size() const { return last.size() + has_known + has_move; }
  // Every last effect, in no order.
  void all(std::vector<Last>& out) const {
    for (auto& kv : last) out.push_back(kv.second);
    if (has_known) out.push_back(known_last);
    if (has_move) out.push_back(move_last);
  }
};

bool build_checkpoints(const TRAJET* t, TRAJET_INDEX* ix) {
  try {
    Replay s;
    CollectSink sink;
    size_t since = 0, spacing = CHECKPOINT_RECORDS;
    std::vector<CollectSink::Last> sorted;
    for (int i = 0; i != -1; i = chain_next(t, i)) {
      replay_link(t, i, s, sink);
      since += (size_t)std::max<int>(t->links[(size_t)i].record_count, 0);
      if (since < spacing) continue;
      since = 0;
      spacing = std::max(CHECKPOINT_RECORDS, 4 * sink.size());
      TRAJET_CHECKPOINT c;
      c.link = i;
      c.time = s.time;
      c.last_time = s.last_time;
      std::memcpy(c.pos, s.pos, sizeof c.pos);
      std::memcpy(c.axis, s.axis, sizeof c.axis);
      std::memcpy(c.headx, s.headx, sizeof c.headx);
      std::memcpy(c.offset, s.offset, sizeof c.offset);
      std::memcpy(c.axes, s.axes, sizeof c.axes);
      c.has_pos = s.has_pos, c.has_axis = s.has_axis, c.has_headx = s.has_headx;
      c.has_offset = s.has_offset, c.has_a456 = s.has_a456, c.has_a789 = s.has_a789;
      sorted.clear();
      sink.all(sorted);
      std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
      c.effects_begin = (uint32_t)ix->effects.size();
      for (auto& l : sorted) ix->effects.push_back(l.effect);
      c.effects_end = (uint32_t)ix->effects.size();
      ix->checkpoints.push_back(c);
    }
  } catch (const std::bad_alloc&) {
    ix->checkpoints.clear();
    ix->effects.clear();
    return false;
  }
  return true;
}

// The last checkpoint at or before the link, null when none.
const TRAJET_CHECKPOINT* checkpoint_before(TRAJET* t, int link) {
  TRAJET_INDEX* ix = trajet_index(t);
  if (!ix) return nullptr;
  if (!ix->has_checkpoints) {
    // The first checkpoint comes after CHECKPOINT_RECORDS records: a link
    // before it needs none built (link 0, where a configuration puts a
    // finished run's list back, among them).
    size_t since = 0;
    for (int i = 0; i != -1 && i <= link && since < CHECKPOINT_RECORDS; i = chain_next(t, i))
      since += (size_t)std::max<int>(t->links[(size_t)i].record_count, 0);
    if (since < CHECKPOINT_RECORDS) return nullptr;
    build_checkpoints(t, ix);
    ix->has_checkpoints = true;
  }
  auto it = std::upper_bound(ix->checkpoints.begin(), ix->checkpoints.end(), link,
                             [](int l, const TRAJET_CHECKPOINT& c) { return l < c.link; });
  if (it == ix->checkpoints.begin()) return nullptr;
  return &*(it - 1);
}

// The state after the last link from the tail the recorder kept: what
// build_checkpoints would keep at that link, without reading the records
// but the few that give the values. False when the tail does not hold.
bool tail_state(TRAJET* t, Replay& s, ApplySink& sink) {
  if (t->recording) return false;
  const TRAJET_TAIL* x = trajet_tail(t);
  if (!x) return false;
  std::vector<CollectSink::Last> sorted;
  try {
    sorted.reserve(x->vars.size() + 2);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Orders: twice the record's index, the motion after the known flag of
  // the same record.
  for (const auto& kv : x->vars) {
    const TRAJET_TAIL::Var& v = kv.second;
    sorted.push_back({(uint64_t)v.order * 2, TRAJET_EFFECT{0, v.entry, v.element, v.value}});
  }
  auto type_at = [&](int64_t k) { return t->records[(size_t)k].code & 0xff; };
  if (x->pos >= 0)
    sorted.push_back({(uint64_t)x->pos * 2, TRAJET_EFFECT{1, 0, 0, type_at(x->pos) == TREC_POSITION ? 0.0f : 1.0f}});
  if (x->motion >= 0)
    sorted.push_back({(uint64_t)x->motion * 2 + 1, TRAJET_EFFECT{2, 0, 0, (float)(type_at(x->motion) - 3)}});
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
  for (const auto& l : sorted) sink.effect(l.effect);
  const float last = t->links.back().time;
  s.time = x->time_before + last;
  s.last_time = last;
  auto take = [&](int64_t k, float* out, int n, bool& has) {
    if (k < 0) return;
    TREC r = t->records[(size_t)k];
    std::memcpy(out, r.values, (size_t)n * sizeof(float));
    has = true;
  };
  take(x->pos, s.pos, 3, s.has_pos);
  take(x->axis, s.axis, 3, s.has_axis);
  take(x->headx, s.headx, 3, s.has_headx);
  take(x->offset, s.offset, 3, s.has_offset);
  take(x->a456, s.axes + 3, 3, s.has_a456);
  take(x->a789, s.axes + 6, 3, s.has_a789);
  return true;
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
  Replay s;
  ApplySink sink{e};
  int i = link >= 0 ? 0 : -1;
  // At the last link, where a run ends, from the tail the recorder kept;
  // else from the nearest checkpoint: its assignments in their order, then
  // the links after it, which gives what the walk from link 0 gives.
  if (link == (int)t->links.size() - 1 && tail_state(t, s, sink)) {
    i = -1;
  } else if (const TRAJET_CHECKPOINT* c = link >= 0 ? checkpoint_before(t, link) : nullptr) {
    const TRAJET_INDEX* ix = t->index;
    for (uint32_t k = c->effects_begin; k < c->effects_end; k++) sink.effect(ix->effects[k]);
    s.time = c->time;
    s.last_time = c->last_time;
    std::memcpy(s.pos, c->pos, sizeof s.pos);
    std::memcpy(s.axis, c->axis, sizeof s.axis);
    std::memcpy(s.headx, c->headx, sizeof s.headx);
    std::memcpy(s.offset, c->offset, sizeof s.offset);
    std::memcpy(s.axes, c->axes, sizeof s.axes);
    s.has_pos = c->has_pos, s.has_axis = c->has_axis, s.has_headx = c->has_headx;
    s.has_offset = c->has_offset, s.has_a456 = c->has_a456, s.has_a789 = c->has_a789;
    i = chain_next(t, c->link);
  }
  for (; i != -1 && i <= link; i = chain_next(t, i)) replay_link(t, i, s, sink);
  e->time = s.time;
  e->time_bloc = s.last_time;
  if (s.has_pos) std::memcpy(e->pts, s.pos, sizeof s.pos);
  if (s.has_axis) std::memcpy(e->pts + 3, s.axis, sizeof s.axis);
  if (s.has_headx) std::memcpy(e->pts + 6, s.headx, sizeof s.headx);
  if (s.has_offset) std::memcpy(e->pqr, s.offset, sizeof s.offset);
  if (s.has_a456) std::memcpy(e->xyzabc + 3, s.axes + 3, 3 * sizeof(float));
  if (s.has_a789) std::memcpy(e->xyzabc + 6, s.axes + 6, 3 * sizeof(float));
  if (g_pos_to_axes) {
    float block[9];
    std::memcpy(block, e->pts, sizeof block);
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
  if (next_offset) *next_offset = -1;
  if (!t || t->links.empty() || link < 0 || link >= (int)t->links.size()) return;
  float point[3], axis[3], headx[3], trans[3];
  bool has_point = false, has_axis = false, has_headx = false, has_trans = false;
  int i = 0;
  for (; i != -1 && i < link; i = chain_next(t, i)) {
    each_record_last_points(t, i, [&](const TREC& r) {
      int type = r.code & 0xff;
      if (is_move(type)) std::memcpy(point, r.values, sizeof point), has_point = true;
      else if (type == TREC_TOOL_AXIS) std::memcpy(axis, r.values, sizeof axis), has_axis = true;
      else if (type == TREC_HEAD_X) std::memcpy(headx, r.values, sizeof headx), has_headx = true;
      else if (type == TREC_TRANSLATION) std::memcpy(trans, r.values, sizeof trans), has_trans = true;
    });
  }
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
    if (j != link && t->links[(size_t)j].level <= level) break;
    each_record(t, j, [&](const TREC& r) {
      int type = r.code & 0xff;
      const float* v = r.values;
      if (is_move(type)) *mode = type == TREC_POSITION ? -1 : type - 3;
      if (type >= TREC_POSITION && type <= TREC_FEED) {
        std::memcpy(move, v, 3 * sizeof(float));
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
  if (j == -1) return;
  if (next_offset) *next_offset = (long)t->links[(size_t)j].source_offset;
  if (has_trans) {
    for (int k = 0; k < 3; k++) {
      start[k] -= trans[k];
      move[k] -= trans[k];
      arc_end[k] -= trans[k];
      if (*mode == 2 || *mode == 3) arc[k] -= trans[k];
    }
  }
}
