// Packed records: the type, a byte of flags (each value: as the last or the
// one before last record of the type in the block, a plain zero, or given;
// the last value: given, or one of the values of the two records just
// before, whatever their type (a macro keeping the point of the move just
// recorded); the colour and the code's high byte: both as the last of the
// type, or a byte tells which is given), then what the flags do not tell.
// Values are compared as bits.
#include "kernel/record/trec_pack.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr uint8_t kColourHighSame = 0x40, kRecent = 0x80;
// The byte after the flags, without kColourHighSame.
constexpr uint8_t kColourGiven = 0x01, kHighGiven = 0x02;
enum : uint8_t { kGiven = 0, kLast = 1, kBefore = 2, kZero = 3 };

const TREC kNone{};
const float kZeros[3] = {0, 0, 0};

// The two last records of each type in the block, by type modulo 32, and
// the values of the two records before: pointers into the block (records
// already written or read, which stay as they are), kNone and kZeros before
// there are any. Nothing is copied: every record of a block is looked up.
struct HISTORY {
  uint32_t valid = 0;
  uint8_t type[32];            // read only under its valid bit
  const TREC* last[32];
  const TREC* before[32];
  const float* recent[2] = {kZeros, kZeros};   // the record before, and the one before it
  void find(uint8_t t, const TREC** l, const TREC** b) const {
    unsigned s = t & 31u;
    if ((valid >> s & 1u) && type[s] == t) {
      *l = last[s];
      *b = before[s];
    } else {
      *l = &kNone;
      *b = &kNone;
    }
  }
  void after(uint8_t t, const TREC* r, const TREC* l) {
    unsigned s = t & 31u;
    valid |= 1u << s;
    type[s] = t;
    before[s] = l;
    last[s] = r;
    recent[1] = recent[0];
    recent[0] = r->values;
  }
};

const uint8_t* decode(const uint8_t* p, HISTORY& h, TREC* r) {
  uint8_t t = *p++;
  uint8_t f = *p++;
  uint8_t more = (f & kColourHighSame) ? 0 : *p++;
  const TREC *l, *b;
  h.find(t, &l, &b);
  for (int c = 0; c < 3; c++) {
    switch ((f >> (2 * c)) & 3) {
      case kLast: r->values[c] = l->values[c]; break;
      case kBefore: r->values[c] = b->values[c]; break;
      case kZero: r->values[c] = 0.0f; break;
      default:
        if (c == 2 && (f & kRecent)) {
          uint8_t j = *p++;
          std::memcpy(&r->values[c], &h.recent[j / 3][j % 3], 4);
        } else {
          std::memcpy(&r->values[c], p, 4);
          p += 4;
        }
        break;
    }
  }
  if (more & kColourGiven) {
    std::memcpy(&r->colour, p, 2);
    p += 2;
  } else {
    r->colour = l->colour;
  }
  uint16_t high = (more & kHighGiven) ? *p++ : (uint16_t)(l->code >> 8);
  r->code = (uint16_t)(high << 8 | t);
  h.after(t, r, l);
  return p;
}

}  // namespace

namespace {

// Bit i set when a[i] and b[i], of four words, are the same.
inline unsigned same4(const uint32_t* a, const uint32_t* b) {
#if defined(__SSE2__)
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  return (unsigned)_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(x, y)));
#else
  return (unsigned)(a[0] == b[0]) | (unsigned)(a[1] == b[1]) << 1 | (unsigned)(a[2] == b[2]) << 2 |
         (unsigned)(a[3] == b[3]) << 3;
#endif
}

// Bit i set when v and b[i] are the same.
inline unsigned equal4(uint32_t v, const uint32_t* b) {
#if defined(__SSE2__)
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
  return (unsigned)_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_set1_epi32((int)v), y)));
#else
  return (unsigned)(v == b[0]) | (unsigned)(v == b[1]) << 1 | (unsigned)(v == b[2]) << 2 | (unsigned)(v == b[3]) << 3;
#endif
}

