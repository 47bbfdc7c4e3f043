// Menus and tool bars of items: command ids (holder x 50 + index), sub-menus
// filled as they open, hidden entries, check marks, the menu bar greyed
// during another form's loop, the 50-entry limit, and the tool bar's images,
// separators, pressed buttons, tips and text faces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/msg_hooks.h"
#include "tests/support/tk_test.h"
#include "toolkit/platform/plat_ctl.h"
#include "toolkit/platform/plat_menu.h"
#include "toolkit/tk_menu.h"
#include "toolkit/tk_proc.h"

namespace {

// Builds menus and tool bars out of item records in child windows, called holders, and checks that
// each native command finds its way back to the right record. A menu command's number is the
// holder's window number times 50 plus the item's index, so several tests first fill the window
// table to make those numbers predictable. Tool bar buttons use the item's own id instead.
// Callbacks append a window and item index to a global list, which the tests compare after pumping
// the messages.
struct Event {
  int window, item;
  bool operator==(const Event&) const = default;
};
std::vector<Event> events;
// The index is the item's distance from the start of its window's array, which is the same index
// the command number carries. An event without an item, or from a window that is gone, is recorded
// as -1.
void on_event(int w, ITEM* it, int, int) {
  WINDOW* win = tk_win(w);
  events.push_back({w, it && win ? static_cast<int>(it - win->items) : -1});
}

// The events list is global, so it is emptied before each test. The form made here takes a window
// slot, which counts when a test aims at a given number.
class TkMenuTest : public TkTest {
 protected:
  void SetUp() override {
    TkTest::SetUp();
    events.clear();
    form_ = win_create_form(0, 20, 20, 400, 300);
  }
  // Fills the table below slot n, so that the next window is n.
  void fill_to(int n) {
    // tk_win_alloc only names a free slot and does not take it, so each one below n is marked used
    // by hand. The loop ends once n itself is the next free slot.
    for (int k = tk_win_alloc(); k < n; k = tk_win_alloc()) tk_win(k)->used = 1;
  }
  int bar_with(const std::vector<std::pair<const char*, uint32_t>>& entries, void (*cb)(int, ITEM*, int, int)) {
    int bar = win_create_child(form_, 0, 0, 0, 0, TK_WIN_MENUBAR);
    // The entries all get id 0, so they can be told apart only by index. The native menu is
    // created last, when the items are in place.
    for (auto& e : entries) tk_add_item(bar, e.first, nullptr, 0, 0, e.second);
    win_menubar_create(bar, cb);
    return bar;
  }
  int form_ = -1;
};

// Returns the state bits of the entry at a menu position, which differs from the item index once
// hidden entries are left out. The id is handed back only when asked for.
uint32_t entry_state(PlatMenu m, int pos, int* id = nullptr) {
  const char* label;
  int i;
  uint32_t st = 0;
  PlatMenu sub;
  EXPECT_TRUE(plat_menu_entry(m, pos, &label, &i, &st, &sub)) << pos;
  if (id) *id = i;
  return st;
}

TEST_F(TkMenuTest, ABarEntryOfWindowThreeSendsItsCommandToItsItem) {
  fill_to(3);
  int bar = bar_with({{"File", TK_ITEM_SUBMENU}, {"Quit", 0}}, on_event);
  ASSERT_EQ(bar, 3);
  WINDOW* b = tk_win(bar);
  // Compared as a whole and not bit by bit, so a further flag set on the bar would fail the test.
  EXPECT_EQ(b->flags, uint32_t{TK_WIN_MENUBAR});
  EXPECT_EQ(plat_win_get_menu(tk_win(form_)->hwnd), b->hmenu);
  EXPECT_NE(b->items[0].hmenu, 0u);
  int id = 0;
  entry_state(b->hmenu, 1, &id);
  // Window 3, item 1: 3 * 50 + 1 = 151.
  EXPECT_EQ(id, 151);
  win_show(form_);
  tk_test_pump(form_);
  plat_test_menu(tk_win(form_)->hwnd, {"Quit"});
  tk_test_pump(form_);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), (Event{3, 1}));
}

