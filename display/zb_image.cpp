/*
 * Keeps a depth and a palette entry for each pixel in two parallel planes, and turns the entries
 * into bitmap pixels. After zb_image_new the planes hold garbage, so zb_image_clear has to run
 * before anything tests against them. The pixel, square and rectangle writers then change depth
 * and entry together, a larger depth being nearer. A frame leaves as runs of equal entries through
 * the polyline batch, or as direct writes in zb_image_copy. Clearing and flushing the planes
 * depend on zbuf being set; the writers, the blit and the copy need only the planes themselves.
 */
#include "display/zb_image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/msg_own.h"
#include "base/sys_exit.h"
#include "base/util_num.h"
#include "base/gr_color.h"
#include "toolkit/tk_main.h"

// Zero-initialised, so its planes are null and the plane functions return at once until
// zb_image_new has run on it.
IMAGE zb_image_ecran{};

namespace {

bool has_planes(const IMAGE* image) { return image && image->depth && image->index; }
// Drawing goes into the planes.
bool planes(const IMAGE* image) { return has_planes(image) && image->zbuf; }

// Widened before multiplying, so a large image can't overflow an int. The range isn't checked
// here: callers clamp or reject x and y first.
size_t at(const IMAGE* image, int x, int y) {
  return static_cast<size_t>(y) * static_cast<size_t>(image->w) + static_cast<size_t>(x);
}

// Truncation that saturates, for coordinates that come from projections.
int itrunc(float v) { return util_trunc_int(v); }

// x1 is one past the run's last pixel, as both callers pass it.
void run(IMAGE* image, int x0, int x1, int y, uint16_t entry) {
  gr_polyline_add(image->dc, x0, y, x1, y, entry);
}

// Both end columns are included: x = 10.5 with half = 1 gives trunc(9.5) = 9 to trunc(12.5) = 12,
// four columns.
void square(IMAGE* image, float x, float y, float z, int colour, float s, float half, bool test) {
  if (!has_planes(image)) return;
  int w = image->w, h = image->h;
  // The negated comparisons also turn away an x or y that is no number.
  if (!(x + half >= 0) || !(y + half >= 0) || x - half >= w || y - half >= h) return;
  int c0 = std::max(itrunc(x - half), 0), c1 = std::min(itrunc(x + half + 1), w - 1);
  int r0 = std::max(itrunc(y - half), 0), r1 = std::min(itrunc(y + half + 1), h - 1);
  uint16_t entry = zb_shade_index(colour, s);
  for (int r = r0; r <= r1; r++)
    for (int c = c0; c <= c1; c++) {
      size_t i = at(image, c, r);
      // At equal depth the earlier pixel stays, unlike in zb_pixel_test; a z that is no number
      // fails too.
      if (test && !(z > image->depth[i])) continue;
      image->depth[i] = z;
      image->index[i] = entry;
    }
}

}  // namespace

// Planes the image already holds are overwritten, not freed, so an image in use must go through
// zb_image_free first.
void zb_image_new(int window, IMAGE* image, int w, int h, int with_zbuffer, int colour) {
  if (!image) return;
  gr_bitmap_create(window, image, w, h, colour);
  image->depth = nullptr;
  image->index = nullptr;
  image->zbuf = nullptr;
  if (!with_zbuffer) return;
  // Read from the image after gr_bitmap_create, not from the arguments, so that the planes match
  // the size every later index uses.
  size_t n = static_cast<size_t>(image->w) * static_cast<size_t>(image->h);
  if (n == 0) n = 1;  // an empty area keeps planes, so that the target can be set
  image->depth = static_cast<float*>(std::malloc(n * sizeof(float)));
  image->index = static_cast<uint16_t*>(std::malloc(n * sizeof(uint16_t)));
  if (!image->depth || !image->index) {
    std::printf(msg_own("display.image_alloc"), w, h);
    sys_exit(1);
  }
  // An alias of depth that serves as the switch for drawing into the planes; it owns nothing, so
  // zb_image_free only nulls it.
  image->zbuf = image->depth;
}

void zb_image_free(IMAGE* image) {
  if (!image) return;
  gr_bitmap_free(image);
  std::free(image->depth);
  std::free(image->index);
  image->depth = nullptr;
  image->index = nullptr;
  image->dc = nullptr;
  image->zbuf = nullptr;
  image->w = image->h = 0;
}

