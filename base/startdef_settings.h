// Display settings that the start-up definition file sets and the toolkit,
// the display and the user interface read: plain data with their defaults.
#pragma once

enum { STARTDEF_TEXT_SIZE = 256 };
enum { STARTDEF_TOOL_COLOURS = 25 };

extern int startdef_text_width;    // text column beside the graphic area (0)
extern int startdef_text_height;   // lower text pane (100)
extern int startdef_ncolor;        // shades of a shaded colour (25)
extern char startdef_font_normal[STARTDEF_TEXT_SIZE];  // family.weight.size, empty
extern char startdef_font_bold[STARTDEF_TEXT_SIZE];
extern float startdef_axis_length;  // drawn axis trihedra and normals (10.0)
extern int startdef_cadds;          // CADDS entries of the Element menu (0)

// Window geometry last read (x, y, w, h); the writer uses it when there is no
// main window.
extern int startdef_geometry[4];

// Settings back to their values before any file was read (tests).
void startdef_reset();
