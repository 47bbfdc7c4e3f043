// Block application: the statements a block hands out and in which order,
// the state its words change, motions, circles by I/J/K and by R, turns,
// rotary unwinding, the CODE statement, and whole tape runs with their
// macros, records and positioning words.
#include <gtest/gtest.h>
#include <cmath>
#include <string>

#include "kernel/machine/kin.h"
#include "base/tfile.h"
#include "kernel/record/trajet.h"
#include "kernel/lang/vocab.h"
#include "kernel/post/post_format.h"
#include "tests/kernel/test_iso_env.h"

namespace {

struct IsoApply : IsoEnv {
  void SetUp() override {
    IsoEnv::SetUp();
    cn->text_start[0] = '\0';
    iso_init();
  }
  static std::string words(const std::vector<IsoGot>& got) {
    std::string s;
    for (const IsoGot& g : got) s += (g.word.empty() ? std::string("-") : g.word) + " ";
    return s;
  }
  static const IsoGot* last_of(const std::vector<IsoGot>& got, const char* word) {
    const IsoGot* found = nullptr;
    for (const IsoGot& g : got)
      if (g.word == word) found = &g;
    return found;
  }
};

TEST_F(IsoApply, StatementsOfABlockInTheirOrder) {
  // G1 has a macro: its six values come first, then the end of block, then
  // the motion, which has already moved the state.
  std::vector<IsoGot> got = read_all("G1 X10 Y5\n");
  ASSERT_EQ(words(got), "G1 EOB MOVE ");
  EXPECT_EQ(got[0].values, (std::vector<float>{1, 2, 1, 1, 1, 0}));
  EXPECT_EQ(got[0].text, "1");
  EXPECT_EQ(got[1].text, "G1 X10 Y5");
  EXPECT_EQ(got[2].values.size(), 0u);
  EXPECT_FLOAT_EQ(got[2].axes[0], 10.0f);
  EXPECT_FLOAT_EQ(got[2].axes[1], 5.0f);

  // Without an EOB macro there is no end-of-block statement; comments come
  // in block order through COMMENT1; a G code without word gives nothing.
  without_macro("EOB");
  iso_init();
  got = read_all("(FIRST) G17 ;SECOND\nG01 X-3\n");
  ASSERT_EQ(words(got), "COMMENT1 COMMENT1 - G1 MOVE ");
  EXPECT_EQ(got[0].text, "FIRST");
  EXPECT_EQ(got[1].text, "SECOND");
  EXPECT_EQ(got[3].values, (std::vector<float>{1, 2, 1, 1, 2, 0}));
  EXPECT_EQ(got[3].text, "01");
  EXPECT_FLOAT_EQ(got[4].axes[0], -3.0f);

  // A carriage return inside a line ends the block's text, not its words,
  // which keep their own texts.
  got = read_all("G1 X1\rG01 Y2\n");
  ASSERT_EQ(words(got), "G1 G1 MOVE ");
  EXPECT_EQ(got[0].text, "1");
  EXPECT_EQ(got[1].text, "01");
  EXPECT_EQ(got[1].values[3], 3.0f);
}

TEST_F(IsoApply, BlocksTheControllerWouldRefuseChangeNothing) {
  // A G or M code the controller does not define and a number with two
  // points are reported with their block, and the block moves nothing.
  std::vector<IsoGot> got = read_all("G1 X10 Y5\nG5 X20\nG1 X1.2.3\nM77 Y9\nG91\nX30\n");
  std::vector<float> x, y;
  for (const IsoGot& g : got)
    if (g.word == "MOVE") x.push_back(g.axes[0]), y.push_back(g.axes[1]);
  EXPECT_EQ(x, (std::vector<float>{10, 40}));
  EXPECT_EQ(y, (std::vector<float>{5, 5}));
  EXPECT_TRUE(shown(" ERROR code the controller does not define : G5 : block G5 X20")) << iso_test_shown().size();
  EXPECT_TRUE(shown(" ERROR malformed number : X1.2.3 : block G1 X1.2.3"));
  EXPECT_TRUE(shown(" ERROR code the controller does not define : M77 : block M77 Y9"));
  // Codes of the tables and those with a word of their own pass silently.
  iso_test_shown().clear();
  read_all("G17 M3 M95\n");
  EXPECT_TRUE(iso_test_shown().empty()) << iso_test_shown()[0];
}

TEST_F(IsoApply, FeedAndSpindleAreSetAtOnce) {
  std::vector<IsoGot> got = read_all("F200 S1000\n");
  ASSERT_EQ(words(got), "EOB - ");
  EXPECT_FLOAT_EQ(mach_etat_current()->FEDRAT.upm, 200.0f);
  EXPECT_FLOAT_EQ(mach_tete_mspindl(cn, -1)->val, 1000.0f);
}

TEST_F(IsoApply, IncrementalAndAbsoluteMoves) {
  std::vector<IsoGot> got = read_all("G91 X5\nX5\nG90 X5\nY2\n");
  std::vector<float> x;
  for (const IsoGot& g : got)
    if (g.word == "MOVE") x.push_back(g.axes[0]);
  EXPECT_EQ(x, (std::vector<float>{5, 10, 5, 5}));
  EXPECT_FLOAT_EQ(got.back().axes[1], 2.0f);
  // A cycle makes the motion a DRILL.
  mach_etat_current()->cycle = 1;
  got = read_all("X1\n");
  EXPECT_EQ(got.back().word, "DRILL");
}

TEST_F(IsoApply, ACoordinateTooLongToReadMakesNoMove) {
  // Room in the axes' format for a number beyond a float.
  FORMAT* f = post_format_find(cn, 1);
  ASSERT_NE(f, nullptr);
  f->width = 60;
  iso_test_shown().clear();
  std::vector<IsoGot> got = read_all("G0 X10 Y0\nG1 X1" + std::string(40, '0') + " Y5\nY7\n");
  std::vector<float> y;
  for (const IsoGot& g : got)
    if (g.word == "MOVE") y.push_back(g.axes[1]);
  EXPECT_EQ(y, (std::vector<float>{0, 7}));
  EXPECT_FLOAT_EQ(got.back().axes[0], 10.0f);
  EXPECT_TRUE(shown("number too long"));
}

TEST_F(IsoApply, CirclesByCentreAndByRadius) {
  struct Case {
    const char* tape;
    float centre[3], axis[3], radius, turns;
    const char* message;
  } cases[] = {
      {"G0 X20 Y0\nG2 X30 Y0 I5 J0\n", {25, 0, 0}, {0, 0, -1}, 5, 0, ""},
      {"G0 X30 Y0\nG3 X40 Y0 R-10\n", {35, -8.6603f, 0}, {0, 0, 1}, 10, 0, ""},
      {"G0 X30 Y0\nG3 X36 Y0 R5\n", {33, 4, 0}, {0, 0, 1}, 5, 0, ""},
      {"G0 X30 Y0\nG3 X36 Y0 R-5\n", {33, -4, 0}, {0, 0, 1}, 5, 0, ""},
      {"G0 X30 Y0\nG3 X42 Y0 R-5\n", {36, 0, 0}, {0, 0, 1}, 5, 0, "Impossible CIRCLE : -1.0000"},
      {"G0 X30 Y0\nG2 I10\n", {40, 0, 0}, {0, 0, -1}, 10, 0, ""},
      {"G0 X0 Y0 Z0\nG17 G2 X0 Y0 Z-10 I-5 J0 K2\n", {-5, 0, 0}, {0, 0, -1}, 5, 5, ""},
      {"G0 X0 Y0 Z0\nG2 Z-10 I-5 K0\n", {-5, 0, 0}, {0, 0, -1}, 5, 0, ""},
      {"G18 G0 X0 Y0 Z0\nG3 X10 Z0 I5 K0\n", {5, 0, 0}, {0, 1, 0}, 5, 0, ""},
      {"G0 X20 Y0\nG2 X30 Y0 I5 J3\n", {25, 3, 0}, {0, 0, -1}, 5.831f, 0, ""},
      {"G0 X20 Y0\nG2 X30 Y0 I4 J0\n", {24, 0, 0}, {0, 0, -1}, 6, 0, "radius gap : 2.0000"},
      // A helix by its radius: the radius spans the chord across the axis.
      {"G0 X0 Y0 Z0\nG3 X20 Y0 Z-5 R10\n", {10, 0, -2.5f}, {0, 0, 1}, 10, 0, ""},
      {"G0 X0 Y0 Z0\nG2 X10 Y10 Z-4 R10\n", {10, 0, -2}, {0, 0, -1}, 10, 0, ""},
  };
  for (const Case& c : cases) {
    iso_test_shown().clear();
    iso_init();
    ETAT* e = mach_etat_current();
    for (float& v : e->xyzabc) v = 0;
    for (int k = 0; k < 3; k++) e->pts[k] = 0;
    e->plane = 1;
    std::vector<IsoGot> got = read_all(c.tape);
    const IsoGot* g = last_of(got, "GOCIR");
    ASSERT_NE(g, nullptr) << c.tape;
    ASSERT_EQ(g->values.size(), 8u) << c.tape;
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(g->values[(size_t)k], c.centre[k], 1e-3) << c.tape;
      EXPECT_NEAR(g->values[(size_t)k + 3], c.axis[k], 1e-6) << c.tape;
    }
    EXPECT_NEAR(g->values[6], c.radius, 1e-3) << c.tape;
    EXPECT_EQ(g->values[7], c.turns) << c.tape;
    if (c.message[0]) {
      EXPECT_TRUE(shown(c.message)) << c.tape;
    } else {
      EXPECT_TRUE(iso_test_shown().empty()) << c.tape << ": " << iso_test_shown()[0];
    }
  }
  // Absolute centres without the circular mode.
  cn->modecirculaire = 0;
  iso_init();
  iso_test_shown().clear();
  std::vector<IsoGot> got = read_all("G0 X20 Y0\nG2 X30 Y0 I25 J0\n");
  ASSERT_NE(last_of(got, "GOCIR"), nullptr);
  EXPECT_NEAR(last_of(got, "GOCIR")->values[0], 25.0f, 1e-5);
  EXPECT_TRUE(iso_test_shown().empty());
}

