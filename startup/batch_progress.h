// korvel-batch's progress on a terminal: one text line on standard error,
// redrawn in place while a long operation runs and erased when it ends. It
// stands for the progress window of the windowed program; Ctrl-C stands for
// its Stop. On a pipe or a file nothing is ever written.
#pragma once

#include <string>

// The bar's line for a title and a position (0 to 100) in a terminal of
// `columns` columns, at most columns - 1 characters so that it never wraps:
// "apt/demo.apt [#########...........]  45%". A title too long loses its
// start ("..." stands for it); a terminal too narrow for a bar of 10 gets
// the percentage alone.
std::string batch_progress_line(const char* title, int value, int columns);

// Shows the long operations' progress on fd when fd is a terminal, while the
// run is in its foreground: the processing progress, the replay, machining
// and comparison loops; the status and error lines erase the bar before
// they are written. Returns 1 when installed, 0 (nothing registered) when
// fd is no terminal.
int batch_progress_install(int fd);
// Erases the bar when one is shown.
void batch_progress_clear();
