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

bool same(const float& a, const float& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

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
  // 1 + (back * 3 + component) of a value of the two records before that
  // has v's bits, 0 when none.
  int find_recent(const float& v) const {
    for (int j = 0; j < 6; j++)
      if (same(recent[j / 3][j % 3], v)) return 1 + j;
    return 0;
  }
};

uint8_t* encode(const TREC& r, HISTORY& h, uint8_t* p) {
  uint8_t t = (uint8_t)(r.code & 0xff);
  const TREC *l, *b;
  h.find(t, &l, &b);
  *p++ = t;
  uint8_t* flags = p++;
  uint8_t f = 0, more = 0;
  if (r.colour != l->colour) more |= kColourGiven;
  if ((r.code >> 8) != (l->code >> 8)) more |= kHighGiven;
  if (more) *p++ = more;
  else f |= kColourHighSame;
  const float zero = 0.0f;
  for (int c = 0; c < 3; c++) {
    uint8_t mode = kGiven;
    if (same(r.values[c], l->values[c])) mode = kLast;
    else if (same(r.values[c], b->values[c])) mode = kBefore;
    else if (same(r.values[c], zero)) mode = kZero;
    f |= (uint8_t)(mode << (2 * c));
    if (mode != kGiven) continue;
    int j = c == 2 ? h.find_recent(r.values[c]) : 0;
    if (j) {
      f |= kRecent;
      *p++ = (uint8_t)(j - 1);
    } else {
      std::memcpy(p, &r.values[c], 4);
      p += 4;
    }
  }
  if (more & kColourGiven) {
    std::memcpy(p, &r.colour, 2);
    p += 2;
  }
  if (more & kHighGiven) *p++ = (uint8_t)(r.code >> 8);
  *flags = f;
  h.after(t, &r, l);
  return p;
}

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
  uint8_t* p = out;
  HISTORY h;
  for (size_t k = 0; k < TREC_PACK_BLOCK; k++) p = ::encode(block[k], h, p);
  return (uint32_t)(p - out);
}

void TREC_CODEC::decode(const uint8_t* p, TREC* block) {
  HISTORY h;
  for (size_t k = 0; k < TREC_PACK_BLOCK; k++) p = ::decode(p, h, block + k);
}
