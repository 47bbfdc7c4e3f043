// Editing and sorting of a text's lines. A line that grows or is joined is
// appended anew at the end of the buffer and takes its offset entry; cuts
// within one line are made in place.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/tfile.h"

namespace {

struct Line {
  char* raw = nullptr;    // start of the stored line
  char* vis = nullptr;    // visible text
  int prefix = 0;         // bytes of tag and colour byte
  int length = 0;         // visible characters
  bool loaded = false;    // a line of a loaded text: its bytes are the file's
};

bool get_line(TFILE* t, int index, Line* l) {
  if (!t || !t->text || index < 0 || index >= t->line_count) return false;
  l->raw = t->text + t->line_offsets[index];
  l->vis = tfile_ligne(t, index, nullptr);
  l->prefix = (int)(l->vis - l->raw);
  l->length = (int)std::strlen(l->vis);
  l->loaded = t->raw != 0;
  return true;
}

// The line's bytes become s, stored at the end of the buffer.
bool replace_line(TFILE* t, int index, const std::string& s) {
  int count = t->line_count;
  int off = tfile_ajouter_ligne(t, s.data(), (int)s.size());
  if (off < 0) return false;
  t->line_count = count;
  t->line_offsets[index] = (uint32_t)off;
  return true;
}

// A new line s after index.
bool insert_line_after(TFILE* t, int index, const std::string& s) {
  int off = tfile_ajouter_ligne(t, s.data(), (int)s.size());
  if (off < 0) return false;
  // The new entry went to the end of the array: move it after index.
  int last = t->line_count - 1;
  std::memmove(t->line_offsets + index + 2, t->line_offsets + index + 1,
               (size_t)(last - index - 1) * sizeof(uint32_t));
  t->line_offsets[index + 1] = (uint32_t)off;
  return true;
}

void remove_lines(TFILE* t, int from, int n) {
  if (n <= 0) return;
  std::memmove(t->line_offsets + from, t->line_offsets + from + n,
               (size_t)(t->line_count - from - n) * sizeof(uint32_t));
  t->line_count -= n;
}

// The stored form of a new line: prefix and visible text. In a list text, a
// colour byte of the first class goes between them when the text starts
// with a byte that would read as a marker; a loaded text saves its bytes as
// they are, so nothing is added there.
std::string stored(const TFILE* t, const std::string& prefix, const std::string& visible) {
  if (t->raw) return prefix + visible;
  unsigned char first = visible.empty() ? 0 : (unsigned char)visible[0];
  unsigned char last = prefix.empty() ? 0 : (unsigned char)prefix.back();
  bool guard = prefix.empty() ? first >= 1 && first <= 6
                              : (last < 3 || last > 6) && first >= 3 && first <= 6;
  return guard ? prefix + TFILE_COLOUR_1 + visible : prefix + visible;
}

// Tag prefix, and the colour byte when its class is not the first; a loaded
// line keeps its whole prefix, which is part of the file.
std::string kept_prefix(const Line& l) {
  std::string p(l.raw, (size_t)l.prefix);
  if (!l.loaded && !p.empty() && p.back() == TFILE_COLOUR_1) p.pop_back();
  return p;
}

int resolve_column(const Line& l, int column) {
  return column < 0 || column > l.length ? l.length : column;
}

}  // namespace

int tfile_effacer_car(TFILE* t, int line, int column) {
  Line l;
  if (!get_line(t, line, &l)) return -1;
  if (column < 0) {
    if (l.length == 0) return 0;
    column = l.length - 1;
  }
  if (column >= l.length) {
    Line next;
    if (!get_line(t, line + 1, &next)) return 0;
    std::string vis(l.vis, (size_t)l.length);
    vis.append(next.vis, (size_t)next.length);
    if (!replace_line(t, line, stored(t, std::string(l.raw, (size_t)l.prefix), vis))) return -1;
    remove_lines(t, line + 1, 1);
    return 1;
  }
  tfile_ligne_changee(t, t->line_offsets[line]);
  std::memmove(l.vis + column, l.vis + column + 1, (size_t)(l.length - column));
  return 0;
}

