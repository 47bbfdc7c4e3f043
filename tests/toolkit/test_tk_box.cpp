// The ready-made boxes: the message box, the confirmation before writing
// (and the directories it creates), the confirmation, the progress box and
// the list window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "base/fs.h"
#include "base/tfile.h"
#include "base/tk_dialog.h"
#include "tests/support/tk_test.h"
#include "tests/support/tmpdir.h"
#include "toolkit/platform/plat_ctl.h"
#include "toolkit/dlg_texts.h"
#include "toolkit/gr_font.h"
#include "toolkit/tk_box.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_list.h"
#include "toolkit/tk_proc.h"

namespace {

// The form that takes the keys now.
int top_form() { return tk_win_of(plat_active()); }

// Opens a shown main form of 400 by 300 with the box functions installed, so a box has a window to
// appear over and a test can check that the main form is active again afterwards.
class TkBoxTest : public TkTest {
 protected:
  void SetUp() override {
    TkTest::SetUp();
    tk_box_install();
    main_ = win_create_form(0, 0, 0, 400, 300);
    win_show(main_);
    tk_test_pump(main_);
  }
  // The two hooks are set apart from the window state, so they are cleared before the base class
  // cleans up. A later test that expects printed messages must not find a box function still
  // installed.
  void TearDown() override {
    tk_dialog_set_message_box(nullptr);
    tk_dialog_set_confirm_box(nullptr);
    TkTest::TearDown();
  }
  int main_ = -1;
};

// A plain TEST is needed here, because the fixture would start the toolkit first. The answer 0
// means that writing may go on, as it does in the confirmations below.
TEST(TkBox, BeforeTheToolkitTheMessageIsPrintedAndWritingGoesOn) {
  testing::internal::CaptureStdout();
  tk_box_message("no window yet");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "no window yet\n");
  EXPECT_EQ(tk_box_confirm_write("/nowhere/x"), 0);
}

// The batch program starts the toolkit on its own headless backend: nobody
// is there to answer a box, so messages print and writing goes on.
TEST(TkBox, OnItsOwnHeadlessBackendTheToolkitKeepsPrinting) {
  // Both hooks start out empty, so the printing below comes from what win_init sets up and not
  // from an earlier test.
  tk_dialog_set_message_box(nullptr);
  tk_dialog_set_confirm_box(nullptr);
  win_init();
  testing::internal::CaptureStdout();
  tk_message("batch line");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "batch line\n");
  TestTmpDir tmp;
  // Nobody is asked, yet the missing directory is still made: for d/e.nc the call returns 0 and d
  // exists afterwards.
  EXPECT_EQ(file_confirm_write((tmp / "d/e.nc").c_str()), 0);
  EXPECT_TRUE(fs_is_dir((tmp / "d").c_str()));
  win_cleanup();
  // A platform started first (the windowed program): the boxes show.
  PlatConfig cfg;
  // The order decides the outcome: with plat_init called before win_init the message goes to a
  // box, while win_init alone, as above, leaves it printed.
  ASSERT_TRUE(plat_init(cfg));
  win_init();
  // The step has to be registered before tk_message, which does not return until the box is
  // answered. The step runs while the box is open and presses the key that closes it.
  plat_test_step(dlg_libelle(11), [] { plat_test_key(13, 13); });
  testing::internal::CaptureStdout();
  tk_message("boxed");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // An empty output alone would not prove that a box appeared; the used-up step does, since it
  // runs on the open box.
  EXPECT_EQ(plat_test_steps_left(), 0);
  win_cleanup();
  plat_shutdown();
  tk_dialog_set_message_box(nullptr);
  tk_dialog_set_confirm_box(nullptr);
}

