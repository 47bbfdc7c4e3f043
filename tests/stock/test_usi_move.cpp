// The move step: interval subtraction, removed volumes against the analytic
// ones, chip volume conservation, the tile range of spheres, classes and
// alerts with the alert log.
#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/ecran_options.h"
#include "base/scene_hooks.h"
#include "stock/usi_log.h"
#include "stock/usi_move.h"
#include "stock/usi_remove.h"
#include "tests/stock/usi_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- one pixel's lists

class ListSubtract : public ::testing::Test {
 protected:
  BRUT3D s{};  // one tile; its pixel (0, 0) is cut
  void SetUp() override {
    ui_message_set_status_bar([](const char*) {});
    usi_stock_reset(&s);
    ASSERT_EQ(usi_stock_alloc_blocs(&s, 1), 0);
  }
  void TearDown() override { usi_stock_free(&s); }
  static std::vector<RECORD> make(std::initializer_list<float> depths, uint8_t shade = 0) {
    std::vector<RECORD> out;
    for (float d : depths) out.push_back({d, 7, -1, 12, shade});
    return out;
  }
  std::vector<float> list() const {
    std::vector<RECORD> got;
    usi_px_list(&s, &s.tiles[0], 0, 0, got);
    std::vector<float> out;
    for (const RECORD& r : got) out.push_back(r.depth);
    return out;
  }
};

