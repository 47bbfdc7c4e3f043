// The machining replay of a recorded program into a stock: the moves cut
// in sub-steps, the annotated copy of the source, the run's alert log, the
// look-ahead direction.
#include <unistd.h>

#include <regex>

#include "stock/trajet_usiner.h"
#include "kernel/motion/outil_kernel.h"
#include "stock/usi_log.h"
#include "stock/usi_remove.h"
#include "kernel/record/ui_list.h"
#include "base/ui_progress.h"
#include "tests/kernel/test_trajet_env.h"
#include "tests/stock/usi_fixture.h"

namespace {

struct TrajetUsiner : TrajetEnv {
  std::string apt, cwd;
  BRUT3D* stock = nullptr;
  void SetUp() override {
    TrajetEnv::SetUp();
    draw_set_area(1200, 1000);
    usi_init();
    apt = dir / "part.apt";
    const char* text = "FROM/0,0,10\nGOTO/0,0,-3\nGOTO/25,0,-3\nGOTO/25,0,10\nFINI\n";
    ASSERT_TRUE(test_write_file(apt, text));
    putfile(2, apt.c_str());
    const long offsets[4] = {0, 12, 24, 37};
    const float pts[4][3] = {{0, 0, 10}, {0, 0, -3}, {25, 0, -3}, {25, 0, 10}};
    const int kinds[4] = {-1, 1, 1, 0};
    for (int i = 0; i < 4; i++) {
      putlien(0, offsets[i]);
      trec_mouvement(kinds[i], pts[i]);
    }
    trajet_desactiver(t);
    usifx::add_tool(&p->tools, 1, 1, 10, 0, 30, 60);
    p->start.loadtl.num = 1;
    p->start.mspindl.on = 1;
    const float c[6] = {-20, -20, -20, 50, 20, 0};
    stock = usifx::box_stock(1, c, 5);
    ASSERT_NE(stock, nullptr);
    std::snprintf(usi_log_base, sizeof usi_log_base, "%s", (dir / "usinage").c_str());
    usi_log_open(1);
    char buf[4096];
    cwd = getcwd(buf, sizeof buf) ? buf : ".";
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    usi_chipvol_out = 1;
  }
  void TearDown() override {
    ui_set_event_dispatch(nullptr);
    ui_list_reset();
    usi_chipvol_out = 0;
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    usi_stock_free(stock);
    elem_free(elem_slot(1));
    usi_exit();
    draw_set_area(0, 0);
    TrajetEnv::TearDown();
  }
  // The annotated copy with each volume replaced by V; their sum in *sum.
  std::string annotated(double* sum) {
    char title[TRAJET_NOM_SIZE];
    trajet_titre(0, title);
    std::string text = test_read_file(std::string(title) + "-optim");
    std::regex vol("VOLUME ([0-9.]+)");
    *sum = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), vol), end; it != end; ++it)
      *sum += std::stod((*it)[1]);
    return std::regex_replace(text, vol, "VOLUME V");
  }
};

TEST_F(TrajetUsiner, AWholeRunAnnotatesTheWholeSource) {
  double before = usi_stock_volume(stock);
  EXPECT_EQ(trajet_usiner(1, 0, 1, 0), 0);
  double removed = before - usi_stock_volume(stock);
  // Sub-steps of 10 at most, each with its line; the tip's floats give the
  // last one its rounding.
  // A plunge of 3 and a slot of 25 with a flat end mill of radius 5.
  EXPECT_NEAR(removed, 3 * (25 * 10 + 3.14159265 * 25), 0.01 * removed);
  double sum;
  EXPECT_EQ(annotated(&sum),
            "FROM/0,0,10\n"
            "$$DIST 6.500000 VOLUME V\n$$DIST 6.500000 VOLUME V\n"
            "GOTO/0,0,-3\n"
            "$$DIST 8.333333 VOLUME V\n$$DIST 8.333333 VOLUME V\n$$DIST 8.333334 VOLUME V\n"
            "GOTO/25,0,-3\n"
            "GOTO/25,0,10\nFINI\n");
  // The printed volumes are those removed (six decimals each).
  EXPECT_NEAR(sum, removed, 1e-3);
  // The log: the element, the run; no alert.
  EXPECT_EQ(test_read_file(dir / "usinage.1"),
            "\n (Bo)\n\n---> " + apt + " (A)\n\n\n");
  EXPECT_EQ(elem_slot(1)->progs[0], 0);
  EXPECT_EQ(ui_mode(-1), 0);
}

