// What the text-list files share among themselves.
#pragma once

struct TFILE;
struct WINDOW;

// Width of the first n characters of s in the lists' font (slot 0).
int tk_list_text_width(const char* s, int n);
// The record of a used text list, null otherwise.
WINDOW* tk_list_win(int window);
// Visible characters of a line, 0 for a line that does not exist.
int tk_list_line_length(TFILE* t, int line);
// Brings the shown selection within the text (lines and columns); false
// when the text has no line left for it.
bool tk_list_clamp_sel(TFILE* t);
// The selection drawn inside a drawing of its window in progress.
void tk_list_selection_in(WINDOW* w);
// The signal of refused input.
