// The built-in vocabulary every machine receives, for both CIRCLE variants.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "base/simul.h"
#include "kernel/input/clfile_type.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/lang/vocab.h"

namespace {

// Fills an empty CN from the built-in tables, with no machine files involved, and the tests
// compare the result with fixed counts, codes and flags. Majors and minors are added before the
// relations, because a relation is stored on its major and names a minor. The CL type chooses
// between two CIRCLE rows and their relations, so it goes to both of those steps. The last test
// covers how the CLTYPE name of a SIMUL becomes that type, and clears the shared simul list before
// and after.
std::unique_ptr<CN> builtin(int cl_type) {
  auto cn = std::make_unique<CN>();
  vocab_add_majors(cn.get(), cl_type);
  vocab_add_minors(cn.get());
  vocab_add_relations(cn.get(), cl_type);
  return cn;
}

size_t relation_total(const CN* cn) {
  size_t n = 0;
  for (const MAJOR& m : cn->majors) n += m.relations.size();
  return n;
}

// Lists the relations in stored order, each with its max_values, so comparing the string also
// checks their order.
std::string rels(const MAJOR* m) {
  std::string s;
  for (const RELATION& r : m->relations) {
    if (!s.empty()) s += ",";
    s += std::string(r.minor_name) + " " + std::to_string(r.max_values);
  }
  return s;
}

TEST(Vocab, CountsAndCircleByClType) {
  struct Case {
    int cl_type;
    size_t relations;
    uint32_t circle_flags;
    const char* circle;
  };
  // The totals differ by CIRCLE alone: 89 relations are common, the first variant adds four and
  // the second one.
  const Case cases[] = {
      {CLFILE_IBM, 93, 0x11, "VALUE 4,CENTER 3,POINT 0,RADIUS 1"},
      {CLFILE_CATIA, 93, 0x11, "VALUE 4,CENTER 3,POINT 0,RADIUS 1"},
      {CLFILE_PTC, 90, 0x31, "VALUE 11"},
      {CLFILE_GOELAN, 90, 0x31, "VALUE 11"},
      {CLFILE_UG, 90, 0x31, "VALUE 11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cl_type);
    auto cn = builtin(c.cl_type);
    // The table has 137 major rows, of which one CIRCLE is left out for any of these types.
    EXPECT_EQ(cn->majors.size(), 136u);
    EXPECT_EQ(cn->minors.size(), 88u);
    // Rows that repeat a non-geometry minor would merge; none do.
    EXPECT_EQ(relation_total(cn.get()), c.relations);
    MAJOR* circle = gram_find_major_code(cn.get(), MAJOR_CIRCLE);
    EXPECT_EQ(circle->flags, c.circle_flags);
    EXPECT_EQ(rels(circle), c.circle);
    int32_t m = 0, v = 0;
    // The first result is the largest number of relations on one word, the second the largest
    // max_values of a single relation. It is not a sum: those of MATRIX add up to 18, yet the
    // answer stays 16.
    gram_max_sizes(cn.get(), &m, &v);
    EXPECT_EQ(m, 8);   // COPY
    EXPECT_EQ(v, 16);  // GOCIR
  }
}

TEST(Vocab, RowsInOrder) {
  auto cn = builtin(CLFILE_IBM);
  CN* c = cn.get();
  EXPECT_STREQ(c->majors.front().name, "INIT");
  EXPECT_EQ(c->majors.front().code, 14001);
  EXPECT_EQ(c->majors.front().flags, 0x5u);
  EXPECT_STREQ(c->majors.back().name, "OP]");
  EXPECT_EQ(c->majors.back().code, 3081);
  EXPECT_STREQ(c->minors.front().name, "VALUE");
  EXPECT_STREQ(c->minors.back().name, "OSETNO");
  EXPECT_EQ(c->minors.back().code, 508);

  const struct {
    const char* name;
    int32_t code;
    uint32_t flags;  // before relations add 0x10 / 0x2
  } words[] = {
      {"FINI", 14000, 0x5},    {"GOTO", 9003, 0x25},    {"TLREF", 6026, 0x2023},
      {"JUMPTO", 3005, 0x203}, {"PRINT", 3006, 0x2003}, {"IF", 3000, 0x9},
      {"OP=", 7000, 0x101},    {"EOF", 6522, 0x1},      {"CODE", 6500, 0x41},
      {"CYCLNDR", 7007, 0x1},  {"EXIT", 3059, 0x205},   {"MACHIN", 1015, 0x7},
      {"LABEL", 6526, 0x1},    {"DRILL", 163, 0x25},    {"COMMENT", 3011, 0x7},
  };
  for (const auto& w : words) {
    SCOPED_TRACE(w.name);
    MAJOR* m = gram_find_major(c, w.name);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->code, w.code);
    // A word without relations keeps its table flags unchanged; the additions are worked out from
    // the relations actually loaded.
    uint32_t from_relations = m->relations.empty() ? 0 : GRAM_F_MINORS;
    for (const RELATION& r : m->relations)
      if (r.minor_code == MINOR_STRING) from_relations |= GRAM_F_TEXT;
    EXPECT_EQ(m->flags, w.flags | from_relations);
  }
  // The major CYCLNDR and the minor CYLNDR share code 7007 but not their spelling, and each is
  // found only in its own table. DRILL is in both tables with one code.
  EXPECT_EQ(gram_find_minor(c, "CYLNDR")->code, 7007);
  EXPECT_EQ(gram_find_minor(c, "CYCLNDR"), nullptr);
  EXPECT_EQ(gram_find_major(c, "CYLNDR"), nullptr);
  EXPECT_EQ(gram_find_minor(c, "DRILL")->code, 163);

  EXPECT_EQ(rels(gram_find_major(c, "GOCIR")), "VALUE 16");
  // LINE keeps its two POINT rows as separate relations.
  EXPECT_EQ(rels(gram_find_major(c, "LINE")), "VALUE 6,POINT 0,POINT 0");
  EXPECT_EQ(rels(gram_find_major(c, "PLANE")), "POINT 0,POINT 0,PERPTO 0,VECTOR 0,PLANE 0");
  EXPECT_EQ(rels(gram_find_major(c, "COPY")),
            "VALUE 1,TRANSL 4,XYROT 2,YZROT 2,ZXROT 2,SAME 1,MODIFY 0,MATRIX 2");
  EXPECT_EQ(rels(gram_find_major(c, "CUTTER")), "VALUE 7,ON 0,OFF 0");
  EXPECT_EQ(rels(gram_find_major(c, "MATRIX")), "VALUE 12,TRANSL 3,XYROT 1,YZROT 1,ZXROT 1");
  EXPECT_EQ(gram_find_major(c, "TLREF")->flags, 0x2033u);  // STRING relation adds 0x2 and 0x10
  EXPECT_EQ(rels(gram_find_major(c, "CODE")), "VALUE 2");
}

TEST(Vocab, TablesAndConstantsAgree) {
  int n = 0;
  const VOCAB_MAJOR* maj = vocab_majors(&n);
  EXPECT_EQ(n, 137);  // both CIRCLE rows
  int circles = 0;
  for (int i = 0; i < n; i++) circles += maj[i].code == MAJOR_CIRCLE;
  EXPECT_EQ(circles, 2);
  const VOCAB_MINOR* min = vocab_minors(&n);
  EXPECT_EQ(n, 88);
  EXPECT_EQ(min[0].code, MINOR_VALUE);
  vocab_relations(&n);
  // 89 common rows, four for one CIRCLE and one for the other, more than a single machine
  // receives.
  EXPECT_EQ(n, 94);
  EXPECT_EQ(MAJOR_OP_ASSIGN, 7000);
  EXPECT_EQ(MAJOR_OP_RBRACKET, 3081);
  EXPECT_EQ(MINOR_IGNORE, 7011);
}

// Names match exactly: lower case, a trailing space or an unknown name gives 3, the same as IBM.
TEST(Vocab, ClTypeNames) {
  const struct {
    const char* name;
    int type;
  } names[] = {{"", 3},       {"CADDS", 1}, {"CATIA", 2},    {"IBM", 3},     {"PTC", 4},
               {"GOELAN", 5}, {"CTRLDATA", 6}, {"GNC", 7},   {"UG", 8},      {"CDM300", 9},
               {"NCLCAM", 10}, {"ug", 3},   {"UG ", 3},      {"OTHER", 3}};
  for (const auto& n : names) EXPECT_EQ(clfile_type_of(n.name), n.type) << n.name;
  simul_clear_all();
  // With no simul in the list the type is 3 as well.
  EXPECT_EQ(clfile_type(), 3);
  SIMUL* s = simul_add("T");
  std::strcpy(s->CLTYPE, "GOELAN");
  EXPECT_EQ(clfile_type(), 5);
  // True selects the CIRCLE with the single VALUE 11, false the one with four relations.
  EXPECT_TRUE(vocab_cl_circle(5));
  EXPECT_FALSE(vocab_cl_circle(3));
  simul_clear_all();
}

}  // namespace
