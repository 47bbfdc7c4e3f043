#include "stock/usi_mat.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/fs.h"
#include "base/msg.h"
#include "base/msg_own.h"
#include "base/simul.h"
#include "base/util_path.h"
#include "view/draw_area.h"
#include "geometry/elem_slot.h"
#include "stock/usi_init.h"
#include "stock/usi_stock.h"
#include "stock/usi3_grid.h"
#include "stock/usi_stock_create.h"
#include "base/tk_dialog.h"
#include "base/ui_hooks.h"
#include "base/usi_hooks.h"
#include "base/msg_hooks.h"

namespace {

// Both versions: a header of 114 bytes, then every tile in the grid's
// order (20 bytes, then per row 12 bytes and a word per pixel: 3980).
// Version 30 gives each pixel the pool index of its first record and ends
// with the pool as it lay (16 bytes a record, links included); version 31
// gives each pixel its record count and ends with the records of every
// list in the tiles' and pixels' order (10 bytes a record), so that the
// file does not depend on how a stock keeps its lists in memory.
constexpr long kHeader = 114;
constexpr long kTile = 3980;
constexpr long kRecordPool = 16;
constexpr long kRecord = 10;
constexpr long kMaxTiles = 4000000;
constexpr int kTagSize = 30;
constexpr int kVersion = 31;
constexpr long kPixels = USI_BLOC_SIZE * USI_BLOC_SIZE;

void put_u8(std::string& b, uint8_t v) { b.push_back(static_cast<char>(v)); }
void put_u32(std::string& b, uint32_t v) {
  for (int k = 0; k < 4; k++) b.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}
void put_i32(std::string& b, int32_t v) { put_u32(b, static_cast<uint32_t>(v)); }
void put_f32(std::string& b, float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  put_u32(b, u);
}
void put_zero(std::string& b, int n) { b.append(static_cast<size_t>(n), '\0'); }

struct Reader {
  const unsigned char* p;
  long n, at = 0;
  uint8_t u8() { return p[at++]; }
  uint32_t u32() {
    uint32_t v = 0;
    for (int k = 0; k < 4; k++) v |= static_cast<uint32_t>(p[at++]) << (8 * k);
    return v;
  }
  int32_t i32() { return static_cast<int32_t>(u32()); }
  float f32() {
    uint32_t u = u32();
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  void skip(int k) { at += k; }
};

std::string mat_path(const char* path) {
  std::string s = path ? path : "";
  if (s.find(".mat") == std::string::npos) s += ".mat";
  return s;
}

// The first bytes of a file of that version.
std::string tag_of(int version) {
  char head[64];
  std::snprintf(head, sizeof head, "KORVEL WINDOWS %d                   ", version);
  return std::string(head, kTagSize);
}

// The stock in version 31; false when its lists hold more records than
// the header's count can say.
bool serialise(const BRUT3D* s, std::string& b) {
  b.append(tag_of(kVersion));
  put_u8(b, s->view.defined);
  put_zero(b, 3);
  for (float r : s->view.rot) put_f32(b, r);
  put_f32(b, s->view.scale);
  put_f32(b, s->view.off_x);
  put_f32(b, s->view.off_y);
  put_f32(b, s->view.off_z);
  put_i32(b, s->columns);
  put_i32(b, s->rows);
  put_i32(b, s->width);
  put_i32(b, s->height);
  put_f32(b, s->zmin);
  put_f32(b, s->zmax);
  const size_t count_at = b.size();
  put_i32(b, 0);  // the records' count, known at the end
  long nt = static_cast<long>(s->columns) * s->rows;
  std::string recs;
  std::vector<RECORD> list;
  long total = 0;
  for (long k = 0; k < nt; k++) {
    const BLOC& t = s->tiles[k];
    put_u8(b, t.active);
    put_u8(b, t.modified);
    put_zero(b, 2);
    put_i32(b, t.x0);
    put_i32(b, t.y0);
    put_f32(b, t.zmin);
    put_f32(b, t.zmax);
    for (int y = 0; y < USI_BLOC_SIZE; y++) {
      const BLOCROW& r = t.rows[y];
      put_u8(b, r.active);
      put_zero(b, 3);
      put_f32(b, r.zmin);
      put_f32(b, r.zmax);
      for (int x = 0; x < USI_BLOC_SIZE; x++) {
        if (!usi_px_filled(r, x)) {
          put_u32(b, 0);
          continue;
        }
        usi_px_list(s, &t, y, x, list);
        put_u32(b, static_cast<uint32_t>(list.size()));
        total += static_cast<long>(list.size());
        if (total > INT32_MAX) return false;
        for (const RECORD& q : list) {
          put_f32(recs, q.depth);
          put_u32(recs, q.ident);
          put_u8(recs, q.colour);
          put_u8(recs, q.shade);
        }
      }
    }
  }
  const uint32_t n = static_cast<uint32_t>(total);
  for (int k = 0; k < 4; k++) b[count_at + k] = static_cast<char>((n >> (8 * k)) & 0xFF);
  b.append(recs);
  return true;
}

bool read_file(const std::string& path, std::string* data) {
  FILE* f = fs_fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data->append(buf, n);
  bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad) data->clear();
  return true;
}

// A tile's fields and its rows' into t, and the words of its pixels;
// false when the tile is not in its place in the grid.
bool read_tile(Reader& r, BLOC* t, long k, int32_t cols, int32_t* words) {
  const uint8_t active = r.u8(), modified = r.u8();
  r.skip(2);
  const int32_t x0 = r.i32(), y0 = r.i32();
  const float zmin = r.f32(), zmax = r.f32();
  if (x0 != USI_BLOC_SIZE * (k % cols) || y0 != USI_BLOC_SIZE * (k / cols)) return false;
  usi_bloc_init(t, x0, y0);
  t->active = active;
  t->modified = modified;
  t->zmin = zmin;
  t->zmax = zmax;
  for (int y = 0; y < USI_BLOC_SIZE; y++) {
    BLOCROW& row = t->rows[y];
    row.active = r.u8();
    r.skip(3);
    row.zmin = r.f32();
    row.zmax = r.f32();
    for (int x = 0; x < USI_BLOC_SIZE; x++) words[y * USI_BLOC_SIZE + x] = r.i32();
  }
  return true;
}

// The lists of one tile as read: counts[i] records for pixel i, one list
// after the other in recs, every record the initial stock's of the slot.
struct TileLists {
  int32_t counts[kPixels];
  std::vector<RECORD> recs;
};

void as_read(RECORD* e, int slot) {
  e->ident = USI_IDENT_STOCK;
  e->colour = static_cast<uint8_t>(slot);
  e->next = -1;
}

// Version 31: the tile's records from q, which follows the lists; false at
// a depth that is not finite.
bool lists_of_counts(Reader& q, const int32_t* counts, TileLists* out, int slot) {
  long n = 0;
  for (long i = 0; i < kPixels; i++) {
    out->counts[i] = counts[i];
    n += counts[i];
  }
  out->recs.resize(static_cast<size_t>(n));
  for (RECORD& e : out->recs) {
    e.depth = q.f32();
    e.ident = q.u32();
    e.colour = q.u8();
    e.shade = q.u8();
    as_read(&e, slot);
    if (!std::isfinite(e.depth)) return false;
  }
  return true;
}

// Version 30: the tile's lists walked from its heads through the pool
// (checked to hold no cycle nor a record reached twice).
void lists_of_heads(const std::vector<RECORD>& pool, const int32_t* heads, TileLists* out,
                    int slot) {
  out->recs.clear();
  for (long i = 0; i < kPixels; i++) {
    int32_t c = 0;
    for (int32_t j = heads[i]; j >= 0; j = pool[j].next, c++) {
      out->recs.push_back(pool[j]);
      as_read(&out->recs.back(), slot);
    }
    out->counts[i] = c;
  }
}

// Pool records the tile's lists take once stored into an empty tile, as
// usi_px_store keeps them: a list of two whose second record is the one of
// the tile's first list of two shares the tile's bottom, any other list
// keeps all but its first record in the pool. (The pool only sized by it:
// it grows past it if ever the lists take more.)
long pool_need(const TileLists& t) {
  long need = 0;
  const RECORD* bottom = nullptr;
  size_t at = 0;
  for (long i = 0; i < kPixels; i++) {
    const int32_t c = t.counts[i];
    if (c == 2 && (!bottom || usi_rec_same(t.recs[at + 1], *bottom))) {
      if (!bottom) bottom = &t.recs[at + 1];
    } else if (c > 0) {
      need += c - 1;
    }
    at += static_cast<size_t>(c);
  }
  return need;
}

// The tile's lists stored. Its rests are made first where a list will be
// listed (every list of a count but 0 or 2 is), so that no memory is asked
// for where a failure could not be answered. False: no memory (18.3).
bool store_tile(BRUT3D* s, BLOC* b, TileLists& t) {
  bool listed = false;
  for (long i = 0; i < kPixels && !listed; i++) listed = t.counts[i] != 0 && t.counts[i] != 2;
  if (listed && !b->rests) {
    b->rests = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * kPixels));
    if (!b->rests) {
      msg_status(msg_text(18, 3));
      return false;
    }
    for (long i = 0; i < kPixels; i++) b->rests[i] = -1;
  }
  size_t at = 0;
  for (int i = 0; i < kPixels; i++) {
    const int32_t c = t.counts[i];
    if (c == 0) continue;
    usi_px_store(s, b, i / USI_BLOC_SIZE, i % USI_BLOC_SIZE, &t.recs[at], c);
    at += static_cast<size_t>(c);
  }
  return true;
}

