// CL files: values and text of the words, the records of every class decoded
// into statements with their echo lines, the circle handshake, the demo part
// of every CL type run to the same tape as its APT program, and damaged
// files that end their level with a message. The fixtures are written by
// tests/fixtures/clfile/make_cl.py.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/main_settings.h"
#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/msg_own.h"
#include "base/simul.h"
#include "kernel/lang/action.h"
#include "kernel/input/clfile.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/lang/macro.h"
#include "kernel/motion/majeur_motion.h"
#include "base/tfile.h"
#include "kernel/run/trait.h"
#include "kernel/record/trajet.h"
#include "kernel/lang/vocab.h"
#include "tests/kernel/test_action_support.h"
#include "tests/kernel/test_demo_env.h"
#include "tests/kernel/test_run_env.h"
#include "tests/support/tmpdir.h"
#include "ui/ui_message.h"

namespace fs = std::filesystem;

namespace {

const std::string kFixtures = KORVEL_FIXTURES "/clfile/";

// The trace hook's lambda captures nothing, so the echoes land in a namespace variable rather than
// in the fixture. ClRead::read empties it at each call, hence it holds the lines of the last file
// read.
std::vector<std::string> g_echoes;

// The texts of the errors the statements raised.
std::vector<std::string> errors() {
  std::vector<std::string> out;
  for (auto& e : stmt_errors) out.push_back(e.second);
  return out;
}

std::string bytes_of(const std::string& path) {
  // Binary mode keeps each byte as stored; the damage tests overwrite bytes at fixed offsets and
  // cut at exact lengths, which newline translation would shift.
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A statement as "NAME" followed by its present slots ("MINOR v,v").
std::string summary(const ACTION* a) {
  // A statement without a major gives an empty text, which read() takes as the sign to skip it.
  if (!a->major) return "";
  std::string s = a->major->name;
  if (a->text[0]) s += std::string(" '") + a->text + "'";
  for (int i = 0; i < a->slot_count; i++) {
    const ACTIONSLOT& sl = a->slots[i];
    if (!sl.present) continue;
    s += std::string(" ") + (sl.minor_name ? sl.minor_name : "?");
    for (int k = 0; k < sl.count; k++) {
      char v[32];
      // A blank goes before a slot's first value and a comma before the later ones, giving "GOTO
      // VALUE 10,0,0". %g keeps six significant digits, so 5.0000005 prints as 5; tests that need
      // the exact float look in ClRead::values instead.
      std::snprintf(v, sizeof v, "%s%g", k ? "," : " ", sl.values[k]);
      s += v;
    }
  }
  return s;
}

// A machine with the demo grammar and no macros, the CL type given, and a
// CL file read statement by statement as the dispatch would see it (the
// motion words through the pre-transformation).
struct ClRead : ::testing::Test {
  // Runs parallel to the vector read() returns: values[i] holds the floats of statement i, slot
  // after slot without their minors. RAPID, having no value, still gets an empty entry so that the
  // indexes stay aligned.
  std::vector<std::vector<float>> values;   // of each statement, its present slots
  // Closes whatever levels a failed test left open, then undoes the global settings read() made:
  // the echo option, the trace hook, the motion state and the machine. The next test would
  // otherwise inherit them.
  void TearDown() override {
    while (trait_niveau() >= 0) trait_fermer(nullptr);
    opt_echo = 0;
    msg_hook_trace(nullptr);
    majeur_reinitialiser();
    run_env_release();
  }
  std::vector<std::string> read(const std::string& path, const char* cltype) {
    // State from an earlier call is dropped first, because several tests call read() in a loop,
    // with another CL type or another file each time.
    majeur_reinitialiser();
    g_echoes.clear();
    opt_echo = 1;
    // Keeps only the trace texts that start with "clf : " and stores them without those six
    // characters; other traces are ignored.
    msg_hook_trace([](const char* t) {
      if (std::strncmp(t, "clf : ", 6) == 0) g_echoes.push_back(t + 6);
    });
    CN* cn = stmt_machine(KORVEL_SOURCE_DIR "/data/demo/", cltype);
    int32_t slots = 0, room = 0;
    // The action store is sized from the largest slot count and value room of this machine's
    // grammar, so the machine must be loaded before the store is allocated, and the store must
    // stand before statements are read.
    gram_max_sizes(cn, &slots, &room);
    action_store_alloc(slots, room);
    action_stack(0);
    std::vector<std::string> out;
    values.clear();
    // A file that cannot be opened returns an empty list at once, without the level check at the
    // end; the caller then judges by the statement errors.
    if (!trait_ouvrir(TRAIT_KIND_CL, path.c_str(), nullptr, nullptr)) return out;
    while (trait_niveau() > 0) trait_fermer(nullptr);   // INIT, when it opened
    // Cleared after the levels above the CL file are closed, so errors() reports what reading the
    // CL file itself raised.
    stmt_errors.clear();   // INIT has no macro here
    // Level 0 is the CL file, and the loop stops when that level closes and trait_niveau() falls
    // to -1. The bound of 100000 turns a reader that never finishes into a failed expectation
    // below instead of a hang.
    for (int n = 0; trait_niveau() == 0 && n < 100000; n++) {
      ACTION* a = action_read_next();
      // Motion words are transformed before the summary is taken, so both the text and the floats
      // recorded are those after the transformation.
      if (action_major_flags(a) & GRAM_F_MOTION) majeur_pretransformer(a);
      std::string sm = summary(a);
      if (sm.empty() || action_major_code(a) == MAJOR_EOF) continue;
      out.push_back(sm);
      std::vector<float> v;
      for (int i = 0; i < a->slot_count; i++)
        if (a->slots[i].present) v.insert(v.end(), a->slots[i].values, a->slots[i].values + a->slots[i].count);
      values.push_back(v);
    }
    EXPECT_EQ(trait_niveau(), -1) << "the level must end";
    return out;
  }
};

TEST(ClfileWords, IbmRealMatchesPublishedVectors) {
  // An IBM real is a sign bit, a 7-bit power of 16 biased by 64, and a 24-bit fraction. 0xC276A000
  // is negative, its power is 0x42 - 64 = 2, and 0x0.76A000 times 256 is 0x76.A = 118.625.
  // 0x22100000 gives 1/16 times 16^-30 = 2^-124, the smallest nonzero case here; one power lower
  // is expected to read as 0.
  struct Case {
    uint32_t word;
    float value;
  } cases[] = {
      {0x41100000u, 1.0f},   {0xC276A000u, -118.625f}, {0x41180000u, 1.5f},
      {0x00000000u, 0.0f},   {0x0000FFFFu, 0.0f},      // upper half zero
      {0x42640000u, 100.0f}, {0x40800000u, 0.5f},      {0xC1200000u, -2.0f},
      {0x21100000u, 0.0f},   // below 16^-30
      {0x22100000u, std::ldexp(1.0f, -124)},
  };
  for (const Case& c : cases) {
    // Starts at the opposite of the expected answer, so the check below also proves that the call
    // wrote the flag. The overflow case further down starts at 1 for the same reason.
    int finite = 0;
    EXPECT_EQ(clfile_ibm_reel(c.word, 1, &finite), c.value) << std::hex << c.word;
    EXPECT_EQ(finite, 1);
  }
  int finite = 1;
  // The power is 0x7F - 64 = 63 and the fraction almost 1, so the value is near 2^252, while a
  // float ends just below 2^128.
  clfile_ibm_reel(0x7FFFFFFFu, 1, &finite);   // 16^63 has no float
  EXPECT_EQ(finite, 0);
  uint32_t w;
  float f = 1.5f;
  std::memcpy(&w, &f, 4);
  // With 0 as second argument the word is taken as the machine's own float bits, so 1.5 comes back
  // unchanged. The flag argument may be left out; with it, a NaN is reported as not finite.
  EXPECT_EQ(clfile_ibm_reel(w, 0), 1.5f);
  f = NAN;
  std::memcpy(&w, &f, 4);
  clfile_ibm_reel(w, 0, &finite);
  EXPECT_EQ(finite, 0);
}

TEST(ClfileWords, TextKeepsSixOfEightAndCutsBlanks) {
  // "PART 1" "2  " in ASCII, then the same in EBCDIC.
  const unsigned char ascii[] = "PART 1xx2     yy";
  const unsigned char ebcdic[] = {0xD7, 0xC1, 0xD9, 0xE3, 0x40, 0xF1, 0, 0, 0xF2, 0x40, 0x40, 0x40, 0x40, 0x40, 0, 0};
  uint32_t w[4];
  char out[64];
  // Four words are two groups of eight bytes, each giving its first six characters: "PART 1" and
  // "2" with five blanks. The "xx" and "yy" fillers must not show up, and the trailing blanks are
  // cut, while the blank inside "PART 1" stays.
  std::memcpy(w, ascii, 16);
  clfile_ebcdic(w, 0, 4, 0, out, sizeof out);
  EXPECT_STREQ(out, "PART 12");
  std::memcpy(w, ebcdic, 16);
  clfile_ebcdic(w, 0, 4, 1, out, sizeof out);
  EXPECT_STREQ(out, "PART 12");
  // The size counts the terminating zero, so a room of 4 holds three characters.
  clfile_ebcdic(w, 0, 4, 1, out, 4);   // cut at the room
  EXPECT_STREQ(out, "PAR");
}

TEST_F(ClRead, EveryRecordClassGivesItsStatementAndEcho) {
  std::vector<std::string> st = read(kFixtures + "features.cl", "IBM");
  std::vector<std::string> expected = {
      "PARTNO 'FEATURES OF THE IBM LAYOUT'",
      "FROM VALUE 1,2,3",
      "GOTO VALUE 10,0,0",
      "GOTO VALUE 10,10,0",
      "GOTO VALUE 0,10,0",
      "GOTO VALUE 0,0,0",
      "FEDRAT IPM 300",
      "CUTTER VALUE 6,0.5",
      "INTOL VALUE 0.01",
      "UNITS MM",
      // the circle's points are absorbed; the circle comes before COOLNT
      "GOCIR VALUE 0,0,0,0,0,1,10,0,10,0",
      "COOLNT OFF",
      "MULTAX ON",
      "GOTO VALUE 1,2,3,0,0,1",
      "GOTO VALUE 4,5,6,0,1,0",
      "FEDRAT VALUE 5",   // its minor does not exist: the value is a bare feed
  };
  EXPECT_EQ(st, expected);
  // Two lines longer than the statement list: the repeated INTOL and the point of the unknown
  // subtype each echo without giving a statement of their own. The GOCIR line stops at centre,
  // axis and radius; the end point, the last three values of the statement, is not echoed.
  std::vector<std::string> echoes = {
      "PARTNO FEATURES OF THE IBM LAYOUT",
      "FROM / 1.0000 , 2.0000 , 3.0000",
      "GOTO / 10.0000 , 0.0000 , 0.0000",
      "       10.0000 , 10.0000 , 0.0000",
      "       0.0000 , 10.0000 , 0.0000",
      "       0.0000 , 0.0000 , 0.0000",
      "FEDRAT / IPM , 300.0000",
      "CUTTER / 6.0000 , 0.5000",
      "INTOL / 0.0100",
      "INTOL / 0.0100",   // 6000/1 gives the previous text again
      "UNITS / MM",
      "GOCIR / 0.0000 , 0.0000 , 0.0000 , 0.0000 , 0.0000 , 1.0000 , 10.0000",
      "COOLNT / OFF",
      "MULTAX / ON",
      "GOTO / 1.0000 , 2.0000 , 3.0000 , 0.0000 , 0.0000 , 1.0000",
      "       4.0000 , 5.0000 , 6.0000 , 0.0000 , 1.0000 , 0.0000",
      "       4.0000 , 5.0000 , 6.0000 , 0.0000 , 1.0000 , 0.0000",   // unknown 5000 subtype
      "FEDRAT / 5.0000",
  };
  EXPECT_EQ(g_echoes, echoes);
  // These errors do not stop the reading: the statements expected above are still complete and the
  // level still closes normally.
  std::vector<std::string> expected_errors = {
      " ERROR bloc number 15 99",
      " ERROR unknown bloc : 4000",
      " ERROR unknown bloc 5000 : 8",
      " ERROR this major doesn't exist : 4242",
      " ERROR the minor doesn't exist : 4343",
  };
  EXPECT_EQ(errors(), expected_errors);
}

TEST_F(ClRead, CaddsCircleIsDefinedAgainByItsPoints) {
  std::vector<std::string> st = read(kFixtures + "cadds_circle.cl", "CADDS");
  // Must stop the test on failure, since st[1] and values[1] are indexed below.
  ASSERT_EQ(st.size(), 2u) << ::testing::PrintToString(st);
  EXPECT_EQ(st[0], "FROM VALUE 10,0,0");
  // Through (0,10,0), (-10,0,0) and the last point (0,-10,0), turning the
  // way the points go; the wrong circle data are dropped.
  const float gocir[] = {0, 0, 0, 0, 0, 1, 10, 0, -10, 0};
  ASSERT_EQ(values[1].size(), 10u);
  for (int i = 0; i < 10; i++) EXPECT_NEAR(values[1][i], gocir[i], 1e-5) << i;
  EXPECT_TRUE(stmt_errors.empty()) << ::testing::PrintToString(errors());
}

TEST_F(ClRead, PtcCircleInABinaryFileTakesNoLines) {
  std::vector<std::string> st = read(kFixtures + "ptc_circle.cl", "PTC");
  // The circle is a quarter turn ending at 0,10,0. The point after it, -10,0,0, must remain a GOTO
  // of its own and not be absorbed into the circle.
  std::vector<std::string> expected = {"FROM VALUE 10,0,0", "GOCIR VALUE 0,0,0,0,0,1,10,0,10,0",
                                       "GOTO VALUE -10,0,0"};
  EXPECT_EQ(st, expected);
}

// The statements of data/demo/apt/demo.apt, each circle one GOCIR, and the
// echo lines of its CL file: the points of a circle echo nothing.
const std::vector<std::string> kDemoStatements = {
    "PARTNO 'DEMO POCKET'",
    "BOX VALUE -5,-5,-10,52.5,36.25,0",
    "LOADTL VALUE 1",
    "SPINDL RPM 3000 CLW",
    "COOLNT FLOOD",
    "FEDRAT IPM 250",
    "RAPID",
    "GOTO VALUE 0,0,5",
    "GOTO VALUE 0,0,-2",
    "GOTO VALUE 47.5,0,-2",
    "GOTO VALUE 47.5,31.25,-2",
    "GOTO VALUE 0,31.25,-2",
    "GOTO VALUE 0,0,-2",
    "FEDRAT IPM 1200",
    "GODLTA VALUE 0,0,7",
    "LOADTL VALUE 2",
    "SPINDL RPM 4500 CLW",
    "RAPID",
    "GOTO VALUE 31.75,15.625,5",
    "FEDRAT IPM 400",
    "GOTO VALUE 31.75,15.625,-1",
    "GOCIR VALUE 23.75,15.625,-1,0,0,1,8,15.75,15.625,-1",
    "FEDRAT IPM 400",
    "GOCIR VALUE 23.75,15.625,-1,0,0,-1,8,31.75,15.625,-1",
    "GODLTA VALUE 0,0,6",
    "RAPID",
    "GOTO VALUE 37.5,21.25,50",
    "COOLNT OFF",
    "SPINDL OFF",
};
// Entry i belongs to kDemoStatements[i]; both lists have the same length and order. The fifth
// point of the first run opens a new "CONT /" line though its statement is still a GOTO, and the
// indented lines carry the further points of the line above them.
const std::vector<std::string> kDemoEchoes = {
    "PARTNO DEMO POCKET",
    "BOX / -5.0000 , -5.0000 , -10.0000 , 52.5000 , 36.2500 , 0.0000",
    "LOADTL / 1.0000",
    "SPINDL / RPM , 3000.0000 , CLW",
    "COOLNT / FLOOD",
    "FEDRAT / IPM , 250.0000",
    "RAPID",
    "GOTO / 0.0000 , 0.0000 , 5.0000",
    "       0.0000 , 0.0000 , -2.0000",
    "       47.5000 , 0.0000 , -2.0000",
    "       47.5000 , 31.2500 , -2.0000",
    "CONT / 0.0000 , 31.2500 , -2.0000",
    "       0.0000 , 0.0000 , -2.0000",
    "FEDRAT / IPM , 1200.0000",
    "GODLTA / 0.0000 , 0.0000 , 7.0000",
    "LOADTL / 2.0000",
    "SPINDL / RPM , 4500.0000 , CLW",
    "RAPID",
    "GOTO / 31.7500 , 15.6250 , 5.0000",
    "FEDRAT / IPM , 400.0000",
    "GOTO / 31.7500 , 15.6250 , -1.0000",
    "GOCIR / 23.7500 , 15.6250 , -1.0000 , 0.0000 , 0.0000 , 1.0000 , 8.0000",
    "FEDRAT / IPM , 400.0000",
    "GOCIR / 23.7500 , 15.6250 , -1.0000 , 0.0000 , 0.0000 , -1.0000 , 8.0000",
    "GODLTA / 0.0000 , 0.0000 , 6.0000",
    "RAPID",
    "GOTO / 37.5000 , 21.2500 , 50.0000",
    "COOLNT / OFF",
    "SPINDL / OFF",
};

TEST_F(ClRead, DemoPartDecodesAlikeInEveryType) {
  // The first name is the CL type given to the machine, the second picks the fixture file; IBM
  // appears twice because two files are read with that type.
  const char* types[][2] = {{"CADDS", "cadds"},   {"CATIA", "catia"}, {"IBM", "ibm"},
                            {"PTC", "ptc"},       {"GOELAN", "goelan"}, {"CTRLDATA", "ctrldata"},
                            {"GNC", "gnc"},       {"UG", "ug"},         {"CDM300", "cdm300"},
                            {"NCLCAM", "nclcam"}, {"IBM", "ibm370"}};
  std::vector<std::vector<float>> exact;
  for (auto& t : types) {
    SCOPED_TRACE(t[1]);
    std::vector<std::string> st = read(kFixtures + "demo_" + t[1] + ".cl", t[0]);
    EXPECT_TRUE(stmt_errors.empty()) << ::testing::PrintToString(errors());
    ASSERT_EQ(st.size(), kDemoStatements.size()) << ::testing::PrintToString(st);
    ASSERT_EQ(g_echoes.size(), kDemoEchoes.size()) << ::testing::PrintToString(g_echoes);
    if (std::strcmp(t[0], "CTRLDATA") != 0) {
      EXPECT_EQ(st, kDemoStatements);
      EXPECT_EQ(g_echoes, kDemoEchoes);
      // The floats of the first type serve as reference for CTRLDATA, so a type with exact floats
      // has to come before it in the table.
      if (exact.empty()) exact = values;
      continue;
    }
    // The CONTROLDATA floats carry 5e-8 more on a fraction of 16 digits: 0
    // reads as 5e-8, 1200 as 1200.0005; the words are the same.
    for (size_t i = 0; i < st.size(); i++) {
      // Compares only the major word, the text up to the first blank. For a lone word such as
      // RAPID, find() returns npos and substr() takes the whole text.
      EXPECT_EQ(st[i].substr(0, st[i].find(' ')), kDemoStatements[i].substr(0, kDemoStatements[i].find(' ')));
      ASSERT_EQ(values[i].size(), exact.at(i).size()) << st[i];
      // The tolerance is absolute near zero and relative for large values: 1e-6 admits the 5e-8
      // read for 0, and about 0.0012 at 1200 admits the excess of 0.0005.
      for (size_t k = 0; k < values[i].size(); k++)
        EXPECT_NEAR(values[i][k], exact[i][k], 1e-6 * (1 + std::fabs(exact[i][k]))) << st[i];
    }
  }
}

TEST_F(ClRead, ControlDataFloatField) {
  TestTmpDir tmp;
  std::string path = tmp / "f.cl";
  // After the format line, each record starts with its word count: 5 stands for 1, 2000, 7010 and
  // two floats. A float field is a signed 16-digit fraction and a signed power of ten, so
  // +5000000000000000+0001 is 0.5 * 10 = 5, and -1250000000000000-0001 is -0.125 / 10 = -0.0125.
  // The second record is the 14000 end.
  test_write_file(path,
                  ";I10F416A6;\nI         5I         1I      2000I      7010F+5000000000000000+0001"
                  "F-1250000000000000-0001;\nI         3I         2I     14000I         0;\n");
  std::vector<std::string> st = read(path, "CTRLDATA");
  ASSERT_EQ(st.size(), 1u);
  // 0.5 and 5e-8 times ten, and (0.125 + 5e-8) / 10, as the nearest floats
  ASSERT_EQ(values.at(0).size(), 2u);
  EXPECT_EQ(values[0][0], (float)((0.5 + 5e-8) * 10));
  EXPECT_EQ(values[0][1], (float)(-(0.125 + 5e-8) * 0.1));
  // The excess of 5e-8 on the fraction disappears in the six digits of the summary and the four
  // decimals of the echo.
  EXPECT_EQ(st[0], "BOX VALUE 5,-0.0125");
  EXPECT_EQ(g_echoes.at(0), "BOX / 5.0000 , -0.0125");
}

}  // namespace

namespace {

// The demo environment with a CL-file directory, run for real.
struct ClDemo : ::testing::Test {
  TestTmpDir tmp;
  std::string root;
  std::vector<std::string> status;
  // Gives the captureless status callback a way to the running fixture; start() sets it before the
  // environment can send a message.
  static inline ClDemo* self = nullptr;
  void start(const char* cltype) {
    // Releases the previous environment first, so one test can call start() once per CL type.
    run_env_release();
    majeur_reinitialiser();
    self = this;
    status.clear();
    // The tool directory is taken as it stands, not below the root.
    demo_env_start(tmp, root, {{"CLFILE", "clfile"}, {"CLTYPE", cltype}, {"OUTIL", tmp / "demo/outil"}},
                   [](const char* t) { self->status.push_back(t ? t : ""); });
    // Comes after demo_env_start, which is what fills root. The name is appended directly, so root
    // has to end with a separator.
    fs::create_directories(root + "clfile");
  }
  void TearDown() override {
    majeur_reinitialiser();
    run_env_release();
  }
};

TEST_F(ClDemo, EveryTypeWritesTheTapeOfTheAptProgram) {
  const std::string tape = test_read_file(KORVEL_FIXTURES "/demo/demo.nc");
  // An empty reference tape would compare equal to an empty output and let the test pass without
  // proof.
  ASSERT_FALSE(tape.empty());
  const char* types[][2] = {{"CADDS", "cadds"},   {"CATIA", "catia"}, {"IBM", "ibm"},
                            {"PTC", "ptc"},       {"GOELAN", "goelan"}, {"CTRLDATA", "ctrldata"},
                            {"GNC", "gnc"},       {"UG", "ug"},         {"CDM300", "cdm300"},
                            {"NCLCAM", "nclcam"}, {"", "ibm370"}};
  for (auto& t : types) {
    SCOPED_TRACE(t[1]);
    start(t[0]);
    std::string name = std::string("demo_") + t[1] + ".cl";
    fs::copy(kFixtures + name, root + "clfile/" + name);
    trait_executer(0, TRAIT_KIND_CL, (root + "clfile/" + name).c_str(), 0);
    EXPECT_EQ(test_read_file(root + "clfile/demo.nc"), tape);
    for (const std::string& m : status) EXPECT_EQ(m.find("ERROR"), std::string::npos) << m;
    // The program list shows one echo line per statement, each with its link.
    TRAJET* tr = mach_trajet_of_prog(0);
    // Stops here if the program has no record or no file, since both are dereferenced next.
    ASSERT_NE(tr, nullptr);
    ASSERT_FALSE(tr->files.empty());
    TFILE* f = tr->files[0];
    EXPECT_EQ(f->kind, TFILE_CL);
    ASSERT_EQ(f->line_count, (int)kDemoEchoes.size());
    // The CONTROLDATA floats echo a last digit more here and there.
    bool ctrl = std::strcmp(t[0], "CTRLDATA") == 0;
    for (int i = 0; i < f->line_count; i++) {
      if (!ctrl || i == 0 || i == 6) {
        EXPECT_EQ(tfile_ligne(f, i, nullptr), kDemoEchoes[(size_t)i]) << i;
      }
    }
    // Walks the links of the CL file itself, level 0 of file 0, and expects the source offset of
    // the n-th one to fall on line n. The final count then proves that each line has exactly one
    // link, in file order.
    int level0 = 0;
    for (const TLIEN& l : tr->links)
      if (l.level == 0 && l.file == 0) {
        EXPECT_EQ(tfile_ligne_offset(f, (long)l.source_offset), level0);
        level0++;
      }
    EXPECT_EQ(level0, (int)kDemoEchoes.size());
  }
}

}  // namespace

namespace {

// Low byte first whatever the host's byte order: 3228 is 0x0C9C and gives 9C 0C. Higher bits are
// dropped, which le32s relies on when it sends the low half and then the high half.
std::string le16s(int v) { return std::string{(char)(v & 0xff), (char)((v >> 8) & 0xff)}; }
std::string le32s(uint32_t v) { return le16s((int)(v & 0xffff)) + le16s((int)(v >> 16)); }

std::string words(const std::vector<uint32_t>& w) {
  std::string s;
  for (uint32_t x : w) s += le32s(x);
  return s;
}
// The length counts the segment's own four header bytes, so three words give 16. The flag goes in
// the high byte of the second half-word: the cases below use 0 for a whole record, 1 for its start
// and 2 for its continuation.
std::string segment(int flag, const std::vector<uint32_t>& w) {
  return le16s(4 + 4 * (int)w.size()) + le16s(flag * 256) + words(w);
}
// One block of segments, padded as the type pads.
std::string block(const std::string& segs, bool cadds) {
  int length = 4 + (int)segs.size();
  // The stored length leaves the padding out. CADDS fills up to a multiple of 512, and the outer
  // remainder keeps an exact multiple from gaining 512 more; the other layout fills up to 3228
  // bytes. A lone kHeader makes 4 + 24 = 28 bytes, hence 3200 zeros.
  int pad = cadds ? (512 - length % 512) % 512 : 3228 - length;
  return le16s(length) + le16s(0) + segs + std::string((size_t)(pad > 0 ? pad : 0), '\0');
}
const std::vector<uint32_t> kHeader = {0, 0x4E2F4344u, 0, 0, 0};
// The 14000 record that closes a file. The case "no end record" leaves it out on purpose and
// expects the message about it.
const std::vector<uint32_t> kEnd = {9, 14000, 0};

std::string with(std::string s, size_t at, const std::string& bytes) {
  // Overwrites as many bytes as it inserts, so the length of the file and the offsets after the
  // damage stay as they were.
  return s.replace(at, bytes.size(), bytes);
}

}  // namespace

// Every damage ends the level with its message and no read or write outside
// the record's words.
TEST_F(ClRead, DamagedRecordsEndTheLevelWithAMessage) {
  const std::string ibm = bytes_of(kFixtures + "demo_ibm.cl");
  const std::string catia = bytes_of(kFixtures + "demo_catia.cl");
  const std::string ctrl = bytes_of(kFixtures + "demo_ctrldata.cl");
  // 1100 words exceed the limit of 1024 in a single segment. They take 4400 bytes, more than a
  // 3228-byte block can hold, so this case is built in the CADDS layout to reach the word limit
  // rather than the block check.
  std::vector<uint32_t> big(1100, 0);
  big[0] = 1;
  big[1] = 2000;
  big[2] = 1055;
  // Each half is below 1024 words on its own; only the record joined from the two segments goes
  // over the limit.
  std::vector<uint32_t> half(600, 0);
  half[0] = 1;
  half[1] = 2000;
  half[2] = 1055;
  const uint32_t inf_ibm = 0x7FFFFFFFu;
  // The count of 600 covers the three integers and the 597 floats added below. It is itself under
  // 1024, yet the record must be refused for its size.
  std::string many_fields = ";I10F416A6;I       600I         1I      2000I      7010";
  for (int i = 0; i < 597; i++) many_fields += "F+1000000000000000+0001";
  // In the IBM file, offset 0 is the block length and offset 4 the first segment's; 26 less the 4
  // header bytes leaves 22, no whole number of words. CATIA lengths are in bytes: 20000 makes 5000
  // words and 0xFFFFFFF8 is -8 when signed. In the CONTROLDATA file, offset 12 is the first count,
  // after the format line, and 56 the letter of the fifth field, four 11-character integer fields
  // further.
  struct Case {
    const char* name;
    const char* type;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"block shorter than its header", "IBM", with(ibm, 0, le16s(2)), "unreadable record"},
      {"block longer than 3228 bytes", "IBM", with(ibm, 0, le16s(4000)), "unreadable record"},
      {"segment shorter than its header", "IBM", with(ibm, 4, le16s(3)), "unreadable record"},
      {"segment of a part of a word", "IBM", with(ibm, 4, le16s(26)), "unreadable record"},
      {"segment past its block", "IBM", with(ibm, 4, le16s(3000)), "unreadable record"},
      {"record without class", "IBM", block(segment(0, kHeader) + segment(0, {5}), false), "unreadable record"},
      {"segment of 1100 words", "CADDS", block(segment(0, kHeader) + segment(0, big), true), "more than 1024 words"},
      {"record of two 600-word segments", "CADDS",
       block(segment(0, kHeader) + segment(1, half) + segment(2, half), true), "more than 1024 words"},
      {"continuation without its record", "IBM",
       block(segment(0, kHeader) + segment(2, {0, 0, 0}) + segment(0, kEnd), false), "without its start"},
      {"point cut short", "IBM", block(segment(0, kHeader) + segment(0, {1, 5000, 5, 0, 0, 0, 0, 0}) + segment(0, kEnd), false),
       "record too short"},
      {"value that is no float", "IBM",
       block(segment(0, {0, 0xC1D7E3C4u, 0}) + segment(0, {1, 5000, 5, 0, 0, 0, 0, inf_ibm, 0, 0, 0, 0, 0}) +
                 segment(0, kEnd), false),
       "not a number"},
      {"no end record", "IBM", block(segment(0, kHeader), false), "without its 14000"},
      {"point continued by a damaged segment", "IBM",
       block(segment(0, kHeader) + segment(0, {1, 5000, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}) + le16s(3) +
                 le16s(512) + segment(0, kEnd), false),
       "unreadable record"},
      {"CATIA record of negative length", "CATIA", with(catia, 408 + 40, le32s(0xFFFFFFF8u)), "unreadable record"},
      {"CATIA record of odd length", "CATIA", with(catia, 408 + 40, le32s(26)), "unreadable record"},
      {"CATIA record of 5000 words", "CATIA", with(catia, 408 + 40, le32s(20000)), "more than 1024 words"},
      {"CONTROLDATA count past the file", "CTRLDATA", with(ctrl, 12, "I 999999999"), "ends inside a record"},
      {"CONTROLDATA record past 1024 words", "CTRLDATA", many_fields, "more than 1024 words"},
      {"CONTROLDATA count below three", "CTRLDATA", with(ctrl, 12, "I         1"), "unreadable record"},
      {"CONTROLDATA unknown letter", "CTRLDATA", with(ctrl, 56, "X"), "format CONTROLDATA"},
      {"CONTROLDATA field cut short", "CTRLDATA", ctrl.substr(0, 60), "ends inside a record"},
  };
  TestTmpDir tmp;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = tmp / "damaged.cl";
    ASSERT_TRUE(test_write_file(path, c.bytes));
    // The statements are ignored: what counts is the message, and read() itself expects the level
    // to be closed.
    read(path, c.type);
    bool told = false;
    // One error containing the text is enough; the damage may raise others beside it.
    for (const std::string& e : errors()) told = told || e.find(c.message) != std::string::npos;
    EXPECT_TRUE(told) << ::testing::PrintToString(errors());
  }
}