TEST_F(TkBoxTest, TheMessageBoxShowsTheTextCentredAndClosesOnOK) {
  int beeps = plat_test_beeps();
  // Static variables can be written by a lambda without captures. The values are copied out while
  // the box is open, because its window is gone once tk_message returns.
  static int seen_w, text_x, text_w, ok_x, ok_w;
  static std::string title, label;
  plat_test_step("Information", [] {
    WINDOW* w = tk_win(top_form());
    seen_w = w->w;
    text_x = w->items[0].x, text_w = w->items[0].w, label = w->items[0].label;
    ok_x = w->items[1].x, ok_w = w->items[1].w;
    char t[64];
    plat_win_get_text(w->hwnd, t, sizeof t);
    title = t;
    plat_test_click(w->items[1].button_ctl, 5, 5);
  });
  tk_message("Tape written");
  EXPECT_EQ(plat_test_steps_left(), 0);
  EXPECT_EQ(seen_w, 304);
  EXPECT_EQ(label, "Tape written");
  EXPECT_EQ(title, "Information");
  // The middle of a 304 wide box is 152, so a text 100 wide starts at 152 - 50 = 102 and a button
  // 60 wide at 244 / 2 = 122. For odd widths the two formulas round differently: 101 gives 102 for
  // the text but 101 for the button.
  EXPECT_EQ(text_x, 152 - text_w / 2);
  EXPECT_EQ(ok_x, (304 - ok_w) / 2);
  EXPECT_EQ(plat_test_beeps(), beeps + 1);
  EXPECT_EQ(top_form(), main_) << "the box is gone";
  EXPECT_EQ(tk_win_main(), main_);
}

// What the user does in the write confirmation.
enum class Answer { Ok, Close, Frame };

// Registers the answer to the next confirmation and returns at once, so it must be called before
// the function that asks. The text is filled in when the box opens, and the string behind the
// pointer must live until then. Item 0 holds the question, item 1 the accepting button and item 2
// the refusing one.
void answer_with(Answer a, std::string* text) {
  plat_test_step(dlg_libelle(3), [a, text] {
    WINDOW* w = tk_win(top_form());
    *text = w->items[0].label;
    if (a == Answer::Frame)
      plat_test_close(w->hwnd);
    else
      plat_test_click(w->items[a == Answer::Ok ? 1 : 2].button_ctl, 5, 5);
  });
}

TEST_F(TkBoxTest, TheWriteConfirmationCreatesTheMissingDirectoriesUnlessRefused) {
  TestTmpDir tmp;
  ASSERT_EQ(fs_mkdir((tmp / "work").c_str()), 0);
  // The working directory belongs to the whole process, so it is saved here and restored at the
  // end. The relative paths in the cases are resolved against work.
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir((tmp / "work").c_str()), 0);
  struct Case {
    const char* path;
    Answer answer;
    int result;
    std::vector<std::string> made, not_made;
  };
  // Closing by the window frame counts as consent: data/x/y.cnf returns 0 and gets both of its
  // directories. Refusing returns 1 and leaves even the first level, kept, unmade. The cases use
  // different top directories, so none finds one left by another.
  const Case cases[] = {
      {"../out/a.nc", Answer::Ok, 0, {"../out"}, {"../out/a.nc"}},
      {"data/x/y.cnf", Answer::Frame, 0, {"data", "data/x"}, {"data/x/y.cnf"}},
      {"kept/z/t.cnf", Answer::Close, 1, {}, {"kept"}},
      {"./dot/f.def", Answer::Ok, 0, {"./dot"}, {}},
  };
  for (const Case& c : cases) {
    std::string text;
    answer_with(c.answer, &text);
    EXPECT_EQ(file_confirm_write(c.path), c.result) << c.path;
    EXPECT_EQ(text, std::string("Creer ") + c.path);
    for (const std::string& d : c.made) EXPECT_TRUE(fs_is_dir(d.c_str())) << c.path << ": " << d;
    // The test is for existence of any kind, so a plain file left at a refused or unwritten path
    // would fail it too.
    for (const std::string& d : c.not_made) EXPECT_FALSE(fs_exists(d.c_str())) << c.path << ": " << d;
  }
  // An existing file is to be replaced.
  FILE* f = std::fopen("here.nc", "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  std::string text;
  answer_with(Answer::Ok, &text);
  // An empty file is enough, since its existence alone changes the question from Creer to
  // Remplacer.
  EXPECT_EQ(tk_confirm_write("here.nc"), 0);
  EXPECT_EQ(text, "Remplacer here.nc");
  ASSERT_EQ(chdir(old), 0);
}

