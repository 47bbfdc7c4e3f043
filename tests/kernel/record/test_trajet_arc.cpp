// Arcs and corner arcs recorded as steps, on a machine whose axes are the
// point itself (no elements beyond the frame).
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "base/util2_vec.h"
#include "kernel/lang/vocab.h"
#include "kernel/post/post_code.h"
#include "kernel/record/trajet_internal.h"
#include "tests/kernel/test_trajet_env.h"

namespace {

const double kPi = 3.141592653589793;

struct TrajetArc : TrajetEnv {
  void SetUp() override {
    TrajetEnv::SetUp();
    putfile(2, "part.apt");
    putlien(0, 0);
    m->etat.INTOL = p->run.INTOL = 0.01f;
  }
  std::vector<int> types(size_t from = 0) const {
    std::vector<int> v;
    for (size_t i = from; i < t->records.size(); i++) v.push_back(t->records[i].code & 0xff);
    return v;
  }
  // Copies of the records asked for: the steps of an arc are computed when read.
  mutable std::deque<TREC> kept;
  const TREC* keep(const TREC& r) const {
    kept.push_back(r);
    return &kept.back();
  }
  const TREC* last_of(int type) const {
    for (size_t i = t->records.size(); i-- > 0;)
      if ((t->records[i].code & 0xff) == type) return keep(t->records[i]);
    return nullptr;
  }
  std::vector<const TREC*> all_of(int type) const {
    std::vector<const TREC*> v;
    for (const TREC& r : t->records)
      if ((r.code & 0xff) == type) v.push_back(keep(r));
    return v;
  }
  float arc(const float start[3], const float end[3], const float axis[3], int turns,
            const float* offset = nullptr) {
    float s[9] = {start[0], start[1], start[2], 0, 0, 1, 1, 0, 0};
    float e[9] = {end[0], end[1], end[2], 0, 0, 1, 1, 0, 0};
    float zero[9] = {};
    const float centre[3] = {0, 0, 0};
    return trajet_arc(centre, axis, 10, s, e, turns, zero, zero, offset);
  }
};

const float kX[3] = {10, 0, 0}, kY[3] = {0, 10, 0}, kZ[3] = {0, 0, 1}, kMinusZ[3] = {0, 0, -1};

TEST_F(TrajetArc, QuarterCircle) {
  EXPECT_NEAR(arc(kX, kY, kZ, 0), 15.708f, 1e-3f);
  // The tool axis and head X direction once, as they never change after.
  std::vector<int> want = {8, 9, 10, 19, 11, 20, 12, 13, 7, 23};
  want.insert(want.end(), 19, TREC_ARC_CW);
  EXPECT_EQ(types(), want);
  const TREC* n = last_of(TREC_ARC_STEPS);
  EXPECT_FLOAT_EQ(n->values[0], 0.01f);
  EXPECT_FLOAT_EQ(n->values[1], 19.0f);
  EXPECT_NEAR(n->values[2], kPi / 2, 1e-6);
  const TREC* params = last_of(TREC_ARC_PARAMS);
  EXPECT_NEAR(params->values[0], 10.0f, 1e-5f);
  const TREC* end = last_of(TREC_ARC_CW);
  EXPECT_NEAR(end->values[0], 0.0f, 1e-4f);
  EXPECT_NEAR(end->values[1], 10.0f, 1e-4f);
  // Every step point on the circle.
  for (const TREC* r : all_of(TREC_ARC_CW)) EXPECT_NEAR(util2_vlen(r->values), 10.0f, 1e-4f);
}

TEST_F(TrajetArc, SweptAngles) {
  struct Case {
    const float *start, *end, *axis;
    int turns;
    double angle;
  } cases[] = {
      {kX, kY, kMinusZ, 0, 3 * kPi / 2},
      {kX, kX, kZ, 0, 2 * kPi},
      {kX, kY, kZ, 2, kPi / 2 + 4 * kPi},
  };
  for (const Case& c : cases) {
    t->records.clear();
    float length = arc(c.start, c.end, c.axis, c.turns);
    EXPECT_NEAR(length, c.angle * 10, 1e-3);
    EXPECT_NEAR(last_of(TREC_ARC_STEPS)->values[2], c.angle, 1e-5);
  }
}

TEST_F(TrajetArc, Helix) {
  const float end[3] = {0, 10, 5};
  EXPECT_NEAR(arc(kX, end, kZ, 1), (2 * kPi + kPi / 2) * 10, 1e-3);
  EXPECT_NEAR(last_of(TREC_ARC_PARAMS)->values[2], 5.0f, 1e-5f);
  std::vector<const TREC*> steps = all_of(TREC_ARC_CW);
  EXPECT_NEAR(steps.front()->values[2], 0.0f, 1e-5f);
  EXPECT_NEAR(steps.back()->values[2], 5.0f, 1e-4f);
  EXPECT_NEAR(steps.back()->values[1], 10.0f, 1e-3f);
}

TEST_F(TrajetArc, DegenerateArcAndToleranceBounds) {
  const float on_axis[3] = {0, 0, 3};
  EXPECT_EQ(arc(on_axis, kY, kZ, 0), 0.0f);
  EXPECT_EQ(types(), (std::vector<int>{8, 9, 10, 19, 11, 20}));
  // A tolerance of 0, negative or below the float resolution of the radius
  // gives a bounded count.
  for (float tol : {0.0f, -1.0f, 1e-9f}) {
    t->records.clear();
    p->run.INTOL = tol;
    EXPECT_NEAR(arc(kX, kY, kZ, 0), 15.708f, 1e-3f);
    int count = (int)last_of(TREC_ARC_STEPS)->values[1];
    EXPECT_GE(count, 11);
    EXPECT_LE(count, TRAJET_ARC_STEPS_PER_TURN + 1);
  }
  t->records.clear();
  p->run.INTOL = 0;
  arc(kX, kY, kZ, 1000000);
  EXPECT_LE((int)last_of(TREC_ARC_STEPS)->values[1], TRAJET_ARC_STEPS_MAX + 1);
}

TEST_F(TrajetArc, CompensatedArcKeepsItsOffsetRadius) {
  const float out[3] = {1, 0, 0};
  trec_decalage(out);
  arc(kX, kY, kZ, 0, out);
  EXPECT_NEAR(last_of(TREC_ARC_PARAMS)->values[0], 11.0f, 1e-4f);
  // Each step's compensated position: the step point plus its offset.
  const float* offset = nullptr;
  int steps = 0;
  for (const TREC& r : t->records) {
    int type = r.code & 0xff;
    if (type == TREC_OFFSET) offset = keep(r)->values;
    if (type != TREC_ARC_CW) continue;
    ASSERT_NE(offset, nullptr);
    float c[3];
    util2_vadd(r.values, offset, c);
    EXPECT_NEAR(util2_vlen(c), 11.0f, 1e-3f);
    steps++;
  }
  EXPECT_EQ(steps, 19);
}

TEST_F(TrajetArc, CornerArcs) {
  const float block[9] = {5, 5, 0, 0, 0, 1, 1, 0, 0};
  float axes[9] = {};
  const float zero[3] = {0, 0, 0}, dx[3] = {1, 0, 0}, dy[3] = {0, 1, 0};
  trajet_cercle(block, zero, axes, kZ, dx, dy);
  EXPECT_EQ(types(), (std::vector<int>{TREC_OFFSET, TREC_FEED}));
  EXPECT_FLOAT_EQ(axes[0], 5.0f);

  // A left turn of 90 degrees: reversed axis, clockwise steps around the corner.
  size_t from = t->records.size();
  const float radius[3] = {0, -2, 0};
  trajet_cercle(block, radius, axes, kZ, dx, dy);
  std::vector<int> got = types(from);
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0], TREC_ARC_CENTRE);
  EXPECT_EQ(got[1], TREC_ARC_AXIS);
  EXPECT_FLOAT_EQ(t->records[from + 1].values[2], -1.0f);
  const float* offset = nullptr;
  float first[3] = {}, last[3] = {};
  int steps = 0;
  for (size_t i = from; i < t->records.size(); i++) {
    const TREC& r = t->records[i];
    if ((r.code & 0xff) == TREC_OFFSET) offset = keep(r)->values;
    if ((r.code & 0xff) != TREC_ARC_CW) continue;
    EXPECT_FLOAT_EQ(r.values[0], 5.0f);   // the programmed corner point
    util2_vcopy(offset, steps++ ? last : first);
  }
  EXPECT_GE(steps, 11);
  EXPECT_NEAR(first[1], -2.0f, 1e-5f);
  EXPECT_NEAR(last[0], 2.0f, 1e-4f);   // turned to the new direction's side
  EXPECT_NEAR(axes[0], 7.0f, 1e-4f);   // the last step's compensated position

  // Trimmed where the next compensated move begins.
  const float meet[3] = {6.4142f, 3.5858f, 0};
  trajet_corriger_arc(t->current_link, meet);
  int pulled = 0;
  for (size_t i = from; i < t->records.size(); i++) {
    const TREC& r = t->records[i];
    if ((r.code & 0xff) == TREC_OFFSET) offset = keep(r)->values;
    if ((r.code & 0xff) != TREC_ARC_CW) continue;
    float c[3];
    util2_vadd(r.values, offset, c);
    if (util2_vequal(c, meet)) pulled++;
  }
  EXPECT_GT(pulled, 0);
  EXPECT_LT(pulled, steps);
  trajet_corriger_arc(-1, meet);
  trajet_corriger_arc(1 << 30, meet);
}

