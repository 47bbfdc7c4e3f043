// The built-in controls: what a click, a key or a choice notifies and in what
// order, and the dialog keys Return and Escape.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/plat_test.h"

namespace {

using Note = std::pair<int, PlatNotify>;

// Puts controls on a top-level form whose window procedure logs what it receives, injects pointer
// and key input, and compares the notifications that come back. Controls report to the form as
// Command messages, which notes() turns into pairs of control id and notification in order of
// arrival. Injected input is queued and takes effect when plat_pump dispatches it. Reading notes()
// empties the log, so a comparison covers what happened since the previous read, and a bare
// notes() call throws away the traffic of the setup.
class PlatCtlTest : public PlatTest {
 protected:
  PlatLog flog;
  PlatWin form = 0;
  void SetUp() override {
    PlatTest::SetUp();
    form = plat_win_create(PlatKind::TopLevel, 0, {0, 0, 500, 400}, PLAT_VISIBLE, 0, "Dialog");
    plat_win_set_proc(form, plat_log_proc, &flog);
  }
  PlatWin add(PlatKind k, PlatRect r, int id, const char* text = "") {
    return plat_win_create(k, form, r, PLAT_VISIBLE, id, text);
  }
  // Clears the whole log, not just the commands, so messages of other kinds must be read through
  // flog before this is called.
  std::vector<Note> notes() {
    std::vector<Note> out;
    for (const PlatMsg& m : flog.of(PlatMsgKind::Command)) out.push_back({m.a, m.notify});
    flog.msgs.clear();
    return out;
  }
  // x and y are relative to w. The pump is included, so the effects of the click are in the log on
  // return.
  void click(PlatWin w, int x, int y) {
    plat_test_click(w, x, y);
    plat_pump();
  }
  std::string text(PlatWin w) {
    char buf[256];
    plat_win_get_text(w, buf, sizeof buf);
    return buf;
  }
};

TEST_F(PlatCtlTest, ButtonsNotifyAClickOnlyWhenReleasedOnThemAndTakeTheFocus) {
  PlatWin ok = add(PlatKind::PushButton, {10, 10, 75, 23}, 1, "OK");
  PlatWin chk = add(PlatKind::CheckBox, {10, 50, 120, 20}, 7, "Check");
  PlatWin plain = add(PlatKind::Child, {200, 10, 100, 100}, 0);
  plat_pump();
  // Drops whatever creation and the first pump logged, so the next list starts with the click.
  flog.msgs.clear();
  click(ok, 5, 5);
  // The focus moves before the click is reported, hence SetFocus ahead of Clicked.
  EXPECT_EQ(notes(), (std::vector<Note>{{1, PlatNotify::SetFocus}, {1, PlatNotify::Clicked}}));
  EXPECT_EQ(plat_focus(), ok);
  click(plain, 5, 5);
  EXPECT_EQ(plat_focus(), ok) << "a plain child does not take the focus";
  // Pressed on the button, released away from it: no click.
  PlatPoint p = plat_to_screen(ok, {5, 5});
  plat_test_mouse_move(p.x, p.y);
  plat_test_mouse_button(1, true);
  // ok covers 10 to 85 across and 10 to 33 down in the form. The release lands at 15 + 200 = 215
  // both ways, outside ok and also below plain, which ends at 110.
  plat_test_mouse_move(p.x + 200, p.y + 200);
  plat_test_mouse_button(1, false);
  plat_pump();
  // ok already had the focus, so the abandoned press logs no SetFocus either.
  EXPECT_EQ(notes(), std::vector<Note>{});
  // A check box is not automatic: the click notifies, the program decides.
  click(chk, 5, 10);
  // The old holder hears KillFocus before the new one hears SetFocus, and both come before the
  // click.
  EXPECT_EQ(notes(), (std::vector<Note>{{1, PlatNotify::KillFocus}, {7, PlatNotify::SetFocus}, {7, PlatNotify::Clicked}}));
  EXPECT_FALSE(plat_ctl_get_check(chk));
  plat_ctl_set_check(chk, true);
  EXPECT_TRUE(plat_ctl_get_check(chk));
  plat_win_enable(ok, false);
  click(ok, 5, 5);
  EXPECT_EQ(notes(), std::vector<Note>{}) << "a disabled button hears nothing";
}

TEST_F(PlatCtlTest, EditTypesSelectsCopiesPastesAndNotifiesEachChange) {
  PlatWin ed = add(PlatKind::Edit, {10, 10, 200, 22}, 5);
  plat_win_focus(ed);
  plat_pump();
  notes();
  plat_test_type("hello");
  plat_pump();
  EXPECT_EQ(text(ed), "hello");
  // One notification for each of the five typed letters.
  EXPECT_EQ(notes().size(), 5u);
  plat_test_key(8, 8);    // Backspace
  plat_test_key(36);      // Home
  // Delete carries the character 127 as well, which must not end up in the text. The steps give
  // "hello", "hell", the caret at 0, then "ell".
  plat_test_key(46, 127); // Delete
  plat_pump();
  EXPECT_EQ(text(ed), "ell");
  // With Shift held, two Rights stretch the selection from 0 to 2, which is "el". Shift is let go
  // before the copy and the selection stays.
  plat_test_key_down(16);
  plat_test_key(39);
  plat_test_key(39);
  plat_test_key_up(16);
  // No Ctrl key is pressed here: the control code 3 by itself makes the edit copy.
  plat_test_key(3, 3);  // Ctrl+C
  plat_pump();
  int a, b;
  plat_edit_get_sel(ed, &a, &b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 2);
  EXPECT_STREQ(plat_clipboard_get(), "el");
  // End drops the selection, so the paste inserts instead of replacing: "ell" + "el" is "ellel".
  plat_test_key(35);    // End
  plat_test_key(22, 22);  // Ctrl+V
  plat_test_key(13, 13);  // Return and Tab type nothing
  plat_test_key(9, 9);
  plat_pump();
  EXPECT_EQ(text(ed), "ellel");
  notes();
  plat_win_set_text(ed, "x");
  plat_pump();
  EXPECT_EQ(text(ed), "x");
  PlatWin other = add(PlatKind::PushButton, {10, 50, 75, 23}, 3, "B");
  plat_win_focus(other);
  // There is no pump after plat_win_focus, so both notifications are sent during that call. The
  // list also shows that plat_win_set_text notified nothing: a text set by the program is not
  // reported as typing is.
  EXPECT_EQ(notes(), (std::vector<Note>{{5, PlatNotify::KillFocus}, {3, PlatNotify::SetFocus}}));
}

TEST_F(PlatCtlTest, ALongTextScrollsToKeepTheCaretInSight) {
  PlatWin ed = add(PlatKind::Edit, {10, 10, 60, 22}, 5);
  plat_win_focus(ed);
  plat_test_type("abcdefghijklmnopqrstuvwxyz");
  plat_pump();
  EXPECT_EQ(text(ed).size(), 26u);
  // The caret bar at the right of the last letters.
  const PlatSurface* f = plat_win_frame(form);
  // The form sits at 0, 0 on the screen, so screen coordinates of the edit index the form's frame
  // directly.
  PlatRect r = plat_win_rect_screen(ed);
  int dark = 0;
  // Scans the middle row of the 22-pixel field and counts pixels whose low byte is under 0x40 as
  // dark.
  for (int x = r.x; x < r.x + r.w; x++) dark += (f->px[(r.y + 11) * f->stride + x] & 0xFF) < 0x40;
  EXPECT_GT(dark, 0);
  plat_test_key(36);
  plat_pump();
  int a, b;
  plat_edit_get_sel(ed, &a, &b);
  EXPECT_EQ(a, 0);
}

TEST_F(PlatCtlTest, ReturnAndEscapePressTheButtonsOneAndTwoUnlessTheControlIsFiltered) {
  PlatWin ed = add(PlatKind::Edit, {10, 10, 100, 22}, 4);
  // Cancel is created before OK and stands to its left, so a right result shows that the ids
  // decide, not the order or the place.
  add(PlatKind::PushButton, {10, 50, 75, 23}, 2, "Cancel");
  add(PlatKind::PushButton, {100, 50, 75, 23}, 1, "OK");
  plat_win_focus(ed);
  plat_pump();
  notes();
  // Works like a dialog's loop: plat_dialog_nav sees a message first, and what it takes is neither
  // translated nor dispatched, so the edit never gets that Return or Escape.
  auto run = [&](int vk) {
    plat_test_key(vk, vk);
    PlatMsg m;
    while (plat_next_msg(&m, false)) {
      if (plat_dialog_nav(form, m)) continue;
      plat_translate(m);
      plat_dispatch(m);
    }
  };
  run(13);
  // No KillFocus appears: the button is pressed from the keyboard while the edit keeps the focus.
  EXPECT_EQ(notes(), (std::vector<Note>{{1, PlatNotify::Clicked}}));
  run(27);
  EXPECT_EQ(notes(), (std::vector<Note>{{2, PlatNotify::Clicked}}));
  EXPECT_EQ(text(ed), "");
  // The filter returns false for every message, so it is its presence that makes plat_dialog_nav
  // leave Return alone.
  plat_ctl_set_filter(ed, [](const PlatMsg&, void*, intptr_t*) { return false; }, nullptr);
  run(13);
  EXPECT_EQ(notes(), std::vector<Note>{}) << "a filtered field keeps Return for itself";
}

TEST_F(PlatCtlTest, ComboNotifiesFocusDropDownSelectionAndCloseUpInOrder) {
  PlatWin cb = add(PlatKind::ComboList, {10, 10, 150, 22}, 9);
  for (const char* s : {"one", "two", "three"}) plat_combo_add(cb, s);
  plat_combo_set_sel(cb, 0);
  plat_pump();
  notes();
  click(cb, 140, 10);
  ASSERT_TRUE(plat_combo_dropped(cb));
  EXPECT_EQ(notes(), (std::vector<Note>{{9, PlatNotify::SetFocus}, {9, PlatNotify::DropDown}}));
  PlatWin list = plat_combo_list(cb);
  ASSERT_TRUE(plat_win_valid(list));
  int rh = plat_font_height(plat_font_default()) + 2;
  // Rows start below a 1-pixel border and are rh high, so this is 3 pixels into row 2, "three".
  click(list, 20, 1 + 2 * rh + 3);
  EXPECT_FALSE(plat_combo_dropped(cb));
  EXPECT_FALSE(plat_win_valid(list));
  EXPECT_EQ(plat_combo_get_sel(cb), 2);
  EXPECT_EQ(notes(), (std::vector<Note>{{9, PlatNotify::SelChange}, {9, PlatNotify::CloseUp}}));
  // Keys: Up while closed changes the choice; F4 opens, Escape closes.
  plat_test_key(38);
  plat_test_key(115);
  plat_test_key(27, 27);
  plat_pump();
  // Up moves from 2 to 1. Escape then closes the opened list without touching the choice, so there
  // is a single SelChange.
  EXPECT_EQ(plat_combo_get_sel(cb), 1);
  EXPECT_EQ(notes(), (std::vector<Note>{{9, PlatNotify::SelChange}, {9, PlatNotify::DropDown}, {9, PlatNotify::CloseUp}}));
  // A press elsewhere closes the list without a choice.
  click(cb, 140, 10);
  click(form, 400, 300);
  EXPECT_FALSE(plat_combo_dropped(cb));
  EXPECT_EQ(notes(), (std::vector<Note>{{9, PlatNotify::DropDown}, {9, PlatNotify::CloseUp}}));
  EXPECT_EQ(plat_combo_get_sel(cb), 1);
  // Destroyed while open: the list goes with it.
  click(cb, 140, 10);
  list = plat_combo_list(cb);
  plat_win_destroy(cb);
  EXPECT_FALSE(plat_win_valid(list));
}

TEST_F(PlatCtlTest, UpDownProgressAndToolBar) {
  PlatWin ud = add(PlatKind::UpDown, {10, 10, 16, 22}, 11);
  PlatWin pr = add(PlatKind::Progress, {40, 10, 100, 16}, 0);
  PlatWin tb = add(PlatKind::ToolBar, {0, 100, 500, 26}, 0);
  // The answer to a tip request is a pointer to text passed as an integer. String literals outlive
  // the call, so the pointer stays good after the return.
  flog.then = [](const PlatMsg& m, PlatLog*) -> intptr_t {
    if (m.kind == PlatMsgKind::NotifyToolTip) return reinterpret_cast<intptr_t>(m.a == 302 ? "Shade" : "");
    return plat_default(m);
  };
  int n;
  const PlatImage16* imgs = plat_toolbar_builtin_images(&n);
  ASSERT_EQ(n, 10);
  // The second row is a separator with no image and no command; the fourth is a disabled button.
  PlatToolButton bs[] = {{0, 301, true, false, false}, {-1, 0, true, false, true}, {1, 302, true, false, false},
                         {2, 303, false, false, false}};
  plat_toolbar_set(tb, imgs, n, bs, 4);
  plat_pump();
  flog.msgs.clear();
  // The upper half of the control, y 3 of 22, reports +1 and the lower half, y 18, reports -1.
  click(ud, 8, 3);
  click(ud, 8, 18);
  auto ups = flog.of(PlatMsgKind::NotifyUpDown);
  ASSERT_EQ(ups.size(), 2u);
  EXPECT_EQ(ups[0].b, 1);
  EXPECT_EQ(ups[1].b, -1);
  EXPECT_EQ(ups[0].ctl, ud);
  // A value past the end is held at 100.
  plat_progress_set(pr, 140);
  EXPECT_EQ(plat_progress_get(pr), 100);
  // A tool button: its command, with the bar as control; a tip after a rest.
  PlatRect r = plat_toolbar_button_rect(tb, 302);
  // A left margin of 4, the first button of 23 and the separator of 8 put this button at 35.
  EXPECT_EQ(r.x, 4 + 23 + 8);
  EXPECT_EQ(r.w, 23);
  click(tb, r.x + 5, r.y + 5);
  auto cmds = flog.of(PlatMsgKind::Command);
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].a, 302);
  EXPECT_EQ(cmds[0].ctl, tb);
  EXPECT_FALSE(plat_toolbar_checked(tb, 302)) << "pressed only when the program checks it";
  plat_toolbar_check(tb, 302, true);
  EXPECT_TRUE(plat_toolbar_checked(tb, 302));
  PlatRect d = plat_toolbar_button_rect(tb, 303);
  flog.msgs.clear();
  click(tb, d.x + 5, d.y + 5);
  EXPECT_TRUE(flog.of(PlatMsgKind::Command).empty()) << "a disabled tool button does nothing";
  PlatPoint p = plat_to_screen(tb, {r.x + 8, r.y + 8});
  plat_test_mouse_move(p.x + 1, p.y);
  plat_pump();
  plat_test_mouse_move(p.x, p.y);
  plat_pump();
  EXPECT_STREQ(plat_toolbar_tip(tb), "");
  // Time is simulated: the tip appears because the clock is moved on, not because the test waits.
  plat_test_advance_ms(1000);
  plat_pump();
  EXPECT_STREQ(plat_toolbar_tip(tb), "Shade");
  auto asks = flog.of(PlatMsgKind::NotifyToolTip);
  ASSERT_FALSE(asks.empty());
  EXPECT_EQ(asks.back().a, 302);
}

}  // namespace
