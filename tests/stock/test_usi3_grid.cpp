// The cell grid of a solid rough: the cells of a model, clipped pieces,
// the outside marking, the stock it becomes at the first removal, and the
// models and allocations it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "base/msg.h"
#include "view/draw_area.h"
#include "view/ecran_view.h"
#include "geometry/elem_slot.h"
#include "geometry/model.h"
#include "geometry/solid.h"
#include "stock/usi3_grid.h"
#include "stock/usi3_grid_check.h"
#include "stock/usi_init.h"
#include "stock/usi_log.h"
#include "stock/usi_mat.h"
#include "stock/usi_move.h"
#include "stock/usi_stock.h"
#include "stock/usi_stock_create.h"
#include "tests/stock/usi_fixture.h"
#include "tests/support/box_solid.h"
#include "tests/support/stl_write.h"
#include "tests/support/tmpdir.h"
#include "ui/ui_main.h"
#include "ui/ui_message.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class Grid : public ::testing::Test {
 public:
  static Grid* self;
  std::vector<std::string> messages;
  TestTmpDir tmp;
  ELEMENT* e = nullptr;
  void SetUp() override {
    self = this;
    msg_language = 2;
    ui_message_set_status_bar([](const char* m) { self->messages.push_back(m); });
    draw_set_area(1200, 1000);
    usi_init();
    e = elem_slot(3);
    elem_free(e);
    elem_set_current(3);
  }
  void TearDown() override {
    usi3_alloc_fail_after = -1;
    elem_free(e);
    elem_set_current(0);
    usi_exit();
    draw_set_area(0, 0);
    ui_message_set_status_bar(nullptr);
    msg_language = 1;
  }
  // The model of slot 3 read from an STL file of these triangles.
  void load(const std::vector<TestTri>& tris, bool binary = true) {
    std::string path = tmp / (binary ? "m.stl" : "a.stl");
    ASSERT_TRUE(test_write_stl(path, tris, binary));
    model_open_stl(3, path.c_str(), binary ? 1 : 0);
    ASSERT_GT(e->solid.facet_count, 0);
  }
  void box(const float c[6]) {
    elem_free(e);
    e->kind = ELEM_BOX;
    test_box_solid(&e->solid, c);
  }
  // The top view at `scale` dexels per unit over x0..x1, y0..y1 with a
  // margin, lattice points half a dexel off the model's integer coordinates.
  void top(float scale, float x0, float y0, float x1, float y1, ECRAN* v, int dims[2]) {
    ui_view_preset(v, 1);
    v->scale = scale;
    v->off_x = (2.0f - x0) * scale + 0.5f;
    v->off_y = (y1 + 2.0f) * scale + 0.5f;
    v->off_z = 0;
    dims[0] = static_cast<int>((x1 - x0 + 4) * scale);
    dims[1] = static_cast<int>((y1 - y0 + 4) * scale);
  }
  USI3GRID* grid() { return usi3_grid_get(3); }
  BRUT3D* stock() { return usi_stock_get(3); }
};
Grid* Grid::self = nullptr;

