// The IGES model reader.
#pragma once

struct ELEMENT;

// Reads an IGES file into the element (emptied first); 0 done, else a
// failure code and the element left free.
int iges_read_file(const char* path, ELEMENT* e);
