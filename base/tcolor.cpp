// Colour runs of a text, searched forward from the last run found.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <new>

#include "base/tfile.h"

TCOLOR* tcolor_nouveau() {
  TCOLOR* c = new (std::nothrow) TCOLOR();
  // The mark tells the release of a text to delete this record too.
  if (c) c->owned = 1;
  return c;
}

void tcolor_vider(TCOLOR* c) {
  if (c) *c = TCOLOR();
}

// The reset clears the owned mark too, so a caller that must delete the record reads it first.
void tcolor_liberer(TCOLOR* c) {
  if (!c) return;
  std::free(c->lines);
  std::free(c->columns);
  std::free(c->colours);
  *c = TCOLOR();
}

int tcolor_ajouter(TCOLOR* c, uint32_t line, int column, int colour) {
  if (!c) return -1;
  if (c->count >= c->capacity) {
    int cap = c->capacity + TCOLOR_STEP;
    // Each array keeps its runs when a later one cannot grow; the capacity
    // only counts once all three have.
    auto* l = static_cast<uint32_t*>(std::realloc(c->lines, (size_t)cap * sizeof(uint32_t)));
    if (l) c->lines = l;
    auto* k = l ? static_cast<uint16_t*>(std::realloc(c->columns, (size_t)cap * sizeof(uint16_t))) : nullptr;
    if (k) c->columns = k;
    auto* v = k ? static_cast<int16_t*>(std::realloc(c->colours, (size_t)cap * sizeof(int16_t))) : nullptr;
    if (v) c->colours = v;
    if (!v) {
      std::printf(" error TCOLOR cannot allocate\n");
      return -1;
    }
    c->capacity = cap;
  }
  // Values out of range are held at the limits of the 16-bit arrays; a plain cast would wrap
  // column 65536 to 0.
  if (column < 0) column = 0;
  if (column > 65535) column = 65535;
  if (colour < -32768) colour = -32768;
  if (colour > 32767) colour = 32767;
  c->lines[c->count] = line;
  c->columns[c->count] = (uint16_t)column;
  c->colours[c->count] = (int16_t)colour;
  c->count++;
  return 0;
}

int tcolor_couleur(TCOLOR* c, uint32_t line, int column) {
  if (!c || c->count <= 0 || !c->lines) return -1;
  int i = c->cursor;
  if (i < 0 || i >= c->count) i = 0;
  while (i < c->count && (c->lines[i] < line || (c->lines[i] == line && (int)c->columns[i] <= column))) i++;
  // i is the first run past the position, so the run before it holds. With runs at (0, 0), (0, 5)
  // and (2, 3), asking for (0, 7) stops at i = 2 and answers with run 1.
  if (i == 0) {
    c->cursor = 0;
    return -1;
  }
  c->cursor = i - 1;
  return c->colours[i - 1];
}

void tcolor_rembobiner(TFILE* t) {
  if (t && t->colours) t->colours->cursor = 0;
}

void tcolor_chercher(TCOLOR* c, uint32_t line) {
  if (!c || c->count <= 0 || !c->lines) return;
  const uint32_t* begin = c->lines;
  const uint32_t* at = std::lower_bound(begin, begin + c->count, line);
  c->cursor = at == begin ? 0 : (int32_t)(at - begin) - 1;
}

void tcolor_chercher_ligne(TFILE* t, int line) {
  if (t && t->colours) tcolor_chercher(t->colours, line < 0 ? 0u : (uint32_t)line);
}
