// Grammar loading, building and lookups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "base/main_settings.h"
#include "base/msg.h"
#include "base/simul.h"
#include "kernel/lang/action.h"
#include "kernel/lang/gram.h"
#include "kernel/lang/gram_index.h"
#include "kernel/machine/mach.h"
#include "kernel/lang/vocab.h"
#include "tests/support/tmpdir.h"
#include "toolkit/tk_main.h"

namespace {

// Builds grammar tables from the built-in vocabulary, fixture files and small files written per
// test, then checks what the loader and the lookups make of them. Plain linear scans serve as the
// reference: the real lookups have to give the same answers after loading, after growth and when a
// machine is replaced. Loading runs majors, then minors, then relations, because a relation line
// names words of both tables. The message language, root directory and simulation list are
// globals, which load sets anew through use_environment. Malformed input ends the process, so
// those cases run as death tests.
const std::string kFixture = std::string(KORVEL_FIXTURES) + "/grammar";

void use_environment(const std::string& root, const char* cltype) {
  msg_language = 2;
  std::string r = root + "\\";  // the root always ends with a backslash
  // Strictly less, because strcpy also writes the terminator.
  ASSERT_LT(r.size(), sizeof main_root_dir);
  std::strcpy(main_root_dir, r.c_str());
  // Clearing first leaves "T" as the only simulation, so no CLTYPE from an earlier test remains
  // beside the one set here.
  simul_clear_all();
  SIMUL* s = simul_add("T");
  std::strcpy(s->CLTYPE, cltype);
}

std::unique_ptr<CN> load(const std::string& root, const char* cltype, const char* rel = "grammar") {
  use_environment(root, cltype);
  auto cn = std::make_unique<CN>();
  gram_load_major(cn.get());
  gram_load_minor(cn.get());
  gram_load_relations(cn.get(), rel);
  return cn;
}

// Only the built-in vocabulary, no files.
std::unique_ptr<CN> builtin(int cl_type = 3) {
  msg_language = 2;
  auto cn = std::make_unique<CN>();
  vocab_add_majors(cn.get(), cl_type);
  vocab_add_minors(cn.get());
  vocab_add_relations(cn.get(), cl_type);
  return cn;
}

// Flattens the relations in stored order into "name maximum" pairs such as "VALUE 6,FAST 0", so
// that one string comparison covers names, maxima, order and repeats.
std::string rels(const MAJOR* m) {
  std::string s;
  for (const RELATION& r : m->relations) {
    if (!s.empty()) s += ",";
    s += std::string(r.minor_name) + " " + std::to_string(r.max_values);
  }
  return s;
}

void write_root(const TestTmpDir& d, const std::string& major, const std::string& minor,
                const std::string& grammar) {
  ASSERT_TRUE(test_write_file(d / "major", major));
  ASSERT_TRUE(test_write_file(d / "minor", minor));
  ASSERT_TRUE(test_write_file(d / "grammar", grammar));
}

// The lookups as plain linear searches in table order.
int32_t linear_prefix(const CN* cn, const char* text) {
  // The longest matching name wins, and between equal lengths the earlier entry stays because the
  // test is a strict greater-than. The best < 0 part lets an empty name be taken with length 0,
  // which n > best_len alone would refuse.
  int32_t best = -1;
  size_t best_len = 0;
  for (size_t i = 0; i < cn->majors.size(); i++) {
    size_t n = std::strlen(cn->majors[i].name);
    if (std::strncmp(cn->majors[i].name, text, n) == 0 && (best < 0 || n > best_len)) {
      best = (int32_t)i;
      best_len = n;
    }
  }
  return best;
}
// Unlike linear_prefix, this skips leading blanks and stops at the first match in table order,
// however short. With GO placed before GOTO, the text "GOTO/1" would give the flags of GO.
uint32_t linear_flags_prefix(const CN* cn, const char* text) {
  while (*text == ' ') text++;
  for (const MAJOR& m : cn->majors)
    if (std::strncmp(m.name, text, std::strlen(m.name)) == 0) return m.flags;
  return 0;
}
// Exact match only; of two entries with the same name the earlier one is returned.
int32_t linear_major(const CN* cn, const char* name) {
  for (size_t i = 0; i < cn->majors.size(); i++)
    if (std::strcmp(cn->majors[i].name, name) == 0) return (int32_t)i;
  return -1;
}
int32_t linear_minor(const CN* cn, const char* name) {
  for (size_t i = 0; i < cn->minors.size(); i++)
    if (std::strcmp(cn->minors[i].name, name) == 0) return (int32_t)i;
  return -1;
}

// Compares each lookup with its scan over fixed edge cases and over texts derived from the tables
// themselves, so words a test has added are covered too.
void expect_lookups_linear(CN* cn) {
  std::vector<std::string> texts = {"", " ", "G", "GO", "GOTO", "GOTO/1,2,3", " GOTO/1", "ENDIF",
                                    "ELSEIF(", "END", "ENDLOOP", "OP=", "OP", "XYZ", "goto",
                                    "VALUE12", "CYCLNDR/1", "TOOLONGNAMEXX/1"};
  for (const MAJOR& m : cn->majors) {
    std::string n = m.name;
    texts.push_back(n);
    texts.push_back(n + "/1,2");
    // Near misses: GOTO yields "GO" and "GOTOZ". The second still has GOTO as a prefix but must
    // not be found as an exact name unless such a word exists.
    texts.push_back(n.substr(0, n.size() / 2));
    texts.push_back(n + "Z");
  }
  for (const MINOR& m : cn->minors) texts.push_back(m.name);
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    EXPECT_EQ(gram_find_major_prefix(cn, t.c_str()), linear_prefix(cn, t.c_str()));
    EXPECT_EQ(gram_major_flags_prefix(cn, t.c_str()), linear_flags_prefix(cn, t.c_str()));
    EXPECT_EQ(gram_major_index(cn, t.c_str()), linear_major(cn, t.c_str()));
    EXPECT_EQ(gram_minor_index(cn, t.c_str()), linear_minor(cn, t.c_str()));
  }
  // Expecting entry i back for its own code holds only while codes are unique within a table;
  // names may repeat, codes may not.
  for (size_t i = 0; i < cn->majors.size(); i++) {
    EXPECT_EQ(gram_major_index_code(cn, cn->majors[i].code), (int32_t)i);
    EXPECT_EQ(gram_find_major_code(cn, cn->majors[i].code), &cn->majors[i]);
  }
  for (size_t i = 0; i < cn->minors.size(); i++)
    EXPECT_EQ(gram_find_minor_code(cn, cn->minors[i].code), &cn->minors[i]);
}

