// The window procedure: mouse buttons and drags, keys and accelerators,
// fields, commands, up-down arrows, scroll bars and the default callbacks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/tk_test.h"
#include "toolkit/tk_proc.h"

namespace {

// One record shape serves all four recorders, so the slots change meaning: a holds a button, an
// item id, a key code or a command number, and b holds the mouse phase or the is_char mark. Slots
// a recorder has no use for stay 0, which lets a test compare whole records with ==.
struct Call {
  int window, a, x, y, b;
  bool operator==(const Call&) const = default;
};
// The callbacks are plain functions with no room for a context pointer, so what they see lands in
// these file-wide lists, in call order.
std::vector<Call> mouse, events, keys, commands;

void on_mouse(int w, int button, int x, int y, int phase) { mouse.push_back({w, button, x, y, phase}); }
// The item pointer may be null, as for a plain click on a window; the record then carries -1 in
// place of an id.
void on_event(int w, ITEM* it, int x, int y) { events.push_back({w, it ? it->id : -1, x, y, 0}); }
void on_key(int w, int code, int is_char) { keys.push_back({w, code, 0, 0, is_char}); }
void on_command(int w, int id) { commands.push_back({w, id, 0, 0, 0}); }

// Gives each test a shown 400 by 300 form in main_, with its first messages already handled, so
// that later pumps deal with the test's own input.
class TkProcTest : public TkTest {
 protected:
  void SetUp() override {
    TkTest::SetUp();
    // The lists outlive a test when several run in one process; without this a size check would
    // count the calls of the test before.
    mouse.clear(), events.clear(), keys.clear(), commands.clear();
    main_ = win_create_form(0, 0, 0, 400, 300);
    win_show(main_);
    tk_test_pump(main_);
  }
  // Creates and shows a form without pumping it. Its messages wait until the test pumps, and the
  // test chooses which form is the running one.
  int form(int x, int y, int w, int h) {
    int f = win_create_form(0, x, y, w, h);
    win_show(f);
    return f;
  }
  int main_ = -1;
};

// Phases are 1 for press, 2 for motion while held and 3 for release. A click therefore gives two
// calls, and a drag gives one or more calls between them.
TEST_F(TkProcTest, ButtonNumbersAndTheDragProtocol) {
  int c = win_create_child(main_, 100, 100, 200, 100, TK_WIN_NO_EDGE);
  tk_win(c)->mouse_cb = on_mouse;
  PlatWin hc = tk_win(c)->hwnd;
  struct Case {
    int mouse_buttons, physical, reported;
  };
  // With three buttons the physical number passes through. With two, physical button 3 is reported
  // as 2, so callbacks find the right button under the same number as the middle one.
  const Case cases[] = {{3, 1, 1}, {3, 2, 2}, {3, 3, 3}, {2, 3, 2}, {2, 2, 2}};
  for (const Case& k : cases) {
    mouse.clear();
    win_mouse_buttons = k.mouse_buttons;
    plat_test_click(hc, 10, 20, k.physical);
    tk_test_pump(main_);
    // An assertion and not an expectation, because the next lines index the list and would read
    // past its end if a call were missing.
    ASSERT_EQ(mouse.size(), 2u);
    EXPECT_EQ(mouse[0], (Call{c, k.reported, 10, 20, 1}));
    EXPECT_EQ(mouse[1], (Call{c, k.reported, 10, 20, 3}));
  }
  // The setting is global to the toolkit, so it goes back to 3 before the drag part relies on
  // plain button numbers.
  win_mouse_buttons = 3;

  // Press, motion while held (in the pressed window's coordinates, even
  // outside it), release; then motion reaches nobody.
  mouse.clear();
  PlatPoint at = plat_to_screen(hc, {5, 5});
  plat_test_mouse_move(at.x, at.y);
  tk_test_pump(main_);
  EXPECT_TRUE(mouse.empty());
  plat_test_mouse_button(1, true);
  // From client point (5,5) this is 250 right and 50 up, so the callback gets (255,-45): beyond
  // the child's width of 200 and above its top, yet still in its coordinates.
  plat_test_mouse_move(at.x + 250, at.y - 50);
  tk_test_pump(main_);
  plat_test_mouse_button(1, false);
  // This move is queued behind the release and pumped with it. The total of three calls shows that
  // motion stops being reported as soon as the button is up.
  plat_test_mouse_move(at.x, at.y);
  tk_test_pump(main_);
  ASSERT_EQ(mouse.size(), 3u);
  EXPECT_EQ(mouse[0], (Call{c, 1, 5, 5, 1}));
  EXPECT_EQ(mouse[1], (Call{c, 1, 255, -45, 2}));
  EXPECT_EQ(mouse[2].b, 3);
  // -1 means no drag is in progress; the release must clear the drag window, or later motion would
  // still go to the child.
  EXPECT_EQ(win_drag_window(), -1);
}

// The form passed to the pump is the running one. Presses on it and on forms whose parent it is
// get through, while a press on any other form is dropped.
TEST_F(TkProcTest, PressesReachOnlyTheRunningFormAndItsOwnForms) {
  tk_win(main_)->mouse_cb = on_mouse;
  int box = form(500, 0, 200, 100);
  int owned = form(800, 0, 100, 100);
  // win_create_form takes no parent, so ownership is written into the record by hand; this link
  // alone is what lets presses reach the second form.
  tk_win(owned)->parent = box;
  tk_win(owned)->mouse_cb = on_mouse;
  tk_win(box)->mouse_cb = on_mouse;
  plat_test_click(tk_win(main_)->hwnd, 10, 10);
  plat_test_click(tk_win(owned)->hwnd, 10, 10);
  plat_test_click(tk_win(box)->hwnd, 10, 10);
  tk_test_pump(box);
  // Three clicks were queued but only two count, each as press and release: calls 0 and 1 belong
  // to owned, 2 and 3 to box, and main_ adds none.
  ASSERT_EQ(mouse.size(), 4u);
  EXPECT_EQ(mouse[0].window, owned);
  EXPECT_EQ(mouse[2].window, box);
}

TEST_F(TkProcTest, KeysAcceleratorsAndModifiers) {
  ITEM* items = tk_test_items(main_, 2);
  items[1].key = 116;  // F5
  items[1].id = 7;
  tk_win(main_)->event_cb = on_event;
  tk_win(main_)->key_cb = on_key;
  // The pointer position matters twice: keys go to a child lying under it, and an accelerator's
  // event carries it, hence the 1000 and 900 expected in the first row.
  plat_test_mouse_move(1000, 900);  // outside every child
  struct Case {
    int vk, ch;
    std::vector<Call> events, keys;
  };
  // Each row gives a virtual key, a character, and the calls expected from them. An accelerator
  // and key_cb exclude each other: no row fills both lists.
  const std::vector<Case> cases = {
      {116, 0, {{main_, 7, 1000, 900, 0}}, {}},  // the item takes it, key_cb sees nothing
      {124, 0, {}, {}},                          // F13 reaches nothing
      {65, 'a', {}, {{main_, 'a', 0, 0, 1}}},    // a letter comes as its character only
      {37, 0, {}, {{main_, 37, 0, 0, 0}}},       // Left
      {46, 0, {}, {{main_, 46, 0, 0, 0}}},       // Delete, no character
      {123, 0, {}, {{main_, 123, 0, 0, 0}}},     // F12
      {0, '.', {}, {{main_, '.', 0, 0, 1}}},     // no virtual key: no item's "no accelerator"
  };
  for (const Case& k : cases) {
    events.clear(), keys.clear();
    plat_test_key(k.vk, k.ch);
    tk_test_pump(main_);
    EXPECT_EQ(events, k.events) << k.vk;
    EXPECT_EQ(keys, k.keys) << k.vk;
  }
  // Ctrl-P and Ctrl-Q typed as characters touch no modifier.
  win_key(main_, 1, 16);
  win_key(main_, 1, 17);
  EXPECT_EQ(win_get_shift(), 0);
  EXPECT_EQ(win_get_ctrl(), 0);
  // Only the press is sent, so Ctrl is still held when the state is read; a full key stroke would
  // already have released it.
  plat_test_key_down(17);
  tk_test_pump(main_);
  EXPECT_EQ(win_get_ctrl(), 1);
  plat_test_key_up(17);
  plat_test_key_down(16);
  tk_test_pump(main_);
  EXPECT_EQ(win_get_ctrl(), 0);
  EXPECT_EQ(win_get_shift(), 1);
  plat_test_key_up(16);
  tk_test_pump(main_);
  EXPECT_EQ(win_get_shift(), 0);
}

// Two rules for where a key goes: inside the running form the child under the pointer gets it, and
// the running form comes before the window that has the platform focus.
TEST_F(TkProcTest, KeysGoToTheChildUnderThePointerAndToTheRunningBox) {
  int c = win_create_child(main_, 50, 50, 100, 100, 0);
  tk_win(c)->key_cb = on_key;
  tk_win(main_)->key_cb = on_key;
  // The child covers 50 to 150 in both directions, so (150,150) is one step past its last pixel
  // and still counts as inside.
  PlatPoint p = plat_to_screen(tk_win(main_)->hwnd, {150, 150});  // on the bound, included
  plat_test_mouse_move(p.x, p.y);
  plat_test_key(36);
  tk_test_pump(main_);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].window, c);

  keys.clear();
  int box = form(600, 600, 100, 100);
  tk_win(box)->key_cb = on_key;
  // The focus stays on main_ while the pump runs box. The single call recorded for box shows that
  // the running form decides, not the focus.
  plat_win_focus(tk_win(main_)->hwnd);  // the main window has the focus
  plat_test_key(36);
  tk_test_pump(box);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].window, box);
}

