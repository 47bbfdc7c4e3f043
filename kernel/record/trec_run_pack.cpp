// Packed runs: a byte of flags, then what the run before does not tell, as
// variable-length integers. The run before a block's first is an empty one
// of no arc at index 0.
#include "kernel/record/trec_run_pack.h"

namespace {

enum : uint8_t {
  kBeforeFollows = 1 << 0,   // before: the run before's before + count
  kNextArc = 1 << 1,         // the arc after the run before's, from its first record
  kSameArc = 1 << 2,         // the run before's arc, from where it stopped
  kCountSame = 1 << 3,       // count: the run before's
};

uint8_t* put_varint(uint8_t* p, uint32_t v) {
  while (v >= 0x80) {
    *p++ = (uint8_t)(v | 0x80);
    v >>= 7;
  }
  *p++ = (uint8_t)v;
  return p;
}

const uint8_t* get_varint(const uint8_t* p, uint32_t* v) {
  uint32_t r = 0;
  int shift = 0;
  while (*p & 0x80) {
    r |= (uint32_t)(*p++ & 0x7f) << shift;
    shift += 7;
  }
  *v = r | (uint32_t)*p++ << shift;
  return p;
}

uint32_t zigzag(int32_t v) { return ((uint32_t)v << 1) ^ (uint32_t)(v >> 31); }
int32_t unzigzag(uint32_t v) { return (int32_t)(v >> 1) ^ -(int32_t)(v & 1); }

uint8_t* encode(const TREC_RUN& r, const TREC_RUN& prev, uint8_t* p) {
  uint8_t* head = p++;
  uint8_t f = 0;
  // Runs follow one another: the gap is the written records in between.
  p = put_varint(p, r.index - (prev.index + prev.count));
  if (r.before == prev.before + prev.count) f |= kBeforeFollows;
  else p = put_varint(p, r.before);
  if (r.count == prev.count) f |= kCountSame;
  else p = put_varint(p, r.count);
  if (r.arc == (int32_t)((uint32_t)prev.arc + 1) && r.first == 0) f |= kNextArc;
  else if (r.arc == prev.arc && r.first == (int32_t)((uint32_t)prev.first + prev.count)) f |= kSameArc;
  else {
    p = put_varint(p, zigzag((int32_t)((uint32_t)r.arc - (uint32_t)prev.arc)));
    p = put_varint(p, zigzag(r.first));
  }
  *head = f;
  return p;
}

const uint8_t* decode(const uint8_t* p, const TREC_RUN& prev, TREC_RUN* r) {
  uint8_t f = *p++;
  uint32_t v;
  p = get_varint(p, &v);
  r->index = prev.index + prev.count + v;
  if (f & kBeforeFollows) r->before = prev.before + prev.count;
  else p = get_varint(p, &r->before);
  if (f & kCountSame) r->count = prev.count;
  else p = get_varint(p, &r->count);
  if (f & kNextArc) {
    r->arc = (int32_t)((uint32_t)prev.arc + 1);
    r->first = 0;
  } else if (f & kSameArc) {
    r->arc = prev.arc;
    r->first = (int32_t)((uint32_t)prev.first + prev.count);
  } else {
    p = get_varint(p, &v);
    r->arc = (int32_t)((uint32_t)prev.arc + (uint32_t)unzigzag(v));
    p = get_varint(p, &v);
    r->first = unzigzag(v);
  }
  return p;
}

}  // namespace

uint32_t TREC_RUN_CODEC::encode(const TREC_RUN* block, uint8_t* out) {
  uint8_t* p = out;
  const TREC_RUN none{0, 0, 0, -1, 0};
  for (size_t j = 0; j < PACK_BLOCK; j++) p = ::encode(block[j], j ? block[j - 1] : none, p);
  return (uint32_t)(p - out);
}

void TREC_RUN_CODEC::decode(const uint8_t* p, TREC_RUN* block) {
  const TREC_RUN none{0, 0, 0, -1, 0};
  for (size_t j = 0; j < PACK_BLOCK; j++) p = ::decode(p, j ? block[j - 1] : none, &block[j]);
}
