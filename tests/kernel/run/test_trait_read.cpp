// The APT line reader: statement boundaries, positions, line counts, labels,
// comments, continuation, escapes and the CL-type rules.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/fs.h"
#include "base/msg.h"
#include "base/simul.h"
#include "base/main_settings.h"
#include "kernel/run/trait_path.h"
#include "kernel/run/trait_read.h"
#include "tests/support/tmpdir.h"
#include "ui/ui_message.h"

namespace {

// Filled through the status bar hook that SetUp installs. read_all doesn't empty it, so a test
// that calls read_all twice sees the messages of both texts together.
std::vector<std::string> g_errors;
void record_error(const char* text) { g_errors.push_back(text); }

// Holds copies of one read's results, because the reader's buffers are overwritten by the next
// read. The position is that of the line's first character in the file, and the line is the count
// as it stood after the read.
struct Read {
  std::string statement, label, comment;
  long position;
  int line;
};

// Leaves exactly one record, "T", selected and with the given CL type. Records added before the
// call are gone, so a test that needs a second one must add it afterwards.
void set_cltype(const char* name) {
  simul_clear_all();
  SIMUL* s = simul_add("T");
  simul_set_field(s->CLTYPE, name);
  simul_set_current(0);
}

// Statements read one at a time as the run reads them; each read checks
// that the length told is the statement's, by whichever way it was read,
// and that a "/" told is the statement's first, with no blank, "=" or end
// before it (what the parser then takes for its word).
struct StatementReader {
  char statement[TRAIT_STATEMENT_SIZE], label[TRAIT_LABEL_SIZE], comment[TRAIT_STATEMENT_SIZE];
  long position = -1;
  // Both go back in with every read of the same file: the reader changes them and goes on from
  // them, starting from 1 and 0.
  int32_t new_line = 1, lines = 0;
  int slashes = 0;   // reads that told one
  int next(FILE* f) {
    // Neither start value could pass for a result: 9999 is longer than any statement the buffer
    // holds, and -2 is below the -1 that means no "/". The checks below therefore fail if a read,
    // even the one that meets the end, leaves either unset.
    size_t length = 9999;
    int slash = -2;
    int end = trait_lire_instruction(f, statement, label, comment, &position, &new_line, &lines, &length, &slash);
    EXPECT_EQ(length, std::strlen(statement)) << statement;
    EXPECT_GE(slash, -1);
    if (slash >= 0) {
      slashes++;
      // For "GOTO/1,2,3" both sides are 4. Without any of the three signs strcspn gives the whole
      // length, which the next check refuses because the terminating zero stands there.
      EXPECT_EQ((size_t)slash, std::strcspn(statement, " =/")) << statement;
      EXPECT_EQ(statement[slash], '/') << statement;
    }
    return end;
  }
};

// Writes the text to a file and reads it until the reader returns non-zero. What that last read
// left in the buffers is dropped, so the result holds only statements that were really delivered.
std::vector<Read> read_all(const std::string& text, const char* cltype = "", int column = 0) {
  TestTmpDir dir;
  std::string path = dir / "in.apt";
  test_write_file(path, text);
  set_cltype(cltype);
  trait_set_colonne_apt(column);
  FILE* f = fs_fopen(path.c_str(), "rb");
  std::vector<Read> out;
  StatementReader r;
  // The bound turns a reader that never reaches the end into a failed size check instead of a
  // hang. It must stay above the 50002 statements of the long comma line.
  for (int guard = 0; guard < 100000; guard++) {
    if (r.next(f)) break;
    out.push_back({r.statement, r.label, r.comment, r.position, r.lines});
  }
  std::fclose(f);
  // The limit isn't tied to a stream and outlasts the file, so it is put back to 0, or the next
  // text read would be cut as well.
  trait_set_colonne_apt(0);
  return out;
}

class TraitRead : public ::testing::Test {
 protected:
  void SetUp() override {
    // The overlong test compares the wording of a message, so the language has to be fixed before
    // each test.
    msg_language = 2;
    g_errors.clear();
    ui_message_set_status_bar(record_error);
  }
  // The hook is global. Taking it out keeps messages raised after the test from reaching
  // record_error.
  void TearDown() override { ui_message_set_status_bar(nullptr); }
};

TEST_F(TraitRead, CommaSplitsKeepTheLineOffsetAndCount) {
  auto r = read_all("RAPID,GOTO/1,2,3\nFEDRAT/IPM,100\nX=A,B\n");
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].statement, "RAPID");
  EXPECT_EQ(r[1].statement, "GOTO/1,2,3");
  EXPECT_EQ(r[0].position, 0);
  EXPECT_EQ(r[1].position, 0);
  EXPECT_EQ(r[0].line, 0);   // counted again when the rest of the line is read
  EXPECT_EQ(r[1].line, 1);
  EXPECT_EQ(r[2].statement, "FEDRAT/IPM,100");
  // The first line has 16 characters and its newline, so the second starts at offset 17.
  EXPECT_EQ(r[2].position, 17);
  EXPECT_EQ(r[2].line, 2);
  EXPECT_EQ(r[3].statement, "X=A,B");   // no split after "="
  EXPECT_TRUE(g_errors.empty());
}

