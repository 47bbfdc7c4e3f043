// The display options on the windowed program: the get/set table with the
// options that move others, the tool bar shown and removed with its buttons'
// semantics, the Display handler's sub-menus, the tool path list in its
// three modes, the element display dialog and the view presets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/ecran_options.h"
#include "display/ecran_mouse.h"
#include "display/ecran_pick.h"
#include "geometry/elem_slot.h"
#include "geometry/solid.h"
#include "kernel/machine/mach_axe.h"
#include "kernel/record/trajet.h"
#include "tests/ui/ui_env.h"
#include "toolkit/platform/plat_ctl.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/tk_item.h"
#include "toolkit/tk_menu.h"
#include "ui/ui_display.h"
#include "view/ecran_view.h"
#include "view/ui_view_preset.h"

namespace {

class UiDisplay : public UiEnv {
 protected:
  void TearDown() override {
    UiEnv::TearDown();
    ecran_view_reset();
  }
  static int active_form() {
    PlatWin a = plat_active();
    for (int i = 0; i < tk_win_count(); i++)
      if (tk_win(i)->used && tk_win(i)->hwnd == a) return i;
    return -1;
  }
  static ITEM* tool(int id) { return tk_item_by_id(ui_win_toolbar, id); }
  static void press(int id) { ui_display_menu(ui_win_toolbar, tool(id), 0, 0); }
  static void click(ITEM* it) { plat_test_click_screen(plat_win_rect_screen(it->button_ctl)); }
};

TEST_F(UiDisplay, OptionsReadAndSetWithTheirSpecialCases) {
  run("nav", [] {
    struct Case {
      int id, set, want;
    };
    const Case cases[] = {
        {301, 0, 0}, {302, 0, 0}, {304, 1, 1}, {306, 3, 3}, {314, 1, 1}, {315, 1, 1}, {320, 1, 1},
        {321, 1, 1}, {322, 1, 1}, {326, 0, 0}, {328, 0, 0}, {319, 1, 1},
        {305, 1, 0}, {999, 1, 0},  // no such option: reads 0, cannot be set
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.id);
      EXPECT_EQ(ui_option(c.id, c.set), c.want);
      EXPECT_EQ(ui_option(c.id, -1), c.want);
    }
    // Tool none also ends the tool drawing of machining runs.
    ui_option(322, 1);
    ui_option(319, 0);
    EXPECT_EQ(ui_option(322, -1), 0);
    // Start at the current statement, off at the first link.
    mach_prog_select(0);
    TRAJET* t = mach_trajet_of_prog(0);
    ui_goto(0, 0, 0, 0);
    EXPECT_EQ(ui_option(303, 1), 0);
    const int sixth = trajet_naviguer(0, 0, 4, 20);
    ui_goto(0, 0, sixth, 0);
    EXPECT_EQ(ui_option(303, 1), trajet_lien_niveau(0, 0, t->current_link));
    EXPECT_GT(ui_option(303, -1), 0);
    EXPECT_EQ(ui_option(303, 0), 0);
    // The tool bar is the Window option.
    EXPECT_EQ(ui_option(327, -1), 0);
    EXPECT_EQ(ui_option(327, 1), 1);
    EXPECT_GE(ui_win_toolbar, 0);
    EXPECT_EQ(ui_option(327, 0), 0);
    EXPECT_EQ(ui_win_toolbar, -1);
  });
}

