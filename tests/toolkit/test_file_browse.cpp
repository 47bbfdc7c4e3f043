// The file selector and its listings on temporary directories: line format,
// masks, version folding, names with blanks, tree listings through links
// (a loop included), the relative-path rule, and the selector driven by
// keyboard and mouse on the headless backend.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "base/tfile.h"
#include "tests/support/plat_test.h"
#include "tests/support/tk_test.h"
#include "tests/support/tmpdir.h"
#include "toolkit/dlg_texts.h"
#include "toolkit/file_browse.h"
#include "toolkit/gr_font.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_list.h"

namespace {

// 16 Dec 2026, 14:05 UTC.
constexpr time_t kWhen = 1797429900;

// Writes a file and sets its times to kWhen, so that the date in a listing line is known
// beforehand. A failed write ends this helper only, not the test that called it.
void touch(const std::string& path, const std::string& text = "") {
  ASSERT_TRUE(test_write_file(path, text)) << path;
  struct timeval tv[2] = {{kWhen, 0}, {kWhen, 0}};
  utimes(path.c_str(), tv);
}

// Splits a buffer of NUL-ended names that closes with an empty name: "a.apt", NUL, "c.apt", NUL,
// NUL gives two entries. A null buffer gives none.
std::vector<std::string> names_of(const char* buf) {
  std::vector<std::string> out;
  for (const char* p = buf; p && *p; p += std::strlen(p) + 1) out.push_back(p);
  return out;
}

// The selector tests queue their steps first and then call file_select or a chooser, which does
// not return until a step closes the form. The steps capture locals by reference, so these must
// live until that call is back.
class FileBrowseTest : public TkTest {
 protected:
  void SetUp() override {
    TkTest::SetUp();
    // Listing lines show the local time; with UTC, kWhen reads 14:05 on whatever machine runs the
    // test.
    setenv("TZ", "UTC", 1);
    tzset();
    char buf[4096];
    // Several tests change the current directory. TearDown goes back here before the member tmp_
    // is destroyed, so the process is not left inside the temporary directory.
    cwd_ = getcwd(buf, sizeof buf) ? buf : ".";
    main_ = win_create_form(0, 0, 0, 600, 500);
    win_show(main_);
    tk_test_pump(main_);
    list_ = tk_list_new(main_, 0, 0, 500, 400, "", TK_WIN_LIST_ARROWS);
  }
  void TearDown() override {
    if (chdir(cwd_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << cwd_;
    TkTest::TearDown();
  }
  std::vector<std::string> lines(int l) {
    std::vector<std::string> out;
    TFILE* t = tk_win(l)->tfile;
    for (int i = 0; i < t->line_count; i++) out.push_back(tfile_ligne(t, i, nullptr));
    return out;
  }
  // Names come from file_list_name and not from the line's text, which cannot give back a name
  // with blanks.
  std::vector<std::string> names(int l) {
    std::vector<std::string> out;
    for (int i = 0; i < tk_win(l)->tfile->line_count; i++) out.push_back(file_list_name(l, i));
    return out;
  }
  // The selector's list, its form, its Dir field's value.
  static int sel_form() { return tk_win(file_sel_list)->parent; }
  static std::string dir_field() { return tk_item_by_id(sel_form(), 7)->value; }
  static int line_of(const std::string& name) {
    for (int i = 0; i < tk_win(file_sel_list)->tfile->line_count; i++)
      if (file_list_name(file_sel_list, i) == name) return i;
    ADD_FAILURE() << "no line " << name;
    return 0;
  }
  static void click_line(const std::string& name) {
    WINDOW* w = tk_win(file_sel_list);
    int left, top, y0;
    int lh = tk_list_metrics(w, &left, &top, &y0);
    int line = line_of(name);
    plat_test_click(w->hwnd, left + 4, top + (line - w->first + 1) * lh + lh / 2);
  }
  // Button k of the selector's bottom row (0 first).
  static void click_button(int k) {
    WINDOW* f = tk_win(sel_form());
    int seen = 0;
    // seen grows only on items of the button row, because the flag is tested first; k therefore
    // counts buttons, not items. The positions differ by form: OK is 1 in file_select and 0 in the
    // one-file chooser.
    for (int i = 0; i < f->nitems; i++)
      if ((f->items[i].flags & TK_ITEM_BUTTON_ROW) && seen++ == k) {
        plat_test_click_screen(plat_win_rect_screen(f->items[i].button_ctl));
        return;
      }
    ADD_FAILURE() << "no button " << k;
  }
  TestTmpDir tmp_;
  std::string cwd_;
  int main_ = -1, list_ = -1;
};

TEST_F(FileBrowseTest, MaskTable) {
  struct Case {
    const char *name, *mask;
    int match;
  };
  // Case counts. A mask without a star may match anywhere in the name ("apt" in "myapt.txt"). With
  // a star, the name must start with what precedes it, but "a*b" accepts "abc", so the last part
  // need not end the name. "*.ncl.*" wants the second dot, which "t.ncl" lacks.
  const Case cases[] = {
      {"part.apt", "*.apt", 1}, {"part.APT", "*.apt", 0}, {"myapt.txt", "apt", 1}, {"my.txt", "apt", 0},
      {"abc", "a*b", 1},        {"xab", "a*b", 0},        {"anything", "*", 1},    {"x", "", 1},
      {"x", nullptr, 1},        {"t.ncl.12", "*.ncl.*", 1}, {"t.ncl", "*.ncl.*", 0}, {"pt", "*.apt", 0},
  };
  for (const Case& k : cases)
    EXPECT_EQ(file_mask_match(k.name, k.mask), k.match) << k.name << " / " << (k.mask ? k.mask : "null");
}

TEST_F(FileBrowseTest, ListingLinesSortedWithDirectoriesAndParent) {
  touch(tmp_ / "b.apt", "12345");
  touch(tmp_ / "A.apt", "twelve bytes");
  touch(tmp_ / "part.APT", "x");
  mkdir((tmp_ / "sub").c_str(), 0700);
  ASSERT_EQ(file_list_dir(list_, (tmp_.path + "/").c_str(), "*.apt"), 0);
  // The mask filters files but not directories, so sub/ stays, while part.APT is left out for its
  // case.
  EXPECT_EQ(names(list_), (std::vector<std::string>{"../", "A.apt", "b.apt", "sub/"}));
  char want[128];
  // The name is padded to 20 columns, then come the size, day, month, two-digit year, hour and
  // minute. "twelve bytes" is 12 characters long. The month is taken from dlg_mois, so the
  // expected line follows whatever language is set.
  std::snprintf(want, sizeof want, "%-20s %7ld %2d:%s:%02d:%2d:%2d", "A.apt", 12L, 16, dlg_mois(11), 26, 14, 5);
  EXPECT_EQ(lines(list_)[1], want);
  // Unmarked lines are of the first class; the folded sort ignores case.
  TFILE* t = tk_win(list_)->tfile;
  // The character just before a line's text holds its colour code, hence the index -1.
  EXPECT_EQ(tfile_ligne(t, 1, nullptr)[-1], tfile_code_couleur(1));
  // A directory that cannot be read leaves the list empty.
  EXPECT_EQ(file_list_dir(list_, (tmp_ / "none").c_str(), ""), 1);
  EXPECT_EQ(tk_win(list_)->tfile->line_count, 0);
  EXPECT_EQ(file_list_dir(main_, tmp_.path.c_str(), ""), 0) << "a form lists into its list";
  // Created with a null text, unlike list_, this list has nothing to be filled and the listing is
  // refused with 1.
  int bare = tk_list_new(main_, 0, 0, 100, 100, nullptr, 0);
  EXPECT_EQ(file_list_dir(bare, tmp_.path.c_str(), ""), 1) << "a list without a text";
}

TEST_F(FileBrowseTest, NclVersionsKeepOnlyTheHighest) {
  for (const char* n : {"t.ncl.1", "t.ncl.12", "t.ncl.3", "u.ncl.2", "u.ncl.2x", "v.apt"}) touch(tmp_ / n);
  // Versions compare as numbers: 12 wins over 3, which a comparison of text would have kept.
  ASSERT_EQ(file_list_dir(list_, tmp_.path.c_str(), "*.ncl.*"), 0);
  // u.ncl.2x reads as version 2 too: equal versions both stay.
  EXPECT_EQ(names(list_), (std::vector<std::string>{"../", "t.ncl.12", "u.ncl.2", "u.ncl.2x"}));
  ASSERT_EQ(file_list_dir(list_, tmp_.path.c_str(), "*.ncl*"), 0);
  // The parent entry and the five .ncl files; v.apt does not match. Folding belongs to the exact
  // mask "*.ncl.*".
  EXPECT_EQ(names(list_).size(), 6u) << "another mask folds nothing";
}

TEST_F(FileBrowseTest, NamesWithBlanksOrBeyondTheColumnComeBackExactly) {
  const std::string blank = "a long part name with blanks.apt", longer(120, 'n');
  touch(tmp_ / blank);
  touch(tmp_ / longer);
  ASSERT_EQ(file_list_dir(list_, tmp_.path.c_str(), ""), 0);
  std::vector<std::string> n = names(list_);
  EXPECT_NE(std::find(n.begin(), n.end(), blank), n.end());
  EXPECT_NE(std::find(n.begin(), n.end(), longer), n.end());
  // The 120-character name is longer than its column, yet the line must stay within FILE_LINE_MAX;
  // the full name is still answered by file_list_name.
  for (const std::string& l : lines(list_)) EXPECT_LE(l.size(), (size_t)FILE_LINE_MAX) << l;
  // The line's text alone would have given another name.
  char from_text[128];
  size_t at = (size_t)(std::find(n.begin(), n.end(), blank) - n.begin());
  file_select_name(lines(list_)[at].c_str(), from_text, sizeof from_text);
  EXPECT_EQ(std::string(from_text), "a") << "the first word only";
  // The text is read up to the first blank and not cut at the column's 20 characters: this name
  // has 28.
  file_select_name("a-name-of-more-than-20-chars 12", from_text, sizeof from_text);
  EXPECT_EQ(std::string(from_text), "a-name-of-more-than-20-chars");
}

TEST_F(FileBrowseTest, TreeListingFollowsLinksButNeverALoop) {
  std::string sub = tmp_ / "sub";
  mkdir(sub.c_str(), 0700);
  mkdir((sub + "/deeper").c_str(), 0700);
  mkdir((tmp_ / "side").c_str(), 0700);
  touch(sub + "/a.apt");
  touch(sub + "/a.txt");
  touch(sub + "/deeper/b.apt");
  touch(tmp_ / "side/c.apt");
  // A link's target is resolved from the directory that holds the link, so ".." in sub/deeper is
  // sub itself. The link "again" below reaches sub by another route and must be stopped as well.
  ASSERT_EQ(symlink("..", (sub + "/deeper/up").c_str()), 0);       // back to sub: a loop
  ASSERT_EQ(symlink("../side", (sub + "/other").c_str()), 0);      // elsewhere: followed
  ASSERT_EQ(symlink("../../sub", (sub + "/deeper/again").c_str()), 0);
  int end = file_list_tree((tmp_.path + "/").c_str(), "*.apt", "sub/", 0);
  ASSERT_GT(end, 0);
  // The answer is the offset just after the last name's NUL. One more NUL there makes the empty
  // name at which names_of stops.
  file_sel_buf[end] = '\0';
  std::vector<std::string> got = names_of(file_sel_buf);
  // The order in which a directory is read depends on the file system, so the names are sorted
  // before comparing.
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"sub/a.apt", "sub/deeper/b.apt", "sub/other/c.apt"}));
  // Each name's closing NUL is counted; the dot after each name stands in for it here: 9 + 16 + 15
  // characters and 3 NULs make 43.
  EXPECT_EQ(end, (int)std::string("sub/a.apt.sub/deeper/b.apt.sub/other/c.apt.").size());
}

