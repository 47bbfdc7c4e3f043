// Material files written and read back byte for byte, malformed files
// refused cleanly, and the machining lines of configuration files.
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "stock/usi_mat.h"
#include "stock/usi_move.h"
#include "stock/usi_remove.h"
#include "tests/stock/usi_fixture.h"
#include "tests/support/tmpdir.h"
#include "startup/cnf.h"
#include "base/tk_dialog.h"

namespace {

std::string read_all(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void write_all(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
}

void put_u32(std::string& b, uint32_t v) {
  for (int k = 0; k < 4; k++) b.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}
void put_f32(std::string& b, float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  put_u32(b, u);
}
void set_u32(std::string& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; k++) b[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
}
uint32_t get_u32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int k = 0; k < 4; k++) v |= uint32_t(uint8_t(b[at + k])) << (8 * k);
  return v;
}

// Where the file keeps the word of pixel (x, y) of tile k, and the first
// byte of the records.
size_t word_at(long k, int y, int x) { return 114 + 3980 * k + 20 + 132 * y + 12 + 4 * x; }
size_t records_at(const std::string& b) { return 114 + 3980 * size_t(get_u32(b, 86)) * get_u32(b, 90); }

// Records in every list of the stock.
long list_records(const BRUT3D* s) {
  long n = 0;
  for (int k = 0; k < s->columns * s->rows; k++)
    for (int y = 0; y < USI_BLOC_SIZE; y++)
      for (int x = 0; x < USI_BLOC_SIZE; x++) n += usi_px_length(s, &s->tiles[k], y, x);
  return n;
}

// The lists of two stocks differ in a depth or a shade (a stock read from a
// file says initial stock in every ident and colour): the first pixel
// that does, "" when none.
std::string depths_differ(const BRUT3D* a, const BRUT3D* b) {
  const usifx::Pool p = usifx::pool_of(a), q = usifx::pool_of(b);
  if (p.lists.size() != q.lists.size()) return "pixel counts";
  for (size_t i = 0; i < p.lists.size(); i++) {
    if (p.lists[i].size() != q.lists[i].size()) return "length of pixel " + std::to_string(i);
    for (size_t j = 0; j < p.lists[i].size(); j++)
      if (!usifx::same_bits(p.lists[i][j].depth, q.lists[i][j].depth) ||
          p.lists[i][j].shade != q.lists[i][j].shade)
        return "pixel " + std::to_string(i) + " record " + std::to_string(j);
  }
  return "";
}

// The lists read from a file: every record says initial stock of the slot.
bool all_initial(const BRUT3D* s, int slot) {
  for (const std::vector<RECORD>& l : usifx::pool_of(s).lists)
    for (const RECORD& r : l)
      if (r.ident != USI_IDENT_STOCK || r.colour != slot) return false;
  return true;
}

