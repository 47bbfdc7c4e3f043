// The machine-state lines of the configuration file: the environment record
// of the current machine, its axis values, element displays and steps, modal
// state, loaded tools, tables, head and table display, collision switches
// and work offsets, all of the machine's own state.
#pragma once
#include <cstdio>

// Writes the lines for the current machine (nothing without one).
void mach_session_write(FILE* f);
// 1 when the line is one of the machine-state lines (taken, whether or not
// it changed anything), 0 otherwise; MACHINAME= is not taken here.
int mach_session_read(const char* line);
