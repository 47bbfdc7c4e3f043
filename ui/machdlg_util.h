// What the machine dialogs share: the machine they work on, numbers read
// from and written into their fields, and the opening at the popup position.
#pragma once
#include <string>

struct CN;
struct ETAT;
struct ITEM;

// The current machine with its program view switched off, so that its own
// ETAT is the state in force; null without a machine.
CN* machdlg_machine();
// The machine's own state (null for null).
ETAT* machdlg_etat(CN* m);
// Text of value in the number format of axis k's address code; 0 (out
// empty) when the axis drives no element or has no address code.
int machdlg_axis_text(CN* m, int axis, float value, std::string& out);
// The address letters of axis k, padded as the address label is; 0 when
// the axis drives no element or has no code.
int machdlg_axis_name(CN* m, int axis, std::string& out);
// A field's text read as a number ("%f"): 1 with the value, 0 (value
// untouched) when the text holds no number.
int machdlg_read_float(const ITEM* item, float* value);
int machdlg_read_int(const ITEM* item, int* value);
// The whole text of a field: its control's when it has one (the toolkit
// copies at most the field's width into the value, and a name or a path is
// often longer), else its value.
std::string machdlg_field_text(const ITEM* item);
// Sets the text of a field with printf format fmt and one number.
void machdlg_show_float(ITEM* item, const char* fmt, float value);
// Sizes and shows a laid-out form at the popup position with its title.
void machdlg_open_at_popup(int form, const char* title);
// The item of a window with that index, null when out of range.
ITEM* machdlg_item(int window, int index);
// Index of an item in its window, -1 when it is not one of its items.
int machdlg_item_index(int window, const ITEM* item);
// The choice popup of a choice entry (ids id, events to callback), and at
// once the choice the entry shows taken from it: the entry's list is where
// the user picks, so its event carries the choice already made.
void machdlg_choice_popup(int window, ITEM* item, int id, void (*callback)(int, ITEM*, int, int));
// A button back to its released look.
void machdlg_release(ITEM* item);
