// Post-processor definitions: format and code lines, number text and its
// reading back, code lookups, contexts, bound words, tables and labels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/main_settings.h"
#include "base/msg.h"
#include "kernel/lang/gram.h"
#include "kernel/machine/mach.h"
#include "kernel/post/post_def.h"
#include "kernel/post/post_state.h"
#include "kernel/record/trajet.h"
#include "kernel/expr/var.h"
#include "kernel/lang/vocab.h"
#include "tests/support/tmpdir.h"

namespace {

// Checks the post-processor definitions of a machine by feeding definition lines to the readers,
// then comparing the records, number texts and lookups that result. The fixture gives each test a
// new machine at index 0 with the grammar loaded. Current machine, message language and next free
// word code are globals, so set-up fixes them before a test body runs: lookups such as
// post_code_by_text take no machine and depend on that choice. Codes name formats by number, so
// format lines must be read before the code lines that use them. Bad lines end the process, which
// is why they run as death tests.
struct PostFixture : ::testing::Test {
  CN* m = nullptr;
  void SetUp() override {
    // The threadsafe style starts the test program again for each death test, so the child repeats
    // the fixture set-up and the statements before the expected exit.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    msg_language = 2;
    std::snprintf(main_root_dir, sizeof main_root_dir, "%s/machines/", KORVEL_FIXTURES);
    // Machines left from earlier are freed first, so that the appended one is at index 0, the
    // index selected just below.
    mach_cn_free_all();
    m = mach_cn_append(nullptr);
    mach_cn_cur = 0;
    gram_load_major(m);
    gram_load_minor(m);
    // Creating a word moves this global on, and freeing the machines is not relied on to bring it
    // back. Tests that expect a first new word at POST_WORD_FIRST need it reset here.
    post_word_next = POST_WORD_FIRST;
  }
  void TearDown() override {
    mach_cn_free_all();
    msg_language = 1;
  }
  std::string fmt(int n, float v) {
    std::string out;
    post_format_value(post_format_find(m, n), v, out);
    return out;
  }
};

// Format lines as the controller file holds them (value part only), and the
// text of a value in each.
TEST_F(PostFixture, FormatLinesGiveTheNumberText) {
  // The fields after the number are sign, zero fill, integer digits, point mode, kept zeros and
  // decimals. A value is scaled, rounded to an integer, then split into digits, with exact ties
  // going toward zero: 0.125 with 2 decimals is 12.5, written as 0.12, and 3.5 with none gives 3.
  // By contrast 0.0005f lies slightly above its decimal value, so it rounds up to 0.001.
  struct Case { const char* line; float value; const char* text; } cases[] = {
      {"1 , 0 , 0 , 4 , 1 , 0 , 3", 12.5f, "12.5"},
      {"1 , 0 , 0 , 4 , 1 , 0 , 3", 12.0f, "12."},
      {"1 , 0 , 0 , 4 , 1 , 0 , 3", 0.0005f, "0.001"},
      {"1 , 0 , 0 , 4 , -1 , 0 , 3", 12.0f, "12"},
      {"1 , 0 , 0 , 4 , -1 , 0 , 3", 12.25f, "12.25"},
      {"1 , 0 , 0 , 4 , 0 , 0 , 2", 1.5f, "150"},
      {"1 , 1 , 1 , 4 , 1 , 1 , 3", -3.14159f, "-0003.142"},
      {"1 , 1 , 0 , 0 , 1 , 0 , 3", 0.0f, "+0."},
      {"1 , 0 , -1 , 5 , 1 , 0 , 2", -7.005f, "   -7.01"},
      {"1 , 0 , -1 , 2 , 1 , 0 , 1", -123.5f, "-123.5"},
      {"1 , 0 , 0 , 4 , 1 , 0 , 2", 0.125f, "0.12"},
      {"1 , 0 , 0 , 4 , 1 , 0 , 2", -0.125f, "-0.12"},
      {"1 , 0 , 0 , 4 , -1 , 0 , 0", 2.5f, "2"},
      {"1 , 0 , 0 , 4 , -1 , 0 , 0", 3.5f, "3"},
      {"1 , 0 , 0 , 0 , 1 , 0 , 0", -2.0f, "-"},
      {"1 , 0 , 0 , 0 , 1 , 0 , 0", 2.0f, ""},
      {"1 , 0 , 0 , 4 , 2 , 0 , 3", 1.05f, "1,05"},
      // Scaled beyond 32 bits: still the exact text.
      {"1 , 0 , 0 , 5 , 1 , 0 , 4", 500000.0f, "500000."},
      {"1 , 0 , 0 , 5 , 1 , 0 , 4", -250000.5f, "-250000.5"},
      {"1 , 0 , 0 , 5 , 0 , 0 , 3", 3000000.0f, "3000000000"},
      {"1 , 0 , 0 , 5 , 1 , 0 , 9", 1.5f, "1.5"},
      {"1 , 0 , 0 , 5 , 1 , 0 , 3", 1e9f, "1000000000."},
      // A negative decimal count scales by 1 like none.
      {"1 , 0 , 0 , 4 , 1 , 0 , -1", 12.4f, "12."},
      {"1 , 0 , 0 , 4 , -1 , 0 , -2", -7.6f, "-8"},
  };
  // Each line defines format 1 again, so a case also shows that nothing of the previous definition
  // remains in the record.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " / " + std::to_string(c.value));
    post_read_format(m, c.line);
    EXPECT_EQ(fmt(1, c.value), c.text);
  }
  // Undefined records of a grown table write nothing.
  EXPECT_EQ(post_format_count(m), 5);
  EXPECT_EQ(fmt(3, 7.0f), "");
}

