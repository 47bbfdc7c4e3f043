// The direct removal of flat and ball end mills moved along the view axis
// against the removal through envelopes, on two copies of one stock: the
// same chip volumes, the same lists up to the silhouette, the same marks.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "stock/usi_axial.h"
#include "stock/usi_log.h"
#include "stock/usi_move.h"
#include "stock/usi_remove.h"
#include "tests/stock/usi_fixture.h"

namespace {

// One move of a path: tool, target tip, motion (0 rapid), the arc or none.
struct Step {
  int tool;
  float x, y, z;
  int motion;
};

struct Case;

class AxialRemoval : public ::testing::Test {
 protected:
  OUTILIB lib;
  float keep_tol = 0;
  void SetUp() override {
    ui_message_set_status_bar([](const char*) {});
    draw_set_area(1200, 1000);
    usi_init();
    keep_tol = usi_tol;
    usi_tol = 0.0005f;
    usi_alert_holder = 0;
    outil_lib_init(&lib);
    usifx::add_tool(&lib, 1, 1, 10, 0, 30, 60);  // flat end mill
    usifx::add_tool(&lib, 2, 1, 10, 5, 30, 60);  // ball end mill
    usifx::add_tool(&lib, 3, 1, 10, 0, 4, 8);    // short ones, their top in the stock
    usifx::add_tool(&lib, 4, 1, 10, 5, 8, 12);
    ASSERT_EQ(usi_toolbloc_init(), 0);
  }
  void TearDown() override {
    usi_axial_enabled = 1;
    usi_axial_wide = 1;
    usi_axial_skip_start = 1;
    usi_axial_reach = 1;
    usi_axial_reach_spare = 1.0f;
    usi_axial_ball_lanes = 2;
    usi_remove_row_lows = 1;
    usi_remove_tight = 1;
    outil_lib_vider(&lib);
    for (int slot : {1, 2}) {
      usi_stock_free(usi_stock_get(slot));
      elem_free(elem_slot(slot));
    }
    usi_exit();
    usi_tol = keep_tol;
    draw_set_area(0, 0);
    ui_message_set_status_bar(nullptr);
  }
  // same_pool: also the same records at the same places of the pool, and
  // the same free stack (what a material file writes).
  void expect_same_either_way(int* on, bool same_pool = false);
  // The pixels of the two stocks' lists that differ in any bit, case by
  // case, with the switch on and off; also whether the pools differ.
  std::vector<int> differ_either_way(int* on, const std::vector<Case>& list,
                                     std::vector<int>* places, int on_value = 1, int off_value = 0);
  int enveloped = 0;  // moves that built an envelope
  // Runs the path on the slot's stock from `from`, the chip volume and the
  // alerts of each move; the direction of the following move is handed on.
  void run(int slot, const float from[3], const std::vector<Step>& path, std::vector<double>* vols,
           std::vector<int>* alerts) {
    float pos[9] = {from[0], from[1], from[2], 0, 0, 1, 1, 0, 0}, travel = 0;
    int refresh = 0;
    for (size_t i = 0; i < path.size(); i++) {
      const Step& s = path[i];
      const float t[9] = {s.x, s.y, s.z, 0, 0, 1, 1, 0, 0};
      USI_MOVE mv = usifx::move_to(slot, &lib, s.tool, s.motion, t, usi_ident(0, static_cast<long>(i) + 1));
      float next[3];
      bool has_next = i + 1 < path.size();
      if (has_next) {
        next[0] = path[i + 1].x - s.x;
        next[1] = path[i + 1].y - s.y;
        next[2] = path[i + 1].z - s.z;
      }
      usi_log_get(slot)->count = 0;
      int r = usi_move_do(&mv, pos, nullptr, has_next ? next : nullptr, 0, &travel, &refresh);
      if (usi3mv.kind != 0 || usi3mv_poly.kind != 0) enveloped++;
      vols->push_back(r ? usi_move_volume : 0.0);
      alerts->push_back(usi_log_get(slot)->count);
      if (r)
        for (int k = 0; k < 3; k++) pos[k] = t[k];
    }
  }
};

// The list of stock pixel (x, y), empty outside the window.
std::vector<RECORD> px_list(const BRUT3D* s, int x, int y) {
  std::vector<RECORD> out;
  int lx, ly;
  const BLOC* b = x < s->width && y < s->height ? usi_tile_of(s, x, y, &lx, &ly) : nullptr;
  if (b) usi_px_list(s, b, ly, lx, out);
  return out;
}

// Differences between the lists of the two stocks.
struct ListDiff {
  int cut = 0;        // pixels whose top the moves made
  int differ = 0;     // pixels whose counts, depths, idents or colours differ
  int marks = 0;      // records of one depth whose alert mark differs
  int shade = 0;      // cut records of one depth lit more than 8 of 127 apart
  int marked = 0;     // records of the first stock with the alert mark
};

ListDiff compare(BRUT3D* a, BRUT3D* b, float tol) {
  ListDiff d;
  for (int y = 0; y < a->height; y++)
    for (int x = 0; x < a->width; x++) {
      const std::vector<RECORD> la = px_list(a, x, y), lb = px_list(b, x, y);
      if (!lb.empty() && lb[0].ident != USI_IDENT_STOCK) d.cut++;
      bool same = la.size() == lb.size();
      for (size_t i = 0; same && i < la.size(); i++) {
        const RECORD &p = la[i], &q = lb[i];
        // The initial stock's colour is its slot: only the tools' compare.
        if (std::fabs(p.depth - q.depth) > tol || p.ident != q.ident ||
            (q.colour >= 10 && p.colour != q.colour)) {
          same = false;
          break;
        }
        if ((p.shade ^ q.shade) & USI_SHADE_ALERT) d.marks++;
        if (p.shade & USI_SHADE_ALERT) d.marked++;
        if (p.ident != USI_IDENT_STOCK && std::abs((p.shade & 127) - (q.shade & 127)) > 8)
          d.shade++;
      }
      if (!same) d.differ++;
    }
  return d;
}

// Pixels whose lists differ in any bit (the initial stock's colour is its
// slot, so only the tools' colours compare); *records counts the records
// compared.
int differing_lists(BRUT3D* a, BRUT3D* b, int* records) {
  int differ = 0;
  for (int y = 0; y < a->height; y++)
    for (int x = 0; x < a->width; x++) {
      const std::vector<RECORD> la = px_list(a, x, y), lb = px_list(b, x, y);
      size_t i = 0;
      for (; i < la.size() && i < lb.size(); i++, (*records)++) {
        const RECORD &p = la[i], &q = lb[i];
        if (std::memcmp(&p.depth, &q.depth, sizeof p.depth) || p.ident != q.ident ||
            (q.colour >= 10 && p.colour != q.colour) || p.shade != q.shade)
          break;
      }
      if (i < la.size() || i < lb.size()) differ++;
    }
  return differ;
}

// The depth ranges kept through the removals against those found afresh:
// each active row's greatest first depth and least last depth, each tile's
// and the stock's the union of theirs. The number of ranges that differ.
int stale_ranges(const BRUT3D* s) {
  int bad = 0;
  float s0 = USI_Z_EMPTY_MIN, s1 = USI_Z_EMPTY_MAX;
  for (int k = 0; k < s->columns * s->rows; k++) {
    const BLOC& b = s->tiles[k];
    if (!b.active) continue;
    float b0 = USI_Z_EMPTY_MIN, b1 = USI_Z_EMPTY_MAX;
    for (int y = 0; y < USI_BLOC_SIZE; y++) {
      const BLOCROW& r = b.rows[y];
      if (!r.active) continue;
      float r0 = USI_Z_EMPTY_MIN, r1 = USI_Z_EMPTY_MAX;
      for (int x = 0; x < USI_BLOC_SIZE; x++) {
        std::vector<RECORD> list;
        usi_px_list(s, &b, y, x, list);
        if (list.empty()) continue;
        r1 = std::max(r1, list.front().depth);
        r0 = std::min(r0, list.back().depth);
      }
      bad += (r0 != r.zmin) + (r1 != r.zmax);
      b0 = std::min(b0, r.zmin);
      b1 = std::max(b1, r.zmax);
    }
    bad += (b0 != b.zmin) + (b1 != b.zmax);
    s0 = std::min(s0, b.zmin);
    s1 = std::max(s1, b.zmax);
  }
  return bad + (s0 != s->zmin) + (s1 != s->zmax);
}

struct Case {
  const char* what;
  float from[3];
  std::vector<Step> path;
  bool alerts;  // some moves give alerts and marked records
};
const std::vector<Case> cases = {
    {"flat plunge, slot, turns, ramps, then rapids into material", {30, 30, 10},
     {{1, 30, 30, -3, 1}, {1, 60, 30, -3, 1}, {1, 60, 50, -3, 1}, {1, 35, 45, -3, 1},
      {1, 50, 20, -6, 1}, {1, 70, 25, -1, 1}, {1, 70, 25, 10, 1}, {1, 15, 12, 10, 0},
      {1, 15, 12, -2, 0}, {1, 40, 12, -2, 0}},
     true},
    {"ball plunge, pass and ramps on tile seams, then a raster over a slope", {32.95f, 30, 10},
     {{2, 32.95f, 30, -3, 1}, {2, 62.95f, 30, -3, 1}, {2, 62.95f, 47.05f, -5, 1},
      {2, 40, 20, -2, 1}, {2, 20, 35, -6, 1}, {2, 20, 35, 10, 1}, {2, 10, 10, 10, 1},
      {2, 10, 10, -1, 1}, {2, 11, 10, -1.1f, 1}, {2, 12, 10, -1.25f, 1}, {2, 13, 10, -1.3f, 1},
      {2, 14, 10, -1.2f, 1}, {2, 14, 11, -1.3f, 1}, {2, 13, 11, -1.4f, 1}, {2, 12, 11, -1.2f, 1},
      {2, 11, 11, -1.1f, 1}},
     false},
    {"ball ramps down steeply from a level pass and from a gentle ramp", {20, 15, 10},
     {{2, 20, 15, -2, 1}, {2, 40, 15, -2, 1}, {2, 50, 15, -12, 1}, {2, 60, 15, -12, 1},
      {2, 60, 40, -12, 1}, {2, 45, 40, -13, 1}, {2, 35, 40, -18, 1}, {2, 25, 40, -18, 1}},
     false},
    {"ball ramps across the tiles' rows, steep and shallow, on long diagonals", {10, 50, 10},
     {{2, 10, 50, -2, 1}, {2, 70, 44, -4, 1}, {2, 52, 8, -3, 1}, {2, 12, 21, -5, 1},
      {2, 14.5f, 48, -3.5f, 1}, {2, 66, 51.5f, -6, 1}},
     false},
    {"non-cutting tops in the material", {60, 15, 10},
     {{3, 60, 15, -10, 1}, {3, 75, 15, -10, 1}, {4, 75, 40, -14, 1}, {4, 55, 40, -14, 1}},
     true},
};

TEST_F(AxialRemoval, SameChipsListsAndAlertsAsTheEnvelopes) {
  const float scale = 10;
  for (const Case& c : cases) {
    const float box[6] = {0, 0, -20, 82, 58, 0};
    BRUT3D* s[2];
    std::vector<double> vols[2];
    std::vector<int> alerts[2];
    for (int k = 0; k < 2; k++) {
      s[k] = usifx::box_stock(1 + k, box, scale);
      ASSERT_NE(s[k], nullptr);
      usi_axial_enabled = k == 0;
      enveloped = 0;
      run(1 + k, c.from, c.path, &vols[k], &alerts[k]);
      // Every move goes the direct way, or every one through envelopes.
      if (k == 0)
        EXPECT_EQ(enveloped, 0) << c.what;
      else
        EXPECT_GE(enveloped, static_cast<int>(c.path.size()) - 3) << c.what;
    }
    // The envelopes lie inside the tool by up to the tolerance, so their
    // chips are a little smaller on the ball's rim.
    double total[2] = {0, 0};
    int alert_count = 0;
    for (size_t i = 0; i < c.path.size(); i++) {
      alert_count += alerts[0][i];
      EXPECT_NEAR(vols[0][i], vols[1][i], 2.5e-3 * vols[1][i] + 0.01) << c.what << ", move " << i;
      EXPECT_EQ(alerts[0][i], alerts[1][i]) << c.what << ", move " << i;
      total[0] += vols[0][i];
      total[1] += vols[1][i];
    }
    EXPECT_NEAR(total[0], total[1], 1.5e-3 * total[1]) << c.what;
    // Depths within 0.01; the pixels on the rim of a ball, where the depth
    // turns fast, or on the line where one move hands over to the next (a
    // tie between two moves' records) may differ.
    ListDiff d = compare(s[0], s[1], 0.01f * scale);
    EXPECT_GT(d.cut, 500) << c.what;
    EXPECT_LE(d.differ, d.cut / 100) << c.what;
    EXPECT_EQ(d.marks, 0) << c.what;
    EXPECT_EQ(alert_count > 0, c.alerts) << c.what;
    EXPECT_EQ(d.marked > 0, c.alerts) << c.what;
    // The envelopes interpolate the lighting over their facets; the rims
    // where the normal turns fast differ.
    EXPECT_LE(d.shade, d.cut / 50) << c.what;
    // The ranges are kept up to date move by move on both ways.
    EXPECT_EQ(stale_ranges(s[0]), 0) << c.what;
    EXPECT_EQ(stale_ranges(s[1]), 0) << c.what;
  }
}

// Pool places of a pixel's records after its first: none for a list of
// one or over the tile's bottom.
std::vector<int32_t> px_places(const BRUT3D* s, const BLOC* b, int y, int x) {
  std::vector<int32_t> out;
  if (!usi_px_filled(b->rows[y], x) || !usi_px_listed(b->rows[y], x)) return out;
  for (int32_t i = usi_px_rest(*b, y, x); i >= 0 && out.size() <= static_cast<size_t>(s->rec_count);
       i = s->recs[i].next)
    out.push_back(i);
  return out;
}

// Pixels whose lists lie in other forms or at other places of the two
// pools, and whether the pools' counts and free stacks, the tiles' shared
// bottoms or any bit of the tiles' and rows' depth ranges differ.
int differing_places(const BRUT3D* a, const BRUT3D* b) {
  int differ = a->rec_count != b->rec_count || a->free_count != b->free_count;
  for (int k = 0; !differ && k < a->free_count; k++)
    if (a->free_stack[k] != b->free_stack[k]) differ = 1;
  auto bits_differ = [](float p, float q) { return std::memcmp(&p, &q, sizeof p) != 0; };
  for (int k = 0; k < a->columns * a->rows; k++) {
    const BLOC &p = a->tiles[k], &q = b->tiles[k];
    differ += bits_differ(p.zmin, q.zmin) + bits_differ(p.zmax, q.zmax);
    // The initial stock's colour is its slot: only the tools' compare.
    RECORD pb = p.bottom;
    if (q.bottom.colour < 10) pb.colour = q.bottom.colour;
    differ += p.has_bottom != q.has_bottom || (p.has_bottom && !usi_rec_same(pb, q.bottom));
    for (int y = 0; y < USI_BLOC_SIZE; y++) {
      differ += bits_differ(p.rows[y].zmin, q.rows[y].zmin) + bits_differ(p.rows[y].zmax, q.rows[y].zmax);
      differ += p.rows[y].filled != q.rows[y].filled || p.rows[y].listed != q.rows[y].listed;
      for (int x = 0; x < USI_BLOC_SIZE; x++) differ += px_places(a, &p, y, x) != px_places(b, &q, y, x);
    }
  }
  return differ;
}

// Each case run on two stocks with the switch on and off: the same lists
// to the bit, the same chips and alerts.
void AxialRemoval::expect_same_either_way(int* on, bool same_pool) {
  const float box[6] = {0, 0, -20, 82, 58, 0};
  for (const Case& c : cases) {
    BRUT3D* s[2];
    std::vector<double> vols[2];
    std::vector<int> alerts[2];
    for (int k = 0; k < 2; k++) {
      s[k] = usifx::box_stock(1 + k, box, 10);
      ASSERT_NE(s[k], nullptr);
      *on = k == 0;
      run(1 + k, c.from, c.path, &vols[k], &alerts[k]);
    }
    *on = 1;
    EXPECT_EQ(vols[0], vols[1]) << c.what;
    EXPECT_EQ(alerts[0], alerts[1]) << c.what;
    int records = 0;
    EXPECT_EQ(differing_lists(s[0], s[1], &records), 0) << c.what;
    EXPECT_GT(records, 820 * 580) << c.what;
    if (same_pool) {
      EXPECT_EQ(differing_places(s[0], s[1]), 0) << c.what;
    }
  }
}

// The loop on the processor's widest vectors against the plain one (also
// the level flat rows' one interval against the words of every pixel, and
// the oblique ball's rows within its reach against every row of a tile).
TEST_F(AxialRemoval, WideAndPlainLoopsGiveTheSameStock) {
  expect_same_either_way(&usi_axial_wide);
}

// An oblique ball passes over the pixels behind a start whose ball it cut
// out already, against computing them all.
TEST_F(AxialRemoval, PassingOverACutStartGivesTheSameStock) {
  expect_same_either_way(&usi_axial_skip_start);
}

// Oblique ball moves whose rows the reach narrows or passes over: a raster
// of short ramps stepping over (whose ball stays above most of the last
// row's cut), the same raster again (every top on the envelope), a ball
// grazing the top, steep and shallow ramps along the tiles' seams and
// nearly along the view's axes, a ball above the stock coming down into it
// and a plunge between.
// Rows of 24 moves of a millimetre from x = 12 over a wavy floor, stepping
// over by `step` across, each row rising by `slope` along.
std::vector<Step> wavy_raster(float y0, int rows, float step, float slope) {
  std::vector<Step> p;
  for (int r = 0; r < rows; r++)
    for (int k = 0; k <= 24; k++) {
      float t = static_cast<float>(r % 2 ? 24 - k : k);
      float x = 12 + t, y = y0 + r * step + t * slope;
      p.push_back({2, x, y, -2 + 0.6f * std::sin(x / 3) * std::cos(y / 3), 1});
    }
  return p;
}
std::vector<Step> twice(std::vector<Step> p) {
  std::vector<Step> q = p;
  q.insert(q.end(), p.begin(), p.end());
  return q;
}
const std::vector<Case> reach_cases = {
    {"a raster of short ramps stepping over by a millimetre", {12, 20, 1}, wavy_raster(20, 5, 1, 0),
     false},
    {"the same raster twice", {12, 20, 1}, twice(wavy_raster(20, 3, 1, 0)), false},
    {"a raster askew, stepping the other way", {12, 45, 1}, wavy_raster(45, 4, -1, 0.3f), false},
    {"a ball grazing the top, then a hair below it", {10, 40, 0.5f},
     {{2, 20, 40, 0, 1}, {2, 30, 40, -0.0001f, 1}, {2, 40, 40, 0.3f, 1}, {2, 50, 41, 0, 1}},
     false},
    {"steep and shallow ramps on the tiles' seams, nearly along the axes", {12, 9, 0},
     {{2, 13, 9, -8, 1}, {2, 33, 9.00001f, -8.02f, 1}, {2, 33.00001f, 30, -7.9f, 1},
      {2, 30, 27, -2, 1}, {2, 60, 27.001f, -2.001f, 1}, {2, 61, 12, -2.5f, 1}},
     false},
    {"a ball above the stock, down into it, a plunge and away", {50, 30, 6},
     {{2, 60, 35, 5.5f, 1}, {2, 70, 40, -3, 1}, {2, 70, 40, -6, 1}, {2, 75, 45, -5, 1},
      {2, 76, 45, -5.5f, 1}, {2, 75, 45.5f, -5.2f, 1}},
     false},
};

std::vector<int> AxialRemoval::differ_either_way(int* on, const std::vector<Case>& list,
                                                 std::vector<int>* places, int on_value,
                                                 int off_value) {
  const int keep = *on;
  const float box[6] = {0, 0, -20, 82, 58, 0};
  std::vector<int> differ;
  for (const Case& c : list) {
    BRUT3D* s[2];
    std::vector<double> vols[2];
    std::vector<int> alerts[2];
    for (int k = 0; k < 2; k++) {
      s[k] = usifx::box_stock(1 + k, box, 10);
      EXPECT_NE(s[k], nullptr);
      if (!s[k]) return differ;
      *on = k == 0 ? on_value : off_value;
      run(1 + k, c.from, c.path, &vols[k], &alerts[k]);
    }
    *on = keep;
    int records = 0;
    int d = differing_lists(s[0], s[1], &records);
    EXPECT_GT(records, 820 * 580) << c.what;
    if (vols[0] != vols[1] || alerts[0] != alerts[1]) d++;
    differ.push_back(d);
    places->push_back(differing_places(s[0], s[1]));
  }
  return differ;
}

// Passing over the pixels out of the oblique ball's reach against
// computing them all: the same lists, records at the same places, the
// same free stack, chips and alerts; the tables' moves cut.
TEST_F(AxialRemoval, PassingOverPixelsOutOfReachGivesTheSamePool) {
  expect_same_either_way(&usi_axial_reach, true);
  std::vector<int> places;
  std::vector<int> differ = differ_either_way(&usi_axial_reach, reach_cases, &places);
  EXPECT_EQ(differ, std::vector<int>(reach_cases.size(), 0));
  EXPECT_EQ(places, std::vector<int>(reach_cases.size(), 0));
  // And against the plain loops over every row.
  places.clear();
  differ = differ_either_way(&usi_axial_wide, reach_cases, &places);
  EXPECT_EQ(differ, std::vector<int>(reach_cases.size(), 0));
  EXPECT_EQ(places, std::vector<int>(reach_cases.size(), 0));
}

// The oblique ball's rows on the widest vectors (sixteen pixels where the
// processor has them) against eight and against the plain build's: the same
// lists, records at the same places, the same free stack, chips and alerts,
// on the shared cases and those whose reach narrows the rows.
TEST_F(AxialRemoval, BallRowsOnEveryWidthGiveTheSamePool) {
  std::vector<Case> all = cases;
  all.insert(all.end(), reach_cases.begin(), reach_cases.end());
  for (int narrow : {1, 0}) {
    std::vector<int> places;
    std::vector<int> differ = differ_either_way(&usi_axial_ball_lanes, all, &places, 2, narrow);
    EXPECT_EQ(differ, std::vector<int>(all.size(), 0)) << "against lanes " << narrow;
    EXPECT_EQ(places, std::vector<int>(all.size(), 0)) << "against lanes " << narrow;
  }
}

// Lateral moves of the flat end mills, whose rows of a tile go on vectors
// together: level rows along and across the tiles' seams stepping over with
// turns at their ends (half disks and the part off the next move), moves
// shorter than a pixel, askew ones, one at the stock's top (a depth of
// zero, through the sloped rows), the short mill with its top in the stock,
// and rows over what earlier rows cut.
const std::vector<Case> flat_cases = {
    {"level rows stepping over on the tiles' seams", {9, 9, -2},
     {{1, 69, 9, -2, 1}, {1, 69, 12, -2, 1}, {1, 9, 12, -2, 1}, {1, 9, 15.05f, -2, 1},
      {1, 69, 15.05f, -2, 1}, {1, 69, 18, -2, 1}}, false},
    {"level columns and a reversal", {30, 8, -3},
     {{1, 30, 50, -3, 1}, {1, 33, 50, -3, 1}, {1, 33, 8, -3, 1}, {1, 33, 40, -3, 1}}, false},
    {"short, askew and at the top", {20, 20, -1},
     {{1, 20.05f, 20, -1, 1}, {1, 20.05f, 20.03f, -1, 1}, {1, 50, 41, -1, 1},
      {1, 12, 33, 0, 1}, {1, 70, 33.3f, 0, 1}, {1, 70, 33.3f, -0.05f, 1}, {1, 12, 33, -0.05f, 1}},
     false},
    {"the short mill deep, over earlier rows", {15, 25, -6},
     {{3, 60, 25, -6, 1}, {3, 60, 29, -6, 1}, {3, 15, 29, -6, 1}, {1, 15, 27, -4, 1},
      {1, 61, 27.5f, -4, 1}}, false},
};

// The rows of a flat end's tile on vectors together against the plain loop
// of every pixel: the same lists, records at the same places, the same free
// stack, chips and alerts.
TEST_F(AxialRemoval, FlatLateralRowsOnVectorsGiveTheSamePool) {
  std::vector<int> places;
  std::vector<int> differ = differ_either_way(&usi_axial_wide, flat_cases, &places);
  EXPECT_EQ(differ, std::vector<int>(flat_cases.size(), 0));
  EXPECT_EQ(places, std::vector<int>(flat_cases.size(), 0));
}

// The tight loop passes over pixels whose interval ends on their top (a
// floor or a ball's surface cut before) as the walk would leave them: level
// rows stepping over what earlier rows cut, the same raster twice, a ball
// grazing the top; the same lists, records at the same places, the same
// free stack, chips and alerts.
TEST_F(AxialRemoval, TightLoopLeavesCutSurfacesAsTheWalkDoes) {
  const std::vector<Case> list = {flat_cases[0], flat_cases[3], reach_cases[1], reach_cases[3]};
  std::vector<int> places;
  std::vector<int> differ = differ_either_way(&usi_remove_tight, list, &places);
  EXPECT_EQ(differ, std::vector<int>(list.size(), 0));
  EXPECT_EQ(places, std::vector<int>(list.size(), 0));
}

// The comparison sees a reach short by a quarter of a pixel: the raster's
// ball cuts pixels that close to its reach.
TEST_F(AxialRemoval, AReachShortByAQuarterPixelIsSeen) {
  usi_axial_reach_spare = -0.25f;
  std::vector<int> places;
  std::vector<int> differ =
      differ_either_way(&usi_axial_reach, {reach_cases[0], reach_cases[2]}, &places);
  ASSERT_EQ(differ.size(), 2u);
  EXPECT_GT(differ[0], 0);
  EXPECT_GT(differ[1], 0);
}

// The tops lowered in place by a loop of their own against the one loop of
// every pixel: the same records in the same places of the pool (the walks
// in between release and take them in the same order), and the same rows'
// ranges, which that loop finds on its way through a whole row.
TEST_F(AxialRemoval, TightAndPlainSubtractionsGiveTheSamePool) {
  expect_same_either_way(&usi_remove_tight, true);
}

// The rows' bound of their second records against reading every one.
TEST_F(AxialRemoval, RowBoundsGiveTheSameStock) {
  expect_same_either_way(&usi_remove_row_lows);
}

// What a row knows of its lists goes with the lists it was found from: an
// interval inside the material splits a pixel's block in two, and a cut
// through both afterwards walks the list of four instead of lowering its
// top in place.
TEST_F(AxialRemoval, AListSplitInARowIsWalkedAfterwards) {
  const float box[6] = {0, 0, -20, 82, 58, 0};
  BRUT3D* s = usifx::box_stock(1, box, 10);
  ASSERT_NE(s, nullptr);
  BLOC* b = &s->tiles[s->columns + 1];
  const int y = 5, x = 7;
  std::vector<RECORD> list;
  usi_px_list(s, b, y, x, list);
  ASSERT_EQ(list.size(), 2u);
  const float top = list[0].depth, bottom = list[1].depth;
  ASSERT_GT(top - bottom, 190);
  static USI_SPANS sp;
  auto cut = [&](float hi, float lo) {
    std::memset(&sp, 0, sizeof sp);
    sp.used[y][x] = 1;
    sp.top[y][x] = hi;
    sp.bottom[y][x] = lo;
    sp.row_any[y] = 1;
    sp.row_x0[y] = sp.row_x1[y] = x;
    sp.row_zmin[y] = lo;
    sp.row_zmax[y] = hi;
    double v = 0;
    EXPECT_EQ(usi_bloc_subtract_spans(s, b, &sp, usi_ident(0, 7), 10, 1e-4f, &v), 1);
    return v;
  };
  auto depths = [&] {
    std::vector<float> d;
    RECORD got[8];
    const int n = usi_px_records(s, b, y, x, got, 8);
    for (int i = 0; i < n && i < 8; i++) d.push_back(got[i].depth);
    return d;
  };
  EXPECT_NEAR(cut(top - 50, top - 100), 50, 1e-3);
  EXPECT_EQ(depths(), (std::vector<float>{top, top - 50, top - 100, bottom}));
  EXPECT_NEAR(cut(top + 50, top - 150), 100, 1e-3);
  EXPECT_EQ(depths(), (std::vector<float>{top - 150, bottom}));
}

// Intervals whose ends lie about the pixels' tops, by fractions of the
// tolerance, subtracted twice (the second time some end on the tops the
// first left), by the tight loop and by the one loop of every pixel with its
// walks: the same levels, chips, lists, records' places, free stack and
// ranges, on rows of one interval per pixel and on flat rows.
TEST_F(AxialRemoval, IntervalsAboutThePixelsTopsGiveTheSamePoolEitherWay) {
  const float box[6] = {0, 0, -20, 82, 58, 0};
  const float tol = 1e-3f;
  // An interval's top and bottom above the stock's top, in tolerances.
  const float near[][2] = {{90, 0},     {90, 0.5f}, {90, -0.5f}, {90, 1.5f},    {90, -1.5f}, {0.5f, -0.5f},
                           {0.5f, 0},   {1.5f, 0},  {0, -90},    {1.5f, -0.5f}, {90, -90}};
  const int n = sizeof near / sizeof near[0];
  static USI_SPANS sp;
  for (bool flat : {false, true}) {
    BRUT3D* s[2];
    std::vector<double> got[2];  // each subtraction's level and chip
    for (int k = 0; k < 2; k++) {
      s[k] = usifx::box_stock(1 + k, box, 10);
      ASSERT_NE(s[k], nullptr);
      usi_remove_tight = k == 0;
      BLOC* b = &s[k]->tiles[s[k]->columns + 1];
      ASSERT_TRUE(usi_px_filled(b->rows[0], 0));
      const float top = usi_px_first(b->rows[0], 0).depth;
      auto put = [&](int y, int x, int i) {
        sp.used[y][x] = 1;
        sp.top[y][x] = top + near[i][0] * tol;
        sp.bottom[y][x] = top + near[i][1] * tol;
        sp.top_shade[y][x] = 40;
        sp.bottom_shade[y][x] = 50 + i;
        sp.row_any[y] = 1;
        sp.row_x0[y] = 0;
        sp.row_x1[y] = USI_BLOC_SIZE - 1;
        sp.row_zmin[y] = std::min(sp.row_zmin[y], sp.bottom[y][x]);
        sp.row_zmax[y] = std::max(sp.row_zmax[y], sp.top[y][x]);
      };
      auto clear = [&] {
        std::memset(&sp, 0, sizeof sp);
        for (int y = 0; y < USI_BLOC_SIZE; y++) {
          sp.row_zmin[y] = USI_Z_EMPTY_MIN;
          sp.row_zmax[y] = USI_Z_EMPTY_MAX;
        }
      };
      auto subtract = [&] {
        double v = 0;
        int level = usi_bloc_subtract_spans(s[k], b, &sp, usi_ident(0, 7), 10, tol, &v);
        got[k].push_back(level);
        got[k].push_back(v);
      };
      for (int pass = 0; pass < 2; pass++) {
        if (!flat) {
          // Every interval in every row, at other pixels from row to row.
          clear();
          for (int y = 0; y < 2 * n; y++)
            for (int x = 0; x < USI_BLOC_SIZE; x++) put(y, x, (x + y) % n);
          subtract();
          continue;
        }
        // One flat row of each interval.
        for (int i = 0; i < n; i++) {
          clear();
          for (int x = 0; x < USI_BLOC_SIZE; x++) put(i, x, i);
          sp.row_flat[i] = 1;
          sp.flat_top = sp.top[i][0];
          sp.flat_bottom = sp.bottom[i][0];
          sp.flat_top_shade = sp.top_shade[i][0];
          sp.flat_bottom_shade = sp.bottom_shade[i][0];
          subtract();
        }
      }
    }
    usi_remove_tight = 1;
    EXPECT_EQ(got[0], got[1]) << flat;
    int records = 0;
    EXPECT_EQ(differing_lists(s[0], s[1], &records), 0) << flat;
    EXPECT_GT(records, 820 * 580) << flat;
    EXPECT_EQ(differing_places(s[0], s[1]), 0) << flat;
  }
}

// Material put back (the stock built again) is cut again by a move from a
// start whose ball was cut before: what the removal knew of the stock is
// forgotten. A short oblique move's end sphere reaches behind its start.
TEST_F(AxialRemoval, MaterialPutBackIsCutAgainFromAFormerlyCutStart) {
  const float box[6] = {0, 0, -20, 82, 58, 0};
  const float P[3] = {30, 30, -3};
  std::vector<double> vols[2];
  std::vector<int> alerts[2];
  BRUT3D* s1 = usifx::box_stock(1, box, 10);
  ASSERT_NE(s1, nullptr);
  const float above[3] = {P[0], P[1], 10};
  run(1, above, {{2, P[0], P[1], P[2], 1}}, &vols[0], &alerts[0]);  // the ball cut at P
  ASSERT_GT(vols[0][0], 100);
  ASSERT_EQ(usifx::box_stock(1, box, 10), s1);
  vols[0].clear();
  run(1, P, {{2, 32, 30, -3.5f, 1}}, &vols[0], &alerts[0]);
  BRUT3D* s2 = usifx::box_stock(2, box, 10);
  ASSERT_NE(s2, nullptr);
  usi_axial_skip_start = 0;
  run(2, P, {{2, 32, 30, -3.5f, 1}}, &vols[1], &alerts[1]);
  EXPECT_EQ(vols[0], vols[1]);
  int records = 0;
  EXPECT_EQ(differing_lists(s1, s2, &records), 0);
}

}  // namespace
