// The APT line reader: one statement per call, for APT sources and macro files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr int TRAIT_STATEMENT_SIZE = 1024;   // statement and comment buffers
constexpr int TRAIT_LABEL_SIZE = 256;

// CL types whose rules change the reader.
constexpr int TRAIT_CLTYPE_CATIA = 2;
constexpr int TRAIT_CLTYPE_DEFAULT = 3;
constexpr int TRAIT_CLTYPE_PTC = 4;
constexpr int TRAIT_CLTYPE_UG = 8;

// Reads one statement, with the rules of the CL type of the selected
// environment record (clfile_type). statement and comment hold 1024 bytes, label 256.
// Returns 0 when a statement was read, 1 at the end of the file.
int trait_lire_instruction(FILE* f, char* statement, char* label, char* comment,
                           long* position, int32_t* new_line, int32_t* line_counter);
// The same, and *length the strlen of the statement read (0 at the end of
// the file).
int trait_lire_instruction(FILE* f, char* statement, char* label, char* comment,
                           long* position, int32_t* new_line, int32_t* line_counter,
                           std::size_t* length);
// The same, and *slash the index of the statement's first "/" when the line
// was read in one pass with only characters the reader has no rule for
// before that "/" (no blank, "=", "#", "$", comma, parenthesis...), else -1.
int trait_lire_instruction(FILE* f, char* statement, char* label, char* comment,
                           long* position, int32_t* new_line, int32_t* line_counter,
                           std::size_t* length, int* slash);

// What the reader keeps from statement to statement that tells whether the
// next line may be read in place: a line of last_file, not at its start, and
// no rest of a line split at a comma (resume_file another stream), whose
// characters have no rule for the reader (letters, digits, "_", ".", "+",
// "-", one "/" and commas after it) and end with "\n" or "\r\n", within
// TRAIT_STATEMENT_SIZE - 1 characters and the column limit (colonne, 0 none),
// reads as the statement of its own characters, with the position and
// counts trait_lire_instruction gives a line read whole.
struct TRAIT_LECTURE {
  FILE* last_file = nullptr;     // the stream last positioned
  FILE* resume_file = nullptr;   // the stream of a line split at a comma
  int32_t colonne = 0;           // trait_colonne_apt
};
inline TRAIT_LECTURE trait_lecture;

// Whether the line of f at start may be read in place, as TRAIT_LECTURE
// tells (its characters still to be judged).
inline bool trait_lecture_in_place(const FILE* f, long start) {
  return f == trait_lecture.last_file && start != 0 && f != trait_lecture.resume_file;
}
// The counts of a line read whole from start, as trait_lire_instruction
// keeps them.
inline void trait_lecture_counted(long start, long* position, int32_t* new_line, int32_t* line_counter) {
  if (*new_line) *position = start;
  (*line_counter)++;
  *new_line = 1;
}

// Column at which the first line of a statement is cut; 0 = none.
int32_t trait_colonne_apt();
void trait_set_colonne_apt(int32_t column);
