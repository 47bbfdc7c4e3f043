// The Machine menu on the demo machines: the jog panel (every axis and
// table moved, Cancel restoring exactly, Save keeping), its origin and RTCP
// choices, the initial state dialog with and without option d, the
// collision test with its report window and jump, and the environment
// switch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/ecran_options.h"
#include "base/tfile.h"
#include "geometry/elem_slot.h"
#include "kernel/machine/kin.h"
#include "kernel/machine/mach_axe.h"
#include "kernel/record/trajet.h"
#include "startup/cnf.h"
#include "tests/ui/machdlg_env.h"
#include "toolkit/tk_win.h"
#include "ui/machdlg.h"
#include "ui/ui_textwin.h"
#include "ui/machdlg_util.h"

namespace {
using namespace machdlg_test;

struct Snapshot {
  float xyzabc[9], pts[9];
  std::vector<std::vector<float>> tables;
};
Snapshot snap(CN* m) {
  Snapshot s;
  std::memcpy(s.xyzabc, m->etat.xyzabc, sizeof s.xyzabc);
  std::memcpy(s.pts, m->etat.pts, sizeof s.pts);
  for (const TABLE& t : m->etat.tables) s.tables.emplace_back(t.position, t.position + 6);
  return s;
}
// The same axes and tables, and the tool position that the axes give.
void expect_same(const Snapshot& now, const Snapshot& b) {
  float pts[9];
  kin_axes_to_pts(b.xyzabc, pts);
  for (int k = 0; k < 9; k++) {
    EXPECT_EQ(now.xyzabc[k], b.xyzabc[k]) << "axis " << k;
    EXPECT_EQ(now.pts[k], pts[k]) << "pts " << k;
  }
  EXPECT_EQ(now.tables, b.tables);
}
std::vector<float> part(CN* m) {
  float p[9];
  kin_mach_to_part(m, &m->etat, m->etat.xyzabc, p);
  return std::vector<float>(p, p + 9);
}

using MachMenu = MachDlgTest;

// Every axis and table value moved up, down and typed, then Cancel: on both
// demo machines the state is what it was, to the bit.
TEST_F(MachMenu, JogEveryAxisThenCancelRestoresTheStateExactly) {
  for (int env : {0, 1}) {
    SCOPED_TRACE(env);
    ASSERT_EQ(simul_select(env), 1);
    m = mach_cn_current();
    if (m->etat.tables.empty()) m->etat.tables.emplace_back();  // a table to move as well
    Snapshot before = snap(m);
    menu(1001);
    int panel = machdlg_jog_window();
    ASSERT_GE(panel, 0);
    std::vector<int> plus = items_with(panel, 1002);
    ASSERT_GE(plus.size(), 3u);
    for (int i : plus) {
      int k = item(panel, i)->row;
      float step = m->axes[(size_t)m->axis_elem[k]].step;
      float was = part(m)[k];
      fire(panel, i);
      EXPECT_NEAR(part(m)[k], was + step, 1e-3) << "axis " << k;
      std::string shown;
      machdlg_axis_text(m, k, part(m)[k], shown);
      EXPECT_STREQ(item(panel, i + 1)->value, shown.c_str()) << "the field in the address's format";
      EXPECT_EQ(item(panel, i)->state, 0) << "the button released";
      fire(panel, i + 2);  // the arrows' "-"
      fire(panel, i + 2);
      EXPECT_NEAR(part(m)[k], was - step, 1e-3);
      enter_now(panel, i + 1, "12.5");
      EXPECT_NEAR(part(m)[k], 12.5f, 1e-3);
    }
    std::vector<int> tplus = items_with(panel, 1039);
    ASSERT_EQ(tplus.size(), 6 * m->etat.tables.size());
    for (int i : tplus) {
      fire(panel, i);
      EXPECT_STREQ(item(panel, i + 1)->value, "10.000");
    }
    EXPECT_EQ(m->etat.tables[0].position[3], 10.0f);
    Snapshot moved = snap(m);
    EXPECT_NE(std::memcmp(moved.xyzabc, before.xyzabc, sizeof before.xyzabc), 0);
    click_now(panel, items_with(panel, 1007)[0]);
    EXPECT_EQ(machdlg_jog_window(), -1);
    expect_same(snap(m), before);
  }
}

TEST_F(MachMenu, JogThenSaveKeepsThePositionAndTicksUpdate) {
  program_in_use();
  int count = m->update_count;
  menu(1001);
  int panel = machdlg_jog_window();
  ASSERT_GE(panel, 0);
  int x = items_with(panel, 1002)[0];
  int k = item(panel, x)->row;
  // A new step, shown in the address's format, then two moves by it.
  enter_now(panel, x + 3, "10");
  EXPECT_EQ(m->axes[(size_t)m->axis_elem[k]].step, 10.0f);
  std::string shown;
  machdlg_axis_text(m, k, 10.0f, shown);
  EXPECT_STREQ(item(panel, x + 3)->value, shown.c_str());
  float was = part(m)[k];
  fire(panel, x);
  fire(panel, x);
  Snapshot moved = snap(m);
  click_now(panel, items_with(panel, 1006)[0]);
  EXPECT_EQ(machdlg_jog_window(), -1);
  expect_same(snap(m), moved);
  EXPECT_NEAR(part(m)[k], was + 20, 1e-3);
  EXPECT_EQ(m->update_count, count + 1);
  // A typed text that is no number leaves the axis where it is.
  menu(1001);
  panel = machdlg_jog_window();
  enter_now(panel, x + 1, "abc");
  EXPECT_NEAR(part(m)[k], was + 20, 1e-3);
}

TEST_F(MachMenu, AMachineWithOneAxisElementOpensNoPanel) {
  CN* one = mach_cn_append(nullptr);
  const float zero[3] = {0, 0, 0};
  mach_axe_add(one, -1, zero);
  machdlg_jog_panel(one);
  EXPECT_EQ(machdlg_jog_window(), -1);
  machdlg_jog_panel(m);
  EXPECT_GE(machdlg_jog_window(), 0);
}

// The demo's G54 is origin 1: choosing none rewrites the fields in machine
// coordinates without it, and RTCP-COR No clears the block values.
TEST_F(MachMenu, OriginAndRtcpChoicesSetTheBlockValuesAndRewriteTheFields) {
  menu(1001);
  int panel = machdlg_jog_window();
  ASSERT_GE(panel, 0);
  int o1 = items_with(panel, 1030)[0];
  EXPECT_TRUE(item(panel, o1)->visible);
  EXPECT_EQ(item(panel, o1)->choice, m->etat.ofstno1 + 2);
  int z = -1;
  for (int i : items_with(panel, 1004))
    if (item(panel, i)->row == 2) z = i;
  ASSERT_GE(z, 0);
  float with_origin = std::stof(item(panel, z)->value);
  choose(panel, o1, 0);
  EXPECT_EQ(m->etat.bloc_ofstno1, -1);
  EXPECT_EQ(item(panel, o1)->choice, 1);
  EXPECT_NEAR(std::stof(item(panel, z)->value) - with_origin, -665.0f, 1e-2);
  choose(panel, o1, 1);
  EXPECT_EQ(m->etat.bloc_ofstno1, 0);
  EXPECT_NEAR(std::stof(item(panel, z)->value), with_origin, 1e-2);
  int rtcp = items_with(panel, 1032)[0];
  m->etat.rtcp = 1;
  choose(panel, rtcp, 1);
  EXPECT_EQ(m->etat.bloc_length, 1);
  EXPECT_EQ(m->etat.bloc_rtcp, 1);
  choose(panel, rtcp, 0);
  EXPECT_EQ(m->etat.bloc_length, 0);
  EXPECT_EQ(m->etat.bloc_rtcp, 0);
  // Cancel puts the block values back.
  click_now(panel, items_with(panel, 1007)[0]);
  EXPECT_EQ(m->etat.bloc_ofstno1, m->etat.ofstno1);
}

TEST_F(MachMenu, TheJogPanelLooksAsItShould) {
  menu(1001);
  int panel = machdlg_jog_window();
  ASSERT_GE(panel, 0);
  char title[64] = "";
  plat_win_get_text(tk_win(panel)->hwnd, title, sizeof title);
  EXPECT_STREQ(title, "X Y Z A B C U V W");
  EXPECT_TRUE(golden(panel, "jog_panel"));
}

TEST_F(MachMenu, ReleasingTheMachineClosesThePanelWithoutCancel) {
  menu(1001);
  ASSERT_GE(machdlg_jog_window(), 0);
  ui_close_texts();
  EXPECT_EQ(machdlg_jog_window(), -1);
  // Another record: its machine, the title, no panel left.
  menu(1001);
  ASSERT_GE(machdlg_jog_window(), 0);
  ecran_mode_affichage = 2;
  menu(1019, 1);
  EXPECT_EQ(simul_current(), 1);
  EXPECT_EQ(machdlg_jog_window(), -1);
  EXPECT_EQ(ecran_mode_affichage, 0);
  EXPECT_EQ(std::string(ui_title()), "KORVEL 2.9g DEMO5");
  EXPECT_EQ(mach_cn_current()->axis_elem[4] >= 0, true) << "the 5-axis machine";
  // Update builds the selected record's machine again from its files.
  mach_cn_current()->LIMIT0.max[0] = 1;
  menu(1038);
  EXPECT_EQ(simul_current(), 1);
  EXPECT_EQ(mach_cn_current()->LIMIT0.max[0], 800.0f);
}

// The initial state: how each entry shows the state and what it stores.
TEST_F(MachMenu, InitialStateShowsAndStoresEachEntry) {
  program_in_use();
  ETAT& e = m->etat;
  e.move = 1, e.plane = 2, e.tlaxis = 3, e.mode = 1, e.unit = 0, e.OPSKIP.on = 1, e.rtcp = 1, e.rtcp1 = 1;
  e.CUTTER.ON = 0;
  const struct {
    int id, shown;
    int* field;
    int stored;  // after choice 1 was taken
  } rows[] = {{1009, 3, &e.move, -1}, {1010, 2, &e.plane, 1}, {1011, 3, &e.tlaxis, 1}, {1012, 2, &e.mode, 0},
              {1013, 1, &e.unit, 0},  {1014, 2, &e.OPSKIP.on, 0}, {1036, 1, &e.CUTTER.ON, 0}};
  int count = m->update_count;
  std::string before = read_file(machine_file());
  step(msg_text(17, 23), [&] {
    int f = top_form();
    for (const auto& r : rows) {
      std::vector<int> at = items_with(f, r.id);
      ASSERT_EQ(at.size(), 1u) << r.id;
      EXPECT_EQ(item(f, at[0])->choice, r.shown) << r.id;
      win_item_set_choice(item(f, at[0]), 1);
    }
    EXPECT_EQ(item(f, items_with(f, 1015)[0])->choice, 4) << "rtcp + 1 + 2 rtcp1";
    choose(f, items_with(f, 1015)[0], 1);
    EXPECT_EQ(e.rtcp, 1);
    EXPECT_EQ(e.rtcp1, 0);
    // Without option d only End: no Save.
    EXPECT_EQ(items_with(f, 1).size(), 1u);
    click(f, items_with(f, 1)[0]);
  });
  machdlg_initial_state(m);
  EXPECT_EQ(plat_test_steps_left(), 0);
  for (const auto& r : rows) EXPECT_EQ(*r.field, r.stored) << r.id;
  EXPECT_EQ(m->update_count, count + 1);
  EXPECT_EQ(read_file(machine_file()), before) << "never written without option d";
}

TEST_F(MachMenu, InitialStateSaveWithOptionDRewritesOnlyStateAndOrigins) {
  opt_debug = 1;
  std::string before = read_file(machine_file());
  step(msg_text(17, 23), [&] {
    int f = top_form();
    EXPECT_TRUE(golden(f, "initial_state"));
    EXPECT_EQ(m->etat.ofstno2, 1) << "G55, the second origin, of slot 2";
    choose(f, items_with(f, 1028)[0], 0);  // origin 2: none
    enter(f, items_with(f, 1018)[0], "7");
    std::vector<int> buttons = items_with(f, 1);
    ASSERT_EQ(buttons.size(), 2u);
    confirm_write();
    click(f, buttons[0]);
  });
  machdlg_initial_state(m);
  EXPECT_EQ(plat_test_steps_left(), 0);
  EXPECT_EQ(m->etat.tetes[0].loadtl.num, 7);
  EXPECT_EQ(m->etat.loadtl.num, 7);
  std::string after = read_file(machine_file());
  EXPECT_NE(after, before);
  EXPECT_EQ(outside(after, {"state", "origins"}), outside(before, {"state", "origins"}));
  // Read back: the choice of origin is the machine's.
  ASSERT_EQ(simul_select(0), 1);
  EXPECT_EQ(mach_cn_current()->etat.ofstno2, -1);
  EXPECT_EQ(mach_cn_current()->etat.ofstno1, 0);
}

// The collision test dialog stores its switches; Test replays the program
// into its report, which the menu shows, and a click on a line jumps there.
TEST_F(MachMenu, CollisionTestReplaysToTheReportWindowAndJumps) {
  // Without any file the dialog only stores the switches.
  step(msg_text(17, 29), [&] {
    int f = top_form();
    EXPECT_EQ(item(f, items_with(f, 1021)[0])->choice, m->collision[0]);
    click(f, items_with(f, 1021)[0]);
    click(f, items_with(f, 1)[0]);  // Test
  });
  int tool_switch = m->collision[0];
  machdlg_colltest(m->prog_cur);
  EXPECT_EQ(plat_test_steps_left(), 0);
  EXPECT_EQ(m->collision[0], tool_switch ? 0 : 1) << "the box's value stored";
  // The demo collision program, loaded as its configuration loads it.
  ASSERT_EQ(cnf_load((root + "config/collide.cnf").c_str()), 0);
  m = mach_cn_current();
  ASSERT_EQ(m->prog_cur, 0);
  ASSERT_FALSE(m->progs[0]->trajet.files.empty());
  ecran_mode_affichage = 1;
  step(msg_text(17, 29), [&] {
    int f = top_form();
    EXPECT_TRUE(golden(f, "collision_test"));
    std::vector<int> slots = items_with(f, 1024);
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_STREQ(item(f, slots[0])->label, elem_slot(item(f, slots[0])->state)->file_name);
    if (!item(f, items_with(f, 1022)[0])->choice) click(f, items_with(f, 1022)[0]);
    click(f, items_with(f, 1)[0]);
  });
  machdlg_colltest(0);
  EXPECT_EQ(ecran_mode_affichage, 0);
  EXPECT_EQ(m->collision[1], 1);
  std::string report = read_file(m->progs[0]->colli_name);
  ASSERT_NE(report.find("Collision element with machine"), std::string::npos) << report;
  menu(1029, 0);
  int win = ui_text_window(UI_TEXT_COLLISION);
  ASSERT_GE(win, 0) << "the collision window of the listing windows";
  int list = tk_first_child(win);
  ASSERT_GE(list, 0);
  WINDOW* l = tk_win(list);
  ASSERT_NE(l->tfile, nullptr);
  int line = 0;
  for (int i = 0; i < l->tfile->line_count; i++)
    if (l->tfile->text[l->tfile->line_offsets[i]] == 1 &&
        std::strstr(l->tfile->text + l->tfile->line_offsets[i], "Collision element")) line = i + 1;
  ASSERT_GT(line, 0);
  // A click on that line of the list.
  ui_show_block(0, -1, 0);
  l->current = line;
  tk_win(list)->event_cb(list, nullptr, 0, 0);
  EXPECT_EQ(ui_list_position().channel, 0);
  EXPECT_EQ(ui_list_position().link, 16);
  ui_close_texts();
  EXPECT_EQ(ui_text_window(UI_TEXT_COLLISION), -1);
}

// Two heads and two tables: the active head and table, a head's tool, and a
// display mode beyond the English list (two choices for three modes).
TEST_F(MachMenu, InitialStateChoosesHeadsAndTablesAndShowsNoChoiceBeyondItsList) {
  ETAT& e = m->etat;
  e.tetes.resize(2);
  e.tetes[0].id = 1, e.tetes[1].id = 2;
  e.tetes[0].loadtl.num = 3, e.tetes[1].loadtl.num = 4;
  e.tables.resize(2);
  e.tables[0].id = 1, e.tables[1].id = 2;
  e.head = 0, e.table = 0;
  m->affichetete = 3;
  e.plane = 7;  // a value beyond its list too
  step(msg_text(17, 23), [&] {
    int f = top_form();
    EXPECT_EQ(item(f, items_with(f, 1053)[0])->choice, 0) << "mode 3, two English choices";
    EXPECT_EQ(item(f, items_with(f, 1010)[0])->choice, 0);
    std::vector<int> tools = items_with(f, 1018);
    ASSERT_EQ(tools.size(), 2u);
    EXPECT_STREQ(item(f, tools[1])->value, "4");
    choose(f, items_with(f, 1017)[0], 1);
    EXPECT_EQ(e.head, 1);
    EXPECT_EQ(e.loadtl.num, 4);
    enter(f, tools[1], "9");
    EXPECT_EQ(e.tetes[1].loadtl.num, 9);
    EXPECT_EQ(e.tetes[1].loadtl.osetno, 9);
    EXPECT_EQ(e.loadtl.num, 9) << "the active head's tool copied again";
    enter(f, tools[0], "abc");
    EXPECT_EQ(e.tetes[0].loadtl.num, 3) << "no number: the tool kept";
    EXPECT_STREQ(item(f, tools[0])->value, "3");
    choose(f, items_with(f, 1047)[0], 1);
    EXPECT_EQ(e.table, 1);
    choose(f, items_with(f, 1054)[0], 1);
    EXPECT_EQ(m->affichetable, 2);
    click(f, items_with(f, 1)[0]);
  });
  machdlg_initial_state(m);
  EXPECT_EQ(plat_test_steps_left(), 0);
  EXPECT_EQ(m->affichetete, 3) << "not chosen: kept";
  EXPECT_EQ(e.plane, 7);
}

// Kinematic and Save rewrite the whole definition file, which reads back as
// the same machine.
TEST_F(MachMenu, SaveAndKinematicRewriteTheWholeFileThatReadsBack) {
  for (int id : {1046, 1058}) {
    SCOPED_TRACE(id);
    m = mach_cn_current();
    size_t elements = m->axes.size();
    m->LIMIT0.max[0] = 555.0f;
    m->etat.origines[1].offsets[0] = 42.0f;
    confirm_write();
    menu(id);
    EXPECT_EQ(plat_test_steps_left(), 0) << "asked before writing";
    ASSERT_EQ(simul_select(0), 1);
    EXPECT_EQ(mach_cn_current()->LIMIT0.max[0], 555.0f);
    EXPECT_EQ(mach_cn_current()->etat.origines[1].offsets[0], 42.0f);
    EXPECT_EQ(mach_cn_current()->axes.size(), elements) << "the same element tree";
  }
}

}  // namespace
