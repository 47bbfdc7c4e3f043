// What the Display menu's handler shares with the tool bar and the display
// dialogs it opens.
#pragma once

// Display mode (-2 never drawn, -1 as the view, 0..3 fixed) of the solid of
// element slot index, or of the current machine's axis element index.
void ui_display_mode_set(int index, int mode, bool axis);
// Destroys the popup holder (and the popup it hangs from); nothing for a
// window that is not a popup.
void ui_display_popup_close(int window);
// The next window opens under that button of the display tool bar.
void ui_toolbar_origin(int id);
// Reset (330) and Cancel (331) of the distance window.
void ui_distance_item(int window, int id);
// The display dialogs' modal run: a column 200 to 700 wide under the popup
// position, the Display handler as its event callback, title and status
// line from group 7.
void ui_display_modal(int form, int title, int status);