// The File menu is filled by the application each time it opens.
int popup_made = -1;
// Serves in two roles, told apart by the window. Called for the menu bar, it fills the sub-menu
// that is about to open; called for any other window, it records a chosen entry. It passes itself
// on to win_popup_build, so commands from the new holder come back here.
void fill_file(int window, ITEM* item, int, int) {
  WINDOW* w = tk_win(window);
  if (!(w->flags & TK_WIN_MENUBAR)) {
    on_event(window, item, 0, 0);
    return;
  }
  int holder = win_create_child(w->parent, 0, 0, 0, 0, TK_WIN_POPUP);
  popup_made = holder;
  tk_add_item(holder, "Open", nullptr, 0, 0, 0);
  tk_add_item(holder, "Save", nullptr, 0, 0, 0);
  tk_add_item(holder, "Hidden", nullptr, 0, 0, 0);
  tk_add_item(holder, "Shaded", nullptr, 0, 0, 0);
  // Item 2 is hidden and item 3 gets the data value that shows as a check mark. The two together
  // reveal whether positions and indexes are mixed up.
  tk_item_show(holder, 2, 0);
  tk_item_set_data(holder, 3, 1);
  win_popup_build(window, holder, item, fill_file);
}

TEST_F(TkMenuTest, ASubMenuFilledAsItOpensKeepsTheIndexesOfItsHiddenEntries) {
  int bar = bar_with({{"File", TK_ITEM_SUBMENU}}, fill_file);
  // Called after the bar is made, so that the holder created when the menu opens becomes window 7.
  fill_to(7);
  win_show(form_);
  tk_test_pump(form_);
  plat_test_menu(tk_win(form_)->hwnd, {"File", "Shaded"});
  tk_test_pump(form_);
  EXPECT_EQ(plat_test_steps_left(), 0);
  ASSERT_EQ(popup_made, 7);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), (Event{7, 3}));
  PlatMenu sub = tk_win(bar)->items[0].hmenu;
  EXPECT_EQ(tk_win(7)->hmenu, sub);
  ASSERT_EQ(plat_menu_count(sub), 3);
  // Window 7 starts at 350. Hidden item 2 leaves a gap at 352, so Shaded stands at position 2 but
  // keeps index 3 and id 353.
  const int ids[] = {350, 351, 353};
  for (int pos = 0; pos < 3; pos++) {
    int id = 0;
    uint32_t st = entry_state(sub, pos, &id);
    EXPECT_EQ(id, ids[pos]);
    EXPECT_EQ((st & PLAT_MENU_CHECK) != 0, pos == 2) << pos;
  }
  // Dialogs opened from this menu open under its title.
  int ref, x, y;
  // The stored position is relative to the form's outer frame, so the entry's screen rectangle is
  // reduced by the frame's origin. Its bottom edge gives y.
  win_popup_get(&ref, &x, &y);
  PlatRect e = plat_menu_item_rect(tk_win(form_)->hwnd, 0);
  PlatRect outer = plat_win_rect_screen(tk_win(form_)->hwnd);
  EXPECT_EQ(ref, form_);
  EXPECT_EQ(x, e.x - outer.x);
  EXPECT_EQ(y, e.y + e.h - outer.y);
  // Opening it again builds it afresh in a new holder.
  plat_test_menu(tk_win(form_)->hwnd, {"File", "Open"});
  tk_test_pump(form_);
  // Still 3 and not 6: the second opening replaces the earlier entries in the same native menu.
  EXPECT_EQ(plat_menu_count(sub), 3);
  EXPECT_EQ(events.back().item, 0);
}

// One step of the dialog's loop is enough to grey the bar, and one step of the form's own loop,
// after the dialog is gone, restores it.
TEST_F(TkMenuTest, TheBarIsGreyedWhileAnotherFormRunsItsLoopExceptKeptEntries) {
  int bar = bar_with({{"File", TK_ITEM_SUBMENU}, {"Help", TK_ITEM_SUBMENU | TK_ITEM_DISABLED}, {"Zoom", 0}}, on_event);
  PlatMenu m = tk_win(bar)->hmenu;
  win_show(form_);
  tk_test_pump(form_);
  int dlg = win_create_form(WIN_FORM_NOT_MAIN, 50, 50, 100, 80);
  win_show(dlg);
  win_event_step(dlg, 1);
  EXPECT_TRUE(entry_state(m, 0) & PLAT_MENU_GREY);
  // TK_ITEM_DISABLED set on an entry before the bar is created exempts it from this greying; it
  // does not grey the entry itself.
  EXPECT_FALSE(entry_state(m, 1) & PLAT_MENU_GREY) << "0x8000 keeps the entry out";
  EXPECT_TRUE(entry_state(m, 2) & PLAT_MENU_GREY);
  win_destroy(dlg);
  win_event_step(form_, 1);
  for (int k = 0; k < 3; k++) EXPECT_FALSE(entry_state(m, k) & PLAT_MENU_GREY) << k;
}

