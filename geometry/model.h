// Models in element slots: the commands that fill a slot (files, boxes,
// tubes, bars) and facet it, the placement of a model on its table, and the
// configuration lines that save and restore every used slot.
#pragma once
#include <cstdio>

#include "geometry/elem_slot.h"

// Facets a filled slot with the workpiece colour at the model tolerance and
// refits the views; 0.
int model_finish(ELEMENT* e);
// The kernel registers the table of the current machine state, on which new
// models stand; with none registered they stand on table 0.
void model_hook_table(int (*current_table)());
// A box of corners (x0, y0, z0, x1, y1, z1): six faces. Facetting is the
// caller's.
void model_box(ELEMENT* e, const float corners[6], const char* name);
// A tube along axis (1 X, 2 Y, 3 Z; 0 is Z): inner and outer diameter v[0],
// v[1], from v[2] to v[3] along the axis.
void model_tube(ELEMENT* e, int axis, const float v[4], const char* name);
// A bar along axis (1 X, 2 Y, else Z) from range[0] to range[1], extruded
// from a section file.
void model_bar(ELEMENT* e, int axis, const float range[2], const char* section_file);
// The solid's local placement from the element's angles, position and
// selected frame.
void model_placement(const ELEMENT* e, SOLID* s);
// buf (256 bytes) = the model directory of the selected environment and "\".
void model_dir_path(char* buf);

// Element menu commands on a slot.
void model_open_iges(int slot, const char* path);
void model_open_stl(int slot, const char* path, int binary);
int model_open_rev(int slot, const char* path);
void model_open_usiname(int slot, const char* path);
void model_open_cadds(int slot, const char* path);

// The model lines of the configuration file.
void model_session_write(FILE* f);
// One line; 1 when it was a model line used up, 0 when it goes on to the
// other readers. scratch (6 floats) and name (ELEM_NAME_SIZE bytes, empty at
// the start of a file) persist from line to line.
int model_session_read(const char* line, float scratch[6], char* name);
