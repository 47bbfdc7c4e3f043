// The menu tree on the headless backend over a copy of the demo
// environment: every popup's entries (ids, labels, ticks, what is shown) in
// the states that change them, and the dispatch of the File, Config, View
// and Position commands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/main_settings.h"
#include "base/simul.h"
#include "base/startdef_settings.h"
#include "base/ui_progress.h"
#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "kernel/run/trait.h"
#include "startup/cnf.h"
#include "tests/kernel/test_demo_env.h"
#include "tests/support/tk_test.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_menu.h"
#include "ui/ui_main.h"
#include "ui/ui_menu.h"
#include "ui/ui_menubar.h"
#include "view/ecran_view.h"

namespace {

// The popup holder the last click made, -1 none.
int popup_holder() {
  for (int i = 0; i < tk_win_count(); i++) {
    WINDOW* w = tk_win(i);
    if (w && w->used && (w->flags & TK_WIN_POPUP)) return i;
  }
  return -1;
}

// The shown entries of a popup: "id label", a check entry with [x] or [ ],
// a sub-menu entry with ">", a separator "-"; joined by "|".
std::string dump(int holder) {
  WINDOW* w = tk_win(holder);
  if (!w || !w->used) return "(none)";
  std::string s;
  for (int i = 0; i < w->nitems; i++) {
    const ITEM& it = w->items[i];
    if (!it.visible) continue;
    if (!s.empty()) s += "|";
    if (it.flags & TK_ITEM_SEPARATOR) {
      s += "-";
      continue;
    }
    s += std::to_string(it.id) + " " + (it.label ? it.label : "");
    if (it.flags & UI_MENU_CHECK) s += it.state ? "[x]" : "[ ]";
    if (it.flags & TK_ITEM_SUBMENU) s += ">";
  }
  return s;
}

class UiMenu : public ::testing::Test {
 protected:
  TestTmpDir tmp;
  std::string root;

