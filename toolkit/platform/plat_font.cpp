/*
 * Measures and draws text in one fixed-width family, with FreeType and, if no directory is set,
 * fontconfig to find the file. plat_font_get only records a height and weight and returns a
 * handle; the face is opened at the first measuring or drawing, and each glyph is rendered once
 * and kept. If no face can be opened, estimated sizes still give a layout but no glyphs appear.
 * Fonts, library and glyphs are shared state without locking. After plat_font_shutdown the old
 * handles are refused and new ones must be fetched.
 */
#include "toolkit/platform/plat_font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/platform/plat_draw.h"

namespace {

// done is set even when rendering fails; such a glyph keeps size 0, draws nothing and is not tried
// again. left and top place the bitmap relative to the pen position and the baseline.
struct Glyph {
  bool done = false;
  int left = 0, top = 0, w = 0, h = 0;
  std::vector<uint8_t> alpha;
};

struct Font {
  int height = 0;
  bool bold = false;
  FT_Face face = nullptr;
  bool opened = false;   // the face is opened when first measured or drawn
  int advance = 0;
  int ascent = 0;
  Glyph glyphs[256];
};

FT_Library library = nullptr;
bool library_failed = false;
std::string font_dir;
std::vector<std::unique_ptr<Font>> fonts;
// Goes into the upper 16 bits of each handle, so handles from before a shutdown match no font. It
// is never 0, and neither is a valid handle.
uint32_t generation = 1;

// The file of DejaVu Sans Mono, regular or bold: in the directory set, or as
// fontconfig finds it ("" when it has no such face: it would answer another
// family, with other metrics).
std::string face_file(bool bold) {
  if (!font_dir.empty()) return font_dir + (bold ? "/DejaVuSansMono-Bold.ttf" : "/DejaVuSansMono.ttf");
  static std::string found[2];
  static bool asked[2] = {false, false};
  // Each weight is asked for once. A failure is remembered too, as an empty string.
  if (asked[bold]) return found[bold];
  asked[bold] = true;
  if (!FcInit()) return "";
  FcPattern* pat = FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, "DejaVu Sans Mono", FC_WEIGHT, FcTypeInteger,
                                  bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR, FC_SLANT, FcTypeInteger, FC_SLANT_ROMAN,
                                  nullptr);
  if (!pat) return "";
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* match = FcFontMatch(nullptr, pat, &res);
  FcChar8* family = nullptr;
  FcChar8* file = nullptr;
  if (match && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
      std::string(reinterpret_cast<char*>(family)) == "DejaVu Sans Mono" &&
      FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
    found[bold] = reinterpret_cast<char*>(file);
  // The strings read from match belong to it, so the file name has been copied before it is
  // destroyed.
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(pat);
  FcFini();  // the answer is kept: fontconfig's own records are not needed again
  return found[bold];
}

Font* known(PlatFont f) {
  // Handles count from 1; an index part of 0 wraps to the largest value and fails the size test.
  uint32_t idx = (f & 0xFFFF) - 1;
  if ((f >> 16) != generation || idx >= fonts.size()) return nullptr;
  return fonts[idx].get();
}

void open_face(Font* font) {
  // Set before anything can fail, so a missing file is not looked for again at each call.
  font->opened = true;
  if (!library && !library_failed && FT_Init_FreeType(&library)) library_failed = true;
  if (library) {
    std::string path = face_file(font->bold);
    if (path.empty() || FT_New_Face(library, path.c_str(), 0, &font->face)) font->face = nullptr;
  }
  if (font->face) {
    // Asks for a size whose whole cell, ascender to descender, has the given height, in 64ths of a
    // pixel: 13 becomes 832.
    FT_Size_RequestRec req{FT_SIZE_REQUEST_TYPE_CELL, 0, font->height * 64, 0, 0};
    if (FT_Request_Size(font->face, &req) == 0 &&
        FT_Load_Char(font->face, 'W', FT_LOAD_DEFAULT) == 0) {
      // Adding 32 rounds 64ths to the nearest pixel. In a fixed-width face one letter gives the
      // advance of all.
      font->advance = static_cast<int>((font->face->glyph->advance.x + 32) >> 6);
      font->ascent = static_cast<int>((font->face->size->metrics.ascender + 32) >> 6);
      return;
    }
    FT_Done_Face(font->face);
    font->face = nullptr;
  }
  // Estimated sizes when there is no face: height 13 gives an advance of 7 and an ascent of 10.
  font->advance = std::max(1, font->height * 6 / 10);
  font->ascent = font->height * 8 / 10;
}

// A font whose face is open: a run that never measures nor draws text (a
// batch run) loads no font library nor file.
Font* lookup(PlatFont f) {
  Font* font = known(f);
  if (font && !font->opened) open_face(font);
  return font;
}

Glyph* glyph(Font* font, unsigned char c) {
  Glyph* g = &font->glyphs[c];
  if (g->done) return g;
  g->done = true;
  // Control codes, 127 to 159 among them, stay blank but still take up an advance in plat_text.
  if (!font->face || c < 32 || (c >= 127 && c < 160)) return g;
  if (FT_Load_Char(font->face, c, FT_LOAD_DEFAULT | FT_LOAD_RENDER)) return g;
  FT_GlyphSlot slot = font->face->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return g;
  g->left = slot->bitmap_left;
  g->top = slot->bitmap_top;
  g->w = static_cast<int>(bm.width);
  g->h = static_cast<int>(bm.rows);
  // Stored without the padding that FreeType's rows may have, so later reads use w and not the
  // pitch.
  g->alpha.resize(static_cast<size_t>(g->w) * g->h);
  for (int y = 0; y < g->h; y++)
    for (int x = 0; x < g->w; x++) g->alpha[static_cast<size_t>(y) * g->w + x] = bm.buffer[y * bm.pitch + x];
  return g;
}

inline uint32_t blend(uint32_t dst, uint32_t src, unsigned a) {
  uint32_t out = 0;
  for (int sh = 0; sh <= 16; sh += 8) {
    unsigned d = (dst >> sh) & 0xFF, s = (src >> sh) & 0xFF;
    // The 127 rounds to the nearest value: white over black at a = 128 gives 128.
    out |= ((s * a + d * (255 - a) + 127) / 255) << sh;
  }
  return out;
}

}  // namespace

