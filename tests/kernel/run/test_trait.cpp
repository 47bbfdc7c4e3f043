// The run of a file: input levels, INIT and FINI, interrupt, dispatch and
// control flow, on a machine built from the fixture environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/main_settings.h"
#include "base/msg.h"
#include "base/simul.h"
#include "kernel/expr/expr_compile.h"
#include "kernel/lang/action.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/lang/macro.h"
#include "kernel/motion/majeur.h"
#include "kernel/run/trait.h"
#include "kernel/run/trait_control.h"
#include "kernel/record/trajet.h"
#include "base/tfile.h"
#include "kernel/expr/var.h"
#include "tests/kernel/test_listings.h"
#include "tests/support/tmpdir.h"
#include "ui/ui_message.h"
#include "base/ui_progress.h"

namespace {

// run() empties this before it starts, so errors() and shown() speak of the last run alone. Tests
// that call trait_status directly clear it themselves.
std::vector<std::string> g_status;
bool g_rename_goto = false;   // "RENAME" renames the GOTO text recorded
// g_peeked tells an empty look-ahead from none at all: in FINI the line read is "", which g_peek
// would hold just as well if PEEK had not come up.
std::string g_peek;
bool g_peeked = false;
CN* g_status_again = nullptr;   // a message starts the STATUS run again

// The status line: every message of the run. Two texts act on the run, as a
// user or a macro author would: "INTERRUPT" stops it, "PEEK" looks ahead.
void on_status(const char* text) {
  // The message is stored before it is acted on, so a message raised by the nested trait_status
  // call comes after the one that caused it.
  g_status.push_back(text);
  if (g_status_again) trait_status(g_status_again);
  if (std::strcmp(text, "INTERRUPT") == 0) ui_progress_interrupt_request();
  if (g_rename_goto && std::strcmp(text, "RENAME") == 0) {
    TRAJET* t = mach_trajet_of_prog(0);
    // With no trajet yet the loop runs over an empty vector. The conditional yields a temporary
    // copy of the list, so the loop does not depend on t->files staying unchanged.
    for (TFILE* f : t ? t->files : std::vector<TFILE*>{}) {
      std::string name = f->name ? f->name : "";
      // The length test comes first because size() - 4 would wrap on a shorter name and compare()
      // would throw. A text already renamed ends in ".old", so another RENAME passes over it.
      if (f->kind == TRAIT_KIND_MACRO && name.size() >= 4 && name.compare(name.size() - 4, 4, "GOTO") == 0)
        tfile_renommer(f, (name + ".old").c_str());
    }
  }
  if (std::strcmp(text, "PEEK") == 0) {
    char line[MAJEUR_LINE_SIZE];
    majeur_readn(1, line);
    g_peek = line;
    g_peeked = true;
  }
}

// Takes down what build() set up, and is also called by build() itself, so it has to work when
// nothing has been built yet. The macros are reached through the majors of each machine and are
// therefore freed while the machines still exist. The status bar comes off at the end, so nothing
// shown afterwards lands in g_status.
void release() {
  for (auto& cn : mach_cn_tab)
    for (MAJOR& m : cn->majors) macro_free(&m);
  mach_cn_free_all();
  action_store_free();
  simul_clear_all();
  ui_message_set_status_bar(nullptr);
}

// Splits at each newline. The newline that ends the text adds no empty line, but a blank line
// inside is kept: "a\n\nb\n" gives "a", "", "b". A last line without a newline counts too, and an
// empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t p = 0;
  while (p < text.size()) {
    size_t e = text.find('\n', p);
    if (e == std::string::npos) e = text.size();
    out.push_back(text.substr(p, e - p));
    p = e + 1;
  }
  return out;
}

// Each test works on its own copy of the fixture directory, so it may add, replace or remove
// macros and programs freely. The usual order is write() for the files, build() for the machine,
// run_apt() for the run, then tape(), errors() and shown() to read what came out.
class RunTest : public ::testing::Test {
 protected:
  TestTmpDir tmp;
  std::string root;

  void SetUp() override {
    std::filesystem::copy(KORVEL_FIXTURES "/run", tmp.path, std::filesystem::copy_options::recursive);
    root = tmp.path + "/";
    // The globals outlive the test object, so they are put back here.
    // MacroTextRenamedBetweenTwoOpensIsNotTakenAgain, for one, sets g_rename_goto and leaves it to
    // this reset.
    g_status.clear();
    g_peek.clear();
    g_peeked = false;
    g_status_again = nullptr;
    g_rename_goto = false;
    ui_progress_reset();
  }
  void TearDown() override {
    release();
    ui_progress_reset();
  }

  // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test goes
  // on.
  void write(const std::string& name, const std::string& text) { ASSERT_TRUE(test_write_file(tmp / name, text)); }

  // Starts from nothing each time, so a CN or PROG pointer taken before a second build() no longer
  // holds. The root, the simulation and its APT directory are set before mach_cn_new, which is
  // given that simulation. The language is fixed because the tests compare message texts letter by
  // letter.
  CN* build() {
    release();
    msg_language = 2;
    std::snprintf(main_root_dir, sizeof main_root_dir, "%s", root.c_str());
    SIMUL* s = simul_add("RUN");
    simul_set_field(s->APT, "apt");
    simul_set_current(0);
    test_listings_below(tmp);
    ui_message_set_status_bar(on_status);
    CN* cn = mach_cn_new(s);
    mach_cn_cur = 0;
    return cn;
  }

  // Runs an APT file by its full path on channel 0. The machine is kept from the run before, which
  // lets a test check that one run leaves nothing behind for the next.
  void run(const std::string& path) {
    g_status.clear();
    trait_executer(0, TRAIT_KIND_APT, path.c_str(), 0);
  }
  void run_apt(const std::string& name) { run(root + "apt/" + name); }

