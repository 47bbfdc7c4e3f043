/*
 * Keeps the text-list colours in globals and looks them up at each call, so a changed global shows
 * at the next lookup.
 */
#include "base/tk_text_colours.h"

#include "base/gr_color.h"

// Ramp 1 is black from the start of the palette.
int tk_color_back = 2;
int tk_color_caret = 1;
int tk_color_text = 1;
int tk_color_text2 = 1;
int tk_color_text4 = 1;

int tk_text_class_colour(int classe) {
  switch (classe) {
    case 2: return tk_color_text2;
    // Class 3 has no global here, so tk_text_colours_init leaves it alone.
    case 3: return gr_red;
    case 4: return tk_color_text4;
    default: return tk_color_text;
  }
}

void tk_text_colours_init() {
  int black = gr_color_alloc("black", 1);
  tk_color_text = tk_color_text2 = tk_color_text4 = tk_color_caret = black;
  tk_color_back = gr_color_alloc("white", 1);
}
