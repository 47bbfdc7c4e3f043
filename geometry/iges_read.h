// The IGES model reader: the file's sections (start, global, directory,
// parameter, terminate), its directory entries and parameter tokens, and the
// translation of its entities into an element's entity list.
//
// The reader's state is process-wide: one file at a time. Records are kept
// as 80 columns each (short lines padded with blanks, whatever line ends the
// file uses), so every column access stays inside the text.
#pragma once
#include <cstddef>
#include <cstdint>

struct ELEMENT;

// One directory entry as read; seq is the sequence number of its first record.
struct IGES_DE {
  int32_t type;
  int32_t level;        // 0..256, 256 for a blanked entity; negative kept
  int32_t line_count;   // parameter lines
  int32_t param;        // sequence number of the first P record
  int32_t matrix;       // D sequence number of a type-124 entry, 0 none
  int32_t subordinate;  // subordinate entity switch
  int32_t form;
  int32_t seq;
};

struct IGES_DELIMS {
  char param;          // ',' for each new file
  char record;         // ';'
  int32_t record_length;  // of the first record: 80, 81 (LF) or 82 (CR LF)
};

// Caps on what a file may ask for (a larger count is a broken file).
enum : int32_t {
  IGES_NEST_MAX = 64,          // entries read one inside another
  IGES_PARAM_LINES_MAX = 200000,
};

struct IGES_STATE {
  char* text;           // the records, 80 columns and a zero each
  size_t record_count;
  int32_t* d_index;     // D sequence number - 1 -> record, -1 absent
  size_t d_count;
  int32_t* p_index;
  size_t p_count;
  char* params;         // the parameters of one entity, zero-terminated
  size_t params_cap;    // bytes
  size_t params_len;
  char* cursor;
  int32_t trace;        // traces the types read (never set by the program)
  int32_t depth;        // nesting of the entity readers
  int32_t path[IGES_NEST_MAX];  // D sequence numbers being read, outermost first
  double tolerance;     // the element's facet tolerance
  int32_t instances;    // subfigure instances met so far
};

extern IGES_STATE iges_state;
extern IGES_DELIMS iges_delims;

// 0 done; 1 the file cannot be opened; 2 no memory for its text; 3 column 73
// of the first record is not 'S'; 4 the Global section; 5 the Directory
// index; 6 the Parameter index. The element is emptied first in every case.
int iges_read_file(const char* path, ELEMENT* e);
// The same over a text in memory (name: the element's file name).
int iges_read_text(const char* data, size_t size, const char* name, ELEMENT* e);

void iges_init();
void iges_free();
// Splits the text into records; 0 done, 3 not an IGES start, 2 no memory.
int iges_split_records(const char* data, size_t size);
int iges_read_global();
// The index of the records of one section; null when it cannot be made.
int32_t* iges_index_section(char letter, size_t* count);
// The 80 columns of D record seq; null when there is none.
const char* iges_de_text(int32_t seq);
// 1 when seq names the first record of a directory entry of the file.
int iges_de_valid(int32_t seq);
void iges_parse_de(const char* record, int32_t seq, IGES_DE* out);
// 1 when the entry at seq was parsed into out.
int iges_de_at(int32_t seq, IGES_DE* out);
// Loads the parameters of an entry; 1 done, 0 when its pointer or line count
// does not fit the file (traced).
int iges_load_params(int32_t expected_type, int32_t pointer, int32_t line_count);
int iges_load_params_de(const IGES_DE* de);
// kind 1 integer, 2 real, 3 string (a new zero-terminated copy, freed by the
// caller; null when the parameter is no string). Null for kinds 1 and 2.
char* iges_next_param(int kind, int32_t* ivalue, double* dvalue);
int32_t iges_next_int();
double iges_next_real();
// Number of parameters left at the cursor at most (each takes a byte).
size_t iges_params_left();
void iges_trace(const char* text);
// A trace from the table of our messages with one number.
void iges_trace_own(const char* key, long value);

// Translation: every independent entry into the element.
void iges_build_all(ELEMENT* e);
void iges_build_entity(ELEMENT* e, const IGES_DE* de, int32_t layer, int32_t matrix, int32_t id);
// The body of one entry and its kind (0 and null: no entity).
void* iges_read_entity(const IGES_DE* de, int* kind);
void* iges_read_entity_at(int32_t seq, int* kind);
// 1 when the matrix at ptr was read into m (R11 R12 R13 T1 ... T3).
int iges_read_matrix(int32_t ptr, double m[12]);
void iges_xform_point(const double m[12], double p[3]);
void iges_xform_vector(const double m[12], double v[3]);
void iges_apply_matrix(int32_t ptr, int kind, void* body);
double iges_seam_unwrap(const double range[2], double previous, double value);
