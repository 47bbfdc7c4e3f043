// Text and syntax colours, and the records of the tool colour table.
#include <gtest/gtest.h>

#include "geometry/outil_colour.h"
#include "base/gr_color.h"
#include "ui/tooldlg_colour.h"
#include "base/ui_colours.h"

namespace {

// Checks that syntax colours resolve to the expected named colour records, and that the tool
// colour table stops at its capacity and answers null for indexes or entries that lead to no
// record.
TEST(UiColours, SyntaxColoursAreTheTextColoursByColour) {
  gr_color_init();
  ui_text_colours_init();
  EXPECT_STREQ(zb_colour_rec(ui_syntax_comment)->name, "#00a000");
  EXPECT_STREQ(zb_colour_rec(ui_syntax_word)->name, "blue");
  EXPECT_STREQ(zb_colour_rec(ui_syntax_outside)->name, "magenta");
  EXPECT_STREQ(zb_colour_rec(ui_syntax_error)->name, "red");
  EXPECT_EQ(ui_syntax_word, ui_text_colour[2]);
  EXPECT_EQ(ui_syntax_error, gr_red);  // the one-shade start ramp is reused
}

TEST(UiColours, ToolColourTableHoldsTwentyFive) {
  gr_color_init();
  outil_couleur_vider();
  EXPECT_EQ(tooldlg_colour_rec(0), nullptr);
  // Thirty additions are tried but the last five are dropped, so the final kept entry is index 24
  // with colour 24 % 5 = 4, named "blue".
  for (int i = 0; i < 30; i++) outil_couleur_ajouter(static_cast<uint32_t>(i % 5));
  EXPECT_EQ(outil_nb_couleurs(), 25);
  EXPECT_STREQ(tooldlg_colour_rec(24)->name, "blue");
  EXPECT_EQ(tooldlg_colour_rec(25), nullptr);
  EXPECT_EQ(tooldlg_colour_rec(-1), nullptr);
  outil_couleur_poser(0, 2);
  outil_couleur_poser(25, 3);
  EXPECT_STREQ(tooldlg_colour_rec(0)->name, "white");
  outil_couleur_tab[1] = 9999;  // an entry naming no ramp
  EXPECT_EQ(tooldlg_colour_rec(1), nullptr);
  outil_couleur_vider();
}

}  // namespace