TEST_F(IsoApply, RotaryAxesUnwindAndIncrementsStayIncrements) {
  float o[3] = {0, 0, 0};
  int e = mach_axe_add(cn, -1, o);
  ASSERT_GE(e, 0);
  cn->axes[(size_t)e].wrap = 1;
  cn->axis_elem[5] = e;
  struct Case {
    const char* block;
    float from, to;
  } cases[] = {
      {"C10\n", 350, 370},  {"C-10\n", 350, 10},  {"C350\n", 350, 350}, {"C-350\n", 350, -10},
      {"C720\n", 0, 360},   {"G91 C10\n", 90, 100}, {"G91 C-370\n", 90, -280},
  };
  for (const Case& c : cases) {
    iso_init();
    ETAT* s = mach_etat_current();
    s->mode = 0;
    s->xyzabc[5] = c.from;
    std::vector<IsoGot> got = read_all(c.block);
    ASSERT_FALSE(got.empty());
    EXPECT_FLOAT_EQ(got.back().axes[5], c.to) << c.block << " from " << c.from;
  }
  // An axis that does not wrap takes the value as written.
  cn->axes[(size_t)e].wrap = 0;
  iso_init();
  mach_etat_current()->mode = 0;
  mach_etat_current()->xyzabc[5] = 350;
  EXPECT_FLOAT_EQ(read_all("C10\n").back().axes[5], 10.0f);
}

