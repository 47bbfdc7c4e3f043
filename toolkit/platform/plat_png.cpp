/*
 * Converts between PlatSurface pixels, held as 0xRRGGBB in 32-bit words, and PNG files. Writing
 * goes row by row into a temporary file that takes the real name only once it is complete. Reading
 * lets libpng turn each accepted format into 8-bit RGB before the pixels are packed. In both
 * directions a libpng error jumps back to the setjmp, skips the rest of the block and ends in the
 * same cleanup as success.
 */
#include "toolkit/platform/plat_png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include "toolkit/platform/plat_draw.h"

bool plat_png_write(const PlatSurface* s, const char* path) {
  if (!s || !path || s->w <= 0 || s->h <= 0) return false;
  std::string tmp = std::string(path) + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Made before setjmp, so that an error jump does not skip its destructor.
  std::vector<png_byte> row(static_cast<size_t>(s->w) * 3);
  // Changed after setjmp; without volatile its value after an error jump would be undefined.
  volatile bool ok = false;
  if (png && info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_set_IHDR(png, info, s->w, s->h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < s->h; y++) {
      // The stride counts pixels, not bytes, and may differ from the width.
      const uint32_t* p = s->px + static_cast<size_t>(y) * s->stride;
      for (int x = 0; x < s->w; x++) {
        row[3 * x] = static_cast<png_byte>(p[x] >> 16);
        row[3 * x + 1] = static_cast<png_byte>(p[x] >> 8);
        row[3 * x + 2] = static_cast<png_byte>(p[x]);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  // Closing flushes the last buffered bytes, so a full disk may show only here; the rename must
  // wait for it.
  if (std::fclose(f) != 0) ok = false;
  if (ok && std::rename(tmp.c_str(), path) != 0) ok = false;
  if (!ok) std::remove(tmp.c_str());
  return ok;
}

PlatSurface* plat_png_read(const char* path) {
  FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return nullptr;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // The pointer itself is volatile, as it is set after setjmp. It stays null unless the whole
  // picture was read.
  PlatSurface* volatile out = nullptr;
  std::vector<png_byte> buf;
  std::vector<png_bytep> rows;
  if (png && info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
    // Makes the row size asked for below count the conversions requested above.
    png_read_update_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // The limits keep the buffer to at most 16384 x 16384 x 3 = 805306368 bytes. The row size
    // check proves three bytes a pixel, which the row pointers rely on.
    if (w > 0 && h > 0 && w <= 16384 && h <= 16384 && png_get_rowbytes(png, info) == w * 3) {
      buf.resize(static_cast<size_t>(w) * h * 3);
      rows.resize(h);
      for (png_uint_32 y = 0; y < h; y++) rows[y] = buf.data() + static_cast<size_t>(y) * w * 3;
      png_read_image(png, rows.data());
      PlatSurface* s = plat_surface_new(static_cast<int>(w), static_cast<int>(h));
      for (size_t i = 0; i < static_cast<size_t>(w) * h; i++)
        s->px[i] = (uint32_t(buf[3 * i]) << 16) | (uint32_t(buf[3 * i + 1]) << 8) | buf[3 * i + 2];
      out = s;
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return out;
}
