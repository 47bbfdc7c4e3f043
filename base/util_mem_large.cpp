#include "base/util_mem_large.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "base/util_mem.h"

void* util_malloc_large(size_t size) {
  constexpr size_t kHuge = size_t(2) << 20;
  if (size < kHuge) return util_malloc(size);
  if (size > SIZE_MAX - kHuge) return nullptr;
  size_t whole = (size + kHuge - 1) / kHuge * kHuge;
  void* p = nullptr;
  if (posix_memalign(&p, kHuge, whole) != 0) return nullptr;
  // Advice only: where the system has no huge pages the block stays as it is.
  madvise(p, whole, MADV_HUGEPAGE);
  return p;
}
