// The light of the shaded views: a unit direction and the ambient share.
#pragma once

// Sets the light: direction x, y, z (given normalised) and the ambient share.
void ecran_lumiere(const float light[4]);
// The light in force: x, y, z, ambient. At start the direction is (-2, -3, 1)
// normalised and the ambient share 0.3.
void ecran_lumiere_get(float light[4]);
