// The tool file (.lib, fixed columns separated by '*'), the holder file
// (.hol) and the tool listing.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/fs.h"
#include "base/msg.h"
#include "base/util_num.h"
#include "base/util_path.h"
#include "geometry/outil_colour.h"
#include "geometry/outil_lib.h"
#include "geometry/outil_solide.h"
#include "geometry/clfile_cadds.h"
#include "base/tk_dialog.h"
#include "base/msg_hooks.h"

namespace {

// Lines are read in pieces of at most 255 characters, each piece a line.
constexpr int kLine = 256;

bool read_piece(FILE* f, char* buf) {
  if (!std::fgets(buf, kLine, f)) return false;
  size_t n = std::strlen(buf);
  if (n > 0 && buf[n - 1] == '\n') buf[--n] = '\0';
  if (n > 0 && buf[n - 1] == '\r') buf[--n] = '\0';
  return true;
}

// Text of columns [from, to] (or to the end), leading and trailing blanks removed.
std::string trimmed(const char* line, int from, int to) {
  // Columns count from 0 and both ends belong to the field; to may lie far beyond the line. For
  // "12*  ab " the columns 3 to 31 give "ab", and a field of blanks gives an empty text.
  int len = (int)std::strlen(line);
  if (from >= len) return "";
  int end = to + 1 < len ? to + 1 : len;
  while (from < end && line[from] == ' ') from++;
  while (end > from && line[end - 1] == ' ') end--;
  return std::string(line + from, (size_t)(end - from));
}

// Takes out inner blanks too, unlike trimmed: "HSK 63" becomes "HSK63".
std::string without_blanks(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\r' && c != '\n') out += c;
  return out;
}

void copy_text(char* dst, size_t size, const std::string& s) {
  std::snprintf(dst, size, "%s", s.c_str());
}

// Values separated by '*' from the start of text, at most max: a value that
// does not parse ends the block. The count read.
int values(const char* text, double* out, int max) {
  // "12.5*3*x" gives 12.5 and 3 and returns 2.
  int n = 0, pos = 0;
  while (n < max) {
    int used = 0;
    double v;
    if (!util_scan_double(text + pos, &v, &used)) break;
    out[n++] = v;
    pos += used;
    if (text[pos] != '*') break;
    pos++;
  }
  return n;
}

// Where each value of the two blocks goes, by type; null is a skipped value.
struct Blocks {
  float* first[8];
  int first_n;
  float* second[5];
  int second_n;
};

Blocks blocks_of(OUTIL* t, float* colour) {
  // The first block follows the writer's columns d, r, h, l, A, B, colour, q, and the second lcor,
  // rcor, r1, r2, hr; a null keeps its place so that later values stay aligned. Colour passes
  // through a float because the blocks hold float pointers. A count of -1 marks an unknown type.
  switch (t->type) {
    case 1: return {{&t->d, &t->r, &t->h, &t->l, nullptr, nullptr, colour}, 7, {&t->lcor, &t->rcor}, 2};
    case 2: return {{&t->d, nullptr, &t->h, &t->l, &t->A, nullptr, colour}, 7, {&t->lcor, &t->rcor}, 2};
    case 3:
    case 6:
      return {{&t->d, t->type == 3 ? &t->r : nullptr, &t->h, &t->l, &t->A, nullptr, colour, &t->q}, 8,
              {&t->lcor, &t->rcor}, 2};
    case 4: return {{&t->d, &t->r, &t->h, &t->l, &t->A, &t->B, colour, &t->q}, 8, {&t->lcor, &t->rcor}, 2};
    case 5:
      return {{&t->d, &t->r, &t->h, &t->l, &t->A, nullptr, colour, &t->q}, 8,
              {&t->lcor, &t->rcor, &t->r1, &t->r2, &t->hr}, 5};
    case 7:
      return {{&t->d, &t->r, &t->h, &t->l, &t->A, nullptr, colour, &t->q}, 8,
              {&t->lcor, &t->rcor, nullptr, nullptr, &t->hr}, 5};
    case 51:
    case 52:
      // The insert's gauges in the order xcor, ycor, rcor, both ways.
      return {{&t->d, &t->r, &t->pos_x, &t->pos_y, &t->A, &t->B, colour, &t->thickness}, 8,
              {&t->xcor, &t->ycor, &t->rcor}, 3};
    default: return {{}, -1, {}, 0};
  }
}

void fill_block(float* const* dst, int count, const double* v, int n) {
  for (int i = 0; i < count && i < n; i++)
    if (dst[i]) *dst[i] = (float)v[i];
}

// Fills a record from one line. A line in the writer's columns is read by
// column; a line whose columns were shifted by a long reference or a wide
// value is split on '*'. 0 when the type is unknown.
int read_line(const char* line, OUTIL* t) {
  int len = (int)std::strlen(line);
  // The writer's widths put a '*' at 2, 11 and 32: 2 digits, 8 digits, 20 characters. The eight
  // values with their separators then fill columns 33 to 91, the holder name 92 to 131, and after
  // the '*' at 132 the second block starts at 133. A value such as 12345.678 takes nine characters
  // instead of seven, which moves the later separators.
  bool columns = len > 32 && line[2] == '*' && line[11] == '*' && line[32] == '*' &&
                 (len <= 132 || line[132] == '*');
  std::vector<std::string> fields;
  if (!columns) {
    size_t start = 0;
    std::string s(line);
    for (;;) {
      size_t k = s.find('*', start);
      // Empty fields are kept, so an index is the same place on every line: 2 the reference, 3 to
      // 10 the first block, 11 the holder name, 12 onward the second block.
      fields.push_back(s.substr(start, k == std::string::npos ? std::string::npos : k - start));
      if (k == std::string::npos) break;
      start = k + 1;
    }
  }
  auto field = [&](size_t i) { return i < fields.size() ? fields[i].c_str() : ""; };
  if (columns) {
    std::sscanf(line, "%2d*%8d", &t->type, &t->number);
  } else {
    util_scan_int(field(0), &t->type);
    util_scan_int(field(1), &t->number);
  }
  float colour = (float)t->colour;
  // The type has to be known first, since it decides where the values go. colour starts with the
  // record's own value, which stays when the line has none.
  Blocks b = blocks_of(t, &colour);
  if (b.first_n < 0) return 0;
  if (columns) {
    copy_text(t->reference, sizeof t->reference, trimmed(line, 12, 31));
    if (len > 92) copy_text(t->holder_name, sizeof t->holder_name, without_blanks(trimmed(line, 92, 131)));
  } else {
    if (fields.size() > 2) copy_text(t->reference, sizeof t->reference, trimmed(field(2), 0, 1 << 30));
    if (fields.size() > 11) copy_text(t->holder_name, sizeof t->holder_name, without_blanks(field(11)));
  }
  double v[8];
  if (columns) {
    if (len > 33) fill_block(b.first, b.first_n, v, values(line + 33, v, b.first_n));
    if (len > 133) fill_block(b.second, b.second_n, v, values(line + 133, v, b.second_n));
  } else {
    for (int i = 0; i < b.first_n && 3 + i < (int)fields.size(); i++)
      if (!values(field(3 + (size_t)i), v, 1)) {
        b.first_n = i;
        break;
      } else if (b.first[i]) {
        *b.first[i] = (float)v[0];
      }
    for (int i = 0; i < b.second_n && 12 + i < (int)fields.size(); i++)
      if (!values(field(12 + (size_t)i), v, 1)) break;
      else if (b.second[i]) *b.second[i] = (float)v[0];
  }
  t->colour = util_trunc_int(colour);
  int nc = outil_nb_couleurs();
  // Brings the index into the table: with 25 colours, 27 becomes 2. A remainder below 0 is drawn
  // in the holder colour by outil_couleur.
  if (nc > 0) t->colour %= nc;
  return 1;
}

// Runs once the tools are loaded, because each line finds its tool by number; a line whose number
// is not in the library is passed over.
void read_holders(OUTILIB* lib) {
  FILE* f = lib->hol_path[0] ? fs_fopen(lib->hol_path, "r") : nullptr;
  if (!f) return;
  char line[kLine];
  while (read_piece(f, line)) {
    int number = 0;
    if (!util_scan_int(line, &number)) continue;
    int i = outil_chercher(lib, number);
    if (i < 0) continue;
    OUTIL* t = &lib->tools[(size_t)i];
    copy_text(t->holder_name, sizeof t->holder_name, trimmed(line, 9, 28));
    int len = (int)std::strlen(line);
    OUTIL_PAIRS pairs;
    int count = 0;
    if (len > 30 && util_scan_int(line + 30, &count)) {
      if (count > OUTIL_PAIRS_MAX) count = OUTIL_PAIRS_MAX;
      for (int k = 0; k < count; k++) {
        // A pair takes 16 columns, so pairs start at 33, 49, 65. Reading ends at the first
        // incomplete pair, and n counts only whole ones.
        int at = 33 + 16 * k;
        double v[2];
        if (at >= len || values(line + at, v, 2) < 2) break;
        pairs.d[k] = (float)v[0];
        pairs.h[k] = (float)v[1];
        pairs.n = k + 1;
      }
    }
    outil_porte_profil(t, &pairs, t->l);
  }
  std::fclose(f);
}

}  // namespace

