/*
 * Builds boxes, tubes, bars, revolutions and STL models in the shared element slots, facets them
 * and checks kind, axis, bounds and facet counts. The main path is a round trip:
 * model_session_write puts the slots out as text lines, the slots are freed, and
 * model_session_read takes the lines back one by one. A SOLID= line facets what the lines before
 * it built, so their order counts. Slots, current element, model_epais and status hook are global,
 * so the fixture resets them before every test.
 */
#include "geometry/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/msg_hooks.h"
#include "geometry/col.h"
#include "geometry/elem_facet.h"
#include "geometry/elem_stl.h"
#include "geometry/model_epais.h"
#include "tests/support/tmpdir.h"
#include "base/gr_color.h"
#include "base/ui_colours.h"

namespace {

std::string fixture(const char* name) { return std::string(KORVEL_FIXTURES) + "/" + name; }

struct ModelTest : ::testing::Test {
  TestTmpDir tmp;
  void SetUp() override {
    // Status text is dropped here; a test that wants to see it puts in its own hook.
    msg_hook_status([](const char*) {});
    clear();
    elem_set_current(0);
    model_epais_init();
  }
  void TearDown() override {
    clear();
    msg_hook_status(nullptr);
  }
  static void clear() {
    for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_free(elem_slot(i));
  }
  // The model lines as written, then every slot freed and the lines read
  // back in order.
  std::string round_trip() {
    std::string path = tmp / "m.cnf";
    FILE* f = std::fopen(path.c_str(), "w");
    model_session_write(f);
    // Closed before the file is read back, as lines still in the stream's buffer would be missing
    // from the text.
    std::fclose(f);
    std::string text = test_read_file(path);
    // With the slots freed and model_epais reset, the models and values found afterwards can only
    // come from the text.
    clear();
    model_epais_init();
    // Both buffers live across all the lines, because one line can leave something for the next: a
    // MODELNOM= line puts its text in name for the model line that follows.
    float scratch[6] = {0, 0, 0, 0, 0, 0};
    char name[ELEM_NAME_SIZE] = "";
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) model_session_read(line.c_str(), scratch, name);
    return text;
  }
};

TEST_F(ModelTest, BoxHasSixOutwardFacesAndItsCornersForBounds) {
  ELEMENT* e = elem_slot(0);
  // The low corner comes first, then the high corner.
  float c[6] = {-5, 0, 1, 20, 30, 41};
  model_box(e, c, "BOITE1");
  EXPECT_EQ(e->kind, ELEM_BOX);
  EXPECT_EQ(e->entity_count, 6);
  model_finish(e);
  const SOLID& s = e->solid;
  EXPECT_EQ(s.facet_count, 6);
  // Each of the 6 faces has 4 points of its own, 6 x 4 = 24; the 8 corners are not shared between
  // faces.
  EXPECT_EQ(s.point_count, 24);
  for (int k = 0; k < 3; k++) {
    EXPECT_FLOAT_EQ(s.bounds_min[k], c[k]);
    EXPECT_FLOAT_EQ(s.bounds_max[k], c[k + 3]);
  }
  // Every face normal points away from the centre.
  float centre[3] = {7.5f, 15, 21};
  // One point of a face is enough, since all its points lie equally far along its normal. For the
  // face at x = 20, d is (20 - 7.5) * 1 = 12.5; a normal turned inwards would make it negative.
  for (int i = 0; i < s.facet_count; i++) {
    const FACETTE& f = s.facets[i];
    const float* p = s.points[f.points[0]];
    const float* n = s.normals[f.normals[0]];
    float d = 0;
    for (int k = 0; k < 3; k++) d += (p[k] - centre[k]) * n[k];
    EXPECT_GT(d, 0.0f) << i;
  }
  char label[ELEM_LABEL_SIZE];
  EXPECT_EQ(elem_name(0, label), ELEM_BOX);
  EXPECT_STREQ(label, "BOITE1 (Bo)");
}

