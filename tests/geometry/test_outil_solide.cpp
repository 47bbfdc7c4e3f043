// Tool and holder solids: closed solids with cells for every tool type, the
// sectors of a revolution, insert faces, holders from pairs and from files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include "base/main_settings.h"
#include "base/msg.h"
#include "base/simul.h"
#include "geometry/col.h"
#include "geometry/outil_colour.h"
#include "geometry/outil_geo.h"
#include "kernel/motion/outil_kernel.h"
#include "geometry/outil_solide.h"
#include "geometry/solid.h"
#include "kernel/machine/mach.h"
#include "stock/usi_init.h"
#include "tests/support/tmpdir.h"
#include "base/ui_colours.h"

namespace {

class OutilSolide : public ::testing::Test {
 protected:
  TestTmpDir dir;
  CN* m = nullptr;
  void SetUp() override {
    msg_language = 2;
    usi_tol = 0.1f;
    main_tolerance[0] = 0.05f;
    main_tolerance[1] = 0.5f;
    simul_clear_all();
    SIMUL* s = simul_add("Essai");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(simul_set_field(s->OUTIL, (dir / "outils").c_str()));
    std::filesystem::create_directories(dir / "outils");
    mach_cn_free_all();
    m = mach_cn_append(nullptr);
  }
  void TearDown() override {
    mach_cn_free_all();
    simul_clear_all();
    msg_language = 1;
  }
  OUTIL* add(int number, int type) {
    int i = outil_ajouter(&m->tools);
    EXPECT_GE(i, 0);
    OUTIL* t = &m->tools.tools[(size_t)i];
    t->number = number;
    t->type = type;
    std::snprintf(t->holder_name, sizeof t->holder_name, "%s", "");
    return t;
  }
};

using Key = std::tuple<long, long, long>;
Key key(const float p[3]) {
  return {std::lround(p[0] * 1000), std::lround(p[1] * 1000), std::lround(p[2] * 1000)};
}

// Every edge (points compared by position) is shared by exactly two facets.
void expect_closed(const SOLID* s) {
  std::map<std::pair<Key, Key>, int> edges;
  for (int i = 0; i < s->facet_count; i++) {
    const FACETTE& f = s->facets[i];
    ASSERT_GE(f.count, 3);
    for (int k = 0; k < f.count; k++) {
      Key a = key(s->points[f.points[k]]), b = key(s->points[f.points[(k + 1) % f.count]]);
      ASSERT_NE(a, b) << "facet " << i;
      edges[a < b ? std::make_pair(a, b) : std::make_pair(b, a)]++;
    }
  }
  int open = 0;
  for (const auto& e : edges) open += e.second != 2;
  EXPECT_EQ(open, 0);
}

TEST_F(OutilSolide, EveryTypeIsClosedWithCells) {
  struct Dims {
    int type;
    float d, r, h, l, A, B, q;
  } cases[] = {
      {1, 10, 2, 30, 100, 0, 0, 10},  {1, 10, 5, 30, 100, 0, 0, 10}, {1, 10, 0, 30, 100, 0, 0, 10},
      {2, 10, 0, 30, 100, 118, 0, 10}, {3, 20, 2, 30, 100, 10, 0, 12}, {4, 20, 2, 30, 100, 10, 20, 12},
      {5, 20, 4, 30, 100, 0, 0, 12},  {6, 20, 0, 10, 100, 60, 0, 12}, {7, 20, 3, 30, 100, 20, 0, 8},
      {51, 12, 0, 0, 0, 0, 0, 0},      {52, 12, 0.8f, 0, 0, 80, 30, 0},
  };
  int number = 1;
  for (const Dims& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " r " << c.r);
    OUTIL* t = add(number, c.type);
    t->d = c.d;
    t->r = c.r;
    t->h = c.h;
    t->l = c.l;
    t->A = c.A;
    t->B = c.B;
    t->q = c.q;
    t->r1 = 1;
    t->r2 = 1;
    t->hr = 15;
    float tip[3];
    SOLID* s = outil_solide(number, tip);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(outil_solide(number, tip), s);   // built once
    EXPECT_GT(s->facet_count, 0);
    EXPECT_GT(s->cell_count, 0);
    expect_closed(s);
    number++;
  }
  float tip[3] = {1, 1, 1};
  EXPECT_EQ(outil_solide(99, tip), nullptr);
  EXPECT_FLOAT_EQ(tip[0] + tip[1] + tip[2], 0.0f);
}

