/*
 * Checks what the expression evaluator answers for numbers, strings, conditions and argument
 * lists, and what its small readers consume. The fixture fills a table of variables before a test,
 * the test hands over a text, and the result is compared along with the keys of the messages
 * raised. Messages gather in one shared list, so a test that runs several texts clears it in
 * between, or the keys of one text would be counted under the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/expr/expr_eval.h"
#include "tests/kernel/test_expr_eval_sink.h"

namespace {

// Comparing bit patterns tells -0.0 from 0.0 and allows no rounding slack, which comparing the
// floats themselves would not do.
uint32_t bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

struct NumCase {
  const char* text;
  float expected;
  const char* keys;
};

class ExprEval : public ::testing::Test {
 protected:
  ExprTestTable t;
  void SetUp() override {
    t.common();
    var_add(&t.tab, VAR_UNTYPED, "U", nullptr);
  }
};

// Comparisons bind like + and run from left to right, so 2 = 2 + 1 is (2 = 2) + 1 = 2. Blanks
// matter: A>2 is taken for one unknown name and reports 5.27, while A > 2 compares. Equality has a
// tolerance, so 3 equals 3.00005 but not 3.0002. A divisor close to zero becomes 0.0001, which
// gives 50000 for 5 / 0 together with 5.41.
TEST_F(ExprEval, NumericTable) {
  const NumCase cases[] = {
      {"10-4", 6.0f, ""},
      {"-4", -4.0f, ""},
      {"1+2*3", 7.0f, ""},
      {"2*3+1 = 7", 1.0f, ""},
      {"1 + 2 = 3", 1.0f, ""},
      {"2 = 2 + 1", 2.0f, ""},
      {"A>2", 0.0f, "5.27"},
      {"A > 2", 1.0f, ""},
      {"3 = 3.00005", 1.0f, ""},
      {"3 = 3.0002", 0.0f, ""},
      {"1 > 0.99995", 0.0f, ""},
      {"1 >= 0.99995", 1.0f, ""},
      {"1 < 1.00005", 0.0f, ""},
      {"1 <= 1.00005", 1.0f, ""},
      {"2 # 2.00005", 0.0f, ""},
      {"2 # 2.0002", 1.0f, ""},
      {"0.00005 & 1", 0.0f, ""},
      {"0.00005 | 1", 1.0f, ""},
      {"2 .GT. 1 .AND. 1", 1.0f, ""},
      {"1 .EQ. 2 .OR. 0", 0.0f, ""},
      {"2 .NE. 3", 1.0f, ""},
      {"2 .LE. 2", 1.0f, ""},
      {"2 .LT. 2", 0.0f, ""},
      {"2 .GE. 2", 1.0f, ""},
      {"5 / 0", 5.0f / 0.0001f, "5.41"},
      {"5 / -0.00001", 5.0f / 0.0001f, "5.41"},
      {"(1 + 2", 0.0f, "5.29"},
      {"(1 + 2) * 3", 9.0f, ""},
      {"((2))", 2.0f, ""},
      {"() + 1", 1.0f, ""},
      {"A * 2 + B / 3 > C", 1.0f, ""},
      {"A * 2 + B / 3", 8.0f, ""},
      {"B[2] + B[3]", 15.0f, ""},
      {"B [3]", 8.0f, ""},
      {"B[A]", 8.0f, ""},
      {"B[3,2]", 8.0f, ""},       // a number reads its first index only
      {"B[1,2000]", 6.0f, ""},
      {"B[1,2,3]", 6.0f, "5.13"},
      {"U[3]", 0.0f, ""},
      {"NOPE + 1", 1.0f, "5.27"},
      {"1 ? 2", 1.0f, "5.26"},
      {"1 ) 2", 1.0f, "5.26"},
      {"0.1", 0.1f, ""},
      {"123.456", 123.456f, ""},
      {"1.2.3", 1.2f, ""},
      {".5", 0.5f, ""},
      {".", 0.0f, ""},
      {"16777217", 16777216.0f, ""},
      {"3.14159265358979", 3.14159265358979f, ""},
      {"0.000000000001", 1e-12f, ""},
      {"-A", -3.0f, ""},
      {"2*-A", -6.0f, ""},
      {"-(1+2)", -3.0f, ""},
      {"  7  ", 7.0f, ""},
      {"", 0.0f, ""},
  };
  for (const NumCase& c : cases) {
    expr_test_messages().clear();
    float v = expr_eval(c.text);
    EXPECT_EQ(bits(v), bits(c.expected)) << c.text << " gave " << v;
    EXPECT_EQ(t.keys(), c.keys) << c.text;
  }
}

TEST_F(ExprEval, NumbersReadAsDecimalFloats) {
  // Every text of digits and points reads as the correctly rounded float of
  // its decimal prefix up to a second point.
  uint32_t seed = 12345;
  // The comma operator advances the seed first, wrapping at 32 bits, and then yields bits 16 to 30
  // of it. The fixed start value makes a failing text repeatable.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  for (int k = 0; k < 20000; k++) {
    std::string text;
    int len = 1 + static_cast<int>(next() % 14);
    for (int i = 0; i < len; i++) text += (next() % 8 == 0) ? '.' : static_cast<char>('0' + next() % 10);
    std::string prefix = text;
    size_t first = prefix.find('.');
    if (first != std::string::npos) {
      size_t second = prefix.find('.', first + 1);
      if (second != std::string::npos) prefix.resize(second);
    }
    bool has_digit = prefix.find_first_of("0123456789") != std::string::npos;
    float want = has_digit ? std::strtof(prefix.c_str(), nullptr) : 0.0f;
    ASSERT_EQ(bits(expr_eval(text.c_str())), bits(want)) << text;
    // The minus survives on a zero, so -0 must give the bits of -0.0, yet points without a digit
    // are no number and must give plain 0.0.
    ASSERT_EQ(bits(expr_eval(("-" + text).c_str())), bits(has_digit ? -want : 0.0f)) << text;
  }
  EXPECT_EQ(t.keys(), "");
}

TEST_F(ExprEval, UntypedNameBecomesValue) {
  EXPECT_EQ(expr_eval("U[3]"), 0.0f);
  VARIABLE* u = var_lookup(&t.tab, "U", nullptr, nullptr);
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->kind, VAR_VALUE);
  // Reading element 3 leaves a block of 4 elements, one more than was asked for.
  EXPECT_EQ(static_cast<VARVALUE*>(u->value)->count, 4);
}

TEST_F(ExprEval, MessagesCarryTheirText) {
  expr_eval("NOPE + 1");
  ASSERT_EQ(expr_test_messages().size(), 1u);
  EXPECT_EQ(expr_test_messages()[0], " ERROR the variable does not't exist : NOPE");
  expr_test_messages().clear();
  expr_eval("1 ? 2");
  ASSERT_EQ(expr_test_messages().size(), 1u);
  EXPECT_EQ(expr_test_messages()[0], " syntaxe error DECODE : 1 ? 2");
}

TEST_F(ExprEval, LongReferenceIsRefusedNotCut) {
  // 40 characters; a cut name could name another variable.
  std::string longname(40, 'Q');
  // The first 31 characters name a real variable holding 9, so a reader that shortened the name to
  // 31 would return 9 instead of 0.
  t.value(longname.substr(0, 31).c_str(), {9.0f});
  EXPECT_EQ(expr_eval(longname.c_str()), 0.0f);
  EXPECT_EQ(t.keys(), "5.27");
  EXPECT_NE(expr_test_messages()[0].find(longname), std::string::npos);
}

// Too deep a nesting must end in 0 and a single 5.29, not in an exhausted call stack or a message
// for each open parenthesis. The exact limit is not pinned, just that 150 levels pass.
TEST_F(ExprEval, DeepNestingIsBounded) {
  const int n = 100000;
  std::string text(n, '(');
  text += "1";
  text += std::string(n, ')');
  EXPECT_EQ(expr_eval(text.c_str()), 0.0f);
  EXPECT_EQ(t.keys(), "5.29");
  expr_test_messages().clear();
  // Within the bound the value comes through.
  std::string ok(150, '(');
  ok += "4";
  ok += std::string(150, ')');
  EXPECT_EQ(expr_eval(ok.c_str()), 4.0f);
  EXPECT_EQ(t.keys(), "");
}

TEST_F(ExprEval, VeryLongExpression) {
  std::string text = "1";
  for (int i = 0; i < 100000; i++) text += "+1";
  EXPECT_EQ(expr_eval(text.c_str()), 100001.0f);
  EXPECT_EQ(t.keys(), "");
}

TEST_F(ExprEval, TextIsNotWritten) {
  static const char text[] = "(A + B[2]) * 2";  // read-only storage
  EXPECT_EQ(expr_eval(text), 20.0f);
}

TEST_F(ExprEval, Arguments) {
  int pos = 0;
  float v = 0;
  // The position carries the state between calls: it starts at the opening parenthesis, rests on
  // the comma after a value, where the next call picks up, and ends just past the closing
  // parenthesis. A further call finds no argument and returns 0.
  const char* text = "(1 + 2, B[1,2] , 3) rest";
  // A comma inside an index part is not an argument separator.
  ASSERT_EQ(expr_arg(text, &pos, &v), 1);
  EXPECT_EQ(v, 3.0f);
  EXPECT_EQ(text[pos], ',');
  expr_test_messages().clear();
  ASSERT_EQ(expr_arg(text, &pos, &v), 1);
  EXPECT_EQ(v, 6.0f);
  ASSERT_EQ(expr_arg(text, &pos, &v), 1);
  EXPECT_EQ(v, 3.0f);
  EXPECT_STREQ(text + pos, " rest");
  EXPECT_EQ(expr_arg(text, &pos, &v), 0);

  pos = 0;
  EXPECT_EQ(expr_arg("(1 + (2", &pos, &v), 0);
  EXPECT_EQ(pos, 0);
  EXPECT_NE(t.keys().find("5.29"), std::string::npos);

  // The loop form: variable, then comma-separated values up to ")".
  const char* loop = "I, 1, 2, 10)";
  // Position 1 is the comma after I, so a list can also be entered without its opening
  // parenthesis.
  pos = 1;
  float a, b, c;
  ASSERT_TRUE(expr_arg(loop, &pos, &a) && expr_arg(loop, &pos, &b) && expr_arg(loop, &pos, &c));
  EXPECT_EQ(a, 1.0f);
  EXPECT_EQ(b, 2.0f);
  EXPECT_EQ(c, 10.0f);
}

// Text that is no operator gives code 0 and leaves the position alone. A leading blank is not
// skipped, lower case is refused, and * is unknown to this reader.
TEST_F(ExprEval, OperatorReader) {
  const struct { const char* text; int code; int len; } ops[] = {
      {">=", EXPR_OP_GE, 2}, {"<=", EXPR_OP_LE, 2}, {"+", EXPR_OP_ADD, 1}, {"-", EXPR_OP_SUB, 1},
      {"=", EXPR_OP_EQ, 1},  {"#", EXPR_OP_NE, 1},  {">", EXPR_OP_GT, 1},  {"<", EXPR_OP_LT, 1},
      {"&", EXPR_OP_AND, 1}, {"|", EXPR_OP_OR, 1},  {".EQ.", 7000, 4},     {".NE.", 3023, 4},
      {".GT.", 3024, 4},     {".GE.", 3025, 4},     {".LT.", 3026, 4},     {".LE.", 3027, 4},
      {".AND.", 3028, 5},    {".OR.", 3029, 4},     {" +", 0, 0},          {"*", 0, 0},
      {".eq.", 0, 0},
  };
  for (const auto& o : ops) {
    int pos = 0;
    EXPECT_EQ(expr_operator(o.text, &pos), o.code) << o.text;
    EXPECT_EQ(pos, o.len) << o.text;
  }
}

struct StrCase {
  const char* text;
  const char* expected;
  const char* keys;
};

// Strings join with or without +, and a variable's number is added with four decimals. Either
// quote mark closes a literal: in 'A"B' the text A ends at the double quote, B adds 6.0000 and the
// last quote opens an empty string. S[2,3] takes characters 2 to 3 of HELLO, counted from 1; in
// S[3,2] the end lies before the start, so it is reported and ignored, giving LLO.
TEST_F(ExprEval, StringTable) {
  t.value("N", {3.0f});
  const StrCase cases[] = {
      {"'AB' + 'CD'", "ABCD", ""},
      {"\"AB\"+'CD'", "ABCD", ""},
      {"'AB' 'CD'", "ABCD", ""},
      {"'X' + N", "X3.0000", ""},
      {"'X' + 3", "X", "5.27"},
      {"S[2,3]", "EL", ""},
      {"S[2]", "ELLO", ""},
      {"S[3,2]", "LLO", "5.15"},
      {"'A\"B'", "A6.0000", ""},
      {"'open", "open", ""},
      {"B[2] + '/'", "7.0000/", ""},
      {"'X' + (1)", "X", ""},
      {"'X' + ) + 'Y'", "X", ""},
      {"'N=' + STRLEN('ABC')", "N=3.0000", ""},
      {"'' + ''", "", ""},
      {"U", "", "5.7"},
  };
  for (const StrCase& c : cases) {
    expr_test_messages().clear();
    std::string out;
    expr_string_to(c.text, out);
    EXPECT_EQ(out, c.expected) << c.text;
    EXPECT_EQ(t.keys(), c.keys) << c.text;
  }
  // The returned text belongs to the caller, who releases it with free. An empty expression gives
  // a null pointer, not an empty string.
  char* r = expr_string("'AB' + 'CD'");
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r, "ABCD");
  std::free(r);
  EXPECT_EQ(expr_string(""), nullptr);
}

// Strings compare for equality or difference; an ordering such as > reports 5.48 and counts as
// false. An unknown name reads as 0, so NOPE = 0 is true in spite of its message.
TEST_F(ExprEval, ConditionTable) {
  const NumCase cases[] = {
      {"'A' = 'A'", 1.0f, ""},
      {"'A' .EQ. 'A'", 1.0f, ""},
      {"'A' # 'B'", 1.0f, ""},
      {"'A' .NE. 'A'", 0.0f, ""},
      {"'A' = 'B'", 0.0f, ""},
      {"'A' > 'B'", 0.0f, "5.48"},
      {"'A' = 1", 0.0f, "5.49"},
      {"S = 'HELLO'", 1.0f, ""},
      {"S[1,2] = 'HE'", 1.0f, ""},
      {"A = 3", 1.0f, ""},
      {"(A = 3)", 1.0f, ""},
      {"A * 2 + B / 3 > C", 1.0f, ""},
      {"STRLEN(S) = 5", 1.0f, ""},
      {"NOPE = 0", 1.0f, "5.27"},
      {"1", 1.0f, ""},
  };
  for (const NumCase& c : cases) {
    expr_test_messages().clear();
    EXPECT_EQ(bits(expr_condition(c.text)), bits(c.expected)) << c.text;
    EXPECT_EQ(t.keys(), c.keys) << c.text;
  }
  expr_test_messages().clear();
  expr_condition("'A' > 'B'");
  ASSERT_EQ(expr_test_messages().size(), 1u);
  EXPECT_EQ(expr_test_messages()[0], "Syntax error (=)  : > 'B'");
}

TEST_F(ExprEval, TermReaders) {
  std::string out;
  int pos = 0;
  EXPECT_EQ(expr_strterm("  'AB' rest", &pos, out), EXPR_TERM_STRING);
  EXPECT_EQ(out, "AB");
  // Two blanks plus the four characters of the quoted AB make 6; the blank after the literal is
  // left.
  EXPECT_EQ(pos, 6);
  pos = 0;
  EXPECT_EQ(expr_strterm("(1)", &pos, out), EXPR_TERM_NUMERIC);
  EXPECT_EQ(pos, 0);
  pos = 0;
  EXPECT_EQ(expr_strterm("A", &pos, out), EXPR_TERM_NUMERIC);
  EXPECT_EQ(out, "3.0000");
  pos = 0;
  expr_test_messages().clear();
  EXPECT_EQ(expr_strterm("NOPE", &pos, out), EXPR_TERM_UNKNOWN);
  EXPECT_EQ(t.keys(), "");
  pos = 0;
  // The two readers part ways on an unknown name: expr_strterm stays silent, expr_strterm_req
  // reports 5.27.
  EXPECT_EQ(expr_strterm_req("NOPE", &pos, out), EXPR_TERM_UNKNOWN);
  EXPECT_EQ(t.keys(), "5.27");

  std::string name;
  pos = 0;
  expr_read_name("B [2] + 1", &pos, name);
  EXPECT_EQ(name, "B[2]");
  EXPECT_EQ(pos, 5);
  pos = 0;
  EXPECT_EQ(expr_name_in_parens("( P [1] ) , Q", &pos, name), 1);
  EXPECT_EQ(name, "P[1]");
  EXPECT_STREQ("( P [1] ) , Q" + pos, " , Q");
  pos = 0;
  EXPECT_EQ(expr_name_arg("('x y' ), 2", &pos, out), 1);
  EXPECT_EQ(out, "x y");
  EXPECT_STREQ("('x y' ), 2" + pos, ", 2");
  pos = 0;
  EXPECT_EQ(expr_name_arg("x", &pos, out), 0);
  EXPECT_EQ(pos, 0);
}

}  // namespace