TEST_F(ModelTest, TubeProfilesAndSolid) {
  ELEMENT* e = elem_slot(1);
  // Inner diameter, outer diameter, then start and end along the axis. Without a bore the profile
  // needs 6 points, with one 8. The outer 40 is a diameter, hence the bound of 20 in Y below.
  float solid_bar[4] = {0, 40, 0, 100}, hollow[4] = {20, 40, -10, 50};
  // Axis 0 is stored as 3, the Z axis.
  model_tube(e, 0, solid_bar, "T");
  EXPECT_EQ(e->axis, 3);
  EXPECT_EQ(((PROFIL*)e->entities[0].body)->count, 6);
  model_tube(e, 1, hollow, "T");
  EXPECT_EQ(((PROFIL*)e->entities[0].body)->count, 8);
  EXPECT_FLOAT_EQ(e->diameters[0], 20.0f);
  model_finish(e);
  EXPECT_GT(e->solid.facet_count, 0);
  EXPECT_NEAR(e->solid.bounds_min[0], -10.0f, 1e-4);  // along X
  EXPECT_NEAR(e->solid.bounds_max[0], 50.0f, 1e-4);
  EXPECT_NEAR(e->solid.bounds_max[1], 20.0f, 1e-3);
}

TEST_F(ModelTest, BarFromASquareSection) {
  test_write_file(tmp / "sq.sec", "0 0\n10 0\n10 10\n0 10\n");
  ELEMENT* e = elem_slot(2);
  // Start and end of the extrusion along the bar's axis.
  float range[2] = {0, 100};
  model_bar(e, 3, range, (tmp / "sq.sec").c_str());
  ASSERT_EQ(e->kind, ELEM_BAR);
  EXPECT_EQ(e->entity_count, 6);  // four sides, two caps
  model_finish(e);
  int quads = 0, tris = 0;
  for (int i = 0; i < e->solid.facet_count; i++) (e->solid.facets[i].count == 4 ? quads : tris)++;
  // Each square cap is the one cell of its trimmed grid.
  EXPECT_EQ(quads, 6);
  EXPECT_EQ(tris, 0);
  EXPECT_FLOAT_EQ(e->solid.bounds_max[2], 100.0f);
  EXPECT_FLOAT_EQ(e->solid.bounds_max[0], 10.0f);
  // Along X the section stands in the YZ plane.
  model_bar(e, 1, range, (tmp / "sq.sec").c_str());
  model_finish(e);
  EXPECT_EQ(e->axis, 1);
  EXPECT_NEAR(e->solid.bounds_max[0], 100.0f, 1e-4);
  // A section file that cannot be opened leaves the slot free, even though it held a bar just
  // before.
  model_bar(e, 3, range, (tmp / "missing.sec").c_str());
  EXPECT_EQ(e->kind, ELEM_FREE);
}

TEST_F(ModelTest, PlacementWithAndWithoutAFrame) {
  ELEMENT* e = elem_slot(0);
  e->position[0] = 10;
  e->angles[2] = 90;
  model_placement(e, &e->solid);
  EXPECT_FLOAT_EQ(e->solid.local_offset[0], 10.0f);
  // Element 1 of a row-major Rz is minus the sine of the angle, so -1 at 90 degrees.
  EXPECT_NEAR(e->solid.local_rotation[1], -1.0f, 1e-6);  // Rz(90) row-major
  CPL frame = {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0}};
  e->frames = (CPL*)std::malloc(sizeof frame);
  *e->frames = frame;
  e->frame_count = 1;
  e->frame_selected = 0;
  model_placement(e, &e->solid);
  // The frame's origin (1, 0, 0) turned by 90 degrees about Z is (0, 1, 0); the position (10, 0,
  // 0) added to it gives (10, 1, 0).
  EXPECT_NEAR(e->solid.local_offset[0], 10.0f, 1e-5);
  EXPECT_NEAR(e->solid.local_offset[1], 1.0f, 1e-5);  // E o + position
}

