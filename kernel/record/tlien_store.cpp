// Packed links. A link is written as one byte of level and flags, then only
// what its neighbours do not tell: the file when it changes, the record
// count when not zero, the first record when it does not follow the records
// of the links before it, the source offset as the step from the last link
// of its level in the block, and the time when not zero nor one of the two
// last times of the block (moves of one length at one feed: arcs on a
// tape). A link whose file changes or whose time is one of those has a
// second byte of flags.
#include "kernel/record/tlien_store.h"

#include <cstring>
#include <new>

namespace {

constexpr uint8_t kPlain = 0x10, kFirstFollows = 0x20, kTimeZero = 0x40, kCounted = 0x80;
// The second byte, without kPlain.
constexpr uint8_t kFileGiven = 0x01, kTimeLast = 0x02, kTimeBefore = 0x04;

// One or two bytes in line: most of the numbers of a link are small.
inline uint8_t* put_varint(uint8_t* p, uint64_t v) {
  if (v < 0x80) {
    *p = (uint8_t)v;
    return p + 1;
  }
  if (v < 0x4000) {
    p[0] = (uint8_t)(v | 0x80);
    p[1] = (uint8_t)(v >> 7);
    return p + 2;
  }
  while (v >= 0x80) {
    *p++ = (uint8_t)(v | 0x80);
    v >>= 7;
  }
  *p++ = (uint8_t)v;
  return p;
}

const uint8_t* get_varint(const uint8_t* p, uint64_t* v) {
  uint64_t r = 0;
  int shift = 0;
  while (*p & 0x80) {
    r |= (uint64_t)(*p++ & 0x7f) << shift;
    shift += 7;
  }
  *v = r | (uint64_t)*p++ << shift;
  return p;
}

uint64_t zigzag(int64_t v) { return ((uint64_t)v << 1) ^ (uint64_t)(v >> 63); }
int64_t unzigzag(uint64_t v) { return (int64_t)(v >> 1) ^ -(int64_t)(v & 1); }

// What the links before tell of the next one, from the start of a block.
struct PREDICTION {
  uint32_t file = 0;
  int64_t next_first = -2;        // -2: not known
  uint32_t offset[16] = {};
  uint32_t time_last = 0, time_before = 0;   // the two last unlike times not zero, as bits
  int32_t first(uint32_t count) const { return count == 0 ? -1 : (int32_t)next_first; }
  void after(const TLIEN& l) {
    file = l.file;
    if (l.first_record >= 0) next_first = (int64_t)l.first_record + l.record_count;
    offset[l.level] = l.source_offset;
    uint32_t bits;
    std::memcpy(&bits, &l.time, sizeof bits);
    if (bits != 0 && bits != time_last) {
      time_before = time_last;
      time_last = bits;
    }
  }
};

const uint8_t* decode(const uint8_t* p, PREDICTION& pr, TLIEN* l) {
  uint8_t flags = *p++;
  uint8_t more = (flags & kPlain) ? 0 : *p++;
  uint64_t v;
  l->level = flags & 0xf;
  if (!(more & kFileGiven)) l->file = pr.file;
  else {
    p = get_varint(p, &v);
    l->file = (uint32_t)v;
  }
  l->record_count = 0;
  if (flags & kCounted) {
    p = get_varint(p, &v);
    l->record_count = (uint32_t)v;
  }
  if (flags & kFirstFollows) l->first_record = pr.first(l->record_count);
  else {
    p = get_varint(p, &v);
    l->first_record = (int32_t)unzigzag(v);
  }
  p = get_varint(p, &v);
  l->source_offset = (uint32_t)((int64_t)pr.offset[l->level] + unzigzag(v));
  if (flags & kTimeZero) l->time = 0;
  else if (more & kTimeLast) std::memcpy(&l->time, &pr.time_last, sizeof l->time);
  else if (more & kTimeBefore) std::memcpy(&l->time, &pr.time_before, sizeof l->time);
  else {
    std::memcpy(&l->time, p, sizeof l->time);
    p += sizeof l->time;
  }
  pr.after(*l);
  return p;
}

}  // namespace

uint32_t TLIEN_CODEC::encode(const TLIEN* block, uint8_t* out) {
  // What the links before tell (PREDICTION, as decode keeps it) in locals
  // and each link's fields read once: the bytes written could be any of
  // them to the compiler, which would read them again after every byte.
  uint8_t* p = out;
  uint32_t pr_file = 0, time_last = 0, time_before = 0;
  int64_t next_first = -2;
  uint32_t offsets[16] = {};
  for (size_t k = 0; k < TLIEN_BLOCK; k++) {
    const TLIEN& l = block[k];
    const uint32_t level = l.level, file = l.file, count = l.record_count, offset = l.source_offset;
    const int32_t first = l.first_record;
    uint32_t bits;
    std::memcpy(&bits, &l.time, sizeof bits);
    uint8_t* head = p++;
    uint8_t flags = (uint8_t)level, more = 0;
    if (file != pr_file) more |= kFileGiven;
    if (bits == 0) flags |= kTimeZero;
    else if (bits == time_last) more |= kTimeLast;
    else if (bits == time_before) more |= kTimeBefore;
    if (more) *p++ = more;
    else flags |= kPlain;
    if (more & kFileGiven) p = put_varint(p, file);
    if (count) {
      flags |= kCounted;
      p = put_varint(p, count);
    }
    const bool knows_first = count == 0 ? first == -1 : next_first >= 0 && next_first == first;
    if (knows_first) flags |= kFirstFollows;
    else p = put_varint(p, zigzag(first));
    p = put_varint(p, zigzag((int64_t)offset - (int64_t)offsets[level]));
    if (bits != 0 && !(more & (kTimeLast | kTimeBefore))) {
      std::memcpy(p, &bits, sizeof bits);
      p += sizeof bits;
    }
    *head = flags;
    pr_file = file;
    if (first >= 0) next_first = (int64_t)first + count;
    offsets[level] = offset;
    if (bits != 0 && bits != time_last) {
      time_before = time_last;
      time_last = bits;
    }
  }
  return (uint32_t)(p - out);
}

void TLIEN_CODEC::decode(const uint8_t* p, TLIEN* block) {
  PREDICTION pr;
  for (size_t k = 0; k < TLIEN_BLOCK; k++) p = ::decode(p, pr, block + k);
}
