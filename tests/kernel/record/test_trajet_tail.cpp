// The state after the last link, which a run's end takes from the tail the
// recorder kept, is the state the walk from link 0 gives; a store changed
// by anything but the recorder (cut, edited, swapped, cleared) leaves no
// stale tail and no stale checkpoints.
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "kernel/expr/var.h"
#include "kernel/record/trajet_internal.h"
#include "tests/kernel/test_trajet_env.h"

namespace {

struct TrajetTail : TrajetEnv {
  std::mt19937 rng{2026};
  std::vector<int> vars;
  int pick(int n) { return (int)(rng() % (unsigned)n); }
  float value() { return (float)pick(2000) / 8 - 100; }
  void SetUp() override {
    TrajetEnv::SetUp();
    for (const char* name : {"FEDRAT.upm", "ETAT.move", "ETAT.pts", "COOLNT.on", "ETAT.xyzabc"}) {
      int v = var_find_in(&p->vars, name, nullptr, nullptr);
      if (v >= 0) vars.push_back(v);
    }
    ASSERT_GE(vars.size(), 3u);
  }
  // A kept arc: its description alone in a link or not, steps one by one
  // and in groups, a link between them; a long one in one group, which
  // fills its link and goes on in new ones.
  void kept_arc(int steps, int level, long offset) {
    const float c[3] = {value(), value(), value()};
    const float axis_z = pick(2) ? 1.0f : -1.0f;
    TREC_ARC a = trajet_test_arc(c, axis_z, steps);
    int32_t id = putrec_arc(a);
    int32_t n = TREC_ARC_DESCRIPTION + a.steps + 1;
    if (steps > TREC_LINK_MAX) {
      putrec_steps(id, 0, n);
      return;
    }
    int32_t cut = pick(2) ? pick(n) : n;
    for (int32_t k = 0; k < n;) {
      if (k == cut) putlien(level, offset + 5);
      int32_t m = 1 + pick(9), end = k < cut ? cut : n;
      if (m > end - k) m = end - k;
      if (m == 1 && pick(2)) putrec_step(id, k);
      else putrec_steps(id, k, m);
      k += m;
    }
  }
  // A program as the recorder writes one: links timed (some statements
  // twice), records of every kind the state reads, kept arcs, offsets
  // changed in place and corner arcs pulled back, a link so long it is
  // continued.
  void record(int links, unsigned seed) {
    rng.seed(seed);
    putfile(2, "part.apt");
    for (int i = 0; i < links; i++) {
      int level = pick(4);
      putlien(level, i * 10);
      trajet_temps((float)pick(100) / 64);
      int records = pick(12) ? pick(6) : 60;
      for (int r = 0; r < records; r++) {
        static const int kTypes[] = {1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 22, 23, 14, 21};
        int type = kTypes[pick(16)];
        float v[3] = {value(), value(), value()};
        if (type == 1) {
          v[0] = (float)vars[(size_t)pick((int)vars.size())];
          v[1] = (float)pick(4);
        }
        if (type == 22) trec_decalage(v);
        else putrec(type, 0, v);
      }
      if (pick(3) == 0) trajet_temps((float)pick(10) / 64);
      if (pick(5) == 0) {
        float v[3] = {value(), value(), value()};
        trajet_decalage_changer(v);
      }
      if (pick(4) == 0) {
        float point[3] = {value(), value(), value()};
        trajet_corriger_arc(t->current_link, point);
      }
      if (pick(4) == 0) kept_arc(2 + 2 * pick(5), level, i * 10);
      if (i == links / 2) {
        for (int r = 0; r < TREC_LINK_MAX + 40; r++) {
          float v[3] = {value(), value(), value()};
          if (r % 7) putrec(TREC_FEED, 0, v);
          else trec_variable(vars[0], 1, v[2]);
        }
        trajet_temps(0.5f);
        kept_arc(TREC_LINK_MAX + 100, level, i * 10);
      }
    }
    trajet_desactiver(t);
  }
  std::vector<float> state() const { return run_state(vars); }
  // The state at the link from a state at link 0: by the walk from link 0
  // (a store that records has neither tail nor index), or as a finished
  // store gives it.
  std::vector<float> state_at(int link, bool walk) {
    t->recording = 1;
    trajet_etat_au_lien(0, 0);
    t->recording = walk ? 1 : 0;
    trajet_etat_au_lien(0, link);
    t->recording = 0;
    return state();
  }
  int last() const { return (int)t->links.size() - 1; }
};

TEST_F(TrajetTail, TheLastLinksStateIsTheWalksWithoutCheckpoints) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    trajet_init(t);
    trajet_activer(t);
    record(seed == 1 ? 600 : 150, seed);
    ASSERT_NE(t->tail, nullptr);
    std::vector<float> fast = state_at(last(), false);
    // The end came from the tail: no checkpoint was built for it.
    EXPECT_EQ(t->index, nullptr);
    EXPECT_NE(t->tail, nullptr);
    EXPECT_EQ(fast, state_at(last(), true));
    // Past the end is the last link too.
    EXPECT_EQ(state_at(last() + 10, false), fast);
    // The links before the last still come from the checkpoints.
    for (int link : {0, last() / 3, last() - 1}) {
      SCOPED_TRACE(link);
      std::vector<float> walked = state_at(link, true);
      EXPECT_EQ(state_at(link, false), walked);
    }
    EXPECT_NE(t->index, nullptr);
    EXPECT_EQ(state_at(last(), false), fast);
  }
}