// A file cut anywhere is read up to the cut, and what it lost is told.
TEST_F(ClRead, TruncatedFilesEndCleanly) {
  TestTmpDir tmp;
  const char* files[][2] = {{"IBM", "demo_ibm.cl"},     {"CADDS", "demo_cadds.cl"},       {"CATIA", "demo_catia.cl"},
                            {"IBM", "demo_ibm370.cl"}, {"CTRLDATA", "demo_ctrldata.cl"}};
  for (auto& f : files) {
    const std::string whole = bytes_of(kFixtures + f[1]);
    // Tries each length from 0 to 6, then steps that grow by about a sixth: 8, 10, 12, 15 and so
    // on. The start of the file, where the headers lie, is cut most densely and the number of runs
    // stays small.
    for (size_t cut = 0; cut < whole.size(); cut += 1 + cut / 6) {
      SCOPED_TRACE(std::string(f[1]) + " cut at " + std::to_string(cut));
      std::string path = tmp / "cut.cl";
      ASSERT_TRUE(test_write_file(path, whole.substr(0, cut)));
      std::vector<std::string> st = read(path, f[0]);
      EXPECT_LE(st.size(), kDemoStatements.size());
      // A cut may leave the whole statement list intact, so an error is required only when
      // statements are lost.
      if (st.size() < kDemoStatements.size()) {
        EXPECT_FALSE(stmt_errors.empty());
      }
    }
  }
}

namespace {

TEST_F(ClDemo, NestedClFileLeavesTheOuterOneReadingOn) {
  start("IBM");
  for (const char* name : {"nested_outer.cl", "nested_inner.cl"}) fs::copy(kFixtures + name, root + "clfile/" + name);
  trait_executer(0, TRAIT_KIND_CL, (root + "clfile/nested_outer.cl").c_str(), 0);
  std::string tape = test_read_file(root + "clfile/demo.nc");
  // The three moves are told apart by their coordinates, and their order on the tape shows the
  // nesting: the 4,5,6 move has to come out between the other two, and the last one only if
  // reading goes on after it.
  size_t a = tape.find("G1 X1. Y2. Z3."), b = tape.find("G1 X4. Y5. Z6."), c = tape.find("G1 X7. Y8. Z9.");
  // The positions must be checked before they are compared: npos is the largest size_t, so a
  // missing last move would still satisfy b < c.
  ASSERT_NE(a, std::string::npos) << tape;
  ASSERT_NE(b, std::string::npos) << tape;
  ASSERT_NE(c, std::string::npos) << tape;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  for (const std::string& m : status) EXPECT_EQ(m.find("ERROR"), std::string::npos) << m;
}

}  // namespace
