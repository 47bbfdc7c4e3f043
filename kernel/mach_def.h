// Reading a machine's definition files: the machine definition file, then
// the controller definition file.
#pragma once

struct CN;

// Reads the machine definition file (optional), then the controller
// definition file (required), into the machine being built.
void mach_read_def(CN* m);
