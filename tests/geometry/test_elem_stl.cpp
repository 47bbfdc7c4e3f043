/*
 * Checks the STL reader on ASCII and binary files, whole, cut short or damaged. Each test first
 * scans a file into a slot with elem_scan_stl, which makes one entity and one layer per solid, and
 * then calls elem_facet, which builds the facets of the visible layers and their cells. Messages
 * reach the tests through a status hook that stores them in globals. Damaged facets are expected
 * to be dropped with a message while the whole ones stay.
 */
#include "geometry/elem_stl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/msg_hooks.h"
#include "geometry/col.h"
#include "geometry/elem_facet.h"
#include "tests/support/tmpdir.h"

namespace {

std::string fixture(const char* name) { return std::string(KORVEL_FIXTURES) + "/stl/" + name; }

std::string g_status;
// Keeps only the latest message, so a test sees the last thing reported. A null text becomes
// empty, because a std::string cannot be made from null.
void capture(const char* text) { g_status = text ? text : ""; }

struct StlTest : ::testing::Test {
  ELEMENT* e = elem_slot(0);
  void SetUp() override {
    for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_init(elem_slot(i));
    g_status.clear();
    msg_hook_status(capture);
  }
  void TearDown() override {
    msg_hook_status(nullptr);
    for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_free(elem_slot(i));
  }
  const char* solid_name(int i) { return ((ENT_STL_BODY*)e->entities[i].body)->name; }
};

TEST_F(StlTest, AsciiFileWithTwoSolidsGivesTwoLayers) {
  ASSERT_EQ(elem_scan_stl(fixture("two_solids.stl").c_str(), e, 0), 0);
  EXPECT_EQ(e->kind, ELEM_STL_ASCII);
  ASSERT_EQ(e->entity_count, 2);
  EXPECT_STREQ(solid_name(0), "base");
  EXPECT_STREQ(solid_name(1), "lid");
  // Layers count from 1 while entities count from 0, so entity 1 sits on layer 2.
  EXPECT_EQ(e->entities[1].layer, 2);
  EXPECT_EQ(e->layers[1], 1);
  EXPECT_EQ(e->layers[2], 1);
  elem_facet(e, &e->solid, 0);
  EXPECT_EQ(e->solid.facet_count, 16);
  // Points are not shared between triangles: 16 facets give 48. With the second solid hidden
  // below, 12 facets remain and the box shrinks to them.
  EXPECT_EQ(e->solid.point_count, 48);
  EXPECT_EQ(e->solid.facets[15].entity, 1);
  EXPECT_GT(e->solid.cell_count, 0);
  // The second solid hidden: only the first one's facets.
  e->layers[2] = -1;
  elem_facet(e, &e->solid, 0);
  EXPECT_EQ(e->solid.facet_count, 12);
  EXPECT_FLOAT_EQ(e->solid.bounds_max[2], 10.0f);
}

TEST_F(StlTest, BinaryBlocksWithTheSecondHidden) {
  ASSERT_EQ(elem_scan_stl(fixture("two_blocks_bin.stl").c_str(), e, 1), 0);
  EXPECT_EQ(e->kind, ELEM_STL_BINARY);
  ASSERT_EQ(e->entity_count, 2);
  EXPECT_STREQ(solid_name(0), "first");
  EXPECT_STREQ(solid_name(1), "second");
  e->layers[2] = -1;
  elem_facet(e, &e->solid, 0);
  EXPECT_EQ(e->solid.facet_count, 12);
  EXPECT_EQ(e->solid.point_count, 36);
  // One normal is stored per triangle, not per vertex: 12 normals beside 36 points.
  EXPECT_EQ(e->solid.normal_count, 12);
  EXPECT_EQ(g_status.find("triangles"), std::string::npos) << g_status;  // nothing cut short
}

TEST_F(StlTest, BinaryIsFoundFromTheFileItself) {
  // The first word cannot decide, since a binary header may also begin with "solid". A cut ASCII
  // file must still count as ASCII, and a binary file whose triangle count is too large must still
  // count as binary.
  struct Case {
    const char* file;
    int binary;
  } cases[] = {
      {"cube_bin.stl", 1},        // its header begins with "solid"
      {"two_blocks_bin.stl", 1},  // two blocks end at the end of the file
      {"two_solids.stl", 0},
      {"truncated_ascii.stl", 0},
      {"count_large_bin.stl", 1},  // no keyword in it
  };
  for (const Case& c : cases) EXPECT_EQ(elem_stl_is_binary(fixture(c.file).c_str()), c.binary) << c.file;
  SOLID s;
  solid_init(&s);
  ASSERT_EQ(elem_load_file(fixture("cube_bin.stl").c_str(), &s, 3, nullptr), 1);
  EXPECT_EQ(s.facet_count, 12);
  EXPECT_EQ(s.facets[0].colour, 3);
  EXPECT_GT(s.cell_count, 0);
  solid_free(&s);
}

TEST_F(StlTest, ShortBinaryFilesKeepTheWholeTrianglesAndSaySo) {
  struct Case {
    const char* file;
    int facets;
  } cases[] = {{"truncated_bin.stl", 5}, {"count_large_bin.stl", 3}};
  for (const Case& c : cases) {
    // Cleared for each file so that the message found below belongs to this one. The slot is
    // reused without being freed, so each scan has to replace the previous file's entities.
    g_status.clear();
    ASSERT_EQ(elem_scan_stl(fixture(c.file).c_str(), e, 1), 0);
    elem_facet(e, &e->solid, 0);
    EXPECT_EQ(e->solid.facet_count, c.facets) << c.file;
    EXPECT_EQ(e->solid.point_count, 3 * c.facets);
    EXPECT_NE(g_status.find("triangles"), std::string::npos) << c.file << ": " << g_status;
    for (int i = 0; i < e->solid.facet_count; i++)
      for (int v = 0; v < 3; v++) EXPECT_LT(e->solid.facets[i].points[v], (uint32_t)e->solid.point_count);
  }
}

TEST_F(StlTest, AsciiCutInAFacetKeepsTheWholeFacets) {
  ASSERT_EQ(elem_scan_stl(fixture("truncated_ascii.stl").c_str(), e, 0), 0);
  EXPECT_EQ(e->entity_count, 2);
  elem_facet(e, &e->solid, 0);
  EXPECT_EQ(e->solid.facet_count, 2);
  EXPECT_EQ(e->solid.point_count, 6);
  // The word matches both the English "facet" and the French "facette", so the test does not
  // depend on the message language.
  EXPECT_NE(g_status.find("facet"), std::string::npos) << g_status;
}

TEST_F(StlTest, AsciiFacetsOfFourVerticesShortFacetsAndZeroNormals) {
  ASSERT_EQ(elem_scan_stl(fixture("quads.stl").c_str(), e, 0), 0);
  elem_facet(e, &e->solid, 0);
  const SOLID& s = e->solid;
  ASSERT_EQ(s.facet_count, 2);  // the two-vertex facet is dropped
  EXPECT_EQ(s.facets[0].count, 4);  // a fifth vertex line is ignored
  EXPECT_EQ(s.facets[1].count, 3);
  // The stored normal has length 1 whatever length the file gives. A zero normal has no direction
  // to scale, so it stays zero instead of turning into a division by zero.
  EXPECT_FLOAT_EQ(s.normals[s.facets[0].normals[0]][2], 1.0f);  // normalised
  const float* zero = s.normals[s.facets[1].normals[0]];
  EXPECT_EQ(zero[0] * zero[0] + zero[1] * zero[1] + zero[2] * zero[2], 0.0f);
  // Four points and three: neither the ignored fifth vertex nor the dropped facet's two leave
  // anything behind.
  EXPECT_EQ(s.point_count, 7);
  EXPECT_EQ(s.normal_count, 2);  // the dropped facet's normal goes with it
}

std::vector<std::string> g_all;
// Keeps every message in order, for tests that look for several of them.
void capture_all(const char* text) { g_all.push_back(text ? text : ""); }

// A damaged vertex or normal (a word that is not a number, a control byte,
// a value too large for a float, "nan") drops its facet with the file and
// line named; the whole facets stay.
TEST_F(StlTest, AsciiDamagedLinesDropTheirFacetsAndSayWhere) {
  // The hook is switched before the scan so that messages from both the scan and elem_facet are
  // collected.
  g_all.clear();
  msg_hook_status(capture_all);
  ASSERT_EQ(elem_scan_stl(fixture("damaged_ascii.stl").c_str(), e, 0), 0);
  elem_facet(e, &e->solid, 0);
  const SOLID& s = e->solid;
  ASSERT_EQ(s.facet_count, 2);
  EXPECT_EQ(s.point_count, 6);
  EXPECT_EQ(s.normal_count, 2);
  EXPECT_FLOAT_EQ(s.bounds_min[2], 0.0f);
  EXPECT_FLOAT_EQ(s.bounds_max[2], 4.0f);
  for (int i = 0; i < s.facet_count; i++)
    for (int v = 0; v < 3; v++) EXPECT_LT(s.facets[i].points[v], (uint32_t)s.point_count);
  std::string all;
  for (const std::string& m : g_all) all += m + "\n";
  // Each number is the line of a damaged vertex or normal, and the message may come in English or
  // French.
  for (const char* n : {"12", "19", "26", "40", "44"}) {
    std::string en = std::string("damaged_ascii.stl line ") + n + " :";
    std::string fr = std::string("damaged_ascii.stl ligne ") + n + " :";
    EXPECT_TRUE(all.find(en) != std::string::npos || all.find(fr) != std::string::npos) << n << all;
  }
  // The control byte from the damaged line must not be copied into the message.
  EXPECT_EQ(all.find('\x01'), std::string::npos);
  // Past five damaged facets the rest are counted in one message.
  TestTmpDir tmp;
  std::string many = "solid m\n";
  for (int i = 0; i < 8; i++)
    many += "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 x\nvertex 0 1 0\nendloop\nendfacet\n";
  many += "endsolid m\n";
  ASSERT_TRUE(test_write_file(tmp / "many.stl", many));
  g_all.clear();
  ASSERT_EQ(elem_scan_stl((tmp / "many.stl").c_str(), e, 0), 0);
  elem_facet(e, &e->solid, 0);
  EXPECT_EQ(e->solid.facet_count, 0);
  int named = 0;
  // Matches "line" and "ligne" alike, but not the closing message, where a colon follows the file
  // name. That message gives the total of 8, not the 3 left over.
  for (const std::string& m : g_all) named += m.find("many.stl l") != std::string::npos;
  EXPECT_EQ(named, 5);
  bool total = false;
  for (const std::string& m : g_all) total = total || m.find("many.stl : 8 ") != std::string::npos;
  EXPECT_TRUE(total);
}

// Facets with a coordinate that is not a number (or beyond 1e9) are dropped
// with a message; the box stays finite and a collision test answers the
// same both ways.
TEST_F(StlTest, BinaryFacetsThatAreNotNumbersAreDropped) {
  TestTmpDir tmp;
  // Appends a float as four bytes, lowest first, whatever the byte order of the machine.
  auto put = [](std::string& b, float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    for (int k = 0; k < 4; k++) b += (char)((u >> (8 * k)) & 0xFF);
  };
  const float nan = std::nanf(""), inf = INFINITY;
  // Only the second triangle is whole. The last has a finite coordinate, but -3e30 lies far beyond
  // the limit of 1e9, so it is dropped like the nan and inf ones.
  const float tris[4][9] = {{nan, 0, 0, 10, 0, 0, 0, 10, 0},
                            {0, 0, 0, 10, 0, 0, 0, 10, 0},
                            {0, 0, 0, 10, inf, 0, 0, 10, 0},
                            {0, 0, 0, 10, 0, 0, 0, 10, -3e30f}};
  std::string b(80, ' ');
  b.replace(0, 4, "part");
  // The explicit length is needed because the count's zero bytes would otherwise end the string.
  // After the 80-byte header and this count, each triangle takes 50 bytes: twelve floats and two
  // spare bytes.
  b += std::string("\x04\0\0\0", 4);
  for (const auto& t : tris) {
    for (int k = 0; k < 3; k++) put(b, k == 2 ? 1.0f : 0.0f);
    for (float v : t) put(b, v);
    b += std::string(2, '\0');
  }
  ASSERT_TRUE(test_write_file(tmp / "nan.stl", b));
  ASSERT_EQ(elem_scan_stl((tmp / "nan.stl").c_str(), e, 1), 0);
  elem_facet(e, &e->solid, 0);
  ASSERT_EQ(e->solid.facet_count, 1);
  EXPECT_NE(g_status.find("3 "), std::string::npos) << g_status;
  EXPECT_NE(g_status.find("nan.stl"), std::string::npos) << g_status;
  for (int k = 0; k < 3; k++) {
    EXPECT_TRUE(std::isfinite(e->solid.bounds_min[k]));
    EXPECT_TRUE(std::isfinite(e->solid.bounds_max[k]));
  }
  for (int c = 0; c < e->solid.cell_count; c++)
    for (int k = 0; k < 3; k++)
      EXPECT_TRUE(std::isfinite(e->solid.cells[c].min[k]) && std::isfinite(e->solid.cells[c].max[k]));
  // A small cube across the triangle.
  ELEMENT* other = elem_slot(1);
  std::string cube = "solid c\n";
  // Six faces of four vertices at x and y of 1 to 2, inside the triangle, reaching from z = -1 to
  // 1 so that the sides cross its plane z = 0. Each stays one facet, hence the count of 6, and the
  // zero normals are accepted.
  const float q[6][4][3] = {
      {{1, 1, -1}, {2, 1, -1}, {2, 2, -1}, {1, 2, -1}}, {{1, 1, 1}, {2, 1, 1}, {2, 2, 1}, {1, 2, 1}},
      {{1, 1, -1}, {2, 1, -1}, {2, 1, 1}, {1, 1, 1}},   {{1, 2, -1}, {2, 2, -1}, {2, 2, 1}, {1, 2, 1}},
      {{1, 1, -1}, {1, 2, -1}, {1, 2, 1}, {1, 1, 1}},   {{2, 1, -1}, {2, 2, -1}, {2, 2, 1}, {2, 1, 1}}};
  for (const auto& f : q) {
    cube += "facet normal 0 0 0\nouter loop\n";
    for (const auto& v : f)
      cube += "vertex " + std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]) + "\n";
    cube += "endloop\nendfacet\n";
  }
  cube += "endsolid c\n";
  ASSERT_TRUE(test_write_file(tmp / "cube.stl", cube));
  ASSERT_EQ(elem_scan_stl((tmp / "cube.stl").c_str(), other, 0), 0);
  elem_facet(other, &other->solid, 0);
  ASSERT_EQ(other->solid.facet_count, 6);
  EXPECT_EQ(col_collide(&e->solid, &other->solid), 1);
  EXPECT_EQ(col_collide(&other->solid, &e->solid), 1);
}

