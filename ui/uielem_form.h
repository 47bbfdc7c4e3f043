// What the element dialogs share: a form made, laid out and shown at the
// popup position, its modal run, and its fields read as numbers.
#pragma once

struct ITEM;

// A form of the dialogs (not the main window), empty.
int uielem_form_new();
// A form of the dialogs that stay open beside the graphic area (position,
// hide/see), kept above the main window; empty.
int uielem_form_new_beside();
// One column laid out, the event callback set, titled and shown at the
// popup position.
void uielem_form_show(int form, const char* title, void (*callback)(int, ITEM*, int, int));
// Runs the form until it is closed; the index of the bottom-row button that
// closed it, -1 when none did (the frame's close). The form stays (the
// caller reads it and destroys it).
int uielem_form_run(int form);
// The item's text as the user left it (the control's, when it has one).
const char* uielem_field_text(ITEM* item);
// The field read as a number; 0 and the value unchanged when it holds none.
int uielem_field_float(ITEM* item, float* value);
// The field written with the format (one float conversion).
void uielem_field_set(ITEM* item, const char* format, float value);
// Redraw of the scene of the current machine.
void uielem_redraw();
// A popup holder for the items of a command's popup, a child of window.
int uielem_popup_new(int window);
// Shows the holder's visible items: as the sub-menu of item when that is a
// sub-menu entry, else as a popup at the popup position. The chosen entry
// reaches the holder's callback.
void uielem_popup_open(int window, ITEM* item, int holder, void (*callback)(int, ITEM*, int, int));
// Destroys the popup holder with the popup holders it hangs from.
void uielem_popup_close(int window);
