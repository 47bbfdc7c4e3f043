// Compiled expressions give what the text evaluator gives: the same value
// (to the bit), string, messages and order of messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kernel/expr/expr_compile.h"
#include "kernel/expr/expr_eval.h"
#include "kernel/lang/action.h"
#include "kernel/machine/mach.h"
#include "kernel/post/post_format.h"
#include "tests/kernel/test_expr_eval_sink.h"

namespace {

struct Case {
  int kind;
  const char* text;
  bool compiled;  // the form is certain enough to compile
};

constexpr int N = EXPR_CODE_NUMBER;
constexpr int S = EXPR_CODE_STRING;
constexpr int C = EXPR_CODE_CONDITION;

const Case kCases[] = {
    {N, "1+2*3", true},
    {N, "-4", true},
    {N, "- -A", true},
    {N, "-(A+1) * 2", true},
    {N, "-NOPE", true},  // an unknown name is +0.0, not negated
    {N, "A * 2 + B / 3 > C", true},
    {N, "B[2] + B [3]", true},
    {N, "B[A] - B[1,2,3]", true},
    {N, "B[1] + B[3] * 2 - -B[2]", true},
    {N, "B[0] + B[9] + B[01] + B[1234567] + B[99999999999] + NOPE[2]", true},
    {N, "5 / 0 + 5 / -0.00001", true},
    {N, "NOPE + 1", true},
    {N, "() + 1", true},
    {N, "2 .GT. 1 .AND. 1 .OR. 0", true},
    {N, "3 = 3.00005", true},
    {N, "0.1 + 123456789.5 + 1.2.3", true},
    {N, "SQRT(-4) + ATAN(1, 1)", true},
    {N, "MODULO(7, 0) + MODULO(-7, 3)", true},
    {N, "COS(60) + SIN (30) + TAN(45) + AINT(-2.7)", true},
    {N, "STRLEN('AB,C') + STRLEN(S) + STRCMP(S, 'HELLO') + STRSTR(S,'LL')", true},
    {N, "STRVAL('2.5') * VECLEN(B)", true},
    {N, "1 ? 2", false},
    {N, "(1 + 2", false},
    {N, "(1,2)", false},
    {N, "ABS()", false},
    {N, "ABS(1", false},
    {N, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 + 1", false},
    {S, "'X' + FORMAT(-1, A * 2) + 'Y'", true},
    {S, "S + \"W\" + A", true},
    {S, "NOPE + 'Z'", true},
    {S, "'A' (1) 'B'", true},  // a bracket ends the text
    {S, "UPPER('abc') + LOWER(S) + CHAR(65) + CHAR(66 + A)", true},
    {S, "STRGET('A=1;B=2', 3) + STRXGET('1/2/3', 2, '/')", true},
    {S, "FORMAT(20000, 1) + COS(0) + 'x'", true},
    {S, "S[2,3] + 'unterminated", true},
    {S, "'P'+CHAR(65+A)", true},
    {S, "+1+1((1+2)*3)+1", true},  // a term that is neither a function nor a name
    {S, "GETENV()", false},
    {S, "FORMAT(1)", false},
    {C, "A > 2", true},
    {C, "S = 'HELLO'", true},
    {C, "S # 'HELLO'", true},
    {C, "'A' .EQ. 'B'", true},
    {C, "S 'X'", true},
    {C, "S = A", true},
    {C, "S = 3", true},
    {C, "A = 3", true},
    {C, "(A) > 1 & ABS(A - 5) > 1", true},
    {C, "NOPE = 'X'", true},
    {C, "A = = 3", true},  // its numeric reading is left to the text
    {C, "+1+1((1+2)*3)+1", true},
    {C, "(1 + 2", false},
    {C, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 = 'X'", false},
};

struct Result {
  uint32_t bits = 0;
  std::string text;
  std::vector<std::string> messages;
};

uint32_t bits_of(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

Result by_text(int kind, const char* text) {
  Result r;
  expr_test_messages().clear();
  if (kind == N) r.bits = bits_of(expr_eval(text));
  if (kind == S) expr_string_to(text, r.text);
  if (kind == C) r.bits = bits_of(expr_condition(text));
  r.messages = expr_test_messages();
  return r;
}

Result by_code(const EXPRCODE* code, int kind) {
  Result r;
  expr_test_messages().clear();
  if (kind == N) r.bits = bits_of(expr_code_eval(code));
  if (kind == S) expr_code_string(code, r.text);
  if (kind == C) r.bits = bits_of(expr_code_condition(code));
  r.messages = expr_test_messages();
  return r;
}

// A machine of its own made current for one test, for the FORMAT terms.
struct ScratchMachine {
  int saved = mach_cn_cur;
  ScratchMachine() {
    mach_cn_tab.emplace_back(new CN());
    mach_cn_cur = static_cast<int>(mach_cn_tab.size()) - 1;
  }
  ~ScratchMachine() {
    mach_cn_tab.pop_back();
    mach_cn_cur = saved;
  }
};

class ExprCompile : public ::testing::Test {
 protected:
  ExprTestTable t;
  void SetUp() override {
    t.common();
    expr_cache_clear();
  }
  void TearDown() override {
    expr_cache_enable(true);
    expr_cache_clear();
  }
};

void expect_same(const Result& a, const Result& b, const char* text, const char* way) {
  EXPECT_EQ(a.bits, b.bits) << way << ": " << text;
  EXPECT_EQ(a.text, b.text) << way << ": " << text;
  EXPECT_EQ(a.messages, b.messages) << way << ": " << text;
}

TEST_F(ExprCompile, CompiledFormGivesTheTextResultsAndMessages) {
  for (const Case& c : kCases) {
    expr_cache_enable(false);
    Result text = by_text(c.kind, c.text);
    EXPRCODE* code = expr_compile(c.kind, c.text);
    EXPECT_EQ(code != nullptr, c.compiled) << c.text;
    if (code) expect_same(text, by_code(code, c.kind), c.text, "compiled");
    expr_code_free(code);
    // Through the cache: read from the text, then compiled, then reused.
    expr_cache_enable(true);
    for (int k = 0; k < 3; k++) expect_same(text, by_text(c.kind, c.text), c.text, "cached");
    EXPECT_EQ(expr_cache_get(c.kind, c.text, (int)std::strlen(c.text)) != nullptr, c.compiled) << c.text;
  }
}

TEST_F(ExprCompile, CachedFormReadsTheVariablesOfEachEvaluation) {
  for (int k = 0; k < 3; k++) by_text(S, "'<' + A + '>'");
  VARIABLE* a = var_lookup(&t.tab, "A", nullptr, nullptr);
  var_set_value(a, 1, 4.5f, 0);
  EXPECT_EQ(by_text(S, "'<' + A + '>'").text, "<4.5000>");
  EXPECT_EQ(by_text(C, "A > 4").bits, bits_of(1.0f));
  // A name that becomes a string changes how the condition reads.
  for (int k = 0; k < 3; k++) EXPECT_EQ(by_text(C, "T # 'X'").bits, bits_of(0.0f));
  t.string("T", "Y");
  Result r = by_text(C, "T # 'X'");
  EXPECT_EQ(r.bits, bits_of(1.0f));
  EXPECT_TRUE(r.messages.empty());
}

TEST_F(ExprCompile, CompiledNamesFindTheirEntryWhereverTheTableNowHoldsIt) {
  // A compiled name remembers where it found its entry: each change below
  // moves the entry, takes it away or hands the evaluator another table.
  // The plain name reads Q's first element, the constant index its second.
  for (int second : {0, 1}) {
    const char* text = second ? "Q[2] * 2 + 1" : "Q * 2 + 1";
    auto q = [&](float a, float b) { return std::vector<float>{second ? -50.0f : a, second ? a : b}; };
    ExprTestTable own;  // each pass its own: the last pass's other table took the evaluator's away
    expr_cache_enable(false);
    EXPRCODE* code = expr_compile(N, text);
    ASSERT_NE(code, nullptr);
    auto both = [&](const char* step, float want) {
      Result plain = by_text(N, text);
      Result compiled = by_code(code, N);
      expect_same(plain, compiled, text, step);
      EXPECT_EQ(compiled.bits, bits_of(want)) << step << ": " << text;
    };
    own.value("Q", q(3, 60));
    both("first sighting", 7);
    both("remembered", 7);
    // Rebuilt with another name at Q's place and Q further on.
    var_table_clear(&own.tab, 1);
    var_table_init(&own.tab);
    own.value("R", {100, 100});
    own.value("Q", q(5, 70));
    both("after a rebuild", 11);
    // Gone: reported as the text evaluator reports it.
    var_table_clear(&own.tab, 1);
    var_table_init(&own.tab);
    own.value("R", {100, 100});
    both("without the name", 1);  // an unknown name reads as 0
    EXPECT_FALSE(expr_test_messages().empty());
    // Another table holding Q at the place the first one had it.
    ExprTestTable other;
    other.value("Q", q(-4, 80));
    both("in another table", -7);
    expr_code_free(code);
  }
}

// A "$n" name (as compiled macro lines write names) reads entry n of the
// table in force, as the text does: past the entries it is unknown.
TEST_F(ExprCompile, NumberedNamesReadTheEntryOfTheirNumber) {
  ExprTestTable own;
  own.value("P", {2.0f});
  own.value("Q", {-3.0f, 9.0f});
  const char* texts[] = {"$0 * 2 + $1", "-$1 + 1", "$2 + 1", "$ + 1", "$1x + 1", "$1 + VAL('X',1)"};
  std::vector<EXPRCODE*> codes;
  for (const char* text : texts) codes.push_back(expr_compile(N, text));
  auto all_same = [&](const char* step) {
    for (size_t i = 0; i < codes.size(); i++) {
      if (!codes[i]) continue;
      expr_cache_enable(false);
      expect_same(by_text(N, texts[i]), by_code(codes[i], N), texts[i], step);
    }
  };
  ASSERT_NE(codes[0], nullptr);
  all_same("two entries");
  EXPECT_EQ(by_code(codes[0], N).bits, bits_of(1.0f));
  own.value("R", {40.0f});
  all_same("a third entry");
  var_table_clear(&own.tab, 1);
  var_table_init(&own.tab);
  own.value("Q", {5.0f});
  all_same("one entry");
  EXPECT_EQ(by_code(codes[0], N).bits, bits_of(10.0f));
  for (EXPRCODE* c : codes) expr_code_free(c);
}

TEST_F(ExprCompile, NestingBeyondTheLimitIsReportedAsFromTheText) {
  for (int depth : {150, 199, 200, 260}) {
    std::string text = std::string((size_t)depth, '(') + "1" + std::string((size_t)depth, ')');
    expr_cache_enable(false);
    Result plain = by_text(N, text.c_str());
    expr_cache_enable(true);
    for (int k = 0; k < 3; k++) expect_same(plain, by_text(N, text.c_str()), text.c_str(), "cached");
  }
}

TEST_F(ExprCompile, FormatTermsOfAMachineGiveTheTextReadersText) {
  // The compiled form writes a FORMAT term straight into the whole text:
  // the same characters, cut and messages as the term read alone.
  ScratchMachine machine;
  CN* cn = mach_cn_current();
  post_format_define(post_format_get(cn, 1), 0, 0, 5, 1, 0, 3);
  post_format_define(post_format_get(cn, 2), 0, 0, 5, 0, 0, 0);
  post_format_define(post_format_get(cn, 3), 1, 1, 4, 1, 1, 2);
  t.value("N", {0.0f / 0.0f});
  const struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"'G'+FORMAT(2,ABS(A))+' X'+FORMAT(1,B[2])+' Y'+FORMAT(1,-B[3]/7)+' Z'+FORMAT(3,A*1000)",
       "G3 X7. Y-1.143 Z+3000.00"},
      {"FORMAT(2.9, C) + FORMAT(1, 123456.789) + FORMAT(1, 0) + FORMAT(3, -0.004)", "2123456.7890.+0000.00"},
      {"FORMAT(1, N) + '|' + FORMAT(1, 2000000000) + '|' + FORMAT(4, 1) + FORMAT(500, 1) + FORMAT(-1, A)",
       "0.|1000000000.|3.0000"},
  };
  for (const auto& c : cases) {
    expr_cache_enable(false);
    Result text = by_text(S, c.text);
    EXPECT_EQ(text.text, c.want) << c.text;
    EXPRCODE* code = expr_compile(S, c.text);
    ASSERT_NE(code, nullptr) << c.text;
    expect_same(text, by_code(code, S), c.text, "compiled");
    expr_code_free(code);
  }
  // The last case's messages: a value that is not a number and one too
  // large for the format (formats undefined or past the table are empty).
  expr_cache_enable(false);
  Result r = by_text(S, cases[2].text);
  EXPECT_EQ(r.messages.size(), 2u) << r.text;
  // Long texts: the compiled form gathers the text in blocks, so terms that
  // cross a block's end, and literals longer than a block, are checked.
  const std::string a(500, 'a'), b(300, 'b'), c(700, 'c');
  const std::string longs[] = {
      "'" + a + "' + FORMAT(1, 1.5) + FORMAT(3, -2) + '" + b + "' + FORMAT(1, 7) + S",
      "FORMAT(2, 12) + '" + c + "' + FORMAT(1, 0.25) + FORMAT(1, N) + A",
      "'" + b + "' + FORMAT(-1, A) + '" + b + "' + FORMAT(3, 3) + FORMAT(10001, 1) + FORMAT(1, 5000000000)",
  };
  for (const std::string& text : longs) {
    expr_cache_enable(false);
    Result plain = by_text(S, text.c_str());
    EXPRCODE* code = expr_compile(S, text.c_str());
    ASSERT_NE(code, nullptr) << text;
    expect_same(plain, by_code(code, S), text.c_str(), "compiled");
    EXPECT_GT(plain.text.size(), 600u);
    expr_code_free(code);
  }
}

TEST_F(ExprCompile, ShortLiteralsGiveTheTextReadersText) {
  // Literals of at most 16 characters are put with one fixed copy: every
  // length about that bound, at every place about the end of a block.
  ScratchMachine machine;
  post_format_define(post_format_get(mach_cn_current(), 1), 0, 0, 5, 1, 0, 3);
  for (size_t len : {0u, 1u, 2u, 15u, 16u, 17u}) {
    std::string lit;
    for (size_t k = 0; k < len; k++) lit += (char)('A' + k);
    for (size_t before = 470; before <= 530; before++) {
      const std::string text = "'" + std::string(before, 'p') + "'+'" + lit + "'+FORMAT(1, 1.5)+'" + lit +
                               "'+'" + lit + "'+S+'xy'";
      expr_cache_enable(false);
      Result plain = by_text(S, text.c_str());
      EXPECT_GE(plain.text.size(), before + 3 * len + 7) << text;  // S is HELLO
      EXPRCODE* code = expr_compile(S, text.c_str());
      ASSERT_NE(code, nullptr) << text;
      expect_same(plain, by_code(code, S), text.c_str(), "compiled");
      expr_code_free(code);
    }
  }
}

TEST_F(ExprCompile, WholeValCallsAndNamesGiveTheTextResults) {
  // An expression that is one VAL of a literal minor with a constant index,
  // or one plain name, is read without its term and factor steps: the same
  // value, messages and text, whatever the running call holds.
  ACTION* call = action_saved(0);
  action_alloc_slots(call, 4, 4);
  auto slot = [&](int i, const char* name, int present, std::vector<float> v) {
    ACTIONSLOT& s = call->slots[i];
    s.minor_name = name;
    s.minor_code = 6000 + i;
    s.maximum = 4;
    s.present = present;
    s.count = static_cast<int32_t>(v.size());
    for (size_t k = 0; k < v.size(); k++) s.values[k] = v[k];
  };
  call->slot_count = 4;
  slot(0, "IPM", 0, {});
  slot(1, "VALUE", 1, {1.5f, -2.25f, 1234.5678f});
  slot(2, "VALUE", 1, {9.0f});
  slot(3, "IP", 1, {5.0f, 6.0f});  // a name that starts another's
  action_call_written(false);
  const Case cases[] = {
      {N, "VAL('VALUE',1)", true},
      {N, "VAL('VALUE', 3)", true},
      {N, "VAL('VALUE',2.9)", true},
      {N, "VAL('VALUE',-1.5)", true},
      {N, "VAL('VALUE',4)", true},   // past the count: 0
      {N, "VAL('VALUE',0)", true},
      {N, "VAL('IPM',1)", true},     // not present: 0
      {N, "VAL('NOPE',1)", true},
      {N, "-VAL('VALUE',2)", true},
      {N, "VAL('VALUE',A - 1)", true},
      {N, "VAL('VALUE',1) * 2", true},
      {N, "(VAL('VALUE',2))", true},
      {N, "ABS(VAL('VALUE',2))", true},
      {N, "ABS(A)", true},
      {N, "ABS(NOPE)", true},
      {N, "A", true},
      {N, "B", true},
      {N, "NOPE", true},
      {N, "-A", true},
      {N, "B[2]", true},
      {S, "'G'+FORMAT(2,ABS(A))+' X'+FORMAT(1,VAL('VALUE',1))+' Y'+FORMAT(1,VAL('VALUE',2))+' Z'+FORMAT(1,VAL('VALUE',3))", true},
      {S, "VAL('VALUE',2) + '|' + NOPE + '|' + A", true},
      {C, "VAL('VALUE',1) > 1", true},
      {C, "NVAL('VALUE') + VAL('IPM',1) < 1", true},
      {N, "VAL('IP',2) + NVAL('IP') * 10 + ARG('IP') * 100 + ARG('IPM') * 1000", true},
      {N, "NVAL('IPM') + NVAL('I') + ARG('NOPE') + ARG('VALUE')", true},
      {S, "FORMAT(1,VAL('IP',1))+FORMAT(1,VAL('IPM',1))", true},
      {C, "A # B", true},
      {C, "B # 6", true},
      {C, "S # A", true},
      // Sums of one-factor terms, read in one loop.
      {N, "-VAL('VALUE',2) - -1.5 + A - NVAL('VALUE') + -ARG('IP') + NOPE - B[2]", true},
      {N, "VAL('IP',1) - STRVAL('2.5') + -STRVAL('1') + -ABS(A) + VAL('VALUE',A) + VAL('VALUE',1.9)", true},
      {N, "VAL('VALUE',3) / 2 + NVAL('VALUE')", true},
      {C, "VAL('VALUE',1) + VAL('VALUE',2) # 0 & NVAL('IP') > 1 - 0.5", true},
      {C, "NVAL('IPM') + NVAL('IP') + NVAL('VALUE') < 1", true},
  };
  ScratchMachine machine;
  post_format_define(post_format_get(mach_cn_current(), 1), 0, 0, 5, 1, 0, 3);
  post_format_define(post_format_get(mach_cn_current(), 2), 0, 0, 5, 0, 0, 0);
  std::vector<EXPRCODE*> codes;
  for (const Case& c : cases) {
    codes.push_back(expr_compile(c.kind, c.text));
    EXPECT_EQ(codes.back() != nullptr, c.compiled) << c.text;
  }
  // Each step changes what the call or the table holds; the forms compiled
  // before it must read the new state as the text does.
  auto all_same = [&](const char* step) {
    for (size_t i = 0; i < codes.size(); i++) {
      if (!codes[i]) continue;
      expr_cache_enable(false);
      Result text = by_text(cases[i].kind, cases[i].text);
      expect_same(text, by_code(codes[i], cases[i].kind), cases[i].text, step);
    }
  };
  all_same("first call");
  EXPECT_EQ(by_code(codes[0], N).bits, bits_of(1.5f));
  slot(1, "VALUE", 1, {-7.0f, 0.125f});
  var_set_value(var_lookup(&t.tab, "A", nullptr, nullptr), 1, -2.5f, 0);
  all_same("values changed");
  EXPECT_EQ(by_code(codes[1], N).bits, bits_of(0.0f));
  // VALUE moves to the first slot: the first slot of the name is read.
  slot(0, "VALUE", 1, {42.0f});
  all_same("slots reordered");
  EXPECT_EQ(by_code(codes[0], N).bits, bits_of(42.0f));
  slot(0, "VALUE", 0, {42.0f});
  all_same("first slot absent");
  // No table at all for the names.
  expr_set_table(nullptr);
  call->slot_count = 0;
  all_same("no call, no table");
  expr_set_table(&t.tab);
  for (EXPRCODE* c : codes) expr_code_free(c);
  call->slot_count = 0;
}

TEST_F(ExprCompile, PlainFormsWrittenInPlaceGiveTheTextReadersTextCutWhereTheBlockEnds) {
  // A plain form (literals and FORMAT terms of constant formats whose values
  // read no function that may run a macro) is written straight into the
  // caller's block: the text, messages and cut of the text reader, and not a
  // byte past the block.
  ScratchMachine machine;
  CN* cn = mach_cn_current();
  post_format_define(post_format_get(cn, 1), 0, 0, 5, 1, 0, 3);
  post_format_define(post_format_get(cn, 2), 0, 0, 5, 0, 0, 0);
  post_format_define(post_format_get(cn, 3), 1, 1, 70, 1, 1, 2);  // wider than the short writer's fill
  t.value("N", {0.0f / 0.0f});
  t.value("M", {-3.25f, 7.0f});
  ACTION* call = action_saved(0);
  action_alloc_slots(call, 2, 4);
  call->slot_count = 2;
  call->slots[0] = ACTIONSLOT{6001, "IPM", 4, 0, 0, call->slots[0].values};
  call->slots[1] = ACTIONSLOT{6013, "VALUE", 4, 1, 3, call->slots[1].values};
  for (int k = 0; k < 3; k++) call->slots[1].values[k] = 1.5f - 10.25f * static_cast<float>(k);
  action_call_written(false);
  std::string many;
  for (int k = 0; k < 70; k++) many += "'abcdefghijklmn'+FORMAT(1,B[2]*" + std::to_string(k) + ")+";
  many += "'end'";
  const struct {
    std::string text;
    bool plain;
  } cases[] = {
      {"'G'+FORMAT(2,ABS(A))+' X'+FORMAT(1,VAL('VALUE',1))+' Y'+FORMAT(1,VAL('VALUE',2))+' Z'+FORMAT(1,VAL('VALUE',3))",
       true},
      {"'F'+FORMAT(2,C)", true},
      {"FORMAT(1, -A/7*2 + (B[3])) + 'x' + FORMAT(1, -ABS(NOPE))", true},
      {"FORMAT(1, ABS(VAL('VALUE',1)) + NVAL('VALUE') + ARG('IPM') - VAL('VALUE', A))", true},
      {"FORMAT(-1, A) + FORMAT(500, 1) + FORMAT(20000, 1) + FORMAT(1, N) + FORMAT(1, 2000000000)", true},
      {"FORMAT(3, -12.5) + '" + std::string(40, 'q') + "' + FORMAT(4, 1)", true},
      // VALs of a minor after one of the same: its slot serves, out of range or absent as well
      {"FORMAT(1,VAL('VALUE',3))+FORMAT(1,VAL('VALUE',4))+FORMAT(1,VAL('VALUE',0))+FORMAT(1,VAL('IPM',1))"
       "+FORMAT(1,VAL('VALUE',2))+FORMAT(1,ABS(VAL('IPM',1)))+FORMAT(1,VAL('VALUE',1))+FORMAT(1,VAL('NONE',1))"
       "+FORMAT(1,VAL('NONE',2))+FORMAT(1,VAL('VALUE',-1))+FORMAT(1,VAL('VALUE',2.9))",
       true},
      // ABS of a name: unknown (its message), negative, an element
      {"FORMAT(2,ABS(NOPE))+FORMAT(1,ABS(-A))+FORMAT(1,ABS(B))+FORMAT(1,ABS(B[3]))+FORMAT(1,ABS(N))+FORMAT(1,ABS(M))", true},
      {many, true},
      // literals in a row, of 16 and 17 characters, and a string of literals alone
      {"'A' + '0123456789abcdef' + 'r' + FORMAT(1, 1.5) + '0123456789abcdefg' + FORMAT(2,A) + 'tail'", true},
      {"'x' + 'y'", true},
      {"FORMAT(1, 1.5) + FORMAT(2, A)", true},
      {"FORMAT(A, 1)", false},      // the format read at each run
      {"FORMAT(1, B[A])", false},   // an index read as an expression
      {"FORMAT(1, SQRT(A))", false},
      {"'X' + A", false},
      {"FORMAT(1, 2) + CHAR(65)", false},
  };
  for (const auto& c : cases) {
    const char* text = c.text.c_str();
    expr_cache_enable(false);
    Result want = by_text(S, text);
    EXPRCODE* code = expr_compile(S, text);
    ASSERT_NE(code, nullptr) << text;
    EXPECT_EQ(expr_code_plain(code), c.plain) << text;
    if (!c.plain) {
      expr_code_free(code);
      continue;
    }
    for (size_t size = 1; size <= want.text.size() + 2; size += size < 40 ? 1 : 37)
      for (size_t room : {size, static_cast<size_t>(ACTION_TEXT_SIZE)}) {
        std::vector<char> block(room + 8, '#');
        expr_test_messages().clear();
        size_t n = expr_code_string_block(code, block.data(), room);
        EXPECT_EQ(expr_test_messages(), want.messages) << text;
        std::string cut = want.text.substr(0, std::min(want.text.size(), room - 1));
        ASSERT_EQ(std::string(block.data(), n), cut) << text << " room " << room;
        EXPECT_EQ(block[n], '\0');
        for (size_t k = room; k < block.size(); k++) ASSERT_EQ(block[k], '#') << text << " room " << room;
      }
    expr_code_free(code);
  }
  EXPECT_GT(by_text(S, many.c_str()).text.size(), static_cast<size_t>(ACTION_TEXT_SIZE));
  call->slot_count = 0;
}

}  // namespace
