// The grammar of a machine: the MAJOR words that begin a statement, the MINOR
// words that may follow them and the RELATIONs that say which minors a major
// accepts and how many numbers each may carry. Codes, not names, drive
// behaviour; names serve only to read text. The built-in codes are in
// kernel/vocab.h.
#pragma once
#include <cstdint>
#include <vector>

struct CN;
struct MACRO;

enum { GRAM_NAME_SIZE = 12 };  // a word holds at most 11 characters

// MAJOR flag bits.
constexpr uint32_t GRAM_F_BUILTIN = 0x1;     // word of the built-in vocabulary
constexpr uint32_t GRAM_F_TEXT = 0x2;        // rest of the statement is the text argument
constexpr uint32_t GRAM_F_MACRO = 0x4;       // a macro file is looked for
constexpr uint32_t GRAM_F_CONTROL = 0x8;     // control word (also while statements are skipped)
constexpr uint32_t GRAM_F_MINORS = 0x10;     // the word has minors
constexpr uint32_t GRAM_F_MOTION = 0x20;     // values go through the pre-transformation
constexpr uint32_t GRAM_F_CODE = 0x40;       // post-processor CODE word
constexpr uint32_t GRAM_F_POST = 0x80;       // created by the post-processor definitions
constexpr uint32_t GRAM_F_OPERATOR = 0x100;  // operator or function of the expression language
constexpr uint32_t GRAM_F_JUMP = 0x200;      // jump word
constexpr uint32_t GRAM_F_MACGEN = 0x400;    // macro file found in the MACGEN directory
constexpr uint32_t GRAM_F_IGNORE = 0x800;    // statements beginning with it are dropped; alone
constexpr uint32_t GRAM_F_MACHINE = 0x1000;  // macro file found in the MACHINE directory
constexpr uint32_t GRAM_F_STREXPR = 0x2000;  // text argument of a macro line is a string expression

// Any destruction or overwrite of a MAJOR moves this counter, so the lookup
// index of a table that was freed, cleared or assigned is never trusted again
// (a new table may come to the same address).
inline unsigned long gram_table_generation = 0;
struct GRAM_GUARD {
  GRAM_GUARD() = default;
  GRAM_GUARD(const GRAM_GUARD&) = default;
  GRAM_GUARD(GRAM_GUARD&&) = default;
  GRAM_GUARD& operator=(const GRAM_GUARD&) { ++gram_table_generation; return *this; }
  GRAM_GUARD& operator=(GRAM_GUARD&&) { ++gram_table_generation; return *this; }
  ~GRAM_GUARD() { ++gram_table_generation; }
};

// One allowed minor of a major. The minor is held by index and by a copy of
// its name, so the RELATION stays valid when the MINOR table moves.
struct RELATION {
  int32_t minor_code = 0;
  int32_t minor_index = -1;            // index of the MINOR in the machine's table
  char minor_name[GRAM_NAME_SIZE] = {};
  int32_t max_values = 0;              // maximum value count
};

struct MAJOR {
  int32_t code = 0;                    // unique within the machine
  char name[GRAM_NAME_SIZE] = {};      // compared case-sensitively
  uint32_t flags = 0;
  MACRO* macro = nullptr;              // compiled macro of the word, null when none
  std::vector<RELATION> relations;     // relation count = relations.size(), in order added
  [[no_unique_address]] GRAM_GUARD guard;
};

struct MINOR {
  int32_t code = 0;
  char name[GRAM_NAME_SIZE] = {};
};

inline int32_t gram_relation_count(const MAJOR* m) { return (int32_t)m->relations.size(); }

// Loading, in this order, when a machine is built. The major and minor files
// are main_root_dir + "major" / "minor"; the relation file is the GRAMMAR
// field of the environment record, explicit or below main_root_dir. A missing
// file shows an error box and ends the program with exit code 1; a malformed
// line is fatal with its file-format message.
void gram_load_major(CN* cn);      // empties the table, built-in words, then the file
void gram_load_minor(CN* cn);      // built-in words, then the file
// Opens the file, adds the built-in relations, reads the file, then sizes the
// stacked and saved ACTIONs (largest relation count, largest value count).
void gram_load_relations(CN* cn, const char* relation_file);

// Building. Same code and name again: the existing entry, unchanged (flags
// not merged); same code, other name: fatal 2.9 / 2.7.
MAJOR* gram_add_major(CN* cn, int32_t code, const char* name, uint32_t flags);
void gram_add_minor(CN* cn, int32_t code, const char* name);
// IGNORE makes the major's flags exactly GRAM_F_IGNORE; STRING adds GRAM_F_TEXT;
// a non-geometry minor already related keeps the larger maximum; a
// geometry-class minor is appended again on every call. Unknown minor code:
// fatal 2.12; unknown major code: fatal 2.11.
void gram_add_relation(CN* cn, int32_t major_code, int32_t minor_code, int32_t max_values);
// 1, 3, 6, 12 for VALUE, VALUE3, VALUE6, VALUE12; 0 for any other minor.
int32_t gram_value_count(int32_t minor_code);
// 1 when code / 1000 is 7 (the geometry minors, STRING and IGNORE).
int gram_minor_is_geometry(int32_t minor_code);
// Largest relation count of any MAJOR, largest maximum value count of any RELATION.
void gram_max_sizes(CN* cn, int32_t* largest_relations, int32_t* largest_values);

// Lookups. Results are those of a linear search in table order (the first
// entry of a name that occurs twice); names compare exactly. An index kept in
// step with the table makes them fast; the tables must change only through
// the operations above (gram_index_forget after any other change).
MAJOR* gram_find_major(CN* cn, const char* name);
MAJOR* gram_find_major_code(CN* cn, int32_t code);
int32_t gram_major_index(CN* cn, const char* name);         // -1 when none
int32_t gram_major_index_code(CN* cn, int32_t code);        // -1 when none
const char* gram_major_name(CN* cn, int32_t index);         // "" outside the table
int32_t gram_major_code_at(int32_t index);                  // current machine; 0 outside
// Index of the MAJOR with the longest name that is a prefix of the text (ties:
// first in table order), or -1; the text is not trimmed.
int32_t gram_find_major_prefix(CN* cn, const char* text);
// Flags of the first MAJOR in table order whose name is a prefix of the text
// after its leading blanks, or 0.
uint32_t gram_major_flags_prefix(CN* cn, const char* text);
MINOR* gram_find_minor(CN* cn, const char* name);
MINOR* gram_find_minor_code(CN* cn, int32_t code);
int32_t gram_minor_index(CN* cn, const char* name);         // -1 when none
const char* gram_minor_name(CN* cn, int32_t index);         // "" outside the table

// Drops every lookup index (needed only after a table was changed by hand).
void gram_index_forget();
