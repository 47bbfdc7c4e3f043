// Outputs of a machining run: the alert log of each element slot and the
// annotated copy of the NC source with the length and chip volume of each cut.
#pragma once
#include <cstdint>
#include <cstdio>

struct TFILE;

struct USILOG {
  char name[256];
  FILE* file;     // open during a run
  int32_t count;  // alerts since the log was started
};

// Path of the logs without their extension ("C:\temp\usinage").
extern char usi_log_base[256];
extern FILE* usi_optim_file;

// The log of slot 0..9, null otherwise.
USILOG* usi_log_get(int slot);
// Starts the slot's log: name "%s.%d", count 0, file truncated with the
// element's line. A name that does not fit, or a file that cannot be
// created, prints "can't open %s\n" and leaves the log closed.
void usi_log_open(int slot);
// Opens the log for appending with the channel's line ("???" without a
// name); with chip-volume output on and a title, creates "<title>-optim".
void usi_log_begin(USILOG* log, const char* channel_name, const char* title);
// Alert line when the log is open; the count grows and the text goes to the
// status line in every case.
void usi_alert(USILOG* log, uint32_t ident, const char* text);
void usi_log_end(USILOG* log);
int usi_optim_enabled();
// Sub-steps of a straight move of displacement d (at most 100000).
int usi_optim_steps(int motion, const float d[3]);
// Writes the lines of the source from line `from` on, stopping before the
// line that holds the offset (or at the end); the line where it stopped.
int usi_optim_copy_source(TFILE* file, uint32_t offset, int from);
// After a run that went to the end: the remaining lines.
void usi_optim_copy_tail(TFILE* file, int from);
