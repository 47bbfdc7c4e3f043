/*
 * Reads IGES texts that are mostly built in memory and checks the entities, messages and result
 * codes that come out. A test fills an iges_make::File, read() turns it into records, passes them
 * to iges_read_text and keeps the printed messages in out; the entities are then examined in the
 * element. A new read replaces both the entities and out, so they have to be checked, and bodies
 * fetched again, after each one. Delimiters, tolerance and the dependants switch are global to the
 * program, which is why the fixture sets the switch before and after each test. Pointers inside
 * parameter strings are directory sequence numbers: 1, 3, 5 and so on, because an entry takes two
 * records.
 */
#include "geometry/iges_read.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "base/main_settings.h"
#include "base/msg_own.h"
#include "geometry/elem_slot.h"
#include "geometry/ent_surf.h"
#include "geometry/iges_option.h"
#include "tests/geometry/iges_make.h"

namespace {

using iges_make::File;
using iges_make::h;

constexpr double kPi = 3.14159265358979323846;

struct Iges : ::testing::Test {
  ELEMENT* e = nullptr;
  std::string out;  // what the reader wrote on standard output
  void SetUp() override {
    main_tolerance[1] = 0.01f;
    // With 1, entities marked subordinate come in just through whatever refers to them; with 0
    // they are also read on their own. Some tests switch to 0, and TearDown sets it back even
    // after a failed assertion.
    iges_set_depend(1);
    e = elem_slot(0);
    elem_free(e);
  }
  void TearDown() override {
    elem_free(e);
    iges_set_depend(1);
  }
  // Returns the reader's code: 0 for a text that was read, 3 for one that is not accepted as IGES.
  // The length is passed separately, so the text may be empty or stop in the middle of a record.
  int read(const std::string& text) {
    testing::internal::CaptureStdout();
    int r = iges_read_text(text.data(), text.size(), "test.igs", e);
    out = testing::internal::GetCapturedStdout();
    return r;
  }
  int read(const File& f, const char* eol = "\n") { return read(f.text(eol)); }
  int count(int kind) const {
    int n = 0;
    for (int i = 0; i < e->entity_count; i++) n += e->entities[i].kind == kind;
    return n;
  }
  // The cast is unchecked: Body has to match the entity's kind, and i must be below entity_count.
  // Tests therefore assert the count before they look into a body.
  template <class Body>
  const Body* body(int i) const {
    return (const Body*)e->entities[i].body;
  }
};

TEST_F(Iges, RecordLengthFollowsTheFirstRecordsLineEnd) {
  File f;
  f.point(1, 2, 3);
  // The length covers the 80 columns and the line end: 80 + 1, 80 + 2 and 80 + 0.
  const struct {
    const char* eol;
    int length;
  } cases[] = {{"\n", 81}, {"\r\n", 82}, {"", 80}};
  for (const auto& c : cases) {
    ASSERT_EQ(read(f, c.eol), 0) << c.length;
    EXPECT_EQ(iges_delims.record_length, c.length);
    ASSERT_EQ(e->entity_count, 1) << c.length;
    EXPECT_EQ(body<ENT_POINT_BODY>(0)->p[2], 3.0);
    EXPECT_EQ(e->kind, ELEM_IGES);
  }
}

TEST_F(Iges, ShortLinesAndMixedLineEndsReadAsFullRecords) {
  File f;
  f.point(1, 2, 3);
  f.line(0, 0, 0, 4, 5, 6);
  std::string text;
  auto recs = f.records();
  for (size_t i = 0; i < recs.size(); i++) {
    std::string r = recs[i];
    // Trailing blanks dropped where there are any, line ends of every kind.
    if (r[71] == ' ' && r[72] != 'D') {
      size_t last = r.find_last_not_of(' ', 71);
      r = r.substr(0, last + 1) + std::string(72 - last - 1, ' ') + r.substr(72);
    }
    // The first record ends in two characters and the second in one, so stepping by the first
    // record's 82 would be off by one from the third record on. Each line end has to be found
    // where it is.
    text += r + (i % 3 == 0 ? "\r\n" : i % 3 == 1 ? "\n" : "\r");
  }
  // The last record cut short: its missing columns read as blanks.
  text = text.substr(0, text.size() - 10);
  ASSERT_EQ(read(text), 0);
  ASSERT_EQ(e->entity_count, 2);
  EXPECT_EQ(body<ENT_LINE_BODY>(1)->end[2], 6.0);
}

TEST_F(Iges, DelimitersComeFromEachFilesGlobalSection) {
  File slash;
  // 1H/ and 1H# are Hollerith strings: a count, the letter H, then that many characters. They name
  // the parameter and record delimiters.
  slash.global = "1H/,1H#,6Hkorvel#";
  // The builder has to use the same two characters that the Global section announces.
  slash.pd = '/', slash.rd = '#';
  slash.add(116, "7./8./9.");
  ASSERT_EQ(read(slash), 0);
  EXPECT_EQ(iges_delims.param, '/');
  EXPECT_EQ(iges_delims.record, '#');
  ASSERT_EQ(e->entity_count, 1);
  EXPECT_EQ(body<ENT_POINT_BODY>(0)->p[1], 8.0);
  // A file whose Global section names none starts again from ',' and ';'.
  File plain;
  // Two empty fields select the defaults. Reading this directly after the other file shows that
  // its '/' and '#' are not carried over.
  plain.global = ",,6Hkorvel;";
  plain.point(1, 2, 3);
  ASSERT_EQ(read(plain), 0);
  EXPECT_EQ(iges_delims.param, ',');
  EXPECT_EQ(iges_delims.record, ';');
  ASSERT_EQ(e->entity_count, 1);
  EXPECT_EQ(body<ENT_POINT_BODY>(0)->p[0], 1.0);
}

TEST_F(Iges, DExponentsInNumbersOnly) {
  File f;
  f.add(116, "1.5D+02,2.5d-1,-3.D1");
  // The name has a D at the start and in the middle. Turning each D of the parameters into an
  // exponent letter would spoil it, so the text of a string must be left alone.
  f.add(406, "1," + h("DRAWDOOR"), 15);
  ASSERT_EQ(read(f), 0);
  ASSERT_EQ(e->entity_count, 1);
  EXPECT_DOUBLE_EQ(body<ENT_POINT_BODY>(0)->p[0], 150.0);
  EXPECT_DOUBLE_EQ(body<ENT_POINT_BODY>(0)->p[1], 0.25);
  EXPECT_DOUBLE_EQ(body<ENT_POINT_BODY>(0)->p[2], -30.0);
  EXPECT_NE(out.find("Name DRAWDOOR"), std::string::npos) << out;
}

TEST_F(Iges, StatusFieldsAndLevels) {
  File f;
  f.add(116, "1.,0.,0.", 0, 1);          // subordinate
  f.add(116, "2.,0.,0.", 0, 0, 0, 5, 1);  // blanked
  f.add(116, "3.,0.,0.", 0, 0, 0, 300);
  f.add(116, "4.,0.,0.", 0, 0, 0, 7);
  ASSERT_EQ(read(f), 0);
  // The subordinate point is left out, so index 0 is the blanked one. It goes to layer 256 in
  // spite of its level 5; level 300 comes in as 43 and level 7 is unchanged.
  ASSERT_EQ(e->entity_count, 3);
  EXPECT_EQ(e->entities[0].layer, 256);
  EXPECT_EQ(e->entities[1].layer, 43);
  EXPECT_EQ(e->entities[2].layer, 7);
  iges_set_depend(0);
  ASSERT_EQ(read(f), 0);
  // With dependants read as well, the subordinate point takes index 0 and the others move up by
  // one.
  ASSERT_EQ(e->entity_count, 4);
  EXPECT_EQ(body<ENT_POINT_BODY>(0)->p[0], 1.0);
}

TEST_F(Iges, FileResults) {
  ELEMENT* other = elem_slot(1);
  elem_free(other);
  File f;
  f.point(1, 2, 3);
  std::string path = testing::TempDir() + "iges_result.igs";
  // Binary mode keeps the line ends as built, so the file holds the same bytes as the text.
  std::FILE* fp = std::fopen(path.c_str(), "wb");
  std::string text = f.text();
  std::fwrite(text.data(), 1, text.size(), fp);
  std::fclose(fp);
  testing::internal::CaptureStdout();
  EXPECT_EQ(iges_read_file(path.c_str(), other), 0);
  EXPECT_EQ(other->entity_count, 1);
  // A file that cannot be opened gives 1, and the slot is emptied all the same: the point from the
  // read before is gone and the kind is ELEM_FREE.
  EXPECT_EQ(iges_read_file((path + ".missing").c_str(), other), 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(other->entity_count, 0);
  EXPECT_EQ(other->kind, ELEM_FREE);
  // Index 72 is column 73, the section letter of the first record. Without a valid letter there
  // the text is refused with 3.
  text[72] = 'X';
  EXPECT_EQ(read(text), 3);
  EXPECT_EQ(e->entity_count, 0);
  EXPECT_EQ(read(std::string()), 3);
  std::remove(path.c_str());
}

// Broken files read past the broken entries; the rest comes in.
TEST_F(Iges, MalformedEntriesAreSkipped) {
  // spoil gets both the File and its records, and each case changes one of them: a wrong directory
  // field before the records are made, or the finished text.
  struct Case {
    const char* name;
    void (*spoil)(File&, std::vector<std::string>&);
  };
  const Case cases[] = {
      {"parameter pointer 9999", [](File& f, std::vector<std::string>&) { f.entries[0].param_override = 9999; }},
      {"line count 0", [](File& f, std::vector<std::string>&) { f.entries[0].count_override = 0; }},
      {"line count 10^6", [](File& f, std::vector<std::string>&) { f.entries[0].count_override = 1000000; }},
      {"sequence -3",
       [](File&, std::vector<std::string>& r) {
         // Columns 74 to 80 hold the sequence number, right-justified, so this finds the first
         // directory record. The replacement is also 7 characters wide and keeps the record at 80
         // columns.
         for (std::string& s : r)
           if (s[72] == 'D' && s.substr(73) == "      1") s.replace(73, 7, "     -3");
       }},
      {"matrix pointer 9999", [](File& f, std::vector<std::string>&) { f.entries[0].matrix = 9999; }},
  };
  for (const Case& c : cases) {
    File f;
    f.point(1, 1, 1);
    f.point(2, 2, 2);
    std::vector<std::string> dummy;
    // The first call, with no records yet, lets changes to the File reach f.records(); the second
    // lets changes to the text reach recs.
    c.spoil(f, dummy);
    std::vector<std::string> recs = f.records();
    c.spoil(f, recs);
    ASSERT_EQ(read(File::joined(recs)), 0) << c.name;
    ASSERT_GE(e->entity_count, 1) << c.name;
    // The second point is intact in all cases and must be the last entity, whatever became of the
    // first.
    EXPECT_EQ(body<ENT_POINT_BODY>(e->entity_count - 1)->p[0], 2.0) << c.name;
    // For these two cases the test leaves open whether the first point survives and whether a
    // message appears.
    if (std::string(c.name) != "matrix pointer 9999" && std::string(c.name) != "sequence -3") {
      EXPECT_EQ(e->entity_count, 1) << c.name;
      EXPECT_NE(out.find("IGES ERROR"), std::string::npos) << c.name << out;
    }
  }
}

TEST_F(Iges, DirectoryPointersOutsideTheFileAreTraced) {
  File f;
  // A group of three members: 9999, the point at 3, and -5. The point is subordinate and comes in
  // through the group, so one good member survives two bad ones.
  f.add(402, "3,9999,3,-5", 1);
  f.point(3, 3, 3, 1);
  f.add(118, "9999,3,0,0");
  f.add(120, "0,3,0.,1.");
  f.add(408, "4,0.,0.,0.,1.");  // an even number: the second record of an entry
  ASSERT_EQ(read(f), 0);
  ASSERT_EQ(e->entity_count, 1);
  EXPECT_EQ(body<ENT_POINT_BODY>(0)->p[0], 3.0);
  // 9999 and -5 lie outside the directory. 4 lies inside it but is the second record of the
  // point's entry, so a range check alone would accept it.
  for (long p : {9999L, -5L, 4L}) {
    char text[200];
    std::snprintf(text, sizeof text, msg_own("geometry.iges_pointer"), p);
    EXPECT_NE(out.find(text), std::string::npos) << text << out;
  }
}

TEST_F(Iges, HollerithPastTheEndIsHeldToTheText) {
  File f;
  f.point(5, 5, 5);
  f.add(406, "1,50Hab", 15);
  // The string claims 50 characters and has 2. Replacing the closing delimiter by a blank keeps
  // the length at 6, so the columns behind it do not move.
  auto recs = f.records();
  // The string runs to the end of the parameters without a delimiter.
  for (std::string& r : recs)
    if (r[72] == 'P' && r.find("50Hab") != std::string::npos) r.replace(r.find("50Hab;"), 6, "50Hab ");
  ASSERT_EQ(read(File::joined(recs)), 0);
  EXPECT_EQ(e->entity_count, 1);
  // And a Global section whose string claims more than there is.
  File g;
  g.global = "1H,,1H;,900Hshort";
  g.point(1, 2, 3);
  ASSERT_EQ(read(g), 0);
  EXPECT_EQ(e->entity_count, 1);
}

TEST_F(Iges, CountsFromTheFileAreCapped) {
  File f;
  // Each count is far beyond the data that follows. The surface alone asks for about 100001 *
  // 100001 = 10^10 poles, more than a 32-bit integer holds, so the counts must be refused before
  // memory is sized from them.
  f.add(126, "10000000,3,0,0,1,0,0.,0.,0.,0.,1.,1.,1.,1.");
  f.add(128, "100000,100000,3,3,0,0,1,0,0,0.,1.");
  f.add(102, "2000000000,1,2");
  f.add(106, "2,99999999,0.,0.,0.");
  f.point(1, 1, 1);
  ASSERT_EQ(read(f), 0);
  ASSERT_EQ(e->entity_count, 1);
  EXPECT_EQ(e->entities[0].kind, ENT_POINT);
}

TEST_F(Iges, ArcsAndConics) {
  File f;
  // Arc parameters are z, centre, start point, end point. Equal ends mean a full turn from 0 to 2
  // pi, not an arc of zero length.
  f.add(100, "2.,1.,1.,3.,1.,3.,1.");  // start = end: a full circle
  f.add(100, "0.,0.,0.,1.,0.,0.,1.");  // a quarter
  f.add(104, "1.,0.,1.,0.,0.,-4.,0.,2.,0.,2.,0.", 2);  // hyperbola form
  f.add(104, "0.,0.,1.,0.,0.,-4.,0.,2.,0.,2.,0.", 1);  // A = 0
  // x^2 + 4 y^2 = 4, so the half axes are 2 along x and 1 along y.
  f.add(104, "1.,0.,4.,0.,0.,-4.,0.,2.,0.,2.,0.", 1);  // ellipse 2 x 1, full
  f.add(108, "0.,0.,0.,5.");                          // no normal
  // 2 z = 4 is the plane z = 2; the normal of length 2 has to come out with length 1.
  f.add(108, "0.,0.,2.,4.");
  ASSERT_EQ(read(f), 0);
  // Of seven entries the hyperbola, the conic with A = 0 and the plane without a normal drop out.
  ASSERT_EQ(e->entity_count, 4);
  auto* full = body<ENT_ARC_BODY>(0);
  EXPECT_DOUBLE_EQ(full->start, 0.0);
  EXPECT_NEAR(full->end, 2 * kPi, 1e-12);
  EXPECT_EQ(full->centre[2], 2.0);
  EXPECT_NEAR(body<ENT_ARC_BODY>(1)->end, kPi / 2, 1e-12);
  auto* ell = body<ENT_ARC_BODY>(2);
  EXPECT_DOUBLE_EQ(ell->A[0], 2.0);
  EXPECT_DOUBLE_EQ(ell->B[1], 1.0);
  EXPECT_NEAR(ell->end - ell->start, 2 * kPi, 1e-12);
  EXPECT_NE(out.find(" conique pas prise en compte\n"), std::string::npos);
  auto* pl = body<ENT_PLANE_BODY>(3);
  EXPECT_DOUBLE_EQ(pl->origin[2], 2.0);
  EXPECT_DOUBLE_EQ(pl->normal[2], 1.0);
}

TEST_F(Iges, CopiousDataAndMatrices) {
  File f;
  // Three rows of rotation and shift: x' = 10 - y, y' = 20 + x, z' = 30 + z. The point (1, 2, 3)
  // becomes (8, 21, 33), and the line's end (2, 0, 0) becomes (10, 22, 30).
  int m = f.matrix({0, -1, 0, 10, 1, 0, 0, 20, 0, 0, 1, 30});
  // Here the points are x, y pairs with one common z of 5 in front; the next entry has full x, y,
  // z triples. Both are stored as triples, so points[7] is y of the third point.
  f.add(106, "1,3,5.,0.,0.,1.,0.,2.,2.", 11);
  f.add(106, "2,2,1.,2.,3.,4.,5.,6.", 12, 0, m);
  f.add(110, "1.,0.,0.,2.,0.,0.", 0, 0, m);
  ASSERT_EQ(read(f), 0);
  ASSERT_EQ(e->entity_count, 3);
  auto* p1 = body<ENT_POLYLINE_BODY>(0);
  ASSERT_EQ(p1->count, 3);
  EXPECT_EQ(p1->points[2], 5.0);
  EXPECT_EQ(p1->points[7], 2.0);
  auto* p2 = body<ENT_POLYLINE_BODY>(1);
  EXPECT_EQ(p2->points[0], 10 - 2.0);
  EXPECT_EQ(p2->points[1], 20 + 1.0);
  EXPECT_EQ(p2->points[2], 33.0);
  auto* l = body<ENT_LINE_BODY>(2);
  EXPECT_EQ(l->end[0], 10.0);
  EXPECT_EQ(l->end[1], 22.0);
}

TEST_F(Iges, RuledSurfaceWithAndWithoutDependants) {
  File f;
  int a = f.line(0, 0, 0, 10, 0, 0, 1);
  int b = f.line(0, 5, 1, 10, 5, 1, 1);
  f.add(118, std::to_string(a) + "," + std::to_string(b) + ",0,0");
  ASSERT_EQ(read(f), 0);
  ASSERT_EQ(e->entity_count, 1);
  auto* face = body<ENT_FACE_BODY>(0);
  EXPECT_EQ(face->surface_kind, ENT_RULED);
  EXPECT_EQ(((const ENT_RULED_BODY*)face->surface)->kind2, ENT_LINE);
  iges_set_depend(0);
  ASSERT_EQ(read(f), 0);
  // The two lines now come in on their own beside the surface, which makes three.
  EXPECT_EQ(e->entity_count, 3);
  EXPECT_EQ(count(ENT_LINE), 2);
}

TEST_F(Iges, BareSplineSurfaceIsAFourEdgeFace) {
  File f;
  iges_make::flat_patch(f, 5, 0, 0, 10, 20, 3, 0);
  ASSERT_EQ(read(f), 0);
  ASSERT_EQ(e->entity_count, 1);
  auto* face = body<ENT_FACE_BODY>(0);
  EXPECT_EQ(face->surface_kind, ENT_BSURF);
  // For a surface without a boundary of its own the trim kind repeats the surface kind; a boundary
  // given in the file yields ENT_FACE instead, as the type 143 test shows.
  EXPECT_EQ(face->trim_kind, ENT_BSURF);
  ASSERT_EQ(face->loop_count, 1);
  EXPECT_EQ(face->loops[0].edge_count, 4);
  auto* s = (const ENT_BSURF_BODY*)face->surface;
  EXPECT_EQ(s->nu, 5);
  EXPECT_NE(s->work_a, nullptr);
  double p[3];
  // The patch measures 10 by 20, so (0.5, 0.25) lies at 0.5 * 10 = 5 and 0.25 * 20 = 5.
  ent_surf_point(ENT_BSURF, s, 0.5, 0.25, p);
  EXPECT_NEAR(p[0], 5.0, 1e-12);
  EXPECT_NEAR(p[1], 5.0, 1e-12);
}

TEST_F(Iges, SurfacesOfRevolutionAndTabulatedCylinders) {
  File f;
  int axis = f.line(0, 0, 0, 0, 0, 2, 1);
  int gen = f.line(3, 0, 0, 3, 0, 2, 1);
  f.add(120, std::to_string(axis) + "," + std::to_string(gen) + ",0.,3.1415926535898");
  int dir = f.add(100, "0.,0.,0.,1.,0.,1.,0.", 0, 1);
  // The three numbers are an end point, not a vector. The curve starts at (1, 0, 0), so the
  // direction is (1, 0, 5) - (1, 0, 0) = (0, 0, 5).
  f.add(122, std::to_string(dir) + ",1.,0.,5.");
  // An axis whose ends coincide has no direction, so the surface built on it is dropped and two
  // entities remain.
  int flat_axis = f.line(1, 1, 1, 1, 1, 1, 1);
  f.add(120, std::to_string(flat_axis) + "," + std::to_string(gen) + ",0.,1.");
  ASSERT_EQ(read(f), 0);
  ASSERT_EQ(e->entity_count, 2);
  auto* rev = (const ENT_SURFREV_BODY*)body<ENT_FACE_BODY>(0)->surface;
  // The axis line has length 2 and is stored as a unit vector.
  EXPECT_EQ(rev->axis[2], 1.0);
  EXPECT_NEAR(rev->end, kPi, 1e-12);
  auto* tab = (const ENT_TABCYL_BODY*)body<ENT_FACE_BODY>(1)->surface;
  EXPECT_EQ(tab->direction[2], 5.0);
  EXPECT_EQ(tab->direction[0], 0.0);
}

TEST_F(Iges, GroupsAndSubfigures) {
  File f;
  int p1 = f.point(1, 0, 0, 1);
  int p2 = f.point(2, 0, 0, 1);
  f.entries.push_back({402, 1, 9, 0, 0, 0, "2," + std::to_string(p1) + "," + std::to_string(p2)});
  f.group(402, {p1, p2}, 9);  // form 9: not unfolded
  int def = f.add(308, "0," + h("BOLT") + ",1," + std::to_string(p1), 0, 1);
  int m = f.matrix({1, 0, 0, 100, 0, 1, 0, 0, 0, 0, 1, 0});
  // Level 3, given to both instances, does not appear in the result: an instance's entities get
  // its running number as their layer. The shift of 5, 5, 5 is not applied either, so x is 1 + 100
  // = 101 and y stays 0.
  f.add(408, std::to_string(def) + ",5.,5.,5.,1.", 0, 0, m, 3);
  f.add(408, std::to_string(def) + ",0.,0.,0.,1.", 0, 0, 0, 3);
  ASSERT_EQ(read(f), 0);
  // Two points through the form 1 group and one for each of the two instances; the group of form 9
  // adds nothing.
  ASSERT_EQ(e->entity_count, 4);
  // The members take the layer from the group that lists them.
  EXPECT_EQ(e->entities[0].layer, 9);
  EXPECT_EQ(e->entities[1].layer, 9);
  EXPECT_EQ(body<ENT_POINT_BODY>(1)->p[0], 2.0);
  // The first instance is layer 1, moved by its matrix only.
  EXPECT_EQ(e->entities[2].layer, 1);
  EXPECT_EQ(e->entities[2].id, 1);
  EXPECT_EQ(body<ENT_POINT_BODY>(2)->p[0], 101.0);
  EXPECT_EQ(body<ENT_POINT_BODY>(2)->p[1], 0.0);
  EXPECT_EQ(e->entities[3].layer, 2);
  EXPECT_EQ(body<ENT_POINT_BODY>(3)->p[0], 1.0);
}

TEST_F(Iges, SubfigureLayersAbove256AreShown) {
  File f;
  int p = f.point(1, 0, 0, 1);
  int def = f.add(308, "0," + h("P") + ",1," + std::to_string(p), 0, 1);
  for (int i = 0; i < 260; i++) f.add(408, std::to_string(def) + ",0.,0.,0.,1.");
  ASSERT_EQ(read(f), 0);
  ASSERT_EQ(e->entity_count, 260);
  // Layers follow the number of the instance and do not wrap at 256, so the entity at index 259 is
  // on layer 260.
  EXPECT_EQ(e->entities[259].layer, 260);
  EXPECT_EQ(elem_layer_shown(e, 260), 1);
  EXPECT_EQ(elem_layer_shown(e, 255), 1);
}

TEST_F(Iges, ReferenceCyclesStopWithAMessage) {
  // The cases write their pointers as plain numbers: the first entity added is 1, the second 3,
  // the third 5. In the instance case 1 points to definition 3, which lists 1 again and the point
  // at 5.
  struct Case {
    const char* name;
    int points;  // entities still read
    void (*make)(File&);
  };
  const Case cases[] = {
      {"composite listing itself", 1, [](File& f) { f.add(102, "2,1,3"); f.point(4, 0, 0, 1); }},
      {"group listing itself", 1, [](File& f) { f.add(402, "2,1,3", 1); f.point(4, 0, 0, 1); }},
      {"instance of its own definition", 1,
       [](File& f) {
         f.add(408, "3,0.,0.,0.,1.");
         f.add(308, "0,1HX,2,1,5", 0, 1);
         f.point(4, 0, 0, 1);
       }},
      {"two groups in each other", 1,
       [](File& f) {
         f.add(402, "2,3,5", 1);
         f.add(402, "1,1", 1, 1);
         f.point(4, 0, 0, 1);
       }},
      {"ruled surface of itself", 0, [](File& f) { f.add(118, "1,1,0,0"); }},
      {"trimmed surface on itself", 0, [](File& f) { f.add(144, "1,1,0,0"); }},
  };
  for (const Case& c : cases) {
    File f;
    c.make(f);
    ASSERT_EQ(read(f), 0) << c.name;
    // Just the reference that closes the cycle is dropped; a point listed beside it still comes
    // in.
    EXPECT_EQ(e->entity_count, c.points) << c.name;
    EXPECT_NE(out.find("IGES ERROR"), std::string::npos) << c.name << out;
  }
  // Composites nested deeper than the limit end there too.
  File deep;
  int inner = deep.point(1, 0, 0, 1);
  // Each round wraps the previous composite in a new one, 100 levels around a single point.
  for (int i = 0; i < 100; i++) inner = deep.group(102, {inner}, 0, 1);
  // The outermost composite must be independent, or no entity would start the descent while
  // dependants are skipped. The depth limit then stops it before the point is reached, so nothing
  // comes in.
  deep.entries.back().sub = 0;
  ASSERT_EQ(read(deep), 0);
  EXPECT_EQ(e->entity_count, 0);
  EXPECT_NE(out.find("IGES ERROR"), std::string::npos);
}

TEST_F(Iges, BoundaryWithTwoParameterCurvesUsesTheFirst) {
  File f;
  int s = iges_make::flat_patch(f, 4, 0, 0, 10, 10, 0);
  int m1 = f.line(0, 0, 0, 10, 0, 0, 1);
  int m2 = f.line(10, 0, 0, 0, 10, 0, 1);
  int u1 = f.line(0, 0, 0, 1, 0, 0, 1);
  // Ends at 0.5 instead of 1, so the checks on the first edge's end can tell which of the two
  // curves was taken.
  int u1b = f.line(0, 0, 0, 0.5, 0, 0, 1);
  int u2 = f.line(1, 0, 0, 0, 1, 0, 1);
  int u3 = f.line(0, 1, 0, 0, 0, 0, 1);
  int m3 = f.line(0, 10, 0, 0, 0, 0, 1);
  // After the surface come three model curves, each with its sense, the number of its parameter
  // curves and their pointers. The first has two, and the reader must step over the unused one to
  // find the next curve in its place.
  std::string p = "0,1," + std::to_string(s) + ",3," + std::to_string(m1) + ",1,2," + std::to_string(u1) + "," +
                  std::to_string(u1b) + "," + std::to_string(m2) + ",1,1," + std::to_string(u2) + "," +
                  std::to_string(m3) + ",1,1," + std::to_string(u3);
  int b = f.add(141, p, 0, 1);
  f.add(143, "1," + std::to_string(s) + ",1," + std::to_string(b));
  ASSERT_EQ(read(f), 0);
  ASSERT_EQ(e->entity_count, 1);
  auto* face = body<ENT_FACE_BODY>(0);
  EXPECT_EQ(face->trim_kind, ENT_FACE);
  ASSERT_EQ(face->loop_count, 1);
  ASSERT_EQ(face->loops[0].edge_count, 3);
  auto* first = (const ENT_LINE_BODY*)face->loops[0].edges[0].curve;
  EXPECT_EQ(first->end[0], 1.0);
  // This edge runs from (1, 0) to (0, 1), which is u2. Had u1b been left unread in the list, the
  // second edge would be wrong.
  auto* second = (const ENT_LINE_BODY*)face->loops[0].edges[1].curve;
  EXPECT_EQ(second->start[0], 1.0);
  EXPECT_EQ(second->end[1], 1.0);
}

TEST_F(Iges, HolesWithoutAnOuterCurveLieInTheWholeSurface) {
  File f;
  int s = iges_make::flat_patch(f, 4, 0, 0, 10, 10, 0);
  int c = iges_make::circle_curve(f, 0.5, 0.5, 0.25);
  int hole = iges_make::on_surface(f, s, c, 0);
  // The 0 stands for no outer curve. Loop 0 is then made from the four sides of the parameter
  // domain, and the circle follows as loop 1 with its single edge.
  iges_make::trimmed(f, s, 0, {hole});
  ASSERT_EQ(read(f), 0);
  ASSERT_EQ(e->entity_count, 1);
  auto* face = body<ENT_FACE_BODY>(0);
  ASSERT_EQ(face->loop_count, 2);
  EXPECT_EQ(face->loops[0].edge_count, 4);
  EXPECT_EQ(face->loops[1].edge_count, 1);
  // Types that are no boundary are traced and left out.
  File g;
  int s2 = iges_make::flat_patch(g, 4, 0, 0, 10, 10, 0);
  int pt = g.point(0, 0, 0, 1);
  // A point is given as the outer boundary. The message names the referring type and the refused
  // one, and the face still arrives, without loops.
  iges_make::trimmed(g, s2, pt, {});
  ASSERT_EQ(read(g), 0);
  ASSERT_EQ(e->entity_count, 1);
  EXPECT_EQ(body<ENT_FACE_BODY>(0)->loop_count, 0);
  EXPECT_NE(out.find(" IGES ERROR 144 -> 116 "), std::string::npos) << out;
}

TEST_F(Iges, UnknownAndSilentTypes) {
  File f;
  f.add(124, "1.,0.,0.,0.,0.,1.,0.,0.,0.,0.,1.,0.");
  f.add(314, "1.,2.,3.");
  f.add(212, "1");
  f.add(142, "1,0,0,0,1");
  f.add(406, "1,1HA", 15);
  ASSERT_EQ(read(f), 0);
  EXPECT_EQ(e->entity_count, 0);
  EXPECT_NE(out.find("Unknown type 212"), std::string::npos);
  // Type 142 standing alone is reported like an unknown type, while the matrix (124) and the
  // colour (314) are passed over without a message. None of the five entries leaves an entity.
  EXPECT_NE(out.find("Unknown type 142"), std::string::npos);
  EXPECT_EQ(out.find("Unknown type 124"), std::string::npos);
  EXPECT_EQ(out.find("Unknown type 314"), std::string::npos);
}

TEST_F(Iges, ManifoldSolidArrivesAsItsSurfaces) {
  File f;
  int s1 = iges_make::flat_patch(f, 4, 0, 0, 1, 1, 0);
  int s2 = iges_make::flat_patch(f, 4, 0, 0, 1, 1, 1);
  int f1 = f.add(510, std::to_string(s1) + ",0,1", 1, 1);
  int f2 = f.add(510, std::to_string(s2) + ",0,1", 1, 1);
  int sh = f.add(514, "2," + std::to_string(f1) + ",1," + std::to_string(f2) + ",1", 1, 1);
  // The chain runs from the solid to its shell, from there to two faces and on to their patches.
  // All but the solid are subordinate, so both faces must be reached through it.
  f.add(186, std::to_string(sh) + ",1,0");
  ASSERT_EQ(read(f), 0);
  EXPECT_EQ(count(ENT_FACE), 2);
}

TEST_F(Iges, SeamUnwrapFollowsThePreviousValue) {
  // The period is 2 pi and the second argument is the previous value. After 0.1, a value just
  // below 2 pi becomes -0.0005; after 6.0, a value of 0.0005 becomes 2 pi + 0.0005. The result may
  // therefore leave the range. 3.0 stays, being closer to 6.0 than its copy at 9.28.
  const double r[2] = {0, 2 * kPi};
  EXPECT_NEAR(iges_seam_unwrap(r, 0.1, 2 * kPi - 0.0005), -0.0005, 1e-12);
  EXPECT_NEAR(iges_seam_unwrap(r, 6.0, 0.0005), 2 * kPi + 0.0005, 1e-12);
  EXPECT_DOUBLE_EQ(iges_seam_unwrap(r, 6.0, 3.0), 3.0);
}

}  // namespace
