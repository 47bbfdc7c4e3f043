// A run records its source texts and links, and a FICHIER= line of the
// configuration runs the file again and puts the list back at its link,
// also for a path with blanks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <filesystem>
#include <string>

#include "base/fs.h"
#include "base/main_settings.h"
#include "base/msg.h"
#include "base/msg_kernel.h"
#include "base/simul.h"
#include "kernel/lang/action.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/lang/macro.h"
#include "base/tfile.h"
#include "kernel/run/trait.h"
#include "kernel/record/trajet.h"
#include "tests/kernel/test_demo_env.h"
#include "tests/kernel/test_run_env.h"
#include "tests/support/tmpdir.h"
#include "ui/ui_message.h"
#include "base/ui_progress.h"

namespace {

using TrajetRun = RunEnv;

TEST_F(TrajetRun, FichierLineRunsTheFileAgainAndRestoresTheList) {
  std::string part = root + "apt/part.apt";
  trait_executer(0, TRAIT_KIND_APT, part.c_str(), 0);
  TRAJET* t = mach_trajet_of_prog(0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->recording, 0);
  ASSERT_GE(t->files.size(), 2u);
  EXPECT_STREQ(t->files[0]->name, part.c_str());
  EXPECT_EQ(t->files[0]->kind, TFILE_APT);
  // The GOTO macro runs three times and keeps one source text.
  int macros = 0;
  for (TFILE* f : t->files) macros += f->kind == TFILE_MACRO && std::string(f->name).find("GOTO") != std::string::npos;
  EXPECT_EQ(macros, 1);
  int statements = 0;
  for (const TLIEN& l : t->links) statements += l.level == 0;
  EXPECT_GE(statements, 3);
  int links = (int)t->links.size();
  EXPECT_EQ(t->current_link, links - 1);

  // The list shown at the second GOTO.
  int second = -1, seen = 0;
  for (int i = 0; i < links; i++)
    if (t->links[(size_t)i].level == 0 && t->files[(size_t)t->links[(size_t)i].file]->kind == TFILE_APT &&
        t->links[(size_t)i].source_offset == 25 && seen++ == 0)
      second = i;
  ASSERT_GE(second, 0);
  int line = -1;
  ASSERT_EQ(trajet_source(0, 0, second, &line), t->files[0]);
  EXPECT_EQ(line, 2);

  std::string cnf = tmp / "a.cnf";
  FILE* f = fs_fopen(cnf.c_str(), "w");
  ASSERT_NE(f, nullptr);
  trajet_cnf_ecrire(f);
  std::fclose(f);
  f = fs_fopen(cnf.c_str(), "r");
  std::string first_line;
  ASSERT_TRUE(fs_read_line(f, first_line));
  std::fclose(f);
  EXPECT_EQ(first_line, "FICHIER= 0 2 0 " + std::to_string(second) + " " + part + " (A)");

  trait_executer(0, TRAIT_KIND_CLEAR, "", 0);
  ASSERT_TRUE(mach_trajet_of_prog(0) == nullptr || mach_trajet_of_prog(0)->files.empty());
  EXPECT_EQ(trajet_cnf_lire(first_line.c_str()), 1);
  t = mach_trajet_of_prog(0);
  ASSERT_NE(t, nullptr);
  ASSERT_FALSE(t->files.empty());
  EXPECT_STREQ(t->files[0]->name, part.c_str());
  EXPECT_EQ((int)t->links.size(), links);
  EXPECT_EQ(t->current_link, second);
  EXPECT_EQ(t->current_level, 0);
}

// The demo environment run for real, and the program list moved through
// its statements as the keys move it.
struct DemoNav : DemoEnv {
  void SetUp() override {
    start("demo");
    opt_macro_step = 1;
  }
  void TearDown() override {
    opt_macro_step = 0;
    DemoEnv::TearDown();
  }
};

TEST_F(DemoNav, KeysThroughTheDemoPart) {
  std::string part = root + "apt/demo.apt";
  trait_executer(0, TRAIT_KIND_APT, part.c_str(), 0);
  TRAJET* t = mach_trajet_of_prog(0);
  ASSERT_NE(t, nullptr);
  ASSERT_FALSE(t->links.empty());
  // The level-0 statements of the part, in order.
  std::vector<int> statements;
  for (int i = 0; i < (int)t->links.size(); i++)
    if (t->links[(size_t)i].level == 0 && t->files[(size_t)t->links[(size_t)i].file]->kind == TFILE_APT)
      statements.push_back(i);
  ASSERT_GE(statements.size(), 9u);
  t->current_level = 0;
  int first = trajet_naviguer(0, -1, 1, 0);
  ASSERT_GE(first, 0);
  EXPECT_EQ(trajet_naviguer(0, -1, 2, 0), (int)t->links.size() - 1);
  // Down to the end and Up back give the same statements; every step
  // restores a state there.
  std::vector<int> down = {first};
  t->current_link = first;
  for (int r; (r = trajet_naviguer(0, -1, 0, 1)) >= 0;) {
    ASSERT_GT(r, t->current_link);
    down.push_back(r);
    t->current_link = r;
    trajet_etat_au_lien(0, r);
  }
  std::vector<int> up = {t->current_link};
  for (int r; (r = trajet_naviguer(0, -1, 0, -1)) >= 0;) {
    up.push_back(r);
    t->current_link = r;
  }
  std::reverse(up.begin(), up.end());
  EXPECT_EQ(up, down);
  EXPECT_EQ(down.back(), (int)t->links.size() - 1);
  // Each result is the end of its statement: the next link is level 0.
  for (size_t k = 0; k + 1 < down.size(); k++) EXPECT_EQ(t->links[(size_t)down[k] + 1].level, 0) << k;
  // Page Down by three, then Page Up by three, come back.
  t->current_link = down[1];
  int paged = trajet_naviguer(0, -1, 0, 3);
  EXPECT_EQ(paged, down[4]);
  t->current_link = paged;
  EXPECT_EQ(trajet_naviguer(0, -1, 0, -3), down[1]);

  // Into a GOTO's macro and out again.
  int go = -1;
  for (size_t k = 0; k + 1 < statements.size() && go < 0; k++)
    if (t->links[(size_t)statements[k] + 1].level == 1) go = statements[k];
  ASSERT_GE(go, 0);
  t->current_link = trajet_fin_instruction(0, 0, go);
  int in = -1;
  ASSERT_EQ(trajet_entrer(0, &in), 1);
  EXPECT_EQ(t->links[(size_t)in].level, 1);
  t->current_level = 1;
  t->current_link = in;
  int out = -1;
  EXPECT_EQ(trajet_sortir(0, &out), 0);
  EXPECT_EQ(out, trajet_fin_instruction(0, 0, go));
  // A click on a macro line while level 0 is shown: its calling statement.
  t->current_level = 0;
  EXPECT_EQ(trajet_naviguer(0, -1, 4, go + 1), trajet_fin_instruction(0, 0, go));
  // A click on a source line: by its offset.
  uint32_t offset = t->links[(size_t)statements[3]].source_offset;
  EXPECT_EQ(trajet_naviguer(0, -1, 3, (int)offset), trajet_fin_instruction(0, 0, statements[3]));
  int line = -1;
  EXPECT_EQ(trajet_source(0, 0, statements[3], &line), t->files[0]);
  EXPECT_GT(line, 0);
}

}  // namespace