  // The tape's name is fixed here, so a test that replaces INIT and reads the tape must still open
  // 'demo.nc' in its macro.
  std::vector<std::string> tape() { return lines_of(test_read_file(tmp / "apt/demo.nc")); }
  // Keeps the order and the repeats of the messages. Both spellings are looked for because some
  // texts say "ERROR" and others "Syntax error".
  std::vector<std::string> errors() {
    std::vector<std::string> out;
    for (const std::string& s : g_status)
      if (s.find("ERROR") != std::string::npos || s.find("error") != std::string::npos) out.push_back(s);
    return out;
  }
  // The whole text must match, not a part of it: "ERROR can't open " is looked for with its
  // trailing blank.
  bool shown(const std::string& text) {
    for (const std::string& s : g_status)
      if (s == text) return true;
    return false;
  }
  // The run is over: no level, no file left open.
  void expect_idle() {
    EXPECT_EQ(trait_niveau(), -1);
    // Every slot is looked at, not just the current level: a file could stay in a slot although
    // the level is back at -1.
    for (int i = 0; i < TRAIT_NIVEAU_MAX; i++) EXPECT_EQ(trait_niveaux()[i].file, nullptr) << i;
    EXPECT_EQ(trait_openw, nullptr);
    EXPECT_EQ(trait_openr, nullptr);
  }
};

using Lines = std::vector<std::string>;

TEST_F(RunTest, DemoProgramWritesItsTape) {
  build();
  run_apt("part.apt");
  EXPECT_EQ(tape(), (Lines{"%", "G1 X10.000 Y0.000 Z0.000", "G1 X10.000 Y1.500 Z-2.250",
                           "G1 X0.000 Y0.000 Z0.000", "M30"}));
  EXPECT_TRUE(shown("End of processing"));
  EXPECT_FALSE(shown("Interrupt of processing"));
  EXPECT_TRUE(shown("FINI DONE"));
  // The streamed part is evaluated only when the expectation fails, so errors()[0] is read only
  // when there is an element 0.
  EXPECT_TRUE(errors().empty()) << errors()[0];
  expect_idle();
}

// The window's callbacks capture nothing, so the values they are given are gathered in a global.
std::vector<int> g_progress;

// The progress window is told the percentage of the file read at the start
// of the first statement where it has gone up by 2 or more since it was
// last told: statements of uneven lengths put the steps between them.
TEST_F(RunTest, ProgressIsToldAtTheFirstStatementTwoPercentOn) {
  build();
  std::string text;
  std::vector<long> starts;
  for (int i = 0; i < 150; i++) {
    starts.push_back((long)text.size());
    // The leading zeros change the length of the line but not the number: i = 1 gets 7 of them, i
    // = 2 gets 14 % 13 = 1. Lines are thus 11 to 23 characters long, newline included.
    text += "GOTO/" + std::string((size_t)(i * 7 % 13), '0') + std::to_string(i % 9) + ",0,0\n";
  }
  write("apt/progress.apt", text);
  g_progress.clear();
  const UI_PROGRESS_WINDOW window = {[](const char*) { return 0; }, [] { return 0; },
                                     [](int value) { g_progress.push_back(value); }, [] {}};
  ui_progress_set_window(&window);
  run_apt("progress.apt");
  // The window belongs to this test: it is taken out again so that later runs do not report to it.
  ui_progress_set_window(nullptr);
  std::vector<int> expected;
  int shown = 0;
  const long size = (long)text.size();
  for (long p : starts) {
    // The division drops the fraction, and the value last told moves only when a new one is told.
    // The text is 2538 bytes long: the fourth statement starts at 41, which gives 1 and is not
    // told; the fifth starts at 60, which gives 2 and is the first value told.
    int value = (int)(p * 100 / size);
    if (value - shown >= 2) expected.push_back(shown = value);
  }
  EXPECT_EQ(g_progress, expected);
  EXPECT_TRUE(errors().empty()) << errors()[0];
}

TEST_F(RunTest, BlocksAndLoopsOfAMacroGiveTheirExactTape) {
  build();
  run_apt("testif.apt");
  EXPECT_EQ(tape(), (Lines{"%", "POS", "I=3.0000", "I=2.0000", "I=1.0000", "ONE-LINE", "NEG",
                           "I=3.0000", "I=2.0000", "I=1.0000", "ZERO", "I=3.0000", "I=2.0000",
                           "I=1.0000", "M30"}));
  EXPECT_TRUE(errors().empty()) << errors()[0];
  int first = 1;
  VARIABLE* i = var_lookup(&mach_cn_current()->progs[0]->vars, "I", &first, nullptr);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(var_get_value(&mach_cn_current()->progs[0]->vars, i, 1), 0.0f);
}

TEST_F(RunTest, WithoutInitNothingIsProcessedAndFiniStillRuns) {
  std::filesystem::remove(tmp / "macro/INIT");
  write("apt/seen.apt", "PPRINT/SEEN\nGOTO/1,2,3\n");
  build();
  run_apt("seen.apt");
  EXPECT_FALSE(shown("SEEN"));
  // INIT is what opens the tape, so without it there is no file at all, not even an empty one.
  // FINI is seen through its message instead.
  EXPECT_FALSE(std::filesystem::exists(tmp / "apt/demo.nc"));
  EXPECT_TRUE(shown("ERROR can't open "));
  EXPECT_TRUE(shown("Interrupt of processing"));
  EXPECT_FALSE(shown("End of processing"));
  EXPECT_TRUE(shown("FINI DONE"));
  expect_idle();
}

