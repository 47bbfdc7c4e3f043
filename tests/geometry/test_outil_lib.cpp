// Tool library records, the tool file written and read back, the holder
// file and the tool listing.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "base/msg.h"
#include "geometry/outil_colour.h"
#include "geometry/outil_lib.h"
#include "tests/support/tmpdir.h"

namespace {

// Gives each test an empty library whose tool and holder paths lie in a temporary directory;
// neither file exists until the test makes it. The language and the colour table are global, so
// they are set afresh each time.
class OutilLib : public ::testing::Test {
 protected:
  TestTmpDir dir;
  OUTILIB lib;
  void SetUp() override {
    // The messages and listings are compared with their English text.
    msg_language = 2;
    outil_couleur_vider();
    outil_lib_init(&lib);
    std::snprintf(lib.lib_path, sizeof lib.lib_path, "%s", (dir / "t.lib").c_str());
    std::snprintf(lib.hol_path, sizeof lib.hol_path, "%s", (dir / "t.hol").c_str());
  }
  void TearDown() override {
    outil_lib_vider(&lib);
    msg_language = 1;
  }
  // The pointer leads into lib.tools and holds only until the next add or removal, since the
  // vector moves its records when it grows. Set the fields at once, or fetch the tool again.
  OUTIL* add(int number, int type) {
    int i = outil_ajouter(&lib);
    EXPECT_GE(i, 0);
    OUTIL* t = &lib.tools[(size_t)i];
    t->number = number;
    t->type = type;
    return t;
  }
  void write_lib(const std::string& text) { ASSERT_TRUE(test_write_file(dir / "t.lib", text)); }
};

TEST_F(OutilLib, RecordsDefaultsLookupAndRemoval) {
  OUTIL* t = add(0, 1);
  EXPECT_STREQ(t->reference, "Undefined");
  EXPECT_STREQ(t->holder_name, "Undefined");
  EXPECT_FLOAT_EQ(t->d, 10.0f);
  EXPECT_FLOAT_EQ(t->q, 10.0f);
  EXPECT_FLOAT_EQ(t->pos_y, 100.0f);
  EXPECT_EQ(t->first_link, -1);
  EXPECT_EQ(lib.tools.capacity(), 10u);
  for (int i = 1; i <= 10; i++) add(i, 1);
  EXPECT_EQ(lib.tools.capacity(), 20u);  // grows by ten
  add(5, 2);                             // a second tool 5: lookups see the first
  // The result is an index, not a tool number. They agree here because record 0 has number 0 and
  // the loop added 1 to 10 in order; the second tool 5 sits at index 11.
  EXPECT_EQ(outil_chercher(&lib, 5), 5);
  EXPECT_EQ(outil_chercher(&lib, 0), -1);   // number 0 is never found
  EXPECT_EQ(outil_chercher(&lib, -3), -1);
  EXPECT_EQ(outil_chercher(&lib, 99), -1);
  EXPECT_EQ(outil_get(&lib, 99), nullptr);
  ASSERT_NE(outil_get(&lib, 3), nullptr);
  // The tool handed out by outil_get has its profile built, while a record just added has none.
  EXPECT_GT(outil_get(&lib, 3)->profile_n, 0);
  EXPECT_EQ(outil_supprimer(&lib, -1), 1);
  // There are 12 records, so 12 is the first index past the end; 1 means nothing was removed.
  EXPECT_EQ(outil_supprimer(&lib, 12), 1);
  EXPECT_EQ(outil_supprimer(&lib, 0), 0);
  // The records behind the removed one move up and keep their order, which changes their indexes.
  EXPECT_EQ(lib.tools[0].number, 1);
  EXPECT_EQ(outil_lib_count(&lib), 11);
}

TEST_F(OutilLib, CopyCarriesTheInsertPlaceAndNoGeometry) {
  OUTIL* src = add(7, 51);
  src->pos_x = 30;
  src->pos_y = 40;
  src->thickness = 4;
  src->xcor = 1;
  src->lcor = 2;
  std::strcpy(src->reference, "DISC");
  // Fetching the tool builds its geometry, so the copy has something to leave out; the checks on
  // built and profile below would prove little otherwise.
  ASSERT_NE(outil_get(&lib, 7), nullptr);
  OUTIL dst;
  outil_defaut(&dst);
  outil_copier(&lib.tools[0], &dst);
  EXPECT_EQ(dst.number, 7);
  EXPECT_EQ(dst.type, 51);
  EXPECT_FLOAT_EQ(dst.pos_x, 30);
  EXPECT_FLOAT_EQ(dst.pos_y, 40);
  EXPECT_FLOAT_EQ(dst.thickness, 4);
  EXPECT_FLOAT_EQ(dst.lcor, 2);
  EXPECT_STREQ(dst.reference, "DISC");
  EXPECT_EQ(dst.built, 0);
  EXPECT_EQ(dst.profile_n, 0);
  EXPECT_TRUE(dst.profile.empty());
}

// One tool of every type written and read back: the fields its line carries
// come back at three decimals.
TEST_F(OutilLib, WriteThenReadEveryType) {
  const int types[] = {1, 2, 3, 4, 5, 6, 7, 51, 52};
  int k = 0;
  for (int type : types) {
    OUTIL* t = add(10 + k, type);
    std::snprintf(t->reference, sizeof t->reference, "REF%d", type);
    std::snprintf(t->holder_name, sizeof t->holder_name, "HOLD%d", type);
    // The values are binary fractions of at most three decimals, so neither the float nor the text
    // rounds them. Those with k added differ from tool to tool, which shows up records that were
    // mixed up.
    t->d = 12.125f + k;
    t->r = 1.5f;
    t->h = 30.25f;
    t->l = 90.5f;
    t->A = 60.0f + k;
    t->B = 15.0f;
    t->q = 8.75f;
    t->pos_x = 3.5f;
    t->pos_y = 44.0f;
    t->thickness = 4.25f;
    t->r1 = 0.5f;
    t->r2 = 0.75f;
    t->hr = 5.125f;
    t->xcor = 1.25f;
    t->ycor = -2.5f;
    t->lcor = 7.125f;
    t->rcor = 0.375f;
    t->colour = k % 3;
    k++;
  }
  OUTILIB out;
  outil_lib_init(&out);
  lib.mode = 1;
  outil_lib_ecrire(&lib);
  // Copied after the write, because the writer can change lib_path, as it does when it adds the
  // .lib ending.
  std::snprintf(out.lib_path, sizeof out.lib_path, "%s", lib.lib_path);
  out.hol_path[0] = '\0';
  outil_lib_lire(&out);
  ASSERT_EQ(outil_lib_count(&out), 9);
  EXPECT_EQ(out.mode, 1);
  for (size_t i = 0; i < 9; i++) {
    const OUTIL& a = lib.tools[i];
    const OUTIL& b = out.tools[i];
    SCOPED_TRACE(a.type);
    EXPECT_EQ(b.type, a.type);
    EXPECT_EQ(b.number, a.number);
    EXPECT_STREQ(b.reference, a.reference);
    EXPECT_STREQ(b.holder_name, a.holder_name);
    EXPECT_EQ(b.colour, a.colour);
    // Half a unit of the third decimal, the most that rounding to three decimals can change.
    EXPECT_NEAR(b.d, a.d, 5e-4);
    bool lathe = a.type >= 51;
    if (lathe) {
      EXPECT_NEAR(b.r, a.r, 5e-4);
      EXPECT_NEAR(b.pos_x, a.pos_x, 5e-4);
      EXPECT_NEAR(b.pos_y, a.pos_y, 5e-4);
      EXPECT_NEAR(b.A, a.A, 5e-4);
      EXPECT_NEAR(b.B, a.B, 5e-4);
      EXPECT_NEAR(b.thickness, a.thickness, 5e-4);
      // The insert's gauges keep their places both ways.
      EXPECT_NEAR(b.xcor, a.xcor, 5e-4);
      EXPECT_NEAR(b.ycor, a.ycor, 5e-4);
      EXPECT_NEAR(b.rcor, a.rcor, 5e-4);
      continue;
    }
    EXPECT_NEAR(b.h, a.h, 5e-4);
    EXPECT_NEAR(b.l, a.l, 5e-4);
    EXPECT_NEAR(b.lcor, a.lcor, 5e-4);
    EXPECT_NEAR(b.rcor, a.rcor, 5e-4);
    // From here on, only fields that the type's line carries are compared. The others come back as
    // defaults: type 1 was given A = 60, but its line leaves A out and the reader keeps 118.
    if (a.type != 2 && a.type != 6) {
      EXPECT_NEAR(b.r, a.r, 5e-4);
    }
    if (a.type != 1) {
      EXPECT_NEAR(b.A, a.A, 5e-4);
    }
    if (a.type >= 3) {
      EXPECT_NEAR(b.q, a.q, 5e-4);
    }
    if (a.type == 4) {
      EXPECT_NEAR(b.B, a.B, 5e-4);
    }
    if (a.type == 5) {
      EXPECT_NEAR(b.r1, a.r1, 5e-4);
      EXPECT_NEAR(b.r2, a.r2, 5e-4);
    }
    if (a.type == 5 || a.type == 7) {
      EXPECT_NEAR(b.hr, a.hr, 5e-4);
    }
  }
  outil_lib_vider(&out);
}

TEST_F(OutilLib, WriterLayoutAndSkippedRecords) {
  OUTIL* t = add(3, 1);
  std::strcpy(t->reference, "FR10");
  std::strcpy(t->holder_name, "");
  add(0, 1);    // number 0: not written
  add(0, 52);   // a lathe record is written whatever its number
  lib.mode = 3;
  // The path has no ending: the writer adds .lib and keeps the longer path in the library.
  std::snprintf(lib.lib_path, sizeof lib.lib_path, "%s", (dir / "names").c_str());
  outil_lib_ecrire(&lib);
  EXPECT_EQ(lib.mode, 1);
  EXPECT_STREQ(lib.lib_path, (dir / "names.lib").c_str());
  std::string text = test_read_file(dir / "names.lib");
  size_t nl = text.find('\n');
  ASSERT_NE(nl, std::string::npos);
  std::string line = text.substr(0, nl);
  ASSERT_EQ(line.size(), 172u);
  // Each star closes a field: 2 places for the type, 8 for the number, 20 for the reference and 7
  // for a value. The gap from 80 to 83 is the colour's 2 places, that from 91 to 132 the holder
  // name's 40. The last value has no star: 165 + 7 = 172.
  for (int c : {2, 11, 32, 40, 48, 56, 64, 72, 80, 83, 91, 132, 140, 148, 156, 164}) EXPECT_EQ(line[(size_t)c], '*') << c;
  EXPECT_EQ(line.substr(0, 11), " 1*       3");
  // Text is set to the right of its field: 16 blanks and 4 letters fill the 20 places.
  EXPECT_EQ(line.substr(12, 20), std::string(16, ' ') + "FR10");
  EXPECT_EQ(line.substr(33, 7), " 10.000");
  std::string second = text.substr(nl + 1);
  EXPECT_EQ(second.substr(0, 11), "52*       0");
  EXPECT_EQ(second.size(), 157u);   // 156 characters and the line end
  // The second line end is also the end of the file, so three records gave two lines.
  EXPECT_EQ(text.find('\n', nl + 1) + 1, text.size());
}

TEST_F(OutilLib, ShiftedColumnsAreReadByTheirStars) {
  OUTIL* t = add(4, 1);
  std::strcpy(t->reference, "A_REFERENCE_LONGER_THAN_TWENTY");
  t->d = 1000.0f;    // eight characters
  t->r = 2.0f;
  t->lcor = 12.5f;
  t->rcor = 0.25f;
  std::strcpy(t->holder_name, "HSK63");
  lib.mode = 1;
  outil_lib_ecrire(&lib);
  OUTILIB in;
  outil_lib_init(&in);
  std::snprintf(in.lib_path, sizeof in.lib_path, "%s", lib.lib_path);
  outil_lib_lire(&in);
  ASSERT_EQ(outil_lib_count(&in), 1);
  EXPECT_STREQ(in.tools[0].reference, "A_REFERENCE_LONGER_THAN_TWENTY");
  EXPECT_FLOAT_EQ(in.tools[0].d, 1000.0f);
  EXPECT_FLOAT_EQ(in.tools[0].r, 2.0f);
  EXPECT_STREQ(in.tools[0].holder_name, "HSK63");
  EXPECT_FLOAT_EQ(in.tools[0].lcor, 12.5f);
  EXPECT_FLOAT_EQ(in.tools[0].rcor, 0.25f);
  outil_lib_vider(&in);
}

TEST_F(OutilLib, ReaderLinesByTheirContent) {
  std::string l1 = " 1*       5*          END MILL D8*  8.000*  1.000* 20.000* 60.000*118.000* 20.000* 7*  8.000*"
                   "                               HOLD ER 32*  3.000*  0.500";
  std::string blank = "";
  std::string t8 = " 8*       6*                   X* 10.000";
  std::string t51 = "51*       9*                DISC* 12.000*  0.800* 30.000* 40.000* 10.000* 20.000* 1*  3.000";
  // Five lines give four records: the blank line counts as one, the type 8 line does not.
  write_lib(l1 + "\n" + blank + "\n" + t8 + "\n" + t51 + "\n" + "2*x\n");
  // The table needs colours before the read, as the colour number in a line is wrapped by their
  // count: 7 with three colours becomes 1.
  outil_couleur_ajouter(1);
  outil_couleur_ajouter(2);
  outil_couleur_ajouter(3);
  lib.tools.resize(1);   // the old records go
  outil_lib_lire(&lib);
  ASSERT_EQ(outil_lib_count(&lib), 4);
  const OUTIL& a = lib.tools[0];
  EXPECT_EQ(a.number, 5);
  EXPECT_STREQ(a.reference, "END MILL D8");
  EXPECT_FLOAT_EQ(a.d, 8.0f);
  EXPECT_FLOAT_EQ(a.l, 60.0f);
  EXPECT_FLOAT_EQ(a.A, 118.0f);    // skipped by type 1: the default stays
  EXPECT_EQ(a.colour, 7 % 3);
  EXPECT_STREQ(a.holder_name, "HOLDER32");   // blanks left out
  EXPECT_FLOAT_EQ(a.lcor, 3.0f);
  EXPECT_FLOAT_EQ(a.rcor, 0.5f);
  // A blank line: number 0 and type 1 defaults, found by nothing.
  EXPECT_EQ(lib.tools[1].number, 0);
  EXPECT_EQ(lib.tools[1].type, 1);
  // Type 8 was removed and its slot reused by the disc, which reads r, A, B too.
  const OUTIL& c = lib.tools[2];
  EXPECT_EQ(c.type, 51);
  EXPECT_FLOAT_EQ(c.r, 0.8f);
  EXPECT_FLOAT_EQ(c.pos_x, 30.0f);
  EXPECT_FLOAT_EQ(c.pos_y, 40.0f);
  EXPECT_FLOAT_EQ(c.A, 10.0f);
  EXPECT_FLOAT_EQ(c.B, 20.0f);
  EXPECT_FLOAT_EQ(c.thickness, 3.0f);
  // "2*x": type 2 and no number.
  EXPECT_EQ(lib.tools[3].type, 2);
  EXPECT_EQ(lib.tools[3].number, 0);
  outil_couleur_vider();
}

TEST_F(OutilLib, MissingFilesAndLongLines) {
  add(7, 1);
  testing::internal::CaptureStdout();
  outil_lib_lire(&lib);   // no tool file: reported, the records stay
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("The tool file doesn't exist"), std::string::npos) << out;
  ASSERT_EQ(outil_lib_count(&lib), 1);
  // A line of 300 characters is read as a line of 255 and one of 45.
  write_lib(" 1*       1*" + std::string(288, ' ') + "\n");
  outil_lib_lire(&lib);
  // Tool 7 is gone, so a file that opens replaces the records. Both pieces of the long line become
  // records, the second one from blanks alone.
  EXPECT_EQ(outil_lib_count(&lib), 2);
}