TEST_F(ModelTest, EveryModelLineComesBackIntoFreshSlots) {
  test_write_file(tmp / "sq.sec", "0 0\n10 0\n10 10\n0 10\n");
  test_write_file(tmp / "r.rev", "0 0\n10 0\n10 5\n0 5\n");
  // Both the directory and the file name hold blanks, so a reader that stopped at the first one
  // would lose the rest of the path.
  std::string blanks = tmp / "a model dir";
  std::filesystem::create_directories(blanks);
  std::filesystem::copy_file(fixture("stl/two_solids.stl"), blanks + "/two solids.stl");
  float box[6] = {0, 0, 0, 100, 50, 20}, tube[4] = {10, 60, 0, 80}, range[2] = {5, 55};
  model_box(elem_slot(0), box, "STOCK");
  model_finish(elem_slot(0));
  model_tube(elem_slot(1), 2, tube, "TUBE2");
  model_finish(elem_slot(1));
  model_bar(elem_slot(2), 3, range, (tmp / "sq.sec").c_str());
  model_finish(elem_slot(2));
  ASSERT_EQ(elem_scan_stl((blanks + "/two solids.stl").c_str(), elem_slot(3), 0), 0);
  model_finish(elem_slot(3));
  ASSERT_EQ(elem_scan_stl(fixture("stl/cube_bin.stl").c_str(), elem_slot(4), 1), 0);
  model_finish(elem_slot(4));
  ASSERT_EQ(model_open_rev(5, (tmp / "r.rev").c_str()), 0);
  // No stock.mat is written to the directory, yet the slot must keep its kind through the round
  // trip.
  model_open_usiname(6, (tmp / "stock.mat").c_str());
  ELEMENT* e = elem_slot(0);
  // These are set after model_finish, so the solid of slot 0 has not been placed with them; the
  // placement checked below comes from reading the lines.
  e->position[0] = 12.5f, e->angles[2] = 30;
  for (int k = 0; k < 6; k++) e->steps[k] = 1.0f + k;
  e->collision = 0, e->table = 2;
  e->solid.display_mode = 1;
  solid_set_colour(&elem_slot(1)->solid, (uint32_t)tk_color_by_name("red"));
  elem_set_current(4);
  model_epais[0] = -3, model_epais[5] = 7;

  std::string text = round_trip();

  // An argument of -2 is used to ask for the current slot.
  EXPECT_EQ(elem_set_current(-2), 4) << text;
  EXPECT_FLOAT_EQ(model_epais[0], -3.0f);
  EXPECT_FLOAT_EQ(model_epais[5], 7.0f);
  e = elem_slot(0);
  ASSERT_EQ(e->kind, ELEM_BOX) << text;
  EXPECT_STREQ(e->file_name, "STOCK");
  for (int k = 0; k < 3; k++) {
    EXPECT_FLOAT_EQ(e->solid.bounds_min[k], box[k]);
    EXPECT_FLOAT_EQ(e->solid.bounds_max[k], box[k + 3]);
  }
  EXPECT_FLOAT_EQ(e->position[0], 12.5f);
  EXPECT_FLOAT_EQ(e->angles[2], 30.0f);
  EXPECT_FLOAT_EQ(e->solid.local_offset[0], 12.5f);  // placed after facetting
  EXPECT_FLOAT_EQ(e->steps[5], 6.0f);
  EXPECT_EQ(e->collision, 0);
  EXPECT_EQ(e->table, 2);
  EXPECT_EQ(e->solid.display_mode, 1);
  ELEMENT* t = elem_slot(1);
  ASSERT_EQ(t->kind, ELEM_TUBE);
  EXPECT_STREQ(t->file_name, "TUBE2");
  EXPECT_EQ(t->axis, 2);
  EXPECT_FLOAT_EQ(t->diameters[0], 10.0f);
  // The tube lies along Y, so its end at 80 shows in the second bound.
  EXPECT_NEAR(t->solid.bounds_max[1], 80.0f, 1e-4);
  EXPECT_EQ(t->solid.colour, (uint32_t)tk_color_by_name("red"));
  EXPECT_NE(text.find("COLELEM= 1 red"), std::string::npos);
  EXPECT_EQ(text.find("COLELEM= 0"), std::string::npos);  // workpiece colour
  ELEMENT* b = elem_slot(2);
  ASSERT_EQ(b->kind, ELEM_BAR);
  EXPECT_NEAR(b->solid.bounds_min[2], 5.0f, 1e-4);
  EXPECT_NEAR(b->solid.bounds_max[2], 55.0f, 1e-4);
  ELEMENT* a = elem_slot(3);
  ASSERT_EQ(a->kind, ELEM_STL_ASCII);  // a path with blanks comes back whole
  EXPECT_EQ(std::string(a->file_name), blanks + "/two solids.stl");
  EXPECT_EQ(a->solid.facet_count, 16);
  EXPECT_EQ(elem_slot(4)->kind, ELEM_STL_BINARY);
  EXPECT_EQ(elem_slot(4)->solid.facet_count, 12);
  EXPECT_EQ(elem_slot(5)->kind, ELEM_REVOLUTION);
  EXPECT_GT(elem_slot(5)->solid.facet_count, 0);
  EXPECT_EQ(elem_slot(6)->kind, ELEM_STOCK_FILE);
  EXPECT_EQ(text.find("SOLID= 6"), std::string::npos);
  EXPECT_EQ(elem_slot(7)->kind, ELEM_FREE);
}

