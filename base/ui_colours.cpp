/*
 * Stores the colour settings and the four text colours, each with its own way back to a known
 * state.
 */
#include "base/ui_colours.h"

#include "base/gr_color.h"

UI_COLOURS ui_colours = {};
int ui_text_colour[4] = {-1, -1, -1, -1};
// The names are references into the array, so refilling it updates them too.
int& ui_syntax_comment = ui_text_colour[0];
int& ui_syntax_outside = ui_text_colour[1];
int& ui_syntax_word = ui_text_colour[2];
int& ui_syntax_error = ui_text_colour[3];

void ui_text_colours_init() {
  ui_text_colour[0] = gr_color_alloc("#00a000", 1);
  ui_text_colour[1] = gr_color_alloc("magenta", 1);
  ui_text_colour[2] = gr_color_alloc("blue", 1);
  ui_text_colour[3] = gr_color_alloc("red", 1);
}

void ui_colours_reset() { ui_colours = UI_COLOURS{}; }
