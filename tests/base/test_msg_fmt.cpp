/*
 * Checks the helpers that join a catalogue text, " : " and a value into the shared msg_buffer.
 * Each call overwrites the result of the one before, so a result is compared or passed on at once.
 * The fixture switches to English and puts French back afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/msg.h"
#include "toolkit/tk_main.h"
#include "tests/support/tmpdir.h"

namespace {

class MsgFmt : public ::testing::Test {
 protected:
  void SetUp() override { msg_language = 2; }
  void TearDown() override { msg_language = 1; }
};

TEST_F(MsgFmt, ValuesAfterTheMessageText) {
  EXPECT_EQ(msg_fmt_long(3, 19, -42), msg_buffer);
  EXPECT_STREQ(msg_buffer, "ERROR this index doesn't exist : -42");
  EXPECT_STREQ(msg_fmt_float(9, 3, 2.5f), " Impossible CIRCLE : 2.5000");
  // Four decimals are kept, so -0.00004 rounds to zero but keeps its sign.
  EXPECT_STREQ(msg_fmt_float(9, 3, -0.00004f), " Impossible CIRCLE : -0.0000");
  EXPECT_STREQ(msg_fmt_macro(3, 6, "L12", "GOTO"), "ERROR this label dosn't exist : L12 macro GOTO");
  msg_language = 1;
  EXPECT_STREQ(msg_fmt_long(3, 24, 7), "Fin du traitement : 7");
}

// The constness of the argument picks the behaviour: a writable text is cut in place, a constant
// one only in the copy. The catalogue text ends in a blank of its own, hence the two blanks before
// the colon.
TEST_F(MsgFmt, StrCutsTheCallersTextAtItsFirstLineEnd) {
  char text[] = "abc\r\ndef";
  EXPECT_STREQ(msg_fmt_str(3, 2, text), "ERROR can't open  : abc");
  EXPECT_STREQ(text, "abc");
  EXPECT_EQ(text[4], '\0');  // every CR and LF byte became a NUL
  EXPECT_STREQ(text + 5, "def");
  // A text that must not be written gives the same result; only the copy is cut.
  const char* constant = "abc\ndef";
  EXPECT_STREQ(msg_fmt_str(3, 2, constant), "ERROR can't open  : abc");
  EXPECT_STREQ(constant, "abc\ndef");
  EXPECT_STREQ(msg_fmt_str(3, 2, "literal"), "ERROR can't open  : literal");
  EXPECT_STREQ(msg_fmt_str(3, 2, nullptr), "ERROR can't open  : ");
}

TEST_F(MsgFmt, MissingKeyAndTheSharedBufferAsArguments) {
  EXPECT_STREQ(msg_fmt_long(6, 18, 5), "? 6 18 ? : 5");
  EXPECT_STREQ(msg_fmt_float(6, 18, 1.0f), "? 6 18 ? : 1.0000");
  // The buffer itself as the text: the lookup of a missing key must not spoil it.
  std::strcpy(msg_buffer, "held\ntext");
  EXPECT_STREQ(msg_fmt_str(6, 18, msg_buffer), "? 6 18 ? : held");
  // Both arguments are the buffer, which now holds the previous result "? 6 18 ? : held". They
  // must be saved before the key's numbers are written there, and so that text appears twice in
  // the answer.
  EXPECT_STREQ(msg_fmt_macro(6, 18, msg_buffer, msg_buffer), "? 6 18 ? : ? 6 18 ? : held macro ? 6 18 ? : held");
}

TEST_F(MsgFmt, LongTextsAreBoundedByTheBuffer) {
  std::string big(5000, 'x');
  msg_fmt_str(3, 2, big.c_str());
  EXPECT_EQ(std::strlen(msg_buffer), sizeof msg_buffer - 1);
  // rfind with position 0 tests only the start of the string: the message text survives and the
  // value is what gets cut.
  EXPECT_EQ(std::string(msg_buffer).rfind("ERROR can't open  : xxx", 0), 0u);
  msg_fmt_macro(3, 2, big.c_str(), big.c_str());
  EXPECT_EQ(std::strlen(msg_buffer), sizeof msg_buffer - 1);
  std::string mutable_big = big;
  msg_fmt_str(3, 2, mutable_big.data());
  EXPECT_EQ(std::strlen(msg_buffer), sizeof msg_buffer - 1);
  EXPECT_EQ(mutable_big, big);  // no line end, nothing written
}

TEST_F(MsgFmt, TraceGoesToTheChannelOnlyWhenOpen) {
  TestTmpDir dir;
  msg_trace("not shown");  // channel closed: nothing happens
  dbg_open((dir / "trace.txt").c_str());
  msg_trace(msg_fmt_str(4, 11, "GOTO/1,2,3"));
  dbg_open(nullptr);
  msg_trace("after close");
  // Opening the channel writes the "INIT debug" line; the traces before opening and after closing
  // leave nothing.
  EXPECT_EQ(test_read_file(dir / "trace.txt"), "INIT debug\nclf : GOTO/1,2,3\n");
}

}  // namespace
