// The file-system boundary. Paths inside the program keep the form the
// program builds (backslashes, any case); every open, stat, mkdir, remove,
// rename and directory listing goes through here, where the path becomes a
// native one and a component not found as written is looked up again
// without regard to case, as on the file system the files were made for.
#pragma once
#include <cstdio>
#include <string>
#include <vector>
#include <sys/stat.h>

// Native form of a program path: '\' becomes '/', and each component that does
// not exist as written is replaced by an entry of its directory that matches it
// ignoring ASCII case (the first in name order). Components after the first one
// that matches nothing are kept as written, so a path to be created stays usable.
// C:\temp and what lies below it (the listings' and alert logs' default
// names) stand for the user's report directory (fs_report_dir).
std::string fs_native_path(const char* path);

FILE* fs_fopen(const char* path, const char* mode);
int fs_stat(const char* path, struct stat* st);      // 0 when found, as stat()
int fs_exists(const char* path);                     // 1 when the path names anything
int fs_is_dir(const char* path);                     // 1 for a directory
int fs_mkdir(const char* path);                      // 0 on success, -1 (errno set) else
int fs_remove(const char* path);                     // 0 on success, as remove()
int fs_rename(const char* from, const char* to);     // 0 on success, as rename()
// Names in a directory (no "." or ".."), sorted; empty when it cannot be read.
std::vector<std::string> fs_list_dir(const char* path);
// fs_list_dir's names into *names, and what the directory was: 1 read, 0 not
// there (nothing can be opened below it), -1 there but not readable.
int fs_list_dir_status(const char* path, std::vector<std::string>* names);
// Whether two names are one for the look-ups here: equal ignoring ASCII case.
bool fs_same_name(const std::string& a, const std::string& b);

// Reads one whole line of any length into line, without its line feed, and
// drops a carriage return that stands before the line feed. A last line with
// no line end is returned too. Returns false at the end of the file only.
bool fs_read_line(FILE* f, std::string& line);

// A file closed when its scope ends, also when a fatal error is unwound
// past it (a test that catches the program's exit must not lose descriptors).
struct FS_FILE {
  FILE* f;
  explicit FS_FILE(FILE* file) : f(file) {}
  ~FS_FILE() {
    if (f) std::fclose(f);
  }
  FS_FILE(const FS_FILE&) = delete;
  FS_FILE& operator=(const FS_FILE&) = delete;
};

// Rewriting a file safely: write to a temporary file beside it, then rename it
// over the target, so a failed write never leaves a half file. A symbolic link
// is followed: the file it points to is replaced and the link stays.
struct FS_REPLACE {
  FILE* f = nullptr;
  std::string target;  // native path of the file to replace
  std::string temp;    // native path of the temporary file
  int mode = -1;       // permissions of the replaced file, -1 when it is new
};
// Opens the temporary file ("w" or "wb" mode); false when it cannot.
bool fs_replace_open(FS_REPLACE* r, const char* path, const char* mode);
// Flushes to the disk, gives the replaced file's permissions, closes and
// renames; false (temporary removed, target untouched) on
// any write, close or rename failure.
bool fs_replace_commit(FS_REPLACE* r);
// Closes and removes the temporary file; the target is untouched.
void fs_replace_abort(FS_REPLACE* r);
// Removes the temporaries that rewrites of path left behind when they did
// not end (a file of ours beside it named as fs_replace_open names them,
// whose process no longer runs); the count removed.
int fs_replace_remove_stale(const char* path);

// The base name of a run's report files (listings, alert logs) as it can be
// used here: a base with a drive letter, or whose directory cannot be
// created, is taken by its last name below C:\temp, the report directory.
std::string fs_usable_base(const char* base);
// The report directory that C:\temp stands for: korvel-UID below $TMPDIR
// (/tmp when unset or empty), of any length. Made with mode 0700 when
// missing; false (said once, a setup fault of the run) when it cannot be
// made, is not a directory or belongs to another user: then every path
// below C:\temp maps to "" and opens nothing.
bool fs_report_dir(std::string* dir);