TEST_F(TkProcTest, FieldsTabReturnAndWidth) {
  int f = form(100, 100, 300, 200);
  ITEM* items = tk_test_items(f, 4);
  PlatWin hf = tk_win(f)->hwnd;
  // Item 2 gets no control: it is the disabled one that Tab has to step over on the way from item
  // 1 to item 3.
  int fields[] = {0, 1, 3};
  for (int i : fields) {
    items[i].flags = TK_ITEM_EDIT | TK_ITEM_FOCUS;
    items[i].width = 8;
    // The buffer is exactly as large as width, terminating zero included, which is why only seven
    // characters can be copied into it.
    items[i].value = static_cast<char*>(std::calloc(8, 1));
    items[i].value_size = 8;
    items[i].field_ctl = plat_win_create(PlatKind::Edit, hf, {10, 10 + 30 * i, 200, 24}, PLAT_VISIBLE, 0, "");
    // The controls get the keys from the platform, so win_ctrl_proc has to sit in front of each
    // one for Tab, Return and F2 to act on the form and not on the text.
    plat_ctl_set_filter(items[i].field_ctl, win_ctrl_proc, nullptr);
  }
  items[2].flags = TK_ITEM_FOCUS | TK_ITEM_DISABLED;
  items[3].key = 113;  // F2
  tk_win(f)->event_cb = on_event;
  plat_win_focus(items[0].field_ctl);
  tk_test_pump(f);
  // The form's focus index follows the platform focus only once the messages have been pumped; Tab
  // and Return start from this index.
  EXPECT_EQ(tk_win(f)->focus, 0);
  plat_test_type("abcdefghij");
  tk_test_pump(f);
  EXPECT_STREQ(items[0].value, "abcdefg");  // width 8: at most 7 characters
  plat_test_key(13, 13);
  tk_test_pump(f);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].a, items[0].id);
  plat_test_key(9, 9);
  tk_test_pump(f);
  EXPECT_EQ(plat_focus(), items[1].field_ctl);
  plat_test_key(9, 9);  // the disabled item is skipped
  tk_test_pump(f);
  EXPECT_EQ(plat_focus(), items[3].field_ctl);
  plat_test_key(9, 9);  // wraps to the first
  tk_test_pump(f);
  EXPECT_EQ(plat_focus(), items[0].field_ctl);
  EXPECT_STREQ(items[0].value, "abcdefg");  // no Tab or Return entered the field
  char text[32];
  // The control keeps all ten letters while the item's value stops at seven: the width limits the
  // copy, not the typing.
  plat_win_get_text(items[0].field_ctl, text, sizeof text);
  EXPECT_STREQ(text, "abcdefghij");
  events.clear();
  // F2 belongs to item 3 but is typed while item 0 has the focus. The event names item 3, and the
  // focus does not move.
  plat_test_key(113);  // an accelerator typed in a field
  tk_test_pump(f);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].a, items[3].id);
  EXPECT_EQ(tk_focus_item(f), &tk_win(f)->items[0]);
  // Punctuation comes without a virtual key: it is typed, it fires nothing.
  events.clear();
  // Key 35 comes first so that the punctuation lands behind the ten letters already in the field.
  plat_test_key(35);
  plat_test_type(".,;");
  tk_test_pump(f);
  EXPECT_TRUE(events.empty());
  plat_win_get_text(items[0].field_ctl, text, sizeof text);
  EXPECT_STREQ(text, "abcdefghij.,;");
}

