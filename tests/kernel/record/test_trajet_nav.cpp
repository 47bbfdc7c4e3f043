// Moves along the chain of links, the source line of a link and the state
// rebuilt at a link.
#include <cstdio>
#include <cstring>

#include "base/main_settings.h"
#include "kernel/expr/var.h"
#include "tests/kernel/test_trajet_env.h"

namespace {

// S1, S2 calling a macro of three lines M1 to M3, S3, at level 0.
struct TrajetNav : TrajetEnv {
  // Each value is the index of a link in the order SetUp calls putlien, so a putlien added or
  // moved there shifts these too.
  enum { S1 = 0, S2 = 1, M1 = 2, M2 = 3, M3 = 4, S3 = 5 };
  std::string apt;
  void SetUp() override {
    TrajetEnv::SetUp();
    apt = dir / "part.apt";
    // Every line is seven bytes, so the statements start at offsets 0, 7 and 14; the macro's lines
    // of four bytes start at 0, 4 and 8.
    ASSERT_TRUE(test_write_file(apt, "GOTO/1\nCALL/2\nGOTO/3\n"));
    std::string mac = dir / "CALL";
    ASSERT_TRUE(test_write_file(mac, "A=1\nB=2\nC=3\n"));
    putfile(2, apt.c_str());
    putlien(0, 0);
    putlien(0, 7);
    putfile(3, mac.c_str());
    putlien(1, 0);
    putlien(1, 4);
    putlien(1, 8);
    // The macro's file was the last one put, so the first must be chosen again before the link of
    // S3 is added.
    trajet_choisir_fichier(0);
    putlien(0, 14);
    trajet_desactiver(t);
    t->current_level = 0;
    opt_macro_step = 1;
  }
  void TearDown() override {
    opt_macro_step = 0;
    TrajetEnv::TearDown();
  }
  // Mode 0 moves by n, 1 goes to the first link, 2 to the last, 3 to source offset n and 4 to link
  // n.
  int go(int mode, int n) { return trajet_naviguer(0, -1, mode, n); }
  void at(int level, int link) {
    t->current_level = level;
    t->current_link = link;
  }
};

// At level 0 the call counts as one step and is answered by its last link: down from S1 gives M3
// (4), not S2 (1), and so does offset 7, where S2 starts.
TEST_F(TrajetNav, KeysAtLevelZero) {
  struct Case {
    const char* key;
    int from, mode, n, result;
  };
  // A count that overshoots stops at the end, so 10 down from S1 gives S3, but a move that cannot
  // leave its link gives -1. An unknown offset or a link past the end gives S3.
  const Case cases[] = {
      {"Down from S1", S1, 0, 1, M3},  {"Down from S2", M3, 0, 1, S3}, {"Down at the end", S3, 0, 1, -1},
      {"Page Down", S1, 0, 10, S3},    {"Up from S3", S3, 0, -1, M3},  {"Up from S2", M3, 0, -1, S1},
      {"Page Up", S3, 0, -10, S1},     {"Up at the top", S1, 0, -1, -1}, {"Home", S3, 1, 0, S1},
      {"End", S1, 2, 0, S3},           {"no count", S1, 0, 0, -1},
      {"offset of S2", S1, 3, 7, M3},  {"offset of S1", S3, 3, 0, S1}, {"no such offset", S1, 3, 99, S3},
      {"link inside the call", S1, 4, M2, M3}, {"link past the end", S1, 4, 99, S3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    at(0, c.from);
    EXPECT_EQ(go(c.mode, c.n), c.result);
    // The level stays 0 even when the link asked for, M2, was recorded at level 1.
    EXPECT_EQ(t->current_level, 0);
  }
}

TEST_F(TrajetNav, SteppingIntoAndOutOfACall) {
  at(0, M3);
  int link = -1;
  EXPECT_EQ(trajet_entrer(0, &link), 1);
  EXPECT_EQ(link, M1);
  at(1, M1);
  EXPECT_EQ(go(0, 1), M2);
  at(1, M2);
  EXPECT_EQ(go(0, 1), M3);
  at(1, M3);
  // Inside the call, moves stay among its own links: after M3 comes -1, not S3.
  EXPECT_EQ(go(0, 1), -1);
  EXPECT_EQ(go(0, -1), M2);
  EXPECT_EQ(go(1, 0), M1);
  EXPECT_EQ(go(2, 0), M3);
  // Offset 4 is looked up among the links of the call, where it starts the second macro line; no
  // line of the calling file starts there.
  EXPECT_EQ(go(3, 4), M2);
  EXPECT_EQ(trajet_sortir(0, &link), 0);
  EXPECT_EQ(link, M3);
  // A level-0 link while the call is shown goes back to level 0.
  EXPECT_EQ(go(4, S3), S3);
  EXPECT_EQ(t->current_level, 0);
  at(0, S1);
  EXPECT_EQ(trajet_entrer(0, &link), -1);
  EXPECT_EQ(trajet_sortir(0, &link), -1);
  // Macro calls are entered only with the option that allows it.
  opt_macro_step = 0;
  at(0, M3);
  EXPECT_EQ(trajet_entrer(0, &link), -1);
}

TEST_F(TrajetNav, LevelQueries) {
  // At level 0 a link inside the call leads to S2, the link that starts the call, whereas the end
  // of the same statement, asked for below, is M3.
  EXPECT_EQ(trajet_lien_niveau(0, 0, M2), S2);
  EXPECT_EQ(trajet_lien_niveau(0, 1, -1), M1);
  EXPECT_EQ(trajet_lien_niveau(0, 1, S1), 0);
  // A level that no link has gives 0 here, not the -1 that trajet_naviguer gives when it finds
  // nothing.
  EXPECT_EQ(trajet_lien_niveau(0, 5, 3), 0);
  EXPECT_EQ(trajet_fin_instruction(0, 0, S2), M3);
  EXPECT_EQ(trajet_fin_instruction(0, 0, -1), -1);
  EXPECT_EQ(trajet_fin_instruction(0, 0, 1000), S3);
  EXPECT_EQ(trajet_naviguer(3, -1, 1, 0), -1);
  EXPECT_EQ(trajet_lien_niveau(3, 0, 0), 0);
}

TEST_F(TrajetNav, ALongStatementSpansTwoLinks) {
  trajet_activer(t);
  trajet_choisir_fichier(0);
  t->current_link = S3;
  float v[3] = {0, 0, 0};
  // One link does not hold this many records, so a further link, index 6, is opened at the same
  // source offset; with the one put at 21 that makes eight.
  for (int i = 0; i < 40000; i++) putrec(TREC_FEED, 0, v);
  putlien(0, 21);
  trajet_desactiver(t);
  ASSERT_EQ(t->links.size(), 8u);
  EXPECT_EQ(t->links[6].source_offset, 14u);
  at(0, M3);
  EXPECT_EQ(go(0, 1), S3);
  at(0, S3);
  EXPECT_EQ(go(0, 1), 6);
  at(0, S1);
  // Links 5 and 6 share offset 14, and the search gives the first of them.
  EXPECT_EQ(go(3, 14), S3);
}

TEST_F(TrajetNav, SourceLineLoadedOnFirstUse) {
  // Starts at a value that is neither a line nor the -1 for no line, so an answer that was never
  // written shows.
  int line = -2;
  EXPECT_EQ(t->files[0]->text, nullptr);
  TFILE* f = trajet_source(0, 0, S3, &line);
  ASSERT_EQ(f, t->files[0]);
  EXPECT_EQ(line, 2);
  EXPECT_NE(f->colours, nullptr);
  // Asking for the source also moves the current link, and further down the current level, to what
  // was asked for.
  EXPECT_EQ(t->current_link, S3);
  f = trajet_source(0, 1, M2, &line);
  EXPECT_EQ(f, t->files[1]);
  EXPECT_EQ(line, 1);
  EXPECT_EQ(trajet_lien_courant(), M2);
  EXPECT_EQ(trajet_niveau_courant(), 1);
  // The file changed on disk after the run: no line starts at the offset.
  tfile_clear(t->files[0]);
  ASSERT_TRUE(test_write_file(apt, "G\n"));
  f = trajet_source(0, 0, S3, &line);
  EXPECT_EQ(f, t->files[0]);
  EXPECT_EQ(line, -1);
  EXPECT_EQ(trajet_source(4, 0, 0, &line), nullptr);
  // A source that cannot be loaded gives no text, also when asked again.
  tfile_clear(t->files[1]);
  std::remove((dir / "CALL").c_str());
  for (int i = 0; i < 2; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(trajet_source(0, 1, M2, &line), nullptr);
    EXPECT_EQ(line, -1);
    EXPECT_EQ(t->files[1]->text, nullptr);
  }
}

TEST_F(TrajetNav, StateRebuiltAtALink) {
  int a = var_find_in(&p->vars, "FEDRAT.upm", nullptr, nullptr);
  ASSERT_GE(a, 0);
  trajet_activer(t);
  float axis[3] = {0, 1, 0}, p1[3] = {1, 2, 3}, p2[3] = {4, 5, 6}, off[3] = {0.5f, 0, 0};
  float rot[9] = {0, 0, 0, 10, 20, 30, 0, 0, 0};
  t->current_link = S1;
  trec_mouvement(-1, p1);
  trajet_temps(1.0f);
  t->current_link = S2;
  trec_variable(a, 0, 250.0f);
  trec_axe_outil(axis, 1);
  trec_axes(rot, 1);
  trec_decalage(off);
  trec_mouvement(1, p2);
  trajet_temps(0.5f);
  t->current_link = S3;
  trec_variable(a, 0, 900.0f);
  trajet_desactiver(t);
  // Clears the live value, so that the 250 expected below can come only from the records.
  p->run.FEDRAT.upm = 0;
  EXPECT_EQ(trajet_mouvement_suivant(0, nullptr), TREC_POSITION);
  int link = S1;
  // The search starts after the link passed in: from S1 it finds the move of S2, and from S2
  // nothing, since S3 sets only a variable.
  EXPECT_EQ(trajet_mouvement_suivant(0, &link), TREC_FEED);
  EXPECT_EQ(link, S2);
  link = S2;
  EXPECT_EQ(trajet_mouvement_suivant(0, &link), 0);
  EXPECT_EQ(link, -1);

  // M3 has no records of its own, so the state is what S1 and S2 left: a time of 1.0 + 0.5, and a
  // feed of 250 because the 900 belongs to S3, which comes later.
  trajet_etat_au_lien(0, M3);
  ETAT* e = &p->run;
  EXPECT_FLOAT_EQ(e->FEDRAT.upm, 250.0f);
  EXPECT_EQ(std::vector<float>(e->pts, e->pts + 6), std::vector<float>({4, 5, 6, 0, 1, 0}));
  EXPECT_EQ(std::vector<float>(e->xyzabc + 3, e->xyzabc + 6), std::vector<float>({10, 20, 30}));
  EXPECT_FLOAT_EQ(e->pqr[0], 0.5f);
  EXPECT_EQ(e->known, 1);
  EXPECT_EQ(e->move, 1);
  EXPECT_FLOAT_EQ(e->time, 1.5f);
  EXPECT_FLOAT_EQ(e->time_bloc, 0.0f);
  // Going back must undo what the rebuild at M3 set: neither its 250 nor the time of S2 may
  // remain.
  trajet_etat_au_lien(0, S1);
  EXPECT_EQ(e->known, 0);
  EXPECT_FLOAT_EQ(e->time, 1.0f);
  EXPECT_FLOAT_EQ(e->FEDRAT.upm, 0.0f);
  // A link past the end gives the state after the last link.
  trajet_etat_au_lien(0, 1000);
  EXPECT_FLOAT_EQ(e->FEDRAT.upm, 900.0f);
}

TEST_F(TrajetNav, PositionsAroundALinkForTheToolDisplay) {
  trajet_activer(t);
  float p0[3] = {1, 1, 1}, tr[3] = {1, 0, 0}, axis[3] = {0, 1, 0}, c[3] = {3, 3, 0}, n[3] = {0, 0, 1};
  float steps[3] = {0.01f, 4, 1.5f}, radius[3] = {2, 0, 0};
  t->current_link = S1;
  trec_translation(tr);
  trec_mouvement(-1, p0);
  t->current_link = S2;
  putrec(TREC_ARC_CENTRE, 0, c);
  putrec(TREC_ARC_AXIS, 0, n);
  putrec(TREC_ARC_PARAMS, 0, radius);
  putrec(TREC_ARC_STEPS, 0, steps);
  // The points differ only in x, so each expected position tells which step it came from. The loop
  // makes as many steps as the second value of the steps record says.
  for (int i = 1; i <= 4; i++) {
    float q[3] = {(float)i, 0, 0};
    trec_mouvement(2, q);
  }
  t->current_link = M1;
  // Recorded after the moves of S2, the axis shows up only in the position at S3.
  trec_axe_outil(axis, 1);
  // An arc of two step points: its middle step is its last.
  float two[3] = {0.01f, 2, 1};
  t->current_link = S3;
  putrec(TREC_ARC_STEPS, 0, two);
  for (int i = 6; i <= 7; i++) {
    float q[3] = {(float)i, 0, 0};
    trec_mouvement(3, q);
  }
  trajet_desactiver(t);
  int mode = 0, kind = 0;
  float start[9], move[9], end[9], arc[7] = {0, 0, 0, 0, 0, 0, 0};
  long next_offset = 0;
  // The results for S2 are less the translation of 1 in x: start 1 - 1 = 0, third of four steps 3
  // - 1 = 2, last step 4 - 1 = 3, centre 3 - 1 = 2.
  trajet_etat_outil(t, S2, &mode, &kind, start, move, end, arc, &next_offset);
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(kind, 6);
  EXPECT_EQ(std::vector<float>(start, start + 3), std::vector<float>({0, 1, 1}));
  EXPECT_EQ(std::vector<float>(move, move + 3), std::vector<float>({2, 0, 0}));
  EXPECT_EQ(std::vector<float>(end, end + 3), std::vector<float>({3, 0, 0}));
  EXPECT_EQ(std::vector<float>(arc, arc + 7), std::vector<float>({2, 3, 0, 0, 0, 1, 2}));
  // The next statement is S3 at 14; the macro's links in between are passed over.
  EXPECT_EQ(next_offset, 14);
  trajet_etat_outil(t, S3, &mode, &kind, start, move, end, arc, &next_offset);
  EXPECT_EQ(mode, 3);
  // The points of S3 come as recorded, starting from the last step of S2 at x = 4.
  EXPECT_EQ(std::vector<float>(start, start + 3), std::vector<float>({4, 0, 0}));
  EXPECT_EQ(std::vector<float>(move, move + 6), std::vector<float>({7, 0, 0, 0, 1, 0}));
  EXPECT_EQ(std::vector<float>(end, end + 3), std::vector<float>({7, 0, 0}));
  trajet_etat_outil(t, 99, &mode, &kind, start, move, end, arc, &next_offset);
  EXPECT_EQ(mode, -1);
  EXPECT_EQ(kind, 3);
  EXPECT_EQ(next_offset, -1);
}

}  // namespace
