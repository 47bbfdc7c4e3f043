// The panes of the main window's client area: where the menu bar, graphic
// area, status bar, program list, status panel and tool bar go for a client
// size, with the text column's sizes kept to what fits.
#pragma once

struct UI_RECT {
  int x, y, w, h;
};

// Lays the panes out for a client area of width x height with the text
// column of startdef_text_width x startdef_text_height and the tool bar when
// shown. A graphic area narrower than 5 narrows the text column, a program
// list lower than 5 lowers the status panel; those sizes are stored back.
// Returns 0 and changes nothing (rectangles nor settings) when the area is
// too small for every pane to keep 5 pixels (a minimised window), else 1.
int ui_layout(int width, int height, int toolbar_shown, UI_RECT* menubar, UI_RECT* graphic,
              UI_RECT* status, UI_RECT* list, UI_RECT* panel, UI_RECT* toolbar);
// Height of the status bar: the normal font's "Aj" plus 6.
int ui_status_bar_height();
