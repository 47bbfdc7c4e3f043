// The exact sweep's arcs looked at only within their tool's reach on each
// row, a flat mill's level arcs taking their surely covered pixels without
// their test, against every pixel of the pieces' boxes through the general
// test: the same pool to the bit (records, their places, the free stack, the
// tiles' and rows' ranges) and the same chips.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "stock/usi_move.h"
#include "stock/usi_remove.h"
#include "stock/usi_sweep.h"
#include "tests/stock/usi_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
const float kUp[3] = {0, 0, 1};

// A move: the tool to (x, y, z), straight (motion 1) or about the centre
// (cx, cy) by angle (motion 2), the turn's sense along the axis' z (+1 or -1).
struct Step {
  int tool;
  float x, y, z;
  int motion;
  float cx = 0, cy = 0, angle = 0, axis_z = 1;
};

struct Case {
  const char* what;
  float from[3];
  std::vector<Step> path;
};

// An arc from `from` about (cx, cy) by angle, going down by dz: its end.
Step arc(int tool, const float from[3], float cx, float cy, float angle, float dz = 0,
         float axis_z = 1) {
  double a = std::atan2(from[1] - cy, from[0] - cx) + axis_z * angle,
         r = std::hypot(from[0] - cx, from[1] - cy);
  return {tool, float(cx + r * std::cos(a)), float(cy + r * std::sin(a)), from[2] + dz, 2,
          cx, cy, angle, axis_z};
}

class SweepArcs : public ::testing::Test {
 protected:
  OUTILIB lib;
  void SetUp() override {
    ui_message_set_status_bar([](const char*) {});
    draw_set_area(1200, 1000);
    usi_init();
    usi_alert_holder = 0;
    outil_lib_init(&lib);
    usifx::add_tool(&lib, 1, 1, 10, 0, 30, 60);  // flat end mill
    usifx::add_tool(&lib, 2, 1, 10, 5, 30, 60);  // ball end mill
    usifx::add_tool(&lib, 3, 1, 10, 2, 30, 60);  // bull-nose mill
    usifx::add_tool(&lib, 4, 1, 2, 0, 30, 60);   // small flat end mill
    ASSERT_EQ(usi_toolbloc_init(), 0);
  }
  void TearDown() override {
    usi_sweep_quick_arcs = 1;
    outil_lib_vider(&lib);
    usi_stock_free(usi_stock_get(1));
    elem_free(elem_slot(1));
    usi_exit();
    draw_set_area(0, 0);
    ui_message_set_status_bar(nullptr);
  }
  // Runs the path on the slot's stock; the chips of each move.
  std::vector<double> run(int slot, const Case& c) {
    std::vector<double> chips;
    float pos[9] = {c.from[0], c.from[1], c.from[2], 0, 0, 1, 1, 0, 0}, travel = 0;
    int refresh = 0;
    for (const Step& s : c.path) {
      const float t[9] = {s.x, s.y, s.z, 0, 0, 1, 1, 0, 0};
      USI_MOVE mv = usifx::move_to(slot, &lib, s.tool, s.motion, t, 7);
      float a[8] = {s.cx, s.cy, pos[2], 0, 0, s.axis_z, 1, s.angle};
      a[6] = std::hypot(pos[0] - s.cx, pos[1] - s.cy);
      int r = usi_move_do(&mv, pos, s.motion == 2 ? a : nullptr, nullptr, 0, &travel, &refresh);
      chips.push_back(r ? usi_move_volume : -1.0);
      if (r)
        for (int i = 0; i < 3; i++) pos[i] = t[i];
    }
    return chips;
  }
};

