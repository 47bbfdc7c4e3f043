// Turning an element's entities into its solid, and loading any model file
// into a solid by its extension.
#pragma once
#include <cstdint>

#include "geometry/elem_slot.h"

// Facets the element's shown entities (or reads its STL file) into s with
// the colour, builds the collision cells and sets the local placement.
void elem_facet(ELEMENT* e, SOLID* s, uint32_t colour);
// Reads a model file into s: ".iges"/".igs" IGES, ".stl" STL (ascii or
// binary, found from the file), ".rev"/".po" revolution, anything else a
// CADDS part (never readable). keep, when given, keeps the entities. 1 done,
// 0 failed.
int elem_load_file(const char* path, SOLID* s, uint32_t colour, ELEMENT* keep);
// A new solid read from a model file, null when it cannot be read; released
// with solid_free and util_free.
SOLID* solid_load(const char* path, uint32_t colour);
