// Arcs and corner arcs recorded as steps, on a machine whose axes are the
// point itself (no elements beyond the frame).
#include <cmath>
#include <vector>

#include "base/util2_vec.h"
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
  const TREC* last_of(int type) const {
    for (size_t i = t->records.size(); i-- > 0;)
      if ((t->records[i].code & 0xff) == type) return &t->records[i];
    return nullptr;
  }
  std::vector<const TREC*> all_of(int type) const {
    std::vector<const TREC*> v;
    for (const TREC& r : t->records)
      if ((r.code & 0xff) == type) v.push_back(&r);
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
    if (type == TREC_OFFSET) offset = r.values;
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
    if ((r.code & 0xff) == TREC_OFFSET) offset = r.values;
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
    if ((r.code & 0xff) == TREC_OFFSET) offset = r.values;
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

}  // namespace
