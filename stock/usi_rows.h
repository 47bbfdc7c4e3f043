// Scans over the lists of one tile row that the removal makes after each
// change: the greatest first depth (on processors with gathers, eight
// records at a time: the row's records were just read, so they are at
// hand), and the bound of the second records, usi_row_lows (pixel by pixel:
// they are mostly not at hand, and plain loads wait for memory side by side
// better than gathers do).
#pragma once
#include <cstdint>

struct BLOCROW;
struct BRUT3D;

// Greatest first depth of the row's lists, USI_Z_EMPTY_MAX when none is
// greater: what a scan of the heads in their order with ">" gives.
float usi_row_top(const BRUT3D* s, const BLOCROW* row);
// The same, pixel by pixel (for comparison).
float usi_row_top_plain(const BRUT3D* s, const BLOCROW* row);

// 1: the greatest first depth is read on vectors where the processor runs
// gathers well (not on Zen 1 and 2); 0: pixel by pixel (the same results).
extern int usi_rows_wide;
