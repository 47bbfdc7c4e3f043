/*
 * Builds small solids by hand in element slot 4 and checks what a screen position picks from them.
 * Entities go in first, then wire entries that refer to them by index, and the pick calls return
 * hit counts and fill the fixture's result fields. Wire numbers are the common thread: a hit is
 * reported by the position of its entity's marker in the wire list, and that number is what the
 * arrow and curve lookups take.
 */
#include "display/elem_pick.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/util_mem.h"
#include "view/ecran_view.h"
#include "geometry/elem_slot.h"

namespace {

// Screen x = world x, screen y = 100 - world y.
ECRAN flat_view() {
  ECRAN v{};
  v.defined = 1;
  v.rot[0] = v.rot[4] = v.rot[8] = 1;
  v.scale = 1;
  v.off_y = 100;
  return v;
}

// The slot is obtained through elem_slot and outlives the fixture, so it is freed before and after
// each test; wire numbers can then be counted from 0.
struct ElemPick : ::testing::Test {
  ELEMENT* e = nullptr;
  ECRAN view = flat_view();
  ELEM_PICK out{}, hits[ELEM_PICK_HITS];
  float at[3] = {0, 0, 0};
  void SetUp() override {
    e = elem_slot(4);
    elem_free(e);
  }
  void TearDown() override { elem_free(e); }

