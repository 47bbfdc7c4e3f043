// Reading the next statement of an APT level and of a macro level.
#include <gtest/gtest.h>

#include <string>

#include "base/fs.h"
#include "kernel/lang/action.h"
#include "kernel/lang/macro.h"
#include "kernel/run/trait.h"
#include "kernel/run/trait_read.h"
#include "kernel/lang/vocab.h"
#include "tests/kernel/test_action_support.h"
#include "tests/support/tmpdir.h"

namespace {

// Feeds an APT file and a loaded macro to their readers one statement at a time and checks the
// action each call fills in. Both readers return 0 for a line delivered and 1 at the end, and both
// keep their place in variables the caller owns, so the calls within a test depend on their order.
const std::string kApt = std::string(KORVEL_FIXTURES) + "/apt/";
const std::string kMacro = std::string(KORVEL_FIXTURES) + "/macro/";

class ActionRead : public ::testing::Test {
 protected:
  void TearDown() override { stmt_release(); }
};

TEST_F(ActionRead, AptLevelGivesStatementsCommentsAndEnd) {
  CN* cn = stmt_machine(kApt, "");
  TestTmpDir dir;
  test_write_file(dir / "a.apt", "$$ START\n\nGOTO/1,2,3 $$ NOTE\n#L1\nFEDRAT/IPM,5");
  FILE* f = fs_fopen((dir / "a.apt").c_str(), "rb");
  long position = 0;
  int32_t new_line = 1, lines = 0;
  // Starts with old content, so the check for " START" also proves that the reader overwrites the
  // buffer.
  char text[TRAIT_STATEMENT_SIZE] = "old";
  ACTION* a = action_stack(0);
  ASSERT_EQ(action_read_apt(cn, f, 0, &position, &new_line, &lines, text, a), 0);
  EXPECT_EQ(action_major_code(a), MAJOR_COMMENT);
  EXPECT_STREQ(a->text, " START");
  EXPECT_STREQ(text, " START");
  ASSERT_EQ(action_read_apt(cn, f, 0, &position, &new_line, &lines, text, a), 0);
  EXPECT_EQ(a->major, nullptr);   // blank line
  ASSERT_EQ(action_read_apt(cn, f, 0, &position, &new_line, &lines, text, a), 0);
  EXPECT_EQ(action_major_code(a), MAJOR_GOTO);
  EXPECT_STREQ(text, "GOTO/1,2,3 ");
  // The position is where the line just read begins, not where it ends: 9 bytes for "$$ START" and
  // its newline, plus 1 for the blank line, give 10.
  EXPECT_EQ(position, 10);
  ASSERT_EQ(action_read_apt(cn, f, 0, &position, &new_line, &lines, text, a), 0);
  EXPECT_EQ(a->major, nullptr);   // a label alone
  ASSERT_EQ(action_read_apt(cn, f, 0, &position, &new_line, &lines, text, a), 0);
  EXPECT_EQ(action_major_code(a), MAJOR_FEDRAT);
  // The last line has no newline, yet FEDRAT was still delivered whole; the end is reported only
  // by the call after it.
  EXPECT_EQ(action_read_apt(cn, f, 0, &position, &new_line, &lines, text, a), 1);
  std::fclose(f);
  EXPECT_TRUE(stmt_errors.empty());
}

TEST_F(ActionRead, MacroLevelGivesLinesThenEnd) {
  CN* cn = stmt_machine(kMacro, "");
  macro_load_all(cn);
  MACRO* m = gram_find_major(cn, "TESTIF")->macro;
  ASSERT_TRUE(m);
  int32_t position = 0;
  ACTION* a = action_stack(0);
  ASSERT_EQ(macro_read_line(cn, m, 1, &position, a), 0);
  EXPECT_EQ(position, 1);
  EXPECT_EQ(a->macro_line, &m->lines[0]);
  EXPECT_EQ(action_major_code(a), MAJOR_GOTO);
  a = action_stack(0);
  ASSERT_EQ(macro_read_line(cn, m, 1, &position, a), 0);
  EXPECT_EQ(action_major_code(a), MAJOR_IF);   // the statement after it waits for the IF handler
  EXPECT_STREQ(a->text, "X>1");
  // An index equal to the line count lies just past the last line, which counts as the end, as
  // does a null macro.
  position = m->line_count;
  EXPECT_EQ(macro_read_line(cn, m, 1, &position, a), 1);
  EXPECT_EQ(macro_read_line(cn, nullptr, 1, &position, a), 1);
}

}  // namespace