// Each model kind's lines read back to the same model: kind, axis, extent
// on every axis and facets, whatever the axis of a tube or a bar.
TEST_F(ModelTest, EachModelLineReadsBackToTheSameModel) {
  // The section is 10 by 4 and not square, so a bar read back with its section axes swapped would
  // change the bounds.
  test_write_file(tmp / "sq.sec", "0 0\n10 0\n10 4\n0 4\n");
  test_write_file(tmp / "r.rev", "0 0\n10 0\n10 5\n0 5\n");
  float box[6] = {-5, 2, 3, 100, 50, 20}, tube[4] = {10, 60, 5, 80}, range[2] = {5, 55};
  struct Shape {
    int kind, axis, facets;
    float lo[3], hi[3];
  } before[9];
  const int used = 9;  // the last slot is not saved
  // Notes what each slot holds, runs the round trip and compares slot by slot. It can be called
  // again, since before is filled anew each time.
  auto same_after_round_trip = [&]() {
    for (int s = 0; s < used; s++) {
      ELEMENT* e = elem_slot(s);
      // Slots that already have facets, as they do after the first round trip, are kept: the
      // second call then starts from models that were themselves read from lines.
      if (e->solid.facet_count == 0) model_finish(e);
      before[s] = {e->kind, e->axis, e->solid.facet_count, {}, {}};
      for (int k = 0; k < 3; k++) before[s].lo[k] = e->solid.bounds_min[k], before[s].hi[k] = e->solid.bounds_max[k];
    }
    std::string text = round_trip();
    for (int s = 0; s < used; s++) {
      SCOPED_TRACE("slot " + std::to_string(s) + "\n" + text);
      ELEMENT* e = elem_slot(s);
      EXPECT_EQ(e->kind, before[s].kind);
      EXPECT_EQ(e->axis, before[s].axis);
      EXPECT_EQ(e->solid.facet_count, before[s].facets);
      for (int k = 0; k < 3; k++) {
        EXPECT_NEAR(e->solid.bounds_min[k], before[s].lo[k], 1e-3) << k;
        EXPECT_NEAR(e->solid.bounds_max[k], before[s].hi[k], 1e-3) << k;
      }
    }
  };
  model_box(elem_slot(0), box, "B");
  for (int a = 1; a <= 3; a++) model_tube(elem_slot(a), a, tube, "T");
  for (int a = 1; a <= 3; a++) model_bar(elem_slot(3 + a), a, range, (tmp / "sq.sec").c_str());
  ASSERT_EQ(elem_scan_stl(fixture("stl/two_solids.stl").c_str(), elem_slot(7), 0), 0);
  ASSERT_EQ(model_open_rev(8, (tmp / "r.rev").c_str()), 0);
  same_after_round_trip();
  EXPECT_EQ(before[5].axis, 2);                  // a Y bar is a Y bar
  EXPECT_NEAR(before[5].lo[1], -55.0f, 1e-4);    // extruded along -Y
  // All nine slots are in use, so the binary STL takes the place of the ascii one for a second
  // round.
  ASSERT_EQ(elem_scan_stl(fixture("stl/cube_bin.stl").c_str(), elem_slot(7), 1), 0);
  same_after_round_trip();
}

// An STLA= line naming a binary file, or STLB= an ascii one, reads the file
// as what it is and says so.
TEST_F(ModelTest, StlLinesReadTheFileAsWhatItIs) {
  // Static, because a lambda without captures can only reach a local variable that is static. It
  // outlives the test, hence the clear.
  static std::vector<std::string> said;
  said.clear();
  // A std::string must not be built from a null pointer, so null text is kept as an empty string.
  msg_hook_status([](const char* t) { said.push_back(t ? t : ""); });
  float scratch[6] = {0, 0, 0, 0, 0, 0};
  char name[ELEM_NAME_SIZE] = "";
  struct Case {
    const char* line;
    const char* file;
    int kind, facets;
    bool message;
  } cases[] = {
      {"STLA= 0 ", "stl/cube_bin.stl", ELEM_STL_BINARY, 12, true},
      {"STLB= 0 ", "stl/two_solids.stl", ELEM_STL_ASCII, 16, true},
      {"STLB= 0 ", "stl/cube_bin.stl", ELEM_STL_BINARY, 12, false},
      {"STLA= 0 ", "stl/two_solids.stl", ELEM_STL_ASCII, 16, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + c.file);
    said.clear();
    std::string path = fixture(c.file);
    EXPECT_EQ(model_session_read((c.line + path).c_str(), scratch, name), 1);
    model_session_read("SOLID= 0", scratch, name);
    ELEMENT* e = elem_slot(0);
    EXPECT_EQ(e->kind, c.kind);
    EXPECT_EQ(e->solid.facet_count, c.facets);
    bool named = false;
    // The message is known by the path followed by a blank and a colon, so other status text does
    // not count.
    for (const std::string& m : said) named = named || m.find(path + " :") != std::string::npos;
    EXPECT_EQ(named, c.message);
  }
  msg_hook_status([](const char*) {});
}