// The parameter is the CLTYPE of the one simulation. It decides which relations and flags CIRCLE
// gets, while the other words checked here are the same for both values.
class GramFixture : public ::testing::TestWithParam<const char*> {};

TEST_P(GramFixture, LoadsWordsRelationsAndSizes) {
  // The TestTmpDir object is a temporary that dies at the end of this statement, so the trace goes
  // beside its path and not inside it. That is also why the test removes the file itself.
  std::string trace = TestTmpDir().path + "-trace";
  dbg_open(trace.c_str());
  auto cn = load(kFixture, GetParam());
  dbg_open(nullptr);
  bool ug = std::strcmp(GetParam(), "UG") == 0;

  EXPECT_EQ(cn->majors.size(), 137u);  // 136 built-in + TESTIF
  EXPECT_EQ(cn->minors.size(), 89u);   // 88 built-in + FAST
  MAJOR* t = gram_find_major(cn.get(), "TESTIF");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->code, 20001);
  EXPECT_EQ(t->flags, 0x14u);
  EXPECT_EQ(rels(t), "VALUE 6,FAST 0");
  EXPECT_EQ(gram_find_minor(cn.get(), "FAST")->code, 901);
  MAJOR* f = gram_find_major(cn.get(), "FEDRAT");
  EXPECT_EQ(f->flags, 0x15u);
  EXPECT_EQ(rels(f), "IPM 1");
  EXPECT_EQ(rels(gram_find_major(cn.get(), "GOTO")), "VALUE 9");
  EXPECT_EQ(gram_find_major(cn.get(), "PARTNO")->flags, 0x800u);
  MAJOR* c = gram_find_major(cn.get(), "CIRCLE");
  EXPECT_EQ(c->flags, ug ? 0x31u : 0x11u);
  EXPECT_EQ(rels(c), ug ? "VALUE 11" : "VALUE 4,CENTER 3,POINT 0,RADIUS 1");

  int32_t m = 0, v = 0;
  gram_max_sizes(cn.get(), &m, &v);
  EXPECT_EQ(m, 8);
  EXPECT_EQ(v, 16);
  // After loading, the action arrays must have room for at least the sizes gram_max_sizes has just
  // reported: 8 slots, and for action_pile 16 values as well.
  for (const ACTION& a : action_pile) {
    EXPECT_GE(a.slot_capacity, 8);
    EXPECT_GE(a.value_capacity, 16);
  }
  for (const ACTION& a : action_sauvees) EXPECT_GE(a.slot_capacity, 8);

  // GOTO/VALUE,ON: ON is no value minor, noted on the trace only.
  std::string log = test_read_file(trace);
  std::remove(trace.c_str());
  EXPECT_NE(log.find(" ERROR grammar VALUE : GOTO/VALUE,ON"), std::string::npos) << log;
  expect_lookups_linear(cn.get());
}