int load_checked(BRUT3D* s, const std::string& data, int slot) {
  usi_material_epoch++;
  long size = static_cast<long>(data.size());
  if (size < kHeader) return 2;
  // Files before version 31 were read whatever their first bytes said.
  const bool lists = data.compare(0, kTagSize, tag_of(kVersion)) == 0;
  Reader r{reinterpret_cast<const unsigned char*>(data.data()), size};
  r.skip(kTagSize);
  ECRAN v{};
  v.defined = r.u8();
  r.skip(3);
  for (float& q : v.rot) q = r.f32();
  v.scale = r.f32();
  v.off_x = r.f32();
  v.off_y = r.f32();
  v.off_z = r.f32();
  int32_t cols = r.i32(), rows = r.i32(), w = r.i32(), h = r.i32();
  float zmin = r.f32(), zmax = r.f32();
  int32_t n = r.i32();
  if (cols <= 0 || rows <= 0 || w < 0 || h < 0 || n < 0) return 2;
  if (cols != w / USI_BLOC_SIZE + 1 || rows != h / USI_BLOC_SIZE + 1) return 2;
  long nt = static_cast<long>(cols) * rows;
  const long record = lists ? kRecord : kRecordPool;
  if (nt > kMaxTiles || size != kHeader + kTile * nt + record * static_cast<long>(n)) return 2;
  if (!std::isfinite(v.scale) || !(v.scale > 0)) return 2;
  // Zeroed: no tile holds rests until its lists are stored.
  s->tiles = static_cast<BLOC*>(std::calloc(static_cast<size_t>(nt), sizeof(BLOC)));
  if (!s->tiles) {
    msg_status(msg_text(18, 1));
    return 2;
  }
  s->columns = cols;
  s->rows = rows;
  s->view = v;
  s->width = w;
  s->height = h;
  s->zmin = zmin;
  s->zmax = zmax;
  s->zmin_tiles = s->zmax_tiles = 0;
  s->rec_count = s->rec_capacity = 0;
  // Every tile's words: the counts of its lists (31) or their heads (30).
  std::vector<int32_t> words(static_cast<size_t>(nt * kPixels));
  for (long k = 0; k < nt; k++)
    if (!read_tile(r, &s->tiles[k], k, cols, &words[static_cast<size_t>(k * kPixels)])) return 2;
  std::vector<RECORD> pool;
  if (lists) {
    // The counts may not run past the header's total, and must reach it.
    long left = n;
    for (int32_t c : words) {
      // Unsigned: a count of 2^31 or more is past any total.
      if (static_cast<uint32_t>(c) > static_cast<uint32_t>(left)) return 2;
      left -= c;
    }
    if (left != 0) return 2;
  } else {
    for (int32_t hd : words)
      if (hd < -1 || hd >= n) return 2;
    pool.resize(static_cast<size_t>(n));
    for (RECORD& e : pool) {
      e.depth = r.f32();
      e.ident = r.u32();
      e.next = r.i32();
      e.colour = r.u8();
      e.shade = r.u8();
      r.skip(2);
      if (e.next < -1 || e.next >= n || !std::isfinite(e.depth)) return 2;
    }
    // Every record is reached at most once, so no list runs into another
    // or loops.
    std::string seen(static_cast<size_t>(n), '\0');
    auto mark = [&](int32_t i) {
      if (i < 0) return true;
      if (seen[i]) return false;
      seen[i] = 1;
      return true;
    };
    for (int32_t hd : words)
      if (!mark(hd)) return 2;
    for (const RECORD& e : pool)
      if (!mark(e.next)) return 2;
  }
  // Two passes over the lists: the pool they take, allocated at once so
  // that a stock too big is refused, then the lists stored.
  TileLists t;
  for (int pass = 0; pass < 2; pass++) {
    Reader q = r;
    q.at = kHeader + kTile * nt;
    long need = 0;
    for (long k = 0; k < nt; k++) {
      const int32_t* wk = &words[static_cast<size_t>(k * kPixels)];
      if (!lists)
        lists_of_heads(pool, wk, &t, slot);
      else if (!lists_of_counts(q, wk, &t, slot))
        return 2;
      if (pass == 0)
        need += pool_need(t);
      else if (!store_tile(s, &s->tiles[k], t))
        return 2;
    }
    if (pass == 0 && need > 0) {
      s->recs = static_cast<RECORD*>(std::malloc(sizeof(RECORD) * static_cast<size_t>(need)));
      if (!s->recs) {
        msg_status(msg_text(18, 3));
        return 2;
      }
      s->rec_capacity = static_cast<int32_t>(need);
    }
  }
  return 0;
}