TEST_F(TraitRead, CommaDoesNotSplitWithUg) {
  auto r = read_all("RAPID,GOTO/1,2,3\n", "UG");
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].statement, "RAPID,GOTO/1,2,3");
}

// Reads with its own loop because the records change between reads. The type goes from empty
// (splits "P,Q") to UG (keeps "R,S" whole), then to IBM in another record (splits "T,U"), then
// back to UG. A type remembered from an earlier statement would fail, whether remembered by record
// or by name.
TEST_F(TraitRead, RulesFollowTheSelectedRecordFromStatementToStatement) {
  TestTmpDir dir;
  std::string path = dir / "in.apt";
  test_write_file(path, "P,Q\nR,S\nT,U\nV,W\n");
  set_cltype("");
  SIMUL* other = simul_add("U");
  simul_set_field(other->CLTYPE, "IBM");
  FILE* f = fs_fopen(path.c_str(), "rb");
  char statement[TRAIT_STATEMENT_SIZE], label[TRAIT_LABEL_SIZE], comment[TRAIT_STATEMENT_SIZE];
  long position = -1;
  int32_t new_line = 1, lines = 0;
  auto next = [&] {
    EXPECT_EQ(trait_lire_instruction(f, statement, label, comment, &position, &new_line, &lines), 0);
    return std::string(statement);
  };
  EXPECT_EQ(next(), "P");
  EXPECT_EQ(next(), "Q");
  simul_set_field(simul_get(0)->CLTYPE, "UG");  // the same record, renamed
  EXPECT_EQ(next(), "R,S");
  simul_set_current(1);
  EXPECT_EQ(next(), "T");
  EXPECT_EQ(next(), "U");
  simul_set_current(0);
  EXPECT_EQ(next(), "V,W");
  std::fclose(f);
}

TEST_F(TraitRead, ContinuationCommentsAndLabels) {
  auto r = read_all(
      "GOTO/1,2,$ ignored\n"
      "   3\n"
      "GOTO/1,2,3 $$ DONE\n"
      "$$ ONLY A COMMENT\n"
      "#L1 FEDRAT/IPM,100\n"
      "#L2\n"
      "PPRINT #1 TEXT\n"
      "PPRINT/#1 TEXT\n"
      "PPRINT/A$ B\n"
      "  C\n"
      "PPRINT/A\\$B\\\\C\\\n"
      "   \n"
      "X = A # B\n");
  ASSERT_EQ(r.size(), 11u);
  // The text after "$" and the leading blanks of the next line both disappear, so the 3 follows
  // the comma directly.
  EXPECT_EQ(r[0].statement, "GOTO/1,2,3");
  EXPECT_EQ(r[0].line, 2);
  // The blank before "$$" belongs to the statement and is kept.
  EXPECT_EQ(r[1].statement, "GOTO/1,2,3 ");
  EXPECT_EQ(r[1].comment, " DONE");
  EXPECT_EQ(r[2].statement, "");
  EXPECT_EQ(r[2].comment, " ONLY A COMMENT");
  EXPECT_EQ(r[3].label, "#L1");
  EXPECT_EQ(r[3].statement, "FEDRAT/IPM,100");
  EXPECT_EQ(r[4].label, "#L2");
  EXPECT_EQ(r[4].statement, "");
  // Before any "/" a "#" starts a label even in mid-line, and the word in front of it is dropped.
  // After the "/", as in the next statement, it is plain text.
  EXPECT_EQ(r[5].label, "#1");
  EXPECT_EQ(r[5].statement, "TEXT");
  EXPECT_EQ(r[6].label, "");
  EXPECT_EQ(r[6].statement, "PPRINT/#1 TEXT");
  EXPECT_EQ(r[7].statement, "PPRINT/AC");   // "$" continues even in a text
  EXPECT_EQ(r[8].statement, "PPRINT/A$B\\C");
  EXPECT_EQ(r[9].statement, "");           // blank line
  EXPECT_EQ(r[10].label, "#");             // "#" outside parentheses is a label
  EXPECT_EQ(r[10].statement, "B");
  EXPECT_EQ(r[10].line, 13);
}

