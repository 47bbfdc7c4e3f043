// The machine-state lines of the configuration file: written and read back
// on a fresh machine, and the readers' rules for short and bad lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "base/main_settings.h"
#include "base/msg.h"
#include "base/simul.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/mach_session.h"
#include "tests/support/tmpdir.h"

namespace {

// Test bed around one machine built from the HEAD5 fixture files. The tests change m, turn its
// state into text with written() and feed text back through read_all(). mach_cn_free_all() frees
// the machine, so m is a borrowed pointer and older copies of it go stale at the next build().
struct MachSessionTest : ::testing::Test {
  SIMUL env{};
  CN* m = nullptr;
  void SetUp() override {
    msg_language = 2;
    std::snprintf(main_root_dir, sizeof main_root_dir, "%s/machines/", KORVEL_FIXTURES);
    std::snprintf(env.name, sizeof env.name, "HEAD5");
    std::snprintf(env.GRAMMAR, sizeof env.GRAMMAR, "grammar");
    std::snprintf(env.DATA, sizeof env.DATA, "head5_en.def");
    std::snprintf(env.CONTROL, sizeof env.CONTROL, "control_en");
    build();
  }
  void TearDown() override {
    mach_cn_free_all();
    msg_language = 1;
  }
  void build() {
    // Emptying the list first puts the new machine at index 0, which mach_cn_cur then selects and
    // which the session lines carry after their keyword.
    mach_cn_free_all();
    m = mach_cn_new(&env);
    mach_cn_cur = 0;
  }
  std::string written() {
    FILE* f = std::tmpfile();
    mach_session_write(f);
    std::rewind(f);
    std::string s;
    int c;
    while ((c = std::fgetc(f)) != EOF) s += (char)c;
    std::fclose(f);
    return s;
  }
  // Every line of the text offered to the reader; how many it took.
  int read_all(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    int taken = 0;
    while (std::getline(in, line)) taken += mach_session_read(line.c_str());
    return taken;
  }
};

TEST_F(MachSessionTest, WrittenLinesReadBackOnAFreshMachine) {
  ETAT& e = m->etat;
  ASSERT_EQ(e.tetes.size(), 1u);
  ASSERT_EQ(e.tables.size(), 1u);
  e.loadtl.num = 12;   // the active head's working copy
  for (int i = 0; i < 9; i++) e.xyzabc[i] = 1.5f * i;
  e.move = 1, e.plane = 2, e.tlaxis = 2, e.mode = 1, e.unit = 1, e.OPSKIP.on = 1, e.rtcp = 0, e.rtcp1 = 1;
  e.CUTTER.ON = 1;
  m->collision[0] = 1, m->collision[3] = 1, m->collision[2] = 0;
  m->affichetete = 2, m->affichetable = 2;
  m->axes[2].step = 0.25f;
  for (int k = 0; k < 6; k++) e.tables[0].position[k] = 10.0f + k, e.tables[0].steps[k] = 1.0f + k;
  mach_origine_add(&e, 0, 1, "P1", std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}.data());
  std::string text = written();
  EXPECT_EQ(text.substr(0, 16), "MACHINAME= HEAD5");
  EXPECT_NE(text.find("XYZABC= 0 2 3.000000 \n"), std::string::npos);
  // 12 was stored only in e.loadtl, so the writer must take the active head's number from the
  // working copy and not from tetes[0].
  EXPECT_NE(text.find("TETE= 0 0 12\n"), std::string::npos);
  EXPECT_NE(text.find("ORIGIN= 0 0 8 9.000000 \n"), std::string::npos);
  // After the machine index come collision[0] to collision[3]; the test does not set collision[1],
  // so its 1 is the value of a fresh machine.
  EXPECT_NE(text.find("COLLISION= 0 1 1 0 1\n"), std::string::npos);

  // This frees the first machine, so e dangles from here on and the checks go through r.
  build();
  // ORIGIN= lines carry an index but no name, so the origin has to exist before they are read; its
  // zeros show that 1 to 9 came from the text.
  mach_origine_add(&m->etat, 0, 0, "P1", std::vector<float>(9, 0.0f).data());
  int lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(read_all(text), lines - 1);   // all but MACHINAME=
  const ETAT& r = m->etat;
  for (int i = 0; i < 9; i++) EXPECT_FLOAT_EQ(r.xyzabc[i], 1.5f * i);
  EXPECT_EQ(r.tetes[0].loadtl.num, 12);
  EXPECT_EQ(r.tetes[0].loadtl.osetno, 12);
  EXPECT_EQ(r.loadtl.num, 12);
  EXPECT_EQ(r.move, 1);
  EXPECT_EQ(r.plane, 2);
  EXPECT_EQ(r.tlaxis, 2);
  EXPECT_EQ(r.mode, 1);
  EXPECT_EQ(r.unit, 1);
  EXPECT_EQ(r.OPSKIP.on, 1);
  EXPECT_EQ(r.rtcp, 0);
  EXPECT_EQ(r.rtcp1, 1);
  EXPECT_EQ(r.bloc_rtcp1, 1);
  EXPECT_EQ(r.CUTTER.ON, 1);
  EXPECT_EQ(r.ofstno1, 0);
  EXPECT_EQ(m->collision[0], 1);
  EXPECT_EQ(m->collision[2], 0);
  EXPECT_EQ(m->collision[3], 1);
  EXPECT_EQ(m->affichetete, 2);
  EXPECT_EQ(m->affichetable, 2);
  EXPECT_FLOAT_EQ(m->axes[2].step, 0.25f);
  for (int k = 0; k < 6; k++) {
    EXPECT_FLOAT_EQ(r.tables[0].position[k], 10.0f + k);
    EXPECT_FLOAT_EQ(r.tables[0].steps[k], 1.0f + k);
  }
  for (int j = 0; j < 9; j++) EXPECT_FLOAT_EQ(r.origines[0].offsets[j], j + 1.0f);
  // Writing again must give the same text, which also covers written values not checked one by one
  // above.
  EXPECT_EQ(written(), text);
}