// A slot cut in steps shorter than the machining tolerance (a CAM path of
// fine points) is cut in chords of the tolerance, the same as in one move;
// left out step by step, only its plunge would be cut.
TEST_F(TrajetUsiner, StepsShorterThanTheToleranceAreCutTogether) {
  double before = usi_stock_volume(stock);
  ASSERT_EQ(trajet_usiner(1, 0, 1, 0), 0);
  const double one = before - usi_stock_volume(stock);
  ASSERT_GT(one, 900);
  // A second slot beside the first, 10 away: they touch along a line.
  trajet_activer(t);
  putlien(0, 50);
  const float over[3] = {0, -10, 10}, down[3] = {0, -10, -3};
  trec_mouvement(0, over);
  putlien(0, 50);
  trec_mouvement(1, down);
  for (int i = 1; i <= 500; i++) {
    putlien(0, 50);
    const float step[3] = {0.05f * i, -10, -3};
    trec_mouvement(1, step);
  }
  putlien(0, 50);
  const float up[3] = {25, -10, 10};
  trec_mouvement(0, up);
  trajet_desactiver(t);
  usi_stock_free(stock);
  const float c[6] = {-20, -20, -20, 50, 20, 0};
  stock = usifx::box_stock(1, c, 5);
  ASSERT_NE(stock, nullptr);
  before = usi_stock_volume(stock);
  ASSERT_EQ(trajet_usiner(1, 0, 1, 0), 0);
  EXPECT_NEAR(before - usi_stock_volume(stock), 2 * one, 0.005 * one);
}

TEST_F(TrajetUsiner, TheMachinesHolderFollowsItsToolIntoTheChannel) {
  // The machine's tool 1 (D10, 2 long) with the pairs of its holder file: a
  // cylinder of diameter 16 on the tool top, 30 high.
  auto pair = [](float d, float h) {
    char b[17];
    std::snprintf(b, sizeof b, "%7.3f*%7.3f*", d, h);
    return std::string(b);
  };
  ASSERT_TRUE(test_write_file(dir / "m.lib", " 1*       1*                   A* 10.000*  0.000*  1.000*  2.000\n"));
  ASSERT_TRUE(test_write_file(dir / "m.hol", "1        SHRINK 16            2  " + pair(16, 0) + pair(16, 30) + "\n"));
  std::snprintf(m->tools.lib_path, sizeof m->tools.lib_path, "%s", (dir / "m.lib").c_str());
  std::snprintf(m->tools.hol_path, sizeof m->tools.hol_path, "%s", (dir / "m.hol").c_str());
  outil_lib_lire(&m->tools);
  ASSERT_EQ(outil_lib_count(&m->tools), 1);
  const int outline = m->tools.tools[0].holder_profile_n;
  ASSERT_GT(outline, 0);
  // The channel has no tool 1: the change copies it, with its holder.
  outil_lib_vider(&p->tools);
  outil_changer(m, p, 1, &p->run);
  OUTIL* tool = outil_get(&p->tools, 1);
  ASSERT_NE(tool, nullptr);
  EXPECT_STREQ(tool->holder_name, "SHRINK 16");
  EXPECT_EQ(tool->holder_profile_n, outline);
  ASSERT_NE(tool->holder_solid, nullptr);   // what the collision test and the drawing take
  EXPECT_GT(tool->holder_solid->facet_count, 0);
  EXPECT_NEAR(tool->holder_solid->bounds_max[0], 8.0f, 0.01f);
  EXPECT_NEAR(tool->holder_solid->bounds_max[2], 32.0f, 0.01f);
  // Its geometry released and built again, the holder is the same.
  outil_liberer_geom(tool);
  tool = outil_get(&p->tools, 1);
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->holder_profile_n, outline);
  ASSERT_NE(tool->holder_solid, nullptr);
  // The slot 3 deep buries the holder 1 deep: its contact is an alert.
  usi_alert_holder = 1;
  EXPECT_EQ(trajet_usiner(1, 0, 1, 0), 0);
  std::string log = test_read_file(dir / "usinage.1");
  EXPECT_NE(log.find("Contact with tool holder"), std::string::npos) << log;
}

TEST_F(TrajetUsiner, ARunToTheCurrentLinkStopsBeforeItsStatement) {
  t->current_link = 1;
  EXPECT_EQ(trajet_usiner(1, 0, 0, 0), 0);
  double sum;
  EXPECT_EQ(annotated(&sum), "FROM/0,0,10\n$$DIST 6.500000 VOLUME V\n$$DIST 6.500000 VOLUME V\n");
  EXPECT_GT(sum, 200);
  // Nothing to machine: no stock, or a channel without links.
  EXPECT_EQ(trajet_usiner(4, 0, 1, 0), 1);
}

// What the dispatcher saw during a run: its calls and the cursor kind; it
// presses STOP once the replay is on stop_at.
struct RunWatch {
  static inline TRAJET* t = nullptr;
  static inline int stop_at = -1, cursor = -1, calls = 0;
  static void dispatch() {
    calls++;
    cursor = draw_cursor_kind();
    // A replay that would never end is stopped, and fails its test.
    if (t->current_link == stop_at || calls > 1000) ui_stop_state(0);
  }
  // Watches the replays of t from now on.
  static void start(TRAJET* path, int stop) {
    t = path;
    stop_at = stop;
    calls = 0;
    cursor = -1;
    ui_set_event_dispatch(dispatch);
  }
};

