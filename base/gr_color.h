// Palette and colour ramps. A colour everywhere in the program is the index
// of a ramp: a named colour owning a run of consecutive palette entries from
// a dark shade to the full colour.
#pragma once
#include <cstdint>

enum { GR_PALETTE_SIZE = 3500 };
enum { GR_COLOR_NAME_SIZE = 20 };  // a ramp name keeps at most 19 characters

struct COLORRAMP {
  char name[GR_COLOR_NAME_SIZE];  // colour name it was made from
  int first;                      // palette index of the darkest shade
  int r, g, b;                    // the full colour, 0..255
  uint32_t brush;                 // colour (0x00RRGGBB) of the brightest shade: brush,
                                  // 1-pixel and 2-pixel pens are plain colours
  uint32_t pen1;
  uint32_t pen2;
  int nshades;                    // shade k (1..n) is palette entry first + k - 1
};

// Start ramps, one shade each, registered in this order: red 0, black 1,
// white 2, green 3, blue 4.
extern int gr_red, gr_black, gr_white, gr_green, gr_blue;

// Palette and ramps back to their start: the five start ramps only. Runs
// by itself before the first ramp is asked for.
void gr_color_init();

// The first ramp of that name with at least shades shades (at least 1), else
// a new ramp; 1 (black) when the palette is full. A name of more than 19
// characters is kept and compared by its first 19.
int gr_color_alloc(const char* name, int shades);
// RGB of a colour name: the table of names, or "#" and hexadecimal digits
// ("%2x%2x%2x", missing digits 0). An unknown name gives black and the box
// " erreur couleur %s".
void gr_color_rgb(const char* name, int* r, int* g, int* b);
// gr_color_alloc with the number of shades of the start-up definition file.
int tk_color_by_name(const char* name);
// The record of a ramp index, null outside 0 .. gr_nramps() - 1.
COLORRAMP* tk_color_rec(int index);
COLORRAMP* zb_colour_rec(int index);
int gr_nramps();
// How many ramps have at least shades shades.
int gr_color_count(int shades);
// The first ramp after index after (from the start when negative) with at
// least shades shades, its name copied to name (room for 20); -1 and "" when
// none.
int gr_color_next(int shades, int after, char* name);
// Next free palette entry, and the RGB value of an entry (0 when outside).
int gr_palette_next();
uint32_t gr_palette_rgb(int entry);  // 0x00RRGGBB

// The colours of the toolkit's text: each non-empty name replaces the
// background, text, second text and fourth text colour by its one-shade ramp.
void tk_set_colors(const char* back, const char* text, const char* text2, const char* text4);
void tk_set_caret_color(const char* name);
// Sets the text colour when colour >= 0; answers it.
int tk_text_colour(int colour);
// RGB of a ramp's shade k (1..nshades); shade 0 or beyond gives the full
// colour, a ramp outside the table black.
uint32_t gr_ramp_rgb(int ramp, int k);
