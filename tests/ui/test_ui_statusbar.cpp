// The status panel's colouring of a STATUS line: letters in the text
// colour, '=' green, every other character blue, in runs of one class.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/ui_statusbar.h"

namespace {

std::vector<std::string> runs(const std::string& line) {
  std::vector<std::string> out;
  for (size_t i = 0; i < line.size();) {
    size_t j = i;
    while (j < line.size() && ui_panel_class(line[j]) == ui_panel_class(line[i])) j++;
    out.push_back(line.substr(i, j - i));
    i = j;
  }
  return out;
}

TEST(UiPanelLine, ALineIsDrawnInRunsOfLettersEqualSignsAndTheRest) {
  EXPECT_EQ(runs("X=12.5 Y=0"), (std::vector<std::string>{"X", "=", "12.5 ", "Y", "=", "0"}));
  EXPECT_EQ(ui_panel_class('a'), 0);
  EXPECT_EQ(ui_panel_class('Z'), 0);
  EXPECT_EQ(ui_panel_class('='), 1);
  for (char c : std::string("09 .-_:\t"))
    EXPECT_EQ(ui_panel_class(c), 2) << c;
}

}  // namespace