// The line asks for a continuation that the file doesn't have. The read reports the end, so the
// half statement "GOTO/1," isn't delivered.
TEST_F(TraitRead, ContinuedLastLineReadsAsEnd) {
  auto r = read_all("GOTO/1,$\n");
  EXPECT_TRUE(r.empty());
}

TEST_F(TraitRead, PtcCommentsContinueOverLines) {
  auto ptc = read_all("$$ FIRST $\nSECOND\nGOTO/1\n", "PTC");
  ASSERT_EQ(ptc.size(), 2u);
  EXPECT_EQ(ptc[0].comment, " FIRST SECOND");
  EXPECT_EQ(ptc[1].statement, "GOTO/1");
  EXPECT_EQ(ptc[1].line, 3);
  auto other = read_all("$$ FIRST $\nSECOND\n");
  ASSERT_EQ(other.size(), 2u);
  EXPECT_EQ(other[0].comment, " FIRST $");
  EXPECT_EQ(other[1].statement, "SECOND");
}

TEST_F(TraitRead, ColumnLimitCutsTheFirstLineOnly) {
  // Ten characters and 62 blanks fill 72 columns, so the sequence number starts in column 73. The
  // split line does the same with 16 and 56.
  std::string first = "GOTO/1,2,$" + std::string(62, ' ') + "SEQ00010\n";
  std::string split = "RAPID,GOTO/4,5,6" + std::string(56, ' ') + "SEQ00020\n";
  auto r = read_all(first + "3" + std::string(80, ' ') + "K\n" + split, "CATIA", 72);
  ASSERT_EQ(r.size(), 3u);
  // The continuation line is 82 characters long and comes through whole, K included, although the
  // limit is 72.
  EXPECT_EQ(r[0].statement, "GOTO/1,2,3" + std::string(80, ' ') + "K");
  EXPECT_EQ(r[1].statement, "RAPID");
  // The rest of a split line keeps the columns of its line.
  EXPECT_EQ(r[2].statement, "GOTO/4,5,6" + std::string(56, ' '));
}

TEST_F(TraitRead, OverlongStatementsAreCutAndReportedOnce) {
  std::string longline = "PPRINT/" + std::string(3000, 'A') + "\n";
  std::string joined;
  for (int i = 0; i < 400; i++) joined += "AAAAAAAAAA$\n";
  joined += "END\n";
  auto r = read_all(longline + "GOTO/1\n" + "PPRINT/" + joined + "STOP\n");
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].statement.size(), (size_t)TRAIT_STATEMENT_SIZE - 1);
  EXPECT_EQ(r[1].statement, "GOTO/1");
  EXPECT_EQ(r[1].line, 2);
  EXPECT_EQ(r[2].statement.size(), (size_t)TRAIT_STATEMENT_SIZE - 1);
  EXPECT_EQ(r[3].statement, "STOP");
  EXPECT_EQ(r[3].line, 404);
  // One message for each overlong statement, however many continued lines come after the cut.
  ASSERT_EQ(g_errors.size(), 2u);
  EXPECT_EQ(g_errors[0], "ERROR too long line");
}

// The label has 401 characters and the comment 2000. Each is cut to its own buffer and reported
// once, and the statement behind the label is still read.
TEST_F(TraitRead, OverlongLabelAndCommentStayInTheirBuffers) {
  auto r = read_all("#" + std::string(400, 'L') + " GOTO/1\n$$" + std::string(2000, 'C') + "\n");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].label.size(), (size_t)TRAIT_LABEL_SIZE - 1);
  EXPECT_EQ(r[0].statement, "GOTO/1");
  EXPECT_EQ(r[1].comment.size(), (size_t)TRAIT_STATEMENT_SIZE - 1);
  EXPECT_EQ(g_errors.size(), 2u);
}

// Three commas make four pieces, and GOTO/1 is the fifth statement. A reader that didn't step past
// an empty piece would stay on the first line until the bound of read_all.
TEST_F(TraitRead, EmptyCommasAlwaysMoveOn) {
  auto r = read_all(",,,\nGOTO/1\n");
  ASSERT_EQ(r.size(), 5u);
  EXPECT_EQ(r[4].statement, "GOTO/1");
  EXPECT_EQ(r[4].line, 2);
}