void zb_image_clear(IMAGE* image, int colour) {
  if (!image) return;
  gr_bitmap_clear(image, colour);
  if (!planes(image)) return;
  size_t n = static_cast<size_t>(image->w) * static_cast<size_t>(image->h);
  uint16_t base = static_cast<uint16_t>(zb_colour_base(colour));
  std::fill_n(image->index, n, base);
  std::fill_n(image->depth, n, ZB_DEPTH_FAR);
}

// A row bg bg 5 5 7 bg yields the runs 2..4 of entry 5 and 4..5 of entry 7, ends excluded. They
// are only queued here; gr_polyline_flush draws them.
void zb_image_flush(IMAGE* image, int background) {
  if (!planes(image)) return;
  const uint16_t bg = static_cast<uint16_t>(zb_colour_base(background));
  for (int y = 0; y < image->h; y++) {
    const uint16_t* row = image->index + static_cast<size_t>(y) * static_cast<size_t>(image->w);
    uint16_t colour = bg;
    int start = 0;
    for (int x = 0; x < image->w; x++) {
      if (row[x] == colour) continue;
      if (colour != bg) run(image, start, x, y, colour);
      start = x;
      colour = row[x];
    }
    // No change of entry closes a run that reaches the right edge.
    if (colour != bg) run(image, start, image->w, y, colour);
  }
}

void zb_image_blit(IMAGE* image, int x0, int y0, int x1, int y1) {
  if (!has_planes(image)) return;
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, image->w);
  y1 = std::min(y1, image->h);
  for (int y = y0; y < y1; y++) {
    const uint16_t* row = image->index + static_cast<size_t>(y) * static_cast<size_t>(image->w);
    int start = x0;
    // x goes one step beyond the last pixel to close the final run; x == x1 is tested first, so
    // row[x1], which may lie past the plane, isn't read.
    for (int x = x0 + 1; x <= x1; x++)
      if (x == x1 || row[x] != row[start]) {
        run(image, start, x, y, row[start]);
        start = x;
      }
  }
  gr_polyline_flush(image->dc);
}

void zb_image_copy(IMAGE* image, int x0, int y0, int x1, int y1, int background) {
  if (!has_planes(image) || !image->dc || !image->dc->px) return;
  // Whatever the batch holds was drawn before the runs would have been.
  gr_polyline_flush(image->dc);
  PlatSurface* dc = image->dc;
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  // Clamped to the drawing context as well as the image, since the pixels are written through a
  // raw pointer.
  x1 = std::min({x1, image->w, dc->w});
  y1 = std::min({y1, image->h, dc->h});
  if (x0 >= x1 || y0 >= y1) return;
  // The batch draws only entries of the palette; the background's entry is
  // left alone by the flush. Entry n stands for every entry beyond the
  // palette, which draws nothing either.
  uint32_t lut[GR_PALETTE_SIZE + 1];
  bool draws[GR_PALETTE_SIZE + 1];
  const int n = std::min(gr_palette_next(), static_cast<int>(GR_PALETTE_SIZE));
  for (int e = 0; e < n; e++) {
    lut[e] = gr_palette_rgb(e);
    draws[e] = true;
  }
  lut[n] = 0;
  draws[n] = false;
  uint64_t bg4 = ~0ull;  // four entries no row holds: nothing is passed over
  if (background >= 0) {
    const int bg = zb_colour_base(background);
    if (bg >= 0 && bg < n) {
      draws[bg] = false;
      // The product repeats the 16-bit entry in four lanes: bg = 3 gives 0x0003000300030003. All
      // lanes being equal, byte order doesn't matter.
      bg4 = 0x0001000100010001ull * static_cast<uint64_t>(bg);
    }
  }
  const unsigned limit = static_cast<unsigned>(n);
  for (int y = y0; y < y1; y++) {
    const uint16_t* row = image->index + static_cast<size_t>(y) * static_cast<size_t>(image->w);
    uint32_t* out = dc->px + static_cast<size_t>(y) * static_cast<size_t>(dc->stride);
    int x = x0;
    // Eight entries at a time: eight of the background are passed over
    // (most of a frame), eight equal ones written as one colour (runs of a
    // line or a face); others pixel by pixel, each written back unchanged
    // where it draws nothing.
    for (; x + 8 <= x1; x += 8) {
      // memcpy allows the 64-bit loads at any column, whatever the alignment of row + x.
      uint64_t lo, hi;
      std::memcpy(&lo, row + x, sizeof lo);
      std::memcpy(&hi, row + x + 4, sizeof hi);
      if (lo == bg4 && hi == bg4) continue;
      // Equal halves aren't enough: 1 2 1 2 1 2 1 2 passes lo == hi, and only the second test
      // shows that one entry fills all eight.
      if (lo == hi && lo == 0x0001000100010001ull * row[x]) {
        const unsigned e0 = std::min(static_cast<unsigned>(row[x]), limit);
        if (!draws[e0]) continue;
        const uint32_t c = lut[e0];
        for (int k = x; k < x + 8; k++) out[k] = c;
        continue;
      }
      for (int k = x; k < x + 8; k++) {
        const unsigned e = std::min(static_cast<unsigned>(row[k]), limit);
        out[k] = draws[e] ? lut[e] : out[k];
      }
    }
    // The remaining columns, seven at most: a width of 20 leaves 4.
    for (; x < x1; x++) {
      const unsigned e = std::min(static_cast<unsigned>(row[x]), limit);
      out[x] = draws[e] ? lut[e] : out[x];
    }
  }
}

