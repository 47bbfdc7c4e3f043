// Extent of a recorded program on the first two rows of a view.
#pragma once

struct TRAJET;

// Widens min1/max1 and min2/max2 by the motion points (position, rapid,
// feed and arc records) projected on axes[0..2] and axes[3..5], as recorded
// (the store's display transform is not applied).
void trajet_bornes_vue(const float axes[6], const TRAJET* path, float* min1, float* min2,
                       float* max1, float* max2);