// Checks and loads the bytes into the stock. 0 done, 2 malformed or no memory.
int load(BRUT3D* s, const std::string& data, int slot) {
  try {
    return load_checked(s, data, slot);
  } catch (const std::bad_alloc&) {
    // The reader's own tables of a file too big for the memory left.
    msg_status(msg_text(18, 3));
    return 2;
  }
}

// Values staged by the stock lines of a slot until its USINEBRUT= line.
struct Staged {
  ECRAN view;
  int width, height, resolution;
};
Staged g_staged[ELEM_SLOT_COUNT];
bool g_staged_init = false;

void stage_init() {
  if (g_staged_init) return;
  for (Staged& s : g_staged) {
    std::memset(&s, 0, sizeof s);
    s.view.rot[0] = s.view.rot[4] = s.view.rot[8] = 1.0f;
    s.view.scale = 1.0f;
    s.resolution = 1;
  }
  g_staged_init = true;
}

bool keyword(const char* line, const char* key, const char** rest) {
  size_t n = std::strlen(key);
  if (std::strncmp(line, key, n) != 0) return false;
  *rest = line + n;
  return true;
}

void bad_line(const char* line) {
  char msg[400];
  std::snprintf(msg, sizeof msg, msg_own("usi.cnf_bad_line"), line);
  msg_status(msg);
}

