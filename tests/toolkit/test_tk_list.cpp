// Text lists on a 50-line coloured text: redraw corrections, colours drawn
// with the sought run cursor, drag selections and the copied text, the
// editing keys, the edit menu, the search and its dialog.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/gr_color.h"
#include "base/tfile.h"
#include "base/tk_text_colours.h"
#include "tests/support/plat_test.h"
#include "tests/support/tk_test.h"
#include "toolkit/gr_draw.h"
#include "toolkit/gr_font.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_list.h"
#include "toolkit/tk_proc.h"

namespace {

std::string fixture_line(int i) {
  char s[64];
  std::snprintf(s, sizeof s, "%02d: word%02d text %s", i + 1, i + 1, i % 2 ? "odd" : "even line");
  return s;
}

std::vector<int> event_lines;
// Records the current line for an event of the list itself and -2 for one that carries an item, so
// a stray item event would show up in the comparison.
void on_event(int w, ITEM* item, int, int) { event_lines.push_back(item ? -2 : tk_win(w)->current); }
std::vector<std::pair<int, int>> hooked;
void on_hook(int list, int line) { hooked.push_back({list, line}); }

// Each test gets a shown main form to hold its lists. The event and hook records are globals that
// outlive a test, so SetUp empties them.
class TkListTest : public TkTest {
 protected:
  void SetUp() override {
    TkTest::SetUp();
    tk_set_colors("white", "black", "#0000a0", "#606060");
    word_ = gr_color_alloc("blue", 1);
    comment_ = gr_color_alloc("#00a000", 1);
    main_ = win_create_form(0, 0, 0, 900, 1000);
    win_show(main_);
    tk_test_pump(main_);
    event_lines.clear();
    hooked.clear();
  }
  // A list of n fixture lines, rows rows high, with colour runs: the number
  // in -1, "word" in the word colour, "text" and after in the comment colour.
  int list(int n, int rows, int flags = 0, int x = 0, int width = 400) {
    // The list's height must be known before the list exists, so a zeroed record without flags is
    // measured in its place. The height top + rows * lh then holds exactly the rows asked for.
    WINDOW probe{};
    int left, top, y0;
    int lh = tk_list_metrics(&probe, &left, &top, &y0);
    int l = tk_list_new(main_, x, 0, width, top + rows * lh, nullptr, flags);
    WINDOW* w = tk_win(l);
    w->tfile = new TFILE();
    w->tfile->colours = tcolor_nouveau();
    for (int i = 0; i < n; i++) {
      std::string s = fixture_line(i);
      tfile_ajouter_ligne(w->tfile, s.c_str(), (int)s.size());
      // A run lasts until the next one on its line, so the three starts at 0, 4 and 11 colour the
      // whole line. They match the columns of fixture_line and have to change with it.
      tcolor_ajouter(w->tfile->colours, i, 0, -1);
      tcolor_ajouter(w->tfile->colours, i, 4, word_);
      tcolor_ajouter(w->tfile->colours, i, 11, comment_);
    }
    return l;
  }
  void editable(int l) {
    // Editing needs all three: the flags, the command callback that the edit menu reaches, and the
    // key callback for typed input.
    tk_win(l)->flags |= TK_WIN_LIST_EDIT | TK_WIN_LIST_CARET;
    tk_win(l)->command_cb = tk_list_edit_cmd;
    tk_win(l)->key_cb = tk_list_key_cb;
  }
  std::string line(int l, int i) {
    // A line outside the text gives a null pointer, which must not reach std::string. The marker
    // makes such a case readable in a failed comparison.
    const char* s = tfile_ligne(tk_win(l)->tfile, i, nullptr);
    return s ? s : "<none>";
  }
  // Client point of a (0-based line, column) of the list.
  PlatPoint at(int l, int ln, int col) {
    WINDOW* w = tk_win(l);
    int left, top, y0;
    int lh = tk_list_metrics(w, &left, &top, &y0);
    int adv = plat_font_advance(gr_font_handle(0));
    return {left + col * adv + adv / 2, top + (ln - w->first + 1) * lh + lh / 2};
  }
  int main_ = -1, word_ = -1, comment_ = -1;
};

// The last full page of 50 lines in 25 rows starts at 50 - 25 + 1 = 26, so a first of 40 comes
// back to 26 and 0 goes up to 1. A text that fits, or an empty one, starts at 1 without a bar.
TEST_F(TkListTest, RedrawCorrectsTheFirstLineAndTheScrollBar) {
  struct Case {
    int lines, rows, first, want_first;
    bool bar;
  };
  const Case cases[] = {{10, 25, 1, 1, false}, {50, 25, 40, 26, true}, {50, 25, 0, 1, true}, {0, 25, 7, 1, false}};
  for (const Case& k : cases) {
    int l = list(k.lines, k.rows);
    ASSERT_EQ(tk_list_rows(l), k.rows);
    tk_win(l)->first = k.first;
    win_redraw(l);
    EXPECT_EQ(tk_win(l)->first, k.want_first) << k.lines << " lines, first " << k.first;
    EXPECT_EQ(plat_vscroll_visible(tk_win(l)->hwnd), k.bar) << k.lines << " lines";
    win_destroy(l);
  }
  int l = list(50, 25);
  // Showing a line does not check it against the text: 100 with 3 lines of context gives 97 at
  // once. Only the redraw afterwards brings the view back.
  tk_list_show_line(l, 100, 3);
  EXPECT_EQ(tk_win(l)->first, 97);
  EXPECT_EQ(tk_win(l)->current, 100);
  win_redraw(l);  // a current line beyond the text draws nothing and the view comes back
  EXPECT_EQ(tk_win(l)->first, 26);
  // Within the rows shown only the line moves; outside, the view follows
  // with three lines of context.
  tk_list_show_line(l, 30, 3);
  EXPECT_EQ(tk_win(l)->first, 26);
  tk_list_show_line(l, 10, 3);
  EXPECT_EQ(tk_win(l)->first, 7);
  // Unlike the call above, this puts the line itself at the top, even past 26 where the last full
  // page begins.
  tk_list_goto(l, 45);
  EXPECT_EQ(tk_win(l)->first, 45);
  EXPECT_EQ(tk_win(l)->current, 45);
}

TEST_F(TkListTest, ColoursDrawnDeepInTheTextAreThoseOfTheWalkFromTheTop) {
  // All 50 lines from the top (the runs walked from line 0), and the same
  // lines drawn with first 30 (the cursor sought there).
  int all = list(50, 50, 0, 0, 400);
  int deep = list(50, 20, 0, 420, 400);
  tk_win(deep)->first = 30;
  win_redraw(all);
  win_redraw(deep);
  // If the redraw had corrected first, the rows compared below would belong to different lines.
  // With 20 rows, 31 is the highest first allowed, so 30 stands.
  EXPECT_EQ(tk_win(deep)->first, 30);
  const PlatSurface* a = plat_win_surface(tk_win(all)->hwnd);
  const PlatSurface* b = plat_win_surface(tk_win(deep)->hwnd);
  int left, top, y0;
  int lh = tk_list_metrics(tk_win(all), &left, &top, &y0);
  uint32_t blue = tk_color_rec(word_)->brush, green = tk_color_rec(comment_)->brush;
  int coloured = 0;
  // Line index 29 is row 29 of the full list and row 0 of the scrolled one, hence the ln - 29.
  // Only 300 of the 400 pixels are compared, to stay clear of the scroll bar that the shorter list
  // needs and the full one does not.
  for (int ln = 29; ln < 47; ln++)
    for (int dy = 0; dy < lh; dy++) {
      const uint32_t* ra = a->px + (top + ln * lh + dy) * a->stride;
      const uint32_t* rb = b->px + (top + (ln - 29) * lh + dy) * b->stride;
      for (int x = 0; x < 300; x++) {
        ASSERT_EQ(ra[x] & 0xFFFFFF, rb[x] & 0xFFFFFF) << "line " << ln << " x " << x;
        // Two blank lists would compare equal as well, so pixels in the two run colours are
        // counted to prove that something was drawn.
        coloured += (ra[x] & 0xFFFFFF) == blue || (ra[x] & 0xFFFFFF) == green;
      }
    }
  EXPECT_GT(coloured, 100) << "the runs' colours are drawn";
}

TEST_F(TkListTest, AnExposedListIsDrawnByTheGeneralRepaint) {
  int l = list(5, 10);
  EXPECT_EQ(tk_win(l)->expose_cb, win_redraw);
  win_show(l);
  const PlatSurface* s = plat_win_surface(tk_win(l)->hwnd);
  ASSERT_NE(s, nullptr);
  // Takes the top left pixel as the background and counts the pixels that differ, so a list just
  // cleared gives 0.
  auto inked = [&] {
    uint32_t back = s->px[0] & 0xFFFFFF;
    int n = 0;
    for (int y = 0; y < s->h; y++)
      for (int x = 0; x < s->w; x++) n += (s->px[y * s->stride + x] & 0xFFFFFF) != back;
    return n;
  };
  // Wipes what is already there, so that ink found later can only come from the exposure.
  gr_begin(l);
  gr_clear(l, tk_color_back);
  gr_end(l);
  ASSERT_EQ(inked(), 0);
  plat_win_invalidate(tk_win(l)->hwnd);
  tk_test_pump(main_);
  EXPECT_GT(inked(), 100) << "the exposure drew the lines";
  // A dialog's repaint is left to its controls: nothing drawn.
  gr_begin(l);
  gr_clear(l, tk_color_back);
  gr_end(l);
  // This flag alone makes the same win_redraw leave the window blank, although the list still has
  // its text.
  tk_win(l)->flags |= TK_WIN_DIALOG_KEYS;
  win_redraw(l);
  EXPECT_EQ(inked(), 0);
}

TEST_F(TkListTest, DragUpwardsSelectsAndCopiesWithNulSeparators) {
  int l = list(50, 25);
  editable(l);
  win_redraw(l);
  PlatWin h = tk_win(l)->hwnd;
  // Both points are worked out before the drag and turned into screen coordinates, which the
  // simulated mouse takes.
  PlatPoint from = plat_to_screen(h, at(l, 5, 10)), to = plat_to_screen(h, at(l, 2, 3));
  plat_test_mouse_move(from.x, from.y);
  plat_test_mouse_button(1, true);
  plat_test_mouse_move(to.x, to.y);
  // The press and the move are handled before the button is released, so the list sees a real
  // drag.
  tk_test_pump(main_);
  plat_test_mouse_button(1, false);
  tk_test_pump(main_);
  TK_SEL* s = tk_sel_get();
  ASSERT_EQ(s->window, l);
  EXPECT_EQ((std::vector<int>{s->start_line, s->start_column, s->end_line, s->end_column}),
            (std::vector<int>{2, 3, 5, 10}));
  int n = tk_list_copy(s);
  // The end column is included, so column 10 means 11 characters of the last line. The pieces have
  // 22, 19, 25 and 11 characters and 3 separators, 80 in all. The separators are added as single
  // characters because a literal "\0" would append nothing.
  std::string want = fixture_line(2).substr(3) + '\0' + fixture_line(3) + '\0' + fixture_line(4) + '\0' +
                     fixture_line(5).substr(0, 11);
  ASSERT_EQ(n, (int)want.size());
  int len = 0;
  const char* clip = tk_clip_get(&len);
  // The length has to be passed, or the string would stop at the first separator.
  EXPECT_EQ(std::string(clip, (size_t)len), want);
  // The selected rows are drawn in the selection colour.
  const PlatSurface* px = plat_win_surface(h);
  PlatPoint mid = at(l, 3, 0);
  EXPECT_EQ(px->px[mid.y * px->stride + 300] & 0xFFFFFF, plat_syscolor(PlatSysColor::Menu));

  // One line, columns 3 to 7: 5 characters.
  tk_list_select(l, 7, 3, 7, 7);
  EXPECT_EQ(tk_list_copy(tk_sel_get()), 5);
  EXPECT_EQ(std::string(tk_clip_get(nullptr), 5), fixture_line(7).substr(3, 5));
  // Paste puts the pieces back as lines.
  tk_list_select(l, 2, 3, 5, 10);
  tk_list_copy(tk_sel_get());
  tk_win(l)->current = 41, tk_win(l)->column = 0;
  tk_list_edit_cmd(l, TK_LIST_PASTE);
  EXPECT_EQ(tk_win(l)->tfile->line_count, 53);
  EXPECT_EQ(line(l, 40), fixture_line(2).substr(3));
  EXPECT_EQ(line(l, 43), fixture_line(5).substr(0, 11) + fixture_line(40));
  // In a list, focus serves as the mark of a changed text: 1 after an edit.
  EXPECT_EQ(tk_win(l)->focus, 1);
}

// The selection is deliberately left pointing at lines that no longer exist. Drawing comes first,
// then copying and deleting, so each of them meets positions past the end of the text.
TEST_F(TkListTest, SelectionBeyondAnEditedTextIsClampedBeforeCopyDrawAndDelete) {
  int l = list(50, 25);
  editable(l);
  tk_win(l)->first = 26;
  tk_list_select(l, 44, 2, 49, 30);
  // The text loses its last 12 lines while the selection is shown.
  tfile_effacer_zone(tk_win(l)->tfile, 37, 0, 49, 99);
  ASSERT_EQ(tk_win(l)->tfile->line_count, 38);
  win_redraw(l);
  int n = tk_list_copy(tk_sel_get());
  EXPECT_EQ(std::string(tk_clip_get(nullptr), (size_t)n), "");
  TK_SEL* s = tk_sel_get();
  // Both ends are drawn back to the last line, index 37. It is empty, so the copy is empty and the
  // delete removes no line, but the selection is still given up.
  EXPECT_EQ(s->start_line, 37);
  EXPECT_EQ(s->end_line, 37);
  tk_list_edit_cmd(l, TK_LIST_DELETE);
  EXPECT_EQ(tk_win(l)->tfile->line_count, 38);
  EXPECT_EQ(tk_sel_get()->window, -1);
  EXPECT_EQ(line(l, 36), fixture_line(36));
}

// The steps build on one another's text. Backspace removes one line, Return adds one and Delete
// joins it again, which leaves 49 for the cursor keys at the end.
TEST_F(TkListTest, EditingKeys) {
  int l = list(50, 25);
  editable(l);
  WINDOW* w = tk_win(l);
  // Backspace at the start of line 1: nothing changes.
  w->current = 1, w->column = 0;
  // The last argument tells a typed character (1) from a key code (0). The same number can be
  // either: 46 with 0 is Delete further down, while as a character it is a full stop.
  tk_list_key_cb(l, 8, 1);
  EXPECT_EQ(w->tfile->line_count, 50);
  EXPECT_EQ(line(l, 0), fixture_line(0));
  EXPECT_EQ(w->focus, -1) << "not modified";
  // At the start of line 2 it joins lines 1 and 2, the cursor at the old end.
  w->current = 2, w->column = 0;
  tk_list_key_cb(l, 8, 1);
  EXPECT_EQ(w->tfile->line_count, 49);
  EXPECT_EQ(line(l, 0), fixture_line(0) + fixture_line(1));
  EXPECT_EQ(w->current, 1);
  EXPECT_EQ(w->column, (int)fixture_line(0).size());
  EXPECT_EQ(w->focus, 1);
  // Ctrl-V with an empty clipboard changes nothing.
  w->focus = 0;
  tk_list_key_cb(l, 22, 1);
  EXPECT_EQ(w->tfile->line_count, 49);
  EXPECT_EQ(w->focus, 0);
  // A character goes in at the cursor, Return splits, Delete joins.
  w->current = 3, w->column = 2;
  tk_list_key_cb(l, 'X', 1);
  EXPECT_EQ(line(l, 2), fixture_line(3).substr(0, 2) + "X" + fixture_line(3).substr(2));
  EXPECT_EQ(w->column, 3);
  tk_list_key_cb(l, 13, 1);
  EXPECT_EQ(line(l, 2), fixture_line(3).substr(0, 2) + "X");
  EXPECT_EQ(line(l, 3), fixture_line(3).substr(2));
  EXPECT_EQ((std::vector<int>{w->current, w->column}), (std::vector<int>{4, 0}));
  // Column 3 is just past the X, the end of the shortened line. Delete there has nothing to its
  // right and pulls up the next line.
  w->current = 3, w->column = 3;
  tk_list_key_cb(l, 46, 0);
  EXPECT_EQ(line(l, 2), fixture_line(3).substr(0, 2) + "X" + fixture_line(3).substr(2));
  // Up on line 1 and Down on the last line beep; Page Down stops at the end.
  int beeps = plat_test_beeps();
  w->current = 1;
  tk_list_key_cb(l, 38, 0);
  w->current = w->tfile->line_count;
  tk_list_key_cb(l, 40, 0);
  EXPECT_EQ(plat_test_beeps(), beeps + 2);
  w->current = 40;
  tk_list_key_cb(l, 34, 0);
  EXPECT_EQ(w->current, w->tfile->line_count);
  tk_list_key_cb(l, 36, 0);
  EXPECT_EQ(w->current, 1);
}

TEST_F(TkListTest, ShiftArrowsExtendFromTheCursorAndShiftDownClears) {
  int l = list(50, 25);
  editable(l);
  WINDOW* w = tk_win(l);
  w->current = 4, w->column = 6;
  tk_list_select_key(l, 40);
  tk_list_select_key(l, 39);
  TK_SEL* s = tk_sel_get();
  EXPECT_EQ((std::vector<int>{s->window, s->start_line, s->start_column, s->end_line, s->end_column}),
            (std::vector<int>{l, 3, 6, 4, 7}));
  EXPECT_EQ(w->current, 4) << "the cursor does not move";
  plat_test_mouse_move(5, 5);
  // Shift pressed by itself, with no arrow, is enough to drop the selection.
  plat_test_key_down(16);
  tk_test_pump(main_);
  plat_test_key_up(16);
  tk_test_pump(main_);
  EXPECT_EQ(tk_sel_get()->window, -1);
}

TEST_F(TkListTest, ReadOnlyArrowsMoveWithinTheTextAndReportEveryKey) {
  int l = list(5, 10, TK_WIN_LIST_ARROWS);
  tk_win(l)->event_cb = on_event;
  tk_win(l)->current = 4;
  tk_list_arrow_key_cb(l, 40, 0);
  tk_list_arrow_key_cb(l, 40, 0);
  tk_list_arrow_key_cb(l, 38, 1);  // the character '&' is no Up
  tk_list_arrow_key_cb(l, 37, 0);
  EXPECT_EQ(event_lines, (std::vector<int>{5, 5}));
  EXPECT_EQ(tk_win(l)->current, 5);
}

// The expected lines count from 1 and the columns from 0. The search starts behind the cursor's
// own position, so a word right under the cursor is found only after going once round the text.
TEST_F(TkListTest, SearchWrapsAroundAndBeepsWhenNothingIsFound) {
  struct Case {
    const char* text;
    int current, column, want_line, want_column;
  };
  const Case cases[] = {
      {"word07", 20, 0, 7, 4},   // only above the cursor: found after wrapping
      {"word21", 21, 4, 21, 4},  // only at the cursor itself: found on the wrap
      {"word33", 21, 4, 33, 4},  // below
      {"odd", 2, 16, 4, 16},     // the next line when the cursor's own is passed
  };
  int l = list(50, 25);
  for (const Case& k : cases) {
    tk_win(l)->current = k.current, tk_win(l)->column = k.column;
    tk_list_search(l, k.text);
    EXPECT_EQ(tk_win(l)->current, k.want_line) << k.text;
    EXPECT_EQ(tk_win(l)->column, k.want_column) << k.text;
  }
  int beeps = plat_test_beeps();
  tk_list_search(l, "absent");
  EXPECT_EQ(plat_test_beeps(), beeps + 1);
  EXPECT_EQ(tk_win(l)->current, 4);
  tk_list_search(l, "word40");
  EXPECT_EQ(tk_win(l)->first, 37) << "three lines of context";
  // Once a hook is set, the search reports the list and line to it and no longer moves the list's
  // own cursor.
  tk_search_hook = on_hook;
  tk_list_search(l, "word44");
  EXPECT_EQ(hooked, (std::vector<std::pair<int, int>>{{l, 44}}));
  EXPECT_EQ(tk_win(l)->current, 40) << "the hook shows the line";
}

// Runs the search in three ways: by the OK item's event, by Return in the field and by a direct
// call. It also closes the dialog in two ways, by its Close item and by the window frame.
TEST_F(TkListTest, SearchDialogRunsOkAndClose) {
  int l = list(50, 25);
  tk_win(l)->current = 1;
  tk_search_open(main_, l, nullptr);
  int d = tk_search_win;
  ASSERT_GE(d, 0);
  EXPECT_EQ(tk_win(d)->parent, main_);
  ITEM* field = &tk_win(d)->items[0];
  std::string typed = "word12";
  // Writes straight into the item's record with the closing zero, as if the field had been filled,
  // and so leaves the edit control out of this first search.
  std::memcpy(field->value, typed.c_str(), typed.size() + 1);
  // Item 13 starts the search and leaves the dialog open, since the same window is found again
  // below. Item 9 is the one that closes it.
  tk_event_default_cb(d, tk_item_by_id(d, 13), 0, 0);
  EXPECT_EQ(std::string(tk_search_text), "word12");
  EXPECT_EQ(tk_win(l)->current, 12);
  tk_search_open(main_, l, nullptr);
  EXPECT_EQ(tk_search_win, d) << "one Search dialog at a time";
  // Typed into the field, Return searches too.
  plat_win_focus(field->field_ctl);
  // The control is emptied first, so that the typed word is not added to earlier text.
  plat_win_set_text(field->field_ctl, "");
  plat_test_type("word30");
  plat_test_key(13, 13);
  tk_test_pump(main_);
  EXPECT_EQ(tk_win(l)->current, 30);
  tk_event_default_cb(d, tk_item_by_id(d, 9), 0, 0);
  EXPECT_EQ(tk_search_win, -1);
  EXPECT_FALSE(tk_win(d)->used);
  // Closing the dialog also takes the current line away from the list it was searching.
  EXPECT_EQ(tk_win(l)->current, -1);
  // A field longer than the search text's room is cut, never written past it.
  tk_search_open(main_, l, nullptr);
  d = tk_search_win;
  field = &tk_win(d)->items[0];
  // The item's buffer is released with free, so its replacement has to come from malloc.
  std::free(field->value);
  field->value_size = 4 * TK_SEARCH_TEXT_SIZE;
  field->value = static_cast<char*>(std::malloc((size_t)field->value_size));
  // One character less than the buffer leaves room for the closing zero. The copy in
  // tk_search_text must then be cut to TK_SEARCH_TEXT_SIZE - 1 characters for the same reason.
  std::string longer((size_t)field->value_size - 1, 'q');
  std::memcpy(field->value, longer.c_str(), longer.size() + 1);
  int beeps = plat_test_beeps();
  tk_search_run(d);
  EXPECT_EQ(std::string(tk_search_text), longer.substr(0, TK_SEARCH_TEXT_SIZE - 1));
  EXPECT_EQ(plat_test_beeps(), beeps + 1) << "not found";
  plat_test_close(tk_win(d)->hwnd);
  tk_test_pump(main_);
  EXPECT_EQ(tk_search_win, -1) << "the frame's close forgets it too";
}

TEST_F(TkListTest, EditMenuGreysWhatCannotBeDoneAndSendsTheCommand) {
  int l = list(50, 25);
  editable(l);
  win_redraw(l);
  PlatWin h = tk_win(l)->hwnd;
  std::vector<uint32_t> states;
  // Queued before the click, because the open menu is handled while the click is being pumped. The
  // step notes the grey bit of all three entries and then picks entry 0, Copy.
  plat_test_step("", [&] {
    PlatWin pops[2];
    ASSERT_EQ(plat_menu_open_popups(pops, 2), 1);
    PlatMenu m = plat_menu_popup_menu(pops[0]);
    for (int i = 0; i < 3; i++) {
      const char* label;
      int id;
      uint32_t st;
      PlatMenu sub;
      plat_menu_entry(m, i, &label, &id, &st, &sub);
      states.push_back(st & PLAT_MENU_GREY);
    }
    plat_test_click_screen(plat_menu_popup_item_rect(pops[0], 0));
  });
  // A selection and no clipboard: Paste greyed.
  tk_list_select(l, 1, 0, 1, 3);
  plat_test_click(h, at(l, 1, 1).x, at(l, 1, 1).y, 3);
  tk_test_pump(main_);
  EXPECT_EQ(states, (std::vector<uint32_t>{0, PLAT_MENU_GREY, 0}));
  int len = 0;
  tk_clip_get(&len);
  EXPECT_EQ(len, 4) << "Copy reached the list's command callback";
  EXPECT_EQ(tk_sel_get()->window, -1);
}

// The whole frame is compared with a stored picture, so the fixture text, the colours set in SetUp
// and the sizes here are all part of the expected result. Title, caret, colour runs, scrolled view
// and selection are set together to cover them in one image.
TEST_F(TkListTest, GoldenColouredListWithASelection) {
  win_move(main_, 0, 0, 330, 230);
  int l = list(50, 12, TK_WIN_LIST_TITLE | TK_WIN_LIST_CARET, 0, 320);
  tfile_set_titre(tk_win(l)->tfile, "part.apt");
  tk_win(l)->current = 5, tk_win(l)->column = 6;
  tk_win(l)->first = 3;
  win_redraw(l);
  // Selected after the redraw, so the picture also covers a selection added to a list that is
  // already drawn.
  tk_list_select(l, 3, 4, 6, 9);
  tk_test_pump(main_);
  EXPECT_TRUE(plat_golden(plat_win_frame(tk_win(main_)->hwnd), "tk_list_coloured"));
}

}  // namespace
