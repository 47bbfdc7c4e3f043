// Whole sessions on the windowed program over a copy of the demo
// environment, through the menu bar's popups: models loaded, built, moved,
// hidden and shown, coloured and removed, saved in a configuration and
// loaded back; the tool list of a processed program going to the link
// where a tool was first used.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/gr_color.h"
#include "base/startdef_settings.h"
#include "base/tfile.h"
#include "base/ui_progress.h"
#include "display/ecran_pick.h"
#include "display/trajet_draw.h"
#include "geometry/elem_slot.h"
#include "geometry/model_epais.h"
#include "kernel/machine/mach.h"
#include "kernel/record/trajet.h"
#include "kernel/run/trait.h"
#include "startup/cnf.h"
#include "tests/kernel/test_demo_env.h"
#include "tests/ui/ui_case_reset.h"
#include "tests/support/tk_test.h"
#include "toolkit/dlg_texts.h"
#include "toolkit/file_browse.h"
#include "toolkit/platform/plat_win.h"
#include "toolkit/tk_list.h"
#include "ui/tooldlg.h"
#include "ui/ui_main.h"
#include "ui/ui_menubar.h"
#include "ui/uielem_dlg.h"
#include "view/ecran_proj.h"
#include "view/ecran_view.h"

namespace {

int top_form() { return tk_win_of(plat_active()); }
void click(const ITEM* it) { plat_test_click_screen(plat_win_rect_screen(it->button_ctl)); }

ITEM* labelled(int form, const char* label) {
  WINDOW* w = tk_win(form);
  for (int i = 0; w && i < w->nitems; i++)
    if (w->items[i].label && std::strcmp(w->items[i].label, label) == 0) return &w->items[i];
  return nullptr;
}

int popup_holder() {
  for (int i = 0; i < tk_win_count(); i++) {
    WINDOW* w = tk_win(i);
    if (w && w->used && (w->flags & TK_WIN_POPUP)) return i;
  }
  return -1;
}

class UiElemSession : public ::testing::Test {
 protected:
  TestTmpDir tmp;
  std::string root;
  std::filesystem::path old_cwd;
  void SetUp() override {
    // The case works in its copy, which goes with it.
    old_cwd = std::filesystem::current_path();
    startdef_reset();
    startdef_text_width = 250;
    startdef_text_height = 100;
    ui_start();
    demo_env_start(tmp, root, {{"MODEL", "model"}, {"CONFIG", "config"}}, nullptr, "demo", true);
    msg_language = 2;
    ui_main_windowed(1);
    const int geometry[4] = {0, 0, 800, 600};
    ui_build_main("korvel DEMO", geometry);
    tk_test_pump(ui_win_main);
    model_epais_init();
  }
  void TearDown() override {
    plat_test_steps_clear();
    uielem_close_on(-1);
    for (int slot = 0; slot < ELEM_SLOT_COUNT; slot++) elem_free(elem_slot(slot));
    ui_main_reset();
    ui_case_reset();
    run_env_release();
    startdef_reset();
    if (!old_cwd.empty()) std::filesystem::current_path(old_cwd);
  }
  // The entry of a top-level popup chosen (the n-th of that id), as the
  // menu bar builds it; a sub-menu entry answers the sub-popup it fills.
  int choose(int top, int id, int n = 0) {
    if (int p = popup_holder(); p >= 0) win_destroy(p);
    ui_menubar(ui_win_menubar, tk_item_by_id(ui_win_menubar, top), 0, 0);
    int holder = popup_holder();
    WINDOW* w = tk_win(holder);
    if (!w) {
      ADD_FAILURE() << "no popup for " << top;
      return -1;
    }
    for (int i = 0; i < w->nitems; i++)
      if (w->items[i].id == id && n-- == 0) {
        w->event_cb(holder, &w->items[i], 0, 0);
        for (int k = 0; k < tk_win_count(); k++)
          if (tk_win(k)->used && tk_win(k)->parent == holder && (tk_win(k)->flags & TK_WIN_POPUP)) return k;
        return -1;
      }
    ADD_FAILURE() << "no entry " << id;
    return -1;
  }
  void sub_choose(int sub, int id) {
    WINDOW* w = tk_win(sub);
    ASSERT_TRUE(w && w->used);
    for (int i = 0; i < w->nitems; i++)
      if (w->items[i].id == id) {
        w->event_cb(sub, &w->items[i], 0, 0);
        return;
      }
    FAIL() << "no entry " << id;
  }
  void answer_file(const char* title, const std::string& name) {
    plat_test_step(title, [name] {
      WINDOW* l = tk_win(file_sel_list);
      int line = -1;
      for (int i = 0; i < l->tfile->line_count; i++)
        if (file_list_name(file_sel_list, i) == name) line = i;
      ASSERT_GE(line, 0) << name;
      int left, top, y0;
      int lh = tk_list_metrics(l, &left, &top, &y0);
      plat_test_click(l->hwnd, left + 4, top + (line - l->first + 1) * lh + lh / 2);
      WINDOW* f = tk_win(l->parent);
      for (int i = 0; i < f->nitems; i++)
        if (f->items[i].flags & TK_ITEM_BUTTON_ROW) {
          click(&f->items[i]);
          return;
        }
    });
  }
  void ok_in(const char* title) {
    plat_test_step(title, [] { click(labelled(top_form(), msg_text(12, 10))); });
  }
  void process(const char* file) { trait_executer(mach_prog_select(-1), 2, (root + "apt/" + file).c_str(), 0); }
};

// The stock margins back to -10 and 10.
void type_margins(int form) {
  WINDOW* w = tk_win(form);
  int k = 0;
  for (int i = 0; w && i < w->nitems; i++)
    if (w->items[i].value && !(w->items[i].flags & TK_ITEM_CHOICE)) win_item_set_text(&w->items[i], k++ < 3 ? "-10" : "10");
}

struct SlotPicture {
  int kind;
  std::string name;
  float bounds[6], position[3];
  uint32_t colour;
};

SlotPicture picture(int slot) {
  const ELEMENT* e = elem_slot(slot);
  SlotPicture p{e->kind, e->file_name, {}, {}, e->solid.colour};
  for (int k = 0; k < 3; k++) {
    p.bounds[k] = e->solid.bounds_min[k];
    p.bounds[3 + k] = e->solid.bounds_max[k];
    p.position[k] = e->position[k];
  }
  return p;
}

TEST_F(UiElemSession, ModelsBuiltMovedHiddenColouredAndRemovedComeBackFromTheConfiguration) {
  // An STL model into the first free slot.
  answer_file("Stl", "demo_part.stl");
  choose(UI_MENU_ELEMENT, 620);
  const int stl = elem_set_current(-2);
  ASSERT_EQ(elem_slot(stl)->kind, ELEM_STL_ASCII);
  ASSERT_GT(elem_slot(stl)->solid.facet_count, 0);
  // A box in each mode: its dimensions, around the program's path, around
  // the model. Each goes into the first free slot, which becomes current.
  ok_in(msg_text(12, 1));
  sub_choose(choose(UI_MENU_ELEMENT, 602), 629);
  const int dim = elem_set_current(-2);
  ASSERT_EQ(elem_slot(dim)->kind, ELEM_BOX);
  process("demo.apt");
  ok_in(msg_text(12, 23));
  sub_choose(choose(UI_MENU_ELEMENT, 602), 630);
  const int around_path = elem_set_current(-2);
  ASSERT_EQ(elem_slot(around_path)->kind, ELEM_BOX);
  float path[6];
  ASSERT_TRUE(trajet_boite(0, path));
  // (the margins are the dimensions typed before, as the dialog offered them)
  for (int k = 0; k < 3; k++) {
    EXPECT_FLOAT_EQ(elem_slot(around_path)->solid.bounds_min[k], path[k] + model_epais[k]);
    EXPECT_FLOAT_EQ(elem_slot(around_path)->solid.bounds_max[k], path[3 + k] + model_epais[3 + k]);
  }
  // The model stock's list offers the used slots, the STL first.
  plat_test_step(msg_text(12, 24), [] {
    type_margins(top_form());
    click(labelled(top_form(), msg_text(12, 10)));
  });
  sub_choose(choose(UI_MENU_ELEMENT, 602), 631);
  const int around_model = elem_set_current(-2);
  ASSERT_EQ(elem_slot(around_model)->kind, ELEM_BOX);
  for (int k = 0; k < 3; k++)
    EXPECT_FLOAT_EQ(elem_slot(around_model)->solid.bounds_max[k], elem_slot(stl)->solid.bounds_max[k] + 10);
  // The path's box moved by the position dialog, Save keeps it.
  choose(UI_MENU_ELEMENT, 605, around_path);
  EXPECT_EQ(elem_set_current(-2), around_path);
  choose(UI_MENU_ELEMENT, 608);
  int pos = uielem_pos_win;
  ASSERT_GE(pos, 0);
  WINDOW* w = tk_win(pos);
  for (int i = 0; i < w->nitems; i++)
    if (w->items[i].id == 614 && w->items[i].row == 0) click(&w->items[i]);
  click(labelled(pos, msg_text(12, 7)));
  tk_test_pump(ui_win_main);
  EXPECT_EQ(uielem_pos_win, -1);
  EXPECT_FLOAT_EQ(elem_slot(around_path)->position[0], 10);
  // Hidden by picking, then shown again.
  choose(UI_MENU_ELEMENT, 624);
  ASSERT_GE(uielem_hide_win, 0);
  const SOLID& s = elem_slot(around_path)->solid;
  int marker = -1;
  for (int i = 0; i < s.wire_count && marker < 0; i++)
    if (s.wires[i].code == FIL_ENTITY && s.wires[i].index >= 0) marker = i;
  ASSERT_GE(marker, 0);
  ecran_pick_nb_elem(1);
  *ecran_pick_elem(0) = ELEM_PICK{around_path, marker, 0};
  uielem_pick_count();
  click(labelled(uielem_hide_win, msg_text(12, 13)));
  tk_test_pump(ui_win_main);
  EXPECT_EQ(elem_wire_entity(around_path, marker)->visible, 0);
  choose(UI_MENU_ELEMENT, 623);
  ASSERT_GE(uielem_hide_win, 0);
  click(labelled(uielem_hide_win, msg_text(12, 11)));
  tk_test_pump(ui_win_main);
  EXPECT_EQ(elem_wire_entity(around_path, marker)->visible, 1);
  // Its colour changed.
  int colours = choose(UI_MENU_ELEMENT, 632);
  ASSERT_GE(colours, 0);
  WINDOW* c = tk_win(colours);
  int other = -1;
  for (int i = 0; i < c->nitems && other < 0; i++)
    if (!c->items[i].state) {
      other = c->items[i].row;
      c->event_cb(colours, &c->items[i], 0, 0);
    }
  ASSERT_GE(other, 0);
  EXPECT_EQ(elem_slot(around_path)->solid.colour, static_cast<uint32_t>(other));
  // The dimension box removed.
  static int removed;
  removed = dim;
  plat_test_step(msg_text(12, 27), [] {
    WINDOW* f = tk_win(top_form());
    for (int i = 0; i < f->nitems; i++)
      if (f->items[i].id == 635 && f->items[i].row == removed) click(&f->items[i]);
    click(labelled(top_form(), msg_text(12, 29)));
  });
  choose(UI_MENU_ELEMENT, 601);
  EXPECT_EQ(elem_slot(dim)->kind, ELEM_FREE);
  EXPECT_EQ(plat_test_steps_left(), 0);

  std::vector<SlotPicture> before;
  for (int slot = 0; slot < ELEM_SLOT_COUNT - 1; slot++) before.push_back(picture(slot));
  // Saved, the slots emptied, loaded back: the same models.
  plat_test_step(dlg_libelle(3), [] {
    WINDOW* f = tk_win(top_form());
    for (int i = 0; i < f->nitems; i++)
      if (f->items[i].flags & TK_ITEM_BUTTON_ROW) {
        click(&f->items[i]);
        return;
      }
  });
  ASSERT_EQ(cnf_save((tmp / "session.cnf").c_str()), 0);
  plat_test_steps_clear();
  for (int slot = 0; slot < ELEM_SLOT_COUNT; slot++) elem_free(elem_slot(slot));
  ASSERT_EQ(cnf_load((tmp / "session.cnf").c_str()), 0);
  for (int slot = 0; slot < ELEM_SLOT_COUNT - 1; slot++) {
    SCOPED_TRACE(slot);
    SlotPicture a = before[static_cast<size_t>(slot)], b = picture(slot);
    EXPECT_EQ(b.kind, a.kind);
    EXPECT_EQ(b.name, a.name);
    if (a.kind == ELEM_FREE) continue;
    // A colour is saved by its name: the same name, whatever ramp holds it.
    EXPECT_STREQ(tk_color_rec(static_cast<int>(b.colour))->name, tk_color_rec(static_cast<int>(a.colour))->name);
    for (int k = 0; k < 6; k++) EXPECT_NEAR(b.bounds[k], a.bounds[k], 1e-3) << k;
    for (int k = 0; k < 3; k++) EXPECT_FLOAT_EQ(b.position[k], a.position[k]);
  }
}

// The hide dialog stays usable beside the graphic area: a face picked there
// by a click, then the dialog's own OK button clicked, hides that face (the
// click in the graphic area must not bury the dialog under the main window).
TEST_F(UiElemSession, AFacePickedInTheGraphicAreaIsHiddenByTheDialogsOkButton) {
  ok_in(msg_text(12, 1));
  sub_choose(choose(UI_MENU_ELEMENT, 602), 629);
  const int slot = elem_set_current(-2);
  ASSERT_EQ(elem_slot(slot)->kind, ELEM_BOX);
  ecran_recadrer(0, 0);
  tk_test_pump(ui_win_main);
  for (int see = 0; see < 2; see++) {
    SCOPED_TRACE(see ? "See" : "Hide");
    choose(UI_MENU_ELEMENT, see ? 623 : 624);
    const int form = uielem_hide_win;
    ASSERT_GE(form, 0);
    // The box's centre, where its front face is.
    const ELEMENT* e = elem_slot(slot);
    float centre[3], s[3];
    for (int k = 0; k < 3; k++) centre[k] = (e->solid.bounds_min[k] + e->solid.bounds_max[k]) / 2 + e->position[k];
    ecran_projeter(ecran_courant(), centre, s);
    plat_test_click(tk_win(ui_win_graphic)->hwnd, static_cast<int>(s[0]), static_cast<int>(s[1]));
    tk_test_pump(ui_win_main);
    ASSERT_EQ(ecran_pick_nb_elem(-1), 1) << "the click picked no face";
    EXPECT_STREQ(tk_item_by_id(form, 627)->value, "1");
    const ENTITE* picked = elem_wire_entity(slot, ecran_pick_elem(0)->wire);
    ASSERT_NE(picked, nullptr);
    click(labelled(form, msg_text(12, 13)));
    tk_test_pump(ui_win_main);
    EXPECT_EQ(uielem_hide_win, -1) << "OK left the dialog open";
    EXPECT_EQ(picked->visible, see) << "OK did not act on the picked face";
    int shown = 0;
    for (int i = 0; i < e->entity_count; i++) shown += e->entities[i].visible;
    EXPECT_EQ(shown, e->entity_count - 1 + see) << "one face hidden, or all shown again";
  }
}

TEST_F(UiElemSession, AnIgesModelShowsTheLayersChosenAndCancellingDropsIt) {
  for (const char* button : {msg_text(12, 8), msg_text(12, 10)}) {
    SCOPED_TRACE(button);
    answer_file("Iges", "demo_fixture.igs");
    static const char* press;
    static int toggles;
    press = button;
    toggles = 0;
    plat_test_step(msg_text(12, 14), [] {
      WINDOW* f = tk_win(top_form());
      for (int i = 0; i < f->nitems; i++) toggles += f->items[i].id == 609;
      click(labelled(top_form(), press));
    });
    choose(UI_MENU_ELEMENT, 603);
    EXPECT_EQ(plat_test_steps_left(), 0);
    EXPECT_GT(toggles, 0);
  }
  // The first (cancelled) load left its slot free; the second one holds
  // the model, facetted.
  const int slot = elem_set_current(-2);
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(elem_slot(slot)->kind, ELEM_IGES);
  EXPECT_GT(elem_slot(slot)->solid.facet_count, 0);
  EXPECT_EQ(elem_slot(1)->kind, ELEM_FREE);
}

TEST_F(UiElemSession, TheToolListOfAProgramGoesToTheFirstLinkOfItsTool) {
  process("demo.apt");
  OUTILIB* lib = mach_outilib_of_prog(0);
  ASSERT_NE(lib, nullptr);
  int two = outil_chercher(lib, 2);
  ASSERT_GE(two, 0);
  const int link = lib->tools[static_cast<size_t>(two)].first_link;
  ASSERT_GT(link, 0);
  static int shown = -1, current = -1;
  plat_test_step(msg_text(11, 25), [] {
    int line = tooldlg_list_line(2);
    ASSERT_GT(line, 0);
    WINDOW* l = tk_win(tooldlg_panes.list);
    int left, top, y0;
    int lh = tk_list_metrics(l, &left, &top, &y0);
    plat_test_click(l->hwnd, left + 4, top + (line - l->first) * lh + lh / 2);
  });
  plat_test_step(msg_text(11, 25), [] {
    shown = std::atoi(tk_item_by_id(tooldlg_panes.fields, 503)->value);
    current = mach_trajet_of_prog(0)->current_link;
    click(tk_item_by_id(tooldlg_panes.form, 524));
  });
  choose(UI_MENU_TOOL, 527);
  EXPECT_EQ(plat_test_steps_left(), 0);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(current, link);
}

}  // namespace
