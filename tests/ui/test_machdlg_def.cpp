// The machine definition dialogs on the demo machine: each Save rewrites
// only its section of the machine definition file, which reads back; the
// origins in edit and display mode; the collision pairs; the axis geometry;
// the folders of the environment record and the start-up file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/msg.h"
#include "geometry/solid.h"
#include "toolkit/file_browse.h"
#include "tests/ui/machdlg_env.h"
#include "ui/machdlg.h"

namespace {
using namespace machdlg_test;

using MachDef = MachDlgTest;

// The first item of the window with that id on that row.
int at_row(int window, int id, int row) {
  // The result is an index into the window's items, so callers add or subtract from it to reach
  // neighbours laid out beside the match. The -1 for no match is not a valid index for item().
  for (int i : items_with(window, id))
    if (item(window, i)->row == row) return i;
  return -1;
}

// Rows here are axis numbers (0 is X, 2 is Z). The values are checked three times: in the redrawn
// fields, in the machine after the dialog has gone, and in the machine built again from the
// written file.
TEST_F(MachDef, LimitsSaveRewritesOnlyTheLimitsAndCancelAfterKeepsThem) {
  std::string before = read_file(machine_file());
  step(msg_text(20, 11), [&] {
    int f = top_form();
    EXPECT_TRUE(golden(f, "limits"));
    ASSERT_EQ(items_with(f, 901).size(), 3u) << "X, Y and Z";
    enter(f, at_row(f, 901, 0), "-150");
    // Limits are shown with three decimals and feeds with one, both right-aligned to ten
    // characters, so the leading blanks are part of what is compared.
    EXPECT_STREQ(item(f, at_row(f, 901, 0))->value, "  -150.000");
    enter(f, at_row(f, 902, 0), "650.5");
    enter(f, at_row(f, 903, 0), "9000");
    EXPECT_STREQ(item(f, at_row(f, 903, 0))->value, "    9000.0");
    // A text that is no number shows the value again.
    enter(f, at_row(f, 903, 2), "abc");
    EXPECT_STREQ(item(f, at_row(f, 903, 2))->value, "    8000.0");
    // Both answers are queued before Save is clicked: the first takes the write confirmation, the
    // second the limits form when it runs again afterwards. The closing plat_test_steps_left()
    // check proves that both were used.
    confirm_write();
    step(msg_text(20, 11), [] { click(top_form(), items_with(top_form(), 1)[0]); });  // Cancel
    click(f, items_with(f, 904)[0]);
  });
  machdlg_limits(m);
  EXPECT_EQ(plat_test_steps_left(), 0);
  // The form was left by Cancel, yet the typed values stand: Cancel does not take back what a Save
  // has already stored.
  EXPECT_EQ(m->LIMIT0.min[0], -150.0f);
  EXPECT_EQ(m->LIMIT0.max[0], 650.5f);
  EXPECT_EQ(m->max_feed[0], 9000.0f);
  EXPECT_EQ(m->max_feed[2], 8000.0f);
  std::string after = read_file(machine_file());
  EXPECT_NE(inside(after, "limits"), inside(before, "limits"));
  EXPECT_EQ(outside(after, {"limits"}), outside(before, {"limits"}));
  // Selecting the record builds the machine again from its file, so m has to be fetched anew
  // before the values are compared. Y's minimum, which was not typed, must read back as well.
  ASSERT_EQ(simul_select(0), 1);
  m = mach_cn_current();
  EXPECT_EQ(m->LIMIT0.min[0], -150.0f);
  EXPECT_EQ(m->LIMIT0.max[0], 650.5f);
  EXPECT_EQ(m->max_feed[0], 9000.0f);
  EXPECT_EQ(m->LIMIT0.min[1], -50.0f);
}

TEST_F(MachDef, LimitsEndStoresWithoutWritingAndCancelStoresNothing) {
  std::string before = read_file(machine_file());
  // Cancel has to come first. It expects Y's maximum still at 400; after the End pass the machine
  // would hold 123 and the Cancel check would fail.
  for (bool end : {false, true}) {
    step(msg_text(20, 11), [&] {
      int f = top_form();
      enter(f, at_row(f, 902, 1), "123");
      click(f, end ? items_with(f, 905)[0] : items_with(f, 1)[0]);
    });
    machdlg_limits(m);
    EXPECT_EQ(m->LIMIT0.max[1], end ? 123.0f : 400.0f);
  }
  EXPECT_EQ(read_file(machine_file()), before);
}

// Add twice, Supress once, then End: the machine is built again from its
// file, so the two origins of the file are back.
TEST_F(MachDef, OriginsEditAddsAndSupressesAndClosingRebuildsFromTheFile) {
  machdlg_jog_panel(m);
  ASSERT_GE(machdlg_jog_window(), 0);
  std::string title = msg_text(20, 12);
  // The lambda asks for the current machine on each call, because closing the dialog replaces the
  // machine and m can't be used afterwards. It returns a copy of the vector, not a reference into
  // the state.
  auto origins = [] { return mach_cn_current()->etat.origines; };
  // Each click on Add or Supress uses up one step, and the form then takes the next step under the
  // same title, so items are looked up again each time. The count of origins runs 2, 3, 4, 3 and
  // returns to 2 after the rebuild.
  step(title, [] { click(top_form(), items_with(top_form(), 907)[0]); });
  step(title, [&] {
    EXPECT_EQ(machdlg_jog_window(), -1) << "the jog panel closed first";
    ASSERT_EQ(origins().size(), 3u);
    EXPECT_STREQ(origins()[2].name, "ORG3");
    click(top_form(), items_with(top_form(), 907)[0]);
  });
  step(title, [&] {
    ASSERT_EQ(origins().size(), 4u);
    EXPECT_STREQ(origins()[3].name, "ORG4");
    EXPECT_EQ(origins()[3].slot, 0) << "shown as Origine 1";
    // The copy needs a name: a range-for straight over origins()[3].offsets would read from a
    // temporary vector that is already destroyed when the loop body runs.
    std::vector<ORIGINE> now = origins();
    for (float v : now[3].offsets) EXPECT_EQ(v, 0.0f);
    int f = top_form();
    EXPECT_EQ(items_with(f, 906).size(), 4u * 3u) << "a column per origin, a value per axis";
    EXPECT_TRUE(golden(f, "origins_edit"));
    // Index 3 is the fourth origin, the one about to be removed. With three left, the valid
    // indexes are 0 to 2, so the selection must fall back to -1, none, instead of pointing past
    // the end.
    mach_cn_current()->etat.ofstno1 = 3;
    click(f, items_with(f, 908)[0]);
  });
  step(title, [&] {
    ASSERT_EQ(origins().size(), 3u);
    EXPECT_EQ(mach_cn_current()->etat.ofstno1, -1) << "it designated the removed origin";
    EXPECT_EQ(mach_cn_current()->etat.bloc_ofstno1, -1);
    click(top_form(), items_with(top_form(), 1)[0]);
  });
  std::string before = read_file(machine_file());
  // The second argument chooses the mode: 1 edits in a modal form driven by the queued steps, 0
  // only displays.
  machdlg_origins(m, 1);
  EXPECT_EQ(plat_test_steps_left(), 0);
  EXPECT_EQ(machdlg_origins_window(), -1);
  ASSERT_EQ(origins().size(), 2u);
  EXPECT_STREQ(origins()[0].name, "G54");
  EXPECT_STREQ(origins()[1].name, "G55");
  EXPECT_EQ(read_file(machine_file()), before);
}

TEST_F(MachDef, OriginsSaveRewritesOnlyTheOriginsWithNamesBounded) {
  std::string before = read_file(machine_file());
  step(msg_text(20, 12), [&] {
    int f = top_form();
    // The row of a 906 item is its origin, and at_row gives that origin's X value. Y and Z follow
    // it, the name is one item before it and the slot choice two before.
    int c0 = at_row(f, 906, 0), c1 = at_row(f, 906, 1);
    enter(f, c0, "12.5");
    EXPECT_STREQ(item(f, c0)->value, "    12.500");
    // Names: a long one is cut to 19 characters, an empty one keeps the name.
    win_item_set_text(item(f, c0 - 1), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Names and slot are set without calling the event callback, unlike the offset above, so Save
    // itself has to read them from the items.
    win_item_set_text(item(f, c1 - 1), "   ");
    win_item_set_choice(item(f, c1 - 2), 1);  // G55 to slot 1
    confirm_write();
    click(f, items_with(f, 909)[0]);
  });
  machdlg_origins(m, 1);
  EXPECT_EQ(plat_test_steps_left(), 0);
  EXPECT_EQ(machdlg_origins_window(), -1);
  std::string after = read_file(machine_file());
  EXPECT_NE(inside(after, "origins"), inside(before, "origins"));
  EXPECT_EQ(outside(after, {"origins"}), outside(before, {"origins"}));
  const ETAT& e = mach_cn_current()->etat;
  ASSERT_EQ(e.origines.size(), 2u);
  EXPECT_STREQ(e.origines[0].name, "ABCDEFGHIJKLMNOPQRS");
  EXPECT_EQ(e.origines[0].offsets[0], 12.5f);
  // Only X was typed; Z keeps the file's value. Below, choice 1 of the slot entry becomes slot 0,
  // since choices count from 1 and slots from 0.
  EXPECT_EQ(e.origines[0].offsets[2], -665.0f);
  EXPECT_STREQ(e.origines[1].name, "G55");
  EXPECT_EQ(e.origines[1].slot, 0);
}

// In display mode a typed value moves the machine at once: the jog panel
// follows and File / Update is ticked, but nothing is written.
TEST_F(MachDef, OriginsDisplayChangesTheStateAtOnceAndWritesNothing) {
  // Without a channel in use the update counter would not move, and the check for count + 1 would
  // fail.
  program_in_use();
  std::string before = read_file(machine_file());
  int count = m->update_count;
  machdlg_jog_panel(m);
  int panel = machdlg_jog_window();
  int z = at_row(panel, 1004, 2);
  // A std::string copy is needed, because the panel rewrites the item's value when the origin
  // changes.
  std::string z_before = item(panel, z)->value;
  // The display window is modeless, so no steps are queued: the test acts on it directly and the
  // _now helpers dispatch the events at once.
  menu(1026);
  int w = machdlg_origins_window();
  ASSERT_GE(w, 0);
  EXPECT_GE(machdlg_jog_window(), 0) << "display mode leaves the panel";
  EXPECT_TRUE(item(w, at_row(w, 906, 0) - 1)->flags & TK_ITEM_DISABLED) << "the name is not edited";
  EXPECT_TRUE(golden(w, "origins_display"));
  enter_now(w, at_row(w, 906, 0) + 2, "-600");  // G54's Z
  EXPECT_EQ(m->etat.origines[0].offsets[2], -600.0f);
  EXPECT_EQ(m->update_count, count + 1);
  EXPECT_NE(item(panel, z)->value, z_before) << "the panel shows the new origin";
  // A second open while it is open does nothing.
  machdlg_origins(m, 0);
  EXPECT_EQ(machdlg_origins_window(), w);
  click_now(w, items_with(w, 910)[0]);
  EXPECT_EQ(machdlg_origins_window(), -1);
  EXPECT_EQ(read_file(machine_file()), before);
}

TEST_F(MachDef, CollisionPairsSaveWritesTheBedsWorkpieceFlagAndCancelKeepsPairs) {
  ASSERT_EQ(m->axes[0].colli_workpiece, 0);
  // Taken by value, so that the later comparisons still hold the pairs from before either dialog,
  // even after the machine has been built again.
  std::vector<int> z_partners = m->axes[(size_t)m->axis_elem[2]].partners;
  // Everything ticked the other way, then Cancel: nothing changes.
  step(msg_text(20, 22), [&] {
    int f = top_form();
    for (int i : items_with(f, 913)) fire(f, i);
    click(f, items_with(f, 1)[0]);
  });
  machdlg_collisions(m);
  EXPECT_EQ(m->axes[0].colli_workpiece, 0);
  EXPECT_EQ(m->axes[(size_t)m->axis_elem[2]].partners, z_partners);
  std::string before = read_file(machine_file());
  step(msg_text(20, 22), [&] {
    int f = top_form();
    EXPECT_TRUE(golden(f, "collision_pairs"));
    int bed_element = items_with(f, 913)[0];
    EXPECT_STREQ(item(f, bed_element)->label, msg_text(20, 24));
    click(f, bed_element);
    confirm_write();
    step(msg_text(20, 22), [] { click(top_form(), items_with(top_form(), 912)[0]); });  // End
    click(f, items_with(f, 911)[0]);
  });
  machdlg_collisions(m);
  EXPECT_EQ(plat_test_steps_left(), 0);
  EXPECT_EQ(m->axes[0].colli_workpiece, 1);
  std::string after = read_file(machine_file());
  EXPECT_EQ(outside(after, {"collisions"}), outside(before, {"collisions"}));
  ASSERT_EQ(simul_select(0), 1);
  m = mach_cn_current();
  EXPECT_EQ(m->axes[0].colli_workpiece, 1);
  EXPECT_EQ(m->axes[(size_t)m->axis_elem[2]].partners, z_partners) << "Z's pairs as they were";
}

// Rows in this form are element indexes into m->axes, not axis numbers as in the limits form,
// hence the lookup through axis_elem.
TEST_F(MachDef, GeometryShowsTheTranslationNegatedAndMovesTheSolid) {
  std::string before = read_file(machine_file());
  int y = m->axis_elem[1];
  ASSERT_NE(m->axes[(size_t)y].solid, nullptr);
  step(msg_text(20, 29), [&] {
    int f = top_form();
    EXPECT_TRUE(golden(f, "geometry"));
    int tx = at_row(f, 916, y);
    // The field and the stored placement have opposite signs: typing 10 stores placement[0] = -10,
    // while the solid's own offset becomes +10. The angle typed below is stored with its sign
    // unchanged.
    enter(f, tx, "10");
    EXPECT_STREQ(item(f, tx)->value, "   10.00");
    enter(f, at_row(f, 921, y), "90");
    EXPECT_STREQ(item(f, at_row(f, 921, y))->value, " 90.00");
    confirm_write();
    step(msg_text(20, 29), [] { click(top_form(), items_with(top_form(), 1)[0]); });
    click(f, items_with(f, 922)[0]);
  });
  machdlg_geometry(m);
  EXPECT_EQ(plat_test_steps_left(), 0);
  const AXE& a = m->axes[(size_t)y];
  EXPECT_EQ(a.placement[0], -10.0f);
  EXPECT_EQ(a.placement[5], 90.0f);
  EXPECT_EQ(a.solid->local_offset[0], 10.0f) << "moved by +10";
  // In a rotation about Z this entry is -sin of the angle, so 90 degrees gives -1. The tolerance
  // allows for rounding in the sine.
  EXPECT_NEAR(a.solid->local_rotation[1], -1.0f, 1e-6) << "turned a quarter about Z";
  std::string after = read_file(machine_file());
  EXPECT_EQ(outside(after, {"geometry"}), outside(before, {"geometry"}));
  ASSERT_EQ(simul_select(0), 1);
  EXPECT_EQ(mach_cn_current()->axes[(size_t)y].placement[0], -10.0f);
}

TEST_F(MachDef, GeometryColourChoiceRecoloursTheElement) {
  int x = m->axis_elem[0];
  step(msg_text(20, 29), [&] {
    int f = top_form();
    int c = at_row(f, 915, x);
    int n = tk_choice_count(item(f, c));
    ASSERT_GE(n, 2);
    // Picks a colour other than the one shown, so that the event makes a real change. k counts
    // from 0 and item choices from 1: if choice 1 is shown, k is 1 and the second colour is taken,
    // otherwise the first. tk_choice_text counts from 1, hence k + 1, while choose() adds the 1
    // itself.
    int k = item(f, c)->choice == 1 ? 1 : 0;
    char name[64];
    tk_choice_text(item(f, c), k + 1, name);
    choose(f, c, k);
    EXPECT_STREQ(m->axes[(size_t)x].colour, name);
    EXPECT_NE(m->axes[(size_t)x].solid, nullptr) << "loaded again";
    click(f, items_with(f, 1)[0]);
  });
  machdlg_geometry(m);
  EXPECT_EQ(plat_test_steps_left(), 0);
}

TEST_F(MachDef, GeometrySolidFieldOpensTheChooserInTheMachineDirectory) {
  int y = m->axis_elem[1];
  std::string title = msg_text(20, 29);
  step(title, [&] {
    int f = top_form();
    // The inner step is queued under the geometry form's title too, so top_form() is compared with
    // f to make sure that it really acts on the chooser.
    step(title, [&] {
      int chooser = top_form();
      ASSERT_NE(chooser, f);
      ASSERT_NE(file_sel_list, 0);
      // Cancel, the second button of its bottom row.
      std::vector<int> buttons;
      for (int i = 0; i < tk_win(chooser)->nitems; i++)
        if (item(chooser, i)->flags & TK_ITEM_BUTTON_ROW) buttons.push_back(i);
      ASSERT_GE(buttons.size(), 2u);
      plat_test_click_screen(plat_win_rect_screen(item(chooser, buttons[1])->button_ctl));
    });
    // fire() calls the event callback directly, so the chooser opens, runs its queued step and
    // closes before the next line checks the name.
    fire(f, at_row(f, 914, y));
    EXPECT_STREQ(item(f, at_row(f, 914, y))->value, "saddle.stl") << "cancelled: the name kept";
    click(f, items_with(f, 1)[0]);
  });
  machdlg_geometry(m);
  EXPECT_EQ(plat_test_steps_left(), 0);
  EXPECT_STREQ(m->axes[(size_t)y].solid_file, "saddle.stl");
  EXPECT_NE(m->axes[(size_t)y].solid, nullptr);
}

// One pass through the folders dialog. button indexes the items with id 1, which stand in the
// order Save, End, Cancel. def_written also decides whether a write confirmation is queued, as an
// unused step would fail the check on steps left.
struct FolderCase {
  const char* what;
  int button;            // 0 Save, 1 End, 2 Cancel
  const char* data;      // typed in the machine definition field
  const char* data_now;  // the record's field afterwards
  bool def_written;
};

TEST_F(MachDef, FoldersStoreJoinBareNamesKeepTheClTypeAndSaveTheStartupFile) {
  // The copy gives the bare name "other" a real definition file, from which the machine can be
  // built again after End.
  fs::copy_file(machine_file(), root + "machine/other", fs::copy_options::overwrite_existing);
  const FolderCase cases[] = {
      {"a bare name joins the machine directory", 1, "other", "machine/other", false},
      {"a name with a directory is used as typed", 0, "machine/data", "machine/data", true},
      {"Cancel changes nothing", 2, "other", "machine/data", false},
  };
  // The controller file is stored bare, below the root: left as it is, it
  // stays so (joined to the macro directory it would name no file).
  ASSERT_STREQ(simul_get(0)->CONTROL, "control");
  SIMUL* rec = simul_get(0);
  // A type outside the dialog's list shows as choice 0, and leaving it there must not overwrite
  // the record's text.
  std::snprintf(rec->CLTYPE, sizeof rec->CLTYPE, "CTRLDATA");
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Removed before each pass, so that its presence afterwards can only come from this pass's
    // Save.
    fs::remove(main_def_file);
    step(msg_text(20, 51), [&] {
      int f = top_form();
      if (c.button == 0) {
        EXPECT_TRUE(golden(f, "folders"));
      }
      EXPECT_STREQ(item(f, items_with(f, 926)[0])->value, "data") << "shown below the machine directory";
      EXPECT_EQ(item(f, items_with(f, 937)[0])->choice, 0) << "CTRLDATA is not a choice";
      win_item_set_text(item(f, items_with(f, 926)[0]), c.data);
      if (c.def_written) confirm_write();
      click(f, items_with(f, 1)[c.button]);
    });
    // The current machine is passed instead of m, which is out of date once a pass has rebuilt the
    // machine.
    machdlg_folders(mach_cn_current());
    EXPECT_EQ(plat_test_steps_left(), 0);
    EXPECT_STREQ(simul_get(0)->DATA, c.data_now);
    EXPECT_STREQ(simul_get(0)->CLTYPE, "CTRLDATA") << "kept when no choice was taken";
    EXPECT_STREQ(simul_get(0)->CONTROL, "control");
    EXPECT_EQ(fs::exists(main_def_file), c.def_written);
    if (c.def_written) {
      // Finding the other record shows that the start-up file is written with the records that
      // were not edited too.
      EXPECT_NE(read_file(main_def_file).find("SIMUL = DEMO5"), std::string::npos);
    }
    ASSERT_NE(mach_cn_current(), nullptr);
    EXPECT_EQ(mach_cn_current()->simul, simul_get(0)) << "built again";
    // Puts the field back for the next pass, which expects "data" to be shown; the first case
    // leaves machine/other behind.
    std::snprintf(simul_get(0)->DATA, SIMUL_FIELD_SIZE, "machine/data");
  }
}

TEST_F(MachDef, FoldersRefuseAPathThatWouldBeCut) {
  SIMUL* rec = simul_get(0);
  // A copy of the whole record, since rec points at the live one that the dialog would change.
  SIMUL kept = *rec;
  step(msg_text(20, 51), [&] {
    int f = top_form();
    // The directory's 250 letters, a slash and "definition" would join to 261 characters. The
    // refusal covers the whole form: the valid type choice made with it must not be stored either.
    win_item_set_text(item(f, items_with(f, 925)[0]), std::string(250, 'm').c_str());
    win_item_set_text(item(f, items_with(f, 926)[0]), "definition");
    win_item_set_choice(item(f, items_with(f, 937)[0]), 3);
    click(f, items_with(f, 1)[1]);
  });
  machdlg_folders(m);
  EXPECT_EQ(plat_test_steps_left(), 0);
  EXPECT_EQ(std::string(rec->MACHINE), kept.MACHINE);
  EXPECT_EQ(std::string(rec->DATA), kept.DATA);
  EXPECT_EQ(std::string(rec->CLTYPE), kept.CLTYPE) << "nothing stored";
}

}  // namespace
