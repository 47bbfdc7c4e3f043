#include "kernel/machine/machfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/fs.h"
#include "base/msg.h"
#include "base/simul.h"
#include "base/util_num.h"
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

// A number as its format writes it when that text reads back to the same
// float, else with every digit it needs: what is written reads back whole.
std::string num(float v, const char* format) {
  char b[64];
  std::snprintf(b, sizeof b, format, v);
  float back = 0;
  if (util_scan_float(b, &back) && back == v) return b;
  std::snprintf(b, sizeof b, "%.9g", v);
  return b;
}

// A direction: its word when it is exactly an axis of the machine, else its
// three components (five decimals when they read back whole).
std::string dir_text(const float v[3]) {
  static const char* const kWords[3][2] = {{" X ", " -X "}, {" Y ", " -Y "}, {" Z ", " -Z "}};
  for (int k = 0; k < 3; k++) {
    int j = (k + 1) % 3, l = (k + 2) % 3;
    if (v[j] == 0 && v[l] == 0 && (v[k] == 1 || v[k] == -1)) return kWords[k][v[k] < 0];
  }
  return num(v[0], "%10.5f") + "," + num(v[1], "%10.5f") + "," + num(v[2], "%10.5f");
}

void solid_part(const AXE& a, FILE* f) {
  if (!a.solid_file[0]) {
    std::fputc('\n', f);
    return;
  }
  const float* p = a.placement;
  std::fprintf(f, ",%s,%s,%s,%s,%s,%s,%s,%s\n", a.solid_file, a.colour, num(p[0], "%9.2f").c_str(),
               num(p[1], "%9.2f").c_str(), num(p[2], "%9.2f").c_str(), num(p[3], "%7.2f").c_str(),
               num(p[4], "%7.2f").c_str(), num(p[5], "%7.2f").c_str());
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

// The word whose frame is exactly the matrix, or null. The reader gives
// each word the columns below (X, Y, Z axes of the frame).
const char* frame_word(const float M[9]) {
  static const struct { const char* word; float cols[9]; } kWords[] = {
      {" Z ", {1, 0, 0, 0, 1, 0, 0, 0, 1}},   {" -Z ", {1, 0, 0, 0, -1, 0, 0, 0, -1}},
      {" X ", {0, 0, 1, 0, -1, 0, 1, 0, 0}},  {" -X ", {0, 0, -1, 0, 1, 0, 1, 0, 0}},
      {" Y ", {-1, 0, 0, 0, 0, 1, 0, 1, 0}},  {" -Y ", {1, 0, 0, 0, 0, -1, 0, 1, 0}},
  };
  for (const auto& w : kWords) {
    bool same = true;
    for (int c = 0; c < 3 && same; c++)
      for (int r = 0; r < 3 && same; r++) same = M[3 * r + c] == w.cols[3 * c + r];
    if (same) return w.word;
  }
  return nullptr;
}

std::string offset3(const float* o) {
  return "," + num(o[0], "%10.3f") + "," + num(o[1], "%10.3f") + "," + num(o[2], "%10.3f");
}

bool same3(const float a[3], const float b[3]) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// The reference that reads back as element k: the frame's word for element
// 0, an axis word for the first element of its axis, else "@k".
std::string elem_ref(const CN* m, int k) {
  if (k == 0) return msg_text(6, 37);
  const AXE& a = m->axes[(size_t)k];
  if (a.axis >= 0 && a.axis < 9) {
    int first = -1;
    for (int i = 0; i < (int)m->axes.size() && first < 0; i++)
      if (m->axes[(size_t)i].axis == a.axis) first = i;
    if (first == k) return machfile_axis_code(a.axis);
  }
  return "@" + std::to_string(k);
}

std::string partner_list(const CN* m, const AXE& a) {
  std::string s;
  for (int k : a.partners)
    if (k >= 0 && k < (int)m->axes.size()) s += " , " + elem_ref(m, k);
  if (a.colli_tool) s += std::string(" , ") + msg_text(6, 42);
  if (a.colli_workpiece) s += std::string(" , ") + msg_text(6, 41);
  return s;
}

// A frame line: an element without parent that no axis line made.
bool is_frame(const AXE& a) {
  return (a.flags & AXE_FRAME) || (a.parent < 0 && !(a.flags & (AXE_LINEAR | AXE_ROTARY | AXE_HEAD_HOLDER |
                                                                   AXE_TABLE_HOLDER)));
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
    std::fprintf(f, "%s = %s , %s\n", msg_text(6, 25), code, num(m->LIMIT0.min[i], "%10.3f").c_str());
    std::fprintf(f, "%s = %s , %s\n", msg_text(6, 24), code, num(m->LIMIT0.max[i], "%10.3f").c_str());
    std::fprintf(f, "%s = %s , %s\n", msg_text(6, 23), code, num(m->max_feed[i], "%10.3f").c_str());
  }
}