TEST_F(RunTest, InterruptLetsTheMacroFinishThenRunsFini) {
  std::string apt;
  for (int i = 0; i < 300; i++) apt += "GOTO/" + std::to_string(i) + ",0,0\n";
  apt += "HALT\n";
  for (int i = 0; i < 300; i++) apt += "GOTO/0," + std::to_string(i) + ",0\n";
  write("apt/long.apt", apt);
  build();
  run_apt("long.apt");
  Lines t = tape();
  // One line from INIT, the 300 GOTOs before HALT, the two lines of HALT and FINI's M30: 304 in
  // all. The GOTO numbered i is at index i + 1, so X299 is at 300 and HALT starts at 301. Nothing
  // of the 300 GOTOs after HALT may appear.
  ASSERT_EQ(t.size(), 1u + 300u + 2u + 1u);
  EXPECT_EQ(t[0], "%");
  EXPECT_EQ(t[299 + 1], "G1 X299.000 Y0.000 Z0.000");
  EXPECT_EQ(t[301], "HALT 1");
  EXPECT_EQ(t[302], "HALT 2");
  EXPECT_EQ(t[303], "M30");
  EXPECT_TRUE(shown("Interrupt of processing"));
  EXPECT_FALSE(shown("End of processing"));
  EXPECT_TRUE(shown("FINI DONE"));
  expect_idle();

  // The next run is not interrupted by the last one.
  run_apt("part.apt");
  // The machine is not rebuilt, so an interrupt request left over from the long run would cut this
  // tape short.
  EXPECT_EQ(tape().size(), 5u);
  EXPECT_TRUE(shown("End of processing"));
}

TEST_F(RunTest, InterruptInANestedFileClosesEveryLevel) {
  write("apt/outer.apt", "GOTO/1,1,1\nAPTSRC/nest.apt\nGOTO/2,2,2\n");
  write("apt/nest.apt", "GOTO/3,3,3\nHALT\nGOTO/4,4,4\n");
  build();
  run_apt("outer.apt");
  // Neither the rest of nest.apt (4,4,4) nor the rest of outer.apt (2,2,2) is run: the interrupt
  // ends the calling file as well as the one it came in.
  EXPECT_EQ(tape(), (Lines{"%", "G1 X1.000 Y1.000 Z1.000", "G1 X3.000 Y3.000 Z3.000", "HALT 1", "HALT 2",
                           "M30"}));
  EXPECT_TRUE(shown("Interrupt of processing"));
  expect_idle();
}

TEST_F(RunTest, LongProgramPathRuns) {
  std::string dir = tmp.path;
  while (dir.size() < 190) dir += "/a_rather_long_directory_name";
  std::filesystem::create_directories(dir);
  std::string path = dir + "/part.apt";
  ASSERT_GE(path.size(), 200u);
  std::filesystem::copy_file(tmp / "apt/part.apt", path);
  build();
  run(path);
  // The program lies in another directory, but its tape is still found in the fixture's apt
  // directory, where tape() looks.
  EXPECT_EQ(tape().size(), 5u);
  EXPECT_TRUE(shown("End of processing"));
  EXPECT_TRUE(errors().empty()) << errors()[0];
  EXPECT_STREQ(trait_fichier_run(), path.c_str());
  int first = 1;
  VARIABLE* nom = var_lookup(&mach_cn_current()->progs[0]->vars, "FICHIER.nom", &first, nullptr);
  ASSERT_NE(nom, nullptr);
  // The variable holds the first 80 characters of the path, while trait_fichier_run() gives it
  // whole.
  EXPECT_EQ(std::string(var_string_at(nom, 1)), path.substr(0, 80));
}

TEST_F(RunTest, UnclosedIfInAMacroDoesNotSwallowWhatFollows) {
  build();
  const Lines expected{"%", "G1 X1.000 Y2.000 Z3.000", "OPEN BLOCK", "G1 X4.000 Y5.000 Z6.000", "M30"};
  run_apt("openif.apt");
  EXPECT_EQ(tape(), expected);
  EXPECT_EQ(errors(), (Lines{"ERROR ENDIF is missing in the MACRO : 1 : OPENIF",
                             "ERROR ENDIF is missing in the MACRO : 1 : OPENIF"}));
  std::string listing = test_read_file(mach_cn_current()->progs[0]->error_name);
  // Found at position 0: the listing opens with the header that names the program, with nothing
  // before it.
  EXPECT_EQ(listing.find("\n---> " + root + "apt/openif.apt\n\n"), 0u) << listing;
  // The literal is split after \x02 because a hex escape takes in every hex digit that follows,
  // and the E of ERROR is one.
  EXPECT_NE(listing.find("\x02" "ERROR ENDIF is missing in the MACRO : 1 : OPENIF\n"), std::string::npos) << listing;
  // Nor the next run.
  run_apt("openif.apt");
  EXPECT_EQ(tape(), expected);
  EXPECT_EQ(trait_if_prof, 0);
}

TEST_F(RunTest, EmptyFileRunsInitAndFini) {
  write("apt/empty.apt", "");
  build();
  run_apt("empty.apt");
  EXPECT_EQ(tape(), (Lines{"%", "M30"}));
  EXPECT_TRUE(shown("End of processing"));
  expect_idle();
}

// The look-ahead is made while the first statement runs. Had it used up the GOTO, the G1 line
// would be missing from the tape.
TEST_F(RunTest, ReadnLooksAheadWithoutMovingTheFile) {
  write("apt/peek.apt", "PPRINT/PEEK\nGOTO/1,2,3\n");
  build();
  run_apt("peek.apt");
  ASSERT_TRUE(g_peeked);
  EXPECT_EQ(g_peek, "GOTO/1,2,3");
  EXPECT_EQ(tape(), (Lines{"%", "G1 X1.000 Y2.000 Z3.000", "M30"}));
}