TEST_F(TkProcTest, FocusOrder) {
  int f = form(0, 0, 10, 10);
  ITEM* items = tk_test_items(f, 5);
  for (int i : {1, 3}) items[i].flags = TK_ITEM_FOCUS;
  WINDOW* w = tk_win(f);
  struct Case {
    int focus, direction, next;
  };
  // A focus of -1, or one outside the five items such as 9, starts at the first item that accepts
  // it. Otherwise the search runs in the given direction and wraps: from 1 backwards it passes 0
  // and 4 and stops at 3.
  const Case cases[] = {{-1, 1, 1}, {9, 1, 1}, {1, 1, 3}, {3, 1, 1}, {3, -1, 1}, {1, -1, 3}, {4, -1, 3}, {2, -1, 1}};
  for (const Case& c : cases) {
    w->focus = c.focus;
    EXPECT_EQ(tk_focus_next(w, c.direction), c.next) << c.focus << " " << c.direction;
  }
  // With item 1 hidden and item 3 disabled nothing can take the focus. The search has to end with
  // -1 instead of going round for ever.
  items[1].visible = 0;
  items[3].flags |= TK_ITEM_DISABLED;
  EXPECT_EQ(tk_focus_next(w, 1), -1);
}

// A command number is the window index times 50 plus the item index: 153 is window 3, item 3. The
// numbers below are fixed, so the windows must land in known slots first.
TEST_F(TkProcTest, CommandsFromMenusControlsAndUpDown) {
  int f = form(0, 0, 300, 200);  // window 1
  ASSERT_EQ(f, 1);
  for (int i = 2; i <= 3; i++) win_create_child(f, 0, 0, 1, 1, 0);
  int holder = win_create_child(f, 0, 0, 0, 0, TK_WIN_MENUBAR);
  ASSERT_EQ(holder, 4);
  // Freeing slot 3 makes the next creation take it, which puts the menu holder at the index that
  // 153 decodes to.
  win_destroy(3);
  holder = win_create_child(f, 0, 0, 0, 0, TK_WIN_MENUBAR);
  ASSERT_EQ(holder, 3);
  // Four items make index 3 the last valid one, so 153 is found and 154, item 4, is not.
  tk_test_items(holder, 4);
  tk_win(holder)->event_cb = on_event;
  int win, item;
  EXPECT_EQ(win_find_command(153, &win, &item), 1);
  EXPECT_EQ(win, 3);
  EXPECT_EQ(item, 3);
  EXPECT_EQ(win_find_command(154, &win, &item), 0);  // item outside the window
  EXPECT_EQ(win_find_command(50 * 29, &win, &item), 0);
  PlatWin hf = tk_win(f)->hwnd;
  // The message goes to the form, yet the event is reported for window 3: the number picks the
  // window, not the handle the message was sent to.
  plat_post(plat_msg_make(hf, PlatMsgKind::Command, 153));
  plat_post(plat_msg_make(hf, PlatMsgKind::Command, 1450));  // decodes outside the table: ignored
  tk_test_pump(f);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], (Call{3, 103, 0, 0, 0}));
  // A window with a command callback takes its menu commands itself.
  tk_win(f)->command_cb = on_command;
  plat_post(plat_msg_make(hf, PlatMsgKind::Command, 153));
  tk_test_pump(f);
  EXPECT_EQ(commands, (std::vector<Call>{{f, 153, 0, 0, 0}}));

  // Up-down: the up arrow reports the up-down item, the down arrow the item
  // two places before it. A check box reads its state; a push button is pressed.
  events.clear();
  ITEM* items = tk_test_items(f, 4);
  // Items 0 and 2 form the up-down pair. The arrows are one control, held by item 2, and its lower
  // half stands for item 0.
  items[0].id = 20;
  items[2].button_ctl = plat_win_create(PlatKind::UpDown, hf, {10, 10, 16, 24}, PLAT_VISIBLE, 0, "");
  items[2].id = 22;
  items[3].flags = TK_ITEM_CHECK;
  items[3].choice = 0;
  items[3].button_ctl = plat_win_create(PlatKind::CheckBox, hf, {40, 10, 100, 24}, PLAT_VISIBLE, 0, "c");
  items[1].button_ctl = plat_win_create(PlatKind::PushButton, hf, {40, 50, 100, 24}, PLAT_VISIBLE, 0, "b");
  tk_win(f)->event_cb = on_event;
  PlatRect ud = plat_win_rect_screen(items[2].button_ctl);
  plat_test_click_screen({ud.x, ud.y, ud.w, ud.h / 2});
  plat_test_click_screen({ud.x, ud.y + ud.h / 2, ud.w, ud.h / 2});
  tk_test_pump(f);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].a, 22);
  EXPECT_EQ(events[1].a, 20);
  events.clear();
  // The check is set by hand because a click does not flip the control. The click then copies the
  // control's state into choice, which goes from 0 to 1.
  plat_ctl_set_check(items[3].button_ctl, true);
  plat_test_click(items[3].button_ctl, 5, 5);
  plat_test_click(items[1].button_ctl, 5, 5);
  tk_test_pump(f);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(items[3].choice, 1);
  EXPECT_EQ(items[1].state, 1);
}