INSTANTIATE_TEST_SUITE_P(ClTypes, GramFixture, ::testing::Values("", "UG"));

TEST(Gram, LinesOfAnyLengthAreReadWhole) {
  TestTmpDir d;
  std::string pad(120, ' ');
  std::string values;
  // Each plain VALUE adds 1 to the maximum of the minor before it. Twenty copies therefore give
  // "SLOW 20", on a line of 10 + 120 = 130 characters.
  for (int i = 0; i < 20; i++) values += ",VALUE";
  write_root(d, "LONGW 20002" + pad + "rest of the line ignored\n", "SLOW 902" + pad + "x\n",
             "* " + std::string(150, '-') + " VALUE/VALUE\n"
             "LONGW/SLOW" + values + "\n");
  auto cn = load(d.path, "");
  MAJOR* m = gram_find_major(cn.get(), "LONGW");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(rels(m), "SLOW 20");
  EXPECT_EQ(gram_find_minor(cn.get(), "SLOW")->code, 902);
  EXPECT_EQ(rels(gram_find_major(cn.get(), "VALUE")), "VALUE 1");
}

TEST(Gram, ExplicitRelationFileAndReload) {
  TestTmpDir d;
  write_root(d, "", "", "");
  // An explicit relation file is taken as it is, not below the root.
  std::string rel = kFixture + "/grammar";
  use_environment(d.path, "");
  auto cn = std::make_unique<CN>();
  gram_load_major(cn.get());
  ASSERT_TRUE(test_write_file(d / "minor", "FAST 901\n"));
  gram_load_minor(cn.get());
  ASSERT_TRUE(test_write_file(d / "major", "TESTIF 20001\n"));
  gram_load_major(cn.get());  // empties the table first
  // The first load saw an empty major file and left the 136 built-in words. The second has to
  // start from nothing: 136 + TESTIF is 137, where appending would repeat words or fail on them.
  // The minors loaded in between are kept, since FAST still resolves below.
  EXPECT_EQ(cn->majors.size(), 137u);
  gram_load_relations(cn.get(), rel.c_str());
  EXPECT_EQ(rels(gram_find_major(cn.get(), "TESTIF")), "VALUE 6,FAST 0");
  expect_lookups_linear(cn.get());
}