bool finite_all(const float* v, int n) {
  for (int i = 0; i < n; i++)
    if (!std::isfinite(v[i])) return false;
  return true;
}

}  // namespace

int usi_mat_write(int slot, const char* path) {
  BRUT3D* s = usi_stock_get(slot);
  if (!s || s->state == 0 || !s->tiles || !path) return 1;
  std::string p = mat_path(path);
  if (tk_confirm_write(p.c_str())) return 1;
  util_mkdirs(p.c_str());
  std::string bytes;
  // A stock whose lists the file cannot count is not written.
  bool ok = serialise(s, bytes);
  FS_REPLACE r;
  ok = ok && fs_replace_open(&r, p.c_str(), "wb");
  if (ok) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), r.f) == bytes.size()) {
      ok = fs_replace_commit(&r);
    } else {
      fs_replace_abort(&r);
      ok = false;
    }
  }
  if (!ok) {
    msg_status(msg_text(18, 28));
    return 2;
  }
  return 0;
}

int usi_mat_read(int slot) {
  BRUT3D* s = usi_stock_get(slot);
  ELEMENT* e = elem_slot(slot);
  if (!s || !e || slot < 0) return 1;
  usi_measure_close();
  draw_cursor(1);
  ui_flush_events();
  std::string p = mat_path(e->file_name);
  std::string data;
  if (!read_file(p, &data)) {
    draw_cursor(2);
    return 1;
  }
  // Read into a new stock: the slot's stock is replaced only by a whole
  // read, so a bad file leaves the user's stock as it was.
  BRUT3D next = *s;
  usi_stock_reset(&next);
  next.state = 2;
  next.slot = slot;
  next.resolution = 1;
  int r = load(&next, data, slot);
  if (r) {
    usi_stock_free(&next);
    char msg[400];
    std::snprintf(msg, sizeof msg, msg_own("usi.mat_bad"), p.c_str());
    msg_status(msg);
  } else {
    usi_stock_free(s);
    usi3_grid_free(usi3_grid_get(slot));
    *s = next;
  }
  draw_cursor(2);
  return r;
}