// A material file of version 30, written as its writer laid it: the
// header, every tile with the pool index of each pixel's first record (the
// given heads, -1 elsewhere), then the pool with its links.
struct OldPixel {
  int tile, y, x;
  int32_t head;
};
std::string old_file(int width, int height, const std::vector<OldPixel>& heads,
                     const std::vector<RECORD>& pool) {
  std::string b = "KORVEL WINDOWS 30             ";
  b.append(4, '\0');
  const float rot[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (float r : rot) put_f32(b, r);
  for (float v : {10.0f, 0.0f, 0.0f, 0.0f}) put_f32(b, v);  // scale, offsets
  const int cols = width / 30 + 1, rows = height / 30 + 1;
  for (int v : {cols, rows, width, height}) put_u32(b, uint32_t(v));
  put_f32(b, -200.0f);
  put_f32(b, 0.0f);
  put_u32(b, uint32_t(pool.size()));
  for (int k = 0; k < cols * rows; k++) {
    b.push_back(1);   // active
    b.push_back(0);   // not modified
    b.append(2, '\0');
    put_u32(b, uint32_t(30 * (k % cols)));
    put_u32(b, uint32_t(30 * (k / cols)));
    put_f32(b, -200.0f);
    put_f32(b, 0.0f);
    for (int y = 0; y < 30; y++) {
      b.push_back(static_cast<char>(y < 5));
      b.append(3, '\0');
      put_f32(b, -200.0f + y);
      put_f32(b, float(y));
      for (int x = 0; x < 30; x++) {
        int32_t h = -1;
        for (const OldPixel& p : heads)
          if (p.tile == k && p.y == y && p.x == x) h = p.head;
        put_u32(b, uint32_t(h));
      }
    }
  }
  for (const RECORD& r : pool) {
    put_f32(b, r.depth);
    put_u32(b, r.ident);
    put_u32(b, uint32_t(r.next));
    b.push_back(static_cast<char>(r.colour));
    b.push_back(static_cast<char>(r.shade));
    b.append(2, '\0');
  }
  return b;
}

// The old file of the tests: a stock of 40 x 10 pixels (two tiles).
std::string old_fixture() {
  // The lists by their records' places: pixel (0, 0) of tile 0 7 -> 9,
  // pixel (3, 0) 2 -> 6, pixel (1, 2) 8 -> 1 -> 3 -> 5, pixel (2, 0) 4,
  // pixel (7, 1) 10, pixel (4, 1) of tile 1 0 -> 11; record 12 released.
  const std::vector<RECORD> p = {
      {0.0f, 1, 11, 11, 7},  {2.0f, 1, 3, 11, 8},    {6.0f, 1, 6, 11, 9},   {-1.0f, 1, 5, 11, 10},
      {0.0f, 1, -1, 11, 11}, {-3.0f, 1, -1, 11, 12}, {-9.0f, 1, -1, 11, 13}, {0.0f, 1, 9, 11, 14},
      {5.0f, 1, 1, 11, 15},  {-5.0f, 1, -1, 11, 16}, {3.5f, 1, -1, 11, 17},  {-7.0f, 1, -1, 11, 18},
      {1.0f, 1, -1, 11, 19}};
  const std::vector<OldPixel> heads = {{0, 0, 0, 7}, {0, 0, 3, 2}, {0, 2, 1, 8}, {0, 0, 2, 4},
                                       {1, 1, 4, 0}, {0, 1, 7, 10}};
  return old_file(40, 10, heads, p);
}

class MatFile : public ::testing::Test {
 protected:
  OUTILIB lib;
  // A directory of this test's own: tests of this file run side by side.
  TestTmpDir tmp;
  std::string dir = tmp.path;
  std::vector<std::string> messages;
  static MatFile* self;
  void SetUp() override {
    self = this;
    msg_language = 2;
    ui_message_set_status_bar([](const char* m) { self->messages.push_back(m); });
    draw_set_area(1200, 1000);
    usi_init();
    outil_lib_init(&lib);
    usifx::add_tool(&lib, 1, 1, 10, 0, 30, 60);
    usi_toolbloc_init();
    std::system(("mkdir -p " + dir).c_str());
  }
  void TearDown() override {
    outil_lib_vider(&lib);
    for (int s : {1, 3}) {
      usi_stock_free(usi_stock_get(s));
      elem_free(elem_slot(s));
    }
    usi_exit();
    draw_set_area(0, 0);
    ui_message_set_status_bar(nullptr);
    msg_language = 1;
  }
  // A small machined box in slot 1: a plunge and a slot.
  BRUT3D* machined() {
    const float c[6] = {0, 0, -10, 40, 30, 0};
    BRUT3D* s = usifx::box_stock(1, c, 4);
    float prev[9] = {10, 15, 5, 0, 0, 1, 1, 0, 0}, travel = 0;
    int refresh = 0;
    USI_MOVE mv{1, &lib, 1, 1, 1, {10, 15, -3, 0, 0, 1, 1, 0, 0}, usi_ident(2, 7)};
    usi_move_do(&mv, prev, nullptr, nullptr, 0, &travel, &refresh);
    float prev2[9] = {10, 15, -3, 0, 0, 1, 1, 0, 0};
    mv.target[0] = 30;
    usi_move_do(&mv, prev2, nullptr, nullptr, 0, &travel, &refresh);
    return s;
  }
};
MatFile* MatFile::self = nullptr;

TEST_F(MatFile, RoundTripByteForByte) {
  BRUT3D* s = machined();
  ASSERT_NE(s, nullptr);
  double vol = usi_stock_volume(s);
  std::string path = dir + "/part";
  ASSERT_EQ(usi_mat_write(1, path.c_str()), 0);
  std::string bytes = read_all(path + ".mat");
  const long n = list_records(s);
  ASSERT_EQ(bytes.size(), 114u + 3980u * s->columns * s->rows + 10u * n);
  EXPECT_EQ(bytes.substr(0, 30), "KORVEL WINDOWS 31             ");
  EXPECT_EQ(get_u32(bytes, 110), uint32_t(n));
  // Read into slot 3 as a machined stock, then written again: the same bytes
  // but for the idents and colours, which now say initial stock of slot 3.
  ELEMENT* e = elem_slot(3);
  elem_free(e);
  e->kind = ELEM_STOCK_FILE;
  std::snprintf(e->file_name, ELEM_NAME_SIZE, "%s", (path + ".mat").c_str());
  ASSERT_EQ(usi_mat_read(3), 0);
  BRUT3D* r = usi_stock_get(3);
  EXPECT_EQ(r->state, 2);
  EXPECT_DOUBLE_EQ(usi_stock_volume(r), vol);
  EXPECT_EQ(depths_differ(r, s), "");
  EXPECT_TRUE(all_initial(r, 3));
  // The pool was taken at once, just as large as the lists need.
  EXPECT_EQ(r->rec_count, r->rec_capacity);
  std::string again = dir + "/again.mat.old";  // holds ".mat": used as given
  ASSERT_EQ(usi_mat_write(3, again.c_str()), 0);
  std::string bytes2 = read_all(again);
  ASSERT_EQ(bytes2.size(), bytes.size());
  ASSERT_EQ(usi_mat_read(3), 0);
  ASSERT_EQ(usi_mat_write(3, (dir + "/third").c_str()), 0);
  EXPECT_EQ(read_all(dir + "/third.mat"), bytes2);  // reading twice: the same stock
  // Idents and colours differ, the rest is the same.
  size_t pool = bytes.size() - 10 * n;
  EXPECT_EQ(bytes.substr(0, pool), bytes2.substr(0, pool));
  for (size_t at = pool; at < bytes.size(); at += 10) {
    ASSERT_EQ(bytes.compare(at, 4, bytes2, at, 4), 0) << at;
    ASSERT_EQ(bytes[at + 9], bytes2[at + 9]) << at;
  }
  // A stock in state 0 writes nothing.
  EXPECT_EQ(usi_mat_write(5, (dir + "/none").c_str()), 1);
  EXPECT_FALSE(std::ifstream(dir + "/none.mat").good());
}

// A stock cut through in places, whose lists take every form (over a
// tile's shared bottom, in the pool, emptied): the whole file is pinned by
// its hash, so that a change of what the lists hold, of their order in the
// file or of the file's layout shows here. Read back and written again,
// every record keeps its depth and shade in its place.
TEST_F(MatFile, AStockCutThroughWritesItsListsAsBefore) {
  const float c[6] = {0, 0, -10, 20, 16, 0};
  BRUT3D* s = usifx::box_stock(1, c, 2);
  ASSERT_NE(s, nullptr);
  float travel = 0;
  int refresh = 0;
  const float path[][3] = {{5, 8, 5}, {5, 8, -4}, {15, 8, -4}, {15, 4, -12}, {5, 4, -12}};
  for (int k = 1; k < 5; k++) {
    float prev[9] = {path[k - 1][0], path[k - 1][1], path[k - 1][2], 0, 0, 1, 1, 0, 0};
    USI_MOVE mv{1, &lib, 1, 1, 1, {path[k][0], path[k][1], path[k][2], 0, 0, 1, 1, 0, 0},
                usi_ident(1, k)};
    ASSERT_TRUE(usi_move_do(&mv, prev, nullptr, nullptr, 0, &travel, &refresh));
  }
  std::string path_name = dir + "/through";
  ASSERT_EQ(usi_mat_write(1, path_name.c_str()), 0);
  std::string bytes = read_all(path_name + ".mat");
  const long n = list_records(s);
  ASSERT_EQ(bytes.size(), 114u + 3980u * s->columns * s->rows + 10u * n);
  uint64_t h = 1469598103934665603ull;
  for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
  EXPECT_EQ(n, 1642);
  EXPECT_EQ(h, 0x21464b6ec0ed3802ull);
  ELEMENT* e = elem_slot(3);
  elem_free(e);
  e->kind = ELEM_STOCK_FILE;
  std::snprintf(e->file_name, ELEM_NAME_SIZE, "%s", (path_name + ".mat").c_str());
  ASSERT_EQ(usi_mat_read(3), 0);
  EXPECT_EQ(depths_differ(usi_stock_get(3), s), "");
  ASSERT_EQ(usi_mat_write(3, (dir + "/again").c_str()), 0);
  std::string bytes2 = read_all(dir + "/again.mat");
  ASSERT_EQ(bytes2.size(), bytes.size());
  size_t pool = bytes.size() - 10u * n;
  EXPECT_EQ(bytes.substr(0, pool), bytes2.substr(0, pool));
  int moved = 0;
  for (size_t at = pool; at < bytes.size(); at += 10)
    moved += bytes.compare(at, 4, bytes2, at, 4) != 0 || bytes[at + 9] != bytes2[at + 9];
  EXPECT_EQ(moved, 0);
}

// A file of version 30 (each pixel's head, then the pool with its links,
// records in any order and a released one among them) reads to the lists
// its links make, in the new layout: a list of two over the tile's shared
// bottom where its second record is the tile's first such, the others in
// the pool; written again it is of version 31 and reads back the same.
TEST_F(MatFile, AnOldVersionFileReadsToTheSameLists) {
  const std::string bytes = old_fixture();
  ASSERT_EQ(bytes.size(), 114u + 3980u * 2 + 16u * 13);
  ELEMENT* e = elem_slot(3);
  elem_free(e);
  e->kind = ELEM_STOCK_FILE;
  const std::string file = dir + "/old.mat";
  write_all(file, bytes);
  std::snprintf(e->file_name, ELEM_NAME_SIZE, "%s", file.c_str());
  ASSERT_EQ(usi_mat_read(3), 0);
  BRUT3D* r = usi_stock_get(3);
  ASSERT_EQ(r->columns, 2);
  auto depths = [&](const BRUT3D* s, int k, int y, int x) {
    std::vector<RECORD> l;
    usi_px_list(s, &s->tiles[k], y, x, l);
    std::vector<std::pair<float, int>> out;
    for (const RECORD& q : l) out.push_back({q.depth, q.shade});
    return out;
  };
  using L = std::vector<std::pair<float, int>>;
  struct Want {
    int k, y, x;
    L list;
  };
  const Want want[] = {
      {0, 0, 0, {{0.0f, 14}, {-5.0f, 16}}},
      {0, 0, 3, {{6.0f, 9}, {-9.0f, 13}}},
      {0, 2, 1, {{5.0f, 15}, {2.0f, 8}, {-1.0f, 10}, {-3.0f, 12}}},
      {0, 0, 2, {{0.0f, 11}}},
      {1, 1, 4, {{0.0f, 7}, {-7.0f, 18}}},
      {0, 1, 7, {{3.5f, 17}}},
  };
  long records = 0;
  for (const Want& w : want) {
    EXPECT_EQ(depths(r, w.k, w.y, w.x), w.list) << w.k << " " << w.y << "," << w.x;
    records += static_cast<long>(w.list.size());
  }
  EXPECT_EQ(list_records(r), records) << "no other pixel holds a list";
  EXPECT_TRUE(all_initial(r, 3));
  // The first list of two sets the tile's bottom; another bottom goes on
  // in the pool.
  EXPECT_FALSE(usi_px_listed(r->tiles[0].rows[0], 0));
  EXPECT_TRUE(usi_px_listed(r->tiles[0].rows[0], 3));
  EXPECT_FALSE(usi_px_listed(r->tiles[1].rows[1], 4));
  // The pool at once for what goes on past the first records: the other
  // list of two's bottom and the list of four's three.
  EXPECT_EQ(r->rec_count, 4);
  EXPECT_EQ(r->rec_capacity, 4);
  // The tiles' and rows' flags and ranges as the file gives them.
  EXPECT_EQ(r->tiles[1].active, 1);
  EXPECT_EQ(r->tiles[1].rows[4].active, 1);
  EXPECT_EQ(r->tiles[1].rows[5].active, 0);
  EXPECT_EQ(r->tiles[1].rows[7].zmax, 7.0f);
  EXPECT_EQ(r->zmin, -200.0f);
  EXPECT_DOUBLE_EQ(usi_stock_volume(r), (5.0 + 15 + (3 + 2) + 7) / 1000.0);  // scale 10
  // Written again: version 31, the same lists.
  const usifx::Pool first = usifx::pool_of(r);
  ASSERT_EQ(usi_mat_write(3, (dir + "/new").c_str()), 0);
  const std::string again = read_all(dir + "/new.mat");
  EXPECT_EQ(again.substr(0, 30), "KORVEL WINDOWS 31             ");
  ASSERT_EQ(again.size(), 114u + 3980u * 2 + 10u * records);
  std::snprintf(e->file_name, ELEM_NAME_SIZE, "%s", (dir + "/new.mat").c_str());
  ASSERT_EQ(usi_mat_read(3), 0);
  EXPECT_EQ(usifx::pool_difference(usifx::pool_of(usi_stock_get(3)), first), "");
}

// Files of either version spoilt: each refused with its message, the
// slot left without a stock, never half read.
TEST_F(MatFile, MalformedFilesEndCleanly) {
  machined();
  std::string path = dir + "/good";
  ASSERT_EQ(usi_mat_write(1, path.c_str()), 0);
  const std::string good = read_all(path + ".mat"), old = old_fixture();
  const size_t recs = records_at(good), old_recs = records_at(old);
  // A filled pixel of the new file, and its count.
  const size_t word = word_at(0, 10, 10);
  const uint32_t count = get_u32(good, word);
  ASSERT_GT(count, 0u);
  const uint32_t nan = 0x7fc00000u;
  struct Case {
    const char* what;
    bool old;  // the file of version 30
    std::function<void(std::string&)> spoil;
  };
  const Case cases[] = {
      {"empty", false, [](std::string& b) { b.clear(); }},
      {"header only", false, [](std::string& b) { b.resize(50); }},
      {"cut in the tiles", false, [](std::string& b) { b.resize(2000); }},
      {"cut in the records", false, [](std::string& b) { b.resize(b.size() - 5); }},
      {"one byte more", false, [](std::string& b) { b.push_back(0); }},
      {"negative columns", false, [&](std::string& b) { set_u32(b, 86, uint32_t(-1)); }},
      {"huge record count", false, [&](std::string& b) { set_u32(b, 110, 0x7fffffff); }},
      {"columns not of the width", false, [&](std::string& b) { set_u32(b, 94, 5000); }},
      {"zero scale", false, [&](std::string& b) { set_u32(b, 70, 0); }},
      {"a tile out of its place", false, [&](std::string& b) { set_u32(b, 114 + 3980 + 4, 0); }},
      {"a count past the total", false, [&](std::string& b) { set_u32(b, word, 1u << 30); }},
      {"a negative count", false, [&](std::string& b) { set_u32(b, word, uint32_t(-1)); }},
      {"counts short of the total", false, [&](std::string& b) { set_u32(b, word, count - 1); }},
      {"counts one past the total", false, [&](std::string& b) { set_u32(b, word, count + 1); }},
      {"a depth not finite", false, [&](std::string& b) { set_u32(b, recs + 10 * 5, nan); }},
      {"records of the old size", true,
       [&](std::string& b) { b.replace(0, 30, "KORVEL WINDOWS 31             "); }},
      {"records of the new size", false,
       [&](std::string& b) { b.replace(0, 30, "KORVEL WINDOWS 30             "); }},
      {"old: cut in the pool", true, [](std::string& b) { b.resize(b.size() - 16); }},
      {"old: head past the pool", true, [&](std::string& b) { set_u32(b, word_at(0, 0, 0), 1u << 30); }},
      {"old: head below none", true, [&](std::string& b) { set_u32(b, word_at(0, 0, 0), uint32_t(-2)); }},
      {"old: next past the pool", true,
       [&](std::string& b) { set_u32(b, old_recs + 16 * 7 + 8, 13); }},
      {"old: a list that loops", true, [&](std::string& b) { set_u32(b, old_recs + 16 * 9 + 8, 7); }},
      {"old: two lists share a record", true,
       [&](std::string& b) { set_u32(b, old_recs + 16 * 6 + 8, 9); }},
      {"old: a depth not finite", true, [&](std::string& b) { set_u32(b, old_recs + 16 * 12, nan); }},
  };
  ELEMENT* e = elem_slot(3);
  elem_free(e);
  e->kind = ELEM_STOCK_FILE;
  std::string bad = dir + "/bad.mat";
  std::snprintf(e->file_name, ELEM_NAME_SIZE, "%s", bad.c_str());
  // Both files read as they are.
  for (const std::string* f : {&good, &old}) {
    write_all(bad, *f);
    ASSERT_EQ(usi_mat_read(3), 0);
    usi_stock_free(usi_stock_get(3));
  }
  for (const Case& c : cases) {
    std::string b = c.old ? old : good;
    c.spoil(b);
    write_all(bad, b);
    messages.clear();
    EXPECT_EQ(usi_mat_read(3), 2) << c.what;
    EXPECT_EQ(usi_stock_get(3)->state, 0) << c.what;
    EXPECT_EQ(usi_stock_get(3)->tiles, nullptr) << c.what;
    ASSERT_FALSE(messages.empty()) << c.what;
    EXPECT_NE(messages.back().find(bad), std::string::npos) << c.what << ": " << messages.back();
  }
  std::snprintf(e->file_name, ELEM_NAME_SIZE, "%s", (dir + "/missing").c_str());
  EXPECT_EQ(usi_mat_read(3), 1);
}

// A file that cannot be read, or is missing, leaves the stock in memory as
// it was: the new stock replaces the old one only when read whole.
TEST_F(MatFile, AFailedReadKeepsTheStock) {
  machined();
  std::string path = dir + "/kept";
  ASSERT_EQ(usi_mat_write(1, path.c_str()), 0);
  ELEMENT* e = elem_slot(3);
  elem_free(e);
  e->kind = ELEM_STOCK_FILE;
  std::snprintf(e->file_name, ELEM_NAME_SIZE, "%s", (path + ".mat").c_str());
  ASSERT_EQ(usi_mat_read(3), 0);
  BRUT3D* r = usi_stock_get(3);
  const double vol = usi_stock_volume(r);
  ASSERT_GT(vol, 0.0);
  std::string bytes = read_all(path + ".mat");
  write_all(path + ".mat", bytes.substr(0, bytes.size() - 5));
  messages.clear();
  EXPECT_EQ(usi_mat_read(3), 2);
  EXPECT_FALSE(messages.empty());
  EXPECT_EQ(r->state, 2);
  ASSERT_NE(r->tiles, nullptr);
  EXPECT_DOUBLE_EQ(usi_stock_volume(r), vol);
  std::snprintf(e->file_name, ELEM_NAME_SIZE, "%s", (dir + "/missing").c_str());
  EXPECT_EQ(usi_mat_read(3), 1);
  EXPECT_EQ(r->state, 2);
  EXPECT_DOUBLE_EQ(usi_stock_volume(r), vol);
}

TEST_F(MatFile, AFailedWriteIsReportedAndKeepsTheOldFile) {
  machined();
  std::string path = dir + "/kept.mat";
  write_all(path, "old");
  // A directory in the way of the temporary file's rename.
  std::string blocked = dir + "/blocked.mat";
  std::system(("mkdir -p " + blocked + "/x").c_str());
  messages.clear();
  EXPECT_EQ(usi_mat_write(1, blocked.c_str()), 2);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), " Can't create material file");
  EXPECT_EQ(read_all(path), "old");
}

