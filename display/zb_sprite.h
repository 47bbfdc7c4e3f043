// Depth sprites: a small z-buffered image of its own (the tool and its
// holder rendered once per position) painted over the graphic image's bitmap
// where it is nearer than the stock there, leaving the image's planes alone,
// so that copying the planes back wipes it without redrawing any stock.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/scene_hooks.h"

struct ECRAN;
struct IMAGE;
struct SOLID;

struct ZSPRITE {
  float ref[3];      // reference point (projected tool tip) from the top-left corner: x, y, depth
  float axis[3];     // screen vector of the tool axis at rendering
  float spare[3];
  int32_t capacity;  // entries allocated in each plane
  int32_t w, h;      // 0 x 0 paints nothing
  float* depth;      // relative to ref, ZSPRITE_ABSENT where the tool is absent
  uint16_t* index;   // palette entry, the background's first where absent
};

constexpr float ZSPRITE_ABSENT = -1000000.0f;

// The tool sprite, from the stock engine's start to exit.
extern ZSPRITE zb_sprite_outil;

// ref, axis, spare = p0, p1, p2 (zero for null); both planes grow to w * h
// when it exceeds the capacity; the first w * h entries get depth
// ZSPRITE_ABSENT and the colour's first entry. 0 (the sprite 0 x 0, its
// planes kept) when w or h is not positive, w * h does not fit a plane or a
// plane cannot be allocated; else 1.
int zb_sprite_alloc(ZSPRITE* s, const float* p0, const float* p1, const float* p2, int w, int h,
                    int colour);
// Every field zero; the planes are not freed (they are forgotten).
void zb_sprite_reset(ZSPRITE* s);
void zb_sprite_init();
// Frees both planes, then resets.
void zb_sprite_buffers_free(ZSPRITE* s);
// The tool sprite's planes freed, so that the next redraw renders it again
// (zb_sprite_free of base/scene_hooks.h, which the display registers).
void zb_sprite_free_tool();

// Paints the sprite with its reference point at off (screen x, y, depth)
// onto the image's bitmap (the polyline batch), where the sprite's depth +
// off depth is strictly nearer than the image's; the image's planes are not
// changed. zb_sprite_draw: the tool sprite on the graphic image.
void zb_sprite_blend(IMAGE* image, const ZSPRITE* s, const float off[3]);
void zb_sprite_draw(const float off[3]);

// The tool (and its holder, when given with facets and the holder alert on)
// rendered into the tool sprite: each point projected with the stock's view,
// then from the stock image to the screen with view. off: the screen point
// of the tool's local origin; x0, y0, x1, y1: the sprite's rectangle clamped
// to the graphic image (what the caller copies back). 0 (nothing rendered)
// for a tool without facets, a box off the image, wider than half the image
// or higher than it, or a plane that cannot be had; else 1.
int zb_tool_render(const SOLID* tool, const SOLID* holder, const ECRAN* stock_view, const ECRAN* view,
                   float off[3], int* x0, int* y0, int* x1, int* y1);

// Bytes a plane may take at most (tests lower it to see an allocation fail).
extern size_t zb_sprite_bytes_max;
