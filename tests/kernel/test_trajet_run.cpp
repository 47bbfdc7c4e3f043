// A run records its source texts and links, and a FICHIER= line of the
// configuration runs the file again and puts the list back at its link,
// also for a path with blanks.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/fs.h"
#include "base/main_settings.h"
#include "base/msg.h"
#include "base/msg_kernel.h"
#include "base/simul.h"
#include "kernel/action.h"
#include "kernel/gram.h"
#include "kernel/mach.h"
#include "kernel/macro.h"
#include "kernel/tfile.h"
#include "kernel/trait.h"
#include "kernel/trajet.h"
#include "tests/kernel/test_run_env.h"
#include "tests/support/tmpdir.h"
#include "ui/ui_message.h"
#include "ui/ui_progress.h"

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

}  // namespace
