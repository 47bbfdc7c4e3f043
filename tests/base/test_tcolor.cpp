// The colour-run cursor sought by a binary search gives the answers of the
// walk from the first run, at every line of the text.
#include <gtest/gtest.h>

#include <vector>

#include "base/tfile.h"

namespace {

struct RunRec {
  uint32_t line;
  int column, colour;
};

TEST(TcolorSeek, SameAnswersAsTheWalkFromTheTop) {
  // Lines without runs, a line of several runs, runs of colour -1, a gap of
  // lines at the start and at the end.
  const std::vector<RunRec> runs = {{2, 0, 4}, {2, 5, -1}, {2, 9, 7}, {3, 0, 5}, {6, 3, 4},
                                 {6, 3, 8}, {7, 0, -1}, {9, 2, 6}, {9, 4, 4}, {12, 0, 5}};
  TCOLOR c;
  for (const RunRec& r : runs) ASSERT_EQ(tcolor_ajouter(&c, r.line, r.column, r.colour), 0);
  const int lines = 16, columns = 12;
  for (int from = 0; from < lines; from++) {
    // The walk: rewound, then asked in order from line 0.
    std::vector<int> walked;
    c.cursor = 0;
    for (int l = 0; l < lines; l++)
      for (int k = 0; k < columns; k++) {
        int v = tcolor_couleur(&c, (uint32_t)l, k);
        if (l >= from) walked.push_back(v);
      }
    // The seek: the cursor left anywhere, sought at the line, then asked.
    c.cursor = c.count - 1;
    tcolor_chercher(&c, (uint32_t)from);
    std::vector<int> sought;
    for (int l = from; l < lines; l++)
      for (int k = 0; k < columns; k++) sought.push_back(tcolor_couleur(&c, (uint32_t)l, k));
    EXPECT_EQ(sought, walked) << "from line " << from;
  }
  // Known answers: before every run, inside a line's runs, after the last.
  tcolor_chercher(&c, 0);
  EXPECT_EQ(tcolor_couleur(&c, 1, 4), -1);
  EXPECT_EQ(tcolor_couleur(&c, 2, 6), -1);
  EXPECT_EQ(tcolor_couleur(&c, 2, 9), 7);
  EXPECT_EQ(tcolor_couleur(&c, 5, 0), 5);
  EXPECT_EQ(tcolor_couleur(&c, 6, 3), 8);
  EXPECT_EQ(tcolor_couleur(&c, 15, 0), 5);
  tcolor_liberer(&c);
}

TEST(TcolorSeek, NoRunsAndTheTextsOwnSeek) {
  TCOLOR empty;
  tcolor_chercher(&empty, 5);
  EXPECT_EQ(empty.cursor, 0);
  EXPECT_EQ(tcolor_couleur(&empty, 5, 0), -1);
  TFILE t;
  tcolor_chercher_ligne(&t, 3);  // a text without runs: nothing happens
  t.colours = tcolor_nouveau();
  ASSERT_NE(t.colours, nullptr);
  tcolor_ajouter(t.colours, 1, 0, 3);
  tcolor_ajouter(t.colours, 4, 0, 9);
  tcolor_chercher_ligne(&t, 4);
  EXPECT_EQ(t.colours->cursor, 0);
  EXPECT_EQ(tcolor_couleur(t.colours, 4, 0), 9);
  tcolor_chercher_ligne(&t, -2);  // a line before the text: from the top
  EXPECT_EQ(t.colours->cursor, 0);
}

}  // namespace