TEST_F(PostFixture, FormatFieldsScaleAndWidth) {
  post_read_format(m, " 2 , 1 , 1 , 4 , 0 , 0 , 3");
  const FORMAT* f = post_format_find(m, 2);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->defined, 1);
  EXPECT_EQ(f->keep_zeros, 1);   // implied decimals keep their zeros
  EXPECT_EQ(f->scale, 1000);
  EXPECT_EQ(f->width, 8);        // 4 + 3 + sign, no separator
  // The pointer f is kept across the redefinitions: reading a line for an existing number must
  // update the record in place.
  post_read_format(m, "2 , 0 , 0 , 3 , 1 , 0 , 0");   // redefined
  EXPECT_EQ(f->scale, 1);
  // Three integer digits, no decimals and one separator make 4.
  EXPECT_EQ(f->width, 4);
  post_read_format(m, "2 , 0 , 0 , 4 , 1 , 0 , -1");
  EXPECT_EQ(f->decimals, -1);
  EXPECT_EQ(f->scale, 1);
  // The negative count enters the width as it stands: 4 integer digits plus 1 separator minus 1
  // gives 4, while the scale remains 1.
  EXPECT_EQ(f->width, 4);
}

// Every value a format writes reads back from its text to within half a unit
// of its last decimal, for every point mode (implied decimals of mode 0 read
// back through point mode 3; the reading modes 3 and 4 through themselves).
TEST_F(PostFixture, NumberTextReadsBackToItsValue) {
  // A null second line means that the text is read back through the format that wrote it.
  struct Pair { const char* write; const char* read; } pairs[] = {
      {"1 , 0 , 0 , 5 , 1 , 0 , 3", nullptr},
      {"1 , 1 , 1 , 4 , 1 , 1 , 3", nullptr},
      {"1 , 0 , -1 , 5 , 2 , 0 , 2", nullptr},
      {"1 , 0 , 0 , 4 , -1 , 0 , 4", nullptr},
      {"1 , 0 , 0 , 5 , -2 , 1 , 1", nullptr},
      {"1 , 1 , 0 , 5 , 0 , 0 , 3", "2 , 1 , 0 , 5 , 3 , 0 , 3"},
      {"1 , 0 , 1 , 6 , 0 , 0 , 2", "2 , 0 , 0 , 6 , 3 , 0 , 2"},
      {"1 , 0 , 0 , 5 , 1 , 0 , 0", nullptr},
      {"1 , 0 , 0 , 5 , 3 , 0 , 3", nullptr},
      {"1 , 1 , 1 , 5 , 3 , 0 , 2", nullptr},
      {"1 , 0 , 0 , 5 , 4 , 0 , 3", nullptr},
      {"1 , 0 , -1 , 6 , 4 , 1 , 2", nullptr},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.write);
    post_read_format(m, p.write);
    // Format 2 is defined even when the pair has no reading line, but that filler record is not
    // used: r then points to format 1.
    post_read_format(m, p.read ? p.read : "2 , 0 , 0 , 1 , 0 , 0 , 0");
    // Both records are looked up after both lines are read, so no definition can follow the taking
    // of these pointers.
    const FORMAT* w = post_format_find(m, 1);
    const FORMAT* r = p.read ? post_format_find(m, 2) : w;
    double unit = 1.0 / w->scale;
    unsigned seed = 12345;
    for (int k = 0; k < 2000; k++) {
      // Unsigned arithmetic wraps, so the sequence is defined and the same on each run, and a
      // failing value can be reproduced.
      seed = seed * 1103515245u + 12345u;
      // The remainder runs from 0 to 2000000, which gives values from about -1003 to 1003 with
      // fractions that rarely fall on a decimal.
      float v = (static_cast<float>(seed % 2000001u) - 1000000.0f) / 997.0f;
      static const float fixed[] = {0.0f, 1.0f, -1.0f, 0.5f, 99999.0f, -0.001f};
      if (k < 6) v = fixed[k];
      std::string text;
      post_format_value(w, v, text);
      POST_READ rd;
      // A wide reading format takes the whole text, blanks and sign included.
      FORMAT wide = *r;
      // Reading stops at the format's width, which would cut long texts such as that of 99999. The
      // change is made on a copy, so the writing format keeps its own width.
      wide.width = 40;
      int got = post_format_read(&wide, text.c_str(), &rd);
      SCOPED_TRACE(text);
      // The reader returns 0 when the text holds nothing but blanks and signs, and 1 otherwise.
      ASSERT_EQ(got, text.find_first_not_of(" +-") != std::string::npos ? 1 : 0);
      EXPECT_EQ(rd.used, static_cast<int>(text.size()));
      EXPECT_EQ(rd.missing_dot, 0);
      // Half a unit covers the rounding when written, 0.0005 for a scale of 1000. The relative
      // term covers float precision, which dominates for large values: about 0.1 at 99999.
      EXPECT_NEAR(rd.value, v, unit / 2 + std::fabs(v) * 1e-6);
    }
  }
}

