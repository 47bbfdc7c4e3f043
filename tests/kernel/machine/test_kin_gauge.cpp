// The gauge of a move's tool: looked up in the machine's library in force in
// one call, it must give what the lookup through the current library gives
// as the libraries, the records and the tool change under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/msg.h"
#include "base/simul.h"
#include "geometry/outil_geo.h"
#include "geometry/outil_lib.h"
#include "kernel/machine/kin_internal.h"
#include "kernel/machine/mach.h"
#include "kernel/motion/outil_kernel.h"
#include "tests/kernel/test_tool_env.h"
#include "tests/support/tmpdir.h"

namespace {

// Fixture with two machines, m at index 0 and m2 at index 1. Channel 0 of m is started and viewed,
// so p->tools begins as the library in force for m. The test compares kin_gauge with plain(),
// which reaches the same record by switching the current machine.
class KinGauge : public ::testing::Test {
 protected:
  TestTmpDir dir;
  CN* m = nullptr;
  CN* m2 = nullptr;
  PROG* p = nullptr;
  void SetUp() override {
    test_tool_run_begin(dir);
    // A fatal failure inside the helper leaves only the helper, so it is tested here before
    // machines are built on a failed setup.
    if (HasFatalFailure()) return;
    m = mach_cn_append(nullptr);
    mach_cn_vars_default(m);
    m2 = mach_cn_append(nullptr);
    mach_cn_vars_default(m2);
    mach_cn_cur = 0;
    mach_prog_select(0);
    p = m->progs[0].get();
    m->prog_view = 1;
    mach_prog_start(m, p, 0);
  }
  void TearDown() override {
    test_tool_run_end();
  }
  // The three corrections all derive from lcor, so each value marks its record: 3 gives 1.5,
  // -0.75, 3 and 11 gives 5.5, -2.75, 11. A gauge taken from the wrong record then shows in the
  // comparison.
  static OUTIL* add(OUTILIB* lib, int number, int type, float lcor) {
    int i = outil_ajouter(lib);
    EXPECT_GE(i, 0);
    OUTIL* t = &lib->tools[(size_t)i];
    t->number = number;
    t->type = type;
    t->xcor = 0.5f * lcor;
    t->ycor = -0.25f * lcor;
    t->lcor = lcor;
    std::snprintf(t->holder_name, sizeof t->holder_name, "%s", "");
    return t;
  }
  // The gauge as the motions asked it before: through the current library,
  // with the machine made current.
  static void plain(CN* of, float g[3]) {
    // outil_jauge receives only a tool number, so the machine is chosen through mach_cn_cur. The
    // old index, which may be -1, is put back at the end because the steps set it on purpose.
    int saved = mach_cn_cur;
    for (size_t i = 0; i < mach_cn_tab.size(); i++)
      if (mach_cn_tab[i].get() == of) mach_cn_cur = (int)i;
    ETAT* e = mach_etat_of_cn(of);
    g[0] = g[1] = g[2] = 0;
    if (e) outil_jauge(e->loadtl.num, g);
    mach_cn_cur = saved;
  }
  // Every record of both machines' libraries without its geometry, with a
  // holder offset that building the geometry clears.
  void unbuild() {
    for (OUTILIB* lib : {&m->tools, &p->tools, &m2->tools})
      for (OUTIL& t : lib->tools) {
        outil_liberer_geom(&t);
        t.holder_offset[2] = 7;
      }
  }
};

TEST_F(KinGauge, GaugeInOneCallFollowsTheLibraryInForce) {
  auto tool = [&](CN* of, int n) { mach_etat_of_cn(of)->loadtl.num = n; };
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  // The steps are cumulative: each one starts from what the previous ones left, so moving or
  // removing one changes the meaning of those after it.
  const std::vector<Step> steps = {
      {"no tool anywhere", [&] { tool(m, 6); }},
      {"tool 6 in the running channel", [&] { add(&p->tools, 6, 1, 3)->l = 80; }},
      {"tool 6 in the machine's library too", [&] { add(&m->tools, 6, 1, 11)->l = 60; }},
      {"the channel stopped: the machine's library", [&] { p->state = 0; }},
      {"the channel viewed no more", [&] { p->state = 1; m->prog_view = 0; }},
      {"running again", [&] { m->prog_view = 1; }},
      {"another tool 6 before it", [&] {
         add(&p->tools, 6, 1, 5);
         // The new record, added last, is moved to the front. Two tools 6 now exist, with lcor 5
         // then 3, so the order of the search matters until the first is renumbered.
         std::rotate(p->tools.tools.begin(), p->tools.tools.end() - 1, p->tools.tools.end());
       }},
      {"the first renumbered", [&] { p->tools.tools[0].number = 5; }},
      {"tool 5 loaded", [&] { tool(m, 5); }},
      {"the first removed", [&] { outil_supprimer(&p->tools, 0); }},
      {"tool 6 loaded", [&] { tool(m, 6); }},
      {"a disc", [&] {
         // With the front record removed, index 0 is again the first tool 6, the one with lcor 3.
         OUTIL& t = p->tools.tools[0];
         t.type = OUTIL_DISC;
         t.pos_x = 4;
         t.pos_y = 9;
         // The geometry built for the former type no longer fits the record, so it is released to
         // be built again.
         outil_liberer_geom(&t);
       }},
      {"a rhombic insert", [&] {
         OUTIL& t = p->tools.tools[0];
         t.type = OUTIL_RHOMBIC;
         t.d = 12;
         t.r = 1;
         t.A = 80;
         t.B = 15;
         outil_liberer_geom(&t);
       }},
      {"gauges changed in place", [&] { p->tools.tools[0].lcor = -2.5f; }},
      {"the library emptied", [&] { outil_lib_vider(&p->tools); }},
      {"the library filled again", [&] {
         add(&p->tools, 2, 1, 1);
         add(&p->tools, 6, 3, 8)->A = 90;
       }},
      {"tool 0", [&] { tool(m, 0); }},
      {"tool -1", [&] { tool(m, -1); }},
      {"a tool of no library", [&] { tool(m, 99); }},
      {"tool 2", [&] { tool(m, 2); }},
      {"the other machine current", [&] {
         // Both machines now have a tool 2, with lcor 4 here and 1 in the channel of m, so a
         // lookup in the wrong machine's library is visible.
         add(&m2->tools, 2, 1, 4);
         tool(m2, 2);
         mach_cn_cur = 1;
       }},
      {"no machine current", [&] { mach_cn_cur = -1; }},
      {"back to the first", [&] { mach_cn_cur = 0; }},
  };
  for (const Step& s : steps) {
    s.change();
    for (CN* of : {m, m2}) {
      // Geometry to build, then built.
      for (int built = 0; built < 2; built++) {
        // Starting from 1 rather than 0 exposes a call that returns without writing when the
        // expected gauge is zero.
        float fast[3] = {1, 1, 1}, want[3];
        if (!built) unbuild();
        kin_gauge(of, fast);
        // kin_gauge may have built the geometry, so it is dropped again to give plain() the same
        // unbuilt start. The second pass reads what plain() left built.
        if (!built) unbuild();
        plain(of, want);
        // The comparison is bit for bit, without tolerance: even 0 against -0 fails.
        EXPECT_EQ(std::memcmp(fast, want, sizeof fast), 0)
            << s.what << (of == m ? ", first machine" : ", second machine") << (built ? ", built" : "")
            << ": " << fast[0] << " " << fast[1] << " " << fast[2] << " against " << want[0] << " " << want[1]
            << " " << want[2];
      }
    }
  }
}

}  // namespace