TEST_F(OutilSolide, SectorsOfARevolution) {
  OUTIL* t = add(1, 1);
  t->r = 2;
  float tip[3];
  SOLID* s = outil_solide(1, tip);
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(tip[2], 100.0f);
  // Radius 5 at the machining tolerance 0.1, finer than the model's 0.5:
  // 4 x 4 sectors (chords within 0.096), so sixteen points on the ring at
  // the top of the shank.
  int ring = 0;
  for (int i = 0; i < s->point_count; i++)
    if (std::fabs(s->points[i][2] - 100.0f) < 1e-4f && std::fabs(std::hypot(s->points[i][0], s->points[i][1]) - 5) < 1e-3f)
      ring++;
  EXPECT_EQ(ring, 16);
  // A profile on the axis: eight sectors, one meridian wire each, no facet.
  const float axis[3 * OUTIL_PT] = {0, 0, 0, -1, 1, 0, 5, 0, 1, 1, 0, 9, 0, 1, 0};
  SOLID thin;
  solid_init(&thin);
  outilgeo_revolution(3, axis, 0, &thin);
  int first = 0;
  for (int i = 0; i < thin.wire_count; i++) first += thin.wires[i].code == FIL_FIRST;
  EXPECT_EQ(first, 8);
  EXPECT_EQ(thin.facet_count, 0);
  solid_free(&thin);
}

TEST_F(OutilSolide, InsertFacesAndCollision) {
  OUTIL* d = add(1, 51);
  d->d = 12;
  d->thickness = 3;
  float tip[3];
  SOLID* s = outil_solide(1, tip);
  ASSERT_NE(s, nullptr);
  int contour = d->profile_n - 2;
  // Side quads, then a fan around the centre (point 2m) on top and bottom.
  EXPECT_EQ(s->facet_count, 3 * (contour - 1));
  for (int i = contour - 1; i < 2 * (contour - 1); i++) {
    const FACETTE& f = s->facets[i];
    ASSERT_EQ(f.count, 3);
    EXPECT_EQ(f.points[2], (uint32_t)(2 * contour));
  }
  // The insert has cells, so it meets another one that overlaps it.
  OUTIL* e = add(2, 51);
  e->d = 12;
  e->thickness = 3;
  SOLID* s2 = outil_solide(2, tip);
  ASSERT_NE(s2, nullptr);
  const float shift[3] = {4, 1, -1.5f};
  solid_place(nullptr, nullptr, s);
  solid_place(nullptr, shift, s2);
  EXPECT_EQ(col_collide(s, s2), 1);
  const float far[3] = {40, 0, 0};
  solid_place(nullptr, far, s2);
  EXPECT_EQ(col_collide(s, s2), 0);
}

// Volume by the divergence theorem: positive when every facet is wound
// outward.
double volume(const SOLID* s) {
  double v = 0;
  for (int i = 0; i < s->facet_count; i++) {
    const FACETTE& f = s->facets[i];
    const float* a = s->points[f.points[0]];
    for (int k = 1; k + 1 < f.count; k++) {
      const float *b = s->points[f.points[k]], *c = s->points[f.points[k + 1]];
      v += (a[0] * ((double)b[1] * c[2] - (double)b[2] * c[1]) - a[1] * ((double)b[0] * c[2] - (double)b[2] * c[0]) +
            a[2] * ((double)b[0] * c[1] - (double)b[1] * c[0])) / 6.0;
    }
  }
  return v;
}

