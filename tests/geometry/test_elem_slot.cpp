/*
 * Checks the global table of element slots: choosing the current one, labelling and listing the
 * used ones, turning their entities into facets, and loading model files by extension. The slots
 * are shared by all tests in the process, so the fixture frees them and makes slot 0 current
 * before each test, and frees them again afterwards. The tests fill slots directly, by setting a
 * kind or adding entities, and then read what the slot functions make of them.
 */
#include "geometry/elem_slot.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/msg_hooks.h"
#include "geometry/elem_facet.h"
#include "geometry/ent_surf.h"
#include "tests/support/tmpdir.h"

namespace {

struct SlotTest : ::testing::Test {
  void SetUp() override {
    msg_hook_status([](const char*) {});
    for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_free(elem_slot(i));
    elem_set_current(0);
  }
  void TearDown() override {
    for (int i = 0; i < ELEM_SLOT_COUNT; i++) elem_free(elem_slot(i));
    msg_hook_status(nullptr);
  }
};

TEST_F(SlotTest, CurrentSlotChoicesAndRefusals) {
  elem_slot(0)->kind = ELEM_BOX;
  elem_slot(1)->kind = ELEM_BOX;
  elem_slot(3)->kind = ELEM_BOX;
  struct Case {
    int ask;
    // The rows run in order and depend on each other, because a refused number leaves the current
    // slot as it was: 10, 99 and -7 all answer the 5 set just before. Asking for -1 takes the
    // first free slot, here 2, since 0, 1 and 3 are in use.
    int expected;
  } cases[] = {{-1, 2}, {-2, 2}, {5, 5}, {10, 5}, {99, 5}, {-7, 5}, {9, 9}};
  for (const Case& c : cases) EXPECT_EQ(elem_set_current(c.ask), c.expected) << c.ask;
  EXPECT_EQ(elem_slot(10), nullptr);
  EXPECT_EQ(elem_solid(12), nullptr);
  // Here -1 means the current slot, which the last row set to 9.
  EXPECT_EQ(elem_solid(-1), &elem_slot(9)->solid);
  for (int i = 0; i < 9; i++) elem_slot(i)->kind = ELEM_BOX;
  EXPECT_EQ(elem_set_current(-1), 9);
}

TEST_F(SlotTest, NamesAndTheListOfUsedSlots) {
  struct Case {
    int kind;
    const char* file;
    const char* name;
  } cases[] = {{ELEM_BOX, "BOITE1", "BOITE1 (Bo)"},
               {ELEM_STL_BINARY, "C:\\parts\\cap.stl", "cap.stl (Sb)"},
               {ELEM_IGES, "/m/p.igs", "p.igs (I)"},
               {ELEM_BAR, "sec\\b.sec", "b.sec (Ba)"}};
  char out[ELEM_LABEL_SIZE];
  for (const Case& c : cases) {
    ELEMENT* e = elem_slot(4);
    e->kind = c.kind;
    std::strcpy(e->file_name, c.file);
    EXPECT_EQ(elem_name(4, out), c.kind);
    EXPECT_STREQ(out, c.name);
  }
  EXPECT_EQ(elem_name(2, out), 0);
  EXPECT_STREQ(out, "");
  elem_slot(0)->kind = ELEM_TUBE;
  std::strcpy(elem_slot(0)->file_name, "TUBE1");
  int slots[9];
  char names[9 * ELEM_LABEL_SIZE];
  EXPECT_EQ(elem_list_used(slots, names), 2);
  EXPECT_EQ(slots[0], 0);
  EXPECT_EQ(slots[1], 4);
  EXPECT_STREQ(names, "TUBE1 (T)|b.sec (Ba)");
}

TEST_F(SlotTest, EntitiesOnHiddenOrEmptyLayersAndBareSurfacesGiveNoFacets) {
  ELEMENT* e = elem_slot(0);
  e->kind = ELEM_IGES;
  // Builds a flat face 10 long in x and 5 high in z: a line swept along z, bounded by one loop of
  // four edges in the surface's own u, v parameters.
  auto face_on = [e](int layer) {
    auto* line = (ENT_LINE_BODY*)elem_ent_alloc(ENT_LINE, 1);
    line->end[0] = 10;
    auto* cyl = (ENT_TABCYL_BODY*)elem_ent_alloc(ENT_TABCYL, 1);
    cyl->curve_kind = ENT_LINE;
    cyl->curve = line;
    cyl->direction[2] = 1;
    cyl->vmax = 5;
    elem_add_face4(e, layer, 0, ENT_TABCYL, cyl);
  };
  face_on(2);
  face_on(3);
  ASSERT_EQ(e->entity_count, 2);
  auto* f = (ENT_FACE_BODY*)e->entities[0].body;
  ASSERT_EQ(f->loop_count, 1);
  ASSERT_EQ(f->loops[0].edge_count, 4);
  auto* l1 = (ENT_LINE_BODY*)f->loops[0].edges[1].curve;
  EXPECT_EQ(l1->start[1], 5.0);  // (umin, vmax) -> (umax, vmax)
  EXPECT_EQ(l1->end[0], 1.0);
  EXPECT_EQ(f->loops[0].edges[0].sense, 1);
  e->layers[3] = -1;
  elem_facet(e, &e->solid, 0);
  EXPECT_EQ(e->solid.facet_count, 1);  // only layer 2's face
  EXPECT_EQ(elem_wire_entity(0, 0), &e->entities[0]);
  // A layer value of 0 gives no facets, just like the -1 of a hidden layer. The earlier facet must
  // vanish too, as elem_facet replaces the solid's contents.
  e->layers[2] = 0;
  elem_facet(e, &e->solid, 0);
  EXPECT_EQ(e->solid.facet_count, 0);
  EXPECT_EQ(e->solid.cell_count, 0);

  // A surface with no face around it has no boundary, so it yields nothing to draw or collide
  // with.
  ELEMENT* bare = elem_slot(1);
  bare->kind = ELEM_IGES;
  ENTITE* ent = elem_add_entity(bare, 0, 0, ENT_TABCYL);
  ent->body = elem_ent_alloc(ENT_TABCYL, 1);
  elem_facet(bare, &bare->solid, 0);
  EXPECT_EQ(bare->solid.facet_count, 0);
  EXPECT_EQ(bare->solid.cell_count, 0);
}

TEST_F(SlotTest, ModelFilesByExtension) {
  TestTmpDir tmp;
  test_write_file(tmp / "r.po", "0 0\n10 0\n10 5\n0 5\n");
  test_write_file(tmp / "x.IGS", "whatever\n");
  SOLID s;
  solid_init(&s);
  EXPECT_EQ(elem_load_file((tmp / "x.IGS").c_str(), &s, 0, nullptr), 0);  // a CADDS part
  EXPECT_EQ(elem_load_file((tmp / "r.po").c_str(), &s, 0, nullptr), 1);
  EXPECT_GT(s.facet_count, 0);
  solid_free(&s);
  ELEMENT* keep = elem_slot(2);
  // The solid is loaded again right after solid_free with no solid_init, so solid_free has to
  // leave it empty and ready for use.
  ASSERT_EQ(elem_load_file((tmp / "r.po").c_str(), &s, 0, keep), 1);
  EXPECT_EQ(keep->kind, ELEM_REVOLUTION);
  EXPECT_EQ(keep->entity_count, 1);
  solid_free(&s);
  SOLID* loaded = solid_load((tmp / "r.po").c_str(), 5);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->facets[0].colour, 5);
  // solid_load returns a heap block owned by the caller: solid_free releases the contents first,
  // then std::free the struct itself.
  solid_free(loaded);
  std::free(loaded);
  EXPECT_EQ(solid_load((tmp / "none.stl").c_str(), 0), nullptr);
}

}  // namespace