int tfile_effacer_zone(TFILE* t, int line1, int column1, int line2, int column2) {
  if (line2 < line1 || (line2 == line1 && column2 < column1)) {
    std::swap(line1, line2);
    std::swap(column1, column2);
  }
  Line a, b;
  if (!get_line(t, line1, &a) || !get_line(t, line2, &b)) return -1;
  column1 = std::clamp(column1, 0, a.length);
  if (column2 < 0) column2 = 0;
  std::string rest;
  int removed = line2 - line1;
  if (column2 >= b.length) {
    Line next;
    if (get_line(t, line2 + 1, &next)) {
      rest.assign(next.vis, (size_t)next.length);
      removed++;
    }
  } else {
    rest.assign(b.vis + column2 + 1, (size_t)(b.length - column2 - 1));
  }
  if (removed == 0) {
    tfile_ligne_changee(t, t->line_offsets[line1]);
    std::memcpy(a.vis + column1, rest.c_str(), rest.size() + 1);
    return 0;
  }
  std::string vis(a.vis, (size_t)column1);
  vis += rest;
  if (!replace_line(t, line1, stored(t, std::string(a.raw, (size_t)a.prefix), vis))) return -1;
  remove_lines(t, line1 + 1, removed);
  return 1;
}

int tfile_inserer(TFILE* t, int line, int column, const char* text, int length) {
  Line l;
  if (!get_line(t, line, &l)) return -1;
  column = resolve_column(l, column);
  if (!text) {
    std::string second(l.vis + column, (size_t)(l.length - column));
    if (!insert_line_after(t, line, stored(t, "", second))) return -1;
    // The buffer may have moved.
    get_line(t, line, &l);
    tfile_ligne_changee(t, t->line_offsets[line]);
    l.vis[column] = '\0';
    return 0;
  }
  if (length < 0) length = 0;
  std::string vis(l.vis, (size_t)column);
  vis.append(text, (size_t)length);
  vis.append(l.vis + column, (size_t)(l.length - column));
  return replace_line(t, line, stored(t, kept_prefix(l), vis)) ? 0 : -1;
}

int tfile_inserer_texte(TFILE* t, int line, int column, const char* text, int length) {
  Line l;
  if (!get_line(t, line, &l)) return -1;
  if (!text || length <= 0) return 0;
  column = resolve_column(l, column);
  int start = 0;
  for (;;) {
    int end = start;
    while (end < length && text[end] != '\0') end++;
    int n = end - start;
    if (n > 0 && tfile_inserer(t, line, column, text + start, n) < 0) return -1;
    if (end >= length) return 0;
    if (tfile_inserer(t, line, column + n, nullptr, 0) < 0) return -1;
    line++;
    column = 0;
    start = end + 1;
  }
}

namespace {
constexpr int SORT_KEY = 50;
struct SortEntry {
  signed char key[SORT_KEY];
  uint32_t offset;
};
bool key_less(const SortEntry& a, const SortEntry& b) {
  for (int i = 0; i < SORT_KEY; i++)
    if (a.key[i] != b.key[i]) return a.key[i] < b.key[i];
  return false;
}
}  // namespace

// Key comparison of two entries, position by position as signed values.
int tfile_comparer(const void* a, const void* b) {
  const auto* x = static_cast<const SortEntry*>(a);
  const auto* y = static_cast<const SortEntry*>(b);
  return key_less(*x, *y) ? -1 : key_less(*y, *x) ? 1 : 0;
}

void tfile_trier(TFILE* t) {
  if (!t || !t->text || t->line_count < 2) return;
  std::vector<SortEntry> v((size_t)t->line_count);
  for (int i = 0; i < t->line_count; i++) {
    const char* s = tfile_ligne(t, i, nullptr);
    SortEntry& e = v[(size_t)i];
    std::memset(e.key, 0, sizeof e.key);
    for (int k = 0; k < SORT_KEY && s[k]; k++) {
      char c = s[k];
      if (c >= 'A' && c <= 'Z') c = (char)(c - 'A' + 'a');
      e.key[k] = (signed char)c;
    }
    e.offset = t->line_offsets[i];
  }
  std::sort(v.begin(), v.end(), key_less);
  for (int i = 0; i < t->line_count; i++) t->line_offsets[i] = v[(size_t)i].offset;
}
