// The tool definition window on the headless backend: a session that edits
// the machine's library and saves it, the fields each type shows, records
// numbered 0, the read-only window of a channel, the compensation modes,
// the profile drawing and the layout of the panes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>

#include "base/gr_color.h"
#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/simul.h"
#include "base/tfile.h"
#include "base/ui_colours.h"
#include "geometry/outil_colour.h"
#include "geometry/outil_lib.h"
#include "kernel/machine/mach.h"
#include "kernel/motion/outil_kernel.h"
#include "tests/support/plat_test.h"
#include "tests/support/tk_test.h"
#include "tests/support/tmpdir.h"
#include "toolkit/file_browse.h"
#include "toolkit/platform/plat_menu.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/tk_list.h"
#include "ui/tooldlg.h"
#include "ui/ui_layout.h"
#include "tests/ui/ui_case_reset.h"

namespace {

// KORVEL_FIXTURES must be a string literal or convertible to a std::string. The two slashes supply
// the separators, so name is given relative to the ui directory.
std::string fixture(const char* name) { return std::string(KORVEL_FIXTURES) + "/ui/" + name; }

// Clicks through the item's own button control, so the click takes the window's normal mouse path
// instead of calling tooldlg_cb directly. The item must exist and have a button, because it is
// dereferenced unchecked.
void click(const ITEM* it) { plat_test_click_screen(plat_win_rect_screen(it->button_ctl)); }

// Null when the pane has no item of that id, which the read-only window relies on to show that
// item 502 is absent.
ITEM* field(int id) { return tk_item_by_id(tooldlg_panes.fields, id); }

// A field typed into and entered.
void enter(int id, const char* text) {
  // A missing field ends only this helper, not the caller, because ASSERT returns from the
  // function it stands in. The failure is still recorded.
  ITEM* it = field(id);
  ASSERT_NE(it, nullptr) << id;
  win_item_set_text(it, text);
  // Setting the text alone does not tell the dialog anything. This call plays the part of the
  // entry being validated and makes the dialog read its fields.
  tooldlg_cb(tooldlg_panes.fields, it, 0, 0);
}

// A click on the list pane's line that shows tool number.
void click_tool_line(int number) {
  // The line counts from 1 and 0 means not found, hence the check for more than 0.
  int line = tooldlg_list_line(number);
  ASSERT_GT(line, 0) << number;
  WINDOW* l = tk_win(tooldlg_panes.list);
  int left, top, y0;
  int lh = tk_list_metrics(l, &left, &top, &y0);
  plat_test_click(l->hwnd, left + 4, top + (line - l->first) * lh + lh / 2);
}

// The ids of the field pane's items shown now.
std::vector<int> shown_ids() {
  // The ids come out in the order the pane holds its items, and the type test compares that order
  // too. A closed window gives an empty list.
  std::vector<int> out;
  WINDOW* w = tk_win(tooldlg_panes.fields);
  for (int i = 0; w && i < w->nitems; i++)
    if (w->items[i].visible && w->items[i].id >= 500) out.push_back(w->items[i].id);
  return out;
}

// Gives the tests one simulation, one machine with a library of three tools, and a temporary
// working directory. The definition window is modal: a test first queues its steps with
// plat_test_step, then opens the window, and the call returns once a step has closed it.
class ToolDlg : public TkTest {
 protected:
  TestTmpDir tmp;
  // Owned by the machine list and freed by mach_cn_free_all in TearDown, so it must not be used
  // after that.
  CN* m = nullptr;
  void SetUp() override {
    TkTest::SetUp();
    msg_language = 2;
    msg_hook_status([](const char*) {});
    // Known starting modes: the compensation cases compare the ticks with these values and change
    // them in turn.
    outil_mode_rayon = 1;
    outil_mode_longueur = 2;
    simul_clear_all();
    // Relative names, so that the window's picture names the same library
    // in every run.
    ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
    // The old directory has to be read before this change, as TearDown goes back to it. From here
    // on, relative names such as "outils" and "short" resolve inside the temporary directory.
    ASSERT_EQ(chdir(tmp.path.c_str()), 0);
    saved_colours_ = ui_colours;
    ui_colours.background = tk_color_by_name("black");
    // Orange differs from the two tool colours added below, so the drawing test can tell holder
    // pixels from tool pixels.
    ui_colours.tool = tk_color_by_name("orange");
    SIMUL* s = simul_add("Essai");
    ASSERT_TRUE(simul_set_field(s->OUTIL, "outils"));
    simul_set_current(0);
    std::snprintf(outil_liste_fichier, sizeof outil_liste_fichier, "%s", (tmp / "listing").c_str());
    // Emptied first so that yellow is index 0 and cyan index 1 whatever an earlier test left
    // behind.
    outil_couleur_vider();
    outil_couleur_ajouter(static_cast<uint32_t>(tk_color_by_name("yellow")));
    outil_couleur_ajouter(static_cast<uint32_t>(tk_color_by_name("cyan")));
    mach_cn_free_all();
    m = mach_cn_append(nullptr);
    mach_cn_cur = 0;
    std::filesystem::create_directories(tmp / "outils");
    // A holder outline 16 wide and 40 high, one point per line; the session test picks it in the
    // file chooser.
    test_write_file(tmp / "outils/h32.po", "0 0\n16 0\n16 40\n0 40\n");
    test_write_file(tmp / "outils/tools3.lib", test_read_file(fixture("tools3.lib")));
    // The name has a backslash although the file was written under a forward slash, so the count
    // of 3 checked below also shows that the reader resolves it.
    std::snprintf(m->tools.lib_path, sizeof m->tools.lib_path, "%s", "outils\\tools3.lib");
    m->tools.hol_path[0] = '\0';
    outil_lib_lire(&m->tools);
    ASSERT_EQ(outil_lib_count(&m->tools), 3);
    main_ = win_create_form(0, 0, 0, 800, 700);
    tk_win_set_main(main_);
    win_show(main_);
    tk_test_pump(main_);
  }
  void TearDown() override {
    // A test that failed inside the window leaves it open.
    if (tooldlg_panes.form >= 0) win_destroy(tooldlg_panes.form);
    // The window goes first and the machines after it, because the window works on a library held
    // inside the machine.
    tooldlg_panes = TOOLDLG_PANES{};
    outil_lib_dialogue_poser(nullptr);
    mach_cn_free_all();
    simul_clear_all();
    ui_case_reset();
    msg_hook_status(nullptr);
    msg_language = 1;
    ui_colours = saved_colours_;
    // A plain failure and not an ASSERT, which would return here and skip the base class's
    // TearDown.
    if (chdir(cwd_) != 0) ADD_FAILURE() << "cannot go back to " << cwd_;
    TkTest::TearDown();
  }
  char cwd_[4096] = "";
  UI_COLOURS saved_colours_{};
  // Tool menu, Definition: a popup entry of id 501.
  void open_definition() {
    // The dialog is entered as the menu would enter it, through a popup item handed to the
    // callback. The steps must be queued before this, since control comes back only when the
    // window has closed.
    int holder = win_create_child(main_, 0, 0, 1, 1, TK_WIN_POPUP);
    int i = tk_add_item(holder, "Definition", nullptr, 0, 501, 0);
    tooldlg_cb(holder, tk_item_at(holder, i), 0, 0);
  }
  int main_ = -1;
};

TEST_F(ToolDlg, ASessionAddsABallEndMillWithAHolderChangesADimensionAndSaves) {
  OUTILIB* lib = &m->tools;
  // The window, then tool 2 picked in the list and its diameter changed.
  plat_test_step(msg_text(11, 25), [lib] {
    EXPECT_EQ(field(503)->value, std::string("1"));
    click_tool_line(2);
  });
  // The effect of a click is checked in the step after it, once the window has had the chance to
  // handle the event.
  plat_test_step(msg_text(11, 25), [lib] {
    // selected is an index from 0, so tool number 2 is index 1.
    EXPECT_EQ(lib->selected, 1);
    EXPECT_STREQ(field(506)->value, "T3C50");
    EXPECT_TRUE(golden_image(plat_win_frame(tk_win(tooldlg_panes.form)->hwnd), "ui", "golden-", "tool_window"));
    enter(508, "52.12345");
    EXPECT_STREQ(field(508)->value, "52.123");
    // Read back from the fields again, the value keeps three decimals.
    enter(510, "12");
    EXPECT_FLOAT_EQ(lib->tools[1].d, 52.123f);
    EXPECT_FLOAT_EQ(lib->tools[1].h, 12.0f);
    EXPECT_NE(test_read_file(outil_liste_fichier).find("Outil     2 Ref T3C50"), std::string::npos);
    // A new number: a new record with the other values typed, while the
    // fields keep showing tool 2.
    win_item_set_text(field(506), "BALL8");
    win_item_set_choice(field(507), 1);
    // These texts and choices are set without a callback, so the record of tool 2 stays as it is
    // until the number is entered below.
    for (auto [id, v] : std::vector<std::pair<int, const char*>>{
             {508, "8"}, {509, "4"}, {510, "16"}, {511, "60"}, {547, "60"}, {546, "4"}})
      win_item_set_text(field(id), v);
    win_item_set_choice(field(525), 2);
    // This is the entry that makes the dialog read the fields. Number 4 is not in the library, so
    // the values go to a fourth record and the selection stays on tool 2.
    enter(503, "4");
    ASSERT_EQ(outil_lib_count(lib), 4);
    EXPECT_EQ(lib->selected, 1);
    EXPECT_STREQ(field(503)->value, "2");
    // The reference is good only while no record is added or removed, as either may move the
    // elements.
    const OUTIL& ball = lib->tools[3];
    EXPECT_EQ(ball.number, 4);
    EXPECT_EQ(ball.type, 1);
    // The colour list counts from 1 and the record from 0: choice 2 is stored as colour 1.
    EXPECT_EQ(ball.colour, 1);
    EXPECT_FLOAT_EQ(ball.r, 4.0f);
    EXPECT_GT(tooldlg_list_line(4), 0);
    click_tool_line(4);
  });
  // Tool 4 shown: its holder chosen in the tools directory.
  plat_test_step(msg_text(11, 25), [lib] {
    EXPECT_EQ(lib->selected, 3);
    tooldlg_cb(tooldlg_panes.fields, field(528), 0, 0);
  });
  plat_test_step(msg_text(11, 32), [] {
    WINDOW* l = tk_win(file_sel_list);
    int line = -1;
    for (int i = 0; i < l->tfile->line_count; i++)
      if (file_list_name(file_sel_list, i) == "h32.po") line = i;
    ASSERT_GE(line, 0);
    int left, top, y0;
    int lh = tk_list_metrics(l, &left, &top, &y0);
    // Here i counts from 0 while first counts from 1, hence the + 1 that click_tool_line does
    // without. With i = 2 and first = 1 the click falls in the third row.
    plat_test_click(l->hwnd, left + 4, top + (line - l->first + 1) * lh + lh / 2);
    WINDOW* f = tk_win(l->parent);
    for (int i = 0; i < f->nitems; i++)
      if (f->items[i].flags & TK_ITEM_BUTTON_ROW) {
        // The first item of the button row accepts the picked file; returning at once keeps the
        // other buttons from being clicked as well.
        click(&f->items[i]);
        return;
      }
  });
  plat_test_step(msg_text(11, 25), [lib] {
    EXPECT_STREQ(lib->tools[3].holder_name, "h32.po");
    EXPECT_STREQ(field(528)->value, "h32.po");
    EXPECT_GT(lib->tools[3].holder_profile_n, 0) << "the holder outline is drawn";
    click(tk_item_by_id(tooldlg_panes.buttons, 505));
  });
  plat_test_step(msg_text(11, 25), [] { click(tk_item_by_id(tooldlg_panes.form, 549)); });
  open_definition();
  EXPECT_EQ(plat_test_steps_left(), 0);
  EXPECT_EQ(tooldlg_panes.form, -1);
  // A comparison of the whole file covers the session at once: the changed tool 2, the added tool
  // 4 with its holder, and the records that had to stay untouched.
  EXPECT_EQ(test_read_file(tmp / "outils/tools3.lib"), test_read_file(fixture("tools_saved.lib")));
}

// Runs through the types twice, by the list and by the popup, and collects what was seen inside
// the step. The comparison is made after the window has closed.
TEST_F(ToolDlg, EachTypeShowsItsFieldsAndLathe2WritesWidthBackAsTheDiameter) {
  struct Case {
    int type_id;
    int place;
    int type;
    std::vector<int> shown;
  };
  const std::vector<int> common = {503, 506, 525, 528, 507};
  // The type's own fields stand between the common ones and item 502, which comes last in the
  // pane.
  auto with = [&common](std::vector<int> v) {
    std::vector<int> out = common;
    out.insert(out.end(), v.begin(), v.end());
    out.push_back(502);
    return out;
  };
  // Static so that the step can use it without a capture. It outlives the test, so it is filled
  // again at the start of a run, as seen and types are cleared.
  static std::vector<Case> cases;
  cases = {
      {513, 1, 1, with({508, 510, 511, 509, 547, 546})},
      {541, 5, 5, with({508, 510, 511, 509, 544, 543, 529, 545, 547, 546})},
      {538, 4, 4, with({508, 510, 511, 509, 512, 539, 529, 547, 546})},
      {536, 8, 51, with({508, 531, 532, 533, 546})},
      {537, 9, 52, with({535, 531, 532, 509, 512, 534, 533, 546})},
  };
  static std::vector<std::vector<int>> seen;
  static std::vector<int> types;
  seen.clear(), types.clear();
  plat_test_step(msg_text(11, 25), [this] {
    // The type list's entries, then the type popup's.
    for (const Case& c : cases) {
      win_item_set_choice(field(507), c.place);
      tooldlg_cb(tooldlg_panes.fields, field(507), 0, 0);
      seen.push_back(shown_ids());
      types.push_back(m->tools.tools[0].type);
    }
    // The first pass ends on type 52 and this one starts with type 1, so the popup has a real
    // change to make from its first entry on.
    for (const Case& c : cases) {
      // The callback is given a bare item with just the id filled in, which is enough for a popup
      // entry.
      ITEM entry{};
      entry.id = c.type_id;
      tooldlg_cb(tooldlg_panes.fields, &entry, 0, 0);
      seen.push_back(shown_ids());
      types.push_back(m->tools.tools[0].type);
      EXPECT_EQ(field(507)->choice, c.place);
    }
    // Lathe2: Width stands where Diameter stands, and is read back as d.
    EXPECT_EQ(field(535)->x, field(508)->x);
    EXPECT_EQ(field(535)->y, field(508)->y);
    enter(535, "12.5");
    EXPECT_FLOAT_EQ(m->tools.tools[0].d, 12.5f);
    // Field 508 is hidden for this type, yet it follows the value entered as the width.
    EXPECT_STREQ(field(508)->value, "12.500");
    click(tk_item_by_id(tooldlg_panes.form, 549));
  });
  open_definition();
  ASSERT_EQ(seen.size(), 2 * cases.size());
  for (size_t k = 0; k < seen.size(); k++) {
    // Both passes share one vector, so the remainder finds the case again: with five cases, k = 7
    // is the popup's third, type 4.
    const Case& c = cases[k % cases.size()];
    EXPECT_EQ(seen[k], c.shown) << c.type;
    EXPECT_EQ(types[k], c.type);
  }
}

TEST_F(ToolDlg, NumberZeroAppendsARecordEachTimeThatSelectionAndListingSkip) {
  OUTILIB* lib = &m->tools;
  plat_test_step(msg_text(11, 25), [lib] {
    // Number 0 does not look up an existing record: two entries take the library from 3 records to
    // 5, at indexes 3 and 4.
    enter(503, "0");
    enter(503, "0");
    EXPECT_EQ(outil_lib_count(lib), 5);
    EXPECT_EQ(lib->tools[3].number, 0);
    EXPECT_EQ(lib->tools[4].number, 0);
    std::vector<std::string> lines = test_lines(test_read_file(outil_liste_fichier));
    EXPECT_EQ(lines.size(), 3u) << "the listing skips them";
    // The selection passes over records numbered 0.
    lib->selected = 3;
    tooldlg_fill(lib);
    EXPECT_EQ(lib->selected, 4) << "the last record when only zeros follow";
    lib->selected = 0;
    tooldlg_fill(lib);
    // Item 502 removes the selected record, index 0. The next step therefore finds 4 records, with
    // tool 2 now first.
    click(field(502));
  });
  plat_test_step(msg_text(11, 25), [lib] {
    EXPECT_EQ(outil_lib_count(lib), 4);
    EXPECT_EQ(lib->tools[0].number, 2);
    EXPECT_EQ(lib->selected, 0);
    // A text that is no number reads nothing.
    enter(503, "x");
    EXPECT_EQ(outil_lib_count(lib), 4);
    // Lines too short for a number column are passed over, clicked or
    // searched.
    test_write_file("short", "ab\n\n Outi\n");
    WINDOW* l = tk_win(tooldlg_panes.list);
    tfile_ouvrir(l->tfile, "short");
    // The library does hold records numbered 0, but these short lines must not be read as number
    // 0, so the answer is 0 for not found.
    EXPECT_EQ(tooldlg_list_line(0), 0);
    int left, top, y0;
    int lh = tk_list_metrics(l, &left, &top, &y0);
    plat_test_click(l->hwnd, left + 4, top + lh / 2);
    // A marker for the check after the window has closed: a line that selected a tool would
    // replace it.
    lib->selected = 1;
    click(tk_item_by_id(tooldlg_panes.form, 549));
  });
  open_definition();
  EXPECT_EQ(plat_test_steps_left(), 0);
  EXPECT_EQ(lib->selected, 1) << "the short line selected nothing";
}

// The window is opened on a program's own library, with a single tool numbered 7, and every way of
// changing it is tried: a typed number, the Delete key and the closing button.
TEST_F(ToolDlg, AChannelsWindowIsReadOnlyAndItsEndReadsNothing) {
  mach_prog_select(0);
  PROG* p = m->progs[0].get();
  p->state = 1;
  outil_copier(&m->tools.tools[0], &p->tools.tools.emplace_back());
  p->tools.tools[0].number = 7;
  p->tools.mode = 1;
  static std::vector<int> disabled;
  // Starts as true, so a step that did not run cannot satisfy the check that it is false.
  static bool suppress = true;
  plat_test_step(msg_text(11, 25), [p] {
    disabled.clear();
    for (int id : {503, 506, 508, 546}) disabled.push_back((field(id)->flags & TK_ITEM_DISABLED) ? 1 : 0);
    suppress = field(502) != nullptr;
    win_item_set_text(field(503), "9");
    // Calling the callback directly bypasses the disabled state of the field, so the callback
    // itself has to refuse the 9.
    tooldlg_cb(tooldlg_panes.fields, field(503), 0, 0);
    // The Delete key: nothing to suppress in a read-only window.
    ITEM del{};
    del.id = 502;
    tooldlg_cb(tooldlg_panes.fields, &del, 0, 0);
    EXPECT_EQ(outil_lib_count(&p->tools), 1);
    // This window has no item 549; it is closed by item 524 instead.
    EXPECT_EQ(tk_item_by_id(tooldlg_panes.form, 549), nullptr);
    click(tk_item_by_id(tooldlg_panes.form, 524));
  });
  int holder = win_create_child(main_, 0, 0, 1, 1, TK_WIN_POPUP);
  int i = tk_add_item(holder, "program", nullptr, 0, 527, 0);
  // The row of the item tells the callback which program's library to open, here program 0.
  tk_item_row(holder, i, 0);
  tooldlg_cb(holder, tk_item_at(holder, i), 0, 0);
  EXPECT_EQ(plat_test_steps_left(), 0);
  EXPECT_EQ(disabled, (std::vector<int>{1, 1, 1, 1}));
  EXPECT_FALSE(suppress);
  ASSERT_EQ(outil_lib_count(&p->tools), 1);
  EXPECT_EQ(p->tools.tools[0].number, 7) << "END of a read-only window reads nothing";
  // A channel without a library opens nothing.
  i = tk_add_item(holder = win_create_child(main_, 0, 0, 1, 1, TK_WIN_POPUP), "none", nullptr, 0, 527, 0);
  tk_item_row(holder, i, 5);
  // No step is queued for this call, since no window is expected to open.
  tooldlg_cb(holder, tk_item_at(holder, i), 0, 0);
  EXPECT_EQ(tooldlg_panes.form, -1);
}

TEST_F(ToolDlg, TheCompensationPopupsTickTheModeInForceAndSetTheChosenOne) {
  struct Case {
    int menu;
    std::vector<int> ids;
    int* mode;
    int pick;
    int want;
  };
  // The order matters, as a case starts from the mode the one before it left. Radius goes 1, 2, 1
  // and length 2, 3, 1, so each pick is a real change and the update count can be expected to
  // rise.
  const Case cases[] = {
      {515, {517, 516}, &outil_mode_rayon, 516, 2},
      {515, {517, 516}, &outil_mode_rayon, 517, 1},
      {518, {520, 519, 521}, &outil_mode_longueur, 521, 3},
      {518, {520, 519, 521}, &outil_mode_longueur, 520, 1},
  };
  // A program in use: the machine counts its updates.
  mach_prog_select(0);
  m->progs[0]->state = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pick);
    int top = win_create_child(main_, 0, 0, 1, 1, TK_WIN_POPUP);
    int i = tk_add_item(top, "modes", nullptr, 0, c.menu, TK_ITEM_SUBMENU);
    // The callback is given an entry that already has its menu, as a real submenu entry would.
    tk_item_at(top, i)->hmenu = plat_menu_create(false);
    tooldlg_cb(top, tk_item_at(top, i), 0, 0);
    // The callback does not return the popup it builds, so it is found as the window in use whose
    // parent is top.
    int sub = -1;
    for (int k = 0; k < tk_win_count(); k++)
      if (tk_win(k)->used && tk_win(k)->parent == top) sub = k;
    ASSERT_GE(sub, 0);
    WINDOW* h = tk_win(sub);
    ASSERT_EQ(h->nitems, static_cast<int>(c.ids.size()));
    ITEM* chosen = nullptr;
    for (int k = 0; k < h->nitems; k++) {
      EXPECT_EQ(h->items[k].id, c.ids[static_cast<size_t>(k)]);
      // The entries stand for modes 1, 2 (and 3) in that order.
      EXPECT_EQ(h->items[k].state, *c.mode == k + 1 ? 1 : 0) << h->items[k].id;
      if (h->items[k].id == c.pick) chosen = &h->items[k];
    }
    int before = mach_update_count(0);
    tooldlg_cb(sub, chosen, 0, 0);
    EXPECT_EQ(*c.mode, c.want);
    // Choosing closes both popups, so h and chosen must not be used past the callback.
    EXPECT_FALSE(tk_win(top)->used) << "the popups are closed";
    EXPECT_EQ(mach_update_count(0), before + 1);
  }
}