  void SetUp() override {
    startdef_reset();
    startdef_text_width = 250;
    startdef_text_height = 100;
    ui_start();
    demo_env_start(tmp, root, {{"CLFILE", "clfile"}});
    msg_language = 2;
    opt_debug = 0;
    ui_main_windowed(1);
    const int geometry[4] = {0, 0, 800, 600};
    ui_build_main("korvel DEMO", geometry);
    tk_test_pump(ui_win_main);
  }
  void TearDown() override {
    plat_test_steps_clear();
    ui_mode(0);
    opt_debug = 0;
    ui_main_reset();
    run_env_release();
    startdef_reset();
  }
  // The popup of a top-level entry as a click on the bar builds it.
  int open(int top) {
    if (int p = popup_holder(); p >= 0) win_destroy(p);
    ui_menubar(ui_win_menubar, tk_item_by_id(ui_win_menubar, top), 0, 0);
    return popup_holder();
  }
  std::string menu(int top) { return dump(open(top)); }
  // The command of the shown entry with that id (the n-th of them) chosen.
  void choose(int holder, int id, int n = 0) {
    WINDOW* w = tk_win(holder);
    ASSERT_TRUE(w && w->used);
    for (int i = 0; i < w->nitems; i++)
      if (w->items[i].id == id && n-- == 0) {
        w->event_cb(holder, &w->items[i], 0, 0);
        return;
      }
    FAIL() << "no entry " << id;
  }
  void process(const char* file) { trait_executer(mach_prog_select(-1), 2, (root + "apt/" + file).c_str(), 0); }
};

constexpr const char* kFileIdle =
    "101 Supress|102 Aptsource|104 Nctape|-|111 Update[ ]|107 Edit[ ]|108 Save|110 Save new|112 Search|-|105 Quit";

TEST_F(UiMenu, TheFileMenuFollowsTheDirectoriesTheClTypeThePrograms) {
  const struct {
    const char* apt;
    const char* cltype;
    const char* first;  // the entries before the first separator
  } cases[] = {
      {"apt", "", "101 Supress|102 Aptsource|104 Nctape"},
      {"apt", "CTRLDATA", "101 Supress|102 Aptsource|103 Clfile|104 Nctape"},
      {"", "CTRLDATA", "101 Supress|103 Clfile|104 Nctape"},
      {"", "IBM", "101 Supress|104 Nctape"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(std::string(c.apt) + "/" + c.cltype);
    simul_set_field(simul_get(-1)->APT, c.apt);
    simul_set_field(simul_get(-1)->CLTYPE, c.cltype);
    const std::string m = menu(UI_MENU_FILE);
    EXPECT_EQ(m.substr(0, m.find("|-")), c.first);
  }
  simul_set_field(simul_get(-1)->APT, "apt");
  simul_set_field(simul_get(-1)->CLTYPE, "");
  // No program holds files: no program entries, no separator before them.
  EXPECT_EQ(menu(UI_MENU_FILE), kFileIdle);
  EXPECT_EQ(menu(UI_MENU_TOOL), "501 Definition|515 Default radius>|518 Default length>");

  process("demo.apt");
  process("collide.apt");
  mach_prog_select(1);
  // Program entries by channel, the current one ticked; EDIT ticked from
  // the list's flag, Update from the machine's update counter.
  tk_win(ui_win_list)->flags |= TK_WIN_LIST_TEXT2;
  mach_update_count(1);
  EXPECT_EQ(menu(UI_MENU_FILE),
            "101 Supress|102 Aptsource|104 Nctape|-|111 Update[x]|107 Edit[x]|108 Save|110 Save new|112 Search|-|"
            "105 Quit|-|106 " + root + "apt/demo.apt (A)[ ]|106 " + root + "apt/collide.apt (A)[x]");
  EXPECT_EQ(menu(UI_MENU_TOOL),
            "501 Definition|515 Default radius>|518 Default length>|-|527 " + root + "apt/demo.apt (A)[ ]|527 " + root +
                "apt/collide.apt (A)[x]");
  // The entries' rows are the channels.
  int h = open(UI_MENU_FILE);
  WINDOW* w = tk_win(h);
  EXPECT_EQ(w->items[w->nitems - 1].row, 1);
  EXPECT_EQ(w->items[w->nitems - 2].row, 0);
}

TEST_F(UiMenu, BusyMenusDoNothingAndConfigHoldsOnlyParameter) {
  EXPECT_EQ(menu(UI_MENU_CONFIG), "801 Load|802 Save|803 Parameter");
  ui_message("running");
  ui_mode(1);
  for (int top : {UI_MENU_FILE, UI_MENU_POSITION, UI_MENU_MACHINE, UI_MENU_TOOL, UI_MENU_ELEMENT,
                  UI_MENU_MACHINING}) {
    SCOPED_TRACE(top);
    EXPECT_EQ(open(top), -1);
    // Not even the help text.
    EXPECT_STREQ(tk_item_by_id(ui_win_status, 0)->value, "running");
  }
  EXPECT_EQ(menu(UI_MENU_CONFIG), "803 Parameter");
  // View and Display still open.
  EXPECT_NE(open(UI_MENU_VIEW), -1);
  EXPECT_STREQ(tk_item_by_id(ui_win_status, 0)->value, "SELECT a view");
  EXPECT_NE(open(UI_MENU_DISPLAY), -1);
}

TEST_F(UiMenu, TheViewMenuFollowsTheDisplayModeAndTheStoredViews) {
  const std::string tail = "|-|207 Model[%]|206 Machine[%]|208 Machining[%]|-|203 Save>|204 Rotation|205 Translation";
  auto with = [&](const char* ticks) {
    std::string t = tail;
    for (int k = 0; k < 3; k++) t.replace(t.find('%'), 1, 1, ticks[k]);
    return t;
  };
  ecran_mode(0);
  // The four presets are stored; no stored view recalled yet.
  EXPECT_EQ(menu(UI_MENU_VIEW), "201 Top[ ]|201 Side[ ]|201 Front[ ]|201 ISO[ ]" + with(" x "));
  ecran_vue_memo(2, 1);
  EXPECT_EQ(menu(UI_MENU_VIEW), "201 Top[ ]|201 Side[ ]|201 Front[x]|201 ISO[ ]" + with(" x "));
  ecran_vue_memo(5, -1);  // AUX2 stored and current
  EXPECT_EQ(menu(UI_MENU_VIEW), "201 Top[ ]|201 Side[ ]|201 Front[ ]|201 ISO[ ]|201 AUX2[x]" + with(" x "));
  ecran_mode(1);
  EXPECT_EQ(menu(UI_MENU_VIEW), "201 XY[ ]|201 YZ[ ]|201 ZX[ ]|201 ISO[ ]" + with("x  "));
  ecran_mode(2);
  EXPECT_EQ(menu(UI_MENU_VIEW), "201 Direct[x]|201 Invers[ ]|220 *2|222 *3|221 /2|223 /3" + with("  x"));
}

}  // namespace
