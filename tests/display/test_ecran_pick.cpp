// Picks in the graphic area on a hand-made machine, path and solids: the
// priorities of path points, element and machine solids, the limits of the
// lists and their beeps, the undo by mouse mode, removed entries, the lists'
// bounds, and the overlays drawn onto the window and never into the image.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/ecran_options.h"
#include "base/gr_color.h"
#include "base/ui_colours.h"
#include "display/draw_prim.h"
#include "display/ecran_mouse.h"
#include "display/ecran_pick.h"
#include "display/elem_pick_draw.h"
#include "display/zb_image.h"
#include "geometry/elem_slot.h"
#include "geometry/solid.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/mach_axe.h"
#include "kernel/record/trajet.h"
#include "tests/support/box_solid.h"
#include "tests/support/tk_test.h"
#include "toolkit/gr_draw.h"
#include "toolkit/platform/plat_draw.h"
#include "view/draw_area.h"
#include "view/ecran_view.h"

namespace {

struct Call {
  int kind, a, b;
  bool operator==(const Call& o) const { return kind == o.kind && a == o.a && b == o.b; }
};
std::vector<Call> g_calls;
void on_pick(int kind, int a, int b, const float*) { g_calls.push_back({kind, a, b}); }

struct Line {
  float a[3], b[3];
  int colour;
};
std::vector<Line> g_lines;
void spy(const float p0[3], const float p1[3], int colour, void*) {
  g_lines.push_back({{p0[0], p0[1], p0[2]}, {p1[0], p1[1], p1[2]}, colour});
}

// World (x, y, z) shows at screen (x, 200 - y).
struct Pick : TkTest {
  CN* m = nullptr;
  TRAJET* t = nullptr;
  SOLID machine_solid;
  void SetUp() override {
    TkTest::SetUp();
    gr_color_init();
    ui_colours_reset();
    ecran_view_reset();
    ecran_mouse_reset();
    ecran_pick_reset();
    for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_free(elem_slot(i));
    ECRAN* v = ecran_courant();
    v->defined = 1;
    v->rot[0] = v->rot[4] = v->rot[8] = 1;
    v->scale = 1;
    v->off_y = 200;
    draw_set_area(400, 300);
    mach_cn_free_all();
    m = mach_cn_append(nullptr);
    mach_cn_cur = 0;
    const float o[3] = {0, 0, 0};
    mach_axe_add(m, -1, o);
    mach_etat_alloc(&m->etat, 1, 1, 1);
    mach_prog_select(0);
    PROG* p = m->progs[0].get();
    mach_prog_start(m, p, 0);
    m->prog_view = 1;
    t = &p->trajet;
    solid_init(&machine_solid);
    g_calls.clear();
    g_lines.clear();
  }
  void TearDown() override {
    draw_set_line_spy(nullptr, nullptr);
    m->axes[0].solid = nullptr;
    solid_free(&machine_solid);
    mach_cn_free_all();
    for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_free(elem_slot(i));
    ecran_pick_reset();
    ecran_mouse_reset();
    ecran_view_reset();
    draw_set_area(0, 0);
    TkTest::TearDown();
  }
  void link() {
    TLIEN l;
    l.first_record = static_cast<int32_t>(t->records.size());
    l.source_offset = static_cast<uint32_t>(10 * t->links.size());
    t->links.push_back(l);
  }
  void rec(int type, float x, float y, float z = 0) {
    TREC r;
    r.code = static_cast<uint16_t>(type);
    r.values[0] = x;
    r.values[1] = y;
    r.values[2] = z;
    t->records.push_back(r);
    t->links.edit(t->links.size() - 1)->record_count++;
  }
  // 0 start (0, 0), 1 feed (100, 0), 2 feed (100, 50), 3 an arc of four
  // steps to (60, 50) (its middle step the third), 4 feed (60, 100).
  void program() {
    link();
    rec(TREC_POSITION, 0, 0);
    link();
    rec(TREC_FEED, 100, 0);
    link();
    rec(TREC_FEED, 100, 50);
    link();
    rec(TREC_ARC_STEPS, 0, 4);
    for (int k = 1; k <= 4; k++) rec(TREC_ARC_CW, 100 - 10.0f * k, 50);
    link();
    rec(TREC_FEED, 60, 100);
    t->current_link = 4;
  }
  // A box solid in slot i from c[0..2] to c[3..5].
  void box_slot(int i, const float c[6]) {
    ELEMENT* e = elem_slot(i);
    e->kind = ELEM_BOX;
    test_box_solid(&e->solid, c);
  }
  // Two polylines of the current slot 1: at screen y 100 and y 80, x 0..40.
  void wire_slot() {
    ELEMENT* e = elem_slot(1);
    e->kind = ELEM_IGES;
    elem_set_current(1);
    SOLID* s = &e->solid;
    for (float y : {100.0f, 120.0f}) {
      solid_add_wire(s, FIL_ENTITY)->index = -1;
      const float a[3] = {0, y, 0}, b[3] = {40, y, 0};
      solid_add_wire(s, FIL_FIRST)->index = solid_add_point(s, a);
      solid_add_wire(s, FIL_LAST)->index = solid_add_point(s, b);
    }
  }
};

TEST_F(Pick, PathPointsComeFirstThenElementThenMachineSolidsInTheMachineViewOnly) {
  program();
  const float element[6] = {104, 50, -1, 130, 60, 1};
  box_slot(0, element);
  const float machine[6] = {200, 0, 0, 210, 10, 5};
  test_box_solid(&machine_solid, machine);
  m->axes[0].solid = &machine_solid;
  struct Case {
    int mode, x, y, display_mode;
    int result;
    float px, py;
  };
  const Case cases[] = {
      {0, 108, 150, 0, 1, 100, 50},   // path point 8 px away, a vertex 4 px away
      {0, 131, 141, 0, 2, 130, 60},   // a vertex of the element
      {0, 201, 199, 0, 3, 200, 0},    // a vertex of the machine
      {1, 201, 199, 0, 0, 0, 0},      // model view: machine solids never
      {2, 201, 199, 0, 0, 0, 0},
      {0, 201, 199, -2, 0, 0, 0},     // never shown: never picked
      {0, 300, 290, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    ecran_mode_affichage = k.mode;
    machine_solid.display_mode = k.display_mode;
    float out[3] = {-7, -7, -7};
    EXPECT_EQ(ecran_pick(k.x, k.y, out), k.result) << k.x << "," << k.y << " mode " << k.mode;
    if (k.result) {
      EXPECT_FLOAT_EQ(out[0], k.px);
      EXPECT_FLOAT_EQ(out[1], k.py);
    } else {
      EXPECT_EQ(out[0], -7.0f);
    }
  }
}

TEST_F(Pick, PointPicksGiveLinkAndKindOrBeep) {
  program();
  struct Case {
    int x, y, found, link, kind;
  };
  const Case cases[] = {{101, 151, 1, 2, 0}, {71, 150, 1, 3, 2}, {80, 150, 1, 3, 0}, {61, 149, 1, 3, 4}, {300, 10, 0, -1, -1}};
  for (const Case& k : cases) {
    const int beeps = plat_test_beeps();
    int out[2] = {9, 9};
    EXPECT_EQ(ecran_pick_point(k.x, k.y, out), k.found) << k.x;
    if (k.found) {
      EXPECT_EQ(out[0], k.link);
      EXPECT_EQ(out[1], k.kind);
    }
    EXPECT_EQ(plat_test_beeps() - beeps, 1 - k.found);
  }
}

TEST_F(Pick, MeasuringPairsAddTheArcMarkerRefuseDuplicatesAndStopAtTheCapacity) {
  program();
  int beeps = plat_test_beeps();
  // The point before the arc adds itself and the arc's entry.
  EXPECT_EQ(ecran_pick_paire(100, 150), 1);
  ASSERT_EQ(ecran_pick_nb_points(-1), 2);
  EXPECT_EQ(ecran_pick_point_i(0)->link, 2);
  EXPECT_EQ(ecran_pick_point_i(0)->kind, 0);
  EXPECT_EQ(ecran_pick_point_i(1)->link, 3);
  EXPECT_EQ(ecran_pick_point_i(1)->kind, 1);
  EXPECT_FLOAT_EQ(ecran_pick_point_i(1)->point[0], 100.0f);
  EXPECT_FLOAT_EQ(ecran_pick_point_i(1)->offset[0], 0.0f);
  int kind = -9;
  EXPECT_EQ(ecran_paire_i(1, &kind), 3);
  EXPECT_EQ(kind, 1);
  // A point followed by a line adds itself only; the same point again beeps.
  EXPECT_EQ(ecran_pick_paire(100, 200), 1);
  EXPECT_EQ(ecran_pick_nb_points(-1), 3);
  EXPECT_EQ(plat_test_beeps(), beeps);
  EXPECT_EQ(ecran_pick_paire(101, 199), 0);
  EXPECT_EQ(ecran_pick_paire(300, 10), 0);  // nothing there
  EXPECT_EQ(ecran_pick_nb_points(-1), 3);
  EXPECT_EQ(plat_test_beeps(), beeps + 2);
  // With 99 points the point before the arc comes alone; then the list is
  // full.
  ecran_pick_nb_points(0);
  ecran_pick_nb_points(99);
  for (int i = 0; i < 99; i++) ecran_pick_point_i(i)->link = 100 + i;
  beeps = plat_test_beeps();
  EXPECT_EQ(ecran_pick_paire(100, 150), 1);
  EXPECT_EQ(ecran_pick_nb_points(-1), 100);
  EXPECT_EQ(ecran_pick_point_i(99)->kind, 0);
  EXPECT_EQ(ecran_pick_paire(60, 150), 0);
  EXPECT_EQ(ecran_pick_nb_points(-1), 100);
  EXPECT_EQ(plat_test_beeps(), beeps + 1);
}

TEST_F(Pick, ElementEntitiesTwiceInARowBeepAndTheFullListRefuses) {
  wire_slot();
  const int beeps = plat_test_beeps();
  struct Case {
    int x, y, added, wire;
  };
  // A, A again, B, A after B, nothing.
  const Case cases[] = {{20, 101, 1, 0}, {25, 99, 0, 0}, {20, 81, 1, 3}, {10, 100, 1, 0}, {300, 10, 0, 0}};
  int count = 0, refused = 0;
  for (const Case& k : cases) {
    EXPECT_EQ(ecran_pick_facette(k.x, k.y, 0), k.added) << k.x << "," << k.y;
    count += k.added;
    refused += 1 - k.added;
    ASSERT_EQ(ecran_pick_nb_elem(-1), count);
    if (k.added) {
      EXPECT_EQ(ecran_pick_elem(count - 1)->slot, 1);
      EXPECT_EQ(ecran_pick_elem(count - 1)->wire, k.wire);
      EXPECT_GT(ecran_pick_resultat(-1), 0);
      EXPECT_EQ(ecran_pick_hit_i(0)->wire, k.wire);
    }
  }
  EXPECT_EQ(plat_test_beeps(), beeps + refused);
  ecran_pick_nb_elem(ECRAN_PICK_MAX);
  EXPECT_EQ(ecran_pick_facette(20, 81, 0), 0);
  EXPECT_EQ(ecran_pick_nb_elem(-1), ECRAN_PICK_MAX);
  EXPECT_EQ(plat_test_beeps(), beeps + refused + 1);
}

TEST_F(Pick, UndoFollowsTheMouseMode) {
  struct Case {
    int mode, elems, points;
    int result, elems_after, points_after, beeps;
    std::vector<Call> calls;
  };
  const std::vector<Case> cases = {
      {2, 2, 2, 0, 2, 2, 0, {}},
      {0, 2, 2, 0, 2, 2, 0, {}},
      {3, 2, 2, 1, 1, 2, 0, {{3, -1, 0}}},
      {3, 0, 2, 1, 0, 2, 1, {}},
      {4, 2, 2, 1, 2, 2, 0, {{4, -1, 0}}},
      {5, 2, 2, 1, 2, 1, 0, {{5, -1, 0}}},
      {5, 2, 0, 1, 2, 0, 1, {}},
  };
  for (const Case& k : cases) {
    ecran_souris_mode(k.mode, on_pick, 0);
    ecran_pick_nb_elem(k.elems);
    ecran_pick_nb_points(k.points);
    g_calls.clear();
    const int beeps = plat_test_beeps();
    EXPECT_EQ(ecran_pick_annuler(), k.result) << "mode " << k.mode;
    EXPECT_EQ(ecran_pick_nb_elem(-1), k.elems_after) << "mode " << k.mode;
    EXPECT_EQ(ecran_pick_nb_points(-1), k.points_after) << "mode " << k.mode;
    EXPECT_EQ(plat_test_beeps() - beeps, k.beeps) << "mode " << k.mode;
    EXPECT_EQ(g_calls, k.calls) << "mode " << k.mode;
  }
}

TEST_F(Pick, RemovedSlotsAreMarkedAndOnlyARemovedLastEntryShortensTheList) {
  wire_slot();
  const int slots[4] = {1, 2, 1, 3};
  ecran_pick_nb_elem(4);
  for (int i = 0; i < 4; i++) *ecran_pick_elem(i) = {slots[i], 0, 0};
  ecran_pick_oter(1);
  EXPECT_EQ(ecran_pick_nb_elem(-1), 4);
  EXPECT_EQ(ecran_pick_elem(0)->slot, -1);
  EXPECT_EQ(ecran_pick_elem(1)->slot, 2);
  EXPECT_EQ(ecran_pick_elem(2)->slot, -1);
  ecran_pick_oter(3);
  EXPECT_EQ(ecran_pick_nb_elem(-1), 3);
  // Removed entries are not highlighted: only slot 2's would be, and slot 2
  // is empty, so no line is drawn in the selection colour but the centre's.
  draw_set_line_spy(spy, nullptr);
  ecran_dessiner_picks();
  int selected = 0;
  for (const Line& l : g_lines) selected += l.colour == ui_colours.selection;
  EXPECT_EQ(selected, 2);  // the cross of the rotation centre
  // Slot 1 picked again and shown: its polyline is drawn.
  *ecran_pick_elem(1) = {1, 0, 0};
  g_lines.clear();
  ecran_dessiner_picks();
  selected = 0;
  for (const Line& l : g_lines) selected += l.colour == ui_colours.selection;
  EXPECT_EQ(selected, 3);
}

TEST_F(Pick, CountsStayWithinTheListsAndEntriesOutsideAreNull) {
  struct Case {
    int (*count)(int);
    int capacity;
  };
  const Case cases[] = {{ecran_pick_nb_elem, ECRAN_PICK_MAX},
                        {ecran_pick_nb_points, ECRAN_PICK_MAX},
                        {ecran_seg_nb, ECRAN_SEG_MAX},
                        {ecran_pick_resultat, ELEM_PICK_HITS}};
  for (const Case& k : cases) {
    EXPECT_EQ(k.count(7), 7);
    EXPECT_EQ(k.count(-1), 7);
    EXPECT_EQ(k.count(k.capacity + 1), k.capacity);
    EXPECT_EQ(k.count(1 << 30), k.capacity);
  }
  EXPECT_EQ(ecran_pick_elem(-1), nullptr);
  EXPECT_EQ(ecran_pick_elem(ECRAN_PICK_MAX), nullptr);
  EXPECT_NE(ecran_pick_elem(ECRAN_PICK_MAX - 1), nullptr);
  EXPECT_EQ(ecran_pick_point_i(-1), nullptr);
  EXPECT_EQ(ecran_pick_point_i(ECRAN_PICK_MAX), nullptr);
  EXPECT_EQ(ecran_seg_i(-1), nullptr);
  EXPECT_EQ(ecran_seg_i(ECRAN_SEG_MAX), nullptr);
  EXPECT_NE(ecran_seg_i(ECRAN_SEG_MAX - 1), nullptr);
  EXPECT_EQ(ecran_pick_hit_i(-1), nullptr);
  EXPECT_EQ(ecran_pick_hit_i(ELEM_PICK_HITS), nullptr);
  int kind = 5;
  EXPECT_EQ(ecran_paire_i(ECRAN_PICK_MAX, &kind), -1);
  EXPECT_EQ(ecran_paire_lien(0, -1), -1);
  // The list full and drawn: every entry is read within the list.
  draw_set_line_spy(spy, nullptr);
  ecran_mode_affichage = 2;
  ecran_dessiner_picks();
  EXPECT_EQ(g_lines.size(), 2u + 3u * ECRAN_SEG_MAX);
}

TEST_F(Pick, TruncationMovesTheLastPointDownAndZeroWritesNothing) {
  ecran_pick_nb_points(5);
  for (int i = 0; i < 5; i++) {
    ecran_pick_point_i(i)->link = 10 + i;
    ecran_pick_point_i(i)->kind = i % 2 ? 4 : 0;
  }
  ecran_pick_tronquer(2);
  EXPECT_EQ(ecran_pick_nb_points(-1), 2);
  EXPECT_EQ(ecran_pick_point_i(0)->link, 10);
  EXPECT_EQ(ecran_pick_point_i(1)->link, 14);
  ecran_pick_tronquer(3);  // not below the count: nothing
  EXPECT_EQ(ecran_pick_nb_points(-1), 2);
  for (int n : {0, -4}) {
    ecran_pick_nb_points(2);
    ecran_pick_tronquer(n);
    EXPECT_EQ(ecran_pick_nb_points(-1), 0);
    EXPECT_EQ(ecran_pick_point_i(0)->link, 10);
    EXPECT_EQ(ecran_pick_point_i(1)->link, 14);
  }
}

TEST_F(Pick, InstructionGathersThePointsOfAStatementByKind) {
  program();
  ecran_pick_nb_points(4);
  const int links[4] = {2, 3, 3, 4}, kinds[4] = {0, 1, 4, 0};
  for (int i = 0; i < 4; i++) {
    ECRAN_PICK_POINT* e = ecran_pick_point_i(i);
    *e = {{float(i), 0, 0}, {0, float(i), 0}, links[i], kinds[i]};
  }
  float out[18] = {};
  int sum = 0;
  // Link 3 starts at source offset 30: its arc marker and last arc step.
  EXPECT_EQ(ecran_pick_instruction(t, 30, &sum, out), 3);
  EXPECT_EQ(sum, 5);
  EXPECT_FLOAT_EQ(out[0], 1.0f);   // kind 1 point
  EXPECT_FLOAT_EQ(out[4], 1.0f);   // and its offset
  EXPECT_FLOAT_EQ(out[12], 2.0f);  // kind 4
  EXPECT_FLOAT_EQ(out[16], 2.0f);
  EXPECT_EQ(ecran_pick_instruction(t, 35, &sum, out), -1);
  EXPECT_EQ(sum, 5);
}

TEST_F(Pick, TheProgramRangeIsSetReadAndCleared) {
  program();
  EXPECT_EQ(ecran_troncon_etat(1), 0);
  ecran_troncon_fixer(2, 2);
  EXPECT_EQ(ecran_troncon_etat(1), 1);
  ecran_troncon_fixer(1, 3);
  int prog = -5, from = -5, to = -5;
  EXPECT_EQ(ecran_troncon_lire(&prog, &from, &to), 1);
  EXPECT_EQ(prog, 0);
  EXPECT_EQ(to, 3);
  EXPECT_EQ(ecran_troncon_etat(0), 2);
  EXPECT_EQ(ecran_troncon_etat(1), 0);
}

TEST_F(Pick, ClickingAPathSelectsItsProgramAndAnEmptySpotBeeps) {
  program();
  PROG* second = m->progs[static_cast<size_t>(mach_prog_select(1))].get();
  mach_prog_start(m, second, 0);
  m->prog_cur = 1;
  m->prog_view = 0;
  const int beeps = plat_test_beeps();
  ecran_pick_trajet(80, 150);
  EXPECT_EQ(m->prog_cur, 0);
  EXPECT_EQ(m->prog_view, 1);
  EXPECT_EQ(plat_test_beeps(), beeps);
  // A path that is not displayed is not picked.
  m->prog_cur = 1;
  trajet_affiche(0, 0);
  ecran_pick_trajet(80, 150);
  EXPECT_EQ(m->prog_cur, 1);
  EXPECT_EQ(plat_test_beeps(), beeps + 1);
}

TEST_F(Pick, ResetEmptiesEveryListAndTheSpecialChannelsPath) {
  program();
  ecran_pick_nb_elem(3);
  ecran_pick_nb_points(4);
  ecran_seg_nb(5);
  ecran_troncon_fixer(1, 2);
  m->progs[0]->state = 2;  // the special channel
  ecran_pick_raz();
  EXPECT_EQ(ecran_pick_nb_elem(-1), 0);
  EXPECT_EQ(ecran_pick_nb_points(-1), 0);
  EXPECT_EQ(ecran_seg_nb(-1), 0);
  EXPECT_EQ(ecran_troncon_etat(1), 0);
  EXPECT_TRUE(t->links.empty());
  EXPECT_EQ(m->progs.size(), 1u);  // no channel claimed
}

TEST_F(Pick, ClicksOnThePathHandRecordedPointsAndPairsToTheCallback) {
  program();
  struct Case {
    int mode, x, y;
    std::vector<Call> calls;
  };
  const std::vector<Case> cases = {
      {4, 71, 150, {{4, 3, 2}}},  // the arc's middle step: link and kind
      {4, 300, 10, {}},
      {5, 100, 150, {{4, 1, 0}}},  // a pair added (two entries, one call)
      {5, 100, 150, {}},           // the same pair again
  };
  for (const Case& k : cases) {
    ecran_souris_mode(k.mode, on_pick, 0);
    g_calls.clear();
    view_mouse_cb(0, 1, k.x, k.y, 1);
    view_mouse_cb(0, 1, k.x, k.y, 3);
    EXPECT_EQ(g_calls, k.calls) << "mode " << k.mode << " at " << k.x;
  }
  EXPECT_EQ(ecran_pick_nb_points(-1), 2);
}

TEST_F(Pick, TheHighlightWalksOneRunOrEveryRunOfAFace) {
  ELEMENT* e = elem_slot(2);
  e->kind = ELEM_IGES;
  SOLID* s = &e->solid;
  auto marker = [&](int entity) { solid_add_wire(s, FIL_ENTITY)->index = entity; };
  auto wire = [&](uint8_t code, float x, float y) {
    const float p[3] = {x, y, 0};
    solid_add_wire(s, code)->index = solid_add_point(s, p);
  };
  marker(0);  // wire 0: a run of three points, then a second run of entity 0
  wire(FIL_FIRST, 0, 0);
  wire(FIL_NEXT, 10, 0);
  wire(FIL_LAST, 10, 10);
  marker(0);  // wire 4
  wire(FIL_FIRST, 20, 0);
  wire(FIL_LAST, 30, 0);
  marker(1);  // wire 7: an isolated point
  wire(FIL_POINT, 50, 50);
  draw_set_line_spy(spy, nullptr);
  struct Case {
    int wire, side;
    size_t lines;
    const char* printed;
  };
  const Case cases[] = {{0, 0, 2, "ent 0 type 0\n"}, {0, 2, 3, "ent 0 type 0\n"}, {4, 2, 1, "ent 0 type 0\n"},
                        {7, 0, 2, "ent 1 type 0\n"}, {7, 2, 2, "ent 1 type 0\n"}};
  for (const Case& k : cases) {
    g_lines.clear();
    testing::internal::CaptureStdout();
    elem_pick_highlight(ecran_courant(), 2, k.wire, k.side);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), k.printed);
    EXPECT_EQ(g_lines.size(), k.lines) << k.wire << " side " << k.side;
    for (const Line& l : g_lines) EXPECT_EQ(l.colour, ui_colours.selection);
  }
  // The first run's last segment ends at screen (10, 190).
  g_lines.clear();
  testing::internal::CaptureStdout();
  elem_pick_highlight(ecran_courant(), 2, 0, 0);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(g_lines.size(), 2u);
  EXPECT_FLOAT_EQ(g_lines[1].b[0], 10.0f);
  EXPECT_FLOAT_EQ(g_lines[1].b[1], 190.0f);
}

