// Shared between the files of the NC-tape decoder.
#pragma once
#include <cstdint>

#include "kernel/input/iso.h"
#include "kernel/lang/vocab.h"

struct BUF;
struct CN;
struct CODE;
struct MAJOR;

// The machine's words of EOB, NCODE, GCODE, MCODE, GETVAR and SETVAR, each
// only when it has a macro.
enum { ISO_SPECIAL_EOB, ISO_SPECIAL_N, ISO_SPECIAL_G, ISO_SPECIAL_M, ISO_SPECIAL_GETVAR,
       ISO_SPECIAL_SETVAR, ISO_SPECIAL_COUNT };
extern MAJOR* iso_codes_speciaux[ISO_SPECIAL_COUNT];

// Code of the grammar word bound to a code word's CODE, 0 for a comment or
// a used word.
int32_t iso_word_code(const CN* cn, const BUF& w);
// Longest-letters code at text among the current machine's codes.
CODE* iso_code_at(CN* cn, const char* text);
// Steps of the block reading.
int iso_end_mark(CN* cn, const char* line, int col);
int iso_start_mark(CN* cn, const char* line, int col);
// 0 no "/", 1 "/" consumed, 2 "/" consumed and the block dropped.
int iso_block_skip(const char* line, int* col);
int iso_comment_word(CN* cn, const char* line, int* col, int* line_done);
int iso_code_word(CN* cn, const char* line, int* col);
// Where the INDEX ranges of the tape continue at a block position, -1 on.
long iso_index_return(long position);
// Forgets what block application caches between runs.
void iso_apply_reset();
// Whether a block of plain words is read in one pass (on; the tests compare
// it with the general reading).
extern bool iso_plain_reading;

// The index of a coordinate word's value in iso_valeurs, -1 for any other word.
inline int iso_coordinate_index(int32_t word) {
  if (word >= MAJOR_XCODE && word <= MAJOR_ZCODE) return word - MAJOR_XCODE;
  if (word >= MAJOR_ICODE && word <= MAJOR_RCODE) return 9 + (word - MAJOR_ICODE);
  return -1;
}
// The coordinate words of iso_apply_word (X Y Z I J K R), which every block
// has, applied in line: the value and its pending bit. False for any other
// word, which iso_apply_word applies.
inline bool iso_apply_coordinate(int32_t word, BUF* w) {
  int k = iso_coordinate_index(word);
  if (k < 0) return false;
  iso_valeurs[k] = w->value;
  iso_attente |= 1 << k;
  w->kind = ISO_WORD_USED;
  return true;
}