PlatFont plat_font_get(const char*, int height, int weight) {
  height = std::clamp(height, 4, 200);
  bool bold = weight >= 600;
  // The same height and weight give the same handle, and entries stay in place until shutdown, so
  // an index remains valid. The name is ignored.
  for (size_t i = 0; i < fonts.size(); i++)
    if (fonts[i]->height == height && fonts[i]->bold == bold) return (generation << 16) | static_cast<uint32_t>(i + 1);
  auto font = std::make_unique<Font>();
  font->height = height;
  font->bold = bold;
  fonts.push_back(std::move(font));
  return (generation << 16) | static_cast<uint32_t>(fonts.size());
}

PlatFont plat_font_default() { return plat_font_get("", 13, 400); }

void plat_text(PlatSurface* s, PlatRect clip, PlatFont f, int x, int y, const char* text, size_t n,
               uint32_t rgb) {
  Font* font = lookup(f);
  if (!font || !s || !s->px || !text) return;
  PlatRect c = plat_rect_intersect(clip, plat_surface_rect(s));
  int base = y + font->ascent;
  for (size_t i = 0; i < n; i++, x += font->advance) {
    if (x >= c.x + c.w) break;
    // Characters well left of the clip are skipped without rendering. The margin of two advances
    // allows for glyphs that reach out of their cell.
    if (x + 2 * font->advance < c.x) continue;
    Glyph* g = glyph(font, static_cast<unsigned char>(text[i]));
    for (int gy = 0; gy < g->h; gy++) {
      int py = base - g->top + gy;
      if (py < c.y || py >= c.y + c.h) continue;
      uint32_t* row = s->px + static_cast<size_t>(py) * s->stride;
      for (int gx = 0; gx < g->w; gx++) {
        int px = x + g->left + gx;
        unsigned a = g->alpha[static_cast<size_t>(gy) * g->w + gx];
        if (a == 0 || px < c.x || px >= c.x + c.w) continue;
        row[px] = a == 255 ? rgb : blend(row[px], rgb, a);
      }
    }
  }
}

void plat_text_extent(PlatFont f, const char*, size_t n, int* w, int* h) {
  Font* font = lookup(f);
  // The width is the byte count times the advance, so the text itself is not looked at: 5
  // characters at 8 give 40.
  if (w) *w = font ? font->advance * static_cast<int>(n) : 0;
  if (h) *h = font ? font->height : 0;
}

int plat_font_advance(PlatFont f) {
  Font* font = lookup(f);
  return font ? font->advance : 0;
}

int plat_font_height(PlatFont f) {
  // Uses known and not lookup, since the height is already in the record and asking for it need
  // not open a face.
  Font* font = known(f);
  return font ? font->height : 0;
}

bool plat_font_ready() {
  Font* font = lookup(plat_font_default());
  return font && font->face;
}

// Affects only faces opened afterwards; those already open stay.
void plat_font_set_dir(const char* d) { font_dir = d ? d : ""; }

void plat_font_shutdown() {
  // Faces must go before the library, which releases whatever faces it still has.
  for (auto& f : fonts)
    if (f->face) FT_Done_Face(f->face);
  fonts.clear();
  if (library) FT_Done_FreeType(library);
  library = nullptr;
  library_failed = false;
  // Counts from 1 to 0xFFFF and then starts at 1 again, skipping 0.
  generation = generation % 0xFFFF + 1;
}