TEST_F(FileBrowseTest, ChosenFilesAreMadeRelativeByAnExactPrefix) {
  struct Case {
    const char *cwd, *chosen, *want;
  };
  // The prefix must end at a slash: "/workshop" begins with "/work" but lies outside it. The
  // directory itself, "/work/", is kept whole, since cutting the prefix would leave nothing.
  const Case cases[] = {
      {"/work", "/work/apt/part.apt", "apt/part.apt"},
      {"/work/", "/work/apt/part.apt", "apt/part.apt"},
      {"/work", "/workshop/a.apt", "/workshop/a.apt"},
      {"/work", "/Work/APT/Part.apt", "/Work/APT/Part.apt"},  // case kept, no folding
      {"/work", "/work/", "/work/"},
  };
  for (const Case& k : cases) EXPECT_EQ(file_relative_to(k.cwd, k.chosen), k.want) << k.chosen;
}

TEST_F(FileBrowseTest, CtrlClickMarksADirectoryAndOkAnswersEveryFileBelowIt) {
  mkdir((tmp_ / "sub").c_str(), 0700);
  mkdir((tmp_ / "sub/deeper").c_str(), 0700);
  touch(tmp_ / "sub/x.apt");
  touch(tmp_ / "sub/skip.txt");
  touch(tmp_ / "sub/deeper/y.apt");
  touch(tmp_ / "top.apt");
  char dir[300], mask[100] = "*.apt";
  std::snprintf(dir, sizeof dir, "%s", tmp_.path.c_str());
  plat_test_step("Files", [&] {
    // The key is held down across the click, so that the click arrives as Ctrl+click and marks
    // sub/ instead of entering it.
    plat_test_key_down(17);
    click_line("sub/");
    plat_test_key_up(17);
  });
  plat_test_step("Files", [&] {
    EXPECT_EQ(dir_field(), tmp_.path) << "Ctrl+click does not enter it";
    click_button(1);  // OK
  });
  const char* got = file_select(dir, sizeof dir, 20, 60, "Files", mask, sizeof mask);
  ASSERT_NE(got, nullptr);
  std::vector<std::string> n = names_of(got);
  std::sort(n.begin(), n.end());
  // Names are relative to the listed directory. skip.txt fails the mask, and top.apt was not below
  // the marked directory.
  EXPECT_EQ(n, (std::vector<std::string>{"sub/deeper/y.apt", "sub/x.apt"}));
  EXPECT_EQ(std::string(dir), tmp_.path + "/");
  EXPECT_EQ(file_sel_list, 0);
  // Expectations inside a step that did not run would pass unnoticed; none left shows that both
  // ran.
  EXPECT_EQ(plat_test_steps_left(), 0);
}

