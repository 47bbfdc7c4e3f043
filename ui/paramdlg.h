// The parameters dialog of Config / Parameter: the steps of the machine
// simulation, the three tolerances and the machining tolerance and
// distance, each shown "%7.3f". Changes of a tolerance under 0.0001 are
// not changes; a step or tolerance of 0 or less is refused.
#pragma once

struct ITEM;

// Opens the modal dialog; on OK the values are stored, and in every case the
// controller tolerance goes to the INTOL of the machine's and its programs'
// states.
void machdlg_params();
// Event callback of number fields: the default handling, then an edit
// field's number shown again "%7.3f" (a text that is no number is left).
void machdlg_numfield_cb(int window, ITEM* item, int x, int y);