void usi_default_dir(char* buf, int size) {
  SIMUL* sm = simul_get(-1);
  std::snprintf(buf, size, "%s\\", sm ? sm->MATIERE : "");
}

void usi_settings_write(FILE* f) {
  std::fprintf(f, "ALERTE= %d %d %d %d %f\n", usi_alert_spindle, usi_alert_rapid, usi_alert_noncut,
               usi_alert_holder, usi_min_chipvol);
  std::fprintf(f, "USINESCALE= %d %d %d\n", usi_rough_scale, usi_rough_3d, usi_chipvol_out);
  std::fprintf(f, "USINECART= %f %f\n", usi_cart_low, usi_cart_high);
  for (int slot = 0; slot < ELEM_SLOT_COUNT; slot++) {
    BRUT3D* s = usi_stock_get(slot);
    ELEMENT* e = elem_slot(slot);
    if (!s || !e || s->state == 0) continue;
    if (s->state == 1) {
      const ECRAN& v = s->view;
      std::fprintf(f, "USINECRANS= %d %f\n", slot, v.scale);
      std::fprintf(f, "USINECRANT= %d %f %f %f\n", slot, v.off_x, v.off_y, v.off_z);
      std::fprintf(f, "USINECRANX= %d %f %f %f\n", slot, v.rot[0], v.rot[1], v.rot[2]);
      std::fprintf(f, "USINECRANY= %d %f %f %f\n", slot, v.rot[3], v.rot[4], v.rot[5]);
      std::fprintf(f, "USINECRANZ= %d %f %f %f\n", slot, v.rot[6], v.rot[7], v.rot[8]);
      std::fprintf(f, "USINEDIM= %d %d %d\n", slot, s->width, s->height);
      std::fprintf(f, "USINESCL= %d %d \n", slot, s->resolution);
      std::fprintf(f, "USINEBRUT= %d \n", slot);
    }
    for (int i = 0; i < ELEM_PROGS; i++)
      if (e->progs[i] != -1) std::fprintf(f, "USINETRAJ= %d %d %d\n", slot, i, e->progs[i]);
  }
}

int usi_settings_is_line(const char* line) {
  static const char* const keys[] = {"USINECRANS=", "USINECRANT=", "USINECRANX=", "USINECRANY=",
                                     "USINECRANZ=", "USINEDIM=",   "USINESCL=",   "USINEBRUT=",
                                     "USINETRAJ=",  "ALERTE=",     "USINESCALE=", "USINECART="};
  const char* rest;
  for (const char* k : keys)
    if (line && keyword(line, k, &rest)) return 1;
  return 0;
}