void outil_lib_lire(OUTILIB* lib) {
  FILE* f = lib->lib_path[0] ? fs_fopen(lib->lib_path, "r") : nullptr;
  if (!f) {
    msg_status(msg_text(11, 5));
    return;
  }
  // Reached only with an open file: a library whose file cannot be opened keeps its tools.
  // Geometry is released while the records still exist.
  for (OUTIL& t : lib->tools) outil_liberer_geom(&t);
  lib->tools.clear();
  int count = 0;
  clfile_cadds_outil_ouvrir(f, &count);
  if (count > 0) {
    // Mode 2 marks tools that came from a CADDS file, mode 1 those of a .lib file;
    // outil_lib_ecrire uses it to settle the path.
    lib->mode = 2;
    int nc = outil_nb_couleurs();
    for (int i = 0; i < count; i++) {
      int k = outil_ajouter(lib);
      if (k < 0) break;
      OUTIL* t = &lib->tools[(size_t)k];
      t->number = i + 1;
      t->colour = nc > 0 ? i % nc : i;
      t->holder_name[0] = '\0';
      clfile_cadds_outil_lire(f, t->reference, &t->type, &t->d, &t->r, &t->h, &t->l, &t->A);
    }
    std::fclose(f);
    return;
  }
  lib->mode = 1;
  // The CADDS trial was given the stream first, so reading starts again from the top.
  std::rewind(f);
  char line[kLine];
  while (read_piece(f, line)) {
    int i = outil_ajouter(lib);
    if (i < 0) break;  // traced; the records read so far stay
    if (!read_line(line, &lib->tools[(size_t)i])) lib->tools.pop_back();
  }
  std::fclose(f);
  read_holders(lib);
}

