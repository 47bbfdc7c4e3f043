// Larger IGES files written the way CAD systems write them: trimmed
// B-spline faces with holes, surfaces of revolution trimmed by model-space
// curves, inch and millimetre units, groups, subfigures and matrices, LF,
// CR LF and no line ends. Each is read, translated and facetted through the
// element load path and checked against its exact face count, area and box.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/main_settings.h"
#include "geometry/elem_slot.h"
#include "geometry/iges_option.h"
#include "geometry/iges_read.h"
#include "geometry/model.h"
#include "tests/geometry/iges_make.h"

namespace {

using namespace iges_make;

constexpr double kPi = 3.14159265358979323846;

struct Expect {
  int faces;
  double area;  // 0: not known
  double min[3], max[3];
};

struct Shape {
  File file;
  Expect expect;
};

int lines_curve(File& f, const std::vector<std::array<double, 3>>& pts) {
  std::vector<int> m;
  for (size_t i = 0; i + 1 < pts.size(); i++)
    m.push_back(f.line(pts[i][0], pts[i][1], pts[i][2], pts[i + 1][0], pts[i + 1][1], pts[i + 1][2], 1));
  return f.group(102, m, 0, 1);
}

// Six 10 x 10 bicubic patches, four of them with a hole of radius 2; each
// boundary given both in the parameter plane and in the model.
Shape trimmed_splines() {
  Shape s;
  File& f = s.file;
  f.start = {"Trimmed spline faces of a fixture plate", "exported by korvel test generator"};
  double area = 0;
  for (int k = 0; k < 6; k++) {
    double x0 = 12.0 * (k % 3), y0 = 12.0 * (k / 3), z = k;
    int surf = flat_patch(f, 6, x0, y0, 10, 10, z);
    int uv = rect_curve(f, 0, 0, 1, 1);
    int model = lines_curve(f, {{{x0, y0, z}}, {{x0 + 10, y0, z}}, {{x0 + 10, y0 + 10, z}}, {{x0, y0 + 10, z}}, {{x0, y0, z}}});
    int outer = on_surface(f, surf, uv, model);
    std::vector<int> holes;
    area += 100;
    if (k < 4) {
      int c = circle_curve(f, 0.5, 0.5, 0.2);
      int mc = circle_curve(f, x0 + 5, y0 + 5, 2, z);
      holes.push_back(on_surface(f, surf, c, mc));
      area -= kPi * 4;
    }
    trimmed(f, surf, outer, holes);
  }
  s.expect = {6, area, {0, 0, 0}, {34, 22, 5}};
  return s;
}

// Inch units: a cylinder (radius 2, height 3) with a hemisphere on top as
// bare surfaces of revolution, and a quarter of a cylinder of radius 3 cut
// out of a half by curves given in the model only.
Shape revolutions() {
  Shape s;
  File& f = s.file;
  f.units(1);
  int axis = f.line(0, 0, 0, 0, 0, 1, 1);
  int gen = f.line(2, 0, 0, 2, 0, 3, 1);
  f.add(120, std::to_string(axis) + "," + std::to_string(gen) + ",0.,6.283185307179586");
  int m = f.matrix({1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 3});
  int arc = f.add(100, "0.,0.,0.,2.,0.,0.,2.", 0, 1, m);
  f.add(120, std::to_string(axis) + "," + std::to_string(arc) + ",0.,6.283185307179586");
  int gen3 = f.line(3, 0, 0, 3, 0, 3, 1);
  int half = f.add(120, std::to_string(axis) + "," + std::to_string(gen3) + ",0.,3.141592653589793", 0, 1);
  double h = kPi / 2;
  int lower = f.add(100, "0.5,0.,0.,3.,0.,0.,3.", 0, 1);
  int up = f.line(0, 3, 0.5, 0, 3, 2.5, 1);
  int m2 = f.matrix({-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0});
  // The upper arc runs back from angle pi/2 to 0: the reversed arc of a
  // mirror matrix (x and z turned) put at z = 2.5.
  int upper = f.add(100, "-2.5,0.,0.,0.,3.,-3.,0.", 0, 1, m2);
  int down = f.line(3, 0, 2.5, 3, 0, 0.5, 1);
  int loop = f.group(102, {lower, up, upper, down}, 0, 1);
  int outer = on_surface(f, half, 0, loop);
  trimmed(f, half, outer, {});
  (void)h;
  s.expect = {3, 2 * kPi * 2 * 3 + 2 * kPi * 4 + 3 * (kPi / 2) * 2, {-2, -2, 0}, {3, 3, 5}};
  return s;
}

// Millimetre units: a group of four plate faces (two turned upright by
// matrices) and a subfigure of one face placed twice.
Shape grouped() {
  Shape s;
  File& f = s.file;
  std::vector<int> faces;
  int up = f.matrix({1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0});  // y into z
  for (int k = 0; k < 4; k++) {
    int surf = flat_patch(f, 4, 20.0 * k, 0, 20, 10, 0);
    if (k >= 2) f.entries[(size_t)(surf - 1) / 2].matrix = up;
    int uv = rect_curve(f, 0.1, 0.1, 0.9, 0.9);
    int outer = on_surface(f, surf, uv, 0);
    faces.push_back(trimmed(f, surf, outer, {}));
    f.entries.back().sub = 1;
  }
  f.group(402, faces, 7);
  int surf = flat_patch(f, 4, 0, 0, 5, 5, 0);
  int uv = rect_curve(f, 0, 0, 1, 1);
  int outer = on_surface(f, surf, uv, 0);
  int face = trimmed(f, surf, outer, {});
  f.entries.back().sub = 1;
  int def = f.add(308, "0," + h("PAD") + ",1," + std::to_string(face), 0, 1);
  int m1 = f.matrix({1, 0, 0, 0, 0, 1, 0, 30, 0, 0, 1, 20});
  int m2 = f.matrix({1, 0, 0, 70, 0, 1, 0, 30, 0, 0, 1, 20});
  f.add(408, std::to_string(def) + ",0.,0.,0.,1.", 0, 0, m1);
  f.add(408, std::to_string(def) + ",0.,0.,0.,1.", 0, 0, m2);
  double a = 4 * 200 * 0.64 + 2 * 25;
  s.expect = {6, a, {0, 0, 0}, {78, 35, 20}};
  return s;
}

struct Files : ::testing::Test {
  ELEMENT* e = nullptr;
  void SetUp() override {
    main_tolerance[1] = 0.01f;
    iges_set_depend(1);
    e = elem_slot(2);
    elem_free(e);
  }
  void TearDown() override { elem_free(e); }