int zb_colour_base(int colour) {
  const COLORRAMP* r = tk_color_rec(colour);
  return r ? r->first : 0;
}

// With first = 16 and 8 shades, s = 0.5 gives 7 x 0.5 = 3.5, truncated to 3, so entry 19.
uint16_t zb_shade_index(int colour, float s) {
  const COLORRAMP* r = tk_color_rec(colour);
  if (!r) return 0;
  if (!(s > 0)) s = 0;  // NaN as well
  if (s > 1) s = 1;
  // A ramp without shades counts as one, which keeps n - 1 from going negative.
  int n = r->nshades > 0 ? r->nshades : 1;
  return static_cast<uint16_t>(r->first + static_cast<int>(static_cast<float>(n - 1) * s));
}

void zb_pixel_put(IMAGE* image, int x, int y, float z, int colour, float s) {
  if (!has_planes(image) || x < 0 || y < 0 || x >= image->w || y >= image->h) return;
  size_t i = at(image, x, y);
  image->depth[i] = z;
  image->index[i] = zb_shade_index(colour, s);
}

void zb_pixel_test(IMAGE* image, int x, int y, float z, int colour, float s) {
  if (!has_planes(image) || x < 0 || y < 0 || x >= image->w || y >= image->h) return;
  size_t i = at(image, x, y);
  // Equal depth passes, so of two pixels at one depth the later drawn wins.
  if (!(z >= image->depth[i])) return;
  image->depth[i] = z;
  image->index[i] = zb_shade_index(colour, s);
}

void zb_square_put(IMAGE* image, float x, float y, float z, int colour, float s, float half) {
  square(image, x, y, z, colour, s, half, false);
}

void zb_square_test(IMAGE* image, float x, float y, float z, int colour, float s, float half) {
  square(image, x, y, z, colour, s, half, true);
}

// One depth test at the centre decides for the whole rectangle; its other pixels are then
// overwritten even where they were nearer.
void zb_rect_test(IMAGE* image, const float p[4], int colour, float width, float height) {
  if (!has_planes(image)) return;
  const int w = image->w, h = image->h;
  int px = itrunc(p[0]), py = itrunc(p[1]);
  if (px >= 0 && py >= 0 && px < w && py < h && !(p[2] >= image->depth[at(image, px, py)])) return;
  int c0 = std::max(itrunc(p[0] - width / 2), 0);
  int c1 = std::min(itrunc(p[0] + width / 2 + 1), w - 1);
  int r0 = std::max(itrunc(p[1] - height / 2), 0);
  int r1 = std::min(itrunc(p[1] + height / 2 + 1), h - 1);
  uint16_t entry = zb_shade_index(colour, p[3]);
  // The end column and row are excluded, unlike in square: x = 10 with width 4 fills 8 to 12,
  // where a square of half 2 fills 8 to 13.
  for (int r = r0; r < r1; r++)
    for (int c = c0; c < c1; c++) {
      size_t i = at(image, c, r);
      image->depth[i] = p[2];
      image->index[i] = entry;
    }
}

// Clamping first keeps the index inside the table: v = 1 reads its last element, and a negative v
// or one that is no number reads element 0.
float zb_curve(float v) {
  if (!(v > 0)) v = 0;
  return gr_sqrt_tab[itrunc(std::min(v, 1.0f) * (GR_SQRT_TAB_SIZE - 1))];
}