// On a C head carrying an A head (pivot 100 above the nose), the words are
// part values: with the head RTCP on, the nose stays 100 under the programmed
// point whatever the rotations, and the tool axis follows A and C.
TEST_F(IsoApply, FiveAxisWordsGoThroughTheMachineKinematics) {
  std::snprintf(simul_get(0)->DATA, sizeof simul_get(0)->DATA, "machine/head5");
  mach_cn_free_all();
  mach_cn_new(simul_get(0));
  mach_cn_cur = 0;
  cn = mach_cn_current();
  ASSERT_NE(cn, nullptr);
  cn->text_start[0] = '\0';
  const float s30 = 0.5f, c30 = 0.8660254f;
  struct Case {
    const char* block;
    int rtcp;
    float axes[6], tip[3], axis[3];
  } cases[] = {
      {"G1 X10 Y20 Z30 A0 C0\n", 1, {10, 20, 30, 0, 0, 0}, {10, 20, -70}, {0, 0, 1}},
      {"G1 X10 Y20 Z30 A30 C0\n", 1, {10, -30, 16.6025f, 30, 0, 0}, {10, 20, -70}, {0, -s30, c30}},
      {"G1 X10 Y20 Z30 A30 C90\n", 1, {60, 20, 16.6025f, 30, 0, 90}, {10, 20, -70}, {s30, 0, c30}},
      {"G1 X-5 Y0 Z0 A-30 C180\n", 1, {-5, -50, -13.3975f, -30, 0, 180}, {-5, 0, -100}, {0, -s30, c30}},
      // Without RTCP the axes are the words, and the nose swings about the pivot.
      {"G1 X10 Y20 Z30 A30 C0\n", 0, {10, 20, 30, 30, 0, 0}, {10, 70, -56.6025f}, {0, -s30, c30}},
  };
  for (const Case& c : cases) {
    iso_init();
    ETAT* e = mach_etat_current();
    e->rtcp = c.rtcp;
    for (float& v : e->xyzabc) v = 0;
    std::vector<IsoGot> got = read_all(c.block);
    ASSERT_FALSE(got.empty());
    ASSERT_EQ(got.back().word, "MOVE") << c.block;
    for (int k = 0; k < 6; k++) EXPECT_NEAR(got.back().axes[k], c.axes[k], 2e-3) << c.block << " axis " << k;
    float pts[9];
    kin_axes_to_pts(got.back().axes, pts);
    for (int k = 0; k < 3; k++) {
      EXPECT_NEAR(pts[k], c.tip[k], 2e-3) << c.block << " tip " << k;
      EXPECT_NEAR(pts[3 + k], c.axis[k], 1e-5) << c.block << " tool axis " << k;
    }
  }
  // A circle at A30 with RTCP: centre and end are tool tips, 100 under the
  // programmed points, and the radius is the programmed one.
  iso_init();
  ETAT* e = mach_etat_current();
  e->rtcp = 1;
  for (float& v : e->xyzabc) v = 0;
  iso_test_shown().clear();
  std::vector<IsoGot> got = read_all("G1 X20 Y0 Z0 A30\n");
  kin_axes_to_pts(e->xyzabc, e->pts);
  got = read_all("G2 X30 Y0 I5 J0\n");
  const IsoGot* g = last_of(got, "GOCIR");
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->values.size(), 8u);
  const float want[8] = {25, 0, -100, 0, 0, -1, 5, 0};
  for (int k = 0; k < 8; k++) EXPECT_NEAR(g->values[(size_t)k], want[k], 2e-3) << k;
  EXPECT_TRUE(iso_test_shown().empty()) << iso_test_shown()[0];
}

