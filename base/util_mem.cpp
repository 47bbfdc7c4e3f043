#include "base/util_mem.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

void* util_malloc(size_t size) { return malloc(size); }

void* util_realloc(void* p, size_t size) { return p ? realloc(p, size) : malloc(size); }

void util_free(void* p) {
  if (p) free(p);
}

void* util_malloc_large(size_t size) {
  constexpr size_t kHuge = size_t(2) << 20;
  if (size < kHuge) return malloc(size);
  if (size > SIZE_MAX - kHuge) return nullptr;
  size_t whole = (size + kHuge - 1) / kHuge * kHuge;
  void* p = nullptr;
  if (posix_memalign(&p, kHuge, whole) != 0) return nullptr;
  // Advice only: where the system has no huge pages the block stays as it is.
  madvise(p, whole, MADV_HUGEPAGE);
  return p;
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