  std::string write(const std::string& name, const std::string& text) {
    std::string path = testing::TempDir() + name;
    std::FILE* fp = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), fp);
    std::fclose(fp);
    return path;
  }

  void check(const Expect& x, const char* what) {
    int faces = 0;
    for (int i = 0; i < e->entity_count; i++) faces += e->entities[i].kind == ENT_FACE;
    EXPECT_EQ(faces, x.faces) << what;
    const SOLID& s = e->solid;
    ASSERT_GT(s.facet_count, 0) << what;
    double area = 0, lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
    for (int i = 0; i < s.facet_count; i++) {
      const FACETTE& fc = s.facets[i];
      const float* p0 = s.points[fc.points[0]];
      for (int v = 1; v + 1 < fc.count; v++) {
        const float* p1 = s.points[fc.points[v]];
        const float* p2 = s.points[fc.points[v + 1]];
        double a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
        double b[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
        double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        area += 0.5 * std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
      }
      for (int v = 0; v < fc.count; v++)
        for (int k = 0; k < 3; k++) {
          lo[k] = std::min(lo[k], (double)s.points[fc.points[v]][k]);
          hi[k] = std::max(hi[k], (double)s.points[fc.points[v]][k]);
        }
    }
    if (x.area > 0) {
      EXPECT_NEAR(area, x.area, 0.005 * x.area) << what;
    }
    double diag = 0;
    for (int k = 0; k < 3; k++) diag += (x.max[k] - x.min[k]) * (x.max[k] - x.min[k]);
    diag = std::sqrt(diag);
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(lo[k], x.min[k], 1e-3 * diag) << what << " axis " << k;
      EXPECT_NEAR(hi[k], x.max[k], 1e-3 * diag) << what << " axis " << k;
    }
  }

  // Read through a configuration's model line, facetted by its SOLID= line.
  void load(const std::string& path) {
    float scratch[6] = {0, 0, 0, 0, 0, 0};
    char name[ELEM_NAME_SIZE] = "";
    std::string line = "IGES= 2 " + path;
    testing::internal::CaptureStdout();
    model_session_read(line.c_str(), scratch, name);
    model_session_read("SOLID= 2", scratch, name);
    testing::internal::GetCapturedStdout();
  }
};

