// The program list: positioning on the recorded program by its keys and
// clicks, EDIT mode with saving and processing again, loading of chosen
// part-program files, and the file chooser of dialogs' file-name fields.
#pragma once

struct ITEM;

// The main window's list pane shows the program list: it takes the list's
// callbacks and follows the list's text and line from now on.
void ui_proglist_install(int list);
// The pane back in positioning mode (EDIT flags off, read-only list moved by
// the arrow keys, the positioning callbacks).
void ui_proglist_positioning(int list);

// Event and key callbacks of the list in positioning mode (the key callback
// also serves the graphic area and the Position menu).
void ui_list_click(int window, ITEM* item, int x, int y);
void ui_list_key(int window, int key, int is_char);
// 0 query (refuses with a message and a beep in EDIT mode: 1), 1 enter,
// -1 leave keeping the text, -2 leave discarding the edits.
int ui_edit_mode(int request);
// File menu Save (0) and Save new (1).
void ui_edit_save(int new_name);
void ui_reprocess(int program, int option);
void ui_return_to_line(int program, int line);
void ui_search_cb(int window, int line);
// kind 1 CL file, 2 APT source, 4 NC tape; names NUL-separated, ended by an
// empty name; each file becomes a program channel of its own.
void ui_load_file(int kind, const char* directory, const char* names);
// 1 when a file was chosen (name and the item's text set), 0 cancelled.
int ui_pick_file_field(int window, ITEM* item, const char* directory, char* name, int name_size,
                       const char* filter, const char* title);