// One round uses the Close button, the other the window's frame. A file is marked first in both,
// so null shows that the mark is dropped.
TEST_F(FileBrowseTest, CloseAndFrameCloseAnswerNull) {
  for (int frame = 0; frame < 2; frame++) {
    touch(tmp_ / "a.apt");
    char dir[300], mask[100] = "";
    std::snprintf(dir, sizeof dir, "%s/", tmp_.path.c_str());
    plat_test_step("Files", [&] {
      click_line("a.apt");
      if (frame)
        plat_test_close(tk_win(sel_form())->hwnd);
      else
        click_button(2);  // Close
    });
    EXPECT_EQ(file_select(dir, sizeof dir, 20, 60, "Files", mask, sizeof mask), nullptr) << frame;
    EXPECT_EQ(std::string(dir), tmp_.path + "/");
    EXPECT_EQ(file_sel_list, 0);
  }
}

TEST_F(FileBrowseTest, DotDotGoesUpOneLevel) {
  mkdir((tmp_ / "data").c_str(), 0700);
  mkdir((tmp_ / "data/sub").c_str(), 0700);
  touch(tmp_ / "data/in-data.apt");
  ASSERT_EQ(chdir(tmp_.path.c_str()), 0);
  struct Case {
    std::string from, want;
  };
  // Going up from the relative "data/" answers "./", not an empty directory. This case needs the
  // chdir above.
  const Case cases[] = {{tmp_.path + "/data/sub/", tmp_.path + "/data/"}, {"data/", "./"}};
  for (const Case& k : cases) {
    char dir[300], mask[100] = "";
    std::snprintf(dir, sizeof dir, "%s", k.from.c_str());
    plat_test_step("Up", [&] { click_line("../"); });
    plat_test_step("Up", [&] {
      EXPECT_EQ(dir_field(), k.want);
      click_button(2);
    });
    file_select(dir, sizeof dir, 20, 60, "Up", mask, sizeof mask);
  }
  // Entering a directory by a click lists it.
  char dir[300] = "./", mask[100] = "";
  plat_test_step("In", [&] { click_line("data/"); });
  plat_test_step("In", [&] {
    EXPECT_EQ(dir_field(), "./data/");
    EXPECT_EQ(line_of("in-data.apt"), 1);
    click_button(2);
  });
  file_select(dir, sizeof dir, 20, 60, "In", mask, sizeof mask);
}

