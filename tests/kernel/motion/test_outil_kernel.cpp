// Tool use by the kernel: compensation values, tip offsets and length
// vectors, tool changes with their recorded CUTTER variables, the library of
// a run and the tool lines of the configuration file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/msg.h"
#include "base/simul.h"
#include "kernel/motion/outil_kernel.h"
#include "geometry/outil_lib.h"
#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "kernel/record/trajet_internal.h"
#include "kernel/expr/var.h"
#include "tests/kernel/test_tool_env.h"
#include "tests/support/tmpdir.h"

namespace {

class OutilKernel : public ::testing::Test {
 protected:
  TestTmpDir dir;
  CN* m = nullptr;
  PROG* p = nullptr;
  void SetUp() override {
    outil_mode_rayon = 1;
    outil_mode_longueur = 2;
    test_tool_run_begin(dir);
    if (HasFatalFailure()) return;
    m = mach_cn_append(nullptr);
    mach_cn_vars_default(m);
    mach_prog_select(0);
    p = m->progs[0].get();
    m->prog_view = 1;
    mach_prog_start(m, p, 0);
  }
  void TearDown() override {
    outil_mode_rayon = 1;
    outil_mode_longueur = 2;
    test_tool_run_end();
  }
  OUTIL* add(OUTILIB* lib, int number, int type) {
    int i = outil_ajouter(lib);
    EXPECT_GE(i, 0);
    OUTIL* t = &lib->tools[(size_t)i];
    t->number = number;
    t->type = type;
    std::snprintf(t->holder_name, sizeof t->holder_name, "%s", "");
    return t;
  }
};

TEST_F(OutilKernel, RadiusCompensationByMode) {
  OUTIL* t = add(&m->tools, 1, 1);
  t->rcor = 0.75f;
  struct Case {
    int mode;
    float want;
  } cases[] = {{2, 5.0f}, {1, 0.75f}, {0, 0.0f}, {7, 0.0f}};
  for (const Case& c : cases) {
    outil_mode_rayon = c.mode;
    EXPECT_FLOAT_EQ(outil_correcteur(&m->tools, 1, 99), c.want) << c.mode;
  }
  EXPECT_FLOAT_EQ(outil_correcteur(&m->tools, 2, 0), 0.0f);   // not in the library
}

TEST_F(OutilKernel, LengthVectorTable) {
  OUTIL* mill = add(&m->tools, 1, 1);
  mill->r = 2;
  OUTIL* drill = add(&m->tools, 2, 2);
  drill->r = 2;
  OUTIL* gauged = add(&m->tools, 3, 1);
  gauged->lcor = 20;
  OUTIL* disc = add(&m->tools, 4, 51);
  disc->pos_x = 30;
  disc->pos_y = 40;
  struct Case {
    int num, osetno, tlaxis, rtcp, mode;
    float want[3];
  } cases[] = {
      {1, 1, -3, 0, 2, {0, 0, -100}},
      {1, 1, -3, 0, 3, {0, 0, -98}},     // tool centre: l - r for types 1 and 3
      {2, 1, -3, 0, 3, {0, 0, -100}},    // other types: the length
      {1, 1, -3, 0, 0, {0, 0, 0}},
      {1, 1, -3, 1, 2, {0, 0, 100}},     // RTCP on: Z and +1
      {1, 1, -1, 0, 2, {-100, 0, 0}},
      {1, 1, 2, 0, 2, {0, 100, 0}},
      {1, 1, 5, 0, 2, {0, 0, 100}},
      {3, 1, -2, 0, 3, {0, -80, 0}},     // lcor set: s (t.z - lcor) whatever the mode
      {4, 1, 3, 0, 2, {30, 40, 0}},
      {4, 1, 1, 0, 2, {0, 30, 40}},
      {1, 0, 3, 0, 2, {0, 0, 0}},        // no offset number
      {0, 1, 3, 0, 2, {0, 0, 0}},
      {9, 1, 3, 0, 2, {0, 0, 0}},        // not in the library
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.num << " axis " << c.tlaxis << " mode " << c.mode);
    outil_mode_longueur = c.mode;
    ETAT e;
    e.tlaxis = c.tlaxis;
    e.rtcp = c.rtcp;
    LOADTL l;
    l.num = c.num;
    l.osetno = c.osetno;
    l.length[0] = l.length[1] = l.length[2] = 7;
    outil_vecteur_correcteur(&m->tools, &e, &l);
    for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(l.length[k], c.want[k]) << k;
  }
}