TEST_F(StlTest, SolidWordsAndMissingFiles) {
  TestTmpDir tmp;
  test_write_file(tmp / "caps.stl", "SOLID part\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n"
                                    "vertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid\n");
  test_write_file(tmp / "mixed.stl", "Solid part\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\n"
                                     "vertex 1 0 0\nvertex 0 1 0\nendloop\nendfacet\nendsolid\n");
  ASSERT_EQ(elem_scan_stl((tmp / "caps.stl").c_str(), e, 0), 0);
  ASSERT_EQ(e->entity_count, 1);
  EXPECT_STREQ(solid_name(0), "part");
  // The keyword is known in all small or all capital letters but not as "Solid". Such a file still
  // scans with result 0 and simply gives no entity, and the entity of the previous scan is gone.
  ASSERT_EQ(elem_scan_stl((tmp / "mixed.stl").c_str(), e, 0), 0);
  EXPECT_EQ(e->entity_count, 0);
  elem_facet(e, &e->solid, 0);
  EXPECT_EQ(e->solid.facet_count, 0);
  // A file that cannot be opened gives 1, leaves the slot free although it held a file before, and
  // is named in the message.
  EXPECT_EQ(elem_scan_stl((tmp / "none.stl").c_str(), e, 0), 1);
  EXPECT_EQ(e->kind, ELEM_FREE);
  EXPECT_NE(g_status.find("none.stl"), std::string::npos);
}

}  // namespace
