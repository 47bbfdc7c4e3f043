// Tool menu and the tool definition window: the machine's tool library
// edited in a modal window (the fields of one tool by its type, the listing
// of the library, the tool's profile and the library file), a channel's
// library shown read-only, and the default compensation modes.
#pragma once

struct ITEM;
struct OUTILIB;
struct UI_RECT;

void tooldlg_cb(int window, ITEM* item, int x, int y);

// Opens the window (modal: returns once END closed it): read_only 0 the
// current machine's library, else the library of the channel program
// (nothing opens when it has none).
void tooldlg_open(int width, int height, int program, int read_only);
void tooldlg_fill(OUTILIB* lib);
void tooldlg_read(OUTILIB* lib);
void tooldlg_set_type(OUTILIB* lib, int type);
void tooldlg_resize(int window, int w, int h);
// Panes of a form of w x h: fields, list, buttons, drawing.
void tooldlg_layout(int window, int w, int h, UI_RECT* fields, UI_RECT* list, UI_RECT* buttons, UI_RECT* drawing);
void tooldlg_draw_profile(int window);
// The 1-based line of the list pane whose text reads that number from its
// seventh character; 0 when none.
int tooldlg_list_line(int number);

// The window and its panes (-1 while closed).
struct TOOLDLG_PANES {
  int form = -1, fields = -1, list = -1, buttons = -1, drawing = -1;
};
extern TOOLDLG_PANES tooldlg_panes;