TEST_F(TrajetArc, ReversedCompensatedMove) {
  const float p0[3] = {0, 0, 0}, p1[3] = {10, 0, 0}, side[3] = {0, 1, 0}, back[3] = {-20, 1, 0};
  EXPECT_EQ(trajet_verifier_dernier(), 0);
  trec_decalage(side);
  trec_mouvement(1, p0);
  trec_mouvement(1, p1);
  EXPECT_EQ(trajet_verifier_dernier(), 0);   // no offset between the moves
  trec_decalage(side);
  trec_mouvement(1, p1);
  trec_decalage(side);
  trec_mouvement(1, p0);
  EXPECT_EQ(trajet_verifier_dernier(), 0);
  trec_decalage(back);
  trec_mouvement(1, p1);
  EXPECT_EQ(trajet_verifier_dernier(), 1);
}

// The store keeps an arc whose axes stand still and computes its records on
// reading: they read back bit for bit as the records written one by one,
// which a drift of axis 8 too small to record forces.
TEST_F(TrajetArc, KeptArcsReadAsTheRecordsWrittenOneByOne) {
  const float helix_end[3] = {0, 10, 5}, far[3] = {-7, 7.1414f, 0};
  struct Case {
    const float *start, *end, *axis;
    int turns;
  } cases[] = {{kX, kY, kZ, 0}, {kX, kY, kMinusZ, 0}, {kX, kX, kZ, 0}, {kX, helix_end, kZ, 3},
               {kX, far, kZ, 1}};
  for (const Case& c : cases) {
    std::vector<TREC> got[2];
    for (int drift = 0; drift < 2; drift++) {
      trajet_init(t);
      trajet_activer(t);
      putfile(2, "part.apt");
      putlien(0, 0);
      float s[9] = {c.start[0], c.start[1], c.start[2], 0, 0, 1, 1, 0, 0};
      float e[9] = {c.end[0], c.end[1], c.end[2], 0, 0, 1, 1, 0, 0};
      float a0[9] = {}, a1[9] = {};
      a1[8] = drift ? 1e-6f : 0.0f;
      const float centre[3] = {0, 0, 0};
      trajet_arc(centre, c.axis, 10, s, e, c.turns, a0, a1, nullptr);
      int kept = 0;
      for (size_t k = 0; k < t->records.size(); k++) {
        got[drift].push_back(t->records[k]);
        kept += t->records.arc_of(k) != nullptr;
        EXPECT_EQ(t->records.real(k) == nullptr, t->records.arc_of(k) != nullptr);
      }
      // The description and every step are kept as their arc; the drift
      // keeps none.
      int steps = (int)last_of(TREC_ARC_STEPS)->values[1];
      EXPECT_EQ(kept, drift ? 0 : steps + TREC_ARC_DESCRIPTION) << c.turns;
      EXPECT_EQ(t->links.back().record_count, t->records.size());
    }
    ASSERT_EQ(got[0].size(), got[1].size());
    for (size_t k = 0; k < got[0].size(); k++) {
      EXPECT_EQ(got[0][k].code, got[1][k].code) << k;
      EXPECT_EQ(got[0][k].colour, got[1][k].colour) << k;
      EXPECT_EQ(std::memcmp(got[0][k].values, got[1][k].values, sizeof got[0][k].values), 0) << k;
    }
    // The position the recorder last wrote is the last step's.
    EXPECT_EQ(std::memcmp(trajet_position_derniere(), got[0].back().values, 3 * sizeof(float)), 0);
  }
}

