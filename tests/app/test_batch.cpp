// korvel-batch run as a process on a copy of the demo environment: the NC
// tape, the listings, a missing INIT, the user's interrupt, long paths and
// paths with blanks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tmpdir.h"

namespace fs = std::filesystem;

namespace {

struct Child {
  pid_t pid = -1;
  int out = -1;   // read end of the child's standard output
};

struct Result {
  int code = -1;          // exit code, -1 when killed by a signal
  std::string out;        // standard output and standard error
};

class BatchTest : public ::testing::Test {
 protected:
  TestTmpDir tmp;
  std::string env;   // TMX of the runs and their working directory
  std::string temp;  // TMPDIR of the runs: the listings go below it
  bool english = true;  // TMX_US set for the runs

  void SetUp() override {
    env = tmp / "demo";
    temp = tmp / "t";
    fs::copy(KORVEL_SOURCE_DIR "/data/demo", env, fs::copy_options::recursive);
    // A tape left by scripts/demo is no part of the environment.
    fs::remove(env + "/apt/demo.nc");
    fs::create_directory(temp);
  }

  Child spawn(const std::vector<std::string>& words) {
    int p[2];
    if (pipe(p) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
      dup2(p[1], 1);
      dup2(p[1], 2);
      close(p[0]);
      close(p[1]);
      if (chdir(env.c_str()) != 0) _exit(127);
      setenv("TMX", env.c_str(), 1);
      if (english) setenv("TMX_US", "1", 1);
      else unsetenv("TMX_US");
      setenv("TMPDIR", temp.c_str(), 1);
      unsetenv("TMX_DATA");
      std::vector<char*> argv;
      std::string exe = KORVEL_BUILD_DIR "/app/korvel-batch";
      argv.push_back(exe.data());
      std::vector<std::string> copy = words;
      for (std::string& w : copy) argv.push_back(w.data());
      argv.push_back(nullptr);
      execv(exe.c_str(), argv.data());
      _exit(127);
    }
    close(p[1]);
    return {pid, p[0]};
  }

