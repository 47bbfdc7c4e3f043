// The ISO tape decoder and block application: an NC tape is read block by
// block with the machine's post-processor definitions (codes, formats, G and
// M tables, contexts, tape texts), its words change the state at once, and
// the block is handed out as ACTIONs: comments and code words whose word has
// a macro, the end-of-block word, then one motion or an empty statement.
#pragma once
#include <cstdint>
#include <cstdio>

struct ACTION;
struct CN;
struct CODE;
struct MAJOR;

constexpr int ISO_LINE_SIZE = 1024;

// Word kinds.
enum : int32_t { ISO_WORD_USED = 0, ISO_WORD_CODE = 1, ISO_WORD_COMMENT = 2 };

// One decoded word of the current block.
struct BUF {
  int32_t kind = ISO_WORD_COMMENT;
  int32_t code = -1;           // number of the word's CODE, -1 none (a comment)
  int32_t comment_kind = 0;    // 1..4 for a comment
  int32_t start = -1;          // column of the value (comment) text, -1 not set
  int32_t end = -1;            // column after it
  int32_t sign = 0;            // 0 none written, 1 "+", -1 "-"
  int32_t point = -1;          // column of the decimal separator
  float value = 0;
  int32_t sub_code = -1;       // VAR list index of a variable reference
};

// Pending mask of the current block.
enum : int32_t {
  ISO_PEND_AXES = 0x1ff,       // X Y Z A B C U V W
  ISO_PEND_I = 0x200,
  ISO_PEND_J = 0x400,
  ISO_PEND_K = 0x800,
  ISO_PEND_R = 0x1000,
  ISO_PEND_MOTION = 0x1fff,
  ISO_PEND_F = 0x2000,
  ISO_PEND_S = 0x4000,
  ISO_PEND_EOB = 0x8000,
  ISO_PEND_BLOCK = 0x10000,
};

// Index entry: block number or label, and the position of its line.
struct NCODE {
  int32_t value;
  int32_t position;
};

// Decoder state for the whole program.
extern int32_t iso_attente;
// A number of the current block could not be read: the block makes no move.
extern bool iso_bloc_illisible;
extern float iso_valeurs[13];
extern int32_t iso_actif;

// Words of the current block (valid until the next block is decoded).
BUF* iso_mots();
int iso_mots_count();
// The block's line as decoded (joined, capitals), for the EOB text.
const char* iso_ligne();

// Reset before each run; also empties the undecoded list.
void iso_init();
// Appends a cleared comment word to the current block; null when no storage.
BUF* iso_word_new();

// Decodes one block: 0 block decoded, 1 end of tape. line holds
// ISO_LINE_SIZE bytes; position is the block position (in/out).
int iso_decode_block(CN* cn, FILE* f, char* line, long* position, long read_limit);
// The entry point of an NC-tape level: 0 an ACTION is ready, 1 end of tape.
int iso_read_action(FILE* f, char* line, long* position, long read_limit, ACTION* a);

// Value of a word by its format, from line[*col]; the column moves past it.
void iso_parse_value(CN* cn, const char* line, int* col, const CODE* code, BUF* w);

// Expressions over the words of the current block (i: 0-based index).
float iso_expr(CN* cn, int* i);
float iso_term(CN* cn, int* i);
float iso_operand(CN* cn, int i);
void iso_var_assign(CN* cn, int* i);
// GETVAR / SETVAR macros: 1 when the machine has the word and it ran.
int iso_var_read(const CODE* var, float number, int n, float* out);
int iso_var_write(const CODE* var, float number, int n, float value);

// Macro views on the current block (1-based word indexes).
int iso_count_group(int g);
int iso_find_word(int g, int n);
float iso_word_value(int g, int n);
int iso_word_group(int n);

// Block application.
void iso_apply_word(CN* cn, int index, BUF* w, const float state[9]);
void iso_motion(int32_t pending, const float values[13], ACTION* a);
void iso_exec_code(ACTION* a);

// Block number (kind 0) or label (kind 1) index of the tape of a level:
// file position of the line, -1 when none. Built on the first search.
long iso_find_block(float value, int level, int kind);
void iso_index_free(int level);
void iso_index_add_n(int level, int32_t value, int32_t position);
void iso_index_add_label(int level, int32_t value, int32_t position);
void iso_index_build(int level, int kind);

// Where kinematics meets the decoder, on the current machine and the state
// in force: part values of machine axes and back, the tool tip of machine
// axes, and a circle axis in the active table's frame.
void iso_kin_part(const float mach[9], float part[9]);
void iso_kin_mach(const float part[9], float mach[9]);
void iso_kin_tip(const float mach[9], float tip[3]);
void iso_kin_axis(const float mach[9], const float v[3], float out[3]);