void machfile_write_origins(const ETAT* e, FILE* f) {
  for (size_t k = 0; k < e->origines.size(); k++) {
    const ORIGINE& o = e->origines[k];
    int active = ((int)k == e->ofstno1 || (int)k == e->ofstno2) ? 1 : 0;
    std::string v;
    for (int i = 0; i < 9; i++) v += (i ? "," : "") + num(o.offsets[i], "%.3f");
    std::fprintf(f, "%s = %d , %d , %s ,%s\n", msg_text(6, 54), o.slot + 1, active, o.name, v.c_str());
  }
}

void machfile_write_state(CN* m, FILE* f) {
  const ETAT* e = &m->etat;
  std::fprintf(f, "CUTTER.ON = %d\n", e->CUTTER.ON);
  std::fprintf(f, "%s = %s , %s\n", msg_text(6, 56), num(ecran_pas_lineaire, "%10.3f").c_str(),
               num(ecran_pas_angulaire, "%10.3f").c_str());
  std::fprintf(f, "%s = %d\n", msg_text(6, 57), m->moderapide);
  std::fprintf(f, "%s = %d\n", msg_text(6, 22), e->rtcp + 2 * e->rtcp1);
  for (size_t h = 0; h < e->tetes.size(); h++) {
    // The reader gives a spindle line's tool to every head of that id: one
    // line per id, the first head's, reads back as what was saved.
    bool seen = false;
    for (size_t k = 0; k < h && !seen; k++) seen = e->tetes[k].id == e->tetes[h].id;
    if (seen) continue;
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
  // The frame, the axis elements in axis order, then every other element
  // with pairs (named "@n"), so that no pair is lost.
  std::vector<int> order{0};
  for (int i = 0; i < 9; i++) {
    int el = m->axis_elem[i];
    if (el > 0 && el < (int)m->axes.size() && std::find(order.begin(), order.end(), el) == order.end())
      order.push_back(el);
  }
  for (int el = 1; el < (int)m->axes.size(); el++)
    if (std::find(order.begin(), order.end(), el) == order.end()) order.push_back(el);
  for (int el : order) {
    std::string list = partner_list(m, m->axes[(size_t)el]);
    if (!list.empty()) std::fprintf(f, "%s = %s%s\n", msg_text(6, 53), elem_ref(m, el).c_str(), list.c_str());
  }
}

void machfile_write_geometry(CN* m, FILE* f) {
  if (m->type == 1) std::fprintf(f, "%s = %s\n*\n", msg_text(20, 36), msg_text(6, 47));
  else if (m->type == 2) std::fprintf(f, "%s = %s\n*\n", msg_text(20, 36), msg_text(6, 48));
  static const float zero[3] = {0, 0, 0};
  static const LIEN none;
  const ETAT* e = &m->etat;
  // What the reader will hold before each line: its current element and the
  // offset it carries to the next element.
  int cur = -1;
  float carried[3] = {0, 0, 0};
  for (int i = 0; i < (int)m->axes.size(); i++) {
    const AXE& a = m->axes[(size_t)i];
    const float* first = a.links.empty() ? zero : a.links[0].offset;
    if (is_frame(a)) {
      if (const char* w = frame_word(a.world_matrix)) {
        std::fprintf(f, "%s = %s ", msg_text(20, 32), w);
      } else {
        // Vector form: the X axis as three numbers (never a word, which the
        // reader would take for the word form), then the Y axis.
        float x[3], y[3];
        column(a.world_matrix, 0, x);
        column(a.world_matrix, 1, y);
        std::fprintf(f, "%s = %s,%s,%s , %s", msg_text(20, 32), num(x[0], "%10.5f").c_str(),
                     num(x[1], "%10.5f").c_str(), num(x[2], "%10.5f").c_str(), dir_text(y).c_str());
      }
      std::fputs(offset3(first).c_str(), f);
      solid_part(a, f);
      cur = i;
      std::memcpy(carried, first, sizeof carried);
      continue;
    }
    int p = a.parent;
    bool holder = (a.flags & (AXE_HEAD_HOLDER | AXE_TABLE_HOLDER)) != 0;
    const LIEN* l = link_to(m, p, i);
    if (!l) l = &none;
    // The element hangs from the reader's current element with the carried
    // offset: a link line makes them the parent's and the link's.
    if (p >= 0 && p < (int)m->axes.size() && (p != cur || !same3(carried, l->offset))) {
      std::fprintf(f, "*\n%s = %s %s\n", msg_text(20, 33), elem_ref(m, p).c_str(), offset3(l->offset).c_str());
      cur = p;
      std::memcpy(carried, l->offset, sizeof carried);
    }
    if (holder) {
      int id = 0;
      if (a.flags & AXE_HEAD_HOLDER) {
        for (const TETE& t : e->tetes)
          if (t.element == i) id = t.id;
      } else {
        for (const TABLE& t : e->tables)
          if (t.element == i) id = t.id;
      }
      float c1[3], c2[3];
      column(l->rotation, 0, c1);
      column(l->rotation, 1, c2);
      std::fprintf(f, "%s = %d ,%s,%s", msg_text(20, (a.flags & AXE_HEAD_HOLDER) ? 35 : 34), id,
                   dir_text(c1).c_str(), dir_text(c2).c_str());
      // A holder leaves the current element and the carried offset as they were.
    } else {
      std::fprintf(f, "%s = %s ,%s,%d", msg_text(20, (a.flags & AXE_ROTARY) ? 31 : 30), machfile_axis_code(a.axis),
                   dir_text(a.direction).c_str(), a.wrap);
      std::fputs(offset3(first).c_str(), f);
      cur = i;
      std::memcpy(carried, first, sizeof carried);
    }
    solid_part(a, f);
  }
  std::fprintf(f, "*\n%s =", msg_text(6, 52));
  for (int i = 0; i < 9; i++) {
    // The element the reader gives the value to: the first one of the axis.
    const AXE* a = mach_axe_by_axis(m, i);
    std::fprintf(f, "%s%s", i ? "," : "", num(a ? a->origin_value : 0.0f, "%9.3f").c_str());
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
  // Temporaries of earlier saves that did not end (ours, of no running save).
  fs_replace_remove_stale(path.c_str());
  FS_REPLACE r;
  if (!fs_replace_open(&r, path.c_str(), "w")) {
    msg_error_box(msg_fmt_str(20, 2, path.c_str()));
    return -1;
  }
  bool sel[SEC_COUNT], written[SEC_COUNT] = {false, false, false, false, false};
  selected_sections(choice, sel);
  // The lines with their section (-1 none, -2 no keyword: not copied).
  struct Line {
    std::string text;
    int sec;
  };
  std::vector<Line> lines;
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
    int sec = kw.empty() ? -2 : -1;
    for (int s = 0; s < SEC_COUNT && sec == -1; s++)
      if (sel[s] && in_section(kw, s)) sec = s;
    lines.push_back({line, sec});
  }
  // A "*" line between two lines of one section being rewritten belongs to
  // that section (the writer puts such lines there): it goes with it, or
  // every save would add it again.
  auto neighbour = [&](size_t k, int step) {
    for (long j = (long)k + step; j >= 0 && j < (long)lines.size(); j += step) {
      const Line& l = lines[(size_t)j];
      if (l.sec == -2 || l.text == "*") continue;
      return l.sec;
    }
    return -1;
  };
  // A section's text, to know whether it holds anything.
  auto section_text = [&](int sec) {
    char* body = nullptr;
    size_t size = 0;
    std::string out;
    if (FILE* mem = open_memstream(&body, &size)) {
      write_section(m, sec, mem);
      std::fclose(mem);
      out.assign(body, size);
    }
    std::free(body);
    return out;
  };
  // Limits, pairs and spindle lines name elements: written before the
  // geometry, they would read back before the elements exist. Their section
  // then follows the geometry's.
  size_t geometry_at = lines.size();
  for (size_t k = 0; k < lines.size() && geometry_at == lines.size(); k++)
    if (lines[k].sec == SEC_GEOMETRY) geometry_at = k;
  bool deferred[SEC_COUNT] = {false, false, false, false, false};
  bool out_star = false;   // the last line written was "*"
  for (size_t k = 0; k < lines.size(); k++) {
    const Line& l = lines[k];
    if (l.sec == -2) continue;
    bool star = l.text == "*";
    if (l.sec >= 0 && !written[l.sec] && sel[SEC_GEOMETRY] && k < geometry_at &&
        (l.sec == SEC_LIMITS || l.sec == SEC_COLLISIONS || l.sec == SEC_STATE)) {
      // After the geometry where it stands, else appended after it.
      if (geometry_at < lines.size()) deferred[l.sec] = written[l.sec] = true;
    } else if (l.sec >= 0) {
      std::vector<int> now;
      if (!written[l.sec]) now.push_back(l.sec);
      if (l.sec == SEC_GEOMETRY && !written[l.sec])
        for (int d : {SEC_LIMITS, SEC_COLLISIONS, SEC_STATE})
          if (deferred[d]) now.push_back(d);
      for (int sec : now) {
        std::string body = section_text(sec);
        std::fputs(body.c_str(), r.f);
        if (!body.empty())
          out_star = body == "*\n" || (body.size() >= 3 && body.compare(body.size() - 3, 3, "\n*\n") == 0);
      }
      written[l.sec] = true;
    } else if (star && neighbour(k, -1) >= 0 && neighbour(k, -1) == neighbour(k, 1)) {
      // inside a rewritten section
    } else if (!star || !out_star) {
      std::fprintf(r.f, "%s\n", l.text.c_str());
      out_star = star;
    }
  }
  // Sections not met are appended, each between "*" lines; one "*" stands
  // between two of them and an empty section adds nothing, so that the
  // next save finds the file as it is.
  static const int kAppend[SEC_COUNT] = {SEC_GEOMETRY, SEC_ORIGINS, SEC_LIMITS, SEC_COLLISIONS, SEC_STATE};
  for (int s : kAppend) {
    if (!sel[s] || written[s]) continue;
    std::string body = section_text(s);
    if (body.empty()) continue;
    if (!out_star) std::fprintf(r.f, "*\n");
    std::fputs(body.c_str(), r.f);
    std::fprintf(r.f, "*\n");
    out_star = true;
  }
  if (!fs_replace_commit(&r)) {
    msg_error_box(msg_fmt_str(20, 2, path.c_str()));
    return -1;
  }
  return 0;
}