TEST_F(Grid, CellsOfABoxAndTheirPieces) {
  // A cube of 200: 5 x 5 x 5 cells of 40 with 27 empty ones inside; a box
  // 120 x 60 x 30: 3 x 2 x 1 cells; and a model shorter than a cell on two
  // axes, one cell as long as the model there.
  struct Case {
    float c[6];
    int n[3];
    double size[3];
  } cases[] = {{{0, 0, 0, 200, 200, 200}, {5, 5, 5}, {40, 40, 40}},
               {{0, 0, -30, 120, 60, 0}, {3, 2, 1}, {40, 30, 30}},
               {{10, 20, 0, 30, 120, 5}, {1, 3, 1}, {20, 100.0 / 3, 5}}};
  for (const Case& k : cases) {
    box(k.c);
    ECRAN v;
    int dims[2];
    top(1, k.c[0], k.c[1], k.c[3], k.c[4], &v, dims);
    ASSERT_EQ(usi3_grid_build(3, &v, dims, 1), 0);
    USI3GRID* g = grid();
    EXPECT_EQ(g->state, 1);
    EXPECT_EQ(g->slot, 3);
    EXPECT_EQ(g->cell_count, size_t(k.n[0]) * k.n[1] * k.n[2]);
    for (int a = 0; a < 3; a++) {
      EXPECT_EQ(g->n[a], k.n[a]);
      EXPECT_NEAR(g->size[a], k.size[a], 1e-9);
    }
    // Every face piece is a rectangle clipped to its cell: the cells on the
    // border hold them, those inside are empty and inside.
    double area = 0;
    size_t bytes = g->cell_count * sizeof(USI3CELL);
    for (int iz = 0; iz < k.n[2]; iz++)
      for (int iy = 0; iy < k.n[1]; iy++)
        for (int ix = 0; ix < k.n[0]; ix++) {
          const USI3CELL& c = g->cells[(size_t(iz) * k.n[1] + iy) * k.n[0] + ix];
          bool border = ix == 0 || iy == 0 || iz == 0 || ix == k.n[0] - 1 || iy == k.n[1] - 1 ||
                        iz == k.n[2] - 1;
          EXPECT_EQ(c.facet_count > 0, border);
          EXPECT_EQ(c.material, 1);
          bytes += c.point_capacity * sizeof(USI3PNT) + c.facet_capacity * sizeof(USI3FCT) +
                   c.free.capacity * sizeof(int32_t);
          for (size_t f = 0; f < c.facet_count; f++) {
            const USI3FCT& t = c.facets[f];
            ASSERT_GE(t.vertices[3], 0);
            EXPECT_EQ(t.kind, USI_IDENT_STOCK);
            EXPECT_EQ(t.colour, 3);
            const USI3PNT* p = c.points;
            double u[3] = {p[t.vertices[1]].x - p[t.vertices[0]].x, p[t.vertices[1]].y - p[t.vertices[0]].y,
                           p[t.vertices[1]].z - p[t.vertices[0]].z};
            double w[3] = {p[t.vertices[3]].x - p[t.vertices[0]].x, p[t.vertices[3]].y - p[t.vertices[0]].y,
                           p[t.vertices[3]].z - p[t.vertices[0]].z};
            double cr[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
            area += std::sqrt(cr[0] * cr[0] + cr[1] * cr[1] + cr[2] * cr[2]);
          }
        }
    double dx = k.c[3] - k.c[0], dy = k.c[4] - k.c[1], dz = k.c[5] - k.c[2];
    EXPECT_NEAR(area, 2 * (dx * dy + dy * dz + dz * dx), 1e-6);
    EXPECT_EQ(g->bytes, bytes);
  }
}

TEST_F(Grid, EmptyCellsReachedOnlyDiagonallyStayInside) {
  // 3 x 3 x 3 cells by hand: facets everywhere but the centre and the
  // cell (0, 0, 1) on an edge. That one is reached along its rows; the
  // centre, open only diagonally to it, is not.
  USI3GRID* g = grid();
  usi3_grid_free(g);
  g->state = 1;
  g->n[0] = g->n[1] = g->n[2] = 3;
  g->cell_count = 27;
  g->cells = static_cast<USI3CELL*>(std::calloc(27, sizeof(USI3CELL)));
  const size_t centre = 13, edge = 9;
  for (size_t i = 0; i < 27; i++) {
    usi3_cell_init(&g->cells[i], nullptr, nullptr);
    if (i != centre && i != edge) g->cells[i].facet_count = 1;  // no array: never read here
  }
  usi3_grid_mark_outside(g);
  EXPECT_EQ(g->cells[edge].material, 0);
  EXPECT_EQ(g->cells[centre].material, 1);
  for (size_t i = 0; i < 27; i++) g->cells[i].facet_count = 0;
  usi3_grid_free(g);
}

TEST_F(Grid, ASliverUnderTheSnapLeavesNoFacetAndFreesItsPoints) {
  const float c[6] = {0, 0, 0, 10, 10, 10};
  box(c);
  ECRAN v;
  int dims[2];
  top(1, 0, 0, 10, 10, &v, dims);
  ASSERT_EQ(usi3_grid_build(3, &v, dims, 1), 0);
  USI3CELL* cell = &grid()->cells[0];
  size_t before = cell->facet_count, points = cell->point_count;
  USI3FCT t{};
  t.kind = USI_IDENT_STOCK;
  t.normal[2] = 1;
  const double p[3][3] = {{5, 5, 5}, {5.0004, 5, 5}, {5, 5.0004, 5}};
  const float n[3][3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  usi3_facet_clip_cell(grid(), cell, &t, 3, p, n);
  EXPECT_EQ(cell->facet_count, before);
  EXPECT_EQ(cell->point_count, points + 3);
  EXPECT_EQ(cell->free.count, 3u);
  // The free points are taken again before the array grows.
  const double q[3][3] = {{1, 1, 1}, {3, 1, 1}, {1, 3, 1}};
  usi3_facet_clip_cell(grid(), cell, &t, 3, q, n);
  EXPECT_EQ(cell->facet_count, before + 1);
  EXPECT_EQ(cell->point_count, points + 3);
  EXPECT_EQ(cell->free.count, 0u);
}

TEST_F(Grid, PiecesAreSnappedAsEveryMeshOfTheEngine) {
  // The grid's own snapping gives what usi_snap_point gives, values just off
  // the 0.001 grid and in binary just under it included.
  const float c[6] = {-10, -10, -10, 10, 10, 10};
  box(c);
  ECRAN v;
  int dims[2];
  top(1, -10, -10, 10, 10, &v, dims);
  ASSERT_EQ(usi3_grid_build(3, &v, dims, 1), 0);
  USI3CELL* cell = &grid()->cells[0];
  const double p[3][3] = {{0.043, 1.0019, -2.0015}, {3.003, -4.9999999999, 0.0005}, {-6.1234567, 8.7654321, 9.999}};
  const float n[3][3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  USI3FCT t{};
  t.normal[2] = 1;
  size_t first = cell->point_count - cell->free.count;
  ASSERT_EQ(cell->free.count, 0u);
  usi3_facet_clip_cell(grid(), cell, &t, 3, p, n);
  ASSERT_EQ(cell->point_count, first + 3);
  for (int k = 0; k < 3; k++) {
    double q[3] = {p[k][0], p[k][1], p[k][2]};
    usi_snap_point(q);
    const USI3PNT& got = cell->points[first + k];
    EXPECT_EQ(got.x, q[0]) << k;
    EXPECT_EQ(got.y, q[1]) << k;
    EXPECT_EQ(got.z, q[2]) << k;
  }
}

TEST_F(Grid, BentQuadrilateralsAreSplitAndDegenerateOnesDropAVertex) {
  const float c[6] = {0, 0, 0, 10, 10, 10};
  box(c);
  ECRAN v;
  int dims[2];
  top(1, 0, 0, 10, 10, &v, dims);
  ASSERT_EQ(usi3_grid_build(3, &v, dims, 1), 0);
  USI3CELL* cell = &grid()->cells[0];
  size_t before = cell->facet_count;
  const float n[3] = {0, 0, 1};
  auto quad = [&](const double (*p)[3]) {
    USI3FCT t{};
    t.normal[2] = 1;
    for (int k = 0; k < 4; k++) t.vertices[k] = usi3_pnt_alloc(grid(), cell, p[k], n, 0);
    usi3_facet_create(grid(), cell, &t);
  };
  const double bent[4][3] = {{1, 1, 1}, {3, 1, 1}, {3, 3, 2}, {1, 3, 1}};
  quad(bent);
  ASSERT_EQ(cell->facet_count, before + 2);
  EXPECT_EQ(cell->facets[before].vertices[3], -1);
  EXPECT_EQ(cell->facets[before + 1].vertices[3], -1);
  // Vertex 0 on vertex 1: the triangle of the three others.
  const double twice[4][3] = {{1, 1, 1}, {1, 1, 1}, {3, 1, 1}, {1, 3, 1}};
  quad(twice);
  ASSERT_EQ(cell->facet_count, before + 3);
  EXPECT_EQ(cell->facets[before + 2].vertices[3], -1);
}

TEST_F(Grid, RoughsOfACylinderAndABoxHoldTheirVolume) {
  // At 0.1 mm, through the STL reader, within 0.1 % of the exact solids.
  struct Case {
    const char* what;
    std::vector<TestTri> tris;
    double volume;
    float x0, y0, x1, y1;
  };
  const int sides = 720;
  const double r = 20, h = 30;
  const double cyl = sides / 2.0 * r * r * std::sin(2 * kPi / sides) * h;
  const double b[6] = {-12.37, 3.11, -7.5, 61.03, 48.77, 4.25};
  std::vector<Case> cases = {
      {"cylinder", test_cylinder(10, 5, r, -h, 0, sides), cyl, -10, -15, 30, 25},
      {"box", test_box_tris(b), (b[3] - b[0]) * (b[4] - b[1]) * (b[5] - b[2]), -12.37f, 3.11f, 61.03f, 48.77f}};
  for (const Case& k : cases) {
    load(k.tris);
    ECRAN v;
    int dims[2];
    top(10, k.x0, k.y0, k.x1, k.y1, &v, dims);
    ASSERT_EQ(usi3_grid_build(3, &v, dims, 1), 0) << k.what;
    EXPECT_EQ(stock()->state, 0) << k.what;
    EXPECT_EQ(usi_screen_has_stock(3, nullptr), ELEM_STL_BINARY) << k.what;
    ASSERT_EQ(usi3_grid_to_stock(nullptr, e), 0) << k.what;
    double got = usi_stock_volume(stock());
    EXPECT_NEAR(got, k.volume, k.volume * 1e-3) << k.what;
    // The same model filled straight: the same material but for the grid's
    // snapping of the points to 0.001.
    ASSERT_EQ(usi_stock_create(nullptr, 3, &v, dims, 1, 1), 0);
    EXPECT_EQ(grid()->state, 0) << "a stock built from the model replaces the grid";
    EXPECT_NEAR(usi_stock_volume(stock()), got, k.volume * 1e-4) << k.what;
  }
}

TEST_F(Grid, TheFirstRemovalTurnsTheGridIntoMaterial) {
  OUTILIB lib;
  outil_lib_init(&lib);
  float keep = usi_tol;
  usi_tol = 0.01f;
  usi_alert_holder = 0;
  usifx::add_tool(&lib, 1, 1, 10, 0, 30, 60);
  const double b[6] = {0, 0, -20, 100, 60, 0};
  load(test_box_tris(b));
  ECRAN v;
  int dims[2];
  top(10, 0, 0, 100, 60, &v, dims);
  ASSERT_EQ(usi3_grid_build(3, &v, dims, 1), 0);
  float pos[9] = {30, 30, 10, 0, 0, 1, 1, 0, 0};
  const float t[9] = {30, 30, -3, 0, 0, 1, 1, 0, 0};
  USI_MOVE mv = usifx::move_to(3, &lib, 1, 1, t, usi_ident(1, 7));
  float travel = 0;
  int refresh = 0;
  ASSERT_EQ(usi_move_do(&mv, pos, nullptr, nullptr, 0, &travel, &refresh), 1);
  EXPECT_EQ(stock()->state, 1);
  EXPECT_EQ(grid()->ident, usi_ident(1, 7));
  EXPECT_EQ(grid()->state, USI3_GRID_BUILT) << "the grid stays";
  EXPECT_NEAR(usi_move_volume, 3 * kPi * 25, 3 * kPi * 25 * 0.01);
  EXPECT_NEAR(usi_stock_volume(stock()), 120000 - usi_move_volume, 1.0);
  usi_tol = keep;
  outil_lib_vider(&lib);
}

TEST_F(Grid, AStockOfTheConfigurationLinesRemovesMaterial) {
  // Formerly the lines gave an empty tile grid, so a machining run after
  // loading a configuration removed nothing and said so as a success.
  OUTILIB lib;
  outil_lib_init(&lib);
  usi_alert_holder = 0;
  usifx::add_tool(&lib, 1, 1, 10, 0, 30, 60);
  const double b[6] = {0, 0, -20, 100, 60, 0};
  load(test_box_tris(b));
  ECRAN v;
  int dims[2];
  top(10, 0, 0, 100, 60, &v, dims);
  char line[200];
  std::snprintf(line, sizeof line, "USINECRANS= 3 %f", v.scale);
  usi_settings_read_line(line);
  std::snprintf(line, sizeof line, "USINECRANT= 3 %f %f %f", v.off_x, v.off_y, v.off_z);
  usi_settings_read_line(line);
  const char* rows[3] = {"USINECRANX=", "USINECRANY=", "USINECRANZ="};
  for (int r = 0; r < 3; r++) {
    std::snprintf(line, sizeof line, "%s 3 %f %f %f", rows[r], v.rot[3 * r], v.rot[3 * r + 1], v.rot[3 * r + 2]);
    usi_settings_read_line(line);
  }
  std::snprintf(line, sizeof line, "USINEDIM= 3 %d %d", dims[0], dims[1]);
  usi_settings_read_line(line);
  usi_settings_read_line("USINESCL= 3 1 ");
  usi_settings_read_line("USINEBRUT= 3 ");
  ASSERT_EQ(stock()->state, 1);
  EXPECT_EQ(usi_stock_volume(stock()), 0.0) << "no material until the machining runs";
  EXPECT_EQ(grid()->state, USI3_GRID_PENDING);
  float pos[9] = {30, 30, 10, 0, 0, 1, 1, 0, 0};
  const float t[9] = {30, 30, -3, 0, 0, 1, 1, 0, 0};
  USI_MOVE mv = usifx::move_to(3, &lib, 1, 1, t, 0);
  float travel = 0;
  int refresh = 0;
  ASSERT_EQ(usi_move_do(&mv, pos, nullptr, nullptr, 0, &travel, &refresh), 1);
  EXPECT_GT(usi_move_volume, 200.0);
  EXPECT_NEAR(usi_stock_volume(stock()), 120000 - usi_move_volume, 1.0);
  outil_lib_vider(&lib);
}

TEST_F(Grid, ModelsThatCannotBeFilledAreRefused) {
  const double b[6] = {0, 0, -20, 100, 60, 0};
  std::vector<TestTri> open = test_box_tris(b);
  open.pop_back();
  // The STL reader already drops facets with non-finite points, so these
  // are poked into the loaded solid: the check guards solids made otherwise.
  std::vector<TestTri> whole = test_box_tris(b);
  // Both sides of a square: closed, but no thickness.
  std::vector<TestTri> flat;
  const double s0[3] = {0, 0, 0}, s1[3] = {100, 0, 0}, s2[3] = {100, 60, 0}, s3[3] = {0, 60, 0};
  test_quad(flat, s0, s1, s2, s3);
  test_quad(flat, s0, s3, s2, s1);
  struct Case {
    const char* what;
    std::vector<TestTri> tris;
    const char* message;
    int poke_facet;  // -1: the solid as read; else its first point gets `poke`
    float poke;
  } cases[] = {{"one triangle missing", open, " ERROR model refused : 3 open edges, the solid is not closed", -1, 0},
               {"not a number", whole, " ERROR model refused : a point of facet %d is not a finite number", 3,
                std::nanf("")},
               {"infinite", whole, " ERROR model refused : a point of facet %d is not a finite number", 0, INFINITY},
               // Beyond what the 0.001 grid's 64-bit keys can hold.
               {"far", whole, " ERROR model refused : a point of facet %d lies beyond 1e12 mm", 5, 1e16f},
               {"far below", whole, " ERROR model refused : a point of facet %d lies beyond 1e12 mm", 0, -2e12f},
               {"flat", flat, " ERROR model refused : no facet or no thickness", -1, 0}};
  ECRAN v;
  int dims[2];
  top(10, 0, 0, 100, 60, &v, dims);
  for (const Case& k : cases) {
    load(k.tris);
    std::string expected = k.message;
    if (k.poke_facet >= 0) {
      uint32_t p = e->solid.facets[k.poke_facet].points[0];
      e->solid.points[p][2] = k.poke;
      // The first facet that holds the point is the one named.
      int first = 0;
      for (; first < e->solid.facet_count; first++) {
        const FACETTE& f = e->solid.facets[first];
        if (std::find(f.points, f.points + f.count, p) != f.points + f.count) break;
      }
      char text[200];
      std::snprintf(text, sizeof text, k.message, first);
      expected = text;
    }
    // A stock built before stays as it was.
    ASSERT_EQ(usi_stock_create(nullptr, 3, &v, dims, 1, 0), 0);
    messages.clear();
    EXPECT_EQ(usi3_grid_build(3, &v, dims, 1), 1) << k.what;
    EXPECT_EQ(grid()->state, 0) << k.what;
    EXPECT_EQ(stock()->state, 1) << k.what;
    ASSERT_FALSE(messages.empty()) << k.what;
    EXPECT_EQ(messages.back(), expected) << k.what;
  }
  // The check itself: a closed model passes, with its box.
  load(test_box_tris(b));
  USI3_MODEL_CHECK chk;
  EXPECT_EQ(usi3_model_check(e, &chk), USI3_MODEL_OK);
  EXPECT_EQ(chk.facets, 12u);
  EXPECT_EQ(chk.open_edges, 0u);
  EXPECT_FLOAT_EQ(static_cast<float>(chk.max[0]), 100.0f);
}

TEST_F(Grid, AModelTooLargeForItsCellsIsRefused) {
  // 100 m on every side would be 2001^3 cells.
  const float c[6] = {0, 0, 0, 100000, 100000, 100000};
  box(c);
  ECRAN v;
  ui_view_preset(&v, 1);
  v.scale = 0.001f;
  const int dims[2] = {200, 200};
  messages.clear();
  EXPECT_EQ(usi3_grid_build(3, &v, dims, 1), 1);
  EXPECT_EQ(grid()->state, 0);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), msg_text(19, 2));
}

TEST_F(Grid, AllocationFailures) {
  const float c[6] = {0, 0, 0, 120, 60, 30};
  box(c);
  ECRAN v;
  int dims[2];
  top(1, 0, 0, 120, 60, &v, dims);
  // The cell array: nothing built, 19.2.
  usi3_alloc_fail_after = 0;
  messages.clear();
  EXPECT_EQ(usi3_grid_build(3, &v, dims, 1), 1);
  EXPECT_EQ(grid()->state, 0);
  EXPECT_EQ(grid()->cells, nullptr);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), msg_text(19, 2));

  ASSERT_EQ(usi3_grid_build(3, &v, dims, 1), 0);
  USI3CELL* cell = &grid()->cells[0];
  const float n[3][3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  USI3FCT t{};
  t.normal[2] = 1;
  // Fill the facet array to its capacity, then fail its growth: the facet
  // is lost with 19.5, the cell's facets stay usable and the next one fits.
  const double q[3][3] = {{1, 1, 1}, {3, 1, 1}, {1, 3, 1}};
  while (cell->facet_count < cell->facet_capacity) usi3_facet_clip_cell(grid(), cell, &t, 3, q, n);
  size_t full = cell->facet_count, points = cell->point_count;
  // Three points (the array has room or grows), then the facet array.
  usi3_alloc_fail_after = cell->point_count + 3 <= cell->point_capacity ? 0 : 1;
  messages.clear();
  usi3_facet_clip_cell(grid(), cell, &t, 3, q, n);
  EXPECT_EQ(usi3_alloc_fail_after, -1) << "the failure came";
  EXPECT_EQ(cell->facet_count, full);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front(), msg_text(19, 5));
  EXPECT_EQ(cell->free.count, 3u) << "the lost facet's points are free again";
  EXPECT_EQ(cell->point_count, points + 3);
  EXPECT_EQ(cell->facets[full - 1].vertices[3], -1);
  usi3_facet_clip_cell(grid(), cell, &t, 3, q, n);
  EXPECT_EQ(cell->facet_count, full + 1);

  // The free-point list: emptied with 19.6, the point only lost for reuse.
  USI3CELL own;
  usi3_cell_init(&own, nullptr, nullptr);
  for (int k = 0; k <= USI3_FREE_STEP; k++) usi3_pnt_alloc(nullptr, &own, q[0], n[0], 0);
  for (int k = 0; k < USI3_FREE_STEP; k++) usi3_pnt_release(nullptr, &own, k);
  ASSERT_EQ(own.free.count, own.free.capacity);
  usi3_alloc_fail_after = 0;
  messages.clear();
  usi3_pnt_release(nullptr, &own, USI3_FREE_STEP);
  EXPECT_EQ(own.free.count, 0u);
  EXPECT_EQ(own.free.capacity, 0u);
  EXPECT_EQ(own.free.index, nullptr);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), msg_text(19, 6));
  EXPECT_EQ(usi3_pnt_alloc(nullptr, &own, q[0], n[0], 0), USI3_FREE_STEP + 1) << "a new point";
  usi3_cell_free(nullptr, &own);
}