// A kept arc longer than a link goes on in the following links, and any
// record written between two of its records keeps its place.
TEST_F(TrajetArc, KeptArcsAcrossLinksAndWrittenRecords) {
  p->run.INTOL = 0;
  arc(kX, kY, kZ, 1000000);
  int steps = (int)last_of(TREC_ARC_STEPS)->values[1];
  ASSERT_EQ(steps, TRAJET_ARC_STEPS_MAX + 1);
  ASSERT_GT(t->links.size(), 3u);
  size_t counted = 0;
  for (const TLIEN& l : t->links) {
    EXPECT_EQ((size_t)l.first_record, counted);
    counted += l.record_count;
  }
  EXPECT_EQ(counted, t->records.size());
  int on_circle = 0;
  for (const TREC* r : all_of(TREC_ARC_CW)) on_circle += std::fabs(util2_vlen(r->values) - 10.0f) < 1e-3f;
  EXPECT_EQ(on_circle, steps);
  const TREC* end = last_of(TREC_ARC_CW);
  EXPECT_NEAR(end->values[0], 0.0f, 1e-3f);
  EXPECT_NEAR(end->values[1], 10.0f, 1e-3f);

  // Runs of one arc around written records, and cutting the store.
  TREC_STORE store;
  TREC_ARC a = {{0, 0, 0}, {0, 0, 1}, {10, 0, 0, 0, 0, 1}, {0, 10, 0, 0, 0, 1}, 10, 0.01f, 0, 4, 3, 7};
  TREC_ARC_GEOM g;
  trec_arc_geom(a, &g);
  ASSERT_FALSE(g.degenerate);
  EXPECT_NEAR(g.length, 15.708f, 1e-3f);
  TREC w;
  w.code = TREC_OFFSET;
  w.values[0] = 42;
  int32_t id = store.add_arc(a);
  // The description, a written record, two steps, another, three steps.
  std::vector<int32_t> order;
  for (int32_t k = 0; k < TREC_ARC_DESCRIPTION; k++) order.push_back(k);
  order.push_back(-1);
  for (int32_t i = 0; i < 2; i++) order.push_back(TREC_ARC_DESCRIPTION + i);
  order.push_back(-1);
  for (int32_t i = 2; i < 5; i++) order.push_back(TREC_ARC_DESCRIPTION + i);
  order.push_back(-1);
  for (int32_t k : order) {
    if (k < 0) store.push_back(w);
    else store.push_step(id, k);
  }
  const std::vector<int> types = {8, 9, 10, 19, 11, 20, 12, 13, TREC_OFFSET, 5, 5, TREC_OFFSET, 5, 5, 5,
                                  TREC_OFFSET};
  ASSERT_EQ(store.size(), types.size());
  std::vector<TREC> walked;
  store.walk(3, store.size(), [&](const TREC& r, size_t) {
    walked.push_back(r);
    return true;
  });
  ASSERT_EQ(walked.size(), store.size() - 3);
  for (size_t k = 0; k < store.size(); k++) {
    TREC r = store[k];
    EXPECT_EQ(r.code & 0xff, types[k]) << k;
    if (k >= 3) {
      EXPECT_EQ(std::memcmp(&walked[k - 3], &r, sizeof r), 0) << k;
    }
    if (order[k] < 0) {
      ASSERT_NE(store.real(k), nullptr);
      EXPECT_EQ(r.values[0], 42.0f);
      continue;
    }
    EXPECT_EQ(store.real(k), nullptr);
    EXPECT_EQ(r.colour, order[k] < TREC_ARC_DESCRIPTION ? 3 : 7) << k;
    TREC want = trec_arc_record(a, g, order[k]);
    EXPECT_EQ(std::memcmp(r.values, want.values, sizeof r.values), 0) << k;
  }
  EXPECT_EQ(store[7].values[1], 5.0f);            // steps + 1 points
  EXPECT_NEAR(store[14].values[1], 10.0f, 1e-5f);  // the last step at the end
  store.real(15)->values[0] = 43;
  EXPECT_EQ(store.back().values[0], 43.0f);
  store.resize(13);
  ASSERT_EQ(store.size(), 13u);
  EXPECT_EQ(std::memcmp(store[12].values, trec_arc_record(a, g, TREC_ARC_DESCRIPTION + 2).values,
                        sizeof w.values), 0);
  store.push_back(w);
  EXPECT_EQ(store.back().code & 0xff, TREC_OFFSET);
  store.resize(10);
  EXPECT_EQ(store[9].code & 0xff, 5);
  store.resize(9);
  EXPECT_EQ(store.back().code & 0xff, TREC_OFFSET);
  store.resize(11);
  EXPECT_EQ(store[10].code, 0);
  store.clear();
  EXPECT_TRUE(store.empty());
}


