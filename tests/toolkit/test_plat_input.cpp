// Input as a user gives it, on the headless backend: keys that follow a click
// in one burst, drop-down lists and menus from the keyboard and the mouse,
// the wheel, held scroll arrows, tips, dialog keys, and copy and paste with
// other programs.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/plat_test.h"

namespace {

// Plays a user's input against one form holding two edits, a drop-down list, buttons and a
// scrollable view, and checks which window reacted and how. Events are queued first and handled by
// plat_pump, or by pump_dialog, which offers them to the dialog keys before the windows. The
// form's messages gather in flog and the view's in vlog. A menu runs a loop of its own inside the
// pump, so tests act on an open menu through steps queued beforehand. Time moves only when a test
// advances it.
enum { ID_OK = 1, ID_CANCEL = 2, ID_EDIT1 = 10, ID_EDIT2, ID_COMBO, ID_CHECK, ID_GREY, ID_PRESS };
enum { CMD_OPEN = 101, CMD_RECENT_A, CMD_RECENT_B, CMD_SHADED, CMD_ZOOM };

class PlatInputTest : public PlatTest {
 protected:
  PlatLog flog, vlog;
  PlatWin form = 0, edit1 = 0, edit2 = 0, combo = 0, check = 0, press = 0, view = 0;
  PlatMenu bar = 0, file = 0, recent = 0, viewm = 0;
  void SetUp() override {
    PlatTest::SetUp();
    form = plat_win_create(PlatKind::TopLevel, 0, {40, 40, 500, 400}, PLAT_VISIBLE, 0, "Form");
    plat_win_set_proc(form, plat_log_proc, &flog);
    const uint32_t V = PLAT_VISIBLE;
    // The creation order from here on is the Tab order that a later test walks through.
    edit1 = plat_win_create(PlatKind::Edit, form, {10, 10, 150, 22}, V | PLAT_SUNKEN_EDGE, ID_EDIT1, "");
    edit2 = plat_win_create(PlatKind::Edit, form, {10, 40, 150, 22}, V | PLAT_SUNKEN_EDGE, ID_EDIT2, "");
    combo = plat_win_create(PlatKind::ComboList, form, {10, 70, 150, 22}, V | PLAT_SUNKEN_EDGE, ID_COMBO, "");
    for (const char* s : {"Mill 3 axes", "Mill 5 axes", "Lathe"}) plat_combo_add(combo, s);
    plat_combo_set_sel(combo, 0);
    // Stands disabled between the list and the check box, so that Tab has something to pass over.
    plat_win_create(PlatKind::PushButton, form, {10, 100, 80, 24}, V | PLAT_DISABLED, ID_GREY, "Greyed");
    check = plat_win_create(PlatKind::CheckBox, form, {10, 130, 120, 20}, V, ID_CHECK, "Check");
    press = plat_win_create(PlatKind::PushButton, form, {10, 160, 80, 24}, V, ID_PRESS, "Press");
    // Return and Escape press the buttons with ids 1 and 2, so these two are what the dialog keys
    // look for.
    plat_win_create(PlatKind::PushButton, form, {300, 340, 80, 24}, V, ID_OK, "OK");
    plat_win_create(PlatKind::PushButton, form, {400, 340, 80, 24}, V, ID_CANCEL, "Cancel");
    view = plat_win_create(PlatKind::Child, form, {200, 10, 200, 200}, V, 0, "");
    plat_win_set_proc(view, plat_log_proc, &vlog);
    plat_vscroll_set(view, true, 0, 100, 10, 50);
    // Starting in edit1 lets tests show that keys went elsewhere: its text must then stay empty.
    plat_win_focus(edit1);
    plat_pump();
    flog.msgs.clear();
  }
  // A submenu is attached by its handle, so it has to be created before the entry that opens it.
  // The bar gets File as entry 0, View as 1 and Zoom as 2. This is kept out of SetUp because the
  // test of the composed frame counts on a form without a bar.
  void add_menu() {
    bar = plat_menu_create(true), file = plat_menu_create(false), recent = plat_menu_create(false);
    viewm = plat_menu_create(false);
    plat_menu_append(recent, PlatMenuKind::String, CMD_RECENT_A, "part-a.apt", 0, 0);
    plat_menu_append(recent, PlatMenuKind::String, CMD_RECENT_B, "part-b.apt", 0, 0);
    plat_menu_append(file, PlatMenuKind::String, CMD_OPEN, "&Open...", 0, 0);
    plat_menu_append(file, PlatMenuKind::Sub, 0, "&Recent", recent, 0);
    plat_menu_append(viewm, PlatMenuKind::String, CMD_SHADED, "&Shaded", 0, 0);
    plat_menu_append(bar, PlatMenuKind::Sub, 0, "&File", file, 0);
    plat_menu_append(bar, PlatMenuKind::Sub, 0, "&View", viewm, 0);
    plat_menu_append(bar, PlatMenuKind::String, CMD_ZOOM, "&Zoom", 0, 0);
    plat_win_set_menu(form, bar);
    plat_pump();
  }
  // What a dialog's loop does: its keys first, then the window's own.
  void pump_dialog() {
    PlatMsg m;
    while (plat_next_msg(&m, false)) {
      if (m.kind == PlatMsgKind::Quit) return;
      // A message taken here is not translated, so a Tab or Return used for navigation makes no
      // character for the edit.
      if (plat_dialog_nav(form, m)) continue;
      plat_translate(m);
      plat_dispatch(m);
    }
  }
  std::string text(PlatWin w) {
    char buf[256];
    plat_win_get_text(w, buf, sizeof buf);
    return buf;
  }
  // Buttons report with Clicked, while menu choices arrive with None, so the argument selects
  // which of the two a test looks at.
  std::vector<int> commands(PlatNotify n = PlatNotify::Clicked) {
    std::vector<int> out;
    for (const PlatMsg& m : flog.of(PlatMsgKind::Command))
      if (m.notify == n) out.push_back(m.a);
    return out;
  }
  // Gives a row in screen coordinates, inside the list's 1-pixel border: row 2 starts 1 + 2 * rh
  // below its top. The list must be open, since its window is asked for its place.
  PlatRect list_row(int i) {
    PlatRect l = plat_win_rect_screen(plat_combo_list(combo));
    int rh = plat_font_height(plat_win_font(combo)) + 2;
    return {l.x + 1, l.y + 1 + i * rh, l.w - 2, rh};
  }
};

TEST_F(PlatInputTest, KeysTypedRightAfterAClickReachTheClickedField) {
  // One burst: the click and the keys are all queued before any dispatch.
  plat_test_click(edit2, 20, 10);
  // edit1 still has the focus when these keys are queued. They reach edit2 because a key is given
  // to whichever window has the focus when it is dispatched, after the click has moved it.
  plat_test_type("X12");
  plat_pump();
  EXPECT_EQ(text(edit2), "X12");
  EXPECT_EQ(text(edit1), "");
  EXPECT_EQ(plat_focus(), edit2);
}

TEST_F(PlatInputTest, AnOpenListTakesItsOwnReturnAndEscape) {
  // The list opens on row 0 and Down lights row 1. Return then takes row 1, and Escape leaves the
  // choice at 0.
  struct Case {
    int key;
    int sel_after;
  } cases[] = {{13, 1}, {27, 0}};
  for (const Case& c : cases) {
    plat_combo_set_sel(combo, 0);
    plat_test_click(combo, 140, 10);
    pump_dialog();
    ASSERT_TRUE(plat_combo_dropped(combo));
    plat_test_key(40);  // Down lights the next row
    plat_test_key(c.key, c.key);
    // The keys are still waiting in the queue, so clearing now removes the messages of the opening
    // and none of theirs.
    flog.msgs.clear();
    pump_dialog();
    EXPECT_FALSE(plat_combo_dropped(combo)) << c.key;
    EXPECT_EQ(plat_combo_get_sel(combo), c.sel_after) << c.key;
    EXPECT_TRUE(commands().empty()) << "no OK nor Cancel pressed by " << c.key;
  }
  // Closed, Return presses OK again.
  plat_test_key(13, 13);
  pump_dialog();
  EXPECT_EQ(commands(), std::vector<int>{ID_OK});
}

TEST_F(PlatInputTest, PressOnTheComboDragToARowAndReleaseChoosesIt) {
  PlatPoint c = plat_to_screen(combo, {140, 10});
  // A button event carries no position, so the pointer has to be moved first.
  plat_test_mouse_move(c.x, c.y);
  plat_test_mouse_button(1, true);
  // Pumping before the drag is needed: list_row reads the rectangle of the list window, which
  // exists once the press has been handled.
  plat_pump();
  ASSERT_TRUE(plat_combo_dropped(combo));
  EXPECT_TRUE(plat_test_pointer_grabbed()) << "a dropped list holds the pointer";
  PlatRect row = list_row(2);
  plat_test_mouse_move(row.x + 10, row.y + row.h / 2);
  plat_pump();
  plat_test_mouse_button(1, false);
  plat_pump();
  EXPECT_FALSE(plat_combo_dropped(combo));
  EXPECT_EQ(plat_combo_get_sel(combo), 2);
  EXPECT_FALSE(plat_test_pointer_grabbed());
  // A plain click on the combo leaves the list open for a second click.
  plat_test_click(combo, 140, 10);
  plat_pump();
  EXPECT_TRUE(plat_combo_dropped(combo));
  // The form ends at 540, 440 on the screen. The held pointer is what lets the list learn of a
  // press out here.
  plat_test_click_screen({1200, 1000, 10, 10});  // outside every window
  plat_pump();
  EXPECT_FALSE(plat_combo_dropped(combo));
}

TEST_F(PlatInputTest, AltLetterOpensItsMenuAndF10TheFirstOne) {
  add_menu();
  struct Case {
    bool alt;
    int vk;
    int entry;  // the bar entry whose menu opens, -1 none
    int chosen;
  } cases[] = {{true, 'V', 1, CMD_SHADED}, {true, 'F', 0, CMD_OPEN}, {false, 121, 0, CMD_OPEN}};
  for (const Case& c : cases) {
    flog.msgs.clear();
    PlatMenu seen = 0;
    bool grabbed = false;
    // plat_pump does not return until the menu closes, so the look at the open popup and the
    // closing Return have to run from inside it. The captured locals outlive the step because the
    // pump is in the same turn of the loop.
    plat_test_step("", [&] {
      PlatWin pops[4];
      if (plat_menu_open_popups(pops, 4) >= 1) seen = plat_menu_popup_menu(pops[0]);
      grabbed = plat_test_pointer_grabbed();
      plat_test_key(13, 13);  // the first row is lit: Return chooses it
    });
    if (c.alt) plat_test_key_down(18);
    // For the letters, adding 32 gives the lower-case character: 'V' is 86 and 118 is 'v'.
    plat_test_key(c.vk, c.vk + 32);
    if (c.alt) plat_test_key_up(18);
    plat_pump();
    PlatMenu sub = 0;
    // Asks for the submenu of the expected bar entry and nothing else, to compare it with the one
    // seen open.
    plat_menu_entry(bar, c.entry, nullptr, nullptr, nullptr, &sub);
    EXPECT_EQ(seen, sub) << c.vk;
    EXPECT_TRUE(grabbed) << "a menu loop holds the pointer";
    EXPECT_EQ(commands(PlatNotify::None), std::vector<int>{c.chosen}) << c.vk;
    EXPECT_EQ(text(edit1), "") << "Alt+letter types nothing";
  }
  EXPECT_FALSE(plat_test_pointer_grabbed());
  // Alt+Z is a plain entry: its command at once; Alt+Q underlines nothing.
  flog.msgs.clear();
  plat_test_key_down(18);
  plat_test_key('Z', 'z');
  plat_test_key('Q', 'q');
  plat_test_key_up(18);
  plat_pump();
  EXPECT_EQ(commands(PlatNotify::None), std::vector<int>{CMD_ZOOM});
  EXPECT_EQ(text(edit1), "");
}

TEST_F(PlatInputTest, RightEntersACascadeThePointerOpened) {
  add_menu();
  // The steps run one after the other while the menu is open: the first hovers over Recent, the
  // second finds the cascade that this opened.
  plat_test_step("", [&] {
    PlatWin pops[4];
    ASSERT_EQ(plat_menu_open_popups(pops, 4), 1);
    PlatRect r = plat_menu_popup_item_rect(pops[0], 1);  // Recent
    plat_test_mouse_move(r.x + 10, r.y + r.h / 2);
  });
  plat_test_step("", [&] {
    PlatWin pops[4];
    ASSERT_EQ(plat_menu_open_popups(pops, 4), 2) << "hovering opens the cascade";
    // Right goes into the cascade and lights its first row, Down moves to the second and Return
    // chooses it. Had Right not entered, Down would have moved in the File menu.
    plat_test_key(39);
    plat_test_key(40);
    plat_test_key(13, 13);
  });
  plat_test_click_screen(plat_menu_item_rect(form, 0));
  plat_pump();
  EXPECT_EQ(commands(PlatNotify::None), std::vector<int>{CMD_RECENT_B});
}

TEST_F(PlatInputTest, KeysTypedBeforeAMenuOpensGoToIt) {
  add_menu();
  // Click on File, then Down and Return, all in one burst.
  plat_test_click_screen(plat_menu_item_rect(form, 0));
  plat_test_key(40);
  plat_test_key(13, 13);
  plat_pump();
  // A menu opened by a click has no row lit, so the first Down lands on Open. After Alt and a
  // letter the first row is lit already, as the test above shows.
  EXPECT_EQ(commands(PlatNotify::None), std::vector<int>{CMD_OPEN});
  EXPECT_EQ(plat_test_steps_left(), 0);
}

TEST_F(PlatInputTest, ATipClosesWhenThePointerLeavesInOneJump) {
  PlatWin tb = plat_win_create(PlatKind::ToolBar, form, {0, 300, 300, 26}, PLAT_VISIBLE, 0, "");
  int n;
  const PlatImage16* imgs = plat_toolbar_builtin_images(&n);
  PlatToolButton b[2] = {{0, 201, true, false, false}, {1, 202, true, false, false}};
  plat_toolbar_set(tb, imgs, n, b, 2);
  // A string literal stays valid after the return, which the bar needs to show the text it was
  // handed.
  flog.then = [](const PlatMsg& m, PlatLog*) -> intptr_t {
    if (m.kind == PlatMsgKind::NotifyToolTip) return reinterpret_cast<intptr_t>("New");
    return plat_default(m);
  };
  PlatRect r = plat_toolbar_button_rect(tb, 201);
  PlatPoint p = plat_to_screen(tb, {r.x + 5, r.y + 5});
  plat_test_mouse_move(p.x, p.y);
  plat_pump();
  // 700 ms of simulated rest are enough for the tip to appear.
  plat_test_advance_ms(700);
  plat_pump();
  ASSERT_STREQ(plat_toolbar_tip(tb), "New");
  // No move is reported on the way out, so the tip cannot depend on seeing the pointer cross the
  // edge of the bar.
  plat_test_mouse_move(1200, 1000);  // off the program in one jump
  plat_pump();
  EXPECT_STREQ(plat_toolbar_tip(tb), "") << "the tip closes";
}

TEST_F(PlatInputTest, HeldScrollArrowsRepeatAtTheUsualRates) {
  PlatRect v = plat_win_rect_screen(view);
  // 8 pixels in from the lower right corner is the down arrow of the scroll bar on the view's
  // right side.
  PlatPoint down{v.x + v.w - 8, v.y + v.h - 8};
  plat_test_mouse_move(down.x, down.y);
  plat_test_mouse_button(1, true);
  plat_pump();
  // vlog is not cleared during the test, so the counts are totals since the press: 1 at once, 2
  // after 400 ms, and 5 after three more steps of 50.
  auto count = [&] { return vlog.of(PlatMsgKind::VScroll).size(); };
  EXPECT_EQ(count(), 1u);
  plat_test_advance_ms(300);
  plat_pump();
  EXPECT_EQ(count(), 1u) << "no repeat before 400 ms";
  plat_test_advance_ms(100);
  plat_pump();
  EXPECT_EQ(count(), 2u);
  for (int i = 0; i < 3; i++) {
    plat_test_advance_ms(50);
    plat_pump();
  }
  EXPECT_EQ(count(), 5u) << "then every 50 ms";
  // 1 is a line down; the wheel test shows 0 for a line up.
  for (const PlatMsg& m : vlog.of(PlatMsgKind::VScroll)) EXPECT_EQ(m.a, 1);
  plat_test_mouse_button(1, false);
  plat_pump();
  // Ten periods of 50 ms, long enough for a repeat that was still running to show.
  plat_test_advance_ms(500);
  plat_pump();
  EXPECT_EQ(count(), 5u) << "released: no more";
}

TEST_F(PlatInputTest, TheWheelScrollsScrollBarsAndOpenLists) {
  PlatRect v = plat_win_rect_screen(view);
  // The focus is in edit1, so the view gets the wheel because the pointer is over it.
  plat_test_mouse_move(v.x + 20, v.y + 20);
  plat_test_wheel(1);
  plat_test_wheel(-2);
  plat_pump();
  auto vs = vlog.of(PlatMsgKind::VScroll);
  // One notch up gives 3 messages and two notches down give 6, in that order.
  ASSERT_EQ(vs.size(), 9u) << "three lines a notch";
  for (int i = 0; i < 9; i++) EXPECT_EQ(vs[i].a, i < 3 ? 0 : 1) << i;
  // Over an open list, its rows move.
  for (int i = 0; i < 20; i++) plat_combo_add(combo, "Row");
  // 3 + 20 = 23 rows do not fit in 100 pixels, so the list has something to scroll.
  plat_combo_set_drop_height(combo, 100);
  plat_test_click(combo, 140, 10);
  plat_pump();
  ASSERT_TRUE(plat_combo_dropped(combo));
  PlatWin list = plat_combo_list(combo);
  PlatSurface* before = plat_surface_new(1, 1);
  const PlatSurface* f = plat_win_frame(list);
  plat_surface_resize(before, f->w, f->h);
  // Keeps a copy, because the frame is the window's own and is asked for again after the wheel,
  // when the old picture could no longer be compared.
  plat_blit(before, plat_surface_rect(before), 0, 0, f, plat_surface_rect(f));
  PlatRect row = list_row(1);
  plat_test_mouse_move(row.x + 5, row.y + 2);
  plat_test_wheel(-1);
  plat_pump();
  f = plat_win_frame(list);
  int diff = 0;
  for (int y = 0; y < f->h; y++)
    for (int x = 0; x < f->w; x++) diff += f->px[y * f->stride + x] != before->px[y * before->stride + x];
  EXPECT_GT(diff, 0) << "the list shows other rows";
  EXPECT_TRUE(plat_combo_dropped(combo));
  // Still the 9 from before: the list used the notch up and passed nothing on.
  EXPECT_EQ(vlog.of(PlatMsgKind::VScroll).size(), 9u) << "the view behind does not scroll";
  plat_surface_free(before);
}

TEST_F(PlatInputTest, TabAndShiftTabMoveThroughTheControlsInOrderAndSpacePresses) {
  // Disabled controls are passed over; the order is the creation order.
  PlatWin order[] = {edit2, combo, check, press};
  for (PlatWin w : order) {
    plat_test_key(9, 9);
    pump_dialog();
    EXPECT_EQ(plat_focus(), w);
  }
  // Shift is held around the Tab, which goes back from Press to the check box.
  plat_test_key_down(16);
  plat_test_key(9, 9);
  plat_test_key_up(16);
  pump_dialog();
  EXPECT_EQ(plat_focus(), check);
  flog.msgs.clear();
  // Space clicks the focused check box, and the form hears it as it hears a mouse click.
  plat_test_key(32, ' ');
  pump_dialog();
  EXPECT_EQ(commands(), std::vector<int>{ID_CHECK});
  EXPECT_EQ(text(edit1), "") << "Tab types nothing";
}

TEST_F(PlatInputTest, AClickWithoutMovementReportsNoMove) {
  PlatPoint p = plat_to_screen(view, {30, 30});
  plat_test_mouse_move(p.x, p.y);
  plat_pump();
  // The pointer is now known to be at this point, so the two reports below bring no new position
  // and must not become MouseMove messages. A false move between press and release would look like
  // a drag.
  vlog.msgs.clear();
  // As a backend reports it: the position with the press and the release.
  plat_test_mouse_move(p.x, p.y);
  plat_test_mouse_button(1, true);
  plat_test_mouse_move(p.x, p.y);
  plat_test_mouse_button(1, false);
  plat_pump();
  EXPECT_EQ(vlog.of(PlatMsgKind::ButtonDown).size(), 1u);
  EXPECT_EQ(vlog.of(PlatMsgKind::ButtonUp).size(), 1u);
  EXPECT_TRUE(vlog.of(PlatMsgKind::MouseMove).empty());
}

TEST_F(PlatInputTest, CopyAndPasteGoThroughTheSelectionsOfOtherPrograms) {
  plat_win_set_text(edit1, "part.apt");
  // Keys are given as key code and control character: 1 for Ctrl+A, 3 for Ctrl+C and, further
  // down, 22 for Ctrl+V.
  plat_test_key(65, 1);  // Ctrl+A offers the primary selection
  plat_test_key(67, 3);  // Ctrl+C the clipboard
  plat_pump();
  EXPECT_EQ(plat_test_selection(PlatSelection::Clipboard), "part.apt");
  EXPECT_EQ(plat_test_selection(PlatSelection::Primary), "part.apt");
  // Another program's texts come in, first line only.
  plat_test_set_selection(PlatSelection::Clipboard, "G01 X5\nG00 Z10");
  plat_win_focus(edit2);
  plat_test_key(86, 22);
  plat_pump();
  EXPECT_EQ(text(edit2), "G01 X5");
  plat_test_set_selection(PlatSelection::Primary, " Y7");
  // x 140 of 150 is past the end of the text, so the paste goes after "G01 X5". It takes " Y7"
  // from the primary selection although the clipboard still holds other text.
  plat_test_click(edit2, 140, 10, 2);  // the middle button, at the end
  plat_pump();
  EXPECT_EQ(text(edit2), "G01 X5 Y7");
}

TEST_F(PlatInputTest, ComposedCharactersOutsideLatin1AreRefusedWithABeep) {
  plat_input_char(0xE9);   // é
  plat_input_char(0xB0);   // °
  plat_input_char(0x20AC);  // the euro sign: the texts cannot hold it
  plat_pump();
  // Characters up to 0xFF are stored as one byte each. 0x20AC does not fit, so it is dropped and
  // accounts for the single beep.
  EXPECT_EQ(text(edit1), "\xE9\xB0");
  EXPECT_EQ(plat_test_beeps(), 1);
}

TEST_F(PlatInputTest, OnlyTheChangedRectangleIsComposedAgainAndTheFrameStaysWhole) {
  const PlatSurface* f = plat_win_frame(view);
  PlatSurface* s = plat_win_surface(view);
  f = plat_win_frame(view);
  for (int y = 0; y < s->h; y++)
    for (int x = 0; x < s->w; x++) s->px[y * s->stride + x] = 0x123456;
  // Covers x 10 to 39 and y 20 to 49, so 39, 49 is the last pixel inside and 40, 50 lies just
  // outside.
  plat_surface_touched_rect(view, {10, 20, 30, 30});
  f = plat_win_frame(view);
  // The frame belongs to the whole form, so the view's pixels are found by adding the view's place
  // within the form.
  PlatPoint o = plat_to_client(form, plat_to_screen(view, {0, 0}));
  int menu = 0;  // the form has no bar
  auto at = [&](int x, int y) { return f->px[(o.y + menu + y) * f->stride + o.x + x]; };
  EXPECT_EQ(at(10, 20), 0x123456u);
  EXPECT_EQ(at(39, 49), 0x123456u);
  EXPECT_NE(at(40, 50), 0x123456u) << "outside the rectangle nothing was composed";
  // Without a rectangle the whole view counts as changed, and the pixel left out before appears.
  plat_surface_touched(view);
  f = plat_win_frame(view);
  EXPECT_EQ(at(40, 50), 0x123456u);
}

}  // namespace