TEST_F(Grid, ACellOfManyPiecesTakesItsPointsInOneArrayOnAHugePageBoundary) {
  // One cell of 48,000 triangles: its 144,000 points are reserved at once on
  // a 2 MB boundary. When that reservation fails the array grows step by
  // step instead, to the very same pieces.
  load(test_cylinder(20, 20, 20, 0, 30, 12000));
  ECRAN v;
  int dims[2];
  top(1, 0, 0, 40, 40, &v, dims);
  auto build = [&](long fail_after) {
    usi3_alloc_fail_after = fail_after;
    EXPECT_EQ(usi3_grid_build(3, &v, dims, 1), 0);
    EXPECT_EQ(usi3_alloc_fail_after, -1) << "the failure came";
    usi3_alloc_fail_after = -1;
  };
  build(-1);
  ASSERT_EQ(grid()->cell_count, 1u);
  const USI3CELL* c = &grid()->cells[0];
  EXPECT_EQ(c->point_capacity, 144000u) << "reserved once, never grown";
  EXPECT_EQ(reinterpret_cast<uintptr_t>(c->points) % (uintptr_t(2) << 20), 0u);
  ASSERT_GT(c->facet_count, 40000u);
  std::vector<USI3FCT> facets(c->facets, c->facets + c->facet_count);
  std::vector<double> points;
  for (size_t i = 0; i < c->point_count; i++)
    points.insert(points.end(), {c->points[i].x, c->points[i].y, c->points[i].z});
  // The cell array, the facet array, then the points' reservation fails.
  build(2);
  c = &grid()->cells[0];
  EXPECT_NE(c->point_capacity, 144000u) << "grown step by step";
  ASSERT_EQ(c->facet_count, facets.size());
  ASSERT_EQ(c->point_count * 3, points.size());
  size_t differ = 0;
  for (size_t i = 0; i < facets.size(); i++) {
    const USI3FCT& a = facets[i];
    const USI3FCT& b = c->facets[i];
    for (int k = 0; k < 4; k++) differ += a.vertices[k] != b.vertices[k];
    for (int k = 0; k < 3; k++) differ += a.normal[k] != b.normal[k] || a.centre[k] != b.centre[k];
    differ += a.radius != b.radius;
  }
  for (size_t i = 0; i < c->point_count; i++)
    differ += c->points[i].x != points[3 * i] || c->points[i].y != points[3 * i + 1] ||
              c->points[i].z != points[3 * i + 2];
  EXPECT_EQ(differ, 0u);
}

