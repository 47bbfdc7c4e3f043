/*
 * Holds the display settings with their start values and can put the same values back, so the
 * defaults appear twice here and both sets must agree.
 */
#include "base/startdef_settings.h"

#include <cstring>

int startdef_text_width = 0;
int startdef_text_height = 100;
int startdef_ncolor = 25;
char startdef_font_normal[STARTDEF_TEXT_SIZE] = "";
char startdef_font_bold[STARTDEF_TEXT_SIZE] = "";
float startdef_axis_length = 10.0f;
int startdef_cadds = 0;
int startdef_geometry[4] = {0, 0, 700, 600};

void startdef_reset() {
  startdef_text_width = 0;
  startdef_text_height = 100;
  startdef_ncolor = 25;
  startdef_font_normal[0] = '\0';
  startdef_font_bold[0] = '\0';
  startdef_axis_length = 10.0f;
  startdef_cadds = 0;
  const int geometry[4] = {0, 0, 700, 600};
  // An array cannot be assigned, hence the copy.
  std::memcpy(startdef_geometry, geometry, sizeof geometry);
}
