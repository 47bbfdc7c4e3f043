// fs_gets and fs_tell against fgets and ftell: two streams on one file, one
// read through each pair, must give the same bytes and offsets at every step.
#include "base/fs_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "tests/support/tmpdir.h"

namespace {

struct Pair {
  FILE* ours;
  FILE* libc;
  explicit Pair(const std::string& path) : ours(std::fopen(path.c_str(), "rb")), libc(std::fopen(path.c_str(), "rb")) {}
  ~Pair() {
    if (ours) std::fclose(ours);
    if (libc) std::fclose(libc);
  }
};

// The random walks' moves, on both streams alike: a seek from the start;
// a character read (the same from both) and, when back, pushed back as read
// or as another character.
void seek_both(Pair& p, long to) {
  std::fseek(p.ours, to, SEEK_SET);
  std::fseek(p.libc, to, SEEK_SET);
}
void getc_both(Pair& p, std::mt19937& rng, bool back) {
  int a = std::fgetc(p.ours), b = std::fgetc(p.libc);
  ASSERT_EQ(a, b);
  if (a == EOF || !back) return;
  int c = rng() % 2 ? a : 'Q';
  std::ungetc(c, p.ours);
  std::ungetc(c, p.libc);
}

// One line through each stream: the same result, the same bytes in the
// whole buffer (past the terminator too), the same offset after it.
void same_line(Pair& p, int size, bool* more) {
  char a[1100], b[1100];
  std::memset(a, '#', sizeof a);
  std::memset(b, '#', sizeof b);
  char* ra = fs_gets(a, size, p.ours);
  char* rb = std::fgets(b, size, p.libc);
  ASSERT_EQ(ra == nullptr, rb == nullptr);
  ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << std::string(b, std::strlen(b));
  ASSERT_EQ(fs_tell(p.ours), std::ftell(p.libc));
  *more = rb != nullptr;
}

// One of the walks' moves on both streams, kind 0 to 2: a seek, a getc
// (and its ungetc) or a line.
void move_both(Pair& p, std::mt19937& rng, unsigned kind, size_t size, bool* more) {
  if (kind == 0) seek_both(p, (long)(rng() % (size + 1)));
  else if (kind == 1) getc_both(p, rng, true);
  else same_line(p, 1024, more);
}

}  // namespace

TEST(FsLine, EveryLineAndOffsetIsThatOfFgetsAndFtell) {
  std::string many;
  for (int i = 0; i < 700; i++) many += std::string((size_t)(i * 37 % 61), (char)('a' + i % 26)) + (i % 5 ? "\n" : "\r\n");
  const struct {
    const char* name;
    std::string text;
    int size;
  } cases[] = {
      {"short lines, blank lines, CR LF", "G1 X1\n\nG2 Y2\r\nM30\n", 1024},
      {"NUL bytes inside a line", std::string("ab\0cd\n\0\nx\n", 10), 1024},
      {"a last line without a line feed", "G1\nG2 X3", 1024},
      {"lines of 1022, 1023 and 1024 characters", std::string(1022, 'a') + "\n" + std::string(1023, 'b') + "\n" +
                                                      std::string(1024, 'c') + "\n" + "end\n", 1024},
      {"a last line of 1023 characters", "x\n" + std::string(1023, 'y'), 1024},
      {"a line far longer than the room", std::string(3000, 'z') + "\nafter\n", 1024},
      {"lines across the stream's buffers", many, 1024},
      {"a small room", many, 8},
      {"an empty file", "", 1024},
  };
  // A stream never sought, whose offset the library asks of the system,
  // and one sought to its start, whose offset it keeps.
  for (bool sought : {false, true})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (sought ? ", sought" : ""));
      TestTmpDir t;
      ASSERT_TRUE(test_write_file(t / "f", c.text));
      Pair p(t / "f");
      ASSERT_TRUE(p.ours && p.libc);
      if (sought) {
        std::fseek(p.ours, 0, SEEK_SET);
        std::fseek(p.libc, 0, SEEK_SET);
      }
      ASSERT_EQ(fs_tell(p.ours), std::ftell(p.libc));
      int lines = 0;
      for (bool more = true; more && lines < 10000; lines++) {
        same_line(p, c.size, &more);
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
}

