// The graphic area as the drawing code sees it: its size, its window and its
// cursor. Without a window system the size is a setting (0 x 0: no graphic
// area).
#pragma once

// Width and height of the graphic area in pixels; 0 when there is none.
int draw_width();
int draw_height();
// Cursor of the graphic area: 0 arrow, 1 wait, 2 arrow, 3 cross, 4 size;
// other kinds change nothing.
void draw_cursor(int kind);
// The cursor kind last set (-1 before any).
int draw_cursor_kind();
// The window system, or a test, gives the area's size (negative sizes are 0).
void draw_set_area(int width, int height);
// The toolkit window of the graphic area (-1: none), which shows the image
// and takes the cursor.
void draw_set_window(int window);
int draw_window();
// Set while a splitter of the main window is dragged: exposes draw nothing.
void draw_set_splitter_drag(int dragging);
int draw_splitter_drag();
