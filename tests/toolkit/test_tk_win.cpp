// Window records, start and shutdown, the command line, creation, geometry,
// destruction, the event step and the modal close protocol.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/fs.h"
#include "base/sys_exit.h"
#include "tests/support/tk_test.h"
#include "toolkit/platform/plat_ctl.h"
#include "tests/support/tmpdir.h"
#include "base/tfile.h"
#include "base/tk_dialog.h"
#include "toolkit/tk_proc.h"

namespace {

// A screen size of 0 by 0 means unknown, and clamping then leaves the values alone. Once it is
// known each direction is cut separately, so 300 by 2000 becomes 300 by 1024.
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
  // The size is global, so it goes back to unknown for the tests that follow in the same process.
  win_set_screen_size(0, 0);
}

TEST(TkWin, TableGrowsByFiveAndReusesSlots) {
  tk_win_clear_all();
  EXPECT_EQ(tk_win_main(), -1);
  EXPECT_EQ(tk_win(0), nullptr);
  int a = tk_win_alloc();
  EXPECT_EQ(a, 0);
  // The count is the size of the table, not the number of windows in use: one allocation already
  // makes it 5.
  EXPECT_EQ(tk_win_count(), 5);
  // tk_win_alloc only finds a slot. Until the caller sets used, the slot still counts as free and
  // the next call would return it again.
  tk_win(a)->used = 1;
  int b = tk_win_alloc();
  tk_win(b)->used = 1;
  EXPECT_EQ(b, 1);
  tk_win(a)->used = 0;
  // Slot 0 is free again and is preferred to the untouched slots behind slot 1; it comes back with
  // its parent reset to -1.
  EXPECT_EQ(tk_win_alloc(), 0);
  EXPECT_EQ(tk_win(0)->parent, -1);
  tk_win_clear_all();
}

// The table holds 30 windows. The loop marks each slot as used, since otherwise the same slot
// would be handed out 31 times and the limit never reached.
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
  // An answer of 0 lets the write go on. The missing directories a and b are created on the way,
  // but the file itself is left to the caller.
  EXPECT_EQ(file_confirm_write(path.c_str()), 0);
  EXPECT_TRUE(fs_is_dir((tmp / "a/b").c_str()));
  EXPECT_FALSE(fs_exists(path.c_str()));

  // Static, because a lambda that captures nothing can still reach it, and only such a lambda
  // converts to a plain function pointer.
  static std::string asked;
  tk_dialog_set_confirm_box([](const char* p) { asked = p; return 1; });
  std::string other = tmp / "x/y.def";
  // With a box installed its answer is passed on as it is. After this 1 the directory x must not
  // exist.
  EXPECT_EQ(tk_confirm_write(other.c_str()), 1);
  EXPECT_EQ(asked, other);
  EXPECT_FALSE(fs_exists((tmp / "x").c_str()));
  // The hook is global; a null pointer removes it, so later tests do not call into this one's
  // lambda.
  tk_dialog_set_confirm_box(nullptr);

  static std::string shown;
  tk_dialog_set_message_box([](const char* t) { shown = t; });
  tk_message("boxed");
  EXPECT_EQ(shown, "boxed");
  tk_dialog_set_message_box(nullptr);
}

// Words start at argv[1]. argv[0] is left null for the program name and counts in argc, and a null
// pointer closes the list, so an empty line gives argc 1.
TEST(TkCmdline, SplitsWordsAndQuotes) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"a \"b c\" 'd e'", {"a", "b c", "d e"}},
      {"", {}},
      {"   ", {}},
      {"\"b c'", {"b c"}},  // closed by the other quote
      {"-2  -LU demo", {"-2", "-LU", "demo"}},
      {"\"unclosed word", {"unclosed word"}},
      {"1 2 3 4 5 6 7 8 9 10 11", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}},
  };
  for (const Case& c : cases) {
    // The splitter wants a writable buffer, so each literal is copied before it is passed on.
    std::string line = c.line;
    std::vector<char*> argv;
    int argc = win_cmdline_split(line.data(), &argv);
    ASSERT_EQ(argc, static_cast<int>(c.words.size()) + 1) << c.line;
    EXPECT_EQ(argv[0], nullptr);
    for (size_t i = 0; i < c.words.size(); i++) EXPECT_EQ(argv[i + 1], c.words[i]) << c.line;
    EXPECT_EQ(argv[argc], nullptr);
  }
}

// Unlike the window procedure's fixture, this one creates no form. Each test starts with an empty
// table, so the first window gets index 0.
class TkWinTest : public TkTest {};