// After the "/" the signs whose rules hold before it are copied in runs:
// each case reads as the character-by-character rules give it.
TEST_F(TraitRead, SignsAfterTheSlashReadAsBeforeTheRuns) {
  struct Case {
    const char* text;
    const char* cltype;
    int column;
    std::vector<std::string> statements;
    // Needs one entry for each statement, empty where there is no label: only the number of
    // statements is checked before both lists are indexed.
    std::vector<std::string> labels;
  };
  // "A,B/1,2" splits at the comma before the "/" but not at the one after it. The same comma
  // doesn't split with UG, inside parentheses or after "=". With a limit of 8 columns
  // "GOTO/1,2,3,4" ends after its eighth character, as "GOTO/1,2".
  const std::vector<Case> cases = {
      {"GOTO/1,2,-3.5\n", "", 0, {"GOTO/1,2,-3.5"}, {""}},
      {"A,B/1,2\n", "", 0, {"A", "B/1,2"}, {"", ""}},
      {"A,B/1,2\n", "UG", 0, {"A,B/1,2"}, {""}},
      {"(A,B)/1,2\n", "", 0, {"(A,B)/1,2"}, {""}},
      {"P=Q,R/1,2\n", "", 0, {"P=Q,R/1,2"}, {""}},
      {"CALL/A(1,2),#3,=4,[5],/6,)\n", "", 0, {"CALL/A(1,2),#3,=4,[5],/6,)"}, {""}},
      // A label that takes the "/": the blank after it starts the statement.
      {"#L/X Y,Z\n", "", 0, {"Y,Z"}, {"#L/X"}},
      {"#L/X   Y,Z\n", "", 0, {"Y,Z"}, {"#L/X"}},
      {"GOTO/1,$\n   2,3\n", "", 0, {"GOTO/1,2,3"}, {""}},
      {"GOTO/1,\\$2,\\,3\n", "", 0, {"GOTO/1,$2,,3"}, {""}},
      {"GOTO/1, 2 ,3\n", "", 0, {"GOTO/1, 2 ,3"}, {""}},
      {"GOTO/1,2,3,4\n", "", 8, {"GOTO/1,2"}, {""}},
      {"GOTO/1,2 $$ C,D\n", "", 0, {"GOTO/1,2 "}, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = read_all(c.text, c.cltype, c.column);
    ASSERT_EQ(r.size(), c.statements.size());
    for (size_t k = 0; k < r.size(); k++) {
      EXPECT_EQ(r[k].statement, c.statements[k]) << k;
      EXPECT_EQ(r[k].label, c.labels[k]) << k;
    }
  }
}

TEST_F(TraitRead, LongLineOfCommasIsReadInOnePass) {
  std::string line;
  for (int i = 0; i < 50000; i++) line += "A,";
  auto t0 = std::chrono::steady_clock::now();
  auto r = read_all(line + "B\nGOTO/1\n");
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // 50000 times "A", then "B" and "GOTO/1". Only the piece that finishes the line raises the
  // count, so the line number stays 0 up to the last "A".
  ASSERT_EQ(r.size(), 50002u);
  EXPECT_EQ(r[49999].statement, "A");
  EXPECT_EQ(r[49999].position, 0);
  EXPECT_EQ(r[49999].line, 0);
  EXPECT_EQ(r[50000].statement, "B");
  EXPECT_EQ(r[50000].line, 1);
  EXPECT_EQ(r[50001].statement, "GOTO/1");
  // The 100000 characters of the pairs, the "B" and the newline put GOTO/1 at offset 100002.
  EXPECT_EQ(r[50001].position, (long)line.size() + 2);
  EXPECT_EQ(r[50001].line, 2);
  // Reading the rest of the line again at every comma took minutes here.
  EXPECT_LT(seconds, 10.0);
}

// The rest of a split line has to be kept for its own stream. File b is read between the two
// halves of a's first line and overwrites the shared statement buffer, yet a goes on with
// GOTO/4,5,6 at position 0, still cut at column 72.
TEST_F(TraitRead, SplitLineGoesOnAfterAnotherFileWasRead) {
  TestTmpDir dir;
  std::string a = dir / "a.apt", b = dir / "b.apt";
  test_write_file(a, "RAPID,GOTO/4,5,6" + std::string(56, ' ') + "SEQ00020\nSTOP\n");
  test_write_file(b, "PPRINT/NESTED,FILE\n");
  set_cltype("CATIA");
  trait_set_colonne_apt(72);
  FILE* fa = fs_fopen(a.c_str(), "rb");
  FILE* fb = fs_fopen(b.c_str(), "rb");
  char statement[TRAIT_STATEMENT_SIZE], label[TRAIT_LABEL_SIZE], comment[TRAIT_STATEMENT_SIZE];
  long pa = 0, pb = 0;
  int32_t na = 1, nb = 1, la = 0, lb = 0;
  ASSERT_EQ(trait_lire_instruction(fa, statement, label, comment, &pa, &na, &la), 0);
  EXPECT_STREQ(statement, "RAPID");
  ASSERT_EQ(trait_lire_instruction(fb, statement, label, comment, &pb, &nb, &lb), 0);
  EXPECT_STREQ(statement, "PPRINT/NESTED,FILE");
  ASSERT_EQ(trait_lire_instruction(fa, statement, label, comment, &pa, &na, &la), 0);
  EXPECT_EQ(std::string(statement), "GOTO/4,5,6" + std::string(56, ' '));
  EXPECT_EQ(pa, 0);
  ASSERT_EQ(trait_lire_instruction(fa, statement, label, comment, &pa, &na, &la), 0);
  EXPECT_STREQ(statement, "STOP");
  EXPECT_EQ(la, 2);
  EXPECT_EQ(trait_lire_instruction(fa, statement, label, comment, &pa, &na, &la), 1);
  std::fclose(fa);
  std::fclose(fb);
  trait_set_colonne_apt(0);
}

// Everything the reader gives for a text, read through a buffered stream
// (plain lines are scanned in place in its buffer) or an unbuffered one (whose
// one-character buffer never holds a line: every line goes the general way).
std::string read_trace(const std::string& text, const char* cltype, int column, bool buffered) {
  TestTmpDir dir;
  std::string path = dir / "in.apt";
  test_write_file(path, text);
  set_cltype(cltype);
  trait_set_colonne_apt(column);
  // Each trace must list only its own messages, or the second of two compared traces would repeat
  // those of the first.
  g_errors.clear();
  FILE* f = fs_fopen(path.c_str(), "rb");
  // setvbuf is only allowed before the first read or other operation on the stream.
  if (!buffered) std::setvbuf(f, nullptr, _IONBF, 0);
  std::string out;
  StatementReader r;
  for (int guard = 0; guard < 100000; guard++) {
    int end = r.next(f);
    // The stream offset is part of the trace, so both ways must also leave the file at the same
    // place after each read. The told "/" is left out, because only the in-place way tells one.
    out += std::to_string(end) + " [" + r.statement + "] [" + r.label + "] [" + r.comment + "] @" +
           std::to_string(r.position) + " line " + std::to_string(r.lines) + " new " + std::to_string(r.new_line) +
           " at " + std::to_string(std::ftell(f)) + "\n";
    if (end) break;
  }
  std::fclose(f);
  trait_set_colonne_apt(0);
  for (const std::string& e : g_errors) out += "error: " + e + "\n";
  return out;
}

TEST_F(TraitRead, PlainLinesReadInPlaceAsTheScanReadsThem) {
  std::string many;
  // Lines of 14 to 17 bytes, over 12000 in all. With a stream buffer of 4096 bytes some of them
  // lie across a refill.
  for (int i = 0; i < 900; i++) many += "GOTO/" + std::to_string(i % 37) + ".5," + std::to_string(i) + ",-1\n";
  // Gives a statement of exactly n characters, 7 of them "PPRINT/". n must be at least 7, or the
  // unsigned subtraction wraps.
  auto slashed = [](size_t n) { return "PPRINT/" + std::string(n - 7, 'A'); };
  const struct {
    // A std::string because one case holds zero bytes: its length of 19 is given outright, where a
    // plain C string would stop after the six characters of "GOTO/1".
    std::string text;
    const char* cltype;
    int column;
  } cases[] = {
      {"GOTO/1,2,3\nFEDRAT/IPM,100\nEND\n\n", "", 0},
      {"GOTO/1\r\nGOTO/2\r\n\r\n", "", 0},
      {"A\rB\nGOTO/1\r\r\nGOTO/2\rX\nGOTO/3\n", "", 0},
      {std::string("GOTO/1\0,2\nGOTO/3\n\0\n", 19), "", 0},
      {"GOTO/1\nGOTO/2", "", 0},
      {slashed(1022) + "\n" + slashed(1023) + "\n" + slashed(1024) + "\n" + slashed(1025) + "\nGOTO/1\n", "", 0},
      {slashed(1023) + "\r\n" + slashed(1024) + "\r\n", "", 0},
      {many, "", 0},
      {many, "CATIA", 72},
      {"GOTO/" + std::string(67, '1') + "\nGOTO/" + std::string(68, '2') + "\nGOTO/1" + std::string(70, ' ') + "\n",
       "CATIA", 72},
      {"RAPID,GOTO/1,2,3\nGOTO/4\nA,B/1\n", "", 0},
      {"A,B/1\nC,D\n", "UG", 0},
      {"GOTO/1,$\n2\nGOTO/1 $$ C\n#L GOTO/1\n#L/X Y\nGOTO/1\\,2\nX=1\n(A)/1\nA=B/C\n", "", 0},
      {"$$ A $\nB\nGOTO/1\n", "PTC", 0},
      {"GOTO/(1,2),[3]/#4=5\nA#B\nA[B]/1\n", "", 0},
      // Words of each length about the runs of four; after the "/", characters
      // up to "$" with no rule there, and ruled ones, at each place of a run
      // of sixteen.
      {"A/1\nAB/1\nABC/1\nABCD/1\nABCDE/1\nABCDEFGH/1\nABCDEFGHI/1\nABCD\nABCDE\n", "", 0},
      {"GOTO/1,2,3,4,5,6,7,8,9!0,1\nG/12345678901234#6,\"7\tX,\x01Y\nGOTO/1234567890123456 7\n"
       "GOTO/123456789012345$6\nGOTO/1234567890123456\\,7\nGOTO/123456789012345\r\n"
       "GOTO/1234567890123456789012345678901\nGOTO/12345678901234567890123456789012\xe9!\n",
       "", 0},
      {"GOTO/1\nAB", "", 0},
      {"GOTO/1\nABC/", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    // The unbuffered trace is the reference. No expected text is written here, so a new case needs
    // only its input, type and column.
    std::string general = read_trace(c.text, c.cltype, c.column, false);
    EXPECT_EQ(read_trace(c.text, c.cltype, c.column, true), general);
  }
}

// The "/" of a plain line is told; a line whose word holds a character with
// a rule, or that the scan reads, tells none.
TEST_F(TraitRead, PlainLinesTellWhereTheirWordEnds) {
  TestTmpDir dir;
  std::string path = dir / "in.apt";
  // The first line is read before the stream holds any: by the scan.
  test_write_file(path, "PARTNO\nGOTO/1,2,3\nFEDRAT/IPM,5\nA B/1\nX=3/1\n(C)/1\nFINI\nGOTO/1,$\n2\nG/1\n");
  set_cltype("");
  FILE* f = fs_fopen(path.c_str(), "rb");
  StatementReader r;
  // A running total, so an entry higher than the one before marks a statement whose "/" was told.
  std::vector<int> told;
  while (!r.next(f)) told.push_back(r.slashes);
  std::fclose(f);
  // Counted after each read: GOTO and FEDRAT tell one, the next four none,
  // the continued GOTO none, G/1 one.
  EXPECT_EQ(told, (std::vector<int>{0, 1, 2, 2, 2, 2, 2, 2, 3}));
}

TEST(TraitPath, DirectoryOfEachKind) {
  simul_clear_all();
  SIMUL* s = simul_add("T");
  std::snprintf(main_root_dir, sizeof main_root_dir, "%s", "R\\");
  simul_set_field(s->MACRO, "macro");
  simul_set_field(s->MACHINE, "/abs/machine");
  simul_set_field(s->APT, "");
  simul_set_field(s->CLFILE, ".\\cl");
  char out[TRAIT_PATH_SIZE];
  // The root "R\" goes before a relative directory and a "\" after each: "macro" gives R\macro\,
  // and an empty field leaves the root with two backslashes. "/abs/machine" and ".\cl" get no
  // root.
  struct { int kind; const char* expected; } cases[] = {
      {3, "R\\macro\\"}, {6, "/abs/machine\\"}, {2, "R\\\\"}, {1, ".\\cl\\"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(trait_chemin(s, c.kind, out), 1);
    EXPECT_STREQ(out, c.expected) << c.kind;
  }
  // An unknown kind returns 0 and also empties the output, which still held the last case's path.
  EXPECT_EQ(trait_chemin(s, 7, out), 0);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(trait_chemin(nullptr, 3, out), 0);
  simul_clear_all();
}

}  // namespace