TEST_F(IsoApply, CodeStatementAddsAWordToTheBlock) {
  std::string path = tape("c.nc", "G1 Y5\n");
  FILE* f = std::fopen(path.c_str(), "rb");
  char line[ISO_LINE_SIZE];
  long pos = 0;
  ACTION* a = &action_pile[0];
  ASSERT_EQ(iso_read_action(f, line, &pos, -1, a), 0);
  ASSERT_STREQ(a->major->name, "G1");
  // CODE/3,10 from the G1 macro: code 3 is X.
  ACTION code;
  action_alloc_slots(&code, 1, 4);
  code.major = gram_find_major_code(cn, MAJOR_CODE);
  action_reset_slots(&code);
  action_add_value(cn, &code, nullptr, 3);
  action_add_value(cn, &code, nullptr, 10);
  iso_exec_code(&code);
  // Fewer than two values or a code outside the table change nothing.
  action_reset_slots(&code);
  action_add_value(cn, &code, nullptr, 3);
  iso_exec_code(&code);
  action_reset_slots(&code);
  action_add_value(cn, &code, nullptr, 999);
  action_add_value(cn, &code, nullptr, 1);
  iso_exec_code(&code);
  ASSERT_EQ(iso_read_action(f, line, &pos, -1, a), 0);
  EXPECT_STREQ(a->major->name, "EOB");
  ASSERT_EQ(iso_read_action(f, line, &pos, -1, a), 0);
  EXPECT_STREQ(a->major->name, "MOVE");
  EXPECT_FLOAT_EQ(mach_etat_current()->xyzabc[0], 10.0f);
  EXPECT_FLOAT_EQ(mach_etat_current()->xyzabc[1], 5.0f);
  EXPECT_EQ(iso_read_action(f, line, &pos, -1, a), 1);
  std::fclose(f);
  action_free_slots(&code);
}