TEST_F(RunTest, MacrosReadFilesAndLookAhead) {
  write("apt/data.txt", "alpha\nbeta\n");
  write("macro/CASE",
        "OPENR/'data.txt'\nWRITEF/READF(0)\nWRITEF/READF(2)\nWRITEF/'EOF='+FILE.eof\nWRITEF/READF(3)\n"
        "WRITEF/'EOF='+FILE.eof\nWRITEF/READN(1)\nCLOSER\n");
  write("apt/case.apt", "CASE/1\nGOTO/1,2,3\n");
  build();
  run_apt("case.apt");
  // FILE.eof is still 0 after the first two reads and 1 after the third. READN takes its line from
  // the APT program, not from data.txt: it gives the text of the GOTO that follows, which then
  // still runs and writes its G1.
  EXPECT_EQ(tape(), (Lines{"%", "alpha", "beta", "EOF=0.0000", "beta", "", "EOF=1.0000", "GOTO/1,2,3",
                           "G1 X1.000 Y2.000 Z3.000", "M30"}));
  EXPECT_TRUE(errors().empty()) << errors()[0];
}

// The conditions of IF and ELSEIF lines are judged from a form kept on their
// lines: every call of the macro must write what the texts read each time
// write, with the same messages (a name unknown, a string compared), however
// often the lines run.
TEST_F(RunTest, ConditionsKeptOnTheirLinesJudgeAsTheirTexts) {
  write("macro/CASE",
        "A = VAL('VALUE',1)\n"
        "IF((A > 0) .AND. (A < 5)) THEN\nWRITEF/'SMALL'\n"
        "ELSEIF(((A + 1) * 2) .GE. 20) THEN\nWRITEF/'LARGE'\n"
        "ELSEIF(ABS(A) # A) THEN\nWRITEF/'NEG'\nELSE\nWRITEF/'OTHER'\nENDIF\n"
        "IF('AB' = 'AB') WRITEF/'SAME'\n"
        "IF(NOSUCH > 1) WRITEF/'UNKNOWN'\n"
        "IF((A = 9) | (A < -1)) WRITEF/'ONE'\n");
  write("apt/case.apt", "CASE/1\nCASE/-2\nCASE/9\nCASE/7\nCASE/3\nCASE/-2\nCASE/0\nCASE/7,1\n");
  // Runs the same program on a freshly built machine with the kept forms on or off, so the second
  // run finds no form left by the first. The tape and all messages come back as one list, so a
  // single comparison covers both. The cache is left on for the tests that follow.
  auto once = [&](bool cache) {
    expr_cache_enable(cache);
    build();
    run_apt("case.apt");
    std::vector<std::string> out = tape();
    out.insert(out.end(), g_status.begin(), g_status.end());
    expr_cache_enable(true);
    return out;
  };
  std::vector<std::string> read = once(false);
  std::vector<std::string> kept = once(true);
  EXPECT_EQ(kept, read);
  // Each branch taken, each kind of condition judged.
  EXPECT_EQ(std::count(read.begin(), read.end(), std::string("SMALL")), 2);
  EXPECT_EQ(std::count(read.begin(), read.end(), std::string("LARGE")), 1);
  EXPECT_EQ(std::count(read.begin(), read.end(), std::string("NEG")), 2);
  EXPECT_EQ(std::count(read.begin(), read.end(), std::string("OTHER")), 2);
  EXPECT_EQ(std::count(read.begin(), read.end(), std::string("SAME")), 7);
  EXPECT_EQ(std::count(read.begin(), read.end(), std::string("ONE")), 3);
  // Some messages must be errors, or the comparison would say nothing about how a failing
  // condition is reported.
  EXPECT_FALSE(errors().empty());
}

TEST_F(RunTest, ReadnInFiniFindsNoFile) {
  write("macro/FINI", "PPRINT/PEEK\nWRITEF/'M30'\nCLOSEW\n");
  build();
  run_apt("part.apt");
  ASSERT_TRUE(g_peeked);
  EXPECT_EQ(g_peek, "");
  EXPECT_EQ(tape().back(), "M30");
}

TEST_F(RunTest, InitNestingAFileRunsItBeforeLevelZero) {
  write("macro/INIT", "OPENW/'demo.nc'\nWRITEF/'%'\nAPTSRC/'sub.apt'\n");
  write("apt/sub.apt", "GOTO/7,8,9\n");
  build();
  run_apt("part.apt");
  Lines t = tape();
  // The five lines of part.apt's own tape and the one from sub.apt, which comes after "%" and
  // before the first GOTO of the program.
  ASSERT_EQ(t.size(), 6u);
  EXPECT_EQ(t[1], "G1 X7.000 Y8.000 Z9.000");
  EXPECT_EQ(t[2], "G1 X10.000 Y0.000 Z0.000");
}

TEST_F(RunTest, ClearingAChannelEmptiesItsFileAndListings) {
  build();
  run_apt("part.apt");
  PROG* p = mach_cn_current()->progs[0].get();
  std::string error_listing = p->error_name;
  ASSERT_FALSE(error_listing.empty());
  // If the run left no listing on disk, one is made here, so that its removal by the clear can be
  // seen.
  if (!std::filesystem::exists(error_listing)) {
    ASSERT_TRUE(test_write_file(error_listing, "x"));
  }
  trait_executer(0, TRAIT_KIND_CLEAR, "", 0);
  // p was taken before the clear and is read after it: the test counts on the clear emptying the
  // PROG in place, not replacing it.
  EXPECT_EQ(p->state, 0);
  EXPECT_FALSE(std::filesystem::exists(error_listing));
  int first = 1;
  VARIABLE* nom = var_lookup(&p->vars, "FICHIER.nom", &first, nullptr);
  ASSERT_NE(nom, nullptr);
  EXPECT_STREQ(var_string_at(nom, 1), "");
}