TEST_F(TkBoxTest, AConfirmationShowsAPathLongerThanAnyFixedBufferWhole) {
  TestTmpDir tmp;
  std::string path = tmp.path;
  // A level adds 35 characters, or 36 for the numbers 10 and 11, which makes 422 for the twelve
  // before the file name is added.
  for (int i = 0; i < 12; i++) path += "/directory_level_" + std::to_string(i) + "_with_a_long_name";
  path += "/file.nc";
  ASSERT_GT(path.size(), 300u);
  std::string text;
  answer_with(Answer::Ok, &text);
  EXPECT_EQ(file_confirm_write(path.c_str()), 0);
  EXPECT_EQ(text, "Creer " + path);
  // Cutting at the last slash drops the file name. If the deepest directory exists, its parents
  // must exist as well.
  EXPECT_TRUE(fs_is_dir(path.substr(0, path.rfind('/')).c_str())) << "every level made";
}

TEST_F(TkBoxTest, ConfirmAnswersOneForTheSecondButton) {
  for (Answer a : {Answer::Ok, Answer::Close}) {
    std::string text;
    answer_with(a, &text);
    EXPECT_EQ(tk_confirm("Overwrite?"), a == Answer::Close ? 1 : 0);
    EXPECT_EQ(text, "Overwrite?");
  }
}

// Opening returns the window number at once instead of waiting for an answer, so the caller moves
// the bar and handles the events. Stop clears TK_WIN_OPEN, and the caller then destroys the box.
TEST_F(TkBoxTest, TheProgressBoxMovesItsBarAndStopClosesIt) {
  int box = tk_progress_open(50, 60, "Machining replay");
  WINDOW* w = tk_win(box);
  ASSERT_TRUE(w->used);
  EXPECT_TRUE(plat_win_visible(w->hwnd));
  EXPECT_NE(tk_win_main(), box);
  ASSERT_EQ(w->nitems, 2);
  EXPECT_EQ(plat_win_kind(w->items[0].button_ctl), PlatKind::Progress);
  EXPECT_STREQ(w->items[1].label, "Stop");
  win_progress_set(box, 70);
  EXPECT_EQ(plat_progress_get(w->items[0].button_ctl), 70);
  plat_test_click(w->items[1].button_ctl, 5, 5);
  // The limit of 100 steps lets the test fail instead of hanging if Stop has no effect.
  for (int i = 0; i < 100 && (tk_win(box)->flags & TK_WIN_OPEN); i++) win_event_step(box, 1);
  EXPECT_FALSE(tk_win(box)->flags & TK_WIN_OPEN) << "Stop pressed";
  win_destroy(box);
}

TEST_F(TkBoxTest, AListWindowKeepsItsListAboveAFullWidthButton) {
  int f = win_create_form(WIN_FORM_NOT_MAIN, 30, 30, 300, 200);
  tk_add_item(f, "Close", nullptr, 0, 9, 3);
  int list = win_create_child(f, 0, 0, 10, 10, 0);
  int bh = tk_win(f)->items[0].h;
  int x, y, lw, lh;
  tk_listwin_fit(f, 300, 200, &x, &y, &lw, &lh);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 1);
  EXPECT_EQ(lw, 298);
  // The 3 is one pixel above the list, one between list and button and one below the button. With
  // a button 20 high the list covers 1 to 177 and the button 179 to 198 of the 200.
  EXPECT_EQ(lh, 200 - 3 - bh);
  const ITEM& b = tk_win(f)->items[0];
  EXPECT_EQ(b.x, 1);
  EXPECT_EQ(b.y, 200 - 1 - bh);
  EXPECT_EQ(b.w, 298);
  PlatWin button = b.button_ctl;
  ASSERT_NE(button, 0u);
  tk_listwin_resize_cb(f, 400, 250);
  EXPECT_EQ(tk_win(f)->items[0].button_ctl, button) << "moved, not made again";
  EXPECT_EQ(plat_win_rect(button).w, 398);
  // The resize callback gets just the form's number, so it has to find the child list itself and
  // refit it along with the button.
  WINDOW* l = tk_win(list);
  EXPECT_EQ(l->x, 1);
  EXPECT_EQ(l->y, 1);
  EXPECT_EQ(l->w, 398);
  EXPECT_EQ(l->h, 250 - 3 - bh);
}

}  // namespace

// The caller's callback of the list windows below: it counts, then leaves
// the rest (Close among it) to the default handling.
int g_listwin_events = 0;
void listwin_cb(int window, ITEM* item, int x, int y) {
  g_listwin_events++;
  tk_event_default_cb(window, item, x, y);
}