TEST_F(ToolDlg, TheBallEndMillIsDrawnSymmetricCuttingInToolColourShankInHolderColour) {
  OUTILIB* lib = &m->tools;
  OUTIL& t = lib->tools[0];
  t.r = 5.0f;  // a ball end of the mill's radius
  // asymmetric starts at -1 and the pixel counts at 0, values that fail the final checks if the
  // step did not run.
  static int tool_px = 0, holder_px = 0, asymmetric = -1;
  plat_test_step(msg_text(11, 25), [lib] {
    const PlatSurface* s = plat_win_surface(tk_win(tooldlg_panes.drawing)->hwnd);
    ASSERT_NE(s, nullptr);
    // The mask drops the top byte, so that only red, green and blue are compared with the pixels
    // of the surface.
    uint32_t tool = gr_ramp_rgb(static_cast<int>(outil_couleur(lib, 0)), 0) & 0xFFFFFF;
    uint32_t holder = gr_ramp_rgb(ui_colours.tool, 0) & 0xFFFFFF;
    ASSERT_NE(tool, holder);
    WINDOW* d = tk_win(tooldlg_panes.drawing);
    // The axis stands in the middle of the pane: column w/2 mirrors onto
    // itself, x onto w - x (a pixel of the 2-pixel line either side).
    asymmetric = 0;
    ASSERT_LE(s->w, d->w);
    ASSERT_LE(s->h, d->h);
    for (int y = 0; y < s->h; y++)
      for (int x = 0; x < s->w; x++) {
        // Rows are stride pixels apart, which need not equal the visible width.
        uint32_t c = s->px[y * s->stride + x] & 0xFFFFFF;
        if (c == tool) tool_px++;
        if (c == holder) holder_px++;
        if (c != tool) continue;
        bool mirrored = false;
        for (int dx = -2; dx <= 2 && !mirrored; dx++) {
          // With a pane 300 wide, x = 100 mirrors onto 200 and columns 198 to 202 are searched. A
          // mirror column outside the surface counts as no match.
          int mx = d->w - x + dx;
          if (mx >= 0 && mx < s->w) mirrored = (s->px[y * s->stride + mx] & 0xFFFFFF) == tool;
        }
        asymmetric += !mirrored;
      }
    click(tk_item_by_id(tooldlg_panes.form, 549));
  });
  open_definition();
  // An empty drawing would be symmetric too, so a minimum of pixels in both colours is asked for.
  EXPECT_GT(tool_px, 50);
  EXPECT_GT(holder_px, 50);
  EXPECT_EQ(asymmetric, 0);
}

