/*
 * Drives the error and note listings with a fake kernel in place of a running one. Opening takes
 * the file names from a channel; each message then asks the kernel for its level, channel, link
 * and place, adds a record to the open listing, raises a counter and rewrites the status line. The
 * fake's answers sit in the global fk, which the tests change between messages. The fixture
 * registers the kernel and the status line before each test and removes them after it.
 */
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/msg.h"
#include "base/msg_kernel.h"
#include "base/run_report.h"
#include "tests/support/tmpdir.h"
#include "ui/ui_message.h"

namespace {

// A running kernel as the messages see it: one channel with its listing names,
// its input level and its recorded program's counts.
struct FakeChannel {
  std::string error_name, info_name;
};

// Answers the fake kernel gives, reset before each test. A level_kind of 3 stands for a running
// macro named by major; where is null when no file is being read.
struct FakeKernel {
  int level_kind = -1;
  std::string major;
  int errors = 0, warnings = 0;
  int channel = 0;
  long last_link = 0;
  const char* where = nullptr;
} fk;

// The entries are matched by position, so their order must follow the fields of MSG_KERNEL. The
// lambdas capture nothing, as they must to become plain function pointers, which is why their
// state is global.
const MSG_KERNEL kFake = {
    [] { return fk.level_kind; },
    [] { return fk.major.c_str(); },
    [] { fk.errors++; },
    [] { fk.warnings++; },
    [] { return fk.channel; },
    [] { return fk.last_link; },
    [](const PROG* p) { return reinterpret_cast<const FakeChannel*>(p)->error_name.c_str(); },
    [](const PROG* p) { return reinterpret_cast<const FakeChannel*>(p)->info_name.c_str(); },
    [] { return fk.where; },
};

// The pointer is only a handle: the fake kernel casts it back to FakeChannel, and reading it as a
// real PROG would be wrong.
PROG* as_prog(FakeChannel* c) { return reinterpret_cast<PROG*>(c); }

std::string fixture(const char* name) {
  return test_read_file(std::string(KORVEL_FIXTURES) + "/msg/" + name);
}

// What the status line showed, with the counts as they were at that moment.
std::vector<std::string> shown;
void status_bar(const char* text) {
  shown.push_back(std::string(text) + " [" + std::to_string(fk.errors) + "/" +
                  std::to_string(fk.warnings) + "]");
}

// The count includes "." and ".." and the descriptor opened for the reading itself, so only the
// difference between two calls has a meaning.
int open_fds() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) n++;
    closedir(d);
  }
  return n;
}

class MsgListing : public ::testing::Test {
 protected:
  void SetUp() override {
    fk = FakeKernel();
    shown.clear();
    msg_kernel_register(&kFake);
    ui_message_set_status_bar(status_bar);
    // Nothing here creates out/sub, so opening the error listing has to make its directories; the
    // info listing does not do this for its own.
    ch.error_name = dir / "out/sub/err.lst";
    ch.info_name = dir / "info.lst";
  }
  void TearDown() override {
    // Runs also when a test stops at a failed ASSERT, so no listing stays open into the next test.
    msg_listing_close();
    msg_kernel_register(nullptr);
    ui_message_set_status_bar(nullptr);
  }
  TestTmpDir dir;
  FakeChannel ch;
};

TEST_F(MsgListing, ListingsMatchTheGoldenFiles) {
  fk.channel = 1;
  fk.last_link = 41;
  msg_listing_open(as_prog(&ch), "C:\\parts\\p1.apt");
  ASSERT_TRUE(msg_error_listing_open());
  ASSERT_TRUE(msg_info_listing_open());
  msg_error("ERROR first");
  fk.level_kind = 3;  // the macro of GOTO runs
  fk.major = "GOTO";
  msg_error("ERROR in macro");
  // While a macro runs, an error gets " : GOTO" added but a warning keeps its text unchanged.
  msg_warning("note in macro");
  fk.level_kind = 1;
  fk.channel = 0;
  fk.last_link = -1;
  msg_error("before the first link");
  fk.channel = 16;
  fk.last_link = 5;
  // Channel 16 is the first whose code no longer fits in 31 bits, and the line end inside the text
  // reaches the status line as it is.
  msg_error("channel 16 : line\nend");
  msg_listing_close();
  EXPECT_FALSE(msg_error_listing_open());
  EXPECT_EQ(test_read_file(ch.error_name), fixture("errors.lst"));
  EXPECT_EQ(test_read_file(ch.info_name), fixture("info.lst"));
  // Counted before the status line is rewritten, so the counters include it.
  const std::vector<std::string> expected = {
      "ERROR first [1/0]", "ERROR in macro : GOTO [2/0]", "note in macro [2/1]",
      "before the first link [3/1]", "channel 16 : line\nend [4/1]"};
  EXPECT_EQ(shown, expected);
}

