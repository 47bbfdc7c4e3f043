// The Element menu and its dialogs on the headless backend: models loaded
// into the first free slot, boxes in their three modes, tubes, bars, the
// layers, the list of slots, the position dialog bound to its slot, the
// current slot and the display mode, the colour popup.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/gr_color.h"
#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/simul.h"
#include "base/tfile.h"
#include "geometry/model.h"
#include "geometry/model_epais.h"
#include "tests/support/plat_test.h"
#include "tests/support/stl_write.h"
#include "tests/support/tk_test.h"
#include "tests/support/tmpdir.h"
#include "toolkit/file_browse.h"
#include "toolkit/platform/plat_menu.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/tk_layout.h"
#include "toolkit/tk_list.h"
#include "display/ecran_mouse.h"
#include "display/ecran_pick.h"
#include "base/ecran_options.h"
#include "ui/uielem_dlg.h"
#include "ui/uielem_menu.h"
#include "view/ecran_view.h"
#include "tests/ui/ui_case_reset.h"

namespace {

// Gives the toolkit index of the active platform window. Inside a queued step that is the dialog
// being answered, so steps call it instead of being handed a form.
int top_form() { return tk_win_of(plat_active()); }

// Clicks the control at its place on screen, so the event travels through the platform layer and
// not straight to the callback. The item is dereferenced: a labelled() that found nothing must not
// be passed on.
void click(const ITEM* it) { plat_test_click_screen(plat_win_rect_screen(it->button_ctl)); }

// The item of the form with that label (first match), null when none.
ITEM* labelled(int form, const char* label) {
  // A form that is gone gives a null window; the loop condition tests it on each turn, so the
  // answer is null and not a crash.
  WINDOW* w = tk_win(form);
  for (int i = 0; w && i < w->nitems; i++)
    if (w->items[i].label && std::strcmp(w->items[i].label, label) == 0) return &w->items[i];
  return nullptr;
}

// The values of the form's text fields, in order.
std::vector<std::string> field_values(int form) {
  std::vector<std::string> out;
  WINDOW* w = tk_win(form);
  for (int i = 0; w && i < w->nitems; i++) {
    const ITEM& it = w->items[i];
    // A choice item carries a value too, its list of options, so it is left out. type_fields()
    // applies the same filter, which keeps the n-th text read and the n-th text typed on the same
    // field.
    if (it.value && !(it.flags & TK_ITEM_CHOICE)) out.push_back(it.value);
  }
  return out;
}

// Types the texts into the form's text fields, in order.
void type_fields(int form, const std::vector<const char*>& texts) {
  WINDOW* w = tk_win(form);
  size_t k = 0;
  // Stops when the texts run out and leaves the remaining fields as they were: {"10", "40"} on the
  // four fields of the tube dialog changes the first two only.
  for (int i = 0; w && i < w->nitems && k < texts.size(); i++) {
    ITEM& it = w->items[i];
    if (it.value && !(it.flags & TK_ITEM_CHOICE)) win_item_set_text(&it, texts[k++]);
  }
}

bool golden(int form, const char* name) {
  return golden_image(plat_win_frame(tk_win(form)->hwnd), "ui", "golden-", name);
}

// Each test starts with every slot free, slot 0 current, display mode 1 and one simulation. Tests
// queue their answers with plat_test_step() before choosing an entry, because a waiting dialog
// does not return to the test until it has been answered.
class UiElem : public TkTest {
 protected:
  TestTmpDir tmp;
  void SetUp() override {
    TkTest::SetUp();
    msg_language = 2;
    // Status messages are swallowed while a test runs; TearDown removes the hook again.
    msg_hook_status([](const char*) {});
    simul_clear_all();
    SIMUL* s = simul_add("Essai");
    // The model and material directories are both the temporary one, so a file a test writes to
    // tmp can be found by its bare name in the selector or typed into a dialog.
    ASSERT_TRUE(simul_set_field(s->MODEL, tmp.path.c_str()));
    ASSERT_TRUE(simul_set_field(s->MATIERE, tmp.path.c_str()));
    simul_set_current(0);
    clear();
    elem_set_current(0);
    // The margins outlive a dialog, since the values typed in one box are offered by the next.
    // Without this reset a test would inherit those of the test before it.
    model_epais_init();
    ecran_init();
    ecran_mode(1);
    main_ = win_create_form(0, 0, 0, 640, 480);
    tk_win_set_main(main_);
    win_show(main_);
    tk_test_pump(main_);
  }
  void TearDown() override {
    // Comes before clear(), so that a position or hide dialog left open by a failed test is closed
    // while its slot still holds the model.
    uielem_close_on(-1);
    clear();
    ui_case_reset();
    simul_clear_all();
    msg_hook_status(nullptr);
    msg_language = 1;
    TkTest::TearDown();
  }
  static void clear() {
    for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_free(elem_slot(i));
  }
  // An entry of the Element popup chosen: a holder with that one item.
  void choose(int id, int row = 0) {
    // Stands in for the popup the menu bar would build: a holder with a single entry, handed
    // directly to uielem_menu(). If the command opens a dialog that waits, its step must already
    // be queued.
    int holder = win_create_child(main_, 0, 0, 1, 1, TK_WIN_POPUP);
    int i = tk_add_item(holder, "entry", nullptr, 0, id, 0);
    // The row tells entries of the same id apart; for 605 it is the slot to make current, so
    // choose(605, 1) selects slot 1.
    tk_item_row(holder, i, row);
    uielem_menu(holder, tk_item_at(holder, i), 0, 0);
    // (a dialog the command opened may take the holder's slot)
    EXPECT_FALSE(tk_win(holder)->used && (tk_win(holder)->flags & TK_WIN_POPUP)) << "the popup is closed";
  }
  // A sub-menu entry opened: the holder it fills.
  int open_sub(int id) {
    // The sub-popup is recognised by its parent. The holder is a popup as well, but its parent is
    // the main window, so it cannot be taken for the one it opened.
    int holder = win_create_child(main_, 0, 0, 1, 1, TK_WIN_POPUP);
    int i = tk_add_item(holder, "entry", nullptr, 0, id, TK_ITEM_SUBMENU);
    tk_item_at(holder, i)->hmenu = plat_menu_create(false);
    int before = tk_win_count();
    uielem_menu(holder, tk_item_at(holder, i), 0, 0);
    for (int k = 0; k < tk_win_count(); k++)
      if (tk_win(k)->used && tk_win(k)->parent == holder && (tk_win(k)->flags & TK_WIN_POPUP)) return k;
    ADD_FAILURE() << "no sub-popup (" << before << " windows)";
    return -1;
  }
  static void box(int slot, float x0, float y0, float z0, float x1, float y1, float z1) {
    // The corners are the minimum, then the maximum. The name given here is what the list of the
    // model stock dialog shows, as in "STOCK (Bo)".
    float c[6] = {x0, y0, z0, x1, y1, z1};
    model_box(elem_slot(slot), c, "STOCK");
    model_finish(elem_slot(slot));
  }
  // The file selector of title answers the file name of the model directory.
  void answer_file(const char* title, const std::string& name) {
    // The step runs later, when the selector waits, so the name is captured by value: the caller's
    // string may be a temporary that no longer exists by then.
    plat_test_step(title, [name] {
      WINDOW* l = tk_win(file_sel_list);
      int line = -1;
      for (int i = 0; i < l->tfile->line_count; i++)
        if (file_list_name(file_sel_list, i) == name) line = i;
      // A missing file ends the step here, before a line of -1 is turned into a click position.
      ASSERT_GE(line, 0) << name;
      int left, top, y0;
      int lh = tk_list_metrics(l, &left, &top, &y0);
      // Aims at the middle of the line. The + 1 skips one line height above the first entry: with
      // lines of 16 pixels and no scrolling, entry 2 is clicked at top + 3 * 16 + 8 = top + 56.
      plat_test_click(l->hwnd, left + 4, top + (line - l->first + 1) * lh + lh / 2);
      WINDOW* f = tk_win(l->parent);
      for (int i = 0; i < f->nitems; i++)
        if ((f->items[i].flags & TK_ITEM_BUTTON_ROW)) {
          // The first button of the row accepts. The scan ends at once, since the click may close
          // the form whose items are being walked.
          click(&f->items[i]);
          return;
        }
    });
  }
  int main_ = -1;
};

TEST_F(UiElem, AModelFileGoesIntoTheFirstFreeSlotWhichBecomesCurrent) {
  ASSERT_TRUE(test_write_stl(tmp / "cube.stl", test_box_tris(std::array<double, 6>{0, 0, 0, 10, 20, 30}.data()), false));
  ASSERT_TRUE(test_write_stl(tmp / "cubeb.stl", test_box_tris(std::array<double, 6>{0, 0, 0, 5, 5, 5}.data()), true));
  test_write_file(tmp / "r.rev", "0 0\n10 0\n10 5\n0 5\n");
  struct Case {
    int id;
    const char* title;
    const char* file;
    int kind;
    float zmax;
  };
  // Each case is the menu entry, the title of the selector its step waits for, the file picked
  // there and the kind the slot must get.
  const Case cases[] = {
      {620, "Stl", "cube.stl", ELEM_STL_ASCII, 30},
      {621, "Stl", "cubeb.stl", ELEM_STL_BINARY, 5},
      {634, "Rev", "r.rev", ELEM_REVOLUTION, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Slots 0 and 1 are filled again for each case with slot 0 current, so the first free slot is
    // always 2 and a load that replaced the current model would show.
    clear();
    box(0, 0, 0, 0, 1, 1, 1);
    box(1, 0, 0, 0, 1, 1, 1);
    elem_set_current(0);
    answer_file(c.title, c.file);
    choose(c.id);
    EXPECT_EQ(plat_test_steps_left(), 0);
    EXPECT_EQ(elem_slot(2)->kind, c.kind);
    // An argument of -2 reads the current slot without changing it; ecran_mode(-1) and
    // ecran_pick_nb_elem(-1) are used as queries in the same way.
    EXPECT_EQ(elem_set_current(-2), 2);
    EXPECT_GT(elem_slot(2)->solid.facet_count, 0);
  }
  // A machined stock's material file: its slot, and the machining display.
  test_write_file(tmp / "stock.mat", "");
  answer_file("Mat", "stock.mat");
  // The last case left slots 0 to 2 in use, so this one lands in slot 3. The display mode was 1
  // since SetUp, which makes the 2 below the effect of this load.
  choose(636);
  EXPECT_EQ(elem_slot(3)->kind, ELEM_STOCK_FILE);
  EXPECT_EQ(ecran_mode(-1), 2);
  // A cancelled prompt loads nothing and leaves the current slot.
  plat_test_step("Stl", [] {
    WINDOW* f = tk_win(top_form());
    int seen = 0;
    // The counter advances on button row items only, because && skips it for the others; the value
    // 1 therefore means the second button, Cancel.
    for (int i = 0; i < f->nitems; i++)
      if ((f->items[i].flags & TK_ITEM_BUTTON_ROW) && seen++ == 1) click(&f->items[i]);
  });
  // Slot 1 is neither the slot of the last load (3) nor the next free one (4), so a current slot
  // that moved either way would be noticed.
  elem_set_current(1);
  choose(620);
  EXPECT_EQ(elem_slot(4)->kind, ELEM_FREE);
  EXPECT_EQ(elem_set_current(-2), 1);
}

TEST_F(UiElem, TheDimensionBoxOffersTheFreeSlotsBoundsAndBuildsTheTypedBox) {
  box(0, 0, 0, 0, 1, 1, 1);
  // Static, so that the step can fill it without capturing anything.
  static std::vector<std::string> offered;
  plat_test_step(msg_text(12, 1), [] {
    int f = top_form();
    // Values and picture are taken before typing, so both show what the dialog offered and not
    // what the test enters.
    offered = field_values(f);
    EXPECT_TRUE(golden(f, "elem_box"));
    type_fields(f, {"-5", "-6", "-7", "50", "abc", "70"});
    click(labelled(f, msg_text(12, 10)));
  });
  // Opening the sub-menu shows no dialog yet; the queued step is used up only when its first entry
  // is chosen below.
  int holder = open_sub(602);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(tk_win(holder)->nitems, 3);
  EXPECT_STREQ(tk_item_at(holder, 0)->label, msg_text(12, 22));
  uielem_menu(holder, tk_item_at(holder, 0), 0, 0);
  EXPECT_EQ(plat_test_steps_left(), 0);
  // The numbers have three decimals and are padded to at least seven characters, hence the two
  // blanks in "  0.000" but none in "-100.000".
  EXPECT_EQ(offered, (std::vector<std::string>{"-100.000", "-100.000", "  0.000", "100.000", "100.000", "100.000"}));
  ELEMENT* e = elem_slot(1);
  ASSERT_EQ(e->kind, ELEM_BOX);
  // The number in the name is the slot plus one: slot 1 gives BOITE2, as slot 0 gives TUBE1 for
  // the tube.
  EXPECT_STREQ(e->file_name, "BOITE2");
  // A field that holds no number keeps the value it showed.
  const float want[6] = {-5, -6, -7, 50, 100, 70};
  for (int k = 0; k < 3; k++) {
    EXPECT_FLOAT_EQ(e->solid.bounds_min[k], want[k]);
    EXPECT_FLOAT_EQ(e->solid.bounds_max[k], want[3 + k]);
  }
  // The values typed become the margins the next stock box offers.
  for (int k = 0; k < 6; k++) EXPECT_FLOAT_EQ(model_epais[k], want[k]);
  plat_test_step(msg_text(12, 24), [] {
    offered = field_values(top_form());
    click(labelled(top_form(), msg_text(12, 8)));
  });
  choose(631);
  EXPECT_EQ(offered, (std::vector<std::string>{" -5.000", " -6.000", " -7.000", " 50.000", "100.000", " 70.000"}));
  EXPECT_EQ(elem_slot(2)->kind, ELEM_FREE) << "Cancel builds nothing";
}

TEST_F(UiElem, TheModelStockBoxSurroundsTheChosenSlotByTheMargins) {
  box(0, 0, 0, 0, 50, 40, 30);
  // A decoy: margins applied to this box would give 90 to 111 on each axis, far from the bounds
  // expected below.
  box(1, 100, 100, 100, 101, 101, 101);
  static std::string choices;
  plat_test_step(msg_text(12, 24), [] {
    int f = top_form();
    WINDOW* w = tk_win(f);
    for (int i = 0; i < w->nitems; i++)
      if (w->items[i].flags & TK_ITEM_CHOICE) choices = w->items[i].value;
    EXPECT_TRUE(golden(f, "elem_box_model"));
    click(labelled(f, msg_text(12, 10)));
  });
  choose(631);
  // One option per used slot, separated by a bar. The step leaves the choice alone, so the first
  // one, slot 0, is surrounded.
  EXPECT_EQ(choices, "STOCK (Bo)|STOCK (Bo)");
  ELEMENT* e = elem_slot(2);
  ASSERT_EQ(e->kind, ELEM_BOX);
  // The margins are signed and simply added: the minimum is 0 + -10 = -10 and the maxima are 50 +
  // 10, 40 + 10 and 30 + 10.
  const float want[6] = {-10, -10, -10, 60, 50, 40};
  for (int k = 0; k < 3; k++) {
    EXPECT_FLOAT_EQ(e->solid.bounds_min[k], want[k]);
    EXPECT_FLOAT_EQ(e->solid.bounds_max[k], want[3 + k]);
  }
}

TEST_F(UiElem, AStockBoxWithNothingToSurroundDoesNotOpen) {
  // No used slot and no machine with programs: the lists are empty, no
  // dialog waits (a wait with no step would fail the test).
  choose(631);
  choose(630);
  // Slot 0 is the first free one, so a box built by either entry would have appeared here.
  EXPECT_EQ(elem_slot(0)->kind, ELEM_FREE);
}

TEST_F(UiElem, TheTubeOffersZAndItsDefaultsAndModifyingKeepsThePlacement) {
  static std::vector<std::string> offered;
  static int axis;
  plat_test_step(msg_text(12, 15), [] {
    int f = top_form();
    offered = field_values(f);
    WINDOW* w = tk_win(f);
    for (int i = 0; i < w->nitems; i++)
      if (w->items[i].flags & TK_ITEM_CHOICE) axis = w->items[i].choice;
    EXPECT_TRUE(golden(f, "elem_tube"));
    // The second text ends up as diameters[1] and the fourth as the upper Z bound, which the
    // checks after the dialog rely on.
    type_fields(f, {"10", "60", "5", "80"});
    click(labelled(f, msg_text(12, 10)));
  });
  choose(622);
  EXPECT_EQ(offered, (std::vector<std::string>{"  0.000", "100.000", "  0.000", "100.000"}));
  // Choice 3 is the Z axis.
  EXPECT_EQ(axis, 3);
  ELEMENT* e = elem_slot(0);
  ASSERT_EQ(e->kind, ELEM_TUBE);
  EXPECT_STREQ(e->file_name, "TUBE1");
  EXPECT_FLOAT_EQ(e->diameters[1], 60);
  EXPECT_FLOAT_EQ(e->solid.bounds_max[2], 80);
  // Modify: the dialog offers the tube's own values and keeps where it
  // stood.
  e->position[0] = 25;
  plat_test_step(msg_text(12, 15), [] {
    offered = field_values(top_form());
    type_fields(top_form(), {"10", "40"});
    click(labelled(top_form(), msg_text(12, 10)));
  });
  // Modify rebuilds the model in the same slot, so e stays usable. Only two texts are typed, and
  // the other two fields keep 5 and 80.
  choose(606);
  EXPECT_EQ(offered, (std::vector<std::string>{" 10.000", " 60.000", "  5.000", " 80.000"}));
  EXPECT_FLOAT_EQ(e->diameters[1], 40);
  EXPECT_FLOAT_EQ(e->position[0], 25);
}

TEST_F(UiElem, TheBarTakesItsSectionFromTheModelDirectory) {
  // A square section of 10 by 10; the two numbers typed after its name are the Z range of the bar.
  test_write_file(tmp / "sq.sec", "0 0\n10 0\n10 10\n0 10\n");
  plat_test_step(msg_text(12, 15), [] {
    int f = top_form();
    EXPECT_TRUE(golden(f, "elem_bar"));
    type_fields(f, {"sq.sec", "5", "55"});
    click(labelled(f, msg_text(12, 10)));
  });
  choose(637);
  ELEMENT* e = elem_slot(0);
  ASSERT_EQ(e->kind, ELEM_BAR);
  // The bare name typed is stored with the model directory and a backslash in front.
  EXPECT_EQ(std::string(e->file_name), tmp.path + "\\sq.sec");
  EXPECT_FLOAT_EQ(e->solid.bounds_min[2], 5);
  EXPECT_FLOAT_EQ(e->solid.bounds_max[2], 55);
  // Modify shows the name without the model directory.
  static std::string shown;
  plat_test_step(msg_text(12, 15), [] {
    shown = field_values(top_form())[0];
    click(labelled(top_form(), msg_text(12, 8)));
  });
  choose(606);
  EXPECT_EQ(shown, "sq.sec");
}

TEST_F(UiElem, TheLayerTogglesNameTheirLayersAndSetTheFlagsWhicheverButtonEnds) {
  ELEMENT* e = elem_slot(0);
  // A layer flag is 1 when shown, -1 when hidden and 0 when the model has nothing on that layer;
  // only non-zero layers get a toggle.
  for (int layer : {3, 9, 120}) e->layers[layer] = 1;
  e->layers[9] = -1;
  static std::vector<std::string> labels;
  static std::vector<int> ticks;
  auto look = [] {
    labels.clear(), ticks.clear();
    WINDOW* w = tk_win(top_form());
    for (int i = 0; i < w->nitems; i++)
      if (w->items[i].id == 609) labels.push_back(w->items[i].label), ticks.push_back(w->items[i].choice);
  };
  plat_test_step(msg_text(12, 14), [look] {
    look();
    EXPECT_TRUE(golden(top_form(), "elem_layers"));
    click(labelled(top_form(), " 3 "));
    click(labelled(top_form(), msg_text(12, 10)));
  });
  // Zero is the answer for OK, non-zero for Cancel. Layer 3 was clicked from 1 to -1, while 9 and
  // 120 keep the state they came with.
  EXPECT_EQ(uielem_layers(e), 0);
  EXPECT_EQ(labels, (std::vector<std::string>{" 3 ", "9 ", "120"}));
  EXPECT_EQ(ticks, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(e->layers[3], -1);
  EXPECT_EQ(e->layers[9], -1);
  EXPECT_EQ(e->layers[120], 1);
  EXPECT_EQ(e->layers[4], 0) << "a layer without entities stays without";
  // All, then Cancel: the flags are set all the same, the answer cancels.
  plat_test_step(msg_text(12, 14), [] {
    click(labelled(top_form(), msg_text(12, 11)));
    click(labelled(top_form(), msg_text(12, 8)));
  });
  EXPECT_NE(uielem_layers(e), 0);
  EXPECT_EQ(e->layers[3], 1);
  EXPECT_EQ(e->layers[9], 1);
}

TEST_F(UiElem, SuppressFreesTheTickedSlotsOnlyWhenExecuted) {
  box(0, 0, 0, 0, 1, 1, 1);
  // Slot 1 is left free so that the row of a toggle, which is the slot number, differs from its
  // position in the list.
  box(2, 0, 0, 0, 2, 2, 2);
  box(3, 0, 0, 0, 3, 3, 3);
  // Queues a step that clicks the toggles of the given slots and then the n-th button of the row;
  // 1 is Cancel.
  auto answer = [](std::vector<int> rows, int button) {
    plat_test_step(msg_text(12, 27), [rows, button] {
      WINDOW* w = tk_win(top_form());
      for (int i = 0; i < w->nitems; i++)
        for (int r : rows)
          if (w->items[i].id == 635 && w->items[i].row == r) click(&w->items[i]);
      // The window is looked up again, since the toggle clicks have run callbacks in between.
      w = tk_win(top_form());
      int seen = 0;
      for (int i = 0; i < w->nitems; i++)
        if ((w->items[i].flags & TK_ITEM_BUTTON_ROW) && seen++ == button) click(&w->items[i]);
    });
  };
  answer({0, 3}, 1);
  choose(601);
  EXPECT_EQ(elem_slot(0)->kind, ELEM_BOX) << "Cancel frees nothing";
  plat_test_step(msg_text(12, 27), [] {
    EXPECT_TRUE(golden(top_form(), "elem_list"));
    WINDOW* w = tk_win(top_form());
    for (int i = 0; i < w->nitems; i++)
      if (w->items[i].id == 635 && w->items[i].row != 2) click(&w->items[i]);
    click(labelled(top_form(), msg_text(12, 29)));
  });
  choose(601);
  EXPECT_EQ(elem_slot(0)->kind, ELEM_FREE);
  EXPECT_EQ(elem_slot(2)->kind, ELEM_BOX);
  EXPECT_EQ(elem_slot(3)->kind, ELEM_FREE);
  // A single used slot is ticked whatever the caller says.
  static int single = -1;
  plat_test_step(msg_text(12, 27), [] {
    WINDOW* w = tk_win(top_form());
    for (int i = 0; i < w->nitems; i++)
      if (w->items[i].id == 635) single = w->items[i].choice;
    click(labelled(top_form(), msg_text(12, 29)));
  });
  elem_free(elem_slot(2));
  box(5, 0, 0, 0, 1, 1, 1);
  // Handed in with no slot ticked; the dialog still shows the only used slot ticked and returns it
  // that way.
  int ticked[10] = {0};
  EXPECT_EQ(uielem_list(ticked), 0);
  EXPECT_EQ(single, 1);
  EXPECT_EQ(ticked[5], 1);
  clear();
  EXPECT_EQ(uielem_list(ticked), 1) << "no used slot: nothing opens";
}

TEST_F(UiElem, PlusTwiceRaisesTheModelAtOnceAndCancelPutsItBack) {
  box(0, 0, 0, 0, 10, 10, 10);
  box(1, 0, 0, 0, 10, 10, 10);
  elem_set_current(0);
  // This dialog does not wait: choose() returns with it open, so no step is queued and the test
  // drives it through uielem_pos_win.
  choose(608);
  int f = uielem_pos_win;
  ASSERT_GE(f, 0);
  EXPECT_EQ(uielem_pos_slot, 0);
  EXPECT_TRUE(golden(f, "elem_position"));
  // Rows 0 to 2 are the positions along X, Y and Z, rows 3 to 5 the angles. Id 614 is "+", 615
  // "-", 616 the value and 617 the step.
  auto row_item = [f](int id, int row) -> ITEM* {
    WINDOW* w = tk_win(f);
    for (int i = 0; i < w->nitems; i++)
      if (w->items[i].id == id && w->items[i].row == row) return &w->items[i];
    return nullptr;
  };
  // The current slot changes: the dialog still moves the model it opened for.
  elem_set_current(1);
  click(row_item(614, 2));
  click(row_item(614, 2));
  tk_test_pump(f);
  ELEMENT* e = elem_slot(0);
  // Two clicks at the offered step of 10 give 20, already carried over to the solid's offset
  // without any confirmation.
  EXPECT_FLOAT_EQ(e->position[2], 20);
  EXPECT_FLOAT_EQ(e->solid.local_offset[2], 20);
  EXPECT_STREQ(row_item(616, 2)->value, "  20.000");
  EXPECT_FLOAT_EQ(elem_slot(1)->position[2], 0);
  // A typed angle and a typed step, then "-" on X with the new step.
  win_item_set_text(row_item(616, 5), "90");
  // The text was set from code, so the event that makes the dialog read it is sent by hand.
  uielem_menu(f, row_item(616, 5), 0, 0);
  EXPECT_FLOAT_EQ(e->angles[2], 90);
  EXPECT_STREQ(row_item(616, 5)->value, "90.000");
  win_item_set_text(row_item(617, 0), "2.5");
  uielem_menu(f, row_item(617, 0), 0, 0);
  EXPECT_STREQ(row_item(617, 0)->value, "2.50");
  uielem_menu(f, row_item(615, 0), 0, 0);
  EXPECT_FLOAT_EQ(e->position[0], -2.5f);
  // A second Position opens nothing while one is open.
  choose(608);
  EXPECT_EQ(uielem_pos_win, f);
  click(labelled(f, msg_text(12, 8)));
  // The form went away with Cancel, so the pending messages are pumped on the main window.
  tk_test_pump(main_);
  EXPECT_EQ(uielem_pos_win, -1);
  EXPECT_FALSE(tk_win(f)->used);
  EXPECT_FLOAT_EQ(e->position[2], 0);
  EXPECT_FLOAT_EQ(e->position[0], 0);
  EXPECT_FLOAT_EQ(e->angles[2], 0);
  EXPECT_FLOAT_EQ(e->solid.local_offset[2], 0);
  EXPECT_FLOAT_EQ(e->steps[0], 2.5f) << "a step typed stays";
}

TEST_F(UiElem, SuppressingTheSlotOfTheOpenPositionDialogClosesItFirst) {
  box(0, 0, 0, 0, 10, 10, 10);
  elem_set_current(0);
  choose(608);
  int f = uielem_pos_win;
  ASSERT_GE(f, 0);
  // The only used slot is ticked already; clicking its toggle would untick it, so the step just
  // executes.
  plat_test_step(msg_text(12, 27), [] { click(labelled(top_form(), msg_text(12, 29))); });
  choose(601);
  EXPECT_EQ(elem_slot(0)->kind, ELEM_FREE);
  EXPECT_EQ(uielem_pos_win, -1);
  EXPECT_FALSE(tk_win(f)->used);
  // Events of the dialog that was there reach nothing.
  box(0, 0, 0, 0, 10, 10, 10);
  // An event as the closed dialog's "+" on Z would send it. Slot 0 is filled again first, so an
  // event wrongly obeyed would show as a moved box.
  ITEM stale{};
  stale.id = 614;
  stale.row = 2;
  uielem_menu(f, &stale, 0, 0);
  EXPECT_FLOAT_EQ(elem_slot(0)->position[2], 0);
}

TEST_F(UiElem, TheSlotChosenSetsTheDisplayModeByItsKind) {
  box(0, 0, 0, 0, 1, 1, 1);
  model_open_usiname(1, (tmp / "stock.mat").c_str());
  choose(605, 1);
  EXPECT_EQ(elem_set_current(-2), 1);
  EXPECT_EQ(ecran_mode(-1), 2);
  choose(605, 0);
  EXPECT_EQ(elem_set_current(-2), 0);
  EXPECT_EQ(ecran_mode(-1), 1);
  // Modify on a machined stock or a revolution does nothing (no dialog).
  elem_set_current(1);
  // No step is queued, so a dialog opened by this choice would wait unanswered and fail the test.
  choose(606);
  test_write_file(tmp / "r.rev", "0 0\n10 0\n10 5\n0 5\n");
  ASSERT_EQ(model_open_rev(2, (tmp / "r.rev").c_str()), 0);
  elem_set_current(2);
  choose(606);
  EXPECT_EQ(elem_slot(2)->kind, ELEM_REVOLUTION);
}

TEST_F(UiElem, TheColourPopupTicksTheColourAndRecoloursEveryFacetAndWire) {
  box(0, 0, 0, 0, 10, 10, 10);
  int red = tk_color_by_name("red");
  int green = tk_color_by_name("green");
  solid_set_colour(&elem_slot(0)->solid, static_cast<uint32_t>(red));
  int holder = open_sub(632);
  ASSERT_GE(holder, 0);
  WINDOW* h = tk_win(holder);
  int ticked = -1, green_item = -1;
  for (int i = 0; i < h->nitems; i++) {
    // The row of an entry is its colour index, and a non-zero state is the tick.
    if (h->items[i].state) ticked = h->items[i].row;
    if (h->items[i].row == green) green_item = i;
  }
  EXPECT_EQ(ticked, red);
  ASSERT_GE(green_item, 0);
  EXPECT_STREQ(h->items[green_item].label, "green");
  uielem_menu(holder, &h->items[green_item], 0, 0);
  const SOLID& s = elem_slot(0)->solid;
  EXPECT_EQ(s.colour, static_cast<uint32_t>(green));
  ASSERT_GT(s.facet_count, 0);
  // The colour is stored in each facet and wire as well as in the solid, so all three are checked;
  // ASSERT stops at the first mismatch.
  for (int i = 0; i < s.facet_count; i++) ASSERT_EQ(s.facets[i].colour, green);
  for (int i = 0; i < s.wire_count; i++) ASSERT_EQ(s.wires[i].colour, green);
}

// The first wire marker of each of a slot's entities, in order.
std::vector<int> entity_wires(int slot) {
  // The result follows the order of the wires, not of the entities, so the entity behind an
  // element must be read back from the wire's index.
  std::vector<int> out;
  std::vector<bool> seen(static_cast<size_t>(elem_slot(slot)->entity_count), false);
  const SOLID& s = elem_slot(slot)->solid;
  for (int i = 0; i < s.wire_count; i++) {
    int e = s.wires[i].index;
    if (s.wires[i].code == FIL_ENTITY && e >= 0 && e < static_cast<int>(seen.size()) && !seen[size_t(e)]) {
      seen[size_t(e)] = true;
      out.push_back(i);
    }
  }
  return out;
}

TEST_F(UiElem, HideThePickedEntitiesThenSeeThemAllAgain) {
  box(0, 0, 0, 0, 10, 10, 10);
  box(1, 0, 0, 0, 10, 10, 10);
  elem_set_current(0);
  std::vector<int> wires = entity_wires(0);
  // The picks below use elements 0 and 2.
  ASSERT_GE(wires.size(), 3u);
  choose(624);
  int f = uielem_hide_win;
  ASSERT_GE(f, 0);
  EXPECT_EQ(ecran_opt_visible, 1) << "Hide picks among the shown entities";
  // Mouse mode 3 is picking; closing the dialog must bring it back to 0.
  EXPECT_EQ(ecran_souris_lire(), 3);
  EXPECT_TRUE(golden(f, "elem_hide"));
  // Two picks, as the graphic area hands them over.
  ecran_pick_nb_elem(2);
  *ecran_pick_elem(0) = ELEM_PICK{0, wires[0], 0};
  *ecran_pick_elem(1) = ELEM_PICK{0, wires[2], 0};
  // The list was filled behind the dialog's back, so its count field has to be refreshed
  // explicitly.
  uielem_pick_count();
  EXPECT_STREQ(tk_item_by_id(f, 627)->value, "2");
  // A count typed below zero empties the list, no further.
  win_item_set_text(tk_item_by_id(f, 627), "-3");
  uielem_menu(f, tk_item_by_id(f, 627), 0, 0);
  EXPECT_EQ(ecran_pick_nb_elem(-1), 0);
  EXPECT_STREQ(tk_item_by_id(f, 627)->value, "0");
  // The typed count emptied the list by its number only. The two picks written earlier are still
  // in place, so raising the count brings them back.
  ecran_pick_nb_elem(2);
  choose(623);
  EXPECT_EQ(uielem_hide_win, f) << "a second Hide or See waits for this one";
  click(labelled(f, msg_text(12, 13)));
  tk_test_pump(main_);
  EXPECT_EQ(uielem_hide_win, -1);
  EXPECT_FALSE(tk_win(f)->used);
  EXPECT_EQ(ecran_souris_lire(), 0);
  EXPECT_EQ(ecran_pick_nb_elem(-1), 0);
  const ELEMENT* e = elem_slot(0);
  std::vector<int> hidden;
  for (int i = 0; i < e->entity_count; i++)
    if (!e->entities[i].visible) hidden.push_back(i);
  // Entities were collected in ascending order, which matches the expected pair as the markers are
  // taken in wire order.
  EXPECT_EQ(hidden, (std::vector<int>{e->solid.wires[wires[0]].index, e->solid.wires[wires[2]].index}));
  // See, All: the slot it opened for, though another one is current now.
  choose(623);
  f = uielem_hide_win;
  ASSERT_GE(f, 0);
  EXPECT_EQ(ecran_opt_visible, 0) << "See picks among the hidden entities";
  elem_set_current(1);
  // If See worked on the current slot, this entity would be shown again and those of slot 0 would
  // stay hidden.
  elem_slot(1)->entities[0].visible = 0;
  click(labelled(f, msg_text(12, 11)));
  tk_test_pump(main_);
  for (int i = 0; i < e->entity_count; i++) EXPECT_EQ(e->entities[i].visible, 1) << i;
  EXPECT_EQ(elem_slot(1)->entities[0].visible, 0);
  EXPECT_EQ(ecran_opt_visible, 1) << "the normal display comes back";
  EXPECT_EQ(uielem_hide_win, -1);
}

}  // namespace