TEST_F(ToolDlg, SaveUnderWritesTheChosenLibraryAndRefusesANameTooLongForIt) {
  OUTILIB* lib = &m->tools;
  // A chooser that starts in dir and answers the file name there.
  auto answer = [](const std::string& name) {
    // Must be called before the callback that opens the chooser, as that callback returns only
    // after the choice. The name is captured by copy because the step runs after answer has
    // returned.
    plat_test_step(msg_text(11, 26), [name] {
      WINDOW* l = tk_win(file_sel_list);
      int line = -1;
      for (int i = 0; i < l->tfile->line_count; i++)
        if (file_list_name(file_sel_list, i) == name) line = i;
      ASSERT_GE(line, 0) << name;
      int left, top, y0;
      int lh = tk_list_metrics(l, &left, &top, &y0);
      plat_test_click(l->hwnd, left + 4, top + (line - l->first + 1) * lh + lh / 2);
      WINDOW* f = tk_win(l->parent);
      for (int i = 0; i < f->nitems; i++)
        if (f->items[i].flags & TK_ITEM_BUTTON_ROW) {
          click(&f->items[i]);
          return;
        }
    });
  };
  // Deep enough that the chosen name passes the library's 255 characters.
  const std::string deep = std::string(120, 'd') + "/" + std::string(120, 'e') + "/";
  std::filesystem::create_directories(tmp / deep);
  // The directory part is 2 * 121 = 242 characters and fits in lib_path. With 40 letters and
  // ".lib" the name reaches 286, over the limit of 255.
  test_write_file(tmp / (deep + std::string(40, 'f') + ".lib"), "");
  test_write_file(tmp / "outils/copy.lib", "");
  static std::string path_after_refusal;
  plat_test_step(msg_text(11, 25), [lib, answer, deep] {
    answer("copy.lib");
    tooldlg_cb(tooldlg_panes.buttons, tk_item_by_id(tooldlg_panes.buttons, 548), 0, 0);
    EXPECT_STREQ(lib->lib_path, "outils/copy.lib");
    // Puts only the directory in the library's name, which is where the next chooser starts.
    std::snprintf(lib->lib_path, sizeof lib->lib_path, "%s", deep.c_str());
    answer(std::string(40, 'f') + ".lib");
    tooldlg_cb(tooldlg_panes.buttons, tk_item_by_id(tooldlg_panes.buttons, 548), 0, 0);
    // Copied before the window closes, to show that the refusal left the name exactly as set
    // above.
    path_after_refusal = lib->lib_path;
    click(tk_item_by_id(tooldlg_panes.form, 549));
  });
  static std::vector<std::string> shown;
  shown.clear();
  // Replaces the silent hook of SetUp; shown is static so that the hook can fill it without a
  // capture.
  msg_hook_status([](const char* t) { shown.push_back(t ? t : ""); });
  open_definition();
  EXPECT_EQ(plat_test_steps_left(), 0);
  // Saving an unedited library under another name must reproduce the original file byte for byte.
  EXPECT_EQ(test_read_file(tmp / "outils/copy.lib"), test_read_file(fixture("tools3.lib")));
  EXPECT_EQ(path_after_refusal, deep) << "the library keeps its name";
  bool refused = false;
  for (const std::string& t : shown) refused |= t.find("Library name too long") != std::string::npos;
  EXPECT_TRUE(refused);
}

