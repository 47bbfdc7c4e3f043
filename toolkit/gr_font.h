// The four font slots of the toolkit. A font is made from a font description of
// face, weight word and size separated by commas or points.
#pragma once

enum { GR_FONT_SLOTS = 4 };
enum { GR_FONT_SPEC_SIZE = 256 };

struct GR_FONT {
  char spec[GR_FONT_SPEC_SIZE];  // the font description it was made from
  char face[GR_FONT_SPEC_SIZE];
  int weight;                    // bold 700, normal 400, thin 100, other 400
  int size;                      // height in logical units
};

// Slots at start: 0 "Courier,medium,12", 1 "Courier,bold,12",
// 2 "Courier,medium,10", 3 "Courier,bold,10".
void gr_font_init();
// Makes the font of spec into slot 0..3 and answers it (null for another
// slot). A font description without a size gets size 12. A font description of
// more than 255 characters is refused (the slot is unchanged, null).
GR_FONT* gr_font_create(const char* spec, int slot);
// The font of a slot, null outside 0..3.
GR_FONT* gr_font(int slot);
