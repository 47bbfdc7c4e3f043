// The configuration lines of the recorded programs.
#include <cstdio>
#include <cstring>

#include "base/fs.h"
#include "tests/kernel/test_trajet_env.h"

namespace {

using TrajetCnf = TrajetEnv;

// A file that cannot be opened gives an empty list, so the caller's comparison fails instead of
// reading through a null handle.
std::vector<std::string> written_lines(const std::string& path) {
  std::vector<std::string> v;
  FILE* f = fs_fopen(path.c_str(), "r");
  std::string line;
  while (f && fs_read_line(f, line)) v.push_back(line);
  if (f) std::fclose(f);
  return v;
}

TEST_F(TrajetCnf, RoundTripKeepsAPathWithBlanks) {
  const char* name = "C:\\nc programs\\part one.apt";
  putfile(2, name);
  // Sixty links make indices 0 to 59, so the link 57 chosen below lies inside the chain.
  for (int i = 0; i < 60; i++) putlien(0, i * 10);
  t->current_level = 0;
  t->current_link = 57;
  t->display = 0;
  std::string cnf = dir / "a.cnf";
  FILE* f = fs_fopen(cnf.c_str(), "w");
  ASSERT_NE(f, nullptr);
  trajet_cnf_ecrire(f);
  std::fclose(f);
  std::vector<std::string> lines = written_lines(cnf);
  // The numbers after FICHIER= are program, kind, level and link; the rest is the name, blanks
  // included, then a letter in brackets that reading drops again.
  std::vector<std::string> want = {std::string("FICHIER= 0 2 0 57 ") + name + " (A)", "FICHAFF= 0 0", "TRAJ= 0"};
  EXPECT_EQ(lines, want);

  TRAJET_CNF_FICHIER r;
  ASSERT_EQ(trajet_cnf_lire_fichier(lines[0].c_str(), &r), 1);
  EXPECT_EQ(r.prog, 0);
  EXPECT_EQ(r.kind, 2);
  EXPECT_EQ(r.level, 0);
  EXPECT_EQ(r.link, 57);
  EXPECT_STREQ(r.name, name);
  // Set to the opposite value first, so that the 0 found afterwards can only come from the line
  // read. The program selected below is moved to 1 for the same reason.
  t->display = 1;
  EXPECT_EQ(trajet_cnf_lire(lines[1].c_str()), 1);
  EXPECT_EQ(t->display, 0);
  mach_prog_select(1);
  EXPECT_EQ(trajet_cnf_lire(lines[2].c_str()), 1);
  EXPECT_EQ(m->prog_cur, 0);
}

TEST_F(TrajetCnf, FichierLines) {
  struct Case {
    const char* line;
    int ok;
    int prog, kind, level, link;
    const char* name;
  };
  std::string too_long = "FICHIER= 0 2 0 1 " + std::string(300, 'n') + " (A)";
  // The bracketed letter counts as a suffix only after a blank: "part.apt (A)" gives "part.apt",
  // but "x(A)" stays whole. A missing suffix is accepted, an empty name is not.
  const Case cases[] = {
      {"FICHIER= 0 2 0 57 part.apt (A)", 1, 0, 2, 0, 57, "part.apt"},
      {"FICHIER= 3 4 1 -1 d\\t 1.nc (N)\r\n", 1, 3, 4, 1, -1, "d\\t 1.nc"},
      {"FICHIER= 1 1 0 0 cl file (C)", 1, 1, 1, 0, 0, "cl file"},
      {"FICHIER= 0 3 2 9 M\\GOTO (M)", 1, 0, 3, 2, 9, "M\\GOTO"},
      {"FICHIER= 0 2 0 57 part.apt", 1, 0, 2, 0, 57, "part.apt"},
      {"FICHIER=0 2 0 5 x(A)", 1, 0, 2, 0, 5, "x(A)"},
      {"FICHIER= 0 2 0", 0, 0, 0, 0, 0, ""},
      {"FICHIER= 0 2 0 57  (A)", 0, 0, 0, 0, 0, ""},
      {"FICHIER= a 2 0 57 x", 0, 0, 0, 0, 0, ""},
      {too_long.c_str(), 0, 0, 0, 0, 0, ""},
      {"FICHIERS= 0 2 0 57 x", 0, 0, 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TRAJET_CNF_FICHIER r;
    ASSERT_EQ(trajet_cnf_lire_fichier(c.line, &r), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(r.prog, c.prog);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.level, c.level);
    EXPECT_EQ(r.link, c.link);
    EXPECT_STREQ(r.name, c.name);
  }
  // A name that cannot be kept is said, and nothing is run.
  EXPECT_EQ(trajet_cnf_lire(too_long.c_str()), 1);
  // The return of 1 means the keyword was recognised, not that the line took effect; the single
  // message shows the refusal.
  EXPECT_EQ(trajet_test_shown().size(), 1u);
  EXPECT_TRUE(t->files.empty());
}

TEST_F(TrajetCnf, OtherLinesAndBadValues) {
  EXPECT_EQ(trajet_cnf_lire("MACHINAME= mill"), 0);
  EXPECT_EQ(trajet_cnf_lire("TOLERANCE= 1 2 3"), 0);
  EXPECT_EQ(trajet_cnf_lire("TRAJ="), 1);
  // The channel count is taken first to show that a negative program number adds none.
  size_t channels = m->progs.size();
  EXPECT_EQ(trajet_cnf_lire("TRAJ= -1"), 1);
  EXPECT_EQ(m->progs.size(), channels);
  EXPECT_EQ(trajet_cnf_lire("FICHAFF= 9 0"), 1);
  EXPECT_EQ(trajet_cnf_lire("FICHAFF= 0"), 1);
  EXPECT_EQ(t->display, 1);
}

TEST_F(TrajetCnf, PositionKeptInsideTheChain) {
  trajet_cnf_position(0, 0, 57);
  EXPECT_EQ(t->current_link, -1);
  putfile(2, "a");
  // Levels alternate, even links at 0 and odd at 1, so a request for link 57 is held to the last
  // link, 9, which is at level 1.
  for (int i = 0; i < 10; i++) putlien(i % 2, i);
  trajet_cnf_position(0, 1, 57);
  EXPECT_EQ(t->current_link, 9);
  EXPECT_EQ(t->current_level, 1);
  trajet_cnf_position(0, 0, 4);
  EXPECT_EQ(t->current_link, 4);
}

}  // namespace