// Putting the list on block 0 starts the channel again (tool change
// included); a cleared channel is left free, its run's data gone.
TEST_F(RunTest, ClearingAChannelLeavesItFreeWithoutTools) {
  write("apt/var.apt", "RUNVAR = 5\nGOTO/1,2,3\n");
  build();
  // The machine's head holds tool 4, which the start copies into the channel.
  CN* m = mach_cn_current();
  // The tool added last is the one at back(), and it gets the number the head is said to hold. The
  // state is allocated before tetes[0] is written, as the head's entry has to exist first.
  ASSERT_GE(outil_ajouter(&m->tools), 0);
  m->tools.tools.back().number = 4;
  mach_etat_alloc(&m->etat, 0, 1, 0);
  m->etat.tetes[0].loadtl.num = 4;
  run_apt("var.apt");
  PROG* p = mach_cn_current()->progs[0].get();
  int first = 1;
  // The variable, the tools and the links must be there before the clear, or finding them gone
  // afterwards would prove nothing.
  ASSERT_NE(var_lookup(&p->vars, "RUNVAR", &first, nullptr), nullptr);
  ASSERT_FALSE(p->tools.tools.empty());
  ASSERT_FALSE(p->trajet.links.empty());
  trait_executer(0, TRAIT_KIND_CLEAR, "", 0);
  EXPECT_EQ(p->state, 0);
  EXPECT_TRUE(p->tools.tools.empty());
  EXPECT_TRUE(p->trajet.links.empty());
  // var_lookup takes the index by pointer, so it is set again before the second lookup.
  first = 1;
  EXPECT_EQ(var_lookup(&p->vars, "RUNVAR", &first, nullptr), nullptr);
  EXPECT_STREQ(trait_fichier_run(), "");
}

// One macro (word CASE) and the APT text that calls it, the tape between
// INIT's "%" and FINI's "M30", and the errors shown.
struct FlowCase {
  // Also becomes the name of the test, so it must be unique and made of letters and digits only.
  const char* name;
  std::string macro;
  std::string apt;
  Lines tape;
  Lines errors;
};

// Builds depth opening lines, the inner line and depth closing lines. The first '#' of an opening
// line becomes its depth from 0, so eleven of LOOP(V#,1,1,1) use V0 to V10 and no loop shares its
// variable. An opening without '#' is repeated as it is.
std::string nested(int depth, const std::string& open, const std::string& inner, const std::string& close) {
  std::string s;
  for (int i = 0; i < depth; i++) {
    std::string o = open;
    size_t p = o.find('#');
    if (p != std::string::npos) o.replace(p, 1, std::to_string(i));
    s += o + "\n";
  }
  s += inner + "\n";
  for (int i = 0; i < depth; i++) s += close + "\n";
  return s;
}

// GoogleTest finds this by its argument type and shows the case's name on a failure instead of the
// bytes of the struct.
void PrintTo(const FlowCase& c, std::ostream* os) { *os << c.name; }

class FlowTest : public RunTest, public ::testing::WithParamInterface<FlowCase> {};

TEST_P(FlowTest, GivesItsTapeAndErrors) {
  const FlowCase& c = GetParam();
  write("macro/CASE", c.macro);
  write("apt/case.apt", c.apt);
  build();
  run_apt("case.apt");
  Lines t = tape();
  // Stops here when a line is missing: front(), back() and the range without the first and last
  // line need at least two.
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(t.front(), "%");
  EXPECT_EQ(t.back(), "M30");
  EXPECT_EQ(Lines(t.begin() + 1, t.end() - 1), c.tape);
  EXPECT_EQ(errors(), c.errors);
  // The depths must be back at 0 after every case, also where a block was skipped, refused or left
  // by a jump; a leftover would act on the next text run.
  EXPECT_EQ(trait_if_prof, 0);
  EXPECT_EQ(trait_loop_prof, 0);
  EXPECT_EQ(trait_loop_saut, 0);
  expect_idle();
}

