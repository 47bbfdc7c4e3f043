/*
 * Tests the named functions an expression can call, with numeric, string, vector and matrix
 * results. The numeric and string tables go through expr_eval and expr_string_to, so finding the
 * name, reading the arguments and computing the result are checked together with the message keys,
 * while vector and matrix functions are called directly with an output array. Some functions read
 * state outside the text, such as the environment, saved action slots, an open file or the current
 * machine, and their tests set that state up before evaluating.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "kernel/lang/action.h"
#include "kernel/expr/expr_eval.h"
#include "kernel/expr/expr_func.h"
#include "kernel/machine/mach.h"
#include "kernel/motion/majeur.h"
#include "kernel/post/post_format.h"
#include "tests/kernel/test_expr_eval_sink.h"
#include "tests/support/tmpdir.h"

namespace {

uint32_t bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

class ExprFunc : public ::testing::Test {
 protected:
  ExprTestTable t;
  // COS is also made a variable, so a bare COS must read 7 while COS(60) calls the function. Q - P
  // is (3, 4, 0), of length 5, and P2 has two elements, too few for a vector.
  void SetUp() override {
    t.value("P", {1.0f, 2.0f, 2.0f});
    t.value("Q", {4.0f, 6.0f, 2.0f});
    t.value("P2", {1.0f, 2.0f});
    t.value("M1", {1, 2, 3, 4, 5, 6, 7, 8, 9});
    t.value("M2", {1, 0, 0, 0, 1, 0, 0, 0, 2});
    t.value("A", {3.0f});
    t.value("COS", {7.0f});
    t.string("S", "HELLO");
  }
};

struct NumCase {
  const char* text;
  float expected;
  const char* keys;
};

// Angles are in degrees. MODULO drops the fractions of its arguments first, so MODULO(7.9, 3) is 7
// % 3 = 1 and a divisor of 0.5 becomes 0 and reports 5.41. The row with -2147483648 and -1 covers
// a division whose quotient does not fit an int. STRCMP has the opposite sign to the C function,
// giving 1 for A before B. STRSTR counts from 1, leaving 0 for not found or an empty search text.
TEST_F(ExprFunc, NumericTable) {
  const NumCase cases[] = {
      {"COS(60)", 0.5f, ""},
      {"SIN(30)", 0.5f, ""},
      {"TAN(45)", 1.0f, ""},
      {"COS (60) + 1", 1.5f, ""},
      {"ATAN(1, 1)", 45.0f, ""},
      {"ATAN(0, 0)", 0.0f, ""},
      {"ATAN(0.00005, -0.00005)", 0.0f, ""},
      {"ATAN(1, 0)", 90.0f, ""},
      {"ABS(-2.5)", 2.5f, ""},
      {"SQRT(16)", 4.0f, ""},
      {"SQRT(-4)", 2.0f, "9.11"},
      {"AINT(-2.7)", -2.0f, ""},
      {"AINT(2.7)", 2.0f, ""},
      {"MODULO(7.9, 3)", 1.0f, ""},
      {"MODULO(-7, 3)", -1.0f, ""},
      {"MODULO(7, -3)", 1.0f, ""},
      {"MODULO(5, 0.5)", 0.0f, "5.41"},
      {"MODULO(-2147483648, -1)", 0.0f, ""},
      {"STRLEN('ABC')", 3.0f, ""},
      {"STRLEN(S)", 5.0f, ""},
      {"STRLEN('')", 0.0f, ""},
      {"STRCMP('A', 'B')", 1.0f, ""},
      {"STRCMP('B', 'A')", -1.0f, ""},
      {"STRCMP('A', 'A')", 0.0f, ""},
      {"STRCMP('A', 'B'", 1.0f, ""},
      {"STRSTR('ABCABC', 'CA')", 3.0f, ""},
      {"STRSTR('ABC', '')", 0.0f, ""},
      {"STRSTR('ABC', 'X')", 0.0f, ""},
      {"STRVAL('12.5ab')", 12.5f, ""},
      {"STRVAL('  -3e2')", -300.0f, ""},
      {"STRVAL('x')", 0.0f, ""},
      {"COS", 7.0f, ""},
      {"COS + 1", 8.0f, ""},
      {"VECLEN(P)", 3.0f, ""},
      {"VECLEN(P2)", 0.0f, "5.5"},
      {"VECLEN(P[1,2000])", 3.0f, ""},  // a reference names one element
      {"VECLEN(NOPE)", 0.0f, "5.27"},
      {"VECLEN1(P, Q)", 5.0f, ""},
      {"VECLEN1(P, Q[2])", 0.0f, "5.5"},
      {"GETVAR(100000, 1)", 0.0f, "6.15"},
      {"GETVAR(-1, 1)", 0.0f, "6.15"},
      {"MAJOR('GOTO')", 0.0f, ""},
      {"2 * COS(60) + ABS(-1)", 2.0f, ""},
      {"COS(ATAN(1, 1) + 15)", 0.5f, ""},
  };
  for (const NumCase& c : cases) {
    expr_test_messages().clear();
    float v = expr_eval(c.text);
    EXPECT_EQ(bits(v), bits(c.expected)) << c.text << " gave " << v;
    EXPECT_EQ(t.keys(), c.keys) << c.text;
  }
}

TEST_F(ExprFunc, MissingArgumentReadsAName) {
  // ATAN without its second argument is not evaluated: the text is a name.
  expr_eval("ATAN(1) + 2");
  // After the call is refused, the text up to the closing parenthesis, ATAN(1, is read as a name
  // and reports 5.27. The parenthesis left over is no operator and adds 5.26.
  ASSERT_EQ(expr_test_messages().size(), 2u);
  EXPECT_EQ(expr_test_messages()[0], " ERROR the variable does not't exist : ATAN(1");
  EXPECT_EQ(t.keys(), "5.27 5.26");
  expr_test_messages().clear();
  EXPECT_EQ(expr_eval("COS() + 1"), 0.0f);
  EXPECT_EQ(t.keys(), "5.27 5.26");

  int pos = 0;
  float v = -1.0f;
  // A refused function must leave position and result untouched, since the caller reads the same
  // text again as a name; the -1 put in beforehand would show a stray write.
  EXPECT_EQ(expr_numfunc(nullptr, EXPR_FN_ATAN, "ATAN(1)", &pos, &v), 0);
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(v, -1.0f);
  pos = 0;
  EXPECT_EQ(expr_numfunc(nullptr, EXPR_FN_COS, "COS(60) rest", &pos, &v), 1);
  EXPECT_EQ(v, 0.5f);
  EXPECT_EQ(pos, 7);
}

// A name counts as a function when it matches in full, in upper case, with a parenthesis after it,
// blanks allowed in between. The numeric lookup does not know FORMAT, which belongs to the string
// group.
TEST_F(ExprFunc, CodeLookup) {
  EXPECT_EQ(expr_numfunc_code("COS(1)"), EXPR_FN_COS);
  EXPECT_EQ(expr_numfunc_code("VECLEN1 (P, Q)"), EXPR_FN_VECLEN1);
  EXPECT_EQ(expr_numfunc_code("COS"), 0);
  EXPECT_EQ(expr_numfunc_code("cos(1)"), 0);
  EXPECT_EQ(expr_numfunc_code("COSX(1)"), 0);
  EXPECT_EQ(expr_numfunc_code("FORMAT(1,2)"), 0);
  EXPECT_EQ(expr_strfunc_code("FORMAT(1,2)"), EXPR_FN_FORMAT);
  EXPECT_EQ(expr_vecfunc_code("VECADD(P,Q)"), EXPR_FN_VECADD);
  EXPECT_EQ(expr_matfunc_code("MATMAT(A,B)"), EXPR_FN_MATMAT);
  EXPECT_EQ(expr_matfunc_code("PLAN (1,2,3)"), EXPR_FN_PLAN);
  EXPECT_EQ(expr_strfunc_code("'a very long literal that is no function'"), 0);
}

TEST_F(ExprFunc, MacroArguments) {
  ACTION* a = &action_sauvees[0];
  action_alloc_slots(a, 2, 5);
  a->slot_count = 2;
  a->slots[0].minor_name = "VALUE";
  a->slots[0].present = 1;
  a->slots[0].count = 3;
  a->slots[0].values[0] = 10;
  a->slots[0].values[1] = 20;
  a->slots[0].values[2] = 30;
  a->slots[1].minor_name = "FEED";
  a->slots[1].present = 0;
  action_call_written(false);
  EXPECT_EQ(expr_eval("VAL('VALUE', 2)"), 20.0f);
  // Values count from 1, so 4 lies past the three stored and reads 0. A slot that exists but is
  // not marked present, like FEED, also answers 0.
  EXPECT_EQ(expr_eval("VAL('VALUE', 4)"), 0.0f);
  EXPECT_EQ(expr_eval("VAL('FEED', 1)"), 0.0f);
  EXPECT_EQ(expr_eval("NVAL('VALUE')"), 3.0f);
  EXPECT_EQ(expr_eval("ARG('VALUE')"), 1.0f);
  EXPECT_EQ(expr_eval("ARG('FEED')"), 0.0f);
  EXPECT_EQ(expr_eval("ARG('NONE')"), 0.0f);
  EXPECT_EQ(t.keys(), "");
  // action_sauvees outlives the test, so the slot is emptied again for whatever runs next.
  action_free_slots(a);
  a->slot_count = 0;
}

struct StrCase {
  const char* text;
  const char* expected;
  const char* keys;
};

// CHAR(193) gives A because 193 - 128 = 65. STRGET splits at = and ; alike, so field 3 of X=1;Y=2
// is Y, while STRXGET takes its separators from the call and counts the empty field between two of
// them. Reading a line with no file open gives an empty text and no message.
TEST_F(ExprFunc, StringTable) {
  setenv("KORVEL_EXPR_TEST", "valueX", 1);
  unsetenv("KORVEL_EXPR_UNSET");
  const StrCase cases[] = {
      {"CHAR(65)", "A", ""},
      {"CHAR(193)", "A", ""},
      {"CHAR(0)", "", ""},
      {"CHAR", "", "5.27"},
      {"UPPER('abc1')", "ABC1", ""},
      {"LOWER('AbC1')", "abc1", ""},
      {"UPPER()", "", "5.52"},
      {"LOWER()", "", "5.53"},
      {"STRGET('X=1;Y=2', 3)", "Y", ""},
      {"STRGET('X=1;Y=2', 9)", "", ""},
      {"STRGET('X=1')", "", "5.40"},
      {"STRXGET('A;;B', 2, ';')", "", ""},
      {"STRXGET('A;;B', 3, ';')", "B", ""},
      {"STRXGET('A;;B', 3)", "", "5.43"},
      {"GETENV('KORVEL_EXPR_TEST')", "valueX", ""},
      {"GETENV('KORVEL_EXPR_UNSET')", "", ""},
      {"GETENV()", "", "5.37"},
      {"READF()", "", "5.42"},
      {"READN()", "", "5.47"},
      {"READF(2)", "", ""},
      {"READN(1)", "", ""},
      {"FORMAT(-1, 2.5)", "2.5000", ""},
      {"FORMAT(-1)", "", ""},
      {"FORMAT(3, 2.5)", "", ""},
      {"FORMAT(1000000000, 2.5)", "", "6.12"},
      {"'<' + UPPER(LOWER('Ab')) + '>'", "<AB>", ""},
      {"UPPER(S[2,3])", "EL", ""},
  };
  for (const StrCase& c : cases) {
    expr_test_messages().clear();
    std::string out;
    expr_string_to(c.text, out);
    EXPECT_EQ(out, c.expected) << c.text;
    EXPECT_EQ(t.keys(), c.keys) << c.text;
  }
}

TEST_F(ExprFunc, ReadfReadsTheOpenFile) {
  TestTmpDir dir;
  std::string path = dir / "in.txt";
  ASSERT_TRUE(test_write_file(path, "first\nsecond line\r\nthird\n"));
  majeur_openr(path.c_str());
  std::string out;
  expr_string_to("'<' + READF(2) + '>'", out);
  // Lines count from 1. The surrounding < and > would expose a carriage return left over from the
  // line end.
  EXPECT_EQ(out, "<second line>");
  expr_string_to("READF(3)", out);
  EXPECT_EQ(out, "third");
  majeur_closer();
  expr_string_to("READF(1)", out);
  EXPECT_EQ(out, "");
  EXPECT_EQ(t.keys(), "");
}

TEST_F(ExprFunc, LongResultsAreCut) {
  std::string big(5000, 'x');
  setenv("KORVEL_EXPR_BIG", big.c_str(), 1);
  std::string out;
  expr_string_to("GETENV('KORVEL_EXPR_BIG')", out);
  // Results are held to 1023 characters, which with the terminator fill the 1024 bytes that
  // expr_field is given below.
  EXPECT_EQ(out.size(), 1023u);
  std::string lit = "UPPER('" + big + "')";
  expr_string_to(lit.c_str(), out);
  EXPECT_EQ(out, std::string(1023, 'X'));
  char field[1024];
  expr_field(big.c_str(), 1, ",", field);
  EXPECT_EQ(std::strlen(field), 1023u);
}

// With the set of four separators a run counts as one, so field 2 of A;;B is B; with a single
// separator each one counts, so field 2 is empty and B is field 3. Line breaks are dropped and
// blanks around a field trimmed. Field 0 or one past the end is empty.
TEST_F(ExprFunc, Fields) {
  char out[1024];
  const struct { const char* text; int n; const char* seps; const char* expected; } cases[] = {
      {"A = B", 1, " =;,", "A"},   {"A = B", 2, " =;,", "B"},  {"A;;B", 2, " =;,", "B"},
      {"A;;B", 2, ";", ""},        {"A;;B", 3, ";", "B"},      {"A  B", 2, " ", ""},
      {"A  B", 3, " ", "B"},       {"A; b  ;C", 2, ";", "b"},  {"x\r\ny;z", 1, ";", "xy"},
      {"abc", 0, ",", ""},         {"abc", 2, ",", ""},        {"", 1, ",", ""},
  };
  for (const auto& c : cases) {
    expr_field(c.text, c.n, c.seps, out);
    EXPECT_STREQ(out, c.expected) << c.text << " field " << c.n << " seps '" << c.seps << "'";
  }
}

TEST_F(ExprFunc, VectorFunctions) {
  float v[3] = {9, 9, 9};
  EXPECT_EQ(expr_vecfunc(nullptr, "VEC(1, 2, 3)", v), EXPR_FN_VEC);
  EXPECT_EQ(v[0], 1.0f);
  EXPECT_EQ(v[2], 3.0f);
  EXPECT_EQ(expr_vecfunc(nullptr, " VECADD(P, Q)", v), EXPR_FN_VECADD);
  EXPECT_EQ(v[0], 5.0f);
  EXPECT_EQ(v[1], 8.0f);
  EXPECT_EQ(v[2], 4.0f);
  expr_vecfunc(nullptr, "VECDIF(P, Q)", v);
  EXPECT_EQ(v[0], -3.0f);
  EXPECT_EQ(v[1], -4.0f);
  EXPECT_EQ(v[2], 0.0f);
  // VECLIN(P, 2, Q) is P + 2 * Q, here (1 + 8, 2 + 12, 2 + 4) = (9, 14, 6).
  expr_vecfunc(nullptr, "VECLIN(P, 2, Q)", v);
  EXPECT_EQ(v[0], 9.0f);
  EXPECT_EQ(v[1], 14.0f);
  EXPECT_EQ(v[2], 6.0f);
  EXPECT_EQ(t.keys(), "");

  const struct { const char* text; const char* keys; } bad[] = {
      {"VECADD(P)", "5.51"},      {"VEC(1, 2)", "5.28"},        {"VECLIN(P, 2)", "5.28"},
      {"VECADD(P, P2)", "5.5"},   {"VECADD(P, NOPE)", "5.27"},  {"VECADD(P, Q[2])", "5.5"},
      {"XYZM(1, 2)", "5.28"},     {"PTS(1, 2, 3)", ""},
  };
  for (const auto& b : bad) {
    expr_test_messages().clear();
    // Starting from 9 shows that a failed call really clears the result instead of leaving old
    // numbers in it.
    v[0] = v[1] = v[2] = 9;
    expr_vecfunc(nullptr, b.text, v);
    EXPECT_EQ(v[0], 0.0f) << b.text;
    EXPECT_EQ(v[1], 0.0f) << b.text;
    EXPECT_EQ(v[2], 0.0f) << b.text;
    EXPECT_EQ(t.keys(), b.keys) << b.text;
  }
  expr_test_messages().clear();
  expr_vecfunc(nullptr, "VECADD(P)", v);
  EXPECT_EQ(expr_test_messages()[0], "ERROR this fonction needs 2 arguments : VECADD");
  EXPECT_EQ(expr_vecfunc(nullptr, "VECTOR(1,2,3)", v), 0);
}

TEST_F(ExprFunc, MatrixFunctions) {
  float m[9];
  EXPECT_EQ(expr_matfunc(nullptr, "MATMAT(M1, M2)", m), EXPR_FN_MATMAT);
  // M2 is the identity with a 2 in its last place, so the product is M1 with its third column
  // doubled. This fixes both the order of the factors and the storage row by row.
  const float want[9] = {1, 2, 6, 4, 5, 12, 7, 8, 18};
  for (int i = 0; i < 9; i++) EXPECT_EQ(m[i], want[i]) << i;
  EXPECT_EQ(t.keys(), "");
  const struct { const char* text; const char* keys; } bad[] = {
      {"MATMAT(M1)", "5.51"}, {"MATMAT(M1, P)", "5.5"}, {"MATMAT(M1[2], M2)", "5.5"},
      {"PLAN(1, 2)", "5.28"},
  };
  for (const auto& b : bad) {
    expr_test_messages().clear();
    for (float& x : m) x = 9;
    expr_matfunc(nullptr, b.text, m);
    for (int i = 0; i < 9; i++) EXPECT_EQ(m[i], 0.0f) << b.text;
    EXPECT_EQ(t.keys(), b.keys) << b.text;
  }
}

TEST_F(ExprFunc, FormatOfTheCurrentMachine) {
  mach_cn_tab.emplace_back(new CN());
  int saved = mach_cn_cur;
  mach_cn_cur = static_cast<int>(mach_cn_tab.size()) - 1;
  CN* cn = mach_cn_current();
  ASSERT_NE(cn, nullptr);
  FORMAT* f = post_format_get(cn, 1);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(post_format_count(cn), 5);
  post_format_define(f, 0, 0, 1, 1, 0, 3);
  t.value("X", {12.5f, -0.0004f});
  std::string out;
  // X[2] * 2 is -0.0008, which rounds to -0.001 at three decimals, while 12.5 is written without
  // trailing zeros. Format 2 is in the table but not defined, so it adds nothing.
  expr_string_to("'X' + FORMAT(1, X) + ' Y' + FORMAT(1, X[2] * 2) + FORMAT(2, 1)", out);
  EXPECT_EQ(out, "X12.5 Y-0.001");
  // A format past the table stays undefined and does not grow the table.
  expr_string_to("FORMAT(500, 1)", out);
  EXPECT_EQ(out, "");
  EXPECT_EQ(post_format_count(cn), 5);
  EXPECT_EQ(t.keys(), "");
  // The added machine goes away and the old index comes back, or later tests would see an index
  // past the end of the table.
  mach_cn_tab.pop_back();
  mach_cn_cur = saved;
}

}  // namespace