// A store moved to another record keeps its tail, which still holds.
TEST_F(TrajetTail, MovedWithTheStore) {
  record(100, 5);
  std::vector<float> walked = state_at(last(), true);
  TRAJET moved = std::move(p->trajet);
  EXPECT_EQ(p->trajet.tail, nullptr);
  p->trajet = std::move(moved);
  ASSERT_NE(t->tail, nullptr);
  EXPECT_EQ(state_at(last(), false), walked);
  EXPECT_EQ(t->index, nullptr);
}

// After each change below, at the last link and at links before it, the
// finished store gives what the walk gives: a tail or checkpoints kept from
// before the change would not (each change moves the state at some link).
TEST_F(TrajetTail, NoStaleStateAfterAChange) {
  // Cut at a link: the links after it and their records go.
  auto cut_at = [](TRAJET* s, int link) {
    const TLIEN l = s->links[(size_t)link];
    size_t end = l.first_record >= 0 ? (size_t)l.first_record + l.record_count : 0;
    for (int k = link; end == 0 && k >= 0; k--) {
      const TLIEN b = s->links[(size_t)k];
      if (b.first_record >= 0) end = (size_t)b.first_record + b.record_count;
    }
    s->links.truncate((size_t)link + 1);
    s->records.resize(end);
  };
  struct Case {
    const char* name;
    std::function<void(TrajetTail&, TRAJET& other)> change;
  };
  const std::vector<Case> cases = {
      {"cut", [&](TrajetTail& f, TRAJET&) { cut_at(f.t, f.last() / 2); }},
      // Grown back to the counts it had, with other records: the counts
      // alone do not tell.
      {"cut and grown back",
       [&](TrajetTail& f, TRAJET&) {
         size_t links = f.t->links.size(), records = f.t->records.size();
         cut_at(f.t, f.last() / 2);
         size_t first = f.t->records.size();
         while (f.t->records.size() < records) {
           TREC r;
           r.code = f.t->records.size() % 3 ? TREC_FEED : TREC_TOOL_AXIS;
           r.values[0] = 1.5f, r.values[1] = -2, r.values[2] = (float)(f.t->records.size() % 11);
           f.t->records.push_back(r);
         }
         TLIEN l;
         l.first_record = (int32_t)first;
         l.record_count = (uint32_t)std::min<size_t>(records - first, TREC_LINK_MAX);
         l.time = 0.25f;
         f.t->links.push_back(l);
         TLIEN empty;
         empty.time = 0.125f;
         while (f.t->links.size() < links) f.t->links.push_back(empty);
       }},
      {"a link's time edited", [](TrajetTail& f, TRAJET&) { f.t->links.edit(2)->time += 3; }},
      {"a variable record edited",
       [](TrajetTail& f, TRAJET&) {
         for (size_t k = f.t->records.size(); k-- > 0;)
           if ((f.t->records[k].code & 0xff) == TREC_VARIABLE) {
             f.t->records.real(k)->values[2] += 7;
             return;
           }
       }},
      {"a record's kind edited",
       [](TrajetTail& f, TRAJET&) {
         for (size_t k = f.t->records.size(); k-- > 0;)
           if ((f.t->records[k].code & 0xff) == TREC_FEED && f.t->records.real(k)) {
             f.t->records.real(k)->code = TREC_TOOL_AXIS;
             return;
           }
       }},
      {"stores swapped",
       [](TrajetTail& f, TRAJET& other) {
         f.t->links.swap(other.links);
         f.t->records.swap(other.records);
       }},
      // The links stay: they read the other records.
      {"records moved in", [](TrajetTail& f, TRAJET& other) { f.t->records = std::move(other.records); }},
      {"cleared and filled again",
       [](TrajetTail& f, TRAJET& other) {
         f.t->links.clear();
         f.t->records.clear();
         for (size_t k = 0; k < other.links.size(); k++) f.t->links.push_back(other.links[k]);
         for (size_t k = 0; k < other.records.size(); k++) f.t->records.push_back(other.records[k]);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The other store: written records only, so that it can be copied.
    trajet_init(t);
    trajet_activer(t);
    rng.seed(99);
    putfile(2, "other.apt");
    for (int i = 0; i < 400; i++) {
      putlien(0, i);
      trajet_temps(0.75f);
      float v[3] = {value(), value(), value()};
      putrec(pick(2) ? TREC_RAPID : TREC_HEAD_X, 0, v);
      float w[3] = {(float)vars[1], 2, value()};
      putrec(TREC_VARIABLE, 0, w);
    }
    trajet_desactiver(t);
    TRAJET other = std::move(p->trajet);
    trajet_init(t);
    trajet_activer(t);
    record(300, 11);
    // The tail and the checkpoints in use before the change.
    state_at(last(), false);
    state_at(last() / 3, false);
    ASSERT_NE(t->tail, nullptr);
    ASSERT_NE(t->index, nullptr);
    c.change(*this, other);
    ASSERT_GT(t->links.size(), 4u);
    for (int link : {last(), last() / 3, last() - 1}) {
      SCOPED_TRACE(link);
      std::vector<float> walked = state_at(link, true);
      EXPECT_EQ(state_at(link, false), walked);
    }
  }
}

// Recording again into the cleared store gives a fresh tail that holds.
TEST_F(TrajetTail, RecordingAfterAClearKeepsATail) {
  record(80, 21);
  state_at(last(), false);
  t->links.clear();
  t->records.clear();
  trajet_activer(t);
  record(60, 22);
  ASSERT_NE(t->tail, nullptr);
  std::vector<float> walked = state_at(last(), true);
  EXPECT_EQ(state_at(last(), false), walked);
  EXPECT_EQ(t->index, nullptr);
}

}  // namespace