  Result finish(Child c) {
    Result r;
    char buf[4096];
    ssize_t n;
    while ((n = read(c.out, buf, sizeof buf)) > 0) r.out.append(buf, (size_t)n);
    close(c.out);
    int status = 0;
    waitpid(c.pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
  }

  Result run(const std::vector<std::string>& words) { return finish(spawn(words)); }
  Result run_in(const std::string& tmpdir, const std::vector<std::string>& words) {
    std::string keep = temp;
    temp = tmpdir;
    Result r = run(words);
    temp = keep;
    return r;
  }

  void write_config(const std::string& name, const std::string& text) {
    ASSERT_TRUE(test_write_file(env + "/config/" + name, text));
  }

  std::string tape() { return test_read_file(env + "/apt/demo.nc"); }
  // The user's report directory below the runs' TMPDIR.
  std::string listings() const { return temp + "/korvel-" + std::to_string(geteuid()); }
  std::string error_listing() { return test_read_file(listings() + "/erreur.0.1"); }
};

TEST_F(BatchTest, DemoWritesTheGoldenTape) {
  Result r = run({"demo"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("End of processing"), std::string::npos) << r.out;
  EXPECT_EQ(tape(), test_read_file(KORVEL_FIXTURES "/demo/demo.nc"));
  // The machine's four element solids, the part model of five solids, and
  // the stock box of the program's BOX statement.
  EXPECT_NE(r.out.find(" Number of facets 60 points 180"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("DEMO POCKET\n Facets processing ..... wait \n Number of facets 6 points 24"),
            std::string::npos)
      << r.out;
  // The listings of a clean run hold their header only.
  EXPECT_EQ(error_listing(), "\n---> apt\\demo.apt\n\n");
  EXPECT_EQ(test_read_file(listings() + "/info.0.1"), "\n---> apt\\demo.apt\n\n");
}

TEST_F(BatchTest, DemoClFileWritesTheSameTape) {
  fs::remove(env + "/clfile/demo.nc");
  Result r = run({"democl"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("End of processing"), std::string::npos) << r.out;
  EXPECT_EQ(test_read_file(env + "/clfile/demo.nc"), test_read_file(KORVEL_FIXTURES "/demo/demo.nc"));
  EXPECT_EQ(error_listing(), "\n---> clfile\\demo.cl\n\n");
}

TEST_F(BatchTest, CollisionCheckListsTheDemoCollisionOnce) {
  Result r = run({"-LU", "--collisions", "collide"});
  // The collision is the run's finding; the plunge is also out of limits.
  ASSERT_EQ(r.code, 3) << r.out;
  EXPECT_NE(r.out.find("apt\\collide.apt:6: Out of limits"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Collision element with machine \n"), std::string::npos) << r.out;
  std::string listing = test_read_file(listings() + "/collision.0.1");
  EXPECT_EQ(listing,
            "\n---> apt\\collide.apt (A)\n\n"
            "Workpiece  <-> Tool   : NO\nWorkpiece  <-> Machine : YES\nMachine    <-> Machine : YES\n"
            "With movement : NO\n\nElement model\\demo_part.stl : YES\n\n\n"
            "\x01" "16\x02" "Collision element with machine \n"
            "\x01-1\x02Number of Collisions : 1\n\x01-1\x02" "End of test\n");
  // Without the word no collision replay runs.
  std::remove((listings() + "/collision.0.1").c_str());
  r = run({"-LU", "collide"});
  EXPECT_EQ(r.out.find("Collision element"), std::string::npos) << r.out;
}

TEST_F(BatchTest, MachiningRemovesTheDemoPartsCutsFromItsBox) {
  Result r = run({"-LU", "--machining", "demo"});
  ASSERT_EQ(r.code, 0) << r.out;
  auto removed = [&](const std::string& program) {
    std::string key = "Program " + program + " : ";
    size_t at = r.out.find(key);
    return at == std::string::npos ? -1.0 : std::atof(r.out.c_str() + at + key.size());
  };
  // A 2 mm deep outline by a flat mill of radius 5 around a 47.5 x 31.25
  // rectangle, (57.5 * 41.25 - (4 - pi) * 25 - 37.5 * 21.25) * 2, and a half
  // circle of radius 8 by a ball of radius 3 dipping 1 mm: half a torus of
  // the segment 9 acos(2/3) - 2 sqrt(5) plus a cap of height 1, 8 pi / 3.
  const double pi = 3.14159265358979;
  double outline = (57.5 * 41.25 - (4 - pi) * 25 - 37.5 * 21.25) * 2;
  double groove = pi * 8 * (9 * std::acos(2.0 / 3) - 2 * std::sqrt(5.0)) + 8 * pi / 3;
  // The arcs go through envelopes facetted at the configuration's machining
  // tolerance, 0.1, and the outline runs along the stock's edge.
  EXPECT_NEAR(removed("apt\\demo.apt (A)"), outline + groove, 0.01 * (outline + groove)) << r.out;
  // The tape read back follows the same path: it finds nothing more to cut.
  double tape = removed("apt\\demo.nc (N)");
  EXPECT_GE(tape, 0.0) << r.out;
  EXPECT_LT(tape, 1.0) << r.out;
  // The demo starts the spindle before it cuts: no alert, and the log holds
  // its headers only.
  EXPECT_NE(r.out.find(", 0 alerts (" + listings() + "/usinage.0)"), std::string::npos) << r.out;
  std::string log = test_read_file(listings() + "/usinage.0");
  EXPECT_EQ(log.rfind("\ndemo0apt (Bo)\n\n---> apt\\demo.apt (A)\n", 0), 0u) << log;
  EXPECT_EQ(log.find("Milling with stop spindl"), std::string::npos) << log;
}

// Machining that cannot run ends the run with exit code 1: a stock past the
// memory limit (3 x 3 m at 0.1 mm) says so once, and an element without a
// solid says that.
TEST_F(BatchTest, MachiningThatCannotRunExitsWith1) {
  write_config("huge.cnf",
               "MACHINAME= DEMO\nBOITEm= 0 0.000000 0.000000 -10.000000\n"
               "BOITEM= 0 3000.000000 3000.000000 0.000000\nSOLID= 0\nMODEL= 0\n");
  Result r = run({"-LU", "--machining", "huge"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("ERROR stock of 30003 x 30003 dexels refused"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("ERROR", r.out.find("ERROR stock") + 1), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("has no solid"), std::string::npos) << r.out;
  write_config("none.cnf", "MACHINAME= DEMO\nMODEL= 3\n");
  r = run({"-LU", "--machining", "none"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("No stock: element 3 has no solid"), std::string::npos) << r.out;
}

TEST_F(BatchTest, MachinedDemoPartComparedWithItsDesign) {
  // The design: the block with its whole pocket 47.5 x 31.25, 2 deep. The
  // program cuts the pocket's outline only: its island stands (material +,
  // 2 thick, less the groove) and the outer half of the outline cut lies
  // beyond the pocket's wall (material -).
  Result r = run({"-LU", "--machining", "--compare", "model/demo_design.stl", "demo"});
  ASSERT_EQ(r.code, 0) << r.out;
  auto figure = [&](const std::string& key) {
    size_t at = r.out.find(key);
    return at == std::string::npos ? -1.0 : std::atof(r.out.c_str() + at + key.size());
  };
  const double pi = 3.14159265358979;
  double groove = pi * 8 * (9 * std::acos(2.0 / 3) - 2 * std::sqrt(5.0)) + 8 * pi / 3;
  double island = 37.5 * 21.25 * 2 - groove;
  double beyond = (57.5 * 41.25 - (4 - pi) * 25 - 47.5 * 31.25) * 2;
  EXPECT_NEAR(figure("Material + : "), island, 0.005 * island) << r.out;
  EXPECT_NEAR(figure("Material - : "), beyond, 0.005 * beyond) << r.out;
  EXPECT_NE(r.out.find("Material - : 1732.160 mm3, thickness 2.000 to 2.000 mm"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("mm3, thickness 1.000 to 2.000 mm"), std::string::npos) << r.out;
  // A model that is not there: no comparison, said so.
  r = run({"-LU", "--compare", "model/none.stl", "demo"});
  EXPECT_NE(r.out.find("Comparison with model/none.stl not made"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Stock of element 0 : "), std::string::npos) << "--compare machines: " << r.out;
}

TEST_F(BatchTest, WrongStatementIsListedWithItsLink) {
  fs::copy(KORVEL_FIXTURES "/batch/wrong.apt", env + "/apt/wrong.apt");
  write_config("wrong.cnf", "MACHINAME= DEMO\nFICHIER= 0 2 0 0 apt\\wrong.apt (A)\n");
  Result r = run({"wrong"});
  EXPECT_EQ(r.code, 1) << r.out;
  const std::string text = " ERROR too many numerical values with MINOR : VALUE";
  EXPECT_NE(r.out.find(text), std::string::npos) << r.out;
  // The record names the statement by its link: INIT's six lines are links
  // 0 to 5, each of the three statements before the wrong one is a link
  // followed by the links of the macro lines it ran (two for a GOTO, six for
  // the FEDRAT that sets a new feed), so the wrong one is link 19.
  std::string listing = error_listing();
  std::vector<std::string> lines = test_lines(listing);
  ASSERT_EQ(lines.size(), 4u) << listing;
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "---> apt\\wrong.apt");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], std::string("\001") + "19" + "\002" + text);
  // The good statements around it still reach the tape; the wrong one
  // writes nothing.
  EXPECT_NE(tape().find("G1 X1. Y2. Z3.\nF100\nG1 X4. Y5. Z6.\nG1 X7. Y8. Z9.\n"), std::string::npos) << tape();
}

TEST_F(BatchTest, MissingInitProcessesNothing) {
  fs::remove(env + "/macro/INIT");
  Result r = run({"demo"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_FALSE(fs::exists(env + "/apt/demo.nc"));
  EXPECT_EQ(r.out.find("End of processing"), std::string::npos) << r.out;
}

TEST_F(BatchTest, MissingConfigurationGivesExitCode2) {
  Result r = run({"nosuch"});
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_FALSE(fs::exists(env + "/apt/demo.nc"));
}

TEST_F(BatchTest, InterruptEndsWithFiniAndAWholeTape) {
  // A program long in time rather than in text: each move's macro counts a
  // while before it writes its block.
  ASSERT_TRUE(test_write_file(env + "/macro/GOTO",
                              "LOOP(I,1,1,20)\n"
                              "A = I * 2\n"
                              "ENDLOOP\n" +
                                  test_read_file(env + "/macro/GOTO")));
  const int count = 100000;
  {
    std::string text = "PARTNO/LONG\nFEDRAT/IPM,500\n";
    for (int i = 0; i < count; i++) text += "GOTO/" + std::to_string(i % 97) + ",1,-1\n";
    ASSERT_TRUE(test_write_file(env + "/apt/long.apt", text));
  }
  write_config("long.cnf", "FICHIER= 0 2 0 0 apt\\long.apt (A)\n");
  Child c = spawn({"long"});
  ASSERT_GT(c.pid, 0);
  // Interrupt once the tape has visibly grown: the run is under way.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  struct stat st = {};
  while (std::chrono::steady_clock::now() < until &&
         !(stat((env + "/apt/demo.nc").c_str(), &st) == 0 && st.st_size > 8192))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GT(st.st_size, 8192);
  kill(c.pid, SIGINT);
  Result r = finish(c);
  EXPECT_EQ(r.code, 130) << r.out.substr(0, 2000);
  EXPECT_NE(r.out.find("Interrupt of processing"), std::string::npos);
  EXPECT_NE(r.out.find("Processing interrupted by the user (Ctrl-C)"), std::string::npos);
  EXPECT_EQ(r.out.find("End of processing"), std::string::npos);
  std::vector<std::string> lines = test_lines(tape());
  ASSERT_GT(lines.size(), 10u);
  EXPECT_LT(lines.size(), (size_t)count);
  EXPECT_EQ(lines[0], "%");
  EXPECT_EQ(lines[lines.size() - 2], "M30");
  EXPECT_EQ(lines.back(), "%");
  // Every block between the header and FINI's is whole.
  for (size_t i = 4; i + 2 < lines.size(); i++)
    ASSERT_EQ(lines[i].rfind("G1 X", 0), 0u) << i << ": " << lines[i];
}

TEST_F(BatchTest, LongPathsAndBlanksInPaths) {
  // A part program whose path is longer than the 249 characters the line
  // would once have been read in, and one whose directory has a blank.
  std::string dir = "apt";
  std::string rel;
  while ((env + "/" + dir).size() < 230) {
    dir += "/" + std::string(20, 'd');
    rel += std::string(20, 'd') + "\\";
  }
  fs::create_directories(env + "/" + dir);
  std::string name = "apt\\" + rel + "part_with_a_long_name.apt";
  ASSERT_GE((env + "/" + name).size(), 250u);
  fs::copy(env + "/apt/demo.apt", env + "/" + dir + "/part_with_a_long_name.apt");
  write_config("long.cnf", "FICHIER= 0 2 0 0 " + name + " (A)\n");
  std::string line = "FICHIER= 0 2 0 0 " + name + " (A)";
  ASSERT_GT(line.size(), 249u);
  Result r = run({"long"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("End of processing"), std::string::npos) << r.out;
  EXPECT_EQ(tape(), test_read_file(KORVEL_FIXTURES "/demo/demo.nc"));

  fs::remove(env + "/apt/demo.nc");
  fs::create_directories(env + "/apt/my parts");
  fs::copy(env + "/apt/demo.apt", env + "/apt/my parts/demo part.apt");
  write_config("blank.cnf", "FICHIER= 0 2 0 0 apt\\my parts\\demo part.apt (A)\n");
  r = run({"blank"});
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(tape(), test_read_file(KORVEL_FIXTURES "/demo/demo.nc"));
}

TEST_F(BatchTest, OutOfRangeEnvironmentSelectsTheFirst) {
  Result r = run({"-7", "demo"});
  // The tape is written, but the command line asked for what is not there.
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_NE(r.out.find("environment 7 does not exist"), std::string::npos) << r.out;
  EXPECT_EQ(tape(), test_read_file(KORVEL_FIXTURES "/demo/demo.nc"));
}

// The exit codes over the cases a script gates on.
TEST_F(BatchTest, ExitCodesTellWhatHappened) {
  fs::copy(KORVEL_FIXTURES "/batch/bad.apt", env + "/apt/bad.apt");
  write_config("bad.cnf", "MACHINAME= DEMO\nFICHIER= 0 2 0 0 apt\\bad.apt (A)\n");
  write_config("nofile.cnf", "MACHINAME= DEMO\nFICHIER= 0 2 0 0 apt\\nosuch.apt (A)\n");
  write_config("nomachine.cnf", "MACHINAME= NOSUCH\nFICHIER= 0 2 0 0 apt\\demo.apt (A)\n");
  std::string nospindle = test_read_file(env + "/apt/demo.apt");
  for (const char* word : {"SPINDL/", "COOLNT/"})
    for (size_t at; (at = nospindle.find(word)) != std::string::npos;)
      nospindle.erase(at, nospindle.find('\n', at) + 1 - at);
  ASSERT_TRUE(test_write_file(env + "/apt/nospindle.apt", nospindle));
  ASSERT_TRUE(test_write_file(env + "/apt/far.apt", "LOADTL/1\nGOTO/0,0,5\nGOTO/0,0,900\n"));
  write_config("far.cnf", "MACHINAME= DEMO\nFICHIER= 0 2 0 0 apt\\far.apt (A)\n");
  write_config("nospindle.cnf",
               "MACHINAME= DEMO\nFICHIER= 0 2 0 0 apt\\nospindle.apt (A)\n");
  const struct {
    const char* what;
    std::vector<std::string> words;
    int code;
  } cases[] = {
      {"clean run", {"demo"}, 0},
      {"--help", {"--help"}, 0},
      {"no argument", {}, 2},
      {"unknown option", {"--bogus", "demo"}, 2},
      {"unknown short option", {"-x", "demo"}, 2},
      {"configuration that cannot be opened", {"nosuch"}, 2},
      {"start-up file that cannot be opened", {"-D", "nosuch.def", "demo"}, 2},
      {"environment that does not exist", {"-7", "demo"}, 2},
      {"unknown MACHINAME=", {"nomachine"}, 2},
      {"part program that cannot be opened", {"nofile"}, 1},
      {"statements in error", {"bad"}, 1},
      {"move out of the machine's limits", {"far"}, 1},
      {"collisions, with an error given too", {"--collisions", "collide"}, 3},
      {"machining alerts", {"--machining", "nospindle"}, 3},
      {"machining without alerts", {"--machining", "demo"}, 0},
  };
  for (const auto& c : cases) {
    Result r = run(c.words);
    EXPECT_EQ(r.code, c.code) << c.what << "\n" << r.out.substr(0, 3000);
  }
}

TEST_F(BatchTest, UsageTextIsTheGoldenOne) {
  english = false;
  Result r = run({"--help"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, test_read_file(KORVEL_FIXTURES "/batch/usage.fr.txt"));
  r = run({"-LU", "--help"});
  EXPECT_EQ(r.out, test_read_file(KORVEL_FIXTURES "/batch/usage.en.txt"));
  english = true;
  r = run({"--help"});
  EXPECT_EQ(r.out, test_read_file(KORVEL_FIXTURES "/batch/usage.en.txt"));
  english = false;
  // A refusal gives the reason, then the usage, with nothing processed.
  r = run({"-LU", "demo", "--colisions"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out, "ERROR unknown option : --colisions (korvel-batch --help gives the usage)\n\n" +
                       test_read_file(KORVEL_FIXTURES "/batch/usage.en.txt"));
  EXPECT_FALSE(fs::exists(env + "/apt/demo.nc"));
  r = run({"-LU"});
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(r.out.rfind("ERROR no configuration name", 0), 0u) << r.out;
  for (const std::string& line : test_lines(test_read_file(KORVEL_FIXTURES "/batch/usage.fr.txt")))
    EXPECT_LE(line.size(), 79u) << line;
}

TEST_F(BatchTest, OptionsAndConfigurationInAnyOrder) {
  fs::copy(env + "/korvel.def", env + "/mine.def");
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"-D", "mine.def", "demo"}, {"demo", "-D", "mine.def"},
        {"-LU", "demo", "-D", "mine.def"}, {"-D", "mine.def", "-LU", "demo"}}) {
    fs::remove(env + "/apt/demo.nc");
    Result r = run(words);
    EXPECT_EQ(r.code, 0) << words[0] << " " << words[1] << "\n" << r.out;
    EXPECT_EQ(tape(), test_read_file(KORVEL_FIXTURES "/demo/demo.nc")) << words[0] << " " << words[1];
  }
}

TEST_F(BatchTest, StatementInErrorWritesNoMove) {
  fs::copy(KORVEL_FIXTURES "/batch/bad.apt", env + "/apt/bad.apt");
  write_config("bad.cnf", "MACHINAME= DEMO\nFICHIER= 0 2 0 0 apt\\bad.apt (A)\n");
  Result r = run({"-LU", "bad"});
  EXPECT_EQ(r.code, 1) << r.out;
  // GOTO/10,10 and GOTO/A,B,C are reported and write nothing; FEDRAT/300
  // is a feed in the current unit, per minute.
  EXPECT_EQ(tape(),
            "%\n(KORVEL DEMO - 3-AXIS MILL)\nG90 G17 G94\nT1 M6\nG43 H1 (L75.)\nF250\n"
            "G1 X1. Y2. Z3.\nF300\nG1 X4. Y5. Z6.\nM30\n%\n");
  // Each message with the file and line of its statement; the listing keeps
  // its records as they were.
  EXPECT_NE(r.out.find("\napt\\bad.apt:5: ERROR GOTO syntaxe\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\napt\\bad.apt:6:  syntax error MINOR : A\n"), std::string::npos) << r.out;
  EXPECT_EQ(error_listing().find("apt\\bad.apt:"), std::string::npos) << error_listing();
  EXPECT_NE(error_listing().find("\x02" "ERROR GOTO syntaxe\n"), std::string::npos) << error_listing();
  // The files the run wrote are named with their paths.
  EXPECT_NE(r.out.find("File written by the macros : " + env + "/apt/demo.nc\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Error listing : " + listings() + "/erreur.0.1\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Information listing"), std::string::npos) << r.out;
}

TEST_F(BatchTest, ListingsGoToAPrivateDirectoryBelowAnyTmpdir) {
  // A TMPDIR of 200 characters still holds the listings.
  std::string deep = tmp / "d";
  while (deep.size() < 200) deep += "/" + std::string(std::min<size_t>(30, 200 - deep.size() - 1), 'x');
  ASSERT_EQ(deep.size(), 200u);
  fs::create_directories(deep);
  Result r = run_in(deep, {"-LU", "demo"});
  EXPECT_EQ(r.code, 0) << r.out;
  std::string dir = deep + "/korvel-" + std::to_string(geteuid());
  EXPECT_EQ(test_read_file(dir + "/erreur.0.1"), "\n---> apt\\demo.apt\n\n");
  struct stat st = {};
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A directory of that name owned by another user is refused: nothing is
  // written into it and the run says so.
  std::string other = tmp / "other";
  std::string theirs = other + "/korvel-" + std::to_string(geteuid());
  fs::create_directories(theirs);
  if (geteuid() != 0 || chown(theirs.c_str(), 4242, 4242) != 0)
    GTEST_SKIP() << "changing a directory's owner needs root";
  r = run_in(other, {"-LU", "demo"});
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_NE(r.out.find("ERROR the listing directory " + theirs + " belongs to another user"), std::string::npos)
      << r.out;
  EXPECT_TRUE(fs::is_empty(theirs));
  // The tape is the user's own file: it is still written.
  EXPECT_EQ(tape(), test_read_file(KORVEL_FIXTURES "/demo/demo.nc"));
}

TEST_F(BatchTest, UnknownToolIsWarnedOnceNamingTheLibrary) {
  // The APT program and a tape each call tool 7, which outil\defaut.lib
  // lacks, twice.
  ASSERT_TRUE(test_write_file(env + "/apt/t7.apt", "LOADTL/7\nGOTO/1,1,1\nLOADTL/7\nLOADTL/1\n"));
  ASSERT_TRUE(test_write_file(env + "/apt/t7.nc", "%\nT7 M6\nG1 X5. F100\nT7\nT1 M6\nM30\n%\n"));
  write_config("t7.cnf", "MACHINAME= DEMO\nFICHIER= 0 2 0 0 apt\\t7.apt (A)\nFICHIER= 1 4 0 0 apt\\t7.nc (N)\n");
  Result r = run({"-LU", "t7"});
  EXPECT_EQ(r.code, 0) << r.out;
  const std::string text = " WARNING tool 7 is not in the library outil\\defaut.lib";
  EXPECT_NE(r.out.find("\napt\\t7.apt:1: " + text + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\napt\\t7.nc:2: " + text + "\n"), std::string::npos) << r.out;
  size_t n = 0;
  for (size_t at = 0; (at = r.out.find(text, at)) != std::string::npos; at++) n++;
  EXPECT_EQ(n, 2u) << r.out;
  EXPECT_NE(test_read_file(listings() + "/info.0.1").find("\x02" + text + "\n"), std::string::npos);
  EXPECT_NE(r.out.find("Information listing : " + listings() + "/info.0.2\n"), std::string::npos) << r.out;
}

TEST_F(BatchTest, DemoConfigurationChecksToolAgainstWorkpiece) {
  Result r = run({"-LU", "--collisions", "demo"});
  std::string listing = test_read_file(listings() + "/collision.0.1");
  EXPECT_EQ(listing.rfind("\n---> apt\\demo.apt (A)\n\nWorkpiece  <-> Tool   : YES\n", 0), 0u) << listing;
  // The stock box is cut, not hit: it is left out; the design model is in.
  EXPECT_NE(listing.find("Element demo0apt : NO\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Element model\\demo_part.stl : YES\n"), std::string::npos) << listing;
  EXPECT_NE(r.out.find("Collision listing : " + listings() + "/collision.0.1\n"), std::string::npos) << r.out;
}

}  // namespace