// The modes of the three values (low byte) and those given (bits 8 to 10),
// by the values like the last of the type (bits 0 to 2), like the one
// before (3 to 5) and zero (6 to 8): the first of these that holds.
constexpr std::array<uint16_t, 512> value_modes() {
  std::array<uint16_t, 512> m{};
  for (unsigned i = 0; i < 512; i++) {
    unsigned f = 0, given = 0;
    for (unsigned c = 0; c < 3; c++) {
      unsigned mode = (i >> c & 1) ? kLast : (i >> (3 + c) & 1) ? kBefore : (i >> (6 + c) & 1) ? kZero : kGiven;
      f |= mode << (2 * c);
      if (mode == kGiven) given |= 1u << c;
    }
    m[i] = (uint16_t)(f | given << 8);
  }
  return m;
}
constexpr std::array<uint16_t, 512> kValueModes = value_modes();

}  // namespace

uint32_t TREC_CODEC::encode(const TREC* block, uint8_t* out) {
  // As decode's HISTORY keeps it, on a copy of the block as words (the code
  // and colour, then the values' bits) and the history as rows of it: the
  // bytes written could be the block's to the compiler, which would read
  // its records and the history again after every byte. The row after the
  // block's is all zeros, kNone and kZeros both. A record's four words are
  // compared at once with the last and the one before of its type and with
  // zero; the first two values are written whether given or not, the next
  // bytes going over them when not (within the record's MAX bytes).
  static_assert(sizeof(TREC) == 16, "a record is four words");
  constexpr uint8_t kNoRow = TREC_PACK_BLOCK;
  uint32_t w[TREC_PACK_BLOCK + 1][4];
  std::memcpy(w, block, TREC_PACK_BLOCK * sizeof(TREC));
  std::memset(w[kNoRow], 0, sizeof w[kNoRow]);
  uint32_t valid = 0;
  uint8_t type[32], last[32], before[32];
  uint8_t recent0 = kNoRow, recent1 = kNoRow;
  uint8_t* p = out;
  for (uint8_t k = 0; k < TREC_PACK_BLOCK; k++) {
    const uint32_t* r = w[k];
    const uint32_t head = r[0];
    const uint8_t t = (uint8_t)head;
    const unsigned s = t & 31u;
    uint8_t li = kNoRow, bi = kNoRow;
    if ((valid >> s & 1u) && type[s] == t) {
      li = last[s];
      bi = before[s];
    }
    const unsigned like_last = same4(r, w[li]);
    const unsigned modes =
        kValueModes[(like_last >> 1) | (same4(r, w[bi]) >> 1) << 3 | (same4(r, w[kNoRow]) >> 1) << 6];
    uint8_t f = (uint8_t)modes, more = 0;
    if (!(like_last & 1u)) {
      const uint32_t diff = head ^ w[li][0];
      more = (uint8_t)((diff >> 16 ? kColourGiven : 0) | (diff & 0xff00u ? kHighGiven : 0));
    }
    p[0] = t;
    uint8_t* flags = p + 1;
    p += 2;
    if (more) *p++ = more;
    else f |= kColourHighSame;
    std::memcpy(p, r + 1, 4);
    p += modes >> 6 & 4;
    std::memcpy(p, r + 2, 4);
    p += modes >> 7 & 4;
    if (modes & 0x400u) {
      const uint32_t v = r[3];
      const unsigned j = (equal4(v, w[recent0]) >> 1) | (equal4(v, w[recent1]) >> 1) << 3;
      if (j) {
        f |= kRecent;
        *p++ = (uint8_t)__builtin_ctz(j);
      } else {
        std::memcpy(p, &v, 4);
        p += 4;
      }
    }
    if (more & kColourGiven) {
      const uint16_t colour = (uint16_t)(head >> 16);
      std::memcpy(p, &colour, 2);
      p += 2;
    }
    if (more & kHighGiven) *p++ = (uint8_t)(head >> 8);
    *flags = f;
    valid |= 1u << s;
    type[s] = t;
    before[s] = li;
    last[s] = k;
    recent1 = recent0;
    recent0 = k;
  }
  return (uint32_t)(p - out);
}

void TREC_CODEC::decode(const uint8_t* p, TREC* block) {
  HISTORY h;
  for (size_t k = 0; k < TREC_PACK_BLOCK; k++) p = ::decode(p, h, block + k);
}
