// Machine menu, jog panel and machine state dialogs: handler of its popup of
// the menu bar and of the jog panel, the initial state and collision test
// dialogs, and the machine definition dialogs (limits, origins, collision
// pairs, axis geometry, folders) that rewrite their own section of the
// machine definition file or the start-up definition file.
//
// Every dialog works on the current machine and its own ETAT (the program
// view is switched off first). The jog panel and the origins window in
// display mode are modeless text windows: ui_close_texts closes them, so a
// machine release never leaves them pointing at a freed machine.
#pragma once

struct ITEM;
struct CN;

// Handler of the Machine popup (the entry's row: the record, the program)
// and of the jog panel and its choice popups.
void machdlg_panel_cb(int window, ITEM* item, int x, int y);

// The jog panel: opened when it is not open and the machine has more than
// one axis element. Save keeps the moved position, Cancel restores the one
// it had when it opened.
void machdlg_jog_panel(CN* m);
// Window of the open jog panel, -1 when closed.
int machdlg_jog_window();
// Writes coordinate item->row of the part coordinates into the value item in
// the axis address's format, then moves the machine there; nothing for an
// axis without an address code.
void machdlg_axis_show(CN* m, const float part[9], ITEM* value);
// Tool offset vector, then every axis value field of the open jog panel from
// the part coordinates of the current axes; redraw.
void machdlg_state_refresh(CN* m);

// The collision test dialog for program channel prog (modal).
void machdlg_colltest(int prog);
// The initial state dialog on the machine's own state (modal).
void machdlg_initial_state(CN* m);
void machdlg_initial_state_cb(int window, ITEM* item, int x, int y);

// Machine definition dialogs (modal, but the origins window without edit).
void machdlg_limits(CN* m);
void machdlg_limits_cb(int window, ITEM* item, int x, int y);
void machdlg_origins(CN* m, int edit);
void machdlg_origins_fill(int window, int edit);
void machdlg_origins_read(int window, CN* m);
void machdlg_origins_cb(int window, ITEM* item, int x, int y);
// Window of the open origins window, -1 when closed.
int machdlg_origins_window();
void machdlg_collisions(CN* m);
void machdlg_collisions_cb(int window, ITEM* item, int x, int y);
void machdlg_collisions_read(int window, CN* m);
void machdlg_geometry(CN* m);
void machdlg_geometry_cb(int window, ITEM* item, int x, int y);
void machdlg_folders(CN* m);