TEST_F(UiDisplay, TheToolBarTakesItsPlaceAboveTheGraphicAreaAndItsButtonsToggle) {
  run("nav", [] {
    EXPECT_EQ(tk_win(ui_win_graphic)->y, 0);
    ui_toolbar(1);
    ASSERT_GE(ui_win_toolbar, 0);
    EXPECT_EQ(tk_win(ui_win_graphic)->y, 27);
    EXPECT_EQ(tk_win(ui_win_list)->y, 27);
    // The buttons, in order, and their images 0 to 6.
    WINDOW* bar = tk_win(ui_win_toolbar);
    std::string ids;
    for (int i = 0; i < bar->nitems; i++) ids += std::to_string(bar->items[i].id) + " ";
    EXPECT_EQ(ids, "0 303 304 315 0 306 319 0 305 323 ");
    ASSERT_EQ(bar->tb_count, 10);
    EXPECT_EQ(bar->tb_buttons[9].image, 6);
    // Appearance: wire and shaded only; hidden face from the menu shows down.
    ui_option(306, 0);
    press(306);
    EXPECT_EQ(ui_option(306, -1), 1);
    EXPECT_TRUE(plat_toolbar_checked(bar->hwnd, 306));
    press(306);
    EXPECT_EQ(ui_option(306, -1), 0);
    EXPECT_FALSE(plat_toolbar_checked(bar->hwnd, 306));
    ui_option(306, 2);
    ui_toolbar_refresh();
    EXPECT_TRUE(plat_toolbar_checked(bar->hwnd, 306));
    press(306);
    EXPECT_EQ(ui_option(306, -1), 0);
    // Tool: none and tool solids.
    ui_option(319, 1);
    press(319);
    EXPECT_EQ(ui_option(319, -1), 0);
    press(319);
    EXPECT_EQ(ui_option(319, -1), 2);
    // A plain toggle shows its state.
    press(304);
    EXPECT_EQ(ui_option(304, -1), 1);
    EXPECT_TRUE(plat_toolbar_checked(bar->hwnd, 304));
    // Removed: the graphic area takes the room back.
    ui_toolbar(0);
    EXPECT_EQ(ui_win_toolbar, -1);
    EXPECT_EQ(tk_win(ui_win_graphic)->y, 0);
  });
}

TEST_F(UiDisplay, TheMenusAppearanceAndToolEntriesOpenTheirSubMenusTicked) {
  run("nav", [] {
    // A Display popup with the two sub-menu entries, as the menu bar makes it.
    int popup = win_create_child(ui_win_main, 0, 0, 1, 1, TK_WIN_POPUP);
    tk_add_item(popup, "Appearance", nullptr, 0, 306, TK_ITEM_SUBMENU);
    tk_add_item(popup, "Tool", nullptr, 0, 319, TK_ITEM_SUBMENU);
    ITEM* bar_item = tk_item_by_id(ui_win_menubar, 300);
    ASSERT_NE(bar_item, nullptr);
    win_popup_build(ui_win_main, popup, bar_item, ui_display_menu);
    ui_option(306, 2);
    ui_display_menu(popup, tk_item_by_id(popup, 306), 0, 0);
    int sub = -1;
    for (int i = 0; i < tk_win_count(); i++)
      if (tk_win(i)->used && (tk_win(i)->flags & TK_WIN_POPUP) && tk_win(i)->parent == popup) sub = i;
    ASSERT_GE(sub, 0);
    ASSERT_EQ(tk_win(sub)->nitems, 4);
    for (int k = 0; k < 4; k++) {
      EXPECT_EQ(tk_win(sub)->items[k].id, 307 + k);
      EXPECT_EQ(tk_win(sub)->items[k].state, k == 2 ? 1 : 0);
    }
    // Debug chosen: the appearance is 3 and both popups are gone.
    ui_display_menu(sub, tk_item_by_id(sub, 310), 0, 0);
    EXPECT_EQ(ui_option(306, -1), 3);
    EXPECT_FALSE(tk_win(sub)->used);
    EXPECT_FALSE(tk_win(popup)->used);
  });
}

