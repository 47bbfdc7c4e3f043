// Element trees, rotary chains, working copies and element lookups.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/util2_vec.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/mach_tree.h"
#include "kernel/expr/var.h"
#include "tests/support/tmpdir.h"

namespace {

// Gives a test one empty machine m. The listing base names point into dir before a machine call
// can write there. TearDown frees the machines before it clears the names at indexes 0 to 2, and
// dir, being a member, is destroyed after that, so the directory still exists while the machines
// go.
struct AxeFixture : ::testing::Test {
  TestTmpDir dir;
  CN* m = nullptr;
  void SetUp() override {
    mach_listing_base_set(MACH_LISTING_INFO, (dir.path + "/info").c_str());
    mach_listing_base_set(MACH_LISTING_ERROR, (dir.path + "/erreur").c_str());
    mach_listing_base_set(MACH_LISTING_COLLI, (dir.path + "/collision").c_str());
    mach_cn_free_all();
    m = mach_cn_append(nullptr);
  }
  void TearDown() override {
    mach_cn_free_all();
    for (int k = 0; k < 3; k++) mach_listing_base_set(k, nullptr);
  }
  // The flags and axis are written straight into the record after mach_axe_add has linked the
  // element, so mach_tree_changed has to follow. The parent must be -1 or an index already added,
  // because the returned index is used at once without a check.
  int add(int parent, uint32_t flags, int axis, float x = 0, float y = 0, float z = 0) {
    float o[3] = {x, y, z};
    int i = mach_axe_add(m, parent, o);
    m->axes[i].flags = flags;
    m->axes[i].axis = axis;
    // This is pi / 180, radians for one degree. The tests compare against the same number, so they
    // can tell whether mach_cn_finish kept the sign or turned it.
    if (flags & AXE_ROTARY) m->axes[i].scale = 0.017453292f;
    mach_tree_changed();
    return i;
  }
};

// frame - X - Y - Z - C - B - head holder; a table holder on the frame.
TEST_F(AxeFixture, HeadHeadChain) {
  int f = add(-1, AXE_FRAME, -1);
  int x = add(f, AXE_LINEAR, 0);
  int y = add(x, AXE_LINEAR, 1);
  int z = add(y, AXE_LINEAR, 2, 0, 0, 500);
  int c = add(z, AXE_ROTARY, 5, 0, 0, -100);
  int b = add(c, AXE_ROTARY, 4, 0, 10, -50);
  int h = add(b, AXE_HEAD_HOLDER, -1, 0, 0, -30);
  int t = add(f, AXE_TABLE_HOLDER, -1);
  mach_etat_alloc(&m->etat, 0, 1, 1);
  m->etat.tetes[0].element = h;
  m->etat.tables[0].element = t;
  // The nines differ from the expected results, so a component that mach_tete_chain fails to write
  // shows up, even where the answer is 0.
  float v[3] = {9, 9, 9};
  // The walk goes up from the holder through B and C and stops at Z, which is linear, so C is
  // returned. The vector adds the offsets below C: (0, 10, -50) for B and (0, 0, -30) for the
  // holder make (0, 10, -80). The -100 between Z and C is left out.
  EXPECT_EQ(mach_tete_chain(m, 0, v), &m->axes[c]);
  EXPECT_FLOAT_EQ(v[0], 0);
  EXPECT_FLOAT_EQ(v[1], 10);
  EXPECT_FLOAT_EQ(v[2], -80);
  mach_cn_finish(m);
  ASSERT_EQ(m->chain_count, 2);
  // On the head side the chain runs from the frame towards the tool, so C, which carries B, comes
  // first. The table side has the opposite order, as TrunnionChain shows.
  EXPECT_EQ(m->chain[0], c);
  EXPECT_EQ(m->chain[1], b);
  EXPECT_TRUE(m->axes[c].flags & AXE_HEAD_SIDE);
  EXPECT_TRUE(m->axes[b].flags & AXE_HEAD_SIDE);
  EXPECT_FLOAT_EQ(m->axes[c].scale, 0.017453292f);
  EXPECT_FLOAT_EQ(m->axes[x].scale, 1.0f);
  EXPECT_EQ(mach_chain_axe(m, 1), &m->axes[b]);
  EXPECT_EQ(mach_chain_axe(m, 2), nullptr);
  EXPECT_EQ(mach_axis_axe(m, 5), &m->axes[c]);
  EXPECT_EQ(mach_tete_axe(m), &m->axes[h]);
  EXPECT_EQ(mach_table_axe(m), &m->axes[t]);
  // The table holder sits on the frame, which is not rotary: the frame.
  EXPECT_EQ(mach_table_chain(m, 0, v), &m->axes[f]);
  // The third component still held -80 from the head chain, so the 0 shows that the vector is
  // reset even when no rotary element is found.
  EXPECT_FLOAT_EQ(v[2], 0);
}

// Head on Z; table on C on A on a linear table-side Y axis.
TEST_F(AxeFixture, TrunnionChain) {
  int f = add(-1, AXE_FRAME, -1);
  int x = add(f, AXE_LINEAR, 0);
  int z = add(x, AXE_LINEAR, 2);
  int h = add(z, AXE_HEAD_HOLDER, -1, 0, 0, -40);
  int yt = add(f, AXE_LINEAR, 1);
  int a = add(yt, AXE_ROTARY, 3, 0, 0, 200);
  int c = add(a, AXE_ROTARY, 5, 5, 0, 20);
  int t = add(c, AXE_TABLE_HOLDER, -1, 0, 0, 7);
  mach_etat_alloc(&m->etat, 0, 1, 1);
  m->etat.tetes[0].element = h;
  m->etat.tables[0].element = t;
  float v[3];
  EXPECT_EQ(mach_tete_chain(m, 0, v), &m->axes[h]);   // on a linear axis: the holder
  // The -40 of the holder is not counted, since no rotary element lies above it. The vector was
  // not initialised here, so the zeros come from the call.
  EXPECT_FLOAT_EQ(v[0] + v[1] + v[2], 0);
  // C and A are rotary and the linear Y ends the walk, so A is returned. Unlike the head's vector,
  // this one leaves out the last step to the holder: z is 20, not 20 + 7, and the 200 between Y
  // and A is left out too.
  EXPECT_EQ(mach_table_chain(m, 0, v), &m->axes[a]);
  EXPECT_FLOAT_EQ(v[0], 5);                           // A to C, not C to the holder
  EXPECT_FLOAT_EQ(v[2], 20);
  mach_cn_finish(m);
  ASSERT_EQ(m->chain_count, 2);
  EXPECT_EQ(m->chain[0], c);                          // from the table towards the frame
  EXPECT_EQ(m->chain[1], a);
  for (int i : {a, c}) {
    // The sign is reversed for elements that carry the table: their motion moves the workpiece
    // instead of the tool. The same rule gives the linear table-side Y -1, while X, on the way to
    // the head, keeps 1.
    EXPECT_FLOAT_EQ(m->axes[i].scale, -0.017453292f);
    EXPECT_TRUE(m->axes[i].flags & AXE_TABLE_SIDE);
  }
  EXPECT_FLOAT_EQ(m->axes[yt].scale, -1.0f);
  EXPECT_FLOAT_EQ(m->axes[x].scale, 1.0f);
  EXPECT_FALSE(m->axes[h].flags & AXE_HEAD_SIDE);
}

TEST_F(AxeFixture, BadIndexesGiveNothing) {
  add(-1, AXE_FRAME, -1);
  float o[3] = {0, 0, 0};
  // Only element 0 exists, so parent 5 is refused: the result is -1 and nothing is appended.
  EXPECT_EQ(mach_axe_add(m, 5, o), -1);
  EXPECT_EQ(m->axes.size(), 1u);
  EXPECT_EQ(mach_tete_chain(m, 0, nullptr), nullptr);  // no heads
  EXPECT_EQ(mach_table_chain(m, 0, nullptr), nullptr);
  mach_etat_alloc(&m->etat, 0, 1, 1);
  // There is a head record now, but it names no element. This is a different case from the missing
  // record above, with the same null answer.
  m->etat.tetes[0].element = -1;
  EXPECT_EQ(mach_tete_chain(m, 0, nullptr), nullptr);
  m->etat.head = 4;
  EXPECT_EQ(mach_tete_axe(m), nullptr);
  EXPECT_EQ(mach_tete_loadtl(m, 3), nullptr);
  EXPECT_EQ(mach_table_tspindl(m, 1), nullptr);
  EXPECT_EQ(mach_table_position(m, 2), nullptr);
  EXPECT_EQ(mach_origine_get(m, 0), nullptr);
  EXPECT_EQ(colli_axe_solid(m, 7), nullptr);
  // A refused selection changes nothing. The active head stays at 4 although 4 itself names no
  // head, so the call does not repair the index.
  mach_tete_select(m, nullptr, 9);
  EXPECT_EQ(m->etat.head, 4);
}

TEST_F(AxeFixture, ManyElementsAndPartners) {
  int f = add(-1, AXE_FRAME, -1);
  int last = f;
  // Builds one long path in which each element hangs on the one before. The eleven additions take
  // indexes 1 to 11, and the last one, for i == 10, is the only one with axis 7.
  for (int i = 0; i < 11; i++) last = add(last, AXE_LINEAR, i == 10 ? 7 : -1);
  EXPECT_EQ(last, 11);
  EXPECT_EQ(mach_axe_by_axis(m, 7), &m->axes[11]);
  EXPECT_EQ(mach_axe_index(m, &m->axes[11]), 11);
  EXPECT_EQ(m->axes[10].links.size(), 1u);
  EXPECT_EQ(m->axes[10].links[0].child, 11);
  AXE* a = &m->axes[3];
  // The second 5 is dropped as a duplicate, which leaves the partners 5 and 2 in the order they
  // were added. The negative numbers do not enter the list; between them they set colli_tool and
  // colli_workpiece.
  mach_collision_add(a, 5);
  mach_collision_add(a, 5);
  mach_collision_add(a, 2);
  mach_collision_add(a, -1);
  mach_collision_add(a, -2);
  mach_collision_add(a, -3);
  ASSERT_EQ(a->partners.size(), 2u);
  EXPECT_EQ(a->partners[0], 5);
  EXPECT_EQ(a->colli_tool, 1);
  EXPECT_EQ(a->colli_workpiece, 1);
}

TEST_F(AxeFixture, TableLinksFromPositions) {
  int f = add(-1, AXE_FRAME, -1);
  int lone = add(-1, AXE_TABLE_HOLDER, -1);       // holder without parent
  // The offset (3, 3, 3) is there to be overwritten. If placing the table added to it instead, the
  // x below would be 14 and not 11.
  int t1 = add(f, AXE_TABLE_HOLDER, -1, 3, 3, 3);
  mach_etat_alloc(&m->etat, 0, 0, 2);
  m->etat.tables[0].element = lone;
  m->etat.tables[0].position[0] = 77;
  m->etat.tables[1].element = t1;
  float* p = m->etat.tables[1].position;
  // A position holds x, y, z and then three angles in degrees, so p[5] is the turn about Z. The
  // pointer p stays good because the array of tables does not grow in this test.
  p[0] = 10; p[5] = 90;
  m->etat.tables[1].base_offset[0] = 1;
  m->etat.tables[1].base_offset[1] = 2;
  m->etat.tables[1].base_offset[2] = 3;
  m->table_xyzabc[0] = 500;                       // working copy of table 0, not of table 1
  mach_table_links(m);
  ASSERT_EQ(m->axes[f].links.size(), 1u);
  const LIEN& l = m->axes[f].links[0];
  ASSERT_EQ(l.child, t1);
  // The x of 10 plus the base offset of 1 gives 11. The other two components are the base offset
  // alone, as the position has no y or z.
  EXPECT_NEAR(l.offset[0], 11, 1e-5);
  EXPECT_NEAR(l.offset[1], 2, 1e-5);
  EXPECT_NEAR(l.offset[2], 3, 1e-5);
  // Rz(90): x goes to y.
  EXPECT_NEAR(l.rotation[0], 0, 1e-6);
  EXPECT_NEAR(l.rotation[3], 1, 1e-6);
  EXPECT_NEAR(l.rotation[1], -1, 1e-6);
  // Table 0 sits on a holder without a parent, so no link exists that could take its 77, and none
  // is created for it.
  EXPECT_TRUE(m->axes[lone].links.empty());
  // Placed again: a moved table, a changed base, and a link written by
  // something else are each placed anew, an unchanged table kept.
  LIEN& w = m->axes[f].links[0];
  p[0] = 20;
  mach_table_links(m);
  EXPECT_NEAR(w.offset[0], 21, 1e-5);
  m->etat.tables[1].base_offset[1] = 5;
  mach_table_links(m);
  EXPECT_NEAR(w.offset[1], 5, 1e-5);
  w.offset[2] = -9;
  w.rotation[0] = 7;
  mach_table_links(m);
  EXPECT_NEAR(w.offset[2], 3, 1e-5);
  EXPECT_NEAR(w.rotation[0], 0, 1e-6);
  mach_table_links(m);
  EXPECT_NEAR(w.offset[0], 21, 1e-5);
  EXPECT_NEAR(w.rotation[3], 1, 1e-6);
}

// The link of a table placed from its position and base, as raw bits.
std::vector<uint32_t> placed_link(const TABLE& tb) {
  float r[9], rotation[9], xyz[3], offset[3];
  // The angles start at the fourth value of the position. The link's rotation is the base matrix
  // times their matrix, and its offset is the base matrix times x, y, z plus the base offset.
  util2_euler_deg(tb.position + 3, r);
  util2_mmul(tb.base_matrix, r, rotation);
  util2_mxv(tb.base_matrix, tb.position, xyz);
  util2_vadd(xyz, tb.base_offset, offset);
  // Twelve words: nine of rotation, then three of offset. Comparing words instead of floats tells
  // -0.0 from 0.0 and allows no tolerance, so the order of the operations above matters too.
  std::vector<uint32_t> bits(12);
  std::memcpy(bits.data(), rotation, sizeof rotation);
  std::memcpy(bits.data() + 9, offset, sizeof offset);
  return bits;
}

// Uses the same layout as placed_link, rotation before offset, so that the two vectors can be
// compared directly.
std::vector<uint32_t> link_bits(const LIEN& l) {
  std::vector<uint32_t> bits(12);
  std::memcpy(bits.data(), l.rotation, sizeof l.rotation);
  std::memcpy(bits.data() + 9, l.offset, sizeof l.offset);
  return bits;
}

TEST_F(AxeFixture, TableLinksFollowEveryInputOfThePlacement) {
  // Each step changes one thing the table's link is placed from, or the
  // link itself, directly in the records; the link then placed again must
  // be the one placed afresh, to the bit.
  int f = add(-1, AXE_FRAME, -1);
  int t = add(f, AXE_TABLE_HOLDER, -1, 3, 3, 3);
  mach_etat_alloc(&m->etat, 0, 0, 1);
  TABLE& tb = m->etat.tables[0];
  tb.element = t;
  // The lambdas capture nothing, which lets them convert to plain function pointers; what they
  // change comes in as arguments. The steps add up: a step starts from the values the earlier ones
  // left.
  struct Step {
    const char* what;
    void (*change)(CN* m, TABLE& tb);
  } steps[] = {
      {"nothing", [](CN*, TABLE&) {}},
      {"x", [](CN*, TABLE& tb) { tb.position[0] = 12.5f; }},
      {"y", [](CN*, TABLE& tb) { tb.position[1] = -3.25f; }},
      {"z", [](CN*, TABLE& tb) { tb.position[2] = 7; }},
      {"a", [](CN*, TABLE& tb) { tb.position[3] = 30; }},
      {"b", [](CN*, TABLE& tb) { tb.position[4] = -15; }},
      {"c", [](CN*, TABLE& tb) { tb.position[5] = 90; }},
      {"the base's last word", [](CN*, TABLE& tb) { tb.base_matrix[8] = -1; }},
      {"the base's first word", [](CN*, TABLE& tb) { tb.base_matrix[0] = 0.5f; }},
      {"the base offset", [](CN*, TABLE& tb) { tb.base_offset[2] = 4; }},
      {"the link's rotation written", [](CN* m, TABLE&) { m->axes[0].links[0].rotation[8] = 3; }},
      {"the link's offset written", [](CN* m, TABLE&) { m->axes[0].links[0].offset[2] = -8; }},
      {"minus zero for zero", [](CN*, TABLE& tb) { tb.position[0] = -0.0f, tb.position[1] = 0.0f; }},
      {"zero again", [](CN*, TABLE& tb) { tb.position[0] = 0.0f; }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Placing once before the change makes the link up to date. The second call then has to notice
    // this one change by itself, so an input that its test for an unchanged table overlooks leaves
    // an old link and fails here.
    mach_table_links(m);
    s.change(m, tb);
    mach_table_links(m);
    ASSERT_EQ(m->axes[(size_t)f].links.size(), 1u);
    // The last two steps need the comparison by bits. Going from -0.0 to 0.0 changes nothing for a
    // float comparison, yet the link must come out as if it were placed afresh.
    EXPECT_EQ(link_bits(m->axes[(size_t)f].links[0]), placed_link(tb));
  }
}

TEST_F(AxeFixture, TableLinksFollowTheTablesAndTheTree) {
  // Each step changes which link places a table, directly in the records
  // as code does (a table's element with no stamp); the links then placed
  // must be those of the tables as they are: each table's link placed from
  // it, a link no table places left as it was.
  int f = add(-1, AXE_FRAME, -1);
  // The three holders get indexes 1, 2 and 3, and the steps below name them by these numbers.
  // Their own x offsets differ, so a link that no table has placed can be recognised.
  add(f, AXE_TABLE_HOLDER, -1, 1, 0, 0);
  add(f, AXE_TABLE_HOLDER, -1, 2, 0, 0);
  add(-1, AXE_TABLE_HOLDER, -1);  // no parent: no link
  mach_etat_alloc(&m->etat, 0, 0, 2);
  // The angle follows from x, so two tables differ in rotation as well as in offset: x = 5 gives
  // 50 degrees and x = 6 gives 60. A link placed from the wrong table cannot pass.
  auto set = [](TABLE& tb, int element, float x) {
    tb.element = element;
    tb.position[0] = x;
    tb.position[5] = 10 * x;
  };
  set(m->etat.tables[0], 1, 5);
  set(m->etat.tables[1], 2, 6);
  struct Step {
    const char* what;
    // The fixture is passed as well as the machine because the step that adds a holder goes
    // through add, which also reports the changed tree.
    void (*change)(AxeFixture* x, CN* m);
  } steps[] = {
      {"nothing", [](AxeFixture*, CN*) {}},
      {"the tables on each other's holder",
       [](AxeFixture*, CN* m) { std::swap(m->etat.tables[0].element, m->etat.tables[1].element); }},
      {"one table on the holder without a parent", [](AxeFixture*, CN* m) { m->etat.tables[0].element = 3; }},
      {"on no element", [](AxeFixture*, CN* m) { m->etat.tables[0].element = 40; }},
      {"back on its holder", [](AxeFixture*, CN* m) { m->etat.tables[0].element = 2; }},
      {"both on one holder", [](AxeFixture*, CN* m) { m->etat.tables[1].element = 2; }},
      {"a third table",
       [](AxeFixture*, CN* m) {
         m->etat.tables.push_back(m->etat.tables[0]);
         m->etat.tables.back().element = 1;
         m->etat.tables.back().position[1] = 3;
       }},
      {"a holder added", [](AxeFixture* x, CN* m) { m->etat.tables[2].element = x->add(0, AXE_TABLE_HOLDER, -1, 4); }},
      {"a table removed", [](AxeFixture*, CN* m) { m->etat.tables.erase(m->etat.tables.begin()); }},
      {"a table moved", [](AxeFixture*, CN* m) { m->etat.tables[0].position[2] = -7; }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    mach_table_links(m);
    std::vector<std::vector<uint32_t>> before;
    // The bits are copied before the change, since the links are rewritten in place and their
    // array can grow when a holder is added.
    for (const LIEN& l : m->axes[(size_t)f].links) before.push_back(link_bits(l));
    s.change(this, m);
    mach_table_links(m);
    const std::vector<LIEN>& links = m->axes[(size_t)f].links;
    for (size_t k = 0; k < links.size(); k++) {
      // The last table on a link's element places it.
      const TABLE* by = nullptr;
      // There is no break, so a later table wins. With both tables on element 2, the link must
      // come from the table with x = 6, and the link to element 1, which no table names any more,
      // must keep its former bits.
      for (const TABLE& tb : m->etat.tables)
        if (tb.element == links[k].child) by = &tb;
      if (by) {
        EXPECT_EQ(link_bits(links[k]), placed_link(*by)) << "link " << k;
      } else if (k < before.size()) {
        // A link beyond the former count is new and has no earlier value to compare. In these
        // steps the added holder is named by the third table, so its link is checked by the branch
        // above.
        EXPECT_EQ(link_bits(links[k]), before[k]) << "link " << k;
      }
    }
  }
}

TEST_F(AxeFixture, WorkingCopiesFollowTheActiveRecords) {
  add(-1, AXE_FRAME, -1);
  mach_etat_alloc(&m->etat, 0, 2, 2);
  m->etat.tetes[1].loadtl.num = 12;
  m->etat.loadtl.num = 3;
  EXPECT_EQ(mach_tete_loadtl(m, 0)->num, 3);       // active head: copy written first
  // Index -1 stands for the working copy itself, so the address is compared, not just the
  // contents.
  EXPECT_EQ(mach_tete_loadtl(m, -1), &m->etat.loadtl);
  // Selecting saves before it loads: the 3 in the working copy goes to head 0, then head 1's 12 is
  // copied in. In the other order the 3 would be lost.
  mach_tete_select(m, nullptr, 1);
  EXPECT_EQ(m->etat.head, 1);
  EXPECT_EQ(m->etat.loadtl.num, 12);
  EXPECT_EQ(m->etat.tetes[0].loadtl.num, 3);
  m->etat.mspindl.val = 800;
  EXPECT_FLOAT_EQ(mach_tete_mspindl(m, 1)->val, 800);

  m->table_xyzabc[2] = 15;
  m->etat.tspindl.on = 1;
  m->etat.tables[1].position[3] = 45;
  // The table follows the same order. Record 0 receives the 15 and the spindle state, then the
  // copies take record 1, which brings in 45 and clears the 15 and the spindle flag.
  mach_table_select(m, nullptr, 1);
  EXPECT_FLOAT_EQ(m->etat.tables[0].position[2], 15);
  EXPECT_EQ(m->etat.tables[0].tspindl.on, 1);
  EXPECT_FLOAT_EQ(m->table_xyzabc[3], 45);
  EXPECT_FLOAT_EQ(m->table_xyzabc[2], 0);
  EXPECT_EQ(m->etat.tspindl.on, 0);

  // Machine state in force: the record comes back unchanged.
  m->table_xyzabc[0] = 8;
  // Table 1 is active here and its working copy holds 8, but its record still answers 0. This
  // differs from mach_tete_loadtl, which writes the copy to the active head's record first.
  EXPECT_EQ(mach_table_position(m, -1), m->table_xyzabc);
  EXPECT_FLOAT_EQ(mach_table_position(m, 1)[0], 0);

  // A channel's state in force: the active table's record receives TABLE.xyzabc.
  mach_cn_vars_default(m);
  mach_prog_select(0);
  PROG* p = m->progs[0].get();
  p->state = 1;
  // The view counts from 1, so 1 puts progs[0] in force and 0 the machine's own state.
  m->prog_view = 1;
  p->run.table = 1;
  float* rec = mach_table_position(m, 1);
  EXPECT_EQ(rec, p->run.tables[1].position);
  for (int k = 0; k < 6; k++) EXPECT_FLOAT_EQ(rec[k], m->table_xyzabc[k]);
  // A channel target is used only while a channel is in force.
  mach_tete_select(m, &p->run, 0);
  EXPECT_EQ(p->run.head, 0);
  m->prog_view = 0;
  // The same channel target is passed again, but with no channel in force the machine's head
  // changes instead, from the 1 selected above to 0.
  mach_tete_select(m, &p->run, 0);
  EXPECT_EQ(m->etat.head, 0);
}

TEST_F(AxeFixture, LabelsLineUp) {
  int f = add(-1, AXE_FRAME, -1);
  int x = add(f, AXE_LINEAR, 0);
  int w = add(x, AXE_LINEAR, 8);
  int h1 = add(w, AXE_HEAD_HOLDER, -1);
  int h2 = add(w, AXE_HEAD_HOLDER, -1);
  int t = add(f, AXE_TABLE_HOLDER, -1);
  int lost = add(f, AXE_TABLE_HOLDER, -1);
  mach_etat_alloc(&m->etat, 0, 2, 1);
  m->etat.tetes[0] = {1, h1, {}, {}};
  m->etat.tetes[1].id = 12;
  m->etat.tetes[1].element = h2;
  m->etat.tables[0].id = 3;
  m->etat.tables[0].element = t;
  // Only X gets a code, so the X element can be labelled by its letters while the element on axis
  // 8 falls back to question marks.
  CODE c;
  c.state = 1;
  std::strcpy(c.letters, "X");
  c.word = 6503;
  m->codes.push_back(c);
  EXPECT_EQ(mach_axe_label(m, f), "Bati    ");      // padded to "Outil 12"
  EXPECT_EQ(mach_axe_label(m, x), "X       ");
  EXPECT_EQ(mach_axe_label(m, w), " ???    ");      // W has no code
  // Head and table labels come back without padding: this one has 7 characters, although the
  // longest label, \"Outil 12\", has 8. The frame and axis labels, and the question marks, are
  // filled up to that width.
  EXPECT_EQ(mach_axe_label(m, h1), "Outil 1");
  EXPECT_EQ(mach_axe_label(m, h2), "Outil 12");
  EXPECT_EQ(mach_axe_label(m, t), "Table 3");
  EXPECT_EQ(mach_axe_label(m, lost), " ???    ");
}

TEST_F(AxeFixture, WorkOffsetsAndChoices) {
  float o[9] = {1, 2, 3, 0, 0, 0, 0, 0, 0};
  // The arguments after the state are the slot, whether the offset becomes active, the name and
  // the nine values. An active offset sets both the state's number for its slot and the matching
  // bloc_ number.
  mach_origine_add(&m->etat, 0, 1, "G54", o);
  mach_origine_add(&m->etat, 7, 0, "P1", nullptr);
  mach_origine_add(&m->etat, 0, 0, "G55", nullptr);
  mach_origine_add(&m->etat, 1, 1, "UN_NOM_BEAUCOUP_TROP_LONG", nullptr);
  ASSERT_EQ(m->etat.origines.size(), 4u);
  // Slot 7 is stored as 1, so the lists below have just two slots to sort the offsets into.
  EXPECT_EQ(m->etat.origines[1].slot, 1);
  // The name is cut to 19 characters.
  EXPECT_EQ(std::string(m->etat.origines[3].name), "UN_NOM_BEAUCOUP_TRO");
  EXPECT_EQ(m->etat.ofstno1, 0);
  EXPECT_EQ(m->etat.bloc_ofstno1, 0);
  EXPECT_EQ(m->etat.ofstno2, 3);
  EXPECT_EQ(m->etat.bloc_ofstno2, 3);
  EXPECT_FLOAT_EQ(mach_origine_get(m, 0)->offsets[2], 3);
  int n1, n2, c1, c2;
  std::string t1, t2;
  m->etat.ofstno1 = 2;
  mach_origine_choices(&m->etat, &n1, &t1, &c1, &n2, &t2, &c2);
  // The text starts with an entry for no offset, but n1 counts the offsets alone: three entries,
  // count 2.
  EXPECT_EQ(t1, "Aucun|G54|G55");
  EXPECT_EQ(n1, 2);
  EXPECT_EQ(c1, 1);                                // counted among slot 0 only
  EXPECT_EQ(t2, "Aucun|P1|UN_NOM_BEAUCOUP_TRO");
  EXPECT_EQ(n2, 2);
  // The active offset is number 3 in the whole array and the second one of its slot, hence 1
  // counted from 0. When none is active, the choice stays -1.
  EXPECT_EQ(c2, 1);
  m->etat.ofstno2 = -1;
  mach_origine_choices(&m->etat, &n1, &t1, &c1, &n2, &t2, &c2);
  EXPECT_EQ(c2, -1);
}

// Variables that alias elements and offsets follow their arrays when these
// grow after the tables were built.
TEST_F(AxeFixture, AliasesFollowGrowingArrays) {
  int f = add(-1, AXE_FRAME, -1);
  add(f, AXE_LINEAR, 0);
  mach_etat_alloc(&m->etat, 1, 0, 0);
  // The variables are built while there are two elements and one offset. The additions that follow
  // can move the arrays, so an address taken now would no longer be good.
  mach_cn_vars_default(m);
  mach_prog_select(0);
  PROG* p = m->progs[0].get();
  for (int i = 0; i < 30; i++) add(f, AXE_LINEAR, -1);
  for (int i = 0; i < 30; i++) mach_origine_add(&m->etat, 0, 0, "G", nullptr);
  for (int i = 0; i < 30; i++) mach_origine_add(&p->run, 0, 0, "G", nullptr);
  VARIABLE* s = var_lookup(&m->vars, "AXE2.sens", nullptr, nullptr);
  ASSERT_NE(s, nullptr);
  // Element names count from 1, so AXE2 is axes[1], whereas ORIGIN0 is the first offset. The
  // component argument also counts from 1: component 2 of ORIGIN0.org is offsets[1].
  var_set_value(s, 1, 1, 0);
  EXPECT_EQ(m->axes[1].sens, 1);
  // The channel's variable writes the same element as the machine's, because elements are shared.
  // Offsets are not: ORIGIN0 in the channel's table reaches p->run.
  var_set_value(var_lookup(&p->vars, "AXE2.sens", nullptr, nullptr), 1, -1, 0);
  EXPECT_EQ(m->axes[1].sens, -1);
  var_set_value(var_lookup(&m->vars, "ORIGIN0.org", nullptr, nullptr), 2, 4.5f, 0);
  EXPECT_FLOAT_EQ(m->etat.origines[0].offsets[1], 4.5f);
  var_set_value(var_lookup(&p->vars, "ORIGIN0.org", nullptr, nullptr), 3, 6.5f, 0);
  EXPECT_FLOAT_EQ(p->run.origines[0].offsets[2], 6.5f);
  // Elements and offsets added after the build get no names of their own; the existing names
  // merely keep pointing at the right place.
  EXPECT_EQ(var_lookup(&m->vars, "ORIGIN1.org", nullptr, nullptr), nullptr);
  EXPECT_EQ(var_lookup(&m->vars, "AXE3.sens", nullptr, nullptr), nullptr);
}

}  // namespace
