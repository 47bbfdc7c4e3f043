// What the machining display draws of a comparison in place of the stock:
// the material + and material - stocks by thickness (thinner than
// usi_cart_low hidden, thicker than usi_cart_high in the rapid colour) and
// the reference model as wires, each behind its display switch. The stock
// drawing itself is display/usi_draw's.
#pragma once

struct ECRAN;

// While a comparison is shown (interaction mode 5): material +, material -
// and the reference's wires by the switches.
void usi_compare_draw(const ECRAN* view);
