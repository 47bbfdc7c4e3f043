// Option of the IGES reader set from the start-up definition file.
#pragma once

// 1: subordinate entities are skipped when the directory is walked; 0: they
// are built. Starts at 1.
extern int iges_depend;
void iges_set_depend(int flag);