TEST_F(PostFixture, ReadingAValueFollowsThePointMode) {
  post_read_format(m, "1 , 0 , 0 , 4 , 3 , 0 , 3");
  post_read_format(m, "2 , 0 , 0 , 4 , 4 , 0 , 3");
  post_read_format(m, "3 , 0 , 0 , 4 , 0 , 0 , 3");
  post_read_format(m, "4 , 2 , 0 , 4 , 0 , 0 , 0");
  // Mode 3 divides by the scale only when no point is present, so 1500 and 1.5 both give 1.5. Mode
  // 4 takes 15 as it is and reports the missing point. Mode 0 stops at the point, and its 1 is not
  // scaled. The eleven digit text stops after 8 characters, the width made of 4 integer digits, 3
  // decimals and a separator. In " = -2.25Y" the blanks and the equals sign count as used, the Y
  // does not.
  struct Case { int f; const char* text; float value; int used; int missing_dot; } cases[] = {
      {1, "1500", 1.5f, 4, 0},   {1, "1.5", 1.5f, 3, 0},     {2, "15", 15.0f, 2, 1},
      {3, "1.5", 1.0f, 1, 0},    {1, " = -2.25Y", -2.25f, 8, 0}, {1, "12345678901", 12345678.0f / 1000, 8, 0},
      {4, "AB12 C", 0.0f, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    POST_READ r;
    post_format_read(post_format_find(m, c.f), c.text, &r);
    EXPECT_FLOAT_EQ(r.value, c.value);
    EXPECT_EQ(r.used, c.used);
    EXPECT_EQ(r.missing_dot, c.missing_dot);
  }
}

TEST_F(PostFixture, FormatLineErrorsEndTheProgram) {
  // The number in the message is how many values are missing: six of the seven are given here, so
  // 1, and an empty line reports 7.
  EXPECT_EXIT(post_read_format(m, "1 , 0 , 0 , 5 , 1 , 0"), ::testing::ExitedWithCode(1),
              "ERROR you need values 1 FORMAT");
  EXPECT_EXIT(post_read_format(m, ""), ::testing::ExitedWithCode(1), "ERROR you need values 7 FORMAT");
  EXPECT_EXIT(post_read_format(m, "-1 , 0 , 0 , 5 , 1 , 0 , 3"), ::testing::ExitedWithCode(1),
              "format number outside 0 to 9999 : -1");
  // The pattern stops before the number, so the way such a large value is printed is not checked.
  EXPECT_EXIT(post_read_format(m, "1e9 , 0 , 0 , 5 , 1 , 0 , 3"), ::testing::ExitedWithCode(1),
              "format number outside");
  EXPECT_EXIT(post_read_format(m, "1 , 0 , 0 , 5 , 1 , 0 , 12"), ::testing::ExitedWithCode(1),
              "decimals above 9 : 12");
}

TEST_F(PostFixture, CodeLinesBindWordsChainLettersAndListVarCodes) {
  post_read_format(m, "1 , 0 , 0 , 5 , 1 , 0 , 3");
  post_read_code(m, "3 , X , 1 , 7 , XCODE");
  // Same letters as code 3, so code 5 is chained behind it: code 3 gets next 5, and code 5 has
  // state 2 instead of 1.
  post_read_code(m, "5 , X , 1 , 0 , XCODE");
  // The underscore stands for a blank in the letters, and the empty word field leaves the code
  // without a word while the two context fields after it are still read.
  post_read_code(m, "4 , X_A , 1 , 0 , , CTXT1 , CTXT16");
  post_read_code(m, "6 , T , 1 , 0 , TCODE");
  post_read_code(m, "7 , D , 1 , 0 , TCODE");
  EXPECT_EQ(post_code_count(m), 40);
  CODE* c3 = post_code_find(m, 3);
  EXPECT_EQ(c3->state, 1);
  EXPECT_EQ(c3->value, 7);
  EXPECT_EQ(c3->word, MAJOR_XCODE);
  EXPECT_EQ(c3->next, 5);
  EXPECT_EQ(post_code_find(m, 5)->state, 2);
  CODE* c4 = post_code_find(m, 4);
  EXPECT_STREQ(c4->letters, "X A");
  EXPECT_EQ(c4->word, 0);
  // Context n sets bit n - 1, so CTXT1 gives 1 and CTXT16 gives 0x8000.
  EXPECT_EQ(c4->ctx_required, 1u);
  EXPECT_EQ(c4->ctx_set, 0x8000u);
  EXPECT_EQ(c4->state, 1);
  // TCODE is created once, at the first free post-processor code.
  MAJOR* t = gram_find_major(m, "TCODE");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->code, POST_WORD_FIRST);
  EXPECT_EQ(t->flags, 0x84u | GRAM_F_MINORS);
  EXPECT_EQ(gram_relation_count(t), 1);
  EXPECT_EQ(t->relations[0].max_values, 6);
  EXPECT_EQ(post_word_next, POST_WORD_FIRST + 1);
  EXPECT_EQ(post_code_find(m, 7)->word, POST_WORD_FIRST);
  // Codes 3 and 5 are both bound to XCODE; the lookup by word gives the first.
  EXPECT_EQ(post_code_by_word(m, MAJOR_XCODE), c3);
  EXPECT_EQ(post_code_format(m, c3), post_format_find(m, 1));

  // Twenty VAR codes are listed, the 21st is defined but not listed.
  for (int n = 10; n < 31; n++) {
    char line[64];
    // Numbers 10 to 30 fit in the 40 records already present, so these lines need no larger table.
    std::snprintf(line, sizeof line, "%d , V%d , 1 , 0 , VAR", n, n);
    post_read_code(m, line);
  }
  int count = 0;
  EXPECT_EQ(post_varcode_get(0, &count), post_code_find(m, 10));
  EXPECT_EQ(count, 20);
  // Index 19 is the last listed entry, code 29. Indexes outside the list give null instead of a
  // neighbouring entry.
  EXPECT_EQ(post_varcode_get(19, nullptr), post_code_find(m, 29));
  EXPECT_EQ(post_varcode_get(20, nullptr), nullptr);
  EXPECT_EQ(post_varcode_get(-1, nullptr), nullptr);
  EXPECT_EQ(post_code_find(m, 30)->state, 1);

  // One code outside the VAR list and the VAR code that did not fit in it: clearing must go
  // through the table, not the list.
  post_code_find(m, 3)->use_count = 4;
  post_code_find(m, 30)->use_count = 1;
  post_code_clear_used();
  EXPECT_EQ(post_code_find(m, 3)->use_count, 0);
  EXPECT_EQ(post_code_find(m, 30)->use_count, 0);
}