TEST_F(TrajetUsiner, AWholeRunEndsOnItsLastCutLink) {
  // A last link that cuts nothing: the end statement.
  trajet_activer(t);
  putlien(0, 50);
  trec_arret(2);
  trajet_desactiver(t);
  RunWatch::start(t, -1);
  EXPECT_EQ(trajet_usiner(1, 0, 1, 0), 0);
  EXPECT_GT(RunWatch::calls, 0);
  EXPECT_EQ(RunWatch::cursor, 1);
  EXPECT_EQ(draw_cursor_kind(), 2);
  EXPECT_EQ(ui_stop_state(-1), 0);
  EXPECT_EQ(elem_slot(1)->last_link, 3);
  EXPECT_EQ(t->current_link, 3);
  UI_LIST_POS pos = ui_list_position();
  EXPECT_EQ(pos.channel, 0);
  EXPECT_EQ(pos.link, 3);
  // Every path slot taken by other channels: the run is refused.
  for (int& c : elem_slot(1)->progs) c = 7;
  EXPECT_EQ(trajet_usiner(1, 0, 1, 0), 1);
  EXPECT_EQ(ui_mode(-1), 0);
}

TEST_F(TrajetUsiner, AStoppedRunEndsOnTheLinkReached) {
  RunWatch::start(t, 2);
  double before = usi_stock_volume(stock);
  // STOP is taken between links: link 2 (the slot) is still cut.
  EXPECT_EQ(trajet_usiner(1, 0, 1, 0), 1);
  EXPECT_NEAR(before - usi_stock_volume(stock), 3 * (25 * 10 + 3.14159265 * 25), 10);
  EXPECT_EQ(elem_slot(1)->last_link, 2);
  EXPECT_EQ(t->current_link, 2);
  EXPECT_EQ(ui_list_position().link, 2);
  EXPECT_EQ(draw_cursor_kind(), 2);
  EXPECT_EQ(ui_stop_state(-1), 0);
  EXPECT_EQ(ui_mode(-1), 0);
}

TEST_F(TrajetUsiner, ARestartMakesTheStockAgainAndStopsAfterLinkZero) {
  trajet_activer(t);
  putlien(0, 50);
  trec_reprise(0);
  trajet_desactiver(t);
  t->current_link = 4;
  usi_chipvol_out = 0;
  double full = usi_stock_volume(stock);
  // The first run cuts links 1 to 3, then starts over on a new stock with
  // link 0 as its stop link: link 0 cuts nothing.
  EXPECT_EQ(trajet_usiner(1, 0, 0, 0), 0);
  EXPECT_NEAR(usi_stock_volume(usi_stock_get(1)), full, 1e-6 * full);
  EXPECT_EQ(ecran_mode(-1), 2);
  EXPECT_EQ(elem_slot(1)->last_link, -1);
  EXPECT_EQ(t->current_link, 0);
  EXPECT_EQ(ui_list_position().link, 0);
  // A whole run starts over once at the marker and then goes to the end.
  RunWatch::start(t, -1);
  EXPECT_EQ(trajet_usiner(1, 0, 1, 0), 0);
  EXPECT_LT(RunWatch::calls, 100);
  EXPECT_NEAR(full - usi_stock_volume(usi_stock_get(1)), 3 * (25 * 10 + 3.14159265 * 25), 10);
  EXPECT_EQ(t->current_link, 3);
  ecran_mode(0);
}

TEST_F(TrajetUsiner, CopyStopsBeforeTheLineHoldingTheStatement) {
  TFILE f;
  tfile_init(&f, 2, nullptr);
  long a = tfile_ajouter_ligne(&f, "A", 1), b = tfile_ajouter_ligne(&f, "B;C", 3),
       d = tfile_ajouter_ligne(&f, "D", 1);
  std::string out = dir / "copy";
  usi_optim_file = std::fopen(out.c_str(), "w");
  ASSERT_NE(usi_optim_file, nullptr);
  EXPECT_EQ(usi_optim_copy_source(&f, uint32_t(a), 0), 0);
  // The second statement of line B;C: the copy stops before that line.
  EXPECT_EQ(usi_optim_copy_source(&f, uint32_t(b + 2), 0), 1);
  EXPECT_EQ(usi_optim_copy_source(&f, uint32_t(d), 1), 2);
  usi_optim_copy_tail(&f, 2);
  usi_log_end(nullptr);
  EXPECT_EQ(test_read_file(out), "A\nB;C\nD\n");
  tfile_free(&f);
}

TEST_F(TrajetUsiner, DirectionLooksAhead) {
  usi_chipvol_out = 0;
  float d[3];
  const float at[3] = {0, 0, -3};
  trajet_direction(t, 1, 0, at, 0.1f, d);
  EXPECT_FLOAT_EQ(d[0], 1);
  EXPECT_FLOAT_EQ(d[2], 0);
  // From the last move there is nothing further: zero.
  const float end[3] = {25, 0, 10};
  trajet_direction(t, 3, 0, end, 0.1f, d);
  EXPECT_FLOAT_EQ(d[0] * d[0] + d[1] * d[1] + d[2] * d[2], 0);
  // While the annotated copy is written: zero.
  usi_chipvol_out = 1;
  trajet_direction(t, 1, 0, at, 0.1f, d);
  EXPECT_FLOAT_EQ(d[0], 0);
}

}  // namespace