TEST_F(OutilKernel, TipOffsetsAndGauges) {
  float v[3];
  outil_pointe(nullptr, v);
  EXPECT_FLOAT_EQ(v[2], 0.0f);
  OUTIL rh;
  outil_defaut(&rh);
  rh.type = 52;
  rh.d = 12;
  rh.r = 1;
  rh.B = 0;
  rh.A = 90;   // e = w
  outilgeo_pointe_plaquette(&rh, v);
  EXPECT_NEAR(v[0], 5.0f, 1e-5);
  EXPECT_NEAR(v[1], 5.0f, 1e-5);
  for (float a : {1.0f, 189.0f, 200.0f}) {
    rh.A = a;
    outilgeo_pointe_plaquette(&rh, v);
    EXPECT_NEAR(v[0], 0.0f, 1e-5) << a;   // e = 0
  }
  rh.A = 90;
  rh.pos_x = 2;
  outil_pointe(&rh, v);
  EXPECT_NEAR(v[0], 7.0f, 1e-5);
  EXPECT_NEAR(v[1], 105.0f, 1e-5);
  // Gauges of the library in force (the running channel's).
  OUTIL* t = add(&p->tools, 6, 1);
  t->xcor = 1;
  t->ycor = 2;
  t->lcor = 3;
  t->holder_offset[2] = 0;
  ASSERT_EQ(mach_outilib_current(), &p->tools);
  outil_jauge(6, v);
  EXPECT_FLOAT_EQ(v[0], -1);
  EXPECT_FLOAT_EQ(v[1], -2);
  EXPECT_FLOAT_EQ(v[2], 97);
  outil_jauge_neg(6, v);
  EXPECT_FLOAT_EQ(v[2], -3);
  outil_jauge(7, v);
  EXPECT_FLOAT_EQ(v[2], 0);
}

TEST_F(OutilKernel, ToolChangeCopiesOncePublishesAndRecords) {
  OUTIL* a = add(&m->tools, 5, 51);
  a->pos_x = 30;
  a->d = 20;
  OUTIL* b = add(&m->tools, 5, 51);   // duplicates: the last one is copied
  b->pos_x = 31;
  b->pos_y = 41;
  b->thickness = 6;
  b->d = 16;
  b->colour = 2;
  std::strcpy(b->reference, "LAST");
  std::strcpy(b->holder_name, "H5");
  trajet_activer(&p->trajet);
  ASSERT_EQ(trajet_add_link(&p->trajet, 0, 0, 0), 0);
  ETAT* e = &p->run;
  outil_changer(m, p, 0, e);
  EXPECT_EQ(outil_lib_count(&p->tools), 0);
  e->CUTTER.on = 1;   // without CUTTER.ON the definition is not applied
  outil_changer(m, p, 5, e);
  ASSERT_EQ(outil_lib_count(&p->tools), 1);
  const OUTIL& t = p->tools.tools[0];
  EXPECT_EQ(t.first_link, 0);
  EXPECT_FLOAT_EQ(t.d, 16);
  EXPECT_FLOAT_EQ(t.pos_x, 31);       // the insert's place comes along
  EXPECT_FLOAT_EQ(t.pos_y, 41);
  EXPECT_FLOAT_EQ(t.thickness, 6);
  EXPECT_EQ(e->CUTTER.on, 0);
  EXPECT_EQ(e->CUTTER.type, 51);
  EXPECT_FLOAT_EQ(e->CUTTER.d, 16);
  EXPECT_STREQ(e->CUTTER.ref, "LAST");
  EXPECT_STREQ(e->HOLDER.ref, "H5");
  // The 17 recorded assignments, in order.
  const char* names[] = {"CUTTER.on",   "CUTTER.type", "CUTTER.color", "CUTTER.d",    "CUTTER.h",  "CUTTER.l",
                         "CUTTER.q",    "CUTTER.xcor", "CUTTER.ycor",  "CUTTER.lcor", "CUTTER.rcor", "CUTTER.r",
                         "CUTTER.A",    "CUTTER.B",    "CUTTER.r1",    "CUTTER.r2",   "CUTTER.hr"};
  std::vector<TREC> recs;
  for (const TREC& r : p->trajet.records)
    if ((r.code & 0xff) == TREC_VARIABLE) recs.push_back(r);
  ASSERT_EQ(recs.size(), 17u);
  for (size_t i = 0; i < 17; i++) {
    VARIABLE* v = var_entry_in(&p->vars, (int)recs[i].values[0]);
    ASSERT_NE(v, nullptr) << i;
    EXPECT_STREQ(v->name, names[i]);
    EXPECT_FLOAT_EQ(recs[i].values[1], 0.0f);
  }
  EXPECT_FLOAT_EQ(recs[2].values[2], 2.0f);
  EXPECT_FLOAT_EQ(recs[3].values[2], 16.0f);
  // A second change to 5 reuses the channel's record without copying again.
  m->tools.tools[1].d = 99;
  outil_changer(m, p, 5, e);
  EXPECT_EQ(outil_lib_count(&p->tools), 1);
  EXPECT_FLOAT_EQ(p->tools.tools[0].d, 16);
  // A number the machine lacks: a default record with that number.
  outil_changer(m, p, 8, e);
  ASSERT_EQ(outil_lib_count(&p->tools), 2);
  EXPECT_EQ(p->tools.tools[1].number, 8);
  EXPECT_EQ(p->tools.tools[1].type, 1);
  EXPECT_FLOAT_EQ(p->tools.tools[1].d, 10);
  EXPECT_FLOAT_EQ(p->tools.tools[1].h, 50);
  EXPECT_FLOAT_EQ(p->tools.tools[1].l, 100);
}

