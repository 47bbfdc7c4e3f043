#include "display/zb_stock.h"

#include <algorithm>
#include <cmath>

#include "base/ecran_options.h"
#include "base/ui_colours.h"
#include "base/ui_hooks.h"
#include "base/util_num.h"
#include "display/usi_draw.h"
#include "display/zb_image.h"
#include "display/zb_sprite.h"
#include "geometry/outil_solide.h"
#include "geometry/solid.h"
#include "kernel/machine/colli.h"
#include "kernel/machine/mach.h"
#include "stock/usi_move.h"
#include "stock/usi_stock.h"
#include "toolkit/gr_draw.h"
#include "view/draw_area.h"
#include "view/ecran_view.h"

namespace {

// Palette entries of a record's pen by its stored shade (0..127, 128 full),
// kept for the last (channel, tool code).
struct Pens {
  uint32_t channel = 0xFFFFFFFFu;
  int code = -1, pen = -1;
  uint16_t entries[129] = {};
  const uint16_t* get(const RECORD& r) {
    const bool alert = r.shade & USI_SHADE_ALERT;
    const int p = alert ? ui_colours.rapid : r.colour < 10 ? ui_colours.rough : -2;
    const uint32_t ch = p == -2 ? r.ident >> 27 : 0xFFFFFFFEu - static_cast<uint32_t>(alert);
    const int code_key = p == -2 ? r.colour : -1;
    if (ch != channel || code_key != code || (p != -2 && p != pen)) {
      channel = ch;
      code = code_key;
      pen = p == -2 ? usi_rec_colour(r.ident, r.colour) : p;
      for (int k = 0; k < 129; k++)
        entries[k] = zb_shade_index(pen, k == 128 ? 1.0f : static_cast<float>(k) / 127.0f);
    }
    return entries;
  }
};

// The tile as one pixel a dexel: each pixel's visible record, or the
// background far away for a pixel without a list or in a row that is not
// active. A dexel's screen column depends on its column only and its
// screen row on its row only, so both are found once per tile.
void tile_pixels(IMAGE* im, const BRUT3D* s, const ECRAN* view, const BLOC& b, bool from_top, Pens& pens) {
  int xs[USI_BLOC_SIZE];
  for (int i = 0; i < USI_BLOC_SIZE; i++) {
    const float in[3] = {static_cast<float>(b.x0 + i), 0.0f, 0.0f};
    float p[3];
    usi_dexel_to_screen(view, in, p);
    xs[i] = util_trunc_int(p[0]);
  }
  const uint16_t background = zb_shade_index(ui_colours.background, 1.0f);
  const float kz = view->rot[8];
  for (int j = 0; j < USI_BLOC_SIZE; j++) {
    const float in[3] = {0.0f, static_cast<float>(b.y0 + j), 0.0f};
    float p[3];
    usi_dexel_to_screen(view, in, p);
    const int y = util_trunc_int(p[1]);
    if (y < 0 || y >= im->h) continue;
    float* dp = im->depth + static_cast<size_t>(y) * static_cast<size_t>(im->w);
    uint16_t* ip = im->index + static_cast<size_t>(y) * static_cast<size_t>(im->w);
    const BLOCROW& row = b.rows[j];
    const uint32_t filled = row.active ? row.filled : 0u;
    for (int i = 0; i < USI_BLOC_SIZE; i++) {
      const int x = xs[i];
      if (x < 0 || x >= im->w) continue;
      if (!((filled >> i) & 1u)) {
        dp[x] = -100000.0f;
        ip[x] = background;
        continue;
      }
      // The first record lies in the row, the last of a pixel not listed
      // is the tile's bottom; only the others go to the pool.
      RECORD r;
      if (from_top)
        r = usi_px_first(row, i);
      else if (!usi_px_listed(row, i))
        r = b.bottom;
      else
        usi_px_last(s, &b, j, i, &r);
      dp[x] = kz * r.depth;
      ip[x] = pens.get(r)[(r.shade & USI_SHADE_ALERT) ? 128 : r.shade];
    }
  }
}

}  // namespace