TEST_F(PostFixture, CodeLineErrorsEndTheProgram) {
  // With format 1 and code 3 present, each line below fails for its own reason, not for a missing
  // format.
  post_read_format(m, "1 , 0 , 0 , 5 , 1 , 0 , 3");
  post_read_code(m, "3 , X , 1 , 0 , XCODE");
  struct Case { const char* line; const char* text; } cases[] = {
      {"3 , Y , 1 , 0", "this code number already exist : 3"},
      {"4 , Y , 5 , 0", "the format doesn't exist : 5"},
      {"4 , Y , -1 , 0", "the format doesn't exist : -1"},
      {"4 , Y , 1 , 0 , WORDTOOLONGFORIT", "the major word doesn't exist : WORDTOOLONGFORIT"},
      {"4 , Y , 1 , 0 , , CTXT17", "incorrect context name CTXn  : CTXT17"},
      {"4 , Y , 1 , 0 , , CTXT1 , ctxt2", "incorrect context name CTXn  : ctxt2"},
      {"4 , Y , 1", "ERROR you need values 1 CODE"},
      {"4 , Y", "ERROR you need values 2 CODE"},
      {"", "ERROR you need values 4 CODE"},
      {"-2 , Y , 1 , 0", "code number outside 0 to 9999 : -2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The exit happens in a child process, so the machine here is unchanged and the next case
    // starts from the same two definitions.
    EXPECT_EXIT(post_read_code(m, c.line), ::testing::ExitedWithCode(1), c.text);
  }
}

TEST_F(PostFixture, ContextFields) {
  // Only the field at the position is read, so an empty first field gives 0 even when a context
  // follows it. Blanks inside a name are dropped: " CTXT 1 2," is context 12, bit 11, 0x800.
  struct Case { const char* line; uint32_t bit; } cases[] = {
      {"", 0}, {" , CTXT1", 0}, {"CTXT1", 1}, {"CTXT5", 16}, {"CTXT16", 0x8000}, {" CTXT 1 2,", 0x800},
  };
  for (const Case& c : cases) {
    int pos = 0;
    EXPECT_EQ(post_read_ctxt(c.line, &pos), c.bit) << c.line;
  }
  // The name must match exactly: a number from 1 to 16 without a leading zero, capital letters,
  // and nothing after it.
  for (const char* bad : {"CTXT0", "CTXT17", "CTXT01", "ctxt1", "CTXT1x", "X"}) {
    int pos = 0;
    EXPECT_EXIT(post_read_ctxt(bad, &pos), ::testing::ExitedWithCode(1), "incorrect context name") << bad;
  }
}

TEST_F(PostFixture, LookupByTextTakesTheLongestLetters) {
  post_read_format(m, "1 , 0 , 0 , 5 , 1 , 0 , 3");
  post_read_code(m, "2 , XA , 1 , 0");
  post_read_code(m, "3 , X , 1 , 0");
  post_read_code(m, "5 , G , 1 , 0");
  post_read_code(m, "6 , G , 1 , 0");
  // XA12 matches both X and XA, and the longer letters win. G belongs to codes 5 and 6, and the
  // first is returned. A text that starts as a number finds nothing while no code has empty
  // letters.
  struct Case { const char* text; int code; } cases[] = {
      {"XA12", 2}, {"X12", 3}, {"G1", 5}, {"-5", -1}, {".5", -1}, {"Y1", -1}, {"", -1},
  };
  for (const Case& c : cases) {
    CODE* got = post_code_by_text(c.text);
    EXPECT_EQ(got ? got->number : -1, c.code) << c.text;
  }
  post_read_code(m, "7 , , 1 , 0");
  post_read_code(m, "8 , 9 , 1 , 0");
  // A code with empty letters takes texts that start as a number, but not A, which remains
  // unknown. Letters that match still win over empty ones, so 9 goes to code 8.
  struct Case2 { const char* text; int code; } with_empty[] = {
      {"-5", 7}, {".5", 7}, {"5", 7}, {"9", 8}, {"A", -1}, {"XA1", 2},
  };
  for (const Case2& c : with_empty) {
    CODE* got = post_code_by_text(c.text);
    EXPECT_EQ(got ? got->number : -1, c.code) << c.text;
  }
}

TEST_F(PostFixture, WordBindingSkipsCodesInUseAndKeepsOneValueRelation) {
  // The first free code is occupied beforehand, so the new word must step over it to
  // POST_WORD_FIRST + 1.
  gram_add_major(m, POST_WORD_FIRST, "TAKEN", 0);
  MAJOR* w = post_word_get("NEWWORD", 6, 0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->code, POST_WORD_FIRST + 1);
  // Repeated binding with a smaller count must neither add relations nor lower the maximum from 6
  // to 3.
  for (int k = 0; k < 30; k++) post_word_get("NEWWORD", 3, 0);
  w = gram_find_major(m, "NEWWORD");
  EXPECT_EQ(gram_relation_count(w), 1);
  EXPECT_EQ(w->relations[0].max_values, 6);
  // With the last argument set to 1 the word gets other flags and no value relation.
  MAJOR* text = post_word_get("COMMENT3", 0, 1);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->flags, 0x2086u);
  EXPECT_EQ(gram_relation_count(text), 0);
  EXPECT_EQ(post_word_get("", 6, 0), nullptr);
  EXPECT_EQ(post_word_get("TWELVECHARSX", 6, 0), nullptr);
}

