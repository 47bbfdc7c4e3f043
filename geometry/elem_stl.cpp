/*
 * Reads STL and revolution files into elements. For STL, elem_stl_is_binary tells the two forms
 * apart, elem_scan_stl empties the element and lists one entity per solid, and elem_read_stl later
 * reopens the file by the stored name and appends facets for the layers that are shown. The scan
 * must therefore come first, since it sets the file name and the layer flags the read depends on.
 * Damaged triangles are left out and reported on the status line while reading goes on.
 * elem_read_rev instead makes a single profile entity and leaves the parsing to ent_profil_read.
 */
#include "geometry/elem_stl.h"

#include <bit>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/fs.h"
#include "base/msg.h"
#include "base/msg_own.h"
#include "base/util2_vec.h"
#include "base/util_mem.h"
#include "base/util_num.h"
#include "base/util_path.h"
#include "geometry/ent_profil.h"
#include "base/ui_colours.h"
#include "base/msg_hooks.h"

namespace {

// Bytes per binary triangle: a normal of 12, three vertices of 12 each and a 2-byte attribute, 12
// + 36 + 2 = 50.
const int kTriangle = 50;

FILE* open_file(const char* path, int binary) {
  char mode[4];
  util_fmode(binary ? -1 : 1, mode);
  return fs_fopen(path, mode);
}

// Puts the read position back where it was, so it can be called in the middle of a read; -1 when
// the file cannot seek.
long file_size(FILE* f) {
  long here = std::ftell(f);
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  long n = std::ftell(f);
  std::fseek(f, here, SEEK_SET);
  return n;
}

// Built byte by byte, so the result does not depend on the byte order of the machine.
uint32_t le32(const unsigned char* b) {
  return (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
}

float lef(const unsigned char* b) { return std::bit_cast<float>(le32(b)); }

// The first blank-separated word of a text, at most `size` - 1 characters.
std::string first_word(const char* text, size_t n) {
  // A binary header need not end in a zero byte, so both loops stop at n as well as at a zero.
  size_t i = 0;
  while (i < n && text[i] && std::isspace((unsigned char)text[i])) i++;
  size_t j = i;
  while (j < n && text[j] && !std::isspace((unsigned char)text[j])) j++;
  return std::string(text + i, j - i);
}

// The n-th blank-separated word of a line (0 the first).
std::string word(const std::string& line, int n) {
  size_t i = 0;
  for (int w = 0;; w++) {
    while (i < line.size() && std::isspace((unsigned char)line[i])) i++;
    size_t j = i;
    while (j < line.size() && !std::isspace((unsigned char)line[j])) j++;
    if (w == n) return line.substr(i, j - i);
    // An empty word means the line ran out before word n.
    if (j == i) return "";
    i = j;
  }
}

// Coordinates beyond this are taken as damage: no machine holds a part a
// thousand kilometres long, and sums of such values overflow the boxes.
const float kCoordLimit = 1e9f;

bool usable(const float v[3]) {
  for (int k = 0; k < 3; k++)
    if (!std::isfinite(v[k]) || std::fabs(v[k]) > kCoordLimit) return false;
  return true;
}

// Three numbers after the first `skip` words, each word a whole number; false
// (v unchanged in part) when one is missing, unreadable or out of range.
bool numbers(const std::string& line, int skip, float v[3]) {
  for (int k = 0; k < 3; k++) {
    std::string w = word(line, skip + k);
    float x;
    int used = 0;
    // Comparing used with the word's length refuses a number with trailing characters, such as
    // "1.5x".
    if (w.empty() || !util_scan_float(w.c_str(), &x, &used) || used != (int)w.size()) return false;
    v[k] = x;
  }
  return usable(v);
}

// Adds the entity of solid k, with k as both layer and id, so that hiding layer k hides that
// solid. It either completes the entity with a body and its own copy of the name, or leaves the
// list as it was and returns false.
bool add_solid_entity(ELEMENT* e, int k, const std::string& name) {
  ENTITE* ent = elem_add_entity(e, (uint32_t)k, (uint16_t)k, ENT_STL);
  if (!ent) return false;
  auto* b = (ENT_STL_BODY*)elem_ent_alloc(ENT_STL, 1);
  char* copy = b ? (char*)util_malloc(name.size() + 1) : nullptr;
  if (!copy) {
    util_free(b);
    // The entity was appended last, so lowering the count removes it; its layer flag, set by
    // elem_add_entity, is cleared with it.
    e->entity_count--;  // the solid gets no entity
    if (k < ELEM_LAYERS) e->layers[k] = 0;
    return false;
  }
  std::memcpy(copy, name.c_str(), name.size() + 1);
  b->name = copy;
  b->number = k;
  ent->body = b;
  return true;
}

void scan_binary(FILE* f, ELEMENT* e) {
  int k = 1;
  unsigned char head[80];
  while (std::fread(head, 1, 80, f) == 80) {
    std::string name = first_word((const char*)head, 80);
    if (add_solid_entity(e, k, name)) k++;
    unsigned char c[4];
    if (std::fread(c, 1, 4, f) != 4) break;
    // Jumps over the triangles to the next header. The product is made in 64 bits because a 32-bit
    // count times 50 can exceed 32 bits. A jump past the end makes the next header read fail,
    // which ends the loop.
    if (std::fseek(f, (long)((uint64_t)le32(c) * kTriangle), SEEK_CUR) != 0) break;
  }
}

void scan_ascii(FILE* f, ELEMENT* e) {
  int k = 1;
  std::string line;
  while (fs_read_line(f, line)) {
    std::string w = word(line, 0);
    if (w.compare(0, 5, "solid") != 0 && w.compare(0, 5, "SOLID") != 0) continue;
    if (add_solid_entity(e, k, word(line, 1))) k++;
  }
}

void report(const char* key, const char* path, long a, long b) {
  char text[600];
  std::snprintf(text, sizeof text, msg_own(key), path, a, b);
  msg_status(text);
}

// Walks the blocks of an 84-byte header and its triangles, with k numbering the solids from 1 as
// in the scan. Hidden solids are jumped over, yet k still advances so that later solids keep their
// layers. A block that ends early is reported and stops the read, keeping the triangles already
// added.
void read_binary(FILE* f, ELEMENT* e, SOLID* s, long* dropped) {
  long size = file_size(f);
  int k = 1;
  unsigned char head[84];
  std::vector<unsigned char> buf;
  while (std::fread(head, 1, 84, f) == 84) {
    uint32_t n = le32(head + 80);
    long here = std::ftell(f);
    // Whole triangles the rest of the file can hold. It caps the reservation, so a damaged count
    // cannot ask for huge memory: with 5000 bytes left, at most 100 triangles are reserved
    // whatever the header says.
    uint64_t whole = size > here ? (uint64_t)(size - here) / kTriangle : 0;
    if (k <= 256 && !elem_layer_shown(e, k)) {
      if (std::fseek(f, (long)((uint64_t)n * kTriangle), SEEK_CUR) != 0) break;
      k++;
      continue;
    }
    uint64_t want = n < whole ? n : whole;
    // Three points per triangle, since vertices are added without looking for shared ones.
    solid_reserve(s, (int)want, (int)(3 * want), (int)want);
    uint64_t done = 0;
    const uint64_t chunk = 8192;
    bool shortread = false;
    while (done < n) {
      // Reading in chunks keeps the buffer to at most 8192 * 50 = 409600 bytes, however large the
      // count.
      uint64_t m = n - done < chunk ? n - done : chunk;
      buf.resize((size_t)(m * kTriangle));
      size_t got = std::fread(buf.data(), 1, buf.size(), f);
      uint64_t tri = got / kTriangle;
      // A triangle cut after its vertices still counts: only its attribute
      // is missing.
      if (tri < m && got % kTriangle >= 48) tri++;
      for (uint64_t t = 0; t < tri; t++) {
        const unsigned char* r = buf.data() + t * kTriangle;
        float p[3][3];
        bool whole = true;
        for (int v = 0; v < 3; v++) {
          // Vertex v starts after the 12 bytes of the normal: offsets 12, 24 and 36.
          const unsigned char* q = r + 12 + 12 * v;
          for (int c = 0; c < 3; c++) p[v][c] = lef(q + 4 * c);
          whole = whole && usable(p[v]);
        }
        if (!whole) {
          (*dropped)++;
          continue;
        }
        float nv[3] = {lef(r), lef(r + 4), lef(r + 8)};
        // A bad normal alone does not cost the triangle; it is replaced by zero and the vertices
        // are kept.
        if (!usable(nv)) nv[0] = nv[1] = nv[2] = 0.0f;
        util2_normalize(nv, 1e-4f);
        int ni = solid_add_normal(s, nv);
        uint32_t pi[3];
        for (int v = 0; v < 3; v++) pi[v] = (uint32_t)solid_add_point(s, p[v]);
        // k - 1 is the list index of the entity for solid k, as the solids count from 1 and the
        // list from 0.
        FACETTE* fc = solid_add_facet(s, 3, k - 1);
        for (int v = 0; v < 3; v++) {
          fc->points[v] = pi[v];
          fc->normals[v] = (uint32_t)ni;
        }
      }
      done += tri;
      if (got < buf.size()) {
        shortread = true;
        break;
      }
    }
    if (shortread) {
      report("geometry.stl_short", e->file_name, (long)done, (long)n);
      return;
    }
    k++;
  }
}

// The facet being read, ended when its solid, the next facet or the file
// ends: one of fewer than 3 vertices, or one with a damaged line, is taken
// back with its normal and points.
struct AsciiFacet {
  int facet = -1;
  int normal = -1;
  bool damaged = false;
  long dropped = 0;   // damaged facets so far
  void end(SOLID* s) {
    if (facet < 0) return;
    FACETTE& f = s->facets[facet];
    // Taking back works by lowering counts, so it is valid only while the facet is the last one
    // and its points are the last added. A facet that ends after 2 vertices gives back 2 points,
    // its normal and itself.
    if ((f.count < 3 || damaged) && facet == s->facet_count - 1) {
      s->point_count -= f.count;
      if (normal == s->normal_count - 1) s->normal_count--;
      s->facet_count--;
    }
    facet = normal = -1;
    damaged = false;
  }
};

// The first damaged lines are named one by one, the rest counted.
const long kNamedBadLines = 5;

// Reads line by line, keyed on the first word in lower case. The flag on is set while inside a
// shown solid, and cur holds the open facet. Every line that starts or ends a solid or facet
// closes the open one first, so a missing endfacet does not mix the vertices of two facets.
void read_ascii(FILE* f, ELEMENT* e, SOLID* s) {
  int k = 1;
  bool on = false;
  AsciiFacet cur;
  std::string line;
  long line_no = 0;
  // Acts once per facet: later bad lines in the same facet are neither counted nor named.
  auto damage = [&]() {
    if (!cur.damaged) {
      cur.damaged = true;
      if (++cur.dropped <= kNamedBadLines) {
        std::string shown;
        // Control characters become '?' so that the quoted line stays printable.
        for (char c : line) shown += (unsigned char)c < 32 ? '?' : c;
        char text[800];
        std::snprintf(text, sizeof text, msg_own("geometry.stl_bad_line"), e->file_name, line_no,
                      shown.substr(0, 200).c_str());
        msg_status(text);
      }
    }
  };
  while (fs_read_line(f, line)) {
    line_no++;
    std::string w = word(line, 0);
    for (char& c : w)
      if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
    if (w.compare(0, 5, "solid") == 0) {
      cur.end(s);
      on = k > 256 || elem_layer_shown(e, k);
    } else if (w.compare(0, 8, "endsolid") == 0) {
      cur.end(s);
      k++;
      on = false;
    } else if (!on) {
      continue;
    } else if (w.compare(0, 8, "endfacet") == 0) {
      cur.end(s);
    } else if (w.compare(0, 5, "facet") == 0) {
      cur.end(s);
      float nv[3] = {0, 0, 0};
      // Skips the two words "facet normal" before the three numbers.
      bool read = numbers(line, 2, nv);
      util2_normalize(nv, 1e-4f);
      cur.normal = solid_add_normal(s, nv);
      // Starts with 0 vertices; the vertex lines below raise the count, and end() takes the facet
      // back if it stays under 3.
      solid_add_facet(s, 0, k - 1);
      cur.facet = s->facet_count - 1;
      // Must follow cur.end, which clears the damaged flag for the new facet.
      if (!read) damage();
    } else if (w.compare(0, 6, "vertex") == 0) {
      // Vertices outside a facet are ignored, and so is a fifth one; a facet of four is kept as a
      // quadrilateral.
      if (cur.facet < 0 || s->facets[cur.facet].count >= 4) continue;
      float p[3] = {0, 0, 0};
      if (!numbers(line, 1, p)) {
        damage();
        continue;
      }
      // Once damaged, the facet takes no more points, and end() gives back just those counted in
      // it.
      if (cur.damaged) continue;
      int pi = solid_add_point(s, p);
      FACETTE& fc = s->facets[cur.facet];
      fc.points[fc.count] = (uint32_t)pi;
      fc.normals[fc.count] = (uint32_t)cur.normal;
      fc.count++;
    }
  }
  // The file ended inside a facet: report how many vertices it had before end() keeps or removes
  // it.
  if (cur.facet >= 0) {
    report("geometry.stl_cut", e->file_name, (long)s->facets[cur.facet].count, 0);
    cur.end(s);
  }
  if (cur.dropped > kNamedBadLines) report("geometry.stl_bad_more", e->file_name, cur.dropped, 0);
}

}  // namespace

int elem_set_file_name(ELEMENT* e, const char* path) {
  size_t n = std::strlen(path);
  // Leaves room for the terminator, so the longest accepted path has 255 characters.
  if (n >= sizeof e->file_name) {
    msg_status(msg_fmt_str(14, 2, path));
    return 0;
  }
  std::memcpy(e->file_name, path, n + 1);
  return 1;
}

// path must not point at e->file_name, because elem_free empties that name before the file is
// opened. On failure the element stays free.
int elem_scan_stl(const char* path, ELEMENT* e, int binary) {
  elem_free(e);
  FILE* f = open_file(path, binary);
  if (!f) {
    msg_status(msg_fmt_str(14, 2, path));
    return 1;
  }
  if (!elem_set_file_name(e, path)) {
    std::fclose(f);
    return 1;
  }
  e->kind = binary ? ELEM_STL_BINARY : ELEM_STL_ASCII;
  if (binary) scan_binary(f, e);
  else scan_ascii(f, e);
  std::fclose(f);
  return 0;
}

void elem_read_stl(ELEMENT* e, SOLID* s, int binary) {
  FILE* f = open_file(e->file_name, binary);
  if (!f) return;
  long dropped = 0;
  if (binary) read_binary(f, e, s, &dropped);
  else read_ascii(f, e, s);
  std::fclose(f);
  // Only the binary reader fills dropped; the ascii reader reports its damaged facets itself.
  if (dropped) report("geometry.stl_not_finite", e->file_name, dropped, 0);
}

// The length test comes first, so a binary file whose header begins with "solid" is still
// recognised. One solid of 12 triangles must end at 84 + 12 * 50 = 684 bytes. An empty or
// unopenable file gives 0.
int elem_stl_is_binary(const char* path) {
  FILE* f = open_file(path, 1);
  if (!f) return 0;
  long size = file_size(f);
  int binary = 0;
  uint64_t pos = 0;
  unsigned char c[4];
  while (size >= 84 && pos + 84 <= (uint64_t)size) {
    if (std::fseek(f, (long)(pos + 80), SEEK_SET) != 0 || std::fread(c, 1, 4, f) != 4) break;
    // Summed in 64 bits: text read as a count gives a huge number, which carries pos past the end
    // and stops the walk without a match.
    pos += 84 + (uint64_t)le32(c) * kTriangle;
    if (pos == (uint64_t)size) binary = 1;
  }
  if (!binary && size > 0) {
    char start[513];
    std::fseek(f, 0, SEEK_SET);
    size_t got = std::fread(start, 1, 512, f);
    for (size_t i = 0; i < got; i++)
      if (start[i] == '\0') start[i] = ' ';
    start[got] = '\0';
    std::string text(start);
    for (char& ch : text) ch = (char)std::tolower((unsigned char)ch);
    if (text.find("solid") == std::string::npos && text.find("facet") == std::string::npos)
      binary = 1;
  }
  std::fclose(f);
  return binary;
}

int elem_read_rev(const char* path, ELEMENT* e) {
  elem_free(e);
  FILE* f = fs_fopen(path, "r");
  if (!f) {
    msg_status(msg_fmt_str(14, 2, path));
    return 1;
  }
  // Opened only to report an unreadable path early; ent_profil_read takes the path and not this
  // handle.
  std::fclose(f);
  if (!elem_set_file_name(e, path)) return 1;
  ENTITE* ent = elem_add_entity(e, 0, 0, ENT_PROFILE);
  PROFIL* p = ent ? (PROFIL*)elem_ent_alloc(ENT_PROFILE, 1) : nullptr;
  if (!p) {
    elem_free(e);
    return 1;
  }
  ent->body = p;
  e->kind = ELEM_REVOLUTION;
  p->axis = 3;
  return ent_profil_read(path, p, (uint16_t)ui_colours.workpiece);
}
