// Choosing files: the file selector (a modal window with a Dir field, a
// Mask field and a directory listing in a text list, in which several files
// and whole directory trees are marked), the one-file chooser built on it,
// and the directory and tree listings.
//
// Paths keep "/" and their case; a "\" a program path holds is turned into
// "/" where the file system is reached. A chosen file is made relative to
// the current directory by an exact prefix test (no case folding).
//
// A listing line is the entry's name ("/" after a directory) padded to 20,
// its size and date; the line's tag keeps the entry's real name, so a name
// with blanks or longer than the column comes back exactly. A marked line
// has colour class 3 (red), an unmarked one class 1.
#pragma once
#include <cstddef>
#include <string>

struct ITEM;

enum { FILE_SEL_STEP = 2000, FILE_LINE_MAX = 100 };

// The names file_select answers, each followed by a NUL, the list ended by
// an empty name; it lives from one selection to the next.
extern char* file_sel_buf;
extern int file_sel_size;
// The open selector's text list (0 when none).
extern int file_sel_list;

// The one-file chooser: path (room for size bytes) gives the first
// directory and name and receives the choice, relative to the current
// directory when it lies inside it. 0 chosen, -1 cancelled (path
// unchanged). x and y are not used.
int file_open_dialog(int window, char* path, size_t size, int x, int y, const char* title, const char* filter);
// file_open_dialog owned by the first open form.
int file_prompt(char* path, size_t size, int x, int y, const char* title, const char* filter);
// 1 when the last selector or one-file chooser was closed by its OK button
// with no name typed nor marked: a chooser then answers -1 as if cancelled.
int file_select_ok_empty();
// The modal selector: the names chosen (file_sel_buf) or null when
// cancelled. dir (room dir_size) and mask (room mask_size; may be null)
// receive the fields' values when OK is pressed.
const char* file_select(char* dir, size_t dir_size, int lines, int columns, const char* title, char* mask,
                        size_t mask_size);
// Fills the list's text with the listing of a directory; 1 when the list
// has no text or the directory cannot be read.
int file_list_dir(int list, const char* dir, const char* mask);
// Appends to file_sel_buf from offset on the names (relative to base) of
// every file below base + sub that matches the mask; the new offset. A
// directory met again below itself (a symbolic-link loop) is not entered.
int file_list_tree(const char* base, const char* mask, const char* sub, int offset);
int file_mask_match(const char* name, const char* mask);
int file_is_dir(const char* path);
// The entry name of a listing line's text: its first 20 characters without
// the trailing blanks when the 21st is a blank, else its first word.
void file_select_name(const char* line, char* out, size_t size);
// The real name of line (0-based) of a listing list ("/" after a
// directory); the line's text (file_select_name) for a line without one.
std::string file_list_name(int list, int line);
int file_select_reserve(int size);
void file_select_fit(int window, int w, int h, int* x, int* y, int* lw, int* lh);
void file_select_resize_cb(int window, int w, int h);
void file_select_cb(int window, ITEM* item, int x, int y);
// As file_select_cb, but a click on a file writes it into the Dir field
// instead of marking it.
void file_select_cb2(int window, ITEM* item, int x, int y);
// The chosen full name made relative to the directory cwd when it lies
// inside it (exact prefix cwd + "/"), else unchanged.
std::string file_relative_to(const std::string& cwd, const std::string& chosen);
// The names of the listing of that list are forgotten (its window goes).
void file_list_forget(int list);