TEST_F(TkBoxTest, AListWindowShowsTheFileAndItsCloseDestroysIt) {
  TestTmpDir tmp;
  ASSERT_TRUE(test_write_file(tmp / "report.txt", "first line\nsecond line\nthird line\n"));
  int ex, ey, cw, ah;
  gr_text_extent(1, "Aj", &ex, &ey, &cw, &ah);
  g_listwin_events = 0;
  int f = tk_listwin_open(main_, (tmp / "report.txt").c_str(), 100, 120, 20, 50, listwin_cb, "ERROR");
  ASSERT_GE(f, 0);
  WINDOW* w = tk_win(f);
  // Rows and columns become pixels through the measured font. The width cw covers both letters of
  // Aj, so half of it, rounded down, serves as the character width: 15 gives 7, and 50 columns
  // give 350.
  EXPECT_EQ(w->w, 50 * (cw / 2));
  EXPECT_EQ(w->h, 20 * (ah + 1));
  EXPECT_EQ(w->parent, main_);
  EXPECT_EQ(w->resize_cb, tk_listwin_resize_cb);
  EXPECT_EQ(w->expose_cb, win_redraw);
  EXPECT_EQ(w->event_cb, listwin_cb);
  char title[32];
  plat_win_get_text(w->hwnd, title, sizeof title);
  EXPECT_STREQ(title, "ERROR");
  ASSERT_EQ(w->nitems, 1);
  const ITEM& b = w->items[0];
  EXPECT_STREQ(b.label, dlg_libelle(10));
  EXPECT_EQ(b.id, 9);
  EXPECT_EQ(b.w, w->w - 2) << "the full width";
  EXPECT_EQ(b.y, w->h - 1 - b.h);

  int list = tk_first_child(f);
  ASSERT_GE(list, 0);
  WINDOW* l = tk_win(list);
  EXPECT_TRUE(l->flags & TK_WIN_LIST);
  EXPECT_TRUE(l->flags & TK_WIN_LIST_ARROWS) << "read-only, moved by the arrow keys";
  EXPECT_EQ(l->key_cb, tk_list_arrow_key_cb);
  EXPECT_EQ(l->event_cb, listwin_cb);
  EXPECT_EQ(l->x, 1);
  EXPECT_EQ(l->y, 1);
  EXPECT_EQ(l->w, w->w - 2);
  EXPECT_EQ(l->h, w->h - 3 - b.h);
  ASSERT_NE(l->tfile, nullptr);
  // The newline at the end does not start a fourth line. Lines count from 0, so index 1 is the
  // second.
  ASSERT_EQ(l->tfile->line_count, 3);
  EXPECT_STREQ(tfile_ligne(l->tfile, 1, nullptr), "second line");
  EXPECT_TRUE(plat_win_visible(w->hwnd));
  EXPECT_TRUE(plat_win_visible(l->hwnd));
  EXPECT_EQ(tk_win_main(), main_) << "a list window never takes the main window's place";

  // Modeless: the owner goes on; Close goes through the caller's callback
  // and the default handling destroys the window with its list.
  plat_test_click(b.button_ctl, 5, 5);
  tk_test_pump(f);
  EXPECT_EQ(g_listwin_events, 1);
  // The records are fetched again by number, as the used flag tells whether a window still exists.
  // Destroying the form takes its child list along but leaves the owner alone.
  EXPECT_FALSE(tk_win(f)->used);
  EXPECT_FALSE(tk_win(list)->used);
  EXPECT_TRUE(tk_win(main_)->used);
}

TEST_F(TkBoxTest, AListWindowOverAMissingFileOpensEmpty) {
  TestTmpDir tmp;
  // A missing file is no reason to refuse: the window opens and its list has a text object, so
  // code that draws the list need not expect a null one.
  int f = tk_listwin_open(main_, (tmp / "none.txt").c_str(), 10, 10, 5, 20, nullptr, "COLLISION");
  ASSERT_GE(f, 0);
  WINDOW* l = tk_win(tk_first_child(f));
  ASSERT_NE(l->tfile, nullptr);
  ASSERT_EQ(l->tfile->line_count, 1) << "a missing file reads as one empty line";
  EXPECT_STREQ(tfile_ligne(l->tfile, 0, nullptr), "");
  win_redraw(tk_first_child(f));  // nothing to draw, nothing broken
  // Without a callback of its own, Close still closes it.
  plat_test_click(tk_win(f)->items[0].button_ctl, 5, 5);
  tk_test_pump(f);
  EXPECT_FALSE(tk_win(f)->used);
}
