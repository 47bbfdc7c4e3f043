// Start and end of the toolkit, and the debug trace channel.
#pragma once

// 1 once the toolkit has been started and not yet shut down.
int tk_is_up();
// Marks the toolkit as started (windows, palette and fonts come with it).
void tk_start();
// Destroys every window of the toolkit and frees its palette, brushes, pens
// and fonts; harmless when the toolkit is not up.
void tk_shutdown();

// Language of the toolkit's common dialogs: 1 French, 2 English (3 to 5 are
// accepted for further languages); other codes are ignored.
void dlg_langue(int code);
int dlg_langue_current();

// Writes the text as one line on the debug trace channel when it is open;
// nothing in the program opens it, so trace texts are normally shown nowhere.
void dbg_print(const char* text);
// Opens the trace channel on a file (tests, diagnosis); null closes it.
void dbg_open(const char* path);
