/*
 * In interaction mode 5, passes both comparison stocks to the stock drawing.
 */
#include "display/usi_compare_draw.h"

#include "base/ui_hooks.h"
#include "display/usi_draw.h"
#include "stock/usi_compare.h"
#include "stock/usi_stock.h"

void usi_compare_draw(const ECRAN* view) {
  if (ui_mode(-1) != 5) return;
  if (usi_compare_display(1)) usi_stock_draw_shaded(&usi_stock_plus, view);
  if (usi_compare_display(2)) usi_stock_draw_shaded(&usi_stock_minus, view);
  // The wires come from the element in this stock's slot, placed through the stock's own view.
  if (usi_compare_display(0)) usi_element_draw(&usi_stock_minus, view);
}
