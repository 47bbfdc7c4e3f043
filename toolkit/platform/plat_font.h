// Text through FreeType from DejaVu Sans Mono, regular and bold. Every face
// name maps to it: weight 600 and above is bold, and the height is the cell
// height in pixels, so "Aj" measures exactly that height on every machine.
// Bytes are Latin-1.
#pragma once
#include <cstddef>

#include "toolkit/platform/plat_types.h"

// The font of that height (clamped to 4..200) and weight; the same handle for
// the same pair. The face name is only a name.
PlatFont plat_font_get(const char* face, int height, int weight);
// The font of the built-in controls and menus.
PlatFont plat_font_default();
// Draws the text with its cell's top-left corner at x, y; the background is
// left as it is.
void plat_text(PlatSurface* s, PlatRect clip, PlatFont f, int x, int y, const char* text, size_t n,
               uint32_t rgb);
void plat_text_extent(PlatFont f, const char* text, size_t n, int* w, int* h);
// Width of one character cell and the cell height (0 for a stale handle).
int plat_font_advance(PlatFont f);
int plat_font_height(PlatFont f);
// False when the font files could not be read: text then measures as a
// monospace cell of 6/10 of its height and draws nothing.
bool plat_font_ready();
// Directory of the font files; an empty text restores the default (the files
// fontconfig finds). Fonts already made keep their files.
void plat_font_set_dir(const char* dir);
// Every font dropped; older handles become stale.
void plat_font_shutdown();
