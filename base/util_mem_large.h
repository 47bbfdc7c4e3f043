// Blocks for arrays of many megabytes that are filled from their start, as a
// model read from a file or the cells of its rough.
#pragma once
#include <cstddef>

// On 2 MB boundaries, rounded up to whole 2 MB and advised for huge pages, so
// that its first touch costs one page fault per 2 MB rather than one per
// 4 KB (on a fresh process, faults were most of the cost of reading a large
// model). Below 2 MB, util_malloc. util_realloc and util_free take it as any
// other block. Null on failure.
void* util_malloc_large(size_t size);