TEST_F(Grid, TheRoomCountedDuringTheCheckIsTheRoomOfASecondCount) {
  // Each cell's room is counted in the check's pass, on the grid of the
  // solid's box; a solid whose box is not its facets' (moved here by hand)
  // has them counted again. Both give the same arrays and the same pieces.
  load(test_cylinder(40, 40, 35, 0, 70, 600));
  ECRAN v;
  int dims[2];
  top(1, 0, 0, 80, 80, &v, dims);
  auto cells = [&]() {
    std::vector<size_t> out{grid()->bytes};
    for (size_t i = 0; i < grid()->cell_count; i++) {
      const USI3CELL& c = grid()->cells[i];
      out.insert(out.end(), {c.point_capacity, c.facet_capacity, c.point_count, c.facet_count});
    }
    return out;
  };
  ASSERT_EQ(usi3_grid_build(3, &v, dims, 1), 0);
  std::vector<size_t> once = cells();
  ASSERT_EQ(grid()->cell_count, 8u);
  size_t reserved = 0;
  for (size_t i = 0; i < grid()->cell_count; i++)
    reserved += grid()->cells[i].facet_capacity > USI3_FCT_STEP;
  EXPECT_EQ(reserved, 8u) << "every cell's arrays reserved from the count";
  e->solid.bounds_max[0] += 1.0f;
  ASSERT_EQ(usi3_grid_build(3, &v, dims, 1), 0);
  EXPECT_EQ(cells(), once);
}

