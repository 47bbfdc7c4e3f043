// Machine and controller definition files: the fixture machines in French
// and in English, the line forms and the fatal paths.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "base/main_settings.h"
#include "base/msg.h"
#include "base/simul.h"
#include "kernel/lang/action.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/post/post_format.h"
#include "kernel/machine/mach_def.h"
#include "kernel/post/post_def.h"
#include "kernel/expr/var.h"
#include "kernel/lang/vocab.h"
#include "tests/kernel/test_mach_describe.h"
#include "tests/support/tmpdir.h"
#include "base/gr_color.h"

namespace {

// Ends in a slash because file names are appended directly, and because it also serves as the root
// directory for the names in env.
const std::string kDir = std::string(KORVEL_FIXTURES) + "/machines/";

// Loads a machine from a pair of definition files, taken from the fixture directory or written by
// the test into dir. A load frees the machines before it, so a pointer from an earlier load must
// not be used after the next one. TearDown puts the message language back to 1, the value other
// tests expect to find.
struct MachDefFixture : ::testing::Test {
  TestTmpDir dir;
  SIMUL env{};
  void SetUp() override {
    // In this style googletest starts the test program anew for each death test, instead of going
    // on in a forked copy of the running process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Language 2 gives English messages, which the fatal cases match by their text.
    msg_language = 2;
    std::snprintf(main_root_dir, sizeof main_root_dir, "%s", kDir.c_str());
    mach_cn_free_all();
    std::snprintf(env.GRAMMAR, sizeof env.GRAMMAR, "grammar");
  }
  void TearDown() override {
    mach_cn_free_all();
    msg_language = 1;
  }
  // The machine of a fixture pair (names below the fixture directory).
  CN* load(const char* data, const char* control) {
    std::snprintf(env.DATA, sizeof env.DATA, "%s", data);
    std::snprintf(env.CONTROL, sizeof env.CONTROL, "%s", control);
    mach_cn_free_all();
    CN* m = mach_cn_new(&env);
    // Lookups that take no machine, such as post_code_by_text and post_gcode_val, need a current
    // one.
    mach_cn_cur = 0;
    return m;
  }
  // The machine of files written for the test (null text: no such file).
  CN* load_text(const char* data, const char* control) {
    // The two files are treated differently. Without data the path names a file that is not
    // written, a case the loader accepts. A null control still writes an empty file, since a
    // missing controller file ends the process.
    std::string d = dir / "machine.def", c = dir / "control";
    if (data) test_write_file(d, data);
    test_write_file(c, control ? control : "");
    // The temporary path lives until the end of the whole expression, so its c_str is good for the
    // duration of load.
    return load(data ? d.c_str() : (dir / "none.def").c_str(), c.c_str());
  }
};

// The stems of the fixture pairs; a test adds _fr.def or _en.def.
const char* kMachines[] = {"mill3", "head5", "table5", "lathe"};

TEST_F(MachDefFixture, FrenchAndEnglishFilesBuildTheSameMachine) {
  for (const char* name : kMachines) {
    SCOPED_TRACE(name);
    std::string fr = std::string(name) + "_fr.def", en = std::string(name) + "_en.def";
    // Both files are read under both message languages, so the keywords they may use cannot depend
    // on the language of the messages.
    for (int lang : {1, 2}) {
      msg_language = lang;
      // The description is a string of its own, so it outlives the machine, which the next load
      // frees.
      std::string a = mach_describe(load(fr.c_str(), "control_fr"));
      std::string b = mach_describe(load(en.c_str(), "control_en"));
      EXPECT_EQ(a, b);
      // Guards against a hollow success: two failed loads could also give equal descriptions.
      EXPECT_GT(a.size(), 1000u);
    }
  }
}

// Compares just as many components as the list has. With four values for max_feed, the entries
// behind the fourth are not looked at.
void expect_vec(const float* got, std::initializer_list<float> want, float tol = 1e-5f) {
  int i = 0;
  for (float w : want) {
    EXPECT_NEAR(got[i], w, tol) << "component " << i;
    i++;
  }
}

TEST_F(MachDefFixture, ThreeAxisMill) {
  CN* m = load("mill3_fr.def", "control_fr");
  ASSERT_EQ(m->axes.size(), 6u);
  // The elements stand in the order they were created. Y hangs on the frame and carries X, which
  // carries the table; Z hangs on the frame by itself and carries the head.
  struct Elem { uint32_t flags; int axis; int parent; } want[] = {
      {AXE_FRAME, -1, -1}, {AXE_LINEAR, 1, 0}, {AXE_LINEAR, 0, 1},
      {AXE_LINEAR, 2, 0},  {AXE_HEAD_HOLDER, -1, 3}, {AXE_TABLE_HOLDER, -1, 2},
  };
  for (int i = 0; i < 6; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m->axes[i].flags, want[i].flags);
    EXPECT_EQ(m->axes[i].axis, want[i].axis);
    EXPECT_EQ(m->axes[i].parent, want[i].parent);
  }
  ASSERT_EQ(m->axes[0].links.size(), 2u);
  EXPECT_EQ(m->axes[0].links[1].child, 3);
  expect_vec(m->axes[0].links[1].offset, {0, 0, 800});
  expect_vec(m->axes[3].links[0].offset, {0, 0, -100});
  expect_vec(m->axes[2].links[0].offset, {0, 0, 50});
  expect_vec(m->axes[1].direction, {0, 1, 0});
  EXPECT_STREQ(m->axes[0].solid_file, "bati.stl");
  EXPECT_STREQ(m->axes[1].colour, "blue");
  expect_vec(m->axes[1].placement, {0, 0, 0, 0, 0, 90});
  EXPECT_EQ(m->axes[0].solid, nullptr);   // no solid module: names kept only
  // Axis elements and the table side of the chain (linear axes reversed).
  EXPECT_EQ(m->axis_elem[0], 2);
  EXPECT_EQ(m->axis_elem[1], 1);
  EXPECT_EQ(m->axis_elem[2], 3);
  // The chain holds rotary elements, and this machine has none. The scales are still set: Y
  // carries the table and gets -1, Z carries the head and gets 1.
  EXPECT_EQ(m->chain_count, 0);
  EXPECT_EQ(m->axes[1].scale, -1.0f);
  EXPECT_EQ(m->axes[3].scale, 1.0f);
  expect_vec(m->max_feed, {12000, 12000, 8000, 10000});
  expect_vec(m->LIMIT0.max, {600, 400, 0, 10000});
  expect_vec(m->LIMIT0.min, {-100, -50, -500, -10000});
  const ETAT& e = m->etat;
  ASSERT_EQ(e.origines.size(), 2u);
  EXPECT_STREQ(e.origines[0].name, "G54");
  EXPECT_EQ(e.origines[0].slot, 0);
  expect_vec(e.origines[0].offsets, {10, 20, 30, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(e.origines[1].slot, 1);
  // G54 is defined but not made active, so the first slot stays at -1. The offset of the second
  // slot is active, and its number, 1, is its place in the whole array.
  EXPECT_EQ(e.ofstno1, -1);
  EXPECT_EQ(e.ofstno2, 1);
  EXPECT_EQ(e.bloc_ofstno2, 1);
  ASSERT_EQ(e.tetes.size(), 1u);
  EXPECT_EQ(e.tetes[0].element, 4);
  EXPECT_EQ(e.tetes[0].loadtl.num, 12);
  EXPECT_EQ(e.loadtl.num, 12);            // working copy of the active head
  ASSERT_EQ(e.tables.size(), 1u);
  EXPECT_EQ(e.tables[0].element, 5);
  // The table's base is taken from the link between X and the holder, so the 50 appears both here
  // and in that link.
  expect_vec(e.tables[0].base_offset, {0, 0, 50});
  expect_vec(e.tables[0].base_matrix, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  EXPECT_EQ(m->axes[3].colli_workpiece, 1);
  EXPECT_EQ(m->axes[3].colli_tool, 0);
  ASSERT_EQ(m->axes[3].partners.size(), 1u);
  EXPECT_EQ(m->axes[3].partners[0], 2);
  EXPECT_EQ(e.CUTTER.ON, 1);
  EXPECT_EQ(m->moderapide, 1);
  EXPECT_EQ(m->affichetete, 2);
  EXPECT_FLOAT_EQ(mach_def_step_linear, 2.5f);
  EXPECT_FLOAT_EQ(mach_def_step_angular, 5.0f);
  expect_vec(e.xyzabc, {100, 50, -20, 0});
  // The start position also goes to the elements by axis: its x of 100 goes to element 2, which
  // moves X, and its z of -20 to element 3.
  EXPECT_EQ(m->axes[2].origin_value, 100.0f);
  EXPECT_EQ(m->axes[3].origin_value, -20.0f);
}

TEST_F(MachDefFixture, FiveAxisHeadWithPivot) {
  CN* m = load("head5_en.def", "control_en");
  ASSERT_EQ(m->axes.size(), 8u);
  EXPECT_EQ(m->axes[4].axis, 5);
  EXPECT_EQ(m->axes[4].wrap, 1);
  EXPECT_FLOAT_EQ(m->axes[4].scale, 0.017453292f);
  EXPECT_EQ(m->axes[5].axis, 4);
  EXPECT_EQ(m->axes[5].parent, 4);
  EXPECT_EQ(m->axes[6].flags & AXE_HEAD_HOLDER, AXE_HEAD_HOLDER);
  EXPECT_EQ(m->axes[6].parent, 5);
  // The link from B to the holder is the distance from the last rotary centre to the tool seat,
  // the pivot of the machine.
  expect_vec(m->axes[5].links[0].offset, {0, 0, -150});
  EXPECT_EQ(m->axes[7].parent, 0);
  ASSERT_EQ(m->chain_count, 2);
  // C is carried by the linear axes and B by C, so the chain from the frame outwards is 4, then 5.
  EXPECT_EQ(m->chain[0], 4);
  EXPECT_EQ(m->chain[1], 5);
  EXPECT_TRUE(m->axes[4].flags & AXE_HEAD_SIDE);
  EXPECT_TRUE(m->axes[5].flags & AXE_HEAD_SIDE);
  EXPECT_EQ(m->etat.rtcp, 1);
  EXPECT_EQ(m->etat.rtcp1, 1);
  EXPECT_EQ(m->etat.bloc_rtcp1, 1);
  EXPECT_EQ(m->LIMIT0.max[4], 110.0f);
  EXPECT_EQ(m->max_feed[5], 3600.0f);
  EXPECT_EQ(m->axes[5].colli_workpiece, 1);
  ASSERT_EQ(m->axes[5].partners.size(), 1u);
  EXPECT_EQ(m->axes[5].partners[0], 0);
  EXPECT_EQ(m->etat.loadtl.num, 3);
}

TEST_F(MachDefFixture, FiveAxisTiltingTable) {
  CN* m = load("table5_fr.def", "control_fr");
  ASSERT_EQ(m->axes.size(), 8u);
  EXPECT_EQ(m->axes[4].flags, AXE_HEAD_HOLDER);
  EXPECT_EQ(m->axes[5].axis, 3);
  EXPECT_EQ(m->axes[5].parent, 0);
  EXPECT_EQ(m->axes[6].axis, 5);
  EXPECT_EQ(m->axes[7].parent, 6);
  ASSERT_EQ(m->chain_count, 2);
  // On the table side the chain starts at the workpiece: C, element 6, comes before A, element 5,
  // although A was created first and carries C.
  EXPECT_EQ(m->chain[0], 6);
  EXPECT_EQ(m->chain[1], 5);
  EXPECT_FLOAT_EQ(m->axes[5].scale, -0.017453292f);
  EXPECT_TRUE(m->axes[6].flags & AXE_TABLE_SIDE);
  // The two values are independent. Here rtcp is 0 while rtcp1 is 1, whereas the head machine has
  // both set.
  EXPECT_EQ(m->etat.rtcp, 0);
  EXPECT_EQ(m->etat.rtcp1, 1);
  ASSERT_EQ(m->etat.origines.size(), 1u);
  EXPECT_STREQ(m->etat.origines[0].name, "PALETTE");
  EXPECT_EQ(m->etat.ofstno1, 0);
  EXPECT_FLOAT_EQ(m->etat.origines[0].offsets[2], 125.5f);
  EXPECT_EQ(m->LIMIT0.min[3], -120.0f);
}

TEST_F(MachDefFixture, Lathe) {
  CN* m = load("lathe_en.def", "control_en");
  EXPECT_EQ(m->type, 2);
  EXPECT_EQ(m->etat.tlaxis, 2);
  EXPECT_EQ(m->etat.plane, 2);
  EXPECT_EQ(m->etat.convert[0], 0.5f);
  ASSERT_EQ(m->axes.size(), 6u);
  EXPECT_EQ(m->axes[1].axis, 2);
  EXPECT_EQ(m->axes[2].axis, 0);
  ASSERT_EQ(m->etat.tetes.size(), 2u);
  EXPECT_EQ(m->etat.tetes[1].id, 2);
  EXPECT_EQ(m->etat.tetes[1].element, 4);
  EXPECT_EQ(m->etat.tetes[1].loadtl.num, 7);
  EXPECT_EQ(m->etat.tetes[0].loadtl.num, 0);
  // The second head is active, so the working copy holds its tool 7 and not the 0 of the first
  // head.
  EXPECT_EQ(m->etat.head, 1);
  EXPECT_EQ(m->etat.loadtl.num, 7);
  // Holder links: columns d1, c x d1, d1 x d2.
  expect_vec(m->axes[2].links[0].rotation, {0, 1, 0, 0, 0, 1, 1, 0, 0});
  // Read by columns this is -Z, X, -Y. With d1 = -Z and d2 = X, c = d1 x d2 is -Y and c x d1 is X.
  // The first holder has d1 = Z and the same d2, which turns the signs of the first and third
  // columns.
  expect_vec(m->axes[2].links[1].rotation, {0, 1, 0, 0, 0, -1, -1, 0, 0});
  expect_vec(m->axes[0].links[1].offset, {0, 0, -200});
  EXPECT_EQ(m->axes[2].origin_value, 150.0f);
  EXPECT_EQ(m->axes[1].origin_value, 200.0f);
}

TEST_F(MachDefFixture, ControllerFixture) {
  CN* m = load("mill3_en.def", "control_en");
  ASSERT_EQ(m->formats.size(), 5u);
  std::string t;
  // The three formats show the choices. 10 keeps its point without decimals, 90 is written without
  // one, and -3.14159 is rounded to three decimals with its integer part filled with zeros to four
  // digits.
  post_format_value(&m->formats[1], 10.0f, t);
  EXPECT_EQ(t, "10.");
  post_format_value(&m->formats[2], 90.0f, t);
  EXPECT_EQ(t, "90");
  post_format_value(&m->formats[3], -3.14159f, t);
  EXPECT_EQ(t, "-0003.142");
  ASSERT_EQ(m->codes.size(), 40u);
  // The lookup goes by the leading letters; the number behind them plays no part.
  EXPECT_EQ(post_code_by_text("X12.5")->word, MAJOR_XCODE);
  EXPECT_EQ(post_code_find(m, 2)->next, 19);
  EXPECT_EQ(post_code_find(m, 19)->state, 2);
  EXPECT_EQ(post_code_find(m, 19)->value, 81);
  EXPECT_EQ(post_code_find(m, 19)->word, MAJOR_CYCLE);
  // Contexts are bits, with context n at 1 << (n - 1). Code 19 requires context 2, bit value 2,
  // and sets context 3, bit value 4, which is the one code 20 requires.
  EXPECT_EQ(post_code_find(m, 19)->ctx_required, 2u);
  EXPECT_EQ(post_code_find(m, 19)->ctx_set, 4u);
  EXPECT_EQ(post_code_find(m, 20)->word, 0);
  EXPECT_EQ(post_code_find(m, 20)->ctx_required, 4u);
  EXPECT_EQ(m->varcode_count, 1);
  EXPECT_EQ(m->varcodes[0], 16);
  MAJOR* tc = gram_find_major(m, "TCODE");
  ASSERT_NE(tc, nullptr);
  // TCODE comes from the controller file, so it takes the first of the numbers kept for added
  // words, and code 18 refers to it by that number.
  EXPECT_EQ(tc->code, POST_WORD_FIRST);
  EXPECT_EQ(post_code_find(m, 18)->word, POST_WORD_FIRST);
  MAJOR* c1 = gram_find_major(m, "COMMENT1");
  ASSERT_NE(c1, nullptr);
  EXPECT_EQ(c1->flags, 0x2086u);
  // Zero is a real value here. An entry without a definition answers -1, as G4 does below, so the
  // two must not be confused.
  EXPECT_EQ(post_gcode_val(0), 0.0f);
  EXPECT_EQ(post_gcode_aux(3), 1);
  EXPECT_EQ(post_gcode_aux(17), 0);
  EXPECT_EQ(post_gcode_ctx(81), 2u);
  EXPECT_EQ(post_gcode_val(4), -1.0f);
  EXPECT_EQ(post_mcode_val(30), 2.0f);
  EXPECT_EQ(post_mcode_ctx(6), 1u);
  EXPECT_EQ(post_mcode_val(7), -1.0f);
  EXPECT_STREQ(post_comment_delim(0, 0), "(");
  EXPECT_STREQ(post_comment_delim(0, 1), ")");
  EXPECT_STREQ(post_comment_delim(1, 0), ";");
  // The second comment form has no closing delimiter, which is stored as an empty string and not
  // as a null.
  EXPECT_STREQ(post_comment_delim(1, 1), "");
  EXPECT_STREQ(post_text_start(), "%");
  EXPECT_STREQ(post_text_end(), "M30");
  EXPECT_STREQ(post_line_next(), "&");
  EXPECT_EQ(m->modecirculaire, 1);
  EXPECT_EQ(m->modeoptimum, 1);
  EXPECT_EQ(m->modemajuscule, 1);
  EXPECT_FLOAT_EQ(m->block_time, 0.01f);
  expect_vec(m->compensation, {2, 119.999f, 89.999f, 178, 178, 0.005f});
  // The statement slots cover every relation the controller file added.
  int32_t slots = 0, values = 0;
  gram_max_sizes(m, &slots, &values);
  EXPECT_GE(values, 6);
}

// Machine-file lines, each on the frame and an X element where it needs one.
TEST_F(MachDefFixture, MachineLineForms) {
  const char* base = "bati = Z , 0 , 0 , 0\n";
  // Blanks inside a keyword or a name do not count: \"X CODE\" is read as XCODE, and the feed goes
  // to axis 0.
  CN* m = load_text((std::string(base) + "avance maximum = X CODE , 5000\n"
                    "axe = FOO , Z , 0 , 0 , 0 , 100\naxe = XCODE , X\n").c_str(), "");
  EXPECT_EQ(m->max_feed[0], 5000.0f);
  // An unknown axis name is no error: the element is created with axis -1 and still carries what
  // follows. Its offset of 100 lies on its link to the next element.
  EXPECT_EQ(m->axes[1].axis, -1);
  expect_vec(m->axes[1].direction, {0, 0, 1});
  expect_vec(m->axes[1].links[0].offset, {0, 0, 100});

  // Taken in rows of three, the matrix turns the named direction onto +Z. For -X, the vector (-1,
  // 0, 0) gives (0, 0, 1). The cases below follow the same rule, whatever they do with the two
  // other axes.
  m = load_text("bati = -X , 0 , 0 , 0\n", "");
  expect_vec(m->axes[0].world_matrix, {0, 0, 1, 0, 1, 0, -1, 0, 0});
  m = load_text("bati = X , 0 , 0 , 0\n", "");
  expect_vec(m->axes[0].world_matrix, {0, 0, 1, 0, -1, 0, 1, 0, 0});
  m = load_text("bati = Y , 1 , 2 , 3\naxe = XCODE , X\n", "");
  expect_vec(m->axes[0].world_matrix, {-1, 0, 0, 0, 0, 1, 0, 1, 0});
  // The three numbers after the direction are kept until the frame gets a child, and then become
  // the offset of that link.
  expect_vec(m->axes[0].links[0].offset, {1, 2, 3});
  m = load_text("bati = -Y , 0 , 0 , 0\n", "");
  expect_vec(m->axes[0].world_matrix, {1, 0, 0, 0, 0, 1, 0, -1, 0});
  m = load_text("bati = -Z , 0 , 0 , 0\n", "");
  expect_vec(m->axes[0].world_matrix, {1, 0, 0, 0, -1, 0, 0, 0, -1});
  // Without a letter, the first six numbers are two directions, (1, 0, 0) and (0, 1, 0), and the
  // last three an offset. They are not a full matrix, which would have ended in 1 to give the
  // identity expected here.
  m = load_text("bati = 1 , 0 , 0 , 0 , 1 , 0 , 0 , 0 , 0\naxe = XCODE , X\n", "");
  expect_vec(m->axes[0].world_matrix, {1, 0, 0, 0, 1, 0, 0, 0, 1});
  expect_vec(m->axes[0].links[0].offset, {0, 0, 0});
  m = load_text("bati = 0 , 0 , 2 , 3 , 0 , 0\n", "");   // a = Z, d = X
  // The lengths 2 and 3 are normalised away. The columns are a, d and a x d, here Z, X and Y,
  // which read in rows gives 0 1 0, then 0 0 1, then 1 0 0.
  expect_vec(m->axes[0].world_matrix, {0, 1, 0, 0, 0, 1, 1, 0, 0});

  m = load_text((std::string(base) + "rotation = CCODE , Z , 1\naxe = XCODE , X\n").c_str(), "");
  EXPECT_FLOAT_EQ(m->axes[1].scale, 0.017453292f);
  EXPECT_EQ(m->axes[1].wrap, 1);
  expect_vec(m->axes[1].links[0].offset, {0, 0, 0});

  // The number right after the direction is not part of the offset; 5, 6, 7 are. A holder does not
  // become the current element, so the Y axis after the tool line hangs on X too, and both links
  // of X start from the same offset.
  m = load_text((std::string(base) + "axe = XCODE , X , 0 , 5 , 6 , 7\noutil = 1 , Z , X\naxe = YCODE , Y\n").c_str(), "");
  ASSERT_EQ(m->axes.size(), 4u);
  EXPECT_EQ(m->axes[2].parent, 1);
  EXPECT_EQ(m->axes[3].parent, 1);
  expect_vec(m->axes[1].links[0].offset, {5, 6, 7});
  expect_vec(m->axes[1].links[1].offset, {5, 6, 7});

  m = load_text((std::string(base) + "axe = XCODE , X\naxe = YCODE , Y\naxe = ZCODE , Z\n"
                 "collision = XCODE , outil , piece , YCODE , foo , ZCODE\ncollision = outil , XCODE\n"
                 "collision = bed , YCODE , YCODE\n").c_str(), "");
  EXPECT_EQ(m->axes[1].colli_tool, 1);
  EXPECT_EQ(m->axes[1].colli_workpiece, 1);
  // ZCODE stands behind the unknown name foo and is not taken, so YCODE is the one partner. The
  // tool and the workpiece set their own fields and do not count as partners.
  ASSERT_EQ(m->axes[1].partners.size(), 1u);
  EXPECT_EQ(m->axes[1].partners[0], 2);
  // YCODE was given twice for the frame and is kept once. The line also shows that the English
  // name of the frame works in a file with French keywords.
  ASSERT_EQ(m->axes[0].partners.size(), 1u);

  msg_language = 1;
  m = load_text("machine = Lathe\nposition = 10 , 20\nmachine = foo\n", "");
  // The English type name is understood while messages are French, and the unknown type on the
  // last line leaves the earlier one in place.
  EXPECT_EQ(m->type, 2);
  // Coordinates the line does not give are 0.
  expect_vec(m->etat.xyzabc, {10, 20, 0, 0, 0, 0, 0, 0, 0});
  msg_language = 2;

  m = load_text("origine = 2 , 1 , P2 , 1 , 2 , 3\norigine = 1 , 0 , ABCDEFGHIJKLMNOPQRSTUVWXY\n", "");
  ASSERT_EQ(m->etat.origines.size(), 2u);
  // The file counts slots from 1 and the state from 0. The active number is a place in the array,
  // so P2 gives 0 although it belongs to the second slot.
  EXPECT_EQ(m->etat.origines[0].slot, 1);
  EXPECT_EQ(m->etat.ofstno2, 0);
  EXPECT_EQ(m->etat.bloc_ofstno2, 0);
  expect_vec(m->etat.origines[0].offsets, {1, 2, 3, 0, 0, 0, 0, 0, 0});
  // A name of 25 letters is cut to 19.
  EXPECT_STREQ(m->etat.origines[1].name, "ABCDEFGHIJKLMNOPQRS");

  m = load_text((std::string(base) + "axe = ZCODE , Z\noutil = 2 , X , Y\noutil = 2 , X , Y\noutil = 3 , X , Y\n"
                 "broche = 2 , 7\nbroche = 9 , 1\n").c_str(), "");
  ASSERT_EQ(m->etat.tetes.size(), 3u);
  // The number on a spindle line is a head's id, not its place. Both heads with id 2 receive tool
  // 7, the head with id 3 keeps 0, and the line for id 9 finds no head and has no effect.
  EXPECT_EQ(m->etat.tetes[0].loadtl.num, 7);
  EXPECT_EQ(m->etat.tetes[1].loadtl.osetno, 7);
  EXPECT_EQ(m->etat.tetes[2].loadtl.num, 0);

  // A link to an axis no element has makes the frame current.
  m = load_text((std::string(base) + "axe = XCODE , X\nlien = BCODE , 1 , 1 , 1\naxe = YCODE , Y\n").c_str(), "");
  // Y hangs on the frame and not on X, the last element created, and the offset of the link line
  // goes to the frame's new link.
  EXPECT_EQ(m->axes[2].parent, 0);
  expect_vec(m->axes[0].links[1].offset, {1, 1, 1});
}

TEST_F(MachDefFixture, LongLinesAreReadWhole) {
  // Long enough to push the values behind it past the 249th character, where a reader with a short
  // line buffer would lose or split them.
  std::string pad(280, ' ');
  std::string text = "position = 1 , 2 , 3 ," + pad + "4 , 5\n* " + pad + "\navancemaximum = XCODE ," + pad + "77\n";
  // The controller file's lines too: a format whose last fields lie past the
  // 249th character keeps them, and the rest is no line of its own.
  std::string control = "format = 1 , 1 , 0 ," + pad + "4 , 1 , 1 , 3\n* " + pad + "format = 2 , 0\n";
  CN* m = load_text(text.c_str(), control.c_str());
  // The values 4 and 5 stand behind the padding, so they prove that the end of the line was read
  // with its beginning.
  expect_vec(m->etat.xyzabc, {1, 2, 3, 4, 5, 0});
  EXPECT_EQ(m->max_feed[0], 77.0f);
  const FORMAT* f = post_format_find(m, 1);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->defined, 1);
  EXPECT_EQ(f->int_digits, 4);
  EXPECT_EQ(f->decimals, 3);
  const FORMAT* g = post_format_find(m, 2);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->defined, 0);
}

TEST_F(MachDefFixture, LinesWithoutElementsAndBadActiveHead) {
  CN* m = load_text("outil = 1 , X , Y\nlien = bati , 0 , 0 , 0\npiece = 1 , X , Y\ncollision = bati , outil\n"
                    "activetete = 5\nactivetable = -2\n", "");
  // Without a frame there is no element to hang anything on, so the tool line creates neither an
  // element nor a head record. Active numbers that match nothing leave 0.
  EXPECT_EQ(m->axes.size(), 0u);
  EXPECT_EQ(m->etat.tetes.size(), 0u);
  EXPECT_EQ(m->etat.head, 0);
  EXPECT_EQ(m->etat.table, 0);
  m = load_text("bati = Z , 0 , 0 , 0\naxe = ZCODE , Z\noutil = 4 , X , Y\nbroche = 4 , 2\nactivetete = 3\n", "");
  EXPECT_EQ(m->etat.head, 0);
  // The refused selection keeps head 0 active, and the working copy still receives the tool set
  // for that head, which has id 4.
  EXPECT_EQ(m->etat.loadtl.num, 2);
  // A solid name too long for its field is refused, not cut into another name;
  // the element then has no solid, and no colour or placement of one.
  std::string line = "bati = Z , 0 , 0 , 0 , " + std::string(85, 'a') + ".stl , red , 1 , 2 , 3\n";
  m = load_text(line.c_str(), "");
  // The name has 85 letters and a suffix of 4, 89 characters in all.
  EXPECT_STREQ(m->axes[0].solid_file, "");
  EXPECT_STREQ(m->axes[0].colour, "");
  expect_vec(m->axes[0].placement, {0, 0, 0});
}

TEST_F(MachDefFixture, ControllerLines) {
  // With a machine file, kinematic lines of the controller file do nothing and
  // its work offsets are dropped when the machine file has some.
  CN* m = load_text("bati = Z , 0 , 0 , 0\norigine = 1 , 1 , M1\n",
                    "axe = XCODE , X\n************** = CCODE , Z\norigine = 1 , 0 , C1\n");
  // Just the frame: neither the axis line nor the star line of the controller file added an
  // element.
  EXPECT_EQ(m->axes.size(), 1u);
  ASSERT_EQ(m->etat.origines.size(), 1u);
  EXPECT_STREQ(m->etat.origines[0].name, "M1");
  // Without one, the controller file holds the kinematics, star keywords too.
  m = load_text(nullptr,
                "bed = Z , 0 , 0 , 0\n************* = XCODE , X\n************** = CCODE , Z , 1\n"
                "tool = 1 , X , Y\n************ = 0 , Y , Z\norigine = 1 , 0 , C1\norigine = 2 , 0 , C2\n"
                "commentaire = 1 , ( , )\ncomment = 5 , [ , ]\ncomment = 3 , _^,. , ^_\n"
                "debutdetexte = a b\nfindetexte = 12345678901234567890123\nsuitedeligne = x=y\n"
                "tempsdebloc = 0.6\nmcode = 100 , 30\nmcode = 3 , 13\nmcode = -1 , 4\n"
                "gcode = 99 , 7 , 1 , CTXT4\ngcode = 100 , 1\nmodeinverse = 1\nbroche = 1 , 4\n"
                "coordinatemode = 1\n");
  // The frame, the X axis from the line of thirteen stars, the C axis from the one of fourteen,
  // and the tool holder. The twelve-star line creates no element.
  ASSERT_EQ(m->axes.size(), 4u);
  EXPECT_EQ(m->axes[1].flags, AXE_LINEAR);
  EXPECT_EQ(m->axes[2].flags & AXE_ROTARY, AXE_ROTARY);
  EXPECT_EQ(m->axes[3].flags, AXE_HEAD_HOLDER);
  // The twelve-star line turns the last link of the C element: columns Y, Z, X.
  expect_vec(m->axes[2].links[0].rotation, {0, 0, 1, 1, 0, 0, 0, 1, 0});
  // No machine file gives offsets here, so both offsets of the controller file stay.
  ASSERT_EQ(m->etat.origines.size(), 2u);
  EXPECT_STREQ(m->comment[0][0], "(");
  EXPECT_STREQ(m->comment[0][1], ")");
  // In a delimiter an underscore stands for a blank, a caret keeps the next character as it is,
  // and a point becomes a comma. So _^,. is read as a blank and two commas, and ^_ as a plain
  // underscore.
  EXPECT_STREQ(m->comment[2][0], " ,,");
  EXPECT_STREQ(m->comment[2][1], "_");
  EXPECT_STREQ(m->comment[3][0], "");
  EXPECT_NE(gram_find_major(m, "COMMENT3"), nullptr);
  EXPECT_EQ(gram_find_major(m, "COMMENT5"), nullptr);
  // Blanks are taken out of the text, and a long text is cut to 19 characters. Only the first
  // equals sign separates the keyword, so the second one stays in x=y.
  EXPECT_STREQ(m->text_start, "ab");
  EXPECT_STREQ(m->text_end, "1234567890123456789");
  EXPECT_STREQ(m->text_next, "x=y");
  // The 0.6 of the file is stored divided by 60.
  EXPECT_FLOAT_EQ(m->block_time, 0.01f);
  // The lines for 100 and -1 name no usable entry and do not disturb this one. The highest G
  // number taken in this test is 99.
  EXPECT_EQ(m->mcode[3], 13);
  EXPECT_EQ(m->mcode_ctx[3], 0u);
  EXPECT_EQ(m->gcode[99], 7);
  EXPECT_EQ(m->gcode_aux[99], 1);
  // CTXT4 is bit 3, 1 << 3 = 8.
  EXPECT_EQ(m->gcode_ctx[99], 8u);
  EXPECT_EQ(m->gcode[1], -1);
  EXPECT_EQ(m->etat.tetes[0].loadtl.num, 0);   // "broche" belongs to the machine file
  EXPECT_EQ(m->etat.rtcp, 1);
}

TEST_F(MachDefFixture, FatalLines) {
  // Parallel directions such as X with -X are refused because they span no plane, and a lower-case
  // x is no direction. An unknown axis name is accepted, as MachineLineForms shows, but GCODE, a
  // word that is no axis, is fatal.
  struct Case { const char* data; const char* control; const char* text; } cases[] = {
      {"bati = 0 , 0 , 0 , Y\n", "", "ERROR incorrect axis direction"},
      {"bati = Z , 0 , 0 , 0\naxe = XCODE , x\n", "", "ERROR incorrect axis direction"},
      {"bati = Z , 0 , 0 , 0\naxe = GCODE , Z\n", "", "ERROR incorrect axis name X-WCODE"},
      {"bati = Z , 0 , 0 , 0\naxe = ZCODE , Z\noutil = 1 , X , -X\n", "", "ERROR incorrect axis direction"},
      {"bati = 1 , 0 , 0 , 1 , 0 , 0\n", "", "ERROR incorrect axis direction"},
      {nullptr, "bed = Z , 0 , 0 , 0\n**************\n", "ERROR incorrect axis direction"},
      {nullptr, "format = 1 , 0 , 0\n", "ERROR you need values 4 FORMAT"},
      {nullptr, "code = 1 , X , 3 , 0\n", "ERROR the format doesn't exist : 3"},
      {nullptr, "mcode = 1 , 2 , CTXT0\n", "ERROR incorrect context name"},
  };
  for (const Case& c : cases) {
    // A case without a machine file has a null data pointer, so the trace names the controller
    // text instead.
    SCOPED_TRACE(c.data ? c.data : c.control);
    // The load ends the process with status 1, so it runs in a child process. The text is a
    // pattern searched for in the child's error output.
    EXPECT_EXIT(load_text(c.data, c.control), ::testing::ExitedWithCode(1), c.text);
  }
}

TEST_F(MachDefFixture, MissingFiles) {
  // No machine file: no message, and a controller file without kinematics
  // gives a machine without elements.
  CN* m = load("no_such_machine.def", "control_fr");
  EXPECT_EQ(m->axes.size(), 0u);
  EXPECT_FALSE(mach_def_state()->machine_file);
  EXPECT_EQ(m->formats.size(), 5u);
  std::string path = kDir + "no_such_control";
  // The pattern leaves room for the directory, since the message gives the name with its path.
  EXPECT_EXIT(load("mill3_fr.def", "no_such_control"), ::testing::ExitedWithCode(1),
              "ERROR can't open : .*no_such_control");
  // An empty controller name is as fatal as a missing file; just the machine file may be absent.
  EXPECT_EXIT(load("mill3_fr.def", ""), ::testing::ExitedWithCode(1), "ERROR can't open");
}

// A whole environment: grammar, both definition files and a macro directory.
// The statement slots hold every relation the controller file added, the ARG
// variables alias them, the macros compile into the machine's table, and a
// channel's table names every variable at the same index as the machine's.
TEST_F(MachDefFixture, NewMachineFromAFixtureEnvironment) {
  // This directory is set here alone, so the other tests load their machines without this macro
  // directory.
  std::snprintf(env.MACRO, sizeof env.MACRO, "macro");
  CN* m = load("head5_fr.def", "control_fr");
  ASSERT_NE(gram_find_major(m, "INIT"), nullptr);
  EXPECT_NE(gram_find_major(m, "INIT")->macro, nullptr);
  EXPECT_NE(gram_find_major(m, "GOTO")->macro, nullptr);
  // FINI is a word of the grammar without a macro in the directory, so the word is found and its
  // macro stays null.
  EXPECT_EQ(gram_find_major(m, "FINI")->macro, nullptr);

  int32_t slots = 0, values = 0;
  gram_max_sizes(m, &slots, &values);
  ASSERT_GT(slots, 0);
  for (int i = 0; i < ACTION_STACK_SIZE; i++) {
    // Every statement on the stack must have room for the largest relation, because the grammar
    // has grown after the controller file was read.
    EXPECT_GE(action_pile[i].slot_capacity, slots);
    EXPECT_GE(action_pile[i].value_capacity, values);
  }
  for (int i = 0; i < ACTION_SAVED_COUNT; i++) EXPECT_GE(action_sauvees[i].slot_capacity, slots);
  ACTION* call = action_saved(0);
  char name[32];
  // ARG names count from 1, so the last one carries the number of slots and aliases slots[slots -
  // 1]. Finding it shows that the variables were built with the final slot count.
  std::snprintf(name, sizeof name, "ARG%d.nval", slots);
  VARIABLE* last = var_lookup(&m->vars, name, nullptr, nullptr);
  ASSERT_NE(last, nullptr);
  // The addresses are compared: the variable has to read the saved statement itself, not a copy.
  // Growing the slots after this point would leave the alias behind.
  EXPECT_EQ(static_cast<VARVALUE*>(last->value)->int_alias, &call->slots[slots - 1].count);

  // State variables alias the machine's own state; the macro's name follows.
  int passes = var_find_in(&m->vars, "PASSES", nullptr, nullptr);
  EXPECT_GE(passes, var_find_in(&m->vars, "FILE.eof", nullptr, nullptr));
  VARIABLE* sens = var_lookup(&m->vars, "AXE5.sens", nullptr, nullptr);
  ASSERT_NE(sens, nullptr);
  // Element names count from 1 as well, so AXE5 is axes[4].
  EXPECT_EQ(static_cast<VARVALUE*>(sens->value)->int_alias, &m->axes[4].sens);

  ASSERT_EQ(mach_prog_select(0), 0);
  VARTABLE* ch = &m->progs[0]->vars;
  // Equal counts go with equal indexes below: an index found in the machine's table then names the
  // same variable in the channel's.
  EXPECT_EQ(ch->count, m->vars.count);
  for (const char* n : {"ARG1.val", "ETAT.xyzabc", "LIMIT1.max", "AXE8.sens", "FICHIER.nom", "PASSES"})
    EXPECT_EQ(var_find_in(ch, n, nullptr, nullptr), var_find_in(&m->vars, n, nullptr, nullptr)) << n;
  VARIABLE* xyz = var_lookup(ch, "ETAT.xyzabc", nullptr, nullptr);
  // Same name and same index, but other storage: the channel's variable reads the position of its
  // own run state.
  EXPECT_EQ(static_cast<VARVALUE*>(xyz->value)->float_alias, m->progs[0]->run.xyzabc);
  mach_cn_free_all();
}

}  // namespace

