// Profiles: closed 2-D outlines of segments with their own normals, read from
// point files (revolution models, bar sections) and turned into solids of
// revolution.
#pragma once
#include <cstdint>

#include "geometry/ent_body.h"
#include "geometry/solid.h"

// Appends a point of that colour with normal (0, 0); x and y are the
// caller's. Null when the array cannot grow.
PROFIL_POINT* ent_profil_add(PROFIL* p, uint16_t colour);
// Both points get the left normal of the segment a -> b when it is longer
// than 0.0001.
void ent_profil_seg_normal(PROFIL_POINT* a, PROFIL_POINT* b);
// Reads a point file into the profile (appending); 0 done, 1 when the file
// cannot be opened (message on the status line).
int ent_profil_read(const char* path, PROFIL* p, uint16_t colour);
// The solid of revolution of a profile entity with its meridian and parallel
// wires.
void ent_rev_wires(int entity, const PROFIL* p, SOLID* s, float tol);
