// Packed records: the type, a byte of flags (each value: as the last or the
// one before last record of the type in the block, a plain zero, or given;
// the last value: given, or one of the values of the two records just
// before, whatever their type (a macro keeping the point of the move just
// recorded); the colour and the code's high byte: both as the last of the
// type, or a byte tells which is given), then what the flags do not tell.
// Values are compared as bits.
#include "kernel/record/trec_pack.h"

#include <cstring>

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

uint32_t TREC_CODEC::encode(const TREC* block, uint8_t* out) {
  // As decode's HISTORY keeps it, on a copy of the block as words (the code
  // and colour, then the values' bits) and the history as rows of it: the
  // bytes written could be the block's to the compiler, which would read
  // its records and the history again after every byte. The row after the
  // block's is all zeros, kNone and kZeros both.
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
    const uint32_t *l = w[li], *b = w[bi];
    const uint32_t diff = head ^ l[0];
    const uint8_t more = (uint8_t)((diff >> 16 ? kColourGiven : 0) | (diff & 0xff00u ? kHighGiven : 0));
    p[0] = t;
    uint8_t* flags = p + 1;
    p += 2;
    uint8_t f = 0;
    if (more) *p++ = more;
    else f = kColourHighSame;
    for (int c = 0; c < 3; c++) {
      const uint32_t v = r[1 + c];
      uint8_t mode = kGiven;
      if (v == l[1 + c]) mode = kLast;
      else if (v == b[1 + c]) mode = kBefore;
      else if (v == 0) mode = kZero;
      f |= (uint8_t)(mode << (2 * c));
      if (mode != kGiven) continue;
      if (c == 2) {
        const uint32_t *r0 = w[recent0] + 1, *r1 = w[recent1] + 1;
        int j = v == r0[0] ? 0 : v == r0[1] ? 1 : v == r0[2] ? 2 : v == r1[0] ? 3 : v == r1[1] ? 4 : v == r1[2] ? 5 : -1;
        if (j >= 0) {
          f |= kRecent;
          *p++ = (uint8_t)j;
          continue;
        }
      }
      std::memcpy(p, &v, 4);
      p += 4;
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