// Pixel centres lie at 20.05 + k / 10 on both axes (the box's corner half a
// dexel inside pixel 0, ten dexels per unit), tiles three units wide.
std::vector<Case> cases() {
  std::vector<Case> out;
  auto add = [&](const char* what, std::vector<float> from, std::vector<Step> path) {
    out.push_back({what, {from[0], from[1], from[2]}, path});
  };
  {
    // Half turns about a centre on a tile border, both senses.
    const float a[3] = {50, 42, -3}, b[3] = {50, 58, -3};
    add("flat half turns across tile borders", {50, 42, -3},
        {arc(1, a, 50, 50, float(kPi)), arc(1, b, 50, 50, float(kPi), 0, -1)});
  }
  {
    // Centre on a pixel, radius 4, the tool's 5: pixels exactly 90 and 10
    // dexels away, on the reach's outer circle and the tool's at the ends.
    const float a[3] = {54.05f, 50.05f, -2};
    add("pixels exactly on the tool's circles", {54.05f, 50.05f, -2},
        {arc(1, a, 50.05f, 50.05f, float(kPi / 2)), arc(1, a, 50.05f, 50.05f, float(kPi / 2), 0, -1)});
  }
  {
    const float a[3] = {60, 50, -4};
    add("flat full circle", {60, 50, -4}, {arc(1, a, 50, 50, float(2 * kPi))});
  }
  {
    // Radius 20 against the tool's 5: the ring's hole splits the rows.
    const float a[3] = {70, 50, -2};
    add("flat ring with a hole", {70, 50, -2}, {arc(1, a, 50, 50, float(1.5 * kPi))});
  }
  {
    // A few dexels long, of radii 5 and 2 dexels (the least length a move
    // machines is the tolerance, a dexel).
    const float a[3] = {50.75f, 50, -2}, b[3] = {50.05f, 50.05f, -1};
    add("tiny arcs", {50.75f, 50, -2},
        {arc(1, a, 50.25f, 50, 0.25f), {4, 50.05f, 50.05f, -1, 1}, arc(4, b, 50.05f, 49.85f, 0.6f)});
  }
  {
    // Above the stock's top, then grazing it by less than a dexel.
    const float a[3] = {58, 50, 3}, b[3] = {58, 50, -0.04f};
    add("tool above the stock", {58, 50, 3},
        {arc(1, a, 50, 50, float(kPi)), {1, 58, 50, -0.04f, 1}, arc(1, b, 50, 50, float(kPi))});
  }
  {
    // Lines first, then arcs over what they cut at the same depth and
    // deeper, and across the stock's edge.
    const float a[3] = {70, 30, -3}, b[3] = {30, 30, -5}, e[3] = {82, 50, -2};
    add("arcs over cut material and the stock's edge", {30, 30, -3},
        {{1, 70, 30, -3, 1}, arc(1, a, 70, 38, float(kPi)), {1, 30, 46, -3, 1},
         {1, 30, 30, -5, 1}, arc(1, b, 38, 30, float(kPi / 2), 0, -1), {1, 82, 50, -2, 1},
         arc(1, e, 80, 50, float(2 * kPi))});
  }
  {
    // The rows' reach alone: a flat helix, a ball's and a bull-nose's arcs.
    const float a[3] = {60, 50, -1};
    add("helix and round mills", {60, 50, -1},
        {arc(1, a, 50, 50, float(1.5 * kPi), -3), {2, 60, 50, -2, 1}, arc(2, a, 50, 50, float(kPi)),
         {3, 60, 50, -4, 1}, arc(3, a, 50, 50, float(kPi / 3), 0, -1)});
  }
  return out;
}

TEST_F(SweepArcs, QuickAndPlainArcsGiveTheSamePool) {
  const float box[6] = {20, 20, -20, 80, 80, 0};
  for (const Case& c : cases()) {
    usifx::Pool pool[2];
    std::vector<double> chips[2];
    for (int k = 0; k < 2; k++) {
      BRUT3D* s = usifx::box_stock(1, box, 10);
      ASSERT_NE(s, nullptr);
      usi_sweep_quick_arcs = k == 0;
      chips[k] = run(1, c);
      pool[k] = usifx::pool_of(s);
    }
    usi_sweep_quick_arcs = 1;
    EXPECT_EQ(chips[0], chips[1]) << c.what;
    EXPECT_EQ(usifx::pool_difference(pool[0], pool[1]), "") << c.what;
  }
}

// The cases cut what they are meant to: arcs that remove material, and
// none above the stock.
TEST_F(SweepArcs, TheCasesCut) {
  const float box[6] = {20, 20, -20, 80, 80, 0};
  for (const Case& c : cases()) {
    BRUT3D* s = usifx::box_stock(1, box, 10);
    ASSERT_NE(s, nullptr);
    std::vector<double> chips = run(1, c);
    double arcs = 0;
    for (size_t i = 0; i < c.path.size(); i++) {
      EXPECT_GE(chips[i], 0) << c.what << " move " << i;
      if (c.path[i].motion == 2) arcs += chips[i];
    }
    if (std::string(c.what) == "tool above the stock") {
      EXPECT_EQ(chips[0], 0) << c.what;
      EXPECT_GT(chips[2], 0) << c.what;
    } else {
      EXPECT_GT(arcs, 0) << c.what;
    }
  }
}

}  // namespace
