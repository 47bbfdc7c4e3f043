// The machine definition file writer: every fixture machine written and
// read back, the line forms, where the sections go, and a writer that fails
// or is killed in the middle.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "base/main_settings.h"
#include "base/msg.h"
#include "base/simul.h"
#include "view/ecran_view.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/machfile.h"
#include "tests/kernel/test_mach_describe.h"
#include "tests/support/tmpdir.h"

namespace {

const std::string kDir = std::string(KORVEL_FIXTURES) + "/machines/";

struct MachFileTest : ::testing::Test {
  TestTmpDir dir;
  SIMUL env{};
  std::string def;   // the machine definition file the tests rewrite
  void SetUp() override {
    msg_language = 1;
    std::snprintf(main_root_dir, sizeof main_root_dir, "%s", kDir.c_str());
    std::snprintf(env.GRAMMAR, sizeof env.GRAMMAR, "grammar");
    def = dir / "machine.def";
    ecran_pas_lineaire = 2.5f;
    ecran_pas_angulaire = 5.0f;
    mach_cn_free_all();
  }
  void TearDown() override {
    mach_cn_free_all();
    msg_language = 1;
  }
  CN* load(const std::string& data, const char* control) {
    std::snprintf(env.DATA, sizeof env.DATA, "%s", data.c_str());
    std::snprintf(env.CONTROL, sizeof env.CONTROL, "%s", control);
    mach_cn_free_all();
    CN* m = mach_cn_new(&env);
    mach_cn_cur = 0;
    return m;
  }
  // The machine of a definition text (French controller file).
  CN* load_text(const std::string& text) {
    test_write_file(def, text);
    return load(def, "control_fr");
  }
  // Rewrites the file with that choice and returns its new text.
  std::string save(const std::string& text, int choice) {
    CN* m = load_text(text);
    EXPECT_EQ(machfile_save(m, choice), 0);
    return test_read_file(def);
  }
};

TEST_F(MachFileTest, EveryFixtureMachineReadsBackTheSameInBothLanguages) {
  for (const char* name : {"mill3_fr", "mill3_en", "head5_fr", "head5_en", "table5_fr", "table5_en", "lathe_fr",
                           "lathe_en", "headtable_en"}) {
    for (int lang : {1, 2}) {
      SCOPED_TRACE(std::string(name) + (lang == 1 ? " written in French" : " written in English"));
      std::string control = std::string(name).find("_fr") != std::string::npos ? "control_fr" : "control_en";
      msg_language = 2;
      test_write_file(def, test_read_file(kDir + name + ".def"));
      std::string want = mach_describe(load(def, control.c_str()));
      msg_language = lang;
      ASSERT_EQ(machfile_save(mach_cn_current(), MACHFILE_ALL), 0);
      msg_language = 2;
      EXPECT_EQ(mach_describe(load(def, control.c_str())), want) << test_read_file(def);
    }
  }
}

TEST_F(MachFileTest, WhatIsWrittenReadsBackElementByElementAndSavesTheSameAgain) {
  const char* cases[] = {
      // A fixed element carrying a head holder and an axis.
      "bati = Z , 0 , 0 , 0\naxe = FOO , Z , 0 , 0 , 0 , 100\noutil = 1 , Z , X\naxe = XCODE , X , 0 , 0 , 0 , 0\n"
      "piece = 1 , X , Y\n",
      // A rotary axis of a chain with no frame line, with its limits.
      "rotation = CCODE , Z , 1 , 0 , 0 , 0\naxe = ZCODE , Z , 0 , 0 , 0 , -40\noutil = 1 , Z , X\n"
      "coursemaximum = CCODE , 360\ncourseminimum = CCODE , -360\nlien = bati , 0 , 0 , 0\npiece = 1 , X , Y\n",
      // The frame line twice.
      "bati = Z , 0 , 0 , 0\naxe = XCODE , X , 0 , 0 , 0 , 0\npiece = 1 , X , Y\nbati = X , 0 , 0 , 50\n"
      "axe = ZCODE , Z , 0 , 0 , 0 , 0\noutil = 1 , Z , X\n",
      // A second element on X, offsets and directions beyond the written
      // decimals, a holder turned off the machine's axes, pairs of elements
      // that no axis word names, comments between the lines of a section.
      "* machine d essai\nbati = 0.6 , 0.8 , 0 , Z , 0 , 0 , 0\n*\naxe = XCODE , X , 0 , 0 , 0 , 10\n"
      "axe = YCODE , 0.9995 , 0.03 , 0 , 0 , 0 , 0 , 0\n*\nlien = bati , 5 , 0 , 0\naxe = XCODE , -X , 0 , 0 , 0 , 0\n"
      "* the column\naxe = ZCODE , Z , 0 , 1.23456 , 0 , 0.0004\noutil = 1 , 0.9995 , 0.03 , 0 , Z\n"
      "axe = FOO , Y , 0 , 0 , 0 , 0\nrotation = BCODE , Y , 0 , 0 , 0 , 0\npiece = 2 , X , Y\n"
      "collision = ZCODE , outil , XCODE\ncoursemaximum = XCODE , 600.0004\nposition = 1.5 , 2.25\n"
      "origine = 1 , 1 , P1 , 1.00004 , 2 , 3\nbroche = 1 , 3\n*\n*\n",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    CN* m = load_text(text);
    if (std::string(text).find("FOO , Y") != std::string::npos) {
      // Pairs of the second X element and of the fixed element.
      m->axes[3].colli_tool = 1;
      m->axes[3].partners.push_back(6);
      m->axes[5].partners.push_back(0);
    }
    // The display steps are the screen's: the state section writes those.
    ecran_pas_lineaire = mach_def_step_linear;
    ecran_pas_angulaire = mach_def_step_angular;
    std::string want = mach_describe(m);
    ASSERT_EQ(machfile_save(m, MACHFILE_ALL), 0);
    std::string first = test_read_file(def);
    // Saved again unchanged, the file stays byte for byte.
    ASSERT_EQ(machfile_save(m, MACHFILE_ALL), 0);
    EXPECT_EQ(test_read_file(def), first);
    // Read back, the same machine; saved from there, the same file.
    m = load(def, "control_fr");
    EXPECT_EQ(mach_describe(m), want) << first;
    ASSERT_EQ(machfile_save(m, MACHFILE_ALL), 0);
    EXPECT_EQ(test_read_file(def), first);
  }
}

TEST_F(MachFileTest, StaleTemporariesOfEarlierSavesAreRemoved) {
  CN* m = load_text("bati = Z , 0 , 0 , 0\naxe = XCODE , X , 0 , 0 , 0 , 0\n");
  // A save that died (its process is gone), and a file that is not ours.
  std::string stale = def + ".tmp999999999", other = def + ".tmpkeep";
  ASSERT_TRUE(test_write_file(stale, "half a file"));
  ASSERT_TRUE(test_write_file(other, "kept"));
  ASSERT_EQ(machfile_save(m, MACHFILE_ALL), 0);
  struct stat st;
  EXPECT_NE(stat(stale.c_str(), &st), 0);
  EXPECT_EQ(test_read_file(other), "kept");
}

TEST_F(MachFileTest, DirectionTextsAndAxisWords) {
  struct Case { float v[3]; const char* text; int result; } cases[] = {
      {{1, 0, 0}, " X ", 0},          {{-1, 0, 0}, " -X ", 0},  {{0, 1, 0}, " Y ", 0},
      {{0, -0.9995f, 0}, " -Y ", 0},  {{0, 0, 1}, " Z ", 0},    {{0, 0, -1}, " -Z ", 0},
      {{0.9995f, 0.03f, 0}, " X ", 0},
      {{0.7071f, 0.7071f, 0}, "   0.70710,   0.70710,   0.00000", 1},
  };
  for (const Case& c : cases) {
    char out[MACHFILE_DIR_SIZE];
    EXPECT_EQ(machfile_axis_dir(c.v, out), c.result) << c.text;
    EXPECT_STREQ(out, c.text);
  }
  EXPECT_STREQ(machfile_axis_code(5), "CCODE");
  EXPECT_STREQ(machfile_axis_code(-1), "bati");
  msg_language = 2;
  EXPECT_STREQ(machfile_axis_code(9), "bed");
}

TEST_F(MachFileTest, GeometryLines) {
  // A rotary C without child or solid, a head holder in English, a frame
  // with a solid and no child, a branch that needs a link line.
  std::string fr = save("bati = Z , 0 , 0 , 0\nrotation = CCODE , Z , 1\n", MACHFILE_GEOMETRY);
  EXPECT_EQ(fr, "machine  = Fraiseuse\n*\nbati     =  Z  ,     0.000,     0.000,     0.000\n"
                "rotation = CCODE , Z ,1,     0.000,     0.000,     0.000\n"
                "*\nposition =    0.000,    0.000,    0.000,    0.000,    0.000,    0.000,    0.000,    0.000,"
                "    0.000\n");
  msg_language = 2;
  std::string en = save("bed = X , 0 , 0 , 0 , bed.stl , grey , 1 , 2 , 3 , 0 , 0 , 90\n", MACHFILE_GEOMETRY);
  EXPECT_NE(en.find("bed       =  X  ,     0.000,     0.000,     0.000,bed.stl,grey,     1.00,     2.00,     3.00,"
                    "   0.00,   0.00,  90.00\n"),
            std::string::npos)
      << en;
  en = save("bed = Z , 0 , 0 , 0\naxis = XCODE , X , 0 , 0 , 0 , 5\naxis = YCODE , Y , 0 , 0 , 0 , 0\n"
            "tool = 3 , Y , -X\nlink = XCODE , 1 , 2 , 3\nworkpiece = 4 , X , Y\n",
            MACHFILE_GEOMETRY);
  EXPECT_NE(en.find("tool      = 3 , Y , -X \n*\nlink      = XCODE ,     1.000,     2.000,     3.000\n"
                    "workpiece = 4 , X , Y \n"),
            std::string::npos)
      << en;
}

TEST_F(MachFileTest, SectionsTakeThePlaceOfTheirFirstLine) {
  const std::string head = "bati = Z , 0 , 0 , 0\naxe = XCODE , X , 0 , 0 , 0 , 0\n";
  // Two limit lines apart: the section stands where the first stood.
  std::string out = save(head + "coursemaximum = XCODE , 600\n* keep me\ncourseminimum = XCODE , -100\n", MACHFILE_LIMITS);
  EXPECT_EQ(out, head + "courseminimum = XCODE ,   -100.000\ncoursemaximum = XCODE ,    600.000\n"
                        "avancemaximum = XCODE ,  10000.000\n* keep me\n");
  // A keyword that only begins like a section's is no part of it.
  // (An empty section appended adds nothing: its two "*" lines would shrink
  // to one at the next save.)
  out = save(head + "collisionneuse = 1\n", MACHFILE_COLLISIONS);
  EXPECT_EQ(out, head + "collisionneuse = 1\n");
  out = save(head + "collision = XCODE , outil , piece , bati\n", MACHFILE_COLLISIONS);
  EXPECT_EQ(out, head + "collision = XCODE , bati , outil , piece\n");
  out = save("bati = Z , 0 , 0 , 0\naxe = XCODE , X , 0 , 0 , 0 , 0\ncollision = bati , XCODE\n* end", 4);
  EXPECT_EQ(out, head + "collision = bati , XCODE\n* end\n");
  // Star runs shrink, blank lines go, a last line without line end stays;
  // choice 6 rewrites no section.
  out = save(head + "*\n*\n*\n\n   \n* last", 6);
  EXPECT_EQ(out, head + "*\n* last\n");
  // Origins and state together; an English line belongs to its section.
  out = save(head + "origine = 1 , 1 , P1 , 1 , 2 , 3\nrapidemove = 1\n* x\n", MACHFILE_ORIGINS_STATE);
  EXPECT_EQ(out, head + "origine = 1 , 1 , P1 ,1.000,2.000,3.000,0.000,0.000,0.000,0.000,0.000,0.000\n"
                        "CUTTER.ON = 0\npasdaffichage =      2.500 ,      5.000\nmoderapide = 1\n"
                        "modecoordonnee = 0\naffichetete = 1\naffichetable = 1\nactivetete = 0\nactivetable = 0\n* x\n");
}

TEST_F(MachFileTest, SectionsMissingFromTheFileAreAppended) {
  std::string out = save("bati = Z , 0 , 0 , 0\naxe = XCODE , X , 0 , 0 , 0 , 0\n", MACHFILE_COLLISIONS);
  EXPECT_EQ(out, "bati = Z , 0 , 0 , 0\naxe = XCODE , X , 0 , 0 , 0 , 0\n");   // no pair: nothing
  CN* m = load_text("bati = Z , 0 , 0 , 0\naxe = XCODE , X , 0 , 0 , 0 , 0\n");
  m->axes[1].colli_tool = 1;
  ASSERT_EQ(machfile_save(m, MACHFILE_COLLISIONS), 0);
  EXPECT_EQ(test_read_file(def), "bati = Z , 0 , 0 , 0\naxe = XCODE , X , 0 , 0 , 0 , 0\n*\n"
                                 "collision = XCODE , outil\n*\n");
}

TEST_F(MachFileTest, AFileThatCannotBeReadIsNotCreated) {
  CN* m = load_text("bati = Z , 0 , 0 , 0\n");
  std::remove(def.c_str());
  testing::internal::CaptureStderr();
  EXPECT_EQ(machfile_save(m, MACHFILE_ALL), -1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("ERREUR a l ouverture de"), std::string::npos) << err;
  struct stat st;
  EXPECT_NE(stat(def.c_str(), &st), 0);
}

TEST_F(MachFileTest, AWriterKilledInTheMiddleLeavesTheOldFileWhole) {
  // A long file, so that the new text needs many writes; the child may
  // write only a few bytes before the system stops it.
  std::string text = "bati = Z , 0 , 0 , 0\naxe = XCODE , X , 0 , 0 , 0 , 0\n";
  for (int i = 0; i < 2000; i++) text += "* comment line " + std::to_string(i) + " that stays in the file\n";
  CN* m = load_text(text);
  chmod(def.c_str(), 0640);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    struct rlimit lim = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &lim);
    std::signal(SIGXFSZ, SIG_DFL);
    machfile_save(m, MACHFILE_ALL);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer was not stopped";
  EXPECT_EQ(test_read_file(def), text);
  struct stat st;
  ASSERT_EQ(stat(def.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // The same write that fails without being killed reports it.
  pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    struct rlimit lim = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &lim);
    std::signal(SIGXFSZ, SIG_IGN);
    _exit(machfile_save(m, MACHFILE_ALL) == -1 ? 3 : 4);
  }
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(test_read_file(def), text);
}

}  // namespace
