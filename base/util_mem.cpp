/*
 * Forwards allocation to the C heap; clearing and copying do nothing for null pointers or counts
 * below 1.
 */
#include "base/util_mem.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

void* util_malloc(size_t size) { return malloc(size); }

// On failure the old block stays allocated, so the caller must keep p.
void* util_realloc(void* p, size_t size) { return p ? realloc(p, size) : malloc(size); }

void util_free(void* p) {
  if (p) free(p);
}

void util_zero_words(void* p, int n) {
  if (p && n > 0) memset(p, 0, (size_t)n * sizeof(uint32_t));
}

void util_zero_doubles(void* p, int n) {
  if (p && n > 0) memset(p, 0, (size_t)n * sizeof(uint64_t));
}

void util_copy_words(const void* src, int n, void* dst) {
  if (src && dst && n > 0) memmove(dst, src, (size_t)n * sizeof(uint32_t));
}
