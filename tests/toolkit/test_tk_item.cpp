// Items: declaring them from the measured metrics, the records, the choice
// lists, the controls made once and moved after, and the setters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/tk_test.h"
#include "toolkit/gr_font.h"
#include "toolkit/platform/plat_ctl.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_proc.h"

namespace {

// Measures with the toolkit's own font call, so the expected sizes hold for whatever font is in
// use.
int text_w(const char* t) {
  int x, y, w, h;
  gr_text_extent(0, t, &x, &y, &w, &h);
  return w;
}
// The letters A and j cover the height above and below the baseline. The 4 added matches the text
// offset of 2 checked below, with as much left underneath.
int line_h() {
  int x, y, w, h;
  gr_text_extent(0, "Aj", &x, &y, &w, &h);
  return h + 4;
}
// The buffer is ample for the texts read here, the longest of which has 30 characters.
std::string text_of(PlatWin c) {
  char buf[256];
  plat_win_get_text(c, buf, sizeof buf);
  return buf;
}

class TkItemTest : public TkTest {
 protected:
  void SetUp() override {
    TkTest::SetUp();
    form_ = win_create_form(0, 10, 10, 1, 1);
  }
  // Looks the item up afresh on every call. Adding an item can move the array when it grows, so a
  // reference from here must not be kept across tk_add_item.
  ITEM& at(int i) { return tk_win(form_)->items[i]; }
  int form_ = -1;
};

TEST_F(TkItemTest, DeclaredItemsTakeTheirSizesFromTheFont) {
  const int W = text_w("W"), H = line_h();
  // The last columns are what the record holds after declaring: the bytes reserved for the value,
  // the width in characters, which a choice list may change, and the starting choice.
  struct Case {
    const char* label;
    const char* value;
    int width;
    uint32_t flags;
    int w, h, field_x, text_x, value_size, width_after, choice;
  };
  const std::string long_value(150, 'x');
  // With W = 10 and a label 40 wide, the Name field starts at 40 + 12 = 52 and the item is 52 +
  // 200 + 4 = 256 wide. The choice list asks for 3 characters but gets 9, the length of Automatic.
  // A value buffer has at least 100 bytes; 150 characters need 151 with the terminator. Check
  // boxes and radios add a square of one line height after the label.
  const Case cases[] = {
      {"Name", "abc", 20, 0x480, text_w("Name") + 12 + 20 * W + 4, H, text_w("Name") + 12, 4, 100, 20, -1},
      {nullptr, "Yes|No|Automatic", 3, 0x200, 4 + 9 * W + 4, H + 4, 4, 0, 100, 9, 1},
      {"Tool", long_value.c_str(), 10, 0x80, text_w("Tool") + 12 + 10 * W + 4, H, text_w("Tool") + 12, 4, 151, 10, -1},
      {"Coolant", nullptr, 0, 0x1000, text_w("Coolant") + 12 + H, H, text_w("Coolant") + 12, 4, 0, 0, -1},
      {"Climb", nullptr, 0, 0x100, text_w("Climb") + 12 + H, H, text_w("Climb") + 12, 4, 0, 0, -1},
      {"Axes", nullptr, 0, 0x2000, text_w("Axes") + 12, H, 24 + text_w("Axes") + 12, 24, 0, 0, -1},
      {nullptr, nullptr, 20, 0x20000, 4 + 20 * W + 4, H, 4, 0, 100, 20, 0},
  };
  for (const Case& c : cases) {
    int i = tk_add_item(form_, c.label, c.value, c.width, 7, c.flags);
    const ITEM& it = at(i);
    SCOPED_TRACE(c.label ? c.label : c.value ? c.value : "progress");
    EXPECT_EQ(it.w, c.w);
    EXPECT_EQ(it.h, c.h);
    EXPECT_EQ(it.field_x, c.field_x);
    EXPECT_EQ(it.text_x, c.text_x);
    EXPECT_EQ(it.text_y, 2);
    EXPECT_EQ(it.value_size, c.value_size);
    EXPECT_EQ(it.width, c.width_after);
    EXPECT_EQ(it.choice, c.choice);
    EXPECT_EQ(it.id, 7);
    EXPECT_EQ(it.visible, 1);
    EXPECT_EQ(it.popup, -1);
    if (c.value && c.width) {
      EXPECT_STREQ(it.value, c.value);
    }
    if (c.label) {
      EXPECT_STREQ(it.label, c.label);
    }
  }
  // A spacer: its height, no id, and never a control.
  int s = tk_add_vspace(form_, 12);
  EXPECT_EQ(at(s).h, 12);
  EXPECT_EQ(at(s).id, 0);
  // Layout is what gives items their controls, so the zero handles mean something only after it
  // has run.
  tk_layout_column(form_, 0, 10000);
  EXPECT_EQ(at(s).button_ctl, 0u);
  EXPECT_EQ(at(s).field_ctl, 0u);
}

TEST_F(TkItemTest, ChoiceTextsCountsAndWidths) {
  int i = tk_add_item(form_, nullptr, "Yes|No|Automatic", 3, 1, 0x200);
  char out[100];
  struct Case {
    int n;
    const char* text;
  };
  // Choices count from 1. A number outside the list, such as 0 or 7, gives the last text instead
  // of failing.
  for (const Case& c : {Case{1, "Yes"}, Case{2, "No"}, Case{3, "Automatic"}, Case{7, "Automatic"}, Case{0, "Automatic"}}) {
    tk_choice_text(&at(i), c.n, out);
    EXPECT_STREQ(out, c.text) << c.n;
  }
  EXPECT_EQ(tk_choice_count(&at(i)), 3);
  int j = tk_add_item(form_, nullptr, "alone", 3, 1, 0x200);
  EXPECT_EQ(tk_choice_count(&at(j)), 1);
  // The parts are 1, 4, 0 and 2 characters long, so the widest is 4; the empty part between two
  // bars does no harm.
  EXPECT_EQ(tk_choice_width("a|bbbb||cc"), 4);
  EXPECT_EQ(tk_choice_width(""), 0);
}

TEST_F(TkItemTest, RowsFollowOnAndRestartAfterASeparator) {
  tk_add_item(form_, "a", nullptr, 0, 1, 0);
  tk_add_item(form_, "b", nullptr, 0, 2, 0);
  int sep = tk_add_separator(form_);
  int after = tk_add_item(form_, "c", nullptr, 0, 3, 0);
  // The frame takes the row it is given. Counting on after c would have put it in row 1.
  int frame = tk_add_frame(form_, "F", 2);
  EXPECT_EQ(at(0).row, 0);
  EXPECT_EQ(at(1).row, 1);
  EXPECT_EQ(at(sep).row, -1);
  EXPECT_EQ(at(sep).flags, uint32_t{TK_ITEM_SEPARATOR});
  EXPECT_EQ(at(after).row, 0);
  EXPECT_EQ(at(frame).row, 2);
}

TEST_F(TkItemTest, TheArrayGrowsByTenAndRecordsAreFoundByIndexAndId) {
  for (int i = 0; i < 25; i++) tk_add_item(form_, "x", nullptr, 0, 100 + i, 0);
  WINDOW* w = tk_win(form_);
  EXPECT_EQ(w->nitems, 25);
  // Room is added ten items at a time, so 25 items need three steps and leave five places free.
  // The pointers into the array are taken after the last item is added.
  EXPECT_EQ(w->item_room, 30);
  // Index -1 stands for the last item, and an index past the end gives null. Looking up by id is
  // separate: the ids start at 100 here, so 107 is item 7.
  EXPECT_EQ(tk_item_at(form_, -1), &w->items[24]);
  EXPECT_EQ(tk_item_at(form_, 25), nullptr);
  EXPECT_EQ(tk_item_by_id(form_, 107), &w->items[7]);
  w->items[3].x = 40, w->items[3].y = 50;
  // The source id comes first: the position of 103 is copied to 110.
  tk_item_copy_pos(form_, 103, 110);
  EXPECT_EQ(w->items[10].x, 40);
  EXPECT_EQ(w->items[10].y, 50);
  tk_item_set_key(form_, 116);
  EXPECT_EQ(w->items[24].key, 116);
  // An index past the end is handed back unchanged and no record is touched; tk_item_set_data
  // ignores index 40 in the same way.
  EXPECT_EQ(tk_item_show(form_, 30, 0), 30);
  EXPECT_EQ(tk_item_show(form_, 4, 0), 4);
  EXPECT_EQ(w->items[4].visible, 0);
  tk_item_set_data(form_, 5, 9);
  tk_item_set_data(form_, 40, 9);
  EXPECT_EQ(w->items[5].state, 9);
  tk_item_row(form_, 6, 12);
  EXPECT_EQ(w->items[6].row, 12);
  int blank = tk_win_alloc();
  // A newly allocated window has no items, so even index 0 gives null.
  EXPECT_EQ(tk_item_at(blank, 0), nullptr);
}

// Has the signature of realloc and always reports that memory has run out.
void* refuse(void*, size_t) { return nullptr; }

TEST_F(TkItemTest, AnItemArrayThatCannotGrowEndsTheProgramWithExitOne) {
  // The form has no items yet, so the very first one already needs memory. tk_item_alloc reports
  // the failure as null, while tk_add_item ends the program; EXPECT_EXIT runs that in a child
  // process, so the test can continue. Passing null afterwards restores normal allocation for
  // later tests.
  tk_item_set_realloc(refuse);
  EXPECT_EQ(tk_item_alloc(form_), nullptr);
  EXPECT_EXIT(tk_add_item(form_, "x", nullptr, 0, 1, 0), testing::ExitedWithCode(1), "");
  tk_item_set_realloc(nullptr);
  EXPECT_NE(tk_item_alloc(form_), nullptr);
}

TEST_F(TkItemTest, TheValueBufferNeverShrinksBelowTheFieldsWidth) {
  int i = tk_add_item(form_, "Name", "abcdefghijklmnop", 20, 1, 0x80);
  char* v = tk_item_value_reserve(form_, i, 5);
  // A field 20 characters wide needs 21 bytes with the terminator, so the request for 5 is raised
  // to 21. The request for 300 is above that and is met as asked, and the text survives both
  // calls.
  EXPECT_EQ(at(i).value_size, 21);
  EXPECT_STREQ(v, "abcdefghijklmnop");
  v = tk_item_value_reserve(form_, i, 300);
  EXPECT_EQ(at(i).value_size, 300);
  EXPECT_STREQ(v, "abcdefghijklmnop");
  // The control may fill the whole width: the record holds it.
  tk_layout_column(form_, 0, 10000);
  tk_item_value_reserve(form_, i, 1);
  plat_win_set_text(at(i).field_ctl, "0123456789012345678901234");
  PlatMsg m = plat_msg_make(tk_win(form_)->hwnd, PlatMsgKind::Command, 1);
  m.ctl = at(i).field_ctl;
  m.notify = PlatNotify::Change;
  // The test sends the Change notice to the form itself, and the record then follows the control.
  // Of the 25 characters put into the control, the record holds 19.
  plat_send(m);
  EXPECT_STREQ(at(i).value, "0123456789012345678");
}

TEST_F(TkItemTest, SetTextCutsToItsBufferAndLeavesTheCallersTextAlone) {
  int b = tk_add_item(form_, "Go", nullptr, 0, 5, TK_ITEM_BUTTON);
  int f = tk_add_item(form_, "Name", "", 20, 6, 0x480);
  tk_layout_column(form_, 0, 10000);
  const std::string thirty = "abcdefghijklmnopqrstuvwxyz0123";
  // A separate copy is passed in, so that comparing it with the original reveals any write to the
  // caller's text.
  std::string copy = thirty;
  win_item_set_text(&at(b), copy.c_str());
  EXPECT_EQ(copy, thirty);
  // The label buffer was sized for Go, which leaves room for two characters and the terminator.
  // The field has 100 bytes, so it keeps all 30 characters although it is 20 wide, and cuts 150
  // down to 99.
  EXPECT_STREQ(at(b).label, "ab");
  EXPECT_EQ(text_of(at(b).button_ctl), "ab");
  win_item_set_text(&at(f), copy.c_str());
  EXPECT_EQ(std::string(at(f).value), thirty);
  EXPECT_EQ(text_of(at(f).field_ctl), thirty);
  std::string long_text(150, 'q');
  win_item_set_text(&at(f), long_text.c_str());
  EXPECT_EQ(std::strlen(at(f).value), 99u);
}

TEST_F(TkItemTest, EveryKindGetsItsControlsOnceAndLaterLayoutsOnlyMoveThem) {
  // A control kind counts only where its has flag is true; elsewhere Static merely fills the
  // column. For items with a field, button_ctl holds the label, so the entry with a value but no
  // label has no button control.
  struct Case {
    const char* label;
    const char* value;
    int width;
    uint32_t flags;
    PlatKind button;
    bool has_button;
    PlatKind field;
    bool has_field, filtered;
  };
  const Case cases[] = {
      {"OK", nullptr, 0, 0x3, PlatKind::PushButton, true, PlatKind::Static, false, false},
      {nullptr, nullptr, 20, 0x20000, PlatKind::Progress, true, PlatKind::Static, false, false},
      {"Check", nullptr, 0, 0x1000, PlatKind::CheckBox, true, PlatKind::Static, false, false},
      {"Radio", nullptr, 0, 0x100, PlatKind::Radio, true, PlatKind::Static, false, false},
      {nullptr, nullptr, 0, 0x80000, PlatKind::UpDown, true, PlatKind::Static, false, false},
      {"Frame", nullptr, 0, 0x2000, PlatKind::GroupBox, true, PlatKind::Static, false, false},
      {"Mode", "a|b|c", 4, 0x600, PlatKind::Static, true, PlatKind::ComboList, true, true},
      {"Name", "abc", 10, 0x480, PlatKind::Static, true, PlatKind::Edit, true, true},
      {nullptr, "abc", 10, 0x480, PlatKind::Static, false, PlatKind::Edit, true, true},
      {"Shown", "text", 10, 0, PlatKind::Static, true, PlatKind::Static, true, false},
      {"Press", nullptr, 0, 0x2, PlatKind::PushButton, true, PlatKind::Static, false, false},
      {"Label", nullptr, 0, 0, PlatKind::Static, true, PlatKind::Static, false, false},
  };
  for (const Case& c : cases) tk_add_item(form_, c.label, c.value, c.width, 3, c.flags);
  tk_layout_column(form_, 0, 10000);
  std::vector<std::pair<PlatWin, PlatWin>> first;
  for (size_t i = 0; i < std::size(cases); i++) {
    const Case& c = cases[i];
    const ITEM& it = at(static_cast<int>(i));
    SCOPED_TRACE(i);
    ASSERT_EQ(it.button_ctl != 0, c.has_button);
    ASSERT_EQ(it.field_ctl != 0, c.has_field);
    if (c.has_button) {
      EXPECT_EQ(plat_win_kind(it.button_ctl), c.button);
    }
    if (c.has_field) {
      EXPECT_EQ(plat_win_kind(it.field_ctl), c.field);
      EXPECT_EQ(plat_ctl_has_filter(it.field_ctl), c.filtered);
      EXPECT_EQ(it.old_proc, c.filtered ? 1 : 0);
      PlatRect fr = plat_win_rect(it.field_ctl);
      EXPECT_EQ(fr.x, it.x + it.field_x);
      if (c.field == PlatKind::ComboList) {
        EXPECT_EQ(fr.h, it.h) << "the list drops below the field";
      }
    }
    first.push_back({it.button_ctl, it.field_ctl});
  }
  // A new check box starts with the choice -1, not 0, and that shows as checked. It has to be set
  // to 0 to appear unchecked.
  EXPECT_TRUE(plat_ctl_get_check(at(2).button_ctl)) << "a check box never set shows checked";
  EXPECT_EQ(plat_combo_count(at(6).field_ctl), 3);
  // The control counts its entries from 0 and the record from 1, so the starting choice 1 is entry
  // 0.
  EXPECT_EQ(plat_combo_get_sel(at(6).field_ctl), 0);
  EXPECT_EQ(text_of(at(7).field_ctl), "abc");
  // Moved, not made again.
  tk_layout_table(form_, 0, tk_event_default_cb);
  for (size_t i = 0; i < std::size(cases); i++) {
    const ITEM& it = at(static_cast<int>(i));
    EXPECT_EQ(it.button_ctl, first[i].first);
    EXPECT_EQ(it.field_ctl, first[i].second);
    PlatWin c = it.field_ctl ? it.field_ctl : it.button_ctl;
    // Controls of items in a button row sit 2 pixels lower than the item: one at y 40 has its
    // control at 42.
    EXPECT_EQ(plat_win_rect(c).y, it.y + ((it.flags & TK_ITEM_BUTTON_ROW) ? 2 : 0)) << i;
  }
}

TEST_F(TkItemTest, SettersKeepTheControlsInStep) {
  int check = tk_add_item(form_, "Check", nullptr, 0, 1, 0x1000);
  int radio = tk_add_item(form_, "Radio", nullptr, 0, 2, 0x100);
  int combo = tk_add_item(form_, "Mode", "a|b|c", 0, 3, 0x200);
  int field = tk_add_item(form_, "Name", "x", 10, 4, 0x480);
  // Set before the layout, when the record alone can hold it; the control must then pick it up
  // when it is made.
  tk_item_set_choice(form_, check, 0);
  tk_layout_column(form_, 0, 10000);
  EXPECT_FALSE(plat_ctl_get_check(at(check).button_ctl));
  tk_item_set_choice(form_, check, 1);
  EXPECT_TRUE(plat_ctl_get_check(at(check).button_ctl));
  win_item_set_check(&at(radio), 1);
  EXPECT_EQ(at(radio).state, 1);
  EXPECT_TRUE(plat_ctl_get_check(at(radio).button_ctl));
  win_item_set_choice(&at(combo), 3);
  EXPECT_EQ(plat_combo_get_sel(at(combo).field_ctl), 2);
  // The item is named by its id, 4, and not by its index. The last argument 1 disables and 0
  // enables again, for the label as well as the field.
  win_item_enable(form_, 4, 1);
  EXPECT_TRUE(at(field).flags & TK_ITEM_DISABLED);
  EXPECT_FALSE(plat_win_enabled(at(field).field_ctl));
  EXPECT_FALSE(plat_win_enabled(at(field).button_ctl));
  win_item_enable(form_, 4, 0);
  EXPECT_TRUE(plat_win_enabled(at(field).field_ctl));
  // With the form shown the field starts out visible, so the two ways of hiding it can be told
  // apart.
  win_show(form_);
  tk_item_show(form_, field, 0);
  EXPECT_TRUE(plat_win_visible(at(field).field_ctl)) << "the record only";
  win_item_show(&at(field), 0);
  EXPECT_FALSE(plat_win_visible(at(field).field_ctl));
  EXPECT_FALSE(plat_win_visible(at(field).button_ctl));

  int bar = win_create_form(WIN_FORM_NOT_MAIN, 0, 0, 1, 1);
  tk_add_item(bar, nullptr, nullptr, 20, 0, TK_ITEM_PROGRESS);
  tk_layout_column(bar, 100, 1000);
  // Takes the form alone and finds the progress item in it. The record keeps the percentage in
  // choice, in step with the control.
  win_progress_set(bar, 40);
  EXPECT_EQ(tk_win(bar)->items[0].choice, 40);
  EXPECT_EQ(plat_progress_get(tk_win(bar)->items[0].button_ctl), 40);
}

// An item and its popup window refer to each other: popup holds the window number and link_item
// points back to the record. That pointer leads into the form's item array, which can move as it
// grows, so both items are declared before a popup opens.
TEST_F(TkItemTest, ASecondChoicePopupUnlinksTheFirst) {
  int a = tk_add_item(form_, "A", "one|two|three", 0, 1, 0x200);
  int b = tk_add_item(form_, "B", "left|right", 0, 2, 0x200);
  at(a).choice = 2;
  EXPECT_EQ(tk_choice_popup(form_, &at(a), 40, nullptr), 3);
  int h1 = at(a).popup;
  ASSERT_GE(h1, 0);
  WINDOW* holder = tk_win(h1);
  EXPECT_EQ(holder->link_item, &at(a));
  // Choice 2 of the item becomes index 1 in the popup, whose entries count from 0.
  EXPECT_EQ(holder->focus, 1);
  ASSERT_EQ(holder->nitems, 3);
  EXPECT_STREQ(holder->items[2].label, "three");
  EXPECT_EQ(holder->items[2].id, 40);
  EXPECT_EQ(holder->items[2].flags, uint32_t{TK_ITEM_FOCUS});
  EXPECT_EQ(tk_choice_popup(form_, &at(b), 41, nullptr), 2);
  // Opening the list of B resets the popup number of A to -1, so A no longer refers to its earlier
  // window.
  EXPECT_EQ(at(a).popup, -1);
  EXPECT_GE(at(b).popup, 0);
}

}  // namespace
