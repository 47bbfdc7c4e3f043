// Display options behind one get/set, the Display menu and tool bar
// handler, and the display dialogs (tool paths shown, element and axis
// display modes, distance measuring).
#pragma once

struct ITEM;
struct CN;

// value -1 reads, 0 or more sets; the option's value is returned.
int ui_option(int id, int value);
void ui_display_menu(int window, ITEM* item, int x, int y);
// Mode 1 paths shown, 2 programs to clear, 3 programs to process again;
// 1 when nothing opened or cancelled, else 0 (selection and answer set).
int ui_path_list_dialog(int mode, int selection[50], int* answer);
void ui_element_display_dialog();
void ui_axis_display_dialog(CN* machine);
void ui_distance_tool();
// The pick callback of the distance window (a picked scene point).
void ui_distance_pick_cb(int kind, int a, int b, const float* point);
// The open distance window, -1 when none.
int ui_distance_window();
