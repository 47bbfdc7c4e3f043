// Colours of the text lists: the colour classes 1 to 4 of a stored text
// line (colour bytes 3 to 6) are tk_color_text, tk_color_text2, gr_red and
// tk_color_text4. Ramp indexes; black (ramp 1) at start.
#pragma once

extern int tk_color_back;   // background of text lists
extern int tk_color_caret;  // the text caret
extern int tk_color_text;
extern int tk_color_text2;
extern int tk_color_text4;

// The toolkit colour of a text-list class (1 to 4; anything else is class 1).
int tk_text_class_colour(int classe);
// The three colours back to their start colour, black.
void tk_text_colours_init();
