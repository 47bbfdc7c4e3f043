// Scans over the lists of one tile row that the removal makes after each
// change: the greatest first depth (eight pixels at a time where the
// processor has the vectors), and the bound of the second records,
// usi_row_lows (in usi_stock.h).
#pragma once
#include <cstdint>

struct BLOCROW;

// Greatest first depth of the row's lists, USI_Z_EMPTY_MAX when none is
// greater: what a scan of the pixels in their order with ">" gives.
float usi_row_top(const BLOCROW* row);
// The same, pixel by pixel (for comparison).
float usi_row_top_plain(const BLOCROW* row);

// 1: the greatest first depth is read on vectors; 0: pixel by pixel (the
// same results).
extern int usi_rows_wide;