// A kept arc's steps update the program's axis ranges and report the steps
// beyond the machine's travel exactly as the steps written one by one: the
// same ranges, the same messages after the same records.
TEST_F(TrajetArc, KeptArcsCheckTheirAxesAsTheStepsWrittenOneByOne) {
  for (int axis : {0, 1}) {
    CODE c;
    c.state = 1;
    c.letters[0] = axis ? 'Y' : 'X';
    c.word = MAJOR_XCODE + axis;
    m->codes.push_back(c);
  }
  static std::vector<std::pair<std::string, size_t>> said;
  ui_message_set_status_bar([](const char* s) {
    said.push_back({s ? s : "", mach_trajet_current()->records.size()});
  });
  struct Seen {
    std::vector<TREC> records;
    std::vector<float> ranges;
    std::vector<std::pair<std::string, size_t>> said;
    bool kept;
  } seen[2];
  for (int drift = 0; drift < 2; drift++) {
    trajet_init(t);
    trajet_activer(t);
    putfile(2, "part.apt");
    putlien(0, 0);
    for (int a = 0; a < 9; a++) {
      m->LIMIT0.min[a] = -100, m->LIMIT0.max[a] = 100;
      p->LIMIT1.min[a] = 1e9f, p->LIMIT1.max[a] = -1e9f;
    }
    m->LIMIT0.max[0] = 5;   // the steps past x 5 and below y 2 are beyond
    m->LIMIT0.min[1] = 2;
    said.clear();
    float s[9] = {10, 0, 0, 0, 0, 1, 1, 0, 0}, e[9] = {0, 10, 0, 0, 0, 1, 1, 0, 0};
    float a0[9] = {}, a1[9] = {};
    a1[8] = drift ? 1e-6f : 0.0f;
    const float centre[3] = {0, 0, 0};
    trajet_arc(centre, kZ, 10, s, e, 0, a0, a1, nullptr);
    for (const TREC& r : t->records) seen[drift].records.push_back(r);
    seen[drift].kept = t->records.arc_of(t->records.size() - 1) != nullptr;
    // Axis 8 drifts by less than a record shows.
    seen[drift].ranges.assign(p->LIMIT1.min, p->LIMIT1.min + 8);
    seen[drift].ranges.insert(seen[drift].ranges.end(), p->LIMIT1.max, p->LIMIT1.max + 8);
    seen[drift].said = said;
  }
  ui_message_set_status_bar([](const char* s) { trajet_test_shown().push_back(s ? s : ""); });
  EXPECT_TRUE(seen[0].kept);
  EXPECT_FALSE(seen[1].kept);   // the drift's steps are written
  EXPECT_EQ(seen[0].records.size(), seen[1].records.size());
  for (size_t k = 0; k < seen[0].records.size() && k < seen[1].records.size(); k++)
    EXPECT_EQ(std::memcmp(&seen[0].records[k], &seen[1].records[k], sizeof(TREC)), 0) << k;
  EXPECT_EQ(seen[0].ranges, seen[1].ranges);
  EXPECT_FLOAT_EQ(seen[0].ranges[8 + 1], 10.0f);   // y up to the end
  EXPECT_NEAR(seen[0].ranges[0], 0.0f, 1e-4f);     // x down to it
  ASSERT_GT(seen[0].said.size(), 4u);
  EXPECT_EQ(seen[0].said, seen[1].said);
}