struct IsoRun : IsoEnv {
  TRAJET* run(const std::string& text) {
    std::string path = tape("run.nc", text);
    trait_executer(0, TRAIT_KIND_NCTAPE, path.c_str(), 0);
    return mach_trajet_of_prog(0);
  }
  // Block numbers recorded by the run, in order.
  static std::vector<int> blocks(const TRAJET* t) {
    std::vector<int> out;
    for (const TREC& r : t->records)
      if ((r.code & 0xff) == TREC_BLOCK) out.push_back((int)r.values[0]);
    return out;
  }
};

TEST_F(IsoRun, ATapeRunsThroughItsMacrosAndRecordsItsBlocks) {
  TRAJET* t = run("%\n(TEST TAPE)\nN10 G1 X1 N11\nN20 X2\nN30 G1 X3\nM30\nN40 X4\n");
  ASSERT_NE(t, nullptr);
  ASSERT_FALSE(t->files.empty());
  EXPECT_EQ(t->files[0]->kind, TFILE_NCTAPE);
  // A link per block read, the N word of the first word recorded only.
  EXPECT_EQ(blocks(t), (std::vector<int>{10, 20, 30}));
  EXPECT_FLOAT_EQ(var("G1S"), 2.0f);
  EXPECT_FLOAT_EQ(var("EOBS"), 5.0f);
  EXPECT_FLOAT_EQ(var("COMS"), 1.0f);
  int level0 = 0;
  for (const TLIEN& l : t->links) level0 += l.level == 0;
  EXPECT_EQ(level0, 6);
  EXPECT_TRUE(shown("End of processing"));
}

TEST_F(IsoRun, CircleMacroReadsTheArcValuesByName) {
  // The circle word hands its values to the macro like any word: VAL and
  // NVAL read them as ARG1 does.
  ASSERT_TRUE(test_write_file(root + "macro/GOCIR",
                              "CIRN=NVAL('VALUE')\nCIRX=VAL('VALUE',1)\nCIRR=VAL('VALUE',7)\n"
                              "CIRA=ARG1.val\n"));
  mach_cn_free_all();
  mach_cn_new(simul_get(0));
  mach_cn_cur = 0;
  cn = mach_cn_current();
  ASSERT_NE(cn, nullptr);
  cn->text_start[0] = '\0';
  run("G0 X20 Y0\nG2 X30 Y0 I5 J0\n");
  EXPECT_FLOAT_EQ(var("CIRN"), 8.0f);
  EXPECT_FLOAT_EQ(var("CIRX"), 25.0f);
  EXPECT_FLOAT_EQ(var("CIRR"), 5.0f);
  EXPECT_FLOAT_EQ(var("CIRA"), 25.0f);
}

TEST_F(IsoRun, FeedAndSpindleAreRecorded) {
  cn->text_start[0] = '\0';
  TRAJET* t = run("F200 S1000\n");
  ASSERT_NE(t, nullptr);
  int spindle = var_find("MSPINDL.val", nullptr, nullptr), feed = var_find("FEDRAT.upm", nullptr, nullptr);
  bool saw_spindle = false, saw_feed = false;
  for (const TREC& r : t->records) {
    if ((r.code & 0xff) != TREC_VARIABLE) continue;
    saw_spindle = saw_spindle || ((int)r.values[0] == spindle && r.values[2] == 1000.0f);
    saw_feed = saw_feed || ((int)r.values[0] == feed && r.values[2] == 200.0f);
  }
  EXPECT_TRUE(saw_spindle);
  EXPECT_TRUE(saw_feed);
}

