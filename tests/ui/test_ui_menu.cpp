// The menu tree on the headless backend over a copy of the demo
// environment: every popup's entries (ids, labels, ticks, what is shown) in
// the states that change them, and the dispatch of the File, Config, View
// and Position commands.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/main_settings.h"
#include "base/msg_hooks.h"
#include "base/simul.h"
#include "base/startdef_settings.h"
#include "base/tfile.h"
#include "base/ui_progress.h"
#include "geometry/elem_slot.h"
#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "kernel/run/trait.h"
#include "startup/cnf.h"
#include "stock/usi_stock.h"
#include "tests/kernel/test_demo_env.h"
#include "tests/ui/ui_menu_env.h"
#include "tests/support/tk_test.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/tk_item.h"
#include "toolkit/file_browse.h"
#include "toolkit/tk_list.h"
#include "toolkit/tk_menu.h"
#include "toolkit/platform/plat_win.h"
#include "ui/ui_display.h"
#include "ui/ui_main.h"
#include "ui/ui_menu.h"
#include "ui/ui_menubar.h"
#include "ui/ui_textwin.h"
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

class UiMenu : public UiMenuEnv {
 protected:
  void SetUp() override { start(0); }
  // The popup of a top-level entry as a click on the bar builds it.
  int open(int top) {
    if (int p = popup_holder(); p >= 0) win_destroy(p);
    ui_menubar(ui_win_menubar, tk_item_by_id(ui_win_menubar, top), 0, 0);
    return popup_holder();
  }
  std::string menu(int top) { return dump(open(top)); }
  static std::string title(int form) {
    char buf[100] = "";
    plat_win_get_text(tk_win(form)->hwnd, buf, sizeof buf);
    return buf;
  }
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

constexpr const char* kMachineFixed =
    "1001 XYZABC|1026 Origine|1020 Collision|1008 Generalities|1038 Update|-|1059 Folders";
constexpr const char* kMachineDebug =
    "|1045 Limits|1027 Origine def.|1037 Collision def.|1057 Modelling|1058 Kinematic|1046 Save";

TEST_F(UiMenu, TheMachineMenuListsTheRecordsTheDebugEntriesAndTheReports) {
  // One record, ticked; the machine shown in its own state first.
  mach_cn_current()->prog_view = 1;
  EXPECT_EQ(menu(UI_MENU_MACHINE), std::string("1019 demo[x]|-|") + kMachineFixed);
  EXPECT_EQ(mach_cn_current()->prog_view, 0);
  simul_add("SECOND");
  simul_set_current(1);
  opt_debug = 1;
  process("demo.apt");
  process("collide.apt");
  EXPECT_EQ(menu(UI_MENU_MACHINE), std::string("1019 demo[ ]|1019 SECOND[x]|-|") + kMachineFixed + kMachineDebug);
  // A program's entry once its collision report is written.
  mach_prog_checked(1)->report_written = 1;
  mach_prog_select(1);
  EXPECT_EQ(menu(UI_MENU_MACHINE), std::string("1019 demo[ ]|1019 SECOND[x]|-|") + kMachineFixed + kMachineDebug +
                                       "|-|1029 " + root + "apt/collide.apt (A)[x]");
  simul_set_current(0);
}

// Records past what a popup can decode are not listed: every fixed entry
// and every program entry keeps a command of its own.
TEST_F(UiMenu, ManyRecordsLeaveRoomForTheMachineMenusOwnEntries) {
  for (int i = 0; i < 60; i++) simul_add(("R" + std::to_string(i)).c_str());
  process("demo.apt");
  mach_prog_checked(0)->report_written = 1;
  static std::string traced;
  traced.clear();
  auto* old_trace = msg_trace_hook();
  msg_hook_trace([](const char* t) { traced += t; });
  const int h = open(UI_MENU_MACHINE);
  msg_hook_trace(old_trace);
  EXPECT_EQ(traced, "Machine menu: 34 of 61 environments listed, the menu holds no more");
  WINDOW* w = tk_win(h);
  ASSERT_LE(w->nitems, TK_MENU_IDS);
  EXPECT_EQ(w->items[w->nitems - 1].id, 1029);
  EXPECT_TRUE(w->items[w->nitems - 1].visible);
  int records = 0;
  for (int i = 0; i < w->nitems; i++) records += w->items[i].id == 1019;
  EXPECT_EQ(records, TK_MENU_IDS - 15 - 1);
}

TEST_F(UiMenu, TheElementAndMachiningMenusListTheUsedSlotsAndTheStocks) {
  const std::string element =
      "601 Suppress|602 Box>|622 Tube|637 Sections|603 Iges|620 Stl Ascii|621 Stl Binaire|634 Revolution|"
      "636 Machining|-|606 Modify|608 Position|624 Hide|623 See|632 Color>|-";
  const std::string machining =
      "701 Suppress|702 Rough|706 File>|705 All|717 Checking>|712 Warning|719 Comparison>|718 Save|-";
  EXPECT_EQ(menu(UI_MENU_ELEMENT), element);
  EXPECT_EQ(menu(UI_MENU_MACHINING), machining);
  ELEMENT* box = elem_slot(2);
  box->kind = 1;
  std::snprintf(box->file_name, sizeof box->file_name, "%s", "BLOCK");
  ELEMENT* stl = elem_slot(5);
  stl->kind = 4;
  std::snprintf(stl->file_name, sizeof stl->file_name, "%s", "/parts/cube.stl");
  usi_stock_get(2)->state = 1;
  elem_set_current(5);
  EXPECT_EQ(menu(UI_MENU_ELEMENT), element + "|605 BLOCK (Bo)[ ]|605 cube.stl (Sa)[x]");
  EXPECT_EQ(menu(UI_MENU_MACHINING), machining + "|704 BLOCK (Bo)[ ]");
  // The slot entries' rows are the slots.
  const int h = open(UI_MENU_ELEMENT);
  EXPECT_EQ(tk_item_at(h, -1)->row, 8);
  WINDOW* w = tk_win(h);
  for (int i = 0; i < w->nitems; i++)
    if (w->items[i].id == 605 && w->items[i].visible) {
      EXPECT_TRUE(w->items[i].row == 2 || w->items[i].row == 5);
    }
  // The CADDS entries with their start-up flag.
  startdef_cadds = 1;
  const std::string cadds = menu(UI_MENU_ELEMENT);
  startdef_cadds = 0;
  EXPECT_NE(cadds.find("|636 Machining|604 Cadds|-|606 Modify|607 Space|608 Position|"), std::string::npos) << cadds;
}

TEST_F(UiMenu, ThePositionAndDisplayMenusHoldTheirEntries) {
  EXPECT_EQ(menu(UI_MENU_POSITION), "401 Next|402 Last|403 Start|404 End|405 Call|406 Back");
  EXPECT_STREQ(tk_item_by_id(ui_win_status, 0)->value, "Select the position mode");
  // Each check entry ticks its option's value, in two patterns.
  const int checks[] = {301, 302, 328, 304, 315, 314, 321, 320};
  for (int pattern = 0; pattern < 2; pattern++) {
    SCOPED_TRACE(pattern);
    for (int k = 0; k < 8; k++) ui_option(checks[k], (k + pattern) % 2);
    auto tick = [](int id) { return ui_option(id, -1) ? "[x]" : "[ ]"; };
    EXPECT_EQ(std::string(tick(301)) + tick(302), pattern ? "[x][ ]" : "[ ][x]");
    EXPECT_EQ(menu(UI_MENU_DISPLAY),
              std::string("301 Space") + tick(301) + "|302 Axis" + tick(302) + "|328 Rapid" + tick(328) +
                  "|303 Start" + tick(303) + "|304 Current" + tick(304) + "|315 Dynamic" + tick(315) +
                  "|314 Compensation" + tick(314) +
                  "|306 Appearance>|319 Tool>|305 Element|323 Tool path|312 Machine|329 Distance|321 Limits" +
                  tick(321) + "|320 Collision" + tick(320) + "|327 Window" + tick(327));
  }
}

// Zoom is a command of the bar itself: highlighted, the rubber band armed.
TEST_F(UiMenu, ZoomOpensNoPopup) {
  EXPECT_EQ(open(UI_MENU_ZOOM), -1);
  EXPECT_EQ(tk_item_by_id(ui_win_menubar, UI_MENU_ZOOM)->state, 1);
  EXPECT_STREQ(tk_item_by_id(ui_win_status, 0)->value, "Define the zoom window");
}

TEST_F(UiMenu, ViewCommandsThroughTheMenuBar) {
  PlatWin main = tk_win(ui_win_main)->hwnd;
  auto run = [&](std::vector<std::string> path) {
    plat_test_menu(main, path);
    tk_test_pump(ui_win_main);
    EXPECT_EQ(plat_test_steps_left(), 0);
  };
  run({"View", "Model"});
  EXPECT_EQ(ecran_mode(-1), 1);
  run({"View", "Machine"});
  EXPECT_EQ(ecran_mode(-1), 0);
  // Save AUX1, change the view, show AUX1: the view comes back.
  const ECRAN before = *ecran_courant();
  run({"View", "Save", "AUX1"});
  EXPECT_TRUE(ecran_vue_definie(4));
  run({"View", "Top"});
  EXPECT_NE(std::memcmp(ecran_courant(), &before, sizeof before), 0);
  run({"View", "AUX1"});
  EXPECT_EQ(std::memcmp(ecran_courant(), &before, sizeof before), 0);
  EXPECT_EQ(ecran_vue_courante(), 4);
  // The two dialogs open from the bar as well.
  run({"View", "Translation"});
  const int tr = ui_view_translation_dialog();
  EXPECT_GE(tr, 0);
  choose(tr, UI_CMD_END);
  run({"View", "Rotation"});
  const int rot = ui_view_rotation_dialog();
  EXPECT_GE(rot, 0);
  choose(rot, UI_CMD_END);
  // Nothing of the popups survives.
  EXPECT_EQ(popup_holder(), -1);
}

TEST_F(UiMenu, TheRotationAndTranslationDialogs) {
  int h = open(UI_MENU_VIEW);
  choose(h, UI_CMD_ROTATION);
  const int rot = ui_view_rotation_dialog();
  ASSERT_GE(rot, 0);
  EXPECT_EQ(popup_holder(), -1);
  EXPECT_EQ(dump(rot), "209 +X|210 -X|211 +Y|212 -Y|213 +Z|214 -Z|215 Center[ ]|9 END");
  EXPECT_EQ(tk_item_by_id(rot, 209)->flags, 0x41u);
  EXPECT_EQ(tk_item_by_id(rot, 215)->flags & 0xFF, 0x43u);
  EXPECT_EQ(tk_item_by_id(rot, 9)->flags & 0xFF, 1u);
  // Eight per row: one row.
  EXPECT_EQ(tk_item_by_id(rot, 9)->y, tk_item_by_id(rot, 209)->y);
  EXPECT_GT(tk_item_by_id(rot, 9)->x, tk_item_by_id(rot, 215)->x);
  EXPECT_EQ(title(rot), "Rotation");
  h = open(UI_MENU_VIEW);
  choose(h, UI_CMD_TRANSLATION);
  const int tr = ui_view_translation_dialog();
  ASSERT_GE(tr, 0);
  EXPECT_EQ(dump(tr), "216 +X|217 -X|218 +Y|219 -Y|9 END");
  EXPECT_EQ(tk_item_by_id(tr, 9)->y, tk_item_by_id(tr, 216)->y);
  EXPECT_EQ(title(tr), "Translation");
  // A button acts and the dialog stays; END destroys it.
  choose(tr, 216);
  EXPECT_EQ(ui_view_translation_dialog(), tr);
  choose(tr, UI_CMD_END);
  EXPECT_EQ(ui_view_translation_dialog(), -1);
  EXPECT_FALSE(tk_win(tr)->used);
  // The frame's close is END too.
  plat_test_close(tk_win(rot)->hwnd);
  tk_test_pump(ui_win_main);
  EXPECT_EQ(ui_view_rotation_dialog(), -1);
  // In the machining mode Rotation only closes the popup.
  ecran_mode(2);
  h = open(UI_MENU_VIEW);
  choose(h, UI_CMD_ROTATION);
  EXPECT_EQ(ui_view_rotation_dialog(), -1);
  EXPECT_EQ(popup_holder(), -1);
}

// A click on the named line of the file selector's list.
void click_file(const std::string& name) {
  WINDOW* w = tk_win(file_sel_list);
  int left, top, y0;
  const int lh = tk_list_metrics(w, &left, &top, &y0);
  for (int i = 0; i < w->tfile->line_count; i++)
    if (file_list_name(file_sel_list, i) == name) {
      plat_test_click(w->hwnd, left + 4, top + (i - w->first + 1) * lh + lh / 2);
      return;
    }
  ADD_FAILURE() << "no line " << name;
  for (int i = 0; i < w->tfile->line_count; i++) ADD_FAILURE() << file_list_name(file_sel_list, i);
}

// The k-th bottom-row button of the form (0 first).
void click_row_button(int form, int k) {
  WINDOW* f = tk_win(form);
  for (int i = 0; i < f->nitems; i++)
    if ((f->items[i].flags & TK_ITEM_BUTTON_ROW) && k-- == 0) {
      plat_test_click_screen(plat_win_rect_screen(f->items[i].button_ctl));
      return;
    }
  ADD_FAILURE() << "no button";
}

int programs_with_files() {
  int n = 0;
  for (int i = 0; i < static_cast<int>(mach_cn_current()->progs.size()); i++) n += trajet_nom_prog(i, nullptr) != 0;
  return n;
}

TEST_F(UiMenu, AptsourceProcessesTheChosenFilesEachInAChannel) {
  simul_set_field(simul_apt_dir, (root + "apt/").c_str());
  plat_test_step("Aptsource", [] {
    click_file("demo.apt");
    click_file("collide.apt");
    click_row_button(tk_win(file_sel_list)->parent, 1);  // OK
  });
  choose(open(UI_MENU_FILE), UI_CMD_APT);
  EXPECT_EQ(plat_test_steps_left(), 0);
  EXPECT_EQ(programs_with_files(), 2);
  EXPECT_STREQ(tk_item_by_id(ui_win_status, 0)->value, "End of processing");
  EXPECT_EQ(popup_holder(), -1);
}

TEST_F(UiMenu, ChoosingAProgramMakesItCurrentAndClosesTheListings) {
  process("demo.apt");
  process("collide.apt");
  const int listing = ui_text_window_open(UI_TEXT_INFO, mach_prog_checked(1)->info_name, 0, 0, "INFORMATION");
  ASSERT_GE(listing, 0);
  choose(open(UI_MENU_FILE), UI_CMD_PROG, 0);
  EXPECT_EQ(mach_prog_select(-2), 0);
  EXPECT_EQ(ui_list_position().channel, 0);
  EXPECT_EQ(std::string(tk_item_by_id(ui_win_status, 0)->value), root + "apt/demo.apt (A)");
  EXPECT_EQ(ui_text_window(UI_TEXT_INFO), -1);
  EXPECT_FALSE(tk_win(listing)->used);
}

TEST_F(UiMenu, SupressClearsTheTickedProgramsAndTheNextOneBecomesCurrent) {
  process("demo.apt");
  process("collide.apt");
  // The second program left on its INIT macro, as a configuration's
  // FICHIER= line leaves it.
  ui_goto(1, -1, 0, 0);
  mach_prog_select(0);
  plat_test_step("", [] {
    // The path dialog: the first program ticked, then Execute.
    WINDOW* f = tk_win(win_event_form);
    for (int i = 0; i < f->nitems; i++)
      if (f->items[i].id == 114 && f->items[i].state == 0) plat_test_click_screen(plat_win_rect_screen(f->items[i].button_ctl));
    click_row_button(win_event_form, 0);
  });
  choose(open(UI_MENU_FILE), UI_CMD_SUPRESS);
  EXPECT_EQ(plat_test_steps_left(), 0);
  EXPECT_EQ(trajet_nom_prog(0, nullptr), 0);
  EXPECT_NE(trajet_nom_prog(1, nullptr), 0);
  EXPECT_EQ(mach_prog_select(-2), 1);
  EXPECT_EQ(ui_list_position().channel, 1);
  // The list shows the program's own text, not its INIT macro.
  const WINDOW* list = tk_win(ui_win_list);
  ASSERT_TRUE(list && list->tfile && list->tfile->name);
  EXPECT_EQ(std::string(list->tfile->name), root + "apt/collide.apt");
}

// With no program holding files the path dialog does not open: Update and
// Supress change nothing (a dialog would stall the test).
TEST_F(UiMenu, UpdateAndSupressWithoutProgramsOpenNothing) {
  for (int id : {UI_CMD_UPDATE, UI_CMD_SUPRESS}) {
    choose(open(UI_MENU_FILE), id);
    EXPECT_EQ(programs_with_files(), 0);
    EXPECT_EQ(popup_holder(), -1);
  }
}

TEST_F(UiMenu, InEditModeTheFileCommandsThatProcessOrLeaveAreRefused) {
  process("demo.apt");
  process("collide.apt");
  mach_prog_select(1);
  ui_goto(1, -1, -1, 0);
  choose(open(UI_MENU_FILE), UI_CMD_EDIT);
  ASSERT_TRUE(tk_win(ui_win_list)->flags & TK_WIN_LIST_TEXT2);
  EXPECT_NE(menu(UI_MENU_FILE).find("107 Edit[x]"), std::string::npos);
  for (int id : {UI_CMD_SUPRESS, UI_CMD_APT, UI_CMD_NCTAPE, UI_CMD_UPDATE, UI_CMD_QUIT, UI_CMD_PROG}) {
    SCOPED_TRACE(id);
    ui_message("");
    const int beeps = plat_test_beeps();
    choose(open(UI_MENU_FILE), id);
    EXPECT_STREQ(tk_item_by_id(ui_win_status, 0)->value, "Forbidden if EDIT mode");
    EXPECT_EQ(plat_test_beeps(), beeps + 1);
    EXPECT_EQ(mach_prog_select(-2), 1);
    EXPECT_EQ(programs_with_files(), 2);
    EXPECT_TRUE(tk_win(ui_win_main)->used);
  }
  // Config Load would process the configuration's programs again.
  const int beeps = plat_test_beeps();
  choose(open(UI_MENU_CONFIG), UI_CMD_CNF_LOAD);
  EXPECT_STREQ(tk_item_by_id(ui_win_status, 0)->value, "Forbidden if EDIT mode");
  EXPECT_EQ(plat_test_beeps(), beeps + 1);
  // Edit again leaves EDIT mode.
  choose(open(UI_MENU_FILE), UI_CMD_EDIT);
  EXPECT_FALSE(tk_win(ui_win_list)->flags & TK_WIN_LIST_TEXT2);
}

TEST_F(UiMenu, PositionEntriesAreTheListsKeys) {
  process("demo.apt");
  ui_goto(0, 0, 0, 0);
  choose(open(UI_MENU_POSITION), 404);  // End
  const int end = ui_list_position().link;
  choose(open(UI_MENU_POSITION), 403);  // Start
  const int start = ui_list_position().link;
  EXPECT_GT(end, start);
  choose(open(UI_MENU_POSITION), 401);  // Next
  EXPECT_GT(ui_list_position().link, start);
  EXPECT_EQ(popup_holder(), -1);
}

TEST_F(UiMenu, ConfigLoadRunsTheChosenConfiguration) {
  simul_set_field(simul_get(-1)->CONFIG, (root + "config").c_str());
  // The prompt starts in the record's configuration directory.
  char dir[CNF_PATH_SIZE];
  ASSERT_EQ(cnf_path(dir), 1);
  EXPECT_EQ(std::string(dir), root + "config\\");
  plat_test_step("Config", [] {
    click_file("demo.cnf");
    click_row_button(tk_win(file_sel_list)->parent, 0);
  });
  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(root);
  choose(open(UI_MENU_CONFIG), UI_CMD_CNF_LOAD);
  std::filesystem::current_path(old);
  EXPECT_EQ(plat_test_steps_left(), 0);
  EXPECT_GE(programs_with_files(), 1);
}

// The image on screen of a world direction under the current view.
std::array<float, 3> image(const float d[3]) {
  const float* r = ecran_courant()->rot;
  return {r[0] * d[0] + r[1] * d[1] + r[2] * d[2], r[3] * d[0] + r[4] * d[1] + r[5] * d[2],
          r[6] * d[0] + r[7] * d[1] + r[8] * d[2]};
}

TEST_F(UiMenu, TheDialogsTurnAndPanTheViewAndTheMachiningZoomsScaleIt) {
  ecran_mode(0);
  choose(open(UI_MENU_VIEW), UI_CMD_ROTATION);
  const int rot = ui_view_rotation_dialog();
  ASSERT_GE(rot, 0);
  const float x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
  const auto x0 = image(x), y0 = image(y);
  for (int k = 0; k < 3; k++) choose(rot, 209);  // +X, 10 degrees each
  // About world X: X's image stays, Y's turns by 30 degrees.
  const auto x1 = image(x), y1 = image(y);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(x1[i], x0[i], 1e-4);
  EXPECT_NEAR(y0[0] * y1[0] + y0[1] * y1[1] + y0[2] * y1[2], std::cos(30.0 * M_PI / 180.0), 1e-4);
  for (int k = 0; k < 3; k++) choose(rot, 210);  // -X back
  const auto y2 = image(y);
  for (int i = 0; i < 3; i++) EXPECT_NEAR(y2[i], y0[i], 1e-4);
  EXPECT_EQ(ui_view_rotation_dialog(), rot);

  choose(open(UI_MENU_VIEW), UI_CMD_TRANSLATION);
  const int tr = ui_view_translation_dialog();
  const float ox = ecran_courant()->off_x, oy = ecran_courant()->off_y;
  choose(tr, 216);  // +X
  EXPECT_FLOAT_EQ(std::fabs(ecran_courant()->off_x - ox), 20.0f);
  choose(tr, 217);  // -X
  EXPECT_FLOAT_EQ(ecran_courant()->off_x, ox);
  choose(tr, 218);  // +Y
  EXPECT_FLOAT_EQ(std::fabs(ecran_courant()->off_y - oy), 20.0f);

  ecran_mode(2);
  const float scale = ecran_courant()->scale;
  choose(open(UI_MENU_VIEW), UI_CMD_ZOOM2);
  EXPECT_NEAR(ecran_courant()->scale, 2 * scale, 1e-3 * scale);
  choose(open(UI_MENU_VIEW), UI_CMD_ZOOM3);
  EXPECT_NEAR(ecran_courant()->scale, 6 * scale, 1e-3 * scale);
  choose(open(UI_MENU_VIEW), UI_CMD_ZOOM_THIRD);
  choose(open(UI_MENU_VIEW), UI_CMD_ZOOM_HALF);
  EXPECT_NEAR(ecran_courant()->scale, scale, 1e-3 * scale);
}

}  // namespace
