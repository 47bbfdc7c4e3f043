#include "kernel/machine/machfile.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/fs.h"
#include "base/msg.h"
#include "base/simul.h"
#include "base/util_text.h"
#include "base/ecran_options.h"
#include "kernel/machine/mach.h"
#include "kernel/machine/mach_def.h"
#include "base/tk_dialog.h"
#include "base/msg_hooks.h"

namespace {

enum { SEC_LIMITS, SEC_ORIGINS, SEC_COLLISIONS, SEC_STATE, SEC_GEOMETRY, SEC_COUNT };

bool in_section(const std::string& kw, int sec) {
  static const int limits[] = {23, 24, 25, 0};
  static const int origins[] = {54, 0};
  static const int collisions[] = {53, 0};
  static const int state[] = {56, 57, 22, 60, 64, 65, 68, 69, 0};
  static const int geometry[] = {28, 31, 37, 40, 41, 42, 46, 52, 0};
  static const int* keys[SEC_COUNT] = {limits, origins, collisions, state, geometry};
  if (sec == SEC_STATE && kw == "CUTTER.ON") return true;
  for (const int* k = keys[sec]; *k; k++)
    if (msg_keyword_is(kw.c_str(), 6, *k)) return true;
  return false;
}

void write_section(CN* m, int sec, FILE* f) {
  switch (sec) {
    case SEC_LIMITS: machfile_write_limits(m, f); break;
    case SEC_ORIGINS: machfile_write_origins(&m->etat, f); break;
    case SEC_COLLISIONS: machfile_write_collisions(m, f); break;
    case SEC_STATE: machfile_write_state(m, f); break;
    default: machfile_write_geometry(m, f); break;
  }
}

void selected_sections(int choice, bool sel[SEC_COUNT]) {
  for (int i = 0; i < SEC_COUNT; i++) sel[i] = false;
  switch (choice) {
    case MACHFILE_ALL: for (int i = 0; i < SEC_COUNT; i++) sel[i] = true; break;
    case MACHFILE_LIMITS: sel[SEC_LIMITS] = true; break;
    case MACHFILE_ORIGINS: sel[SEC_ORIGINS] = true; break;
    case MACHFILE_ORIGINS_STATE: sel[SEC_ORIGINS] = sel[SEC_STATE] = true; break;
    case MACHFILE_COLLISIONS: sel[SEC_COLLISIONS] = true; break;
    case MACHFILE_GEOMETRY: sel[SEC_GEOMETRY] = true; break;
    default: break;
  }
}

bool read_whole(const std::string& path, std::string& out) {
  FILE* f = fs_fopen(path.c_str(), "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

void solid_part(const AXE& a, FILE* f) {
  if (!a.solid_file[0]) {
    std::fputc('\n', f);
    return;
  }
  const float* p = a.placement;
  std::fprintf(f, ",%s,%s,%9.2f,%9.2f,%9.2f,%7.2f,%7.2f,%7.2f\n", a.solid_file, a.colour, p[0], p[1], p[2], p[3],
               p[4], p[5]);
}

const LIEN* link_to(const CN* m, int parent, int child) {
  if (parent < 0 || parent >= (int)m->axes.size()) return nullptr;
  for (const LIEN& l : m->axes[(size_t)parent].links)
    if (l.child == child) return &l;
  return nullptr;
}

void column(const float M[9], int c, float out[3]) {
  for (int r = 0; r < 3; r++) out[r] = M[3 * r + c];
}

// The word whose frame is the matrix, or null. The reader gives each word
// the columns below (X, Y, Z axes of the frame).
const char* frame_word(const float M[9]) {
  static const struct { const char* word; float cols[9]; } kWords[] = {
      {" Z ", {1, 0, 0, 0, 1, 0, 0, 0, 1}},   {" -Z ", {1, 0, 0, 0, -1, 0, 0, 0, -1}},
      {" X ", {0, 0, 1, 0, -1, 0, 1, 0, 0}},  {" -X ", {0, 0, -1, 0, 1, 0, 1, 0, 0}},
      {" Y ", {-1, 0, 0, 0, 0, 1, 0, 1, 0}},  {" -Y ", {1, 0, 0, 0, 0, -1, 0, 1, 0}},
  };
  for (const auto& w : kWords) {
    bool same = true;
    for (int c = 0; c < 3 && same; c++)
      for (int r = 0; r < 3 && same; r++) same = std::fabs(M[3 * r + c] - w.cols[3 * c + r]) < 1e-4f;
    if (same) return w.word;
  }
  return nullptr;
}

void offset3(const float* o, FILE* f) { std::fprintf(f, ",%10.3f,%10.3f,%10.3f", o[0], o[1], o[2]); }

// Name of a partner in a collision line.
std::string partner_name(const CN* m, int k) {
  if (k < 0 || k >= (int)m->axes.size()) return "???";
  const AXE& a = m->axes[(size_t)k];
  if (a.flags & (AXE_LINEAR | AXE_ROTARY)) return machfile_axis_code(a.axis);
  if (a.flags & AXE_FRAME) return msg_text(6, 37);
  return "???";
}

std::string partner_list(const CN* m, const AXE& a) {
  std::string s;
  for (int k : a.partners) s += " , " + partner_name(m, k);
  if (a.colli_tool) s += std::string(" , ") + msg_text(6, 42);
  if (a.colli_workpiece) s += std::string(" , ") + msg_text(6, 41);
  return s;
}

}  // namespace

const char* machfile_axis_code(int axis) {
  static const char* kCodes[9] = {"XCODE", "YCODE", "ZCODE", "ACODE", "BCODE",
                                  "CCODE", "UCODE", "VCODE", "WCODE"};
  return axis >= 0 && axis < 9 ? kCodes[axis] : msg_text(6, 37);
}

int machfile_axis_dir(const float v[3], char* out) {
  const double t = 0.999;
  const char* w = nullptr;
  if (v[0] > t) w = " X ";
  else if (v[0] < -t) w = " -X ";
  else if (v[1] > t) w = " Y ";
  else if (v[1] < -t) w = " -Y ";
  else if (v[2] > t) w = " Z ";
  else if (v[2] < -t) w = " -Z ";
  if (w) {
    std::snprintf(out, MACHFILE_DIR_SIZE, "%s", w);
    return 0;
  }
  std::snprintf(out, MACHFILE_DIR_SIZE, "%10.5f,%10.5f,%10.5f", v[0], v[1], v[2]);
  return 1;
}

void machfile_write_limits(CN* m, FILE* f) {
  for (int i = 0; i < 9; i++) {
    if (m->axis_elem[i] < 0) continue;
    const char* code = machfile_axis_code(i);
    std::fprintf(f, "%s = %s , %10.3f\n", msg_text(6, 25), code, m->LIMIT0.min[i]);
    std::fprintf(f, "%s = %s , %10.3f\n", msg_text(6, 24), code, m->LIMIT0.max[i]);
    std::fprintf(f, "%s = %s , %10.3f\n", msg_text(6, 23), code, m->max_feed[i]);
  }
}

void machfile_write_origins(const ETAT* e, FILE* f) {
  for (size_t k = 0; k < e->origines.size(); k++) {
    const ORIGINE& o = e->origines[k];
    int active = ((int)k == e->ofstno1 || (int)k == e->ofstno2) ? 1 : 0;
    const float* v = o.offsets;
    std::fprintf(f, "%s = %d , %d , %s ,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f\n", msg_text(6, 54), o.slot + 1,
                 active, o.name, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
  }
}

void machfile_write_state(CN* m, FILE* f) {
  const ETAT* e = &m->etat;
  std::fprintf(f, "CUTTER.ON = %d\n", e->CUTTER.ON);
  std::fprintf(f, "%s = %10.3f , %10.3f\n", msg_text(6, 56), ecran_pas_lineaire, ecran_pas_angulaire);
  std::fprintf(f, "%s = %d\n", msg_text(6, 57), m->moderapide);
  std::fprintf(f, "%s = %d\n", msg_text(6, 22), e->rtcp + 2 * e->rtcp1);
  for (size_t h = 0; h < e->tetes.size(); h++) {
    // The active head's loaded tool lives in the state's working copy.
    const LOADTL& l = (int)h == e->head ? e->loadtl : e->tetes[h].loadtl;
    std::fprintf(f, "%s = %d , %d\n", msg_text(6, 60), e->tetes[h].id, l.num);
  }
  std::fprintf(f, "%s = %d\n", msg_text(6, 64), m->affichetete);
  std::fprintf(f, "%s = %d\n", msg_text(6, 65), m->affichetable);
  std::fprintf(f, "%s = %d\n", msg_text(6, 68), e->head);
  std::fprintf(f, "%s = %d\n", msg_text(6, 69), e->table);
}

void machfile_write_collisions(CN* m, FILE* f) {
  if (m->axes.empty()) return;
  std::string list = partner_list(m, m->axes[0]);
  if (!list.empty()) std::fprintf(f, "%s = %s%s\n", msg_text(6, 53), msg_text(6, 37), list.c_str());
  for (int i = 0; i < 9; i++) {
    int el = m->axis_elem[i];
    if (el < 0 || el >= (int)m->axes.size()) continue;
    list = partner_list(m, m->axes[(size_t)el]);
    if (!list.empty()) std::fprintf(f, "%s = %s%s\n", msg_text(6, 53), machfile_axis_code(i), list.c_str());
  }
}

void machfile_write_geometry(CN* m, FILE* f) {
  if (m->type == 1) std::fprintf(f, "%s = %s\n*\n", msg_text(20, 36), msg_text(6, 47));
  else if (m->type == 2) std::fprintf(f, "%s = %s\n*\n", msg_text(20, 36), msg_text(6, 48));
  if (!m->axes.empty()) {
    const AXE& a = m->axes[0];
    if (const char* w = frame_word(a.world_matrix)) {
      std::fprintf(f, "%s = %s ", msg_text(20, 32), w);
    } else {
      // Vector form: the X axis as three numbers (never a word, which the
      // reader would take for the word form), then the Y axis.
      float x[3], y[3];
      column(a.world_matrix, 0, x);
      column(a.world_matrix, 1, y);
      char ytext[MACHFILE_DIR_SIZE];
      machfile_axis_dir(y, ytext);
      std::fprintf(f, "%s = %10.5f,%10.5f,%10.5f , %s", msg_text(20, 32), x[0], x[1], x[2], ytext);
    }
    static const float zero[3] = {0, 0, 0};
    offset3(a.links.empty() ? zero : a.links[0].offset, f);
    solid_part(a, f);
  }
  const ETAT* e = &m->etat;
  for (int i = 1; i < (int)m->axes.size(); i++) {
    const AXE& a = m->axes[(size_t)i];
    int p = a.parent;
    if (p < 0 || p >= (int)m->axes.size()) p = 0;   // a second frame hangs from the first
    const LIEN* l = link_to(m, p, i);
    static const LIEN none;
    if (!l) l = &none;
    if (p != i - 1) {
      std::fprintf(f, "*\n%s = %s ", msg_text(20, 33), machfile_axis_code(m->axes[(size_t)p].axis));
      offset3(l->offset, f);
      std::fputc('\n', f);
    }
    char d1[MACHFILE_DIR_SIZE], d2[MACHFILE_DIR_SIZE];
    bool holder = false;
    if (a.flags & (AXE_HEAD_HOLDER | AXE_TABLE_HOLDER)) {
      holder = true;
      int id = 0;
      if (a.flags & AXE_HEAD_HOLDER) {
        for (const TETE& t : e->tetes)
          if (t.element == i) id = t.id;
      } else {
        for (const TABLE& t : e->tables)
          if (t.element == i) id = t.id;
      }
      float c[3];
      column(l->rotation, 0, c);
      machfile_axis_dir(c, d1);
      column(l->rotation, 1, c);
      machfile_axis_dir(c, d2);
      std::fprintf(f, "%s = %d ,%s,%s", msg_text(20, (a.flags & AXE_HEAD_HOLDER) ? 35 : 34), id, d1, d2);
    } else {
      machfile_axis_dir(a.direction, d1);
      std::fprintf(f, "%s = %s ,%s,%d", msg_text(20, (a.flags & AXE_ROTARY) ? 31 : 30), machfile_axis_code(a.axis),
                   d1, a.wrap);
    }
    if (!a.links.empty()) offset3(a.links[0].offset, f);
    else if (!holder) std::fprintf(f, ",%10.3f,%10.3f,%10.3f", 0.0, 0.0, 0.0);
    solid_part(a, f);
  }
  std::fprintf(f, "*\n%s =", msg_text(6, 52));
  for (int i = 0; i < 9; i++) {
    int el = m->axis_elem[i];
    float v = el >= 0 && el < (int)m->axes.size() ? m->axes[(size_t)el].origin_value : 0.0f;
    std::fprintf(f, "%s%9.3f", i ? "," : "", v);
  }
  std::fputc('\n', f);
}

int machfile_save(CN* m, int choice) {
  if (!m || !m->simul) return -1;
  std::string path = mach_def_path(m->simul->DATA);
  if (tk_confirm_write(path.c_str())) return 1;
  std::string text;
  if (path.empty() || fs_is_dir(path.c_str()) || !read_whole(path, text)) {
    msg_error_box(msg_fmt_str(20, 1, path.c_str()));
    return -1;
  }
  FS_REPLACE r;
  if (!fs_replace_open(&r, path.c_str(), "w")) {
    msg_error_box(msg_fmt_str(20, 2, path.c_str()));
    return -1;
  }
  bool sel[SEC_COUNT], written[SEC_COUNT] = {false, false, false, false, false};
  selected_sections(choice, sel);
  bool last_star = false;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line;
    for (size_t k = at; k < end; k++)
      if (text[k] != '\r') line += text[k];
    at = end + 1;
    int pos = 0;
    std::string kw;
    util_field_next(line.c_str(), &pos, kw, 1);
    if (kw.empty()) {
      last_star = false;
      continue;
    }
    int sec = -1;
    for (int s = 0; s < SEC_COUNT && sec < 0; s++)
      if (sel[s] && in_section(kw, s)) sec = s;
    bool star = line == "*";
    if (sec >= 0) {
      if (!written[sec]) write_section(m, sec, r.f);
      written[sec] = true;
    } else if (!star || !last_star) {
      std::fprintf(r.f, "%s\n", line.c_str());
    }
    last_star = star;
  }
  static const int kAppend[SEC_COUNT] = {SEC_GEOMETRY, SEC_ORIGINS, SEC_LIMITS, SEC_COLLISIONS, SEC_STATE};
  for (int s : kAppend) {
    if (!sel[s] || written[s]) continue;
    std::fprintf(r.f, "*\n");
    write_section(m, s, r.f);
    std::fprintf(r.f, "*\n");
  }
  if (!fs_replace_commit(&r)) {
    msg_error_box(msg_fmt_str(20, 2, path.c_str()));
    return -1;
  }
  return 0;
}