TEST_F(OutilLib, HolderFilePairs) {
  write_lib(" 1*       1*                   A* 10.000*  0.000* 30.000* 80.000\n"
            " 1*       2*                   B* 10.000*  0.000* 30.000* 90.000\n");
  // Two values of 7 places with a star after each make 16 characters, and the closing zero makes
  // 17.
  auto pair = [](float d, float h) {
    char b[17];
    std::snprintf(b, sizeof b, "%7.3f*%7.3f*", d, h);
    return std::string(b);
  };
  // Pair i has diameter 40 + i and height 10 * i, so each pair can be told apart in the profile.
  std::string nine;
  for (int i = 0; i < 9; i++) nine += pair(40.0f + (float)i, 10.0f * (float)i);
  // A holder line has the tool number, the name, the number of pairs and the pairs. No tool has
  // number 77, so that line must add nothing.
  ASSERT_TRUE(test_write_file(dir / "t.hol", "1        CONE 40              1  " + pair(40, 5) + "\n" +
                                                 "2        BIG                  9  " + nine + "\n" +
                                                 "77       NONE                 1  " + pair(1, 1) + "\n"));
  outil_lib_lire(&lib);
  ASSERT_EQ(outil_lib_count(&lib), 2);
  // One pair: a flat disc on the tool top, holder length h0.
  const OUTIL& a = lib.tools[0];
  EXPECT_STREQ(a.holder_name, "CONE 40");
  ASSERT_EQ(a.holder_profile_n, 4);
  // Radius and height of each point: the radius is half the diameter 40, the height is the tool
  // length 80. The pair's own height 5 goes to the holder offset instead.
  const float want[4][2] = {{0, 80}, {20, 80}, {20, 80}, {0, 80}};
  for (int i = 0; i < 4; i++) {
    EXPECT_FLOAT_EQ(a.holder_profile[(size_t)i * 5], want[i][0]) << i;
    EXPECT_FLOAT_EQ(a.holder_profile[(size_t)i * 5 + 1], want[i][1]) << i;
    EXPECT_FLOAT_EQ(a.holder_profile[(size_t)i * 5 + 4], 0.0f);
  }
  EXPECT_FLOAT_EQ(a.holder_offset[2], 5.0f);
  // Nine pairs: the first six.
  const OUTIL& b = lib.tools[1];
  // Two points for each pair and one on the axis at either end, 5 values to a point. Point 12
  // belongs to the sixth pair: radius 45 / 2, height 90 + 50 = 140. Point 13 closes the profile on
  // the axis at the same height.
  ASSERT_EQ(b.holder_profile_n, 2 + 2 * 6);
  EXPECT_FLOAT_EQ(b.holder_profile[(size_t)12 * 5], 45.0f / 2);
  EXPECT_FLOAT_EQ(b.holder_profile[(size_t)12 * 5 + 1], 90.0f + 50.0f);
  EXPECT_FLOAT_EQ(b.holder_profile[(size_t)13 * 5 + 1], 140.0f);
}

