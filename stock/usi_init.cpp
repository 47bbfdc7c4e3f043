#include "stock/usi_init.h"

#include "base/usi_hooks.h"
#include "base/util2_geom.h"
#include "stock/usi3_move.h"
#include "stock/usi3_poly.h"
#include "stock/usi_stock.h"

float usi_axis_cos = 0.9995f;
float usi_refresh_dist = 10.0f;
int usi_alert_spindle = 1;
int usi_alert_rapid = 1;
int usi_alert_noncut = 1;
int usi_alert_holder = 1;
float usi_min_chipvol = 1.0f;
int usi_chipvol_out = 0;
float usi_optim_step = 10.0f;
float usi_cart_low = 0.1f;
float usi_cart_high = 0.5f;
int usi_compare_flags[3] = {1, 1, 1};

namespace {
int g_started = 0;
}

void usi_init() {
  usi_stock_reset(&usi_stock_minus);
  usi_stock_reset(&usi_stock_plus);
  usi_stock_reset(&usi_tool_stock);
  // The sphere scan reads square roots from the table.
  util2_sqrt_table_init();
  if (!usi3mv.points && !usi3mv.facets) usi3mv_init();
  if (!usi3mv_poly.entries) usi3mv_poly_init();
  usi_tol = 0.1f;
  usi_axis_cos = 0.9995f;
  usi_refresh_dist = 10.0f;
  usi_alert_spindle = usi_alert_rapid = usi_alert_noncut = usi_alert_holder = 1;
  usi_min_chipvol = 1.0f;
  usi_chipvol_out = 0;
  usi_optim_step = 10.0f;
  usi_cart_low = usi_tol;
  usi_cart_high = 5.0f * usi_tol;
  for (int& f : usi_compare_flags) f = 1;
  g_started = 1;
}

// Freed stocks are left reset, so that the next stock can be built without a
// new usi_init; the settings survive a release.
void usi_exit() {
  usi_measure_close();
  usi_stock_free(&usi_stock_minus);
  usi_stock_free(&usi_stock_plus);
  usi_stock_free(&usi_tool_stock);
  usi3mv_free();
  usi3mv_poly_free();
}

int usi_started() { return g_started; }
