// The program list on the windowed program: the navigation keys moving the
// machine through the levels of a program with a nested file and macro
// calls, clicks and Search on the list, EDIT mode with saving under its name
// or another and a failed write, reprocessing that keeps the view, NC tapes
// chosen in the selector becoming channels, and the file-field chooser.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/ecran_options.h"
#include "display/ecran_mouse.h"
#include "display/ecran_pick.h"
#include "base/main_settings.h"
#include "base/msg.h"
#include "base/simul.h"
#include "base/tfile.h"
#include "kernel/record/trajet.h"
#include "tests/ui/ui_env.h"
#include "toolkit/file_browse.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_list.h"
#include "toolkit/tk_proc.h"
#include "ui/ui_message.h"
#include "ui/ui_proglist.h"
#include "view/ecran_view.h"

namespace fs = std::filesystem;

namespace {

enum : int { VK_PRIOR = 33, VK_END = 35, VK_HOME = 36, VK_UP = 38, VK_DOWN = 40, VK_INSERT = 45, VK_DELETE = 46 };

std::vector<std::string> g_status;
void on_status(const char* text) { g_status.push_back(text ? text : ""); }

class UiProglist : public UiEnv {
 protected:
  void SetUp() override {
    UiEnv::SetUp();
    g_status.clear();
    ui_message_set_status_bar(on_status);
  }
  // The status callback and the two options are globals that outlive the fixture. They are reset
  // here rather than in the tests, so that a body cut short by a failed ASSERT does not pass macro
  // stepping on to the next test.
  void TearDown() override {
    ui_message_set_status_bar(nullptr);
    opt_macro_step = 0;
    ecran_opt_dynamique = 0;
    UiEnv::TearDown();
  }
  static WINDOW* list() { return tk_win(ui_win_list); }
  // Goes through whatever key_cb the list holds at that moment, so the same helper reaches
  // ui_list_key normally and tk_list_key_cb in EDIT mode. With is_char set, vk is a character
  // code: 40 is then '(' and not the Down key.
  static void key(int vk, int is_char = 0) { list()->key_cb(ui_win_list, vk, is_char); }
  static std::string list_file() {
    TFILE* t = list()->tfile;
    return t && t->name ? fs::path(std::string(t->name)).filename().string() : "";
  }
  // The name's last component whatever its separators.
  static std::string base(const char* name) {
    std::string s = name ? name : "";
    // Both separators are searched because names may mix them: "apt\sub.apt" and "apt/sub.apt"
    // both give "sub.apt". A name without either comes back whole.
    size_t k = s.find_last_of("/\\");
    return k == std::string::npos ? s : s.substr(k + 1);
  }
  static std::string list_base() { return list()->tfile ? base(list()->tfile->name) : ""; }
  // The form taking keys (a dialog the program opened).
  static int active_form() {
    // Finds the toolkit index of the active platform window by comparing handles. The result is -1
    // when no window in use matches, so callers check it before they index items with it.
    PlatWin a = plat_active();
    for (int i = 0; i < tk_win_count(); i++)
      if (tk_win(i)->used && tk_win(i)->hwnd == a) return i;
    return -1;
  }
};

TEST_F(UiProglist, NavigationKeysMoveThroughLevelsAndBeepWhereThereIsNoStatement) {
  run("nav", [] {
    ASSERT_GE(ui_win_list, 0);
    mach_prog_select(0);
    TRAJET* t = mach_trajet_of_prog(0);
    ASSERT_NE(t, nullptr);
    // One key press and the position expected after it. A true beep means the key is refused, so
    // level, file and line then repeat those of the row before.
    struct Step {
      int key;
      bool beep;
      int is_char;
      int level;
      const char* file;
      int line;
    };
    const Step steps[] = {
        {VK_HOME, false, 0, 0, "nav.apt", 1},   // PARTNO
        {VK_UP, true, 0, 0, "nav.apt", 1},      // nothing before the first statement
        {VK_DOWN, false, 0, 0, "nav.apt", 2},   // RAPID
        {VK_INSERT, true, 0, 0, "nav.apt", 2},  // not a call
        {VK_DOWN, false, 0, 0, "nav.apt", 3},   // GOTO: a macro call
        {VK_INSERT, true, 0, 0, "nav.apt", 3},  // macros are not stepped into
        {VK_DOWN, false, 0, 0, "nav.apt", 4},   // APTSRC
        {VK_INSERT, false, 0, 1, "sub.apt", 1},
        {VK_DOWN, false, 0, 1, "sub.apt", 2},
        {VK_DOWN, false, 0, 1, "sub.apt", 3},
        {VK_DOWN, true, 0, 1, "sub.apt", 3},    // the last statement of the level
        {VK_DELETE, false, 0, 0, "nav.apt", 4},
        {VK_DELETE, true, 0, 0, "nav.apt", 4},  // no level above 0
        {VK_END, false, 0, 0, "nav.apt", 7},
        {VK_DOWN, true, 0, 0, "nav.apt", 7},
        {VK_UP, false, 0, 0, "nav.apt", 6},
        {VK_PRIOR, false, 0, 0, "nav.apt", 1},  // a page back stops at the first
        {VK_DOWN, false, 0, 0, "nav.apt", 2},
        {'(', false, 1, 0, "nav.apt", 2},  // the character of code 40 moves nothing
    };
    for (const Step& s : steps) {
      SCOPED_TRACE(testing::Message() << "key " << s.key << " to line " << s.line);
      // The beep counter only adds up, so it is sampled before each key and the difference is
      // compared.
      const int beeps = plat_test_beeps();
      const int before = t->current_link;
      key(s.key, s.is_char);
      EXPECT_EQ(plat_test_beeps() - beeps, s.beep ? 1 : 0);
      // A refused key must leave the link itself unchanged, which is a closer check than the list
      // line alone.
      if (s.beep) {
        EXPECT_EQ(t->current_link, before);
      }
      EXPECT_EQ(t->current_level, s.level);
      EXPECT_EQ(list_base(), s.file);
      EXPECT_EQ(list()->current, s.line);
    }
    // With macro stepping the call is entered: the GOTO macro's lines show.
    opt_macro_step = 1;
    key(VK_HOME);
    key(VK_DOWN);
    key(VK_DOWN);
    const int beeps = plat_test_beeps();
    key(VK_INSERT);
    EXPECT_EQ(plat_test_beeps(), beeps);
    EXPECT_EQ(t->current_level, 1);
    EXPECT_EQ(list_base(), "GOTO");
  });
}

TEST_F(UiProglist, TheGraphicAreaTakesTheSameKeysAndAClickOnALineGoesToItsStatement) {
  run("nav", [] {
    mach_prog_select(0);
    TRAJET* t = mach_trajet_of_prog(0);
    key(VK_HOME);
    // A real key press with the pointer over the graphic area.
    WINDOW* g = tk_win(ui_win_graphic);
    PlatRect r = plat_win_rect_screen(g->hwnd);
    plat_test_mouse_move(r.x + r.w / 2, r.y + r.h / 2);
    plat_test_key(VK_DOWN);
    tk_test_pump(ui_win_main);
    EXPECT_EQ(list()->current, 2);
    // A click on line 6 of the list: the machine goes to that statement.
    WINDOW* l = list();
    int left, top, y0;
    // Returns the height of a row and fills in the corner where the rows start.
    int lh = tk_list_metrics(l, &left, &top, &y0);
    plat_test_click(l->hwnd, left + 4, top + (6 - l->first) * lh + lh / 2);
    tk_test_pump(ui_win_main);
    EXPECT_EQ(l->current, 6);
    EXPECT_EQ(t->current_level, 0);
    // Reads current_link at each call, so the one lambda serves after the click and again after
    // the search. It compares places in the source text, which shows that the machine moved and
    // not just the highlighted line.
    auto statement_offset = [t] { return (int)t->links[(size_t)trajet_lien_niveau(0, 0, t->current_link)].source_offset; };
    EXPECT_EQ(statement_offset(), (int)l->tfile->line_offsets[5]);
    // The Search dialog's answer does the same.
    ui_search_cb(ui_win_list, 3);
    EXPECT_EQ(statement_offset(), (int)l->tfile->line_offsets[2]);
    EXPECT_EQ(l->current, 3);
  });
}

TEST_F(UiProglist, DeleteUndoingAPickStaysInTheLevelAndAListClickHandsTheStatementToAPointPick) {
  run("nav", [] {
    mach_prog_select(0);
    TRAJET* t = mach_trajet_of_prog(0);
    // Home, three Downs and Insert end inside sub.apt at level 1. Delete would normally leave that
    // level, which is what makes the check on undoing a pick meaningful.
    key(VK_HOME);
    key(VK_DOWN);
    key(VK_DOWN);
    key(VK_DOWN);
    key(VK_INSERT);
    ASSERT_EQ(t->current_level, 1);
    // Static so that the callbacks below can write to it without a capture. It is refilled with -9
    // since statics keep their values, and -9 fails the check for a link of 0 or more if no
    // callback runs.
    static int calls[2];
    calls[0] = calls[1] = -9;
    // Picking measuring pairs: Delete undoes the last pick.
    ecran_souris_mode(5, [](int, int a, int b, const float*) { calls[0] = a, calls[1] = b; }, 0);
    // A count of 2 sets the number of picked points and -1 only reads it. Delete must bring it
    // from 2 to 1 and leave the level at 1.
    ecran_pick_nb_points(2);
    key(VK_DELETE);
    EXPECT_EQ(ecran_pick_nb_points(-1), 1);
    EXPECT_EQ(t->current_level, 1);
    EXPECT_EQ(list_base(), "sub.apt");
    // Picking a recorded point: a click on a line is that pick.
    ecran_souris_mode(4, [](int, int a, int b, const float*) { calls[0] = a, calls[1] = b; }, 0);
    const int link = t->current_link;
    WINDOW* l = list();
    int left, top, y0;
    int lh = tk_list_metrics(l, &left, &top, &y0);
    ui_list_click(ui_win_list, nullptr, left + 4, top + (2 - l->first) * lh + lh / 2);
    EXPECT_EQ(l->current, 2);
    EXPECT_EQ(t->current_link, link);
    EXPECT_GE(calls[0], 0);
    EXPECT_EQ(calls[1], 0);
    EXPECT_EQ((int)t->links[(size_t)trajet_lien_niveau(0, 1, calls[0])].source_offset, (int)l->tfile->line_offsets[1]);
    // With picking off, the same Delete key goes back to leaving the level.
    ecran_souris_mode(0, nullptr, 0);
    key(VK_DELETE);
    EXPECT_EQ(t->current_level, 0);
  });
}

TEST_F(UiProglist, KeysBeepAndMoveNothingWhileALongOperationRuns) {
  run("nav", [] {
    mach_prog_select(0);
    TRAJET* t = mach_trajet_of_prog(0);
    key(VK_HOME);
    const int link = t->current_link;
    // Any call made from here until ui_mode(0) must be refused. The expectations wait until the
    // mode is reset, so a failure cannot leave the program busy.
    ui_mode(3);
    const int beeps = plat_test_beeps();
    key(VK_DOWN);
    ui_search_cb(ui_win_list, 5);
    ui_mode(0);
    // One beep for the Down key and one for the Search answer.
    EXPECT_EQ(plat_test_beeps() - beeps, 2);
    EXPECT_EQ(t->current_link, link);
  });
}

TEST_F(UiProglist, EditModeRefusesFileCommandsAndTheLevelKeysAndDiscardingReloadsTheText) {
  run("nav", [this] {
    mach_prog_select(0);
    key(VK_HOME);
    // Outside EDIT mode 0 changes nothing and returns 0, and an unknown value such as 7 returns
    // -1. Once EDIT is on, 0 is refused and returns 1, so discarding the text takes -2.
    EXPECT_EQ(ui_edit_mode(0), 0);
    EXPECT_EQ(ui_edit_mode(7), -1);
    ASSERT_EQ(ui_edit_mode(1), 1);
    WINDOW* l = list();
    // Masking all three flags lets one comparison show that text and caret are on and that arrows
    // are off.
    EXPECT_EQ(l->flags & (TK_WIN_LIST_TEXT2 | TK_WIN_LIST_CARET | TK_WIN_LIST_ARROWS),
              uint32_t{TK_WIN_LIST_TEXT2 | TK_WIN_LIST_CARET});
    // EDIT mode swaps both callbacks of the list. The level keys below are therefore sent straight
    // to ui_list_key in the name of the graphic area, where they would still arrive.
    EXPECT_EQ(l->key_cb, tk_list_key_cb);
    EXPECT_EQ(l->event_cb, tk_event_default_cb);
    // Refusals: the message and a beep each.
    for (int k : {0, 1, 2}) {
      SCOPED_TRACE(k);
      ITEM* status = tk_item_by_id(ui_win_status, 0);
      // Emptied each round, so that the message left by the previous refusal cannot satisfy the
      // check.
      win_item_set_text(status, "");
      const int beeps = plat_test_beeps();
      if (k == 0) {
        EXPECT_EQ(ui_edit_mode(0), 1);
      }
      if (k == 1) ui_list_key(ui_win_graphic, VK_INSERT, 0);
      if (k == 2) ui_list_key(ui_win_graphic, VK_DELETE, 0);
      EXPECT_EQ(plat_test_beeps() - beeps, 1);
      EXPECT_STREQ(status->value, "Forbidden if EDIT mode");
    }
    // Typing changes the text; processing the program again (File / Update)
    // is refused and keeps it.
    tk_list_key_cb(ui_win_list, 'X', 1);
    TRAJET* t = mach_trajet_of_prog(0);
    const size_t links = t->links.size();
    const int beeps = plat_test_beeps();
    ui_reprocess(0, 0);
    EXPECT_EQ(plat_test_beeps() - beeps, 1);
    EXPECT_EQ(t->links.size(), links);
    EXPECT_EQ(list()->tfile, l->tfile);
    ASSERT_NE(l->tfile, nullptr);
    EXPECT_EQ(std::string(tfile_ligne(l->tfile, 0, nullptr)), "XPARTNO/NAV");
    // Leaving with -2 gives the file's text back.
    EXPECT_EQ(std::string(tfile_ligne(l->tfile, 0, nullptr)), "XPARTNO/NAV");
    EXPECT_EQ(ui_edit_mode(-2), 0);
    EXPECT_EQ(std::string(tfile_ligne(l->tfile, 0, nullptr)), "PARTNO/NAV");
    EXPECT_EQ(l->flags & (TK_WIN_LIST_TEXT2 | TK_WIN_LIST_CARET | TK_WIN_LIST_ARROWS),
              uint32_t{TK_WIN_LIST_ARROWS});
    EXPECT_EQ(l->key_cb, ui_list_key);
    EXPECT_EQ(l->event_cb, ui_list_click);
    // The typed X lived only in memory: the file on disk still equals the fixture it came from.
    EXPECT_EQ(test_read_file(env + "/apt/nav.apt"), test_read_file(KORVEL_FIXTURES "/proglist/nav.apt"));
  });
}

TEST_F(UiProglist, SaveWritesTheEditProcessesAgainAndReturnsToTheLineKeepingTheView) {
  run("nav", [this] {
    mach_prog_select(0);
    TRAJET* t = mach_trajet_of_prog(0);
    key(VK_END);
    key(VK_UP);
    ASSERT_EQ(list()->current, 6);
    const size_t links = t->links.size();
    // The user's own zoom and position.
    ECRAN* v = ecran_courant();
    // These values have exact float forms, so they can be compared with plain equality after the
    // save.
    v->scale = 3.25f;
    v->off_x = 17.0f;
    v->off_y = 41.0f;
    v->defined = 1;
    ASSERT_EQ(ui_edit_mode(1), 1);
    // A new last line: one statement more.
    WINDOW* l = list();
    // Puts the caret after the last character of the last line: current counts from 1, hence the
    // -1 for tfile_ligne, and column is the length of the line. Character 13 then opens a new line
    // there and the loop types into it.
    l->current = l->tfile->line_count;
    l->column = (int)std::strlen(tfile_ligne(l->tfile, l->current - 1, nullptr));
    tk_list_key_cb(ui_win_list, 13, 1);
    for (const char* c = "GOTO/40,0,5"; *c; c++) tk_list_key_cb(ui_win_list, *c, 1);
    l->current = 6;
    ui_edit_save(0);
    EXPECT_EQ(test_read_file(env + "/apt/nav.apt"),
              test_read_file(KORVEL_FIXTURES "/proglist/nav.apt") + "GOTO/40,0,5\n");
    l = list();
    EXPECT_FALSE(l->flags & TK_WIN_LIST_TEXT2);
    // Processing again refills the same TRAJET, so the pointer taken before the save stays valid
    // while its links grow by the added statement.
    EXPECT_EQ(t, mach_trajet_of_prog(0));
    EXPECT_GT(t->links.size(), links);
    EXPECT_EQ(list_base(), "nav.apt");
    EXPECT_EQ(l->current, 6);
    EXPECT_EQ(t->current_level, 0);
    v = ecran_courant();
    EXPECT_EQ(v->scale, 3.25f);
    EXPECT_EQ(v->off_x, 17.0f);
    EXPECT_EQ(v->off_y, 41.0f);
  });
}

TEST_F(UiProglist, SaveNewCancelledOrAFailedWriteLeavesEditOnAndWritesNothing) {
  run("nav", [this] {
    mach_prog_select(0);
    key(VK_HOME);
    ASSERT_EQ(ui_edit_mode(1), 1);
    tk_list_key_cb(ui_win_list, 'X', 1);
    // Save new, cancelled in the prompt.
    plat_test_step("", [] { plat_test_close(plat_active()); });
    ui_edit_save(1);
    // No step left shows that the prompt really opened and was closed, and that the save did not
    // simply return early.
    EXPECT_EQ(plat_test_steps_left(), 0);
    EXPECT_TRUE(list()->flags & TK_WIN_LIST_TEXT2);
    EXPECT_EQ(test_read_file(env + "/apt/nav.apt"), test_read_file(KORVEL_FIXTURES "/proglist/nav.apt"));
    EXPECT_EQ(std::string(tfile_ligne(list()->tfile, 0, nullptr)), "XPARTNO/NAV");
    // A name in a directory that does not exist: the box names it.
    TFILE* f = list()->tfile;
    const std::string bad = env + "/missing/nav.apt";
    // Renames only the text in memory, so that a plain save aims at the missing directory. The
    // file on disk stays where it was, as the last check confirms.
    ASSERT_TRUE(tfile_renommer(f, bad.c_str()));
    std::string box;
    plat_test_step("", [&box] {
      int form = active_form();
      ASSERT_GE(form, 0);
      // The label is copied out before the box is closed, because its items go with it.
      box = tk_item_at(form, 0)->label;
      plat_test_close(plat_active());
    });
    ui_edit_save(0);
    EXPECT_EQ(box, "ERROR can't open : " + bad);
    EXPECT_TRUE(list()->flags & TK_WIN_LIST_TEXT2);
    EXPECT_FALSE(fs::exists(bad));
    EXPECT_EQ(test_read_file(env + "/apt/nav.apt"), test_read_file(KORVEL_FIXTURES "/proglist/nav.apt"));
  });
}

TEST_F(UiProglist, NcTapesChosenInTheSelectorBecomeAChannelEach) {
  fs::create_directory(env + "/nctape");
  for (const char* n : {"t1.nc", "t2.nc", "t3.nc"}) test_write_file(env + "/nctape/" + n, "N10 G0 X1 Y2 Z5\nN20 X3\n");
  run("nav", [] {
    CN* m = mach_cn_current();
    ASSERT_NE(m, nullptr);
    plat_test_step("Nctape", [] {
      WINDOW* w = tk_win(file_sel_list);
      int left, top, y0;
      int lh = tk_list_metrics(w, &left, &top, &y0);
      // Each tape is looked up by name, so the order of the directory listing does not matter.
      // Here i counts from 0, hence the + 1 in the row sum: with first at 1, index 2 is 2 rows
      // below the top.
      for (const char* n : {"t1.nc", "t2.nc", "t3.nc"})
        for (int i = 0; i < w->tfile->line_count; i++)
          if (file_list_name(file_sel_list, i) == n)
            plat_test_click(w->hwnd, left + 4, top + (i - w->first + 1) * lh + lh / 2);
      WINDOW* f = tk_win(w->parent);
      // Looks for the button row with id 1 and returns right after the click, since the form may
      // be closed by then and its items must not be read again.
      for (int i = 0; i < f->nitems; i++)
        if ((f->items[i].flags & TK_ITEM_BUTTON_ROW) && f->items[i].id == 1) {
          plat_test_click_screen(plat_win_rect_screen(f->items[i].button_ctl));
          return;
        }
    });
    // Code 3 sent as a character opens the selector, and the call returns only after the queued
    // step has closed it.
    key(3, 1);
    EXPECT_EQ(plat_test_steps_left(), 0);
    std::vector<std::string> got;
    // Programs with no files are skipped, so the list holds just the channels in use: nav.apt
    // keeps its place and the tapes follow in the order they were clicked.
    for (int p = 0; p < (int)m->progs.size(); p++) {
      TFILE** files = trajet_fichiers(p);
      if (files && trajet_nombre_fichiers(p) > 0) got.push_back(base(files[0]->name));
    }
    EXPECT_EQ(got, (std::vector<std::string>{"nav.apt", "t1.nc", "t2.nc", "t3.nc"}));
  });
}

TEST_F(UiProglist, TheFileFieldChooserKeepsOnlyWhatLiesBelowTheDirectory) {
  run("nav", [this] {
    // The second directory's name begins with the first one's, so comparing bare prefixes would
    // wrongly cut "models2/b.stl" down to "2/b.stl".
    for (const char* f : {"models/a.stl", "models2/b.stl"}) {
      fs::create_directories(fs::path(env + "/" + f).parent_path());
      test_write_file(env + "/" + f, "solid\n");
    }
    int form = win_create_form(WIN_FORM_NOT_MAIN, 0, 0, 300, 100);
    int i = tk_add_item(form, "File", "", 30, 5, TK_ITEM_EDIT);
    tk_layout_column(form, 200, 400);
    struct Case {
      const char* dir;
      const char* start;  // the field's name
      bool cancel;
      const char* want;   // the field afterwards
      int result;
    };
    const Case cases[] = {
        {"models\\", "a.stl", false, "a.stl", 1},
        // A name with a directory of its own starts there; a sibling whose
        // name begins with the directory's keeps its whole path.
        {"models", "models2\\b.stl", false, "models2/b.stl", 1},
        {"models\\", "a.stl", true, "a.stl", 0},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.start);
      char name[256];
      // The buffer works both ways: it gives the chooser its starting name and receives the
      // answer. A cancelled choice must leave it as it was.
      std::snprintf(name, sizeof name, "%s", c.start);
      plat_test_step("Model", [&] {
        int f = active_form();
        ASSERT_GE(f, 0);
        if (c.cancel) {
          plat_test_close(plat_active());
          return;
        }
        // Accepts the dialog without choosing in its list, so the result rests on the file that
        // the starting name selected.
        for (int k = 0; k < tk_win(f)->nitems; k++)
          if (tk_win(f)->items[k].flags & TK_ITEM_BUTTON_ROW) {
            plat_test_click_screen(plat_win_rect_screen(tk_win(f)->items[k].button_ctl));
            return;
          }
      });
      EXPECT_EQ(ui_pick_file_field(form, tk_item_at(form, i), c.dir, name, sizeof name, nullptr, "Model"), c.result);
      EXPECT_EQ(plat_test_steps_left(), 0);
      EXPECT_EQ(std::string(name), c.want);
      // The form's field is compared only after an accepted choice; on cancel the buffer and the
      // result of 0 are what count.
      if (c.result) {
        EXPECT_EQ(std::string(tk_item_at(form, i)->value), c.want);
      }
    }
    win_destroy(form);
  });
}

}  // namespace
