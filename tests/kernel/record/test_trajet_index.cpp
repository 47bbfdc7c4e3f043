// The index of a finished store gives the moves and states that the walks
// from link 0 give: random stores compared with and without it (a store
// that records has none).
#include <cstring>
#include <random>
#include <vector>

#include "base/main_settings.h"
#include "kernel/record/trajet_internal.h"
#include "kernel/expr/var.h"
#include "tests/kernel/test_trajet_env.h"

namespace {

struct TrajetIndex : TrajetEnv {
  std::mt19937 rng{2026};
  std::vector<int> vars;
  int pick(int n) { return (int)(rng() % (unsigned)n); }
  float value() { return (float)pick(2000) / 8 - 100; }
  // Statements at level 0 calling macros up to three deep, link 0 a line of
  // the INIT macro; records of every kind the state reads.
  void build(int links) {
    for (const char* name : {"FEDRAT.upm", "ETAT.move", "ETAT.pts", "COOLNT.on", "ETAT.xyzabc"}) {
      int v = var_find_in(&p->vars, name, nullptr, nullptr);
      if (v >= 0) vars.push_back(v);
    }
    ASSERT_GE(vars.size(), 3u);
    putfile(2, "part.apt");
    int level = 1;
    for (int i = 0; i < links; i++) {
      putlien(level, i * 10);
      t->links.edit(t->links.size() - 1)->time = (float)pick(100) / 64;
      int records = pick(12) ? pick(6) : 60;
      for (int r = 0; r < records; r++) {
        static const int kTypes[] = {1, 1, 2, 3, 4, 5, 6, 7, 15, 16, 22, 23, 14, 8};
        int type = kTypes[pick(14)];
        float v[3] = {value(), value(), value()};
        if (type == 1) {
          v[0] = (float)vars[(size_t)pick((int)vars.size())];
          v[1] = (float)pick(4);
        }
        putrec(type, 0, v);
      }
      if (level < 3 && pick(4) == 0) level++;
      else if (level > 0 && pick(3) == 0) level = pick(level);
    }
    trajet_desactiver(t);
  }
  std::vector<float> state() const { return run_state(vars); }
  std::vector<float> state_at(int link, int with_index) {
    t->recording = with_index ? 0 : 1;
    trajet_etat_au_lien(0, link);
    t->recording = 0;
    return state();
  }
  std::vector<int> moves(int level, int link, int with_index) {
    t->recording = with_index ? 0 : 1;
    t->current_level = level;
    t->current_link = link;
    std::vector<int> r;
    for (int mode : {1, 2, 4})
      for (int n : {link, 3})
        r.push_back(trajet_naviguer(0, -1, mode, n));
    for (int n : {1, -1, 3, -3, 40, -40}) r.push_back(trajet_naviguer(0, -1, 0, n));
    for (int l = 0; l < 4; l++) r.push_back(trajet_lien_niveau(0, l, link));
    int in = -7, out = -7;
    r.push_back(trajet_entrer(0, &in));
    r.push_back(in);
    r.push_back(trajet_sortir(0, &out));
    r.push_back(out);
    t->recording = 0;
    return r;
  }
};

TEST_F(TrajetIndex, StatesMatchTheWalkFromLinkZero) {
  build(3000);
  int last = (int)t->links.size() - 1;
  std::vector<int> links = {-1, 0, 1, last, last + 5, 1 << 30};
  for (int k = 0; k < 150; k++) links.push_back(pick(last + 1));
  for (int link : links) {
    SCOPED_TRACE(link);
    std::vector<float> slow = state_at(link, 0);
    EXPECT_EQ(state_at(link, 1), slow);
  }
  ASSERT_NE(t->index, nullptr);
  EXPECT_GT(t->index->checkpoints.size(), 5u);
}

// At a checkpoint and just after it the state comes from the checkpoint's
// effects alone (the known flag, the motion and the variables, in the order
// they were made), with few records of its own to cover a lost one.
TEST_F(TrajetIndex, StatesAtTheCheckpointsMatchTheWalkFromLinkZero) {
  build(3000);
  int last = (int)t->links.size() - 1;
  state_at(last, 1);
  ASSERT_NE(t->index, nullptr);
  ASSERT_GT(t->index->checkpoints.size(), 5u);
  std::vector<int> links;
  for (const TRAJET_CHECKPOINT& c : t->index->checkpoints)
    for (int d : {0, 1, 2}) links.push_back(c.link + d);
  for (int link : links) {
    SCOPED_TRACE(link);
    for (int from : {0, last}) {
      // From a state with the flag and the motion the other way.
      state_at(from, 0);
      std::vector<float> slow = state_at(link, 0);
      state_at(from, 0);
      EXPECT_EQ(state_at(link, 1), slow);
    }
  }
}

TEST_F(TrajetIndex, MovesMatchTheWalkFromLinkZero) {
  opt_macro_step = 1;
  build(2000);
  int last = (int)t->links.size() - 1;
  for (int k = 0; k < 400; k++) {
    int link = k < 4 ? std::vector<int>{-1, 0, last, last + 3}[(size_t)k] : pick(last + 1);
    int level = link >= 0 && link <= last && pick(2) ? t->links[(size_t)link].level : pick(4);
    SCOPED_TRACE(testing::Message() << "level " << level << " link " << link);
    std::vector<int> slow = moves(level, link, 0);
    EXPECT_EQ(moves(level, link, 1), slow);
  }
  opt_macro_step = 0;
}

TEST_F(TrajetIndex, DroppedWhenTheStoreChanges) {
  build(50);
  trajet_etat_au_lien(0, 40);
  ASSERT_NE(t->index, nullptr);
  EXPECT_EQ(t->index->links, 50u);
  trajet_activer(t);
  putlien(0, 999);
  trajet_desactiver(t);
  t->current_level = 0;
  t->current_link = 50;
  EXPECT_EQ(trajet_lien_niveau(0, 0, 50), 50);
  EXPECT_EQ(t->index->links, 51u);
  trajet_init(t);
  EXPECT_EQ(t->index, nullptr);
}


// A program of kept arcs gives, at every link, the state and the tool's
// positions that the same records written one by one give: rows of steps
// that a link cuts, description records alone in a link, assignments and
// moves between the arcs.
TEST_F(TrajetIndex, KeptArcsGiveTheStatesOfTheirRecordsWritten) {
  build(1);
  auto program = [&](bool kept) {
    trajet_init(t);
    trajet_activer(t);
    rng.seed(45);
    putfile(2, "part.apt");
    for (int i = 0; i < 300; i++) {
      putlien(pick(3), i * 10);
      for (int r = pick(3); r > 0; r--) {
        float v[3] = {value(), value(), value()};
        int type = pick(2) ? 4 : 1;
        if (type == 1) {
          v[0] = (float)vars[(size_t)pick((int)vars.size())];
          v[1] = (float)pick(4);
        }
        putrec(type, 0, v);
      }
      if (pick(3) == 0) continue;
      const float c[3] = {value(), value(), value()};
      const float axis_z = pick(2) ? 1.0f : -1.0f;
      TREC_ARC a = trajet_test_arc(c, axis_z, 2 + 2 * pick(5));
      TREC_ARC_GEOM g;
      trec_arc_geom(a, &g);
      int32_t id = kept ? putrec_arc(a) : -1;
      int32_t n = TREC_ARC_DESCRIPTION + a.steps + 1, cut = pick(2) ? pick(n) : -1;
      for (int32_t k = 0; k < n; k++) {
        if (k == cut) putlien(pick(3), i * 10 + 5);
        if (kept) {
          putrec_step(id, k);
        } else {
          TREC r = trec_arc_record(a, g, k);
          putrec(r.code, r.colour, r.values);
        }
      }
    }
    trajet_desactiver(t);
    std::vector<std::vector<float>> seen;
    int last = (int)t->links.size() - 1;
    for (int link = -1; link <= last + 1; link++) {
      seen.push_back(state_at(link, 0));
      seen.push_back(state_at(link, 1));
      int mode = -9, kind = -9;
      // Outside the links only the start is set.
      float start[9] = {}, move[9] = {}, arc_end[9] = {}, arc[7] = {};
      long next = -9;
      trajet_etat_outil(t, link, &mode, &kind, start, move, arc_end, arc, &next);
      std::vector<float> tool = {(float)mode, (float)kind, (float)next};
      tool.insert(tool.end(), start, start + 9);
      tool.insert(tool.end(), move, move + 9);
      tool.insert(tool.end(), arc_end, arc_end + 9);
      tool.insert(tool.end(), arc, arc + 7);
      seen.push_back(tool);
    }
    return seen;
  };
  std::vector<std::vector<float>> written = program(false);
  std::vector<std::vector<float>> kept = program(true);
  size_t computed = 0;
  for (size_t k = 0; k < t->records.size(); k++) computed += t->records.arc_of(k) != nullptr;
  EXPECT_GT(computed, t->records.size() / 2);
  ASSERT_EQ(kept.size(), written.size());
  for (size_t i = 0; i < kept.size(); i++) ASSERT_EQ(kept[i], written[i]) << "link " << (int)(i / 3) - 1;
}

}  // namespace