// Seeks (within the buffer, to another block at the same place in it, to
// the end and back), characters read and pushed back, and blocks read by
// fread between the lines: the offset told is still the library's.
TEST(FsLine, OffsetsStayTheLibrarysWhateverMovesTheStreamBetweenLines) {
  std::string text;
  for (int i = 0; i < 1500; i++) text += "N" + std::to_string(i) + " G1 X" + std::to_string(i * 7 % 1000) + "\n";
  TestTmpDir t;
  ASSERT_TRUE(test_write_file(t / "f", text));
  Pair p(t / "f");
  ASSERT_TRUE(p.ours && p.libc);
  seek_both(p, 0);
  bool more = true;
  // A line, then a seek two blocks on: the same place in the buffer, the
  // same end of the data in it, another offset.
  same_line(p, 1024, &more);
  const long after = std::ftell(p.libc);
  std::fseek(p.ours, after + 8192, SEEK_SET);
  std::fseek(p.libc, after + 8192, SEEK_SET);
  ASSERT_EQ(fs_tell(p.ours), std::ftell(p.libc));
  std::mt19937 rng(7);
  for (int step = 0; step < 4000; step++) {
    switch (rng() % 8) {
      case 0:
        seek_both(p, (long)(rng() % (text.size() + 1)));
        break;
      case 1: {
        long by = (long)(rng() % 200) - 100;
        if (std::ftell(p.libc) + by >= 0) {
          std::fseek(p.ours, by, SEEK_CUR);
          std::fseek(p.libc, by, SEEK_CUR);
        }
        break;
      }
      case 2:
        getc_both(p, rng, rng() % 2 == 0);
        if (::testing::Test::HasFatalFailure()) return;
        break;
      case 3: {
        char a[300], b[300];
        size_t n = rng() % sizeof a;
        ASSERT_EQ(std::fread(a, 1, n, p.ours), std::fread(b, 1, n, p.libc));
        break;
      }
      case 4: {
        long here = std::ftell(p.libc);
        std::fseek(p.ours, 0, SEEK_END);
        std::fseek(p.libc, 0, SEEK_END);
        std::fseek(p.ours, here, SEEK_SET);
        std::fseek(p.libc, here, SEEK_SET);
        break;
      }
      default:
        same_line(p, 1024, &more);
        if (::testing::Test::HasFatalFailure()) return;
        break;
    }
    ASSERT_EQ(fs_tell(p.ours), std::ftell(p.libc)) << "step " << step;
  }
}

// Characters taken in place by fs_peek and fs_take, between lines read by
// fs_gets, seeks and characters pushed back: the same bytes as fread gives
// the library's stream, and the same offsets after them.
TEST(FsLine, CharactersTakenInPlaceAreThoseFreadReads) {
  std::string text;
  for (int i = 0; i < 1500; i++) text += "GOTO/" + std::to_string(i % 500) + "," + std::to_string(i * 3) + "\n";
  TestTmpDir t;
  ASSERT_TRUE(test_write_file(t / "f", text));
  Pair p(t / "f");
  ASSERT_TRUE(p.ours && p.libc);
  seek_both(p, 0);
  std::mt19937 rng(11);
  int taken = 0;
  bool more = true;
  for (int step = 0; step < 6000; step++) {
    unsigned kind = rng() % 6;
    switch (kind) {
      case 0:
      case 1:
      case 2:
        move_both(p, rng, kind, text.size(), &more);
        if (::testing::Test::HasFatalFailure()) return;
        break;
      default: {
        const char* chars = nullptr;
        size_t count = 0;
        if (!fs_peek(p.ours, &chars, &count)) break;
        ASSERT_GT(count, 0u);
        size_t n = 1 + rng() % (rng() % 2 ? count : std::min<size_t>(count, 40));
        std::string want(n, '\0');
        ASSERT_EQ(std::fread(want.data(), 1, n, p.libc), n);
        ASSERT_EQ(std::string(chars, n), want);
        fs_take(p.ours, n);
        taken++;
        break;
      }
    }
    ASSERT_EQ(fs_tell(p.ours), std::ftell(p.libc)) << "step " << step;
  }
  EXPECT_GT(taken, 1000);
}

// The same walk through fs_tell_view and fs_take_view: at every step the
// offset fs_tell gives and the characters fs_peek shows, taken as fread
// takes them; a view taken on a stream the walk then moves is not used.
TEST(FsLine, AViewTellsAndShowsWhatTellAndPeekDo) {
  std::string text;
  for (int i = 0; i < 1500; i++) text += "GOTO/" + std::to_string(i % 500) + "," + std::to_string(i * 7) + "\n";
  TestTmpDir t;
  ASSERT_TRUE(test_write_file(t / "f", text));
  Pair p(t / "f");
  ASSERT_TRUE(p.ours && p.libc);
  seek_both(p, 0);
  std::mt19937 rng(23);
  int taken = 0;
  int marked = 0;
  bool more = true;
  for (int step = 0; step < 6000; step++) {
    FS_VIEW view;
    long pos = fs_tell_view(p.ours, &view);
    ASSERT_EQ(pos, std::ftell(p.libc)) << "step " << step;
    const char* chars = nullptr;
    size_t count = 0;
    bool shown = fs_peek(p.ours, &chars, &count);
    ASSERT_EQ(view.count > 0, shown) << "step " << step;
    if (shown) {
      ASSERT_EQ(view.chars, chars);
      ASSERT_EQ(view.count, count);
    }
    unsigned kind = rng() % 6;
    switch (kind) {
      case 0:
      case 1:
      case 2:
        move_both(p, rng, kind, text.size(), &more);
        if (::testing::Test::HasFatalFailure()) return;
        break;
      default: {
        if (!shown) break;
        size_t n = 1 + rng() % (rng() % 2 ? count : std::min<size_t>(count, 40));
        std::string want(n, '\0');
        ASSERT_EQ(std::fread(want.data(), 1, n, p.libc), n);
        ASSERT_EQ(std::string(view.chars, n), want);
        fs_take_view(p.ours, view, n);
        taken++;
        marked += view.marked;
        break;
      }
    }
    ASSERT_EQ(fs_tell(p.ours), std::ftell(p.libc)) << "step " << step;
  }
#if defined(__GLIBC__)
  EXPECT_GT(taken, 1000);
  EXPECT_GT(marked, 500);   // the way the reader takes: the offset known as marked
#endif
}
