// Path classification, fopen modes, line ends, file names and the creation
// of the directories of a file path. Paths keep the program's form
// (backslashes allowed); the file system is reached through base/fs.h.
#pragma once
#include <string>

// 1 when the path is explicit (begins with '.', '/', '\', or "$NAME..." whose
// environment value begins with one of those, or has ':' as second
// character), 0 when it is relative. A "$NAME" path is only classified, never
// expanded. Any length.
int util_path_is_explicit(const char* path);
// fopen mode into out (at least 3 bytes): 1 "rt", -1 "rb", 2 "wt", -2 "wb",
// 3 "at", any other kind "".
void util_fmode(int kind, char* out);
// Every CR and LF becomes NUL: the text ends at its first line end.
void util_strip_eol(char* text);
void util_strip_eol(std::string& text);  // same cut for a string
// Index just after the last '/' or '\', 0 when there is none.
int util_basename_pos(const char* path);
// Creates every directory on the path of a file (not the last component);
// failures (already there, no right) are ignored. Any length.
void util_mkdirs(const char* path);
