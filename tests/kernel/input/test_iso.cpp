// The tape decoder: words, values by format, comments, marks, block skip,
// continuation, contexts, expressions and variables, malformed tapes, the
// block and label index and the macro functions on the current block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "kernel/expr/expr_eval.h"
#include "kernel/input/iso_undecoded.h"
#include "kernel/post/post_code.h"
#include "tests/kernel/test_iso_env.h"

namespace {

struct Word {
  const char* letters;
  float value;
  int sign;
};

struct IsoDecode : IsoEnv {
  char line[ISO_LINE_SIZE];
  long position = 0;
  FILE* f = nullptr;
  void TearDown() override {
    if (f) std::fclose(f);
    IsoEnv::TearDown();
  }
  // Decodes the first block of text; the start text is off unless kept.
  int decode(const std::string& text, bool start_text = false) {
    if (f) std::fclose(f);
    if (!start_text) cn->text_start[0] = '\0';
    iso_init();
    f = std::fopen(tape("d.nc", text).c_str(), "rb");
    return iso_decode_block(cn, f, line, &position, -1);
  }
  std::vector<Word> words() const {
    std::vector<Word> out;
    for (int i = 0; i < iso_mots_count(); i++) {
      const BUF& w = iso_mots()[i];
      out.push_back({w.kind == ISO_WORD_COMMENT ? "()" : cn->codes[(size_t)w.code].letters, w.value, w.sign});
    }
    return out;
  }
  std::string summary() const {
    std::string s;
    for (const Word& w : words()) {
      char b[64];
      std::snprintf(b, sizeof b, "%s%g%s ", w.letters, w.value, w.sign < 0 ? "-" : w.sign > 0 ? "+" : "");
      s += b;
    }
    return s;
  }
};

TEST_F(IsoDecode, WordsAndValuesByFormat) {
  struct Case {
    const char* block;
    const char* words;   // letters, value, written sign
    const char* message; // part of a message the block gives, "" none
  } cases[] = {
      {"N10 X1.5 Y-2", "N10 X1.5 Y-2- ", ""},
      {"X=12.5", "X12.5 ", ""},
      {"X 12.5", "X12.5 ", ""},
      {"X-0.5", "X-0.5- ", ""},
      {"X+3", "X3+ ", ""},
      {"U1500", "U1.5 ", ""},
      {"U1.5", "U1.5 ", ""},
      {"V15", "V15 ", "no dot with code  : V"},
      {"W1.5", "W1 ", "not decoded instruction : .5"},
      {"G01 X1", "G1 X1 ", ""},
      {"g1 x2", "G1 X2 ", ""},
      {"HABC ?", "H0 ", "not decoded instruction : ?"},
      {"X1234567890", "X1.23457e+08 ", "not decoded instruction : 0"},
      {"G1 X1 &\nY2", "G1 X1 Y2 ", ""},
      {"(NOTE X1", "()0 ", ""},
      {"G1 (A) X1 ;TAIL", "G1 ()0 X1 ()0 ", ""},
      {"$X1", "X1 ", "not decoded instruction : $"},
  };
  for (const Case& c : cases) {
    iso_test_shown().clear();
    EXPECT_EQ(decode(std::string(c.block) + "\n"), 0) << c.block;
    EXPECT_EQ(summary(), c.words) << c.block;
    if (c.message[0]) {
      EXPECT_TRUE(shown(c.message)) << c.block;
    } else {
      EXPECT_TRUE(iso_test_shown().empty()) << c.block << ": " << iso_test_shown()[0];
    }
  }
}

TEST_F(IsoDecode, ColumnsCommentsAndUndecodedCharacters) {
  ASSERT_EQ(decode("G1 (SAY HI) X-1.25 ;END\n"), 0);
  ASSERT_EQ(iso_mots_count(), 4);
  const BUF& c1 = iso_mots()[1];
  EXPECT_EQ(c1.comment_kind, 1);
  EXPECT_EQ(std::string(iso_ligne() + c1.start, (size_t)(c1.end - c1.start)), "SAY HI");
  const BUF& x = iso_mots()[2];
  EXPECT_EQ(x.start, 13);
  EXPECT_EQ(x.end, 18);
  EXPECT_EQ(x.point, 15);
  const BUF& c2 = iso_mots()[3];
  EXPECT_EQ(c2.comment_kind, 2);
  EXPECT_EQ(std::string(iso_ligne() + c2.start, (size_t)(c2.end - c2.start)), "END");

  // Undecoded characters are kept for the colouring of the text.
  ASSERT_EQ(decode("X1 ?Y2 !\n"), 0);
  EXPECT_EQ(iso_undecoded_at(0, 3), 1);
  EXPECT_EQ(iso_undecoded_at(0, 7), 1);
  EXPECT_EQ(iso_undecoded_at(0, 4), 0);
  EXPECT_TRUE(shown("not decoded instruction : ?!"));
  // A block decoded again after a jump back is still found.
  iso_undecoded_add(500, 2);
  iso_undecoded_add(40, 1);
  iso_undecoded_add(40, 1);
  EXPECT_EQ(iso_undecoded_at(40, 1), 1);
  EXPECT_EQ(iso_undecoded_at(500, 2), 1);
  EXPECT_EQ(iso_undecoded_count(), 4);
}

TEST_F(IsoDecode, StartAndEndMarksAndBlockSkip) {
  // Before the start text everything is skipped; the "%" itself is then
  // decoded and, with no code for it, left undecoded.
  ASSERT_EQ(decode("N1 X9 % N2 X1\n", true), 0);
  EXPECT_EQ(summary(), "N2 X1 ");
  EXPECT_TRUE(shown("not decoded instruction : %"));
  EXPECT_EQ(iso_actif, 1);

  // The end text ends the tape and drops the words of its block.
  cn->text_start[0] = '\0';
  iso_init();
  std::string path = tape("e.nc", "X1\nY2 M30\nX3\n");
  FILE* g = std::fopen(path.c_str(), "rb");
  long pos = 0;
  EXPECT_EQ(iso_decode_block(cn, g, line, &pos, -1), 0);
  EXPECT_EQ(iso_decode_block(cn, g, line, &pos, -1), 1);
  EXPECT_EQ(iso_mots_count(), 0);
  EXPECT_EQ(iso_actif, 0);
  std::fclose(g);

  mach_etat_current()->OPSKIP.on = 1;
  ASSERT_EQ(decode("/N20 X5\n"), 0);
  EXPECT_EQ(iso_mots_count(), 0);
  mach_etat_current()->OPSKIP.on = 0;
  ASSERT_EQ(decode("/N20 X5\n"), 0);
  EXPECT_EQ(summary(), "N20 X5 ");
}

TEST_F(IsoDecode, ContextsChooseTheCodeOfAWord) {
  ASSERT_EQ(decode("G81 Q2.5 X1\n"), 0);
  ASSERT_EQ(iso_mots_count(), 3);
  EXPECT_EQ(iso_mots()[0].code, 29);   // the cycle code chained behind G
  EXPECT_EQ(iso_mots()[1].code, 30);
  ASSERT_EQ(decode("G1 X1\n"), 0);
  EXPECT_EQ(iso_mots()[0].code, 2);
  // G90 / G91 applied while decoding.
  ASSERT_EQ(decode("G91\n"), 0);
  EXPECT_EQ(mach_etat_current()->mode, 1);
  ASSERT_EQ(decode("G90\n"), 0);
  EXPECT_EQ(mach_etat_current()->mode, 0);
}

TEST_F(IsoDecode, ExpressionsAndVariables) {
  // Without GETVAR and SETVAR macros the variables are the machine's own.
  without_macro("GETVAR");
  without_macro("SETVAR");
  struct Case {
    const char* block;
    const char* variable;   // checked variable, or null for the EVAL word's value
    float value;
    const char* message;
  } cases[] = {
      {"EVAL1+2*3", nullptr, 9.0f, ""},
      {"EVAL8/0", nullptr, 8.0f, "divide by 0"},
      {"EVAL8/2-1", nullptr, 3.0f, ""},
      {"EVAL2*[1+2]", nullptr, 6.0f, ""},
      // Unbalanced brackets: the block ends an open one, a lone closer ends
      // the expression.
      {"EVAL2*[1+2", nullptr, 6.0f, ""},
      {"EVAL1]+2", nullptr, 1.0f, ""},
      {"EVAL[[[1", nullptr, 1.0f, ""},
      {"EVAL COS60", nullptr, 0.5f, ""},
      {"EVAL SQRT16", nullptr, 4.0f, ""},
      {"EVAL SQRT-4", nullptr, -4.0f, "negative square root"},
      {"#3=-5", "#3", -5.0f, ""},
      {"#4=-[2+3]", "#4", -5.0f, ""},
      {"#5=-[2+3]+1", "#5", -6.0f, ""},
      {"#6=#3*2", "#6", -10.0f, ""},
      {"#7=-#3", "#7", 5.0f, ""},
  };
  for (const Case& c : cases) {
    iso_test_shown().clear();
    ASSERT_EQ(decode(std::string(c.block) + "\n"), 0) << c.block;
    float got = c.variable ? var(c.variable) : iso_mots()[0].value;
    EXPECT_NEAR(got, c.value, 1e-5) << c.block;
    if (c.message[0]) {
      EXPECT_TRUE(shown(c.message)) << c.block;
    }
  }
  // A variable reference as a word's value, with its sign.
  ASSERT_EQ(decode("X-#3 Y#6\n"), 0);
  EXPECT_EQ(summary(), "X5 Y-10 ");
  ASSERT_EQ(decode("X#99\n"), 0);
  EXPECT_TRUE(shown("the variable doesn't exist : #99"));
  EXPECT_EQ(summary(), "X0 ");
  // A sign before a bracket negates it.
  ASSERT_EQ(decode("X-[2+3]\n"), 0);
  EXPECT_FLOAT_EQ(iso_mots()[0].value, -5.0f);
}

TEST_F(IsoDecode, GetvarAndSetvarRunTheirMacros) {
  // The machine's GETVAR macro answers ten times the variable number and
  // its SETVAR macro keeps the new value.
  iso_init();
  ASSERT_NE(gram_find_major(cn, "GETVAR")->macro, nullptr);
  VARTABLE* t = mach_vars_current();
  var_new_value(t, "SETS", nullptr, nullptr, 1);
  ASSERT_EQ(decode("X#4\n"), 0);
  EXPECT_EQ(summary(), "X40 ");
  ASSERT_EQ(decode("#2=7.5\n"), 0);
  EXPECT_FLOAT_EQ(var("SETS"), 7.5f);
  EXPECT_EQ(var("#2"), -12345.0f);   // kept by the macro, not in the table
  // The macro function GETVAR runs the same macro.
  EXPECT_FLOAT_EQ(expr_eval("GETVAR(15,3)"), 30.0f);
}

TEST_F(IsoDecode, MacroFunctionsSeeTheCurrentBlock) {
  ASSERT_EQ(decode("N5 G1 X1 G17 X2\n"), 0);
  EXPECT_EQ(iso_count_group(3), 2);
  EXPECT_EQ(iso_count_group(2), 2);
  EXPECT_EQ(iso_find_word(3, 2), 5);
  EXPECT_EQ(iso_find_word(3, 3), 0);
  EXPECT_FLOAT_EQ(iso_word_value(3, 2), 2.0f);
  EXPECT_FLOAT_EQ(iso_word_value(0, 4), 17.0f);
  EXPECT_FLOAT_EQ(iso_word_value(0, 9), 0.0f);
  EXPECT_EQ(iso_word_group(2), 2);
  EXPECT_EQ(iso_word_group(0), 0);
  struct Case { const char* expr; float value; } cases[] = {
      {"ISODEF(3)", 2}, {"ISOVAL(3,2)", 2}, {"ISOVAL(2)", 1}, {"ISOPOS(2,2)", 4}, {"ISOCODE(1)", 1},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(expr_eval(c.expr), c.value) << c.expr;
  }
}

TEST_F(IsoDecode, MalformedTapesEndCleanlyWithMessages) {
  std::string noise;
  std::mt19937 rng(17);
  for (int k = 0; k < 20000; k++) noise += (char)(rng() & 0xff);
  struct Case {
    std::string text;
    const char* message;
  } cases[] = {
      {"@@@ ??? X1\n", "not decoded instruction : @@@???"},
      {"(((X1\n)))Y2\n", "not decoded instruction : )))"},
      {"X1 E1" + std::string(70, '9') + "\n", "number too long"},
      {"X1 " + std::string(10000, '9') + "\n", "block longer than 1023 characters"},
      {"N1" + std::string(3000, ' ') + "X1\n", "block longer than 1023 characters"},
      {std::string(4000, '(') + "\n", "block longer than 1023 characters"},
      {std::string(3000, '&') + "\n", "not decoded instruction"},
      {"X1 &\n&\n&\n", ""},
      {noise, "not decoded instruction"},
  };
  for (const Case& c : cases) {
    iso_test_shown().clear();
    cn->text_start[0] = '\0';
    iso_init();
    std::vector<IsoGot> got = read_all(c.text, 100000);
    EXPECT_LT(got.size(), 100000u);
    if (c.message[0]) {
      EXPECT_TRUE(shown(c.message)) << c.text.substr(0, 40);
    }
  }
}

TEST_F(IsoDecode, OnlyABlockLongerThanTheLineIsReportedCut) {
  struct Case {
    std::string text;
    bool cut;
  } cases[] = {
      {"X1" + std::string(1020, ' ') + "\n", false},   // 1023 characters with the line feed
      {"X1" + std::string(1021, ' ') + "\n", true},
      {"X1" + std::string(1021, ' '), false},          // the last line, whole
      {"X1" + std::string(1, '\0') + std::string(1019, ' ') + "\n", false},
      {"X1" + std::string(1, '\0') + std::string(1030, ' ') + "\n", false},
  };
  for (const Case& c : cases) {
    iso_test_shown().clear();
    cn->text_start[0] = '\0';
    iso_init();
    std::vector<IsoGot> got = read_all(c.text);
    EXPECT_EQ(shown("block longer than 1023 characters"), c.cut) << c.text.size();
    EXPECT_FALSE(got.empty());
  }
}

TEST_F(IsoDecode, BlockAndLabelIndex) {
  std::string path = tape("index.nc", "%\nN10 X1\n/N20 X2\nL5 X3\nN30 X4\nM30\nN40 X5\n");
  NIVEAU* n = &trait_niveaux()[0];
  n->file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(n->file, nullptr);
  iso_init();
  EXPECT_EQ(iso_find_block(10, 0, 0), 2);
  EXPECT_EQ(iso_find_block(20, 0, 0), 9);
  EXPECT_EQ(iso_find_block(30, 0, 0), 23);
  EXPECT_EQ(iso_find_block(5, 0, 1), 17);
  EXPECT_EQ(iso_find_block(40, 0, 0), -1);   // past the end text
  EXPECT_EQ(iso_find_block(6, 0, 1), -1);
  EXPECT_EQ(std::ftell(n->file), 0);
  iso_index_free(0);
  std::fclose(n->file);
  n->file = nullptr;
}

}  // namespace