TEST_F(TkProcTest, DefaultEventCallback) {
  int f = form(0, 0, 300, 200);
  ITEM* items = tk_test_items(f, 4);
  PlatWin hf = tk_win(f)->hwnd;
  items[0].flags = TK_ITEM_CHECK;
  items[0].choice = 0;
  items[0].button_ctl = plat_win_create(PlatKind::CheckBox, hf, {0, 0, 100, 20}, PLAT_VISIBLE, 0, "c");
  items[1].flags = TK_ITEM_RADIO;
  items[1].button_ctl = plat_win_create(PlatKind::Radio, hf, {0, 30, 100, 20}, PLAT_VISIBLE, 0, "r");
  items[2].id = 1;
  items[3].id = 9;
  tk_win(f)->event_cb = tk_event_default_cb;
  // A click on a check box flips it once (the control does not flip itself).
  plat_test_click(items[0].button_ctl, 5, 5);
  tk_test_pump(f);
  EXPECT_EQ(items[0].choice, 1);
  EXPECT_TRUE(plat_ctl_get_check(items[0].button_ctl));
  plat_test_click(items[1].button_ctl, 5, 5);
  tk_test_pump(f);
  EXPECT_EQ(items[1].state, 1);
  // Id 1 closes the form: flags drop to 0 but the record stays in use. Id 9 destroys it, so it has
  // to come last, while the items are still there.
  tk_event_default_cb(f, &items[2], 0, 0);
  EXPECT_EQ(tk_win(f)->flags, 0u);
  EXPECT_EQ(tk_win(f)->used, 1);
  tk_event_default_cb(f, &items[3], 0, 0);
  EXPECT_EQ(tk_win(f)->used, 0);

  // The default mouse callback reports a left press as a plain click.
  int c = win_create_child(main_, 0, 0, 100, 100, 0);
  tk_win(c)->mouse_cb = tk_mouse_default_cb;
  tk_win(c)->event_cb = on_event;
  plat_test_click(tk_win(c)->hwnd, 7, 8, 1);
  // Neither the release of button 1 nor the click with button 3 adds an event, so just one is
  // left, with -1 because no item was hit.
  plat_test_click(tk_win(c)->hwnd, 7, 8, 3);
  tk_test_pump(main_);
  EXPECT_EQ(events, (std::vector<Call>{{c, -1, 7, 8, 0}}));
}

