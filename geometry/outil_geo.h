// The half profile of a tool by its type, in single precision (display and
// solids) and double precision (stock removal), built once per record.
#pragma once
#include "geometry/outil_lib.h"

// Builds, when absent, the profile and table of record index and then its
// holder from a model file; the record, or null when an array cannot be
// allocated (nothing built, the next call tries again). A tool whose angle
// leaves no finite outline (outil_valide) gets an empty profile and is
// reported once on the status line.
OUTIL* outil_geometrie(OUTILIB* lib, int index);
// 0 when the dimensions give no finite outline: cos A = 0 for types 3 and 4
// (unless A < -80) and type 7, or a dimension outil_dimensions refuses.
int outil_valide(const OUTIL* t);
// Largest dimension of a tool, mm (100 m): beyond it a value is a misread.
constexpr float OUTIL_DIM_MAX = 100000.0f;
// The dimensions the type draws: 0 sound; 1 one is not finite, negative
// (angles and insert positions may be) or beyond OUTIL_DIM_MAX; 2 a corner
// radius larger than half the diameter. field and value name the one refused.
int outil_dimensions(const OUTIL* t, const char** field, float* value);

// The arc counts of a record (n, nb, nt as the builders take them).
void outilgeo_comptes(const OUTIL* t, int* n, int* nb, int* nt);
// Writes at most capacity points and returns the number of points of the
// whole outline: a null out (or a capacity too small) only counts. A type 3
// or 4 record with A below -80 gets h = 2 r for good.
int outilgeo_profil(OUTIL* t, float* out, int capacity, int n, int nb, int nt);
int outilgeo_facettes(OUTIL* t, double* out, int capacity, int n, int nb, int nt);

// n points of an arc of centre (cx, cy), radius rho, from angle a0 sweeping s
// (radians); normals reversed when a0 is above pi/2. Returns n.
int outilgeo_arc_f(float cx, float cy, float rho, float a0, float s, int n, float* out);
int outilgeo_arc_d(double cx, double cy, double rho, double a0, double s, int n, double* out);
// The shank: six points from (0, z0) to (0, z1) outside x; the double form
// leaves out the first two and returns 4.
int outilgeo_rect_f(float x, float z0, float z1, float* out);
int outilgeo_rect_d(double x, double z0, double z1, double* out);

// Tip offset in the tool frame from the gauge point; zero for null.
void outil_pointe(const OUTIL* t, float out[3]);
// The gauge of tool number of lib: its tip offset less its gauge corrections
// (xcor, ycor, lcor), the geometry built on first use; zero when the number is
// not found or the geometry cannot be built.
void outil_jauge_de(OUTILIB* lib, int number, float out[3]);
// Reference point of a rhombic insert (before its shift by pos_x, pos_y).
void outilgeo_pointe_plaquette(const OUTIL* t, float out[3]);