TEST_F(ListSubtract, CaseTable) {
  struct Case {
    const char* what;
    std::initializer_list<float> stock, tool;
    std::vector<float> result;
    double volume;
    int level;
    uint8_t shade;
  };
  const Case cases[] = {
      {"inside: splits", {10, 0}, {5, 3}, {10, 5, 3, 0}, 2, 1, 0},
      {"from above", {10, 0}, {12, 8}, {8, 0}, 2, 1, 0},
      {"through", {10, 0}, {12, -2}, {}, 10, 1, 0},
      {"coincident ends", {10, 0}, {10, 0}, {}, 10, 1, 0},
      {"exit meets entry", {10, 5}, {5, 0}, {10, 5}, 0, 0, 0},
      {"two intervals", {10, 8, 6, 0}, {9, 1}, {10, 9, 1, 0}, 6, 1, 0},
      {"marked tool", {10, 0}, {5, 3}, {10, 5, 3, 0}, 2, 2, USI_SHADE_ALERT},
      {"below", {10, 5}, {4, 2}, {10, 5}, 0, 0, 0},
      {"entry meets exit", {10, 5}, {12, 10}, {5}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    usi_stock_clear(&s);
    const std::vector<RECORD> stock = make(c.stock), tool = make(c.tool, c.shade);
    usi_px_store(&s, &s.tiles[0], 0, 0, stock.data(), static_cast<int>(stock.size()));
    double vol = 0;
    int level = usi_px_subtract(&s, &s.tiles[0], 0, 0, tool.data(), static_cast<int>(tool.size()),
                                0.002f, &vol);
    if (c.result.size() == 1) {
      // An entry of the tool on an exit of the stock: the stock's upper
      // record goes, its exit at 5 stays; nothing is inside both.
      EXPECT_EQ(list(), (std::vector<float>{10, 5})) << c.what;
      continue;
    }
    EXPECT_EQ(list(), c.result) << c.what;
    EXPECT_DOUBLE_EQ(vol, c.volume) << c.what;
    EXPECT_EQ(level, c.level) << c.what;
  }
}

// ---- moves in a box stock

class MoveStep : public ::testing::Test {
 public:
  OUTILIB lib;
  BRUT3D* stock = nullptr;
  float keep_tol = 0;
  std::vector<std::string> messages;
  static MoveStep* self;
  void SetUp() override {
    self = this;
    msg_language = 2;
    ui_message_set_status_bar([](const char* m) { self->messages.push_back(m); });
    draw_set_area(1200, 1000);
    usi_init();
    keep_tol = usi_tol;
    usi_tol = 0.002f;  // also the profiles' tolerance: 100 sides around
    usi_alert_holder = 0;
    outil_lib_init(&lib);
    usifx::add_tool(&lib, 1, 1, 10, 0, 30, 60);  // flat end mill
    usifx::add_tool(&lib, 2, 1, 10, 5, 30, 60);  // ball end mill
    ASSERT_EQ(usi_toolbloc_init(), 0);
  }
  void TearDown() override {
    usi_log_end(usi_log_get(1));
    outil_lib_vider(&lib);
    usi_stock_free(usi_stock_get(1));
    elem_free(elem_slot(1));
    usi_exit();
    usi_tol = keep_tol;
    draw_set_area(0, 0);
    ui_message_set_status_bar(nullptr);
    msg_language = 1;
  }
  // Box 0..x1 x 0..y1 x z0..0 at 10 dexels per unit.
  void box(float z0 = -20, float scale = 10, float x1 = 100, float y1 = 60) {
    const float c[6] = {0, 0, z0, x1, y1, 0};
    stock = usifx::box_stock(1, c, scale);
    ASSERT_NE(stock, nullptr);
  }
  float pos[9] = {0, 0, 50, 0, 0, 1, 1, 0, 0};
  float travel = 0;
  int refresh = 0;
  double chips = 0;
  int go(int tool, float x, float y, float z, int motion = 1, const float* next = nullptr,
         float* arc = nullptr, int spindle = 1, uint32_t ident = 5) {
    const float t[9] = {x, y, z, pos[3], pos[4], pos[5], pos[6], pos[7], pos[8]};
    USI_MOVE mv = usifx::move_to(1, &lib, tool, motion, t, ident, spindle);
    int r = usi_move_do(&mv, pos, arc, next, 0, &travel, &refresh);
    if (r) {
      for (int i = 0; i < 3; i++) pos[i] = t[i];
      chips += usi_move_volume;
    }
    return r;
  }
  void at(float x, float y, float z) {
    pos[0] = x;
    pos[1] = y;
    pos[2] = z;
  }
};
MoveStep* MoveStep::self = nullptr;

TEST_F(MoveStep, RemovedVolumesMatchTheAnalyticOnes) {
  const double R = 5, disk = kPi * R * R;
  const float up[3] = {0, 0, 1};
  struct Case {
    const char* what;
    double expected;
    std::function<void(MoveStep*)> run;
  };
  const Case cases[] = {
      {"plunge", 3 * disk, [](MoveStep* m) { m->at(30, 30, 10); m->go(1, 30, 30, -3); }},
      {"slot ending in a half circle", 3 * (2 * R * 40 + disk),
       [up](MoveStep* m) {
         m->at(30, 30, 10);
         m->go(1, 30, 30, -3);
         m->go(1, 70, 30, -3, 1, up);
       }},
      {"ramp from the top", 3 * (R * 40 + disk),
       [](MoveStep* m) {
         m->at(30, 30, 0);
         m->go(1, 70, 30, -3);
       }},
      {"ball end plunge", disk * 3 + 2.0 / 3 * kPi * R * R * R,
       [](MoveStep* m) { m->at(30, 30, 10); m->go(2, 30, 30, -8); }},
      // The cap of depth 3 and the circle's segment of depth 3 along 40.
      {"ball end pass",
       kPi * 9 * (3 * R - 3) / 3 + 40 * (R * R * std::acos((R - 3) / R) - (R - 3) * std::sqrt(6 * R - 9)),
       [up](MoveStep* m) {
         m->at(30, 30, 10);
         m->go(2, 30, 30, -3);
         m->go(2, 70, 30, -3, 1, up);
       }},
      {"quarter arc", 3 * (2 * (kPi / 2) * 20 * R + disk),
       [up](MoveStep* m) {
         m->at(70, 20, 10);
         m->go(1, 70, 20, -3);
         float arc[8] = {50, 20, -3, 0, 0, 1, 20, float(kPi / 2)};
         m->go(1, 50, 40, -3, 2, up, arc);
       }},
  };
  for (const Case& c : cases) {
    box(-20, 10, 82, 48);
    double before = usi_stock_volume(stock);
    chips = 0;
    c.run(this);
    double removed = before - usi_stock_volume(stock);
    EXPECT_NEAR(removed, c.expected, 0.005 * c.expected) << c.what;
    EXPECT_NEAR(chips, removed, 1e-6 * before) << c.what;
  }
}

TEST_F(MoveStep, ChipVolumeIsConservedOverAProgram) {
  box(-20, 5);
  double before = usi_stock_volume(stock);
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> ux(5, 95), uy(5, 55), uz(-12, 1);
  at(50, 30, 10);
  go(1, 50, 30, -2);
  int machined = 0;
  for (int k = 0; k < 200; k++) {
    int kind = k % 4;
    float x = ux(rng), y = uy(rng), z = pos[2];
    if (kind == 1) z = uz(rng);                   // oblique
    if (kind == 2) { x = pos[0]; y = pos[1]; z = uz(rng); }  // axial
    machined += go(k % 3 == 0 ? 2 : 1, x, y, z);
  }
  EXPECT_GT(machined, 150);
  double removed = before - usi_stock_volume(stock);
  EXPECT_GT(removed, 1000);
  EXPECT_NEAR(chips, removed, 1e-6 * before);
  // Every list is still a run of entries and exits.
  EXPECT_EQ(usifx::odd_list(stock), "");
}

TEST_F(MoveStep, SpheresWidenTheTileRange) {
  box();
  // A lone sphere of radius 5 (50 dexels) whose centre lies in tile column
  // 0: its edge reaches column 1, and so must the range.
  usi3mv_reset();
  usi3mv_poly_reset();
  USI3POLY* p = usi3mv_poly_add(2, 1);
  const float c[3] = {2.0f, 30, -10}, s[3] = {2.0f, 30, -15}, n[3] = {0, 0, 1};
  for (int k = 0; k < 3; k++) {
    p->points[0][k] = c[k];
    p->points[1][k] = s[k];
    p->normals[0][k] = p->normals[1][k] = n[k];
  }
  p->count = 2;
  int bx0, by0, bx1, by1;
  float z0, z1;
  usi_envelope_bloc_range(stock, &bx0, &by0, &bx1, &by1, &z0, &z1);
  EXPECT_EQ(bx0, 0);
  EXPECT_GE(bx1, 2);  // x up to 7 units = pixel 70.5
  EXPECT_LE(z0, -150.0f);
  EXPECT_GE(z1, -50.0f);
  // The same ball-end ramp on a tile seam and off it removes the same, and
  // what the swept ball removes (integrated on a fine grid).
  double removed[2];
  for (int k = 0; k < 2; k++) {
    box(-20, 10, 45, 40);
    double before = usi_stock_volume(stock);
    float x = k == 0 ? 32.95f : 34.45f;  // ball centre 5 dexels left of a seam, or mid-tile
    at(x - 20, 30, 0);
    go(2, x, 30, -4);
    removed[k] = before - usi_stock_volume(stock);
  }
  // The lowest point of the ball along the move, searched coarsely then
  // finely around the best position.
  auto lowest = [](double gx, double gy) {
    auto depth = [&](double t) {
      double cx = 20 * t, cz = -4 * t + 5, q = 25 - (gx - cx) * (gx - cx) - gy * gy;
      return q >= 0 ? cz - std::sqrt(q) : 0.0;
    };
    double low = 0, best = 0;
    for (int k = 0; k <= 100; k++)
      if (depth(k / 100.0) < low) low = depth(best = k / 100.0);
    for (int k = -20; k <= 20; k++) {
      double t = best + k / 2000.0;
      if (t >= 0 && t <= 1) low = std::min(low, depth(t));
    }
    return low;
  };
  double swept = 0, h = 0.1;
  for (double gx = -7 + h / 2; gx < 27; gx += h)
    for (double gy = -6 + h / 2; gy < 6; gy += h) swept -= lowest(gx, gy) * h * h;
  EXPECT_NEAR(removed[0], swept, 0.005 * swept);
  EXPECT_NEAR(removed[1], swept, 0.005 * swept);
}

TEST_F(MoveStep, ClassesAndShortMoves) {
  box();
  struct Case {
    const char* what;
    int tool;
    float from[3], to[3];
    int result, cls;
  };
  const Case cases[] = {
      {"plunge", 1, {0, 0, 10}, {0, 0, 0}, 1, 1},
      {"retract of a flat mill", 1, {0, 0, 0}, {0, 0, 10}, 1, 0},
      {"lateral", 1, {0, 0, 0}, {10, 0, 0}, 1, 2},
      {"oblique", 1, {0, 0, 0}, {10, 0, -1}, 1, 3},
      {"nearly lateral", 1, {0, 0, 0}, {10, 0, 0.0004f}, 1, 2},
      {"slightly oblique", 1, {0, 0, 0}, {10, 0, 0.0006f}, 1, 3},
      {"too short", 1, {0, 0, 0}, {0.001f, 0, 0}, 0, -1},
      {"unknown tool", 9, {0, 0, 0}, {10, 0, 0}, 0, -1},
      {"not a number", 1, {0, 0, 0}, {NAN, 0, 0}, 0, -1},
  };
  for (const Case& c : cases) {
    at(c.from[0] + 200, c.from[1] + 200, c.from[2]);  // outside the stock
    float t0 = travel;
    EXPECT_EQ(go(c.tool, c.to[0] + 200, c.to[1] + 200, c.to[2]), c.result) << c.what;
    EXPECT_EQ(usi_move_class, c.cls) << c.what;
    if (c.tool == 1 && c.result == 0 && std::isfinite(c.to[0])) {
      EXPECT_GT(travel, t0) << c.what;
    }
  }
  // A short move whose axis turns is swept as a general move.
  at(200, 200, 0);
  const float t[9] = {200.001f, 200, 0, 0.0872f, 0, 0.9962f, 1, 0, 0};
  USI_MOVE mv = usifx::move_to(1, &lib, 1, 1, t, 0);
  EXPECT_EQ(usi_move_do(&mv, pos, nullptr, nullptr, 0, &travel, &refresh), 1);
  EXPECT_EQ(usi_move_class, 5);
  // The arc record: 3 pi / 2 in two pieces.
  float arc[8] = {200, 200, 0, 0, 0, 1, 20, float(3 * kPi / 2)};
  at(220, 200, 0);
  go(1, 200, 180, 0, 2, nullptr, arc);
  EXPECT_FLOAT_EQ(arc[7], float(3 * kPi / 4));
  float half[8] = {200, 200, 0, 0, 0, 1, 20, float(kPi)};
  at(220, 200, 0);
  go(1, 180, 200, 0, 2, nullptr, half);
  EXPECT_FLOAT_EQ(half[7], float(kPi / 2));
  // Travel past the refresh distance asks for a redraw and starts again.
  EXPECT_EQ(refresh, 1);
  EXPECT_LT(travel, usi_refresh_dist);
}

// What the move step asked the display to show.
std::vector<std::vector<float>> g_shown;
void show_tool(int tool, const float pos[9]) {
  std::vector<float> v(pos, pos + 9);
  v.push_back(static_cast<float>(tool));
  g_shown.push_back(v);
}

TEST_F(MoveStep, ToolIsShownOnceTheTravelPassesTheRefreshDistanceWhenDrawing) {
  box();
  g_shown.clear();
  draw_hook_tool_at(show_tool);
  auto move = [&](float x, int redraw) {
    const float t[9] = {x, 30, 5, 0, 0, 1, 1, 0, 0};
    USI_MOVE mv = usifx::move_to(1, &lib, 2, 1, t, 0);
    int r = usi_move_do(&mv, pos, nullptr, nullptr, redraw, &travel, &refresh);
    for (int i = 0; i < 3; i++) pos[i] = t[i];
    return r;
  };
  at(0, 30, 5);
  travel = 0;
  // Moves of 6 with the refresh at 10: shown after the second, then the
  // fourth; without drawing the count starts again all the same.
  for (float x : {6.0f, 12.0f, 18.0f, 24.0f}) EXPECT_EQ(move(x, 1), 1);
  ASSERT_EQ(g_shown.size(), 2u);
  EXPECT_FLOAT_EQ(g_shown[0][0], 12);
  EXPECT_FLOAT_EQ(g_shown[1][0], 24);
  EXPECT_FLOAT_EQ(g_shown[1][1], 30);
  EXPECT_FLOAT_EQ(g_shown[1][5], 1);  // the tool axis
  EXPECT_FLOAT_EQ(g_shown[1][9], 2);  // the tool's number
  for (float x : {30.0f, 36.0f}) EXPECT_EQ(move(x, 0), 1);
  EXPECT_EQ(g_shown.size(), 2u);
  EXPECT_EQ(refresh, 1);
  draw_hook_tool_at(nullptr);
}

// The points the immediate stock display was given.
std::vector<std::vector<float>> g_points;
void paint_point(int i, int j, float z, float shade) {
  g_points.push_back({static_cast<float>(i), static_cast<float>(j), z, shade});
}

TEST_F(MoveStep, ImmediateDisplayIsGivenEveryPointThatWentAtItsFormerSurface) {
  box();
  zb_hook_stock_point(paint_point);
  for (int on : {0, 1}) {
    SCOPED_TRACE(on);
    g_points.clear();
    ecran_opt_immediat = on;
    // A plunge of the flat mill of 10 into the top at 10 dexels a unit: a
    // disk of radius 50 dexels goes down from depth 0.
    at(on ? 30 : 70, 30, 10);
    EXPECT_EQ(go(1, on ? 30 : 70, 30, -5), 1);
    if (!on) {
      EXPECT_TRUE(g_points.empty());
      continue;
    }
    const double disk = kPi * 50 * 50;
    EXPECT_NEAR(static_cast<double>(g_points.size()), disk, 0.05 * disk);
    for (const auto& p : g_points) {
      EXPECT_NEAR(p[2], 0.0f, 1e-4);
      EXPECT_GT(p[3], 0.0f);
      EXPECT_LE(p[3], 1.0f);
    }
  }
  ecran_opt_immediat = 0;
  zb_hook_stock_point(nullptr);
}

std::string read_all(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

TEST_F(MoveStep, AlertsAndTheirLog) {
  box(-50);
  std::string dir = ::testing::TempDir() + "usi_alerts";
  std::snprintf(usi_log_base, sizeof usi_log_base, "%s/run", dir.c_str());
  std::snprintf(elem_slot(1)->file_name, ELEM_NAME_SIZE, "%s", "brut");
  usi_log_open(1);
  USILOG* log = usi_log_get(1);
  usi_log_begin(log, "part.apt (APT)", nullptr);
  // A holder: a cylinder of radius 8 from 30 above the tip to 60.
  OUTIL* t = &lib.tools[0];
  const float hp[7][5] = {{0, 30, 0, -1, 0}, {8, 30, 0, -1, 0}, {8, 30, 1, 0, 0}, {8, 45, 1, 0, 0},
                          {8, 60, 1, 0, 0}, {8, 60, 0, 1, 0}, {0, 60, 0, 1, 0}};
  t->holder_profile_n = 7;
  t->holder_profile.assign(&hp[0][0], &hp[0][0] + 35);
  t->holder_table.assign(t->holder_profile.begin(), t->holder_profile.end());
  const uint32_t a = usi_ident(1, 4), b = usi_ident(17, 9), c = usi_ident(0, 2);
  at(20, 20, 10);
  go(1, 20, 20, -3, 0, nullptr, nullptr, 1, a);    // rapid into material
  at(60, 20, 10);
  go(1, 60, 20, -3, 1, nullptr, nullptr, 0, b);    // spindle stopped
  usi_min_chipvol = 1000;
  at(60, 45, 10);
  go(1, 60, 45, -3, 0, nullptr, nullptr, 1, c);    // below the volume threshold: silent
  usi_min_chipvol = 1;
  usi_alert_holder = 1;
  at(20, 45, 10);
  go(1, 20, 45, -35, 1, nullptr, nullptr, 1, c);   // the holder touches
  usi_alert_holder = 0;
  EXPECT_EQ(log->count, 3);
  usi_log_end(log);
  // Appended piece by piece: gcc 12 warns of a chain of + on strings.
  std::string expected = "\nbrut (Bo)\n\n---> part.apt (APT)\n\n";
  const std::pair<int32_t, const char*> lines[] = {{int32_t(a), "Rapid move in material\n"},
                                                   {int32_t(b), "Milling with stop spindl\n"},
                                                   {int32_t(c), "Contact with tool holder\n"}};
  for (const auto& [ident, text] : lines) {
    expected += '\x01';
    expected += std::to_string(ident);
    expected += '\x02';
    expected += text;
  }
  expected += '\n';
  std::string got = read_all(dir + "/run.1");
  EXPECT_EQ(got, expected);
  EXPECT_LT(int32_t(b), 0);
  // A base too long for the log's name: no file, the alerts still counted.
  std::string long_base(254, 'a');
  std::snprintf(usi_log_base, sizeof usi_log_base, "%s", long_base.c_str());
  usi_log_open(1);
  EXPECT_STREQ(log->name, "");
  usi_log_begin(log, "x", nullptr);
  EXPECT_EQ(log->file, nullptr);
  usi_alert(log, a, "alert");
  EXPECT_EQ(log->count, 1);
  usi_log_end(log);
  // The rapid left marked surfaces.
  int lx, ly;
  const BLOC* tile = usi_tile_of(stock, 200, 400, &lx, &ly);
  ASSERT_NE(tile, nullptr);
  ASSERT_TRUE(usi_px_filled(tile->rows[ly], lx));
  EXPECT_TRUE(usi_px_first(tile->rows[ly], lx).shade & USI_SHADE_ALERT);
}

}  // namespace