TEST_F(ToolDlg, ThePanesFollowTheFormsSize) {
  plat_test_step(msg_text(11, 25), [] {
    const int W = 450, H = 600;
    UI_RECT f, l, b, d;
    // The layout is computed for a size passed in, not the form's real one, so the expected values
    // do not depend on the screen.
    tooldlg_layout(tooldlg_panes.form, W, H, &f, &l, &b, &d);
    ITEM* end = tk_item_by_id(tooldlg_panes.form, 549);
    // The height taken at the bottom by the END button and one pixel of spacing; the buttons pane
    // rests on top of it.
    int bh = end->h + 1;
    EXPECT_EQ(end->x, W / 2 - end->w / 2);
    EXPECT_EQ(end->y, H - bh);
    EXPECT_EQ(f.x, 1);
    EXPECT_EQ(f.y, 1);
    EXPECT_EQ(b.y + b.h, H - bh);
    EXPECT_EQ(b.w, W - 2);
    EXPECT_EQ(l.y, f.y + f.h + 1);
    EXPECT_EQ(l.w, f.w);
    // The list takes what is left between the fields and the buttons pane. If l.y is 300, bh 25
    // and b.h 30, that is 600 - 300 - 25 - 31 - 1 = 243.
    EXPECT_EQ(l.h, std::max(H - l.y - bh - (b.h + 1) - 1, 1));
    EXPECT_EQ(d.x, f.x + f.w + 1);
    // The drawing takes the width right of the fields. If f.w is 200, it starts at 202 and is 450
    // - 1 - 200 - 2 = 247 wide, leaving one pixel at the right edge.
    EXPECT_EQ(d.w, W - f.x - f.w - 2);
    EXPECT_EQ(d.h, H - 1 - bh - (b.h + 1) - 1);
    // Too small a form: every pane keeps at least a pixel.
    tooldlg_layout(tooldlg_panes.form, 10, 10, &f, &l, &b, &d);
    EXPECT_GE(l.h, 1);
    EXPECT_GE(d.w, 1);
    EXPECT_GE(d.h, 1);
    click(tk_item_by_id(tooldlg_panes.form, 549));
  });
  open_definition();
  EXPECT_EQ(plat_test_steps_left(), 0);
}

}  // namespace