int usi_settings_read_line(const char* line) {
  if (!line) return 0;
  stage_init();
  const char* rest;
  auto slot_ok = [&](int slot) {
    if (slot >= 0 && slot < ELEM_SLOT_COUNT) return true;
    bad_line(line);
    return false;
  };
  int slot;
  float a[4];
  if (keyword(line, "USINECRANS=", &rest)) {
    if (std::sscanf(rest, "%d %f", &slot, &a[0]) != 2 || !std::isfinite(a[0]) || !(a[0] > 0)) {
      bad_line(line);
      return 1;
    }
    if (!slot_ok(slot)) return 1;
    g_staged[slot].view.scale = a[0];
    return 1;
  }
  const char* rows[3] = {"USINECRANX=", "USINECRANY=", "USINECRANZ="};
  bool is_t = keyword(line, "USINECRANT=", &rest);
  int row = -1;
  for (int k = 0; k < 3 && !is_t && row < 0; k++)
    if (keyword(line, rows[k], &rest)) row = k;
  if (is_t || row >= 0) {
    if (std::sscanf(rest, "%d %f %f %f", &slot, &a[0], &a[1], &a[2]) != 4 || !finite_all(a, 3)) {
      bad_line(line);
      return 1;
    }
    if (!slot_ok(slot)) return 1;
    ECRAN& v = g_staged[slot].view;
    if (is_t) {
      v.off_x = a[0];
      v.off_y = a[1];
      v.off_z = a[2];
    } else {
      for (int k = 0; k < 3; k++) v.rot[3 * row + k] = a[k];
    }
    return 1;
  }
  int i1, i2;
  if (keyword(line, "USINEDIM=", &rest)) {
    if (std::sscanf(rest, "%d %d %d", &slot, &i1, &i2) != 3 || i1 < 0 || i2 < 0) {
      bad_line(line);
      return 1;
    }
    if (!slot_ok(slot)) return 1;
    // The window of a stock is bounded like the graphic area it comes from.
    const int most = 20000;
    if (i1 > most || i2 > most) bad_line(line);
    g_staged[slot].width = i1 > most ? most : i1;
    g_staged[slot].height = i2 > most ? most : i2;
    return 1;
  }
  if (keyword(line, "USINESCL=", &rest)) {
    if (std::sscanf(rest, "%d %f", &slot, &a[0]) != 2 || !std::isfinite(a[0])) {
      bad_line(line);
      return 0;
    }
    if (!slot_ok(slot)) return 0;
    int res = static_cast<int>(a[0] > 8 ? 8 : (a[0] < 1 ? 1 : a[0]));
    if (a[0] < 1 || a[0] >= 9) bad_line(line);
    g_staged[slot].resolution = res;
    return 0;
  }
  if (keyword(line, "USINEBRUT=", &rest)) {
    if (std::sscanf(rest, "%d", &slot) != 1) {
      bad_line(line);
      return 1;
    }
    if (!slot_ok(slot)) return 1;
    Staged& st = g_staged[slot];
    int dims[2] = {st.width, st.height};
    if (usi_stock_create(nullptr, slot, &st.view, dims, st.resolution, 0) == 0) {
      // The model's rough as a cell grid over the empty tiles, so that the
      // first removal finds material; a model that cannot be filled leaves
      // the tiles empty, with its message.
      usi3_grid_build_pending(slot, &st.view, dims, st.resolution);
      BRUT3D* s = usi_stock_get(slot);
      // The view's scale already holds the resolution.
      s->view = st.view;
      usi_stock_save_view(slot);
    }
    return 1;
  }
  if (keyword(line, "USINETRAJ=", &rest)) {
    int prog;
    if (std::sscanf(rest, "%d %d %d", &slot, &i1, &prog) != 3 || i1 < 0 || i1 >= ELEM_PROGS) {
      bad_line(line);
      return 0;
    }
    if (!slot_ok(slot)) return 0;
    elem_slot(slot)->progs[i1] = prog;
    return 0;
  }
  if (keyword(line, "ALERTE=", &rest)) {
    int v[4];
    float mc;
    int got = std::sscanf(rest, "%d %d %d %d %f", &v[0], &v[1], &v[2], &v[3], &mc);
    int* dst[4] = {&usi_alert_spindle, &usi_alert_rapid, &usi_alert_noncut, &usi_alert_holder};
    for (int k = 0; k < 4 && k < got; k++) *dst[k] = v[k];
    if (got >= 5 && std::isfinite(mc)) usi_min_chipvol = mc;
    return 0;
  }
  if (keyword(line, "USINESCALE=", &rest)) {
    int v[3];
    int got = std::sscanf(rest, "%d %d %d", &v[0], &v[1], &v[2]);
    if (got >= 1) usi_rough_scale = v[0] < 1 ? 1 : (v[0] > 8 ? 8 : v[0]);
    if (got >= 2) usi_rough_3d = v[1];
    if (got >= 3) usi_chipvol_out = v[2];
    return 0;
  }
  if (keyword(line, "USINECART=", &rest)) {
    int got = std::sscanf(rest, "%f %f", &a[0], &a[1]);
    if (got >= 1 && std::isfinite(a[0])) usi_cart_low = a[0];
    if (got >= 2 && std::isfinite(a[1])) usi_cart_high = a[1];
    return 0;
  }
  return 0;
}