TEST_F(ModelTest, ReaderLinesOnTheirOwn) {
  float scratch[6] = {0, 0, 0, 0, 0, 0};
  char name[ELEM_NAME_SIZE] = "";
  // The lines run in order on the same scratch and name, so each depends on those before it.
  // BOITEm= gives the low corner 1 2 3 and BOITEM= the high corner 4 5 6, which completes the box
  // for SOLID= to facet.
  struct Case {
    const char* line;
    int result;
  } cases[] = {
      {"BOITEm= 0 1 2 3", 1},  {"BOITEM= 0 4 5 6", 1}, {"SOLID= 0", 0},
      {"MODELNOM= NAMED  ", 0}, {"TUBE= 12 0 10 0 5 3", 1},  // slot beyond the table
      {"NOLAYER= 0 300", 0},   {"OTHER= 1", 0},        {"MODEL= 15", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(model_session_read(c.line, scratch, name), c.result) << c.line;
  ELEMENT* e = elem_slot(0);
  EXPECT_STREQ(e->file_name, "BOITE1");  // no MODELNOM= before it
  EXPECT_FLOAT_EQ(e->solid.bounds_max[2], 6.0f);
  EXPECT_STREQ(name, "");  // the tube line out of range used the name up
  // MODEL= 15 counts as a model line but names no slot, so the current one is still the 0 set in
  // SetUp.
  EXPECT_EQ(elem_set_current(-2), 0);
  // The blank at the end goes, the one inside the name stays.
  model_session_read("MODELNOM= my part ", scratch, name);
  EXPECT_STREQ(name, "my part");
}

TEST_F(ModelTest, HiddenLayersAndEntitiesLines) {
  ELEMENT* e = elem_slot(0);
  e->kind = ELEM_IGES;
  std::strcpy(e->file_name, "part.igs");
  // Entities 0 to 4 are on layer 3, entities 5 to 9 on layer 7.
  for (int i = 0; i < 10; i++) elem_add_entity(e, i < 5 ? 3 : 7, 0, ENT_POINT);
  e->layers[3] = -1;
  e->layers[7] = -1;
  for (int i = 1; i < 9; i++) e->entities[i].visible = 0;
  std::string path = tmp / "m.cnf";
  FILE* f = std::fopen(path.c_str(), "w");
  model_session_write(f);
  std::fclose(f);
  std::string text = test_read_file(path);
  EXPECT_NE(text.find("NOLAYER= 0 3\nNOLAYER= 0 7\nSOLID= 0\n"), std::string::npos) << text;
  // Eight hidden entities, six to a line: a count comes first, then six places filled up with
  // zeros. The count is needed because 0 is also a valid entity index.
  EXPECT_NE(text.find("VISELEM= 0 6 1 2 3 4 5 6\nVISELEM= 0 2 7 8 0 0 0 0\n"), std::string::npos) << text;
  // Read back onto a slot holding entities.
  for (int i = 0; i < 10; i++) e->entities[i].visible = 1;
  // A layer is 1 when shown, -1 when hidden and 0 when no entity is on it.
  e->layers[3] = 1;
  float scratch[6];
  char name[ELEM_NAME_SIZE] = "";
  EXPECT_EQ(model_session_read("NOLAYER= 0 3", scratch, name), 0);
  EXPECT_EQ(e->layers[3], -1);
  EXPECT_EQ(model_session_read("NOLAYER= 0 9", scratch, name), 0);
  EXPECT_EQ(e->layers[9], 0);  // no entity there: stays 0
  // The count 2 takes 7 and 80. Only ten entities exist, so 80 is passed over, and the zeros
  // behind it hide nothing.
  EXPECT_EQ(model_session_read("VISELEM= 0 2 7 80 0 0 0 0", scratch, name), 0);
  EXPECT_EQ(e->entities[7].visible, 0);
  EXPECT_EQ(e->entities[8].visible, 1);
}

}  // namespace
