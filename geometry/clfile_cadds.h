// CADDS part and tool files: this system cannot read them. The model reader
// always fails, leaving the element as it was; the tool reader finds no tool.
#pragma once
#include <cstdio>

struct ELEMENT;

// Always 1: no CADDS part file can be read.
int clfile_cadds_modele(const char* name, ELEMENT* e);
// Sets the count to 0 and returns 0: the file holds no CADDS tool.
int clfile_cadds_outil_ouvrir(FILE* f, int* count);
// Clears every output.
void clfile_cadds_outil_lire(FILE* f, char* reference, int* type, float* d, float* r, float* h,
                             float* l, float* A);
