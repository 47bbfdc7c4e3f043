// Packed links. A link is written as one byte of level and flags, then only
// what its neighbours do not tell: the file when it changes, the record
// count when not zero, the first record when it does not follow the records
// of the links before it, the source offset as the step from the last link
// of its level in the block, and the time when not zero.
#include "kernel/record/tlien_store.h"

#include <cstring>
#include <new>

namespace {

constexpr uint32_t kLinkMax = 1 + 2 + 3 + 10 + 10 + 4;   // bytes of one link at most
constexpr uint8_t kFileSame = 0x10, kFirstFollows = 0x20, kTimeZero = 0x40, kCounted = 0x80;

uint8_t* put_varint(uint8_t* p, uint64_t v) {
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
  int32_t first(uint32_t count) const { return count == 0 ? -1 : (int32_t)next_first; }
  bool knows_first(const TLIEN& l) const {
    if (l.record_count == 0) return l.first_record == -1;
    return next_first >= 0 && next_first == l.first_record;
  }
  void after(const TLIEN& l) {
    file = l.file;
    if (l.first_record >= 0) next_first = (int64_t)l.first_record + l.record_count;
    offset[l.level] = l.source_offset;
  }
};

uint8_t* encode(const TLIEN& l, PREDICTION& pr, uint8_t* p) {
  uint8_t* head = p++;
  uint8_t flags = (uint8_t)l.level;
  if (l.file == pr.file) flags |= kFileSame;
  else p = put_varint(p, l.file);
  if (l.record_count) {
    flags |= kCounted;
    p = put_varint(p, l.record_count);
  }
  if (pr.knows_first(l)) flags |= kFirstFollows;
  else p = put_varint(p, zigzag(l.first_record));
  p = put_varint(p, zigzag((int64_t)l.source_offset - (int64_t)pr.offset[l.level]));
  uint32_t bits;
  std::memcpy(&bits, &l.time, sizeof bits);
  if (bits == 0) flags |= kTimeZero;
  else {
    std::memcpy(p, &bits, sizeof bits);
    p += sizeof bits;
  }
  *head = flags;
  pr.after(l);
  return p;
}

const uint8_t* decode(const uint8_t* p, PREDICTION& pr, TLIEN* l) {
  uint8_t flags = *p++;
  uint64_t v;
  l->level = flags & 0xf;
  if (flags & kFileSame) l->file = pr.file;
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
  else {
    std::memcpy(&l->time, p, sizeof l->time);
    p += sizeof l->time;
  }
  pr.after(*l);
  return p;
}

}  // namespace

void TLIEN_STORE::unpack(size_t block, TLIEN* out) const {
  const uint8_t* p = packed_.bytes(block);
  PREDICTION pr;
  for (size_t k = 0; k < TLIEN_BLOCK; k++) p = decode(p, pr, out + k);
}

TLIEN TLIEN_STORE::operator[](size_t i) const {
  size_t block = i / TLIEN_BLOCK, k = i % TLIEN_BLOCK;
  if (block == packed_.size()) return open_[k];
  if (!changed_.empty()) {
    auto it = changed_.find(block);
    if (it != changed_.end()) return it->second[k];
  }
  if (cached_ != block) {
    unpack(block, cache_.data());
    cached_ = block;
  }
  return cache_[k];
}

void TLIEN_STORE::pack_open() {
  uint8_t bytes[TLIEN_BLOCK * kLinkMax];
  uint8_t* p = bytes;
  PREDICTION pr;
  for (const TLIEN& l : open_) p = encode(l, pr, p);
  uint32_t n = (uint32_t)(p - bytes);
  packed_.append(bytes, n);
}

void TLIEN_STORE::push_back(const TLIEN& l) {
  if (size_ > 0 && size_ % TLIEN_BLOCK == 0) pack_open();
  open_[size_ % TLIEN_BLOCK] = l;
  size_++;
}

TLIEN* TLIEN_STORE::edit(size_t i) {
  size_t block = i / TLIEN_BLOCK, k = i % TLIEN_BLOCK;
  if (block == packed_.size()) return &open_[k];
  auto it = changed_.find(block);
  if (it == changed_.end()) {
    BLOCK_LINKS links;
    unpack(block, links.data());
    it = changed_.emplace(block, links).first;
  }
  if (cached_ == block) cached_ = SIZE_MAX;
  return &it->second[k];
}

void TLIEN_STORE::clear() {
  packed_.clear();
  changed_.clear();
  size_ = 0;
  cached_ = SIZE_MAX;
}

void TLIEN_STORE::swap(TLIEN_STORE& o) noexcept {
  packed_.swap(o.packed_);
  changed_.swap(o.changed_);
  std::swap(open_, o.open_);
  std::swap(size_, o.size_);
  std::swap(cached_, o.cached_);
  std::swap(cache_, o.cache_);
}

size_t TLIEN_STORE::bytes() const {
  return sizeof *this + packed_.footprint() + changed_.size() * (sizeof(BLOCK_LINKS) + 48);
}
