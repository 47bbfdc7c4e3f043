// Software drawing into pixel surfaces. Every operation clips to the clip
// rectangle and to the surface, so no coordinate can write outside it.
#pragma once
#include <cstddef>

#include "toolkit/platform/plat_types.h"

PlatSurface* plat_surface_new(int w, int h);
void plat_surface_free(PlatSurface* s);
// Keeps the content in the part both sizes share; the rest is black.
void plat_surface_resize(PlatSurface* s, int w, int h);
PlatRect plat_surface_rect(const PlatSurface* s);

// Pixels x..x+w-1, y..y+h-1.
void plat_fill_rect(PlatSurface* s, PlatRect clip, PlatRect r, uint32_t rgb);
// Connected segments; the last pixel of the run is not drawn. Width 1 or 2.
void plat_polyline(PlatSurface* s, PlatRect clip, const PlatPoint* p, int n, uint32_t rgb, int width,
                   PlatRop rop);
// Filled polygon (even-odd, pixel centres inside), outlined with the pen.
void plat_polygon(PlatSurface* s, PlatRect clip, const PlatPoint* p, int n, uint32_t pen,
                  uint32_t brush);
// Copies src_r of src to dx, dy of dst.
void plat_blit(PlatSurface* dst, PlatRect clip, int dx, int dy, const PlatSurface* src,
               PlatRect src_r);
// The 3-D bevel of buttons and edges: raised or sunken, 2 pixels.
void plat_draw_bevel(PlatSurface* s, PlatRect clip, PlatRect r, bool sunken);

enum class PlatSysColor {
  ButtonFace,
  Menu,
  Highlight,
  HighlightText,
  Window,
  WindowText,
  GreyText,
  Light,
  Shadow,
  DarkShadow,
  Desktop,
};
uint32_t plat_syscolor(PlatSysColor c);
