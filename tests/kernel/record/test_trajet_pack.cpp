// Packed links, written records and arcs read back to the bit what was appended, in
// any order of reading, across blocks, after changes in place and moves.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "kernel/record/pack_chunks.h"
#include "kernel/record/tlien_store.h"
#include "kernel/record/trajet.h"
#include "kernel/record/trec_arc_pack.h"
#include "kernel/record/trec_pack.h"
#include "kernel/record/trec_store.h"

namespace {

bool same_link(const TLIEN& a, const TLIEN& b) {
  return a.first_record == b.first_record && a.source_offset == b.source_offset &&
         std::memcmp(&a.time, &b.time, sizeof a.time) == 0 && a.record_count == b.record_count &&
         a.file == b.file && a.level == b.level;
}

bool same_arc(const TREC_ARC& a, const TREC_ARC& b) {
  return std::memcmp(a.centre, b.centre, sizeof a.centre) == 0 && std::memcmp(a.axis, b.axis, sizeof a.axis) == 0 &&
         std::memcmp(a.start, b.start, sizeof a.start) == 0 && std::memcmp(a.end, b.end, sizeof a.end) == 0 &&
         std::memcmp(&a.radius, &b.radius, 4) == 0 && std::memcmp(&a.intol, &b.intol, 4) == 0 &&
         a.turns == b.turns && a.steps == b.steps && a.axis_colour == b.axis_colour && a.colour == b.colour;
}

TLIEN link(int32_t first, uint32_t offset, float time, uint32_t count, uint32_t file, uint32_t level) {
  TLIEN l;
  l.first_record = first;
  l.source_offset = offset;
  l.time = time;
  l.record_count = count;
  l.file = file;
  l.level = level;
  return l;
}

// Links as a long program records them (a tape block, then macro lines that
// repeat, records following on), with the extremes of every field mixed in.
std::vector<TLIEN> program_links(size_t n) {
  std::mt19937 rng(45);
  std::vector<TLIEN> v;
  int32_t next = 0;
  uint32_t tape = 0;
  const float odd[] = {-0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min(),
                       std::numeric_limits<float>::infinity(), 1e-30f, 3.5f};
  for (size_t i = 0; v.size() < n; i++) {
    tape += 20 + rng() % 30;
    v.push_back(link(-1, tape, 0, 0, 0, 0));
    for (uint32_t line = 0; line < 4 && v.size() < n; line++) {
      uint32_t count = line == 2 ? 12 : line == 3 ? 1 : 0;
      TLIEN l = link(count ? next : -1, line * 17, count ? 0.0125f * (float)(i % 9) : 0, count, 3, 1);
      next += (int32_t)count;
      v.push_back(l);
    }
    switch (i % 23) {
      case 5: v.push_back(link(INT32_MAX, UINT32_MAX, odd[i % 6], 32001, 8190, 15)); break;
      case 11: v.push_back(link(7, 0, odd[(i + 1) % 6], 0, 1, 8)); break;   // a first record without records
      case 17: v.push_back(link(next - 40, 5, -2.5f, 3, 0, 2)); break;    // records of an earlier link
      default: break;
    }
  }
  v.resize(n);
  return v;
}

TEST(TrajetPack, LinksReadBackInEveryOrder) {
  for (size_t n : {size_t(1), TLIEN_BLOCK - 1, TLIEN_BLOCK, TLIEN_BLOCK + 1, size_t(5000)}) {
    SCOPED_TRACE(n);
    std::vector<TLIEN> want = program_links(n);
    TLIEN_STORE s;
    for (const TLIEN& l : want) s.push_back(l);
    ASSERT_EQ(s.size(), n);
    for (size_t i = 0; i < n; i++) ASSERT_TRUE(same_link(s[i], want[i])) << "forward " << i;
    for (size_t i = n; i-- > 0;) ASSERT_TRUE(same_link(s[i], want[i])) << "back " << i;
    std::mt19937 rng(7);
    for (int k = 0; k < 2000; k++) {
      size_t i = rng() % n;
      ASSERT_TRUE(same_link(s[i], want[i])) << "at " << i;
    }
    EXPECT_TRUE(same_link(s.back(), want.back()));
    size_t count = 0;
    for (TLIEN l : s) EXPECT_TRUE(same_link(l, want[count++]));
    EXPECT_EQ(count, n);
  }
}

TEST(TrajetPack, LinksTakeAFewBytesEach) {
  std::vector<TLIEN> want = program_links(100000);
  TLIEN_STORE s;
  for (const TLIEN& l : want) s.push_back(l);
  EXPECT_LT(s.bytes(), want.size() * sizeof(TLIEN) / 2);
}

// Links of a tape of straight moves and arcs in turn: each straight move
// takes its own time, the arcs between them one time at one feed. The
// arcs' times are told by the times before, the files by the link before
// or given when they change; all read back to the bit.
TEST(TrajetPack, LinksOfRepeatedTimesReadBackAndKeepNoTimeBytes) {
  const float odd[] = {-0.0f, std::numeric_limits<float>::quiet_NaN(), 2.5f};
  auto tape = [&](bool repeat) {
    std::vector<TLIEN> v;
    int32_t next = 0;
    for (uint32_t i = 0; v.size() < 4000 * TLIEN_BLOCK; i++) {
      float own = 0.001f * (float)(i + 1);
      float arc = repeat ? 0.0785f + (float)(i / 500) : own + 0.5f;
      uint32_t file = i % 37 == 36 ? 1 + i % 3 : 0;
      float times[3] = {own, arc, i % 29 == 28 ? odd[i % 3] : repeat ? arc : own + 0.25f};
      for (int m = 0; m < 3; m++) {
        v.push_back(link(next, 30 * i + 10 * (uint32_t)m, times[m], 9, m == 2 ? file : 0, 0));
        next += 9;
      }
    }
    return v;
  };
  std::vector<TLIEN> want = tape(true);
  TLIEN_STORE s, distinct;
  for (const TLIEN& l : want) s.push_back(l);
  for (const TLIEN& l : tape(false)) distinct.push_back(l);
  for (size_t i = want.size(); i-- > 0;) ASSERT_TRUE(same_link(s[i], want[i])) << i;
  // Two arcs in three links keep no time of theirs: 4 bytes each, less the
  // byte of flags that says which time it is.
  EXPECT_LT(s.bytes() + want.size() * 2 / 3 * 2, distinct.bytes());
}

TEST(TrajetPack, LinksChangedInPlaceKeepTheirChange) {
  std::vector<TLIEN> want = program_links(10 * TLIEN_BLOCK + 3);
  TLIEN_STORE s;
  for (const TLIEN& l : want) s.push_back(l);
  // In a packed block, read just before (the cache holds it), and in the open block.
  for (size_t i : {size_t(2 * TLIEN_BLOCK + 5), size_t(0), want.size() - 1}) {
    (void)s[i];
    TLIEN* l = s.edit(i);
    l->time += 1;
    l->record_count = 77;
    want[i].time += 1;
    want[i].record_count = 77;
  }
  // A change made through the same pointer twice, the block read between.
  TLIEN* l = s.edit(3 * TLIEN_BLOCK);
  (void)s[3 * TLIEN_BLOCK + 1];
  l->level = 9;
  want[3 * TLIEN_BLOCK].level = 9;
  // Links appended after the changes.
  for (int k = 0; k < 40; k++) {
    want.push_back(link(k, (uint32_t)k, 0, 1, 2, 3));
    s.push_back(want.back());
  }
  for (size_t i = 0; i < want.size(); i++) ASSERT_TRUE(same_link(s[i], want[i])) << i;
}

TEST(TrajetPack, LinksMoveAndClear) {
  std::vector<TLIEN> want = program_links(3 * TLIEN_BLOCK + 7);
  TLIEN_STORE a;
  for (const TLIEN& l : want) a.push_back(l);
  (void)a[4];
  TLIEN_STORE b = std::move(a);
  EXPECT_EQ(a.size(), 0u);
  ASSERT_EQ(b.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) ASSERT_TRUE(same_link(b[i], want[i])) << i;
  b.clear();
  EXPECT_TRUE(b.empty());
  b.push_back(want[5]);
  EXPECT_TRUE(same_link(b[0], want[5]));
}

// Blocks written in place where there is room lie where append would have
// put them, with the same bytes: chunks filled to their end, blocks of the
// most a block takes and of a few bytes, a chunk left for the next block.
TEST(TrajetPack, BlocksWrittenInPlaceLieWhereAppendPutsThem) {
  const uint32_t sizes[] = {1, 992, 576, 40, 7, 1000, 3, 65536, 12, 992};
  PACK_CHUNKS appended, in_place;
  uint8_t bytes[1 << 16];
  for (int k = 0; k < 400; k++) {
    const uint32_t n = sizes[k % 10], most = std::max<uint32_t>(n, 992);
    for (uint32_t i = 0; i < n; i++) bytes[i] = (uint8_t)(k * 31 + i);
    appended.append(bytes, n);
    if (uint8_t* at = in_place.room(most)) {
      std::memcpy(at, bytes, n);
      in_place.commit(n);
    } else {
      in_place.append(bytes, n);
    }
  }
  ASSERT_EQ(in_place.size(), appended.size());
  ASSERT_EQ(in_place.chunks.size(), appended.chunks.size());
  EXPECT_EQ(in_place.used, appended.used);
  for (size_t b = 0; b < appended.size(); b++) {
    SCOPED_TRACE(b);
    ASSERT_EQ(in_place.blocks[b].chunk, appended.blocks[b].chunk);
    ASSERT_EQ(in_place.blocks[b].at, appended.blocks[b].at);
    const uint32_t n = sizes[b % 10];
    ASSERT_EQ(std::memcmp(in_place.bytes(b), appended.bytes(b), n), 0);
  }
}

// The last link, read and changed without a look-up, is the one at the end
// whatever brought the store to its size: appends across blocks, cuts at a
// block's end, within the open block and back into a packed one; a link
// appended after the change leaves it as changed.
TEST(TrajetPack, LastLinkIsTheOneAtTheEnd) {
  constexpr size_t B = TLIEN_BLOCK;
  struct Case {
    const char* what;
    size_t n, cut;
  };
  const Case cases[] = {
      {"one", 1, 1},
      {"a block", B, B},
      {"a block and one", B + 1, B + 1},
      {"cut at a block's end", 5 * B + 3, 2 * B},
      {"cut within the open block", 5 * B + 7, 5 * B + 2},
      {"cut into a packed block", 5 * B + 7, 2 * B + 9},
      {"cut to the first", 3 * B, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TLIEN> want = program_links(c.n);
    TLIEN_STORE s;
    for (const TLIEN& l : want) s.push_back(l);
    s.truncate(c.cut);
    want.resize(c.cut);
    ASSERT_TRUE(same_link(s.last(), want.back()));
    const uint64_t stamp = s.stamp();
    TLIEN* l = s.edit_last();
    EXPECT_NE(s.stamp(), stamp);
    l->time = 9.5f;
    l->record_count = 3;
    want.back().time = 9.5f;
    want.back().record_count = 3;
    EXPECT_TRUE(same_link(s[c.cut - 1], want.back()));
    want.push_back(link(-1, 77, 0, 0, 1, 2));
    s.push_back(want.back());
    EXPECT_TRUE(same_link(s.last(), want.back()));
    for (size_t i = 0; i < want.size(); i++) ASSERT_TRUE(same_link(s[i], want[i])) << i;
  }
}

bool same_record(const TREC& a, const TREC& b) {
  return a.code == b.code && a.colour == b.colour && std::memcmp(a.values, b.values, sizeof a.values) == 0;
}

// Records as a tape records them: two variables set in turn, moves, block
// numbers; types that share a slot of the history (1 and 33, 4 and 36),
// high code bytes, and values of every kind of float.
std::vector<TREC> program_records(size_t n) {
  std::mt19937 rng(12);
  const float odd[] = {-0.0f, 0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min(),
                       -std::numeric_limits<float>::infinity(), 2.5f};
  std::vector<TREC> v;
  for (size_t i = 0; v.size() < n; i++) {
    auto add = [&](uint16_t code, uint16_t colour, float a, float b, float c) {
      TREC r;
      r.code = code;
      r.colour = colour;
      r.values[0] = a;
      r.values[1] = b;
      r.values[2] = c;
      v.push_back(r);
    };
    float x = (float)(rng() % 8000) / 8, y = (float)(rng() % 8000) / 8;
    add(1, 0, 17, 1, x);
    add(1, 0, 18, 1, y);
    add(4, 2, x, y, -0.125f);
    if (i % 5 == 0) add(14, 0, (float)i, 0, 0);
    if (i % 7 == 0) add(33, 0, 17, 2, x);
    if (i % 9 == 0) add(36 | TREC_INTERMEDIATE, 5, odd[i % 6], odd[(i + 2) % 6], odd[(i + 4) % 6]);
    if (i % 13 == 0) add(4, 2, odd[i % 6], y, odd[(i + 1) % 6]);
  }
  v.resize(n);
  return v;
}

TEST(TrajetPack, RecordsReadBackToTheBit) {
  for (size_t n : {size_t(1), TREC_PACK_BLOCK, TREC_PACK_BLOCK + 1, size_t(20000)}) {
    SCOPED_TRACE(n);
    std::vector<TREC> want = program_records(n);
    TREC_PACK s;
    for (const TREC& r : want) s.push_back(r);
    ASSERT_EQ(s.size(), n);
    // Packed, before any reading back takes the blocks of a step decoded.
    if (n == 20000) {
      EXPECT_LT(s.bytes(), n * sizeof(TREC) * 2 / 3);
    }
    for (size_t i = 0; i < n; i++) ASSERT_TRUE(same_record(s[i], want[i])) << "forward " << i;
    for (size_t i = n; i-- > 0;) ASSERT_TRUE(same_record(s[i], want[i])) << "back " << i;
    std::mt19937 rng(5);
    for (int k = 0; k < 2000; k++) {
      size_t i = rng() % n;
      ASSERT_TRUE(same_record(s[i], want[i])) << "at " << i;
    }
  }
}

// A macro that keeps the point of the move just recorded writes variable
// records of the move's values: told by the record they come from, they
// read back to the bit whichever of the two records before holds them.
TEST(TrajetPack, RecordsOfTheValuesJustRecordedReadBackAndKeepNoValueBytes) {
  auto tape = [](bool kept) {
    std::vector<TREC> v;
    for (uint32_t i = 0; v.size() < 3000 * TREC_PACK_BLOCK; i++) {
      TREC m;
      m.code = 4;
      m.colour = (uint16_t)(2 + i % 2);
      for (int c = 0; c < 3; c++) m.values[c] = 0.125f * (float)(i * 3 + (uint32_t)c + 1);
      v.push_back(m);
      for (int c = 0; c < 3; c++) {
        TREC r;
        r.code = (uint16_t)(1 | (i % 11 == 0 ? TREC_INTERMEDIATE : 0));
        r.values[0] = (float)(17 + c);
        r.values[1] = 0;
        // The third keeps a value of the record two before: the second's.
        r.values[2] = kept ? (c < 2 ? m.values[c] : v.back().values[2]) : -0.5f * (float)(i * 3 + (uint32_t)c + 1);
        v.push_back(r);
      }
    }
    return v;
  };
  std::vector<TREC> want = tape(true);
  TREC_PACK s, own;
  for (const TREC& r : want) s.push_back(r);
  for (const TREC& r : tape(false)) own.push_back(r);
  for (size_t i = want.size(); i-- > 0;) ASSERT_TRUE(same_record(s[i], want[i])) << i;
  // Three values in four records take a byte instead of four.
  EXPECT_LT(s.bytes() + want.size() * 3 / 4 * 2, own.bytes());
}

TEST(TrajetPack, RecordsChangedAndCutKeepWhatIsLeft) {
  std::vector<TREC> want = program_records(10 * TREC_PACK_BLOCK + 4);
  TREC_PACK s;
  for (const TREC& r : want) s.push_back(r);
  // Changes in a packed block (read just before) and in the open block.
  for (size_t i : {size_t(TREC_PACK_BLOCK + 3), size_t(6 * TREC_PACK_BLOCK), want.size() - 2}) {
    (void)s[i];
    TREC* r = s.edit(i);
    r->values[1] = -7.5f;
    want[i].values[1] = -7.5f;
  }
  for (size_t i = 0; i < want.size(); i++) ASSERT_TRUE(same_record(s[i], want[i])) << i;
  // Cut inside the changed packed block, then records appended.
  s.truncate(6 * TREC_PACK_BLOCK + 9);
  want.resize(6 * TREC_PACK_BLOCK + 9);
  std::vector<TREC> more = program_records(3 * TREC_PACK_BLOCK);
  for (const TREC& r : more) {
    s.push_back(r);
    want.push_back(r);
  }
  ASSERT_EQ(s.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) ASSERT_TRUE(same_record(s[i], want[i])) << "after the cut " << i;
  // Cut inside the open block, and to nothing.
  s.truncate(want.size() - 3);
  want.resize(want.size() - 3);
  for (size_t i = 0; i < want.size(); i++) ASSERT_TRUE(same_record(s[i], want[i])) << "short " << i;
  s.truncate(0);
  EXPECT_EQ(s.size(), 0u);
  s.push_back(want[2]);
  EXPECT_TRUE(same_record(s[0], want[2]));
}

// A cut at the end of a block, then records appended: each reads back as
// appended, the ones kept as they were.
TEST(TrajetPack, RecordsCutAtTheEndOfABlockTakeWhatIsAppended) {
  for (size_t cut : {size_t(0), TREC_PACK_BLOCK, 2 * TREC_PACK_BLOCK, 5 * TREC_PACK_BLOCK, 6 * TREC_PACK_BLOCK}) {
    SCOPED_TRACE(cut);
    std::vector<TREC> want = program_records(6 * TREC_PACK_BLOCK + 7);
    TREC_PACK s;
    for (const TREC& r : want) s.push_back(r);
    s.truncate(cut);
    want.resize(cut);
    std::vector<TREC> more = program_records(2 * TREC_PACK_BLOCK + 3);
    for (TREC& m : more) m.colour = 11;
    for (const TREC& m : more) {
      s.push_back(m);
      want.push_back(m);
    }
    ASSERT_EQ(s.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) ASSERT_TRUE(same_record(s[i], want[i])) << i;
  }
}

// Stepping reads the span before a step again and again: a store read back
// keeps many decoded blocks, which must follow every change, cut, swap and
// clear; a store only read forward keeps none.
TEST(TrajetPack, RecordsReadAgainAfterGoingBackFollowEveryChange) {
  std::vector<TREC> want = program_records(200 * TREC_PACK_BLOCK + 5);
  TREC_PACK s;
  for (const TREC& r : want) s.push_back(r);
  size_t forward_bytes = s.bytes();
  for (size_t i = 0; i < want.size(); i++) ASSERT_TRUE(same_record(s[i], want[i])) << "forward " << i;
  EXPECT_EQ(s.bytes(), forward_bytes);
  auto span = [&](size_t from, size_t to, const char* what) {
    for (int round = 0; round < 2; round++)
      for (size_t i = from; i < to; i++) ASSERT_TRUE(same_record(s[i], want[i])) << what << " " << i;
  };
  span(40 * TREC_PACK_BLOCK, 110 * TREC_PACK_BLOCK, "span");
  EXPECT_GT(s.bytes(), forward_bytes);
  // A change in a block held decoded, seen at once.
  TREC* r = s.edit(50 * TREC_PACK_BLOCK + 1);
  r->values[0] = 123.25f;
  want[50 * TREC_PACK_BLOCK + 1].values[0] = 123.25f;
  span(40 * TREC_PACK_BLOCK, 110 * TREC_PACK_BLOCK, "changed");
  // Cut inside the span and filled again with other records.
  s.truncate(60 * TREC_PACK_BLOCK + 3);
  want.resize(60 * TREC_PACK_BLOCK + 3);
  std::vector<TREC> more = program_records(80 * TREC_PACK_BLOCK);
  for (TREC& m : more) m.values[2] += 1000;
  for (const TREC& m : more) {
    s.push_back(m);
    want.push_back(m);
  }
  span(40 * TREC_PACK_BLOCK, 130 * TREC_PACK_BLOCK, "refilled");
  // Swapped with a store of other records, read back on both sides.
  std::vector<TREC> other = program_records(100 * TREC_PACK_BLOCK);
  for (TREC& o : other) o.colour = 9;
  TREC_PACK t;
  for (const TREC& o : other) t.push_back(o);
  for (size_t i = other.size(); i-- > 0;) ASSERT_TRUE(same_record(t[i], other[i])) << "other " << i;
  s.swap(t);
  // Read back from the end, so that a block held before the swap is met
  // before its place is taken.
  for (size_t i = other.size(); i-- > 0;) ASSERT_TRUE(same_record(s[i], other[i])) << "swapped " << i;
  for (size_t i = want.size(); i-- > 0;) ASSERT_TRUE(same_record(t[i], want[i])) << "swapped back " << i;
  // Cleared and filled again.
  t.clear();
  for (const TREC& o : other) t.push_back(o);
  for (size_t i = other.size(); i-- > 0;) ASSERT_TRUE(same_record(t[i], other[i])) << "cleared " << i;
}

TREC_ARC arc_at(float x, float y, float z, uint16_t colour) {
  TREC_ARC a{};
  const float c[3] = {x + 5, y, z}, ax[3] = {0, 0, -1};
  std::memcpy(a.centre, c, sizeof c);
  std::memcpy(a.axis, ax, sizeof ax);
  const float s[6] = {x, y, z, 0, 0, 1}, e[6] = {x + 5, y + 5, z, 0, 0, 1};
  std::memcpy(a.start, s, sizeof s);
  std::memcpy(a.end, e, sizeof e);
  a.radius = 5;
  a.intol = 0.01f;
  a.turns = 0;
  a.steps = 14;
  a.axis_colour = 3;
  a.colour = colour;
  return a;
}

TEST(TrajetPack, ArcsReadBackToTheBit) {
  std::vector<TREC_ARC> want;
  std::mt19937 rng(3);
  for (int i = 0; want.size() < 20 * TREC_ARC_BLOCK + 9; i++) {
    // Chained arcs (each starts where the one before ended), then loose ones.
    TREC_ARC a = i % 3 == 2 && !want.empty()
                     ? arc_at(want.back().end[0], want.back().end[1], want.back().end[2], 4)
                     : arc_at((float)(rng() % 1000) / 8, (float)(rng() % 1000) / 8, -0.25f, 4);
    switch (i % 11) {
      case 1: a.start[2] = -0.0f; a.centre[2] = 0.0f; break;   // zeros of both signs are told apart
      case 3: a.end[5] = -1; a.start[3] = std::numeric_limits<float>::quiet_NaN(); break;
      case 4: a.radius = std::nextafter(5.0f, 6.0f); a.steps = 100000; a.turns = -3; break;
      case 6: a.axis[2] = 1; a.intol = 0; a.colour = 65535; break;
      case 7: case 9: a.axis[2] = 1; break;   // both senses in turn
      case 8: a.end[2] = a.start[2] + 1; a.centre[1] = -0.0f; break;   // a helix
      default: break;
    }
    want.push_back(a);
  }
  TREC_ARC_PACK s;
  for (const TREC_ARC& a : want) s.push_back(a);
  ASSERT_EQ(s.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) ASSERT_TRUE(same_arc(s[i], want[i])) << "forward " << i;
  for (size_t i = want.size(); i-- > 0;) ASSERT_TRUE(same_arc(s[i], want[i])) << "back " << i;
  for (int k = 0; k < 1000; k++) {
    size_t i = rng() % want.size();
    ASSERT_TRUE(same_arc(s[i], want[i])) << "at " << i;
  }
  TREC_ARC_PACK moved = std::move(s);
  EXPECT_EQ(s.size(), 0u);
  for (size_t i = 0; i < want.size(); i++) ASSERT_TRUE(same_arc(moved[i], want[i])) << "moved " << i;
}

// A store of many kept arcs reads every record as the arc computes it,
// whichever block of arcs the record's arc was packed in.
TEST(TrajetPack, StoreRecordsOfPackedArcs) {
  TREC_STORE s;
  std::vector<TREC_ARC> arcs;
  for (int i = 0; i < 3 * (int)TREC_ARC_BLOCK + 5; i++) {
    TREC_ARC a = arc_at((float)i, (float)(2 * i), 0, (uint16_t)(i % 5));
    a.steps = 10 + 2 * (i % 3);
    arcs.push_back(a);
    int32_t k = s.add_arc(a);
    ASSERT_EQ(k, i);
    TREC w;
    w.code = 4;
    w.values[0] = (float)i;
    s.push_back(w);
    for (int32_t r = 0; r < TREC_ARC_DESCRIPTION + a.steps + 1; r++) s.push_step(k, r);
  }
  std::vector<TREC> want;
  for (const TREC_ARC& a : arcs) {
    TREC w;
    w.code = 4;
    w.values[0] = (float)(&a - arcs.data());
    want.push_back(w);
    TREC_ARC_GEOM g;
    trec_arc_geom(a, &g);
    for (int32_t r = 0; r < TREC_ARC_DESCRIPTION + a.steps + 1; r++) want.push_back(trec_arc_record(a, g, r));
  }
  ASSERT_EQ(s.size(), want.size());
  auto same = [](const TREC& a, const TREC& b) {
    return a.code == b.code && a.colour == b.colour && std::memcmp(a.values, b.values, sizeof a.values) == 0;
  };
  // Backwards first: every arc's block is read out of order.
  for (size_t i = want.size(); i-- > 0;) ASSERT_TRUE(same(s[i], want[i])) << i;
  s.walk(0, s.size(), [&](const TREC& r, size_t i) {
    EXPECT_TRUE(same(r, want[i])) << i;
    return true;
  });
}


// The walk for the last points gives the written records of a range and, of
// every row of an arc's computed records in it, its last step only: none for
// a row of description records, the last within the range for a row it cuts.
TEST(TrajetPack, WalkOfLastPointsKeepsTheLastStepOfEveryRow) {
  TREC_STORE s;
  std::vector<int> row;   // per record: -1 written, else the row it belongs to
  auto written = [&](float v) {
    TREC w;
    w.code = 4;
    w.values[0] = v;
    s.push_back(w);
    row.push_back(-1);
  };
  auto steps = [&](int32_t arc, int32_t from, int32_t to, int id) {
    for (int32_t k = from; k < to; k++) {
      s.push_step(arc, k);
      row.push_back(id);
    }
  };
  TREC_ARC a = arc_at(0, 0, 0, 1), b = arc_at(10, 0, -1, 2);
  a.steps = 4;
  b.steps = 6;
  int32_t ia = s.add_arc(a), ib = s.add_arc(b);
  written(1);
  steps(ia, 0, TREC_ARC_DESCRIPTION + 5, 0);   // a whole arc
  written(2);
  steps(ib, 0, 6, 1);                           // description records only
  written(3);
  steps(ib, 6, TREC_ARC_DESCRIPTION + 7, 2);   // the rest of it, steps included
  steps(ia, 0, TREC_ARC_DESCRIPTION + 2, 3);   // the first arc again, right after
  written(4);
  ASSERT_EQ(s.size(), row.size());
  auto same = [](const TREC& x, const TREC& y) {
    return x.code == y.code && x.colour == y.colour && std::memcmp(x.values, y.values, sizeof x.values) == 0;
  };
  for (size_t from = 0; from <= s.size(); from++)
    for (size_t to = from; to <= s.size() + 1; to++) {
      SCOPED_TRACE(testing::Message() << from << ".." << to);
      std::vector<size_t> want;
      for (size_t k = from; k < std::min(to, s.size()); k++) {
        bool last_of_row = k + 1 >= std::min(to, s.size()) || row[k + 1] != row[k];
        if (row[k] < 0 || (last_of_row && (s[k].code & 0xff) == TREC_ARC_CW)) want.push_back(k);
      }
      std::vector<size_t> got;
      s.walk_last_points(from, to, [&](const TREC& r, size_t k) {
        EXPECT_TRUE(same(r, s[k])) << k;
        got.push_back(k);
        return true;
      });
      ASSERT_EQ(got, want);
    }
  // It stops when asked to.
  int seen = 0;
  s.walk_last_points(0, s.size(), [&](const TREC&, size_t) { return ++seen < 2; });
  EXPECT_EQ(seen, 2);
}

// A store of many runs (whole arcs, arcs split by written records, an arc
// taken up again later, long gaps) reads every record, its arc and its
// writability as a plain list of what was appended, across the blocks the
// runs are packed in, walked from anywhere, and after cuts at and beside
// block ends with more appended.
TEST(TrajetPack, StoreOfManyRunsReadsAsWhatWasAppended) {
  struct ITEM {
    int32_t arc;   // -1: a written record
    int32_t k;
    float v;
  };
  TREC_STORE s;
  std::vector<ITEM> model;
  std::vector<TREC_ARC> arcs;
  std::mt19937 rng(7);
  auto written = [&]() {
    TREC w;
    w.code = 4;
    w.values[0] = (float)model.size();
    s.push_back(w);
    model.push_back({-1, 0, w.values[0]});
  };
  auto steps = [&](int32_t arc, int32_t from, int32_t n) {
    if (rng() % 2) s.push_steps(arc, from, (uint32_t)n);
    else for (int32_t j = 0; j < n; j++) s.push_step(arc, from + j);
    for (int32_t j = 0; j < n; j++) model.push_back({arc, from + j, 0});
  };
  auto new_arc = [&]() {
    TREC_ARC a = arc_at((float)(arcs.size() % 50), (float)(arcs.size() % 7), 0, (uint16_t)(arcs.size() % 3));
    a.steps = 4 + 2 * (int32_t)(rng() % 3);
    arcs.push_back(a);
    int32_t id = s.add_arc(a);
    EXPECT_EQ(id, (int32_t)arcs.size() - 1);
    return id;
  };
  auto grow = [&](int runs) {
    for (int i = 0; i < runs; i++) {
      int32_t id = new_arc();
      int32_t all = TREC_ARC_DESCRIPTION + arcs[(size_t)id].steps + 1;
      switch (rng() % 6) {
        case 0:   // split by a written record
          steps(id, 0, 5);
          written();
          steps(id, 5, all - 5);
          break;
        case 1:   // a long gap of written records
          for (int g = 0; g < 140; g++) written();
          steps(id, 0, all);
          break;
        case 2:   // an earlier arc again, from its middle
          steps(id, 0, all);
          steps(id > 3 ? id - 3 : id, 2, 6);
          break;
        default:
          steps(id, 0, all);
          break;
      }
      if (rng() % 2) written();
    }
  };
  auto same = [](const TREC& a, const TREC& b) {
    return a.code == b.code && a.colour == b.colour && std::memcmp(a.values, b.values, sizeof a.values) == 0;
  };
  auto want = [&](size_t k) {
    const ITEM& it = model[k];
    if (it.arc < 0) {
      TREC w;
      w.code = 4;
      w.values[0] = it.v;
      return w;
    }
    TREC_ARC_GEOM g;
    trec_arc_geom(arcs[(size_t)it.arc], &g);
    return trec_arc_record(arcs[(size_t)it.arc], g, it.k);
  };
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_EQ(s.size(), model.size());
    for (size_t k = model.size(); k-- > 0;) {
      ASSERT_TRUE(same(s[k], want(k))) << k;
      const TREC_ARC* a = s.arc_of(k);
      if (model[k].arc < 0) {
        ASSERT_EQ(a, nullptr) << k;
        ASSERT_NE(s.real(k), nullptr) << k;
      } else {
        ASSERT_NE(a, nullptr) << k;
        ASSERT_EQ(std::memcmp(a, &arcs[(size_t)model[k].arc], sizeof *a), 0) << k;
        ASSERT_EQ(s.real(k), nullptr) << k;
      }
    }
    for (int w = 0; w < 40; w++) {
      size_t from = rng() % (model.size() + 1), to = from + rng() % 400;
      size_t next = from;
      s.walk(from, to, [&](const TREC& r, size_t k) {
        EXPECT_EQ(k, next++);
        EXPECT_TRUE(same(r, want(k))) << k;
        return true;
      });
      EXPECT_EQ(next, std::min(to, model.size()));
    }
  };
  grow(12 * (int)PACK_BLOCK + 5);
  check("grown");
  // Cuts: inside a run, at a run's start, then at a written record, each
  // followed by more; then to the end of a block of runs, exactly.
  for (int cut = 0; cut < 4; cut++) {
    size_t n = model.size() * (size_t)(7 - cut) / 9;
    if (cut == 1)
      while (n > 0 && !(model[n].arc >= 0 && (model[n - 1].arc != model[n].arc || model[n].k == 0))) n--;
    if (cut == 2)
      while (n > 0 && model[n].arc >= 0) n--;
    if (cut == 3) {
      // At the start of run 2 * PACK_BLOCK: two whole blocks of runs kept.
      size_t runs = 0;
      for (n = 0; n < model.size(); n++) {
        bool starts = model[n].arc >= 0 && (n == 0 || model[n - 1].arc != model[n].arc ||
                                            model[n - 1].k + 1 != model[n].k);
        if (starts && runs++ == 2 * PACK_BLOCK) break;
      }
      ASSERT_LT(n, model.size());
    }
    s.resize(n);
    model.resize(n);
    check("cut");
    grow(3 * (int)PACK_BLOCK + cut);
    check("grown after a cut");
  }
  s.resize(0);
  model.clear();
  grow(2);
  check("from nothing");
}

// Cut to the end of a block of written records, a store keeps what comes
// after.
TEST(TrajetPack, StoreCutAtTheEndOfABlockKeepsWhatComesAfter) {
  for (size_t n : {TREC_PACK_BLOCK, 2 * TREC_PACK_BLOCK, 2 * TREC_PACK_BLOCK - 1, 2 * TREC_PACK_BLOCK + 1}) {
    SCOPED_TRACE(n);
    TREC_STORE s;
    TREC w;
    w.code = 4;
    for (int i = 0; i < 3 * (int)TREC_PACK_BLOCK; i++) {
      w.values[0] = (float)i;
      s.push_back(w);
    }
    s.resize(n);
    w.values[0] = -1;
    s.push_back(w);
    w.values[0] = -2;
    s.push_back(w);
    ASSERT_EQ(s.size(), n + 2);
    for (size_t k = 0; k < n; k++) ASSERT_EQ(s[k].values[0], (float)k) << k;
    EXPECT_EQ(s[n].values[0], -1.0f);
    EXPECT_EQ(s[n + 1].values[0], -2.0f);
  }
}

}  // namespace
