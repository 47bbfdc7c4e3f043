#include "base/fs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/tmpdir.h"

TEST(Fs, BackslashesAndCaseAreResolvedComponentByComponent) {
  TestTmpDir t;
  ASSERT_EQ(fs_mkdir((t / "t").c_str()), 0);
  ASSERT_TRUE(test_write_file(t / "t/korvel.def", "x\n"));
  std::string prog = t.path + "\\T\\KORVEL.DEF";
  EXPECT_EQ(fs_native_path(prog.c_str()), t / "t/korvel.def");
  FILE* f = fs_fopen(prog.c_str(), "rt");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // A file to be created keeps its own name below a resolved directory.
  std::string fresh = t.path + "\\T\\New.txt";
  EXPECT_EQ(fs_native_path(fresh.c_str()), t / "t/New.txt");
  // A directory is never a file to read or write.
  EXPECT_EQ(fs_fopen((t.path + "\\T").c_str(), "r"), nullptr);
  EXPECT_EQ(fs_fopen((t / "t").c_str(), "w"), nullptr);
  // Below a missing component nothing is guessed.
  std::string missing = t.path + "\\none\\KORVEL.DEF";
  EXPECT_EQ(fs_native_path(missing.c_str()), t / "none/KORVEL.DEF");
}

TEST(Fs, ReadLineGivesWholeLinesWithoutCarriageReturn) {
  TestTmpDir t;
  std::string longline(10000, 'x');
  ASSERT_TRUE(test_write_file(t / "f", "a\r\n" + longline + "\n\r\nlast"));
  FILE* f = fs_fopen((t / "f").c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string line;
  ASSERT_TRUE(fs_read_line(f, line));
  EXPECT_EQ(line, "a");
  ASSERT_TRUE(fs_read_line(f, line));
  EXPECT_EQ(line, longline);
  ASSERT_TRUE(fs_read_line(f, line));
  EXPECT_EQ(line, "");
  ASSERT_TRUE(fs_read_line(f, line));
  EXPECT_EQ(line, "last");
  EXPECT_FALSE(fs_read_line(f, line));
  std::fclose(f);
}

TEST(Fs, ReadLineLeavesTheStreamAtTheNextLineAndKeepsEveryByte) {
  TestTmpDir t;
  std::string text = std::string("ab\0c\r\n", 6) + "\r\r\nxyz\n";
  ASSERT_TRUE(test_write_file(t / "f", text));
  FILE* f = fs_fopen((t / "f").c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string line;
  ASSERT_TRUE(fs_read_line(f, line));
  EXPECT_EQ(line, std::string("ab\0c", 4));
  EXPECT_EQ(std::ftell(f), 6);
  // Only the carriage return before the line feed goes.
  ASSERT_TRUE(fs_read_line(f, line));
  EXPECT_EQ(line, "\r");
  EXPECT_EQ(std::ftell(f), 9);
  // A position taken between lines reads the same line again.
  std::fseek(f, 6, SEEK_SET);
  ASSERT_TRUE(fs_read_line(f, line));
  EXPECT_EQ(line, "\r");
  ASSERT_TRUE(fs_read_line(f, line));
  EXPECT_EQ(line, "xyz");
  EXPECT_EQ(std::ftell(f), (long)text.size());
  EXPECT_FALSE(fs_read_line(f, line));
  std::fclose(f);
}

TEST(Fs, ReplaceLeavesTargetUntouchedUntilCommit) {
  TestTmpDir t;
  std::string target = t / "out.txt";
  ASSERT_TRUE(test_write_file(target, "old"));
  FS_REPLACE r;
  ASSERT_TRUE(fs_replace_open(&r, target.c_str(), "w"));
  std::fputs("new", r.f);
  EXPECT_EQ(test_read_file(target), "old");
  fs_replace_abort(&r);
  EXPECT_EQ(test_read_file(target), "old");
  EXPECT_EQ(fs_list_dir(t.path.c_str()).size(), 1u);
  ASSERT_TRUE(fs_replace_open(&r, target.c_str(), "w"));
  std::fputs("new", r.f);
  ASSERT_TRUE(fs_replace_commit(&r));
  EXPECT_EQ(test_read_file(target), "new");
  // A directory that does not exist cannot take the temporary file.
  EXPECT_FALSE(fs_replace_open(&r, (t / "no/such/file").c_str(), "w"));
}

TEST(Fs, ReplaceKeepsPermissionsAndWritesThroughALink) {
  TestTmpDir t;
  std::string real = t / "real.txt";
  std::string link = t / "link.txt";
  ASSERT_TRUE(test_write_file(real, "old"));
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  ASSERT_EQ(::symlink("real.txt", link.c_str()), 0);
  FS_REPLACE r;
  ASSERT_TRUE(fs_replace_open(&r, link.c_str(), "w"));
  std::fputs("new", r.f);
  ASSERT_TRUE(fs_replace_commit(&r));
  struct stat st;
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(test_read_file(real), "new");
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(fs_list_dir(t.path.c_str()).size(), 2u);
  // A link to a file not there yet creates it where the link points.
  ASSERT_EQ(::symlink("sub/later.txt", (t / "dangling").c_str()), 0);
  ASSERT_EQ(::mkdir((t / "sub").c_str(), 0755), 0);
  ASSERT_TRUE(fs_replace_open(&r, (t / "dangling").c_str(), "w"));
  std::fputs("made", r.f);
  ASSERT_TRUE(fs_replace_commit(&r));
  EXPECT_EQ(test_read_file(t / "sub/later.txt"), "made");
}

// C:\temp stands for the user's report directory below $TMPDIR.
TEST(Fs, ReportDirectoryIsTheUsersOwnBelowTmpdir) {
  TestTmpDir t;
  const char* had = std::getenv("TMPDIR");
  std::string keep = had ? had : "";
  std::string tmpdir = t / "tmp";
  ASSERT_EQ(fs_mkdir(tmpdir.c_str()), 0);
  setenv("TMPDIR", tmpdir.c_str(), 1);
  std::string dir = tmpdir + "/korvel-" + std::to_string(geteuid());
  // Any case, either separator; the directory is made private on first use.
  EXPECT_EQ(fs_native_path("c:\\TEMP\\erreur.0.1"), dir + "/erreur.0.1");
  EXPECT_EQ(fs_native_path("C:/temp"), dir);
  EXPECT_EQ(fs_native_path("C:\\temporary\\x"), "C:/temporary/x");
  struct stat st = {};
  ASSERT_EQ(lstat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A directory of ours left open to others is closed again.
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  EXPECT_EQ(fs_native_path("C:\\temp\\info.0.1"), dir + "/info.0.1");
  ASSERT_EQ(lstat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // A link in its place, even to a directory of ours, is refused: nothing
  // below C:\temp can be opened then.
  ASSERT_EQ(rmdir(dir.c_str()), 0);
  ASSERT_EQ(symlink(t.path.c_str(), dir.c_str()), 0);
  EXPECT_EQ(fs_native_path("C:\\temp\\erreur.0.1"), "");
  EXPECT_EQ(fs_fopen("C:\\temp\\erreur.0.1", "w"), nullptr);
  EXPECT_NE(fs_mkdir("C:\\temp"), 0);
  // A bare drive is never made in the working directory.
  EXPECT_NE(fs_mkdir("C:"), 0);
  EXPECT_FALSE(fs_exists("C:"));
  if (had) setenv("TMPDIR", keep.c_str(), 1);
  else unsetenv("TMPDIR");
}
