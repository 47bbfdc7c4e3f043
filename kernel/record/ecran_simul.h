// The machine simulation step: the machine moved from one recorded position
// to the next in display steps, redrawn and tested for collisions.
#pragma once

struct CN;

enum { ECRAN_PAS_FAIT = 0, ECRAN_PAS_ARRET = 1, ECRAN_PAS_COLLISION = 2 };

// From the previous position and axis blocks to the next ones; accum (nine
// values) carries the distances not yet stepped from call to call. 0 when
// the target was reached, 1 after one drawn step (the Dynamic option off),
// 2 at a collision (reported with the link). *stepped: 1 when at least one
// display step was made.
int ecran_simuler_pas(CN* m, int link, const float to_pos[9], const float to_axes[9], const float from_pos[9],
                      const float from_axes[9], float accum[9], int redraw, int* stepped);