TEST_F(TkMenuTest, EnableAndHighlightChangeTheEntryAndItsRecord) {
  int bar = win_create_child(form_, 0, 0, 0, 0, TK_WIN_MENUBAR);
  tk_add_item(bar, "File", nullptr, 0, 5, TK_ITEM_SUBMENU);
  tk_add_item(bar, "Zoom", nullptr, 0, 6, 0);
  win_menubar_create(bar, on_event);
  PlatMenu m = tk_win(bar)->hmenu;
  // The last argument works the other way round from the name: 1 greys the entry and 0 brings it
  // back. Entries are found by item id here, not by index.
  win_menu_enable(bar, 6, 1);
  EXPECT_TRUE(tk_win(bar)->items[1].flags & TK_ITEM_DISABLED);
  EXPECT_TRUE(entry_state(m, 1) & PLAT_MENU_GREY);
  win_menu_enable(bar, 6, 0);
  EXPECT_FALSE(tk_win(bar)->items[1].flags & TK_ITEM_DISABLED);
  EXPECT_FALSE(entry_state(m, 1) & PLAT_MENU_GREY);
  // A value of 5 is stored as 1, so the state holds only on or off.
  win_menu_highlight(bar, 6, 5);
  EXPECT_EQ(tk_win(bar)->items[1].state, 1);
  win_menu_highlight(bar, 6, 0);
  EXPECT_EQ(tk_win(bar)->items[1].state, 0);
  win_menu_highlight(bar, 99, 1);  // no such entry: nothing
}

std::vector<std::string> traced;
void on_trace(const char* t) { traced.push_back(t); }

// An index of 50 would give the same number as item 0 of the next window: holder * 50 + 50 equals
// (holder + 1) * 50. The separator counts as an item, so of 55 entries the last 5 are dropped,
// with one trace line for each.
TEST_F(TkMenuTest, EntriesPastFiftyAreLeftOutRatherThanRunAnotherWindowsCommand) {
  int bar = win_create_child(form_, 0, 0, 0, 0, TK_WIN_MENUBAR);
  tk_add_item(bar, "Programs", nullptr, 0, 0, TK_ITEM_SUBMENU);
  win_menubar_create(bar, on_event);
  int holder = win_create_child(form_, 0, 0, 0, 0, TK_WIN_POPUP);
  tk_add_item(holder, nullptr, nullptr, 0, 0, TK_ITEM_SEPARATOR);
  for (int i = 1; i < 55; i++) tk_add_item(holder, ("prog" + std::to_string(i)).c_str(), nullptr, 0, 0, 0);
  traced.clear();
  // The trace hook is global, so the old one is kept and put back right after the build.
  void (*old)(const char*) = msg_trace_hook();
  msg_hook_trace(on_trace);
  int dropped = win_popup_build(form_, holder, &tk_win(bar)->items[0], on_event);
  msg_hook_trace(old);
  EXPECT_EQ(dropped, 5);
  EXPECT_EQ(traced.size(), 5u);
  PlatMenu sub = tk_win(bar)->items[0].hmenu;
  ASSERT_EQ(plat_menu_count(sub), 50);
  // Starts at 1 to skip the separator, then turns each id back into window and index to prove that
  // none of them leads to another window.
  for (int pos = 1; pos < 50; pos++) {
    int id = 0, w = -1, it = -1;
    entry_state(sub, pos, &id);
    EXPECT_EQ(win_find_command(id, &w, &it), 1);
    EXPECT_EQ(w, holder) << pos;
    EXPECT_EQ(it, pos);
  }
}