TEST_F(TkWinTest, StartSetsColoursFontsAndTables) {
  EXPECT_EQ(win_is_ready(), 1);
  EXPECT_EQ(tk_win_count(), 0);
  EXPECT_EQ(win_event_form, -1);
  EXPECT_EQ(win_mouse_buttons, 3);
  EXPECT_FLOAT_EQ(gr_sqrt_tab[0], 0.0f);
  EXPECT_FLOAT_EQ(gr_sqrt_tab[399], 1.0f);
  // The table holds the square root of i / 399 for i from 0 to 399; at 100 that is the root of
  // 0.25063, or 0.50063.
  EXPECT_NEAR(gr_sqrt_tab[100], 0.50063, 1e-5);
  int w, x, y;
  win_popup_get(&w, &x, &y);
  // Before there is a main window the popup place has no window, -1, and a fixed position of 200
  // and 20.
  EXPECT_EQ(w, -1);
  EXPECT_EQ(x, 200);
  EXPECT_EQ(y, 20);
}

TEST_F(TkWinTest, FormsChildrenHoldersAndTheMainWindow) {
  int a = win_create_form(WIN_FORM_NOT_MAIN, 10, 20, 300, 200);
  EXPECT_EQ(tk_win_main(), -1);  // flag 8 never makes the main window
  WINDOW* r = tk_win(a);
  EXPECT_EQ(r->flags, 0x182u);
  EXPECT_EQ(r->cursor, 1);
  EXPECT_EQ(plat_win_kind(r->hwnd), PlatKind::TopLevel);
  // The first form created without WIN_FORM_NOT_MAIN becomes the main window. The main handle and
  // the popup place follow it, with y just below the menu bar.
  int m = win_create_form(WIN_FORM_CLIP, 0, 0, 640, 480);
  EXPECT_EQ(tk_win(m)->flags, 0x102u);
  EXPECT_EQ(tk_win_main(), m);
  EXPECT_EQ(win_main_hwnd, tk_win(m)->hwnd);
  int pw, px, py;
  win_popup_get(&pw, &px, &py);
  EXPECT_EQ(pw, m);
  EXPECT_EQ(py, plat_metric(PlatMetric::MenuBarH));
  EXPECT_EQ(win_create_form(0, 0, 0, 10, 10), 2);  // a second form is not main
  EXPECT_EQ(tk_win_main(), m);

  int c = win_create_child(m, 5, 6, 100, 50, 0);
  EXPECT_EQ(tk_win(c)->flags, 0x2u);
  EXPECT_EQ(plat_win_parent(tk_win(c)->hwnd), tk_win(m)->hwnd);
  int flat = win_create_child(m, 0, 0, 10, 10, TK_WIN_NO_EDGE);
  EXPECT_EQ(tk_win(flat)->flags, 0x10082u);
  // A menu bar holder is a record without a platform window: its handle is 0, and the size passed
  // in is dropped.
  int bar = win_create_child(m, 1, 2, 3, 4, TK_WIN_MENUBAR);
  EXPECT_EQ(tk_win(bar)->hwnd, 0u);
  EXPECT_EQ(tk_win(bar)->w, 0);
  int p1 = win_create_child(m, 0, 0, 0, 0, TK_WIN_POPUP);
  // Creating the second popup holder frees the first one's slot. The new holder sits in a slot of
  // its own, so p1 is the lowest free index at the end of this test.
  int p2 = win_create_child(c, 0, 0, 0, 0, TK_WIN_POPUP);
  EXPECT_EQ(tk_win(p1)->used, 0);  // one popup holder at a time
  EXPECT_EQ(tk_win(p2)->flags, 0x200u);
  // The search climbs from the holder through the child c to the form m. For -1 it gives a, the
  // first form, although m is the main window.
  EXPECT_EQ(tk_toplevel(p2), m);
  EXPECT_EQ(tk_toplevel(-1), a);
  EXPECT_EQ(tk_first_child(m), c);
  // A drawing child needs a parent with a window: nothing is half made.
  int before = tk_win_count();
  // No parent, an index outside the table and two holders: each has to fail before a slot is
  // taken, which is why the table size is compared as well.
  for (int bad : {-1, 29, bar, p2}) EXPECT_EQ(win_create_child(bad, 0, 0, 5, 5, 0), -1) << bad;
  EXPECT_EQ(tk_win_count(), before);
  EXPECT_EQ(win_create_child(m, 0, 0, 5, 5, 0), p1);  // the lowest free slot
}

