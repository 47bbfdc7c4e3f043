// Macro files: one per major word, compiled once when the machine is built
// into lines that are expanded into statements when they are reached.
#pragma once
#include <cstdint>
#include <cstdio>

struct CN;
struct MAJOR;
struct ACTION;
struct VARTABLE;
struct EXPRCODE;
struct ASSIGNPLAN;

// Argument codes of a compiled line besides minor codes.
constexpr int32_t MACRO_ARG_NUMBER = 0;
constexpr int32_t MACRO_ARG_VARIABLE = 7006;
constexpr int32_t MACRO_ARG_EXPR = 3022;   // always a pair: start and end offsets in the text

constexpr uint32_t MACRO_FLAG_LOOKED_FOR = 0x4;
constexpr uint32_t MACRO_FLAG_MACGEN = 0x400;
constexpr uint32_t MACRO_FLAG_MACHINE = 0x1000;

constexpr int MACRO_LABEL_NAME_SIZE = 12;   // the name holds at most 9 characters

struct LABEL {
  int32_t line_index = 0;                  // the MACROLINE that follows the label
  char name[MACRO_LABEL_NAME_SIZE] = {};   // without its "#"
};

struct MACROLINE {
  char* text = nullptr;            // the whole statement as read (owned)
  int32_t text_length = 0;         // its length, measured once (the text never changes)
  int32_t source_offset = 0;       // offset of the line where the statement begins
  int32_t condition_word = -1;     // MAJOR index of IF, ELSEIF or LOOP, else -1
  char* condition = nullptr;       // text inside the condition's parentheses (owned) or null
  int32_t word = -1;               // MAJOR index of the statement's word, -1 none
  char* target = nullptr;          // compiled assignment target (owned) or null
  int32_t arg_offset = -1;         // start of the text argument / right side, -1 none
  int32_t arg_count = 0;
  int32_t* arg_codes = nullptr;
  float* arg_values = nullptr;
  // The text argument of a string-expression word compiled when the line is
  // first expanded (owned), so that each run of the line evaluates it without
  // finding it again by its text; null until then or when it cannot be.
  EXPRCODE* string_code = nullptr;
  int32_t string_code_tried = 0;
  // The condition compiled at its first judgement (owned), likewise: each run
  // of an IF or ELSEIF line judges it without looking for it by its text.
  EXPRCODE* condition_code = nullptr;
  int32_t condition_code_tried = 0;
  // An assignment's plan made at its first run (owned): each run of the
  // line takes it without looking for it by its text.
  ASSIGNPLAN* assign_plan = nullptr;
};

struct MACRO {
  int32_t line_count = 0;
  MACROLINE* lines = nullptr;      // starts at 20, grows by 20
  int32_t label_count = 0;
  LABEL* labels = nullptr;         // starts at 10, grows by 10
  int32_t line_capacity = 0;
  int32_t label_capacity = 0;
};

// Finds and compiles the macro file of every word with flag 0x4.
void macro_load_all(CN* cn);
// A new empty MACRO (failure fatal 2.14).
MACRO* macro_new();
// Compiles one macro file (already open) into the word's MACRO: every
// statement with its label and offset goes through macro_add_line.
void macro_compile_file(CN* cn, const char* word_name, MACRO* m, FILE* f);
void macro_add_line(CN* cn, const char* word_name, MACRO* m, const char* statement,
                    const char* label, int32_t source_offset);
void macro_compile_line(CN* cn, const char* word_name, MACROLINE* line, const char* text,
                        int32_t start, int32_t source_offset);
void macro_compile_args(CN* cn, const char* word_name, MACROLINE* line, const char* text,
                        int32_t start);
void macro_add_arg(MACROLINE* line, int32_t code, float value);
// Index of the label's line, -1 when the macro has no such label.
int32_t macro_find_label(const MACRO* m, const char* name);

// Fills an ACTION from a compiled line, as the run does when it reaches it
// (skipping as told by the control flow).
void macro_expand_line(CN* cn, MACROLINE* line, ACTION* a);
// The same with the skip state given by the caller.
void macro_expand_line_skip(CN* cn, MACROLINE* line, ACTION* a, int skipping);
int macro_line_echo_test(CN* cn, MACROLINE* line);
int macro_line_echo_test_skip(CN* cn, MACROLINE* line, int skipping);
// The macro case of reading the next statement of an input level: expands the
// line at *position into a, echoes and links it, and advances. Returns 1 when
// the macro has no more lines (the caller closes the level), else 0.
int macro_read_line(CN* cn, MACRO* m, int32_t level, int32_t* position, ACTION* a);

void macro_free(MAJOR* major);
void macro_free_lines(MACRO* m);

// Creates the ARG variables, bound to saved ACTION 0, in the table.
void macro_bind_args(CN* cn, VARTABLE* table);
