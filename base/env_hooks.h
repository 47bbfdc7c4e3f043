// What the window's dialogs need of the start-up floor: selecting an
// environment record again (which rebuilds its machine), writing the
// start-up definition file, and closing the text windows when the listings'
// machine goes. The start-up floor and the window register their own; with
// nothing registered a selection and a write are refused.
#pragma once

// simul_select through its hook: 1 selected, 0 refused or no hook.
int env_simul_select(int index);
void env_hook_simul_select(int (*select)(int index));
// startdef_write through its hook: 0 written, 1 refused by the user, -1 not
// written (also without a hook).
int env_startdef_write();
void env_hook_startdef_write(int (*write)());

// Windows that ui_close_texts closes register their closer here (at most
// eight; a closer registered twice is kept once).
void env_hook_close_texts(void (*close)());
// Runs every registered closer.
void env_close_texts();