TEST(Gram, RelationLinesAndRepeats) {
  TestTmpDir d;
  write_root(d, "GOTO 9003\nAA 20010\n", "BB 903\n",
             "AA/VALUE3\n"
             "AA/BB,VALUE12\n"
             "AA/BB,VALUE\n"      // same minor: the larger maximum stays
             "AA/POINT\nAA/POINT\n"  // geometry minors repeat
             "GOTO/VALUE,VALUE3\n"
             "AA/STRING\n"
             "AA/BB,NOSUCH,VALUE6\n");  // reading stops at a word that is no minor
  auto cn = load(d.path, "");
  MAJOR* g = gram_find_major(cn.get(), "GOTO");
  EXPECT_EQ(g->flags, 0x35u);  // the major file's GOTO changed nothing
  // The line GOTO/VALUE,VALUE3 offers fewer values than the built-in 9, so the maximum stays.
  EXPECT_EQ(rels(g), "VALUE 9");
  MAJOR* a = gram_find_major(cn.get(), "AA");
  EXPECT_EQ(a->flags, 0x4u | 0x10u | 0x2u);
  // VALUE3 with no minor before it is stored under VALUE with a maximum of 3. BB keeps the 12 of
  // its first line although a later one offers only 1, and POINT appears once per line.
  EXPECT_EQ(rels(a), "VALUE 3,BB 12,POINT 0,POINT 0,STRING 0");
}

TEST(Gram, AddRules) {
  auto cn = builtin();
  CN* c = cn.get();
  MAJOR* goto_word = gram_find_major(c, "GOTO");
  // Adding a code and name that already exist returns the existing entry, and the new flags 0x80
  // are dropped.
  EXPECT_EQ(gram_add_major(c, 9003, "GOTO", 0x80), goto_word);
  EXPECT_EQ(goto_word->flags, 0x35u);  // not merged
  // A name may occur twice with different codes: by-name lookups find the first.
  gram_add_major(c, 20000, "GOTO", 0x4);
  EXPECT_EQ(gram_find_major(c, "GOTO"), goto_word);
  EXPECT_EQ(gram_major_index_code(c, 20000), (int32_t)c->majors.size() - 1);
  gram_add_minor(c, 6013, "VALUE");
  gram_add_minor(c, 904, "VALUE");
  EXPECT_EQ(gram_find_minor(c, "VALUE")->code, 6013);

  // Code 20000 is the second GOTO, the last entry of the table, hence back() below. After ON and
  // IGNORE the flags must equal GRAM_F_IGNORE exactly, not merely contain it.
  gram_add_relation(c, 20000, MINOR_ON, 2);
  gram_add_relation(c, 20000, MINOR_IGNORE, 0);
  EXPECT_EQ(c->majors.back().flags, GRAM_F_IGNORE);
  EXPECT_EQ(c->majors.back().relations.size(), 1u);

  const int32_t expect[][2] = {{6013, 1}, {6014, 3}, {6015, 6}, {6016, 12}, {7001, 0}, {2, 0}, {0, 0}};
  for (auto& e : expect) EXPECT_EQ(gram_value_count(e[0]), e[1]) << e[0];
  EXPECT_TRUE(gram_minor_is_geometry(MINOR_STRING));
  EXPECT_TRUE(gram_minor_is_geometry(MINOR_IGNORE));
  EXPECT_FALSE(gram_minor_is_geometry(MINOR_VALUE));

  EXPECT_STREQ(gram_major_name(c, 0), "INIT");
  // An index below zero or past the table gives an empty string and not null.
  EXPECT_STREQ(gram_major_name(c, -1), "");
  EXPECT_STREQ(gram_major_name(c, 100000), "");
  EXPECT_STREQ(gram_minor_name(c, 0), "VALUE");
  EXPECT_STREQ(gram_minor_name(c, 100000), "");
  // This name has 12 characters and would need 13 with its terminator, so it cannot be a table
  // word.
  EXPECT_EQ(gram_find_major(c, "TOOLONGNAMEX"), nullptr);
}

