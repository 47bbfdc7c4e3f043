// The start-up definition file: window geometry, text panes, light, shades
// and colours of the display, tool colours, fonts, axis length, two
// tolerances, the IGES option, the root directory and one block per
// environment record. Display keywords are read in French or English and
// written in the current language.
#pragma once

#include "base/startdef_settings.h"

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

