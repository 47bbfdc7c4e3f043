#include "view/ecran_light.h"

namespace {
// (-2, -3, 1) / sqrt(14), ambient 0.3: what the start of the interface sets.
float light[4] = {-0.534522484f, -0.801783726f, 0.267261242f, 0.3f};
}  // namespace

void ecran_lumiere(const float v[4]) {
  for (int i = 0; i < 4; i++) light[i] = v[i];
}

void ecran_lumiere_get(float v[4]) {
  for (int i = 0; i < 4; i++) v[i] = light[i];
}
