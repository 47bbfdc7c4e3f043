// Colour settings of the display and the user interface (colour ramp
// indexes), set by the start-up definition file, and the text colours.
#pragma once

struct UI_COLOURS {
  int background;
  int axis;
  int rapid;
  int feed1;
  int feed2;
  int feed3;
  int workpiece;
  int rough;      // stock
  int selection;
  int tool;       // colour of tool and holder solids; follows the axis colour
};
// Every entry 0 (colour record 0) until set.
extern UI_COLOURS ui_colours;

// The four text colours "#00a000", "magenta", "blue" and "red", one shade
// each; -1 until ui_text_colours_init has run.
extern int ui_text_colour[4];
// The syntax colours of source texts, by colour: comments and control or text
// words green, letters and other words blue, text outside statements
// magenta, undecoded characters red.
extern int& ui_syntax_comment;
extern int& ui_syntax_word;
extern int& ui_syntax_outside;
extern int& ui_syntax_error;

// Allocates the four text colours (start of the user interface).
void ui_text_colours_init();
// Colour settings back to 0 (tests).
void ui_colours_reset();