TEST(Gram, PrefixLookups) {
  auto cn = builtin();
  CN* c = cn.get();
  // Appended after the built-in GOTO, so both names match "GOTO/1,2,3". The prefix lookup has to
  // prefer the 4 characters of GOTO over the 2 of GO.
  gram_add_major(c, 20001, "GO", 0x4);
  EXPECT_EQ(gram_find_major_prefix(c, "GOTO/1,2,3"), gram_major_index(c, "GOTO"));
  EXPECT_EQ(gram_find_major_prefix(c, "GO/1"), gram_major_index(c, "GO"));
  EXPECT_EQ(gram_find_major_prefix(c, "ENDIF"), gram_major_index(c, "ENDIF"));
  EXPECT_EQ(gram_find_major_prefix(c, "ELSEIF(A>1)"), gram_major_index(c, "ELSEIF"));
  EXPECT_EQ(gram_find_major_prefix(c, " GOTO/1"), -1);  // not trimmed
  EXPECT_EQ(gram_find_major_prefix(c, "QQQ"), -1);
  // The first word in table order wins: GOTO is built-in, GO came later.
  EXPECT_EQ(gram_major_flags_prefix(c, "  GOTO/1,2,3"), 0x35u);
  EXPECT_EQ(gram_major_flags_prefix(c, "QQQ"), 0u);
  gram_add_major(c, 20002, "", 0x4000);  // an empty name prefixes every text
  // The empty name matches with length 0 and so is the result only when nothing longer fits: "QQQ"
  // now finds it, while "GOTO" still finds its own word.
  EXPECT_EQ(gram_find_major_prefix(c, "QQQ"), (int32_t)c->majors.size() - 1);
  EXPECT_EQ(gram_find_major_prefix(c, "GOTO"), gram_major_index(c, "GOTO"));
  expect_lookups_linear(c);
}

TEST(Gram, KeysPackTheFirstTwelveCharacters) {
  // A character a byte from the low end of lo, then hi; zero after the text.
  const std::string full = "ABCDEFGHIJKLMN\xe9";
  // Taking suffixes puts the byte 0xE9 at the end of each non-empty text, so for lengths 1 to 12
  // it lands on each key byte in turn. Packed as a signed char it would fill the bytes above it
  // with ones.
  for (size_t n = 0; n <= full.size(); n++) {
    std::string t = full.substr(full.size() - n);
    SCOPED_TRACE(n);
    uint64_t lo = 0, hi = 0;
    // Character i goes to byte i % 8 of lo or hi. For n = 9 the text is "GHIJKLMN" plus 0xE9: the
    // letters fill lo, and hi becomes 0xE9.
    for (size_t i = 0; i < t.size() && i < 12; i++)
      (i < 8 ? lo : hi) |= (uint64_t)(unsigned char)t[i] << (8 * (i % 8));
    // Both keys pack the same bytes and differ in the length only. A text is clipped to 12
    // characters, while a name of 12 or more gets -1; 11 is the longest name that fits.
    GRAM_KEY text = gram_text_key(t.c_str()), name = gram_key(t.c_str());
    EXPECT_EQ(text.lo, lo);
    EXPECT_EQ(text.hi, hi);
    EXPECT_EQ(text.len, (int32_t)std::min<size_t>(t.size(), 12));
    EXPECT_EQ(name.lo, lo);
    EXPECT_EQ(name.hi, hi);
    EXPECT_EQ(name.len, t.size() < 12 ? (int32_t)t.size() : -1);  // no room for the terminator
  }
  // Null gives the same -1 as a name that is too long, so one check of the length covers both.
  EXPECT_EQ(gram_key(nullptr).len, -1);
}