namespace {

// The demo environment: its default record below the demo root builds the
// 3-axis mill with its controller and grammar.
TEST(MachDefDemo, DemoEnvironmentBuildsItsMachine) {
  std::snprintf(main_root_dir, sizeof main_root_dir, "%s/data/demo/", KORVEL_SOURCE_DIR);
  mach_cn_free_all();
  simul_clear_all();
  SIMUL* e = simul_add("demo");
  CN* m = mach_cn_new(e);
  // post_code_by_text below takes no machine and works on the current one.
  mach_cn_cur = 0;
  EXPECT_EQ(m->axes.size(), 6u);
  EXPECT_EQ(m->etat.tetes.size(), 1u);
  EXPECT_EQ(m->etat.tables.size(), 1u);
  EXPECT_EQ(m->formats.size(), 5u);
  EXPECT_NE(post_code_by_text("G01"), nullptr);
  EXPECT_NE(gram_find_major(m, "SAFETY"), nullptr);
  // A plain TEST has no TearDown, so the machines and environments are cleared here. The root
  // directory stays at the demo until the next SetUp writes it again.
  mach_cn_free_all();
  simul_clear_all();
}

}  // namespace

namespace {

// Keeps the arguments of the last calls and counts loads and frees. Colour and mode start at -1,
// so a call that passes 0 can be told from no call at all.
struct SolidLog {
  std::string path;
  int colour = -1;
  float offset[3] = {0, 0, 0};
  float rotation[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  int mode = -1;
  int loads = 0;
  int frees = 0;
};
SolidLog solid_log;
// The address of the log serves as a handle that is not null. It points to no real solid, so it
// may be compared and passed around but not read as one.
SOLID* const kSolid = reinterpret_cast<SOLID*>(&solid_log);

TEST_F(MachDefFixture, SolidsLoadThroughTheSolidModule) {
  // Without the module the names are kept and a load asked for is reported.
  CN* m = load("mill3_en.def", "control_en");
  EXPECT_EQ(mach_axe_solid(m, &m->axes[0]), 0);

  MACH_SOLIDS s = {};
  // The callbacks capture nothing, as plain function pointers require, which is why they write to
  // a global log.
  s.load = [](const char* path, int colour) -> SOLID* {
    solid_log.path = path;
    solid_log.colour = colour;
    solid_log.loads++;
    // A path containing \"missing\" plays the file that cannot be loaded.
    return std::strstr(path, "missing") ? nullptr : kSolid;
  };
  s.free = [](SOLID*) { solid_log.frees++; };
  s.place = [](SOLID*, const float off[3], const float rot[9]) {
    std::memcpy(solid_log.offset, off, sizeof solid_log.offset);
    std::memcpy(solid_log.rotation, rot, sizeof solid_log.rotation);
  };
  s.display_mode = [](SOLID*, int mode) { solid_log.mode = mode; };
  mach_solids_register(&s);
  std::snprintf(env.MACHINE, sizeof env.MACHINE, "%s", "solids");
  m = load("mill3_en.def", "control_en");
  // The first load, without a module, left the count at 0, so both calls come from this machine.
  EXPECT_EQ(solid_log.loads, 2);
  EXPECT_EQ(m->axes[0].solid, kSolid);
  EXPECT_EQ(solid_log.mode, 0);              // the frame's solid
  EXPECT_EQ(solid_log.colour, tk_color_by_name("blue"));
  // The last one loaded: the Y carriage, below the machine directory.
  EXPECT_EQ(solid_log.path, kDir + "solids\\chariot.stl");
  expect_vec(solid_log.offset, {0, 0, 0});
  // The 90 in the placement of the Y carriage becomes a turn about Z, in which x goes to y.
  expect_vec(solid_log.rotation, {0, -1, 0, 1, 0, 0, 0, 0, 1});
  m->axes[1].placement[0] = 5;
  // An absolute path is passed on as it is; the root and machine directories are put before
  // relative names.
  std::snprintf(m->axes[1].solid_file, sizeof m->axes[1].solid_file, "%s", "/abs/missing.stl");
  // A failed load returns 0 and leaves no solid: the old one has been freed already and does not
  // come back.
  EXPECT_EQ(mach_axe_solid(m, &m->axes[1]), 0);
  EXPECT_EQ(solid_log.frees, 1);             // the old solid went first
  EXPECT_EQ(solid_log.path, "/abs/missing.stl");
  EXPECT_EQ(m->axes[1].solid, nullptr);
  // The frame still holds the made-up handle. The handles are cleared before the module is taken
  // away, so that freeing the machine in TearDown does not meet one.
  for (AXE& a : m->axes) a.solid = nullptr;
  mach_solids_register(nullptr);
}

}  // namespace