// Errors are listed once for each time they are raised. With 52 nested IFs the two beyond fifty
// are refused, which gives two messages, yet DEEP is still written. The zero-step loop inside a
// loop of two passes is entered twice, so its message comes twice, with one B line each time. The
// eleventh nested LOOP is refused with one message and IN is not written at all.
const FlowCase kFlowCases[] = {
    {"BlockInsideSkippedBlock",
     "IF(0 > 1) THEN\nIF(1 > 0) THEN\nWRITEF/'A'\nELSE\nWRITEF/'B'\nENDIF\nELSE\nWRITEF/'C'\nENDIF\n",
     "CASE/1\n", {"C"}, {}},
    {"ElseIfAfterTakenBranch",
     "IF(1 > 0) THEN\nWRITEF/'A'\nELSEIF(1 > 0) THEN\nWRITEF/'B'\nELSE\nWRITEF/'C'\nENDIF\n", "CASE/1\n",
     {"A"}, {}},
    {"LoopNotEntered", "LOOP(I,5,1,1)\nWRITEF/'X'\nENDLOOP\nWRITEF/'END'\n", "CASE/1\n", {"END"}, {}},
    {"LoopFromAFraction", "LOOP(I,1.5,1,3)\nWRITEF/'I='+I\nENDLOOP\n", "CASE/1\n",
     {"I=1.5000", "I=2.0000", "I=3.0000"}, {}},
    {"LoopWithZeroStepRunsOnceInsideItsLoop",
     "LOOP(J,1,1,2)\nLOOP(I,1,0,5)\nWRITEF/'B'+J\nENDLOOP\nENDLOOP\n", "CASE/1\n",
     {"B1.0000", "B2.0000"},
     {"ERROR null LOOP increment : CASE", "ERROR null LOOP increment : CASE"}},
    {"LoopWithZeroStepRunsOnceAndItsEndloopIsUnused", "LOOP(I,1,0,5)\nWRITEF/'B'\nENDLOOP\nWRITEF/'END'\n",
     "CASE/1\n", {"B", "END"},
     {"ERROR null LOOP increment : CASE", "Syntax error : ENDLOOP unusefull : CASE"}},
    // Messages name the target as written, not its compiled reference.
    {"BracketAndIndexErrorsOfATarget", "B]=2\nC[1=3\nX[0]=5\nWRITEF/'B'+B+' C'+C+' X'+X\n", "CASE/1\n",
     {"B2.0000 C3.0000 X5.0000"},
     {" ERROR parenthesis [] : B] : CASE", " ERROR parenthesis [] : C[1 : CASE", " ERROR index < 1 : X[0] : CASE"}},
    {"LoopInsideSkippedBlock",
     "IF(0 > 1) THEN\nLOOP(I,1,1,3)\nLOOP(J,1,1,3)\nWRITEF/'X'\nENDLOOP\nENDLOOP\nENDIF\nWRITEF/'END'\n",
     "CASE/1\n", {"END"}, {}},
    {"ElevenNestedLoops", nested(11, "LOOP(V#,1,1,1)", "WRITEF/'IN'", "ENDLOOP") + "WRITEF/'OUT'\n",
     "CASE/1\n", {"OUT"}, {"ERROR too many LOOP ENDLOOP : CASE"}},
    {"IfDeeperThanFifty", nested(52, "IF(1 > 0) THEN", "WRITEF/'DEEP'", "ENDIF") + "WRITEF/'OUT'\n",
     "CASE/1\n", {"DEEP", "OUT"},
     {"ERROR too many IF ELSE ENDIF : CASE", "ERROR too many IF ELSE ENDIF : CASE"}},
    {"IfWithoutStatement", "IF(1 > 0)\nWRITEF/'AFTER'\n", "CASE/1\n", {"AFTER"}, {"Syntax error IF : CASE"}},
    {"OneLineIfFalse", "IF(0 > 1) WRITEF/'NO'\nWRITEF/'YES'\n", "CASE/1\n", {"YES"}, {}},
    {"AllBlockWordsInOneMacro",
     "A = VAL('VALUE',1)\nIF(A > 0) THEN\nWRITEF/'POS'\nELSEIF(A < 0) THEN\nWRITEF/'NEG'\nELSE\nWRITEF/'ZERO'\n"
     "ENDIF\nIF(A < 0) JUMPTO/DONE\nLOOP(I,1,1,2)\nWRITEF/'I='+I\nENDLOOP\n#DONE\nWRITEF/'END'\n",
     "CASE/1\nCASE/-1\nCASE/0\n",
     {"POS", "I=1.0000", "I=2.0000", "END", "NEG", "END", "ZERO", "I=1.0000", "I=2.0000", "END"}, {}},
    {"JumpBackToALabel", "N = 0\n#TOP\nN = N + 1\nWRITEF/'N='+N\nIF(N < 3) JUMPTO/TOP\n", "CASE/1\n",
     {"N=1.0000", "N=2.0000", "N=3.0000"}, {}},
    {"JumpToAMissingLabel", "JUMPTO/L9\nWRITEF/'AFTER'\n", "CASE/1\n", {"AFTER"},
     {"ERROR this label dosn't exist : L9 : CASE"}},
    {"JumpToNamesTheLabelWithoutItsHash", "JUMPTO/#L1\nWRITEF/'SKIPPED'\n#L1\nWRITEF/'AFTER'\n", "CASE/1\n",
     {"SKIPPED", "AFTER"}, {"ERROR this label dosn't exist : #L1 : CASE"}},
    {"ReturnEndsTheMacro", "IF(1 > 0) THEN\nRETURN/5\nENDIF\nWRITEF/'AFTER'\n", "CASE/1\nGOTO/1,1,1\n",
     {"G1 X1.000 Y1.000 Z1.000"}, {}},
    {"OwnWordRunsTheBuiltIn", "WRITEF/'IN'\nCASE\n", "CASE/1\n", {"IN"},
     {"ERROR non decoded major word : CASE : CASE"}},
    {"WordWithoutMacroOrBuiltIn", "WRITEF/'IN'\n", "NOMAC/1\nGOTO/1,1,1\n", {"G1 X1.000 Y1.000 Z1.000"},
     {"ERROR non decoded major word : NOMAC"}},
    {"EndifInAptText", "WRITEF/'IN'\n", "ENDIF\nCASE/1\n", {"IN"},
     {"ERROR conditionnal jumps are forbiden", "ERROR de syntaxe : unusefull ENDIF "}},
    {"ExitAtTheFileLevelEndsTheFile", "WRITEF/'IN'\n", "CASE/1\nEXIT\nCASE/1\n", {"IN"},
     {"ERROR conditionnal jumps are forbiden"}},
    {"WritefBeforeOpenwWritesNothing", "CLOSEW\nWRITEF/'LOST'\nOPENW/'demo.nc'\nWRITEF/'%'\n", "CASE/1\n",
     {}, {}},
};

INSTANTIATE_TEST_SUITE_P(Flow, FlowTest, ::testing::ValuesIn(kFlowCases),
                         [](const ::testing::TestParamInfo<FlowCase>& i) { return std::string(i.param.name); });

TEST_F(RunTest, ReturnCarriesItsValue) {
  write("macro/CASE", "RETURN/5\n");
  write("apt/case.apt", "CASE/1\n");
  build();
  run_apt("case.apt");
  // Read once the run is over: the value must outlast the macro that returned it and the FINI that
  // ran after it.
  EXPECT_EQ(trait_valeur_retour(), 5.0f);
}

