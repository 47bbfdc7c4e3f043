// Stock margins of the box dialog: added to the minimum corner (x, y, z)
// and the maximum corner (x, y, z) of a box made around a path or a model.
#pragma once

extern float model_epais[6];
// The margins to (-10, -10, -10) and (10, 10, 10).
void model_epais_init();