TEST_F(Files, TrimmedSplineFacesWithHolesLF) {
  Shape s = trimmed_splines();
  load(write("trimmed_lf.igs", s.file.text("\n")));
  EXPECT_EQ(iges_delims.record_length, 81);
  check(s.expect, "trimmed LF");
}

TEST_F(Files, SurfacesOfRevolutionInInchesCRLF) {
  Shape s = revolutions();
  main_tolerance[1] = 0.002f;  // inches: 0.05 mm
  load(write("revolution_crlf.igs", s.file.text("\r\n")));
  EXPECT_EQ(iges_delims.record_length, 82);
  check(s.expect, "revolution CRLF");
  // The quarter's boundary was sampled onto its surface: four polylines.
  ASSERT_EQ(e->entity_count, 3);
  auto* quarter = (const ENT_FACE_BODY*)e->entities[2].body;
  EXPECT_EQ(quarter->trim_kind, ENT_FACE);
  ASSERT_EQ(quarter->loop_count, 1);
  ASSERT_EQ(quarter->loops[0].edge_count, 4);
  for (int k = 0; k < 4; k++) EXPECT_EQ(quarter->loops[0].edges[k].curve_kind, ENT_POLYLINE);
}

TEST_F(Files, MillimetreGroupsAndSubfiguresWithoutLineEnds) {
  Shape s = grouped();
  load(write("grouped_none.igs", s.file.text("")));
  EXPECT_EQ(iges_delims.record_length, 80);
  check(s.expect, "grouped none");
}

TEST_F(Files, EveryLineEndGivesTheSameSolid) {
  Shape s = trimmed_splines();
  int facets[3];
  const char* eols[3] = {"\n", "\r\n", ""};
  for (int i = 0; i < 3; i++) {
    load(write("same.igs", s.file.text(eols[i])));
    check(s.expect, eols[i]);
    facets[i] = e->solid.facet_count;
  }
  EXPECT_EQ(facets[0], facets[1]);
  EXPECT_EQ(facets[0], facets[2]);
}

}  // namespace

namespace {

// The demo's fixture plate: the top with two holes, the boss, four sides.
TEST_F(Files, DemoFixturePlate) {
  load(std::string(KORVEL_SOURCE_DIR) + "/data/demo/model/demo_fixture.igs");
  ASSERT_EQ(e->kind, ELEM_IGES);
  ASSERT_EQ(e->entity_count, 6);
  EXPECT_EQ(((const ENT_FACE_BODY*)e->entities[0].body)->loop_count, 3);
  double top = 120 * 80 - 2 * kPi * 64, boss = 2 * kPi * 10 * 15, sides = 2 * (120 + 80) * 20;
  check({6, top + boss + sides, {0, 0, 0}, {120, 80, 35}}, "demo fixture");
}

}  // namespace

namespace {

// The model command: read, the layer choice taken as offered (every layer
// shown), facetted; a file that cannot be read leaves the slot free.
TEST_F(Files, ModelCommandLoadsIntoTheSlot) {
  Shape s = grouped();
  std::string path = write("command.igs", s.file.text("\n"));
  testing::internal::CaptureStdout();
  model_open_iges(2, path.c_str());
  std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(e->kind, ELEM_IGES);
  check(s.expect, "model command");
  EXPECT_NE(said.find(" Number of facets"), std::string::npos);
  testing::internal::CaptureStdout();
  model_open_iges(2, (path + ".none").c_str());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(e->kind, ELEM_FREE);
  EXPECT_EQ(e->solid.facet_count, 0);
}

}  // namespace