TEST_F(FileBrowseTest, TheOtherCallbackWritesAClickedFileIntoTheDirField) {
  touch(tmp_ / "a.apt");
  char dir[300], mask[100] = "";
  std::snprintf(dir, sizeof dir, "%s/", tmp_.path.c_str());
  plat_test_step("Files", [&] {
    // The list exists only while file_select runs, so its callback has to be exchanged from inside
    // a step.
    tk_win(file_sel_list)->event_cb = file_select_cb2;
    click_line("a.apt");
  });
  plat_test_step("Files", [&] {
    EXPECT_EQ(dir_field(), tmp_.path + "/a.apt");
    TFILE* t = tk_win(file_sel_list)->tfile;
    EXPECT_EQ(tfile_ligne(t, line_of("a.apt"), nullptr)[-1], tfile_code_couleur(1)) << "not marked";
    click_button(2);
  });
  EXPECT_EQ(file_select(dir, sizeof dir, 20, 60, "Files", mask, sizeof mask), nullptr);
}

TEST_F(FileBrowseTest, PicksTwoFilesByKeyboardAndMouse) {
  for (const char* n : {"a.apt", "b.apt", "c.apt"}) touch(tmp_ / n, "G1 X0\n");
  ASSERT_EQ(chdir(tmp_.path.c_str()), 0);
  char dir[300] = "./", mask[100] = "*.apt";
  plat_test_step("Files", [&] {
    // The keys go to the list under the pointer: Down twice reaches a.apt
    // (after ".."), a blank marks it.
    WINDOW* l = tk_win(file_sel_list);
    PlatPoint p = plat_to_screen(l->hwnd, {40, 40});
    plat_test_mouse_move(p.x, p.y);
    plat_test_key(40);
    plat_test_key(40);
    plat_test_key(32, ' ');
  });
  plat_test_step("Files", [&] {
    // current counts from 1: the parent entry is 1 and a.apt, index 1 in the tfile, is 2.
    EXPECT_EQ(tk_win(file_sel_list)->current, 2);
    click_line("c.apt");
    // Under the last line: nothing is chosen.
    WINDOW* l = tk_win(file_sel_list);
    // Four lines do not reach the bottom of the list, so 8 pixels above its edge there is no line
    // under the pointer.
    plat_test_click(l->hwnd, 10, l->h - 8);
  });
  plat_test_step("Files", [&] {
    // The screenshot: a directory's size and date belong to the file
    // system, so its line keeps its name only.
    TFILE* t = tk_win(file_sel_list)->tfile;
    for (int i = 0; i < t->line_count; i++) {
      char* s = tfile_ligne(t, i, nullptr);
      // The name fills columns 0 to 19, so a NUL at 20 drops the size and date. This writes
      // straight into the tfile's text, hence the redraw below.
      if (file_list_name(file_sel_list, i).back() == '/') s[20] = '\0';
    }
    win_redraw(file_sel_list);
    EXPECT_TRUE(plat_golden(plat_win_frame(tk_win(sel_form())->hwnd), "file_select"));
    click_button(1);
  });
  const char* got = file_select(dir, sizeof dir, 12, 56, "Files", mask, sizeof mask);
  ASSERT_NE(got, nullptr);
  // Not sorted here: the answer must follow the order of the list. b.apt was passed over and the
  // click on empty space added nothing.
  EXPECT_EQ(names_of(got), (std::vector<std::string>{"a.apt", "c.apt"}));
}

