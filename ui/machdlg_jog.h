// Inside the Machine menu's handler: the jog panel's share of the events.
#pragma once

struct ITEM;

// An event of the jog panel or of its choice popups: 1 when handled.
int machdlg_jog_event(int window, ITEM* item);
// The open jog panel's choice entry id shows that choice (1-based).
void machdlg_jog_show_choice(int id, int choice);
