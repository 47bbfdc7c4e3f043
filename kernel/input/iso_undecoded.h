// Characters of an NC tape that the decoder left undecoded since the start
// of the run, as (block position, column) pairs sorted by position and
// column (a jump back on the tape decodes a block again); the
// colouring of the tape text shows them in the error colour.
#pragma once
#include <cstdint>

// Empties the list (its storage kept).
void iso_undecoded_reset();
// Empties the list and frees its storage.
void iso_undecoded_free();
// Adds a pair in its place (once); a pair that cannot be stored is dropped.
void iso_undecoded_add(int32_t position, int32_t column);
// 1 when that character was left undecoded (a binary search).
int iso_undecoded_at(int32_t position, int32_t column);
int iso_undecoded_count();
