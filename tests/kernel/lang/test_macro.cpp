// Macro files: where they are found, what they compile into, how a compiled
// line expands into a statement, and the compile errors that end the program.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstring>
#include <string>

#include "base/fs.h"
#include "kernel/lang/action.h"
#include "kernel/expr/expr_compile.h"
#include "kernel/lang/macro.h"
#include "kernel/expr/var.h"
#include "kernel/lang/vocab.h"
#include "tests/kernel/test_action_support.h"
#include "tests/kernel/test_expr_eval_sink.h"
#include "tests/support/tmpdir.h"

namespace {

// The tests build a machine with stmt_machine from a directory holding the major, minor and
// grammar files, then call macro_load_all, which attaches a compiled MACRO to each word that has a
// macro file. The result is checked as a text dump, or by expanding single lines with
// macro_expand_line_skip into the action taken from action_stack(0). Variables must be set before
// the load when a test needs them known to the compiler, since an unknown name compiles to a
// different form. Errors reported along the way collect in stmt_errors, and stmt_release ends the
// life of the machine.
const std::string kMacro = std::string(KORVEL_FIXTURES) + "/macro/";

// %g drops trailing zeros, so an argument of 1.0f prints as 1 and -2.5f as -2.5, the forms the
// expected dump is written in.
std::string fmt_float(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

// A negative index stands for a line without a word, as on the LOOP line, whose dump ends in
// word=-.
std::string word_name(CN* cn, int32_t index) {
  return index < 0 ? "-" : cn->majors[(size_t)index].name;
}

// Writes the labels first, then one row for each line with its index, source offset and text. A
// negative condition_word, a null target or a negative arg_offset leaves its part out of the row,
// so a missing part in the expected text is checked as well.
std::string dump_macro(CN* cn, const MACRO* m) {
  std::string out;
  for (int32_t i = 0; i < m->label_count; i++)
    out += "label " + std::string(m->labels[i].name) + " -> " + std::to_string(m->labels[i].line_index) + "\n";
  for (int32_t i = 0; i < m->line_count; i++) {
    const MACROLINE& l = m->lines[i];
    // The expansion takes the length kept with the text.
    EXPECT_EQ(l.text_length, static_cast<int32_t>(std::strlen(l.text))) << l.text;
    out += std::to_string(i) + " @" + std::to_string(l.source_offset) + " \"" + l.text + "\"";
    if (l.condition_word >= 0)
      out += " " + word_name(cn, l.condition_word) + "(" + (l.condition ? l.condition : "") + ")";
    out += " word=" + word_name(cn, l.word);
    if (l.target) out += std::string(" target=") + l.target;
    if (l.arg_offset >= 0) out += " from " + std::to_string(l.arg_offset);
    for (int32_t k = 0; k < l.arg_count; k++)
      out += " " + std::to_string(l.arg_codes[k]) + ":" + fmt_float(l.arg_values[k]);
    out += "\n";
  }
  return out;
}

// Gives the place of a name in the machine's own table, negative when the name is not there.
int var_index(CN* cn, const char* name) { return var_find_in(&cn->vars, name, nullptr, nullptr); }

// Sets V[2] = 8, Y = 4 and A = 2 before any macro is loaded. X is left undefined, so that a test
// can see the load create it. A test must call macro_load_all itself, as some need the machine
// before its macros.
class Macro : public ::testing::Test {
 protected:
  CN* cn = nullptr;
  void SetUp() override {
    cn = stmt_machine(kMacro, "");
    // Elements count from 1: V has two of them and index 2 is the last one, read back later as
    // V[2].
    VARIABLE* v = var_new_value(&cn->vars, "V", nullptr, nullptr, 2);
    var_set_value(v, 2, 8.0f, 0);
    var_set_value(var_new_value(&cn->vars, "Y", nullptr, nullptr, 1), 1, 4.0f, 0);
    var_set_value(var_new_value(&cn->vars, "A", nullptr, nullptr, 1), 1, 2.0f, 0);
  }
  void TearDown() override { stmt_release(); }
  MAJOR* word(const char* name) { return gram_find_major(cn, name); }
};

// The two flags tell where a file came from, and a macro from the plain macro directory has
// neither. The text of the GOTO line shows that the file itself, and not just the flag, is the
// machine one. FEDRAT has no file and keeps a null macro.
TEST_F(Macro, FilesAreLookedForInMachineMacroThenMacgen) {
  macro_load_all(cn);
  ASSERT_TRUE(word("GOTO")->macro);
  EXPECT_TRUE(word("GOTO")->flags & MACRO_FLAG_MACHINE);
  EXPECT_STREQ(word("GOTO")->macro->lines[0].text, "WRITEF/'M'");
  ASSERT_TRUE(word("TESTIF")->macro);
  EXPECT_FALSE(word("TESTIF")->flags & (MACRO_FLAG_MACHINE | MACRO_FLAG_MACGEN));
  ASSERT_TRUE(word("SETUP")->macro);
  EXPECT_TRUE(word("SETUP")->flags & MACRO_FLAG_MACGEN);
  EXPECT_EQ(word("FEDRAT")->macro, nullptr);
  // The base ends up above the variables that the load itself creates, such as X.
  EXPECT_EQ(cn->vars.reset_base, cn->vars.count);
  EXPECT_TRUE(stmt_errors.empty());
}

// The directories are listed once for all the words: a file is still found
// by its name in any case, in the directory of highest rank that holds it,
// and a directory that is not there gives no macro.
TEST(MacroFiles, NamesInAnyCaseAreFoundAndAMissingDirectoryGivesNone) {
  TestTmpDir dir;
  for (const char* f : {"major", "minor", "grammar"})
    test_write_file(dir / f, test_read_file(kMacro + f));
  // There is no macgen directory here, so SETUP must end with no macro and without an error.
  for (const char* d : {"machine", "macro"}) fs_mkdir((dir / d).c_str());
  // GOTO has a file in both directories, with names in different case and different texts: 'M'
  // must win over 'N'.
  test_write_file(dir / "machine/goto", "WRITEF/'M'\n");
  test_write_file(dir / "macro/GOTO", "WRITEF/'N'\n");
  test_write_file(dir / "macro/TestIf", "WRITEF/'T'\n");
  CN* cn = stmt_machine(dir.path + "/", "");
  macro_load_all(cn);
  MAJOR* go = gram_find_major(cn, "GOTO");
  ASSERT_TRUE(go->macro);
  EXPECT_TRUE(go->flags & MACRO_FLAG_MACHINE);
  EXPECT_STREQ(go->macro->lines[0].text, "WRITEF/'M'");
  MAJOR* testif = gram_find_major(cn, "TESTIF");
  ASSERT_TRUE(testif->macro);
  EXPECT_STREQ(testif->macro->lines[0].text, "WRITEF/'T'");
  EXPECT_FALSE(testif->flags & (MACRO_FLAG_MACHINE | MACRO_FLAG_MACGEN));
  EXPECT_EQ(gram_find_major(cn, "SETUP")->macro, nullptr);
  EXPECT_TRUE(stmt_errors.empty());
  stmt_release();
}

TEST_F(Macro, FixtureCompilesIntoLinesAndLabels) {
  macro_load_all(cn);
  std::string text = test_read_file(kMacro + "macro/TESTIF");
  // find gives the first place of a fragment, so a fragment must be met first on its own line.
  // IF(X>1) stands twice in the file, which is why the last row of the dump uses rfind.
  auto at = [&](const char* line) { return std::to_string(text.find(line)); };
  std::string y = std::to_string(var_index(cn, "Y"));
  std::string x = std::to_string(var_index(cn, "X"));
  ASSERT_GE(var_index(cn, "X"), 0);   // created by the assignment target
  std::string expected =
      "label L1 -> 0\n"
      "label ABCDEFGHI -> 8\n"
      "0 @" + at("GOTO/1,2,3") + " \"GOTO/1,2,3\" word=GOTO 0:1 0:2 0:3\n"
      "1 @" + at("IF(X>1)") + " \"IF(X>1) GOTO/X,0,0\" IF(X>1) word=GOTO 3022:13 3022:14 0:0 0:0\n"
      "2 @" + at("IF(A)") + " \"IF(A) THEN\" IF(A) word=THEN\n"
      "3 @" + at("ELSEIF") + " \"ELSEIF(B) THEN\" ELSEIF(B) word=THEN\n"
      "4 @" + at("ENDIF") + " \"ENDIF\" word=ENDIF\n"
      "5 @" + at("LOOP") + " \"LOOP(I,1,1,5)\" LOOP(I,1,1,5) word=-\n"
      "6 @" + at("ENDLOOP") + " \"ENDLOOP\" word=ENDLOOP\n"
      "7 @" + at("X=Y") + " \"X=Y+1\" word=OP= target=$" + x + " from 2\n"
      "8 @" + at("#ABC") + " \"PRINT/'P'+'Q'\" word=PRINT from 6\n"
      "9 @" + at("FEDRAT") + " \"FEDRAT/IPM,(A+1)\" word=FEDRAT " + std::to_string(MINOR_IPM) +
      ":0 3022:12 3022:15\n"
      "10 @" + at("TESTIF/") + " \"TESTIF/Y,V[2],SIN(0), -2.5\" word=TESTIF 7006:" + y +
      " 3022:9 3022:13 3022:14 3022:20 0:-2.5\n"
      "11 @" + at("GOTO/1,$") + " \"GOTO/1,2,3\" word=GOTO 0:1 0:2 0:3\n"
      "12 @" + at("JUMPTO") + " \"JUMPTO L1\" word=JUMPTO from 7\n"
      "13 @" + std::to_string(text.rfind("IF(X>1)")) + " \"IF(X>1) GOTO/X,0,0\" IF(X>1) word=GOTO 7006:" +
      x + " 0:0 0:0\n";
  EXPECT_EQ(dump_macro(cn, word("TESTIF")->macro), expected);
}

TEST_F(Macro, LinesExpandIntoStatements) {
  macro_load_all(cn);
  MACRO* m = word("TESTIF")->macro;
  ACTION* a = action_stack(0);
  // The last argument is the skipping state: 0 expands the line in full, 1 is tried at the end of
  // this test.
  macro_expand_line_skip(cn, &m->lines[0], a, 0);
  ASSERT_EQ(action_major_code(a), MAJOR_GOTO);
  ACTIONSLOT* s = action_find_slot(a, MINOR_VALUE);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->count, 3);
  EXPECT_EQ(s->values[2], 3.0f);

  a = action_stack(0);
  macro_expand_line_skip(cn, &m->lines[7], a, 0);
  EXPECT_EQ(action_major_code(a), MAJOR_OP_ASSIGN);
  EXPECT_STREQ(a->text, m->lines[7].target);
  // The right side stays as text, taken from arg_offset 2 of X=Y+1; the expansion does not
  // evaluate it.
  EXPECT_STREQ(a->args, "Y+1");

  a = action_stack(0);
  macro_expand_line_skip(cn, &m->lines[8], a, 0);
  EXPECT_EQ(action_major_code(a), MAJOR_PRINT);
  EXPECT_STREQ(a->text, "PQ");   // a string expression, evaluated each time

  a = action_stack(0);
  macro_expand_line_skip(cn, &m->lines[9], a, 0);
  ASSERT_TRUE(action_find_slot(a, MINOR_IPM));
  // A is 2, so (A+1) gives 3.
  EXPECT_EQ(action_find_slot(a, MINOR_IPM)->values[0], 3.0f);
  // Evaluating the argument must leave the action level where it was.
  EXPECT_EQ(action_level(), 0);

  a = action_stack(0);
  macro_expand_line_skip(cn, &m->lines[10], a, 0);
  s = action_find_slot(a, MINOR_VALUE);
  ASSERT_TRUE(s);
  // Six argument entries make four values, since each 3022 pair gives one: Y is 4, V[2] is 8,
  // SIN(0) is 0, and -2.5 is a plain number.
  ASSERT_EQ(s->count, 4);
  EXPECT_EQ(s->values[0], 4.0f);
  EXPECT_EQ(s->values[1], 8.0f);
  EXPECT_EQ(s->values[2], 0.0f);
  EXPECT_EQ(s->values[3], -2.5f);

  a = action_stack(0);
  macro_expand_line_skip(cn, &m->lines[12], a, 0);
  EXPECT_EQ(action_major_code(a), MAJOR_JUMPTO);
  EXPECT_STREQ(a->text, "L1");
  // A label gives the index of its line, so 0 is a valid answer and a missing label has to be -1.
  EXPECT_EQ(macro_find_label(m, "L1"), 0);
  EXPECT_EQ(macro_find_label(m, "ABCDEFGHI"), 8);
  EXPECT_EQ(macro_find_label(m, "NONE"), -1);
  // The message is built only when the check fails, so stmt_errors[0] is not read while the list
  // is empty.
  EXPECT_TRUE(stmt_errors.empty()) << stmt_errors[0].second;

  // While skipping, only the word of a non-control line is set.
  a = action_stack(0);
  macro_expand_line_skip(cn, &m->lines[0], a, 1);
  EXPECT_EQ(action_major_code(a), MAJOR_GOTO);
  EXPECT_EQ(a->slot_count, 0);
}

TEST_F(Macro, EchoTestWhileSkipping) {
  macro_load_all(cn);
  MACRO* m = word("TESTIF")->macro;
  // While skipping, the answer is 1 for the lines whose condition opens or continues a block. An
  // IF with its statement on the same line has a condition too, yet gives 0.
  struct { int line; int expected; } cases[] = {
      {0, 0},   // plain statement
      {1, 0},   // IF with a statement
      {2, 1},   // IF ... THEN
      {3, 1},   // ELSEIF
      {5, 1},   // LOOP
      {6, 0},   // ENDLOOP has no condition
  };
  for (auto& c : cases) {
    EXPECT_EQ(macro_line_echo_test_skip(cn, &m->lines[c.line], 1), c.expected) << c.line;
    // Outside a skip the answer is 1 for the same lines, whatever they hold.
    EXPECT_EQ(macro_line_echo_test_skip(cn, &m->lines[c.line], 0), 1) << c.line;
  }
}

// ARG0 takes index 0 and each slot then takes four places, from .on at 4k-3 to .val at 4k. With 2
// slots ARG2.val would be at 8 and the table would hold 9 built-in entries, the 4 * slots + 1
// checked below. Code that uses these indices directly depends on nothing being created before
// them.
TEST_F(Macro, ArgVariablesComeFirstInTheirOrder) {
  int32_t slots = 0, values = 0;
  gram_max_sizes(cn, &slots, &values);
  EXPECT_EQ(var_index(cn, "ARG0"), 0);
  EXPECT_EQ(var_index(cn, "ARG1.on"), 1);
  EXPECT_EQ(var_index(cn, "ARG1.val"), 4);
  EXPECT_EQ(var_index(cn, ("ARG" + std::to_string(slots) + ".val").c_str()), 4 * slots);
  EXPECT_EQ(var_index(cn, ("ARG" + std::to_string(slots + 1) + ".on").c_str()), -1);
  // A channel's table gets them at the same indices.
  VARTABLE prog;
  var_table_init(&prog);
  macro_bind_args(cn, &prog);
  EXPECT_EQ(prog.builtin_count, 4 * slots + 1);
  EXPECT_EQ(var_find_in(&prog, "ARG1.val", nullptr, nullptr), 4);
  var_table_clear(&prog, 1);
}

// The second machine gets its words, relations and ARG variables by hand before its macros are
// loaded. It is not the current machine, so the load must work on the table of the machine it is
// given and leave mach_cn_cur at 0.
TEST_F(Macro, EachMachineCompilesIntoItsOwnTable) {
  CN* second = mach_cn_append(cn->simul);
  gram_load_major(second);
  gram_load_minor(second);
  gram_load_relations(second, "grammar");
  macro_bind_args(second, &second->vars);
  ASSERT_EQ(mach_cn_cur, 0);
  macro_load_all(second);
  EXPECT_EQ(mach_cn_cur, 0);
  EXPECT_GE(var_find_in(&second->vars, "X", nullptr, nullptr), 0);
  // The first machine has loaded no macro in this test, so an X found here would have come from
  // the other machine's load.
  EXPECT_EQ(var_index(cn, "X"), -1);
  EXPECT_EQ(second->vars.reset_base, second->vars.count);
}

TEST_F(Macro, FreeReleasesTheMacro) {
  macro_load_all(cn);
  MAJOR* t = word("TESTIF");
  // The call takes the word, not the macro: it sets the pointer back to null and empties the
  // word's relations too.
  macro_free(t);
  EXPECT_EQ(t->macro, nullptr);
  EXPECT_TRUE(t->relations.empty());
}

// Lines run many times are evaluated from a compiled form: a macro read
// again from its edited file runs its new text, with the values in force.
TEST(MacroReload, EditedMacroRunsItsNewText) {
  TestTmpDir dir;
  for (const char* f : {"major", "minor", "grammar"})
    test_write_file(dir / f, test_read_file(kMacro + f));
  fs_mkdir((dir / "macro").c_str());
  test_write_file(dir / "macro/TESTIF", "PRINT/'P'+CHAR(65+A)\nFEDRAT/IPM,(A+1)\n");
  CN* cn = stmt_machine(dir.path + "/", "");
  VARIABLE* a = var_new_value(&cn->vars, "A", nullptr, nullptr, 1);
  var_set_value(a, 1, 2.0f, 0);
  macro_load_all(cn);
  // An ASSERT returns from the lambda alone, which therefore has to return void. The macro is
  // looked up again in each call because a reload replaces it.
  auto run = [cn](const char* print, float feed) {
    MACRO* m = gram_find_major(cn, "TESTIF")->macro;
    ASSERT_TRUE(m);
    // Three rounds, so that the first expansion and the repeated ones must agree.
    for (int k = 0; k < 3; k++) {
      ACTION* line = action_stack(0);
      macro_expand_line_skip(cn, &m->lines[0], line, 0);
      EXPECT_STREQ(line->text, print) << k;
      line = action_stack(0);
      macro_expand_line_skip(cn, &m->lines[1], line, 0);
      ACTIONSLOT* s = action_find_slot(line, MINOR_IPM);
      ASSERT_TRUE(s);
      EXPECT_EQ(s->values[0], feed) << k;
    }
  };
  // A is 2: CHAR(65+2) is C and A+1 is 3. With A at 3 the same lines give PD and 4, and the edited
  // ones RD and 3*2 = 6.
  run("PC", 3.0f);
  // The line runs from its own compiled form, kept on the line.
  const MACROLINE& first = gram_find_major(cn, "TESTIF")->macro->lines[0];
  EXPECT_TRUE(first.string_code);
  var_set_value(var_lookup(&cn->vars, "A", nullptr, nullptr), 1, 3.0f, 0);
  run("PD", 4.0f);
  test_write_file(dir / "macro/TESTIF", "PRINT/'R'+CHAR(65+A)\nFEDRAT/IPM,(A*2)\n");
  // The macro is freed before the load reads the file again. The reference taken above points into
  // the freed one and must not be used from here on.
  macro_free(gram_find_major(cn, "TESTIF"));
  macro_load_all(cn);
  run("RD", 6.0f);
  EXPECT_TRUE(gram_find_major(cn, "TESTIF")->macro->lines[0].string_code);
  stmt_release();
}

// A string-expression line keeps its compiled form: what it expands to is
// what the text reader gives with the cache off, whatever was defined
// between two runs of the line, and a form that cannot be compiled (a
// bracket not closed) still reads from the text with its message.
TEST(MacroLineCode, KeptFormExpandsAsTheText) {
  TestTmpDir dir;
  for (const char* f : {"major", "minor", "grammar"})
    test_write_file(dir / f, test_read_file(kMacro + f));
  fs_mkdir((dir / "macro").c_str());
  test_write_file(dir / "macro/TESTIF",
                  "PRINT/'P'+CHAR(65+A)+' '+B\nPRINT/'Q'+CHAR(65+(A)\nPRINT/'R'+FORMAT(-1,A*2)\n");
  CN* cn = stmt_machine(dir.path + "/", "");
  VARIABLE* a = var_new_value(&cn->vars, "A", nullptr, nullptr, 1);
  var_set_value(a, 1, 2.0f, 0);
  macro_load_all(cn);
  MACRO* m = gram_find_major(cn, "TESTIF")->macro;
  ASSERT_TRUE(m);
  ASSERT_EQ(m->line_count, 3);
  // The messages collected, the expressions reading the machine's table.
  ui_message_set_status_bar(expr_test_collect);
  expr_test_messages().clear();
  // Joins the text of the lines and the messages they raised into one string, so that a single
  // comparison covers both. The messages are emptied afterwards, or the next run would count them
  // again.
  auto expand = [&](bool cache) {
    expr_cache_enable(cache);
    std::string out;
    for (int32_t i = 0; i < m->line_count; i++) {
      ACTION* line = action_stack(0);
      macro_expand_line_skip(cn, &m->lines[i], line, 0);
      out += std::string(line->text) + "|";
    }
    for (const std::string& t : expr_test_messages()) out += t + "|";
    expr_test_messages().clear();
    // The cache is switched on again whatever was asked, so that no later run inherits the off
    // state.
    expr_cache_enable(true);
    return out;
  };
  std::string plain = expand(false);
  // With the cache off no compilation is even tried.
  EXPECT_FALSE(m->lines[0].string_code_tried);
  EXPECT_EQ(expand(true), plain);
  EXPECT_TRUE(m->lines[0].string_code);
  // Tried but without code is how a line that failed to compile is marked, as distinct from one
  // not yet run.
  EXPECT_TRUE(m->lines[1].string_code_tried);
  EXPECT_FALSE(m->lines[1].string_code);  // not compiled: read from its text
  EXPECT_EQ(expand(true), plain);
  // B defined and A changed between two runs: the kept form reads them.
  var_set_string(var_new_string(&cn->vars, "B", 8, nullptr), 0, "BEE");
  var_set_value(a, 1, 3.0f, 0);
  // The run with the cache off gives the reference again: A at 3 and B defined must turn the first
  // line into PD BEE.
  std::string plain2 = expand(false);
  EXPECT_NE(plain2, plain);
  EXPECT_NE(plain2.find("PD BEE|"), std::string::npos) << plain2;
  EXPECT_EQ(expand(true), plain2);
  // The status bar hook is global and would go on collecting messages in the tests that follow.
  ui_message_set_status_bar(nullptr);
  stmt_release();
}

// Compile errors end the program with exit code 1 and their text.
struct FatalCase {
  // The content written to macro/TESTIF, not a file name.
  const char* file;
  // A part of the message expected on the error output.
  const char* text;
};

// The program ends in the child process of the death test; the parent still owns its machine and
// has to release it.
class MacroFatal : public ::testing::TestWithParam<FatalCase> {
 protected:
  void TearDown() override { stmt_release(); }
};

TEST_P(MacroFatal, EndsTheProgram) {
  // In this style the child runs the test again from its start, so it builds its own directory and
  // machine before it reaches the load.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TestTmpDir dir;
  for (const char* f : {"major", "minor", "grammar"})
    test_write_file(dir / f, test_read_file(kMacro + f));
  fs_mkdir((dir / "macro").c_str());
  test_write_file(dir / "macro/TESTIF", GetParam().file);
  CN* cn = stmt_machine(dir.path + "/", "");
  EXPECT_EXIT(macro_load_all(cn), ::testing::ExitedWithCode(1), ::testing::HasSubstr(GetParam().text));
}

// FOO(1) reports the missing word, not the bracket, so the word is checked first. A number with an
// exponent and a minus before a variable are both refused. Labels are cut to nine characters:
// #L1234567890 and #L123456789 both become L12345678 and collide.
INSTANTIATE_TEST_SUITE_P(
    Errors, MacroFatal,
    ::testing::Values(
        FatalCase{"GOTO/1\nIF(A) IF(B) THEN\n", " ERROR it needs one condition by line : TESTIF"},
        FatalCase{"GOTO(1)\n", " ERROR the parenthese is not authorized : GOTO macro TESTIF"},
        FatalCase{"FOO/1\n", " ERROR this major doesn't exist : FOO macro TESTIF"},
        FatalCase{"FOO(1)\n", " ERROR this major doesn't exist : FOO macro TESTIF"},
        FatalCase{"GOTO\nBAR\n", " ERROR this major doesn't exist : BAR macro TESTIF"},
        FatalCase{"GOTO/1E3,0,0\n", " numerical syntax ERROR  : GOTO/1E3,0,0 macro TESTIF"},
        FatalCase{"GOTO/-X,0,0\n", " numerical syntax ERROR  : GOTO/-X,0,0 macro TESTIF"},
        FatalCase{"#L1\nGOTO/1\n#L1 GOTO/2\n", " ERROR macro label already exists TESTIF #L1"},
        FatalCase{"#L1234567890 GOTO/1\n#L123456789\n", " ERROR macro label already exists TESTIF #L12345678"}));

}  // namespace