TEST_F(IsoRun, LabelAndPositnJumpForward) {
  cn->text_start[0] = '\0';
  // M97 jumps to label 5, M98 to block 40.
  TRAJET* t = run("N10 X1\nN11 M97\nN12 X9\nL5\nN20 X2\nN25 M98\nN30 X9\nN40 X4\nN50 X5\n");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(blocks(t), (std::vector<int>{10, 11, 20, 25, 40, 50}));
  EXPECT_FALSE(shown("the label doesn't exist"));
  // A missing label or block is reported and the tape goes on.
  t = run("N10 X1\nN11 M98\nN12 X2\n");
  EXPECT_TRUE(shown("this bloc doesn't exist : 40"));
  EXPECT_EQ(blocks(t), (std::vector<int>{10, 11, 12}));
}

TEST_F(IsoRun, PositioningWordsOnATape) {
  cn->text_start[0] = '\0';
  // M97 LABEL/5, M96 INDEX/1, 20, 30 and COPY/1, SAME, 2, M95 INDEX/2, 20, 99.
  struct Case {
    const char* tape;
    std::vector<int> blocks;
    const char* message;
  } cases[] = {
      {"N10 X1\nN11 M97\nN12 X2\n", {10, 11, 12}, "the label doesn't exist : 5"},
      // The range of blocks 20 to 30 runs twice more, then the tape goes on
      // after the block that armed it.
      {"N10 X1\nN20 X2\nN30 X3\nN40 M96\nN50 X5\n", {10, 20, 30, 40, 20, 30, 20, 30, 50}, ""},
      {"N20 X2\nN30 X3\nN40 M96\nN50 X5\n", {20, 30, 40, 20, 30, 20, 30, 50}, ""},
      {"N10 X1\nN20 X2\nN30 M95\nN40 X5\n", {10, 20, 30, 40}, "this bloc doesn't exist : 99"},
  };
  for (const Case& c : cases) {
    iso_test_shown().clear();
    TRAJET* t = run(c.tape);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(blocks(t), c.blocks) << c.tape;
    if (c.message[0]) {
      EXPECT_TRUE(shown(c.message)) << c.tape;
    } else {
      EXPECT_FALSE(shown("ERROR")) << c.tape;
    }
  }
}