TEST(Gram, IndexFollowsTableChanges) {
  auto cn = builtin();
  // Crossing the growth steps moves the table; results stay those of a scan.
  for (int i = 0; i < 250; i++) {
    // Each word is looked up right after it is added, so an index that has not taken in the latest
    // entry fails at once.
    std::string n = "W" + std::to_string(i);
    gram_add_major(cn.get(), 30000 + i, n.c_str(), 0x4);
    gram_add_minor(cn.get(), 40000 + i, n.c_str());
    ASSERT_EQ(gram_major_index(cn.get(), n.c_str()), (int32_t)cn->majors.size() - 1);
    // Compares addresses, so a pointer into the table's old storage would fail here even if the
    // entry it shows had the right name.
    ASSERT_EQ(gram_find_minor(cn.get(), n.c_str()), &cn->minors.back());
  }
  expect_lookups_linear(cn.get());
  // A new machine at the same place with other words must not see the old index.
  for (int round = 0; round < 3; round++) {
    // The new CN is made before the assignment frees the old one, so the address of the 250-word
    // machine can come back from round 1 on. Round 1 also changes cl_type, which varies the
    // vocabulary.
    cn = builtin(round == 1 ? 8 : 3);
    gram_add_major(cn.get(), 50000 + round, ("R" + std::to_string(round)).c_str(), 0x4);
    EXPECT_EQ(gram_find_major(cn.get(), "W0"), nullptr);
    EXPECT_EQ(gram_find_minor(cn.get(), "W0"), nullptr);
    expect_lookups_linear(cn.get());
  }
}

TEST(Gram, RelationsSurviveMinorTableGrowth) {
  auto cn = builtin();
  gram_add_minor(cn.get(), 905, "KEEPME");
  gram_add_relation(cn.get(), MAJOR_SPINDL, 905, 2);
  // Kept to prove below that the table really moved; without a move the checks on the relation
  // would show nothing.
  const MINOR* before = cn->minors.data();
  for (int i = 0; i < 200; i++)
    gram_add_minor(cn.get(), 41000 + i, ("M" + std::to_string(i)).c_str());
  ASSERT_NE(cn->minors.data(), before);
  // The relation just added is the last one of SPINDL. Its name must still read correctly, and its
  // index must still lead to code 905 in the moved table.
  const RELATION& r = gram_find_major(cn.get(), "SPINDL")->relations.back();
  EXPECT_STREQ(r.minor_name, "KEEPME");
  EXPECT_EQ(cn->minors[r.minor_index].code, 905);
}

TEST(Gram, CurrentMachineCodeAt) {
  CN* m = mach_cn_append(nullptr);
  vocab_add_majors(m, 3);
  // gram_major_code_at takes no machine and works on the current one, so the machine just appended
  // has to be selected first.
  mach_cn_cur = mach_cn_count() - 1;
  EXPECT_EQ(gram_major_code_at(0), MAJOR_INIT);
  EXPECT_EQ(gram_major_code_at(2), MAJOR_GOTO);
  EXPECT_EQ(gram_major_code_at(-1), 0);
  EXPECT_EQ(gram_major_code_at(100000), 0);
  // The machine list is global; freeing it keeps this machine out of later tests.
  mach_cn_free_all();
}

// Fatal cases end the process with their box text and exit code.
struct FatalCase {
  // Becomes part of the test name, so it must be unique and made of letters, digits and
  // underscores.
  const char* what;
  // Null leaves the file out of the root, while an empty string writes an empty file, which loads
  // without error. The case no_minor needs that empty major file to get as far as the minors.
  const char* major;
  const char* minor;
  const char* grammar;  // null: no relation file
  int code;
  // A regular expression searched in what the child process writes to stderr; ".*" covers the path
  // of the temporary directory.
  const char* text;
};

