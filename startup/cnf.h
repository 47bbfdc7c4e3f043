// The configuration file (.cnf): the working state saved and loaded as one
// line per setting, every subsystem contributing its own lines in a fixed
// order. Loading runs three passes over the file: the machine (MACHINAME=),
// then everything but the views, then the views.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

enum { CNF_PATH_SIZE = 256 };  // a configuration path: 255 characters and a NUL

// buf (CNF_PATH_SIZE bytes) = the CONFIG field of the selected environment
// record, as stored, followed by a backslash; empty without any record.
// Returns 0 (buf empty) when the result would not fit.
int cnf_path(char* buf);

// Writes the configuration file: ".cnf" is appended when the path holds
// ".cnf" nowhere; after the write confirmation the directories are created
// and the file is written through a temporary file. Returns 0 when written,
// 1 when the user refused, -1 when the file could not be written (message
// 15.1 on the status line, an existing file left as it was).
int cnf_save(const char* path);

// Loads a configuration file (".cnf" appended as above). Returns 0 when it
// was loaded, -1 when it could not be opened (nothing changed, nothing
// reported), -2 when a load is already under way (events are dispatched
// between lines, so a callback could ask for a second one): refused.
int cnf_load(const char* path);

// 1 while a load runs (the user interface refuses a second load and the
// selection of another environment meanwhile).
int cnf_load_running();

// The two lines of this frame, written and read on their own (the writers
// give the open file; the readers return 1 when they took the line).
void cnf_write_tolerance(FILE* f);
void cnf_write_usintol(FILE* f);
int cnf_read_tolerance(const char* line);
int cnf_read_usintol(const char* line);

// Lines of the last load that no reader took (their subsystem is not there
// to read them): kept, in file order, so they are not lost; a save does not
// write them back.
const std::vector<std::string>& cnf_unread_lines();
