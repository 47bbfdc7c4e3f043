#include "geometry/elem_stl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/msg_hooks.h"
#include "geometry/elem_facet.h"
#include "tests/support/tmpdir.h"

namespace {

std::string fixture(const char* name) { return std::string(KORVEL_FIXTURES) + "/stl/" + name; }

std::string g_status;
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
  EXPECT_EQ(e->entities[1].layer, 2);
  EXPECT_EQ(e->layers[1], 1);
  EXPECT_EQ(e->layers[2], 1);
  elem_facet(e, &e->solid, 0);
  EXPECT_EQ(e->solid.facet_count, 16);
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
  EXPECT_EQ(e->solid.normal_count, 12);
  EXPECT_EQ(g_status.find("triangles"), std::string::npos) << g_status;  // nothing cut short
}

TEST_F(StlTest, BinaryIsFoundFromTheFileItself) {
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
  EXPECT_NE(g_status.find("facet"), std::string::npos) << g_status;
}

TEST_F(StlTest, AsciiFacetsOfFourVerticesShortFacetsAndZeroNormals) {
  ASSERT_EQ(elem_scan_stl(fixture("quads.stl").c_str(), e, 0), 0);
  elem_facet(e, &e->solid, 0);
  const SOLID& s = e->solid;
  ASSERT_EQ(s.facet_count, 2);  // the two-vertex facet is dropped
  EXPECT_EQ(s.facets[0].count, 4);  // a fifth vertex line is ignored
  EXPECT_EQ(s.facets[1].count, 3);
  EXPECT_FLOAT_EQ(s.normals[s.facets[0].normals[0]][2], 1.0f);  // normalised
  const float* zero = s.normals[s.facets[1].normals[0]];
  EXPECT_EQ(zero[0] * zero[0] + zero[1] * zero[1] + zero[2] * zero[2], 0.0f);
  EXPECT_EQ(s.point_count, 7);
  EXPECT_EQ(s.normal_count, 2);  // the dropped facet's normal goes with it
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
  ASSERT_EQ(elem_scan_stl((tmp / "mixed.stl").c_str(), e, 0), 0);
  EXPECT_EQ(e->entity_count, 0);
  elem_facet(e, &e->solid, 0);
  EXPECT_EQ(e->solid.facet_count, 0);
  EXPECT_EQ(elem_scan_stl((tmp / "none.stl").c_str(), e, 0), 1);
  EXPECT_EQ(e->kind, ELEM_FREE);
  EXPECT_NE(g_status.find("none.stl"), std::string::npos);
}

}  // namespace