TEST_F(MachSessionTest, ShortAndBadLines) {
  ETAT& e = m->etat;
  // The line below ends before its step value: the step becomes 2.5 instead of keeping this 7.
  m->axes[1].step = 7;
  EXPECT_EQ(mach_session_read("AXE= 0 1 1"), 1);
  EXPECT_FLOAT_EQ(m->axes[1].step, 2.5f);
  // An element that does not exist: taken, nothing changes.
  int count = (int)m->axes.size();
  EXPECT_EQ(mach_session_read(("AXE= 0 " + std::to_string(count) + " 2 4.0").c_str()), 1);
  EXPECT_EQ((int)m->axes.size(), count);
  // 3 and 5 switch on both flags, 0 clears both, 2 and 9 set rtcp1 alone. The 0 comes before the 2
  // so that rtcp1 has to be set anew, not left over from the 5.
  struct Rtcp { int value; int rtcp, rtcp1; } rtcp[] = {{3, 1, 1}, {5, 1, 1}, {0, 0, 0}, {2, 0, 1}, {9, 0, 1}};
  for (const Rtcp& c : rtcp) {
    std::string line = "ETAT= 0 1 1 3 0 0 0 " + std::to_string(c.value);
    EXPECT_EQ(mach_session_read(line.c_str()), 1);
    EXPECT_EQ(e.rtcp, c.rtcp) << line;
    EXPECT_EQ(e.rtcp1, c.rtcp1) << line;
    EXPECT_EQ(e.bloc_rtcp, c.rtcp) << line;
    EXPECT_EQ(e.bloc_rtcp1, c.rtcp1) << line;
  }
  float zero[9] = {};
  mach_origine_add(&e, 0, 0, "A", zero);
  mach_origine_add(&e, 1, 0, "B", zero);
  // Work offset 4 of two, a head that does not exist: no offset, head kept.
  EXPECT_EQ(mach_session_read("ETAT= 0 1 1 3 0 0 0 0 4 7 0 1"), 1);
  // The two origins have indexes 0 and 1, so 4 turns into -1 while the last field, 1, is kept as
  // ofstno2.
  EXPECT_EQ(e.ofstno1, -1);
  EXPECT_EQ(e.ofstno2, 1);
  EXPECT_EQ(e.head, 0);
  // An axis value line while a program's state is shown: back to the
  // machine's own state; a missing value is 0.
  m->prog_view = 1;
  e.xyzabc[4] = 30;
  EXPECT_EQ(mach_session_read("XYZABC= 0 4"), 1);
  EXPECT_EQ(m->prog_view, 0);
  EXPECT_EQ(e.xyzabc[4], 0.0f);
  // Set again because the XYZABC= line cleared it. Table 5 does not exist on this machine, yet its
  // line is taken and still ends the program view.
  m->prog_view = 1;
  EXPECT_EQ(mach_session_read("TABLE= 0 5 1 2 3 4 5 6"), 1);
  EXPECT_EQ(m->prog_view, 0);
  EXPECT_EQ(mach_session_read("ORIGIN= 0 7 0 5.0"), 1);
  EXPECT_EQ(mach_session_read("MACHINE= anything"), 1);
  // 0 means the line is not taken, which is why the round trip expects one line fewer than were
  // written.
  EXPECT_EQ(mach_session_read("MACHINAME= HEAD5"), 0);
  EXPECT_EQ(mach_session_read("FICHIER= 0 2 0 0 a.apt"), 0);
}

TEST_F(MachSessionTest, TheMachinesOwnStateIsWrittenWhileAProgramIsShown) {
  mach_prog_select(0);
  PROG* p = m->progs[0].get();
  mach_prog_start(m, p, 0);
  m->etat.loadtl.num = 12;
  m->etat.xyzabc[0] = 3;
  p->run.loadtl.num = 5;
  p->run.xyzabc[0] = 9;
  m->prog_view = 1;
  // Without this check the test could pass with the program's state not shown at all.
  ASSERT_EQ(mach_etat_current(), &p->run);
  std::string text = written();
  EXPECT_NE(text.find("TETE= 0 0 12\n"), std::string::npos) << text;
  EXPECT_NE(text.find("XYZABC= 0 0 3.000000 \n"), std::string::npos) << text;
}

}  // namespace