// Tool, holder and insert solids: facets wound outward, and a volume a
// little under the true one, by no more than their chords allow (an
// inscribed polygon whose chords stray at most tol from a radius R keeps
// (1 - tol / R)^2 of the area).
TEST_F(OutilSolide, SolidsWithinTheirToleranceAndWoundOutward) {
  const double pi = 3.14159265358979323846;
  struct Case {
    int type;
    float d, r, l, A, thickness;
    double truth;
  } cases[] = {
      {1, 10, 0, 100, 0, 0, pi * 25 * 100},                               // flat D10
      {1, 10, 5, 100, 0, 0, pi * 25 * 95 + 2.0 / 3 * pi * 125},           // ball D10
      {1, 40, 20, 100, 0, 0, pi * 400 * 80 + 2.0 / 3 * pi * 8000},        // ball D40
      {51, 12, 0, 0, 0, 3, pi * 36 * 3},                                  // disc insert
      {52, 12, 1, 0, 90, 3, (100 + 4 * 10 * 1 + pi) * 3},                 // square insert, corners r 1
  };
  int number = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " d " << c.d << " r " << c.r);
    OUTIL* t = add(number, c.type);
    t->d = c.d, t->r = c.r, t->l = c.l, t->A = c.A, t->thickness = c.thickness;
    float tip[3];
    SOLID* s = outil_solide(number++, tip);
    ASSERT_NE(s, nullptr);
    double v = volume(s), R = c.d / 2.0;
    double tol = c.type == 51 ? main_tolerance[0] : usi_tol;
    EXPECT_LE(v, c.truth * 1.0001);
    EXPECT_GE(v, c.truth * (1 - tol / R) * (1 - tol / R));
    if (c.type < 51) continue;
    // A convex insert: each facet faces away from the centre.
    double centre[3] = {0, 0, 0};
    for (int i = 0; i < s->point_count; i++)
      for (int k = 0; k < 3; k++) centre[k] += s->points[i][k] / s->point_count;
    for (int i = 0; i < s->facet_count; i++) {
      const FACETTE& f = s->facets[i];
      double n[3] = {0, 0, 0}, mid[3] = {0, 0, 0};
      for (int k = 0; k < f.count; k++) {
        const float *a = s->points[f.points[k]], *b = s->points[f.points[(k + 1) % f.count]];
        n[0] += ((double)a[1] - b[1]) * ((double)a[2] + b[2]);
        n[1] += ((double)a[2] - b[2]) * ((double)a[0] + b[0]);
        n[2] += ((double)a[0] - b[0]) * ((double)a[1] + b[1]);
        for (int j = 0; j < 3; j++) mid[j] += a[j] / f.count;
      }
      double out = 0;
      for (int j = 0; j < 3; j++) out += n[j] * (mid[j] - centre[j]);
      EXPECT_GT(out, 0) << "facet " << i;
    }
  }
  // A holder from pairs: a D40 collar 10 high under a D30 neck; the outline
  // is revolved at the same tolerance.
  OUTIL* h = add(number, 1);
  OUTIL_PAIRS pairs;
  pairs.n = 3;
  pairs.d[0] = 40, pairs.h[0] = 0;
  pairs.d[1] = 40, pairs.h[1] = 10;
  pairs.d[2] = 30, pairs.h[2] = 60;
  outil_porte_profil(h, &pairs, h->l);
  ASSERT_NE(h->holder_solid, nullptr);
  // Frustums of the outline (0, l) (20, l) (20, l + 10) (15, l + 60) (0, l + 60).
  double truth = pi * 400 * 10 + pi * 50 / 3 * (400 + 300 + 225);
  double v = std::fabs(volume(h->holder_solid));
  EXPECT_LE(v, truth * 1.0001);
  EXPECT_GE(v, truth * (1 - usi_tol / 20.0) * (1 - usi_tol / 20.0));
}

// A tool too large to be one (or whose corner radius contradicts its
// diameter) gets an empty solid at once, never minutes of sectors.
TEST_F(OutilSolide, AbsurdToolsGetAnEmptySolidAtOnce) {
  const float sizes[][2] = {{1e38f, 0}, {INFINITY, 0}, {10, 1e9f}};
  int number = 1;
  for (const auto& z : sizes) {
    OUTIL* t = add(number, 1);
    t->d = z[0], t->r = z[1];
    testing::internal::CaptureStdout();
    float tip[3];
    SOLID* s = outil_solide(number++, tip);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->facet_count, 0);
    EXPECT_NE(out.find("ERROR tool " + std::to_string(t->number)), std::string::npos) << out;
  }
}