TEST_F(MsgListing, BatchConsoleGivesThePlaceAndTheListingsThatHoldMessages) {
  run_report = RUN_REPORT();
  run_report.batch = 1;
  msg_listing_open(as_prog(&ch), "apt\\part.apt");
  fk.where = "apt\\part.apt:4";
  msg_error("ERROR GOTO syntaxe");
  fk.where = nullptr;  // no file is being read
  msg_error("ERROR no place");
  testing::internal::CaptureStdout();
  msg_listing_close();
  std::string out = testing::internal::GetCapturedStdout();
  // Only the listing that holds messages is named; the records keep their form.
  EXPECT_EQ(out, "Liste des erreurs : " + ch.error_name + "\n");
  // A record is \x01, the code, \x02, the text and a line end. The literals are split because a
  // hexadecimal escape takes in every hex digit after it: "\x01" followed directly by 0, or "\x02"
  // by the E of ERROR, would be read as one longer number.
  EXPECT_EQ(test_read_file(ch.error_name),
            "\n---> apt\\part.apt\n\n\x01" "0\x02" "ERROR GOTO syntaxe\n\x01" "0\x02" "ERROR no place\n");
  EXPECT_EQ(run_report.errors, 2);
  // The windowed program's status line has no place.
  run_report.batch = 0;
  fk.where = "apt\\part.apt:9";
  // The listings are closed by now, yet the error is still counted and shown, this time without
  // its place.
  msg_error("ERROR window");
  const std::vector<std::string> expected = {"apt\\part.apt:4: ERROR GOTO syntaxe [1/0]",
                                             "ERROR no place [2/0]", "ERROR window [3/0]"};
  EXPECT_EQ(shown, expected);
  // run_report is global and the fixture does not reset it, so batch mode and its counts are
  // cleared here.
  run_report = RUN_REPORT();
}

// A code is channel * 134217728 + link, with 27 bits for the link: channel 1, link 41 gives
// 134217769. Channel 16 and above need a long wider than 32 bits. A negative channel counts as 0,
// and a link of -1 survives only in channel 0; elsewhere it becomes 0.
TEST_F(MsgListing, CodesDecodeToTheirOwnChannel) {
  const struct {
    int channel;
    long link;
    long code;
  } rows[] = {{0, -1, -1},           {0, 0, 0},
              {1, 41, 134217769},    {1, -1, 134217728},
              {15, 134217727, 2147483647},
              {16, 5, 2147483653L},  {31, 0, 4160749568L},
              {-1, 0, 0}};
  for (auto& r : rows) {
    long code = msg_listing_code(r.channel, r.link);
    EXPECT_EQ(code, r.code) << r.channel << " " << r.link;
    // -9 is no valid answer, so an output left unset would show.
    int c = -9;
    long l = -9;
    msg_listing_code_split(code, &c, &l);
    EXPECT_EQ(c, r.channel < 0 ? 0 : r.channel);
    EXPECT_EQ(l, r.channel > 0 && r.link < 0 ? 0 : r.link);
  }
  // A link beyond the link field stays inside its channel.
  int c = 0;
  long l = 0;
  // Added unmasked, this link would carry 3 into the channel field and give channel 5 instead of
  // 2.
  msg_listing_code_split(msg_listing_code(2, 134217728L * 3), &c, &l);
  EXPECT_EQ(c, 2);
}

TEST_F(MsgListing, ASecondRunHoldsOnlyItsOwnMessages) {
  msg_listing_open(as_prog(&ch), "first.apt");
  msg_error("old error");
  msg_warning("old note");
  int fds = open_fds();
  // The first run is not closed (its input file could not be opened).
  msg_listing_open(as_prog(&ch), "second.apt");
  // An equal count shows that the second opening released the first run's files instead of leaving
  // them open.
  EXPECT_EQ(open_fds(), fds);
  msg_error("new error");
  msg_listing_close();
  EXPECT_EQ(test_read_file(ch.error_name), "\n---> second.apt\n\n\x01" "0\x02new error\n");
  // The note of the first run is gone: the file was emptied, not appended to, and holds only the
  // new heading.
  EXPECT_EQ(test_read_file(ch.info_name), "\n---> second.apt\n\n");
}

TEST_F(MsgListing, UnopenableListingIsReportedAndTheRunGoesOn) {
  ch.info_name = dir / "no/such/dir/info.lst";  // its directories are not created
  testing::internal::CaptureStdout();
  msg_listing_open(as_prog(&ch), "t");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "can't open " + ch.info_name + "\n");
  EXPECT_TRUE(msg_error_listing_open());
  EXPECT_FALSE(msg_info_listing_open());
  // Each listing stands on its own: a missing info listing costs the record but neither the count
  // nor the status line.
  msg_warning("counted and shown all the same");
  EXPECT_EQ(fk.warnings, 1);
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(MsgListing, ErrorTextIsBoundedAndKeepsTheMacroWord) {
  fk.level_kind = 3;
  fk.major = "GOCIR";
  msg_listing_open(as_prog(&ch), "t");
  std::string big(600, 'e');
  msg_error(big.c_str());
  ASSERT_EQ(shown.size(), 1u);
  std::string line = shown[0].substr(0, shown[0].find(" ["));
  // The long text is cut to 251 characters so that the 8 of " : GOCIR" still fit into 259. The
  // warning below keeps all of its 600.
  EXPECT_EQ(line.size(), 259u);
  EXPECT_EQ(line.substr(line.size() - 8), " : GOCIR");
  msg_warning(big.c_str());
  EXPECT_EQ(shown[1].substr(0, 600), big);
}

TEST_F(MsgListing, NothingRunningWithoutTheKernel) {
  msg_kernel_register(nullptr);
  ui_message_set_status_bar(nullptr);
  msg_listing_open(as_prog(&ch), "t");  // no channel names known: both stay closed
  EXPECT_FALSE(msg_error_listing_open());
  EXPECT_EQ(msg_current_code(), 0);
  testing::internal::CaptureStdout();
  msg_error("shown without a status bar");
  msg_warning("note");
  // With no status bar set, messages go to standard output, one per line.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "shown without a status bar\nnote\n");
}

TEST(MsgFatal, ShowsTheTextAndEndsWithCodeOne) {
  // The threadsafe style runs the child by starting the test program afresh, which avoids forking
  // a process that may have threads. The expected text is searched for in standard error, so it
  // need not include the leading blank.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(msg_fatal(" ERROR MAJOR file format"), ::testing::ExitedWithCode(1),
              "ERROR MAJOR file format");
}

}  // namespace
