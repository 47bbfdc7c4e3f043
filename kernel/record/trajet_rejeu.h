// Replays of a channel's recorded program: the machine simulated up to a
// link (stepping in the program list) and the collision replay.
#pragma once

// Simulates the machine from the channel's current link up to *target; at
// a collision *target becomes the link where it happened. Nothing without
// links or when *target is the current link.
void trajet_simuler_jusqua(int prog, int* target);
// Replays the whole channel for collisions into its collision report, then
// moves the program list to the link reached.
void trajet_collisions(int prog);