// A macro's text is named by the directory in force at each open: run again
// after its directory or the root changed, the same macro is recorded under
// its new path; run again with the texts met in another order, it is found
// where it now lies. Every statement of a macro level is linked to its own
// macro's text.
TEST_F(RunTest, MacroTextsFollowTheDirectoryInForce) {
  write("apt/case.apt", "GOTO/1,2,3\nTESTIF/-1\nGOTO/4,5,6\nGOTO/7,8,9\n");
  write("apt/swap.apt", "TESTIF/-1\nGOTO/1,2,3\nGOTO/4,5,6\nTESTIF/1\nGOTO/7,8,9\n");
  CN* cn = build();
  const std::string first_root = root;
  struct Step {
    const char* apt;
    const char* macro_dir;
    bool other_root;
  };
  const Step steps[] = {{"case.apt", "macro", false}, {"case.apt", "macro", false}, {"swap.apt", "macro", false},
                        {"swap.apt", "other", false}, {"case.apt", "other", false}, {"case.apt", "other", true},
                        {"swap.apt", "macro", false}};
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.apt) + " " + step.macro_dir + (step.other_root ? " other root" : ""));
    // The directory is changed on the machine already in use, with no new build(), so whatever it
    // kept from earlier steps is still there to be mistaken for the right text.
    simul_set_field(cn->simul->MACRO, step.macro_dir);
    // "x/../" leads back to the same directory under another spelling, so the macros are the same
    // files while their recorded paths must differ. The APT file is still named from first_root,
    // so only the macro paths change.
    std::string r = step.other_root ? first_root + "x/../" : first_root;
    std::snprintf(main_root_dir, sizeof main_root_dir, "%s", r.c_str());
    run(first_root + "apt/" + step.apt);
    TRAJET* t = mach_trajet_of_prog(0);
    ASSERT_NE(t, nullptr);
    const std::string goto_path = r + step.macro_dir + "\\GOTO";
    int goto_text = -1;
    for (int i = 0; i < (int)t->files.size(); i++) {
      const TFILE* f = t->files[(size_t)i];
      if (f->kind != TRAIT_KIND_MACRO) continue;
      ASSERT_NE(f->name, nullptr);
      // rfind with position 0 tests for a prefix: each macro text recorded in this step must lie
      // under the directory in force now, none under that of an earlier step.
      EXPECT_EQ(std::string(f->name).rfind(r + step.macro_dir + "\\", 0), 0u) << f->name;
      if (goto_path == f->name) goto_text = i;
    }
    ASSERT_GE(goto_text, 0);
    int goto_links = 0;
    for (const TLIEN& l : t->links) {
      if (l.level == 0) continue;
      const TFILE* f = t->files[l.file];
      EXPECT_EQ((int)f->kind, TRAIT_KIND_MACRO);
      goto_links += (int)l.file == goto_text;
    }
    EXPECT_EQ(goto_links, 3);   // the macro's one line, for each GOTO
    EXPECT_TRUE(errors().empty());
  }
}

// The GOTO text renamed between two of its opens (TESTIF's macro asks for
// it): the next GOTO is recorded under the macro's path again, the GOTOs
// before it stay linked to the renamed text.
TEST_F(RunTest, MacroTextRenamedBetweenTwoOpensIsNotTakenAgain) {
  write("macro/TESTIF", "PPRINT/RENAME\n");
  // The first TESTIF comes before any GOTO has been recorded, so its RENAME finds nothing. The
  // second comes after two GOTOs and renames the text they share.
  write("apt/case.apt", "TESTIF/1\nGOTO/1,2,3\nGOTO/4,5,6\nTESTIF/1\nGOTO/7,8,9\n");
  build();
  g_rename_goto = true;
  run_apt("case.apt");
  TRAJET* t = mach_trajet_of_prog(0);
  ASSERT_NE(t, nullptr);
  std::vector<std::string> goto_texts;
  for (const TLIEN& l : t->links) {
    if (l.level == 0) continue;
    const TFILE* f = t->files[l.file];
    ASSERT_NE(f->name, nullptr);
    std::string name = f->name;
    if (name.find("GOTO") != std::string::npos) goto_texts.push_back(name);
  }
  ASSERT_EQ(goto_texts.size(), 3u);
  const std::string path = goto_texts[2];
  EXPECT_EQ(path.substr(path.size() - 4), "GOTO");
  // The two earlier links show the new name because they still point at the renamed text. The
  // third GOTO must get a text of its own under the plain path.
  EXPECT_EQ(goto_texts, (Lines{path + ".old", path + ".old", path}));
  EXPECT_TRUE(errors().empty());
}

TEST_F(RunTest, OwnTextWordInItsMacroRunsWithItsOwnText) {
  write("macro/PPRINT", "WRITEF/'IN '+ARG0\nPPRINT/OTHER\n");
  write("apt/case.apt", "PPRINT/FIRST\n");
  build();
  run_apt("case.apt");
  EXPECT_TRUE(shown("OTHER"));
  EXPECT_FALSE(shown("FIRST"));
  // PPRINT inside its own macro runs the built-in, so the macro does not call itself without end.
  // FINI's PPRINT goes through the macro as well, which is why "IN FINI DONE" is on the tape
  // before M30.
  EXPECT_EQ(tape(), (Lines{"%", "IN FIRST", "IN FINI DONE", "M30"}));
}

// A word stated alone in its own macro runs its built-in on the call's
// arguments as the macro left them; a built-in that writes into its
// statement (GODLTA adds the position to it) writes into a copy, so that
// each bare GODLTA of the macro starts from the call's own values.
TEST_F(RunTest, BareWordInItsOwnMacroRunsOnTheCallAsTheMacroLeftIt) {
  const char* at = "WRITEF/'AT X'+FORMAT(1,ETAT.pts[1])+' Y'+FORMAT(1,ETAT.pts[2])+' Z'+FORMAT(1,ETAT.pts[3])\n";
  write("macro/GOTO", std::string("ARG1.val[3] = ARG1.val[3] + 1\nGOTO\n") + at);
  write("macro/GODLTA", std::string("GODLTA\nGODLTA\nGODLTA\n") + at);
  write("apt/case.apt", "GOTO/1,2,3\nGOTO/4,5,6\nGODLTA/1,0,0.5\n");
  build();
  run_apt("case.apt");
  // The macro adds 1 to the third value before its bare GOTO, so 3 becomes 4 and 6 becomes 7. From
  // 4, 5, 7 the three GODLTAs add 1, 0, 0.5 each time and end at 7, 5, 8.5. Had the first one
  // written its sum into the call itself, the second would have added 5, 5, 7.5 instead.
  EXPECT_EQ(tape(), (Lines{"%", "AT X1.000 Y2.000 Z4.000", "AT X4.000 Y5.000 Z7.000", "AT X7.000 Y5.000 Z8.500",
                           "M30"}));
  EXPECT_TRUE(errors().empty()) << errors()[0];
}

