#include "stock/usi_rows.h"

#include <cstddef>
#include <cstring>

#include "stock/usi_stock.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define USI_ROWS_AVX2 1
#endif

int usi_rows_wide = 1;

float usi_row_top_plain(const BLOCROW* row) {
  // An empty pixel's depth is USI_Z_EMPTY_MAX, never greater.
  float most = USI_Z_EMPTY_MAX;
  for (float d : row->depth)
    if (d > most) most = d;
  return most;
}

void usi_row_lows(const BRUT3D* s, const BLOC* b, BLOCROW* row) {
  float most = USI_Z_EMPTY_MAX;
  uint8_t known = 1;
  const int y = static_cast<int>(row - b->rows);
  for (uint32_t m = row->filled; m; m &= m - 1) {
    const int x = __builtin_ctz(m);
    float d = b->bottom.depth;
    if (usi_px_listed(*row, x)) {
      const int32_t n = usi_px_rest(*b, y, x);
      if (n < 0 || s->recs[n].next >= 0) {
        known = 2;
        break;
      }
      d = s->recs[n].depth;
    }
    if (d > most) most = d;
  }
  row->low_known = row->active ? known : 0;
  row->low_max = most;
}

namespace {

static_assert(USI_BLOC_SIZE == 30, "a row is read as three vectors of eight and one of six");

#ifdef USI_ROWS_AVX2
// The greatest of the lanes. A scan with ">" keeps the first depth of the
// greatest value it meets, which for a zero tells its sign: the caller
// looks that one up.
__attribute__((target("avx2"))) inline float lanes_max(__m256 v) {
  __m128 m = _mm_max_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
  m = _mm_max_ps(m, _mm_movehl_ps(m, m));
  m = _mm_max_ss(m, _mm_shuffle_ps(m, m, 1));
  return _mm_cvtss_f32(m);
}

__attribute__((target("avx2"))) float row_top_avx2(const BLOCROW* row) {
  float tail[8];
  for (float& t : tail) t = USI_Z_EMPTY_MAX;
  std::memcpy(tail, row->depth + 24, 6 * sizeof(float));
  __m256 most = _mm256_set1_ps(USI_Z_EMPTY_MAX);
  for (int k = 0; k < 3; k++) most = _mm256_max_ps(_mm256_loadu_ps(row->depth + 8 * k), most);
  // Lanes ordered as the scan compares: a depth not greater is passed.
  most = _mm256_max_ps(_mm256_loadu_ps(tail), most);
  float r = lanes_max(most);
  if (r == 0.0f)
    for (float d : row->depth)
      if (d == 0.0f) return d;
  return r;
}

bool wide() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}
#endif

}  // namespace

float usi_row_top(const BLOCROW* row) {
#ifdef USI_ROWS_AVX2
  if (usi_rows_wide && wide()) return row_top_avx2(row);
#endif
  return usi_row_top_plain(row);
}