TEST_F(TkWinTest, GeometryOnTheScreen) {
  int f = win_create_form(0, 0, 0, 100, 100);
  // The form is pushed back onto the 1280 by 1024 screen: x becomes 1280 - 300 = 980 and y becomes
  // 1024 - 200 = 824.
  win_set_title_geometry(f, "Box", 5000, 3000, 300, 200);
  WINDOW* r = tk_win(f);
  EXPECT_EQ(r->x, 980);
  EXPECT_EQ(r->y, 824);
  win_set_title_geometry(f, "Wide", 5000, 10, 2000, 200);
  EXPECT_EQ(r->x, 0);
  EXPECT_EQ(r->w, 1280);  // clamped to the screen
  char title[16];
  plat_win_get_text(r->hwnd, title, sizeof title);
  EXPECT_STREQ(title, "Wide");
  win_move(f, 7, 8, 320, 240);
  int x, y;
  win_screen_pos(f, &x, &y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
  int cw, ch;
  plat_win_client_size(r->hwnd, &cw, &ch);
  EXPECT_EQ(cw, 320);
  EXPECT_EQ(ch, 240);
  // A form with a menu bar keeps its client size: the bar is added outside.
  PlatMenu bar = plat_menu_create(true);
  plat_menu_append(bar, PlatMenuKind::String, 1, "File", 0, 0);
  plat_win_set_menu(r->hwnd, bar);
  win_move(f, 7, 8, 320, 240);
  plat_win_client_size(r->hwnd, &cw, &ch);
  EXPECT_EQ(ch, 240);
  // The height given to win_move is that of the client area, so the outer rectangle grows by the
  // menu bar while the client stays at 240.
  EXPECT_EQ(plat_win_rect(r->hwnd).h, 240 + plat_metric(PlatMetric::MenuBarH));
  int bar_holder = win_create_child(f, 0, 0, 0, 0, TK_WIN_MENUBAR);
  // A value other than 0 is planted first, so that the 0 found afterwards must come from win_move.
  tk_win(bar_holder)->x = 3;
  win_move(bar_holder, 4, 5, 6, 7);  // a holder has no place of its own
  EXPECT_EQ(tk_win(bar_holder)->x, 0);
  EXPECT_EQ(tk_win(bar_holder)->w, 0);
  win_move(-1, 0, 0, 1, 1);  // nothing
  win_show(-1);
}

TEST_F(TkWinTest, DestroyTakesChildrenAndReusesTheLowestSlot) {
  int f = win_create_form(WIN_FORM_NOT_MAIN, 0, 0, 200, 200);
  int c = win_create_child(f, 0, 0, 50, 50, 0);
  int g = win_create_child(c, 0, 0, 10, 10, 0);
  int other = win_create_form(WIN_FORM_NOT_MAIN, 0, 0, 20, 20);
  // The handle is kept apart from the record, because it is needed after the destroy to ask the
  // platform whether the window is gone.
  PlatWin hc = tk_win(c)->hwnd;
  // A text list's text and a tool bar's buttons go with their window.
  tk_win(g)->tfile = new TFILE{};
  tfile_init(tk_win(g)->tfile, 0, "list.txt");
  tfile_ajouter_ligne(tk_win(g)->tfile, "line", 4);
  tk_win(c)->tb_buttons = new PlatToolButton[3]{};
  tk_test_items(c, 2)[0].label = static_cast<char*>(std::calloc(4, 1));
  static int drag_seen;
  tk_win(g)->mouse_cb = [](int, int, int, int, int) { drag_seen++; };
  // The drag is started on the grandchild, so destroying the form has to end it from two levels
  // further up.
  win_drag_start(g, 1);
  win_destroy(f);
  for (int i : {f, c, g}) EXPECT_EQ(tk_win(i)->used, 0) << i;
  EXPECT_FALSE(plat_win_valid(hc));
  EXPECT_EQ(win_drag_window(), -1);  // the drag went with its window
  EXPECT_EQ(tk_win(other)->used, 1);
  // Slots 0 to 2 are free while slot 3 is still in use, so a new form takes 0 and its child takes
  // 1.
  EXPECT_EQ(win_create_form(WIN_FORM_NOT_MAIN, 0, 0, 5, 5), 0);
  EXPECT_EQ(win_create_child(0, 0, 0, 5, 5, 0), 1);
  win_destroy(-1);
  win_destroy(29);  // outside the table: nothing
}

TEST_F(TkWinTest, ThirtyWindowsAndTheExitOnTheThirtyFirst) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The death test runs the test again in a child: the path must not change.
  std::string trace = std::string(KORVEL_BUILD_DIR) + "/tk_trace_31st_window";
  // A trace left by an earlier run could hold the message already, and the search below would then
  // pass for the wrong reason.
  fs_remove(trace.c_str());
  for (int i = 0; i < 30; i++) ASSERT_EQ(win_create_form(WIN_FORM_NOT_MAIN, 0, 0, 10, 10), i);
  EXPECT_EQ(tk_win_count(), 30);
  EXPECT_EXIT(
      {
        dbg_open(trace.c_str());
        win_create_form(0, 0, 0, 10, 10);
      },
      testing::ExitedWithCode(1), "");
  EXPECT_NE(test_read_file(trace).find("ERROR : too many WINDOW\n"), std::string::npos);
  // The 30 windows are still there and one freed slot takes the next.
  win_destroy(17);
  EXPECT_EQ(win_create_child(3, 0, 0, 1, 1, 0), 17);
}