void zb_stock_redraw(BRUT3D* stock, const ECRAN* view) {
  IMAGE* im = &zb_image_ecran;
  if (!stock || !view || !stock->tiles || !im->depth || !im->index) return;
  const bool from_top = view->rot[8] >= 0;
  const float s = view->scale, r00 = view->rot[0], r11 = view->rot[4];
  const float W = static_cast<float>(im->w), H = static_cast<float>(im->h);
  const float side = static_cast<float>(USI_BLOC_SIZE);
  const int n = stock->columns * stock->rows;
  // One dexel a pixel or less: the planes are written here as
  // usi_dexel_draw writes them, without its calls and lookups per pixel.
  const bool pixels = view->scale <= 1.0f;
  Pens pens;
  for (int t = 0; t < n; t++) {
    BLOC& b = stock->tiles[t];
    if (!b.modified) continue;
    const float c = static_cast<float>(b.x0), r = static_cast<float>(b.y0);
    float left, right;
    if (from_top) {
      left = s * r00 * c + view->off_x;
      right = s * r00 * (c + side) + view->off_x;
    } else {
      left = s * r00 * (c + side) + view->off_x + 1;
      right = s * r00 * c + view->off_x + 1;
    }
    const float top = view->off_y - s * r11 * r, bottom = view->off_y - s * r11 * (r + side);
    // Not a number lies nowhere on the image.
    if (!(right >= 0 && left <= W && bottom >= 0 && top <= H)) continue;
    if (pixels) {
      tile_pixels(im, stock, view, b, from_top, pens);
    } else {
      for (int j = 0; j < USI_BLOC_SIZE; j++) {
        const BLOCROW& row = b.rows[j];
        for (int i = 0; i < USI_BLOC_SIZE; i++) {
          // A pixel of a row that is not active is drawn empty.
          RECORD rec;
          const RECORD* shown =
              row.active && usi_visible_record(stock, &b, j, i, from_top, &rec) ? &rec : nullptr;
          usi_dexel_draw(view, b.x0 + i, b.y0 + j, shown);
        }
      }
    }
    b.modified = 0;
    auto clamp = [](float v, float hi) { return util_trunc_int(std::clamp(v, 0.0f, hi)); };
    zb_image_blit(im, clamp(left, W), clamp(top, H), clamp(right, W), clamp(bottom, H));
  }
}

void zb_stock_paint_point(int i, int j, float z, float shade) {
  const ECRAN* v = usi_mark_view;
  IMAGE* im = &zb_image_ecran;
  if (!v || !im->depth || !im->dc) return;
  const int x = util_trunc_int(v->scale * v->rot[0] * static_cast<float>(i) + v->off_x);
  const int y = util_trunc_int(v->off_y - v->scale * v->rot[4] * static_cast<float>(j));
  if (x < 0 || y < 0 || x >= im->w || y >= im->h) return;
  const float d = im->depth[static_cast<size_t>(y) * static_cast<size_t>(im->w) + static_cast<size_t>(x)];
  if (!(z * v->rot[8] >= d - 0.00005f)) return;
  gr_polyline_add(im->dc, x, y, x + 1, y, zb_shade_index(ui_colours.rapid, shade));
}

void draw_tool_show(int tool, const float pos[9]) {
  CN* cn = mach_cn_current();
  if (ecran_mode_affichage != 2) {
    ecran_redessiner(cn, pos, nullptr);
    return;
  }
  BRUT3D* stock = usi_stock_get(-1);
  ECRAN* view = ecran_courant();
  IMAGE* im = &zb_image_ecran;
  zb_stock_redraw(stock, view);
  float tip[3];
  SOLID* solid = ecran_opt_outil == 2 ? outil_solide(tool, tip) : nullptr;
  int sprite = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (solid && stock && cn) {
    float tR[9], tO[3], R[9], p[3], off[3];
    colli_place(cn, pos, nullptr, tR, tO, R, p);
    SOLID* holder = outil_porte_solide(tool);
    solid_place(R, p, solid);
    if (holder) solid_place(R, p, holder);
    sprite = zb_tool_render(solid, holder, &stock->view, view, off, &x0, &y0, &x1, &y1);
    if (sprite) zb_sprite_draw(off);
  }
  if (!im->dc) return;
  gr_polyline_flush(im->dc);
  const int window = draw_window();
  gr_begin(window);
  gr_bitmap_show(im, window);
  gr_end(window);
  // The bitmap holds the stock alone again; the window still shows the tool.
  if (sprite) zb_image_blit(im, x0, y0, x1, y1);
}
