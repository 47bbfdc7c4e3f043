// What a run tells the one who started it: the counts behind korvel-batch's
// exit code, and the console lines naming the files a run wrote. The
// windowed program leaves `batch` at 0: nothing is printed and the codes
// are not read.
#pragma once

// Exit codes of korvel-batch; when several apply: interrupt, setup,
// findings, errors.
enum : int {
  RUN_EXIT_CLEAN = 0,
  RUN_EXIT_ERRORS = 1,      // an error message was given while processing
  RUN_EXIT_SETUP = 2,       // bad command line, configuration or environment
  RUN_EXIT_FINDINGS = 3,    // collisions or machining alerts, errors or not
  RUN_EXIT_INTERRUPT = 130  // Ctrl-C
};

struct RUN_REPORT {
  int batch = 0;          // 1 in korvel-batch: console lines with places and files
  long errors = 0;        // msg_error calls
  int setup = 0;          // command line, configuration or environment refused
  long findings = 0;      // collisions and machining alerts found
  int interrupted = 0;    // the user's interrupt ended a processing
  int starting = 0;       // 1 until the configuration begins: a fatal exit is a setup fault
};

extern RUN_REPORT run_report;

// The exit code the counts give.
int run_report_exit_code();
// The exit code a fatal error gives: 2 while a batch run is starting, else 1.
int run_report_fatal_code();
// In a batch run, one console line "<label> : <native absolute path>" for a
// file the run wrote; the label is a msg_own key. Nothing otherwise.
void run_report_file(const char* label_key, const char* path);
