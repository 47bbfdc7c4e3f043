#include "stock/usi_mat.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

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

constexpr long kHeader = 114;
constexpr long kTile = 3980;
constexpr long kRecord = 16;
constexpr long kMaxTiles = 4000000;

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

void serialise(const BRUT3D* s, std::string& b) {
  char head[64];
  std::snprintf(head, sizeof head, "KORVEL WINDOWS %d                   ", 30);
  b.append(head, 30);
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
  put_i32(b, s->rec_count);
  long nt = static_cast<long>(s->columns) * s->rows;
  for (long k = 0; k < nt; k++) {
    const BLOC& t = s->tiles[k];
    put_u8(b, t.active);
    put_u8(b, t.modified);
    put_zero(b, 2);
    put_i32(b, t.x0);
    put_i32(b, t.y0);
    put_f32(b, t.zmin);
    put_f32(b, t.zmax);
    for (const BLOCROW& r : t.rows) {
      put_u8(b, r.active);
      put_zero(b, 3);
      put_f32(b, r.zmin);
      put_f32(b, r.zmax);
      for (int32_t h : r.heads) put_i32(b, h);
    }
  }
  for (int i = 0; i < s->rec_count; i++) {
    const RECORD& r = s->recs[i];
    put_f32(b, r.depth);
    put_u32(b, r.ident);
    put_i32(b, r.next);
    put_u8(b, r.colour);
    put_u8(b, r.shade);
    put_zero(b, 2);
  }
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

// Checks and loads the bytes into the stock. 0 done, 2 malformed or no memory.
int load(BRUT3D* s, const std::string& data, int slot) {
  usi_material_epoch++;
  long size = static_cast<long>(data.size());
  if (size < kHeader) return 2;
  Reader r{reinterpret_cast<const unsigned char*>(data.data()), size};
  r.skip(30);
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
  if (nt > kMaxTiles || size != kHeader + kTile * nt + kRecord * static_cast<long>(n)) return 2;
  if (!std::isfinite(v.scale) || !(v.scale > 0)) return 2;
  s->tiles = static_cast<BLOC*>(std::malloc(sizeof(BLOC) * nt));
  if (!s->tiles) {
    msg_status(msg_text(18, 1));
    return 2;
  }
  if (n > 0) {
    s->recs = static_cast<RECORD*>(std::malloc(sizeof(RECORD) * n));
    if (!s->recs) {
      msg_status(msg_text(18, 3));
      return 2;
    }
  }
  s->view = v;
  s->columns = cols;
  s->rows = rows;
  s->width = w;
  s->height = h;
  s->zmin = zmin;
  s->zmax = zmax;
  s->zmin_tiles = s->zmax_tiles = 0;
  s->rec_count = s->rec_capacity = n;
  for (long k = 0; k < nt; k++) {
    BLOC& t = s->tiles[k];
    t.low_epoch = usi_material_epoch;
    for (BLOCROW& row : t.rows) {
      row.low_known = 0;
      row.low_max = 0;
    }
    t.active = r.u8();
    t.modified = r.u8();
    r.skip(2);
    t.x0 = r.i32();
    t.y0 = r.i32();
    t.zmin = r.f32();
    t.zmax = r.f32();
    if (t.x0 != USI_BLOC_SIZE * (k % cols) || t.y0 != USI_BLOC_SIZE * (k / cols)) return 2;
    for (BLOCROW& row : t.rows) {
      row.active = r.u8();
      r.skip(3);
      row.zmin = r.f32();
      row.zmax = r.f32();
      for (int32_t& hd : row.heads) {
        hd = r.i32();
        if (hd < -1 || hd >= n) return 2;
      }
    }
  }
  for (int32_t i = 0; i < n; i++) {
    RECORD& q = s->recs[i];
    q.depth = r.f32();
    q.ident = r.u32();
    q.next = r.i32();
    q.colour = r.u8();
    q.shade = r.u8();
    r.skip(2);
    if (q.next < -1 || q.next >= n || !std::isfinite(q.depth)) return 2;
  }
  // Every record is reached at most once, so no list runs into another or
  // loops.
  std::string seen(static_cast<size_t>(n), '\0');
  auto mark = [&](int32_t i) {
    if (i < 0) return true;
    if (seen[i]) return false;
    seen[i] = 1;
    return true;
  };
  for (long k = 0; k < nt; k++)
    for (const BLOCROW& row : s->tiles[k].rows)
      for (int32_t hd : row.heads)
        if (!mark(hd)) return 2;
  for (int32_t i = 0; i < n; i++)
    if (!mark(s->recs[i].next)) return 2;
  for (int32_t i = 0; i < n; i++) {
    s->recs[i].ident = USI_IDENT_STOCK;
    s->recs[i].colour = static_cast<uint8_t>(slot);
  }
  return 0;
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
  serialise(s, bytes);
  FS_REPLACE r;
  bool ok = fs_replace_open(&r, p.c_str(), "wb");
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
