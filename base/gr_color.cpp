/*
 * Turns colour names into ramps, runs of shades from dark to full stored one after another in a
 * shared palette. Callers hold a ramp's index; its record gives the first palette entry and the
 * number of shades. gr_color_alloc reuses or appends ramps, and the look-ups read them back. The
 * entry points that touch the tables start them on first use, directly or through another call.
 */
#include "base/gr_color.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/startdef_settings.h"
#include "base/tk_dialog.h"
#include "base/tk_text_colours.h"

// Ramp indices, not palette entries or RGB values; the allocation order in gr_color_init yields
// these same numbers.
int gr_red = 0, gr_black = 1, gr_white = 2, gr_green = 3, gr_blue = 4;

namespace {
std::vector<COLORRAMP> ramps;
uint32_t palette[GR_PALETTE_SIZE];
int palette_next = 0;
bool started = false;

void ensure_started() {
  if (!started) gr_color_init();
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%2x" after "#": up to two hexadecimal digits; none leaves the value.
const char* read_hex2(const char* p, int* value) {
  int v = 0, n = 0;
  while (n < 2 && hex_digit(*p) >= 0) v = v * 16 + hex_digit(*p++), n++;
  if (n) *value = v;
  return p;
}
}  // namespace

void gr_color_init() {
  // Set before the first allocation, which calls ensure_started and would otherwise come back here
  // without end.
  started = true;
  ramps.clear();
  // Each ramp takes at least one palette entry, so the count cannot pass this reserve, and
  // pointers from tk_color_rec hold until the next init.
  ramps.reserve(GR_PALETTE_SIZE);  // records never move
  palette[0] = 0;
  for (int i = 1; i < GR_PALETTE_SIZE; i++) palette[i] = 0xFFFFFF;
  palette_next = 0;
  gr_red = gr_color_alloc("red", 1);
  gr_black = gr_color_alloc("black", 1);
  gr_white = gr_color_alloc("white", 1);
  gr_green = gr_color_alloc("green", 1);
  gr_blue = gr_color_alloc("blue", 1);
}

void gr_color_rgb(const char* name, int* r, int* g, int* b) {
  struct Named { const char* name; int r, g, b; };
  static const Named table[] = {
      {"white", 255, 255, 255}, {"red", 255, 0, 0},       {"green", 0, 255, 0},
      {"blue", 0, 0, 255},      {"yellow", 255, 255, 0},  {"orange", 255, 127, 0},
      {"magenta", 255, 0, 255}, {"cyan", 0, 255, 255},    {"grey", 155, 155, 155},
      {"black", 0, 0, 0},
  };
  *r = *g = *b = 0;
  if (!name) return;
  if (name[0] == '#') {
    // "#ff8000" gives 255, 128, 0; "#f80" gives 248, 0, 0, as its second pair has one digit and
    // its third none.
    const char* p = read_hex2(name + 1, r);
    p = read_hex2(p, g);
    read_hex2(p, b);
    return;
  }
  for (const Named& n : table) {
    if (std::strcmp(name, n.name) == 0) {
      *r = n.r, *g = n.g, *b = n.b;
      return;
    }
  }
  // An unknown name (case counts) is reported and stays black.
  std::string text = std::string(" erreur couleur ") + name;
  tk_message(text.c_str());
}

int gr_color_alloc(const char* name, int shades) {
  ensure_started();
  if (!name) return 1;
  int n = shades < 1 ? 1 : shades;
  char key[GR_COLOR_NAME_SIZE];
  std::snprintf(key, sizeof key, "%.*s", GR_COLOR_NAME_SIZE - 1, name);
  // A ramp with more shades than asked also serves; asking for more than it has adds another ramp
  // of that name.
  for (size_t i = 0; i < ramps.size(); i++)
    if (ramps[i].nshades >= n && std::strcmp(ramps[i].name, key) == 0) return static_cast<int>(i);
  // With too few entries left the answer is ramp 1, black, as for a null name.
  if (n > GR_PALETTE_SIZE - palette_next) return 1;

  COLORRAMP ramp{};
  std::memcpy(ramp.name, key, sizeof key);
  gr_color_rgb(name, &ramp.r, &ramp.g, &ramp.b);
  ramp.first = palette_next;
  ramp.nshades = n;
  const int full[3] = {ramp.r, ramp.g, ramp.b};
  for (int k = 1; k <= n; k++) {
    int c[3];
    for (int j = 0; j < 3; j++) {
      // Integer quotient plus a single-precision tenth of the remainder share.
      float dark = 0.1f * static_cast<float>(full[j]) * static_cast<float>(n - k) / static_cast<float>(n);
      // For 255 with n = 4, k = 1 gives 63 + 19.125, cut to 82, and k = 4 gives 255.
      c[j] = static_cast<int>(static_cast<float>((full[j] * k) / n) + dark);
    }
    palette[ramp.first + k - 1] =
        (static_cast<uint32_t>(c[0]) << 16) | (static_cast<uint32_t>(c[1]) << 8) | static_cast<uint32_t>(c[2]);
  }
  // Pens and brushes are the colour of the brightest shade.
  ramp.brush = ramp.pen1 = ramp.pen2 = palette[ramp.first + n - 1];
  palette_next += n;
  ramps.push_back(ramp);
  return static_cast<int>(ramps.size()) - 1;
}

int tk_color_by_name(const char* name) { return gr_color_alloc(name, startdef_ncolor); }

COLORRAMP* tk_color_rec(int index) {
  ensure_started();
  if (index < 0 || index >= static_cast<int>(ramps.size())) return nullptr;
  return &ramps[index];
}

COLORRAMP* zb_colour_rec(int index) { return tk_color_rec(index); }

int gr_nramps() {
  ensure_started();
  return static_cast<int>(ramps.size());
}

int gr_color_count(int shades) {
  ensure_started();
  int count = 0;
  for (const COLORRAMP& r : ramps)
    if (r.nshades >= shades) count++;
  return count;
}

int gr_color_next(int shades, int after, char* name) {
  ensure_started();
  // Start with a negative after, then pass back each returned index until -1; name needs
  // GR_COLOR_NAME_SIZE bytes.
  int start = after < 0 ? 0 : after + 1;
  for (int i = start; i < static_cast<int>(ramps.size()); i++) {
    if (ramps[i].nshades >= shades) {
      std::memcpy(name, ramps[i].name, GR_COLOR_NAME_SIZE);
      return i;
    }
  }
  name[0] = '\0';
  return -1;
}

int gr_palette_next() {
  ensure_started();
  return palette_next;
}

uint32_t gr_palette_rgb(int entry) {
  ensure_started();
  if (entry < 0 || entry >= GR_PALETTE_SIZE) return 0;
  return palette[entry];
}

void tk_set_colors(const char* back, const char* text, const char* text2, const char* text4) {
  // A null or empty name leaves that colour as it was.
  if (back && back[0]) tk_color_back = gr_color_alloc(back, 1);
  if (text && text[0]) tk_color_text = gr_color_alloc(text, 1);
  if (text2 && text2[0]) tk_color_text2 = gr_color_alloc(text2, 1);
  if (text4 && text4[0]) tk_color_text4 = gr_color_alloc(text4, 1);
}

void tk_set_caret_color(const char* name) { tk_color_caret = gr_color_alloc(name, 1); }

int tk_text_colour(int colour) {
  // A negative colour only asks for the current one.
  if (colour >= 0) tk_color_text = colour;
  return tk_color_text;
}

uint32_t gr_ramp_rgb(int ramp, int k) {
  COLORRAMP* r = tk_color_rec(ramp);
  if (!r) return 0;
  // Shades count from 1, the darkest; a k out of range gives the brightest.
  if (k < 1 || k > r->nshades) k = r->nshades;
  return palette[r->first + k - 1];
}
