// Material files written and read back byte for byte, malformed files
// refused cleanly, and the machining lines of configuration files.
#include <fstream>
#include <sstream>
#include <string>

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
  ASSERT_EQ(bytes.size(), 114u + 3980u * s->columns * s->rows + 16u * s->rec_count);
  EXPECT_EQ(bytes.substr(0, 30), "KORVEL WINDOWS 30             ");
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
  for (int i = 0; i < r->rec_count; i++) {
    ASSERT_EQ(r->recs[i].ident, USI_IDENT_STOCK);
    ASSERT_EQ(r->recs[i].colour, 3);
  }
  std::string again = dir + "/again.mat.old";  // holds ".mat": used as given
  ASSERT_EQ(usi_mat_write(3, again.c_str()), 0);
  std::string bytes2 = read_all(again);
  ASSERT_EQ(bytes2.size(), bytes.size());
  ASSERT_EQ(usi_mat_read(3), 0);
  ASSERT_EQ(usi_mat_write(3, (dir + "/third").c_str()), 0);
  EXPECT_EQ(read_all(dir + "/third.mat"), bytes2);  // reading twice: the same stock
  // Idents and colours differ, the rest is the same.
  long n = r->rec_count;
  size_t pool = bytes.size() - 16 * n;
  EXPECT_EQ(bytes.substr(0, pool), bytes2.substr(0, pool));
  // A stock in state 0 writes nothing.
  EXPECT_EQ(usi_mat_write(5, (dir + "/none").c_str()), 1);
  EXPECT_FALSE(std::ifstream(dir + "/none.mat").good());
}

// A stock cut through in places holds released records, whose stale
// contents the file keeps with the rest of the pool in its order: the
// whole file is pinned by its hash, so that a change of the records'
// layout in memory or of their allocation order shows here.
TEST_F(MatFile, AStockCutThroughWritesItsPoolAsBefore) {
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
  ASSERT_GT(s->free_count, 100);
  std::string path_name = dir + "/through";
  ASSERT_EQ(usi_mat_write(1, path_name.c_str()), 0);
  std::string bytes = read_all(path_name + ".mat");
  ASSERT_EQ(bytes.size(), 114u + 3980u * s->columns * s->rows + 16u * s->rec_count);
  uint64_t h = 1469598103934665603ull;
  for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
  EXPECT_EQ(s->rec_count, 2560);
  EXPECT_EQ(h, 0x7f36574880108d81ull);
  // Read back and written again: every record keeps its depth and link in
  // its place, released ones included (idents and colours now say initial
  // stock of slot 3).
  ELEMENT* e = elem_slot(3);
  elem_free(e);
  e->kind = ELEM_STOCK_FILE;
  std::snprintf(e->file_name, ELEM_NAME_SIZE, "%s", (path_name + ".mat").c_str());
  ASSERT_EQ(usi_mat_read(3), 0);
  ASSERT_EQ(usi_mat_write(3, (dir + "/again").c_str()), 0);
  std::string bytes2 = read_all(dir + "/again.mat");
  ASSERT_EQ(bytes2.size(), bytes.size());
  size_t pool = bytes.size() - 16u * s->rec_count;
  EXPECT_EQ(bytes.substr(0, pool), bytes2.substr(0, pool));
  int moved = 0;
  for (size_t at = pool; at < bytes.size(); at += 16)
    moved += bytes.compare(at, 4, bytes2, at, 4) != 0 || bytes.compare(at + 8, 4, bytes2, at + 8, 4) != 0 ||
             bytes.compare(at + 14, 2, bytes2, at + 14, 2) != 0;
  EXPECT_EQ(moved, 0);
}

TEST_F(MatFile, MalformedFilesEndCleanly) {
  machined();
  std::string path = dir + "/good";
  ASSERT_EQ(usi_mat_write(1, path.c_str()), 0);
  const std::string good = read_all(path + ".mat");
  auto put_i32 = [](std::string& b, size_t at, int32_t v) {
    for (int k = 0; k < 4; k++) b[at + k] = static_cast<char>((uint32_t(v) >> (8 * k)) & 0xFF);
  };
  auto get_i32 = [&](size_t at) {
    uint32_t v = 0;
    for (int k = 0; k < 4; k++) v |= uint32_t(uint8_t(good[at + k])) << (8 * k);
    return int32_t(v);
  };
  long tiles = 3980L * get_i32(86) * get_i32(90);
  struct Case {
    const char* what;
    std::function<void(std::string&)> spoil;
  };
  const Case cases[] = {
      {"empty", [](std::string& b) { b.clear(); }},
      {"header only", [](std::string& b) { b.resize(50); }},
      {"cut in the tiles", [](std::string& b) { b.resize(2000); }},
      {"cut in the records", [](std::string& b) { b.resize(b.size() - 5); }},
      {"one byte more", [](std::string& b) { b.push_back(0); }},
      {"negative columns", [&](std::string& b) { put_i32(b, 86, -1); }},
      {"huge record count", [&](std::string& b) { put_i32(b, 110, 0x7fffffff); }},
      {"columns not of the width", [&](std::string& b) { put_i32(b, 94, 5000); }},
      {"head past the pool", [&](std::string& b) { put_i32(b, 114 + 20 + 12, 1 << 30); }},
      {"next past the pool",
       [&](std::string& b) { put_i32(b, 114 + static_cast<size_t>(tiles) + 8, 1 << 30); }},
      {"a list that loops",
       [&](std::string& b) { put_i32(b, 114 + static_cast<size_t>(tiles) + 8, 0); }},
      {"zero scale", [&](std::string& b) { put_i32(b, 70, 0); }},
  };
  ELEMENT* e = elem_slot(3);
  elem_free(e);
  e->kind = ELEM_STOCK_FILE;
  std::string bad = dir + "/bad.mat";
  std::snprintf(e->file_name, ELEM_NAME_SIZE, "%s", bad.c_str());
  for (const Case& c : cases) {
    std::string b = good;
    c.spoil(b);
    write_all(bad, b);
    messages.clear();
    EXPECT_EQ(usi_mat_read(3), 2) << c.what;
    EXPECT_EQ(usi_stock_get(3)->state, 0) << c.what;
    EXPECT_EQ(usi_stock_get(3)->tiles, nullptr) << c.what;
    ASSERT_FALSE(messages.empty()) << c.what;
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