TEST_F(PostFixture, AxisAddressLabels) {
  post_read_format(m, "1 , 0 , 0 , 5 , 1 , 0 , 3");
  std::string out;
  // With no codes defined there are no letters to align with, so the label is not padded.
  EXPECT_EQ(post_axis_address(m, -1, 0, out), nullptr);
  EXPECT_EQ(out, "bed");
  post_read_code(m, "3 , X , 1 , 0 , XCODE");
  // C1AX is the longest address, so a width of 0 now pads labels to 4 characters, including the
  // bed and the unknown axis. A given width of 6 replaces that.
  post_read_code(m, "4 , C1AX , 1 , 0 , CCODE");
  post_read_code(m, "5 , C , 1 , 0 , CCODE");
  EXPECT_EQ(post_axis_address(m, -1, 0, out), nullptr);
  EXPECT_EQ(out, "bed ");
  EXPECT_EQ(post_axis_address(m, 0, 0, out), post_code_find(m, 3));
  EXPECT_EQ(out, "X   ");
  // Axis 5 finds CCODE, which codes 4 and 5 share, and the first one supplies the letters.
  EXPECT_EQ(post_axis_address(m, 5, 6, out), post_code_find(m, 4));
  EXPECT_EQ(out, "C1AX  ");
  EXPECT_EQ(post_axis_address(m, 1, 0, out), nullptr);
  EXPECT_EQ(out, "??  ");
  msg_language = 1;
  post_axis_address(m, -1, 0, out);
  EXPECT_EQ(out, "bati");
}