TEST_F(Grid, ArraysReservedInTheArenaGrowOutOfItWholeOrStayWhenTheyCannot) {
  // One cell of 48,000 triangles: its points and facets lie in the grid's
  // arena. Growing past that room moves an array out of it with every piece
  // kept; a growth that fails (19.5) leaves the facets where they were.
  load(test_cylinder(20, 20, 20, 0, 30, 12000));
  ECRAN v;
  int dims[2];
  top(1, 0, 0, 40, 40, &v, dims);
  const float n[3][3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  const double q[3][3] = {{1, 1, 1}, {3, 1, 1}, {1, 3, 1}};
  USI3FCT t{};
  t.normal[2] = 1;
  for (bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "the facets' growth fails" : "both arrays grow");
    ASSERT_EQ(usi3_grid_build(3, &v, dims, 1), 0);
    USI3GRID* g = grid();
    ASSERT_NE(g->arena, nullptr);
    USI3CELL* c = &g->cells[0];
    auto in_arena = [g](const void* p) {
      auto* b = static_cast<const unsigned char*>(p);
      return b >= g->arena && b < g->arena + g->arena_bytes;
    };
    ASSERT_TRUE(in_arena(c->points));
    ASSERT_TRUE(in_arena(c->facets));
    std::vector<USI3FCT> facets(c->facets, c->facets + c->facet_count);
    std::vector<double> points;
    for (size_t i = 0; i < c->point_count; i++)
      points.insert(points.end(), {c->points[i].x, c->points[i].z});
    // Up to a full facet array; then the points grow (out of the arena) and,
    // with the next facet, the facet array.
    while (c->facet_count < c->facet_capacity) usi3_facet_clip_cell(g, c, &t, 3, q, n);
    size_t full = c->facet_count;
    const USI3FCT* arena_facets = c->facets;
    while (c->free.count) usi3_pnt_alloc(g, c, q[0], n[0], 1);
    while (c->point_count < c->point_capacity) usi3_pnt_alloc(g, c, q[0], n[0], 1);
    messages.clear();
    usi3_alloc_fail_after = fail ? 1 : -1;
    usi3_facet_clip_cell(g, c, &t, 3, q, n);
    EXPECT_FALSE(in_arena(c->points));
    if (fail) {
      EXPECT_EQ(usi3_alloc_fail_after, -1) << "the failure came";
      EXPECT_EQ(c->facets, arena_facets);
      EXPECT_EQ(c->facet_count, full);
      ASSERT_FALSE(messages.empty());
      EXPECT_EQ(messages.front(), msg_text(19, 5));
      usi3_facet_clip_cell(g, c, &t, 3, q, n);
    }
    EXPECT_FALSE(in_arena(c->facets));
    EXPECT_EQ(c->facet_count, full + 1);
    size_t differ = 0;
    for (size_t i = 0; i < facets.size(); i++) {
      for (int k = 0; k < 4; k++) differ += facets[i].vertices[k] != c->facets[i].vertices[k];
      differ += facets[i].radius != c->facets[i].radius;
    }
    for (size_t i = 0; i < points.size() / 2; i++)
      differ += c->points[i].x != points[2 * i] || c->points[i].z != points[2 * i + 1];
    EXPECT_EQ(differ, 0u);
    usi3_grid_free(g);
    EXPECT_EQ(g->arena, nullptr);
  }
}

TEST_F(Grid, APointArrayThatCannotGrowEndsTheProgram) {
  const float c[6] = {0, 0, 0, 10, 10, 10};
  box(c);
  ECRAN v;
  int dims[2];
  top(1, 0, 0, 10, 10, &v, dims);
  ASSERT_EQ(usi3_grid_build(3, &v, dims, 1), 0);
  USI3CELL* cell = &grid()->cells[0];
  const double p[3] = {1, 1, 1};
  const float n[3] = {0, 0, 1};
  while (cell->free.count) usi3_pnt_alloc(grid(), cell, p, n, 1);
  while (cell->point_count < cell->point_capacity) usi3_pnt_alloc(grid(), cell, p, n, 1);
  EXPECT_EXIT(
      {
        usi3_alloc_fail_after = 0;
        usi3_pnt_alloc(grid(), cell, p, n, 1);
      },
      ::testing::ExitedWithCode(1), "");
}

}  // namespace
