#include "toolkit/gr_font.h"

#include <cstring>
#include <string>

#include "base/util_num.h"
#include "toolkit/platform/plat_font.h"
#include "toolkit/platform/plat_win.h"

namespace {
GR_FONT fonts[GR_FONT_SLOTS];
PlatFont handles[GR_FONT_SLOTS];
bool started = false;

void ensure_started() {
  if (!started) gr_font_init();
}

// Text from pos up to the next ',' or '.' (or the end); pos moves past it.
std::string next_part(const char* spec, size_t* pos) {
  size_t start = *pos;
  size_t end = start;
  while (spec[end] && spec[end] != ',' && spec[end] != '.') end++;
  *pos = spec[end] ? end + 1 : end;
  return std::string(spec + start, end - start);
}
}  // namespace

void gr_font_init() {
  started = true;
  gr_font_create("Courier,medium,12", 0);
  gr_font_create("Courier,bold,12", 1);
  gr_font_create("Courier,medium,10", 2);
  gr_font_create("Courier,bold,10", 3);
}

GR_FONT* gr_font_create(const char* spec, int slot) {
  ensure_started();
  if (slot < 0 || slot >= GR_FONT_SLOTS) return nullptr;
  size_t len = std::strlen(spec);
  if (len >= GR_FONT_SPEC_SIZE) return nullptr;
  GR_FONT font{};
  std::memcpy(font.spec, spec, len + 1);
  size_t pos = 0;
  std::string face = next_part(spec, &pos);
  std::memcpy(font.face, face.c_str(), face.size() + 1);
  std::string weight = next_part(spec, &pos);
  font.weight = weight == "bold" ? 700 : weight == "thin" ? 100 : 400;
  int size = 0;
  // Without its size the font description gets the toolkit's usual 12.
  if (!util_scan_int(spec + pos, &size) || size <= 0) size = 12;
  font.size = size;
  fonts[slot] = font;
  handles[slot] = 0;
  return &fonts[slot];
}

GR_FONT* gr_font(int slot) {
  ensure_started();
  if (slot < 0 || slot >= GR_FONT_SLOTS) return nullptr;
  return &fonts[slot];
}

PlatFont gr_font_handle(int slot) {
  ensure_started();
  if (slot < 0 || slot >= GR_FONT_SLOTS || !plat_is_up()) return 0;
  // The platform keeps one font per face, height and weight; a handle from
  // before a restart of the platform is stale and made again.
  if (!plat_font_height(handles[slot]))
    handles[slot] = plat_font_get(fonts[slot].face, fonts[slot].size, fonts[slot].weight);
  return handles[slot];
}

void gr_text_extent(int slot, const char* text, int* x, int* y, int* w, int* h) {
  *x = *y = 0;
  size_t n = text ? std::strlen(text) : 0;
  PlatFont f = gr_font_handle(slot);
  if (!f) {
    *w = 12 * static_cast<int>(n);
    *h = 16;
    return;
  }
  plat_text_extent(f, text ? text : "", n, w, h);
}

int win_line_height(int* h, int* step) {
  int x, y, w;
  gr_text_extent(0, "Aj", &x, &y, &w, h);
  *step = 20;
  return 0;
}