TEST_F(PostFixture, TablesAndTextsOfTheCurrentMachine) {
  // An entry that was not set reads as -1, the same answer as for a number outside the table, so
  // callers need only one test.
  EXPECT_EQ(post_mcode_val(3), -1.0f);
  EXPECT_EQ(post_gcode_val(99), -1.0f);
  m->mcode[3] = 13;
  m->mcode_ctx[3] = 4;
  m->gcode[81] = 81;
  m->gcode_aux[81] = 1;
  m->gcode_ctx[81] = 2;
  std::strcpy(m->text_start, "%");
  std::strcpy(m->comment[3][1], ")");
  EXPECT_EQ(post_mcode_val(3), 13.0f);
  EXPECT_EQ(post_mcode_ctx(3), 4u);
  EXPECT_EQ(post_gcode_val(81), 81.0f);
  EXPECT_EQ(post_gcode_aux(81), 1);
  EXPECT_EQ(post_gcode_ctx(81), 2u);
  EXPECT_STREQ(post_text_start(), "%");
  EXPECT_STREQ(post_text_end(), "");
  EXPECT_STREQ(post_line_next(), "");
  EXPECT_STREQ(post_comment_delim(3, 1), ")");
  EXPECT_STREQ(post_comment_delim(4, 0), "");
  EXPECT_EQ(post_mcode_val(100), -1.0f);
  EXPECT_EQ(post_gcode_val(-1), -1.0f);
  EXPECT_EQ(post_gcode_aux(100), 0);
}