TEST_F(TkWinTest, ModalFormClosedByItsFrame) {
  static std::vector<int> seen;
  seen.clear();
  int m = win_create_form(0, 0, 0, 400, 300);
  int f = win_create_form(0, 50, 50, 200, 100);
  ITEM* items = tk_test_items(f, 4);
  items[0].id = 1;
  items[1].id = 9;
  items[2].id = 1;
  items[3].id = 5;
  // Records the item's index and not its id, because two items share id 1 and the test has to tell
  // them apart.
  tk_win(f)->event_cb = [](int w, ITEM* it, int, int) { seen.push_back(static_cast<int>(it - tk_win(w)->items)); };
  win_show(m);
  win_show(f);
  PlatWin hf = tk_win(f)->hwnd;
  // The step runs from inside the modal loop when it waits for input, so the close arrives while
  // the loop is running; win_modal_loop would not return without it.
  plat_test_step("", [&] { plat_test_close(hf); });
  win_modal_loop(f);
  EXPECT_EQ(tk_win(f)->flags, 0u);
  ASSERT_EQ(seen, std::vector<int>{2});  // once, with the last item of id 1 or 9
  // The close acts as a press on the item, but the press must not stay behind in its state.
  for (int i = 0; i < 4; i++) EXPECT_EQ(tk_win(f)->items[i].state, 0);
  win_destroy(f);
  EXPECT_EQ(tk_win(m)->used, 1);

  // Without an event callback the frame destroys the window.
  int g = win_create_form(0, 0, 0, 50, 50);
  // With no event callback there is no item to report to, so the close destroys the form directly.
  win_show(g);
  plat_test_close(tk_win(g)->hwnd);
  tk_test_pump(g);
  EXPECT_EQ(tk_win(g)->used, 0);
}

TEST_F(TkWinTest, ModalLoopEndsOnTheCloseItem) {
  int f = win_create_form(WIN_FORM_NOT_MAIN, 0, 0, 200, 100);
  ITEM* items = tk_test_items(f, 1);
  items[0].id = 1;
  tk_win(f)->event_cb = tk_event_default_cb;
  win_show(f);
  // The window index times 50 names item 0 of this form. Its id is 1, so the default callback
  // clears the flags and the loop ends.
  plat_test_step("", [&] { plat_post(plat_msg_make(tk_win(f)->hwnd, PlatMsgKind::Command, f * 50)); });
  plat_test_step("", [] { FAIL() << "the loop kept waiting"; });
  win_modal_loop(f);
  EXPECT_EQ(tk_win(f)->used, 1);  // closed, not destroyed: the caller reads it
  EXPECT_EQ(tk_win(f)->flags, 0u);
  // The second step is still queued, which shows that the loop returned as soon as the form was
  // closed and never waited again.
  EXPECT_EQ(plat_test_steps_left(), 1);
}

