// The status bar: the panel's colouring of a STATUS line (letters in the
// text colour, '=' green, every other character blue, in runs of one
// class); the counters and the listing windows behind Info and Error, whose
// lines go to the statements that wrote them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/startdef_settings.h"
#include "base/tfile.h"
#include "geometry/elem_slot.h"
#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "kernel/record/ui_list.h"
#include "kernel/run/trait.h"
#include "stock/usi_log.h"
#include "stock/usi_stock.h"
#include "tests/kernel/test_demo_env.h"
#include "tests/support/tk_test.h"
#include "toolkit/tk_item.h"
#include "ui/ui_main.h"
#include "ui/ui_statusbar.h"
#include "ui/ui_textwin.h"
#include "tests/ui/ui_case_reset.h"

namespace {

std::vector<std::string> runs(const std::string& line) {
  std::vector<std::string> out;
  for (size_t i = 0; i < line.size();) {
    size_t j = i;
    while (j < line.size() && ui_panel_class(line[j]) == ui_panel_class(line[i])) j++;
    out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

TEST(UiPanelLine, ALineIsDrawnInRunsOfLettersEqualSignsAndTheRest) {
  EXPECT_EQ(runs("X=12.5 Y=0"), (std::vector<std::string>{"X", "=", "12.5 ", "Y", "=", "0"}));
  EXPECT_EQ(ui_panel_class('a'), 0);
  EXPECT_EQ(ui_panel_class('Z'), 0);
  EXPECT_EQ(ui_panel_class('='), 1);
  for (char c : std::string("09 .-_:\t"))
    EXPECT_EQ(ui_panel_class(c), 2) << c;
}

class UiStatusBar : public ::testing::Test {
 protected:
  TestTmpDir tmp;
  std::string root;
  void SetUp() override {
    startdef_reset();
    ui_start();
    demo_env_start(tmp, root);
    ui_main_windowed(1);
    const int geometry[4] = {0, 0, 800, 600};
    ui_build_main("korvel", geometry);
    tk_test_pump(ui_win_main);
  }
  void TearDown() override {
    usi_stock_get(3)->state = 0;
    elem_slot(3)->kind = 0;
    elem_set_current(0);
    ui_main_reset();
    ui_case_reset();
    run_env_release();
    startdef_reset();
  }
  // The demo program with one statement the grammar does not know.
  void process_with_error() {
    std::ofstream(root + "apt/bad.apt") << "PARTNO/BAD\nLOADTL/1\nRAPID\nGOTO/1,2,3\nNOSUCH/1\nGOTO/4,5,6\nFINI\n";
    trait_executer(mach_prog_select(-1), 2, (root + "apt/bad.apt").c_str(), 0);
  }
  // A line's stored bytes, its code included.
  static const char* raw(TFILE* t, int i) { return t->text + t->line_offsets[i]; }
  static ITEM* bar(int id) { return tk_item_by_id(ui_win_status, id); }
  static void click(int id) { ui_statusbar_cb(ui_win_status, bar(id), 0, 0); }
  // The line of the window's list that starts with byte 1, 1-based; 0 none.
  static int coded_line(int window, int* list) {
    *list = tk_first_child(window);
    TFILE* t = tk_win(*list)->tfile;
    for (int i = 0; t && i < t->line_count; i++)
      if (raw(t, i)[0] == 1) return i + 1;
    return 0;
  }
};

TEST_F(UiStatusBar, TheCountersFollowTheProgramAndTheLabelsKeepTheirLength) {
  process_with_error();
  ui_message(nullptr);
  EXPECT_STREQ(bar(0)->value, "");
  // "%s%d  ": the label's five blanks leave room for the count.
  EXPECT_STREQ(bar(2)->label, "Error : 1  ");
  EXPECT_STREQ(bar(3)->label, "Info : 1  ");
  // A message longer than the field's 128 characters is cut, not overrun.
  const std::string longer(300, 'x');
  ui_message(longer.c_str());
  EXPECT_EQ(std::string(bar(0)->value), longer.substr(0, std::strlen(bar(0)->value)));
  EXPECT_LE(std::strlen(bar(0)->value), 128u);
}

TEST_F(UiStatusBar, ErrorOpensOneWindowUntilItsCloseAndItsLinesGoToTheirStatements) {
  process_with_error();
  const int prog = mach_prog_select(-2);
  click(2);
  const int win = ui_text_window(UI_TEXT_ERROR);
  ASSERT_GE(win, 0);
  EXPECT_EQ(bar(2)->state, 0);
  click(2);
  EXPECT_EQ(ui_text_window(UI_TEXT_ERROR), win);
  int list = -1;
  const int line = coded_line(win, &list);
  ASSERT_GT(line, 0);
  int p = -1, link = -1;
  ASSERT_EQ(ui_textwin_code(raw(tk_win(list)->tfile, line - 1), &p, &link), 1);
  EXPECT_EQ(p, prog);
  // Another statement current, then the click on the listing line.
  ui_show_block(prog, -1, 0);
  tk_win(list)->current = line;
  ui_textwin_click(list, nullptr, 0, 0);
  EXPECT_EQ(ui_list_position().channel, prog);
  EXPECT_EQ(ui_list_position().link, link);
  EXPECT_EQ(mach_trajet_of_prog(prog)->current_link, link);
  // Close forgets it; Error opens a new one.
  ui_textwin_click(win, tk_item_by_id(win, 9), 0, 0);
  EXPECT_EQ(ui_text_window(UI_TEXT_ERROR), -1);
  EXPECT_FALSE(tk_win(win)->used);
  click(2);
  EXPECT_GE(ui_text_window(UI_TEXT_ERROR), 0);
  // Info over the information listing; both close with the texts.
  click(3);
  EXPECT_GE(ui_text_window(UI_TEXT_INFO), 0);
  ui_close_texts();
  EXPECT_EQ(ui_text_window(UI_TEXT_ERROR), -1);
  EXPECT_EQ(ui_text_window(UI_TEXT_INFO), -1);
}

// A listing line names a statement by its code; a code that names nothing
// of the machine now (program cleared, file edited by hand) is ignored.
TEST_F(UiStatusBar, ListingCodesAreTakenOnlyWhenTheyNameAStatement) {
  process_with_error();
  const int links = static_cast<int>(mach_trajet_of_prog(0)->links.size());
  ASSERT_GT(links, 3);
  const struct {
    std::string line;
    int ok, prog, link;
  } cases[] = {
      {"\001" "3\002text", 1, 0, 3},
      {"\001" + std::to_string(links - 1) + "\002", 1, 0, links - 1},
      {"\001" + std::to_string(links) + "\002", 0, 0, 0},
      {"\001" "134217731\002 program 1", 0, 0, 0},
      {"\001" "99999999999999999999\002", 0, 0, 0},
      {"\001" "-3\002", 0, 0, 0},
      {"\001" "3", 0, 0, 0},
      {"\001" "3x\002", 0, 0, 0},
      {"3\002", 0, 0, 0},
      {"", 0, 0, 0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.line);
    int p = -7, link = -7;
    EXPECT_EQ(ui_textwin_code(c.line.c_str(), &p, &link), c.ok);
    if (c.ok) {
      EXPECT_EQ(p, c.prog);
      EXPECT_EQ(link, c.link);
    }
  }
  // A forged line in an open window changes nothing.
  const std::string forged = tmp / "forged.txt";
  std::ofstream(forged) << "\001" "134217731\002 ghost\n";
  const int win = ui_text_window_open(UI_TEXT_INFO, forged.c_str(), 0, 0, "x");
  const int list = tk_first_child(win);
  ui_show_block(0, -1, 1);
  tk_win(list)->current = 1;
  const size_t channels = mach_cn_current()->progs.size();
  ui_textwin_click(list, nullptr, 0, 0);
  EXPECT_EQ(ui_list_position().channel, 0);
  EXPECT_EQ(ui_list_position().link, 1);
  EXPECT_EQ(mach_cn_current()->progs.size(), channels);
}

TEST_F(UiStatusBar, WithAStockTheErrorCounterAndWindowAreTheAlertLogs) {
  process_with_error();
  const std::string log = tmp / "alerts.3";
  std::ofstream(log) << "first alert\nsecond alert\n";
  elem_slot(3)->kind = 1;
  usi_stock_get(3)->state = 1;
  elem_set_current(3);
  USILOG* l = usi_log_get(3);
  std::snprintf(l->name, sizeof l->name, "%s", log.c_str());
  l->count = 2;
  ui_message("x");
  EXPECT_STREQ(bar(2)->label, "Error : 2  ");
  click(2);
  const int win = ui_text_window(UI_TEXT_ERROR);
  ASSERT_GE(win, 0);
  TFILE* t = tk_win(tk_first_child(win))->tfile;
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(tfile_ligne(t, 1, nullptr), "second alert");
}

}  // namespace
