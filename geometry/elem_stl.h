// STL model files, ascii and binary, one or several solids each, and
// revolution profile files, read into element slots. An STL file is read in
// two passes: a scan that lists its solids as entities, one layer each, and a
// read that turns the triangles of the shown solids into facets.
#pragma once
#include "geometry/elem_slot.h"

// Frees the element, lists the file's solids as entities (kind 5 binary, 4
// ascii); 0 when the file opened, 1 when not (message on the status line).
int elem_scan_stl(const char* path, ELEMENT* e, int binary);
// Appends the facets of the shown solids of the element's file to the solid.
// What a short or cut file holds whole is kept and the rest reported.
void elem_read_stl(ELEMENT* e, SOLID* s, int binary);
// 1 when the file is a binary STL: its blocks of header, count and triangles
// end exactly at the end of the file, or its start holds neither "solid" nor
// "facet".
int elem_stl_is_binary(const char* path);
// Frees the element and reads a revolution profile file into it (kind 7);
// 0 done, 1 failed (message on the status line).
int elem_read_rev(const char* path, ELEMENT* e);
// The element's file name; 0 (message on the status line, name unchanged)
// when the path does not fit.
int elem_set_file_name(ELEMENT* e, const char* path);
