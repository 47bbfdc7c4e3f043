// The program list and the position of the machine on a recorded program.
// The list shows the source of one link; moving it moves the machine state.
#pragma once

struct TFILE;
struct TRAJET;
struct TLIEN;

// Puts the program list on the source line of that link at that level (the
// source text is loaded in any case); program < 0 empties the list.
void ui_show_block(int channel, int level, int link);
// Restores the channel's state at the link and repaints the status panel.
void ui_set_position(int channel, int link);
// Moves list, position and scene to a link; with_state non-zero first
// replays the machine simulation up to it.
void ui_goto(int channel, int level, int link, int with_state);
// 1 when the program list now shows and selects the line of that link; 0
// when there is no program list, no store or no link.
int ui_list_select_block(TRAJET* t, const TLIEN& link, int* current_file);

// Where the list was last put (channel, level, link; -1 before any).
struct UI_LIST_POS {
  int channel;
  int level;
  int link;
};
UI_LIST_POS ui_list_position();
// The source text the list holds (null when none) and its current line.
TFILE* ui_list_file();
int ui_list_line();
void ui_list_reset();

// Closes the text windows of the listings and forgets the program list's
// current file.
void ui_close_texts();
