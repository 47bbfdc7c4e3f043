// Packed records: the type, a byte of flags (each value: as the last or the
// one before last record of the type in the block, a plain zero, or given;
// the colour and the code's high byte: as the last of the type, or given),
// then what the flags do not tell. Values are compared as bits.
#include "kernel/record/trec_pack.h"

#include <cstring>

namespace {

constexpr uint32_t kRecordMax = 2 + 2 + 1 + 12;
constexpr uint8_t kColourSame = 0x40, kHighSame = 0x80;
enum : uint8_t { kGiven = 0, kLast = 1, kBefore = 2, kZero = 3 };

// The two last records of each type in the block, by type modulo 32.
struct HISTORY {
  uint32_t valid = 0;
  uint8_t type[32];
  TREC last[32], before[32];
  void find(uint8_t t, TREC* l, TREC* b) const {
    unsigned s = t & 31u;
    if ((valid >> s & 1u) && type[s] == t) {
      *l = last[s];
      *b = before[s];
    } else {
      *l = TREC();
      *b = TREC();
    }
  }
  void after(uint8_t t, const TREC& r, const TREC& l) {
    unsigned s = t & 31u;
    valid |= 1u << s;
    type[s] = t;
    before[s] = l;
    last[s] = r;
  }
};

bool same(const float& a, const float& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

uint8_t* encode(const TREC& r, HISTORY& h, uint8_t* p) {
  uint8_t t = (uint8_t)(r.code & 0xff);
  TREC l, b;
  h.find(t, &l, &b);
  *p++ = t;
  uint8_t* flags = p++;
  uint8_t f = 0;
  const float zero = 0.0f;
  for (int c = 0; c < 3; c++) {
    uint8_t mode = kGiven;
    if (same(r.values[c], l.values[c])) mode = kLast;
    else if (same(r.values[c], b.values[c])) mode = kBefore;
    else if (same(r.values[c], zero)) mode = kZero;
    f |= (uint8_t)(mode << (2 * c));
    if (mode == kGiven) {
      std::memcpy(p, &r.values[c], 4);
      p += 4;
    }
  }
  if (r.colour == l.colour) f |= kColourSame;
  else {
    std::memcpy(p, &r.colour, 2);
    p += 2;
  }
  if ((r.code >> 8) == (l.code >> 8)) f |= kHighSame;
  else *p++ = (uint8_t)(r.code >> 8);
  *flags = f;
  h.after(t, r, l);
  return p;
}

const uint8_t* decode(const uint8_t* p, HISTORY& h, TREC* r) {
  uint8_t t = *p++;
  uint8_t f = *p++;
  TREC l, b;
  h.find(t, &l, &b);
  for (int c = 0; c < 3; c++) {
    switch ((f >> (2 * c)) & 3) {
      case kLast: r->values[c] = l.values[c]; break;
      case kBefore: r->values[c] = b.values[c]; break;
      case kZero: r->values[c] = 0.0f; break;
      default:
        std::memcpy(&r->values[c], p, 4);
        p += 4;
        break;
    }
  }
  if (f & kColourSame) r->colour = l.colour;
  else {
    std::memcpy(&r->colour, p, 2);
    p += 2;
  }
  uint16_t high = (f & kHighSame) ? (uint16_t)(l.code >> 8) : *p++;
  r->code = (uint16_t)(high << 8 | t);
  h.after(t, *r, l);
  return p;
}

}  // namespace

void TREC_PACK::unpack(size_t block, TREC* out) const {
  auto it = changed_.find(block);
  if (it != changed_.end()) {
    std::memcpy(static_cast<void*>(out), it->second.data(), sizeof(BLOCK_RECORDS));
    return;
  }
  const uint8_t* p = packed_.bytes(block);
  HISTORY h;
  for (size_t k = 0; k < TREC_PACK_BLOCK; k++) p = decode(p, h, out + k);
}

TREC TREC_PACK::operator[](size_t i) const {
  size_t block = i / TREC_PACK_BLOCK, k = i % TREC_PACK_BLOCK;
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

void TREC_PACK::pack_open() {
  uint8_t bytes[TREC_PACK_BLOCK * kRecordMax];
  uint8_t* p = bytes;
  HISTORY h;
  for (const TREC& r : open_) p = encode(r, h, p);
  uint32_t n = (uint32_t)(p - bytes);
  packed_.append(bytes, n);
}

void TREC_PACK::push_back(const TREC& r) {
  if (size_ > 0 && size_ % TREC_PACK_BLOCK == 0) pack_open();
  open_[size_ % TREC_PACK_BLOCK] = r;
  size_++;
}

TREC* TREC_PACK::edit(size_t i) {
  size_t block = i / TREC_PACK_BLOCK, k = i % TREC_PACK_BLOCK;
  if (block == packed_.size()) return &open_[k];
  auto it = changed_.find(block);
  if (it == changed_.end()) {
    BLOCK_RECORDS records;
    unpack(block, records.data());
    it = changed_.emplace(block, records).first;
  }
  if (cached_ == block) cached_ = SIZE_MAX;
  return &it->second[k];
}

void TREC_PACK::truncate(size_t n) {
  if (n >= size_) return;
  size_t block = n / TREC_PACK_BLOCK;
  if (block < packed_.size()) {
    // That block becomes the open one again; the bytes after its start go.
    unpack(block, open_.data());
    packed_.truncate(block);
    changed_.erase(changed_.lower_bound(block), changed_.end());
    cached_ = SIZE_MAX;
  }
  size_ = n;
}

void TREC_PACK::clear() {
  packed_.clear();
  changed_.clear();
  size_ = 0;
  cached_ = SIZE_MAX;
}

void TREC_PACK::swap(TREC_PACK& o) noexcept {
  packed_.swap(o.packed_);
  changed_.swap(o.changed_);
  std::swap(open_, o.open_);
  std::swap(size_, o.size_);
  std::swap(cached_, o.cached_);
  std::swap(cache_, o.cache_);
}

size_t TREC_PACK::bytes() const {
  return sizeof *this + packed_.footprint() + changed_.size() * (sizeof(BLOCK_RECORDS) + 48);
}
