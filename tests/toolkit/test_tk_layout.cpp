// Layouts: the column rules (frames, joined rows, the button row, centring),
// tables in rows, columns and scrolling rows, grids, bottom bars and the
// popup position; and a dialog filled from the keyboard alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/tk_test.h"
#include "toolkit/gr_font.h"
#include "toolkit/platform/plat_ctl.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_proc.h"

namespace {

// Builds small forms through the toolkit calls, runs one layout function over them and compares
// the resulting item and window records with positions worked out by hand. The fixture opens a 1
// by 1 form for each test, so the final size comes from the layout and not from the start.
// Expected values are mostly sums of measured item sizes and fixed gaps, which keeps them
// independent of the font. The order is the same throughout: add items, set their rows, lay out,
// then read the records. The last test instead queues key steps and lets a modal loop consume them
// before it reads the fields.
class TkLayoutTest : public TkTest {
 protected:
  void SetUp() override {
    TkTest::SetUp();
    form_ = win_create_form(0, 10, 10, 1, 1);
  }
  // Looks the item up afresh on each call, so no reference has to survive a later call that adds
  // items or lays the form out.
  ITEM& at(int i) { return tk_win(form_)->items[i]; }
  int form_ = -1;
};

// The requested 300 gains 4 for the window, hence 304 and a centre line at 152. The height is not
// requested either: it follows the button's bottom edge plus 2.
TEST_F(TkLayoutTest, AShortMessageIs304WideWithTextAndButtonCentred) {
  int text = tk_add_item(form_, "Done", nullptr, 0, 0, 0);
  int ok = tk_add_item(form_, "OK", nullptr, 0, 1, 3);
  tk_layout_column(form_, 300, 10000);
  WINDOW* w = tk_win(form_);
  EXPECT_EQ(w->w, 304);
  EXPECT_EQ(at(text).x, 152 - at(text).w / 2);
  EXPECT_EQ(at(ok).x, (304 - at(ok).w) / 2);
  EXPECT_EQ(at(ok).y, at(text).y + at(text).h + 2);
  EXPECT_EQ(w->h, at(ok).y + at(ok).h + 2);
  EXPECT_TRUE(w->flags & TK_WIN_DIALOG_KEYS);
  EXPECT_EQ(w->expose_cb, win_redraw);
  EXPECT_EQ(w->event_cb, tk_event_default_cb);
  // The native window must have been resized along with the record, so its client width is asked
  // for separately.
  int cw, ch;
  plat_win_client_size(w->hwnd, &cw, &ch);
  EXPECT_EQ(cw, 304);
}

// The buttons take 60 + 60 + 80 = 200 of the 304, and the remaining 104 is split into four gaps of
// 26. That puts them at 26, at 26 + 60 + 26 = 112 and at 112 + 60 + 26 = 198, with the last one
// ending 26 short of the edge.
TEST_F(TkLayoutTest, ThreeButtonsShareTheRowInEqualGaps) {
  tk_add_item(form_, "A long enough text", nullptr, 0, 0, 0);
  const int widths[] = {60, 60, 80};
  // The measured width is overwritten before the layout runs, so the three positions below can be
  // plain numbers whatever the font.
  for (int wd : widths) at(tk_add_item(form_, "B", nullptr, 0, 1, 3)).w = wd;
  tk_layout_column(form_, 300, 10000);
  EXPECT_EQ(at(1).x, 26);
  EXPECT_EQ(at(2).x, 112);
  EXPECT_EQ(at(3).x, 198);
  EXPECT_EQ(at(1).y, at(3).y);
}

// The frame is told to hold 2 items, so it covers the next two added, Speed and Feed. Rapid shares
// Feed's row but is the third, and therefore lies outside.
TEST_F(TkLayoutTest, FramesEncloseTheirItemsAndAJoinedItemAfterThemStaysOutside) {
  int frame = tk_add_frame(form_, "Spindle", 2);
  int a = tk_add_item(form_, "Speed", "1000", 6, 10, 0x480);
  int b = tk_add_item(form_, "Feed", "200", 6, 11, 0x480);
  int joined = tk_add_item(form_, "Rapid", nullptr, 0, 12, TK_ITEM_CHECK | TK_ITEM_SAME_ROW);
  int below = tk_add_item(form_, "Note", nullptr, 0, 13, 0);
  // Taken before the layout, because afterwards the frame's h is the height of the whole box and
  // no longer that of its label.
  int frame_label_h = at(frame).h;
  tk_layout_column(form_, 0, 10000);
  const ITEM &f = at(frame), &ia = at(a), &ib = at(b), &j = at(joined), &n = at(below);
  EXPECT_EQ(f.x, 2);
  EXPECT_EQ(ia.x, 4);
  EXPECT_EQ(ia.y, f.y + frame_label_h + 2);
  EXPECT_EQ(ib.y, ia.y + ia.h + 2);
  // The frame ends below its last item and 2 right of its widest one.
  EXPECT_EQ(f.y + f.h, ib.y + ib.h + 2 + 2);
  EXPECT_EQ(f.x + f.w, std::max(ia.x + ia.w, ib.x + ib.w) + 2);
  EXPECT_EQ(j.y, ib.y);
  EXPECT_EQ(j.x, ib.x + ib.w + 4);
  EXPECT_GT(j.x + j.w, f.x + f.w) << "the frame does not grow to the joined item";
  // The next row starts below the taller of the two items sharing the row, with 2 for the usual
  // gap and 2 more for the frame's bottom edge.
  EXPECT_EQ(n.y, ib.y + std::max(ib.h, j.h) + 2 + 2);
  // With a minimum of 0 the window follows its rightmost item, here the joined one and not the
  // frame.
  EXPECT_EQ(tk_win(form_)->w, j.x + j.w + 4);
}

// The third layout argument caps the width: 200 plus 4 gives 204, however long the label is. The
// choice list grows by a scroll bar's width plus 4, so its width has to be noted before the
// layout.
TEST_F(TkLayoutTest, ChoiceListsWidenAndTheNarrowingKeepsItemsInside) {
  int sb = plat_metric(PlatMetric::VScrollW);
  int c = tk_add_item(form_, "Unit", "mm|inch", 0, 1, 0x200);
  int declared = at(c).w;
  int wide = tk_add_item(form_, "A very very very long label for this dialog", nullptr, 0, 2, 0);
  tk_layout_column(form_, 0, 200);
  EXPECT_EQ(at(c).w, declared + sb + 4);
  EXPECT_EQ(tk_win(form_)->w, 204);
  EXPECT_EQ(at(wide).x + at(wide).w, 204 - 4) << "narrowed to the window";
}

// Covers both readings of the row number on two forms. Item 0 of the first form gets no row call
// and is still expected on row 0, beside item 1.
TEST_F(TkLayoutTest, TableRowsAndColumns) {
  // Mode 0: rows by row number.
  tk_add_item(form_, "a", nullptr, 0, 1, 0);
  tk_add_item(form_, "bb", nullptr, 0, 2, 0);
  tk_item_row(form_, 1, 0);
  tk_add_item(form_, "c", nullptr, 0, 3, 0);
  tk_item_row(form_, 2, 1);
  tk_add_item(form_, "OK", nullptr, 0, 1, 3);
  tk_layout_table(form_, 0, tk_event_default_cb);
  EXPECT_EQ(at(0).x, 2);
  EXPECT_EQ(at(1).x, 2 + at(0).w + 2);
  EXPECT_EQ(at(1).y, at(0).y);
  EXPECT_EQ(at(2).y, at(0).y + at(0).h + 2);
  EXPECT_EQ(at(3).y, at(2).y + at(2).h + 2);
  WINDOW* w = tk_win(form_);
  // The wider of the table's rows and the button row decides. The table needs both widths plus 6,
  // the single button twice its width plus 2, and the window adds 4.
  EXPECT_EQ(w->w, std::max(at(0).w + at(1).w + 6, 2 * (at(3).w + 2)) + 4);
  EXPECT_TRUE(w->flags & TK_WIN_NATIVE);

  // Mode 1: each row number a column; a choice list widens its whole column.
  int f2 = win_create_form(WIN_FORM_NOT_MAIN, 0, 0, 1, 1);
  // Items 0 and 1 both end up in column 0 and item 2 in column 1, so Name must widen together with
  // the choice list below it while Other must not.
  tk_add_item(f2, "Name", "", 8, 1, 0x480);
  tk_add_item(f2, "Unit", "mm|inch", 0, 2, 0x200);
  tk_item_row(f2, 1, 0);
  tk_add_item(f2, "Other", "", 8, 3, 0x480);
  tk_item_row(f2, 2, 1);
  ITEM* it = tk_win(f2)->items;
  int w0 = it[0].w, w1 = it[1].w, w2 = it[2].w;
  tk_layout_table(f2, 1, tk_event_default_cb);
  // The item pointer is fetched again after the layout and the old one is not used past it.
  it = tk_win(f2)->items;
  int grow = plat_metric(PlatMetric::VScrollW) + 4;
  EXPECT_EQ(it[0].w, w0 + grow);
  EXPECT_EQ(it[1].w, w1 + grow);
  EXPECT_EQ(it[2].w, w2) << "the other column keeps its width";
  EXPECT_EQ(it[1].x, it[0].x);
  EXPECT_EQ(it[1].y, it[0].y + it[0].h + 2);
  EXPECT_EQ(it[2].y, 2);
  EXPECT_EQ(it[2].x, 2 + std::max(it[0].w, it[1].w) + 2);
}

// Cells are added row by row after the two headers, so the first cell of row r has index r * cols:
// row 1 starts at item 2 and row 50 at item 100. Several checks below address rows in this way.
TEST_F(TkLayoutTest, AFiftyRowTableScrollsAndItsLastPageStaysFull) {
  const int rows = 50, cols = 2;
  // Row -1 marks the header cells, which keep their place while the numbered rows scroll.
  for (int c = 0; c < cols; c++) tk_item_row(form_, tk_add_item(form_, c ? "Value" : "Name", nullptr, 0, 0, 0), -1);
  for (int r = 1; r <= rows; r++)
    for (int c = 0; c < cols; c++) {
      int i = tk_add_item(form_, nullptr, std::to_string(r * 10 + c).c_str(), 6, 20, 0x480);
      tk_item_row(form_, i, r);
    }
  int ok = tk_add_item(form_, "OK", nullptr, 0, 1, 3);
  tk_layout_table(form_, 2, tk_event_default_cb);
  WINDOW* w = tk_win(form_);
  EXPECT_EQ(w->h, 400);
  EXPECT_TRUE(w->flags & TK_WIN_TABLE);
  int n, k, rh;
  win_table_metrics(form_, &n, &k, &rh);
  EXPECT_EQ(n, rows);
  EXPECT_EQ(k, cols);
  int step = rh + 2;
  // Two steps of the 400 high window go to the header and the button row, and whole rows fill the
  // rest. With a row height of 20, for example, the step is 22 and (400 - 2 - 44) / 22 gives 16
  // rows.
  int visible = (w->h - 2 - 2 * step) / step;
  // The scrolling checks mean something only if several rows fit but not all 50.
  ASSERT_GT(visible, 3);
  ASSERT_LT(visible, rows);
  win_show(form_);
  tk_test_pump(form_);
  auto shown = [&] {
    int s = 0;
    // One cell stands for its row, so this counts rows and not cells.
    for (int r = 1; r <= rows; r++) s += tk_win(form_)->items[r * cols].visible;
    return s;
  };
  EXPECT_EQ(shown(), visible);
  // The row shown in slot k sits at k * step + 1. The first data row is in slot 1, slot 0 being
  // the header's.
  EXPECT_EQ(at(cols).y, 2 * step + 1 - step) << "first data row under the header";
  EXPECT_EQ(at(ok).y, w->h - step);
  int min, max, page, pos;
  plat_vscroll_get(w->hwnd, &min, &max, &page, &pos);
  EXPECT_EQ(max, rows);
  EXPECT_EQ(page, visible);
  // The form's own scroll bar is drawn at its right: its track's checks.
  const PlatSurface* frame = plat_win_frame(w->hwnd);
  ASSERT_NE(frame, nullptr);
  int sbw = plat_metric(PlatMetric::VScrollW);
  int white = 0;
  // The scan covers the rightmost strip, one scroll bar wide, and leaves out two bar widths at the
  // top and bottom so that the bar's ends do not count. The mask drops the top byte of each pixel.
  for (int y = 2 * sbw; y < frame->h - 2 * sbw; y++)
    for (int x = frame->w - sbw; x < frame->w; x++) white += (frame->px[y * frame->stride + x] & 0xFFFFFF) == 0xFFFFFF;
  EXPECT_GT(white, 20) << "no scroll bar drawn";
  // Past the end: the last page is full.
  w->first = rows;
  win_redraw(form_);
  EXPECT_EQ(w->first, rows - visible + 1);
  EXPECT_EQ(shown(), visible);
  EXPECT_TRUE(at(rows * cols).visible);
  EXPECT_FALSE(at(cols).visible);
  // The edit controls are native windows of their own, so they have to be hidden and moved
  // together with the item records.
  EXPECT_FALSE(plat_win_visible(at(cols).field_ctl));
  EXPECT_TRUE(plat_win_visible(at(rows * cols).field_ctl));
  EXPECT_EQ(at(rows * cols).y, visible * step + 1);
  EXPECT_EQ(plat_win_rect(at(rows * cols).field_ctl).y, visible * step + 1);
}

// The height of row 2 is noted first, since hiding row 1 must move it up. The hidden item keeps
// its index, which is why at(2) and at(3) still mean the last row and the button.
TEST_F(TkLayoutTest, HidingATableRowRelaysTheTable) {
  for (int r = 0; r < 3; r++) tk_item_row(form_, tk_add_item(form_, "x", nullptr, 0, r, 0), r);
  tk_add_item(form_, "OK", nullptr, 0, 1, 3);
  tk_layout_table(form_, 0, tk_event_default_cb);
  EXPECT_EQ(tk_row_has_items(form_, 1), 1);
  int y2 = at(2).y;
  tk_table_hide_row(form_, 0, 1);
  EXPECT_EQ(tk_row_has_items(form_, 1), 0);
  EXPECT_LT(at(2).y, y2);
  EXPECT_TRUE(at(3).visible) << "buttons stay";
}

TEST_F(TkLayoutTest, GridsAndBottomBars) {
  int owner = form_;
  int grid = win_create_form(WIN_FORM_NOT_MAIN, 0, 0, 1, 1);
  for (int i = 0; i < 5; i++) tk_add_item(grid, "tool", nullptr, 0, 30 + i, TK_ITEM_BUTTON);
  win_popup_origin(-1, nullptr, 120, 80);
  // Five items in two columns make the rows 0-1, 2-3 and 4. The call also sets the grid's parent
  // and shows it, as no win_show follows here.
  tk_grid_open(owner, grid, "Tools", 2);
  ITEM* g = tk_win(grid)->items;
  EXPECT_EQ(g[1].x, g[0].x + g[0].w + 2);
  EXPECT_EQ(g[2].x, 2);
  EXPECT_EQ(g[2].y, g[0].y + g[0].h + 2);
  EXPECT_EQ(g[4].y, g[2].y + g[2].h + 2);
  EXPECT_EQ(tk_win(grid)->parent, owner);
  // Both columns are equally wide only because the five labels are the same, which allows a single
  // width to be doubled.
  EXPECT_EQ(tk_win(grid)->w, 2 * (g[0].w + 2) + 2);
  EXPECT_EQ(tk_win(grid)->h, g[4].y + g[4].h + 2);
  EXPECT_TRUE(plat_win_visible(tk_win(grid)->hwnd));

  int bar = win_create_child(form_, 0, 0, 300, 30, TK_WIN_NO_EDGE);
  tk_add_item(bar, "status", nullptr, 0, 0, 0);
  tk_add_item(bar, "X", nullptr, 0, 1, 0);
  tk_add_item(bar, "Y", nullptr, 0, 2, TK_ITEM_BAR);
  tk_add_item(bar, "ZZ", nullptr, 0, 3, 0);
  // The bar is packed from the right edge at 300. X ends there, Y carries TK_ITEM_BAR and shares
  // X's place, and ZZ goes 1 to the left of X. Item 0 then takes the whole width that remains.
  tk_bar_finish(bar, tk_event_default_cb);
  ITEM* b = tk_win(bar)->items;
  EXPECT_EQ(b[1].x, 300 - b[1].w);
  EXPECT_EQ(b[2].x, b[1].x);
  EXPECT_EQ(b[3].x, 300 - b[1].w - 1 - b[3].w);
  EXPECT_EQ(b[0].x, 0);
  EXPECT_EQ(b[0].w, b[3].x);
  for (int i = 0; i < 4; i++) EXPECT_EQ(b[i].y, 30 - b[i].h - 1);
  EXPECT_EQ(b[0].text_y, 3);
}

TEST_F(TkLayoutTest, NewWindowsOpenAtThePopupPositionInsideTheReference) {
  int ref = win_create_form(WIN_FORM_NOT_MAIN, 100, 50, 500, 300);
  int sx, sy;
  win_screen_pos(ref, &sx, &sy);
  struct Case {
    int stored_x, w, x;
  };
  // The reference is 500 wide, so a 200 wide window may start at 300 at the furthest. A stored 450
  // is moved back to 300, 40 is left alone, and 300 just fits.
  for (const Case& c : {Case{450, 200, 300}, Case{40, 200, 40}, Case{300, 200, 300}}) {
    win_popup_origin(ref, nullptr, c.stored_x, 30);
    int x, y, w = c.w, h = 10;
    tk_popup_pos(&x, &y, &w, &h);
    EXPECT_EQ(x, sx + c.x) << c.stored_x;
    EXPECT_EQ(y, sy + 30);
  }
  win_popup_origin(-1, nullptr, 450, 30);
  int x, y, w = 200, h = 10;
  tk_popup_pos(&x, &y, &w, &h);
  // Nothing bounds the window here, so 450 is used unchanged as a screen position.
  EXPECT_EQ(x, 450) << "a screen point without reference";
}

// The user fills the dialog with the keyboard only; the records hold what
// was typed and chosen once the dialog has closed.
TEST_F(TkLayoutTest, AKeyboardOnlyUserFillsEveryKindOfField) {
  win_show(form_);
  tk_test_pump(form_);
  int dlg = win_create_form(WIN_FORM_NOT_MAIN, 100, 100, 1, 1);
  int name = tk_add_item(dlg, "Name", "", 12, 10, 0x480);
  int depth = tk_add_item(dlg, "Depth", "1", 8, 11, 0x480);
  int coolant = tk_add_item(dlg, "Coolant", nullptr, 0, 12, TK_ITEM_CHECK | TK_ITEM_FOCUS);
  int climb = tk_add_item(dlg, "Climb", nullptr, 0, 13, TK_ITEM_RADIO | TK_ITEM_FOCUS);
  int mode = tk_add_item(dlg, "Mode", "Rough|Finish|Spot", 0, 14, 0x600);
  int ok = tk_add_item(dlg, "OK", nullptr, 0, 1, 3 | TK_ITEM_FOCUS);
  // Starts the check box from a known 0, so that the single space typed later must turn it into 1.
  tk_item_set_choice(dlg, coolant, 0);
  tk_layout_column(dlg, 200, 1000);
  // The title is what the queued steps name, so both must read "Operation".
  win_set_title_geometry(dlg, "Operation", 100, 100, tk_win(dlg)->w, tk_win(dlg)->h);
  win_show(dlg);
  // Steps are only queued here. They run one at a time inside win_modal_loop, which gives the
  // dialog a chance to handle each before the next.
  auto step = [](std::function<void()> act) { plat_test_step("Operation", std::move(act)); };
  step([] { plat_test_type("pocket7"); });
  step([] { plat_test_key(9); });
  // The field starts with "1", which must be deleted first or the record would not read 2.5.
  step([] { plat_test_key(35); plat_test_key(8, 8); plat_test_type("2.5"); });
  step([] { plat_test_key(9); });
  step([] { plat_test_key(32, ' '); });
  step([] { plat_test_key(9); });
  step([] { plat_test_key(32, ' '); });
  step([] { plat_test_key(9); });
  // Two entries down from Rough and one back up lands on Finish. It is recorded as 2, since the
  // choices count from 1.
  step([] { plat_test_key(40); plat_test_key(40); plat_test_key(38); });
  step([] { plat_test_key(9); });
  step([] { plat_test_key(13, 13); });
  win_modal_loop(dlg);
  // A step left over would mean that the loop ended before the whole input was played.
  EXPECT_EQ(plat_test_steps_left(), 0);
  WINDOW* w = tk_win(dlg);
  // Closing leaves the window's record in use, so the fields can still be read. The record goes
  // only with win_destroy at the end.
  ASSERT_TRUE(w->used);
  EXPECT_FALSE(w->flags & TK_WIN_OPEN) << "Return on OK closed it";
  ITEM* it = w->items;
  EXPECT_STREQ(it[name].value, "pocket7");
  EXPECT_STREQ(it[depth].value, "2.5");
  EXPECT_EQ(it[coolant].choice, 1);
  EXPECT_EQ(it[climb].state, 1);
  EXPECT_EQ(it[mode].choice, 2);
  EXPECT_EQ(it[ok].state, 1);
  win_destroy(dlg);
}

}  // namespace
