// The machine-state variables (ETAT.*, FEDRAT.*, CUTTER.* ...) that alias
// the fields of a state, and the standard G, M and F words that change the
// state in force.
#pragma once

struct VARTABLE;
struct CN;
struct ETAT;

// The end-of-file flag of the READF word; APT.eof and FILE.eof alias it.
extern int post_eof_flag;

// Registers the state variables in their fixed order, bound to that state,
// that machine and those LIMIT1 arrays (maxima, then minima); then the
// table's builtin_count becomes its count.
void post_etat_vars(VARTABLE* t, CN* m, ETAT* e, float lim_max[9], float lim_min[9]);
// Standard G function g (a slot of the G code table) on the state in force.
void post_apply_gcode(int g);
// Standard M function m on the state in force.
void post_apply_mcode(int m);
// F word: the feed of the state in force by its feed mode.
void post_apply_feed(float f);
// Re-points the ORIGIN%d.org and AXE%d.sens variables of every table of the
// machine after its element array or a state's offset array moved.
void post_etat_vars_rebind(CN* m);
// Records the assignment of element 0 of that variable of the table in
// force, for stepping and replay (nothing when the variable does not exist).
void post_record_var(const char* name, float value);
// Block flags back to their modal values.
void post_bloc_reset(ETAT* e);
