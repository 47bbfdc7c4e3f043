/*
 * Brings a slot's stock back to its starting shape, then replays the selected path slots through
 * trajet_usiner. The stock's state and the presence of a grid choose how the rebuild is done, and
 * a step that fails returns before the log is opened or a path is run.
 */
#include "stock/usi_rough.h"

#include <cstring>

#include "base/msg.h"
#include "base/msg_hooks.h"
#include "base/ui_hooks.h"
#include "base/usi_hooks.h"
#include "geometry/elem_slot.h"
#include "kernel/machine/mach.h"
#include "stock/trajet_usiner.h"
#include "stock/usi3_grid.h"
#include "stock/usi_log.h"
#include "stock/usi_mat.h"
#include "stock/usi_stock.h"
#include "stock/usi_stock_create.h"
#include "view/ecran_view.h"

int usi_rough_create(int slot, int resolution, int use_current_view, int save_view, const int selected[50],
                     int display) {
  ELEMENT* e = elem_slot(slot);
  BRUT3D* s = usi_stock_get(slot);
  if (slot < 0 || !e || !s) return 1;
  CN* cn = mach_cn_current();
  if (cn) cn->etat.loadtl.num = 0;
  int32_t noted[ELEM_PROGS];
  std::memcpy(noted, e->progs, sizeof noted);
  msg_status(msg_text(18, 41));
  usi_measure_close();
  // The view the stock is rebuilt in: a copy, as rebuilding resets the stock.
  ECRAN view = use_current_view ? *ecran_piece() : s->def_view;
  const int dims[2] = {s->def_width, s->def_height};
  const int* with = use_current_view ? nullptr : dims;
  int res = use_current_view ? resolution : s->def_resolution;
  // The order of the tests matters: state 2 wins over a grid, and a grid wins over a built stock
  // of state 1.
  if (s->state == 2) {
    if (usi_mat_read(slot) != 0) return 1;
    ecran_mode(2);
    ecran_vue_memo(0, 1);
  } else if (usi3_grid_exists(slot)) {
    if (usi_stock_setup_view(&e->solid, s, &view, with, res)) return 1;
    if (save_view) usi_stock_save_view(slot);
  } else if (s->state == 1) {
    if (usi_stock_create(cn, slot, &view, with, res, 1)) return 1;
    if (save_view) usi_stock_save_view(slot);
    ecran_mode(2);
    ecran_vue_memo(0, 1);
  } else {
    return 1;
  }
  usi_log_open(slot);
  ecran_redessiner(cn, nullptr, nullptr);
  for (int i = 0; i < ELEM_PROGS; i++) {
    // The noted programs come back one at a time, so while path i runs the slots after it hold
    // what the rebuild left there. An early return therefore has to put back the remainder itself.
    e->progs[i] = noted[i];
    if (!selected[i] || noted[i] < 0) continue;
    if (trajet_usiner(slot, noted[i], 1, display)) {
      // The runs left keep their path slots.
      for (int k = i + 1; k < ELEM_PROGS; k++) e->progs[k] = noted[k];
      return 2;
    }
  }
  return 0;
}
