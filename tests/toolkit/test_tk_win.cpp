// Window records, the screen clamp and the boxes without a window system.
#include <gtest/gtest.h>

#include <string>

#include "base/fs.h"
#include "tests/support/tmpdir.h"
#include "toolkit/tk_dialog.h"
#include "toolkit/tk_win.h"

namespace {

TEST(TkWin, ScreenClampOnlyWhenTheScreenIsKnown) {
  win_set_screen_size(0, 0);
  int w = 5000, h = 5000;
  win_clamp_screen(&w, &h);
  EXPECT_EQ(w, 5000);
  EXPECT_EQ(h, 5000);
  win_set_screen_size(1280, 1024);
  win_clamp_screen(&w, &h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 1024);
  w = 300, h = 2000;
  win_clamp_screen2(&w, &h);
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 1024);
  win_set_screen_size(0, 0);
}

TEST(TkWin, TableGrowsByFiveAndReusesSlots) {
  tk_win_clear_all();
  EXPECT_EQ(tk_win_main(), -1);
  EXPECT_EQ(tk_win(0), nullptr);
  int a = tk_win_alloc();
  EXPECT_EQ(a, 0);
  EXPECT_EQ(tk_win_count(), 5);
  tk_win(a)->used = 1;
  int b = tk_win_alloc();
  tk_win(b)->used = 1;
  EXPECT_EQ(b, 1);
  tk_win(a)->used = 0;
  EXPECT_EQ(tk_win_alloc(), 0);
  EXPECT_EQ(tk_win(0)->parent, -1);
  tk_win_clear_all();
}

TEST(TkWin, ThirtyFirstWindowEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        tk_win_clear_all();
        for (int i = 0; i < 31; i++) tk_win(tk_win_alloc())->used = 1;
      },
      testing::ExitedWithCode(1), "");
}

TEST(TkDialog, WithoutWindowSystem) {
  testing::internal::CaptureStdout();
  tk_message("hello");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "hello\n");

  TestTmpDir tmp;
  std::string path = tmp / "a/b/c.def";
  EXPECT_EQ(file_confirm_write(path.c_str()), 0);
  EXPECT_TRUE(fs_is_dir((tmp / "a/b").c_str()));
  EXPECT_FALSE(fs_exists(path.c_str()));

  static std::string asked;
  tk_dialog_set_confirm_box([](const char* p) { asked = p; return 1; });
  std::string other = tmp / "x/y.def";
  EXPECT_EQ(tk_confirm_write(other.c_str()), 1);
  EXPECT_EQ(asked, other);
  EXPECT_FALSE(fs_exists((tmp / "x").c_str()));
  tk_dialog_set_confirm_box(nullptr);

  static std::string shown;
  tk_dialog_set_message_box([](const char* t) { shown = t; });
  tk_message("boxed");
  EXPECT_EQ(shown, "boxed");
  tk_dialog_set_message_box(nullptr);
}

}  // namespace