TEST_F(PostFixture, BlockFlagsReturnToTheirModalValues) {
  // A recording channel in force, so that each change is recorded.
  TestTmpDir dir;
  for (int k = 0; k < 3; k++) mach_listing_base_set(k, (dir / ("lst" + std::to_string(k))).c_str());
  mach_cn_vars_default(m);
  // The program is selected before its fields are touched, because progs[0] is used through a raw
  // pointer from here on.
  ASSERT_EQ(mach_prog_select(0), 0);
  PROG* p = m->progs[0].get();
  p->state = 1;
  m->prog_view = 1;
  mach_prog_vars_default(m, p);
  p->trajet.recording = 1;
  // The recorder is given a link and its index, so the changes have a current link to go under.
  p->trajet.links.push_back(TLIEN{});
  p->trajet.current_link = 0;
  ETAT* e = &p->run;
  // post_bloc_flags takes no argument and works on the current state, so the values set below
  // count only if that state is this program's.
  ASSERT_EQ(mach_etat_current(), e);
  e->ofstno1 = 2;
  e->bloc_ofstno1 = 0;
  e->bloc_trans = 0;
  e->bloc_length = 0;
  e->rtcp = 1;
  e->bloc_rtcp = 0;
  // The block offset and rtcp take their modal values 2 and 1, while trans and length return to 1.
  // bloc_rtcp1 is 0 afterwards and gives no record.
  post_bloc_flags();
  EXPECT_EQ(e->bloc_ofstno1, 2);
  EXPECT_EQ(e->bloc_trans, 1);
  EXPECT_EQ(e->bloc_length, 1);
  EXPECT_EQ(e->bloc_rtcp, 1);
  EXPECT_EQ(e->bloc_rtcp1, 0);
  // ofstno1, trans, length and rtcp changed: four assignments, in that order.
  ASSERT_EQ(p->trajet.records.size(), 4u);
  const char* names[] = {"ETAT.bloc_ofstno1", "ETAT.bloc_trans", "ETAT.bloc_length", "ETAT.bloc_rtcp"};
  float values[] = {2, 1, 1, 1};
  for (int k = 0; k < 4; k++) {
    const TREC& r = p->trajet.records[k];
    // The low byte of the code holds the kind of record, so the other bits are masked off before
    // comparing.
    EXPECT_EQ(r.code & 0xff, TREC_VARIABLE);
    // The first value identifies the variable by the index that var_find gives for its name, and
    // the third is the value assigned.
    EXPECT_EQ(static_cast<int>(r.values[0]), var_find(names[k], nullptr, nullptr)) << names[k];
    EXPECT_EQ(r.values[1], 0.0f);
    EXPECT_EQ(r.values[2], values[k]);
  }
  post_bloc_flags();   // nothing left to change: nothing recorded
  EXPECT_EQ(p->trajet.records.size(), 4u);
  // From here m, p and e point to freed objects. TearDown frees once more, so the call must accept
  // having no machine left.
  mach_cn_free_all();
  // The listing names are global and point into this test's directory, so they are cleared before
  // dir goes out of scope.
  for (int k = 0; k < 3; k++) mach_listing_base_set(k, nullptr);
}

}  // namespace