TEST_F(IsoRun, NctapeWordReadsARangeOfBlocks) {
  cn->text_start[0] = '\0';
  tape("part.nc", "N10 X1\nN20 X2\nN30 X3\nN40 X4\n");
  std::string apt = root + "nctape/main.apt";
  ASSERT_TRUE(test_write_file(apt, "NCTAPE/part.nc, 20, 30\nNCTAPE/nothing.nc\n"));
  trait_executer(0, TRAIT_KIND_APT, apt.c_str(), 0);
  TRAJET* t = mach_trajet_of_prog(0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(blocks(t), (std::vector<int>{20, 30}));
  EXPECT_TRUE(shown("can't open"));

  struct Case {
    const char* apt;
    std::vector<int> blocks;
    const char* message;
  } cases[] = {
      {"NCTAPE/part.nc, 30\n", {30, 40}, ""},
      {"NCTAPE/ part .nc , 20, 20\n", {20}, ""},
      {"NCTAPE/part.nc, 25, 30\n", {10, 20, 30}, "this bloc doesn't exist : 25"},
      {"NCTAPE/part.nc, 20, 35\n", {20, 30, 40}, "this bloc doesn't exist : 35"},
      // A range by block numbers on a part program has no blocks to find.
      {"INDEX/1, 20, 30\nNCTAPE/part.nc, 40\n", {40}, "this bloc doesn't exist : 20"},
  };
  for (const Case& c : cases) {
    iso_test_shown().clear();
    ASSERT_TRUE(test_write_file(apt, c.apt));
    trait_executer(0, TRAIT_KIND_APT, apt.c_str(), 0);
    t = mach_trajet_of_prog(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(blocks(t), c.blocks) << c.apt;
    if (c.message[0]) {
      EXPECT_TRUE(shown(c.message)) << c.apt;
    } else {
      EXPECT_FALSE(shown("ERROR")) << c.apt;
    }
  }
}

}  // namespace

namespace {

// The tape that the demo machine's macros write for the demo part program
// (kept byte for byte by the batch test) reads back, with the demo
// controller, to the end points of the program's moves and its last feed.
TEST(IsoDemo, TheDemoTapeReadsBackToTheMovesOfItsProgram) {
  struct Env : IsoEnv {
    void TestBody() override {}
  } env;
  env.SetUp();
  // The demo controller in place of the fixture's.
  std::filesystem::copy_file(KORVEL_SOURCE_DIR "/data/demo/control", env.root + "control",
                             std::filesystem::copy_options::overwrite_existing);
  mach_cn_free_all();
  mach_cn_new(simul_get(0));
  mach_cn_cur = 0;
  env.cn = mach_cn_current();
  ASSERT_NE(env.cn, nullptr);
  iso_init();
  iso_test_shown().clear();

  // The end points of the program's moves: GOTO points, GODLTA steps from
  // the last point, GOCIR end tips.
  std::vector<std::array<float, 4>> expected;   // x, y, z, feed
  float feed = 0;
  std::array<float, 4> last = {0, 0, 0, 0};
  FILE* apt = std::fopen(KORVEL_SOURCE_DIR "/data/demo/apt/demo.apt", "r");
  ASSERT_NE(apt, nullptr);
  char text[256];
  while (std::fgets(text, sizeof text, apt)) {
    float x, y, z, v[10];
    if (std::sscanf(text, "FEDRAT/IPM,%f", &feed) == 1) continue;
    if (std::sscanf(text, "GOTO/%f,%f,%f", &x, &y, &z) == 3) last = {x, y, z, feed};
    else if (std::sscanf(text, "GODLTA/%f,%f,%f", &x, &y, &z) == 3) last = {last[0] + x, last[1] + y, last[2] + z, feed};
    else if (std::sscanf(text, "GOCIR/%f,%f,%f,%f,%f,%f,%f,%f,%f,%f", v, v + 1, v + 2, v + 3, v + 4, v + 5, v + 6,
                         v + 7, v + 8, v + 9) == 10)
      last = {v[7], v[8], v[9], feed};
    else continue;
    expected.push_back(last);
  }
  std::fclose(apt);
  ASSERT_EQ(expected.size(), 13u);

  // The tool changes' length blocks (G43 H..) move nothing.
  std::string tape, all = test_read_file(KORVEL_FIXTURES "/demo/demo.nc");
  for (size_t p = 0; p < all.size();) {
    size_t e = all.find('\n', p);
    e = e == std::string::npos ? all.size() : e + 1;
    if (all.compare(p, 5, "G43 H") != 0) tape += all.substr(p, e - p);
    p = e;
  }
  std::vector<IsoGot> got = env.read_all(tape);
  std::vector<std::array<float, 4>> moves;
  for (const IsoGot& g : got)
    if (g.word == "MOVE" || g.word == "GOCIR") {
      float part[9];
      iso_kin_part(g.axes, part);
      moves.push_back({part[0], part[1], part[2], 0});
    }
  ASSERT_EQ(moves.size(), expected.size());
  for (size_t k = 0; k < moves.size(); k++)
    for (int c = 0; c < 3; c++) EXPECT_NEAR(moves[k][(size_t)c], expected[k][(size_t)c], 1e-4) << k;
  EXPECT_FLOAT_EQ(mach_etat_current()->FEDRAT.upm, expected.back()[3]);
  EXPECT_EQ(mach_etat_current()->plane, 1);
  // The start text itself is decoded, by the demo controller's code for it.
  EXPECT_TRUE(iso_test_shown().empty()) << iso_test_shown()[0];
  env.TearDown();
}

}  // namespace
