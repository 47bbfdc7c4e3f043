// Start and end of the toolkit, and the program's command line.
#pragma once
#include <vector>

#include "toolkit/dbg_channel.h"
#include "toolkit/dlg_texts.h"

// Starts the toolkit (the platform on its headless backend when nothing
// started it before), palette and start colours, text colours, the four
// fonts, cursors, popup origin, drag state, mouse buttons and the square-root
// table; registers the shutdown on every exit. Run again, it starts afresh.
// On a platform started before it, tk_message and file_confirm_write become
// the toolkit's boxes (toolkit/tk_box.h).
void win_init();
void tk_start();
// The display's table of square roots of [0, 1]: entry i = sqrt(i / 399).
enum { GR_SQRT_TAB_SIZE = 400 };
extern float gr_sqrt_tab[GR_SQRT_TAB_SIZE];

// 1 once win_init has run, until the shutdown.
int win_is_ready();
int tk_is_up();
// Destroys every window slot and empties the table (pens, brushes and fonts
// are plain values of the platform; the palette starts afresh at the next
// start); harmless when the toolkit is not up. The main window destroyed
// here does not end the program: the exit under way keeps its code.
void win_cleanup();
void tk_shutdown();
// The main window is gone: the program is to end with code 0. The end comes
// from tk_quit_if_requested, which the event step and win_destroy run once
// the platform has finished with the window.
void tk_quit_request();
void tk_quit_if_requested();

// Splits a command line (the arguments only) in place into words: blanks
// separate them; a word opened by a double or a single quote runs to the next
// quote of either kind. argv[0] is null, the words follow, then a null; the
// answer is argc (1 for an empty line).
int win_cmdline_split(char* line, std::vector<char*>* argv);