// The recorder takes the points of a kept arc's steps in groups, with the
// rotation's work on the radius done once: every point must be the very
// float of that step's record, whatever the plane, sense, rise and turns.
TEST(TrajetArcPoints, GroupPointsAreTheStepRecords) {
  struct Case {
    const char* what;
    TREC_ARC arc;
  } cases[] = {
      {"a quarter in XY", {{0, 0, 0}, {0, 0, 1}, {10, 0, 0, 0, 0, 1}, {0, 10, 0, 0, 0, 1}, 10, 0.01f, 0, 64, 3, 7}},
      {"clockwise helix of two turns",
       {{5.125f, -3.5f, 2}, {0, 0, -1}, {10.125f, -3.5f, 2, 0, 0, 1}, {5.125f, 1.5f, -4.75f, 0, 0, 1}, 5, 0.01f, 2,
        500, 3, 7}},
      {"tilted axis, centre off the start's plane",
       {{1, 2, 30}, {0.3f, -0.2f, 0.9f}, {11, 2, 3, 0, 0, 1}, {1, 12, -1, 0, 0, 1}, 10, 0.001f, 0, 258, 3, 7}},
      {"full circle far from the origin",
       {{1234.567f, -987.125f, 40}, {0, 1, 0}, {1237.567f, -987.125f, 40, 0, 0, 1},
        {1237.567f, -987.125f, 40, 0, 0, 1}, 3, 0.0001f, 0, 360, 3, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TREC_ARC_GEOM g;
    trec_arc_geom(c.arc, &g);
    ASSERT_FALSE(g.degenerate);
    const int n = c.arc.steps + 1;
    std::vector<float> all((size_t)n * 3), some(9);
    trajet_arc_points(c.arc, g, 0, n, all.data());
    trajet_arc_points(c.arc, g, 5, 3, some.data());
    for (int i = 0; i < n; i++) {
      TREC want = trec_arc_record(c.arc, g, TREC_ARC_DESCRIPTION + i);
      EXPECT_EQ(std::memcmp(&all[(size_t)i * 3], want.values, 3 * sizeof(float)), 0) << "step " << i;
      if (i >= 5 && i < 8) {
        EXPECT_EQ(std::memcmp(&some[(size_t)(i - 5) * 3], want.values, 3 * sizeof(float)), 0);
      }
    }
  }
}

}  // namespace
