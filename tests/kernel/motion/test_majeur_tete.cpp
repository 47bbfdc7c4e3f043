// The words that change the head, the table or the tool on the demo mill:
// what they set, what they record for stepping and replay, and where the
// recorded path starts again.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "kernel/expr/var.h"
#include "tests/kernel/test_demo_env.h"

namespace {

struct ToolWords : DemoEnv {
  void SetUp() override { start("demo"); }
  ETAT* run_text(const std::string& program) {
    test_write_file(root + "apt/t.apt", program);
    run(0, TRAIT_KIND_APT, "apt/t.apt");
    return &cn->progs[0]->run;
  }
  // Names of the variables the records assign, and the start records.
  std::set<std::string> recorded() {
    std::set<std::string> r;
    for (const TREC& x : mach_trajet_of_prog(0)->records)
      if ((x.code & 0xff) == TREC_VARIABLE)
        if (VARIABLE* v = var_entry_in(&cn->progs[0]->vars, (int)x.values[0]))
          r.insert(std::string(v->name, (size_t)v->name_length));
    return r;
  }
  std::vector<float> starts() {
    std::vector<float> z;
    for (const TREC& x : mach_trajet_of_prog(0)->records)
      if ((x.code & 0xff) == TREC_POSITION) z.push_back(x.values[2]);
    return z;
  }
};

TEST_F(ToolWords, TldefChangesOnlyTheGivenParts) {
  struct Case {
    const char* program;
    int num, osetno;
    float length;
    int cutcom_osetno;
    size_t starts;
    std::set<std::string> recorded, not_recorded;
  } cases[] = {
      {"TLDEF/1,1,1\n", 1, 1, 75, 1, 1, {"LOADTL.num", "LOADTL.osetno", "LOADTL.length", "CUTCOM.osetno"}, {}},
      // A new length offset alone moves nothing: no new start. Without
      // offset tables the length is the loaded tool's.
      {"TLDEF/1,1,1\nTLDEF/-1,2,-1\n", 1, 2, 75, 1, 1, {"LOADTL.osetno", "LOADTL.length"}, {}},
      // The channel starts with tool 12 of the machine's spindle line,
      // which the library does not hold (length 100).
      {"TLDEF/2,-1,-1\n", 2, 12, 100, 0, 1, {"LOADTL.num"}, {"LOADTL.osetno", "LOADTL.length", "CUTCOM.osetno"}},
      {"TLDEF/-1,-1,3\n", 12, 12, 100, 3, 0, {"CUTCOM.osetno"}, {"LOADTL.num", "LOADTL.osetno", "LOADTL.length"}},
      // Fewer values: the missing ones are not given.
      {"TLDEF/2\n", 2, 12, 100, 0, 1, {"LOADTL.num"}, {"LOADTL.osetno", "CUTCOM.osetno"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    ETAT* e = run_text(c.program);
    EXPECT_EQ(e->loadtl.num, c.num);
    EXPECT_EQ(e->loadtl.osetno, c.osetno);
    EXPECT_FLOAT_EQ(e->loadtl.length[2], c.length);
    EXPECT_EQ(e->CUTCOM.osetno, c.cutcom_osetno);
    EXPECT_EQ(starts().size(), c.starts);
    std::set<std::string> r = recorded();
    for (const std::string& n : c.recorded) EXPECT_TRUE(r.count(n)) << n;
    for (const std::string& n : c.not_recorded) EXPECT_FALSE(r.count(n)) << n;
    EXPECT_TRUE(problems().empty()) << problems()[0];
  }
}

TEST_F(ToolWords, NewToolStartsThePathAtItsOwnTip) {
  // The second tool is 15 shorter than the first: at the same axes its tip
  // stands 15 higher.
  run_text("TLDEF/1,-1,-1\nTLDEF/2,-1,-1\n");
  std::vector<float> z = starts();
  ASSERT_EQ(z.size(), 2u);
  EXPECT_NEAR(z[1] - z[0], 15.0f, 1e-4);
}

TEST_F(ToolWords, HeadAndTableByTheirNumber) {
  struct Case {
    const char* program;
    size_t starts;
    std::set<std::string> recorded, not_recorded;
  } cases[] = {
      {"HEAD/1\n", 1, {"ETAT.head", "LOADTL.num", "LOADTL.length"}, {"ETAT.table"}},
      {"HEAD/1.9\n", 1, {"ETAT.head"}, {}},
      {"HEAD/2\n", 0, {}, {"ETAT.head", "LOADTL.num"}},
      {"TABLE/1\n", 1, {"ETAT.table"}, {"ETAT.head"}},
      {"TABLE/3\n", 0, {}, {"ETAT.table"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    ETAT* e = run_text(c.program);
    EXPECT_EQ(e->head, 0);
    EXPECT_EQ(e->table, 0);
    EXPECT_EQ(starts().size(), c.starts);
    std::set<std::string> r = recorded();
    for (const std::string& n : c.recorded) EXPECT_TRUE(r.count(n)) << n;
    for (const std::string& n : c.not_recorded) EXPECT_FALSE(r.count(n)) << n;
  }
}

TEST_F(ToolWords, TlrefFillsTheCutterFromTheLibrary) {
  // The state after the run is the one restored at its last link: what
  // TLREF set is recorded, or it would be lost there.
  ETAT* e = run_text("TLREF/FRAISE BOULE D6\n");
  EXPECT_FLOAT_EQ(e->CUTTER.d, 6.0f);
  EXPECT_FLOAT_EQ(e->CUTTER.r, 3.0f);
  EXPECT_TRUE(recorded().count("CUTTER.d") && recorded().count("CUTTER.r"));
  e = run_text("TLREF/FRAISE D10\n");
  EXPECT_FLOAT_EQ(e->CUTTER.d, 10.0f);
  EXPECT_FLOAT_EQ(e->CUTTER.r, 0.0f);
  // Quoted, the reference finds the same tool.
  for (const char* quoted : {"TLREF/'FRAISE BOULE D6'\n", "TLREF/ 'FRAISE BOULE D6'  \n", "TLREF/\"FRAISE BOULE D6\"\n"}) {
    SCOPED_TRACE(quoted);
    e = run_text(quoted);
    EXPECT_FLOAT_EQ(e->CUTTER.d, 6.0f);
    EXPECT_FLOAT_EQ(e->CUTTER.r, 3.0f);
  }
  // A reference the library does not hold leaves the cutter of the run.
  float d = run_text("\n")->CUTTER.d;
  EXPECT_FLOAT_EQ(run_text("TLREF/NO SUCH TOOL\n")->CUTTER.d, d);
}

}  // namespace