TEST_F(MatFile, SettingsLines) {
  BRUT3D* s = machined();
  elem_slot(1)->progs[0] = 2;
  elem_slot(1)->progs[4] = 0;
  char* buf = nullptr;
  size_t len = 0;
  FILE* f = open_memstream(&buf, &len);
  usi_settings_write(f);
  std::fclose(f);
  std::string text(buf, len);
  std::free(buf);
  EXPECT_EQ(text.substr(0, text.find("USINECRANS")),
            "ALERTE= 1 1 1 1 1.000000\nUSINESCALE= 1 0 0\nUSINECART= 0.100000 0.500000\n");
  EXPECT_NE(text.find("USINEDIM= 1 162 122\nUSINESCL= 1 1 \nUSINEBRUT= 1 \n"
                      "USINETRAJ= 1 0 2\nUSINETRAJ= 1 4 0\n"),
            std::string::npos)
      << text;
  // Read back into a fresh engine: the grid and view come back, empty.
  ECRAN view = s->view;
  int w = s->width, h = s->height;
  usi_stock_free(s);
  elem_slot(1)->progs[0] = elem_slot(1)->progs[4] = -1;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) usi_settings_read_line(line.c_str());
  EXPECT_EQ(s->state, 1);
  EXPECT_EQ(s->width, w);
  EXPECT_EQ(s->height, h);
  EXPECT_FLOAT_EQ(s->view.scale, view.scale);
  EXPECT_FLOAT_EQ(s->view.off_y, view.off_y);
  EXPECT_EQ(usi_stock_volume(s), 0.0);
  EXPECT_EQ(elem_slot(1)->progs[4], 0);
  // Bad lines: ignored with a message, or clamped; short ones change only
  // what they give.
  messages.clear();
  usi_settings_read_line("USINECRANS= 12 2.0");
  usi_settings_read_line("USINETRAJ= 1 50 3");
  usi_settings_read_line("USINEDIM= 1 x");
  EXPECT_EQ(messages.size(), 3u);
  usi_settings_read_line("USINESCL= 2 3.9");
  usi_settings_read_line("USINESCL= 2 1e9");
  usi_settings_read_line("ALERTE= 0 0");
  EXPECT_EQ(usi_alert_spindle, 0);
  EXPECT_EQ(usi_alert_rapid, 0);
  EXPECT_EQ(usi_alert_noncut, 1);
  EXPECT_FLOAT_EQ(usi_min_chipvol, 1.0f);
  usi_settings_read_line("USINECART= 0.3");
  EXPECT_FLOAT_EQ(usi_cart_low, 0.3f);
  EXPECT_FLOAT_EQ(usi_cart_high, 0.5f);
  EXPECT_EQ(usi_settings_read_line("USINECRANT= 1 1 2 3"), 1);
  // A machining tolerance of 0 or less is refused: every chordal count
  // would be endless.
  messages.clear();
  usi_tol = 0.1f;
  EXPECT_EQ(cnf_read_usintol("USINTOL= 0 0.9 12"), 1);
  EXPECT_FLOAT_EQ(usi_tol, 0.1f);
  EXPECT_FLOAT_EQ(usi_refresh_dist, 12.0f);
  EXPECT_EQ(messages.size(), 1u);
  cnf_read_usintol("USINTOL= -1 0.9995 10");
  EXPECT_FLOAT_EQ(usi_tol, 0.1f);
  cnf_read_usintol("USINTOL= 0.05 0.9995 10");
  EXPECT_FLOAT_EQ(usi_tol, 0.05f);
  usi_tol = 0.1f;
  EXPECT_EQ(usi_settings_read_line("OTHER= 1"), 0);
}

}  // namespace
