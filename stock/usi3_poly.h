// The envelope of a straight move with a fixed tool axis that is neither
// along nor across it (oblique), and of a move during which the axis turns
// (general), as a list of independent polygons: the rasteriser keeps one
// interval per pixel from the nearest to the farthest depth met.
#pragma once
#include <cstdint>

struct OUTIL;

struct USI3POLY {
  int32_t count;       // points; 2 makes a sphere (centre, a point of its surface)
  uint8_t kind;        // 1 cutting, 2 non-cutting
  int32_t capacity;    // points the arrays hold
  float (*points)[3];
  float (*normals)[3];
};

struct USI3POLYLIST {
  int32_t kind;          // 0 empty, 3 oblique, 5 general
  float start_dir[3];
  int32_t point_capacity;  // of the first four entries
  int32_t count;
  int32_t allocated;
  USI3POLY* entries;
};

extern USI3POLYLIST usi3mv_poly;

void usi3mv_poly_init();
void usi3mv_poly_free();
// Empty list; takes the mesh's start direction when the mesh holds an envelope.
void usi3mv_poly_reset();
void usi3mv_poly_reserve(int kind, int na, int nb, int npoly);
// The next polygon with room for n points (count 0), the list and the entry
// grown as needed; null when they cannot grow (nothing written).
USI3POLY* usi3mv_poly_add(int n, int kind);

// nprof points of five floats (radius, height, nr, nh, cutting flag); tool
// null for a holder profile.
void usi3mv_build_oblique(const OUTIL* tool, int nprof, const float* profile, const float target[3],
                          const float axis[3], const float prev[3]);
// aT and aP: the tool axis (three values; the head's X direction may follow).
void usi3mv_build_general(const OUTIL* tool, int nprof, const float* profile, const float target[3],
                          const float aT[3], const float prev[3], const float aP[3]);
void usi3mv_poly_halfcircle(USI3POLY* poly, const float c[3], const float axis[3], const float u[3],
                            const float v[3], float r, float h, int n, int sign, int kind);