void outil_lib_ecrire(OUTILIB* lib) {
  if (lib->mode != 1) {
    // Tools that did not come from a .lib file are saved under a name with ".lib" added: "tools"
    // becomes "tools.lib". The length test leaves room for these four characters and the ending
    // zero.
    if (!std::strstr(lib->lib_path, ".lib")) {
      size_t n = std::strlen(lib->lib_path);
      if (n + 4 >= sizeof lib->lib_path) {
        msg_status(msg_text(11, 4));
        return;
      }
      std::memcpy(lib->lib_path + n, ".lib", 5);
    }
    lib->mode = 1;
  }
  if (tk_confirm_write(lib->lib_path)) return;
  util_mkdirs(lib->lib_path);
  FS_REPLACE r;
  if (!fs_replace_open(&r, lib->lib_path, "w")) {
    msg_status(msg_text(11, 4));
    return;
  }
  for (const OUTIL& t : lib->tools) {
    // The widths here are the ones read_line checks, so both must change together. Inserts put
    // pos_x, pos_y and thickness in the places of h, l and q.
    if (t.type == 51 || t.type == 52) {
      std::fprintf(r.f, "%2d*%8d*%20s*%7.3f*%7.3f*%7.3f*%7.3f*%7.3f*%7.3f*%2d*%7.3f*%40s*%7.3f*%7.3f*%7.3f\n",
                   t.type, t.number, t.reference, t.d, t.r, t.pos_x, t.pos_y, t.A, t.B, t.colour,
                   t.thickness, t.holder_name, t.xcor, t.ycor, t.rcor);
    } else if (t.type != 0 && t.number != 0) {
      // Records whose type or number is 0 are left out of the file.
      std::fprintf(r.f,
                   "%2d*%8d*%20s*%7.3f*%7.3f*%7.3f*%7.3f*%7.3f*%7.3f*%2d*%7.3f*%40s*%7.3f*%7.3f*%7.3f*%7.3f*%7.3f\n",
                   t.type, t.number, t.reference, t.d, t.r, t.h, t.l, t.A, t.B, t.colour, t.q, t.holder_name,
                   t.lcor, t.rcor, t.r1, t.r2, t.hr);
    }
  }
  if (!fs_replace_commit(&r)) msg_status(msg_text(11, 4));
}

void outil_liste_ecrire(const OUTILIB* lib) {
  util_mkdirs(outil_liste_fichier);
  FS_REPLACE r;
  if (!fs_replace_open(&r, outil_liste_fichier, "w")) return;
  // Wider than int so that last + 99999999 cannot overflow.
  int64_t last = 0;
  int printed = 0;
  // Each pass prints the smallest number above the last one: 5, 2, 5, 9 is listed as 2, 5, 9, a
  // repeated number once and numbers below 1 not at all. The listing stops at a gap of 99999999 or
  // more.
  for (size_t k = 0; k < lib->tools.size(); k++) {
    const OUTIL* best = nullptr;
    for (const OUTIL& t : lib->tools)
      if (t.number > last && t.number < last + 99999999 && (!best || t.number < best->number)) best = &t;
    if (!best) break;
    std::fprintf(r.f, " Outil %5d Ref %s\n", best->number, best->reference);
    last = best->number;
    printed++;
  }
  if (!printed) std::fprintf(r.f, "%s\n", msg_text(11, 3));
  fs_replace_commit(&r);
}
