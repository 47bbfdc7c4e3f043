/*
 * Checks the path helpers, which accept both backslash and slash as separators. Most cases are
 * plain string work, tried on tables and on names of several hundred characters; util_mkdirs works
 * on the disk, so its test runs in a temporary directory and looks at the outcome through the fs
 * functions. The working directory and the environment belong to the whole process, so what one
 * step sets there the next one sees.
 */
#include "base/util_path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "base/fs.h"
#include "tests/support/tmpdir.h"

TEST(UtilPath, ExplicitPaths) {
  setenv("KORVEL_TEST_ABS", "/opt/x", 1);
  setenv("KORVEL_TEST_DOT", ".\\here", 1);
  setenv("KORVEL_TEST_REL", "data", 1);
  unsetenv("KORVEL_TEST_NONE");
  struct Case {
    const char* path;
    // 1 for a colon in second place, a leading separator or a leading point. A path starting with
    // $ is judged by the variable's value: "/opt/x" counts, "data" and an unset variable do not.
    int result;
  } cases[] = {
      {"C:\\x", 1}, {"x", 0}, {".\\k.def", 1}, {"/a", 1}, {"\\a", 1}, {"..\\a", 1},
      {"", 0}, {"a", 0}, {"a:", 1},
      {"$KORVEL_TEST_ABS\\f", 1}, {"$KORVEL_TEST_DOT/f", 1}, {"$KORVEL_TEST_ABS", 1},
      {"$KORVEL_TEST_REL\\f", 0}, {"$KORVEL_TEST_NONE\\f", 0},
      {"$:x", 1},  // the drive test looks at the path itself
  };
  for (const Case& c : cases) EXPECT_EQ(util_path_is_explicit(c.path), c.result) << c.path;
  // Names and values of any length.
  std::string name(300, 'V');
  setenv(name.c_str(), std::string(300, '/').c_str(), 1);
  EXPECT_EQ(util_path_is_explicit(("$" + name + "\\" + std::string(300, 'f')).c_str()), 1);
  unsetenv(name.c_str());
  EXPECT_EQ(util_path_is_explicit(("$" + name).c_str()), 0);
  EXPECT_EQ(util_path_is_explicit(std::string(300, 'p').c_str()), 0);
}

TEST(UtilPath, FmodeStripEolBasename) {
  struct Case {
    int kind;
    const char* mode;
  } modes[] = {{1, "rt"}, {-1, "rb"}, {2, "wt"}, {-2, "wb"}, {3, "at"}, {4, ""}, {0, ""}, {-3, ""}};
  for (const Case& c : modes) {
    // The '?' marks show that a kind without a mode must write an empty string rather than
    // nothing.
    char out[3] = {'?', '?', '?'};
    util_fmode(c.kind, out);
    EXPECT_STREQ(out, c.mode) << c.kind;
  }
  char text[] = "ab\r\ncd\n";
  util_strip_eol(text);
  EXPECT_STREQ(text, "ab");
  // In a char array each CR and LF becomes a null, even past the first line; the std::string form
  // below cuts the text at the first one instead.
  EXPECT_EQ(std::memcmp(text, "ab\0\0cd\0", 8), 0);
  std::string s = "line\nmore";
  util_strip_eol(s);
  EXPECT_EQ(s, "line");
  EXPECT_EQ(util_basename_pos("a\\b/c.def"), 4);
  EXPECT_EQ(util_basename_pos("c.def"), 0);
  // A trailing separator gives the length of the path, that is, an empty name.
  EXPECT_EQ(util_basename_pos("dir\\"), 4);
  std::string longpath = std::string(150, 'd') + "\\" + std::string(149, 'f');
  EXPECT_EQ(util_basename_pos(longpath.c_str()), 151);
  std::string longtext = std::string(10000, 'z') + "\r\n";
  util_strip_eol(longtext.data());
  EXPECT_EQ(std::strlen(longtext.c_str()), 10000u);
}

namespace {
// Runs the body with the temporary directory as the working directory.
struct InDir {
  std::string old;
  explicit InDir(const std::string& dir) {
    char buf[4096];
    old = getcwd(buf, sizeof buf) ? buf : ".";
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  // Leaving the block goes back to the old directory, also when an ASSERT returns early.
  ~InDir() { EXPECT_EQ(chdir(old.c_str()), 0); }
};
}  // namespace

TEST(UtilPath, MkdirsCreatesTheDirectoriesOfAFilePath) {
  TestTmpDir t;
  ASSERT_EQ(fs_mkdir((t / "w").c_str()), 0);
  {
    InDir in(t / "w");
    util_mkdirs("t\\a\\b\\f");
    util_mkdirs("./c/f");
    util_mkdirs(".\\e\\f");
    util_mkdirs("../x/f");
    util_mkdirs("g");
    util_mkdirs("t\\a\\b\\f");  // again: existing directories are no error
  }
  EXPECT_TRUE(fs_is_dir((t / "w/t/a/b").c_str()));
  EXPECT_FALSE(fs_exists((t / "w/t/a/b/f").c_str()));
  EXPECT_TRUE(fs_is_dir((t / "w/c").c_str()));
  EXPECT_TRUE(fs_is_dir((t / "w/e").c_str()));
  EXPECT_FALSE(fs_exists((t / "w/c/f").c_str()));
  EXPECT_TRUE(fs_is_dir((t / "x").c_str()));
  EXPECT_FALSE(fs_exists((t / "w/g").c_str()));
  EXPECT_EQ(fs_list_dir((t / "w").c_str()), (std::vector<std::string>{"c", "e", "t"}));

  // A file made below a created directory opens under the program's form.
  ASSERT_TRUE(test_write_file(t / "w/t/korvel.def", "x\n"));
  {
    InDir in(t / "w");
    FILE* f = fs_fopen("T\\KORVEL.DEF", "rt");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // Existing directories are found again whatever their case.
    util_mkdirs("T\\A\\new\\f");
  }
  EXPECT_TRUE(fs_is_dir((t / "w/t/a/new").c_str()));

  // Absolute paths of any length.
  std::string deep = t.path;
  // Thirty components of 11 or 12 characters add 350, past the 300 asked for below.
  for (int k = 0; k < 30; k++) deep += "\\d" + std::to_string(k) + std::string(8, 'x');
  ASSERT_GT(deep.size(), 300u);
  util_mkdirs((deep + "\\file").c_str());
  std::string native = deep;
  for (char& c : native)
    if (c == '\\') c = '/';
  EXPECT_TRUE(fs_is_dir(native.c_str()));
  EXPECT_FALSE(fs_exists((native + "/file").c_str()));
}