TEST_F(OutilLib, ListingInNumberOrder) {
  // The folder sub does not exist yet, so the writer has to make it.
  std::snprintf(outil_liste_fichier, sizeof outil_liste_fichier, "%s", (dir / "sub/outil").c_str());
  outil_liste_ecrire(&lib);
  EXPECT_EQ(test_read_file(dir / "sub/outil"), " undefined tool\n");
  // The tools are added out of order, and those numbered 0 and -4 must not be listed.
  std::strcpy(add(30, 1)->reference, "C");
  std::strcpy(add(0, 1)->reference, "ZERO");
  std::strcpy(add(2, 1)->reference, "A");
  std::strcpy(add(30, 1)->reference, "C2");
  std::strcpy(add(-4, 1)->reference, "NEG");
  std::strcpy(add(200000000, 1)->reference, "FAR");   // beyond the next bound
  outil_liste_ecrire(&lib);
  // A shared number once, the first record's reference.
  EXPECT_EQ(test_read_file(dir / "sub/outil"), " Outil     2 Ref A\n Outil    30 Ref C\n");
  // Numbers in steps below the bound reach the largest number without overflow.
  outil_lib_vider(&lib);
  // The numbers go up to 23 * 90000000 = 2070000000, which leaves a gap of 77483647 to INT_MAX.
  // Another step of 90000000 from there would not fit in an int.
  for (int k = 1; k <= 23; k++) add(k * 90000000, 1);
  std::strcpy(add(INT_MAX, 1)->reference, "BIG");
  outil_liste_ecrire(&lib);
  std::string text = test_read_file(dir / "sub/outil");
  EXPECT_NE(text.find(" Outil 2147483647 Ref BIG\n"), std::string::npos) << text;
  // The list path is global, so it must not go on pointing into this test's directory.
  std::snprintf(outil_liste_fichier, sizeof outil_liste_fichier, "C:\\temp\\outil");
}

}  // namespace
