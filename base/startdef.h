// The start-up definition file: window geometry, text panes, light, shades
// and colours of the display, tool colours, fonts, axis length, two
// tolerances, the IGES option, the root directory and one block per
// environment record. Display keywords are read in French or English and
// written in the current language.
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

// Reads the file at path; geometry receives x, y, w, h of the main window
// (0, 0, 700, 600 unless the screen keyword sets them). Creates the
// environment records (at least one, "Default"). A file that cannot be
// opened: error box with the path, exit code 1. Lines are read whole.
void startdef_read(const char* path, int geometry[4]);

// Rewrites main_def_file from the current settings and records, after the
// write confirmation, through a temporary file. Returns 0 when written, 1
// when the user refused, -1 when the file could not be written (message box
// shown, nothing changed on disk, the program goes on).
int startdef_write();

// Settings back to their values before any file was read (tests).
void startdef_reset();