TEST_F(OutilKernel, CutterDefinitionShapesTheFirstChangeOnly) {
  ETAT* e = &p->run;
  e->CUTTER.ON = 1;
  e->CUTTER.on = 1;
  e->CUTTER.type = 0;
  e->CUTTER.d = 12;
  e->CUTTER.r = 1;
  e->CUTTER.A = 30;
  e->CUTTER.q = 0;
  e->CUTTER.l = 90;
  e->CUTTER.ref[0] = '\0';
  e->HOLDER.n = 9;   // more than the six pairs held: six are used
  for (int i = 0; i < 6; i++) {
    e->HOLDER.d[i] = 40;
    e->HOLDER.h[i] = 10.0f * (float)i;
  }
  e->HOLDER.ref[0] = '\0';
  outil_changer(m, p, 3, e);
  const OUTIL& t = p->tools.tools[0];
  EXPECT_EQ(t.type, 2);                 // q 0 and A set: a drill
  EXPECT_FLOAT_EQ(t.A, 30);
  EXPECT_FLOAT_EQ(t.r, 0);
  EXPECT_FLOAT_EQ(t.q, 12);
  EXPECT_STREQ(t.reference, "Creation");
  EXPECT_EQ(t.holder_profile_n, 2 + 2 * 6);
  EXPECT_FLOAT_EQ(t.holder_offset[2], 0);
  EXPECT_STREQ(e->HOLDER.ref, "Undefined");
  EXPECT_EQ(e->CUTTER.on, 0);
  // CUTTER.on was cleared: the next change keeps the tool as it is.
  e->CUTTER.d = 50;
  outil_changer(m, p, 3, e);
  EXPECT_FLOAT_EQ(p->tools.tools[0].d, 12);
  // Types by the definition's q and A.
  struct Case {
    int type;
    float q, A;
    int want;
  } cases[] = {{0, 0, 0, 1}, {0, 0, 20, 2}, {0, 6, 20, 3}, {5, 6, 20, 5}};
  for (const Case& c : cases) {
    CUTTERDEF cd;
    cd.type = c.type;
    cd.q = c.q;
    cd.A = c.A;
    cd.r1 = 1;
    HOLDERDEF hd;
    OUTIL o;
    outil_defaut(&o);
    outil_depuis_cutter(&cd, &hd, &o);
    EXPECT_EQ(o.type, c.want);
    EXPECT_FLOAT_EQ(o.r1, c.want == 5 ? 1.0f : 0.0f);
  }
}