TEST_F(UiDisplay, ThePathListInItsThreeModes) {
  run("nav", [] {
    int sel[50] = {};
    // Mode 1: the entry shows the display flag and unticking it hides the path at once.
    trajet_affiche(0, 1);
    for (int i = 0; i < 50; i++) sel[i] = trajet_affiche(i, -1);
    plat_test_step("Pathes list", [] {
      int f = active_form();
      ASSERT_GE(f, 0);
      ITEM* e = tk_item_by_id(f, 113);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->choice, 1);
      click(e);
    });
    plat_test_step("Pathes list", [] {
      EXPECT_EQ(trajet_affiche(0, -1), 0);
      click(tk_item_by_id(active_form(), 1));
    });
    int answer = -1;
    EXPECT_EQ(ui_path_list_dialog(1, sel, &answer), 0);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(sel[0], 0);
    // Mode 2 with one program: ticked already; Cancel answers 1 and changes nothing.
    sel[0] = 0;
    plat_test_step("Pathes list", [] {
      int f = active_form();
      ASSERT_GE(f, 0);
      EXPECT_EQ(tk_item_by_id(f, 114)->choice, 1);
      ITEM* last = tk_item_at(f, -1);
      EXPECT_STREQ(last->label, "Cancel");
      click(last);
    });
    EXPECT_EQ(ui_path_list_dialog(2, sel, &answer), 1);
    EXPECT_EQ(sel[0], 0);
    // Closing the frame is Cancel too.
    plat_test_step("Pathes list", [] { plat_test_close(plat_active()); });
    EXPECT_EQ(ui_path_list_dialog(2, sel, &answer), 1);
    // Mode 3: Execute with the question's second choice.
    plat_test_step("Pathes list", [] {
      int f = active_form();
      ASSERT_GE(f, 0);
      ITEM* q = nullptr;
      for (int i = 0; i < tk_win(f)->nitems; i++)
        if (tk_win(f)->items[i].flags & TK_ITEM_CHOICE) q = &tk_win(f)->items[i];
      ASSERT_NE(q, nullptr);
      EXPECT_EQ(q->choice, 1);
      plat_combo_set_sel(q->field_ctl, 1);
      q->choice = 2;
      ITEM* exec = tk_item_by_id(f, 1);
      ASSERT_NE(exec, nullptr);
      EXPECT_STREQ(exec->label, "Execute");
      click(exec);
    });
    EXPECT_EQ(ui_path_list_dialog(3, sel, &answer), 0);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(sel[0], 1);
    EXPECT_EQ(plat_test_steps_left(), 0);
  });
}

TEST_F(UiDisplay, TheElementDialogShowsEachSolidsModeAndAChoiceSetsIt) {
  run("nav", [] {
    int slots[ELEM_SLOT_COUNT];
    ASSERT_GE(elem_list_used(slots, nullptr), 1);
    SOLID* s = elem_solid(slots[0]);
    ASSERT_NE(s, nullptr);
    s->display_mode = -2;
    plat_test_step("Element display", [s] {
      int f = active_form();
      ASSERT_GE(f, 0);
      ITEM* e = tk_item_by_id(f, 635);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->choice, 1);
      char text[64];
      tk_choice_text(e, e->choice, text);
      EXPECT_STREQ(text, "No");
      // Shade taken in the list, as the list's notification leaves it.
      e->choice = 4;
      ui_display_menu(f, e, 0, 0);
      EXPECT_EQ(s->display_mode, 1);
      // Later choices come through the linked popup: Debug.
      WINDOW* h = tk_win(e->popup);
      ASSERT_NE(h, nullptr);
      ui_display_menu(e->popup, &h->items[5], 0, 0);
      EXPECT_EQ(s->display_mode, 3);
      EXPECT_EQ(e->choice, 6);
      click(tk_item_by_id(f, 1));
    });
    ui_element_display_dialog();
    EXPECT_EQ(plat_test_steps_left(), 0);
  });
}

TEST_F(UiDisplay, TheAxisDialogListsTheAxisElementsWithASolid) {
  run("nav", [] {
    CN* m = mach_cn_current();
    ASSERT_NE(m, nullptr);
    std::vector<int> with_solid;
    for (int n = 0; n < (int)m->axes.size(); n++)
      if (colli_axe_solid(m, n)) with_solid.push_back(n);
    ASSERT_FALSE(with_solid.empty());
    SOLID* s = colli_axe_solid(m, with_solid[0]);
    s->display_mode = 0;
    plat_test_step("Axis list", [&] {
      int f = active_form();
      ASSERT_GE(f, 0);
      std::vector<int> listed;
      ITEM* first = nullptr;
      for (int i = 0; i < tk_win(f)->nitems; i++)
        if (tk_win(f)->items[i].id == 1043) {
          listed.push_back(tk_win(f)->items[i].state);
          if (!first) first = &tk_win(f)->items[i];
        }
      EXPECT_EQ(listed, with_solid);
      ASSERT_NE(first, nullptr);
      EXPECT_EQ(first->choice, 3);  // Wire
      first->choice = 1;            // No, as the list's notification leaves it
      ui_display_menu(f, first, 0, 0);
      EXPECT_EQ(s->display_mode, -2);
      click(tk_item_by_id(f, 1));
    });
    ui_axis_display_dialog(m);
    EXPECT_EQ(plat_test_steps_left(), 0);
  });
}

