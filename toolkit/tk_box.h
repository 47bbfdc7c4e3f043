// The ready-made boxes: message, confirmation, the confirmation before a file
// is written, the progress box and the beep. tk_message and
// file_confirm_write (base/tk_dialog.h) show these boxes once installed and
// the toolkit is up; before it, the message is printed and writing goes on.
#pragma once

struct ITEM;

// Modal box with the text and OK, 304 wide at least, titled "Information".
void tk_box_message(const char* text);
// Modal box with the text, OK and Close, titled "WARNING": 1 when Close was
// pressed.
int tk_confirm(const char* text);
// The question before writing the file: "Replace <path>" or "Create <path>";
// 1 refused (Close), 0 go on (OK or the frame's close). The whole path is
// shown, however long.
int tk_box_confirm_write(const char* path);
// The two boxes made and shown, not run (the caller runs and destroys them).
int tk_box_message_open(const char* text);
int tk_box_confirm_open(const char* text);
// Modeless box with a progress bar and Stop at x, y; its pending events are
// dispatched before it is answered. win_progress_set moves the bar.
int tk_progress_open(int x, int y, const char* title);
// Modeless list window showing the text file at path, lines x columns of
// half "Aj" widths at x, y, owned by owner: a read-only text list with arrow
// keys above a full-width Close (id 9, which destroys it); the callback is
// the event callback of the window and of its list.
int tk_listwin_open(int owner, const char* path, int x, int y, int lines, int columns,
                    void (*callback)(int window, ITEM* item, int x, int y), const char* title);
// Geometry of a list window for a client of w x h: the list at *x, *y of
// *lw x *lh above the full-width button (the window's first item), whose
// control is made or moved. The resize callback refits and moves the list
// (the window's first child).
void tk_listwin_fit(int window, int w, int h, int* x, int* y, int* lw, int* lh);
void tk_listwin_resize_cb(int window, int w, int h);
// Makes tk_message and file_confirm_write show these boxes (win_init on a
// platform started before it).
void tk_box_install();
void tk_beep();
void win_beep();