TEST_F(FileBrowseTest, OneFileChooserStartsAtThePathAndAnswersItRelative) {
  mkdir((tmp_ / "data").c_str(), 0700);
  mkdir((tmp_ / "other").c_str(), 0700);
  touch(tmp_ / "data/part.apt");
  touch(tmp_ / "data/note.txt");
  touch(tmp_ / "other/x.apt");
  ASSERT_EQ(chdir((tmp_ / "data").c_str()), 0);
  // Cancelled: the caller's path is kept as it was.
  char path[300] = "../data/part.apt";
  plat_test_step("Open", [&] { click_button(1); });
  EXPECT_EQ(file_open_dialog(main_, path, sizeof path, 0, 0, "Open", "*.apt"), -1);
  EXPECT_STREQ(path, "../data/part.apt");
  // The named file starts marked; OK answers it relative to the directory.
  plat_test_step("Open", [&] {
    EXPECT_EQ(tk_win(file_sel_list)->tfile->line_count, 2) << "the filter leaves note.txt out";
    click_button(0);
  });
  // The directory part of the path is opened and part.apt is marked without a click. As the
  // current directory is data itself, "../data/part.apt" comes back as "part.apt".
  ASSERT_EQ(file_open_dialog(main_, path, sizeof path, 0, 0, "Open", "*.apt"), 0);
  EXPECT_STREQ(path, "part.apt");
  // Outside the current directory, the whole name; one file at a time.
  std::snprintf(path, sizeof path, "%s/other/", tmp_.path.c_str());
  plat_test_step("Open", [&] {
    click_line("x.apt");
    click_button(0);
  });
  ASSERT_EQ(file_prompt(path, sizeof path, 0, 0, "Open", nullptr), 0);
  EXPECT_EQ(std::string(path), tmp_.path + "/other/x.apt");
  // An answer longer than the caller's room is refused, the path kept.
  char small[16] = "../other/x.apt";
  plat_test_step("Open", [&] { click_button(0); });
  EXPECT_EQ(file_open_dialog(main_, small, sizeof small, 0, 0, "Open", nullptr), -1);
  EXPECT_STREQ(small, "../other/x.apt");
}