TEST_F(OutilSolide, ToolColourFromTheTableOrTheHolderColour) {
  outil_couleur_vider();
  outil_couleur_ajouter(7);
  outil_couleur_ajouter(9);
  ui_colours.tool = 3;
  add(1, 1)->colour = 1;
  add(2, 1)->colour = 5;    // outside the table (an APT colour)
  add(3, 1)->colour = -1;
  EXPECT_EQ(outil_couleur(&m->tools, 0), 9u);
  EXPECT_EQ(outil_couleur(&m->tools, 1), 3u);
  EXPECT_EQ(outil_couleur(&m->tools, 2), 3u);
  EXPECT_EQ(outil_couleur(&m->tools, 7), 3u);
  float tip[3];
  SOLID* s = outil_solide(1, tip);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->colour, 9u);
  // Cutting facets take the tool colour, the shank the holder colour.
  bool tool = false, holder = false;
  for (int i = 0; i < s->facet_count; i++) {
    tool = tool || s->facets[i].colour == 9;
    holder = holder || s->facets[i].colour == 3;
  }
  EXPECT_TRUE(tool && holder);
  outil_couleur_vider();
  ui_colours_reset();
}

TEST_F(OutilSolide, HolderFromPairsAndFromAFile) {
  OUTIL* t = add(1, 1);
  OUTIL_PAIRS pairs;
  pairs.n = 2;
  pairs.d[0] = 40;
  pairs.h[0] = 10;
  pairs.d[1] = 30;
  pairs.h[1] = 50;
  outil_porte_profil(t, &pairs, t->l);
  ASSERT_NE(t->holder_solid, nullptr);
  EXPECT_GT(t->holder_solid->facet_count, 0);
  EXPECT_GT(t->holder_solid->cell_count, 0);
  EXPECT_FLOAT_EQ(t->holder_offset[2], 10);
  float tip[3];
  outil_solide(1, tip);
  EXPECT_FLOAT_EQ(tip[2], 90);                // l - h0
  // The pairs outline stays: no model file replaces it.
  std::strcpy(t->holder_name, "h.rev");
  ASSERT_TRUE(test_write_file(dir / "outils/h.rev", "0 5\n10 5\n10 25\n0 25\n"));
  float zero[3] = {0, 0, 0};
  outil_porte_charger(t, zero);
  EXPECT_FLOAT_EQ(t->holder_offset[2], 10);
  EXPECT_EQ(t->holder_profile_n, 6);
  // Built again from its name: the file in the tools directory. Its first
  // point gives the holder length and the solid moves down by it.
  outil_liberer_geom(t);
  ASSERT_NE(outil_get(&m->tools, 1), nullptr);
  ASSERT_NE(outil_porte_solide(1), nullptr);
  EXPECT_GT(outil_porte_solide(1)->facet_count, 0);
  EXPECT_FLOAT_EQ(t->holder_offset[2], 5);
  EXPECT_FLOAT_EQ(t->holder_profile[1], 0);   // y 5 shifted by -5
  float lo = 1e9f;
  for (int i = 0; i < t->holder_solid->point_count; i++) lo = std::fmin(lo, t->holder_solid->points[i][2]);
  EXPECT_FLOAT_EQ(lo, 0);
  EXPECT_FLOAT_EQ(t->holder_solid->bounds_min[2], 0);
  // A name that is no readable file (the default, or an explicit path that
  // does not exist) gives an empty holder solid.
  for (const char* name : {"Undefined", "C:\\nowhere\\x.stl"}) {
    outil_liberer_geom(t);
    std::strcpy(t->holder_name, name);
    testing::internal::CaptureStdout();
    ASSERT_NE(outil_get(&m->tools, 1), nullptr);
    testing::internal::GetCapturedStdout();
    ASSERT_NE(t->holder_solid, nullptr) << name;
    EXPECT_EQ(t->holder_solid->facet_count, 0) << name;
    EXPECT_EQ(t->holder_profile_n, 0) << name;
  }
}

}  // namespace