TEST_F(Pick, OverlaysShowTheMarkersWhileMeasuringAndThePickedRange) {
  program();
  ui_colours.selection = gr_color_alloc("red", 8);
  draw_set_line_spy(spy, nullptr);
  auto selected = [] {
    int n = 0;
    for (const Line& l : g_lines) n += l.colour == ui_colours.selection;
    return n;
  };
  ecran_dessiner_picks();
  EXPECT_EQ(g_lines.size(), 2u);  // the rotation centre alone
  // Measuring: a cross at each of the six points a pair can be picked at.
  ecran_souris_mode(5, nullptr, 0);
  g_lines.clear();
  ecran_dessiner_picks();
  EXPECT_EQ(g_lines.size(), 2u + 2u * 6u);
  EXPECT_EQ(selected(), 2);
  // The picked range in the selection colour: links 1 and 2, two segments.
  ecran_souris_mode(0, nullptr, 0);
  ecran_troncon_fixer(1, 2);
  g_lines.clear();
  ecran_dessiner_picks();
  EXPECT_EQ(selected(), 2 + 2);
}

TEST_F(Pick, OverlaysGoOntoTheWindowAtEveryExposeAndNeverIntoTheImage) {
  int form = win_create_form(0, 0, 0, 120, 100);
  int area = win_create_child(form, 0, 0, 120, 100, TK_WIN_NO_EDGE);
  win_show(form);
  tk_test_pump(form);
  ui_colours.background = gr_white;
  zb_image_new(area, &zb_image_ecran, 120, 100, 1, gr_white);
  draw_set_window(area);
  draw_set_target(0);
  draw_clear();
  // The rotation centre at screen (40, 50); a picked point at (70, 50) with
  // an offset of 20 along x.
  ecran_centre[0] = 40, ecran_centre[1] = 150;
  ecran_pick_nb_points(1);
  *ecran_pick_point_i(0) = {{70, 150, 0}, {20, 0, 0}, 0, 0};
  const uint32_t sel = gr_palette_rgb(zb_shade_index(ui_colours.selection, 1.0f));
  const uint32_t axis = gr_palette_rgb(zb_shade_index(ui_colours.axis, 1.0f));
  const uint32_t white = gr_palette_rgb(zb_shade_index(gr_white, 1.0f));
  for (int expose = 0; expose < 2; expose++) {
    draw_expose();
    PlatSurface* screen = plat_surface_new(1, 1);
    plat_test_screen(screen);
    const PlatPoint o = plat_to_screen(tk_win(area)->hwnd, {0, 0});
    auto at = [&](int x, int y) { return screen->px[(o.y + y) * screen->stride + o.x + x] & 0xFFFFFF; };
    EXPECT_EQ(at(43, 50), sel) << expose;   // the centre's cross
    EXPECT_EQ(at(40, 47), sel) << expose;
    EXPECT_EQ(at(80, 50), axis) << expose;  // the offset segment
    EXPECT_EQ(at(20, 20), white) << expose;
    const PlatSurface* b = zb_image_ecran.bitmap;
    EXPECT_EQ(b->px[50 * b->stride + 43] & 0xFFFFFF, white) << expose;
    EXPECT_EQ(b->px[50 * b->stride + 80] & 0xFFFFFF, white) << expose;
    plat_surface_free(screen);
  }
  draw_set_window(-1);
  zb_image_free(&zb_image_ecran);
}

}  // namespace
