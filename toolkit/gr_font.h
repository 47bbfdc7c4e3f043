// The four font slots of the toolkit. A font is made from a font description of
// face, weight word and size separated by commas or points.
#pragma once
#include "toolkit/platform/plat_types.h"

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
// The platform font of a slot (made when first asked for once the platform
// is up), 0 outside 0..3 or without a platform.
PlatFont gr_font_handle(int slot);

// Size of the text in the font of that slot: 12 x 16 a character when it
// cannot be measured (no platform, slot outside 0..3); x = y = 0.
void gr_text_extent(int slot, const char* text, int* x, int* y, int* w, int* h);
// h: height of "Aj" in slot 0; step 20. Answers 0.
int win_line_height(int* h, int* step);
