// PNG files of pixel surfaces, 8-bit RGB, through libpng.
#pragma once
#include "toolkit/platform/plat_types.h"

// Writes the surface; false when the file cannot be written (no partial file
// is left under the name).
bool plat_png_write(const PlatSurface* s, const char* path);
// Reads an RGB, RGBA, grey or palette PNG into a new surface; null when the
// file is missing or not a readable PNG.
PlatSurface* plat_png_read(const char* path);
