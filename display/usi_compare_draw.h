// What the machining display draws of a comparison in place of the stock:
// the material + and material - stocks by thickness (thinner than
// usi_cart_low hidden, thicker than usi_cart_high in the rapid colour) and
// the reference model as wires, each behind its display switch.
#pragma once
#include <cstdint>

struct BRUT3D;
struct ECRAN;

// Pen of a record: the rough colour for the initial stock (and for a
// saturated code 255); else the colour of tool (code - 10) in the library
// of the record's channel, the rough colour when the channel has none.
int usi_rec_colour(uint32_t ident, uint8_t colour);
// 1 when the view shows a pixel's first record (R[2][2] >= 0), else its last.
int usi_visible_first(const ECRAN* view);
// The thickness display of a stock through the display view (diagonal of
// its rotation only); every tile's modified flag cleared.
void usi_stock_draw_shaded(BRUT3D* s, const ECRAN* view);
// The wires of the model of the stock's slot, through the stock's view and
// then the display view.
void usi_element_draw(const BRUT3D* s, const ECRAN* view);
// While a comparison is shown (interaction mode 5): material +, material -
// and the reference's wires by the switches.
void usi_compare_draw(const ECRAN* view);