TEST_F(UiDisplay, TheDistanceToolMeasuresFromItsReferenceUntilReset) {
  run("nav", [] {
    ui_display_menu(ui_win_main, nullptr, 0, 0);  // a null item does nothing
    ITEM entry{};
    entry.id = 329;
    ui_display_menu(ui_win_main, &entry, 0, 0);
    const int w = ui_distance_window();
    ASSERT_GE(w, 0);
    EXPECT_EQ(ecran_souris_lire(), 2);
    auto fields = [w] {
      std::string s;
      for (int i = 0; i < tk_win(w)->nitems; i++)
        if (tk_win(w)->items[i].value) s += std::string(tk_win(w)->items[i].value) + "|";
      return s;
    };
    struct Pick {
      float p[3];
      const char* shown;
    };
    const Pick picks[] = {
        {{10, 20, 30}, "  0.000|  0.000|  0.000|  0.000|"},   // the reference
        {{13, 24, 30}, "  5.000|  3.000|  4.000|  0.000|"},
        {{10, 20, 18}, " 12.000|  0.000|  0.000| 12.000|"},   // from the same reference
        {{7, 16, 30}, "  5.000|  3.000|  4.000|  0.000|"},    // components shown positive
    };
    for (const Pick& k : picks) {
      SCOPED_TRACE(k.shown);
      ui_distance_pick_cb(2, 0, 0, k.p);
      EXPECT_EQ(fields(), k.shown);
      EXPECT_EQ(ecran_pick_nb_points(-1), 3);
      const ECRAN_PICK_POINT* seg = ecran_pick_point_i(2);
      EXPECT_EQ(seg->point[0], 10.0f);
      EXPECT_EQ(seg->offset[0], k.p[0] - 10.0f);
      EXPECT_EQ(ecran_pick_point_i(1)->point[1], k.p[1]);
      EXPECT_EQ(ecran_pick_point_i(1)->offset[1], 0.0f);
    }
    // Reset forgets the reference: the next pick is a new one.
    ui_display_menu(w, tk_item_by_id(w, 330), 0, 0);
    EXPECT_EQ(ecran_pick_nb_points(-1), 0);
    EXPECT_EQ(fields(), "||||");
    const float p[3] = {1, 2, 3};
    ui_distance_pick_cb(2, 0, 0, p);
    EXPECT_EQ(fields(), "  0.000|  0.000|  0.000|  0.000|");
    EXPECT_EQ(ecran_pick_point_i(0)->point[2], 3.0f);
    // Cancel closes it and the graphic area picks nothing any more.
    ui_display_menu(w, tk_item_by_id(w, 331), 0, 0);
    EXPECT_EQ(ui_distance_window(), -1);
    EXPECT_FALSE(tk_win(w)->used);
    EXPECT_EQ(ecran_souris_lire(), 0);
    EXPECT_EQ(ecran_pick_nb_points(-1), 0);
  });
}

TEST(UiViewPreset, TheSixOrientationsExactlyAndAnotherPresetKeepsTheRotation) {
  const float rows[6][9] = {
      {1, 0, 0, 0, 1, 0, 0, 0, 1},
      {0, 1, 0, 0, 0, 1, 1, 0, 0},
      {1, 0, 0, 0, 0, 1, 0, -1, 0},
      {0.70710671f, 0.70710671f, 0, -0.40824819f, 0.40824819f, 0.81649649f, 0.57735002f, -0.57735002f, 0.57735002f},
      {1, 0, 0, 0, -1, 0, 0, 0, 1},
      {-1, 0, 0, 0, -1, 0, 0, 0, -1},
  };
  for (int p = 1; p <= 6; p++) {
    SCOPED_TRACE(p);
    ECRAN v{};
    v.scale = 4;
    ui_view_preset(&v, p);
    EXPECT_EQ(v.defined, 1);
    EXPECT_EQ(v.scale, 1.0f);
    EXPECT_EQ(v.off_z, 0.0f);
    EXPECT_EQ(std::memcmp(v.rot, rows[p - 1], sizeof v.rot), 0);
  }
  ECRAN v{};
  ui_view_preset(&v, 3);
  ui_view_preset(&v, 9);
  EXPECT_EQ(std::memcmp(v.rot, rows[2], sizeof v.rot), 0);
}

}  // namespace