TEST_F(OutilKernel, ToolByReference) {
  OUTIL* t = add(&m->tools, 4, 3);
  std::strcpy(t->reference, "CONE");
  t->d = 14;
  t->A = 12;
  CUTTERDEF c;
  c.d = 1;
  EXPECT_EQ(outil_par_reference("cone", m, &c), nullptr);   // exact comparison
  EXPECT_FLOAT_EQ(c.d, 1);
  EXPECT_EQ(outil_par_reference("CONE", m, &c), &c);
  EXPECT_EQ(c.type, 3);
  EXPECT_FLOAT_EQ(c.d, 14);
  EXPECT_FLOAT_EQ(c.A, 12);
  EXPECT_STREQ(c.ref, "CONE");
}

TEST_F(OutilKernel, LibraryOfARun) {
  std::filesystem::create_directories(dir / "nc");
  ASSERT_TRUE(test_write_file(dir / "nc/part.lib",
                              " 1*       7*                   A* 10.000*  0.000* 30.000* 80.000\n"));
  add(&p->tools, 2, 1);
  // No tool file beside the program: the records stay, the names point into
  // the tools directory with the program's base name.
  outil_lib_charger(m, p, (dir / "nc/other.v1.apt").c_str());
  EXPECT_EQ(outil_lib_count(&p->tools), 1);
  EXPECT_EQ(p->tools.mode, 1);
  EXPECT_EQ(std::string(p->tools.lib_path), dir / "outils\\other.v1.lib");
  EXPECT_EQ(std::string(p->tools.hol_path), dir / "outils\\other.v1.hol");
  p->run.CUTTER.ON = 1;
  outil_lib_charger(m, p, (dir / "nc/none").c_str());
  EXPECT_EQ(p->tools.mode, 3);
  // Beside it: the library is emptied and read, and the head's tool set up.
  mach_etat_alloc(&m->etat, 0, 1, 0);
  m->etat.tetes[0].loadtl.num = 7;
  p->run.loadtl.num = 7;
  p->run.loadtl.osetno = 1;
  outil_lib_charger(m, p, (dir / "nc/part.apt").c_str());
  ASSERT_EQ(outil_lib_count(&p->tools), 1);
  EXPECT_EQ(p->tools.tools[0].number, 7);
  EXPECT_EQ(std::string(p->tools.hol_path), dir / "nc/part.hol");
  EXPECT_FLOAT_EQ(p->run.loadtl.length[2], 80);
}

TEST_F(OutilKernel, ConfigurationLines) {
  std::string path = dir / "cfg.txt";
  FILE* f = std::fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::snprintf(m->tools.lib_path, sizeof m->tools.lib_path, "%s", "C:\\tools\\shop.lib");
  outil_mode_rayon = 2;
  outil_mode_longueur = 3;
  outil_cnf_ecrire(f);
  std::fclose(f);
  EXPECT_EQ(test_read_file(path), "OUTILIB= 0 C:\\tools\\shop.lib\nCORRECTEUR= 2 3 \n");
  EXPECT_EQ(outil_cnf_lire("CORRECTEUR= 1 0 "), 1);
  EXPECT_EQ(outil_mode_rayon, 1);
  EXPECT_EQ(outil_mode_longueur, 0);
  EXPECT_EQ(outil_cnf_lire("OUTILS= 1"), 0);
  // Another machine's line is taken without effect.
  EXPECT_EQ(outil_cnf_lire("OUTILIB= 3 x.lib"), 1);
  EXPECT_STREQ(m->tools.lib_path, "C:\\tools\\shop.lib");
  // The path is the rest of the line, blanks included.
  ASSERT_TRUE(test_write_file(dir / "my tools.lib", " 1*      12*                   A* 10.000\n"));
  testing::internal::CaptureStdout();
  EXPECT_EQ(outil_cnf_lire(("OUTILIB= 0 " + dir / "my tools.lib").c_str()), 1);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "");
  EXPECT_EQ(std::string(m->tools.lib_path), dir / "my tools.lib");
  ASSERT_EQ(outil_lib_count(&m->tools), 1);
  EXPECT_EQ(m->tools.tools[0].number, 12);
}

}  // namespace
