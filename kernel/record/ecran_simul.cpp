/*
 * Cuts one recorded move into equal display steps and, at each one, redraws the machine and tests
 * it for collision. The nine accumulated distances set the step count, so moves too short to show
 * add up over calls until one is drawn. A collision ends the move at once.
 */
#include "kernel/record/ecran_simul.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/ecran_options.h"
#include "kernel/machine/colli.h"
#include "kernel/machine/kin.h"
#include "base/ui_hooks.h"

int ecran_simuler_pas(CN* m, int link, const float to_pos[9], const float to_axes[9], const float from_pos[9],
                      const float from_axes[9], float accum[9], int redraw, int* stepped) {
  // A step of 0 or less (or not a number) would divide by zero: such a step
  // does not cut the move. A distance that is no number makes no step, and
  // a huge one at most a million.
  auto steps = [](float dist, float step) -> long {
    if (!(step > 0.0f)) return 0;
    const float k = std::trunc(dist / step);
    if (!(k >= 1.0f)) return 0;
    return k > 1e6f ? 1000000 : static_cast<long>(k);
  };
  // The component needing the most steps decides: counts of 2, 5 and 0 give n = 5.
  long n = 0;
  for (int i = 0; i < 3; i++) {
    accum[i] += std::fabs(to_pos[i] - from_pos[i]);
    n = std::max(n, steps(accum[i], ecran_pas_lineaire));
  }
  for (int i = 3; i < 6; i++) {
    accum[i] += std::fabs(to_axes[i] - from_axes[i]);
    n = std::max(n, steps(accum[i], ecran_pas_angulaire));
  }
  for (int i = 6; i < 9; i++) {
    accum[i] += std::fabs(to_axes[i] - from_axes[i]);
    n = std::max(n, steps(accum[i], ecran_pas_lineaire));
  }
  if (stepped) *stepped = n > 0 ? 1 : 0;
  // The remainder goes too: 2.5 travelled at a step of 1 gives n = 2 and leaves 0, not 0.5.
  if (n > 0)
    for (int i = 0; i < 9; i++) accum[i] = 0;
  for (long s = 1; s <= n; s++) {
    float axes[9], pos[9];
    for (int j = 0; j < 9; j++) axes[j] = from_axes[j] + (to_axes[j] - from_axes[j]) * (float)s / (float)n;
    float dirs[6];
    kin_axes_to_axis(axes, dirs);
    std::memcpy(pos + 3, dirs, sizeof dirs);
    for (int j = 0; j < 3; j++) pos[j] = from_pos[j] + (to_pos[j] - from_pos[j]) * (float)s / (float)n;
    kin_pos_to_axes(pos, 3, axes);
    ui_flush_events();
    // With the Dynamic option off, this returns after the first drawn step, before its collision
    // test.
    if (redraw) {
      ecran_redessiner(m, pos, axes);
      if (!ecran_opt_dynamique) return ECRAN_PAS_ARRET;
    }
    if (colli_enabled(m) && colli_test(m, link, pos, axes)) return ECRAN_PAS_COLLISION;
  }
  // A move too short to draw is still tested, at its target.
  if (n == 0 && colli_enabled(m)) {
    ui_flush_events();
    if (colli_test(m, link, to_pos, to_axes)) return ECRAN_PAS_COLLISION;
  }
  return ECRAN_PAS_FAIT;
}