TEST_F(TkMenuTest, AToolBarTakesImagesInOrderSeparatorsAndPressedButtons) {
  win_show(form_);
  int holder = win_create_child(form_, 0, 0, 0, 0, TK_WIN_TOOLBAR);
  tk_add_item(holder, "New", nullptr, 0, 10, 0);
  tk_add_vspace(holder, 8);
  tk_add_item(holder, "Open", nullptr, 0, 11, 0);
  // The data value 1 makes Open start pressed, as a check mark would in a menu.
  tk_item_set_data(holder, 2, 1);
  win_toolbar_create(form_, holder, 500);
  WINDOW* h = tk_win(holder);
  ASSERT_EQ(h->tb_count, 3);
  PlatToolButton* b = h->tb_buttons;
  // Images are dealt out to real buttons only. The spacer is item 1 but uses none, so Open is item
  // 2 with image 1.
  EXPECT_EQ(b[0].image, 0);
  EXPECT_EQ(b[0].cmd, 10);
  EXPECT_TRUE(b[1].separator);
  EXPECT_EQ(b[2].image, 1);
  EXPECT_EQ(b[2].cmd, 11);
  // Once created, the tool bar is the holder's own native window, and each item refers to it as
  // its button.
  PlatWin bar = h->hwnd;
  EXPECT_EQ(plat_win_kind(bar), PlatKind::ToolBar);
  EXPECT_EQ(plat_win_ctl_id(bar), 500);
  EXPECT_FALSE(plat_toolbar_checked(bar, 10));
  EXPECT_TRUE(plat_toolbar_checked(bar, 11));
  for (int i = 0; i < 3; i++) {
    EXPECT_TRUE(h->items[i].flags & TK_ITEM_TOOL);
    EXPECT_EQ(h->items[i].row, i);
    EXPECT_EQ(h->items[i].button_ctl, bar);
  }
  // Tips are the labels; clicks reach the item; the check presses.
  PlatMsg q = plat_msg_make(tk_win(form_)->hwnd, PlatMsgKind::NotifyToolTip, 11);
  EXPECT_STREQ(reinterpret_cast<const char*>(plat_send(q)), "Open");
  // The callback is looked up when the click arrives, so it can be set after the bar was built.
  tk_win(holder)->event_cb = on_event;
  PlatRect r = plat_toolbar_button_rect(bar, 10);
  plat_test_click(bar, r.x + 5, r.y + 5);
  tk_test_pump(form_);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), (Event{holder, 0}));
  win_item_set_check(&tk_win(holder)->items[0], 1);
  EXPECT_TRUE(plat_toolbar_checked(bar, 10));
  win_item_set_check(&tk_win(holder)->items[2], 0);
  EXPECT_FALSE(plat_toolbar_checked(bar, 11));
}

// Ids run from 20 to 31. The tenth button still has an image and an empty face, while the twelfth
// has run out of images and shows its label.
TEST_F(TkMenuTest, ButtonsBeyondTheImagesShowTheirTextFace) {
  win_show(form_);
  int holder = win_create_child(form_, 0, 0, 0, 0, TK_WIN_TOOLBAR);
  for (int i = 0; i < 12; i++) tk_add_item(holder, i == 11 ? "Wx" : "Tool", nullptr, 0, 20 + i, 0);
  win_toolbar_create(form_, holder, 501);
  PlatWin bar = tk_win(holder)->hwnd;
  EXPECT_STREQ(tk_win(holder)->tb_buttons[11].face, "Wx");
  EXPECT_STREQ(tk_win(holder)->tb_buttons[9].face, "") << "with an image, no face";
  tk_test_pump(form_);
  const PlatSurface* s = plat_win_surface(bar);
  ASSERT_NE(s, nullptr);
  // Counts pixels that differ from 0xC0C0C0 inside the button, leaving out 2 pixels on each side
  // so that the border alone cannot pass for a face.
  auto marked = [&](int cmd) {
    PlatRect r = plat_toolbar_button_rect(bar, cmd);
    int n = 0;
    for (int y = r.y + 2; y < r.y + r.h - 2; y++)
      for (int x = r.x + 2; x < r.x + r.w - 2; x++) n += (s->px[y * s->stride + x] & 0xFFFFFF) != 0xC0C0C0;
    return n;
  };
  EXPECT_GT(marked(31), 10) << "the twelfth button is not blank";
  EXPECT_GT(marked(20), 10);
}

}  // namespace