// The same word as the statement of a one-line IF: the built-in runs on the
// call's arguments too, and not at all when the condition is false.
TEST_F(RunTest, BareWordOfAOneLineIfInItsOwnMacroRunsOnTheCall) {
  const char* at = "WRITEF/'AT X'+FORMAT(1,ETAT.pts[1])+' Y'+FORMAT(1,ETAT.pts[2])+' Z'+FORMAT(1,ETAT.pts[3])\n";
  write("macro/GOTO", std::string("IF(ARG1.val[1] > 0) GOTO\n") + at);
  write("apt/case.apt", "GOTO/1,2,3\nGOTO/-4,5,6\nGOTO/7,8,9\n");
  build();
  run_apt("case.apt");
  // The second line repeats the first: for GOTO/-4,5,6 the condition is false, the built-in does
  // not run and the tool stays at 1, 2, 3.
  EXPECT_EQ(tape(), (Lines{"%", "AT X1.000 Y2.000 Z3.000", "AT X1.000 Y2.000 Z3.000", "AT X7.000 Y8.000 Z9.000",
                           "M30"}));
  EXPECT_TRUE(errors().empty()) << errors()[0];
}

TEST_F(RunTest, ArgumentsComeBackAfterANestedMacro) {
  write("macro/CASE", "WRITEF/'A'+ARG1.val+' N'+ARG1.nval\nGOTO/5,6,7\nWRITEF/'B'+ARG1.val+' N'+ARG1.nval\n");
  write("apt/case.apt", "CASE/3\n");
  build();
  run_apt("case.apt");
  // The nested GOTO has arguments of its own, starting with 5. The B line would show them if
  // CASE's were not put back on return.
  EXPECT_EQ(tape(), (Lines{"%", "A3.0000 N1.0000", "G1 X5.000 Y6.000 Z7.000", "B3.0000 N1.0000", "M30"}));
  EXPECT_TRUE(errors().empty());
}

// Two macros that call each other: the ninth level is refused, the call has
// no effect, and every level finds its own arguments again on the way out.
TEST_F(RunTest, NineLevelsAtMostAndEachKeepsItsArguments) {
  // The %s takes the name of the other macro. The test against 20 lies well beyond the level
  // limit, so it is the limit that stops the calls.
  const char* body = "WRITEF/'IN'+ARG1.val\nIF(ARG1.val < 20) %s/ARG1.val+1\nWRITEF/'OUT'+ARG1.val\n";
  char text[256];
  std::snprintf(text, sizeof text, body, "OPENIF");
  write("macro/CASE", text);
  std::snprintf(text, sizeof text, body, "CASE");
  write("macro/OPENIF", text);
  write("apt/case.apt", "CASE/1\n");
  build();
  run_apt("case.apt");
  Lines want = {"%"};
  // CASE runs for the odd numbers and OPENIF for the even ones. The call refused is CASE/9, made
  // by OPENIF at 8, which is why the message names OPENIF. The OUT lines count down from 8 because
  // each level reads its own ARG1 again after the call inside it.
  for (int i = 1; i <= 8; i++) want.push_back("IN" + std::to_string(i) + ".0000");
  for (int i = 8; i >= 1; i--) want.push_back("OUT" + std::to_string(i) + ".0000");
  want.push_back("M30");
  EXPECT_EQ(tape(), want);
  EXPECT_EQ(errors(), (Lines{"ERROR too many level used : OPENIF"}));
  expect_idle();
}

TEST_F(RunTest, StatusRunExecutesTheStatusMacro) {
  write("macro/STATUS", "S = 7\nIF(S > 1) PRINT/'BIG'\nNOMAC/1\nJUMPTO/NOWHERE\nPRINT/'DEMO'\n");
  CN* cn = build();
  run_apt("part.apt");
  g_status.clear();
  trait_status(cn);
  EXPECT_EQ(trait_niveau(), -1);
  // In a run of a file an unknown word and a jump to a missing label each raise an error, as the
  // flow cases show. The STATUS run meets both here and reports neither.
  EXPECT_TRUE(errors().empty()) << errors()[0];
  int first = 1;
  VARIABLE* s = var_lookup(var_table_current(), "S", &first, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(var_get_value(var_table_current(), s, 1), 7.0f);
}

TEST_F(RunTest, StatusRunEndsInsideAnOpenBlock) {
  write("macro/STATUS", "IF(1 > 0) THEN\nPRINT/'OPEN'\n");
  CN* cn = build();
  g_status.clear();
  trait_status(cn);
  EXPECT_EQ(trait_niveau(), -1);
  EXPECT_EQ(trait_if_prof, 0);
  EXPECT_EQ(errors(), (Lines{"ERROR ENDIF is missing in the MACRO : 1 : STATUS"}));

  // A message shown by the run repaints the panel: no second run inside it.
  g_status.clear();
  // From here on_status calls trait_status from within the run. Were that call not refused, each
  // inner run would show its own message and start another; the single error line below shows that
  // just one run took place.
  g_status_again = cn;
  trait_status(cn);
  g_status_again = nullptr;
  EXPECT_EQ(errors(), (Lines{"ERROR ENDIF is missing in the MACRO : 1 : STATUS"}));
  EXPECT_EQ(trait_niveau(), -1);
}

}  // namespace