TEST_F(FileBrowseTest, OneFileChooserTakesANameTypedForAFileThatIsNotThereYet) {
  touch(tmp_ / "part.cnf");
  ASSERT_EQ(chdir(tmp_.path.c_str()), 0);
  auto name_field = [] { return std::string(tk_item_by_id(sel_form(), 16)->value); };
  // The name field follows the marked file.
  char path[300] = "./";
  // Each click on the same line toggles its mark: on, off, then on again, so that OK finds
  // part.cnf marked.
  plat_test_step("Save", [&] {
    EXPECT_EQ(name_field(), "");
    click_line("part.cnf");
  });
  plat_test_step("Save", [&] {
    EXPECT_EQ(name_field(), "part.cnf");
    click_line("part.cnf");
  });
  plat_test_step("Save", [&] {
    EXPECT_EQ(name_field(), "") << "unmarked, the field empties";
    click_line("part.cnf");
  });
  plat_test_step("Save", [&] { click_button(0); });
  ASSERT_EQ(file_prompt(path, sizeof path, 0, 0, "Save", "*.cnf"), 0);
  EXPECT_STREQ(path, "part.cnf");
  // A new name typed over the marked one is the answer, and choosing it
  // creates nothing.
  std::snprintf(path, sizeof path, "./part.cnf");
  plat_test_step("Save", [&] {
    ITEM* name = tk_item_by_id(sel_form(), 16);
    EXPECT_EQ(name_field(), "part.cnf") << "starts at the caller's name";
    plat_win_focus(name->field_ctl);
    plat_test_key(35);  // End
    // "part.cnf" has 8 characters; End followed by 8 backspaces empties the field before the new
    // name is typed.
    for (int i = 0; i < 8; i++) plat_test_key(8, 8);
    plat_test_type("second.cnf");
  });
  plat_test_step("Save", [&] {
    EXPECT_EQ(name_field(), "second.cnf");
    click_button(0);
  });
  ASSERT_EQ(file_prompt(path, sizeof path, 0, 0, "Save", "*.cnf"), 0);
  EXPECT_STREQ(path, "second.cnf");
  // access answers nonzero for a file that is not there: the chooser hands back the name and
  // leaves creating the file to its caller.
  EXPECT_NE(access((tmp_ / "second.cnf").c_str(), F_OK), 0);
}

}  // namespace