TEST_F(TkWinTest, ClosingTheMainWindowEndsTheProgramWithZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int m = win_create_form(0, 0, 0, 100, 100);
  win_show(m);
  EXPECT_EXIT(
      {
        plat_test_close(tk_win(m)->hwnd);
        tk_test_pump(m);
        std::exit(5);
      },
      testing::ExitedWithCode(0), "");
  // The program destroying it ends the program the same way.
  EXPECT_EXIT(
      {
        win_destroy(m);
        std::exit(5);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(TkWinTest, AFatalExitKeepsItsCodeWithTheMainWindowUp) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int m = win_create_form(0, 0, 0, 100, 100);
  win_show(m);
  // Closing the main window ends the program with 0, so taking the windows down during a fatal
  // exit must not replace the code 1.
  EXPECT_EXIT(sys_exit(1), testing::ExitedWithCode(1), "");
  // Called directly, the cleanup removes the main window without ending the program. The table is
  // empty afterwards and the toolkit reports that it is not ready.
  win_cleanup();
  EXPECT_EQ(tk_win_count(), 0);
  EXPECT_EQ(win_main_hwnd, 0u);
  EXPECT_EQ(win_is_ready(), 0);
}

TEST_F(TkWinTest, ShowPaintsAtOnceAndASizeChangeReachesTheForm) {
  static std::vector<std::vector<int>> calls;
  calls.clear();
  int f = win_create_form(0, 0, 0, 300, 200);
  int c = win_create_child(f, 0, 0, 50, 50, 0);
  // Each call is stored as a list that starts with its kind, 0 for a paint and 1 for a size
  // change, so one list keeps the order of both.
  tk_win(f)->expose_cb = [](int w) { calls.push_back({0, w}); };
  tk_win(c)->expose_cb = [](int w) { calls.push_back({0, w}); };
  tk_win(f)->resize_cb = [](int w, int cw, int ch) { calls.push_back({1, w, cw, ch}); };
  tk_win(c)->resize_cb = [](int w, int cw, int ch) { calls.push_back({1, w, cw, ch}); };
  win_show(f);
  EXPECT_EQ(calls, (std::vector<std::vector<int>>{{0, f}, {0, c}}));  // before any event step
  calls.clear();
  plat_test_resize(tk_win(f)->hwnd, 400, 250);
  tk_test_pump(f);
  ASSERT_FALSE(calls.empty());
  // The resize callback comes before any repaint and gets the new client size, so a form can place
  // its contents before it is drawn.
  EXPECT_EQ(calls[0], (std::vector<int>{1, f, 400, 250}));
  EXPECT_EQ(tk_win(f)->w, 400);
  EXPECT_EQ(tk_win(f)->h, 250);
  // A child's size change reaches no resize callback.
  calls.clear();
  win_move(c, 0, 0, 80, 80);
  for (const auto& k : calls) EXPECT_EQ(k[0], 0);
  EXPECT_EQ(tk_win(c)->w, 80);
}

TEST_F(TkWinTest, TimerTicksReachTheOneCallback) {
  static std::vector<int> ticks;
  ticks.clear();
  int f = win_create_form(0, 0, 0, 50, 50);
  win_timer(f, 100, [](int timer) { ticks.push_back(timer); });
  EXPECT_EQ(win_event_pending(), 0);
  // At a period of 100 ms, two ticks fall due within 250 ms, but the callback runs once.
  plat_test_advance_ms(250);
  tk_test_pump(f);
  EXPECT_EQ(ticks, (std::vector<int>{1}));  // ticks that fell due while away come as one
  plat_test_advance_ms(100);
  tk_test_pump(f);
  EXPECT_EQ(ticks.size(), 2u);
  // A period of 0 stops the timer, and no callback is needed for that; the 500 ms that follow add
  // no tick.
  win_timer(f, 0, nullptr);
  plat_test_advance_ms(500);
  tk_test_pump(f);
  EXPECT_EQ(ticks.size(), 2u);
  plat_post(plat_msg_make(tk_win(f)->hwnd, PlatMsgKind::MenuSelect));
  EXPECT_EQ(win_event_pending(), 1);
}

TEST_F(TkWinTest, EventStepGreysTheMainMenuWhileAnotherFormRuns) {
  int m = win_create_form(0, 0, 0, 300, 200);
  PlatMenu bar = plat_menu_create(true);
  plat_menu_append(bar, PlatMenuKind::String, 50, "File", 0, 0);
  plat_menu_append(bar, PlatMenuKind::String, 51, "Help", 0, 0);
  plat_win_set_menu(tk_win(m)->hwnd, bar);
  int holder = win_create_child(m, 0, 0, 0, 0, TK_WIN_MENUBAR);
  // The holder ties menu entries to items by position. That is how the event step finds that the
  // second entry belongs to a disabled item.
  tk_win(holder)->hmenu = bar;
  tk_test_items(holder, 2)[1].flags = TK_ITEM_DISABLED;  // kept out of the greying
  int box = win_create_form(0, 0, 0, 100, 100);
  auto grey = [&](int pos) {
    const char* label;
    int id;
    uint32_t state;
    PlatMenu sub;
    plat_menu_entry(bar, pos, &label, &id, &state, &sub);
    return (state & PLAT_MENU_GREY) != 0;
  };
  EXPECT_EQ(win_event_step(box, 1), 0);
  EXPECT_EQ(win_event_form, box);
  EXPECT_TRUE(grey(0));
  // The step leaves the entry of a disabled item as it was, so greying and restoring the menu
  // cannot change what the program set itself.
  EXPECT_FALSE(grey(1));
  // Running the main form again takes the grey off the first entry.
  win_event_step(m, 1);
  EXPECT_FALSE(grey(0));
}

}  // namespace
