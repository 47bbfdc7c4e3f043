/*
 * Keeps the six shared margins and restores their start values.
 */
#include "geometry/model_epais.h"

float model_epais[6] = {-10.0f, -10.0f, -10.0f, 10.0f, 10.0f, 10.0f};

void model_epais_init() {
  for (int k = 0; k < 3; k++) {
    model_epais[k] = -10.0f;
    model_epais[k + 3] = 10.0f;
  }
}
