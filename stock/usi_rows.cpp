#include "stock/usi_rows.h"

#include <cstddef>
#include <cstring>

#include "stock/usi_stock.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define USI_ROWS_AVX2 1
#endif

int usi_rows_wide = 1;

float usi_row_top_plain(const BRUT3D* s, const BLOCROW* row) {
  const RECORD* recs = s->recs;
  float most = USI_Z_EMPTY_MAX;
  for (int32_t h : row->heads)
    if (h >= 0 && recs[h].depth > most) most = recs[h].depth;
  return most;
}

void usi_row_lows(const BRUT3D* s, BLOCROW* row) {
  float most = USI_Z_EMPTY_MAX;
  uint8_t known = 1;
  for (int32_t h : row->heads) {
    if (h < 0) continue;
    const int32_t n = s->recs[h].next;
    if (n < 0 || s->recs[n].next >= 0) {
      known = 2;
      break;
    }
    if (s->recs[n].depth > most) most = s->recs[n].depth;
  }
  row->low_known = row->active ? known : 0;
  row->low_max = most;
}

namespace {

static_assert(sizeof(RECORD) == 16 && offsetof(RECORD, depth) == 0 && offsetof(RECORD, next) == 8,
              "the gathers read depth and next as words 0 and 2 of a record");
static_assert(USI_BLOC_SIZE == 30, "a row is read as three vectors of eight and one of six");

#ifdef USI_ROWS_AVX2
// The heads of a row in four vectors, the last one's two spare lanes -1.
__attribute__((target("avx2"))) inline void load_heads(const int32_t* heads, __m256i out[4]) {
  for (int k = 0; k < 3; k++)
    out[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(heads + 8 * k));
  int32_t tail[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  std::memcpy(tail, heads + 24, 6 * sizeof(int32_t));
  out[3] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tail));
}

// The greatest of the lanes. A scan with ">" keeps the first depth of the
// greatest value it meets, which for a zero tells its sign: the caller
// looks that one up.
__attribute__((target("avx2"))) inline float lanes_max(__m256 v) {
  __m128 m = _mm_max_ps(_mm256_castps256_ps128(v), _mm256_extractf128_ps(v, 1));
  m = _mm_max_ps(m, _mm_movehl_ps(m, m));
  m = _mm_max_ss(m, _mm_shuffle_ps(m, m, 1));
  return _mm_cvtss_f32(m);
}

// Records lie at most 4 GiB apart: an index times four fits a word.
inline bool gatherable(const BRUT3D* s) { return s->rec_capacity < (1 << 28); }

__attribute__((target("avx2"))) float row_top_avx2(const BRUT3D* s, const BLOCROW* row) {
  const float* words = reinterpret_cast<const float*>(s->recs);
  __m256i h[4];
  load_heads(row->heads, h);
  const __m256 none = _mm256_set1_ps(USI_Z_EMPTY_MAX);
  __m256 most = none;
  for (int k = 0; k < 4; k++) {
    __m256i valid = _mm256_cmpgt_epi32(h[k], _mm256_set1_epi32(-1));
    __m256i at = _mm256_slli_epi32(h[k], 2);
    __m256 d = _mm256_mask_i32gather_ps(none, words, at, _mm256_castsi256_ps(valid), 4);
    // Lanes ordered as the scan compares: a depth not greater is passed.
    most = _mm256_max_ps(d, most);
  }
  float r = lanes_max(most);
  if (r == 0.0f)
    for (int32_t i : row->heads)
      if (i >= 0 && s->recs[i].depth == 0.0f) return s->recs[i].depth;
  return r;
}

// AVX2 gathers that pay: Zen 1 and 2 split a gather into a load per lane and more, so
// there plain loads that the branch skips for the empty lists beat them.
bool gathers_fast() {
  static const bool yes = __builtin_cpu_supports("avx2") && !__builtin_cpu_is("znver1") &&
                          !__builtin_cpu_is("znver2");
  return yes;
}
#endif

}  // namespace

float usi_row_top(const BRUT3D* s, const BLOCROW* row) {
#ifdef USI_ROWS_AVX2
  if (usi_rows_wide && gathers_fast() && gatherable(s)) return row_top_avx2(s, row);
#endif
  return usi_row_top_plain(s, row);
}