  // Returns the entity's index rather than its pointer, because that is what a marker entry
  // stores.
  int entity(uint16_t kind, void* body = nullptr) {
    ENTITE* ent = elem_add_entity(e, 0, 0, kind);
    ent->body = body;
    return e->entity_count - 1;
  }
  // A marker takes a place in the wire list itself: with two single-point entities, the markers
  // are wires 0 and 2 and the points wires 1 and 3.
  void marker(int ent) { solid_add_wire(&e->solid, FIL_ENTITY)->index = ent; }
  void wire(uint8_t code, float x, float y) {
    const float p[3] = {x, y, 0};
    int i = solid_add_point(&e->solid, p);
    solid_add_wire(&e->solid, code)->index = i;
  }
  // A polyline in world y = 100 - screen y.
  void run(int ent, const std::vector<std::pair<float, float>>& pts) {
    marker(ent);
    for (size_t i = 0; i < pts.size(); i++)
      wire(i == 0 ? FIL_FIRST : i + 1 == pts.size() ? FIL_LAST : FIL_NEXT, pts[i].first, pts[i].second);
  }
  int pick(uint32_t kinds, int x, int y, int visible = 1) {
    return solid_pick(&view, kinds, 4, x, y, &out, at, hits, visible);
  }
};

// The reach is 5 pixels inclusive: the point is at screen x 10, so 15 hits and 16 misses. A miss
// sets the wire to -1 but still fills in the slot.
TEST_F(ElemPick, PointWithinReach) {
  int p = entity(ENT_POINT);
  marker(p);
  wire(FIL_POINT, 10, 90);  // screen (10, 10)
  EXPECT_EQ(pick(0, 15, 10), 1);
  EXPECT_EQ(out.wire, 0);
  EXPECT_EQ(out.side, 0);
  EXPECT_FLOAT_EQ(at[0], 10);
  EXPECT_FLOAT_EQ(at[1], 90);
  EXPECT_EQ(pick(0, 16, 10), 0);
  EXPECT_EQ(out.wire, -1);
  EXPECT_EQ(out.slot, 4);
}

// The line runs towards +x at screen y 50. A click at y 53, below it on screen, gives side 1, and
// one at y 47 gives -1. The arrow stands at the middle, x 20, and side -1 reverses it.
TEST_F(ElemPick, PolylineSideAndArrow) {
  auto* pl = (ENT_POLYLINE_BODY*)elem_ent_alloc(ENT_POLYLINE, 1);
  pl->count = 5;
  pl->points = (double*)util_malloc(15 * sizeof(double));
  for (int i = 0; i < 5; i++) pl->points[3 * i] = 10.0 * i, pl->points[3 * i + 1] = 50, pl->points[3 * i + 2] = 0;
  int c = entity(ENT_POLYLINE, pl);
  run(c, {{0, 50}, {10, 50}, {20, 50}, {30, 50}, {40, 50}});
  EXPECT_EQ(pick(0, 5, 53), 1);
  EXPECT_EQ(out.side, 1);
  EXPECT_EQ(hits[0].side, 1);
  EXPECT_NEAR(at[0], 5, 1e-5);
  EXPECT_NEAR(at[1], 50, 1e-5);
  EXPECT_EQ(pick(0, 35, 47), 1);
  EXPECT_EQ(out.side, -1);
  float foot[3], dir[2];
  ASSERT_EQ(elem_pick_arrow(&view, 4, out.wire, 1, foot, dir), 1);
  EXPECT_NEAR(foot[0], 20, 1e-4);
  EXPECT_NEAR(dir[0], 1, 1e-5);
  ASSERT_EQ(elem_pick_arrow(&view, 4, out.wire, -1, foot, dir), 1);
  EXPECT_NEAR(dir[0], -1, 1e-5);
  EXPECT_EQ(elem_pick_arrow(&view, 4, out.wire, 0, foot, dir), 0);
}

// The three runs lie at screen y 50, 51 and 52, all within reach of the click, so only the mask
// can separate them. A mask of 0 filters nothing.
TEST_F(ElemPick, MaskOfLinesLeavesArcsAndSurfacesOut) {
  int line = entity(ENT_LINE), arc = entity(ENT_ARC), face = entity(ENT_FACE);
  run(line, {{0, 50}, {40, 50}});
  run(arc, {{0, 49}, {40, 49}});
  run(face, {{0, 48}, {40, 48}});
  EXPECT_EQ(pick(ENT_LINE, 20, 50), 1);
  EXPECT_EQ(hits[0].wire, 0);
  EXPECT_EQ(pick(0, 20, 50), 3);
}

// Both clicks are within 5 pixels of all three outlines, which share one entity; the surface mask
// merges them into one hit, while the edge mask counts each.
TEST_F(ElemPick, FaceOutlinesOnceForSurfacesEachForEdges) {
  int face = entity(ENT_FACE);
  run(face, {{0, 50}, {10, 50}});
  run(face, {{10, 50}, {10, 40}});
  run(face, {{10, 40}, {0, 50}});
  EXPECT_EQ(pick(ELEM_PICK_SURFACES, 5, 52), 1);
  EXPECT_EQ(hits[0].side, 2);
  EXPECT_EQ(out.wire, 0);
  EXPECT_EQ(pick(ELEM_PICK_EDGES, 8, 52), 3);
}

// The points are 2 pixels apart, so either click reaches both and the visibility argument alone
// decides which is returned.
TEST_F(ElemPick, HiddenEntitiesWhileTheSeeDialogIsOpen) {
  int shown = entity(ENT_POINT), hidden = entity(ENT_POINT);
  e->entities[hidden].visible = 0;
  marker(shown);
  wire(FIL_POINT, 10, 90);
  marker(hidden);
  wire(FIL_POINT, 12, 90);
  EXPECT_EQ(pick(0, 10, 10, 0), 1);
  EXPECT_EQ(out.wire, 2);
  EXPECT_EQ(pick(0, 12, 10, 1), 1);
  EXPECT_EQ(out.wire, 0);
}

// All twelve points lie within 1.1 pixels of the click, yet the count stops at the size of the
// hits array. Each point uses two wires, so the tenth marker is wire 18.
TEST_F(ElemPick, WalkStopsAtTenHits) {
  for (int i = 0; i < 12; i++) {
    marker(entity(ENT_POINT));
    wire(FIL_POINT, 10 + 0.1f * i, 90);
  }
  EXPECT_EQ(pick(0, 10, 10), ELEM_PICK_HITS);
  EXPECT_EQ(hits[9].wire, 18);
}

TEST_F(ElemPick, PointOfAnStlSolidSnapsToTheNearestVertex) {
  SOLID& s = e->solid;
  const float a[3] = {0, 100, 0}, b[3] = {20, 100, 0}, c[3] = {0, 80, 0};
  FACETTE* f = solid_add_facet(&s, 3, -1);
  f->points[0] = (uint32_t)solid_add_point(&s, a);
  f->points[1] = (uint32_t)solid_add_point(&s, b);
  f->points[2] = (uint32_t)solid_add_point(&s, c);
  float p[3];
  ASSERT_EQ(solid_pick_point(&view, &s, 18, 3, p), 1);
  EXPECT_FLOAT_EQ(p[0], 20);
  EXPECT_EQ(solid_pick_point(&view, &s, 50, 50, p), 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(solid_pick_facet(&view, 4, 1, 19), 0);
  std::string text = testing::internal::GetCapturedStdout();
  EXPECT_NE(text.find("facette =  0 n = 3 ent -1"), std::string::npos) << text;
}

TEST_F(ElemPick, CurveUnderAMarkerIsCheckedAgainstTheWires) {
  auto* face = (ENT_FACE_BODY*)elem_ent_alloc(ENT_FACE, 1);
  auto* plane = (ENT_PLANE_BODY*)elem_ent_alloc(ENT_PLANE, 1);
  plane->U[0] = plane->V[1] = plane->normal[2] = 1;
  face->surface_kind = ENT_PLANE;
  face->surface = plane;
  face->trim_kind = ENT_FACE;
  face->loops = (ENT_LOOP_BODY*)elem_ent_alloc(ENT_LOOP, 1);
  face->loop_count = 1;
  face->loops[0].edges = (ENT_EDGE_BODY*)elem_ent_alloc(ENT_EDGE, 1);
  face->loops[0].edge_count = 1;
  auto* line = (ENT_LINE_BODY*)elem_ent_alloc(ENT_LINE, 1);
  line->end[1] = 10;
  face->loops[0].edges[0].curve_kind = ENT_LINE;
  face->loops[0].edges[0].curve = line;
  int f = entity(ENT_FACE, face);
  marker(f);
  solid_add_wire(&e->solid, FIL_LOOP)->index = 0;
  solid_add_wire(&e->solid, FIL_EDGE)->index = 0;
  marker(f);
  solid_add_wire(&e->solid, FIL_LOOP)->index = 0;
  // The face has a single edge, so index 7 is out of range and the lookup from wire 3 falls back
  // to the face itself.
  solid_add_wire(&e->solid, FIL_EDGE)->index = 7;  // no such edge
  uint32_t kind = 0;
  void* got = nullptr;
  EXPECT_EQ(elem_wire_curve(4, 0, &kind, &got), line);
  EXPECT_EQ(kind, (uint32_t)ENT_LINE);
  EXPECT_EQ(got, face);
  EXPECT_EQ(elem_wire_curve(4, 3, &kind, &got), face);
  EXPECT_EQ(kind, (uint32_t)ENT_FACE);
  // Wire 1 is a loop entry, not a marker, so there is no curve and the kind is cleared.
  EXPECT_EQ(elem_wire_curve(4, 1, &kind, &got), nullptr);
  EXPECT_EQ(kind, 0u);
  EXPECT_EQ(elem_wire_curve(4, 99, &kind, &got), nullptr);
  // The edge's arrow lies on the face's surface, along the edge (screen up).
  float foot[3], dir[2];
  // The foot is in world units, the middle of the edge from y 0 to 10, whereas the direction is in
  // screen terms, where up is negative y.
  ASSERT_EQ(elem_pick_arrow(&view, 4, 0, 1, foot, dir), 1);
  EXPECT_NEAR(foot[1], 5, 1e-5);
  EXPECT_NEAR(dir[1], -1, 1e-5);
}

}  // namespace
