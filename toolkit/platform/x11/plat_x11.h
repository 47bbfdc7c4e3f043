// What only the X11 backend offers.
#pragma once
#include "toolkit/platform/plat_types.h"

// Makes the X11 backend the one plat_init opens for PlatBackend::X11: a
// program that shows windows calls it before plat_init.
void plat_x11_install();

// The pixels the X server holds for a shown top-level, read back from it
// (tests compare them with the composed frame). False without X11.
bool plat_x11_grab(PlatWin top, PlatSurface* out);
// The Windows virtual-key code of an X key symbol, 0 for none.
int plat_x11_vk(unsigned long keysym);
// Waits until the X server has done every request sent (benchmarks).
void plat_x11_sync();
// The X window that shows a top-level, 0 for none (tests send it events).
unsigned long plat_x11_window(PlatWin top);
// Protocol errors reported since the display was opened (none ends the program).
int plat_x11_errors();
// Whether frames go through shared memory (false on a server without MIT-SHM).
bool plat_x11_shm();
// Whether the server has mapped and shown the top-level (a window manager
// takes its time).
bool plat_x11_shown(PlatWin top);