TEST_F(TkProcTest, ScrollActions) {
  int c = win_create_child(main_, 0, 0, 200, 200, 0);
  win_scrollbar_set(c, 10, 40, 1);
  EXPECT_TRUE(plat_vscroll_visible(tk_win(c)->hwnd));
  WINDOW* w = tk_win(c);
  struct Case {
    int first, code, position, answer, after;
  };
  // Lines run from 1 to 40 with ten showing, and a page moves 8, two lines less than show: 20 back
  // gives 12, and 36 forward stops at 40. The answer is 0 where nothing moves, except for code 8,
  // which answers 1.
  const Case cases[] = {
      {1, 0, 0, 0, 1},    {5, 0, 0, 1, 4},    {40, 1, 0, 0, 40}, {39, 1, 0, 1, 40},
      {1, 2, 0, 0, 1},    {5, 2, 0, 1, 1},    {20, 2, 0, 1, 12}, {5, 3, 0, 1, 13},
      {36, 3, 0, 1, 40},  {40, 3, 0, 0, 40},  {7, 4, 30, 0, 7},  {7, 5, 30, 1, 30},
      {7, 5, 99, 1, 40},  {7, 8, 0, 1, 7},
  };
  for (const Case& k : cases) {
    w->first = k.first;
    EXPECT_EQ(win_vscroll(c, k.code, k.position), k.answer) << k.first << " " << k.code;
    EXPECT_EQ(w->first, k.after) << k.first << " " << k.code;
  }
  // Two lines showing: a page still moves forward.
  win_scrollbar_set(c, 2, 40, 1);
  w->first = 5;
  EXPECT_EQ(win_vscroll(c, 3, 0), 1);
  EXPECT_EQ(w->first, 6);
  // Fifty lines showing for a text of 40 leaves nothing to scroll, and the bar is hidden.
  win_scrollbar_set(c, 50, 40, 1);
  EXPECT_FALSE(plat_vscroll_visible(tk_win(c)->hwnd));
}