class GramFatal : public ::testing::TestWithParam<FatalCase> {};

TEST_P(GramFatal, EndsTheProgram) {
  // In this style the child starts the test program afresh and runs the test from its beginning,
  // so it writes its own set of files before it reaches load.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const FatalCase& f = GetParam();
  TestTmpDir d;
  if (f.major) {
    ASSERT_TRUE(test_write_file(d / "major", f.major));
  }
  if (f.minor) {
    ASSERT_TRUE(test_write_file(d / "minor", f.minor));
  }
  if (f.grammar) {
    ASSERT_TRUE(test_write_file(d / "grammar", f.grammar));
  }
  // Loading stops at the first bad file, so a case aimed at a later file needs acceptable earlier
  // ones.
  EXPECT_EXIT(load(d.path, ""), ::testing::ExitedWithCode(f.code), f.text);
}

// An empty file is accepted but a blank line is a format error. GOTOX 9003 is fatal because the
// code belongs to another name, whereas GOTO 9003, which repeats both, is accepted in
// RelationLinesAndRepeats. The 12-letter names are one character longer than the longest allowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, GramFatal,
    ::testing::Values(
        FatalCase{"no_major", nullptr, "", "", 1, "ERROR the file doesn't exist : .*major"},
        FatalCase{"no_minor", "", nullptr, "", 1, "ERROR the file doesn't exist : .*minor"},
        FatalCase{"no_grammar", "", "", nullptr, 1, "ERROR the file doesn't exist : .*grammar"},
        FatalCase{"blank_major", "AA 20001\n\n", "", "", 1, "ERROR MAJOR file format : .*major"},
        FatalCase{"blank_minor", "", "\n", "", 1, "ERROR MINOR file format : .*minor"},
        FatalCase{"digit_name", "1AA 20001\n", "", "", 1, "ERROR MAJOR file format"},
        FatalCase{"letter_code", "AA 20x1\n", "", "", 1, "ERROR MAJOR file format"},
        FatalCase{"no_number", "AA -\n", "", "", 1, "ERROR MAJOR file format"},
        FatalCase{"tab_separator", "AA\t20001\n", "", "", 1, "ERROR MAJOR file format"},
        FatalCase{"long_major", "ABCDEFGHIJKL 20001\n", "", "", 1, "ERROR MAJOR file format"},
        FatalCase{"long_minor", "", "ABCDEFGHIJKL 901\n", "", 1, "ERROR MINOR file format"},
        FatalCase{"major_exists", "GOTOX 9003\n", "", "", 1, "ERROR this major exists : 9003"},
        FatalCase{"minor_exists", "", "FOO 6013\n", "", 1, "ERROR this minor exists : 6013"},
        FatalCase{"unknown_major", "", "", "FOO/VALUE\n", 1, "ERROR MAJOR grammar : FOO/VALUE"},
        FatalCase{"unknown_minor", "", "", "GOTO/BAR\n", 1, "ERROR MINOR grammar : GOTO/BAR"},
        FatalCase{"no_minor_given", "", "", "GOTO/\n", 1, "ERROR MINOR grammar : GOTO/"}),
    [](const ::testing::TestParamInfo<FatalCase>& i) { return std::string(i.param.what); });

TEST(GramDeath, UndefinedCodesInRelations) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The temporary from builtin() lives until the end of the full expression, so the CN is still
  // there during the call.
  EXPECT_EXIT(gram_add_relation(builtin().get(), MAJOR_GOTO, 999, 1),
              ::testing::ExitedWithCode(1), "grammar ERROR undefined MINOR");
  // The minor is valid here, so the unknown major code alone must end the process.
  EXPECT_EXIT(gram_add_relation(builtin().get(), 99999, MINOR_VALUE, 1),
              ::testing::ExitedWithCode(1), "grammar ERROR undefined MAJOR");
}

}  // namespace
