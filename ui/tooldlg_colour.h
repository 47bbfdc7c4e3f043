// Colour records of the tool colour table, for dialogs and the writer of the
// start-up definition file.
#pragma once

struct COLORRAMP;

// The colour ramp record of entry i of the tool colour table; null when i is
// not an entry or the entry names no ramp.
COLORRAMP* tooldlg_colour_rec(int i);