TEST_F(TkProcTest, CursorsAndBorders) {
  int c = win_create_child(main_, 100, 50, 200, 100, TK_WIN_DRAG_LEFT | TK_WIN_DRAG_BOTTOM);
  tk_win(c)->flags |= TK_WIN_DRAG_LEFT | TK_WIN_DRAG_BOTTOM;
  struct Case {
    int x, y, answer;
  };
  // The child spans 100 to 300 across and 50 to 150 down. Five pixels from the left edge gives 4,
  // five from the bottom gives 5, and in the corner the bottom edge wins.
  const Case cases[] = {{105, 80, 4}, {150, 80, 0}, {150, 145, 5}, {105, 145, 5}};
  for (const Case& k : cases) EXPECT_EQ(win_border_cursor(main_, c, k.x, k.y), k.answer) << k.x << "," << k.y;
  EXPECT_EQ(tk_win(main_)->cursor, 5);
  // The kind passed in and the number stored are different scales: 4 is stored as 2. An unknown
  // kind such as 9 leaves the stored number alone.
  win_set_cursor(c, 4);
  EXPECT_EQ(tk_win(c)->cursor, 2);
  EXPECT_EQ(plat_cursor(), PlatCursor::IBeam);
  win_set_cursor(c, 9);  // no such kind
  EXPECT_EQ(tk_win(c)->cursor, 2);
  // The pointer over the client area shows the window's own cursor.
  PlatPoint p = plat_to_screen(tk_win(c)->hwnd, {50, 50});
  plat_test_mouse_move(p.x, p.y);
  tk_test_pump(main_);
  EXPECT_EQ(plat_cursor(), PlatCursor::IBeam);
}

// A press on a child's draggable edge belongs to the form around it. All three calls name main_
// and use its coordinates, although the child has a mouse callback too.
TEST_F(TkProcTest, DraggingABorderReachesTheFormAsButtonOne) {
  int c = win_create_child(main_, 100, 50, 200, 100, 0);
  tk_win(c)->flags |= TK_WIN_DRAG_LEFT;
  tk_win(c)->mouse_cb = on_mouse;
  tk_win(main_)->mouse_cb = on_mouse;
  PlatPoint edge = plat_to_screen(tk_win(main_)->hwnd, {100, 80});  // the child's sunken edge
  plat_test_mouse_move(edge.x, edge.y);
  tk_test_pump(main_);
  // The sizing cursor appears on motion alone, before any button is down.
  EXPECT_EQ(plat_cursor(), PlatCursor::SizeWE);
  plat_test_mouse_button(1, true);
  plat_test_mouse_move(edge.x + 30, edge.y);
  tk_test_pump(main_);
  plat_test_mouse_button(1, false);
  tk_test_pump(main_);
  ASSERT_EQ(mouse.size(), 3u);
  EXPECT_EQ(mouse[0], (Call{main_, 1, 100, 80, 1}));
  EXPECT_EQ(mouse[1], (Call{main_, 1, 130, 80, 2}));
  EXPECT_EQ(mouse[2], (Call{main_, 1, 130, 80, 3}));
}

}  // namespace
